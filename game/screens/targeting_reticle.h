// The two-layer aiming reticle of the switches and the sky-diving mode: an outer ring that
// shrinks from two and a half screens wide onto the target until it is as wide as the inner
// one, both layers turning slowly, queued on the game overlay in screen space.
#pragma once

class CVector2D;

// One layer; scales are drawn size over texture size.
class AnimatedReticle {
  public:
    static constexpr float kInnerScale = 0.4f;

    // Eases the scale toward the target (never past it), holds it to its range, turns the layer
    // and queues it centred on p.
    void updateAndRender(float dt, const CVector2D& p);

    float mMinScale = 0.0f, mMaxScale = 0.0f, mTargetScale = 0.0f, mCurScale = 0.0f;
    float mSpeed = 1.0f;
    int mTexture = 0;    // the global image table's index
    float mAngle = 0.0f; // radians; kept across restarts
};

class VelbinTargetingReticle {
  public:
    // Restarts the shrink-in from the two images' pixel sizes.
    void initAndResizeBig();
    // The same from given sizes; a size of 0 logs the failure and takes 64 for both widths.
    void initAndResizeBig(int outerWidth, int outerHeight, int innerWidth, int innerHeight);
    // Both layers aim at their smallest; the outer is queued first, the inner over it.
    void updateShrinkAndRender(float dt, const CVector2D& screenPos);

    AnimatedReticle mInner;
    AnimatedReticle mOuter;
};
