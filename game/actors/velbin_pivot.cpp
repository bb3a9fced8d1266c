// The pivot (see velbin_pivot.h).
#include "game/actors/velbin_pivot.h"

#include "engine/actors/actor.h"
#include "engine/ground/math/matrix.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <cmath>
#include <new>

namespace {

// Turns linked and attached actors about the pivot's own y axis, either round and round or to and
// fro between two angles. trigger loads mCyclesLeft, and process spends it: it reverses at the
// swing's ends, fires the events whose angle the step crosses, advances mAngle, and then moves the
// actors. Attached children are turned by the frame's change in angle, while linked actors are
// placed from the whole angle and the placements recorded on the first frame. When no cycles are
// left, process returns early and moves nothing.
constexpr float kVelbinPivotDegToRad = 0.0174533f;
constexpr int kEventArgSize = 4;        // the pivot
// Refilled every frame, so it need only exceed the cycles one frame can use up.
constexpr int32_t kEndlessCycles = 100; // what "always turning" keeps in store

// Zero gives 0, which lets a swing with equal ends be told apart from one running up or down.
int32_t signOf(float v) {
    return v > 0.0f ? 1 : v < 0.0f ? -1 : 0;
}

VelbinPivot* pivotSelf(void* block, const char* method, int offset = 0) {
    return static_cast<VelbinPivot*>(kelvoArgReceiver(block, offset, int(sizeof(VelbinPivot)), "VelbinPivot", method));
}

} // namespace

// void kelvoTrigger()
void VelbinPivot_kelvoTrigger_proxy(void* block) {
    if (VelbinPivot* p = pivotSelf(block, "kelvoTrigger")) {
        p->trigger();
    }
}

// void kelvoHalfPivotTrigger()
void VelbinPivot_kelvoHalfPivotTrigger_proxy(void* block) {
    if (VelbinPivot* p = pivotSelf(block, "kelvoHalfPivotTrigger")) {
        p->halfPivotTrigger();
    }
}

// bool unlinkFrom(@CActor unlinkedActor)
void VelbinPivot_unlinkFrom_proxy(void* block) {
    // The receiver is at offset 4 in this block and in linkTo's, not at 0 as for the two triggers.
    // The helper is called even without a receiver, with a null list.
    VelbinPivot* self_ = pivotSelf(block, "unlinkFrom", 4);
    moverUnlinkFromNative(block, self_ ? &self_->mLinks : nullptr);
}

// bool linkTo(@CActor linkedActor)
void VelbinPivot_linkTo_proxy(void* block) {
    VelbinPivot* self_ = pivotSelf(block, "linkTo", 4);
    moverLinkToNative(block, self_ ? &self_->mLinks : nullptr, self_ ? self_->pos : CVector(0.0f, 0.0f, 0.0f),
                      "VelbinPivot");
}

ENTITY_CLASS_RECORD(VelbinPivot, VelbinActor, &VelbinPivot::CreateFunc, nullptr, 1, int(sizeof(VelbinPivot)));

