// What characters turn their heads to: the visibility score (cone, range, walls), the list of
// visible characters with talkers first, glances, the state machine over time, and the forced
// targets of script and the AI controller.
#include "engine/characters/ai/ai_controller_base.h"
#include "engine/characters/character.h"
#include "engine/characters/character_lookat_controller.h"
#include "engine/game/game_base.h"
#include "engine/ground/math/random.h"
#include "tests/support/walker_fixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

// Drives a walker's head-turning controller by hand, frame by frame, and checks which character or
// point it settles on. The fixture places walkers that face +z and lists them with the game's
// characters, from which the controller builds its scored object list. The tests start from the
// score of a single point, go on to the order of the list and the choice of a glance, and end with
// the state changes over time. Time passes only through process(), so durations come out as whole
// frames.
typedef CCharacterLookatController L;

class CharacterLookatTest : public WalkerTest {
  protected:
    CharacterLookatTest() { mFigureLooks = true; }
    // Walkers hold raw pointers to controllers owned by mControllers. The pointers are cleared
    // first, then the controllers are destroyed, and only then does the base fixture clean up, so
    // no walker is left pointing at a destroyed controller.
    void TearDown() override {
        for (CWalker* w : mWalkers) {
            w->mAiController = nullptr;
        }
        mControllers.clear();
        WalkerTest::TearDown();
    }
    // A walker facing +z, listed with the game's characters.
    CWalker* walker(const char* name, const CVector& at) {
        CWalker* w = make(name, at);
        EXPECT_NE(w, nullptr) << mError;
        if (w) {
            mWalkers.push_back(w);
        }
        // The list is rebuilt after each new walker; a test that places several needs all of them
        // listed before the controller scans.
        gGameBase->buildActiveSetActorList();
        return w;
    }
    static void run(CWalker* viewer, float seconds, float dt = 0.05f) {
        // The small margin absorbs rounding in the summed time: 0.5 s at 0.05 s must give 10
        // frames, not an eleventh because t ended a hair below 0.5.
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
            viewer->mLookatController.process(dt);
        }
    }
    // Seconds of 0.05-s frames until the controller is in `state` (at most `limit`).
    static float until(CWalker* viewer, L::ELookatState state, float limit) {
        float t = 0.0f;
        while (viewer->mLookatController.mState != state && t < limit) {
            viewer->mLookatController.process(0.05f);
            t += 0.05f;
        }
        return t;
    }
    std::vector<CWalker*> mWalkers;
    std::vector<std::unique_ptr<CAiControllerBase>> mControllers;
};

TEST_F(CharacterLookatTest, ScoresFallOffTheLineOfSightAndStopAtRangeAndWalls) {
    CWalker* viewer = walker("viewer", CVector(70, 0, 5));
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(viewer->mLookatController.mOwner, viewer) << "the figure turns its head";
    const float eye = viewer->getEyeWPos().y;
    struct {
        const char* what;
        CVector point;
        bool visible;
        // A negative score marks a point beyond the 70 ft range: the helper must leave the
        // caller's value of -7 untouched. For the point behind the block only the false result is
        // checked.
        float score;
    } cases[] = {
        {"straight ahead", CVector(70, eye, 15), true, 1.0f},
        {"straight behind", CVector(70, eye, 1), true, 0.0f},
        {"level and square to the side", CVector(80, eye, 5), true, 0.0f},
        {"behind the high block", CVector(70, 2, 50), false, 0.0f},
        {"70.1 ft ahead: not tested", CVector(70, eye, 75.1f), false, -7.0f},
    };
    for (const auto& c : cases) {
        float score = -7.0f;
        EXPECT_EQ(testLookatObjectHelper(viewer, c.point, score), c.visible) << c.what;
        if (c.score >= 0.0f && c.visible) {
            EXPECT_NEAR(score, c.score, 1e-5f) << c.what;
        } else if (c.score < 0.0f) {
            EXPECT_EQ(score, -7.0f) << c.what;
        }
    }
    // Off the line: half as far to the side as ahead scores between.
    float score = 0.0f;
    // The point lies 5 ft aside and 10 ft ahead. The factors are 1 - 5/56.71 = 0.912 and 1 -
    // 5/396.99 = 0.987, which gives a score of about 0.900.
    EXPECT_TRUE(testLookatObjectHelper(viewer, CVector(75, eye, 15), score));
    const float tan80 = 5.67128182f;
    EXPECT_NEAR(score, (1.0f - 5.0f / (10.0f * tan80)) * (1.0f - 5.0f / (70.0f * tan80)), 1e-5f);
}

