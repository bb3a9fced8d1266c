// Tower levels written by the tower-level writer, loaded and set up as the game loads them: the
// first frames list the platforms, finalise them and check the level rules (only the first
// broken rule prints, every frame, and the tower stays in its start-up state), and a valid level
// finishes its first frame with the butterfly paths, slot rings, path lengths and the platforms'
// bounds in place.
#include "engine/actors/actor.h"
#include "engine/game/game.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/physics/physics.h"
#include "engine/render/model.h"
#include "game/core/asset_sets.h"
#include "game/core/core_classes.h"
#include "game/core/level_table.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_stats.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_classes_scope.h"
#include "tests/game/tower/tower_level_fixture.h"
#include "tests/game/tower/tower_play_fixture.h"
#include "tests/support/one_room_level.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tests/support/tower_level_writer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Writes small tower levels, runs the tower's first frame on them and checks what was printed and
// what state was left. Each test builds a description with level(), where platform 0 is the
// topmost and property rows reach platforms by that index. It passes this to load(), which
// replaces the level before it, so one test can go through many levels. firstFrame() steps the
// tower by a thirtieth of a second and returns the text of that step; called again, it runs the
// next frame. wasFinalizeInitCalled() tells a tower that passed the rules from one still starting
// up.
class TowerLevelTest : public CTowerLevelFixture {};

constexpr int kStd = eTowerPlatStandard;
constexpr int kChute = eTowerPlatChute;
constexpr int kTerm = eTowerPlatTerminal;

// The first broken rule's message, or "" for a level that passes.
struct SRuleCase {
    // Goes to SCOPED_TRACE, so a failure in the long table names its case.
    const char* what;
    STowerLevelDesc level;
    // Held without the outer marks, which ruleLine adds. The search is for the exact text, so odd
    // spacing and spelling must stay as the tower prints them.
    const char* message;
};

// A message's own closing mark is kept: "Invalid number of slots!" becomes "!!Invalid number of
// slots!!!" and a newline, with three marks at the end.
std::string ruleLine(const char* message) {
    return std::string("!!") + message + "!!\n";
}

TEST_F(TowerLevelTest, OnlyTheFirstBrokenRulePrintsEveryFrameAndTheTowerDoesNotStart) {
    // Both the name and the slot count are wrong: the name's rule comes first.
    STowerLevelDesc desc = level({kChute, kTerm}, {{"mStage.mNumSlots", "6"}});
    desc.towerName = "VelbinTower7";
    load(desc);
    // The lookup goes by actor name, so the renamed tower has to be asked for; the default
    // argument would look for VelbinTower0.
    VelbinTower* t = tower("VelbinTower7");
    ASSERT_NE(t, nullptr);
    // The message quotes the actor's own name, so this text has to change together with towerName
    // above.
    const std::string expected = ruleLine("You must have only one VelbinTower actor in the scene and it must be "
                                          "named \"VelbinTower0\". This tower actor is named \"VelbinTower7\"");
    // The same tower is stepped three times without a reload, so a check that ran only once would
    // fail on the second pass.
    for (int frame = 0; frame < 3; ++frame) {
        const std::string printed = firstFrame(t);
        // The rule line and the failure line are searched for as one string, so nothing may be
        // printed between them.
        EXPECT_NE(printed.find(expected + "!!! Tower Init Failure !!!\n"), std::string::npos) << printed;
        // Six slots break a rule of their own; the missing message shows that checking stopped at
        // the name.
        EXPECT_EQ(printed.find("Invalid number of slots!"), std::string::npos) << printed;
        EXPECT_FALSE(t->wasFinalizeInitCalled());
        EXPECT_EQ(t->getState(), VelbinTower::eTowerStartup);
    }
}

