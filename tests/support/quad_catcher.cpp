// The quad-list catcher (see quad_catcher.h).
#include "tests/support/quad_catcher.h"

#include "engine/render/backend/api_table.h"
#include "engine/render/backend/backend_render_states.h"
#include "engine/render/mini3d.h"

namespace {

// Puts a recording function in the back end's quad slot and copies each list it receives into the
// living catcher, which the function finds through this pointer. The constructor saves the mode
// and the slot before it replaces them, and the destructor writes them back and clears the
// pointer.
CQuadListCatcher* ourCatcher = nullptr;

int catchQuads(const CVertexDesc* desc, const void* vertices, int count, int renderFlags) {
    // Pushed before the layout is tested, so states keeps the order of arrival across all three
    // kinds, while each list vector orders only its own.
    ourCatcher->states.push_back(
        {renderFlags, CMini3D::cullMode, CMini3D::destBlendFlag, CMini3D::fogFlag, int(CMini3D::mtb)});
    if (desc == kSVertexBasisDesc) {
        const auto* v = static_cast<const SBumpQuadVertex*>(vertices);
        ourCatcher->basisLists.emplace_back(v, v + count);
        return 0;
    }
    if (desc == kSD3DTLVertexDesc) {
        const auto* v = static_cast<const SD3DTLVertex*>(vertices);
        ourCatcher->screenLists.emplace_back(v, v + count);
        return 0;
    }
    const auto* v = static_cast<const SD3DLVertex*>(vertices);
    ourCatcher->lists.emplace_back(v, v + count);
    return 0;
}

} // namespace

CQuadListCatcher::CQuadListCatcher() : mSavedMode(APImode), mSavedSlot(reinterpret_cast<void*>(pAPIDLLquadList)) {
    ourCatcher = this;
    APImode = 1;
    pAPIDLLquadList = catchQuads;
}

CQuadListCatcher::~CQuadListCatcher() {
    APImode = mSavedMode;
    pAPIDLLquadList = reinterpret_cast<decltype(pAPIDLLquadList)>(mSavedSlot);
    ourCatcher = nullptr;
}

std::vector<size_t> CQuadListCatcher::sizes() const {
    std::vector<size_t> out;
    for (const auto& l : lists) {
        out.push_back(l.size());
    }
    return out;
}
