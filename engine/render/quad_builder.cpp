// The quad batch builders (see quad_builder.h).
#include "engine/render/quad_builder.h"

#include "engine/ground/diagnostics/fatal.h"
#include "engine/render/backend/backend_render_states.h"
#include "engine/render/mini3d.h"

// Counts vertices written to CMini3D's shared scratch buffer and draws them in batches; as the
// buffer is shared, one builder's batch must be drawn before another starts writing.
CQuadBatch::CQuadBatch(int flushCount, bool basis)
    : mVertices(CMini3D::tempVertexBuffer), mCount(0), mFlushCount(flushCount), mBasis(basis) {}

CQuadBatch::~CQuadBatch() {
    if (mCount != 0) {
        GTFO("CQuadBuilder - Data left");
    }
}

void CQuadBatch::end(bool flush) {
    mCount += 4;
    // With a batch size of 7706, the count steps from 7704 to 7708 and 1927 quads are drawn.
    if (flush || mCount >= mFlushCount) {
        allDone();
    }
}

void CQuadBatch::allDone() {
    if (mCount > 0) {
        CMini3D::quadList(mBasis ? kSVertexBasisDesc : kSD3DLVertexDesc, mVertices, mCount);
        mCount = 0;
    }
}
