// The box actor (see box_actor.h): set-up, the per-frame step, forces, contacts, queries, damage,
// mobility and saved state. Its joints and script natives are in box_actor_joints.cpp.
#include "engine/objects/physobj/box_actor.h"

#include "engine/collision/collide_main.h"
#include "engine/files/stream/stream.h"
#include "engine/files/text/value_text.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/water.h"
#include "engine/media/effects/particle_fx.h"
#include "engine/objects/physobj/damped_spring.h"
#include "engine/objects/physobj/physics_switches.h"
#include "engine/physics/body.h"
#include "engine/physics/contact_joint.h"
#include "engine/physics/contact_process.h"
#include "engine/physics/geom_container.h"
#include "engine/physics/joint.h"
#include "engine/physics/mass.h"
#include "engine/physics/physics.h"
#include "engine/render/model.h"
#include "engine/scene/display_list.h"
#include "engine/scene/scene_classes.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

ProfileTag profileTag_CBoxActor_process("CBoxActor_process");
ProfileTag profileTag_CBoxActor_render("CBoxActor_render");
ProfileTag profileTag_CBoxActor_collideWithMe("CBoxActor_collideWithMe");

constexpr float kImpactSpeedSq = 25.0f; // 5 ft/s
// Seconds that must pass after one impact effect before the next may start, so that a resting or
// bouncing box does not retrigger it at each contact.
constexpr float kEffectQuietTime = 0.25f;
// Seconds of rolling needed to start the tumble sound. It is also the timer's ceiling, which
// bounds how long the sound outlasts the rolling.
constexpr float kTumbleFull = 0.25f;
// In radians per second, about 30 degrees per second.
constexpr float kRollRateThreshold = 0.5235988f;
// A box below this height is taken to have left the level, and simUpdate stops simulating it.
constexpr float kFallOutY = -1000.0f;

CVector bodyVector(const float* v) {
    return CVector(v[0], v[1], v[2]);
}

CVector bodyPosition(dxBody* b) {
    return bodyVector(BodyGetPosition(b));
}

void setBodyRotation(dxBody* b, const CMatrix& m) {
    float R[12];
    matrixToRotation(m, R);
    BodySetRotation(b, R);
}

// The velocity of a body's material at a world point; zero without a body.
CVector pointVelocity(dxBody* b, const CVector& p) {
    if (!b) {
        return CVector(0.0f, 0.0f, 0.0f);
    }
    float v[3];
    BodyGetPointVel(b, p.x, p.y, p.z, v);
    return bodyVector(v);
}

} // namespace

int CBoxActor::fileVersion = 59;
int CBoxActor::CRPC_warpTo::propertyIndex = -1;

// ---- Remote warp ----------------------------------------------------------------------------

void CBoxActor::CRPC_warpTo::unpack_exec_local(void* data) {
    std::memcpy(payload, data, kPayloadBytes);
    // A pose that fails the check is dropped before it touches the actor, which stays where it
    // was. In the payload the position comes first, then the nine matrix elements.
    if (!isSoundPose(payload)) {
        return;
    }
    const CVector p(payload[0], payload[1], payload[2]);
    const CMatrix m(payload[3], payload[4], payload[5], payload[6], payload[7], payload[8], payload[9], payload[10],
                    payload[11]);
    CReplicationLock lock; // the teleport is not sent again
    owner->warpTo(p, m);
}

// ---- Construction -----------------------------------------------------------------------------

CBoxActor::CBoxActor()
    : boxWarpCall(this), isMobile(1), isHeavy(0), castShadows(0), nonImpactTimer(0.0f), tumbleTimer(0.0f),
      contactCount(0), joints{}, body(nullptr), geoms(nullptr), simMaterial(0), activeFlag(1), carrier(nullptr),
      weightLBS(32.0f), groundType(0), geomType(int(EGeomType::eGeomBox)), anchorType(0), bAnchorPos(0.0f, 0.0f, 0.0f),
      cogOffset(0.0f, 0.0f, 0.0f), buoyData{0, 0, 0.0f}, anchorCreated(0), obsType(0), odeCollideFlags(0x50d7),
      pendingImpulse(0.0f, 0.0f, 0.0f), pendingAngularImpulse(0.0f, 0.0f, 0.0f) {
    modelInstance.setModelName("placeholder.smf");
    anchorJointData.constructor();
    timeFactor.setObjType(eTimeFactorObjectType2);
}

CBoxActor::~CBoxActor() {
    // Joints, body and geoms are raw pointers owned by the actor, and freeMemory is the one place
    // that releases them.
    freeMemory();
}

CEntity* CBoxActor::CreateFunc() {
    return new CBoxActor;
}

// ---- Set-up -----------------------------------------------------------------------------------

