// Walking characters' test world (see walker_fixture.h).
#include "tests/support/walker_fixture.h"

#include "engine/actors/entity_class_registry.h"
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/objects/physobj/conveyor_belt.h"
#include "engine/objects/physobj/physics_file.h"
#include "engine/objects/physobj/platform.h"
#include "engine/script/kelvo.h"
#include "tools/content/level_set_writer.h"

#include <cstdio>
#include <new>

// Builds and takes down a one-room world for character tests. Set-up registers the actor classes,
// generates the room with its two blocks, writes the files, mounts the disc and loads the set.
// Tests then create walkers by class name through the registry, and tear-down deletes the actors
// still listed and resets the globals. The walker's overrides of moving and dying count the call
// before passing it to the base class.
CEntityClassType CWalker::registryEntry("CWalker", &CWalker::CreateFunc, nullptr, 1, &CCharacter::registryEntry,
                                        int(sizeof(CWalker)));

CWalker::CWalker() {
    mCapsuleRadius = 1.0f;
    mCapsuleHeight = 6.0f;
}

CEntity* CWalker::CreateFunc() {
    return new (std::nothrow) CWalker;
}

void CWalker::setPos(const CVector* p, const CMatrix* m) {
    ++setPosCalls;
    CCharacter::setPos(p, m);
}

void CWalker::dieNow() {
    ++deaths;
    CCharacter::dieNow();
}

namespace {

// The game object's frame time, reached through the derived class's view of its base.
class CWalkerFrameTime : public CGame {
  public:
    // A pointer to an inherited member has the type of the class that declares it, so it applies
    // to gGame although that object is no CWalkerFrameTime. Naming it through the derived class is
    // what satisfies protected access.
    static float& frameTime() { return gGame->*(&CWalkerFrameTime::mGameFrameTime); }
};

void addBlock(SSetRoom& room, const CVector& min, const CVector& max) {
    for (SSetTriangle t : boxTriangles(CBoundingBox3D(min, max), 0, false)) {
        t.features = 63;
        room.triangles.push_back(t);
    }
}

} // namespace

void WalkerTest::setFrameTime(float seconds) {
    CWalkerFrameTime::frameTime() = seconds;
}

void WalkerTest::SetUp() {
    CharacterTest::SetUp();
    // Must be read before the fixed frame time is set below, since TearDown writes this value
    // back.
    mSavedFrameTime = CWalkerFrameTime::frameTime();
    KelvoVirtualMachine::init();
    gActorClassRegistry.clear();
    // Registered from base to derived; CWalker's entry names CCharacter's as its parent, so it
    // follows that one.
    CEntity::initClass(&gActorClassRegistry);
    CActorBase::initClass(&gActorClassRegistry);
    CActor::initClass(&gActorClassRegistry);
    CCharacterBase::initClass(&gActorClassRegistry);
    CCharacter::initClass(&gActorClassRegistry);
    registerDerivedEntityClass(&gActorClassRegistry, &CWalker::registryEntry);
    CConbelt::initClass(&gActorClassRegistry);
    CPlatform::initClass(&gActorClassRegistry);
    gGameBase = gGame;
    setFrameTime(1.0f / 30.0f);

    SLevelSetDesc level = generatedLevel(1, 1, 100.0f, 0, 1);
    addBlock(level.rooms[0], CVector(20, 0, 20), CVector(40, kLowBlockTop, 40));
    addBlock(level.rooms[0], CVector(60, 0, 20), CVector(80, kHighBlockTop, 40));
    // The hook sees the room with both blocks already in it, and its changes still reach the
    // written set.
    describeLevel(level);
    mDisc.add("sets/walkroom.bst", writeLevelSet(level));
    addFigureFiles();
    addFiles();
    mDisc.mount();
    String message;
    CStrList messages;
    ASSERT_TRUE(gPortalSet->load("walkroom", message, messages)) << static_cast<const char*>(message);
}

void WalkerTest::TearDown() {
    // Takes the head of the list afresh each pass, because deleting an actor changes the list.
    while (CActor* a = gGameBase->getFirstActor()) {
        deleteActor(a);
    }
    gGameBase->buildSetActorList();
    gHeroList[0] = gHeroList[1] = nullptr;
    gHeroCount = 0;
    gPortalSet->unload();
    KelvoVirtualMachine::kill();
    setFrameTime(mSavedFrameTime);
    CharacterTest::TearDown();
}

CWalker* WalkerTest::make(const char* name, const CVector& at, const std::function<void(CWalker&)>& prepare) {
    String error;
    auto* w = static_cast<CWalker*>(gActorClassRegistry.createByClassName("CWalker", error));
    EXPECT_NE(w, nullptr) << static_cast<const char*>(error);
    std::snprintf(w->name, sizeof(w->name), "%s", name);
    gGameBase->addActorToList(w);
    w->setPos(&at, nullptr);
    w->modelInstance.setModelName(kFigureModel);
    if (prepare) {
        // Runs after the default name, place and model are set, so it can replace them, and before
        // set-up uses them.
        prepare(*w);
    }
    CStrList warnings;
    if (!w->setupGracefully(error, warnings)) {
        mError = static_cast<const char*>(error);
        return nullptr;
    }
    gGameBase->enableActor(w, true);
    // The placement above already counted as a move; from here the counter holds only what happens
    // after set-up.
    w->setPosCalls = 0;
    return w;
}
