// VelbinSSR: a slot selection ring, the sparkle ring the tower places over a slot of the platform
// in view. The tower owns five; it sets their place every frame and draws them from display-list
// nodes that hold a copy of the ring's drawing values (never of the widget itself). The ring is
// 16 camera-facing sparkles evenly round the axis, turning at 30 degrees a second.
#pragma once

#include "engine/ground/math/bbox.h"
#include "engine/ground/math/vector.h"

class VelbinSSR {
  public:
    // What a drawing of the ring needs, copied into its display-list node.
    struct SDrawValues {
        bool mActive;
        CVector mPos;
        CVector mAxis; // unit normal of the ring's plane
        CVector mEye;  // the camera the sparkles face
        float mAngle;  // degrees, [0, 360)
        float mRadius;
        CVector mOffset;
    };

    VelbinSSR();
    // Inactive at the origin, axis +Y, angle 0; radius and offset stay.
    void resetVars();
    void finalizeInit() { mValues.mActive = true; }
    // Only while active: the phase turns 30 degrees a second, kept in [0, 360).
    void update(float dt);
    // Only while active: the 16 sparkles, blue-tinted in the ice environment (white always in the
    // early revision).
    void render() const { render(mValues); }
    static void render(const SDrawValues& values);
    // Sparkle k's centre: its whole-degree phase round the axis at the radius, plus the offset.
    static CVector sparklePos(const SDrawValues& values, int k);
    void setPos(const CVector& pos) { mValues.mPos = pos; }
    void setCamPos(const CVector& eye) { mValues.mEye = eye; }
    // Added to every drawn position; the tower never resets it (a boss lifts the rings).
    void setOffset(const CVector& offset) { mValues.mOffset = offset; }
    // Stored normalised; a vector of no length gives the zero axis.
    void setOrient(const CVector& axis);
    const SDrawValues& drawValues() const { return mValues; }
    // The early revision's ring also answers its box: centred on its position, reaching the
    // radius along each axis.
    CBoundingBox3D getBoundingBox() const;
    // The sparkles' colour: white, or the ice tint in the ice environment after the early revision.
    static unsigned sparkleColour(bool iceEnvironment);

    static constexpr int kSparkles = 16;

  private:
    SDrawValues mValues;
};
