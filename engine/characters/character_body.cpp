// Characters: the body, its motors and geoms, the three physics modes, the locked mode's own
// sweeping, sliding, stepping and gravity, the cached floor probe, how queries hit a character
// and which characters may overlap (see character.h).
#include "engine/actors/level_actors.h"
#include "engine/actors/network.h"
#include "engine/characters/character.h"
#include "engine/characters/character_settings.h"
#include "engine/collision/collide_main.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/level/portal_set.h"
#include "engine/media/anim/ragdoll.h"
#include "engine/objects/physobj/box_actor.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/geom.h"
#include "engine/physics/geom_container.h"
#include "engine/physics/joint.h"
#include "engine/physics/joint_types.h"
#include "engine/physics/mass.h"
#include "engine/physics/physics.h"
#include "engine/physics/primitive_cylinder.h"
#include "engine/services/time/frame_time.h"

#include <cfloat>
#include <cmath>

namespace {

// Stands for no limit in the motors' stops.
constexpr float kInfinity = 1e30f;
constexpr float kCharacterPounds = 200.0f;
// Within this height of the floor the locked mode treats the character as standing.
constexpr float kFloorSlack = 0.01f;
// A standing character follows the floor down by less than this; a deeper drop makes it fall.
constexpr float kStepDown = 3.0f;
constexpr float kDropTolerance = 0.001f;
constexpr float kPositionLimit = 32767.0f;
// A vertical move larger than this drops the cached floor height; smaller ones keep it.
constexpr float kFloorCacheJump = 5.0f;
// How far below the fall-out height a character sinks before it is switched off.
constexpr float kKillDrop = 200.0f;
constexpr int kGeomCategory = 0x10;

// A rotation taking the geoms' own axis (z) to the vertical.
const float kAxisToVertical[12] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0};

// The setter is passed in so that linear and angular motors share this code. Parameters of the
// second and third axis sit 0x100 and 0x200 above those of the first.
void setMotorVelocities(dxJoint* motor, void (*set)(dxJoint*, int, float), float x, float y, float z) {
    set(motor, eParamVel, x);
    set(motor, 0x100 + eParamVel, y);
    set(motor, 0x200 + eParamVel, z);
}

bool finite(const CVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Removes tiny displacements: 0.0005 becomes 0, so leftovers do not start a sweep.
float dropSmall(float v) {
    return std::fabs(v) < kDropTolerance ? 0.0f : v;
}

} // namespace

// ---- Body, motors and geoms ------------------------------------------------------------------

void CCharacter::createBody() {
    mBody = BodyCreate(gPhysics->mWorld);
    // The body's origin is the centre of gravity, not the character's position at its feet.
    // setSimPos adds the same offset and simUpdate takes it away; the three must agree.
    const CVector c = pos + bodyMatrix.xformB2I(mCog);
    BodySetPosition(mBody, c.x, c.y, c.z);
    BodySetNotifyContext(mBody, this);
    BodySetActor(mBody, this);
    if (gMultiplayer) {
        // In multiplayer the physics reports moves through notifyMovedFunc, which runs simUpdate.
        BodySetNotifyMovedCallback(mBody, notifyMovedFunc);
    }
    Mass m;
    MassSetCapsule(&m, 1.0f, 3, mCapsuleRadius, mCapsuleHeight);
    // The capsule is built with density 1 for its mass distribution, then scaled to the
    // character's weight.
    MassAdjust(&m, CPhysics::convertLbsToMass(kCharacterPounds));
    BodySetMass(mBody, &m);
    float R[12];
    matrixToRotation(bodyMatrix, R);
    BodySetRotation(mBody, R);

    mLinearMotor = JointCreateLMotor(gPhysics->mWorld, nullptr);
    JointSetActor(mLinearMotor, this);
    // With no second body the motor works against the world, along the three world axes set below.
    JointAttach(mLinearMotor, mBody, nullptr);
    JointSetLMotorNumAxes(mLinearMotor, 3);
    JointSetLMotorAxis(mLinearMotor, 0, 0, 1.0f, 0.0f, 0.0f);
    JointSetLMotorAxis(mLinearMotor, 1, 0, 0.0f, 1.0f, 0.0f);
    JointSetLMotorAxis(mLinearMotor, 2, 0, 0.0f, 0.0f, 1.0f);

    mAngularMotor = JointCreateAMotor(gPhysics->mWorld, nullptr);
    JointSetActor(mAngularMotor, this);
    JointAttach(mAngularMotor, mBody, nullptr);
    JointSetAMotorMode(mAngularMotor, 1);
    JointSetAMotorNumAxes(mAngularMotor, 3);
    JointSetAMotorAxis(mAngularMotor, 0, 0, 0.0f, 1.0f, 0.0f);
    JointSetAMotorAxis(mAngularMotor, 2, 0, 1.0f, 0.0f, 0.0f);
    // The vertical axis may turn without limit, while the loop pins the other two at zero so that
    // the body stays upright.
    JointSetAMotorParam(mAngularMotor, eParamLoStop, -kInfinity);
    JointSetAMotorParam(mAngularMotor, eParamHiStop, kInfinity);
    for (int axis = 1; axis <= 2; ++axis) {
        JointSetAMotorParam(mAngularMotor, 0x100 * axis + eParamLoStop, 0.0f);
        JointSetAMotorParam(mAngularMotor, 0x100 * axis + eParamHiStop, 0.0f);
    }
    // The joints follow the mode: attached only while simulated.
    if (mPhysicsMode != ePhysicsModeSimulated) {
        JointAttach(mLinearMotor, nullptr, nullptr);
        JointAttach(mAngularMotor, nullptr, nullptr);
    }
    // Modes other than simulated and free hold the body still; the character then moves by its own
    // sweeps. The mode may have been set before the body existed, which is why it is applied here.
    if (mPhysicsMode != ePhysicsModeSimulated && mPhysicsMode != ePhysicsModeFree) {
        BodyLock(mBody);
    }
}

