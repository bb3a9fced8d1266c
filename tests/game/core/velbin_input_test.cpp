// The remote input: written input files on the virtual clock turned into game events and menu
// flags, the shake detector and spin meter, the cursor history and screen queries, the menu
// cursor's one-frame override, the hands held back by the game's block byte, the pointer-model
// natives, and the nettable pool's bounds.
#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/game/game_hooks.h"
#include "engine/render/mini3d.h"
#include "game/core/core_classes.h"
#include "game/core/nettable_pool.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_game_type.h"
#include "game/core/velbin_input.h"
#include "tests/game/core/script_run.h"
#include "tests/support/controls_fixture.h"
#include "tools/content/input_script_writer.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Most of the input tests load a written remote script, advance it with step(), and read the
// result from gVelbinInput or a CInputEventLog; the others write the input's fields or trigger
// events directly. They share the global gVelbinInput and gGame, so their fixture resets the input
// and puts the game mode back around each test. Every poll gets this same time step, and sixty of
// them make up the second that the spin-rate test counts on.
constexpr float kInputTestDt = 1.0f / 60.0f;

// Every event delivered while it lives, in order.
class CInputEventLog : public VelbinEventListener {
  public:
    // Events are stored by value, so the log can be read after the event passed in is gone. No
    // test registers the log by hand: constructing it is enough.
    void doEvent(const VelbinEvent& ev) override { mEvents.push_back(ev); }
    bool allowEvent(const VelbinEvent&) override { return true; }
    int count(int type, int player) const {
        int n = 0;
        for (const VelbinEvent& ev : mEvents) {
            // The && gives a bool that adds as 0 or 1, so only an event matching both the type and
            // the player counts.
            n += ev.type == type && ev.player == player;
        }
        return n;
    }
    std::vector<VelbinEvent> mEvents;
};

// The input's fields as a fresh start leaves them (the fields resetVars keeps are zeroed too).
void freshInput() {
    VelbinInput& in = *gVelbinInput;
    in.resetVars();
    for (int p = 0; p < VelbinInput::kPlayers; ++p) {
        // gVelbinInput is one object for the whole run, so a tool, a hidden cursor or an
        // acceleration left by one test would otherwise show up in the next.
        in.mTool[p] = 0;
        in.mHideCursor[p] = 0;
        in.mAccelX[p] = in.mAccelY[p] = in.mAccelZ[p] = 0.0f;
        in.mAccelDeltaX[p] = in.mAccelDeltaY[p] = in.mAccelDeltaZ[p] = 0.0f;
    }
}

class VelbinInputTest : public CControlsTest {
  protected:
    // The base fixture goes first. The game mode is read before a test body can call setGameMode,
    // so that TearDown has the right one to put back.
    void SetUp() override {
        CControlsTest::SetUp();
        bindPlayersToRemotes();
        mSavedMode = gGame->getGameMode();
        freshInput();
    }
    // This runs even when an ASSERT ends the test body early, so a test that fails in the race
    // mode does not leave that mode to the tests after it.
    void TearDown() override {
        freshInput();
        gGame->setGameMode(mSavedMode);
        CControlsTest::TearDown();
    }
    // One presented frame, then the game's poll.
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            frame();
            // There is exactly one poll per presented frame. A flag that lives for one poll can
            // therefore be sampled between two calls of step(), while step(n) with a larger n
            // would skip past it.
            gVelbinInput->pollInput(kInputTestDt);
        }
    }

    int mSavedMode = 0;
};

TEST_F(VelbinInputTest, HeldAButtonRaisesOneEventAndItsReleaseFlagLastsOneFrame) {
    CInputScriptWriter script;
    script.at(0).remote(0, "connect");
    script.at(2).remote(0, "press a");
    script.at(8).remote(0, "release a");
    start(script);
    // The log is made after the script starts, so it holds only what the frames below raise.
    CInputEventLog log;
    std::vector<int> pressedFrames, releasedFrames;
    for (int f = 1; f <= 12; ++f) {
        // After each step f equals the number of frames played, so the two vectors hold the frame
        // numbers at which each flag was seen.
        step();
        if (gVelbinInput->isJustPressed(VelbinInput::eMenuOk, 0)) {
            pressedFrames.push_back(f);
        }
        if (gVelbinInput->isJustReleased(VelbinInput::eMenuOk, 0)) {
            releasedFrames.push_back(f);
        }
    }
    EXPECT_EQ(log.count(eVelbinEventPrimaryActionPressed, 0), 1) << "held for six frames, raised once";
    EXPECT_EQ(pressedFrames.size(), 1u);
    ASSERT_EQ(releasedFrames.size(), 1u) << "the release flag lives one frame";
    // The exact frame is left open; only the order counts. The conditional is needed because the
    // size check on pressedFrames does not stop the test, so the vector may be empty here, while
    // releasedFrames is covered by the ASSERT.
    EXPECT_GT(releasedFrames[0], pressedFrames.empty() ? 0 : pressedFrames[0]);
    EXPECT_EQ(log.count(eVelbinEventPrimaryActionPressed, 1), 0) << "other players raise nothing";
}