TEST_F(CharacterLookatTest, TalkersOutrankSilentCharactersScoredUnderThreeTimesHigher) {
    CWalker* viewer = walker("viewer", CVector(50, 0, 50));
    CWalker* ahead = walker("ahead", CVector(50, 0, 60));
    CWalker* aside = walker("aside", CVector(58, 0, 60)); // about 0.85 of the score straight ahead
    CWalker* behind = walker("behind", CVector(50, 0, 40));
    ASSERT_TRUE(viewer && ahead && aside && behind);
    L& look = viewer->mLookatController;
    EXPECT_EQ(look.buildObjectList(), 0) << "everyone is new";
    ASSERT_EQ(look.mObjectCount, 2) << "the one behind scores 0 and is dropped";
    EXPECT_EQ(look.mObjects[0].mActor, ahead);
    EXPECT_EQ(look.mObjects[1].mActor, aside);

    // Nobody moves between the two builds, so the new order comes from the talking alone.
    aside->mTalkTime = 1.0f;
    EXPECT_EQ(look.buildObjectList(), -1) << "nobody new";
    EXPECT_EQ(look.mObjects[0].mActor, aside);
    EXPECT_TRUE(look.mObjects[0].mWasListed);
}

TEST_F(CharacterLookatTest, GlancesNeverPickTheLastEntryOfThreeOrMore) {
    CWalker* viewer = walker("viewer", CVector(50, 0, 50));
    CWalker* others[4] = {walker("a", CVector(50, 0, 60)), walker("b", CVector(52, 0, 62)),
                          walker("c", CVector(46, 0, 64)), walker("d", CVector(54, 0, 66))};
    ASSERT_TRUE(viewer && others[0] && others[1] && others[2] && others[3]);
    L& look = viewer->mLookatController;
    // The list is filled by hand, bypassing the scan, so index 0 stands for the best entry. All
    // four slots stay filled even when the count is lower, so a pick past the count would show up
    // in the set.
    for (int i = 0; i < 4; ++i) {
        look.mObjects[i].mActor = others[i];
        look.mObjects[i].mType = 2;
    }
    struct {
        int count;
        std::set<int> allowed;
    } cases[] = {{2, {1}}, {3, {1}}, {4, {1, 2}}};
    for (const auto& c : cases) {
        look.mObjectCount = c.count;
        std::set<int> picked;
        // Reseeding before each glance makes the picks repeatable. The sets must match exactly, so
        // 40 seeds also have to reach each allowed index at least once.
        for (unsigned seed = 1; seed <= 40; ++seed) {
            gRandomNumber = seed;
            look.setState(L::eLookatGlance);
            for (int i = 0; i < 4; ++i) {
                if (look.mChosen.mActor == others[i]) {
                    picked.insert(i);
                }
            }
        }
        EXPECT_EQ(picked, c.allowed) << c.count << " listed";
    }
}

