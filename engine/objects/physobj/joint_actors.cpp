// The hinge, universal and fixed joint actors (see joint_actors.h).
#include "engine/objects/physobj/joint_actors.h"

#include "engine/actors/level_actors.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/strings/strlist.h"
#include "engine/objects/physobj/physics_object.h"
#include "engine/physics/body.h"
#include "engine/physics/joint.h"
#include "engine/physics/joint_types.h"
#include "engine/physics/physics.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>

namespace {

// Places hinge, universal and fixed physics joints in a level as actors. Setup creates the joint
// unattached and raises attachPending; the next process call looks up both objects' bodies,
// attaches them and takes anchor and axes from the actor's pose. After that the hinge keeps
// adjusting its stops and motor each frame, the universal joint checks whether it should break,
// and both feed their turning rate to a shared bend sound. Script proxies and initClass expose the
// hinge and universal operations to scripts and the editable fields as properties.
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kDegreesToRadians = 0.01745329f;
// Added to a parameter number to address a joint's second axis; without it the first axis is
// meant.
constexpr int kAxis2 = 0x100;

// The result may be null, which objectBody and the loops over both objects allow for.
CPhysicsObject* physicsObjectOf(const CEntityHandle<CActor>& handle) {
    return static_cast<CPhysicsObject*>(CEntity::cast(handle.get(), CPhysicsObject::registryEntry.nameHash));
}

} // namespace

// Maps a turning rate linearly onto a frequency, holding the end values outside the band. With
// rates 0 to 100 and frequencies 0.5 to 1.5, a rate of 50 gives 1.0.
float bendFrequency(float rate, float loRate, float hiRate, float loFreq, float hiFreq) {
    if (hiRate == loRate) {
        return loFreq; // no band to interpolate over
    }
    // The clamp sorts the limits because the band may be given high to low; the interpolation
    // below works either way round.
    const float lo = std::fmin(loRate, hiRate);
    const float hi = std::fmax(loRate, hiRate);
    const float s = std::fmin(std::fmax(rate, lo), hi);
    return loFreq + (s - loRate) / (hiRate - loRate) * (hiFreq - loFreq);
}

// Seconds between clicks for a rate in degrees per second: at 90 a revolution takes 4 s, so 8
// clicks come 0.5 s apart. Both arguments must be above zero, which the caller checks.
float clickInterval(float rate, int perRevolution) {
    return (360.0f / rate) / float(perRevolution);
}

// ---- Shared -----------------------------------------------------------------------------------

CJointActorBase::CJointActorBase() {}

CJointActorBase::~CJointActorBase() {
    destroyJoints();
}

// Clears the pointers as well, since both the destructor and a repeated setup come through here.
void CJointActorBase::destroyJoints() {
    if (joint) {
        JointDestroy(joint);
        joint = nullptr;
    }
    if (springJoint) {
        JointDestroy(springJoint);
        springJoint = nullptr;
    }
}

bool CJointActorBase::setupCommon(String& error, CStrList& warnings, const CBoundingBox3D& box) {
    if (!CActor::setup(error, warnings)) {
        return false;
    }
    // Must come before the derived setup creates its joints, or those of an earlier setup would be
    // lost without being destroyed.
    destroyJoints();
    actorFlags &= ~kActorFlag_Draws;
    // Attaching happens in process, so the actor has to be processed even if it has nothing else
    // to do.
    actorFlags |= kActorFlag_ProcessCandidate;
    setBoundingBox(box);
    return true;
}

// Any value other than 1 means the second object. A null result is a valid end: with one body
// null, the joint ties the other to the static world.
dxBody* CJointActorBase::objectBody(int which) const {
    CPhysicsObject* o = which == 1 ? object1 : object2;
    return o ? o->getODEBody(nullptr) : nullptr;
}

// Detaches the joints but does not destroy them. With no bodies they have no effect, yet the
// pointers stay valid for later angle queries and are freed by destroyJoints.
void CJointActorBase::breakJoint() {
    if (joint) {
        JointAttach(joint, nullptr, nullptr);
    }
    if (springJoint) {
        JointAttach(springJoint, nullptr, nullptr);
    }
    if (gGameBase) {
        enableActor(this, false);
    }
}

