// The 3D menus' camera rail and platform base: the rail's trip from one platform to another,
// the upward-look guard, the slot layout on the rim as the platform turns, the turning controls
// with their sound, the label anchors, the first sight of a platform before its description
// is laid out, the model each notch count gets, choosing a slot with the pointer, and the 0.8
// rail's own setting of the view.
#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/render/mini3d.h"
#include "game/core/asset_sets.h"
#include "game/core/velbin_input.h"
#include "game/screens/menu_platform.h"
#include "game/screens/platform_pause_screen.h"
#include "game/screens/screen_mgr.h"
#include "game/ui/language_str_map.h"
#include "tests/game/screens/menu_test_controls.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/ui_test_font.h"
#include "tools/content/ui_file_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// The tolerance bounds each axis on its own, not the distance between the points, and 0.0f demands
// equal components. A failure is reported at these lines instead of the caller's, so `what` has to
// tell which check it was.
void expectVec(const CVector& got, const CVector& want, float tolerance, const char* what) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// Drives the rail with real update steps through one trip down and one back up, recording the
// states in the order they appear. The geometry checked in each frame depends on the state the
// rail was in before and after that frame.
TEST(MenuCameraRailTest, ATripBacksOffTravelsWithoutTurningAndApproachesTheNewPlatform) {
    MenuCameraRail rail = menuTestRail();
    MenuPlatform upper, lower;
    // The fourth argument is the platform's distance along the rail and the fifth the camera's
    // offset from the rail point at that distance. The two platforms differ in both, so the trip
    // has to change both.
    upper.init(CVector(0.0f, -5.0f, 0.0f), 4, &rail, 0.0f, CVector(0.0f, 0.55f, 1.85f));
    lower.init(CVector(0.0f, -30.0f, 0.0f), 3, &rail, 20.0f, CVector(0.0f, 6.55f, -5.25f));
    rail.placeAtPlatform(upper.mRailDistance, upper.mCamOffset);
    // The rail point at distance 0 is (0, 0, -19). Adding the upper platform's offset (0, 0.55,
    // 1.85) gives z = -19 + 1.85 = -17.15.
    expectVec(rail.mViewPos, CVector(0.0f, 0.55f, -17.15f), 1e-5f, "placed at the upper platform");
    EXPECT_EQ(rail.mState, eRailApproach);
    EXPECT_TRUE(rail.mStateChanged);

    // The first platform passed is the one to go to and the second the one being left. Passing the
    // same one twice gives a rail with no trip to make.
    DriveMenuRail(rail, upper, upper, kMenuTestDt);
    EXPECT_EQ(rail.mState, eRailAtPlatform) << "placed exactly: at rest in one update";
    EXPECT_TRUE(rail.mStateChanged);
    DriveMenuRail(rail, upper, upper, kMenuTestDt);
    EXPECT_FALSE(rail.mStateChanged) << "only the update that changed the state";

    // To the lower platform: back off looking at the upper one, travel, approach the lower one.
    rail.setState(eRailBackOff);
    // Starts with the state just set, because the loop adds a state only when it differs from the
    // last one recorded.
    std::vector<EMenuRailState> seen{eRailBackOff};
    CVector travelDir(0.0f, 0.0f, 0.0f);
    // The limit of 300 updates ends the loop if the rail never arrives. The comparison with `trip`
    // below then fails instead of the test hanging.
    for (int frame = 0; frame < 300 && rail.mState != eRailAtPlatform; ++frame) {
        const EMenuRailState before = rail.mState;
        DriveMenuRail(rail, lower, upper, kMenuTestDt);
        EXPECT_EQ(rail.mStateChanged, rail.mState != before) << frame;
        if (rail.mState != seen.back()) {
            seen.push_back(rail.mState);
        }
        // Only frames that begin and end in the state are checked. In the frame of a change, the
        // direction may already follow the next state's rule.
        if (before == eRailBackOff && rail.mState == eRailBackOff) {
            const CVector want = upper.mPos + CVector(0.0f, 2.0f, 0.0f) - rail.mViewPos;
            // The dot product of a unit direction with a vector equals that vector's length only
            // when both point the same way, so this one comparison checks the whole direction.
            EXPECT_NEAR(rail.mViewDir * want, want.length(), 1e-3f) << "looks 2 feet above the platform left";
        }
        if (before == eRailTravel && rail.mState == eRailTravel) {
            // A zero vector marks that no direction has been taken yet. The first full travel
            // frame supplies the reference, and later ones must match it exactly, hence the zero
            // tolerance below.
            if (travelDir.lengthSq() == 0.0f) {
                travelDir = rail.mViewDir;
            }
            expectVec(rail.mViewDir, travelDir, 0.0f, "no turning while travelling");
            EXPECT_FLOAT_EQ(rail.mViewPos.x, 0.0f);
            EXPECT_FLOAT_EQ(rail.mViewPos.z, -19.0f) << "on the rail itself";
        }
    }
    const std::vector<EMenuRailState> trip{eRailBackOff, eRailTravel, eRailApproach, eRailAtPlatform};
    EXPECT_EQ(seen, trip);
    EXPECT_FLOAT_EQ(rail.mDistance, 20.0f);
    // The rail point at distance 20 is (0, -20, -19), and with the offset (0, 6.55, -5.25) the
    // camera point is (0, -13.45, -24.25). The camera may come to rest short of it, so each axis
    // is allowed 20 * kMenuTestDt, which grows with the update step.
    expectVec(rail.mViewPos, CVector(0.0f, -20.0f, -19.0f) + lower.mCamOffset, 20.0f * kMenuTestDt,
              "at the lower platform's camera point");
    CVector look = lower.mPos + CVector(0.0f, 2.0f, 0.0f) - rail.mViewPos;
    look.normalize();
    expectVec(rail.mViewDir, look, 1e-4f, "looking 2 feet above the lower platform");

    // And back up: travel runs the other way and stops at distance 0.
    rail.setState(eRailBackOff);
    // The platforms swap roles here: the upper one is now the target and the lower one is left.
    // The distance must come back to 0 without running past the start of the rail.
    for (int frame = 0; frame < 300 && rail.mState != eRailAtPlatform; ++frame) {
        DriveMenuRail(rail, upper, lower, kMenuTestDt);
    }
    EXPECT_EQ(rail.mState, eRailAtPlatform);
    EXPECT_FLOAT_EQ(rail.mDistance, 0.0f);
}