// Builds three shapes on one body: the main one, which reports contacts, a full cylinder, and a
// cylinder raised off the ground. The body has to exist already, since each geom is tied to it.
void CCharacter::createGeom() {
    const float r = mCapsuleRadius;
    const float h = mCapsuleHeight;
    // A capsule's length leaves out its round ends, so both radii come off: height 6 and radius 1
    // give a length of 4. A cylinder takes the full height.
    mGeom =
        mCapsuleAxis == 3 ? CreateCapsule(gPhysics->mSpace, r, h - 2.0f * r) : CreateCylinder(gPhysics->mSpace, r, h);
    GeomSetCategoryBits(mGeom, kGeomCategory);
    GeomSetActor(mGeom, this);
    GeomSetNotifyContext(mGeom, this);
    GeomSetNotifyContactCallback(mGeom, notifyContactFunc);
    GeomSetNotifyContactThreshold(mGeom, 0.0f);
    GeomSetMaterial(mGeom, eGeomMaterialCharacter);
    GeomSetBody(mGeom, mBody);
    float R[12];
    for (int i = 0; i < 12; ++i) {
        R[i] = kAxisToVertical[i];
    }
    GeomCreateTransform(mGeom, nullptr, R);

    mCylinderGeom = CreateCylinder(gPhysics->mSpace, r, h);
    GeomSetCategoryBits(mCylinderGeom, kGeomCategory);
    GeomSetMaterial(mCylinderGeom, eGeomMaterialCharacter);
    GeomSetBody(mCylinderGeom, mBody);
    GeomSetActor(mCylinderGeom, this);
    GeomCreateTransform(mCylinderGeom, nullptr, R);

    // Shorter by 2/3 and moved up by 1/3, so the top stays level with the full cylinder and the
    // bottom clears the ground by 2/3. For height 6 it runs from -2.33 to 3 about the body's
    // centre instead of -3 to 3.
    mRaisedGeom = CreateCylinder(gPhysics->mSpace, r, h - 2.0f / 3.0f);
    GeomSetCategoryBits(mRaisedGeom, kGeomCategory);
    GeomSetMaterial(mRaisedGeom, eGeomMaterialCharacter);
    GeomSetBody(mRaisedGeom, mBody);
    GeomSetActor(mRaisedGeom, this);
    float raise[3] = {0.0f, 1.0f / 3.0f, 0.0f};
    GeomCreateTransform(mRaisedGeom, raise, R);

    setCollideBits();
}

// Each shape has its own mask, so each meets different things. Shapes not yet made are skipped.
void CCharacter::setCollideBits() {
    if (mGeom) {
        GeomSetCollideBits(mGeom, 0x210D7);
    }
    if (mRaisedGeom) {
        GeomSetCollideBits(mRaisedGeom, 0x96);
    }
    if (mCylinderGeom) {
        GeomSetCollideBits(mCylinderGeom, 0x4000);
    }
}

void CCharacter::enableGeoms(bool on) {
    for (dxGeom* g : {mGeom, mRaisedGeom, mCylinderGeom}) {
        if (g) {
            on ? GeomEnable(g) : GeomDisable(g);
        }
    }
}

void CCharacter::updateGeom() {
    enableGeoms(shouldGeomsBeEnabled());
}

// A sync slave, a disabled character and an active ragdoll have no geoms in the world. Code that
// changes one of these has to call updateGeom for it to take effect.
bool CCharacter::shouldGeomsBeEnabled() {
    return !mSyncMaster && isEnabled() && !isSoftBodyActive();
}

// Geoms and joints refer to the body, so they go first. Pointers are cleared along the way: a
// second call does nothing, and the null tests elsewhere hold.
void CCharacter::killBodyAndGeom() {
    for (dxGeom** g : {&mGeom, &mRaisedGeom, &mCylinderGeom, &mBallGeom}) {
        if (*g) {
            GeomDestroy(*g);
            *g = nullptr;
        }
    }
    for (dxJoint** j : {&mLinearMotor, &mAngularMotor}) {
        if (*j) {
            JointDestroy(*j);
            *j = nullptr;
        }
    }
    if (mBody) {
        BodyDestroy(mBody);
        mBody = nullptr;
    }
}