TEST_F(VelbinInputTest, CAndZRaiseTheirEventsWithoutMenuFlagsAndButtonSevenIsNeverSet) {
    CInputScriptWriter script;
    // C and Z sit on the stick extension, so it is attached before either is pressed.
    script.at(0).remote(1, "connect").remote(1, "extension stick");
    // None of the three buttons is released in the script. They stay down until frame 8, so the
    // counts of one below also show that holding them raises nothing more.
    script.at(2).remote(1, "press c");
    script.at(4).remote(1, "press z");
    script.at(6).remote(1, "press plus");
    start(script);
    CInputEventLog log;
    bool anyMenuFlag = false;
    bool startFlag = false;
    for (int f = 1; f <= 8; ++f) {
        step();
        for (int b = 0; b < VelbinInput::kMenuButtons; ++b) {
            // The start flag is left out because the plus press is meant to set it; it is gathered
            // on its own below.
            if (b != VelbinInput::eMenuStart) {
                anyMenuFlag |= gVelbinInput->isJustPressed(b, 1) || gVelbinInput->isJustReleased(b, 1);
            }
        }
        startFlag |= gVelbinInput->isJustPressed(VelbinInput::eMenuStart, 1);
        EXPECT_FALSE(gVelbinInput->isJustPressed(7, 1));
        // -1 and kMenuButtons lie just outside the indexes the loop above walks: a button out of
        // range has to read as not pressed.
        EXPECT_FALSE(gVelbinInput->isJustPressed(-1, 1));
        EXPECT_FALSE(gVelbinInput->isJustPressed(VelbinInput::kMenuButtons, 1));
    }
    EXPECT_EQ(log.count(eVelbinEventAction5Pressed, 1), 1);
    EXPECT_EQ(log.count(eVelbinEventAction6Pressed, 1), 1);
    EXPECT_EQ(log.count(eVelbinEventStartPressed, 1), 1);
    EXPECT_FALSE(anyMenuFlag) << "C and Z set no menu flag";
    EXPECT_TRUE(startFlag) << "the plus button does";
}

// An event needs a peak whose sign is opposite to the last one. The + at frame 3 has nothing
// before it and only arms the detector, the - at frame 6 raises the first event, the + at frame 9
// the second, and the + at frame 12 repeats the sign and raises none, which makes two.
TEST_F(VelbinInputTest, ShakesRaiseAnEventPerReversalAfterTheFirstPeakArms) {
    // Peaks at frames 3 (+), 6 (-), 9 (+) and 12 (+ again).
    const float xs[] = {0.0f, 1.0f, 0.5f, 0.0f, -1.0f, -0.5f, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, 0.5f, 0.0f};
    CInputScriptWriter script;
    script.at(0).remote(2, "connect");
    for (unsigned f = 0; f < sizeof(xs) / sizeof(xs[0]); ++f) {
        // Sample f is written at frame f + 1, so xs[0] is in force from the first frame. The loop
        // below runs one frame more than there are samples.
        script.at(f + 1).remote(2, "acc " + std::to_string(xs[f]) + " -1 0");
    }
    start(script);
    CInputEventLog log;
    std::vector<int> shakeCounts;
    for (unsigned f = 0; f < sizeof(xs) / sizeof(xs[0]) + 1; ++f) {
        step();
        shakeCounts.push_back(log.count(eVelbinEventShake, 2));
    }
    EXPECT_EQ(log.count(eVelbinEventShake, 2), 2) << "the first peak arms; the same-sign last peak raises nothing";
    EXPECT_EQ(gVelbinInput->mLastPeak[2], 0.75f);
    // The spin meter took both shakes, less the fall of the frames since.
    EXPECT_GT(gVelbinInput->mSpinRate[2], 24.0f);
    // Two shakes give 2 * 12.5 = 25. At 2 per second, the roughly eight polls since the first
    // shake take off about 0.27, so the meter stands a little above 24.7.
    EXPECT_LE(gVelbinInput->mSpinRate[2], 25.0f);
}

