// Pointer buttons (see velbin_button.h).
#include "game/screens/velbin_button.h"

#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "engine/media/sound/sound_classes.h"
#include "game/core/asset_sets.h"
#include "game/core/draw_2d.h"
#include "game/core/logical_control.h"
#include "game/core/velbin_input.h"

#include <cmath>

namespace {

// The global asset set's tables.
constexpr int kSoundMenuOkPressed = 0;
constexpr int kSoundPibbetAppear = 5;
constexpr int kButtonImage = 19;
constexpr int kButtonImagePressed = 20;

constexpr float kScreenWidth = 640.0f, kScreenHeight = 480.0f;
constexpr float kWobbleLimit = 6.0f;       // degrees either way
constexpr float kHoverWobbleRate = 185.0f; // degrees a second
constexpr float kNudgeWobbleRate = 65.0f;
constexpr float kWobbleDecayRate = 75.0f;
constexpr float kCaptionFitSize = 5.0f;
constexpr float kCaptionFitMargin = 10.0f;
constexpr int kOutlineDistance = 2;

// Moves the fraction dt of the way to rest: from 110 toward 100 with dt 0.1 gives 109. The steps
// shrink as the gap closes, so the snap is what finally lands the value exactly on rest.
float easeHome(float value, float rest, float dt) {
    return std::fabs(value - rest) <= VelbinButton::kSnapDistance ? rest : value * (1.0f - dt) + rest * dt;
}

// Stops at 0 instead of crossing it: an angle of 1 with a step of 1.25 becomes 0, not -0.25.
float decayTowardZero(float angle, float step) {
    return angle > 0.0f ? (angle > step ? angle - step : 0.0f) : (angle < -step ? angle + step : 0.0f);
}

void startGlobalSound(int sound) {
    if (HSound* cue = VelbinGlobalAssets::getSound(sound)) {
        cue->start(nullptr, nullptr, 0, false); // the instance plays on by itself
    }
}

} // namespace

// Sets the geometry and also returns the button to its idle, enabled and visible state, which is
// why update can reuse it to bring back a lost button. The anchor affects x only; y is the
// vertical centre. For x = 320 and width 200 the left edge is 220 when centred and 120 when
// right-anchored.
void VelbinButton::init(textureStruct* image, textureStruct* pressedImage, int stringId, EButtonAnchor anchor, float x,
                        float y, float width, float height, float captionSize) {
    mInitImage = image;
    mImage = image;
    mPressedImage = pressedImage;
    mCaptionId = stringId;
    mAnchor = anchor;
    mX = x;
    mY = y;
    mWidth = width;
    mHeight = height;
    mCaptionSize = captionSize;
    // An anchor outside the three still gives a defined left edge: the given x.
    mLeft = anchor == eButtonAnchorCentre ? x - width / 2.0f : anchor == eButtonAnchorRight ? x - width : x;
    mTop = y - height / 2.0f;
    mCaptionX = mLeft + width / 2.0f;
    mCaptionY = y;
    // The rest values stay fixed while a drag moves mLeft, mTop and the caption. The four edges
    // serve the hit test, and the positions after them are what update eases back to.
    mRestLeft = mLeft;
    mRestTop = mTop;
    mRestRight = mLeft + width;
    mRestBottom = mTop + height;
    mRestX = mLeft;
    mRestY = mTop;
    mRestCaptionX = mCaptionX;
    mRestCaptionY = mCaptionY;
    mHighlighted = mPressed = mPlain = false;
    mEnabled = true;
    mHidden = false;
    mState = eIdle;
    mWobbleAngle = 0.0f;
    mWobbleRising = true;
}

bool VelbinButton::insideRest(float x, float y) const {
    return PointInQuad(x, y, mRestLeft, mRestTop, mRestRight, mRestBottom);
}

// The direction turns only after the limit has been passed, so the angle overshoots by up to one
// step. At 185 degrees a second and 1/60 second updates it goes 0, 3.08, 6.17 and then back.
void VelbinButton::swing(float rate, float dt) {
    if (mWobbleRising) {
        mWobbleAngle += rate * dt;
        mWobbleRising = !(mWobbleAngle > kWobbleLimit);
    } else {
        mWobbleAngle -= rate * dt;
        mWobbleRising = mWobbleAngle < -kWobbleLimit;
    }
}