// Keeps body and motors in step with the mode: locked bodies do not move, free ones move without
// motors, and simulated ones are driven by both motors. With no body yet the mode is just stored,
// and createBody applies it.
void CCharacter::setPhysicsMode(EPhysicsMode mode) {
    if (mode == mPhysicsMode) {
        return;
    }
    mPhysicsMode = mode;
    const bool locked = mode != ePhysicsModeSimulated && mode != ePhysicsModeFree;
    if (mBody) {
        locked ? BodyLock(mBody) : BodyUnlock(mBody);
    }
    // A null body detaches the motors.
    dxBody* to = mode == ePhysicsModeSimulated ? mBody : nullptr;
    if (mLinearMotor) {
        JointAttach(mLinearMotor, to, nullptr);
    }
    if (mAngularMotor) {
        JointAttach(mAngularMotor, to, nullptr);
    }
}

void CCharacter::attachNotify() {
    CActorBase::attachNotify();
    // An attached character is carried by its parent, so its own simulation has to stop.
    setPhysicsMode(ePhysicsModeLocked);
}

void CCharacter::detachMe() {
    // Without this test, detaching a character that has no parent would switch it to simulated.
    if (!attachParent) {
        return;
    }
    CActorBase::detachMe();
    setPhysicsMode(ePhysicsModeSimulated);
}

CVector CCharacter::getInertialVelocity() {
    // A carried character moves as its parent does, whatever its own body says.
    if (attachParent) {
        return attachParent->getInertialVelocity();
    }
    if (mBody) {
        const float* v = BodyGetLinearVel(mBody);
        return CVector(v[0], v[1], v[2]);
    }
    return CVector(0.0f, 0.0f, 0.0f);
}

// ---- Placing ---------------------------------------------------------------------------------

void CCharacter::setPos(const CVector* newPos, const CMatrix* matrix) {
    // The cached floor holds for one spot. Any sideways move drops it; a purely vertical move
    // drops it above 5 units, so settling by 3 keeps it.
    if (newPos && (newPos->x != pos.x || newPos->z != pos.z || std::fabs(newPos->y - pos.y) > kFloorCacheJump)) {
        mFloorHeight = kFloorUnknown;
    }
    CActorBase::setPos(newPos, matrix);
    // In locked mode the position leads and the body follows. In the other modes the body leads,
    // and simUpdate comes through here with values just read from it.
    if (mPhysicsMode == ePhysicsModeLocked) {
        setSimPos();
    }
    // Motor targets belong to the old placement; left standing they would push the character on
    // from the new one.
    if (newPos && mLinearMotor) {
        setMotorVelocities(mLinearMotor, JointSetLMotorParam, 0.0f, 0.0f, 0.0f);
    }
    if (matrix && mAngularMotor) {
        setMotorVelocities(mAngularMotor, JointSetAMotorParam, 0.0f, 0.0f, 0.0f);
    }
    updateGeom();
}

// The way from character to body, the reverse of simUpdate: rotation first, then the centre of
// gravity offset, then both motors stopped.
void CCharacter::setSimPos() {
    if (!mBody) {
        return;
    }
    float R[12];
    matrixToRotation(bodyMatrix, R);
    BodySetRotation(mBody, R);
    const CVector c = pos + bodyMatrix.xformB2I(mCog);
    BodySetPosition(mBody, c.x, c.y, c.z);
    if (mLinearMotor) {
        setMotorVelocities(mLinearMotor, JointSetLMotorParam, 0.0f, 0.0f, 0.0f);
    }
    if (mAngularMotor) {
        setMotorVelocities(mAngularMotor, JointSetAMotorParam, 0.0f, 0.0f, 0.0f);
    }
}

// Takes position and rotation over from the body after a physics step. Locked characters are
// skipped because setSimPos writes their body from the position.
void CCharacter::simUpdate() {
    if (!mBody || mPhysicsMode == ePhysicsModeLocked) {
        return;
    }
    const float* p = BodyGetPosition(mBody);
    for (int i = 0; i < 3; ++i) {
        // Written as a negated range test so that NaN, which fails both comparisons, is caught as
        // well.
        if (!(p[i] >= -kPositionLimit && p[i] <= kPositionLimit)) {
            GTFO("\n**WARNING**\nActor %s tried to move to invalid position lastPos was %g, %g, %g\n\n", name,
                 double(pos.x), double(pos.y), double(pos.z));
        }
    }
    const CMatrix R = rotationToMatrix(BodyGetRotation(mBody));
    // The body sits at the centre of gravity, so the rotated offset comes off to get the
    // character's position.
    const CVector at = CVector(p[0], p[1], p[2]) - R.xformB2I(mCog);
    setPos(&at, &R);
}

void CCharacter::notifyMovedFunc(void* character) {
    static_cast<CCharacter*>(character)->simUpdate();
}

// Goes through setPos, so a sideways move drops the cached floor and a locked body follows along.
void CCharacter::moveBy(const CVector& delta) {
    const CVector to = pos + delta;
    setPos(&to, nullptr);
}

// ---- Shape and queries -------------------------------------------------------------------------

