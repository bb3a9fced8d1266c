// The co-op progress bar of the tower game (game modes 1 and 2): a column of the players'
// profile pictures at the bottom right of the safe area, each with its score, the player whose
// turn it is pushed 32 units out and marked by an arrow, and a larger copy of that player's
// picture beside a point of the scene. The tower owns it: init in its finalisation, update from
// its process, and before each render it writes the current slot and the scene data. The 0.8
// build's tower chooses the floating picture's placement itself and hands it over with a screen
// point (setPicPosition); its slots' scores are those of the slot numbers.
#pragma once

#include "engine/ground/math/vector.h"
#include "engine/render/texture_struct.h"
#include "game/screens/score_counter.h"

class CoopProgressBar {
  public:
    static constexpr int kEntries = 4;
    static constexpr float kRate = 25.0f; // of the easing, per second
    static constexpr float kSlotStep = 64.0f;
    static constexpr float kCurrentOut = 32.0f;
    static constexpr float kPicSize = 96.0f;
    static constexpr float kPicEaseStart = 0.5f;

    // The 0.8 build's placements of the floating picture: left or right of the tower's screen
    // point, or (with neither side in view) drifting to the safe area's top-left corner.
    enum CurrentPlayerPicPosition : int { ePicLeft = 0, ePicRight = 1, ePicCorner = 2 };

    struct SMotion {
        float targetX = 0.0f, targetY = 0.0f;
        float shownX = 0.0f, shownY = 0.0f;
        float rate = kRate;
    };

    // The players in the bar's order: kEntries pictures and player indices (into the game's
    // player table), of which the first numPlayers are in play. Always true.
    bool init(const textureStruct* pictures, unsigned numPlayers, const int* playerIndices);
    // Eases each slot toward its target and steps its score's pop.
    void update(float dt);
    // Sets the targets from the current slot, then draws the slots and the floating picture.
    void render();
    // Where slot i stands: the safe area's bottom right, 64 up per slot, the current 32 left.
    void slotTarget(int i, float& x, float& y) const;
    // The 0.8 build: the placement for the next render; a side placement restarts the drift's
    // easing at 0.5. The tower then writes the screen point (mPicX, mPicY).
    void setPicPosition(CurrentPlayerPicPosition position);
    // The 0.8 build: the floating picture's top-left corner for this frame. Beside the point for
    // a side placement; in the corner placement each call closes the easing fraction of the way
    // from the last corner drawn to the safe area's top-left corner.
    void stepPicPlacement(float& x, float& y);

    // Set by the tower before each render: the current player's slot (0..3, -1 none), the world
    // point the floating picture stands beside, the platform's orientation and origin, and an
    // offset in the camera's axes (zero: beside the anchor, on the side that stays in view).
    int mPlace = -1;
    CVector mAnchor = CVector(0.0f, 0.0f, 0.0f);
    CEulerAngles mCamOrient = CEulerAngles(0.0f, 0.0f, 0.0f);
    CVector mCamPos = CVector(0.0f, 0.0f, 0.0f);
    CVector mIconOffset = CVector(0.0f, 0.0f, 0.0f);

    unsigned mNumPlayers = 0;
    VelbinScoreCounter mScores[kEntries];
    SMotion mMotion[kEntries];
    textureStruct mPictures[kEntries];
    int mPlayerIndices[kEntries] = {-1, -1, -1, -1};
    // The 0.8 build's placement, the tower's screen point, the drift's easing and the picture's
    // last top-left corner.
    CurrentPlayerPicPosition mPicPosition = ePicCorner;
    int mPicX = 0, mPicY = 0;
    float mPicEase = kPicEaseStart;
    float mPicShownX = 0.0f, mPicShownY = 0.0f;

  private:
    int slotController(int i) const;
};