// Several cases sit on either side of a limit: 2 and 5 slots pass while 1 and 6 fail, and a fall
// speed of 0 passes while 0.1 fails. A twirling start accepts strength 6, but not 5, which is odd,
// nor 2, which is even but under 4. The twirling levels with 5 and 6 share their positions, so
// only the strength differs between them.
TEST_F(TowerLevelTest, WrittenLevelsMeetOrBreakTheRulesInOrder) {
    // In a chute and terminal level, the row {1, {{"mTDS", "1"}}} gives the terminal a trapdoor
    // strength of 1. Without it the level breaks the terminal's own strength rule, so a new case
    // that should pass, or that aims at a later rule, has to include such a row for its last
    // platform.
    std::vector<SRuleCase> cases = {
        {"chute and terminal", level({kChute, kTerm}, {}, {{1, {{"mTDS", "1"}}}}), ""},
        {"one platform", level({kChute}), "At least 2 platforms are required!"},
        {"slots 1", level({kChute, kTerm}, {{"mStage.mNumSlots", "1"}}, {{1, {{"mTDS", "1"}}}}),
         "Invalid number of slots!"},
        {"slots 6", level({kChute, kTerm}, {{"mStage.mNumSlots", "6"}}, {{1, {{"mTDS", "1"}}}}),
         "Invalid number of slots!"},
        {"slots 2", level({kChute, kTerm}, {{"mStage.mNumSlots", "2"}}, {{1, {{"mTDS", "1"}}}}), ""},
        {"slots 5", level({kChute, kTerm}, {{"mStage.mNumSlots", "5"}}, {{1, {{"mTDS", "1"}}}}), ""},
        {"no chute", level({kStd, kTerm}, {}, {{1, {{"mTDS", "1"}}}}),
         "There is no valid VelbinPlatform with the \"Chute\" type in VelbinTower0"},
        {"nothing to lose", level({kChute, kTerm}, {{"mNormalNumShapesToLose", "0"}}, {{1, {{"mTDS", "1"}}}}),
         "Number of shapes to lose less than one!"},
        {"chute below the top", level({kStd, kChute, kTerm}, {}, {{2, {{"mTDS", "1"}}}}),
         "The topmost platform must be a chute!"},
        {"no terminal", level({kChute, kStd}), "The bottom-most platform must be a terminal"},
        {"terminal matches below", level({kChute, kTerm}, {}, {{1, {{"mTDS", "1"}, {"mRotToMatch", "2"}}}}),
         "The terminal must be last and so cannot match the platform below it!"},
        {"chute with a trapdoor", level({kChute, kTerm}, {}, {{0, {{"mTDS", "1"}}}, {1, {{"mTDS", "1"}}}}),
         "Chute's trapdoor strength must be zero!"},
        {"terminal without one", level({kChute, kTerm}), "Terminal's cannot have a zero trapdoor strength!"},
        {"fall speed 0", level({kChute, kTerm}, {{"mNormalFallSpeed", "0"}}, {{1, {{"mTDS", "1"}}}}), ""},
        {"fall speed up", level({kChute, kTerm}, {{"mNormalFallSpeed", "0.1"}}, {{1, {{"mTDS", "1"}}}}),
         "Fall speed is expected to be negative!"},
        {"butterfly path",
         level({kChute, eTowerPlatTrampolineStop, kStd, eTowerPlatTrampolineStart, kTerm}, {}, {{4, {{"mTDS", "1"}}}}),
         ""},
        {"flipper on the path",
         level({kChute, eTowerPlatTrampolineStop, eTowerPlatFlipping, eTowerPlatTrampolineStart, kTerm}, {},
               {{2, {{"mFlipDur", "1"}, {"mFlipIdleDur", "1"}}}, {4, {{"mTDS", "1"}}}}),
         "Flipping Platforms cannot be within a butterfly path"},
        {"start before stop", level({kChute, eTowerPlatTrampolineStart, kTerm}, {}, {{2, {{"mTDS", "1"}}}}),
         "TrampolineStart follows TrampolineStart? Cannot have open or nested butterfly paths!"},
        {"open path", level({kChute, eTowerPlatTrampolineStop, kTerm}, {}, {{2, {{"mTDS", "1"}}}}),
         "TrampolineStop count does not equal TrampolineStart count!"},
        {"equal cameras",
         level({kChute, kStd, kTerm}, {},
               {{1, {{"mCamPos", "5, 5, 5"}}}, {2, {{"mCamPos", "5, 5, 5"}, {"mTDS", "1"}}}}),
         "VelbinPlatform1 's camera is too close to VelbinPlatform2 's camera!"},
        {"camera looking away", level({kChute, kTerm}, {}, {{1, {{"mTDS", "1"}, {"mCamOrient", "180, 0, 0"}}}}),
         "VelbinPlatform1 's camera doesn't seem to even be looking at the platform!"},
        {"too close for its trapdoor", level({kChute, kTerm}, {}, {{1, {{"mTDS", "7"}}}}),
         "VelbinPlatform1 is way to close to the platform above considering it's current TDS!"},
        {"twirling pair",
         level({kChute, eTowerPlatTwirlingStart, eTowerPlatTwirlingEnd, kTerm}, {},
               {{1, {{"mTDS", "6"}, {"mTwirlDir", "1"}, {"pos", "0, -40, 0"}, {"mCamPos", "0, -40, -20"}}},
                {2, {{"mNumTwirlsRequired", "1"}, {"pos", "0, -50, 0"}, {"mCamPos", "0, -50, -20"}}},
                {3, {{"mTDS", "1"}, {"pos", "0, -60, 0"}, {"mCamPos", "0, -60, -20"}}}}),
         ""},
        {"twirling start TDS 5",
         level({kChute, eTowerPlatTwirlingStart, eTowerPlatTwirlingEnd, kTerm}, {},
               {{1, {{"mTDS", "5"}, {"mTwirlDir", "1"}, {"pos", "0, -40, 0"}, {"mCamPos", "0, -40, -20"}}},
                {2, {{"mNumTwirlsRequired", "1"}, {"pos", "0, -50, 0"}, {"mCamPos", "0, -50, -20"}}},
                {3, {{"mTDS", "1"}, {"pos", "0, -60, 0"}, {"mCamPos", "0, -60, -20"}}}}),
         "VelbinPlatform1 is a twirling Start - It's TDS must be an even number!"},
        {"twirling start TDS 2",
         level({kChute, eTowerPlatTwirlingStart, eTowerPlatTwirlingEnd, kTerm}, {},
               {{1, {{"mTDS", "2"}, {"mTwirlDir", "1"}}}, {2, {{"mNumTwirlsRequired", "1"}}}, {3, {{"mTDS", "1"}}}}),
         "VelbinPlatform1 is a twirling Start - It's TDS must be at least 4!"},
    };
    for (SRuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.level);
        VelbinTower* t = tower();
        // An ASSERT that fails inside load() leaves load() only and not this test, so the pointer
        // is checked before use.
        ASSERT_NE(t, nullptr);
        const std::string printed = firstFrame(t);
        // Looks at the first character: the empty string ends at once and takes the passing
        // branch.
        if (*c.message) {
            EXPECT_NE(printed.find(ruleLine(c.message)), std::string::npos) << printed;
            EXPECT_EQ(printed.find("Level Is Valid To Run!"), std::string::npos) << printed;
            EXPECT_FALSE(t->wasFinalizeInitCalled());
        } else {
            EXPECT_NE(printed.find("Level Is Valid To Run!\n"), std::string::npos) << printed;
            // A rule line and the "!!! Tower Init Failure !!!" line both contain two marks in a
            // row, so this one search rules out either.
            EXPECT_EQ(printed.find("!!"), std::string::npos) << printed;
            EXPECT_TRUE(t->wasFinalizeInitCalled());
        }
    }
}

