// The co-op progress bar of the tower game (game modes 1 and 2): a bar with the players'
// pictures. Least form until the HUD widgets are drawn: it keeps the players it was given and
// neither moves nor draws.
#pragma once

#include "engine/math/vector.h"
#include "engine/render/texture_struct.h"

class CoopProgressBar {
  public:
    static constexpr int kEntries = 4;

    // The players in the bar's order: kEntries pictures and player indices (-1 for none), of
    // which the first numPlayers are in play.
    void init(const textureStruct* pictures, unsigned numPlayers, const int* playerIndices) {
        mNumPlayers = numPlayers;
        for (int i = 0; i < kEntries; ++i) {
            mPictures[i] = pictures[i];
            mPlayerIndices[i] = playerIndices[i];
        }
    }
    void update(float) {}
    void render() {}

    // Set by the tower before each render: the current player's place in the bar (0..3, -1 none),
    // the world point the bar hangs from, the camera it is seen from, and the icon's offset.
    int mPlace = -1;
    CVector mAnchor = CVector(0.0f, 0.0f, 0.0f);
    CEulerAngles mCamOrient = CEulerAngles(0.0f, 0.0f, 0.0f);
    CVector mCamPos = CVector(0.0f, 0.0f, 0.0f);
    CVector mIconOffset = CVector(0.0f, 0.0f, 0.0f);

    unsigned mNumPlayers = 0;
    textureStruct mPictures[kEntries];
    int mPlayerIndices[kEntries] = {-1, -1, -1, -1};
};
