// The tower actor: its property rows with their defaults and keys, set-up's difficulty groups,
// level music and inert chute, the local player by game mode, the platform queries, the HUD's
// alpha, the pause counter and scripted endings, loose shapes from the script, and its script
// natives on no object.
#include "engine/actors/actor.h"
#include "engine/game/game.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "game/actors/cine_cam.h"
#include "game/core/core_classes.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_stats.h"
#include "game/screens/tower_hud_screen.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_test_screens.h"
#include "tests/support/entity_text.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/sound_cue_fixture.h"
#include "tests/support/temp_disc.h"
#include "tests/support/tower_level_writer.h"
#include "tools/content/level_file_writer.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Fixture that gives a test a known world built from process-wide state. SetUp saves the class
// registry, the game pointer, the player slots, mode, difficulty and stats, then installs a small
// registry, one player and a mounted disc with tower assets; TearDown removes whatever actors are
// left and puts the saved state back. Tests place a tower with placeTower, change its fields, and
// then call setUp or resetVars to see what the tower makes of them.
class TowerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The class pointers are copied out before clear empties the table. TearDown registers
        // these same pointers again in the same order.
        mSavedClasses.assign(gActorClassRegistry.table, gActorClassRegistry.table + gActorClassRegistry.count);
        gActorClassRegistry.clear();
        CEntity::initClass(&gActorClassRegistry);
        CActorBase::initClass(&gActorClassRegistry);
        CActor::initClass(&gActorClassRegistry);
        VelbinActor::initClass(&gActorClassRegistry);
        VelbinGameType::initClass(&gActorClassRegistry);
        VelbinTower::initClass(&gActorClassRegistry);
        mSavedGameBase = gGameBase;
        // From here gGameBase and gGame reach the same game, so actors listed through one are seen
        // by code that sets mode and difficulty through the other.
        gGameBase = gGame;
        for (int i = 0; i < 4; ++i) {
            // A copy by value, which has to come before setPlayers below clears the slots.
            mSavedPlayers[i] = gGame->getCurrentPlayerInfo(i);
        }
        mSavedMode = gGame->getGameMode();
        mSavedDifficulty = gGame->getDifficulty();
        mSavedStats = gVelbinStats;
        // The code is a static of the virtual machine, so a value left by an earlier test would
        // otherwise still be there.
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
        setPlayers({0});
        // What set-up caches.
        CFileSystemReset::reset();
        // The disc is made after the file system reset and filled before it is mounted.
        mDisc = std::make_unique<CTempDisc>();
        addTowerAssets(*mDisc, 0);
        mDisc->mount();
    }
    // Undoes SetUp. Actors go first, while gGameBase still points at the game that lists them and
    // the registry still holds their classes; the disc goes near the end. A test that stops at a
    // failed ASSERT leaves its tower to this clean-up.
    void TearDown() override {
        // The first actor is asked for afresh on each pass because removeActor deletes the one
        // just returned. The loop ends only when removal also takes the actor off the game's list.
        while (CActor* a = gGameBase->getFirstActor()) {
            removeActor(a);
        }
        gGameBase->disableCurrentGameType(gGameBase->getCurrentGameTypeActor());
        for (int i = 0; i < 4; ++i) {
            gGame->getCurrentPlayerInfo(i) = mSavedPlayers[i];
        }
        gGame->setGameMode(mSavedMode);
        gGame->setDifficulty(mSavedDifficulty);
        // Comes after the player slots and mode are restored, the same order setPlayers uses.
        gGame->resetFirstPlayerController(-1);
        gVelbinStats = mSavedStats;
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
        // Drops the fixture's own registrations first, so that the saved classes are not added
        // beside them.
        gActorClassRegistry.clear();
        for (CEntityClassType* type : mSavedClasses) {
            gActorClassRegistry.registerEntityClassType(type);
        }
        gGameBase = mSavedGameBase;
        // The disc is destroyed before the file system reset, so the reset runs with the test's
        // disc object already gone.
        mDisc.reset();
        CFileSystemReset::reset();
    }

    // Fills the four player slots from the list and clears the rest, so no player from an earlier
    // call remains. With {1, 3}, slot 0 gets controller 1 and profile 0, slot 1 gets controller 3
    // and profile 1, and slots 2 and 3 stay cleared. Entries past the fourth are ignored.
    static void setPlayers(const std::vector<int>& controllers, int mode = 0) {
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
        // Done last, once the slots and the mode it may depend on are in place.
        gGame->resetFirstPlayerController(-1);
    }
    // A tower made by its class name, named and listed with the game; not set up.
    static VelbinTower* placeTower(const char* name = "VelbinTower0") {
        String error;
        // Creation goes by name through the registry, so VelbinTower must be registered first;
        // SetUp does that. The cast relies on that name yielding that class.
        auto* tower = static_cast<VelbinTower*>(gActorClassRegistry.createByClassName("VelbinTower", error));
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value. On failure the caller gets null and has to check it.
        EXPECT_NE(tower, nullptr) << static_cast<const char*>(error);
        if (tower) {
            // Cuts a name that is too long to the field's size and still ends it with a zero. The
            // constructor has already run by now, so anything it worked out from the name used the
            // earlier one.
            std::snprintf(tower->name, sizeof(tower->name), "%s", name);
            gGameBase->addActorToList(tower);
        }
        return tower;
    }
    // The actor out of the game: no longer a hero or the current game type, then deleted.
    static void removeActor(CActor* actor) {
        // A tower that was placed but never set up need not be a hero, hence the check. Both links
        // to the game are dropped before the delete, so the game keeps no pointer to a dead actor
        // through them.
        if (gGameBase->isHero(actor)) {
            gGameBase->removeHero(actor);
        }
        gGameBase->disableCurrentGameType(actor);
        deleteActor(actor);
    }
    // Runs the tower's own set-up, not the fixture's SetUp, which differs by one capital. The
    // error text and warnings are dropped; tests judge by the result and by the tower's fields.
    static bool setUp(VelbinTower* tower) {
        String error;
        CStrList warnings;
        return tower->setup(error, warnings);
    }

    std::vector<CEntityClassType*> mSavedClasses;
    CGameBase* mSavedGameBase = nullptr;
    CGame::CurrentPlayerInfo mSavedPlayers[4];
    int mSavedMode = 0;
    int mSavedDifficulty = 1;
    VelbinStats mSavedStats;
    // Held by pointer so that SetUp can create the disc after the file system reset and TearDown
    // can destroy it before the next one.
    std::unique_ptr<CTempDisc> mDisc;
};

