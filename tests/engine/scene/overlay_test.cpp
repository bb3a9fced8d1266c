// The engine HUD overlay: the element tree and its transitions, the HUD-model natives with
// their refusals, and the frame's drawing that only a running, shown game loop does.
#include "engine/game/game_base.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/mini3d.h"
#include "engine/scene/overlay.h"
#include "engine/script/kelvo_native.h"
#include "tests/support/report_capture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The game object's game-loop flag, reached as its own class reaches it.
struct CGameLoopFlag : CGameBase {
    // The member is named through this derived class, which gives access to it, but the pointer's
    // type belongs to the base. It can therefore be applied to the real game object, which is no
    // CGameLoopFlag.
    static void set(bool on) { gGameBase->*(&CGameLoopFlag::mInGameLoop) = on; }
};

// An element that counts its own processing.
class CCountingElement : public CHudElement {
  public:
    // Counts the call, then goes on to the base, so transitions and children still run as usual.
    void process(float dt) override {
        ++processed;
        CHudElement::process(dt);
    }
    int processed = 0;
};

// The overlay is a global, so each test starts from init() and leaves a fresh tree behind, with
// the game loop flag off and the HUD shown.
class OverlayTest : public ::testing::Test {
  protected:
    void SetUp() override { gOverlay->init(); }
    void TearDown() override {
        gOverlay->init();
        CGameLoopFlag::set(false);
        gGameBase->setHudHidden(0);
    }
    CHudModel& hudModel() { return gOverlay->mRoot.mHudModel; }
    // Argument block for the script natives, which read their arguments at fixed byte offsets. It
    // is shared by all tests and not cleared, so each test writes the arguments it needs.
    alignas(4) static inline uint8_t block[64];
};

TEST_F(OverlayTest, AfterInitTheRootIsActiveAndTheHudModelInactiveInsideIt) {
    EXPECT_EQ(gOverlay->mRoot.mState, CHudElement::eActive);
    EXPECT_EQ(hudModel().mState, CHudElement::eInactive);
    EXPECT_EQ(hudModel().mParent, &gOverlay->mRoot);
    ASSERT_EQ(gOverlay->mRoot.mChildren.mCount, 1);
    EXPECT_EQ(gOverlay->mRoot.mChildren[0], &hudModel());
    EXPECT_TRUE(gOverlay->mEnabled);
    gOverlay->init(); // again: still one child
    EXPECT_EQ(gOverlay->mRoot.mChildren.mCount, 1);
}

TEST_F(OverlayTest, TransitionsStartReverseAndCompleteOnTheNextProcess) {
    CHudElement e;
    e.deactivate(0.0f);
    EXPECT_EQ(e.mState, CHudElement::eInactive);
    // From the inactive state a time of 0 skips the transition altogether.
    e.activate(0.0f);
    EXPECT_EQ(e.mState, CHudElement::eActive) << "at once";

    e.deactivate(0.0f);
    e.activate(0.5f);
    EXPECT_EQ(e.mState, CHudElement::eActivating);
    EXPECT_FLOAT_EQ(e.mStateTime, 0.5f);
    e.process(0.1f);
    EXPECT_FLOAT_EQ(e.mStateTime, 0.4f);
    // One fifth of the fade in was done, so only one fifth of the new time is needed to undo it:
    // 0.2 * 0.1 / 0.5 = 0.04.
    e.deactivate(0.2f); // turns back from 0.1 s into the 0.5 s fade
    EXPECT_EQ(e.mState, CHudElement::eDeactivating);
    EXPECT_NEAR(e.mStateTime, 0.04f, 1e-6f);
    EXPECT_FLOAT_EQ(e.mStateDuration, 0.2f);

    e.process(0.04f); // the time reaches 0 in this call...
    EXPECT_EQ(e.mState, CHudElement::eDeactivating);
    EXPECT_EQ(e.mStateTime, 0.0f);
    e.process(0.0f); // ...and the transition completes on the next
    EXPECT_EQ(e.mState, CHudElement::eInactive);
    e.activate(0.3f);
    // A time of 0 does not cut a running activation short; the element stays on its way.
    e.activate(0.0f); // activating already: nothing
    EXPECT_EQ(e.mState, CHudElement::eActivating);
}

