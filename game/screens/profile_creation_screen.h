// The profile creation screen: one player picks the picture that names a new saved profile (a
// profile slot 0 to 7) or a guest player (8 + the player entry) from a grid of 30 pictures over
// the menu background, confirms it in the confirmation box, and the screen stores it and goes
// back. Pictures that other profiles or joined players use are not offered for a profile.
#pragma once

#include "engine/ground/math/vector.h"
#include "game/screens/base_screen.h"

class CModel;

class VelbinProfileCreationScreen : public VelbinBaseScreen {
  public:
    static constexpr int kPictures = 30;
    static constexpr unsigned kFirstGuestParam = 8;
    static constexpr float kCellSize = 64.0f, kGridLeft = 136.0f, kGridTop = 45.0f;
    static constexpr float kHoveredSize = 76.8f;
    static constexpr int kGridColumns = 6;

    ~VelbinProfileCreationScreen() override;
    bool init(unsigned param) override;
    bool kill() override;
    void update(float dt, bool covered) override;
    void render() override;
    EVelbinScreenType getType() const override { return eScrProfileCreation; }
    void leftSoftButtonPressed(int controller) override;
    void leftConfirmationButtonPressed(int controller) override;
    // Commits the chosen picture.
    void rightConfirmationButtonPressed(int controller) override;

    // The top-left corner of picture i's cell (1 to 30).
    static void cellOf(int picture, float& left, float& top);
    // Not used by another profile or a joined player; a guest may take any.
    bool isSelectable(int picture) const;

    // The menu's background model; in the release within the lights and view captured by init.
    void renderBackground();

    CModel* mBackground = nullptr; // not owned
    // The captured render state (the release's; the 0.8 build keeps none).
    float mAmbient[3] = {};
    float mLightColour[3] = {};
    CVector mLightDir = kZeroVector;
    CVector mOrigin = kZeroVector;
    float mFocalLength = 23.0f;
    CVector mViewPos = kZeroVector;
    CEulerAngles mViewOrient = kZeroEulerAngles;
    bool mHovered[kPictures] = {}; // by picture - 1; set by update, cleared by render
    unsigned mParam = 0;
    int mHoveredPicture = -1;
    int mChosenPicture = -1;

  private:
    bool creatingProfile() const { return mParam < kFirstGuestParam; }
};
