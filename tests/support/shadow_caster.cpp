// A node with its shadow light (see shadow_caster.h).
#include "tests/support/shadow_caster.h"

#include <cstring>

// Prepares a callback record and an omni light as one pair, whose light memory the destructor
// frees.
SShadowCaster::SShadowCaster(CDisplayList& list, CDisplayListNode* node, const CVector& lightPos) {
    std::memset(static_cast<void*>(&info), 0, sizeof(info));
    // Runs after the memset, which would otherwise zero what it sets.
    info.reset();
    info.displayList = &list;
    info.node = node;
    light.setDefaults();
    light.lightType = eLightOmni;
    light.position = lightPos;
}

SShadowCaster::~SShadowCaster() {
    light.freeMemory();
}