// Checks the order of the rows as well as their values. Text between two rows is allowed, so the
// inherited rows ahead of mBias do no harm. A row listed without a value checks just that its key
// is present and in its place.
TEST_F(TowerTest, ALevelThatSetsNothingGetsEveryDefaultInTheRowsOrder) {
    VelbinTower* tower = placeTower();
    ASSERT_NE(tower, nullptr);
    const std::string text = writeEntityText(*tower);
    // Written back in the table's order, after the inherited rows.
    const char* const rows[] = {
        "mBias = 0",
        "mUseAnimatedPibbet = 1",
        "mIsInert = 0",
        "mEveryoneCanThrowHammers = 0",
        "mCamSpeed = 3",
        "mReturnCamSpeed = 3",
        "mChute.mStackSpawnInterval = 10",
        "mChute.mStacksPerBurst = 1",
        "mChute.mInitalStackSize = 1",
        "mShapeSet = 0",
        "mEnvType = 8",
        "mStage.mPibbetJumpOdds = 0",
        "mStage.mBoostMultiplier = 3",
        "mStage.mGravMag = -1",
        "mStage.mNumSlots = 4",
        "mStage.mButterflyFlightTime = 1",
        "mStage.mHasBonusLevel = 0",
        "mStage.mBonusInitStackSize = 8",
        "mStage.mBonusStackSize = 2",
        "mStage.mBonusDropDelay = 0.2",
        "mNormalFallSpeed = -0.1",
        "mNormalNumShapesToLose = 1",
        "mNormalParTime = 5",
        "mCasualFallSpeed = -0.1",
        "mCasualNumShapesToLose = 1",
        "mCasualParTime = 5",
        "mBinVelFallSpeed = -0.1",
        "mBinVelNumShapesToLose = 1",
        "mBinVelParTime = 5",
        "mLevelNameStringID",
        "mNumberOfSecondsBetweenPossiblePrinceAttacks = 10",
        "mPercentChanceOfAnyPrinceAttackEachInterval = 0",
        "mPrinceAttacksEnabledOnThisLevel[1] = 0",
        "mPrinceAttacksEnabledOnThisLevel[2] = 0",
        "mPrinceAttacksEnabledOnThisLevel[3] = 0",
        "mPrinceAttacksEnabledOnThisLevel[4] = 0",
        "mPrinceAttacksEnabledOnThisLevel[5] = 0",
        "mPrinceAttacksEnabledOnThisLevel[6] = 0",
        "mSATrigger[0] = 0",
        "mSATrigger[1] = 0",
        "mSATrigger[2] = 0",
        "mSATriggerTimers[0] = 5",
        "mSATriggerTimers[1] = 5",
        "mSATriggerTimers[2] = 5",
        "mLevelPlatformDeco",
        "mDisableHammer = 0",
        "mDisableNet = 0",
        "mUseNetFocusPositionOverride = 0",
        "mNetFocusPositionOverride",
        "mPlayerCameraEffect",
        "mPlatformEffectFileName",
        "mLevelMusicEnum = 0",
        "mLevelWon",
        "mPlatAboutToDrop",
        "mAboutToReturnToChute",
        "mParTimeExpired",
        "mGameplayStarted",
        "mAlternateHUDType = 0",
    };
    size_t at = 0;
    for (const char* row : rows) {
        const size_t found = text.find(row, at);
        ASSERT_NE(found, std::string::npos) << row << "\n" << text;
        // The next search starts one character past the start of this match, so a row that appears
        // only earlier in the text is not found.
        at = found + 1;
    }
}