void VelbinPivot::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef VelbinPivot C;
    CEntityClassType& c = registryEntry;
    // One property stands for the whole set: once it is found, none is added again. A new row
    // belongs inside this block, or registering the class twice would add it twice.
    if (!c.findProperty("mCyclesPerTrigger")) {
        const int command = int(sizeof(CEventCommand));
        c.add(P::eDataInt, "Cycles Per Trigger (0 = always)", "mCyclesPerTrigger",
              ENTITY_MEMBER_OFFSET(C, mCyclesPerTrigger), true, 4);
        c.add(P::eDataBool, "Start Activated", "mStartActive", ENTITY_MEMBER_OFFSET(C, mStartActive), true, 1);
        c.add(P::eDataBool, "Draw Editor Gizmos", "mDrawGizmo", ENTITY_MEMBER_OFFSET(C, mDrawGizmo), true, 1);
        c.add(P::eDataModelInstance, "Pivot Model", "mModel", ENTITY_MEMBER_OFFSET(C, mModel), true,
              int(sizeof(CModelInstance)));
        c.add(P::eDataFloat, "Degrees Per Second", "mDPS", ENTITY_MEMBER_OFFSET(C, mDPS), true, 4);
        c.add(P::eDataBool, "Affect Position Only", "mPosOnly", ENTITY_MEMBER_OFFSET(C, mPosOnly), true, 1);
        c.add(P::eDataBool, "Oscillate", "mOscillate", ENTITY_MEMBER_OFFSET(C, mOscillate), true, 1);
        c.add(P::eDataFloat, "Oscillation End Degrees", "mOscillateEndDeg", ENTITY_MEMBER_OFFSET(C, mOscillateEndDeg),
              true, 4);
        c.add(P::eDataFloat, "Oscillation Start Degrees", "mOscillateStartDeg",
              ENTITY_MEMBER_OFFSET(C, mOscillateStartDeg), true, 4);
        c.add(P::eDataFloat, "Minimum Oscillation Speed", "mMinOscSpeed", ENTITY_MEMBER_OFFSET(C, mMinOscSpeed), true,
              4);
        c.add(P::eDataFloat, "Maximum Oscillation Speed (0 = infinity)", "mMaxOscSpeed",
              ENTITY_MEMBER_OFFSET(C, mMaxOscSpeed), true, 4);
        c.add(P::eDataInt, "Ramp Type", "mRampType", ENTITY_MEMBER_OFFSET(C, mRampType), true, 4);
        addMoverChildRows(c, ENTITY_MEMBER_OFFSET(C, hChild));
        c.add(P::eDataFloat, "Degree value of trigger 1 event", "mDegreeRotationTriggerValue1",
              ENTITY_MEMBER_OFFSET(C, mDegreeRotationTriggerValue1), true, 4);
        c.add(P::eDataEventCommand, "Event triggered when degree value 1 is reached", "mRotationTrigger1",
              ENTITY_MEMBER_OFFSET(C, mRotationTrigger1), true, command);
        c.add(P::eDataFloat, "Degree value of trigger 2 event", "mDegreeRotationTriggerValue2",
              ENTITY_MEMBER_OFFSET(C, mDegreeRotationTriggerValue2), true, 4);
        c.add(P::eDataEventCommand, "Event triggered when degree value 2 is reached", "mRotationTrigger2",
              ENTITY_MEMBER_OFFSET(C, mRotationTrigger2), true, command);
    }
    static const SKelvoNativeEntry kNatives[] = {
        {"void kelvoTrigger()", VelbinPivot_kelvoTrigger_proxy},
        {"void kelvoHalfPivotTrigger()", VelbinPivot_kelvoHalfPivotTrigger_proxy},
        {"bool unlinkFrom(@CActor unlinkedActor)", VelbinPivot_unlinkFrom_proxy},
        {"bool linkTo(@CActor linkedActor)", VelbinPivot_linkTo_proxy},
    };
    // Natives go into a running machine once; registering the class again adds no second copy.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("void VelbinPivot::kelvoTrigger{@VelbinPivot}()")) {
        kelvoExportNatives("VelbinPivot", kNatives);
    }
}

CEntity* VelbinPivot::CreateFunc() {
    return new (std::nothrow) VelbinPivot;
}

VelbinPivot::VelbinPivot()
    : mAxis(0.0f, 1.0f, 0.0f), mStartForward(0.0f, 0.0f, 1.0f),
      mRotationTrigger1("void <actor>_trigger1(@VelbinPivot pivotActor)", kEventArgSize),
      mRotationTrigger2("void <actor>_trigger2(@VelbinPivot pivotActor)", kEventArgSize) {}

VelbinPivot::~VelbinPivot() {
    releaseMoverHandles(hChild);
}

