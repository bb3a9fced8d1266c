// The kinds of 3D menu platform that add little to the base: the main platform (with a hidden
// sequence of turns that unlocks every level), the game mode platform that lays itself out for
// the number of players, the extra options and difficulty platforms, and the pause menu's
// platform. The settings platform is in settings_platform.h, the who-is-playing platform in
// who_is_playing_platform.h.
#pragma once

#include "game/screens/menu_platform.h"

// Every player's drop zone back to none (the who-is-playing platform sets them).
void ResetMenuDropZones();

class MainMenuPlatform : public MenuPlatform {
  public:
    // Right turns in a row, then down, unlock every level.
    static constexpr int kUnlockTurns = 12;

    void updateWhenPlatformIsSelected(float dt) override;
    void renderWhenPlatformIsSelected() override { renderSlots(); }
    int getPlatformType() const override { return eMenuPlatformMain; }

    int mUnlockCount = 0; // right turns since the last left turn
};

class GameModePlatform : public MenuPlatform {
  public:
    enum { kLayoutNone = 3 };

    virtual void init(CVector pos, int notches, MenuCameraRail* rail, float railDistance, CVector camOffset);
    // The turning, then the slots laid out again when the number of players asks for another
    // layout.
    void updateWhenPlatformIsSelected(float dt) override;
    void renderWhenPlatformIsSelected() override { renderSlots(); }
    int getPlatformType() const override { return eMenuPlatformGameMode; }

    int mLayout = kLayoutNone; // 0 one player, 1 two, 2 three or four
};

class ExtraOptionsPlatform : public MenuPlatform {
  public:
    void renderWhenPlatformIsSelected() override { renderSlots(); }
    int getPlatformType() const override { return eMenuPlatformExtraOptions; }
};

class DifficultyPlatform : public MenuPlatform {
  public:
    void updateWhenPlatformIsSelected(float dt) override;
    void renderWhenPlatformIsSelected() override { renderSlots(); }
    int getPlatformType() const override { return eMenuPlatformDifficulty; }
};

class PausePlatform : public MenuPlatform {
  public:
    void renderWhenPlatformIsSelected() override { renderSlots(); }
    int getPlatformType() const override { return eMenuPlatformPause; }
};