// Takes the rate in degrees per second. Any movement can start the loop, but only a rate within
// the lo to hi band keeps it playing; with a band of 10 to 100, a rate of 5 stops it.
void CJointActorBase::bendSound(float s) {
    if (s != 0.0f && !bentSfxInstance.isActive() && !bentSound.isEmpty()) {
        bentSfxInstance = bentSfx.start(pos, this, nullptr, 0);
    }
    if (!bentSfxInstance.isActive()) {
        return;
    }
    if (s < float(bentLoRate) || s > float(bentHiRate)) {
        bentSfxInstance.stop(false);
        return;
    }
    bentSfxInstance.setPosition(pos);
    bentSfxInstance.setVolume(1.0f);
    bentSfxInstance.setFrequency(bendFrequency(s, float(bentLoRate), float(bentHiRate), bentLoFreq, bentHiFreq));
}

namespace {

// Attach step shared by all three: both bodies woken and the joint put between them.
void attachBodies(CJointActorBase* a, dxJoint* j, dxBody* b1, dxBody* b2) {
    // Cleared first so that the next process call does not attach again.
    a->attachPending = false;
    for (dxBody* b : {b1, b2}) {
        if (b) {
            // A body that is asleep would not be simulated and so would not respond to its new
            // joint.
            BodyUnlock(b);
            BodyEnable(b);
        }
    }
    // Anchors, axes and the fixed offset are stored relative to the attached bodies, so callers
    // set them only after this.
    JointAttach(j, b1, b2);
}

} // namespace

// ---- Fixed ------------------------------------------------------------------------------------

int CFixedJointActor::fileVersion = 1;

CEntity* CFixedJointActor::CreateFunc() {
    return new CFixedJointActor;
}

bool CFixedJointActor::setup(String& error, CStrList& warnings) {
    if (!setupCommon(error, warnings, CBoundingBox3D(CVector(-0.25f, -1.0f, -0.25f), CVector(0.25f, 1.0f, 0.25f)))) {
        return false;
    }
    // The null group means the joint belongs to no joint group and is freed singly, by
    // destroyJoints.
    joint = JointCreateFixed(gPhysics->mWorld, nullptr);
    attachPending = true;
    object1 = physicsObjectOf(hObject1);
    object2 = physicsObjectOf(hObject2);
    return true;
}

void CFixedJointActor::attach() {
    attachBodies(this, joint, objectBody(1), objectBody(2));
    // Records the bodies' present relative pose as the one to hold, so they are welded just as
    // they stand at the first process call.
    JointSetFixed(joint, -1.0f, -1.0f);
}

void CFixedJointActor::process(float) {
    if (attachPending) {
        attach();
    }
}

// ---- Hinge ------------------------------------------------------------------------------------

int CHingeActor::fileVersion = 1;

CEntity* CHingeActor::CreateFunc() {
    return new CHingeActor;
}

bool CHingeActor::setup(String& error, CStrList& warnings) {
    if (!setupCommon(error, warnings, CBoundingBox3D(CVector(-1.0f, -0.1f, -0.25f), CVector(1.0f, 0.6f, 0.25f)))) {
        return false;
    }
    joint = JointCreateHinge(gPhysics->mWorld, nullptr);
    // The second hinge exists only for the spring-back. Without springFlag it is never attached
    // and does nothing.
    springJoint = JointCreateHinge(gPhysics->mWorld, nullptr);
    attachPending = true;
    object1 = physicsObjectOf(hObject1);
    object2 = physicsObjectOf(hObject2);
    // Replaces whatever limits were entered with the full circle, which also gives a ratchet its
    // starting stops.
    if (!useRotationalLimits) {
        minRot = -180.0f;
        maxRot = 180.0f;
    }
    // Null if no hinge was chosen; process tests for that before following it.
    dependentHinge = static_cast<CHingeActor*>(CEntity::cast(hHinge.get(), registryEntry.nameHash));
    String cueError;
    // A sound that cannot be cached costs a warning, not the setup, and an empty name is no error
    // at all.
    if (!bentSfx.cache(bentSound, cueError, warnings, true) && !bentSound.isEmpty()) {
        warnings.addf("%s", static_cast<const char*>(cueError));
    }
    if (!clickSfx.cache(cyclicSound, cueError, warnings, true) && !cyclicSound.isEmpty()) {
        warnings.addf("%s", static_cast<const char*>(cueError));
    }
    return true;
}