// Keys reach into the embedded chute and stage by a dotted path and into arrays by an index in
// brackets. The upper-case key must land on mInitalStackSize just as the exact spelling would.
TEST_F(TowerTest, RowsWriteTheEmbeddedChuteAndStageByTheirKeysWithoutRegardToCase) {
    VelbinTower* tower = placeTower();
    ASSERT_NE(tower, nullptr);
    CLevelFileWriter writer;
    writer.block("actor", {{"MCHUTE.MINITALSTACKSIZE", "7"},
                           {"mStage.mNumSlots", "5"},
                           {"mChute.mStackSpawnInterval", "2.5"},
                           {"mPrinceAttacksEnabledOnThisLevel[2]", "1"},
                           {"mSATrigger[2]", "3"}});
    // Stops here if the writer could not build the block, so that a bad input isn't taken for a
    // reading error.
    ASSERT_TRUE(writer.ok()) << writer.error();
    ASSERT_EQ(readEntityText(*tower, writer.text()), "");
    EXPECT_EQ(tower->mChute.mInitalStackSize, 7);
    EXPECT_EQ(tower->numSlots(), 5);
    EXPECT_FLOAT_EQ(tower->mChute.mStackSpawnInterval, 2.5f);
    EXPECT_TRUE(tower->mPrinceAttacksEnabledOnThisLevel[2]);
    // The neighbour of the written element must keep its default: the index picks one element and
    // does not fill the array.
    EXPECT_FALSE(tower->mPrinceAttacksEnabledOnThisLevel[1]);
    EXPECT_EQ(tower->mSATrigger[2], 3);
    EXPECT_EQ(tower->mSATrigger[1], 0);
}

