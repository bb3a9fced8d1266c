// The sky-diving tests' world (see skydiving_fixture.h).
#include "tests/game/skydiving/skydiving_fixture.h"

#include "engine/actors/actor.h"
#include "engine/console/logical_controls.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/random.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/objects/paths/camera_path_actor.h"
#include "engine/render/model_cache.h"
#include "engine/script/kelvo.h"
#include "game/actors/cine_cam.h"
#include "game/audio/music_names.h"
#include "game/core/core_classes.h"
#include "game/core/level_table.h"
#include "game/core/velbin_game.h"
#include "game/screens/screen_mgr.h"
#include "game/skydiving/bosses/sky_boss_classes.h"
#include "game/skydiving/skydiving_classes.h"
#include "game/skydiving/skydiving_game_type.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/one_room_level.h"
#include "tests/support/sky_level_writer.h"
#include "tests/support/spline_path_fixture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/level_table_writer.h"

#include <algorithm>

// Builds the global state that sky-diving tests run against and puts it back afterwards. SetUp
// saves the class registry, player slots, controllers, random number, music table and screen depth
// before replacing them; TearDown deletes the actors first, then restores those values, and
// refills the registry last. In between, placeActor creates actors by class name and lists them
// with gGameBase, and the ring, game type and course helpers build on it. The two slot classes
// bind sounds or a model into the global asset set for as long as they live. SkyLevelTest swaps in
// a game object of its own and loads a written level through it.
int CEventRecorder::count(int type) const {
    int n = 0;
    for (const VelbinEvent& ev : mEvents) {
        n += ev.type == type;
    }
    return n;
}

// The cue set-up is made from the slots' own file names before any slot is cached, so that each
// cache call below finds a cue under the name it asks for.
CSkySoundSlots::CSkySoundSlots(const std::vector<SkydivingGameTypeAsset::Sound::EName>& slots) : mSlots(slots) {
    std::vector<std::string> names;
    for (SkydivingGameTypeAsset::Sound::EName slot : slots) {
        names.push_back(SkydivingGameTypeAsset::Sound::GetFileName(slot));
    }
    mCues = std::make_unique<CSoundCueSetup>(names);
    // The slots answer as the loaded sky-diving set's.
    mSavedLoadedType = gGameTypeAssets.mLoadedType;
    gGameTypeAssets.mLoadedType = Velbin::eGameTypeSkydiving;
    for (SkydivingGameTypeAsset::Sound::EName slot : slots) {
        String error;
        CStrList warnings;
        EXPECT_TRUE(gGameTypeAssets.mSounds[slot].cache(SkydivingGameTypeAsset::Sound::GetFileName(slot), error,
                                                        warnings, false));
    }
}

// The slots give up their cue numbers before the cues themselves are released, so no global slot
// is left naming a cue that has gone.
CSkySoundSlots::~CSkySoundSlots() {
    for (SkydivingGameTypeAsset::Sound::EName slot : mSlots) {
        gGameTypeAssets.mSounds[slot] = -1;
    }
    gGameTypeAssets.mLoadedType = mSavedLoadedType;
    mCues.reset();
}

// Looks the slot up through the global set, so the count means something only while an object
// binding that slot is alive; its destructor sets the slot to -1.
int CSkySoundSlots::started(SkydivingGameTypeAsset::Sound::EName slot) {
    return CSoundCueSetup::liveInstancesOf(VelbinGameTypeAssets::getSound(slot));
}

// Needs the sky assets mounted beforehand, since the model is cached from the disc. The loaded
// type is saved in the initialiser list, before the body overwrites it.
CSkyModelSlot::CSkyModelSlot(SkydivingGameTypeAsset::Model::EName slot)
    : mSlot(slot), mSavedLoadedType(gGameTypeAssets.mLoadedType) {
    gGameTypeAssets.mLoadedType = Velbin::eGameTypeSkydiving;
    CModelInstance& model = gGameTypeAssets.mModels[mSlot];
    model.setModelName("placeholder.smf");
    String error;
    CStrList warnings;
    EXPECT_TRUE(model.cache(error, warnings, true)) << static_cast<const char*>(error);
}