bool VelbinPivot::setup(String& error, CStrList& warnings) {
    if (!VelbinActor::setup(error, warnings) || !mRotationTrigger1.setup(error) || !mRotationTrigger2.setup(error)) {
        return false;
    }
    if (!setUpMoverBody(*this, mModel, error, warnings)) {
        return false;
    }
    // The level's child handles become links here, but their placements are not recorded until the
    // first process.
    mLinks.fillFromHandles(hChild);
    const CMatrix m = GenMatrix(orient);
    // Taken from the placed orientation: the body's y axis is the axle, and its z axis is kept as
    // the reference against which process measures later turns of the pivot itself.
    mAxis = m.getBodyYAxisInInertialSpace();
    mStartForward = m.getBodyZAxisInInertialSpace();
    // A swing sets off toward its end angle: 1 for 0 to 90, -1 for 90 to 0, and 0 when the ends
    // are equal, which leaves it still.
    mDirection = signOf(mOscillateEndDeg - mOscillateStartDeg);
    return true;
}

void VelbinPivot::trigger() {
    // A trigger during a run is ignored; it neither extends nor restarts the cycles under way.
    if (mCyclesLeft <= 0) {
        mCyclesLeft = mCyclesPerTrigger;
    }
}

// With the half-pivot mark set, a swing stops at its end angle instead of returning. The next
// trigger then finds the direction already reversed and takes it back to the start.
void VelbinPivot::halfPivotTrigger() {
    mHalfPivot = true;
    trigger();
}

// The ramp works on progress from 0 to 1: a full turn at 90 degrees is at 0.25, and a swing from
// 20 to 100 at 40 is also at 0.25. Equal ends would divide by zero, so they count as 0.
float VelbinPivot::getVel() const {
    float f;
    if (!mOscillate) {
        f = mAngle / 360.0f;
    } else {
        const float span = std::fabs(mOscillateEndDeg - mOscillateStartDeg);
        f = span != 0.0f ? std::fabs(mAngle - mOscillateStartDeg) / span : 0.0f;
    }
    // Without a ramp the plain speed is returned and neither speed limit applies.
    if (mRampType == 0) {
        return mDPS;
    }
    const float v = moverRampSpeed(mRampType, f, mMinOscSpeed, mDPS);
    // A maximum of 0 means no cap.
    return mMaxOscSpeed != 0.0f && v > mMaxOscSpeed ? mMaxOscSpeed : v;
}

void VelbinPivot::swingEnds() {
    const int32_t s = signOf(mOscillateEndDeg - mOscillateStartDeg);
    // "Past" depends on which way the swing runs, so the comparisons turn round when the end angle
    // is below the start.
    const bool pastStart = s > 0 ? mAngle < mOscillateStartDeg : mAngle > mOscillateStartDeg;
    const bool pastEnd = s > 0 ? mAngle > mOscillateEndDeg : mAngle < mOscillateEndDeg;
    if (s != 0 && mDirection == -s && pastStart) {
        // The overshoot is reflected back inside the swing: with a start of 0, -1 becomes 1. A
        // cycle is counted here, on the return to the start, so one cycle is a full trip there and
        // back.
        mAngle = 2.0f * mOscillateStartDeg - mAngle;
        mDirection = -mDirection;
        --mCyclesLeft;
    } else if (s != 0 && mDirection == s && pastEnd) {
        mDirection = -mDirection;
        // Reflected likewise: with an end of 90, 91 becomes 89. No cycle is counted at this end,
        // though a half pivot drops the rest of its cycles.
        mAngle = 2.0f * mOscillateEndDeg - mAngle;
        if (mHalfPivot) {
            mCyclesLeft = 0;
        }
    }
}

void VelbinPivot::fireThresholds(float next) {
    const float thresholds[2] = {mDegreeRotationTriggerValue1, mDegreeRotationTriggerValue2};
    const CEventCommand* events[2] = {&mRotationTrigger1, &mRotationTrigger2};
    for (int i = 0; i < 2; ++i) {
        const float t = thresholds[i];
        // The angle being left is excluded going up and included going down, and the angle arrived
        // at the reverse. With a threshold of 45, a step from 44 to 45 fires and the next from 45
        // to 46 does not; going down, 46 to 45 is silent and 45 to 44 fires.
        const bool up = next > mAngle && mAngle < t && t <= next;
        const bool down = next < mAngle && mAngle >= t && t > next;
        if (up || down) {
            callEventCommandPassingThis(*events[i]);
        }
    }
}

