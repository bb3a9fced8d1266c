// The start-up registration order (see class_registration.h).
#include "engine/game/class_registration.h"

#include "engine/actors/entity_class_registry.h"
#include "engine/game/game_hooks.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/script/class_offers.h"

#include <cstring>

namespace {

// Registers script classes, native groups and actor classes in one fixed order, whatever order
// they were offered in. The modules and the title's hook first put their offers into a shared
// pool, then the pool is checked against the table, and last the table is walked to register each
// offer found. Both directions are checked: an offer without a slot stops the program, and so does
// an engine slot without an offer. The pool is emptied before and after, so offers do not carry
// over from one run to the next.
constexpr bool kEngine = false;
// Stored in a slot's title field. It marks an entry that may go without an offer, so the table can
// list title classes that the running title does not supply.
constexpr bool kTitle = true;

// The script classes and native groups, a base class always before the classes derived from
// it; then the actor classes; then the remaining script classes.
constexpr SStartUpClassSlot kStartUpOrder[] = {
    {"CEntity", kEngine},
    {"CGlobalEntity", kEngine},
    {"ActorBaseGlobals", kEngine},
    {"AnimatedModelGlobals", kEngine},
    {"CinematGlobals", kEngine},
    {"KelvoGlobals", kEngine},
    {"ParticleFxGlobals", kEngine},
    {"PhysicsJointGlobals", kEngine},
    {"TaggedTextGlobals", kEngine},
    {"VolFogGlobals", kEngine},
    {"WaveformControlGlobals", kEngine},
    {"AIGlobals", kEngine},
    {"CharacterGlobals", kEngine},
    {"CharacterTypesGlobals", kEngine},
    {"GameGlobals", kEngine},
    {"GamesysGlobals", kEngine},
    {"OverlayGlobals", kEngine},
    {"TimefactGlobals", kEngine},
    {"SoundGlobals", kEngine},
    {"VelbinGameTypeGlobals", kTitle},
    {"CActorGroup", kEngine},
    {"CBreaker", kEngine},
    {"CEditorTools", kEngine},
    {"CPortalLight", kEngine},
    {"CRoom", kEngine},
    {"CSkyBox", kEngine},
    {"HSound", kEngine},
    {"HSoundInstance", kEngine},
    {"SDamageInfo", kEngine},
    {"SDOFPlanes", kEngine},
    {"SJointData", kEngine},
    {"SScriptWalkInfo", kEngine},
    {"STerrainTypeInfo", kEngine},
    {"SWaveformControl", kEngine},
    {"SSfxInfo", kEngine},
    {"VelbinInputGlobals", kTitle},
    {"VelbinStatGlobals", kTitle},

    {"CActorBase", kEngine},
    {"CActor", kEngine},
    {"CAINode", kEngine},
    {"CBarrier", kEngine},
    {"CBoneSimActorBase", kEngine},
    {"CBoneSimActor", kEngine},
    {"CBoxActor", kEngine},
    {"CBoxTest", kEngine},
    {"CCharacterBase", kEngine},
    {"CCharacter", kEngine},
    {"CHuman", kEngine},
    {"CMainCharacter", kEngine},
    {"CCinematicSkeletonModel", kEngine},
    {"VelbinActor", kTitle},
    {"VelbinGameType", kTitle},
    {"VelbinCineCam", kTitle},
    {"VelbinTower", kTitle},
    {"VelbinPlatform", kTitle},
    {"VelbinLight", kTitle},
    {"VelbinSkydivingGameType", kTitle},
    {"VelbinSkyFlyingEnemy", kTitle},
    {"VelbinSkyRing", kTitle},
    {"VelbinSpline", kTitle},
    {"VelbinSwitch", kTitle},
    {"VelbinInputModels", kTitle},
    {"VelbinShape", kTitle},
    {"VelbinBlockingVolume", kTitle},
    {"VelbinBlockingVolumeShooter", kTitle},
    {"VelbinPivot", kTitle},
    {"VelbinLinearActuator", kTitle},
    {"VelbinPibbetSpawn", kTitle},
    {"VelbinFlock", kTitle},
    {"VelbinFlockManipulator", kTitle},
    {"VelbinSquidBoss", kTitle},
    {"VelbinVampireMonster", kTitle},
    {"VelbinYeti", kTitle},
    {"VelbinUnderwaterBubbles", kTitle},
    {"VelbinUnderwaterBubbleEmitter", kTitle},
    {"VelbinUnderwaterBubbleBV", kTitle},
    {"VelbinSkyBossBase", kTitle},
    {"VelbinSkyBossZeppelin", kTitle},
    {"VelbinSkyBossAirplane", kTitle},
    {"VelbinSkyBossPrince", kTitle},
    {"VelbinAnimatedTagAttachments", kTitle},
    {"VelbinPirateJoustingGameType", kTitle},
    {"VelbinPirateShip", kTitle},
    {"VelbinClouds", kTitle},
    {"VelbinLightSwitch", kTitle},
    {"VelbinHammerBlocker", kTitle},
    {"VelbinModelEmitter", kTitle},
    {"VelbinRavoDevi", kTitle},
    {"VelbinRobotBoss", kTitle},
    {"CConbelt", kEngine},
    {"CCurtain", kEngine},
    {"CEmitter", kEngine},
    {"CFixedJointActor", kEngine},
    {"CGlass", kEngine},
    {"CGrass", kEngine},
    {"CHingeActor", kEngine},
    {"CLiteBulb", kEngine},
    {"CMediumPeople", kEngine},
    {"CMirror", kEngine},
    {"CMirrorGizmo", kEngine},
    {"CPathPoint", kEngine},
    {"CPhysicsObjectBase", kEngine},
    {"CPhysicsObject", kEngine},
    {"VelbinPhysicsModel", kTitle},
    {"VelbinShapePhys", kTitle},
    {"VelbinPibbet", kTitle},
    {"CSplinePath", kEngine},
    {"CAiSplinePath", kEngine},
    {"CCameraPathActor", kEngine},
    {"CPlatform", kEngine},
    {"CProp", kEngine},
    {"VelbinProp", kTitle},
    {"VelbinEnvironmentProp", kTitle},
    {"CAnimatedModel", kEngine},
    {"CRTTGizmo", kEngine},
    {"CSign", kEngine},
    {"CSpinner", kEngine},
    {"CTrigger", kEngine},
    {"CUniversalJointActor", kEngine},
    {"CVehicle", kEngine},
    {"CBoat", kEngine},
    {"CCar", kEngine},
    {"CPhysBallActor", kEngine},
    {"CVolFog", kEngine},
    {"CVolLite", kEngine},
    {"CWaterActorBase", kEngine},
    {"CWaterActor", kEngine},
    {"CWayPoint", kEngine},
    {"CWindActor", kEngine},

    {"CGameView", kEngine},
    {"CMaterialSystem", kEngine},
    {"CNavMesh", kEngine},
    {"CPostProcessFx", kEngine},
    {"GameBaseGlobals", kEngine},
    {"PortalGlobals", kEngine},
};

// Taken from the array itself, so adding or removing a slot needs no second edit.
constexpr int kSlotCount = int(sizeof(kStartUpOrder) / sizeof(kStartUpOrder[0]));

// Compares whole names, including upper and lower case, so an offer has to be spelled exactly as
// in the table.
bool hasSlot(const char* name) {
    for (const SStartUpClassSlot& slot : kStartUpOrder) {
        if (std::strcmp(slot.name, name) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

int getStartUpClassSlotCount() {
    return kSlotCount;
}

// The index is not checked: it has to be at least 0 and below getStartUpClassSlotCount().
const SStartUpClassSlot& getStartUpClassSlot(int index) {
    return kStartUpOrder[index];
}

void registerStartUpClasses() {
    // Starts from an empty pool, so an offer left from earlier can neither fail the check below
    // nor fill a slot.
    clearClassOffers();
    registerEntityClasses();
    registerAnimClasses();
    registerCharacterClasses();
    registerEffectsClasses();
    registerPhysObjClasses();
    registerSceneClasses();
    registerEnvActorClasses();
    registerRenderClasses();
    registerAIClasses();
    registerRuntimeClasses();
    registerSoundClasses();
    registerWorldClasses();
    // The title's offers have to be in before the check and the walk, or its classes would be
    // skipped as not supplied.
    gGameHooks->registerClasses();
    // Every offer must have its place before anything registers: a class out of the order
    // would register nowhere, silently.
    for (int i = 0; i < getClassOfferCount(); ++i) {
        if (!hasSlot(getClassOffer(i).name)) {
            GTFO("registerStartUpClasses - %s has no place in the start-up order", getClassOffer(i).name);
        }
    }
    // The table drives this loop, not the pool, and that is what keeps a base class ahead of the
    // classes derived from it. To add a class, give it a slot after its base; a name listed twice
    // would be registered twice.
    for (const SStartUpClassSlot& slot : kStartUpOrder) {
        const SClassOffer* offer = findClassOffer(slot.name);
        if (!offer) {
            // A missing engine class is a fatal stop, while a missing title class is passed over.
            // If nobody offers CActor the start-up ends here; if nobody offers VelbinYeti the walk
            // goes on with the next slot.
            if (!slot.title) {
                GTFO("registerStartUpClasses - the engine's %s was not offered", slot.name);
            }
            continue;
        }
        // An offer carries one of two functions. A group function takes no arguments, while an
        // entity function is handed the actor class registry. The group is tested first, so an
        // offer without one has to have its entity function set.
        if (offer->group) {
            offer->group();
        } else {
            offer->entity(&gActorClassRegistry);
        }
    }
    // The offers have served their purpose once the walk is done, so later lookups in the pool do
    // not find them.
    clearClassOffers();
}