bool CBoxActor::setup(String& error, CStrList& warnings) {
    // The joint data keeps its own actor pointer, so it is refreshed from the handle at each setup
    // as well as when the property is read.
    anchorJointData.setActor(static_cast<CActor*>(hAnchorActor.get()));
    if (!CActor::setup(error, warnings)) {
        return false;
    }
    if (!modelInstance.cache(error, warnings, true)) {
        return false;
    }
    setMyBoundingBox();
    actorFlags |= kActorFlag_Collidable;
    // A repeated setup starts from nothing: the old joints, body and geoms go before new ones are
    // made, since the pointers are overwritten below.
    freeMemory();
    // The anchor is given in the actor's frame and stored in world space, so it belongs to the
    // pose the actor has now.
    const CVector anchor = pos + bodyMatrix.xformB2I(bAnchorPos);
    anchorJointData.wPos[0] = anchor.x;
    anchorJointData.wPos[1] = anchor.y;
    anchorJointData.wPos[2] = anchor.z;
    const float m = CPhysics::convertLbsToMass(weightLBS);
    body = BodyCreate(gPhysics->mWorld);
    if (!body) {
        GTFO("Out of Memory");
    }
    BodySetActor(body, this);
    geoms = new CGeomContainer;
    if (!geoms) {
        GTFO("CBoxActor::setup (%s) - Out of memory", getName());
    }
    // Type 0 collides with nothing. Other types get the 0x5000 bits whatever the level asked for,
    // so 0x00d7 becomes 0x50d7, which is also the default.
    const unsigned long collide = geomType == 0 ? 0ul : (odeCollideFlags | 0x5000ul);
    char message[kGeomMessageSize];
    message[0] = 0;
    // On failure the body and the container stay with the actor, and the destructor or the next
    // setup frees them.
    if (!geoms->setup(&modelInstance, body, m, EGeomType(geomType), boundingBox, 4, collide, &cogOffset, message)) {
        error = message;
        return false;
    }
    geoms->setActor(this);
    if (geomType == int(EGeomType::eGeomModelParts)) {
        // The parts keep what their names gave them unless the level says otherwise.
        if (simMaterial != 0) {
            geoms->setMaterial(EGeomMaterial(simMaterial));
        }
        if (groundType != 0) {
            geoms->setGroundType(groundType);
        }
    } else {
        geoms->setMaterial(EGeomMaterial(simMaterial));
        geoms->setGroundType(groundType);
    }
    BodySetNotifyContext(body, this);
    // After the simulation moves the body, simUpdate copies its pose back to the actor. The
    // callbacks get this actor as a raw context, so the body and geoms must not outlive it.
    BodySetNotifyMovedCallback(body, [](void* context) { static_cast<CBoxActor*>(context)->simUpdate(); });
    geoms->setNotifyContext(this);
    geoms->setNotifyContactCallback(&CBoxActor::notifyContactFunc);
    BodySetDerivativeCallback(body, &CBoxActor::fetchFM);
    setBodyRotation(body, bodyMatrix);
    // The body's origin is the centre of mass, not the actor's position. This must follow the geom
    // set-up, which takes cogOffset by address.
    const CVector centre = getPhysicalCenter();
    BodySetPosition(body, centre.x, centre.y, centre.z);
    BodySetLinearVel(body, 0.0f, 0.0f, 0.0f);
    BodySetAngularVel(body, 0.0f, 0.0f, 0.0f);
    // The box starts asleep and out of collision; startProcessing enables the geoms.
    BodyDisable(body);
    geoms->disable();
    actorFlags |= kActorFlag_Draws;
    nonImpactTimer = 0.0f;
    tumbleTimer = 0.0f;
    contactCount = 0;
    tumbleSfxInstance = HSoundInstance();
    anchorCreated = 0;
    // A named particle effect that cannot be cached fails the set-up, while a missing sound
    // further down only adds a warning. An empty name is skipped.
    if (!impactPfxFilename.isEmpty() && !CParticleFx::cacheEffect(impactPfxFilename, error, warnings)) {
        return false;
    }
    if (!scrapePfxFilename.isEmpty() && !CParticleFx::cacheEffect(scrapePfxFilename, error, warnings)) {
        return false;
    }
    // The two arrays run in parallel: each cue is loaded from the name at the same index.
    HSound* const cues[] = {&impactSfx, &scrapeSfx, &tumbleSfx};
    const String* const names[] = {&impactSound, &scrapeSound, &tumbleSound};
    for (int i = 0; i < 3; ++i) {
        String cueError;
        if (!cues[i]->cache(*names[i], cueError, warnings, true)) {
            warnings.addf("Can't cache '%s'.  %s", static_cast<const char*>(*names[i]),
                          static_cast<const char*>(cueError));
        }
    }
    return true;
}

void CBoxActor::setMyBoundingBox() {
    if (geomType == 7) {
        const CModel* model = modelInstance.getModelPtr();
        if (!model || model->collisionMeshCount < 1) {
            GTFO("CBoxActor::setMyBoundingBox '%s' - You asked for a collision mesh but didn't give me one", getName());
        }
        // The box is asked for at the index equal to the part count, one past the last ordinary
        // part, which is where the model answers for its collision mesh.
        setBoundingBox(model->getPartBoundingBox(model->getPartCount()));
        return;
    }
    setBoundingBox(modelInstance.getBoundingBox());
}

void CBoxActor::computeAndSetCog() {
    // Changes the offset alone. The body is not moved, so the new value shows the next time a pose
    // is exchanged between actor and body.
    cogOffset = boundingBox.center();
}

