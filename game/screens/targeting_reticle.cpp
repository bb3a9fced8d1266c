// The targeting reticle (see targeting_reticle.h).
#include "game/screens/targeting_reticle.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/os/revision.h"
#include "engine/render/mini3d.h"
#include "game/core/asset_names.h"
#include "game/core/asset_sets.h"
#include "game/core/draw_2d.h"
#include "game/screens/velbin_overlay.h"

#include <algorithm>

namespace {
// Share of the gap to the target closed per second at speed 1. At 60 frames a second k is 16/60,
// about 0.27, so the scale covers roughly a quarter of what is left each frame.
constexpr float kReticleApproach = 16.0f;
constexpr float kReticleTurnRate = 0.5759586691856384f; // 33 degrees a second
constexpr float kReticleBigScreens = 2.5f;
constexpr int kReticleFallbackWidth = 64;
constexpr float kReticleAlpha = 0.85f;
constexpr unsigned kReticleInnerTint = 0xFFBDDA80u;
constexpr unsigned kReticleOuterTint = 0xFFEFDD93u;
} // namespace

// Scale and angle advance before the texture and overlay are looked up, so a layer that can't be
// drawn in a frame still keeps its place in the animation.
void AnimatedReticle::updateAndRender(float dt, const CVector2D& p) {
    if (mCurScale != mTargetScale) {
        const float k = kReticleApproach * dt * mSpeed;
        const float next = mCurScale * (1.0f - k) + mTargetScale * k;
        const bool passed = (mCurScale < mTargetScale) ? next > mTargetScale : next < mTargetScale;
        // From k = 1, a frame of 1/16 s at speed 1, the blend would land on or beyond the target,
        // so the scale snaps to it. Below that it only moves closer: from 2.0 toward 0.4 with k =
        // 0.8, next is 0.72. Storing the exact target also ends the easing, because the test above
        // then finds no difference.
        mCurScale = (k >= 1.0f || passed) ? mTargetScale : next;
    }
    // Held to the range, the smallest size winning over a largest one below it.
    mCurScale = std::max(mMinScale, std::min(mCurScale, mMaxScale));
    // The 0.8 build's layers did not turn.
    if (!isEarlyRevision()) {
        mAngle += kReticleTurnRate * dt;
    }

    textureStruct* texture = VelbinGlobalAssets::getImage(mTexture);
    if (!texture || !gVelbinOverlay) {
        return;
    }
    int w = 0, h = 0;
    CMini3D::getTextureWH(texture, w, h);
    CHUDPoly quad;
    quad.texture = texture;
    quad.x = p.x;
    quad.y = p.y;
    quad.width = float(w) * mCurScale;
    quad.height = float(h) * mCurScale;
    quad.alignX = eHAlignCenter;
    quad.alignY = eVAlignCenter;
    quad.rotation = isEarlyRevision() ? 0.0f : mAngle;
    // A layer whose smallest size is the inner one's wears the inner tint.
    quad.colour = AlphaColor(kReticleAlpha, mMinScale == kInnerScale ? kReticleInnerTint : kReticleOuterTint);
    gVelbinOverlay->addImage(quad);
}

// A missing image leaves its sizes at 0, which is how the overload below learns of the failure.
void VelbinTargetingReticle::initAndResizeBig() {
    int ow = 0, oh = 0, iw = 0, ih = 0;
    if (textureStruct* outer = VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiTargetingReticleOuter)) {
        CMini3D::getTextureWH(outer, ow, oh);
    }
    if (textureStruct* inner = VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiTargetingReticleInner)) {
        CMini3D::getTextureWH(inner, iw, ih);
    }
    initAndResizeBig(ow, oh, iw, ih);
}

void VelbinTargetingReticle::initAndResizeBig(int outerWidth, int outerHeight, int innerWidth, int innerHeight) {
    if (outerWidth == 0 || outerHeight == 0 || innerWidth == 0 || innerHeight == 0) {
        debugPrintf("The targeting reticle effect failed loading. It could not determine pixel size of targeting "
                    "texture\n");
        // The widths are divisors below, so neither may stay 0. One bad size replaces both widths,
        // even a good one; the heights count only in the test.
        outerWidth = kReticleFallbackWidth;
        innerWidth = kReticleFallbackWidth;
    }
    const float s = AnimatedReticle::kInnerScale;
    // Equal limits pin the inner layer at 0.4, so only its angle changes.
    mInner.mMinScale = mInner.mMaxScale = mInner.mTargetScale = mInner.mCurScale = s;
    mInner.mSpeed = 1.0f;
    mInner.mTexture = VelbinGlobalAsset::Image::UiTargetingReticleInner;
    // At its smallest the outer layer is as wide as the inner one.
    mOuter.mMinScale = s * float(innerWidth) / float(outerWidth);
    // With a 640-wide screen, a 128-wide outer and a 64-wide inner texture, the outer starts at
    // 2.5 * 640 / 128 = 12.5, drawn 1600 wide, and may shrink to 0.4 * 64 / 128 = 0.2, drawn 25.6
    // wide like the inner layer.
    mOuter.mMaxScale = mOuter.mTargetScale = mOuter.mCurScale =
        kReticleBigScreens * CMini3D::screenSizeX / float(outerWidth);
    mOuter.mSpeed = 1.0f;
    mOuter.mTexture = VelbinGlobalAsset::Image::UiTargetingReticleOuter;
}

// The restart leaves the outer layer aiming at its largest size, so the shrink begins with the
// first call here. Both layers get the same point and stay concentric.
void VelbinTargetingReticle::updateShrinkAndRender(float dt, const CVector2D& screenPos) {
    mOuter.mTargetScale = mOuter.mMinScale;
    mInner.mTargetScale = mInner.mMinScale;
    mOuter.updateAndRender(dt, screenPos);
    mInner.updateAndRender(dt, screenPos);
}