void CHingeActor::attach() {
    dxBody* b1 = objectBody(1);
    dxBody* b2 = objectBody(2);
    attachBodies(this, joint, b1, b2);
    // The hinge turns about the actor's own x axis, so the actor's placement in the level fixes
    // both anchor and axis.
    const CVector axis = bodyMatrix.getBodyXAxisInInertialSpace();
    JointSetHingeAnchor(joint, pos.x, pos.y, pos.z);
    JointSetHingeAxis(joint, axis.x, axis.y, axis.z);
    if (useDryFriction) {
        // A motor that holds still acts as friction.
        JointSetHingeParam(joint, eParamFMax, maxFrictionForce);
        JointSetHingeParam(joint, eParamVel, 0.0f);
    }
    // Limits are kept in degrees, while the joint wants radians: -90 becomes about -1.571. Angle
    // zero is the pose the bodies have at this moment.
    JointSetHingeParam(joint, eParamLoStop, kPi * minRot / 180.0f);
    JointSetHingeParam(joint, eParamHiStop, kPi * maxRot / 180.0f);
    if (springFlag) {
        JointAttach(springJoint, b1, b2);
        JointSetHingeAnchor(springJoint, pos.x, pos.y, pos.z);
        JointSetHingeAxis(springJoint, axis.x, axis.y, axis.z);
        // Both stops at zero make every other angle a violation. ERP and CFM soften the
        // correction, so it acts as a damped spring pulling back to the attach pose; negative
        // settings count as zero.
        JointSetHingeParam(springJoint, eParamLoStop, 0.0f);
        JointSetHingeParam(springJoint, eParamHiStop, 0.0f);
        JointSetHingeParam(springJoint, eParamStopERP, std::fmax(springERP, 0.0f));
        JointSetHingeParam(springJoint, eParamStopCFM, std::fmax(springCFM, 0.0f));
    }
    // Changes the collide bits of both objects while they are hinged; CHingeActor_breakJoint_proxy
    // makes the counterpart call when a script breaks the hinge.
    if (!collideWithSet) {
        for (CPhysicsObject* o : {object1, object2}) {
            if (o) {
                o->maskCollideBits(-2, 0);
            }
        }
    }
}