void CCharacter::getCapsule(CVector* a, CVector* b, float* r) {
    *a = pos + bodyMatrix.xformB2I(CVector(0.0f, mCapsuleRadius, 0.0f));
    *b = pos + bodyMatrix.xformB2I(CVector(0.0f, mCapsuleHeight - mCapsuleRadius, 0.0f));
    *r = mCapsuleRadius;
}

// The ends are the flat faces, the lower one raised 0.1 off the feet. getCapsule instead returns
// sphere centres, one radius in from either end.
void CCharacter::getCylinder(CVector* a, CVector* b, float* r) {
    *a = pos + bodyMatrix.xformB2I(CVector(0.0f, 0.1f, 0.0f));
    *b = pos + bodyMatrix.xformB2I(CVector(0.0f, mCapsuleHeight, 0.0f));
    *r = mCapsuleRadius;
}

bool CCharacter::verifyCollisionSetup(CStrList&) {
    // Shapes thinner or lower than 0.25 are refused.
    if (mCapsuleHeight < 0.25f || mCapsuleRadius < 0.25f) {
        return false;
    }
    // An upright capsule needs room for both round ends plus 0.05. Radius 1 with height 2 fails
    // against 2.05 and becomes a cylinder, axis 4. createGeom and the sweeps choose their shape by
    // this value, so it has to be settled before they run.
    if (mCapsuleAxis == 3 && mCapsuleHeight < 0.05f + 2.0f * mCapsuleRadius) {
        mCapsuleAxis = 4;
    }
    return true;
}

// Filters by the purpose of the query first, then picks how precisely to test: skeleton, simple
// shape or bounding box.
bool CCharacter::collideWithMe(CCollisionInfo& info) {
    const int reason = info.purpose;
    if (reason == 1 || reason == 4 || reason == 12) {
        return false;
    }
    // Dead characters are found only by queries with purpose 2, 5 or 7.
    if (reason != 2 && reason != 5 && reason != 7 && getDeadState() != 0) {
        return false;
    }
    if (reason == 10) {
        return false;
    }
    // Hits on characters report the ground code "fl" while this query runs.
    if (info.context.groundType == 0) {
        info.context.groundType = 16;
    }
    bool hit;
    switch (info.getPrimitiveType()) {
    // Rays, resting spheres and meshes are tested against the posed skeleton.
    case eCollisionPrimitiveRay:
    case eCollisionPrimitiveSphere:
    case eCollisionPrimitiveStaticMesh:
    case eCollisionPrimitiveMovingMesh:
    case eCollisionPrimitiveTurningMesh:
    case eCollisionPrimitivePenetratingMesh:
    case eCollisionPrimitiveContactMesh:
        hit = collideWithMySkeletalModel(info, modelInstance);
        break;
    // Moving spheres and capsules meet the simple body shape, which does not change with the
    // animation.
    case eCollisionPrimitiveMovingSphere:
    case eCollisionPrimitiveMovingCapsule: {
        CActor* asker = info.queryActor;
        // Null when nobody asks or the asker is not a character. Such queries test the shape
        // directly; characters must first pass shouldCollideWithCharacter.
        auto* other = asker ? static_cast<CCharacter*>(CEntity::cast(asker, registryEntry.nameHash)) : nullptr;
        hit = (other && !shouldCollideWithCharacter(other)) ? false : collideWithMyGeomShape(info);
        break;
    }
    default:
        hit = collideWithMyBoundingBox(info);
        break;
    }
    info.context.groundType = 0;
    return hit;
}

// Uses the cylinder for axis 4 and the capsule otherwise, matching the shape set by
// verifyCollisionSetup.
bool CCharacter::collideWithMyGeomShape(CCollisionInfo& info) {
    CVector a, b;
    float r;
    if (mCapsuleAxis == 4) {
        getCylinder(&a, &b, &r);
        return info.intersectCylinder(a, b, r);
    }
    getCapsule(&a, &b, &r);
    return info.intersectCapsule(a, b, r);
}

// ---- Floor -----------------------------------------------------------------------------------

float CCharacter::getFloorHeight() {
    if (mFloorHeight != kFloorUnknown) {
        return mFloorHeight;
    }
    // Narrower than the body, so a wall the body touches does not stop the sphere and pass for
    // floor.
    const float r = 0.9f * mCapsuleRadius;
    CScratchLocalCleanupHelper<CCollisionInfo> query;
    query->ignoreActorType("CCharacter");
    query->purpose = 8;
    query->queryActor = this;
    const CVector start(pos.x, pos.y + mCapsuleHeight - 1.1f * mCapsuleRadius, pos.z);
    query->setupMovingSphere(start, r, CVector(0.0f, -30.0f, 0.0f));
    float floor;
    if (gPortalSet->collisionDetection(*query)) {
        const float t = query->nearestT;
        // The sphere's centre at contact, less its radius. With height 6 and radius 1 the sphere
        // has radius 0.9 and starts 4.9 above the feet; on level ground it travels 4, so 4.9 - 4 -
        // 0.9 = 0, the height of the feet.
        floor = start.y - 30.0f * t - r;
        mFloorHeight = floor;
        const SCollisionResult* last = query->getResult();
        CActor* actor = last->context.actor;
        // The box has to be close enough to matter: the sphere may travel at most step, body
        // height and radius. At height 6 and sphere radius 0.9 that is 9.9 of the 30 units.
        // Farther boxes are cached like level geometry.
        if (actor && actor->restOnActorValid && getPosture() != 3 && !attachParent &&
            t <= (kStepDown + mCapsuleHeight + r) / 30.0f && CEntity::cast(actor, CBoxActor::registryEntry.nameHash)) {
            mFloorHeight = kFloorUnknown; // a movable box: probe it on every call
        }
        mGroundType = last->context.groundType;
    } else {
        // Nothing below: the lowest point the sweep reached is returned. It is not cached, and the
        // ground type keeps its last value.
        floor = start.y - r - 30.0f;
    }
    return floor;
}