TEST(MenuCameraRailTest, TheCameraNeverLooksUpwards) {
    struct Case {
        EMenuRailState state;
        CVector lookAt; // the platform approached or left
    } cases[] = {
        {eRailApproach, CVector(0.0f, 40.0f, 0.0f)},
        {eRailBackOff, CVector(0.0f, 40.0f, 0.0f)},
        {eRailApproach, CVector(0.0f, -5.0f, 10.0f)}, // downwards: kept
    };
    // The first two rows give an upward look in the two states that aim at a platform. With the
    // camera at (0, 0, -19), the third aims along (0, -5, 10) + (0, 2, 0) - (0, 0, -19) = (0, -3,
    // 29), which points down and must survive.
    for (const Case& c : cases) {
        MenuCameraRail rail = menuTestRail();
        rail.mState = c.state;
        rail.mViewPos = CVector(0.0f, 0.0f, -19.0f);
        // The same point is passed for both platforms, so the expected direction is the same
        // whether the state looks at the one approached or the one left.
        rail.update(kMenuTestDt, kZeroVector, c.lookAt, c.lookAt);
        CVector want =
            c.lookAt.y > 0.0f ? CVector(0.0f, -1.0f, 4.0f) : c.lookAt + CVector(0.0f, 2.0f, 0.0f) - rail.mViewPos;
        want.normalize();
        expectVec(rail.mViewDir, want, 1e-5f, c.lookAt.y > 0.0f ? "replaced" : "kept");
    }
    // Whatever the state: a direction left upwards is replaced even at rest.
    MenuCameraRail rail = menuTestRail();
    rail.mState = eRailAtPlatform;
    rail.mViewDir = CVector(0.0f, 1.0f, 0.0f);
    rail.update(kMenuTestDt, kZeroVector, kZeroVector, kZeroVector);
    // The replacement (0, -1, 4) has length sqrt(0 + 1 + 16) = sqrt(17), so dividing by that gives
    // the unit vector expected.
    expectVec(rail.mViewDir, CVector(0.0f, -1.0f, 4.0f) / std::sqrt(17.0f), 1e-6f, "at rest");
}