void CBoxActor::freeMemory() {
    // The joints go first because they refer to the body. The pointers are cleared, so a second
    // call finds nothing to free.
    for (dxJoint*& j : joints) {
        if (j) {
            JointDestroy(j);
            j = nullptr;
        }
    }
    if (body) {
        BodyDestroy(body);
        body = nullptr;
    }
    delete geoms;
    geoms = nullptr;
    // Lets the next startProcessing create the anchor joint again.
    anchorCreated = 0;
}

// ---- Pose -------------------------------------------------------------------------------------

CVector CBoxActor::getPhysicalCenter() const {
    return pos + bodyMatrix.xformB2I(cogOffset);
}

void CBoxActor::setPos(const CVector* newPos, const CMatrix* matrix) {
    CActor::setPos(newPos, matrix);
    // A null position leaves the body where it is and passes on only the rotation. Velocities are
    // kept, unlike in warpTo.
    if (newPos && body) {
        const CVector c = getPhysicalCenter();
        BodySetPosition(body, c.x, c.y, c.z);
    }
    if (body) {
        setBodyRotation(body, bodyMatrix);
    }
}

// A teleport carries no motion over: velocities are zeroed, the body sleeps and impulses still
// waiting for fetchFM are dropped, so the box does not shoot off from its new place.
void CBoxActor::warpTo(const CVector& newPos, const CMatrix& matrix) {
    CReplicationLock lock;
    CActor::warpTo(newPos, matrix);
    if (body) {
        const CVector c = getPhysicalCenter();
        BodySetPosition(body, c.x, c.y, c.z);
        setBodyRotation(body, bodyMatrix);
        BodySetLinearVel(body, 0.0f, 0.0f, 0.0f);
        BodySetAngularVel(body, 0.0f, 0.0f, 0.0f);
        BodyDisable(body);
    }
    pendingImpulse = CVector(0.0f, 0.0f, 0.0f);
    pendingAngularImpulse = CVector(0.0f, 0.0f, 0.0f);
}

void CBoxActor::simUpdate() {
    if (!body) {
        return;
    }
    const CMatrix m = rotationToMatrix(BodyGetRotation(body));
    // The inverse of getPhysicalCenter. With an offset of (0, 2, 0), no rotation and the body at
    // height 10, the actor's position is at height 8.
    const CVector p = bodyPosition(body) - m.xformB2I(cogOffset);
    // Calls the base version on purpose of direction: the override would write the pose straight
    // back into the body it was just read from.
    CActor::setPos(&p, &m);
    if (p.y < kFallOutY) {
        BodyDisable(body);
        if (geoms) {
            geoms->disable();
        }
    }
}

CVector CBoxActor::getInertialVelocity() {
    return body ? bodyVector(BodyGetLinearVel(body)) : CVector(0.0f, 0.0f, 0.0f);
}

void CBoxActor::setInertialVelocity(const CVector& v) {
    if (!body) {
        return;
    }
    // Any motion wakes the body and its geoms, but setting zero does not, so stopping a sleeping
    // box leaves it asleep.
    if (!(v == CVector(0.0f, 0.0f, 0.0f))) {
        BodyEnable(body);
        if (geoms) {
            geoms->enable();
        }
    }
    BodySetLinearVel(body, v.x, v.y, v.z);
}

void CBoxActor::addVelocity(const CVector& dv) {
    setInertialVelocity(getInertialVelocity() + dv);
}

dxBody* CBoxActor::getODEBody(CVector*) {
    return body;
}

CVector CBoxActor::getBodyCog() {
    return cogOffset;
}

void* CBoxActor::getModelInstancePtr() {
    return &modelInstance;
}

// ---- Per frame --------------------------------------------------------------------------------

void CBoxActor::computeSelfDamping(CVector& torque, CVector& force) {
    torque = CVector(0.0f, 0.0f, 0.0f);
    force = CVector(0.0f, 0.0f, 0.0f);
    if (!body) {
        return;
    }
    Mass mass;
    BodyGetMass(body, &mass);
    const CMatrix R = rotationToMatrix(BodyGetRotation(body));
    // The mass keeps its inertia in rows of four floats, so elements 3, 7 and 11 are padding and
    // are skipped.
    const CMatrix I(mass.I[0], mass.I[1], mass.I[2], mass.I[4], mass.I[5], mass.I[6], mass.I[8], mass.I[9], mass.I[10]);
    const CVector w = bodyVector(BodyGetAngularVel(body));
    // L = R I Rᵀ ω
    const CVector L = R.xformB2I(I.xformB2I(R.xformI2B(w)));
    const float lambda = L.length();
    if (lambda > 0.0f) {
        // The torque opposes the angular momentum with the larger of a linear and a quadratic
        // term. They meet at 25, where both give 6.25; at 100 the quadratic one wins with 100
        // against 25. The test above keeps the division away from zero.
        const float size = std::fmax(0.25f * lambda, 0.01f * lambda * lambda);
        torque = L * (-size / lambda);
    }
    // Opposes the velocity with a quarter of the mass per unit of speed, so by itself it slows
    // light and heavy boxes at the same rate.
    force = bodyVector(BodyGetLinearVel(body)) * (-0.25f * CPhysics::convertLbsToMass(weightLBS));
}