TEST_F(VelbinInputTest, SpinRateRisesPerShakeToItsCapFallsWithTimeAndAStackLandingClearsAll) {
    VelbinInput& in = *gVelbinInput;
    const VelbinEvent shake = {eVelbinEventShake, 1, 0, 0, 0, 1};
    // Each shake adds 12.5, so the sixth reaches 6 * 12.5 = 75, and the last two find the meter at
    // its cap and leave it there.
    const float expected[] = {12.5f, 25.0f, 37.5f, 50.0f, 62.5f, 75.0f, 75.0f, 75.0f};
    for (float value : expected) {
        gVelbinEvents.triggerEvent(shake, false);
        EXPECT_EQ(in.mSpinRate[1], value);
    }
    EXPECT_EQ(in.mSpinRate[0], 0.0f) << "only the shaker's meter";

    // 2 per second: one second of polls takes 2 off; the meter stops at 0.
    for (int i = 0; i < 60; ++i) {
        in.pollInput(kInputTestDt);
    }
    // Sixty polls of 1/60 s at 2 per second take 75 down to 73. The tolerance covers the rounding
    // of sixty small subtractions.
    EXPECT_NEAR(in.mSpinRate[1], 73.0f, 1e-3f);
    // One poll takes off 2/60, about 0.033, which is more than the 0.01 left, so without a floor
    // the meter would turn negative.
    in.mSpinRate[3] = 0.01f;
    in.pollInput(kInputTestDt);
    EXPECT_EQ(in.mSpinRate[3], 0.0f);

    // With player 1 still near 73, three meters are above zero before the landing. The event names
    // player 2 alone, yet all four have to come out at 0.
    in.mSpinRate[0] = 10.0f;
    in.mSpinRate[2] = 20.0f;
    gVelbinEvents.triggerEvent(VelbinEvent{eVelbinEventStackLanded, 2, 0, 0, 0, 4}, false);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(in.mSpinRate[p], 0.0f) << p;
    }
}

TEST_F(VelbinInputTest, CursorHistoryHoldsTheLastSixPositionsNewestFirst) {
    CInputScriptWriter script;
    script.at(0).remote(3, "connect");
    for (int f = 1; f <= 8; ++f) {
        // The pointer moves by 0.2 across and 0.1 down the script's axis each frame, so no two
        // frames share a position and a history slot that is off by one cannot match by chance.
        script.at(unsigned(f)).remote(3, "pointer " + std::to_string(-0.9 + 0.2 * f) + " " + std::to_string(0.1 * f));
    }
    start(script);
    std::vector<float> xs, ys;
    // Seven polls against six slots: xs[0] has to drop out. Slot 0 is then the newest, xs[6], and
    // slot 5 the oldest kept, xs[1].
    for (int f = 1; f <= 7; ++f) {
        step();
        xs.push_back(gVelbinInput->getX2D(3));
        ys.push_back(gVelbinInput->getY2D(3));
    }
    EXPECT_FALSE(gVelbinInput->mPointerLost[3]);
    for (int i = 0; i < VelbinInput::kCursorHistory; ++i) {
        EXPECT_EQ(gVelbinInput->getCursorXHistory(3, i), xs[6 - i]) << i;
        EXPECT_EQ(gVelbinInput->getCursorYHistory(3, i), ys[6 - i]) << i;
    }
    // The last six frames saw six different positions, moving right.
    for (int f = 2; f <= 6; ++f) {
        EXPECT_LT(xs[f - 1], xs[f]) << f;
    }
}

