// The script groups and entity classes of the level sets and portal world as the start-up
// registers them, and the static light record the set reads. A script group exports nothing
// yet (the script machine binds natives).
#pragma once

#include "engine/math/vector.h"
#include "engine/world/breaker.h"
#include "engine/world/room.h"

#include <cstdint>

class CSetReader;

// A static light of the set as its file record holds it.
class CPortalLight {
  public:
    static void initClass();
    static constexpr int kMaxRooms = 64;

    // One light record; false with the reader's message when it is damaged.
    bool loadBinary(CSetReader& in);

    char mName[32] = {};
    CVector mPos{0.0f, 0.0f, 0.0f};
    CVector mOrient{0.0f, 0.0f, 0.0f};
    float mParamA = 0.0f;
    int32_t mType = 0;
    int32_t mColor = 0;
    float mParamB = 0.0f;
    float mRange = 0.0f;
    int32_t mSwitches[6] = {};
    float mParamC = 0.0f;
    CVector mSize{0.0f, 0.0f, 0.0f};
    float mIntensity = 0.0f;
    int32_t mNumRooms = 0;
    int32_t mRooms[kMaxRooms] = {};
    char mFalloffTexture[64] = {};
    char mGoboTexture[64] = {};
    char mThirdTexture[64] = {};
    bool mEnabled = true;
};

class PortalGlobals {
  public:
    static void initClass();
};
