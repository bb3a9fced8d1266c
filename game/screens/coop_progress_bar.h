// The co-op progress bar of the tower game (game modes 1 and 2): a bar with the players'
// pictures. Least form until the HUD widgets are drawn: it keeps the players it was given and
// neither moves nor draws.
#pragma once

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

    unsigned mNumPlayers = 0;
    textureStruct mPictures[kEntries];
    int mPlayerIndices[kEntries] = {-1, -1, -1, -1};
};