void CBoxActor::process(float) {
    ProfileScope profile(profileTag_CBoxActor_process);
    if (!body) {
        return;
    }
    BodySetTimeFactor(body, timeFactor.getTimeFactor());
    // Types 2 to 5 and anchored boxes get the extra damping; the others depend on contacts to lose
    // their motion.
    const bool damped = geomType == 2 || geomType == 3 || geomType == 4 || geomType == 5 || anchorType != 0;
    if (damped && BodyIsEnabled(body)) {
        CVector torque, force;
        computeSelfDamping(torque, force);
        BodyAddDampeningTorque(body, torque.x, torque.y, torque.z);
        BodyAddDampeningForce(body, force.x, force.y, force.z);
    }
    const float dt = timeFactor.getDt();
    // The contact count holds what notifyContactFunc has gathered since the last process. Without
    // a contact the box cannot be rolling, so the timer runs down.
    if (contactCount == 0) {
        tumbleTimer -= dt;
    } else if (tumbleSfx && (geomType == 2 || geomType == 3 || geomType == 4)) {
        const CVector w = bodyMatrix.xformI2B(bodyVector(BodyGetAngularVel(body)));
        // The spin is taken in the box's own axes: type 4 counts only y, type 3 only z, and type 2
        // the sum of the three. The sign shows the direction, so the test below checks both sides
        // of zero.
        const float roll = geomType == 4 ? w.y : geomType == 3 ? w.z : w.x + w.y + w.z;
        if (roll > -kRollRateThreshold && roll < kRollRateThreshold) {
            tumbleTimer -= dt;
        } else if (tumbleTimer < 0.0f) {
            tumbleTimer = dt;
        } else {
            tumbleTimer += dt;
        }
    }
    // The sound starts at a quarter of a second and stops only at zero, so short breaks in the
    // rolling do not cut it. With frames of 0.05 seconds it takes about five rolling frames to
    // start and five quiet ones to stop.
    if (tumbleSfxInstance.isActive() && tumbleTimer <= 0.0f) {
        tumbleSfxInstance.stop(false);
    } else if (tumbleTimer >= kTumbleFull) {
        tumbleTimer = kTumbleFull;
        if (!tumbleSfxInstance.isActive()) {
            tumbleSfxInstance = tumbleSfx.start(pos, this, nullptr, 0);
        } else {
            tumbleSfxInstance.setPosition(pos);
        }
    }
    // Cleared only after the tumble logic has used it, so that the next frame counts its own
    // contacts.
    contactCount = 0;
    nonImpactTimer += dt;
}

void CBoxActor::startProcessing() {
    CActor::startProcessing();
    // The anchor joint waits until processing starts. The flag prevents a second joint, and
    // freeMemory resets it.
    if (anchorType != 0 && anchorCreated == 0) {
        createAnchorJoint();
    }
    if (geoms) {
        geoms->enable();
    }
    debugPrintf("CBoxActor %s started to process\n", getName());
    // The actor at the other end of the anchor is started too, so that a joined pair moves
    // together.
    if (CActor* other = anchorJointData.getActor()) {
        other->startProcessing();
    }
}

void CBoxActor::stopProcessing(EStopProcessingReason reason) {
    CActor::stopProcessing(reason);
    if (geoms) {
        geoms->disable();
    }
    if (body) {
        BodyDisable(body);
    }
    // No process will run the tumble timer down from here, so a sound still playing has to be
    // stopped now.
    tumbleSfxInstance.stop(false);
}

// ---- Forces -----------------------------------------------------------------------------------

void CBoxActor::fetchFM(void* context, float* force, float* torque, float dt) {
    if (!context || !force) {
        return;
    }
    auto* self = static_cast<CBoxActor*>(context);
    CVector f(0.0f, 0.0f, 0.0f);
    CVector t(0.0f, 0.0f, 0.0f);
    if (self->buoyData.enabled) {
        self->calculateBuoyantFM(f, t);
    }
    if (dt > 0.0f) {
        // Dividing by the step gives a force that adds up to the impulse: 10 over a step of 0.02
        // is a force of 500, and 500 times 0.02 is 10 again.
        f += self->pendingImpulse / dt;
        t += self->pendingAngularImpulse / dt;
    }
    // Cleared so that an impulse is spent once and does not push again at the next step.
    self->pendingImpulse = CVector(0.0f, 0.0f, 0.0f);
    self->pendingAngularImpulse = CVector(0.0f, 0.0f, 0.0f);
    force[0] = f.x;
    force[1] = f.y;
    force[2] = f.z;
    if (torque) {
        torque[0] = t.x;
        torque[1] = t.y;
        torque[2] = t.z;
    }
}

