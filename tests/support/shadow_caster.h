// A node about to cast a node shadow: the shadow pass's callback record for it (the render
// context reset, the display list and the node set) and an omni light at a point, released on
// destruction.
#pragma once

#include "engine/scene/display_list.h"

struct SShadowCaster {
    SShadowCaster(CDisplayList& list, CDisplayListNode* node, const CVector& lightPos);
    ~SShadowCaster();
    SShadowCaster(const SShadowCaster&) = delete;
    SShadowCaster& operator=(const SShadowCaster&) = delete;

    SDisplayListCallbackInfo info;
    CBasicLightInfo light;
};