TEST_F(CharacterLookatTest, TheBestGivesWayToAGlanceAfterFiveSecondsAndComesBack) {
    CWalker* viewer = walker("viewer", CVector(50, 0, 50));
    CWalker* ahead = walker("ahead", CVector(50, 0, 60));
    ASSERT_TRUE(viewer && ahead);
    L& look = viewer->mLookatController;
    viewer->mLookatController.process(0.05f);
    EXPECT_EQ(look.mState, L::eLookatBest);
    EXPECT_EQ(look.mTarget.mActor, ahead);
    run(viewer, 6.0f);
    EXPECT_EQ(look.mState, L::eLookatBest) << "alone in view: no glance";

    CWalker* second = walker("second", CVector(55, 0, 62));
    ASSERT_NE(second, nullptr);
    EXPECT_LE(until(viewer, L::eLookatNewcomer, 1.0f), 0.4f) << "seen at the next re-scan";
    EXPECT_EQ(look.mChosen.mActor, second);
    // The tolerance admits just 41 frames: 2.00 s and 2.10 s both fall outside 2.02 to 2.08. The
    // state ends on the first frame past 2 s.
    EXPECT_NEAR(until(viewer, L::eLookatBest, 3.0f), 2.05f, 0.03f) << "a newcomer holds the eyes 2 s";
    // Here 100 or 101 frames both pass, since summed 0.05 s steps may land on either side of 5 s.
    EXPECT_NEAR(until(viewer, L::eLookatGlance, 7.0f), 5.025f, 0.03f) << "more than 5 s on the best";
    EXPECT_EQ(look.mChosen.mActor, second);
    EXPECT_NEAR(until(viewer, L::eLookatBest, 3.0f), 2.05f, 0.03f);

    // Nobody in view (both behind the viewer): back to nothing.
    const CVector away1(45, 0, 30), away2(55, 0, 30);
    ahead->setPos(&away1, nullptr);
    second->setPos(&away2, nullptr);
    // Half a second is enough for a re-scan, which the newcomer above needed at most 0.4 s to
    // trigger.
    run(viewer, 0.5f);
    EXPECT_EQ(look.mState, L::eLookatNone);
}

TEST_F(CharacterLookatTest, ForcedTargetsOutrankTheListAndScriptTargetsLetGoWithinAFrame) {
    CWalker* viewer = walker("viewer", CVector(50, 0, 50));
    CWalker* ahead = walker("ahead", CVector(50, 0, 60));
    CWalker* told = walker("told", CVector(45, 0, 70));
    ASSERT_TRUE(viewer && ahead && told);
    L& look = viewer->mLookatController;
    viewer->mLookatController.process(0.05f);
    ASSERT_EQ(look.mState, L::eLookatBest);

    viewer->mLookTarget = told;
    // A timer below zero makes the next frame re-scan at once, so the script's target is taken up
    // without a wait.
    viewer->mLookatRescanTimer = -1.0f;
    viewer->mLookatController.process(0.05f);
    EXPECT_EQ(look.mState, L::eLookatScriptTarget);
    EXPECT_EQ(look.mTarget.mActor, told);

    mControllers.emplace_back(new CAiControllerBase(viewer));
    viewer->mAiController = mControllers.back().get();
    viewer->mAiController->mLookAtPriority = 1;
    viewer->mAiController->mLookAtPoint = CVector(55, 5, 65);
    viewer->mLookatController.process(0.05f);
    EXPECT_EQ(look.mState, L::eLookatAiPoint) << "the AI's point outranks the script's target";
    EXPECT_EQ(look.mTarget.mType, 3);

    // The script's target was still set while the AI's point held the eyes, so dropping the
    // priority to 0 falls back to it and not to the best of the list.
    viewer->mAiController->mLookAtPriority = 0;
    viewer->mLookatController.process(0.05f);
    EXPECT_EQ(look.mState, L::eLookatScriptTarget);
    viewer->mLookTarget = nullptr;
    viewer->mLookatRescanTimer = 10.0f; // no re-scan: the state step itself lets go
    viewer->mLookatController.process(0.05f);
    EXPECT_EQ(look.mState, L::eLookatBest);
}

} // namespace