TEST(MenuCameraRailTest, ARailWithoutLengthStaysPut) {
    MenuCameraRail rail = menuTestRail();
    // With start, end and target in one place, the vector along the rail is zero and has no
    // direction to normalise. A NaN from dividing by its length would fail the exact position
    // check below, since a NaN is never near a number.
    rail.mEnd = rail.mStart;
    rail.mTarget = rail.mStart;
    rail.mDistance = 0.0f;
    rail.update(kMenuTestDt, kZeroVector, kZeroVector, kZeroVector);
    EXPECT_EQ(rail.mState, eRailApproach) << "already at its target distance";
    expectVec(rail.mViewPos, rail.mStart, 0.0f, "at the start");
}

// The 0.8 build's rail sets the renderer's view to its camera on every update; the release's
// leaves the view to the screens' drawing.
TEST(MenuCameraRailTest, TheEarlyRailSetsTheViewInItsUpdate) {
    CMini3DCameraGuard camera;
    // A position off the rail's x = 0 line, so a view left alone cannot be mistaken for one the
    // rail has set.
    const CVector elsewhere(5.0f, 6.0f, 7.0f);
    CMini3D::setViewPosition(elsewhere);
    CMini3D::setViewOrientation(CEulerAngles(0.0f, 0.0f, 0.0f));
    MenuCameraRail rail = menuTestRail();
    rail.mState = eRailApproach;
    rail.mViewPos = CVector(0.0f, 0.0f, -19.0f);
    rail.update(kMenuTestDt, CVector(0.0f, 0.55f, 1.85f), CVector(0.0f, -5.0f, 0.0f), CVector(0.0f, -5.0f, 0.0f));
    const bool early = isEarlyRevision();
    expectVec(CMini3D::getViewPosition(), early ? rail.mViewPos : elsewhere, 1e-6f, "view position");
    const CEulerAngles want = early ? delta2Orient(rail.mViewDir) : CEulerAngles(0.0f, 0.0f, 0.0f);
    const CEulerAngles got = CMini3D::getViewOrientation();
    EXPECT_NEAR(got.pitch, want.pitch, 1e-4f);
    EXPECT_NEAR(got.heading, want.heading, 1e-4f);
}

// Gives each test a rail already at rest, because the turning controls do nothing while the camera
// travels or approaches. Platforms receive a pointer to `mRail`, so a test that changes the rail's
// state affects those it has already set up.
class MenuPlatformTest : public CMenuControlsTest {
  protected:
    MenuPlatformTest()
        : CMenuControlsTest({VelbinGlobalAsset::Sound::PlatformRotate, VelbinGlobalAsset::Sound::MenuHover}) {}
    void SetUp() override {
        CMenuControlsTest::SetUp();
        mRail = menuTestRail();
        mRail.mState = eRailAtPlatform;
    }
    static HSound* rotateCue() { return &cue(VelbinGlobalAsset::Sound::PlatformRotate); }
    static HSound* hoverCue() { return &cue(VelbinGlobalAsset::Sound::MenuHover); }

    MenuCameraRail mRail;
};