// The three groups hold different numbers in all three fields, so a value taken from the wrong
// group shows up. Difficulty 2, for example, must give -0.7, 7 and 70 together.
TEST_F(TowerTest, SetUpCopiesTheDifficultysGroupIntoTheStage) {
    const struct {
        int difficulty;
        float fall;
        int lose;
        float par;
    } cases[] = {
        {0, -0.3f, 3, 30.0f}, // Casual
        {1, -0.5f, 5, 50.0f}, // Normal
        {2, -0.7f, 7, 70.0f}, // Bin-Vel
        {7, -0.5f, 5, 50.0f}, // anything else: Normal
    };
    for (const auto& c : cases) {
        // Has to be set before set-up, which is where the group is chosen and copied.
        gGame->setDifficulty(c.difficulty);
        VelbinTower* tower = placeTower();
        ASSERT_NE(tower, nullptr);
        tower->mCasualFallSpeed = -0.3f;
        tower->mCasualNumShapesToLose = 3;
        tower->mCasualParTime = 30;
        tower->mNormalFallSpeed = -0.5f;
        tower->mNormalNumShapesToLose = 5;
        tower->mNormalParTime = 50;
        tower->mBinVelFallSpeed = -0.7f;
        tower->mBinVelNumShapesToLose = 7;
        tower->mBinVelParTime = 70;
        ASSERT_TRUE(setUp(tower)) << c.difficulty;
        EXPECT_FLOAT_EQ(tower->mStage.mFallSpeed, c.fall) << c.difficulty;
        EXPECT_EQ(tower->mStage.mNumShapesToLose, c.lose) << c.difficulty;
        EXPECT_FLOAT_EQ(tower->mStage.mParTime, c.par) << c.difficulty;
        EXPECT_EQ(gGameBase->getCurrentGameTypeActor(), tower);
        EXPECT_TRUE(gGameBase->isHero(tower));
        // Called directly, ahead of removeActor, because removeActor disables the current game
        // type itself and would hide whether the tower's own removal hook does it.
        tower->aboutToRemoveActor(tower);
        EXPECT_EQ(gGameBase->getCurrentGameTypeActor(), nullptr);
        removeActor(tower);
    }
}

// The number is the first of four neighbouring entries in the music table: 5 takes entries 5 to 8,
// the four Bhurma cues. Entry 0 is an empty one, so falling back to 0 gives no cue in the first
// layer and the first three Badlands cues in the others. 97 needs entries up to 100 and is
// accepted, while 99 would need 102 and falls back.
TEST_F(TowerTest, TheLevelMusicTakesFourLayersAndANumberOutOfRangePlaysTheFirst) {
    const std::vector<std::string> names = {"MusicBadlandsA", "MusicBadlandsB", "MusicBadlandsC",
                                            "MusicBadlandsD", "MusicBhurmaA",   "MusicBhurmaB",
                                            "MusicBhurmaC",   "MusicBhurmaD",   "ShapePickup"};
    // Stays alive for the whole test, since both set-up and the find calls below look cues up by
    // name.
    CSoundCueSetup cues({}, 64, names);
    const struct {
        int number;
        int cached;
        const char* layers[4];
    } cases[] = {
        {-1, 0, {nullptr, "MusicBadlandsA", "MusicBadlandsB", "MusicBadlandsC"}},
        {120, 0, {nullptr, "MusicBadlandsA", "MusicBadlandsB", "MusicBadlandsC"}},
        {5, 5, {"MusicBhurmaA", "MusicBhurmaB", "MusicBhurmaC", "MusicBhurmaD"}},
        {97, 97, {"ShapePickup", "ShapePickup", "ShapePickup", "ShapePickup"}},
        // Windows that would run past the table's end are out of range too.
        {99, 0, {nullptr, "MusicBadlandsA", "MusicBadlandsB", "MusicBadlandsC"}},
        {100, 0, {nullptr, "MusicBadlandsA", "MusicBadlandsB", "MusicBadlandsC"}},
    };
    for (const auto& c : cases) {
        VelbinTower* tower = placeTower();
        ASSERT_NE(tower, nullptr);
        tower->mLevelMusicEnum = c.number;
        ASSERT_TRUE(setUp(tower)) << c.number;
        // Set-up writes the number it really used back into the property, so an out-of-range 120
        // reads as 0 afterwards.
        EXPECT_EQ(tower->mLevelMusicEnum, c.cached) << c.number;
        for (int i = 0; i < 4; ++i) {
            // Left as constructed when the layer has no name, so an empty layer is compared with
            // the index of a handle that was never looked up.
            HSound expected;
            if (c.layers[i]) {
                ASSERT_TRUE(expected.find(c.layers[i])) << c.layers[i];
            }
            EXPECT_EQ(tower->mLevelMusic[i].mIndex, expected.mIndex) << c.number << " layer " << i;
        }
        removeActor(tower);
    }
}

