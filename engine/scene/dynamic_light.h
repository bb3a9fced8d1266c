// Dynamic lights: the description of one light and the queue of lights shown next frame.
#pragma once

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "engine/math/xform.h"

class CStrList;

// What light selection reads of a light: placement, reach, colour and its switches.
class CBasicLightInfo {
  public:
    enum : int { kSpot = 0, kOmni = 1, kBox = 2, kSpotAbsolute = 3, kFakeSpot = 4 };

    int mType = kOmni;
    CVector mPosition{0.0f, 0.0f, 0.0f};
    float mInnerFalloff = 0.0f; // full strength up to this distance
    float mFallOff = 0.0f;      // reach beyond the inner distance
    unsigned mColor = 0;        // 0x00RRGGBB
    float mIntensity = 0.0f;
    float mConeAspect = 1.0f;
    CMatrix mOrientation; // third column forward
    CXForm mWorldToLight;
    float mBoxFalloff[3] = {0.0f, 0.0f, 0.0f};
    CVector mBoxMin{0.0f, 0.0f, 0.0f};
    CVector mBoxMax{0.0f, 0.0f, 0.0f};
    bool mLightSetFlag = true;
    bool mLightActorFlag = true;
    bool mCastsSetShadows = false;
    bool mCastsActorShadows = false;

    CBasicLightInfo() {
        mOrientation.identity();
        mWorldToLight.identity();
    }
    void setDefaults();
    void freeMemory();
    // The default light textures shared by the lights: none exist yet.
    static bool cacheDefaultLightTextures(CStrList& errors, CStrList& warnings);
};

class CDynamicLightInfo : public CBasicLightInfo {
  public:
    CDynamicLightInfo();

    void setDefaults();
    void precomputeStuff();
    void setDefaultFalloffTexture();
    void setDefaultGoboTexture();
    void freeMemory();

    CVector mSize;
    CMatrix mMatrix;
    CEulerAngles mAngles; // pitch, heading, bank of the matrix
    int mSwitch1;
    int mSwitch2;
    int mWord;
};

class CDynamicLightQueue {
  public:
    static constexpr int kCapacity = 64;

    void addDynamicLightNextFrame(const CDynamicLightInfo& light);

    int mCount = 0;
    CDynamicLightInfo mLights[kCapacity];
};

extern CDynamicLightQueue* gDynamicLightQueue;
