// The slot selection rings over the platform in view and the stack size the trapdoors are likely
// to see (see velbin_tower.h).
#include "engine/ground/math/matrix.h"
#include "game/core/notch_rotation.h"
#include "game/tower/tower_vectors.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

namespace {

constexpr float kRingsDegToRad = 0.017453292f;
constexpr float kRingsRadius = 3.725f;      // feet from the platform's centre to a slot
constexpr float kRingsLift = 0.5f;          // feet above the landed stack
constexpr float kRingsPerCreature = 7.3f;   // feet a creature on the slot adds
constexpr float kRingsRisingHeight = -1.6f; // below the platform while the view rises
constexpr float kRingsRate = 6.0f;
constexpr int kRingsNone = 5;

CVector ringsRotated(const CQuat& q, const CVector& v) {
    CMatrix m;
    m.fromQuatL2P(q);
    return m.xformB2I(v);
}

bool ringsHidden(int state) {
    return state == VelbinTower::eReturningToChuteFromRising || state == VelbinTower::eReturningToChute ||
           state == VelbinTower::ePostGameWinFallToDeath || state == VelbinTower::ePostGameLostIdle ||
           state == VelbinTower::ePostGameWinIdle;
}

} // namespace

int VelbinTower::getStackSizeLikelyToLandOnPlatformBasedOnTDS(int platform) const {
    int size = mChute.mInitalStackSize;
    for (int k = 2; k <= platform; ++k) {
        const VelbinPlatform* p = getPlatform(k);
        // The platform's own setting: a boss's lock of TDS() is no trapdoor a stack must break.
        const int tds = p ? p->mTDS : 0;
        if (tds != 0 && size > 0) {
            size *= (tds + size - 1) / size;
        }
    }
    return size;
}

void VelbinTower::updateSlotSelectionRings(float dt) {
    using VelbinTowerMath::LerpTo;
    VelbinPlatform* P = getPlatform(mVisiblePlatformIdx);
    const bool rising = goingUp();
    // The columns the rings mark: the platform below's while rising (the butterflies lift its
    // stacks), else the columns falling onto P itself.
    const VelbinPlatform* columns = rising ? getPlatform(mVisiblePlatformIdx + 1) : P;
    const CVector up = P ? ringsRotated(P->getCurBaseOrientation(), kUnitVectorY) : kUnitVectorY;
    const bool springboard = P && P->isSpringboardTriggered();

    // Where a ring over ring position r goes, and at what height above P.
    const auto target = [&](int r, CVector& offset, float& height) {
        const float degrees = float(GetAngle(r, numSlots()) + P->getDesiredAngle());
        offset = ringsRotated(quatRotAxis(degrees * kRingsDegToRad, kUnitVectorY) * P->getCurBaseOrientation(),
                              CVector(0.0f, 0.0f, -kRingsRadius));
        if (rising) {
            height = kRingsRisingHeight;
        } else {
            const int creatures = getNumPibbetOnPos(mVisiblePlatformIdx, ConvertToPS(RadialPos(r), P));
            height = P->getHeightOfLandedStack(RadialPos(r)) + kRingsLift + kRingsPerCreature * float(creatures);
        }
    };

    bool anyPlaced = false;
    for (int n = 0; n < kNumSlotRecords; ++n) {
        SlotRecord& ring = mSlotRecords[n];
        if (!P) {
            ring.mActive = false;
            continue;
        }
        if (!springboard) {
            ring.mActive = true;
            ring.mRadialPos = columns ? columns->findNthActiveSlot(n) : kRingsNone;
        }
        if (ring.mRadialPos == kRingsNone || ringsHidden(mState)) {
            ring.mActive = false;
            continue;
        }
        CVector offset;
        float height = 0.0f;
        target(ring.mRadialPos, offset, height);
        if (springboard) {
            // The platform swings under the ring: only its height eases, its place follows at once.
            const float now = (ring.mPos - P->pos) * up;
            ring.mPos = P->pos + offset + up * LerpTo(now, height, dt, kRingsRate);
            ring.mUp = up;
        } else {
            ring.mPos = LerpTo(ring.mPos, P->pos + offset + up * height, dt, kRingsRate);
            ring.mUp = LerpTo(ring.mUp, up, dt, kRingsRate);
        }
        anyPlaced = anyPlaced || ring.mActive;
    }

    if (P && !anyPlaced && mState != ePostGameLostWaitForCollapse && mState != ePostGameLostIdle) {
        // No column in play: ring 0 marks the selected position (also while returning to the chute).
        SlotRecord& ring = mSlotRecords[0];
        ring.mRadialPos = mSelectedRadialPos;
        CVector offset;
        float height = 0.0f;
        target(ring.mRadialPos, offset, height);
        ring.mPos = LerpTo(ring.mPos, P->pos + offset + up * height, dt, kRingsRate);
        ring.mUp = LerpTo(ring.mUp, up, dt, kRingsRate);
        ring.mActive = mState != ePostGameWinFallToDeath && mState != ePostGameLostIdle && mState != ePostGameWinIdle;
    } else {
        for (const SlotRecord& ring : mSlotRecords) {
            if (ring.mActive) {
                mSelectedRadialPos = ring.mRadialPos;
                break;
            }
        }
    }

    const CVector far = theVoid();
    for (int n = 0; n < kNumSlotRecords; ++n) {
        mSSRs[n].update(dt);
        mSSRs[n].setPos(mSlotRecords[n].mActive ? mSlotRecords[n].mPos : far);
        mSSRs[n].setCamPos(mViewPos);
        mSSRs[n].setOrient(mSlotRecords[n].mUp);
    }
}
