// Dynamic lights (see dynamic_light.h).
#include "engine/scene/dynamic_light.h"

namespace {
CDynamicLightQueue ourDynamicLightQueue;
}

CDynamicLightQueue* gDynamicLightQueue = &ourDynamicLightQueue;

CDynamicLightInfo::CDynamicLightInfo() {
    setDefaults();
}

void CDynamicLightInfo::setDefaults() {
    mType = 0;
    mPosition = CVector(0.0f, 0.0f, 0.0f);
    mSize = CVector(0.0f, 0.0f, 0.0f);
    mMatrix.identity();
    mAngles = CEulerAngles(0.0f, 0.0f, 0.0f);
    mColor = 0;
    mIntensity = 0.0f;
    mSwitch1 = 0;
    mSwitch2 = 0;
    mWord = 0;
}

void CDynamicLightInfo::precomputeStuff() {}
void CDynamicLightInfo::setDefaultFalloffTexture() {}
void CDynamicLightInfo::setDefaultGoboTexture() {}
void CDynamicLightInfo::freeMemory() {}

void CBasicLightInfo::setDefaults() {}
void CBasicLightInfo::freeMemory() {}

void CDynamicLightQueue::addDynamicLightNextFrame(const CDynamicLightInfo& light) {
    if (mCount < kCapacity) {
        mLights[mCount++] = light;
    }
}

bool CBasicLightInfo::cacheDefaultLightTextures(CStrList&, CStrList&) {
    return true;
}