// The count warning comes from 31 platforms on, once for each platform that brings the count to
// 31 or more, and names the list's 32 slots as the limit: 31 pass warned, 32 fail the rules.
TEST_F(TowerLevelTest, ThirtyOnePlatformsPassAndThirtyTwoFailAfterBothWarnings) {
    for (int count : {30, 31, 32}) {
        SCOPED_TRACE(count);
        // The round brackets ask for count elements of kStd; braces would mean a list of values
        // instead.
        std::vector<int> types(size_t(count), kStd);
        types.front() = kChute;
        types.back() = kTerm;
        // The terminal's index moves with the count, so its strength row goes to count - 1.
        load(level(types, {}, {{count - 1, {{"mTDS", "1"}}}}));
        const std::string printed = firstFrame(tower());
        const char* const warning = "Too many platforms have been added, only 32 are supported, and there are ";
        std::vector<std::string> warned;
        // Collects the number that follows each copy of the warning. Searching again from at + 1
        // moves past the match just found, and two characters are enough because the counts here
        // have two digits.
        for (size_t at = printed.find(warning); at != std::string::npos; at = printed.find(warning, at + 1)) {
            warned.push_back(printed.substr(at + std::strlen(warning), 2));
        }
        // Platforms are counted as they join, so a level of 32 warns at 31 and again at 32, in
        // that order.
        const std::vector<std::string> expected = count == 30   ? std::vector<std::string>{}
                                                  : count == 31 ? std::vector<std::string>{"31"}
                                                                : std::vector<std::string>{"31", "32"};
        EXPECT_EQ(warned, expected) << printed;
        // At 31 the level must both warn and run: the warning alone does not stop it.
        if (count < 32) {
            EXPECT_NE(printed.find("Level Is Valid To Run!"), std::string::npos) << printed;
        } else {
            EXPECT_NE(printed.find(ruleLine("Too many platforms! Max = 32")), std::string::npos) << printed;
        }
    }
}

