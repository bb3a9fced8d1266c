// The display list (see display_list.h).
#include "engine/scene/display_list.h"

#include "engine/render/material.h"

CDisplayList::CDisplayList() {
    renderOptions.setDefaults();
}

SDisplayListNode* CDisplayList::addNode(const CBoundingBox3D&, DisplayListCallback, int, int, const void*) {
    return nullptr;
}

SDisplayListNode* CDisplayList::addNodeNoTrivialReject(const CBoundingBox3D&, DisplayListCallback, int, int,
                                                       const void*) {
    return nullptr;
}

int CDisplayList::checkBox(const CBoundingBox3D&, int) const {
    return 0;
}

void CDisplayList::instance(const CVector&, const CMatrix&) {}
void CDisplayList::instanceRestore() {}

void* CDisplayList::allocUserData(int) {
    return nullptr;
}

int CDisplayList::getFlagsForMaterials(int count, CMaterial** materials) {
    int flags = 0x40;
    for (int i = 0; i < count; ++i) {
        if (!materials[i]) {
            continue;
        }
        if (!(materials[i]->flags & 1)) {
            flags &= ~0x40;
        }
        flags += materials[i]->transparency == 8 ? 2 : 1;
    }
    return flags;
}