// An empty name means there is nothing to cache and does not count as a failure. One missing file
// is enough to make set-up return false, yet the tower still becomes the current game type, so a
// caller must remove it after a failure too.
TEST_F(TowerTest, SetUpFailsWhenAnEffectOrTheDecoratorDoesNotCache) {
    const struct {
        const char* platformEffect;
        const char* decorator;
        bool ok;
    } cases[] = {
        {"", "", true},
        {"DestroyedHammer.qfx", "EnvGrassPlat3.smf", true},
        {"Missing.qfx", "", false},
        {"", "Missing.smf", false},
    };
    for (const auto& c : cases) {
        VelbinTower* tower = placeTower();
        ASSERT_NE(tower, nullptr);
        tower->mPlatformEffectFileName = c.platformEffect;
        tower->mLevelPlatformDeco.setModelName(c.decorator);
        EXPECT_EQ(setUp(tower), c.ok) << c.platformEffect << " " << c.decorator;
        // The rest of set-up still ran.
        EXPECT_EQ(gGameBase->getCurrentGameTypeActor(), tower);
        removeActor(tower);
    }
}

// Environment 4 is the underwater one; 3 is there to show that another value installs no shaker.
// The game holds a pointer to a member inside the tower, so it must be cleared when the tower
// goes, or it would point into freed memory.
TEST_F(TowerTest, AnUnderwaterTowerSwaysTheCameraWhileItLives) {
    // The camera shaker pointer belongs to VelbinGame, so the test needs the running game to be of
    // that class.
    auto* game = dynamic_cast<VelbinGame*>(gGame);
    ASSERT_NE(game, nullptr);
    for (int env : {4, 3}) {
        VelbinTower* tower = placeTower();
        ASSERT_NE(tower, nullptr);
        tower->mEnvType = env;
        ASSERT_TRUE(setUp(tower));
        EXPECT_EQ(game->mCamShaker, env == 4 ? &tower->mUnderwaterCamShaker : nullptr) << env;
        removeActor(tower);
        EXPECT_EQ(game->mCamShaker, nullptr) << env;
    }
}

// Set-up overrides the chute's burst size: the 3 given here becomes 0, whatever the level asked
// for.
TEST_F(TowerTest, AnInertTowersChuteDropsNothing) {
    VelbinTower* tower = placeTower();
    ASSERT_NE(tower, nullptr);
    tower->mChute.mStacksPerBurst = 3;
    tower->mIsInert = true;
    ASSERT_TRUE(setUp(tower));
    EXPECT_EQ(tower->mChute.mStacksPerBurst, 0);
}

// With controllers 1 and 3 active, modes 0 and 2 take the game's first controller, 3. Mode 3 also
// looks at the tower's name: the one starting with MP takes the other controller, 1. Mode 1 leaves
// the index alone.
TEST_F(TowerTest, TheLocalPlayerComesFromTheGameMode) {
    const struct {
        int mode;
        const char* name;
        int expected;
    } cases[] = {
        {0, "VelbinTower0", 3},  {2, "VelbinTower0", 3},
        {3, "VelbinTower0", 3},  {3, "MPVelbinTower0", 1}, // the next active controller after the first
        {1, "VelbinTower0", -1},                           // unchanged
    };
    for (const auto& c : cases) {
        setPlayers({1, 3}, c.mode);
        // The expected numbers in the table hold only if the game picks 3 as its first controller,
        // so this is checked before they are used.
        ASSERT_EQ(gGame->getFirstPlayerController(), 3); // the game's choice among the two
        VelbinTower* tower = placeTower(c.name);
        ASSERT_NE(tower, nullptr);
        // The constructor ran before the name was given: reset again as the named tower.
        tower->setLocalPlayerIndex(-1);
        // The -1 written just before makes the mode 1 case visible: if resetVars leaves the index
        // alone, -1 is still there, not a value from the constructor.
        tower->resetVars();
        EXPECT_EQ(tower->getLocalPlayerIndex(), c.expected) << c.mode << " " << c.name;
        removeActor(tower);
    }
}