void CCharacter::notifySetGeometryChanged(const CVector& point, float radius) {
    // The cached floor may have been part of what changed, so the next call probes again.
    if ((pos - point).lengthSq() < radius * radius) {
        mFloorHeight = kFloorUnknown;
    }
}

void CCharacter::stopRestingOnActor() {
    // An actor that can no longer be rested on must not remain as the cached floor. Tested before
    // the base class call, while restingOnActor can still be read.
    if (restingOnActor && !restingOnActor->restOnActorValid) {
        mFloorHeight = kFloorUnknown;
    }
    CActorBase::stopRestingOnActor();
}

float CCharacter::heightAboveFloor() {
    return pos.y - getFloorHeight();
}

bool CCharacter::restsOnRestableActor() const {
    return restingOnActor && restingOnActor->restOnActorValid;
}

// ---- Gravity and movement ----------------------------------------------------------------------

bool CCharacter::shouldAddGravity() {
    return !isPlayingRange(eRangeNoGravity);
}

bool CCharacter::isCollisionDisabled() {
    return modelInstance.isModelLoaded() && isPlayingRange(eRangeNoCollision);
}

void CCharacter::addGravity(float dt, float scale) {
    if (isCollisionDisabled() || !shouldAddGravity()) {
        return;
    }
    // Builds up falling speed in body space. handleCollisionDetection turns it into a displacement
    // once the character is off the floor.
    mVelocity.y -= scale * dt * getCharacterGravity();
}

// Chooses what moves the character: on the ground, or when forced, the displacements gathered from
// animation and controls; in the air, its velocity.
void CCharacter::handleCollisionDetection(float dt, bool force) {
    disableCharacterCollision(shouldTurnoffCollision());
    // Physics-driven modes count as grounded without probing the floor; the test order spares them
    // the sweep.
    const bool grounded = mPhysicsMode != ePhysicsModeLocked || heightAboveFloor() < kFloorSlack;
    CVector disp;
    if (grounded || force) {
        disp = bodyMatrix.xformB2I(mBodyDisplacement) + mWorldDisplacement;
    } else {
        // Movement gathered in the air is thrown away, or it would be applied on landing.
        mWorldDisplacement = CVector(0.0f, 0.0f, 0.0f);
        mBodyDisplacement = CVector(0.0f, 0.0f, 0.0f);
        disp = bodyMatrix.xformB2I(mVelocity * dt);
    }
    collisionDetection(disp);
}

// Simulated and free bodies are handed to the motors. The rest is the locked mode: sideways sweep,
// floor adjustment, vertical sweep, then the new velocity and the fall-out test. disp is changed
// in place.
void CCharacter::collisionDetection(CVector& disp) {
    if (mBody && mPhysicsMode != ePhysicsModeLocked) {
        updateBodyForDisp(disp);
        return;
    }
    // A NaN would spread into the position and from there into each later query.
    if (!finite(disp)) {
        GTFO("CollisionDetection() is using invalid data for %s", name);
    }
    // Moves straight through everything, with no sweep and no snap to the floor.
    if (isCollisionDisabled()) {
        mVelocity = CVector(0.0f, 0.0f, 0.0f);
        moveBy(disp);
        return;
    }
    disp = CVector(dropSmall(disp.x), dropSmall(disp.y), dropSmall(disp.z));
    bool grounded = false;
    // Standing and not moving up: downward movement is dropped, and with no sideways part left the
    // sweeps are skipped.
    if (disp.y <= 0.0f && (mPhysicsMode != ePhysicsModeLocked || heightAboveFloor() < kFloorSlack)) {
        grounded = true;
        disp.y = 0.0f;
        if (disp.x == 0.0f && disp.z == 0.0f) {
            mVelocity = CVector(0.0f, 0.0f, 0.0f);
            return;
        }
    }
    // Kept to measure how far the character really got, which may be less than disp.
    const CVector start = pos;
    float dy = disp.y;
    if (disp.x != 0.0f || disp.z != 0.0f) {
        bumpAround(CVector(disp.x, 0.0f, disp.z), 3);
    }
    // Probed after the sideways move, so it is the floor at the new spot that counts.
    const float floor = getFloorHeight();
    // Height of the feet over the floor after the vertical step. From y 0 with dy 0: a floor at 2
    // gives -2 and lifts the character by 2. If grounded, a floor at -2 gives 2, below 3, so it
    // steps down; a floor at -4 gives 4, so it stays and falls from the next frame on.
    const float above = pos.y + dy - floor;
    if (above < 0.0f) {
        dy = floor - pos.y;
    } else if (grounded || (dy <= 0.0f && restsOnRestableActor())) {
        if (above < kStepDown) {
            dy = floor - pos.y;
        }
    }
    if (std::fabs(dy) > kDropTolerance) {
        bumpAround(CVector(0.0f, dy, 0.0f), 3);
    }
    const float frameTime = getGameFrameTime();
    // Velocity survives only in free fall, and then just its vertical part. It is taken from the
    // distance actually covered, so a blocked fall does not go on gaining speed.
    if (mGravitySuspended == 0 && !restingOnActor && !grounded && mPhysicsMode == ePhysicsModeLocked &&
        heightAboveFloor() >= kFloorSlack && frameTime > 0.0f) {
        const CVector v = bodyMatrix.xformI2B((pos - start) * (1.0f / frameTime));
        mVelocity = CVector(0.0f, v.y, 0.0f);
    } else {
        mVelocity = CVector(0.0f, 0.0f, 0.0f);
    }
    const float killHeight = getFallOutHeight();
    if (pos.y < killHeight) {
        // Kills once: further frames below the height find the dead state already set.
        if (getDeadState() == 0) {
            setDeadState(2);
            dieNow();
        }
        if (pos.y < killHeight - kKillDrop) {
            enableActor(this, false);
        }
    }
}