void CBoxActor::calculateBuoyantFM(CVector& force, CVector& torque) {
    force = CVector(0.0f, 0.0f, 0.0f);
    torque = CVector(0.0f, 0.0f, 0.0f);
    if (!buoyData.enabled || !body) {
        return;
    }
    float h;
    if (!gWater.getHeight(getPhysicalCenter(), &h)) {
        return;
    }
    const CMatrix& R = bodyMatrix;
    // The waterline is measured up from the centre of mass, and its depth below the surface
    // decides whether the box is lifted at all.
    const CVector waterCog = cogOffset + CVector(0.0f, buoyData.waterline, 0.0f);
    const CVector p = pos + R.xformB2I(waterCog);
    const float depth = h - p.y;
    if (depth <= 0.0f) {
        return;
    }
    const float M = BodyGetMassValue(body);
    CSpring spring;
    // The same calibration as a boat's buoyancy points, here with the whole mass on one spring.
    spring.calibrate(M, 32.0f, 0.5f, 1.0f);
    spring.limit = 1.5f;
    const CVector v = bodyVector(BodyGetLinearVel(body));
    const CVector w = bodyVector(BodyGetAngularVel(body));
    const float speed = v.length();
    // Quadratic drag against the motion. Only its x and z parts are used, because the spring damps
    // the vertical motion.
    const CVector drag = speed > 0.0f ? v * (-0.01f * M * speed) : CVector(0.0f, 0.0f, 0.0f);
    force = CVector(drag.x, spring.calculateForce(depth, v.y), drag.z);
    const CVector s = boundingBox.max - boundingBox.min;
    // The spin drag grows with the square of the box's diagonal. A box of 2 by 1 by 2 has 9 for
    // that square, which gives 1.125 times the mass.
    torque = w * (-0.125f * M * s.lengthSq());
    if (buoyData.side != 1) {
        return;
    }
    // Four corners are sampled, so each gets a quarter of the mass. They add torque only; the lift
    // itself has already been set by the central spring.
    spring.calibrate(0.25f * M, 32.0f, 0.5f, 1.0f);
    const bool upsideDown = R.getBodyYAxisInInertialSpace().y < 0.0f;
    static const int kCorners[4] = {2, 3, 6, 7};
    for (int k : kCorners) {
        const CVector c = boundingBox.corner(k);
        // The corner supplies x and z, while the height comes from the waterline, so the four
        // samples lie in one plane of the box and measure its tilt against the water.
        const CVector r = R.xformB2I(CVector(c.x + cogOffset.x, waterCog.y, c.z + cogOffset.z));
        const CVector sample = pos + r;
        float hk;
        if (!gWater.getHeight(sample, &hk)) {
            // A corner beyond the edge of the water uses the height at the centre rather than
            // losing its share.
            hk = h;
        }
        const float dk = hk - sample.y;
        if (dk <= 0.0f) {
            continue;
        }
        // The corner's own velocity, spin included, so that each spring damps the rocking at its
        // corner.
        const CVector pv = v + w.crossProduct(r);
        const float fk = spring.calculateForce(dk, pv.y);
        // Under an overturned box the lift counts with its sign reversed. The torque that would
        // hold it flat on its back then tips it further, until it comes upright again.
        torque += r.crossProduct(CVector(0.0f, upsideDown ? -fk : fk, 0.0f));
    }
}

void CBoxActor::receiveImpulseForce(const CVector& J, const CVector* at) {
    if (!isMobile || !body) {
        return;
    }
    // The impulse is only stored here and is applied by fetchFM at the next step, so several in
    // one frame add up.
    pendingImpulse += J;
    if (at) {
        const CVector centre = pos + bodyMatrix.xformB2I(getBodyCog());
        // The lever arm crossed with the impulse. A hit 2 to the x side of the centre with an
        // impulse of (0, 0, 3) gives (0, -6, 0). Without a point the push causes no spin.
        pendingAngularImpulse += (*at - centre).crossProduct(J);
    }
    activeFlag = 1;
    if (!BodyIsEnabled(body)) {
        BodyEnable(body);
        if (geoms) {
            geoms->enable();
        }
        // Bodies joined to or resting on this one may be asleep too, so its whole island is woken
        // with it.
        gPhysics->activateIsland(body);
    }
    // Restarts the idle countdown even for an awake body, which could otherwise fall asleep before
    // the push shows.
    BodySetAutoDisableTimerToMax(body);
}

// ---- Contacts ---------------------------------------------------------------------------------