// A new element is active from the start, so the first process() reaches the child without any
// activate() call.
TEST_F(OverlayTest, AnInactiveElementProcessesNothingNotEvenItsChildren) {
    CHudElement parent;
    CCountingElement child;
    EXPECT_EQ(parent.addChild(&child), 0);
    parent.process(0.1f);
    EXPECT_EQ(child.processed, 1);
    parent.deactivate(0.0f);
    parent.process(0.1f);
    EXPECT_EQ(child.processed, 1);
    // Reset cuts the link on both sides. The child is declared last and so destroyed first;
    // without the reset the parent would be left holding a dead pointer.
    parent.reset();
    EXPECT_EQ(parent.mChildren.mCount, 0);
    EXPECT_EQ(child.mParent, nullptr);
}

TEST_F(OverlayTest, DisplayHudModelTakesKnownItemsAndDefaultsANegativeTime) {
    CReportCapture report;
    kelvoSetInt(block, 0, eHudModelItem_Test1);
    // A negative time asks for the default, 10 seconds. The 0.2 checked below is the fade in, not
    // the display time.
    kelvoSetFloat(block, 4, -1.0f);
    OverlayGlobals_displayHudModel_proxy(block);
    EXPECT_FLOAT_EQ(hudModel().mDisplayTime, 10.0f);
    EXPECT_EQ(hudModel().mState, CHudElement::eActivating);
    EXPECT_FLOAT_EQ(hudModel().mStateTime, 0.2f);
    // Its slot is empty: it never advances.
    hudModel().process(1.0f);
    EXPECT_EQ(hudModel().mState, CHudElement::eActivating);
    EXPECT_EQ(report.text().find("Unknown item id"), std::string::npos);

    // The pointer is only there to be replaced by null and is never followed. An unknown item must
    // clear the model but leave the display time alone: 10 stays, not the 1 passed in.
    hudModel().mModel = reinterpret_cast<CModelInstance*>(&report); // anything not null
    kelvoSetInt(block, 0, eHudModelItem_Max);
    kelvoSetFloat(block, 4, 1.0f);
    OverlayGlobals_displayHudModel_proxy(block);
    EXPECT_EQ(report.text(), "Unknown item id\n");
    EXPECT_EQ(hudModel().mModel, nullptr);
    EXPECT_FLOAT_EQ(hudModel().mDisplayTime, 10.0f) << "unchanged";
}

TEST_F(OverlayTest, WindowPositionsAreCheckedInOrder) {
    // Each refused row breaks one rule. Values must lie from 0 to 1, and the first corner must be
    // strictly below the second: x1 = x2 = 0.5 is refused and blamed on x1, and y1 = 0.6 over y2 =
    // 0.5 is blamed on y1.
    struct SCase {
        float x1, y1, x2, y2;
        const char* message; // null: accepted
    } cases[] = {
        {0.5f, 0.0f, 0.5f, 1.0f, "Invalid x1: 0.500000"},
        {0.0f, 0.2f, 1.0f, 1.1f, "Invalid y2: 1.100000"},
        {-0.1f, 0.0f, 1.0f, 1.0f, "Invalid x1: -0.100000"},
        {0.0f, 0.0f, 1.5f, 1.0f, "Invalid x2: 1.500000"},
        {0.0f, 0.6f, 1.0f, 0.5f, "Invalid y1: 0.600000"},
        {0.0f, 0.0f, 1.0f, 1.0f, nullptr},
        {0.25f, 0.1f, 0.75f, 0.9f, nullptr},
    };
    for (const SCase& c : cases) {
        // Copied before the call, because a refusal must leave all four edges as they were and not
        // just the one named in the message.
        const float before[4] = {hudModel().mWindowX1, hudModel().mWindowY1, hudModel().mWindowX2,
                                 hudModel().mWindowY2};
        CReportCapture report;
        kelvoSetFloat(block, 0, c.x1);
        kelvoSetFloat(block, 4, c.y1);
        kelvoSetFloat(block, 8, c.x2);
        kelvoSetFloat(block, 12, c.y2);
        OverlayGlobals_setHudModelWindowPosition_proxy(block);
        debugPrintf("\n"); // the messages end no line: this one sends them on
        if (c.message) {
            EXPECT_NE(report.text().find(std::string("**ERROR**: setHudModelWindowPosition.  ") + c.message),
                      std::string::npos)
                << report.text();
            EXPECT_EQ(hudModel().mWindowX1, before[0]);
            EXPECT_EQ(hudModel().mWindowY1, before[1]);
            EXPECT_EQ(hudModel().mWindowX2, before[2]);
            EXPECT_EQ(hudModel().mWindowY2, before[3]);
        } else {
            // Only the line break printed by the test itself may be in the report, so an accepted
            // window gives no message.
            EXPECT_EQ(report.text(), "\n");
            EXPECT_EQ(hudModel().mWindowX1, c.x1);
            EXPECT_EQ(hudModel().mWindowY2, c.y2);
        }
    }
}