// Two hammers are added, so a reset that dropped just one would leave a count of 1.
TEST_F(TowerTest, ResettingLetsTheThrownHammersGo) {
    VelbinTower* tower = placeTower();
    ASSERT_NE(tower, nullptr);
    tower->mThrownHammers.add(VelbinTower::ThrowingHammer());
    tower->mThrownHammers.add(VelbinTower::ThrowingHammer());
    tower->resetVars();
    EXPECT_EQ(tower->mThrownHammers.mCount, 0);
}

// An index is valid from 0 up to one less than mNumPlatforms. With a count of 2, index 1 answers
// and index 2 gives null.
TEST_F(TowerTest, PlatformQueriesAnswerNullOutsideTheLevelsPlatforms) {
    VelbinTower* tower = placeTower();
    ASSERT_NE(tower, nullptr);
    auto* fake = reinterpret_cast<VelbinPlatform*>(tower); // only compared, never used
    // Both slots hold the same pointer, so curPlatform gives the same answer whichever of the two
    // it picks.
    tower->mPlatforms[0] = fake;
    tower->mPlatforms[1] = fake;
    tower->mNumPlatforms = 2;
    EXPECT_EQ(tower->getPlatform(1), fake);
    EXPECT_EQ(tower->curPlatform(), fake);
    EXPECT_EQ(tower->getPlatform(2), nullptr);
    EXPECT_EQ(tower->getPlatform(32), nullptr);
    EXPECT_EQ(tower->getPlatform(-1), nullptr);
    // Removal sets the count to 0, after which even index 0 answers null. It also leaves no fake
    // platform counted when TearDown removes the tower.
    tower->aboutToRemoveActor(tower);
    EXPECT_EQ(tower->numPlatforms(), 0);
    EXPECT_EQ(tower->getPlatform(0), nullptr);
}

// The alpha is stored in the HUD screen and not in the tower, which reaches it through the screen
// manager's current overlay.
TEST_F(TowerTest, TheHudsAlphaIsTheTowerHudOverlaysAndNothingWithoutIt) {
    VelbinTower* tower = placeTower();
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(tower->getHUDAlpha(), 0.0f) << "no screen manager's overlay";
    // Created after the first check, which needs to run before any overlay can be found.
    CTowerTestScreens screens;
    std::unique_ptr<VelbinBaseScreen> hud(CreateVelbinScreen(eScrTowerHUD));
    std::unique_ptr<VelbinBaseScreen> results(CreateVelbinScreen(eScrTowerResults));
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(results, nullptr);
    // The cast relies on eScrTowerHUD creating a VelbinTowerHudScreen.
    auto* towerHud = static_cast<VelbinTowerHudScreen*>(hud.get());
    screens.mCurOverlay = hud.get();
    EXPECT_EQ(tower->getHUDAlpha(), 1.0f);
    tower->setHUDAlpha(0.25f);
    EXPECT_EQ(tower->getHUDAlpha(), 0.25f);
    EXPECT_EQ(towerHud->mHUDAlpha, 0.25f);
    // Another overlay shown: nothing is set, and the answer is 0.
    screens.mCurOverlay = results.get();
    tower->setHUDAlpha(0.75f);
    EXPECT_EQ(tower->getHUDAlpha(), 0.0f);
    EXPECT_EQ(towerHud->mHUDAlpha, 0.25f);
    // Locals are destroyed in reverse order, so both screens die before the manager does. Clearing
    // the overlay keeps it from holding a pointer to a deleted screen.
    screens.mCurOverlay = nullptr;
}