// The model instance belongs to the global set and outlives this object, so the binding has to be
// undone here or later tests would inherit it.
CSkyModelSlot::~CSkyModelSlot() {
    gGameTypeAssets.mModels[mSlot].setModelName("");
    gGameTypeAssets.mLoadedType = mSavedLoadedType;
}

SkydivingTest::SkydivingTest() = default;
SkydivingTest::~SkydivingTest() = default;

void SkydivingTest::SetUp() {
    CFileSystemReset::reset();
    mNoDisc = std::make_unique<CTempDisc>();
    // Copies the pointers, not the class objects; TearDown registers the same pointers again in
    // the same order.
    mSavedClasses.assign(gActorClassRegistry.table, gActorClassRegistry.table + gActorClassRegistry.count);
    gActorClassRegistry.clear();
    // Base classes are registered ahead of the classes built on them, for example
    // VelbinSkyBossBase before the bosses. Keep that order when adding one; a class left out here
    // cannot be created by placeActor.
    CEntity::initClass(&gActorClassRegistry);
    CActorBase::initClass(&gActorClassRegistry);
    CActor::initClass(&gActorClassRegistry);
    registerSplinePathClasses();
    VelbinActor::initClass(&gActorClassRegistry);
    VelbinGameType::initClass(&gActorClassRegistry);
    VelbinCineCam::initClass(&gActorClassRegistry);
    VelbinSkydivingGameType::initClass(&gActorClassRegistry);
    VelbinSkyFlyingEnemy::initClass(&gActorClassRegistry);
    VelbinSkyRing::initClass(&gActorClassRegistry);
    VelbinSpline::initClass(&gActorClassRegistry);
    VelbinSkyBossBase::initClass(&gActorClassRegistry);
    VelbinSkyBossZeppelin::initClass(&gActorClassRegistry);
    VelbinSkyBossAirplane::initClass(&gActorClassRegistry);
    VelbinSkyBossPrince::initClass(&gActorClassRegistry);
    gGameBase = gGame;
    // Created by the first test that needs it and kept for the rest of the run; TearDown does not
    // release it.
    if (!gScratchMemory) {
        initScratchMemory();
    }
    initSkeletalSystem();
    CModelCache::init();
    for (int i = 0; i < 4; ++i) {
        mSavedPlayers[i] = gGame->getCurrentPlayerInfo(i);
    }
    mSavedMode = gGame->getGameMode();
    mSavedRandom = gRandomNumber;
    mSavedMusicNames = Velbin::MusicNames;
    mSavedMusicNameCount = Velbin::MusicNameCount;
    // The fixture's sound definitions hold no music: its levels play none unless a test names some.
    static const char* const kNoMusic[] = {"NULL", "NULL", "NULL", "NULL"};
    // The table is static because the global keeps only a pointer to it. The count set next has to
    // match its four entries.
    Velbin::MusicNames = kNoMusic;
    Velbin::MusicNameCount = 4;
    KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
    // Tests write stick positions straight into gController, so all four entries are copied.
    mSavedControllers.assign(gController, gController + 4);
    mSavedDifficulty = gGame->getDifficulty();
    // The results overlay is asked for on the game's screen.
    mSavedScreenContexts = gVelbinScreenMgr->mNumContexts;
    // The context count was noted just before this call, so TearDown also drops the context this
    // screen adds.
    gVelbinScreenMgr->gotoNewScreen(eScrSkydivingGame, 0);
    // One player on controller 0 is the default. A test that wants others calls setPlayers again
    // before placing the game type, which takes its players when it is constructed.
    setPlayers({0});
}

// Contexts and overlays are both stacks with the newest entry last, so this reads the top of the
// top. The pointer leads into the screen manager's own storage and should not be kept across
// frames.
const VelbinScreenMgr::VelbinOverlayContext* SkydivingTest::requestedOverlay() {
    if (gVelbinScreenMgr->mNumContexts == 0) {
        return nullptr;
    }
    const VelbinScreenMgr::VelbinScreenContext& screen =
        gVelbinScreenMgr->mContexts[gVelbinScreenMgr->mNumContexts - 1];
    return screen.mOverlayCount > 0 ? &screen.mOverlays[screen.mOverlayCount - 1] : nullptr;
}