// Sweeps the shape along disp and, on a hit, slides along the surface with what is left, for up to
// n rounds. A sweep that hits nothing makes the move and returns at once.
void CCharacter::bumpAround(CVector disp, int n) {
    float length = disp.length();
    // Too short to have a direction; dividing by the length would fail.
    if (length <= FLT_EPSILON) {
        return;
    }
    // D and V keep the original direction and displacement while disp is bent by each slide.
    const CVector D = disp * (1.0f / length);
    const CVector V = disp;
    CScratchLocalCleanupHelper<CCollisionInfo> query;
    CVector a, b;
    float r;
    for (int i = 0; i < n; ++i) {
        query->setDefaults();
        query->purpose = 0;
        query->ignoreActor(this);
        query->queryActor = this;
        if (mCapsuleAxis == 3) {
            getCapsule(&a, &b, &r);
            query->setupCapsule(a, b, r, disp);
        } else {
            getCylinder(&a, &b, &r);
            query->setupCylinder(a, b, r, disp);
        }
        if (!gPortalSet->collisionDetection(*query)) {
            moveBy(disp);
            return;
        }
        const SCollisionResult* hit = query->getResult();
        const float t = query->nearestT;
        CVector N = hit->normal;
        // Touching at the very start: step off a little along the normal and sweep again. This
        // uses up a round, so a wedged shape cannot loop for ever.
        if (t < 1e-6f) {
            moveBy(N * 0.005f);
            continue;
        }
        // Stops 0.01 units short of the surface so that the next sweep does not begin in contact.
        // With length 2 and t 0.5 this gives 0.5 - 0.005 = 0.495, a move of 0.99.
        float tPrime = t - 0.01f / length;
        if (tPrime < 0.0f) {
            tPrime = 0.0f;
        }
        moveBy(disp * tPrime);
        if (hit->context.canGetNotified()) {
            SCollisionNotify note;
            note.setResult(*hit);
            note.other.actor = this;
            note.other.room = -1;
            note.other.breaker = -1;
            const float frameTime = getGameFrameTime();
            // Reports the speed of the whole intended move, not that of the remainder after
            // earlier slides.
            note.otherVelocity = frameTime > 0.0f ? V * (1.0f / frameTime) : CVector(0.0f, 0.0f, 0.0f);
            note.invEffectiveMass = 1.0f / CPhysics::convertLbsToMass(kCharacterPounds);
            note.velocitiesValid = true;
            queueCollisionNotify(note);
        }
        const CVector R = disp * (1.0f - tPrime);
        // Removes the part of the rest that runs into the surface, with 1% extra to lead away from
        // it. For a rest of (1, 0, 0) and a normal of (-0.707, 0, 0.707), s is -0.714 and the
        // slide becomes about (0.495, 0, 0.505).
        float s = 1.01f * (N * R);
        const float nd = N * D;
        if (std::fabs(nd) > FLT_EPSILON) {
            // q is the amount at which the slide stands square to the original direction. Taking
            // the smaller correction of the two keeps the character from sliding backwards.
            // Head-on, s is -1.01 and q is -1, so q wins and the slide is zero.
            const float q = (R * D) / nd;
            s = nd < 0.0f ? std::fmax(s, q) : std::fmin(s, q);
        } else {
            N = N - D * nd;
        }
        disp = R - N * s;
        length = disp.length();
        if (length <= FLT_EPSILON) {
            break;
        }
        // A mostly level move that would turn into a nearly vertical slide ends here, so walking
        // into a wall does not carry the character up or down it.
        if (D.y > -0.3f && D.y < 0.5f && std::fabs(disp.y / length) > 0.9f) {
            break;
        }
        // Falling onto a slope in locked mode: the slide is sped up and pushed outwards so that
        // the character leaves the slope instead of hanging on it. With N.y 0.6 the factor is 1.1
        // + 0.9 = 2.
        if (D.y < 0.5f && N.y > 0.0f && disp.y <= 0.0f && mPhysicsMode == ePhysicsModeLocked &&
            heightAboveFloor() >= kFloorSlack) {
            const float k = 1.1f + 1.5f * N.y;
            disp = CVector((disp.x + 0.2f * N.x * N.y) * k, disp.y * k, (disp.z + 0.2f * N.z * N.y) * k);
        }
    }
    // Out of whatever the slides left the shape sunk into (the level alone).
    query->setDefaults();
    // Reached when a slide ended early or all rounds met something. The shape is tested where it
    // stands, without a displacement, and moved out by the depth found.
    query->purpose = 0;
    query->queryActor = this;
    query->ignoreAllActors();
    if (mCapsuleAxis == 3) {
        getCapsule(&a, &b, &r);
        query->setupCapsule(a, b, r);
    } else {
        getCylinder(&a, &b, &r);
        query->setupCylinder(a, b, r);
    }
    if (gPortalSet->collisionDetection(*query) && query->resultCount > 0) {
        const SCollisionResult* last = query->getResult();
        moveBy(last->normal * last->depth);
    }
}

