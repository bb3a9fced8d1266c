// Pointer buttons: on-screen buttons the four remotes can point at and click. A button lights
// up and wobbles under a cursor, reports a click to the controller that made it for one update,
// can be grabbed and dragged after a long press, eases back to its place when let go, and
// snaps back if it stays off the screen too long (the 0.8 build: hit-tested at its rest box, one
// click sound, no nudge and no snap-back). The screens own, route and draw them.
#pragma once

struct textureStruct;

class VelbinButton {
  public:
    enum EButtonAnchor : int { eButtonAnchorLeft = 0, eButtonAnchorCentre = 1, eButtonAnchorRight = 2 };
    enum EState : int { eIdle = 0, eHovered = 1, ePressed = 2, eClicked = 3 };

    static constexpr int kControllers = 4;
    static constexpr float kDragTime = 0.87f;     // a press this long turns into a drag
    static constexpr float kOffScreenTime = 7.0f; // off the screen longer than this: back home
    static constexpr float kSnapDistance = 0.01f;

    // Places and resets the button; y is the box's vertical centre. Press time, off-screen
    // time, owner and the per-controller flags are kept.
    void init(textureStruct* image, textureStruct* pressedImage, int stringId, EButtonAnchor anchor, float x, float y,
              float width, float height, float captionSize);
    // Reads the cursors and controls and runs the press, drag and wobble.
    void update(float dt);
    // Draws the box and the caption at once.
    void render();
    // The state; a click is reported only to the controller that made it (others get 0).
    int getButtonState(int controller) const;
    // A new caption at the largest size up to 5.0 that fits the box less 10 pixels.
    void changeSID(int stringId);

    bool mPlain = false;
    bool mEnabled = true; // chooses the click sound
    textureStruct* mImage = nullptr;
    float mLeft = 0.0f, mTop = 0.0f;
    float mCaptionX = 0.0f, mCaptionY = 0.0f;
    EButtonAnchor mAnchor = eButtonAnchorLeft;
    float mX = 0.0f, mY = 0.0f, mWidth = 0.0f, mHeight = 0.0f;
    int mCaptionId = -1;
    float mCaptionSize = 0.0f;
    bool mOver[kControllers] = {};
    bool mHeld[kControllers] = {};
    bool mReleasedOver[kControllers] = {};
    bool mReleasedAnywhere[kControllers] = {};
    bool mHighlighted = false;
    bool mPressed = false;
    int mOwner = 0;
    int mState = eIdle;
    float mRestLeft = 0.0f, mRestTop = 0.0f, mRestRight = 0.0f, mRestBottom = 0.0f;
    float mRestX = 0.0f, mRestY = 0.0f, mRestCaptionX = 0.0f, mRestCaptionY = 0.0f;
    textureStruct* mPressedImage = nullptr;
    float mWobbleAngle = 0.0f; // degrees
    bool mWobbleRising = true;
    float mPressTime = 0.0f;
    float mOffScreenTime = 0.0f;
    bool mHidden = false;
    bool mNudge = false; // a one-update request for the attention wobble

  private:
    void swing(float rate, float dt);
    bool insideRest(float x, float y) const;

    textureStruct* mInitImage = nullptr; // init's arguments, for the return from off the screen
};