void CHingeActor::process(float dt) {
    if (attachPending) {
        attach();
    } else if (useDryFriction && maxFrictionForce > 0.0f &&
               std::fabs(JointGetHingeAngleRate(joint) * kRadiansToDegrees) > 0.1f) {
        // While the hinge turns faster than 0.1 degrees per second its bodies get their full
        // auto-disable time back, so slow movement against friction is not frozen by sleep.
        for (dxBody* b : {objectBody(1), objectBody(2)}) {
            if (b) {
                BodySetAutoDisableTimerToMax(b);
            }
        }
    }
    const float theta = JointGetHingeAngle(joint);
    // The angle is reported within -pi to pi, so a change of more than pi between frames means it
    // wrapped: 3.1 to -3.1 is a small step past the half turn, not a swing back.
    if (!useRotationalLimits && ratchet != 0 && std::fabs(theta - previousAngle) > kPi) {
        // By now the ratchet has raised the low stop almost to 180. After the wrap the angle is
        // near -180, so the stop has to drop back or it would oppose the next turn.
        if (previousAngle > 0.0f && theta < 0.0f && ratchet == 1) {
            minRot = -180.0f;
            JointSetHingeParam(joint, eParamLoStop, -kPi);
        } else if (ratchet == 2) {
            // The mirror case: the high stop has been drawn down towards -180 and is let out
            // again.
            maxRot = 180.0f;
            JointSetHingeParam(joint, eParamHiStop, kPi);
        }
    }
    // Strictly between, so an angle pressed slightly past a stop never moves that stop back.
    const bool between = kPi * minRot / 180.0f < theta && theta < kPi * maxRot / 180.0f;
    if (ratchet == 1 && between) {
        // The low stop follows the angle upwards only. From a stop of 10, an angle of 12 moves it
        // to 12; on a swing back to 11 the test above fails and it stays at 12.
        JointSetHingeParam(joint, eParamLoStop, theta);
        minRot = 180.0f * theta / kPi;
    } else if (ratchet == 2 && between) {
        // The same in the other direction: the high stop follows the angle down.
        JointSetHingeParam(joint, eParamHiStop, theta);
        maxRot = 180.0f * theta / kPi;
    }
    // Gears this hinge to another: its motor aims at the other's rate times rotationScalar. At 2
    // rad/s and a scalar of -0.5 it turns at -1 rad/s, as far as maxFrictionForce allows.
    if (dependentHinge && dependentHinge->joint) {
        dxJoint* other = dependentHinge->joint;
        // Stops less than 0.01 rad apart hold the other hinge still, so whatever small rate it
        // still reports is taken as zero.
        const bool locked =
            std::fabs(JointGetHingeParam(other, eParamHiStop) - JointGetHingeParam(other, eParamLoStop)) < 0.01f;
        const float rate = locked ? 0.0f : JointGetHingeAngleRate(other);
        JointSetHingeParam(joint, eParamFMax, maxFrictionForce);
        JointSetHingeParam(joint, eParamVel, rate * rotationScalar);
    }
    // The sounds care about speed, not direction, and their settings are in degrees.
    const float s = std::fabs(JointGetHingeAngleRate(joint)) * kRadiansToDegrees;
    bendSound(s);
    // The tests on count and rate also keep clickInterval from dividing by zero.
    if (!cyclicSound.isEmpty() && cyclicSoundPerRevolution > 0 && s > 0.0f) {
        clickTimer += dt;
        const float interval = clickInterval(s, cyclicSoundPerRevolution);
        if (clickTimer >= interval) {
            // The remainder carries over to keep the rhythm: a timer at 0.52 with an interval of
            // 0.5 restarts at 0.02. No more than one click starts per call.
            clickTimer -= interval;
            clickSfxInstance.stop(false);
            clickSfxInstance = clickSfx.start(pos, this, nullptr, 0);
        }
    }
    if (clickSfxInstance.isActive()) {
        // A hinge that has practically come to rest cuts off the click still playing.
        if (s < 0.01f) {
            clickSfxInstance.stop(false);
        } else {
            clickSfxInstance.setPosition(pos);
            clickSfxInstance.setFrequency(1.0f);
            clickSfxInstance.setVolume(1.0f);
        }
    }
    // Stored last, because the wrap test above needs the angle of the frame before.
    previousAngle = theta;
}

// Process is what updates and ends these sounds, so they are stopped here before they could play
// on unattended.
void CHingeActor::stopProcessing(EStopProcessingReason reason) {
    CActor::stopProcessing(reason);
    bentSfxInstance.stop(false);
    clickSfxInstance.stop(false);
}

// Before setup only the field is stored, and attach passes it on later. Without
// useRotationalLimits, setup overwrites it with -180.
void CHingeActor::setMinimumRotation(float degrees) {
    minRot = degrees;
    if (joint) {
        JointSetHingeParam(joint, eParamLoStop, degrees * kDegreesToRadians);
    }
}

void CHingeActor::setMaximumRotation(float degrees) {
    maxRot = degrees;
    if (joint) {
        JointSetHingeParam(joint, eParamHiStop, degrees * kDegreesToRadians);
    }
}

// In degrees, measured from the pose at attach time; zero until the joint has been attached.
float CHingeActor::getAngle() {
    return attachPending || !joint ? 0.0f : JointGetHingeAngle(joint) * kRadiansToDegrees;
}