void SkydivingTest::TearDown() {
    // The head of the list is fetched anew each round because deleting an actor changes the list.
    while (CActor* a = gGameBase->getFirstActor()) {
        deleteActor(a);
    }
    gGameBase->disableCurrentGameType(gGameBase->getCurrentGameTypeActor());
    gVelbinScreenMgr->mCurScreen = nullptr;
    for (int i = 0; i < 4; ++i) {
        gGame->getCurrentPlayerInfo(i) = mSavedPlayers[i];
    }
    gGame->setGameMode(mSavedMode);
    gGame->resetFirstPlayerController(-1);
    gRandomNumber = mSavedRandom;
    Velbin::MusicNames = mSavedMusicNames;
    Velbin::MusicNameCount = mSavedMusicNameCount;
    {
        VelbinSkydiver shared; // its reset puts back the values all players share
        shared.resetVars();
    }
    // These statics are reset to literals rather than to values saved in SetUp, so the numbers
    // here decide what the next test starts from.
    VelbinSkydiver::CamerasDistanceOffsetDueToFallingPibbet = 0.0f;
    VelbinSkydiver::CamerasDistanceOffsetDueToPibbetFormation = 0.0f;
    FreeformMovementAspect::TerminalVelocity = 32.0f;
    FreeformMovementAspect::TerminalRotationalVelocity = 180.0f;
    VelbinSkydivingGameType::haveCheckedToFlyInRocketPibbetOnThisRingSoFar = false;
    VelbinSkydivingGameType::haveCheckedToFlyInPibbetSkydiversOnThisRingSoFar = false;
    VelbinSkydivingGameType::curSkyRing = 0;
    std::copy(mSavedControllers.begin(), mSavedControllers.end(), gController);
    gGame->setDifficulty(mSavedDifficulty);
    // The count drops before the context is cleared: with 3 contexts and a saved depth of 1,
    // entries 2 and then 1 are cleared and entry 0 stays.
    while (gVelbinScreenMgr->mNumContexts > mSavedScreenContexts) {
        gVelbinScreenMgr->mContexts[--gVelbinScreenMgr->mNumContexts].clear();
    }
    gGame->resetScreenFade();
    KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
    // Comes after the actors are deleted, so that models and animations only they were using now
    // count as unused.
    CModelCache::removeUnused(false);
    CDeformableModelCache::removeUnused(false);
    CSkeletonCache::removeUnused(false);
    CSkeletalAnimationFileCache::removeUnused(false);
    // Set only if the test mounted the sky assets. The reset afterwards clears the file system's
    // state for that disc.
    if (mDisc) {
        mDisc.reset();
        CFileSystemReset::reset();
    }
    gActorClassRegistry.clear();
    for (CEntityClassType* type : mSavedClasses) {
        gActorClassRegistry.registerEntityClassType(type);
    }
}

// Every slot is cleared before the listed ones are filled, so {0, 1} fills slots 0 and 1 and
// empties 2 and 3. Entries beyond the fourth are ignored.
void SkydivingTest::setPlayers(const std::vector<int>& controllers, int mode) {
    for (int i = 0; i < 4; ++i) {
        CGame::CurrentPlayerInfo& info = gGame->getCurrentPlayerInfo(i);
        info.clear();
        if (i < int(controllers.size())) {
            info.mIcon = 1;
            info.mController = controllers[size_t(i)];
            info.mProfile = i;
        }
    }
    gGame->setGameMode(mode);
    gGame->resetFirstPlayerController(-1);
}

CActor* SkydivingTest::placeActor(const char* className, const char* name) {
    String error;
    auto* actor = static_cast<CActor*>(gActorClassRegistry.createByClassName(className, error));
    // A failed creation is reported but does not end the test, because the ASSERT macros cannot be
    // used in a function that returns a value; callers must cope with null.
    EXPECT_NE(actor, nullptr) << className << ": " << static_cast<const char*>(error);
    if (!actor) {
        return nullptr;
    }
    if (name) {
        // A name longer than the actor's field is cut to fit and still terminated.
        std::snprintf(actor->name, sizeof(actor->name), "%s", name);
    }
    gGameBase->addActorToList(actor);
    return actor;
}