// Kinds 0 to 4 are accepted, with -1 and 5 just outside. Coordinates of 32767 either way pass and
// 40000 does not. A value that is not a number is refused in the position and in the velocity
// alike.
TEST_F(TowerTest, ALooseShapeFromTheScriptDrawsItsTurnOnlyForAKindAndPoseInRange) {
    VelbinTower* tower = placeTower();
    ASSERT_NE(tower, nullptr);
    // A NaN compares false with every number, so a check that merely asks whether a value is too
    // large would let it through; it needs its own cases.
    const float nan = std::nanf("");
    const struct {
        int kind;
        CVector position;
        CVector velocity;
        bool spawns;
    } cases[] = {
        {0, CVector(1.0f, 2.0f, 3.0f), CVector(0.0f, 5.0f, 0.0f), true},
        {4, CVector(-32767.0f, 0.0f, 32767.0f), CVector(0.0f, 0.0f, 0.0f), true},
        {-1, CVector(1.0f, 2.0f, 3.0f), CVector(0.0f, 5.0f, 0.0f), false},
        {5, CVector(1.0f, 2.0f, 3.0f), CVector(0.0f, 5.0f, 0.0f), false},
        {2, CVector(nan, 2.0f, 3.0f), CVector(0.0f, 5.0f, 0.0f), false},
        {2, CVector(1.0f, 40000.0f, 3.0f), CVector(0.0f, 5.0f, 0.0f), false},
        {2, CVector(1.0f, 2.0f, 3.0f), CVector(0.0f, nan, 0.0f), false},
    };
    // Put back after the loop, which has no ASSERT that could leave the test early, so later tests
    // draw from the same sequence as before.
    const unsigned savedSeed = gRandomNumber;
    for (const auto& c : cases) {
        // The argument block as the native reads it: the object at 0, the kind at 4, the position
        // at 8 and the velocity at 20. Each vector is three floats of four bytes, so the second
        // ends exactly at 32.
        alignas(4) unsigned char block[32] = {};
        kelvoSetPointer(block, 0, tower);
        kelvoSetInt(block, 4, c.kind);
        const float position[3] = {c.position.x, c.position.y, c.position.z};
        const float velocity[3] = {c.velocity.x, c.velocity.y, c.velocity.z};
        kelvoSetVector(block, 8, position);
        kelvoSetVector(block, 20, velocity);
        // Reset for each case, because an accepted shape moves the generator on and the check
        // below compares against this very value.
        gRandomNumber = 12345;
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
        VelbinTower_spawnPhysicsShape_proxy(block);
        // A refused shape is dropped silently: the script gets no exception for a bad kind or
        // pose.
        EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, 0) << c.kind;
        // The random turn takes the generator's draws; a refused shape takes none.
        EXPECT_EQ(gRandomNumber != 12345u, c.spawns) << c.kind << " " << c.position.y << " " << c.velocity.y;
    }
    gRandomNumber = savedSeed;
}