TEST_F(MenuPlatformTest, SlotsSitOnTheRimAtTheirHeadingsAsThePlatformTurns) {
    const CVector centre(1.0f, -5.0f, 2.0f);
    for (int notches : {3, 4, 5, 8}) {
        for (int angle : {0, 90, -30, 400, -750}) {
            MenuPlatform p;
            p.init(centre, notches, &mRail, 0.0f, kZeroVector);
            // Current and target angle are set together so that update() has no easing left to do
            // and only places the slots for the angle given.
            p.mNotches.mCurAngle = p.mNotches.mTargetAngle = angle;
            p.update(0.0f);
            // The remainder in C++ keeps the sign of the dividend, so 360 is added before the
            // second one: -750 gives -30, then 330, while 400 gives 40.
            const int wrapped = ((angle % 360) + 360) % 360;
            for (int i = 0; i < notches; ++i) {
                // Slots follow one another by a falling heading. With 4 notches at angle 90, slot
                // 1 is at 90 + 180 - 90 = 180, the front, so a growing angle brings the next slot
                // forward.
                const float heading = (float(wrapped) + 180.0f - float(i) * 360.0f / float(notches)) * kDegToRad;
                const CVector want = centre + CVector(std::sin(heading), 0.0f, std::cos(heading)) * 3.725f;
                expectVec(p.mSlots[i].mPos, want, 1e-4f, "slot on the rim");
            }
        }
    }
    // At angle 0 slot 0 faces the camera (heading 180).
    MenuPlatform p;
    p.init(centre, 3, &mRail, 0.0f, kZeroVector);
    // No update has run on this platform, so init itself must have placed the slots.
    expectVec(p.mSlots[0].mPos, centre + CVector(0.0f, 0.0f, -3.725f), 1e-5f, "front slot");
}

TEST_F(MenuPlatformTest, TheTurningControlsTurnOneNotchWithTheSoundWhileTheCameraRests) {
    MenuPlatform p;
    p.init(CVector(0.0f, -30.0f, 0.0f), 3, &mRail, 0.0f, kZeroVector);
    buttons(2, {kMenuRotateRightButton});
    p.updateWhenPlatformIsSelected(kMenuTestDt);
    EXPECT_EQ(p.getSelectedNotch(), 1);
    // One notch of three is 360 / 3 = 120 degrees. The notch and the target change at once with
    // the press, while the drawn angle catches up in the updates that follow.
    EXPECT_EQ(p.mNotches.mTargetAngle, 120);
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(*rotateCue()), 1);
    // The easing reaches the target exactly and never passes it.
    int frames = 0;
    while (p.mNotches.mCurAngle != 120 && frames < 200) {
        p.update(kMenuTestDt);
        EXPECT_LE(p.mNotches.mCurAngle, 120);
        ++frames;
    }
    EXPECT_EQ(p.mNotches.mCurAngle, 120);
    EXPECT_FALSE(p.mNotches.mRotating);
    // The easing snaps to the target from within 3 degrees, and the slots with it.
    p.mNotches.rotate(+1);
    // The target is now 240, so 238 is 2 degrees short and inside the snapping range. The case
    // below starts at 357 with a target of 360, exactly 3 short, which is outside it.
    p.mNotches.mCurAngle = 238;
    p.update(kMenuTestDt);
    EXPECT_EQ(p.mNotches.mCurAngle, 240);
    EXPECT_FALSE(p.mNotches.mRotating);
    p.mNotches.rotate(+1);
    p.mNotches.mCurAngle = 357;
    p.update(kMenuTestDt);
    EXPECT_GT(p.mNotches.mCurAngle, 357) << "3 degrees off: eased, not snapped";
    EXPECT_LT(p.mNotches.mCurAngle, 360);
    // Three turns of 120 leave the angle at 360; it is not wrapped back to 0. The slot positions
    // must come out the same as at angle 0.
    p.mNotches.mCurAngle = 360;
    p.update(kMenuTestDt);
    expectVec(p.mSlots[0].mPos, CVector(0.0f, -30.0f, -3.725f), 1e-4f, "a whole turn: slot 0 in front again");

    struct Case {
        EMenuRailState state;
        std::vector<std::pair<int, int>> presses; // controller, button
        int notchChange, sounds;
    } cases[] = {
        {eRailAtPlatform, {{0, kMenuLeftActionButton}}, -1, 1},
        {eRailAtPlatform, {{1, kMenuRotateLeftButton}, {1, kMenuRotateRightButton}}, 0, 2},  // both ways in one frame
        {eRailAtPlatform, {{0, kMenuRightActionButton}, {3, kMenuRotateRightButton}}, 2, 2}, // players add up
        {eRailTravel, {{0, kMenuRotateRightButton}}, 0, 0},
        {eRailApproach, {{0, kMenuRotateRightButton}}, 0, 0},
    };
    for (const Case& c : cases) {
        CSoundCueSetup::stopAll();
        mRail.mState = c.state;
        MenuPlatform q;
        q.init(kZeroVector, 4, &mRail, 0.0f, kZeroVector);
        buttons(0, {});
        for (const auto& [controller, button] : c.presses) {
            // Written straight into the controllers so that buttons of different players go down
            // within the same frame.
            gController[controller].mButton[button] = 1;
        }
        q.updateWhenPlatformIsSelected(kMenuTestDt);
        // The target angle keeps its sign while the notch wraps: with 4 notches, one turn left
        // gives -90 degrees and notch (-1 + 4) % 4 = 3. Opposite presses cancel in the angle, yet
        // each still sounds.
        EXPECT_EQ(q.mNotches.mTargetAngle, c.notchChange * 90) << c.state;
        EXPECT_EQ(q.getSelectedNotch(), (c.notchChange + 4) % 4) << c.state;
        EXPECT_EQ(CSoundCueSetup::liveInstancesOf(*rotateCue()), c.sounds) << c.state;
    }
}