void CBoxActor::notifyContactFunc(void* context, const dxJointContactGroup* group) {
    if (!context || !group) {
        return;
    }
    auto* self = static_cast<CBoxActor*>(context);
    // Counted before the quiet-time test, because process needs the contacts for the tumble sound
    // even while impact effects are held back.
    self->contactCount += 1;
    if (self->nonImpactTimer < kEffectQuietTime) {
        return;
    }
    // This box can be on either side of the pair, so the other geom is the one that does not
    // belong to it.
    dxGeom* other = group->geom1 && GeomGetActor(group->geom1) == self ? group->geom2 : group->geom1;
    dxBody* otherBody = other ? GeomGetBody(other) : nullptr;
    const bool otherIsSet = other && other == odeSetID;
    const dxJointContact* contacts = group->contacts();
    for (int i = 0; i < group->count; ++i) {
        const ContactGeom& c = contacts[i].contact.geom;
        const CVector at(c.pos[0], c.pos[1], c.pos[2]);
        // The speed at which the two surfaces meet: the difference of their point velocities,
        // so that sliding along still geometry is not mistaken for an impact.
        const CVector u = pointVelocity(self->body, at) - pointVelocity(otherBody, at);
        const float speedSq = u.lengthSq();
        // Needs more than 5 feet per second. The comparison uses squares, which spares a square
        // root for each contact.
        if (speedSq <= kImpactSpeedSq) {
            continue;
        }
        SImpactInfo info;
        info.position = at;
        info.speedSq = speedSq;
        // The level set is one geom with many surfaces, so its ground type comes from the contact
        // point; another geom has a single type of its own.
        info.groundType = otherIsSet ? c.groundType : (other ? GeomGetGroundType(other) : 0);
        info.otherLinearVel = otherBody ? bodyVector(BodyGetLinearVel(otherBody)) : CVector(0.0f, 0.0f, 0.0f);
        info.otherAngularVel = otherBody ? bodyVector(BodyGetAngularVel(otherBody)) : CVector(0.0f, 0.0f, 0.0f);
        info.normal = CVector(c.normal[0], c.normal[1], c.normal[2]);
        info.otherActor = other && !otherIsSet ? GeomGetActor(other) : nullptr;
        self->impactNotify(info);
        // The first contact that is fast enough speaks for the whole group, so one collision gives
        // one notification.
        return;
    }
}

void CBoxActor::impactNotify(const SImpactInfo& info) {
    // Relative motion along the surface: the other body's velocity seen from this one.
    CVector rel = info.otherLinearVel - getInertialVelocity();
    rel.normalize();
    // The cross product of two unit vectors is the sine of the angle between them. Above 0.95 the
    // motion lies within about 18 degrees of the surface, which makes it a scrape unless the other
    // body is spinning fast.
    const bool scrape = info.normal.crossProduct(rel).length() > 0.95f && info.otherAngularVel.length() < 5.0f;
    HSound& cue = scrape ? scrapeSfx : impactSfx;
    const String& effect = scrape ? scrapePfxFilename : impactPfxFilename;
    // With nothing to play the quiet time is not restarted, so a later contact of the other kind
    // can still sound at once.
    if (!cue && effect.isEmpty()) {
        return;
    }
    const CEulerAngles orientation = delta2Orient(info.normal);
    cue.start(info.position, this, nullptr, 0);
    if (!effect.isEmpty()) {
        const int handle = CParticleFx::startEffect(effect, 0, false);
        CParticleFx::setEffectPosition(handle, info.position);
        CParticleFx::setEffectOrientation(handle, orientation);
    }
    // Starts the quiet time that notifyContactFunc checks.
    nonImpactTimer = 0.0f;
}

// ---- Damage, queries, drawing -----------------------------------------------------------------

bool CBoxActor::getHurt(SDamageInfo& d) {
    // A box switched off by immobilize or scriptActivate has no activeFlag and refuses the hit,
    // though the base class has already seen it.
    if (!CActor::getHurt(d) || !activeFlag) {
        return false;
    }
    d.hitTaken = true;
    timeFactor.resetStartTime();
    convertDamageToCollision(d);
    if (body) {
        if (!BodyIsEnabled(body)) {
            BodyEnable(body);
            if (geoms) {
                geoms->enable();
            }
            // Neighbours resting on the box are woken as well, so they react when it is knocked
            // away.
            gPhysics->activateIsland(body);
        }
        BodyEnable(body);
        BodySetAutoDisableTimerToMax(body);
    }
    return true;
}

void CBoxActor::notifySetGeometryChanged(const CVector& centre, float radius) {
    // The centre is brought into the box's frame, where the box is aligned with the axes and the
    // distance can be summed axis by axis.
    const CVector c = bodyMatrix.xformI2B(centre - pos);
    const float lo[3] = {boundingBox.min.x, boundingBox.min.y, boundingBox.min.z};
    const float hi[3] = {boundingBox.max.x, boundingBox.max.y, boundingBox.max.z};
    const float p[3] = {c.x, c.y, c.z};
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i) {
        float d = 0.0f;
        if (p[i] < lo[i]) {
            d = lo[i] - p[i];
        } else if (p[i] > hi[i]) {
            d = p[i] - hi[i];
        }
        if (i == 0 && d > radius) {
            return;
        }
        // Sums the squared distance outside the box. Gaps of 3, 4 and 0 give 25, which a radius of
        // 5 still reaches, since only a larger sum returns.
        sum += d * d;
        if (sum > radius * radius) {
            return;
        }
    }
    debugPrintf("Boxactor %s notified set geometry changed\n", getName());
    activeFlag = 1;
    if (geoms) {
        geoms->enable();
    }
    if (body) {
        // The ground under a sleeping box may have gone, so it is woken to fall or settle anew.
        BodyEnable(body);
        BodySetAutoDisableTimerToMax(body);
    }
}

