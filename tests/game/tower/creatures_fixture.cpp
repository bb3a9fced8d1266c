// Written tower levels with creatures (see creatures_fixture.h).
#include "tests/game/tower/creatures_fixture.h"

#include "engine/environment/path_point.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/effects/flarion.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "tests/support/temp_disc.h"
#include "tools/content/effect_writer.h"

#include <cstdio>

// These are static because the script machine calls plain functions, which have no fixture object
// to reach. They outlast a test, so SetUp resets all three.
std::vector<SCreatureScriptCall> CCreaturesFixture::sCalls;
int CCreaturesFixture::sPauseAt = 0;
float CCreaturesFixture::sPauseTime = 0.0f;

namespace {

// The test's stand-ins for a level's spawn-point functions: the call recorded, and the pause a
// waypoint script would make.
void creaturesRecord(void* block, int event) {
    // The arguments lie in declaration order, four bytes apart: the spawn point at offset 0, the
    // creature at 4.
    auto* spawn = static_cast<VelbinPibbetSpawn*>(kelvoArgObject(block, 0, int(sizeof(VelbinPibbetSpawn))));
    auto* creature = static_cast<VelbinPibbet*>(kelvoArgObject(block, 4, int(sizeof(VelbinPibbet))));
    CCreaturesFixture::record(event, spawn, creature);
}

// The script signature carries no event number, so each event has its own native that supplies it.
void creaturesSpawned(void* block) {
    creaturesRecord(block, 0);
}
void creaturesWaypoint1(void* block) {
    creaturesRecord(block, 1);
}
void creaturesWaypoint2(void* block) {
    creaturesRecord(block, 2);
}
void creaturesWaypoint3(void* block) {
    creaturesRecord(block, 3);
}
void creaturesWaypoint4(void* block) {
    creaturesRecord(block, 4);
}

// This table and the next two run in parallel, and the index is the event number: entry 2 of each
// belongs to the second waypoint. A new event needs an entry in all three.
const char* const kCreaturesEventDecls[] = {
    "void creaturesSpawned(@VelbinPibbetSpawn s, @VelbinPibbet p)",
    "void creaturesWaypoint1(@VelbinPibbetSpawn s, @VelbinPibbet p)",
    "void creaturesWaypoint2(@VelbinPibbetSpawn s, @VelbinPibbet p)",
    "void creaturesWaypoint3(@VelbinPibbetSpawn s, @VelbinPibbet p)",
    "void creaturesWaypoint4(@VelbinPibbetSpawn s, @VelbinPibbet p)",
};
// The same signatures without parameter names, the form used to look up an export and to name it
// in an event command.
const char* const kCreaturesEventSymbols[] = {
    "void creaturesSpawned(@VelbinPibbetSpawn,@VelbinPibbet)",
    "void creaturesWaypoint1(@VelbinPibbetSpawn,@VelbinPibbet)",
    "void creaturesWaypoint2(@VelbinPibbetSpawn,@VelbinPibbet)",
    "void creaturesWaypoint3(@VelbinPibbetSpawn,@VelbinPibbet)",
    "void creaturesWaypoint4(@VelbinPibbetSpawn,@VelbinPibbet)",
};
KelvoNativeFunction const kCreaturesEventProxies[] = {creaturesSpawned, creaturesWaypoint1, creaturesWaypoint2,
                                                      creaturesWaypoint3, creaturesWaypoint4};

} // namespace

// The call is stored before any pause. The stored pointers own nothing, and a creature may since
// have deleted itself, so compare them rather than follow them.
void CCreaturesFixture::record(int event, VelbinPibbetSpawn* spawn, VelbinPibbet* creature) {
    sCalls.push_back({event, spawn, creature});
    // With sPauseAt 2 and sPauseTime 0.5, event 1 is only recorded, while event 2 also stops the
    // creature for half a second.
    if (event == sPauseAt && creature) {
        creature->stopPibbet(sPauseTime);
    }
}

void CCreaturesFixture::bindSpawnEvents(VelbinPibbetSpawn* spawn) {
    // The order must match the tables above, since one index picks the command, its symbol and its
    // native.
    CEventCommand* commands[] = {&spawn->mSpawnEvent, &spawn->mWaypoint1Event, &spawn->mWaypoint2Event,
                                 &spawn->mWaypoint3Event, &spawn->mWaypoint4Event};
    for (int i = 0; i < 5; ++i) {
        // A second spawn point, or a machine that was already running, may find the native
        // exported, so it is exported just once. This comes before setup, which has to resolve the
        // symbol.
        if (!KelvoVirtualMachine::findExport(kCreaturesEventSymbols[i])) {
            KelvoVirtualMachine::exportNativeFunction(nullptr, kCreaturesEventDecls[i], kCreaturesEventProxies[i]);
        }
        commands[i]->setData(kCreaturesEventSymbols[i]);
        String error;
        EXPECT_TRUE(commands[i]->setup(error)) << static_cast<const char*>(error);
    }
}

void CCreaturesFixture::SetUp() {
    // The machine runs before the classes register, so that they export their natives.
    mMadeMachine = !KelvoVirtualMachine::isInitialized();
    if (mMadeMachine) {
        KelvoVirtualMachine::init();
    }
    sCalls.clear();
    sPauseAt = 0;
    sPauseTime = 0.0f;
    CLooseShapesFixture::SetUp();
    VelbinPibbet::initClass(&gActorClassRegistry);
    VelbinPibbetSpawn::initClass(&gActorClassRegistry);
    CWayPoint::initClass(&gActorClassRegistry);
    mEffects = std::make_unique<CFlarionRun>();
}