// The anchor depends on a slot's place counted from the front one, (slot - front + notches) %
// notches. Place 0 gets 18, place 1 gets 33 and place 2 gets 36; with four notches place 2 gets 66
// and place 3 gets 36. Later places get 34. With 8 notches and slot 6 in front, slot 0 is at place
// 2 and so gets 36.
TEST_F(MenuPlatformTest, LabelAnchorsFollowTheSlotsPlaceAroundTheFront) {
    struct Case {
        int notches, front;
        std::vector<int> anchors; // by slot
    } cases[] = {
        {4, 0, {18, 33, 66, 36}},
        {4, 3, {33, 66, 36, 18}},
        {3, 1, {36, 18, 33}},
        {5, 0, {18, 33, 36, 34, 34}},
        {8, 6, {36, 34, 34, 34, 34, 34, 18, 33}},
    };
    for (const Case& c : cases) {
        MenuPlatform p;
        p.init(kZeroVector, c.notches, &mRail, 0.0f, kZeroVector);
        // The notch is set without turning the platform, so the anchors must come from the notch
        // and not from the drawn angle.
        p.mNotches.mCurNotch = c.front;
        for (int i = 0; i < c.notches; ++i) {
            EXPECT_EQ(int(p.getAnchorForTextOnSlot(i)), c.anchors[i]) << c.notches << " notches, slot " << i;
        }
    }
}

// The turn depends on the notch count and on where the platform is shown: five notches get 36 in
// the main menu and 0 inside the pause overlay. It is set by init even when no model has been
// loaded.
TEST_F(MenuPlatformTest, EachNotchCountGetsItsModelTurn) {
    struct Case {
        int notches, yaw;
    } menuCases[] = {{1, 180}, {2, 0}, {3, 60}, {4, 0}, {5, 36}, {8, 36}}, pauseCases[] = {{3, 60}, {4, 0}, {5, 0}};
    for (const Case& c : menuCases) {
        MenuPlatform p;
        p.init(kZeroVector, c.notches, &mRail, 0.0f, kZeroVector);
        EXPECT_EQ(p.mModelYaw, c.yaw) << "main menu, " << c.notches;
        EXPECT_EQ(p.mModel, nullptr) << "the main-menu set is not loaded";
    }
    // Inside the platform pause overlay the environment's platforms are used.
    VelbinPlatformPauseScreen pause;
    // The screen manager is global and `pause` is a local object, so the old overlay has to be put
    // back before the test ends or the manager would keep a dangling pointer. The checks between
    // are EXPECTs, which do not leave the function early.
    VelbinBaseScreen* saved = gVelbinScreenMgr->mCurOverlay;
    gVelbinScreenMgr->mCurOverlay = &pause;
    for (const Case& c : pauseCases) {
        MenuPlatform p;
        p.init(kZeroVector, c.notches, &mRail, 0.0f, kZeroVector);
        EXPECT_EQ(p.mModelYaw, c.yaw) << "pause, " << c.notches;
    }
    gVelbinScreenMgr->mCurOverlay = saved;
}