bool CBoxActor::collideWithMe(CCollisionInfo& q) {
    ProfileScope profile(profileTag_CBoxActor_collideWithMe);
    // The actor that carries the box, or that it is attached to, must not be blocked by what it
    // holds.
    if (q.queryActor && (q.queryActor == attachParent || q.queryActor == carrier)) {
        return false;
    }
    if (q.purpose == 1 || q.purpose == 4) {
        return false;
    }
    if (q.purpose == 8 && !restOnActorValid) {
        return false;
    }
    // For purpose 12 only the obstacle types 1 and 2 count; type 3 is reported through
    // isAIObstacle instead.
    if (q.purpose == 12 && obsType != 1 && obsType != 2) {
        return false;
    }
    // A box without a collision shape still answers purpose 7, and does so with its bounding box.
    if (geomType == 0 && q.purpose != 7) {
        return false;
    }
    // Set before the test so that a hit can pick up the ground type, and cleared afterwards so
    // that the next actor tested with the same query does not inherit it.
    q.context.groundType = groundType;
    bool hit;
    // Model parts are tested one geom at a time for precision; the other types, and purpose 7, use
    // the bounding box.
    if (geomType == int(EGeomType::eGeomModelParts) && q.purpose != 7 && geoms) {
        hit = geoms->collideWithMe(q);
    } else {
        hit = collideWithMyBoundingBox(q);
    }
    q.context.groundType = 0;
    return hit;
}

bool CBoxActor::isAIObstacle(CActor*) {
    return obsType == 3;
}

void CBoxActor::addToDisplayList(CDisplayList& list) {
    ProfileScope profile(profileTag_CBoxActor_render);
    if (getPhysicsDebugDraw()) {
        return;
    }
    instance(list);
    modelInstance.addToDisplayList(list, SModelRenderOptions());
    list.instanceRestore();
}

// ---- Carrying ---------------------------------------------------------------------------------

void CBoxActor::startBeingCarried(CActor* who) {
    // The carrier is not owned. While it is set, collideWithMe ignores queries from this actor, so
    // stopBeingCarried has to clear it.
    carrier = who;
}

void CBoxActor::stopBeingCarried(CVector*) {
    carrier = nullptr;
}

CActor* CBoxActor::whoIsCarryingMe() {
    return carrier;
}

const char* CBoxActor::getTagNameForCarryHand(int) {
    return "unknown";
}

void CBoxActor::attachNotify() {
    // The parent must be set before this call; an attachment without one is a fatal stop.
    if (!attachParent) {
        GTFO("CBoxActor::attachNotify '%s'- no parent actor", getName());
    }
    CActor::attachNotify();
}

// ---- Mobility and activity --------------------------------------------------------------------

void CBoxActor::immobilize() {
    if (!isMobile) {
        return;
    }
    isMobile = 0;
    activeFlag = 0;
    if (geoms && body) {
        BodySetLinearVel(body, 0.0f, 0.0f, 0.0f);
        BodySetAngularVel(body, 0.0f, 0.0f, 0.0f);
        // The geoms are taken off the body before they are placed, since attached geoms follow the
        // body's pose. They stay enabled, so the box remains as a fixed obstacle.
        geoms->setBody(nullptr);
        geoms->setPosition(getPhysicalCenter());
        geoms->setRotation(bodyMatrix);
        BodyDisable(body);
        // An impulse left over from before would otherwise be released when the box is mobilized.
        pendingImpulse = CVector(0.0f, 0.0f, 0.0f);
        pendingAngularImpulse = CVector(0.0f, 0.0f, 0.0f);
    }
}

void CBoxActor::mobilize() {
    if (isMobile) {
        return;
    }
    isMobile = 1;
    activeFlag = 1;
    if (geoms && body) {
        geoms->setBody(body);
        geoms->enable();
        BodyEnable(body);
        // Null arguments keep the actor's pose and only pass its rotation to the body. The
        // position needs no push, because setPos writes it to the body even while the box is
        // immobile.
        setPos(nullptr, nullptr);
        // The box starts from rest, with no velocity or force left from its earlier motion.
        BodySetLinearVel(body, 0.0f, 0.0f, 0.0f);
        BodySetAngularVel(body, 0.0f, 0.0f, 0.0f);
        BodySetForce(body, 0.0f, 0.0f, 0.0f);
        BodySetTorque(body, 0.0f, 0.0f, 0.0f);
    }
}

// Switching off also disables the geoms, so bodies no longer meet the box, whereas immobilize
// leaves it solid. An immobilized box ignores switching on and needs mobilize first.
void CBoxActor::scriptActivate(bool on) {
    if (!on) {
        activeFlag = 0;
        if (body) {
            BodySetLinearVel(body, 0.0f, 0.0f, 0.0f);
            BodySetAngularVel(body, 0.0f, 0.0f, 0.0f);
            BodySetForce(body, 0.0f, 0.0f, 0.0f);
            BodySetTorque(body, 0.0f, 0.0f, 0.0f);
            BodyDisable(body);
        }
        if (geoms) {
            geoms->disable();
        }
        return;
    }
    if (!isMobile) {
        return;
    }
    activeFlag = 1;
    if (body) {
        BodyEnable(body);
        BodySetAutoDisableTimerToMax(body);
    }
    if (geoms) {
        geoms->enable();
    }
}