float CHingeActor::getAngleRate() {
    return attachPending || !joint ? 0.0f : JointGetHingeAngleRate(joint) * kRadiansToDegrees;
}

// Allows one degree either way, since a body seldom rests exactly on its stop: with a minimum of
// -90, an angle of -89.2 counts and -88.5 does not.
bool CHingeActor::atMinimumRotation() {
    return !attachPending && joint && std::fabs(getAngle() - minRot) <= 1.0f;
}

bool CHingeActor::atMaximumRotation() {
    return !attachPending && joint && std::fabs(getAngle() - maxRot) <= 1.0f;
}

// Works even if useDryFriction is off. The zero target speed makes the motor a brake, though with
// a dependent hinge the next process call sets the speed anew.
void CHingeActor::setJointFriction(float value) {
    maxFrictionForce = value;
    if (joint) {
        JointSetHingeParam(joint, eParamFMax, value);
        JointSetHingeParam(joint, eParamVel, 0.0f);
    }
}

void CHingeActor::alignHingeAxis(const CVector& axis) {
    CMatrix m;
    m.genMatrix(delta2Orient(axis));
    // Columns 0 and 2 exchanged: the right axis, along which the hinge lies, follows the vector.
    CMatrix r(m.m2, m.m1, m.m0, m.m5, m.m4, m.m3, m.m8, m.m7, m.m6);
    // Turns the actor, not the joint: attach reads the axis from bodyMatrix, so a call made before
    // attaching decides the hinge's direction.
    setPos(nullptr, &r);
}

// ---- Universal --------------------------------------------------------------------------------

int CUniversalJointActor::fileVersion = 1;

// Starts at zero because the first process call tests these forces before any step has filled them
// in.
CUniversalJointActor::CUniversalJointActor() : feedback{} {}

CEntity* CUniversalJointActor::CreateFunc() {
    return new CUniversalJointActor;
}

bool CUniversalJointActor::setup(String& error, CStrList& warnings) {
    if (!setupCommon(error, warnings, CBoundingBox3D(CVector(-0.25f, -0.25f, -1.0f), CVector(0.25f, 0.25f, 1.0f)))) {
        return false;
    }
    joint = JointCreateUniversal(gPhysics->mWorld, nullptr);
    // The physics step writes the joint's forces through this pointer, so the buffer is a member
    // and must not move while the joint exists.
    JointSetFeedback(joint, &feedback);
    attachPending = true;
    object1 = physicsObjectOf(hObject1);
    object2 = physicsObjectOf(hObject2);
    String cueError;
    if (!bentSfx.cache(bentSound, cueError, warnings, true) && !bentSound.isEmpty()) {
        warnings.addf("%s", static_cast<const char*>(cueError));
    }
    return true;
}

void CUniversalJointActor::attach() {
    attachBodies(this, joint, objectBody(1), objectBody(2));
    // The actor's x and y axes serve as the two axes, which keeps them at right angles as a
    // universal joint requires.
    const CVector a1 = bodyMatrix.getBodyXAxisInInertialSpace();
    const CVector a2 = bodyMatrix.getBodyYAxisInInertialSpace();
    JointSetUniversalAnchor(joint, pos.x, pos.y, pos.z);
    JointSetUniversalAxis1(joint, a1.x, a1.y, a1.z);
    JointSetUniversalAxis2(joint, a2.x, a2.y, a2.z);
    // Both axes share one pair of limits.
    for (int axis : {0, kAxis2}) {
        JointSetUniversalParam(joint, axis + eParamLoStop, kPi * minRot / 180.0f);
        JointSetUniversalParam(joint, axis + eParamHiStop, kPi * maxRot / 180.0f);
    }
}

