// The credits: the staff list rolls up over a wallpaper twice (the second pass much faster, in
// jest) while faces released one by one bounce off the screen's edges and each other; then the
// main menu. Opened with a parameter other than 0 (the story was finished) it first plays the
// game-over scene: the defeated villain flies and spins over a flickering picture, faded in
// from black and out to white. The left button leaves at any time.
#pragma once

#include "engine/ground/math/vector.h"
#include "engine/render/texture_struct.h"
#include "game/screens/base_screen.h"

class VelbinCreditsScreen : public VelbinBaseScreen {
  public:
    static constexpr int kFaceCount = 65;
    static constexpr int kLineCount = 150;
    static constexpr float kWrapPosition = -6100.0f;
    static constexpr float kStartScroll = 480.0f;
    static constexpr float kStartSpeed = 25.0f;
    static constexpr float kMargin = 8.0f;
    static constexpr float kFaceSpacing = 16.0f;
    enum EGameOverStage : int { eWaitForFrame = 0, eLoadTextures = 1, ePlaying = 2 };
    enum ELineKind : int { eSectionTitle = 0, eHeading = 1, eEntry = 2 };

    struct Face {
        CVector mPosition = CVector(0.0f, 0.0f, 0.0f);
        CVector mVelocity = CVector(0.0f, 0.0f, 0.0f);
        float mAngle = 0.0f; // degrees
        float mSpin = 0.0f;  // degrees per second
        bool mActive = false;
    };
    struct Line {
        ELineKind kind;
        float offset; // below the first line
        const char* text;
    };

    ~VelbinCreditsScreen() override;
    bool init(unsigned param) override;
    bool kill() override;
    void update(float dt, bool covered) override;
    void render() override;
    EVelbinScreenType getType() const override { return eScrCredits; }
    void leftSoftButtonPressed(int controller) override;

    void updateSprites(float dt);
    void renderCreditsText();
    void renderGameOver();
    // The staff list, line by line: lineCount() lines (fewer in the earlier builds).
    static const Line* lines();
    static int lineCount();
    // How many times the list rolls (four in the 0.8 build), and the pass whose lines all read
    // the substitute word and whose faces are the special sprite: the last one.
    static int passCount();
    // The main menu when it is on the stack, else the screen below.
    void leave();

    bool mGameOver = false;
    textureStruct mPrinceDefeatedTex;
    textureStruct mBackgroundTex;
    textureStruct mLines1Tex;
    textureStruct mLines2Tex;
    int mGameOverStage = eWaitForFrame;
    bool mFlicker = false;
    float mFlickerTime = 0.0f;
    float mSpinAngle = 0.0f;
    unsigned mOverlayColour = 0xFF000000u;
    CVector mPicturePosition = CVector(700.0f, 380.0f, 0.0f);
    CVector mPictureVelocity = CVector(0.0f, 0.0f, 0.0f);
    float mTime = 0.0f;
    float mScroll = kStartScroll;
    int mPass = 0;
    float mScrollSpeed = kStartSpeed;
    Face mFaces[kFaceCount];
};
