// The sparkle trails along the shape paths of the slots the player looks at (see velbin_tower.h):
// their counts, shapes and colours once a frame, and their drawing from the paths' display-list
// snapshot.
#include "engine/ground/math/matrix.h"
#include "engine/render/backend/backend_render_states.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"
#include "game/core/asset_sets.h"
#include "game/core/level_table.h"
#include "game/core/spline_segment.h"
#include "game/screens/velbin_fx_util.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"

namespace {

constexpr int kMaxSparkles = 21;
constexpr float kSparkleHalf = 0.45f;
constexpr float kSparkleUVEdge = 0.9921875f;

// The platform whose trails count: the one given, or the one below it while the tower rises.
int pathsPlatformIdx(int platform, int state) {
    const bool rising = state == VelbinTower::eRising || state == VelbinTower::eSwitchToRising;
    return rising ? platform + 1 : platform;
}

void drawSparkleTrail(const VelbinSplineSegment& path, int dots, uint32_t colour, textureStruct* image,
                      const CEulerAngles& facing) {
    CSaveDestBlend keepDest;
    const ESourceBlend keepSrc = CMini3D::srcBlend;
    const uint32_t keepColour = CMini3D::constantColorARGB;
    CMini3D::setSrcBlend(ESourceBlend(0));
    CMini3D::setDestBlend(0);
    CMini3D::texture(image, ETextureStage(0));
    const float spacing = path.getLength() / float(dots);
    const SD3DLVertex quad[4] = {
        {-kSparkleHalf, -kSparkleHalf, 0.0f, 0, colour, 0, 0.0f, kSparkleUVEdge},
        {kSparkleHalf, -kSparkleHalf, 0.0f, 0, colour, 0, kSparkleUVEdge, kSparkleUVEdge},
        {kSparkleHalf, kSparkleHalf, 0.0f, 0, colour, 0, kSparkleUVEdge, 0.0f},
        {-kSparkleHalf, kSparkleHalf, 0.0f, 0, colour, 0, 0.0f, 0.0f},
    };
    const CMatrix turn = GenMatrix(facing);
    for (int j = 0; j < dots; ++j) {
        CVector at;
        CVector tangent;
        path.getPosAndTangent(float(j) * spacing, at, tangent);
        SD3DLVertex* v = CMini3D::tempVertexBuffer ? static_cast<SD3DLVertex*>(CMini3D::tempVertexBuffer) : nullptr;
        SD3DLVertex local[4];
        SD3DLVertex* out = v ? v : local;
        for (int c = 0; c < 4; ++c) {
            out[c] = quad[c];
        }
        // Placed in the trail's frame, so that a trail's dots are drawn at once.
        VelbinFXUtil::PlaceCorners(out, 4, turn, at);
        CMini3D::quadList(kSD3DLVertexDesc, out, 4);
    }
    CMini3D::setSrcBlend(keepSrc);
    CMini3D::constantColorARGB = keepColour;
}

} // namespace

void VelbinTower::updateShapePaths(float dt) {
    const VelbinPlatform* platform = getPlatform(pathsPlatformIdx(mVisiblePlatformIdx, mState));
    if (!platform) {
        return;
    }
    const int half = int(0.5f * platform->mMaxShapePathLength);
    const int dots = half < kMaxSparkles ? half : kMaxSparkles;
    for (int i = 0; i < kNumSlotRecords; ++i) {
        const int r = mSlotRecords[i].mRadialPos;
        const int stack = r >= 0 && r < VelbinPlatform::kMaxSlots ? platform->mClosestStacks[r].mStack : -1;
        // A column without a stack keeps the ring's last shape and colour.
        if (mStackMgr.isLive(stack)) {
            const int shape = mStackMgr.stack(stack).mShape;
            mShapePathShape[i] = shape;
            mShapePathColour[i] = LerpARGB(mShapePathColour[i], GetShapeColor(Velbin::EShape(shape)), dt);
        }
        mShapePathDots[i] = dots;
    }
}

void VelbinTower::renderShapePaths(const SShapePathsSnapshot& paths) {
    const VelbinTower* tower = paths.mTower;
    if (!tower) {
        return;
    }
    for (int k = 0; k < paths.mNumPlatforms; ++k) {
        const VelbinPlatform* platform = tower->getPlatform(paths.mFirstPlatform + k * paths.mStep);
        if (!platform) {
            continue;
        }
        for (int i = 0; i < kNumSlotRecords; ++i) {
            const SlotRecord& ring = paths.mRings[i];
            const int r = ring.mRadialPos;
            const int shape = paths.mShape[i];
            const int dots = paths.mDots[i];
            // Only paths of the tower's own slots are built.
            if (!ring.mActive || r < 0 || r >= tower->numSlots() || r >= VelbinPlatform::kMaxSlots ||
                shape < Velbin::eShapeStar || shape >= Velbin::eShapeNone || dots <= 0 ||
                !(platform->mShapePaths[r].getLength() > 0.0f)) {
                continue;
            }
            textureStruct* image = VelbinGameTypeAssets::get(
                TowerGameTypeAsset::Image::EName(TowerGameTypeAsset::Image::SparkleStar + shape));
            // An image that is not in the texture cache cannot be drawn at all.
            if (image && CMini3D::isTextureInCache(image)) {
                drawSparkleTrail(platform->mShapePaths[r], dots, paths.mColour[i], image, paths.mViewOrient);
            }
        }
    }
}