// Samples every controller first, then settles the state, and finally either drags the pressed
// button or eases it home.
void VelbinButton::update(float dt) {
    mHighlighted = false;
    // A click lasts from the update that detects it until the next one, so it has to be read in
    // between.
    if (mState == eClicked) {
        mState = eIdle;
    }
    // The 0.8 build leaves hidden buttons to the screen manager and has no return from off the
    // screen: a button dragged away stays until it eases back.
    const bool early = isEarlyRevision();
    if (!early) {
        if (mHidden) {
            return;
        }
        mOffScreenTime += dt;
        // Only the top left corner is tested; the time off screen starts again from 0 whenever
        // that corner is inside.
        if (mLeft > 0.0f && mLeft < kScreenWidth && mTop > 0.0f && mTop < kScreenHeight) {
            mOffScreenTime = 0.0f;
        }
        if (mOffScreenTime > kOffScreenTime) {
            // The arguments are passed by value, so handing init the button's own members is fine
            // even though it overwrites them.
            init(mInitImage, mPressedImage, mCaptionId, mAnchor, mX, mY, mWidth, mHeight, mCaptionSize);
        }
    }

    for (int k = 0; k < kControllers; ++k) {
        const float cx = gVelbinInput->getX2D(k), cy = gVelbinInput->getY2D(k);
        const SControlInstance* controls = gGame->getControlInstance(k);
        const bool pressedNow = controls && controls->isPressed(eControlActionBtn);
        const bool justReleased = controls && controls->justReleased(eControlActionBtn);
        // The 0.8 build hit-tests the place the button rests at, not where it is drawn.
        mOver[k] = early ? insideRest(cx, cy) : PointInQuad(cx, cy, mLeft, mTop, mLeft + mWidth, mTop + mHeight);
        mHighlighted = mHighlighted || mOver[k];
        // Must come before mHeld is rewritten: it needs the previous update's value, so that a
        // release counts only if the control was already held over the button.
        mReleasedOver[k] = mOver[k] && mHeld[k] && justReleased;
        mHeld[k] = mOver[k] && pressedNow;
        mReleasedAnywhere[k] = justReleased;
    }

    if (mHighlighted) {
        for (int k = 0; k < kControllers; ++k) {
            const float cx = gVelbinInput->getX2D(k), cy = gVelbinInput->getY2D(k);
            if (early && mReleasedOver[k]) {
                // One click sound, and the cursor state written as it stands.
                gVelbinInput->mUICursorState[k] = eUICursorPoint;
                startGlobalSound(kSoundMenuOkPressed);
                mState = eClicked;
                mOwner = k;
                mPressed = false;
            } else if (mReleasedOver[k]) {
                gVelbinInput->setUICursor(k, eUICursorPoint);
                // A release away from the rest place, as after a drag, makes no click. A disabled
                // button still becomes clicked here and differs only in its sound.
                if (insideRest(cx, cy)) {
                    startGlobalSound(mEnabled ? kSoundMenuOkPressed : kSoundPibbetAppear);
                    mState = eClicked;
                    mOwner = k;
                }
                mPressed = false;
            }
            // The test for eClicked keeps another controller's hold from overwriting a click made
            // in this same pass.
            if (mState != eClicked && mHeld[k] && insideRest(cx, cy)) {
                mPressed = true;
                mOwner = k;
                mState = ePressed;
            }
            if (mState != eClicked && mState != ePressed) {
                mPressed = false;
                mState = eHovered;
            }
        }
    } else {
        // A button held for the drag time stays pressed while the cursor leaves it, until the
        // action control is released.
        if (mPressTime < kDragTime) {
            mPressed = false;
            mState = eIdle;
        }
        if (mOwner >= 0 && mOwner < kControllers && mReleasedAnywhere[mOwner]) {
            mPressed = false;
            mState = eIdle;
        }
    }

    // A press ends when its control is let go, also over a box that a fast drag has only just
    // caught up with (the release then counts as no click rather than leaving the button stuck
    // to the cursor).
    if (mPressed && mOwner >= 0 && mOwner < kControllers && mReleasedAnywhere[mOwner]) {
        mPressed = false;
        if (mState == ePressed) {
            mState = mHighlighted ? eHovered : eIdle;
        }
    }

    if (mPressed) {
        // Below the drag time the button stays where it is; from then on it follows its owner's
        // cursor.
        mPressTime += dt;
        if (mPressTime >= kDragTime) {
            mWobbleAngle = decayTowardZero(mWobbleAngle, kWobbleDecayRate * dt);
            const float dx = gVelbinInput->getX2D(mOwner) - gVelbinInput->getCursorXHistory(mOwner, 1);
            const float dy = gVelbinInput->getY2D(mOwner) - gVelbinInput->getCursorYHistory(mOwner, 1);
            // The button moves by the cursor's change rather than jumping to the cursor, and the
            // caption takes the same change to stay in place on it.
            mLeft += dx;
            mTop += dy;
            mCaptionX += dx;
            mCaptionY += dy;
            gVelbinInput->mUICursorOverride[mOwner] = eUICursorGrab;
        } else {
            gVelbinInput->mUICursorOverride[mOwner] = eUICursorPress;
        }
        mImage = VelbinGlobalAssets::getImage(kButtonImagePressed);
        // Skips the easing and wobble below. It also leaves mNudge set, so a nudge given during a
        // press is still there afterwards.
        return;
    }

    mPressTime = 0.0f;
    mLeft = easeHome(mLeft, mRestX, dt);
    mTop = easeHome(mTop, mRestY, dt);
    mCaptionX = easeHome(mCaptionX, mRestCaptionX, dt);
    mCaptionY = easeHome(mCaptionY, mRestCaptionY, dt);

    if (!mPlain) {
        if (mHighlighted) {
            // Hovering takes precedence over a nudge, and with neither the angle dies away to 0.
            swing(kHoverWobbleRate, dt);
        } else if (mNudge && !early) { // the 0.8 build has no attention wobble
            swing(kNudgeWobbleRate, dt);
        } else {
            mWobbleAngle = decayTowardZero(mWobbleAngle, kWobbleDecayRate * dt);
        }
    }
    // A nudge lasts for one update, so a lasting wobble needs the flag set again before each.
    mNudge = false;
    mImage = VelbinGlobalAssets::getImage(kButtonImage);
}

