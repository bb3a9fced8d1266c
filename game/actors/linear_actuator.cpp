// The linear actuator (see linear_actuator.h).
#include "game/actors/linear_actuator.h"

#include "engine/actors/actor.h"
#include "engine/ground/math/matrix.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <new>

namespace {

// Lets trigger treat a point that stands a rounding error short of the end as having arrived.
constexpr float kEndSlack = 0.0001f;
constexpr int kActuatorEventArgSize = 4; // the actuator

// Fetches the actuator a native was called on. `offset` is the byte in the argument block where
// the receiver lies; the proxies test the result for null.
VelbinLinearActuator* actuatorSelf(void* block, const char* method, int offset = 0) {
    return static_cast<VelbinLinearActuator*>(
        kelvoArgReceiver(block, offset, int(sizeof(VelbinLinearActuator)), "VelbinLinearActuator", method));
}

} // namespace

// void trigger()
void VelbinLinearActuator_trigger_proxy(void* block) {
    if (VelbinLinearActuator* a = actuatorSelf(block, "trigger")) {
        a->trigger();
    }
}

// void stop()
void VelbinLinearActuator_stop_proxy(void* block) {
    if (VelbinLinearActuator* a = actuatorSelf(block, "stop")) {
        a->stop();
    }
}

// void reset()
void VelbinLinearActuator_reset_proxy(void* block) {
    if (VelbinLinearActuator* a = actuatorSelf(block, "reset")) {
        a->reset();
    }
}

// void gotoPositionAndDeactivate(float length)
void VelbinLinearActuator_gotoPositionAndDeactivate_proxy(void* block) {
    if (VelbinLinearActuator* a = actuatorSelf(block, "gotoPositionAndDeactivate")) {
        // The receiver fills the first four bytes of the block, so the float starts at byte 4.
        a->gotoPositionAndDeactivate(kelvoArgFloat(block, 4));
    }
}

// bool unlinkFrom(@CActor unlinkedActor)
void VelbinLinearActuator_unlinkFrom_proxy(void* block) {
    // In this native and in linkTo the receiver lies at byte 4, not 0. The helper is called even
    // without a receiver, then with a null link list.
    VelbinLinearActuator* self_ = actuatorSelf(block, "unlinkFrom", 4);
    moverUnlinkFromNative(block, self_ ? &self_->mLinks : nullptr);
}

// bool linkTo(@CActor linkedActor)
void VelbinLinearActuator_linkTo_proxy(void* block) {
    VelbinLinearActuator* self_ = actuatorSelf(block, "linkTo", 4);
    moverLinkToNative(block, self_ ? &self_->mLinks : nullptr, self_ ? self_->pos : CVector(0.0f, 0.0f, 0.0f),
                      "VelbinLinearActuator");
}

ENTITY_CLASS_RECORD(VelbinLinearActuator, VelbinActor, &VelbinLinearActuator::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinLinearActuator)));

