// CClipVolume: a convex region given as the intersection of up to 16 slabs, each a unit
// direction with a lower and an upper bound on the dot product of a point with it. Views and
// lights describe what they can see or reach this way; the visibility code cuts polyhedra by it.
#pragma once

#include "engine/math/vector.h"

constexpr int kMaxClipSlabs = 16;

struct SClipSlab {
    CVector mNormal; // unit length
    float mMin;      // lower bound of normal · p
    float mMax;      // upper bound of normal · p
};

class CClipVolume {
  public:
    int mNumSlabs = 0; // 0 contains everything
    SClipSlab mSlabs[kMaxClipSlabs];
};