TEST_F(OverlayTest, LightsOutsideTheThreeAreRefused) {
    struct SCase {
        int index;
        bool taken;
    } cases[] = {{0, true}, {2, true}, {3, false}, {-1, false}, {1000000, false}};
    for (const SCase& c : cases) {
        // Puts the lights back to their defaults, direction z = 1 and colour 1, which the refused
        // cases compare with.
        hudModel().reset();
        CReportCapture report;
        const float dir[3] = {0.0f, -1.0f, 0.0f};
        // The direction takes the first 12 bytes, the three colour values follow at 12, 16 and 20,
        // and the index comes last at 24.
        kelvoSetVector(block, 0, dir);
        kelvoSetFloat(block, 12, 0.25f);
        kelvoSetFloat(block, 16, 0.5f);
        kelvoSetFloat(block, 20, 0.75f);
        kelvoSetInt(block, 24, c.index);
        OverlayGlobals_setHudModelLight_proxy(block);
        if (c.taken) {
            EXPECT_EQ(hudModel().mLightDir[c.index].y, -1.0f);
            EXPECT_EQ(hudModel().mLightColor[c.index][2], 0.75f);
            EXPECT_EQ(report.text(), "");
        } else {
            EXPECT_NE(report.text().find("light index"), std::string::npos) << c.index;
            // Looks at all the lights, so a refused index that was clamped or wrapped onto a valid
            // light would be noticed.
            for (int i = 0; i < CHudModel::kLights; ++i) {
                EXPECT_EQ(hudModel().mLightDir[i].z, 1.0f);
                EXPECT_EQ(hudModel().mLightColor[i][0], 1.0f);
            }
        }
    }
    kelvoSetFloat(block, 0, 0.1f);
    kelvoSetFloat(block, 4, 0.2f);
    kelvoSetFloat(block, 8, 0.3f);
    OverlayGlobals_setHudModelAmbient_proxy(block);
    EXPECT_EQ(hudModel().mAmbient[1], 0.2f);
}

int theClears = 0;
// Takes the place of the backend's clear. The overlay clears once when it draws, so the count
// tells how many times it drew.
int recordClear(int flags, uint32_t) {
    EXPECT_EQ(flags, 2) << "the depth plane only";
    ++theClears;
    return 0;
}

TEST_F(OverlayTest, RenderDrawsOnlyInAShownGameLoopAndPutsTheStatesBack) {
    auto* savedClear = pAPIDLLclear;
    const int savedMode = APImode;
    pAPIDLLclear = recordClear;
    APImode = 1;
    theClears = 0;
    // Known values for blending, fog and polygon type, so the checks at the end can tell whether
    // render() put them back.
    CMini3D::blendFlag = 0;
    CMini3D::setFogEnable(1);
    CMini3D::setPolyType(0xc0);
    // Each of the two conditions is shown to be enough to stop the drawing before both are met.
    gOverlay->render(); // not in a game loop
    EXPECT_EQ(theClears, 0);
    CGameLoopFlag::set(true);
    gGameBase->setHudHidden(1);
    gOverlay->render(); // hidden by the scripts
    EXPECT_EQ(theClears, 0);
    gGameBase->setHudHidden(0);
    gOverlay->render();
    EXPECT_EQ(theClears, 1);
    EXPECT_EQ(CMini3D::blendFlag, 0);
    EXPECT_EQ(CMini3D::fogFlag, 1);
    EXPECT_EQ(CMini3D::polyFlag, 0xc0);
    pAPIDLLclear = savedClear;
    APImode = savedMode;
}

TEST_F(OverlayTest, ProcessRunsTheTreeOnlyInAGameLoop) {
    // As in the display test, the pointer only has to be non-null: without a model the element's
    // time stands still.
    hudModel().mModel = reinterpret_cast<CModelInstance*>(this); // lets the element advance
    hudModel().activate(0.1f, 0.0f, 1.0f);
    gOverlay->process(0.5f);
    // Outside a game loop the tree is not touched, so the full 0.1 seconds remain.
    EXPECT_EQ(hudModel().mStateTime, 0.1f);
    CGameLoopFlag::set(true);
    // Two calls are needed: the first uses up the 0.1 seconds, and the second completes the
    // activation.
    gOverlay->process(0.5f);
    gOverlay->process(0.5f);
    EXPECT_EQ(hudModel().mState, CHudElement::eActive);
    // Removes the false pointer before TearDown() calls init() on the overlay.
    hudModel().mModel = nullptr;
}

} // namespace