void CBoxActor::breakIt(CVector) {}

// ---- Saved state ------------------------------------------------------------------------------

int CBoxActor::getSaveStateSize() {
    // Must agree with what saveState writes after the base record: two timers, 12 bytes of
    // position, 48 of rotation, 12 for each velocity and a 4-byte flag, 96 in all.
    return CActor::getSaveStateSize() + kBoxActorSaveStateBytes;
}

void CBoxActor::saveState(COutStream& out) {
    CActor::saveState(out);
    out.write(&nonImpactTimer, 4);
    out.write(&tumbleTimer, 4);
    float position[3] = {0.0f, 0.0f, 0.0f};
    // An identity rotation in rows of four floats. Without a body these defaults are written, so
    // the record has the same length either way.
    float rotation[12] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    float linear[3] = {0.0f, 0.0f, 0.0f};
    float angular[3] = {0.0f, 0.0f, 0.0f};
    int enabled = 0;
    if (body) {
        std::memcpy(position, BodyGetPosition(body), sizeof(position));
        std::memcpy(rotation, BodyGetRotation(body), sizeof(rotation));
        std::memcpy(linear, BodyGetLinearVel(body), sizeof(linear));
        std::memcpy(angular, BodyGetAngularVel(body), sizeof(angular));
        enabled = BodyIsEnabled(body) ? 1 : 0;
    }
    out.write(position, sizeof(position));
    out.write(rotation, sizeof(rotation));
    out.write(linear, sizeof(linear));
    out.write(angular, sizeof(angular));
    out.write(&enabled, 4);
}

// Reads in exactly the order of saveState. The values are read even without a body, so that the
// stream stays in step. Each one is applied at once, so a later failure leaves the earlier ones in
// place.
bool CBoxActor::loadState(CInStream& in, String& error) {
    if (!CActor::loadState(in, error)) {
        return false; // the base record is unread or broken: what follows cannot be trusted
    }
    auto fail = [&error](const char* field) {
        error.printf("CBoxActor::loadState - error reading %s", field);
        return false;
    };
    if (in.read(&nonImpactTimer, 4) != 4) {
        return fail("nonImpactTimer");
    }
    if (in.read(&tumbleTimer, 4) != 4) {
        return fail("tumbleTimer");
    }
    float t[3];
    if (in.read(t, sizeof(t)) != int(sizeof(t))) {
        return fail("t");
    }
    if (body) {
        BodySetPosition(body, t[0], t[1], t[2]);
    }
    float r[12];
    if (in.read(r, sizeof(r)) != int(sizeof(r))) {
        return fail("r");
    }
    // The fourth float of each row is padding and is cleared rather than taken from the stream.
    r[3] = r[7] = r[11] = 0.0f;
    if (body) {
        BodySetRotation(body, r);
    }
    if (in.read(t, sizeof(t)) != int(sizeof(t))) {
        return fail("t");
    }
    if (body) {
        BodySetLinearVel(body, t[0], t[1], t[2]);
    }
    if (in.read(t, sizeof(t)) != int(sizeof(t))) {
        return fail("t");
    }
    if (body) {
        BodySetAngularVel(body, t[0], t[1], t[2]);
    }
    int enabled;
    if (in.read(&enabled, 4) != 4) {
        return fail("bodyEnabled");
    }
    if (body) {
        // The sleep state comes last, after the pose and velocities are back in the body.
        if (enabled) {
            BodyEnable(body);
        } else {
            BodyDisable(body);
        }
    }
    return true;
}

// ---- Properties -------------------------------------------------------------------------------

bool CBoxActor::readPropertyText(const char* key, CInStream& in, String& error) {
    static const struct {
        const char* key;
        String CBoxActor::*field;
    } kOldKeys[] = {
        {"impactSfxFilename", &CBoxActor::impactSound},
        {"scrapeSfxFilename", &CBoxActor::scrapeSound},
        {"tumbleSfxFilename", &CBoxActor::tumbleSound},
    };
    // The older key names are tried before the base class and lead to the current sound fields.
    // The comparison is sensitive to letter case.
    for (const auto& k : kOldKeys) {
        if (std::strcmp(key, k.key) == 0) {
            return CRWBase::readText_String(in, &(this->*k.field), error);
        }
    }
    const bool ok = CActor::readPropertyText(key, in, error);
    // The joint data's actor pointer has to follow the handle that the base class has just read.
    if (ok && std::strcmp(key, "hAnchorActor") == 0) {
        anchorJointData.setActor(static_cast<CActor*>(hAnchorActor.get()));
    }
    return ok;
}

int CBoxActor::getMemorySizeInBytes() const {
    // The model, geoms, body and joints are allocated apart from the actor, so their sizes are
    // added to the base figure where they exist.
    int size = CActor::getMemorySizeInBytes() + modelInstance.getMemoryUsage();
    if (geoms) {
        size += geoms->getSizeInBytes();
    }
    if (body) {
        size += BodyGetSizeInBytes(body);
    }
    for (dxJoint* j : joints) {
        if (j) {
            size += JointGetSizeInBytes(j);
        }
    }
    return size;
}