void CUniversalJointActor::process(float) {
    // A threshold of zero or less makes the joint unbreakable.
    if (maxBreakVelocity > 0.0f) {
        const CVector f(feedback.f1[0], feedback.f1[1], feedback.f1[2]);
        // Despite the field's name, the quantity compared is half the force on the first body: a
        // force of 300 breaks the joint if the threshold is below 150.
        if (0.5f * f.length() > maxBreakVelocity) {
            breakJoint();
        }
    }
    // Cleared once read, so that the same force is not judged again if no physics step comes in
    // between.
    feedback = JointFeedback{};
    if (attachPending) {
        attach();
    }
    if (dampenMe) {
        for (dxBody* b : {objectBody(1), objectBody(2)}) {
            if (b) {
                const float* v = BodyGetLinearVel(b);
                // Takes 2 percent off the linear velocity on each call, whatever the frame time;
                // spin is left alone.
                BodySetLinearVel(b, v[0] * 0.98f, v[1] * 0.98f, v[2] * 0.98f);
            }
        }
    }
    const float r1 = JointGetUniversalAngle1Rate(joint) * kRadiansToDegrees;
    const float r2 = JointGetUniversalAngle2Rate(joint) * kRadiansToDegrees;
    // The two rates combine like the sides of a right triangle: 30 and 40 degrees per second sound
    // like 50.
    const float sum = r1 * r1 + r2 * r2;
    bendSound(sum > 0.0f ? std::sqrt(sum) : 0.0f);
}

// ---- Script natives ---------------------------------------------------------------------------

namespace {

// The offset is where the receiver lies in the argument block: 0 for natives returning nothing, 4
// for those whose result takes the first four bytes.
CHingeActor* hingeSelf(void* block, int offset, const char* method) {
    return static_cast<CHingeActor*>(kelvoArgReceiver(block, offset, int(sizeof(CHingeActor)), "CHingeActor", method));
}

} // namespace

void CHingeActor_setMinimumRotation_proxy(void* block) {
    if (CHingeActor* self = hingeSelf(block, 0, "setMinimumRotation")) {
        self->setMinimumRotation(kelvoArgFloat(block, 4));
    }
}

void CHingeActor_setMaximumRotation_proxy(void* block) {
    if (CHingeActor* self = hingeSelf(block, 0, "setMaximumRotation")) {
        self->setMaximumRotation(kelvoArgFloat(block, 4));
    }
}

void CHingeActor_atMinimumRotation_proxy(void* block) {
    if (CHingeActor* self = hingeSelf(block, 4, "atMinimumRotation")) {
        // With no receiver, nothing is written to the result slot.
        kelvoSetBool(block, 0, self->atMinimumRotation());
    }
}

void CHingeActor_atMaximumRotation_proxy(void* block) {
    if (CHingeActor* self = hingeSelf(block, 4, "atMaximumRotation")) {
        kelvoSetBool(block, 0, self->atMaximumRotation());
    }
}

void CHingeActor_getAngle_proxy(void* block) {
    if (CHingeActor* self = hingeSelf(block, 4, "getAngle")) {
        kelvoSetFloat(block, 0, self->getAngle());
    }
}

void CHingeActor_getAngleRate_proxy(void* block) {
    if (CHingeActor* self = hingeSelf(block, 4, "getAngleRate")) {
        kelvoSetFloat(block, 0, self->getAngleRate());
    }
}

void CHingeActor_breakJoint_proxy(void* block) {
    if (CHingeActor* self = hingeSelf(block, 0, "breakJoint")) {
        self->breakJoint();
        // Has to mirror the condition in attach, so that only objects whose bits were changed
        // there are changed back.
        if (!self->collideWithSet) {
            for (CPhysicsObject* o : {self->object1, self->object2}) {
                if (o) {
                    o->maskCollideBits(-1, 1);
                }
            }
        }
    }
}

void CHingeActor_setJointFriction_proxy(void* block) {
    if (CHingeActor* self = hingeSelf(block, 0, "setJointFriction")) {
        self->setJointFriction(kelvoArgFloat(block, 4));
    }
}

void CHingeActor_alignHingeAxis_proxy(void* block) {
    if (CHingeActor* self = hingeSelf(block, 0, "alignHingeAxis")) {
        CVector v;
        kelvoArgVector(block, 4, &v.x);
        self->alignHingeAxis(v);
    }
}