// ---- Motor drive -------------------------------------------------------------------------------

void CCharacter::updateBodyForDisp(CVector& disp) {
    if (!mBody) {
        return;
    }
    // A sleeping body would ignore the motor.
    BodyEnable(mBody);
    BodyInputNextFrame(mBody);
    const float k = gPhysics->getImpulseScalar2();
    // The support's velocity is added once and then cleared, so it has to be supplied again for
    // each step.
    const CVector T = disp * k + mSupportVelocity;
    mSupportVelocity = CVector(0.0f, 0.0f, 0.0f);
    setMotorVelocities(mLinearMotor, JointSetLMotorParam, T.x, T.y, T.z);

    const float* b = BodyGetLinearVel(mBody);
    const float t2 = T.lengthSq();
    // The larger of the body's horizontal speed and the target speed. A body at rest with target 1
    // gives 1, raised to 4 below so that there is enough force to start; with no target and no
    // motion it stays 0.
    float speed = std::sqrt(std::fmax(b[0] * b[0] + b[2] * b[2], t2));
    if (t2 > 0.0f && speed < 4.0f) {
        speed = 4.0f;
    }
    // The first hero's force grows with speed; every other character gets a fixed amount.
    const float F = gHeroList[0] == this ? gCharacterForceScale * speed / k
                                         : 5.0f / CPhysics::convertLbsToMass(kCharacterPounds) / k;
    float Fy;
    // With no vertical target the motor leaves height to gravity and contacts. It brakes only a
    // rise of more than 1 relative to the support: rising at 3 while standing still gives 2 * 3 /
    // k, while walking a quarter of that.
    if (std::fabs(T.y) <= kDropTolerance) {
        float u = b[1] - T.y;
        if (restsOnRestableActor()) {
            u -= restingOnActor->getInertialVelocity().y;
        }
        if (u > 1.0f) {
            Fy = (T.x == 0.0f && T.z == 0.0f ? 2.0f : 0.5f) * u / k;
        } else {
            Fy = 0.0f;
        }
    } else {
        Fy = F;
    }
    JointSetLMotorParam(mLinearMotor, eParamFMax, F);
    JointSetLMotorParam(mLinearMotor, 0x100 + eParamFMax, Fy);
    JointSetLMotorParam(mLinearMotor, 0x200 + eParamFMax, F);
    for (int axis = 0; axis < 3; ++axis) {
        JointSetLMotorParam(mLinearMotor, 0x100 * axis + eParamLoStop, -kInfinity);
        JointSetLMotorParam(mLinearMotor, 0x100 * axis + eParamHiStop, kInfinity);
        JointSetLMotorParam(mLinearMotor, 0x100 * axis + eParamCFM, 0.0f);
    }
    // Starts the body's sleep countdown afresh so that it stays awake while driven.
    BodySetAutoDisableTimerToMax(mBody);
}

void CCharacter::updateBodyForDisp(CVector& disp, float) {
    // Stores the displacement in world space; handleCollisionDetection adds it to the body-space
    // one and makes the move.
    mWorldDisplacement = disp;
}

void CCharacter::updateBodyForRotation(CQuat& rot, float) {
    CVector v(rot.x, rot.y, rot.z);
    const float l = v.length();
    if (!mBody || l == 0.0f) {
        return;
    }
    const float angle = wrapPi(2.0f * std::atan2(l, rot.w));
    // The same calculation as headingOfRotation, but it replaces the pending turn instead of
    // adding to it. With no body or no rotation the pending turn is kept.
    mDeltaHeading = (v.y / l) * angle;
}