void CCreaturesFixture::TearDown() {
    // The level's creatures hold effects: they go before the effects system.
    if (mGame) {
        // Unloading here, ahead of the base class's TearDown, lets the creatures release their
        // effects while the effects system still exists.
        mGame->unloadLevel();
    }
    mEffects.reset();
    CLooseShapesFixture::TearDown();
    // The recorded pointers refer to actors that went with the level.
    sCalls.clear();
    // Threads are killed even when the machine stays up, so no script carries over into the next
    // test.
    KelvoVirtualMachine::killAllThreads();
    if (mMadeMachine) {
        KelvoVirtualMachine::kill();
    }
}

STowerLevelDesc CCreaturesFixture::creatureLevel(const std::vector<int>& types,
                                                 const std::vector<STowerActorDesc>& actors,
                                                 const CLevelFileWriter::Pairs& towerRows) {
    // The last platform's row gets the TDS: three types put it in row 2. The list must not be
    // empty, or the row would be -1.
    STowerLevelDesc desc = level(types, towerRows, {{int(types.size()) - 1, {{"mTDS", "1"}}}});
    desc.actors = actors;
    return desc;
}

VelbinTower* CCreaturesFixture::creaturePlay(const STowerLevelDesc& desc) {
    // A first actor means a level is still loaded; it goes before its loose definitions are
    // dropped and the new level is played.
    if (mGame->getFirstActor()) {
        mGame->unloadLevel();
    }
    dropLooseDefinitions();
    VelbinTower* t = play(desc);
    // The shape files are added only once play has succeeded; on failure the caller gets null.
    if (t) {
        addLooseShapeFiles();
    }
    return t;
}

VelbinPibbet* CCreaturesFixture::putCreature(int platformIdx, int slot) {
    // The event reports only success or refusal, so the new creature is found by comparing the
    // pool before and after: with A before and A, B after, B is returned. A level must be in play.
    const std::vector<VelbinPibbet*> before = creatures();
    const VelbinEvent ev = {eVelbinEventPlaceCreature, mTower->getLocalPlayerIndex(), platformIdx, slot, 0, 3};
    if (!gVelbinEvents.triggerEvent(ev, false)) {
        return nullptr;
    }
    for (VelbinPibbet* c : creatures()) {
        bool old = false;
        for (VelbinPibbet* b : before) {
            old = old || b == c;
        }
        if (!old) {
            return c;
        }
    }
    return nullptr;
}

std::vector<VelbinPibbet*> CCreaturesFixture::creatures() const {
    std::vector<VelbinPibbet*> out;
    for (VelbinPhysObject* obj : pooled()) {
        // The cast gives null for pool objects of other classes, which are skipped; that check is
        // what makes the static_cast valid.
        if (CEntity* e = CEntity::cast(obj, VelbinPibbet::registryEntry.nameHash)) {
            out.push_back(static_cast<VelbinPibbet*>(e));
        }
    }
    return out;
}

void CCreaturesFixture::worldFrame(float dt) {
    mTower->process(dt);
    for (CActor* a = mGame->getFirstActor(); a;) {
        // A creature may delete itself in its own process: the next one is taken first.
        CActor* next = a->getNextActorInSituation();
        // The tower is in the actor list too and has already run above; without this test it would
        // advance twice in a frame.
        if (a != mTower) {
            a->process(dt);
        }
        a = next;
    }
}

void CCreaturesFixture::cacheTowerEffects(const std::vector<TowerGameTypeAsset::Effect::EName>& effects) {
    for (TowerGameTypeAsset::Effect::EName effect : effects) {
        std::string name = TowerGameTypeAsset::Effect::GetFileName(effect);
        // Cuts the name at its first dot, because effectFilePath takes it bare; a name without a
        // dot stays whole. Caching below uses the full name.
        name = name.substr(0, name.find('.'));
        mLevel->disc().add(effectFilePath(name), writeEffectFile(SEffectFileDesc{}));
    }
    // All files are written first, so one mount serves every effect cached after it.
    mLevel->disc().mount();
    for (TowerGameTypeAsset::Effect::EName effect : effects) {
        String error;
        CStrList warnings;
        EXPECT_TRUE(gFlarion->cacheEffect(TowerGameTypeAsset::Effect::GetFileName(effect), error, warnings))
            << static_cast<const char*>(error);
    }
}

STowerActorDesc CCreaturesFixture::waypoint(const std::string& name, float x, float y, float z, float headingDegrees) {
    char at[96];
    // Positions travel as text, as in a level file: 20, -9, 14 becomes "20, -9, 14". %g keeps six
    // significant digits, so 1234.567 would arrive as 1234.57.
    std::snprintf(at, sizeof(at), "%g, %g, %g", double(x), double(y), double(z));
    char facing[64];
    std::snprintf(facing, sizeof(facing), "%g, 0, 0", double(headingDegrees)); // heading first, in degrees
    return {name, "CWayPoint", {{"pos", at}, {"orient", facing}}};
}