void CUniversalJointActor_breakJoint_proxy(void* block) {
    auto* self = static_cast<CUniversalJointActor*>(
        kelvoArgReceiver(block, 0, int(sizeof(CUniversalJointActor)), "CUniversalJointActor", "breakJoint"));
    if (self) {
        // No collide bits to put back here, since the universal joint's attach never touches them.
        self->breakJoint();
    }
}

// ---- Registration -----------------------------------------------------------------------------

ENTITY_CLASS_RECORD(CFixedJointActor, CActor, &CFixedJointActor::CreateFunc, &CFixedJointActor::fileVersion, 1,
                    int(sizeof(CFixedJointActor)));
ENTITY_CLASS_RECORD(CHingeActor, CActor, &CHingeActor::CreateFunc, &CHingeActor::fileVersion, 1,
                    int(sizeof(CHingeActor)));
ENTITY_CLASS_RECORD(CUniversalJointActor, CActor, &CUniversalJointActor::CreateFunc, &CUniversalJointActor::fileVersion,
                    1, int(sizeof(CUniversalJointActor)));

namespace {

// A template because the offsets must be those within the concrete class, even for fields the
// joint actors have in common.
template <class T> void addObjectRows(CEntityClassType& c) {
    c.add(CEntityProperty::eDataActorHandle, "Object 1", "hObject1", ENTITY_MEMBER_OFFSET(T, hObject1), true,
          int(sizeof(CEntityHandle<CActor>)));
    c.add(CEntityProperty::eDataActorHandle, "Object 2", "hObject2", ENTITY_MEMBER_OFFSET(T, hObject2), true,
          int(sizeof(CEntityHandle<CActor>)));
}

template <class T> void addBendRows(CEntityClassType& c) {
    typedef CEntityProperty P;
    c.add(P::eDataString, "Bend Sound", "bentSound", ENTITY_MEMBER_OFFSET(T, bentSound), true, int(sizeof(String)));
    c.add(P::eDataFloat, "Lo Frequency Bend", "bentLoFreq", ENTITY_MEMBER_OFFSET(T, bentLoFreq), true, 4);
    c.add(P::eDataInt, "Lo Rotation Rate", "bentLoRate", ENTITY_MEMBER_OFFSET(T, bentLoRate), true, 4);
    c.add(P::eDataFloat, "Hi Frequency Bend", "bentHiFreq", ENTITY_MEMBER_OFFSET(T, bentHiFreq), true, 4);
    c.add(P::eDataInt, "Hi Rotation Rate", "bentHiRate", ENTITY_MEMBER_OFFSET(T, bentHiRate), true, 4);
}

} // namespace

void CFixedJointActor::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    // The first row stands for the whole set, so a repeated call adds nothing twice.
    if (!registryEntry.findProperty("hObject1")) {
        addObjectRows<CFixedJointActor>(registryEntry);
    }
}

