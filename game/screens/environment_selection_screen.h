// The environment map the level lists open from: a planet page with nine areas and a space page
// with four, each area a highlight image, a looping sprite, a point on the path and a pointer
// hotspot. A character icon stands on the area of the current environment and walks to the
// area a player chooses; the walk ends by opening that environment's level list, or, on the
// two page links, by showing the other page. Areas no current player may enter yet are dimmed
// and cannot be chosen. After the last level of an environment the icon walks on by itself.
#pragma once

#include "engine/ground/math/vector.h"
#include "engine/render/texture_struct.h"
#include "game/core/level_table.h"
#include "game/screens/base_screen.h"
#include "game/ui/sprite.h"

class VelbinEnvironmentSelectionScreen : public VelbinBaseScreen {
  public:
    static constexpr int kAreaCount = 13;
    static constexpr int kNoArea = 13; // the hovered area of a player who points at none
    static constexpr int kBossBadgeCount = 7;
    static constexpr int kNoEnvironment = 11;
    static constexpr float kWalkTime = 0.5f;
    static constexpr float kWalkInPlaceTime = 0.2f;

    struct SelectableAreaInfo {
        int mSelectionScreen = 2; // the page; 2 until init sets it
        textureStruct mOverlayTex;
        Sprite mSprite;
        CVector2D mPoint = CVector2D(0.0f, 0.0f);
        CVector2D mOverlayPos = CVector2D(0.0f, 0.0f);
        CVector2D mOverlaySize = CVector2D(-1.0f, -1.0f); // negative: the image's own size
    };

    ~VelbinEnvironmentSelectionScreen() override;
    bool init(unsigned param) override;
    bool kill() override;
    void update(float dt, bool covered) override;
    void render() override;
    EVelbinScreenType getType() const override { return eScrEnvironmentSelect; }
    void okPressed(int) override {}
    void backPressed(int) override {}
    // The space page goes back to the planet page with the city current; the planet page to
    // the main menu. Ignored while a level list is open.
    void leftSoftButtonPressed(int controller) override;

    // Shows the page that holds the environment and places the icon (or starts the advance
    // after a finished environment); false when the page image cannot be cached.
    bool initSelectionScreen(Velbin::EEnvironmentType environment);
    // Both read the page shown: planet areas 0..8 are environments 0..8, space areas 9..12 are
    // 7..10; anything else is kNoEnvironment, and an environment off the page is area -1.
    Velbin::EEnvironmentType areaToEnvironment(int area) const;
    int environmentToArea(Velbin::EEnvironmentType environment) const;
    // The dotted path between two points; neither end gets a dot.
    void drawLine(float x0, float y0, float x1, float y1);

    // Whether a player may choose the area: every area of the page in party play, else the
    // areas whose environment some current player may enter.
    bool isAreaOpen(int area) const;
    // The first area of the page whose hotspot holds the player's pointer; kNoArea for none.
    int hoveredArea(int player) const;
    // Where the icon stands now (the walk included).
    CVector2D iconPosition() const;

    int mSelectionScreen = 0; // 0 planet, 1 space
    textureStruct mBackgroundTex;
    textureStruct mCircleTex;
    textureStruct mDotTex;
    textureStruct mVelbinTex;
    textureStruct mArrowTex;
    float mArrowBob = 0.0f;
    bool mArrowBobRising = true;
    bool mBossCleared[kBossBadgeCount] = {};
    SelectableAreaInfo mAreas[kAreaCount];
    int mCurrentArea = 0;
    int mPreviousArea = 0;
    int mPressedArea[4] = {-1, -1, -1, -1};
    bool mOpenLevelListPending = false;
    bool mSwitchToPlanetPending = false;
    bool mSwitchToSpacePending = false;
    float mMoveTime = 0.0f;
    float mMoveDuration = 0.0f;
    int mHoveredArea[4] = {kNoArea, kNoArea, kNoArea, kNoArea};

  private:
    // The environment the map opens on when nothing else names one.
    Velbin::EEnvironmentType startEnvironment() const;
    void startWalk(int area);
    bool walkPending() const { return mOpenLevelListPending || mSwitchToPlanetPending || mSwitchToSpacePending; }
    bool overlayOpen() const;
    void updateBossBadges();
};