// Platforms 0, 1 and 3 exist. The count follows the highest number in a name rather than the
// number of actors, so three actors give 4 and slot 2 stays null.
TEST_F(TowerLevelTest, AGapInThePlatformNamesFailsAfterCounting) {
    STowerLevelDesc desc = level({kChute, kStd, kTerm}, {}, {{2, {{"mTDS", "1"}}}});
    // Entry 2 is the terminal; it keeps its strength of 1 under the new name, so the gap is the
    // only change.
    desc.platforms[2].name = "VelbinPlatform3";
    load(desc);
    VelbinTower* t = tower();
    const std::string printed = firstFrame(t);
    EXPECT_EQ(t->numPlatforms(), 4);
    EXPECT_EQ(t->getPlatform(2), nullptr);
    // Which rule prints is left open here; only the failure itself is required.
    EXPECT_NE(printed.find("!!! Tower Init Failure !!!"), std::string::npos) << printed;
}

TEST_F(TowerLevelTest, AValidLevelFinishesItsFirstFrame) {
    // The statistics are global and outlive a level, so they are cleared before this one loads.
    gVelbinStats.clearAllStats();
    load(level({kChute, kStd, eTowerPlatTrampolineStop, kStd, eTowerPlatTrampolineStart, kTerm},
               {{"mStage.mGravMag", "-3"}, {"mNormalNumShapesToLose", "4"}}, {{5, {{"mTDS", "1"}}}}));
    VelbinTower* t = tower();
    ASSERT_NE(t, nullptr);
    firstFrame(t);
    ASSERT_TRUE(t->wasFinalizeInitCalled());
    // The path includes both of its ends: the stop at 2, the standard platform at 3 and the start
    // at 4. Seen from the top, the stop comes first.
    const bool onPath[] = {false, false, true, true, true, false};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(t->mInButterflyPath[i], onPath[i]) << i;
        // An ASSERT rather than an EXPECT, because the next lines call through this pointer.
        ASSERT_NE(t->getPlatform(i), nullptr);
        EXPECT_EQ(t->getPlatform(i)->getOwnerTower(), t);
        EXPECT_EQ(t->getPlatform(i)->getPlatformIdx(), i);
    }
    EXPECT_TRUE(t->hasButterflies());
    EXPECT_EQ(t->mChute.mChutePlatformIdx, 0);
    // Each platform's core path runs straight up to the one above.
    EXPECT_NEAR(t->getPlatform(1)->getShapePathLength(RadialPos(5)), kTowerPlatformSpacing, 1e-3f);
    // Six platforms have five gaps between them, hence five spacings. The total is a sum of
    // floats, so it gets ten times the tolerance of the single path above.
    EXPECT_NEAR(t->mTotalShapePathLength, 5.0f * kTowerPlatformSpacing, 1e-2f);
    // The marker begins at the full length of the path, not at zero.
    EXPECT_FLOAT_EQ(t->mShapePathMarkerDist, t->mTotalShapePathLength);
    for (int s = 0; s < t->numSlots(); ++s) {
        // The slots of the ring share one height, a platform spacing below zero.
        EXPECT_FLOAT_EQ(t->mSlotRecords[s].mPos.y, -kTowerPlatformSpacing) << s;
    }
    // The written value is signed: the -3 of mStage.mGravMag arrives unchanged as the y of the
    // world's gravity. The fixture puts the old vector back after the test.
    EXPECT_FLOAT_EQ(gPhysics->getGravityVector().y, -3.0f);
    EXPECT_FLOAT_EQ(t->getLoseMeterPercentFull(), 0.0f);
    // Later frames run the level, not the first frame's set-up again.
    const std::string printed = firstFrame(t);
    EXPECT_EQ(printed.find("Level Is Valid To Run!"), std::string::npos) << printed;
}