// Pauses nest, so gameplay resumes when as many unpauses as pauses have come. Scripted endings
// work the other way: the first one armed stays, and later ones change nothing.
TEST_F(TowerTest, PausesCountAndScriptedEndingsArmOnce) {
    VelbinTower* tower = placeTower();
    ASSERT_NE(tower, nullptr);
    alignas(4) unsigned char block[32] = {};
    kelvoSetPointer(block, 0, tower);
    // An unpause with nothing paused leaves the count at 0. If it went to -1, the next pause would
    // only bring it back to 0 and gameplay would run on.
    VelbinTower_unpauseGameplay_proxy(block);
    EXPECT_EQ(tower->mPauseCount, 0);
    EXPECT_FALSE(tower->isGameplayPaused());
    VelbinTower_pauseGameplay_proxy(block);
    VelbinTower_pauseGameplay_proxy(block);
    // Two pauses less one unpause leave a count of 1, so gameplay is still paused.
    VelbinTower_unpauseGameplay_proxy(block);
    EXPECT_TRUE(tower->isGameplayPaused());
    VelbinTower_unpauseGameplay_proxy(block);
    EXPECT_FALSE(tower->isGameplayPaused());
    // The open debug menu pauses gameplay by itself, with the pause count at 0.
    gGame->setDebugMenuOpen(true);
    EXPECT_TRUE(tower->isGameplayPaused());
    gGame->setDebugMenuOpen(false);

    kelvoSetFloat(block, 4, 0.0f);
    // A delay of 0 is stored as 0.1.
    VelbinTower_AlternateWin_proxy(block);
    EXPECT_EQ(tower->mAlternateResult, VelbinTower::eAlternateWin);
    EXPECT_FLOAT_EQ(tower->mAlternateResultDelay, 0.1f);
    kelvoSetFloat(block, 4, 3.0f);
    // The win is already armed, so neither the result nor the delay of 3 is taken over.
    VelbinTower_AlternateLose_proxy(block);
    EXPECT_EQ(tower->mAlternateResult, VelbinTower::eAlternateWin);
    EXPECT_FLOAT_EQ(tower->mAlternateResultDelay, 0.1f);

    tower->mStage.mParTime = 5.0f;
    tower->mPlayTime = 7.5f;
    // A native that returns a value has its result at offset 0, which moves the object to offset
    // 4.
    alignas(4) unsigned char result[8] = {};
    kelvoSetPointer(result, 4, tower);
    VelbinTower_remainingParTime_proxy(result);
    // 5 less 7.5 is -2.5: the time left goes below zero once par has passed and is not held at 0.
    EXPECT_FLOAT_EQ(kelvoArgFloat(result, 0), -2.5f);
    // The main block still has the tower at offset 0, so just the argument changes. The speed goes
    // into the same stage field that set-up fills from the difficulty's group.
    kelvoSetFloat(block, 4, -0.25f);
    VelbinTower_setFallSpeed_proxy(block);
    EXPECT_FLOAT_EQ(tower->mStage.mFallSpeed, -0.25f);
}

// The natives share one signature, taking the argument block alone, so a table can run them all
// through the same check.
TEST_F(TowerTest, NativesWithoutATowerRaiseTheirMessages) {
    const struct {
        void (*proxy)(void*);
        const char* method;
    } cases[] = {
        {VelbinTower_pauseGameplay_proxy, "pauseGameplay"},
        {VelbinTower_unpauseGameplay_proxy, "unpauseGameplay"},
        {VelbinTower_fireScriptSATrigger_proxy, "fireScriptSATrigger"},
        {VelbinTower_setFallSpeed_proxy, "setFallSpeed"},
        {VelbinTower_spawnPhysicsShape_proxy, "spawnPhysicsShape"},
        {VelbinTower_remainingParTime_proxy, "remainingParTime"},
        {VelbinTower_jumpToCineCam_proxy, "jumpToCineCam"},
        {VelbinTower_lerpToCineCam_proxy, "lerpToCineCam"},
        {VelbinTower_lerpToRecordedCam_proxy, "lerpToRecordedCam"},
        {VelbinTower_jumpToGameplayCam_proxy, "jumpToGameplayCam"},
        {VelbinTower_lerpToGameplayCam_proxy, "lerpToGameplayCam"},
        {VelbinTower_AlternateWin_proxy, "AlternateWin"},
        {VelbinTower_AlternateLose_proxy, "AlternateLose"},
        {VelbinTower_loadSA_proxy, "loadSA"},
        {VelbinTower_playSA_proxy, "playSA"},
    };
    for (const auto& c : cases) {
        // An all-zero block gives a null object wherever the native looks for it, at offset 0 or,
        // for remainingParTime, at offset 4.
        alignas(4) unsigned char block[40] = {};
        // Cleared on each pass; otherwise a native that raised nothing would pass on the code left
        // by the one before it.
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
        c.proxy(block);
        EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, int(eKelvoNativeException)) << c.method;
        // The message is built from the method's name in the table, so a native that reports under
        // another's name fails here.
        EXPECT_EQ(std::string(KelvoVirtualMachine::nativeFunctionExceptionMessage),
                  std::string("VelbinTower::") + c.method + " - called on NULL object");
    }
}

} // namespace