TEST_F(MenuPlatformTest, TheDescriptionWaitsForThePlatformToHaveBeenSeenOnce) {
    CUiTestScene scene(64, 64);
    STestStringMap english;
    english.strings = {{"STR_LABEL", "play"}, {"STR_DESC", "start a game"}, {"STR_OTHER", "other words"}};
    scene.disc.add(lsmDiscPath(gLangFileNames[eLangEnglishUS]), makeLsmFile(english));
    scene.disc.mount();
    ASSERT_TRUE(Velbin::Text.init());
    Velbin::Text.setCharMapFont(eLangEnglishUS, 0, &scene.font);

    MenuPlatform p;
    // Behind the camera, which looks down +z from the origin.
    p.init(CVector(0.0f, -2.0f, -14.0f), 4, &mRail, 0.0f, kZeroVector);
    for (int i = 0; i < 4; ++i) {
        // Text ids are positions in `english.strings`: 0 labels each slot "play", 1 describes slot
        // 0 as "start a game" and 2 gives the others "other words". The position that init
        // computed is kept.
        p.mSlots[i] = {p.mSlots[i].mPos, false, 0, i == 0 ? 1 : 2, eMenuPlatformStay, true};
    }
    for (int frame = 0; frame < 3; ++frame) {
        p.update(kMenuTestDt);
    }
    EXPECT_TRUE(p.mAwaitingFirstView);
    EXPECT_EQ(p.mDescSlot, -1);
    EXPECT_STREQ(p.mDescText.mText.c_str(), "");

    // The platform is moved by its position alone, since another init would set the waiting flag
    // again and hide what is tested here.
    p.mPos = CVector(0.0f, -2.0f, 14.0f);
    p.update(kMenuTestDt);
    EXPECT_FALSE(p.mAwaitingFirstView) << "seen now";
    EXPECT_EQ(p.mDescSlot, -1) << "the first update that sees it only clears the flag";
    EXPECT_STREQ(p.mDescText.mText.c_str(), "");
    p.update(kMenuTestDt);
    EXPECT_EQ(p.mDescSlot, 0);
    EXPECT_STREQ(p.mDescText.mText.c_str(), "start a game");
    EXPECT_EQ(p.mTextParams.font, &scene.font);

    // A hovered slot is described before the front one; a slot without a description changes
    // the slot noted and keeps the old text.
    p.mSlots[3].mHovered = true;
    p.update(kMenuTestDt);
    EXPECT_EQ(p.mDescSlot, 3);
    EXPECT_STREQ(p.mDescText.mText.c_str(), "other words");
    p.mSlots[3].mHovered = false;
    p.mSlots[1].mHovered = true;
    p.mSlots[1].mDescId = -1;
    p.update(kMenuTestDt);
    EXPECT_EQ(p.mDescSlot, 1);
    EXPECT_STREQ(p.mDescText.mText.c_str(), "other words");

    // A new init starts over.
    p.init(CVector(0.0f, -2.0f, 14.0f), 4, &mRail, 0.0f, kZeroVector);
    EXPECT_TRUE(p.mAwaitingFirstView);
    EXPECT_EQ(p.mDescSlot, -1);
    // The slots were enabled by hand above, so this shows that init resets them and does not just
    // leave them as they were.
    for (const MenuSlot& s : p.mSlots) {
        EXPECT_FALSE(s.mEnabled);
    }
    // The global text object was given the address of the scene's font, so it is shut down before
    // the scene goes out of scope.
    Velbin::Text.kill();
}