// A click is reported to its owner alone and the other controllers see idle. Hovered and pressed
// are reported alike to all.
int VelbinButton::getButtonState(int controller) const {
    if (mState == eClicked) {
        return controller == mOwner ? eClicked : eIdle;
    }
    return mState;
}

void VelbinButton::changeSID(int stringId) {
    mCaptionId = stringId;
    // Sizes the new caption for the button's width less the margin, so a 200 wide button fits it
    // into 190.
    mCaptionSize = getFontSizeToFitStringIntoWidth(stringId, kCaptionFitSize, mWidth - kCaptionFitMargin);
}

void VelbinButton::render() {
    // Without an image nothing is drawn, the caption included.
    if (!mImage) {
        return;
    }
    if (mPlain) {
        textureStruct* texture = mPressed && mPressedImage ? mPressedImage : mImage;
        DrawQuad(*texture, mLeft, mTop, mWidth, mHeight, 0xFFFFFFFFu, eHAlignLeft, eVAlignTop, 0.0f, true);
    } else {
        DrawQuad(*mImage, mLeft, mTop, mWidth, mHeight, mHighlighted ? 0xFFFFFF77u : 0xFFFFFFFFu, eHAlignLeft,
                 eVAlignTop, mWobbleAngle, true);
    }
    if (mCaptionId != -1) {
        // Plain buttons keep the normal caption colours under the cursor, just as they get neither
        // tint nor wobble.
        const bool lit = mHighlighted && !mPlain;
        DrawTextWithShadow(mCaptionId, mCaptionX, mCaptionY, lit ? 0xFF306EC7u : 0xFF306EA9u,
                           lit ? 0xFF92D512u : 0xFF92D4F4u, mCaptionSize, eAnchorCentre, kOutlineDistance);
    }
}