TEST_F(VelbinInputTest, ALostPointerKeepsTheLastPosition) {
    CInputScriptWriter script;
    script.at(0).remote(0, "connect");
    script.at(1).remote(0, "pointer 0.5 0.5");
    script.at(4).remote(0, "pointer off");
    start(script);
    // These are frames 1 to 3, all before the pointer goes off at frame 4; the second step(3)
    // covers frames 4 to 6.
    step(3);
    const float x = gVelbinInput->getX2D(0), y = gVelbinInput->getY2D(0);
    EXPECT_FALSE(gVelbinInput->mPointerLost[0]);
    EXPECT_TRUE(gVelbinInput->mConnected[0]);
    step(3);
    EXPECT_TRUE(gVelbinInput->mPointerLost[0]);
    // The comparison is exact because the old position has to stay untouched, not be worked out
    // again.
    EXPECT_EQ(gVelbinInput->getX2D(0), x);
    EXPECT_EQ(gVelbinInput->getY2D(0), y);
    EXPECT_TRUE(gVelbinInput->mPointerLost[1]) << "no remote, no pointer";
    EXPECT_FALSE(gVelbinInput->mConnected[1]);
}

TEST_F(VelbinInputTest, PointerAngleAndOnScreenFollowTheWindow) {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    CMini3D::getWindow(&left, &top, &right, &bottom);
    const float w = right - left, h = bottom - top;
    ASSERT_GT(w, 0.0f);
    ASSERT_GT(h, 0.0f);
    VelbinInput& in = *gVelbinInput;
    struct Case {
        float x, y, angle;
    };
    // Angles run clockwise from straight up, measured about the middle of the window, with y
    // growing downwards. For example (0.9w, 0.5h) lies level with the middle and to its right,
    // which gives 90.
    const Case cases[] = {
        {0.5f * w, 0.1f * h, 0.0f},   // above the middle
        {0.9f * w, 0.5f * h, 90.0f},  // right
        {0.5f * w, 0.9f * h, 180.0f}, // below
        {0.1f * w, 0.5f * h, 270.0f}, // left
    };
    for (const Case& c : cases) {
        // The cursor is written straight into the fields and no poll follows, so nothing replaces
        // it before the query.
        in.mCursorX[2] = c.x;
        in.mCursorY[2] = c.y;
        EXPECT_NEAR(in.getPointerAngle(2), c.angle, 1e-3f) << c.x << ", " << c.y;
    }

    struct Spot {
        float x, y;
        bool on;
    };
    // The edges count as on the screen: both (0, 0) and (w, h) are inside, while half a unit
    // beyond the left, right or bottom edge is outside.
    const Spot spots[] = {
        {0.0f, 0.0f, true}, {w, h, true}, {-0.5f, 10.0f, false}, {w + 0.5f, 10.0f, false}, {10.0f, h + 0.5f, false}};
    for (const Spot& s : spots) {
        in.mCursorX[1] = s.x;
        in.mCursorY[1] = s.y;
        EXPECT_EQ(in.isCursorOnScreen(1), s.on) << s.x << ", " << s.y;
    }
}

TEST_F(VelbinInputTest, PointerPosMeetsTheHeightAndAParallelRayGivesItsOrigin) {
    VelbinInput& in = *gVelbinInput;
    in.mRayOrigin[0] = CVector(1.0f, 2.0f, 3.0f);
    in.mRayDir[0] = CVector(0.0f, 0.6f, 0.8f);
    // The ray starts at height 3 and climbs 0.8 per unit, so it meets height 11 after (11 - 3) /
    // 0.8 = 10 units. In that distance y goes from 2 to 2 + 10 * 0.6 = 8, and x does not move.
    const CVector hit = in.getPointerPos(0, 11.0f);
    EXPECT_NEAR(hit.x, 1.0f, 1e-5f);
    EXPECT_NEAR(hit.y, 8.0f, 1e-5f);
    EXPECT_NEAR(hit.z, 11.0f, 1e-5f);

    // With no z component the ray never reaches another height, and the division above would be by
    // zero. The origin has to come back unchanged, hence the exact comparisons.
    in.mRayDir[0] = CVector(0.0f, 1.0f, 0.0f);
    const CVector parallel = in.getPointerPos(0, 11.0f);
    EXPECT_EQ(parallel.x, 1.0f);
    EXPECT_EQ(parallel.y, 2.0f);
    EXPECT_EQ(parallel.z, 3.0f);
}