TEST_F(MenuPlatformTest, ASlotIsChosenOnlyWhenItWasAlreadyHoveredBeforeTheRelease) {
    // One-letter labels in the test font: boxes of a few pixels about each slot's point.
    CUiTestScene scene(640, 480);
    STestStringMap english;
    english.strings = {{"STR_A", "a"}, {"STR_B", "b"}, {"STR_C", "c"}, {"STR_D", "d"}};
    scene.disc.add(lsmDiscPath(gLangFileNames[eLangEnglishUS]), makeLsmFile(english));
    scene.disc.mount();
    ASSERT_TRUE(Velbin::Text.init());
    Velbin::Text.setCharMapFont(eLangEnglishUS, 0, &scene.font);
    MenuPlatform p;
    p.init(CVector(0.0f, -3.0f, 14.0f), 4, &mRail, 0.0f, kZeroVector);
    for (int i = 0; i < 4; ++i) {
        // Each slot needs a label of its own, because the pointer is tested against the box of the
        // drawn label and not against the platform's model.
        p.mSlots[i].mLabelId = i;
    }
    p.update(0.0f);
    float x0, y0, x1, y1;
    ASSERT_TRUE(MenuPlatform::projectToScreen(p.mSlots[0].mPos, x0, y0));
    ASSERT_TRUE(MenuPlatform::projectToScreen(p.mSlots[1].mPos, x1, y1));
    MenuSlotPointing pointing;
    // One frame: controller k's pointer at (x, y) with the listed buttons down.
    auto frame = [&](int k, float x, float y, std::initializer_list<int> down) {
        buttons(k, down);
        gVelbinInput->mCursorX[k] = x;
        gVelbinInput->mCursorY[k] = y;
        // The four controllers are all pointed between begin() and finish(), since hovering
        // belongs to the slot and not to one controller. Cursors of controllers other than k stay
        // where earlier frames left them.
        pointing.begin();
        for (int c = 0; c < 4; ++c) {
            pointing.pointFor(p, c);
        }
        pointing.finish(p);
    };

    // Pressed away from the slots, moved onto slot 0 and released there at once: not chosen.
    frame(1, -50.0f, -50.0f, {kMenuPointerButton});
    // The button goes up in the same frame in which the cursor first reaches the slot. The slot
    // was not hovered before that frame, so the release only starts the hover.
    frame(1, x0, y0, {});
    EXPECT_FALSE(pointing.mSelected);
    EXPECT_TRUE(p.mSlots[0].mHovered);
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(*hoverCue()), 1) << "the hover sound on entering";
    // Held over it (the pressed hand), released over it: chosen by that controller.
    frame(1, x0, y0, {kMenuPointerButton});
    EXPECT_EQ(gVelbinInput->mUICursorOverride[1], eUICursorPress);
    EXPECT_FALSE(pointing.mSelected);
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(*hoverCue()), 1) << "no sound while it stays hovered";
    // Moved by one pixel, which stays within the label's box, so the hover from the earlier frames
    // still holds when the button goes up.
    frame(1, x0 + 1.0f, y0, {});
    EXPECT_TRUE(pointing.mSelected);
    EXPECT_EQ(pointing.mSelectedSlot, 0);
    EXPECT_EQ(pointing.mSelectingController, 1);
    // Moving to slot 1 hovers it anew and unhovers slot 0.
    frame(1, x1, y1, {});
    EXPECT_FALSE(p.mSlots[0].mHovered);
    EXPECT_TRUE(p.mSlots[1].mHovered);
    // Nothing stops the sounds between frames, so the count adds up: one for entering slot 0 and
    // one for entering slot 1.
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(*hoverCue()), 2);
    // The previous frame did choose a slot, so this also shows that a choice lasts one frame and
    // is not carried into the next.
    EXPECT_FALSE(pointing.mSelected);
    // Another controller's release over a slot that someone hovers chooses it for that one.
    gVelbinInput->mCursorX[3] = x1;
    gVelbinInput->mCursorY[3] = y1;
    // Controller 1's cursor still rests on slot 1 from the frame before, so the slot is already
    // hovered when controller 3 arrives. The choice is still credited to controller 3, whose
    // button goes up.
    frame(3, x1, y1, {kMenuPointerButton});
    frame(3, x1, y1, {});
    EXPECT_TRUE(pointing.mSelected);
    EXPECT_EQ(pointing.mSelectedSlot, 1);
    EXPECT_EQ(pointing.mSelectingController, 3);
    Velbin::Text.kill();
}

} // namespace