void VelbinLinearActuator::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef VelbinLinearActuator C;
    CEntityClassType& c = registryEntry;
    // One known row stands for the whole table: if it is present the class has been registered
    // before, and adding the rows again would double them.
    if (!c.findProperty("mStartActive")) {
        c.add(P::eDataBool, "Start Activated", "mStartActive", ENTITY_MEMBER_OFFSET(C, mStartActive), true, 1);
        c.add(P::eDataBool, "Draw Editor Gizmos", "mDrawGizmo", ENTITY_MEMBER_OFFSET(C, mDrawGizmo), true, 1);
        c.add(P::eDataBool, "Snap To Actuator", "mSnapToMe", ENTITY_MEMBER_OFFSET(C, mSnapToMe), true, 1);
        c.add(P::eDataModelInstance, "Acutator Model", "mModel", ENTITY_MEMBER_OFFSET(C, mModel), true,
              int(sizeof(CModelInstance)));
        c.add(P::eDataBool, "Affect Position Only", "mPosOnly", ENTITY_MEMBER_OFFSET(C, mPosOnly), true, 1);
        c.add(P::eDataFloat, "Units Per Second", "mUPS", ENTITY_MEMBER_OFFSET(C, mUPS), true, 4);
        c.add(P::eDataFloat, "Minimum Speed (UPS)", "mMinSpeed", ENTITY_MEMBER_OFFSET(C, mMinSpeed), true, 4);
        c.add(P::eDataFloat, "Length", "mLength", ENTITY_MEMBER_OFFSET(C, mLength), true, 4);
        c.add(P::eDataFloat, "Start Position", "mStartPos", ENTITY_MEMBER_OFFSET(C, mStartPos), true, 4);
        c.add(P::eDataInt, "Ramp Type", "mRampType", ENTITY_MEMBER_OFFSET(C, mRampType), true, 4);
        c.add(P::eDataInt, "Reset Type", "mResetType", ENTITY_MEMBER_OFFSET(C, mResetType), true, 4);
        c.add(P::eDataInt, "Trigger Type", "mTriggerType", ENTITY_MEMBER_OFFSET(C, mTriggerType), true, 4);
        addMoverChildRows(c, ENTITY_MEMBER_OFFSET(C, hChild));
        c.add(P::eDataEventCommand, "One cycle completed event", "mCycleCompleted",
              ENTITY_MEMBER_OFFSET(C, mCycleCompleted), true, int(sizeof(CEventCommand)));
    }
    static const SKelvoNativeEntry kNatives[] = {
        {"void trigger()", VelbinLinearActuator_trigger_proxy},
        {"void stop()", VelbinLinearActuator_stop_proxy},
        {"void reset()", VelbinLinearActuator_reset_proxy},
        {"void gotoPositionAndDeactivate(float length)", VelbinLinearActuator_gotoPositionAndDeactivate_proxy},
        {"bool unlinkFrom(@CActor unlinkedActor)", VelbinLinearActuator_unlinkFrom_proxy},
        {"bool linkTo(@CActor linkedActor)", VelbinLinearActuator_linkTo_proxy},
    };
    // Natives go into a running machine once; registering the class again adds no second copy.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("void VelbinLinearActuator::trigger{@VelbinLinearActuator}()")) {
        kelvoExportNatives("VelbinLinearActuator", kNatives);
    }
}

CEntity* VelbinLinearActuator::CreateFunc() {
    return new (std::nothrow) VelbinLinearActuator;
}

VelbinLinearActuator::VelbinLinearActuator()
    : mAxis(0.0f, 0.0f, 1.0f),
      mCycleCompleted("void <actor>_cycleCompleted(@VelbinLinearActuator actor)", kActuatorEventArgSize) {}

// The handles in hChild are released here, apart from the links that set-up filled from them.
VelbinLinearActuator::~VelbinLinearActuator() {
    releaseMoverHandles(hChild);
}

// Each step that can fail comes before the links, axis and position are filled in, so a false
// return leaves those three untouched.
bool VelbinLinearActuator::setup(String& error, CStrList& warnings) {
    if (!VelbinActor::setup(error, warnings) || !mCycleCompleted.setup(error)) {
        return false;
    }
    if (!setUpMoverBody(*this, mModel, error, warnings)) {
        return false;
    }
    mLinks.fillFromHandles(hChild);
    // Keeps the forward axis as it was at set-up. process compares the current axis with it to
    // find how far the actuator has turned since.
    mAxis = GenMatrix(orient).getBodyZAxisInInertialSpace();
    // Brings the start onto the track: with a length of 10, a start of 12 becomes 10 and a start
    // of -3 becomes 0.
    mPos = mStartPos < 0.0f ? 0.0f : mStartPos > mLength ? mLength : mStartPos;
    return true;
}

// Starts or resumes the run from where the point stands. A one-way run that has ended rests at
// mLength, so it must return to 0 here or the next step would end it again at once.
void VelbinLinearActuator::trigger() {
    mActive = true;
    if (mResetType == 0 && mPos > mLength - kEndSlack) {
        mPos = 0.0f;
    }
}

// Replaces the length itself, so later runs and the speed ramp use the new one too. The length is
// set before trigger because trigger compares the point with it: under reset type 0, a point at or
// beyond the new end starts again from 0.
void VelbinLinearActuator::gotoPositionAndDeactivate(float length) {
    mLength = length;
    trigger();
}

