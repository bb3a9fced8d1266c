// The first screens of a run. The splash shows the region's two legal straps in the console's
// language, then four information pictures; while the first picture is up it throws away what
// start-up cached and loads the front end's minimum assets, drawing itself from the loading
// ticks meanwhile, and then goes on to the main menu. The title screen is a stand-alone
// press-to-start screen (both remote buttons held lead to the main menu); the attract screen
// draws nothing.
#pragma once

#include "engine/render/texture_struct.h"
#include "game/screens/base_screen.h"

class VelbinSplashScreen : public VelbinBaseScreen {
  public:
    static constexpr int kTextureCount = 6;
    static constexpr int kNameSize = 32;
    enum EState : int {
        eFadeIn = 0,
        eStrapA = 1,
        eStrapB = 2,
        eFadeOut = 3,
        ePrepare = 4,
        eLoad = 5,
        ePictures = 6,
    };

    ~VelbinSplashScreen() override;
    bool init(unsigned param) override;
    bool kill() override;
    void update(float dt, bool covered) override;
    void render() override;
    EVelbinScreenType getType() const override;
    void loadingTick() override;
    int getNumLoadingScreenTextures() override;
    textureStruct* getLoadingScreenTexture(int index) override;
    const char* getLoadingScreenTextureName(int index) override;
    // Passed on from Screen1 on: the home button does nothing during the straps.
    void handleHomeButton() override;
    void checkControllersAndShowDialogIfNecessary() override;
    // A skip control was just pressed by one of the four players.
    bool skipStrapScreenDueToButtonPress();

    char mNames[kTextureCount][kNameSize] = {};
    textureStruct mTextures[kTextureCount];
    int mState = eFadeIn;
    float mTimeInState = 0.0f;
    float mTotalTime = 0.0f;
    float mLastTickTime = 0.0f;
    unsigned mFadeColour = 0;
    int mPicture = 0;
    bool mStateEntered = false;

  private:
    void enter(int state);
};

class VelbinTitleScreen : public VelbinBaseScreen {
  public:
    enum ETexture : int { eBackground = 0, eTitle = 1, eButtonA = 2, eButtonB = 3, ePlus = 4, eTextureCount = 5 };

    bool init(unsigned param) override;
    bool kill() override;
    void update(float dt, bool covered) override;
    void render() override;
    EVelbinScreenType getType() const override;

    textureStruct mTextures[eTextureCount];
    float mPulseTime = 0.0f;
    float mStartDelayTime = 0.0f;
    bool mStarted = false;
};

class VelbinAttractScreen : public VelbinBaseScreen {
  public:
    bool init(unsigned param) override;
    bool kill() override;
    void update(float dt, bool covered) override;
    void render() override;
    EVelbinScreenType getType() const override;
};
