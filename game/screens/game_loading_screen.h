// Every level is entered through the game loading screen and left through the game unloading
// screen. Both work synchronously: the loading screen loads the level from its update, the
// unloading screen tears it down in its init; while such a call blocks the frame loop, the
// engine's loading tick has them draw the looping "DefaultLoading.sa" animation. The loading
// screen then readies the level and starts the game screen of the level's game type; the
// unloading screen goes back to its target screen. A level that cannot be loaded, readied or
// played, and a target that is not on the stack, lead back to the level select on the stack
// (else the main menu).
#pragma once

#include "game/screens/base_screen.h"
#include "game/ui/sprite.h"

class VelbinGameLoadingScreen : public VelbinBaseScreen {
  public:
    enum EState : int { eLoading = 0, eLoaded = 2 };

    ~VelbinGameLoadingScreen() override;
    bool init(unsigned param) override;
    bool kill() override;
    void update(float dt, bool covered) override;
    void render() override;
    EVelbinScreenType getType() const override;
    void loadingTick() override;
    int getNumLoadingScreenTextures() override;
    textureStruct* getLoadingScreenTexture(int index) override;
    const char* getLoadingScreenTextureName(int index) override;
    void rightSoftButtonPressed(int controller) override;
    void preLoad();
    // Readies the loaded level; false when it cannot start.
    bool postLoad();

    int mState = eLoading;
    unsigned mLevel = 0;
    Sprite mSprite;
    float mLastTickTime = 0.0f;

  private:
    // The game screen the level's row asks for; eScrNull for a row no screen plays.
    EVelbinScreenType gameScreenType() const;
    void giveUp();
};

class VelbinGameUnloadingScreen : public VelbinBaseScreen {
  public:
    enum EState : int { eJustBuilt = 0, eLeaving = 2 };

    ~VelbinGameUnloadingScreen() override;
    bool init(unsigned param) override;
    bool kill() override;
    void update(float dt, bool covered) override;
    void render() override;
    EVelbinScreenType getType() const override;
    void loadingTick() override;
    int getNumLoadingScreenTextures() override;
    textureStruct* getLoadingScreenTexture(int index) override;
    const char* getLoadingScreenTextureName(int index) override;
    void preLoad();
    void preLoadAsEarlyBuild();

    int mState = eJustBuilt;
    Sprite mSprite;
    EVelbinScreenType mTarget = eScrNull;
    float mLastTickTime = 0.0f;
};

// One loading frame of the two screens: the sprite, looping and advanced by at most 1/60 s,
// and the game overlay.
void drawLoadingSpriteFrame(Sprite& sprite, float& lastTickTime);
// The level's own loading animation: its file name with a three-letter extension turned into
// "sa" ("x.lvl" gives "x.sa"); false for a name without such an extension or too long for out.
bool levelLoadingAnimationName(const char* levelFile, char* out, int outSize);
// Back to the level select still on the stack, else to the main menu.
void returnToLevelSelectOrMainMenu(VelbinScreenMgr* manager);