TEST_F(VelbinInputTest, MenuCursorOverrideShowsForOneFrameAndOnlyWhilePointing) {
    VelbinInput& in = *gVelbinInput;
    in.mUICursorState[0] = eUICursorPoint;
    in.mUICursorOverride[0] = eUICursorPress;
    EXPECT_EQ(in.uiCursorLook(0), eUICursorPress);
    // Drawing is what uses up the override. Asking for the look, as the line above does, leaves it
    // in place.
    in.renderUICursor(0, 0.0f, 1.0f);
    EXPECT_EQ(in.mUICursorOverride[0], eUICursorHidden);
    EXPECT_EQ(in.uiCursorLook(0), eUICursorPoint) << "the next frame points again";

    in.mUICursorState[0] = eUICursorOpen;
    in.mUICursorOverride[0] = eUICursorPress;
    EXPECT_EQ(in.uiCursorLook(0), eUICursorOpen) << "an override counts only in the point state";
    in.mUICursorState[0] = eUICursorPoint;
    in.mUICursorOverride[0] = eUICursorHidden;
    EXPECT_EQ(in.uiCursorLook(0), eUICursorPoint) << "hidden is no override";
}

TEST_F(VelbinInputTest, ASetCursorLookOfAMissingRemoteHidesAndZeroesIt) {
    VelbinInput& in = *gVelbinInput;
    in.mConnected[1] = false;
    in.mCursorX[1] = 100.0f;
    in.mAccelX[1] = 0.5f;
    in.mPointerDist[1] = 2.0f;
    // With the remote missing, the look asked for is dropped and the stale cursor, acceleration
    // and distance are wiped. The same call further down, with the remote connected, takes the
    // look.
    in.setUICursor(1, eUICursorPress);
    EXPECT_EQ(in.mUICursorState[1], eUICursorHidden);
    EXPECT_EQ(in.mCursorX[1], 0.0f);
    EXPECT_EQ(in.mAccelX[1], 0.0f);
    EXPECT_EQ(in.mPointerDist[1], 0.0f);
    in.mConnected[1] = true;
    in.setUICursor(1, eUICursorPress);
    EXPECT_EQ(in.mUICursorState[1], eUICursorPress);
}

TEST_F(VelbinInputTest, TheOpenHandOfAFrameBecomesThePreviousOneWhenTheCursorsAreDrawn) {
    VelbinInput& in = *gVelbinInput;
    in.mOpenHand[2] = true;
    EXPECT_TRUE(in.isHandBusy(2));
    // render() hands the flag on. The first call moves true into the previous frame's flag and
    // clears the current one; the second moves that false along, so the hand is free again only
    // after two draws.
    in.render();
    EXPECT_FALSE(in.mOpenHand[2]);
    EXPECT_TRUE(in.showOpenHandCursorPrevFrameIsSet(2));
    EXPECT_TRUE(in.isHandBusy(2)) << "busy for the frame after, too";
    in.render();
    EXPECT_FALSE(in.showOpenHandCursorPrevFrameIsSet(2));
    EXPECT_FALSE(in.isHandBusy(2));
    EXPECT_FALSE(in.isHandBusy(4)) << "a controller outside 0..3";
}

// Bosses and switches hold back the players' pointer actions for a frame through the game
// object's block byte: every hand is busy until the game's next input poll, which clears it.
TEST_F(VelbinInputTest, WhileTheGameHoldsBackPointerActionsEveryHandIsBusyUntilTheNextPoll) {
    VelbinInput& in = *gVelbinInput;
    // A block left over from an earlier test would make the checks below pass for the wrong
    // reason, so the test stops here if there is one.
    ASSERT_FALSE(ArePointerActionsBlocked());
    BlockPointerActionsThisFrame();
    EXPECT_TRUE(ArePointerActionsBlocked());
    for (int p = 0; p < VelbinInput::kPlayers; ++p) {
        EXPECT_TRUE(in.isHandBusy(p)) << p;
    }
    EXPECT_FALSE(in.isHandBusy(4)) << "a controller outside 0..3";
    frame();
    // This goes through gGameHooks and not step(), because the block byte belongs to the game
    // object and it is the game's own poll that has to clear it.
    gGameHooks->pollInput(kInputTestDt);
    EXPECT_FALSE(ArePointerActionsBlocked()) << "cleared once the poll heeded it";
    for (int p = 0; p < VelbinInput::kPlayers; ++p) {
        EXPECT_FALSE(in.isHandBusy(p)) << p;
    }
}

// A game type that records the pointer models it is asked for.
class CInputModelGameType : public VelbinGameType {
  public:
    CInputModelGameType() { resetVars(); }
    CVector getViewPos() const override { return CVector(0.0f, 0.0f, 0.0f); }
    CEulerAngles getViewOrient() const override { return CEulerAngles(0.0f, 0.0f, 0.0f); }
    // The requests are only recorded, in order, so a test can compare the whole sequence and
    // notice an extra or missing one as well as a wrong one.
    void setInputModelKind(int player, int kind) override { mAsked.push_back({player, kind}); }
    std::vector<std::pair<int, int>> mAsked;
};

