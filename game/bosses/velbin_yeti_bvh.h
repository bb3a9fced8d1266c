// The nine collision capsules laid over a giant skinned boss (the yeti and the ape). The owner
// poses them from its model's tags every frame and places the set where the model stands; the set
// answers whether a sphere touches a capsule and bounces the tower's thrown hammers off them.
#pragma once

#include "engine/ground/math/vector.h"

class CDeformableModelInstance;
class VelbinTower;

class VelbinYetiBVH {
  public:
    // Where a capsule is posed; capsule i is the i-th capsule member below.
    enum EColPos {
        eHead,
        eChest,
        eShoulderR,
        eShoulderL,
        eUpperArmR,
        eUpperArmL,
        eLowerArmR,
        eLowerArmL,
        eBody,
        eColPosCount
    };

    struct ColCap {
        CEulerAngles mOrient{0.0f, 0.0f, 0.0f}; // added angle by angle to the posed orientation
        CVector mOffset{0.0f, 0.0f, 0.0f};      // centre offset, turned by the combined orientation
        float mRadius = 1.0f;
        float mMedialAxisLength = 0.0f; // half the length of the core segment
        CVector mPosedPos{0.0f, 0.0f, 0.0f};
        CEulerAngles mPosedOrient{0.0f, 0.0f, 0.0f};
        bool mVisible = false; // an editing aid; the test does not read it
    };

    CVector mBasePos{0.0f, 0.0f, 0.0f};
    CEulerAngles mBaseOrient{0.0f, 0.0f, 0.0f};
    ColCap mHead, mChest, mShoulderR, mShoulderL, mUpperArmR, mUpperArmL, mLowerArmR, mLowerArmL, mBody;

    VelbinYetiBVH() { resetVars(); }

    // Base at the origin, every capsule reset, then the default table.
    void resetVars();
    // The default orientation, offset, radius and half-length of every capsule.
    void setDefaultValues();
    // Poses capsules 0..8 from the model's current pose, then stores the base.
    void updateCapsFromDM(CDeformableModelInstance& model, const CVector& pos, const CEulerAngles& orient);
    // The model-body pose of capsule `where`; a missing tag gives the origin and no rotation (and
    // a log line); a value outside 0..8 leaves pos and orient untouched.
    void getPosAndOrient(CDeformableModelInstance& model, int where, CVector& pos, CEulerAngles& orient);
    // Capsule i for 0..8, capsule 0 for any other value.
    ColCap& getColCap(int i);
    const ColCap& getColCap(int i) const;

    // Whether the sphere touches a capsule; the first in index order wins. On a touch, contact is
    // the sphere's centre pushed out to the capsule's surface (world space) and normal the unit
    // push-out direction in the set's frame (zero for a centre on the core segment).
    bool sphereIntersection(const CVector& centre, float radius, CVector& normal, CVector& contact) const;
    // Every thrown hammer that touches a capsule keeps its speed along the push-out direction
    // turned into the world, moves to the contact point, stops steering and dies in 3 seconds.
    void respondToHammers(VelbinTower* tower) const;
};

// Halfway-style blend of two orientations: slerp of their quaternions by t.
CEulerAngles LerpOrient(const CEulerAngles& a, const CEulerAngles& b, float t);