// The ramp takes the share of the way covered, 0.5 for a point at 5 of 10. A zero length counts as
// share 0, which avoids the division.
float VelbinLinearActuator::getVel() const {
    const float f = mLength != 0.0f ? mPos / mLength : 0.0f;
    return moverRampSpeed(mRampType, f, mMinSpeed, mUPS);
}

// Applies the end rules after a step. Reset type 0 runs one way and type 1 goes back and forth;
// the trigger type decides whether a finished run stops. Position, direction and active flag are
// settled before the cycle event is called, so a handler that triggers again starts from the final
// state.
void VelbinLinearActuator::endRun() {
    if (mResetType == 0) {
        if (mPos <= mLength) {
            return;
        }
        if (mTriggerType == 0) {
            // Keeps the overshoot so the loop runs evenly: 10.5 on a length of 10 continues at
            // 0.5. The loop covers steps longer than the whole track and needs a length above 0,
            // which process ensures.
            while (mPos > mLength) {
                mPos -= mLength;
            }
        } else if (mTriggerType == 1 || mTriggerType == 2) {
            mPos = mLength;
            mActive = false;
        } else {
            return;
        }
        callEventCommandPassingThis(mCycleCompleted);
    } else if (mResetType == 1) {
        if (mDirection > 0 && mPos > mLength) {
            // Reflects the overshoot at the far end: 10.4 on a length of 10 becomes 9.6, now
            // heading back.
            mPos = 2.0f * mLength - mPos;
            mDirection = -mDirection;
            // Trigger type 2 stops at both ends, so each trigger runs one leg. Type 1 stops only
            // back at the start, so one trigger covers the way there and back. Type 0 keeps going.
            // The event is called at both ends in all three cases.
            if (mTriggerType == 2) {
                mActive = false;
            }
            callEventCommandPassingThis(mCycleCompleted);
        } else if (mDirection < 0 && mPos < 0.0f) {
            mPos = -mPos;
            mDirection = -mDirection;
            if (mTriggerType == 1 || mTriggerType == 2) {
                mActive = false;
            }
            callEventCommandPassingThis(mCycleCompleted);
        }
    }
}

// Shifts the actors attached to this one by the distance the point moved. They are moved by steps,
// unlike the linked actors, which process places from the full position.
void VelbinLinearActuator::moveAttached(float distance) {
    if (distance == 0.0f) {
        return;
    }
    const CVector step = bodyMatrix.getBodyZAxisInInertialSpace() * distance;
    for (CActor* child = firstAttachedChild; child; child = child->nextAttachedSibling) {
        const CVector moved = child->pos + step;
        child->setPos(&moved, nullptr);
    }
}

void VelbinLinearActuator::process(float dt) {
    if (!mInitialized) {
        // The placements are recorded once, before the first movement, as the linked actors'
        // offsets are measured from them.
        mLinks.recordPlacements(pos);
        if (mStartActive) {
            trigger();
        }
        mInitialized = true;
    }
    if (!mActive) {
        return;
    }
    // Kept to work out the step for attached actors. After a wrap the difference is negative, from
    // 9.8 to 0.3 for example -9.5, which carries them back with the point.
    const float old = mPos;
    // A length of 0 or less has no travel: the point neither moves nor wraps (wrapping by a
    // non-positive length would never end).
    if (mLength > 0.0f) {
        // The speed is read at the position before the step, then endRun corrects any overshoot.
        mPos += float(mDirection) * dt * getVel();
        endRun();
    }
    // Runs also in the frame in which endRun clears mActive, so both attached and linked actors
    // reach the final position.
    moveAttached(mPos - old);
    const CVector forward = bodyMatrix.getBodyZAxisInInertialSpace();
    // The turn from the set-up axis to the present one. It lets linked actors follow an actuator
    // that has itself been rotated.
    const CQuat q = quatRotVectorIntoVector(mAxis, forward);
    mLinks.place(pos, forward * mPos, q, mSnapToMe, mPosOnly);
}

// Drops a departing actor from the links so that later frames do not place it.
void VelbinLinearActuator::aboutToRemoveActor(CActor* actor) {
    mLinks.unlink(actor);
}

void VelbinLinearActuator::addToDisplayList(CDisplayList& list) {
    addMoverModelToDisplayList(*this, mModel, list);
}