void VelbinPivot::orbitAttached(float degrees) {
    if (degrees == 0.0f || !firstAttachedChild) {
        return;
    }
    const CQuat turn = quatRotAxis(degrees * kVelbinPivotDegToRad, mAxis);
    CMatrix turnMatrix;
    turnMatrix.fromQuatL2P(turn);
    for (CActor* child = firstAttachedChild; child; child = child->nextAttachedSibling) {
        // The child's offset from the pivot is turned and added back, so its distance is kept; its
        // orientation takes the same turn below.
        const CVector moved = pos + turnMatrix.xformB2I(child->pos - pos);
        CMatrix orientation;
        matrixConcatonate(&orientation, turnMatrix, child->bodyMatrix);
        child->setPos(&moved, &orientation);
    }
}

void VelbinPivot::process(float dt) {
    if (!mInitialized) {
        // Placements are taken relative to where the pivot stands on its first frame, before any
        // turning, and place later works from them.
        mLinks.recordPlacements(pos);
        // Starting active acts as one trigger, unless an earlier trigger has already loaded
        // cycles.
        if (mStartActive && mCyclesLeft < 1) {
            mCyclesLeft = mCyclesPerTrigger;
        }
        mInitialized = true;
    }
    // Refilled ahead of the test below, so a pivot set to 0 cycles turns without ever being
    // triggered.
    if (mCyclesPerTrigger == 0) {
        mCyclesLeft = kEndlessCycles;
    }
    if (mCyclesLeft == 0) {
        return;
    }
    // Saved before swingEnds, so a reflection counts in the children's turn: from 91, reflected to
    // 89 and stepped to 88, they turn by -3.
    const float old = mAngle;
    if (mAngle == mOscillateEndDeg && mHalfPivot) {
        mCyclesLeft = 0;
    }
    if (mOscillate) {
        swingEnds();
    } else {
        mDirection = 1;
    }
    // Must run before mAngle advances, because the crossing test compares the present angle with
    // the next one.
    fireThresholds(mAngle + float(mDirection) * dt * getVel());
    if (mCyclesLeft >= 1) {
        mAngle += float(mDirection) * dt * getVel();
    }
    // Must come before the wrap below, or the jump of 360 would be taken for a real turn of the
    // children.
    orbitAttached(mAngle - old);
    while (mAngle < -360.0f) {
        mAngle += 360.0f;
        --mCyclesLeft;
    }
    // Passing a full turn uses up a cycle: 361 becomes 1, while exactly 360 stays. The loop
    // handles a long frame that covers several turns.
    while (mAngle > 360.0f) {
        mAngle -= 360.0f;
        --mCyclesLeft;
    }
    // The early return tests for exactly 0, so a count left below it would keep the pivot turning.
    if (mCyclesLeft < 0) {
        mCyclesLeft = 0;
    }
    // Carries the forward axis from set-up to the present one, so linked actors also follow a
    // pivot that has itself been turned. The axle is refreshed for the same reason before the
    // angle is applied about it.
    const CQuat q0 = quatRotVectorIntoVector(mStartForward, bodyMatrix.getBodyZAxisInInertialSpace());
    mAxis = bodyMatrix.getBodyYAxisInInertialSpace();
    const CQuat q = q0 * quatRotAxis(mAngle * kVelbinPivotDegToRad, mAxis);
    mLinks.place(pos, CVector(0.0f, 0.0f, 0.0f), q, false, mPosOnly);
}

void VelbinPivot::aboutToRemoveActor(CActor* actor) {
    // Drops the link to an actor that is leaving, so that place does not go on moving it.
    mLinks.unlink(actor);
}

void VelbinPivot::addToDisplayList(CDisplayList& list) {
    addMoverModelToDisplayList(*this, mModel, list);
}
