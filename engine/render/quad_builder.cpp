// The quad batch builders (see quad_builder.h).
#include "engine/render/quad_builder.h"

#include "engine/render/backend/backend_render_states.h"
#include "engine/render/mini3d.h"
#include "engine/runtime/diagnostics/fatal.h"

CQuadBuilder::CQuadBuilder() : mVertices(static_cast<SD3DLVertex*>(CMini3D::tempVertexBuffer)), mCount(0) {}

CQuadBuilder::~CQuadBuilder() {
    if (mCount != 0) {
        GTFO("CQuadBuilder - Data left");
    }
}

void CQuadBuilder::end(bool flush) {
    mCount += 4;
    // "Reached or passed": a batch size that is not a multiple of four still ends a batch.
    if (flush || mCount >= kFlushCount) {
        allDone();
    }
}

void CQuadBuilder::allDone() {
    if (mCount > 0) {
        CMini3D::quadList(kSD3DLVertexDesc, mVertices, mCount);
        mCount = 0;
    }
}

CBumpQuadBuilder::CBumpQuadBuilder() : mVertices(static_cast<SBumpQuadVertex*>(CMini3D::tempVertexBuffer)), mCount(0) {}

CBumpQuadBuilder::~CBumpQuadBuilder() {
    if (mCount != 0) {
        GTFO("CQuadBuilder - Data left");
    }
}

void CBumpQuadBuilder::end(bool flush) {
    mCount += 4;
    if (flush || mCount >= kFlushCount) {
        allDone();
    }
}

void CBumpQuadBuilder::allDone() {
    if (mCount > 0) {
        CMini3D::quadList(kSVertexBasisDesc, mVertices, mCount);
        mCount = 0;
    }
}