VelbinSkyRing* SkydivingTest::placeRing(const CVector& pos, const CEulerAngles& orient, const char* name) {
    auto* ring = static_cast<VelbinSkyRing*>(placeActor("VelbinSkyRing", name));
    if (ring) {
        ring->setPosEulerAngles(&pos, &orient);
    }
    return ring;
}

VelbinSkydivingGameType* SkydivingTest::placeGameType() {
    return static_cast<VelbinSkydivingGameType*>(placeActor("VelbinSkydivingGameType", "VelbinSkydivingGameType0"));
}

VelbinSkydivingGameType* SkydivingTest::straightCourse(int rings) {
    // The top ring is placed first: for three rings y is 30, 20 and then 10.
    for (int i = rings; i >= 1; --i) {
        placeRing(CVector(0.0f, 10.0f * float(i), 0.0f));
    }
    VelbinSkydivingGameType* type = placeGameType();
    String error;
    CStrList warnings;
    type->rebuildSkyRingList(error, warnings);
    return type;
}

CTempDisc& SkydivingTest::mountSkyAssets() {
    // The disc is built on the first call only. Later calls just mount it again, which keeps any
    // files a test added in between.
    if (!mDisc) {
        CFileSystemReset::reset();
        mDisc = std::make_unique<CTempDisc>();
        addSkyDivingAssets(*mDisc);
    }
    mDisc->mount();
    return *mDisc;
}

void SkydivingTest::setUpActor(CActor* actor) {
    // A null actor ends only this helper; the calling test carries on, marked as failed.
    ASSERT_NE(actor, nullptr);
    String error;
    CStrList warnings;
    EXPECT_TRUE(actor->setupGracefully(error, warnings)) << actor->getName() << ": " << static_cast<const char*>(error);
}

SkyLevelTest::SkyLevelTest() = default;
SkyLevelTest::~SkyLevelTest() = default;

void SkyLevelTest::SetUp() {
    SkydivingTest::SetUp();
    mGame = std::make_unique<VelbinGame>();
}

// The order matters: the level is unloaded while its game still exists, and gGameBase is pointed
// back at gGame before the base TearDown walks its actor list, which would otherwise go through
// the destroyed game.
void SkyLevelTest::TearDown() {
    mGame->unloadLevel();
    mGame.reset();
    gGameBase = gGame;
    Velbin::LevelProperties.n(0);
    mLevel.reset();
    SkydivingTest::TearDown();
}

void SkyLevelTest::load(const std::vector<SSkyActorSpec>& actors, const std::function<void(CTempDisc&)>& addFiles) {
    // Any listed actor is taken as the sign of a loaded level. It is unloaded before mLevel is
    // replaced, while the disc it came from still exists.
    if (mGame->getFirstActor()) {
        mGame->unloadLevel();
    }
    mLevel = std::make_unique<COneRoomLevel>();
    addSkyDivingAssets(mLevel->disc());
    if (addFiles) {
        addFiles(mLevel->disc());
    }
    mLevel->disc().add("world/sky.lvl", writeSkyLevel(actors));
    // The file name in this row has to match the one passed to loadLevel below, and the table must
    // be on the disc before LoadLevelProperties runs.
    mLevel->disc().add("data/levelprops.dat", makeLevelTable({{"sky.lvl", "LEVEL_SKY", 1, 3, 0}}));
    std::string error;
    ASSERT_TRUE(mLevel->load(&error)) << error;
    Velbin::LoadLevelProperties();
    String loadError;
    ASSERT_TRUE(mGame->loadLevel("sky.lvl", loadError)) << static_cast<const char*>(loadError);
    CStrList errors;
    CStrList warnings;
    // Set-up errors fail the test without stopping it. Only the first is printed, and the count is
    // checked so that an empty list is not indexed.
    EXPECT_TRUE(mGame->setupActors(errors, warnings)) << (errors.count() ? errors.get(0) : "");
}

// Found by name, so the specs passed to load must include a game type called exactly this.
VelbinSkydivingGameType* SkyLevelTest::gameType() const {
    return static_cast<VelbinSkydivingGameType*>(mGame->findActorByName("VelbinSkydivingGameType0"));
}