TEST_F(VelbinInputTest, PointerToolsSetTheCursorAndTheModelOutsideTheRaceOnly) {
    auto owned = std::make_unique<CInputModelGameType>();
    CInputModelGameType& type = *owned;
    // The model functions reach the game type through gGame, so it has to be the current one
    // before any event is sent. gGame is then given it only on loan: owned deletes it at the end
    // of the test, which is why it is disabled first.
    ASSERT_TRUE(gGame->enableCurrentGameType(&type));
    ASSERT_EQ(gGame->getCurrentGameTypeActor(), &type);
    VelbinInput& in = *gVelbinInput;
    gGame->setGameMode(0);

    gVelbinEvents.triggerEvent(VelbinEvent{eVelbinEventSelectPointerTool, 1, 3, 0, 0, 2}, false);
    EXPECT_EQ(in.mTool[1], 3);
    EXPECT_EQ(in.mHideCursor[1], 1);
    gVelbinEvents.triggerEvent(VelbinEvent{eVelbinEventSelectPointerTool, 1, 1, 0, 0, 2}, false);
    EXPECT_EQ(in.mHideCursor[1], 0);
    EXPECT_EQ(in.mCursorTexture[1], VelbinGlobalAsset::Image::UiCursorOpen);
    gVelbinEvents.triggerEvent(VelbinEvent{eVelbinEventSelectPointerTool, 1, 2, 0, 0, 2}, false);
    EXPECT_EQ(in.mCursorTexture[1], VelbinGlobalAsset::Image::UiCursorOpen) << "tool 2 keeps the image";
    gVelbinEvents.triggerEvent(VelbinEvent{eVelbinEventSelectPointerTool, 1, 7, 0, 0, 2}, false);
    EXPECT_EQ(in.mTool[1], 2) << "an unknown tool changes nothing";
    // Tool 3 asks for model 2, tools 1 and 2 both ask for model 0, and the unknown tool 7 asks for
    // nothing, so four events leave three requests.
    const std::vector<std::pair<int, int>> fromEvents = {{1, 2}, {1, 0}, {1, 0}};
    EXPECT_EQ(type.mAsked, fromEvents);

    type.mAsked.clear();
    setNetModel(2);
    setInputModel(3, 1);
    setNoModel(0);
    // Players outside 0..3 name no actor.
    setNetModel(4);
    setNoModel(-1);
    setInputModel(17, 1);
    // setNetModel asks for kind 2, setInputModel passes its own kind on, and setNoModel asks for
    // kind 0. The calls for players 4, -1 and 17 must leave no entry.
    const std::vector<std::pair<int, int>> direct = {{2, 2}, {3, 1}, {0, 0}};
    EXPECT_EQ(type.mAsked, direct);

    // In the race nothing changes a model.
    type.mAsked.clear();
    gGame->setGameMode(3);
    setNetModel(0);
    setInputModel(1, 1);
    gVelbinEvents.triggerEvent(VelbinEvent{eVelbinEventSelectPointerTool, 0, 3, 0, 0, 2}, false);
    EXPECT_TRUE(type.mAsked.empty());
    EXPECT_EQ(in.mTool[0], 3) << "the tool itself still changes";

    gGame->disableCurrentGameType(&type);
}

TEST_F(VelbinInputTest, TheModelNativesSetTheModelOfPlayersZeroToThreeOnly) {
    auto owned = std::make_unique<CInputModelGameType>();
    ASSERT_TRUE(gGame->enableCurrentGameType(owned.get()));
    // Any mode but the race will do here, since the race would suppress the requests this test
    // counts.
    gGame->setGameMode(1);
    {
        CScriptRun script;
        // The script names its natives by their signature text, so they have to be exported before
        // it runs.
        script.exportOnce("void setNetModel(int)", VelbinInputGlobals::initClass);
        script.run(R"K(
            .extern N hammer "void setHammerModel(int)"
            .extern N net "void setNetModel(int)"
            .extern N none "void setNoModel(int)"
            .extern N lock "void lockPlatformSpinControls(int)"
            .func main "void main()"
                mov [16], #3
                call #hammer, zero, #16
                mov [16], #4
                call #net, zero, #16
                mov [16], #-1
                call #none, zero, #16
                mov [16], #1
                call #none, zero, #16
                call #lock, zero, #16
                ret
        )K",
                   0);
    }
    // The hammer call for player 3 gives {3, 1} and the last setNoModel, for player 1, gives {1,
    // 0}. The calls for players 4 and -1 are dropped, and lockPlatformSpinControls asks for no
    // model.
    const std::vector<std::pair<int, int>> asked = {{3, 1}, {1, 0}};
    EXPECT_EQ(owned->mAsked, asked);
    gGame->disableCurrentGameType(owned.get());
}

