// The floating vehicle (see boat.h).
#include "engine/objects/physobj/boat.h"

#include "engine/actors/level_actors.h"
#include "engine/console/logical_controls.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/level/water.h"
#include "engine/objects/physobj/damped_spring.h"
#include "engine/physics/body.h"
#include "engine/physics/joint.h"
#include "engine/physics/joint_types.h"
#include "engine/physics/mass.h"
#include "engine/physics/physics.h"
#include "engine/render/model.h"
#include "engine/scene/display_list.h"
#include "engine/scene/scene_classes.h"

#include <cmath>
#include <cstddef>
#include <new>

namespace {

ProfileTag ourProcessTag("CBoat_process");

// The hull takes a third of weightLBS and the six points share the rest. At the default 320 pounds
// that is about 106.7 for the hull and 213.3 for the points, or 35.6 each.
constexpr float kHullShare = 0.33333334f;
constexpr float kContactShare = 0.16666667f; // of the contacts' weight, per contact
// Only shapes the inertia of a point's sphere mass; the points have no geom that could touch
// anything.
constexpr float kContactRadius = 1.0f;
constexpr unsigned long kHullCategoryBits = 0x40000;
constexpr unsigned long kHullCollideBits = 0x410c7;

// The water spring: carries its own mass at gravity, settles within a foot, pushes no harder
// beyond a foot and a half.
constexpr float kSpringAccel = 32.0f;
// A ratio below 1 is underdamped, so a disturbed point bobs before it comes to rest.
constexpr float kSpringDampingRatio = 0.5f;
constexpr float kSpringTravel = 1.0f;
constexpr float kSpringLimit = 1.5f;
// Multiplied by mass and by speed, so the drag force grows with the square of the speed. The spin
// drag below grows only linearly.
constexpr float kWaterDrag = 0.01f;
constexpr float kWaterSpinDrag = 0.125f;

// Multiplied by the hull's yaw inertia, so that a heavy and a light hull answer the same control
// with a similar turn.
constexpr float kSteerTorque = 3.0f;
constexpr float kSideSlipDamping = 10.0f;
constexpr float kDamagePushScale = 0.03125f;

// Logical controls the boat reads.
constexpr int kControlCharacterTurn = 19;
constexpr int kControlCharacterZ = 21;

} // namespace

int CBoat::fileVersion = 1;
// Shared by all boats, so a change affects each of them at its next process.
float CBoat::throttleScale = 5.0f;

// ---- Buoyancy points -------------------------------------------------------------------------

SBoatContact::~SBoatContact() {
    // Body and joint are separate allocations, and destroying one does not free the other, so both
    // are released here.
    if (body) {
        BodyDestroy(body);
        body = nullptr;
    }
    if (joint) {
        JointDestroy(joint);
        joint = nullptr;
    }
}

bool SBoatContact::setup(const CVector& P, const CMatrix& M, dxBody* hull, float weightLbs, String&, CStrList&) {
    // An existing body means the point is already built, and the new pose and weight are then
    // ignored.
    if (body) {
        return true;
    }
    weight = weightLbs;
    body = BodyCreate(gPhysics->mWorld);
    Mass mass;
    MassSetSphereTotal(&mass, CPhysics::convertLbsToMass(weight * kContactShare), kContactRadius);
    BodySetMass(body, &mass);
    // Only the hull falls: the points carry it on the water.
    BodySetGravityScale(body, 0.0f);
    // The body's centre is put exactly on the joint's anchor. The point therefore stays at its
    // place on the hull while it turns freely, and its lift reaches the hull as a force at that
    // place.
    const CVector at = P + M.xformB2I(offset);
    BodySetPosition(body, at.x, at.y, at.z);
    float R[12];
    matrixToRotation(M, R);
    BodySetRotation(body, R);
    joint = JointCreateBall(gPhysics->mWorld, nullptr);
    if (!joint) {
        return false;
    }
    // The joint has to be attached before its anchor is set, because the anchor is stored relative
    // to the attached bodies.
    JointAttach(joint, hull, body);
    JointSetBallAnchor(joint, at.x, at.y, at.z);
    BodyEnable(body);
    // The body keeps this address, so a contact must stay where it is in memory for as long as its
    // body lives. That is also why copying is deleted.
    BodySetNotifyContext(body, this);
    BodySetDerivativeCallback(body, &SBoatContact::derivativeCallback);
    return true;
}