TEST_F(TowerLevelTest, TheTowerTakesTheEnvironmentsModelsAndGivesEachPlayerTheNet) {
    // Players on controllers 0 and 2; the cavern has a bat for a butterfly.
    for (int i = 0; i < 4; ++i) {
        CGame::CurrentPlayerInfo& info = gGame->getCurrentPlayerInfo(i);
        info.clear();
        if (i < 2) {
            info.mIcon = 1;
            // Player 1 sits on controller 2, so player and controller numbers differ and the net
            // check below can tell which of them an event carries.
            info.mController = i * 2;
            info.mProfile = i;
        }
    }
    gGame->resetFirstPlayerController(-1);
    // Slot counts 3, 4 and 5 have a base model each, while 2 slots use the four-slot one.
    const struct {
        int slots;
        const char* baseModel;
    } cases[] = {
        {3, "EnvCavernPlat3.smf"}, {4, "EnvCavernPlat4.smf"}, {5, "EnvCavernPlat5.smf"}, {2, "EnvCavernPlat4.smf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slots);
        STowerLevelDesc desc =
            level({kChute, kTerm}, {{"mStage.mNumSlots", std::to_string(c.slots)}}, {{1, {{"mTDS", "1"}}}});
        // Value 1 selects the cavern. load() passes it to the environment's assets, and the bat
        // and base model names expected below depend on it.
        desc.environment = 1;
        load(desc);
        VelbinTower* t = tower();
        ASSERT_NE(t, nullptr);
        // No frame has run yet: the butterfly and base models have to be in place after load()
        // alone.
        EXPECT_STREQ(t->mButterflyModel.getModelName(), "Bat.dfm");
        EXPECT_TRUE(t->mButterflyModel.isModelLoaded());
        ASSERT_NE(t->getPlatformBaseModel(), nullptr);
        EXPECT_STREQ(t->getPlatformBaseModel()->name, c.baseModel);

        // Created after load() and anew for each slot count, so events of an earlier case are not
        // counted again.
        CTowerEventLog recorder;
        firstFrame(t);
        ASSERT_TRUE(t->wasFinalizeInitCalled());
        EXPECT_STREQ(t->mEnvModel.getModelName(), "CharacterPibbetTower.dfm");
        std::vector<int> netFor;
        for (const VelbinEvent& ev : recorder.mEvents) {
            if (ev.type == eVelbinEventSelectPointerTool) {
                EXPECT_EQ(ev.p0, 3);
                netFor.push_back(ev.player);
            }
        }
        // The events carry controller numbers: players 0 and 1 appear as 0 and 2, once each and in
        // slot order.
        EXPECT_EQ(netFor, (std::vector<int>{0, 2}));
        EXPECT_TRUE(t->mEveryoneCanThrowHammers);
        // Each platform's bounds are its base model's, not the 6-foot cube set-up leaves.
        const CBoundingBox3D& modelBox = t->getPlatformBaseModel()->getBoundingBox();
        // Keeps the comparison below meaningful: if the model were also 6 feet wide, bounds left
        // over from set-up could pass on x.
        ASSERT_NE(modelBox.max.x - modelBox.min.x, 6.0f);
        for (int i = 0; i < t->numPlatforms(); ++i) {
            const CBoundingBox3D& box = t->getPlatform(i)->getBoundingBox();
            EXPECT_FLOAT_EQ(box.min.x, modelBox.min.x) << i;
            EXPECT_FLOAT_EQ(box.max.x, modelBox.max.x) << i;
            EXPECT_FLOAT_EQ(box.min.y, modelBox.min.y) << i;
            EXPECT_FLOAT_EQ(box.max.y, modelBox.max.y) << i;
        }
    }
}

} // namespace