TEST_F(VelbinInputTest, NothingIsReadWhileTheDebugMenuIsOpen) {
    CInputScriptWriter script;
    script.at(0).remote(0, "connect");
    script.at(2).remote(0, "press a");
    start(script);
    CInputEventLog log;
    gGame->setDebugMenuOpen(true);
    // Four frames carry the script past the press at frame 2 while the menu is open. Even the
    // connection goes unnoticed, as the check on mConnected shows.
    step(4);
    gGame->setDebugMenuOpen(false);
    EXPECT_EQ(log.count(eVelbinEventPrimaryActionPressed, 0), 0);
    EXPECT_FALSE(gVelbinInput->mConnected[0]);
    step();
    EXPECT_EQ(log.count(eVelbinEventPrimaryActionPressed, 0), 1) << "the latched press waits";
}

// ---- The nettable pool ----

class NettablePoolTest : public ::testing::Test {
  protected:
    // The pool is a global, so it is emptied on both sides: ids have to start at 0 here, and later
    // tests must not find these objects.
    void SetUp() override { gNettableObjectPool.clear(); }
    void TearDown() override { gNettableObjectPool.clear(); }
};

TEST_F(NettablePoolTest, IdsCountFromZeroAndAFullPoolRefusesWithMinusOne) {
    VelbinNettableObjectsPool::Options options;
    options.mShape = Velbin::eShapeHeart;
    options.mAge = 0.5f;
    EXPECT_FALSE(gNettableObjectPool.isObjectTypeInPool(eNettableShape));
    EXPECT_EQ(gNettableObjectPool.Add(CVector(1.0f, 2.0f, 3.0f), 0.5f, eNettableShape, options), 0);
    const NettableObject& first = gNettableObjectPool[0];
    EXPECT_EQ(first.mId, 0);
    EXPECT_EQ(first.mShape, Velbin::eShapeHeart);
    EXPECT_EQ(first.mAge, 0.5f);
    // The test sets no mask in the options, so this is the default, with all sixteen low bits on.
    EXPECT_EQ(first.mPlayerMask, 0xFFFFu);
    EXPECT_TRUE(gNettableObjectPool.isObjectTypeInPool(eNettableShape));
    EXPECT_FALSE(gNettableObjectPool.isObjectTypeInPool(eNettablePenalty));

    for (int i = 1; i < 1000; ++i) {
        // An ASSERT, so that one wrong id ends the test and does not fail again for every object
        // that follows.
        ASSERT_EQ(gNettableObjectPool.Add(CVector(0.0f, 0.0f, 0.0f), 1.0f, eNettableOther, options), i);
    }
    // Full only once it holds more than 1000: the 1001st object is stored under id 1000.
    EXPECT_EQ(gNettableObjectPool.Add(CVector(0.0f, 0.0f, 0.0f), 1.0f, eNettableOther, options), 1000);
    EXPECT_EQ(gNettableObjectPool.count(), 1001);
    EXPECT_EQ(gNettableObjectPool[1000].mId, 1000);
    // The pool now holds 1001, so this one is refused. It has a type not used before, which lets
    // the type query below show that a refused object leaves no trace there either.
    EXPECT_EQ(gNettableObjectPool.Add(CVector(0.0f, 0.0f, 0.0f), 1.0f, eNettablePenalty, options), -1);
    EXPECT_EQ(gNettableObjectPool.count(), 1001) << "a refused object is not stored";
    EXPECT_FALSE(gNettableObjectPool.isObjectTypeInPool(eNettablePenalty));

    gNettableObjectPool.clear();
    EXPECT_EQ(gNettableObjectPool.Add(CVector(0.0f, 0.0f, 0.0f), 1.0f, eNettablePenalty, options), 0)
        << "ids start again each frame";
}

} // namespace