// Both results are cleared first, so each early return means no force and no torque.
void SBoatContact::applyBuoyancy(const CVector& position, CVector& force, CVector& torque) const {
    force = CVector(0.0f, 0.0f, 0.0f);
    torque = CVector(0.0f, 0.0f, 0.0f);
    float surface = 0.0f;
    if (!gWater.getHeight(position, &surface)) {
        return;
    }
    // Positive below the surface. A point exactly at the surface counts as dry.
    const float depth = surface - position.y;
    if (depth <= 0.0f) {
        return;
    }
    const float m = body ? BodyGetMassValue(body) : 0.0f;
    const float* lv = body ? BodyGetLinearVel(body) : nullptr;
    const float* av = body ? BodyGetAngularVel(body) : nullptr;
    const CVector v = lv ? CVector(lv[0], lv[1], lv[2]) : CVector(0.0f, 0.0f, 0.0f);
    const CVector w = av ? CVector(av[0], av[1], av[2]) : CVector(0.0f, 0.0f, 0.0f);
    CSpring spring;
    // Calibrating with the body's own mass gives light and heavy points the same motion on the
    // water.
    spring.calibrate(m, kSpringAccel, kSpringDampingRatio, kSpringTravel);
    spring.limit = kSpringLimit;
    const float lift = spring.calculateForce(depth, v.y);
    // With mass 1 and a velocity of (3, 0, 4) the speed is 5 and the factor is -0.05, which makes
    // a force of (-0.15, lift, -0.2). The vertical part is left out because the spring already
    // takes v.y for its damping.
    const float drag = -kWaterDrag * m * std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    force = CVector(drag * v.x, lift, drag * v.z);
    const float spin = -kWaterSpinDrag * m;
    torque = CVector(spin * w.x, spin * w.y, spin * w.z);
}

void SBoatContact::derivativeCallback(void* context, float* force, float* torque, float dt) {
    const SBoatContact* contact = static_cast<const SBoatContact*>(context);
    if (!contact || !force || !torque || dt == 0.0f || !contact->body) {
        return;
    }
    // The depth is taken from the body's position at the time of the call, so the lift follows the
    // point as it moves. The results replace what the force and torque arrays held.
    const float* p = BodyGetPosition(contact->body);
    CVector f;
    CVector t;
    contact->applyBuoyancy(CVector(p[0], p[1], p[2]), f, t);
    force[0] = f.x;
    force[1] = f.y;
    force[2] = f.z;
    torque[0] = t.x;
    torque[1] = t.y;
    torque[2] = t.z;
}

// ---- The boat --------------------------------------------------------------------------------

CBoat::CBoat() : weightLBS(320.0f), waterLine(1.0f) {
    modelInstance.setModelName("veh_tugBoat.smf");
}

// The contacts go first (their destructors), then the model, then the vehicle's body.
CBoat::~CBoat() = default;

CEntity* CBoat::CreateFunc() {
    return new (std::nothrow) CBoat;
}

void CBoat::breakIt(CVector) {}

// Needs a cached model, which is why setup caches it before calling this.
void CBoat::setMyBoundingBox() {
    const int part = modelInstance.findPartByName("body");
    if (part < 0) {
        GTFO("%s - model %s doesn't have a part 'body'", getName(), modelInstance.getModelName());
    }
    setBoundingBox(modelInstance.getModelPtr()->getPartBoundingBox(part));
}

bool CBoat::setup(String& error, CStrList& warnings) {
    if (!CVehicle::setup(error, warnings) || !modelInstance.cache(error, warnings, true)) {
        return false;
    }
    setMyBoundingBox();
    actorFlags |= kActorFlag_Collidable;
    // The hull is built once. A later setup refreshes the model and the box but keeps the bodies
    // and joints.
    if (!body && !buildHull(error, warnings)) {
        return false;
    }
    // Set last, so that a boat whose hull could not be built does not get the draw flag here.
    actorFlags |= kActorFlag_Draws;
    return true;
}

bool CBoat::buildHull(String& error, CStrList& warnings) {
    const float hullWeight = weightLBS * kHullShare;
    const float m = CPhysics::convertLbsToMass(hullWeight);
    // The diagonal of the box sets how far the centre of mass is lowered. A box of 6 by 4 by 12
    // has a diagonal of 14, so the mass moves down by 7, well below the bottom of the box at 2
    // under its middle.
    const CVector extent = boundingBox.size();
    Mass mass;
    MassSetBoxTotal(&mass, m, extent.x, extent.y, extent.z);
    // A low centre of mass keeps the hull upright.
    MassTranslate(&mass, 0.0f, -0.5f * extent.length(), 0.0f);
    body = BodyCreate(gPhysics->mWorld);
    BodySetMass(body, &mass);
    BodySetNotifyContext(body, this);
    BodySetNotifyMovedCallback(body, &CVehicle::bodyMovedCallback);
    cogOffset = CVector(0.0f, 0.0f, 0.0f);
    char message[kGeomMessageSize] = {};
    // Without a body the container leaves the hull's mass alone.
    if (!geomContainer.setup(&modelInstance, nullptr, m, EGeomType::eGeomModelParts, boundingBox, kHullCategoryBits,
                             kHullCollideBits, &cogOffset, message)) {
        error = message;
        return false;
    }
    geomContainer.setActor(this);
    geomContainer.setBody(body);
    // The body is placed before the contacts are made, because their joints tie them to the hull
    // where it stands at that moment.
    placeBody(pos, bodyMatrix);
    const CVector h = extent * 0.5f;
    // For a box whose bottom is at -2 and a waterLine of 1, the points lie at -1 in the boat's
    // frame.
    const float y = waterLine + boundingBox.min.y;
    const CVector& c = cogOffset;
    const CVector offsets[kContactCount] = {
        CVector(c.x - h.x, y, c.z + h.z), CVector(c.x + h.x, y, c.z + h.z), CVector(c.x - h.x, y, c.z),
        CVector(c.x + h.x, y, c.z),       CVector(c.x - h.x, y, c.z - h.z), CVector(c.x + h.x, y, c.z - h.z),
    };
    for (int i = 0; i < kContactCount; ++i) {
        contacts[i].offset = offsets[i];
        if (!contacts[i].setup(pos, bodyMatrix, body, weightLBS - hullWeight, error, warnings)) {
            return false;
        }
    }
    wake();
    return true;
}

