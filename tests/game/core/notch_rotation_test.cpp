// Ring positions and platform slots through a notch, the eased notch turn and the spinner that
// clicks an aspect round by itself.
#include "game/core/notch_rotation.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

NotchRotatingAspect aspectOf(int n) {
    NotchRotatingAspect aspect{};
    aspect.init(n);
    return aspect;
}

// The drawn angles after each update until the aspect stops rotating.
std::vector<int> ease(NotchRotatingAspect aspect, float dt) {
    std::vector<int> angles;
    for (int i = 0; i < 40 && aspect.mRotating; ++i) {
        aspect.update(dt);
        angles.push_back(aspect.mCurAngle);
    }
    return angles;
}

TEST(NotchRotationTest, RingPositionsAndSlotsConvertThroughTheNotch) {
    // N = 4 at notch 3.
    EXPECT_EQ(ConvertToPS(RadialPos(0), 3, 4).val(), 3);
    EXPECT_EQ(ConvertToPS(RadialPos(1), 3, 4).val(), 0);
    EXPECT_EQ(ConvertToPS(RadialPos(-6), 3, 4).val(), 1);
    EXPECT_EQ(ConvertToPS(RadialPos(9), 3, 4).val(), 0);
    EXPECT_EQ(ConvertToRP(PlatformSlot(3), 3, 4).val(), 0);
    EXPECT_EQ(ConvertToRP(PlatformSlot(0), 3, 4).val(), 1);
    EXPECT_EQ(ConvertToRP(PlatformSlot(2), 3, 4).val(), 3);
    for (int n = 1; n <= 5; ++n) {
        for (int notch = 0; notch < n; ++notch) {
            for (int rp = 0; rp < n; ++rp) {
                EXPECT_EQ(ConvertToRP(ConvertToPS(RadialPos(rp), notch, n), notch, n).val(), rp)
                    << "N " << n << " notch " << notch << " rp " << rp;
            }
        }
    }
    // After a turn by one the slot at each ring position is the one that was one position up.
    NotchRotatingAspect aspect = aspectOf(5);
    aspect.rotate(2);
    const int before = aspect.mCurNotch;
    aspect.rotate(1);
    for (int rp = 0; rp < 5; ++rp) {
        EXPECT_EQ(ConvertToPS(RadialPos(rp), aspect.mCurNotch, 5).val(),
                  ConvertToPS(RadialPos((rp + 1) % 5), before, 5).val());
    }
}

TEST(NotchRotationTest, TurnsMoveTheNotchAtOnceAndTheTargetByWholeNotches) {
    NotchRotatingAspect aspect = aspectOf(5);
    EXPECT_EQ(aspect.mDegPerNotch, 72);
    aspect.rotate(-1);
    EXPECT_EQ(aspect.mCurNotch, 4);
    EXPECT_EQ(aspect.mTargetAngle, -72) << "never wrapped";
    EXPECT_TRUE(aspect.mRotating);
    aspect.rotate(7);
    EXPECT_EQ(aspect.mCurNotch, 1);
    EXPECT_EQ(aspect.mTargetAngle, 432);

    struct Case {
        int from, to, target;
    };
    // Across the seam the short way; anything else the direct difference.
    for (const Case& c : {Case{0, 4, -72}, Case{4, 0, 72}, Case{1, 4, 216}, Case{2, 2, 0}}) {
        NotchRotatingAspect turned = aspectOf(5);
        turned.mCurNotch = c.from;
        turned.setCurrentNotch(c.to);
        EXPECT_EQ(turned.mCurNotch, c.to) << c.from << " to " << c.to;
        EXPECT_EQ(turned.mTargetAngle, c.target) << c.from << " to " << c.to;
        EXPECT_TRUE(turned.mRotating);
    }
}

TEST(NotchRotationTest, TheDrawnAngleEasesInWholeDegrees) {
    NotchRotatingAspect to90 = aspectOf(4);
    to90.rotate(1);
    EXPECT_EQ(ease(to90, 1.0f / 60.0f), (std::vector<int>{24, 42, 56, 66, 73, 78, 82, 85, 87, 88, 90}));
    EXPECT_EQ(ease(to90, 1.0f / 30.0f), (std::vector<int>{48, 71, 81, 87, 89, 90}));
    // A long frame overshoots; the step from 93 lands on 90 and the next update snaps it still.
    EXPECT_EQ(ease(to90, 0.1f), (std::vector<int>{141, 63, 105, 83, 93, 90, 90}));
    // A frame long enough that each step would overshoot further lands on the target at once
    // instead of swinging out of range.
    EXPECT_EQ(ease(to90, 0.15f), (std::vector<int>{90}));
    EXPECT_EQ(ease(to90, 2.0f), (std::vector<int>{90}));
    NotchRotatingAspect back = aspectOf(5);
    back.rotate(-1);
    EXPECT_EQ(ease(back, 1.0f / 60.0f),
              (std::vector<int>{-19, -33, -43, -51, -56, -60, -63, -65, -67, -68, -69, -70, -72}));

    // A paused frame changes nothing, not even the snap.
    NotchRotatingAspect close = aspectOf(4);
    close.mTargetAngle = 2;
    close.mRotating = true;
    close.update(0.0f);
    EXPECT_EQ(close.mCurAngle, 0);
    EXPECT_TRUE(close.mRotating);
    close.update(1.0f / 60.0f);
    EXPECT_EQ(close.mCurAngle, 2);
    EXPECT_FALSE(close.mRotating);
}

TEST(NotchRotationTest, ASpinnerClicksFastThenSlowerUntilItsTimeIsUp) {
    NotchRotatingAspect aspect = aspectOf(4);
    NotchRotatingAspectSpinner spinner{};
    spinner.resetVars();
    EXPECT_FALSE(spinner.getJustClicked());
    spinner.start(aspect, 1, 2.0f, 0.08f, 0.3f);
    const float dt = 1.0f / 60.0f;
    std::vector<int> clickFrames;
    int notchTurns = 0;
    for (int frame = 0; frame < 180; ++frame) {
        const int notch = aspect.mCurNotch;
        spinner.update(dt);
        const bool turned = aspect.mCurNotch != notch;
        notchTurns += turned ? 1 : 0;
        EXPECT_EQ(spinner.getJustClicked(), turned) << "frame " << frame;
        if (turned) {
            clickFrames.push_back(frame);
        }
    }
    ASSERT_GE(clickFrames.size(), 4u);
    EXPECT_EQ(clickFrames.front(), 0) << "the first update clicks";
    EXPECT_LT(clickFrames.back(), 120) << "no click once 2 s have passed";
    EXPECT_LT(clickFrames[1] - clickFrames[0], clickFrames.back() - clickFrames[clickFrames.size() - 2])
        << "the intervals grow";
    EXPECT_EQ(aspect.mTargetAngle, notchTurns * 90);

    // Zero intervals: eleven clicks in one update and no more.
    NotchRotatingAspect fast = aspectOf(4);
    NotchRotatingAspectSpinner zero{};
    zero.resetVars();
    zero.start(fast, -1, 1.0f, 0.0f, 0.0f);
    zero.update(dt);
    EXPECT_EQ(fast.mTargetAngle, -11 * 90);
    EXPECT_EQ(fast.mCurNotch, WrapNotch(-11, 4));

    // Stopping clears the spinner and leaves the aspect easing.
    zero.stop();
    EXPECT_EQ(zero.mAspect, nullptr);
    EXPECT_FALSE(zero.getJustClicked());
    EXPECT_TRUE(fast.mRotating);
}

} // namespace