// Spends the pending turn: locked or bodiless characters are rotated on the spot, the others
// through the angular motor. It is zeroed once used, so a turn is not applied twice.
void CCharacter::applyDeltaHeading() {
    if (mExtraDeltaHeading != 0.0f) {
        mDeltaHeading += mExtraDeltaHeading;
        mExtraDeltaHeading = 0.0f;
    }
    if (mPhysicsMode == ePhysicsModeLocked || !mBody) {
        if (mDeltaHeading != 0.0f) {
            const CEulerAngles turned(orient.pitch, orient.heading + mDeltaHeading, orient.bank);
            setPosEulerAngles(nullptr, &turned);
            mDeltaHeading = 0.0f;
        }
        return;
    }
    if (!mAngularMotor) {
        return;
    }
    // Adds to the motor's present speed, so several turns before a physics step add up. setPos
    // with a matrix sets it back to zero.
    const float current = JointGetAMotorParam(mAngularMotor, eParamVel);
    JointSetAMotorParam(mAngularMotor, eParamVel, current + mDeltaHeading * gPhysics->getImpulseScalar2());
    JointSetAMotorParam(mAngularMotor, 0x100 + eParamVel, 0.0f);
    JointSetAMotorParam(mAngularMotor, 0x200 + eParamVel, 0.0f);
    JointSetAMotorParam(mAngularMotor, eParamFMax, 10000.0f);
    // The tilting axes get no motor force; their stops at zero, set below, hold them.
    JointSetAMotorParam(mAngularMotor, 0x100 + eParamFMax, 0.0f);
    JointSetAMotorParam(mAngularMotor, 0x200 + eParamFMax, 0.0f);
    for (int axis = 0; axis < 3; ++axis) {
        JointSetAMotorParam(mAngularMotor, 0x100 * axis + eParamCFM, 0.0f);
    }
    JointSetAMotorParam(mAngularMotor, eParamLoStop, -kInfinity);
    JointSetAMotorParam(mAngularMotor, eParamHiStop, kInfinity);
    for (int axis = 1; axis <= 2; ++axis) {
        JointSetAMotorParam(mAngularMotor, 0x100 * axis + eParamLoStop, 0.0f);
        JointSetAMotorParam(mAngularMotor, 0x100 * axis + eParamHiStop, 0.0f);
    }
    mDeltaHeading = 0.0f;
}

// ---- Character against character ---------------------------------------------------------------

bool CCharacter::shouldCollideWithCharacter(CCharacter* other) {
    // The answer is the same whichever of the two asks: both switches and both overlap lists are
    // looked at.
    if (!other || mCharCollisionDisabled || other->mCharCollisionDisabled) {
        return false;
    }
    for (int i = 0; i < mOverlappingCount; ++i) {
        if (mOverlapping[i] == other) {
            return false;
        }
    }
    for (int i = 0; i < other->mOverlappingCount; ++i) {
        if (other->mOverlapping[i] == this) {
            return false;
        }
    }
    return true;
}

// A rough upright test with one unit of margin each way. Two characters of radius 1 have a reach
// of 3, so they intersect at 2.5 apart if neither stands more than the other's height plus 1 above
// it. Dead state 2 is left out.
bool CCharacter::isIntersectingCharacter(CCharacter* other) {
    if (!other || other == this || getDeadState() == 2 || other->getDeadState() == 2) {
        return false;
    }
    if (other->pos.y - pos.y > getCapsuleHeight() + 1.0f || pos.y - other->pos.y > other->getCapsuleHeight() + 1.0f) {
        return false;
    }
    const float dx = other->pos.x - pos.x;
    const float dz = other->pos.z - pos.z;
    const float reach = getCapsuleRadius() + other->getCapsuleRadius() + 1.0f;
    return dx * dx + dz * dz <= reach * reach;
}

// Switching collision off clears the overlap list. Switching it on fills the list with the
// characters standing inside this one, and shouldCollideWithCharacter lets those pairs pass, so
// they can walk apart instead of being stuck.
void CCharacter::disableCharacterCollision(bool off) {
    if (off) {
        mCharCollisionDisabled = true;
        mOverlappingCount = 0;
        return;
    }
    // handleCollisionDetection calls this on each run; without this test the list would be rebuilt
    // every time and characters could always walk into each other.
    if (!mCharCollisionDisabled) {
        return;
    }
    mCharCollisionDisabled = false;
    mOverlappingCount = 0;
    const int count = getCharacterCount();
    for (int i = 0; i < count && i < 24; ++i) {
        CActor* a = getCharacter(i);
        if (!a) {
            break;
        }
        auto* other = static_cast<CCharacter*>(CEntity::cast(a, registryEntry.nameHash));
        if (!other || other == this || !isIntersectingCharacter(other)) {
            continue;
        }
        bool listed = false;
        for (int k = 0; k < mOverlappingCount; ++k) {
            listed = listed || mOverlapping[k] == other;
        }
        if (listed) {
            continue;
        }
        // When the list is full the remaining characters are reported and left out, which means
        // they collide at once.
        if (mOverlappingCount >= kMaxOverlapping) {
            debugTextFunc(DEBUG_CHANNEL_CHARACTER, "CCharacter::disableCharacterCollision",
                          "CHARACTER: **WARNING** Too many actors in temporary ignore collision list for "
                          "character '%s'.\n",
                          name);
            continue;
        }
        mOverlapping[mOverlappingCount++] = other;
    }
}