void CBoat::process(float) {
    ProfileScope scope(ourProcessTag);
    float steer = 0.0f;
    float thrust = 0.0f;
    // Without a local player both controls stay zero, but the damping further down still runs, so
    // an empty boat comes to rest.
    if (localPlayerIndex >= 0 && gGameBase) {
        if (const SControlInstance* controls = getControlInstance(localPlayerIndex)) {
            steer = controls->getControlState(kControlCharacterTurn);
            thrust = controls->getControlState(kControlCharacterZ);
        }
    }
    if (!body) {
        return;
    }
    const CMatrix& M = bodyMatrix;
    // The propeller sits at the bottom of the stern and pushes only under water.
    const CVector stern = pos + M.xformB2I(CVector(0.0f, boundingBox.min.y, boundingBox.min.z));
    float surface = 0.0f;
    if (gWater.getHeight(stern, &surface) && surface >= stern.y) {
        // The reading is negated: -1 at a throttleScale of 5 gives a push of 5 along the positive
        // z axis, away from the stern. The push is not scaled by mass, so a heavier boat gains
        // speed more slowly.
        const CVector push = M.getBodyZAxisInInertialSpace() * (throttleScale * -thrust);
        BodyAddExternalForce(body, push.x, push.y, push.z);
    }
    Mass mass;
    BodyGetMass(body, &mass);
    const float* w = BodyGetAngularVel(body);
    // The length of the inertia's diagonal serves as one damping factor for the three axes;
    // elements 0, 5 and 10 are that diagonal in rows of four floats.
    const float spin = -std::sqrt(mass.I[0] * mass.I[0] + mass.I[5] * mass.I[5] + mass.I[10] * mass.I[10]);
    BodyAddExternalTorque(body, spin * w[0], spin * w[1], spin * w[2]);
    // Steering turns about the world's vertical axis, however far the hull is pitched or rolled.
    // It works even when the stern is dry.
    BodyAddExternalTorque(body, 0.0f, kSteerTorque * steer * mass.I[5], 0.0f);
    const CVector right = M.getBodyXAxisInInertialSpace();
    const float* v = BodyGetLinearVel(body);
    // Only the part of the velocity along the boat's right axis is damped, so it resists drifting
    // sideways but glides freely forwards and backwards.
    const float slip = v[0] * right.x + v[1] * right.y + v[2] * right.z;
    const CVector damp = right * (-kSideSlipDamping * mass.mass * slip);
    BodyAddExternalForce(body, damp.x, damp.y, damp.z);
}

bool CBoat::getHurt(SDamageInfo& damage) {
    // One attack may report several hits; only the first pushes the boat, and the repeats return
    // false.
    if (damage.attackId == lastAttackId) {
        return false;
    }
    lastAttackId = damage.attackId;
    if (!body) {
        return true;
    }
    // The hull has to be awake before the force is added, because a sleeping body is not
    // integrated.
    wake();
    const CVector& v = damage.collision.otherVelocity;
    // At the default 320 pounds the weight and the scale make 10, which is then multiplied by the
    // physics' impulse scalar.
    const float k = weightLBS * kDamagePushScale * gPhysics->getImpulseScalar();
    BodyAddForce(body, v.x * k, v.y * k, v.z * k);
    return true;
}

void CBoat::addToDisplayList(CDisplayList& list) {
    instance(list);
    const SModelRenderOptions options;
    modelInstance.addToDisplayList(list, options);
    list.instanceRestore();
}

ENTITY_CLASS_RECORD(CBoat, CVehicle, &CBoat::CreateFunc, &CBoat::fileVersion, 1, int(sizeof(CBoat)));

void CBoat::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    CEntityClassType& c = registryEntry;
    c.add(P::eDataModelInstance, "Model", "modelInstance", ENTITY_MEMBER_OFFSET(CBoat, modelInstance), true,
          int(sizeof(CModelInstance)));
    c.add(P::eDataFloat, "weightLBS", "weightLBS", ENTITY_MEMBER_OFFSET(CBoat, weightLBS), true, 4);
    c.add(P::eDataFloat, "waterLine", "waterLine", ENTITY_MEMBER_OFFSET(CBoat, waterLine), true, 4);
}
