// Dynamic lights: the description of one light and the queue of lights shown next frame.
#pragma once

#include "engine/math/matrix.h"
#include "engine/math/vector.h"

class CStrList;

class CDynamicLightInfo {
  public:
    CDynamicLightInfo();

    void setDefaults();
    void precomputeStuff();
    void setDefaultFalloffTexture();
    void setDefaultGoboTexture();
    void freeMemory();

    int mType;
    CVector mPosition;
    CVector mSize;
    CMatrix mMatrix;
    CEulerAngles mAngles; // pitch, heading, bank of the matrix
    unsigned mColor;      // 0x00RRGGBB
    float mIntensity;
    int mSwitch1;
    int mSwitch2;
    int mWord;
};

// A light description (type, colour, position, orientation, textures). Only its life cycle
// exists yet: it holds nothing to set or free until lights are built.
class CBasicLightInfo {
  public:
    CBasicLightInfo();
    void setDefaults();
    void freeMemory();
    // The default light textures shared by the lights: none exist yet.
    static bool cacheDefaultLightTextures(CStrList& errors, CStrList& warnings);
};

class CDynamicLightQueue {
  public:
    static constexpr int kCapacity = 64;

    void addDynamicLightNextFrame(const CDynamicLightInfo& light);

    int mCount = 0;
    CDynamicLightInfo mLights[kCapacity];
};

extern CDynamicLightQueue* gDynamicLightQueue;