void CHingeActor::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef CHingeActor H;
    CEntityClassType& c = registryEntry;
    if (!c.findProperty("hObject1")) {
        addObjectRows<H>(c);
        c.add(P::eDataBool, "Use joint friction", "useDryFriction", ENTITY_MEMBER_OFFSET(H, useDryFriction), true, 1);
        c.add(P::eDataFloat, "Maximum friction force", "maxFrictionForce", ENTITY_MEMBER_OFFSET(H, maxFrictionForce),
              true, 4);
        c.add(P::eDataBool, "Use rotational limits", "useRotationalLimits",
              ENTITY_MEMBER_OFFSET(H, useRotationalLimits), true, 1);
        c.add(P::eDataFloat, "Minimum rotation in degrees", "minRot", ENTITY_MEMBER_OFFSET(H, minRot), true, 4);
        c.add(P::eDataFloat, "Maximum rotation in degrees", "maxRot", ENTITY_MEMBER_OFFSET(H, maxRot), true, 4);
        // 0 turns freely, 1 lets the low stop follow the angle up, 2 lets the high stop follow it
        // down.
        c.add(P::eDataInt, "Ratchet", "ratchet", ENTITY_MEMBER_OFFSET(H, ratchet), true, 4);
        c.add(P::eDataBool, "Spring back", "springFlag", ENTITY_MEMBER_OFFSET(H, springFlag), true, 1);
        c.add(P::eDataFloat, "Spring ERP", "springERP", ENTITY_MEMBER_OFFSET(H, springERP), true, 4);
        c.add(P::eDataFloat, "Spring CFM", "springCFM", ENTITY_MEMBER_OFFSET(H, springCFM), true, 4);
        c.add(P::eDataActorHandle, "Dependent hinge", "hHinge", ENTITY_MEMBER_OFFSET(H, hHinge), true,
              int(sizeof(CEntityHandle<CActor>)));
        // A negative scalar turns this hinge against the one it depends on.
        c.add(P::eDataFloat, "Rotation scalar", "rotationScalar", ENTITY_MEMBER_OFFSET(H, rotationScalar), true, 4);
        c.add(P::eDataBool, "Collide with set", "collideWithSet", ENTITY_MEMBER_OFFSET(H, collideWithSet), true, 1);
        addBendRows<H>(c);
        c.add(P::eDataString, "Cyclic Sound", "cyclicSound", ENTITY_MEMBER_OFFSET(H, cyclicSound), true,
              int(sizeof(String)));
        c.add(P::eDataInt, "Cyclic Sounds per revolution", "cyclicSoundPerRevolution",
              ENTITY_MEMBER_OFFSET(H, cyclicSoundPerRevolution), true, 4);
    }
    // Each signature must fit its proxy, because return type and parameters decide the offsets the
    // proxy reads and writes.
    static const SKelvoNativeEntry kNatives[] = {
        {"void setMinimumRotation(float angleInDegrees)", CHingeActor_setMinimumRotation_proxy},
        {"void setMaximumRotation(float angleInDegrees)", CHingeActor_setMaximumRotation_proxy},
        {"bool atMinimumRotation()", CHingeActor_atMinimumRotation_proxy},
        {"bool atMaximumRotation()", CHingeActor_atMaximumRotation_proxy},
        {"float getAngle()", CHingeActor_getAngle_proxy},
        {"float getAngleRate()", CHingeActor_getAngleRate_proxy},
        {"void breakJoint()", CHingeActor_breakJoint_proxy},
        {"void setJointFriction(float value)", CHingeActor_setJointFriction_proxy},
        {"void alignHingeAxis(vector iHingeAxis)", CHingeActor_alignHingeAxis_proxy},
    };
    // Exports wait until the virtual machine is running. Finding getAngle means the whole table is
    // already in.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("float CHingeActor::getAngle{@CHingeActor}()")) {
        kelvoExportNatives("CHingeActor", kNatives);
    }
}

void CUniversalJointActor::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef CUniversalJointActor U;
    CEntityClassType& c = registryEntry;
    if (!c.findProperty("hObject1")) {
        addObjectRows<U>(c);
        c.add(P::eDataFloat, "Minimum rotation in degrees", "minRot", ENTITY_MEMBER_OFFSET(U, minRot), true, 4);
        c.add(P::eDataFloat, "Maxmimum rotation in degrees", "maxRot", ENTITY_MEMBER_OFFSET(U, maxRot), true, 4);
        // The label speaks of velocity, but process compares this value with half the joint force.
        c.add(P::eDataFloat, "Maximum Velocity(TM) to break joint", "maxBreakVelocity",
              ENTITY_MEMBER_OFFSET(U, maxBreakVelocity), true, 4);
        c.add(P::eDataBool, "Dampen bodies", "dampenMe", ENTITY_MEMBER_OFFSET(U, dampenMe), true, 1);
        addBendRows<U>(c);
    }
    static const SKelvoNativeEntry kNatives[] = {
        {"void breakJoint()", CUniversalJointActor_breakJoint_proxy},
    };
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("void CUniversalJointActor::breakJoint{@CUniversalJointActor}()")) {
        kelvoExportNatives("CUniversalJointActor", kNatives);
    }
}
