// The four-wheeled vehicle (see car.h).
#include "engine/objects/physobj/car.h"

#include "engine/actors/level_actors.h"
#include "engine/console/logical_controls.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/geom.h"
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

// Simulates a car as a chassis body with four sphere-shaped wheel bodies, each held by a hinge-2
// joint that steers, spins and springs. setup works out the wheel offsets from the model before
// buildChassis creates and places the chassis, and only then are the wheels jointed to it. process
// reads the controls, copies the wheel poses for drawing, and turns steer and throttle into joint
// limits and motor settings. addToDisplayList draws the chassis model and then each wheel at its
// copied pose.
ProfileTag ourCarProcessTag("CCar_process");

const char* const kCarModel = "vehicles\\LTD_Red\\LTD_Red.smf";
const char* const kRetiredCarModel = "vehicles\\ford_f150.smf";
const char* const kCollisionPartPattern = "Chassis_Intact.Collision*";
// Both tables here share the index of CCar::tires. The default offsets have left at negative x and
// front at positive z, and they stand when the model lacks a tag.
const char* const kWheelTags[CCar::kTireCount] = {"Chassis_Wheel_LF", "Chassis_Wheel_RF", "Chassis_Wheel_LR",
                                                  "Chassis_Wheel_RR"};
const CVector kDefaultOffsets[CCar::kTireCount] = {CVector(-2.8f, -0.25f, 5.9f), CVector(2.8f, -0.25f, 5.9f),
                                                   CVector(-2.8f, -0.25f, -5.15f), CVector(2.8f, -0.25f, -5.15f)};

constexpr int kMaxChassisGeoms = 5;
constexpr float kChassisWeightLbs = 2000.0f;
constexpr float kTireWeightLbs = 32.0f;
constexpr unsigned long kChassisCategoryBits = 0x4;
constexpr unsigned long kChassisCollideBits = 0x10d7;
constexpr unsigned long kTireCategoryBits = 0x40000;
constexpr unsigned long kTireCollideBits = 0x410c7;

constexpr float kFullLockDegrees = 30.0f;
constexpr float kOuterWheelLock = 1.25f; // the wheel outside the turn turns further
constexpr float kSteerDeadZone = 0.01f;
constexpr float kThrottleDeadZone = 0.05f;
// This minus cancels the one in kMotorSpeed: a control state of 1 gives throttle -0.4 and a motor
// speed of 40. The throttle dead zone applies after scaling, so the control must pass 0.05 / 0.4 =
// 0.125.
constexpr float kThrottleScale = -0.4f;
constexpr float kCarMotorForce = 2.0f;
constexpr float kMotorSpeed = -100.0f;
constexpr float kReverseSpeedLimit = 25.0f; // above this no braking against the motion
constexpr float kMaxDownforce = 25.0f;
constexpr float kCarDamagePushScale = 0.1f;

// Logical controls the car reads.
constexpr int kCarControlCharacterTurn = 19;
constexpr int kCarControlCharacterZ = 21;

} // namespace

int CCar::fileVersion = 43;

// ---- Tires -----------------------------------------------------------------------------------

SCarTire::SCarTire()
    : geom(nullptr), body(nullptr), joint(nullptr), wheelPart(-1), wheelMaterial(nullptr), wheelMesh(nullptr),
      wheelCentre(0.0f, 0.0f, 0.0f), wheelSize(0.0f, 0.0f, 0.0f), offset(0.0f, 0.0f, 0.0f), radius(1.0f),
      suspensionERP(0.25f), suspensionCFM(0.1f), position(0.0f, 0.0f, 0.0f), rotation(kMatrixIdentity) {
    modelInstance.setModelName(kCarModel);
}

SCarTire::~SCarTire() {
    destroy();
}

// Clears each handle as it goes, so the second call, made by ~SCarTire after ~CCar has already
// destroyed the wheels, does nothing.
void SCarTire::destroy() {
    if (geom) {
        GeomDestroy(geom);
        geom = nullptr;
    }
    if (body) {
        BodyDestroy(body);
        body = nullptr;
    }
    if (joint) {
        JointDestroy(joint);
        joint = nullptr;
    }
}

bool SCarTire::setup(const CVector& P, const CMatrix& M, dxBody* chassis, int, String& error, CStrList& warnings) {
    if (!modelInstance.cache(error, warnings, true)) {
        return false;
    }
    const CModel* model = modelInstance.getModelPtr();
    wheelPart = modelInstance.findPartByName("Wheel");
    // Only render parts have a mesh to draw; a tyre model without one cannot make a wheel.
    if (wheelPart < 0 || wheelPart >= model->getPartCount()) {
        error.printf("SCarTire::setup - model %s doesn't have a part 'Wheel'", modelInstance.getModelName());
        return false;
    }
    const CModel::SPart& part = model->parts[size_t(wheelPart)];
    wheelMesh = part.mesh;
    wheelMaterial = part.materialIndex >= 0 && part.materialIndex < model->materialCount
                        ? model->materialPal[part.materialIndex]
                        : nullptr;
    const CBoundingBox3D box = model->getPartBoundingBox(wheelPart);
    wheelCentre = box.center();
    wheelSize = box.size();
    // The wheel spins about x, so its z extent is its diameter.
    radius = 0.5f * wheelSize.z;
    // On a repeated setup only the model data above is refreshed; the body, geom and joint stay as
    // they are.
    if (body) {
        return true;
    }
    geom = CreateSphere(gPhysics->mSpace, radius);
    body = BodyCreate(gPhysics->mWorld);
    Mass mass;
    MassSetSphereTotal(&mass, CPhysics::convertLbsToMass(kTireWeightLbs), radius);
    BodySetMass(body, &mass);
    GeomSetBody(geom, body);
    GeomSetMaterial(geom, eGeomMaterialTyre);
    GeomSetCategoryBits(geom, kTireCategoryBits);
    GeomSetCollideBits(geom, kTireCollideBits);
    // The offset is in the car's frame. For an unrotated car at (100, 0, 0), offset (2.8, -0.25,
    // 5.9) puts the wheel at (102.8, -0.25, 5.9), which is also the joint's anchor.
    const CVector at = P + M.xformB2I(offset);
    BodySetPosition(body, at.x, at.y, at.z);
    float R[12];
    matrixToRotation(M, R);
    BodySetRotation(body, R);
    joint = JointCreateHinge2(gPhysics->mWorld, nullptr);
    // The joint stores its anchor and axes relative to the two bodies, so both must be in place
    // and attached before these are set.
    JointAttach(joint, chassis, body);
    JointSetHinge2Anchor(joint, at.x, at.y, at.z);
    const CVector up = M.getBodyYAxisInInertialSpace();
    const CVector right = M.getBodyXAxisInInertialSpace();
    // Axis 1 points up and steers; axis 2 points right and is the one the wheel spins about.
    JointSetHinge2Axis1(joint, up.x, up.y, up.z);
    JointSetHinge2Axis2(joint, right.x, right.y, right.z);
    // Equal stops lock the steering straight ahead. applySteering later moves them for the front
    // wheels only, so the rear wheels keep this lock.
    JointSetHinge2Param(joint, eParamLoStop, 0.0f);
    JointSetHinge2Param(joint, eParamHiStop, 0.0f);
    JointSetHinge2Param(joint, eParamSuspensionERP, suspensionERP);
    JointSetHinge2Param(joint, eParamSuspensionCFM, suspensionCFM);
    // Finite rotation costs more but keeps the orientation accurate on a fast-spinning body.
    BodySetFiniteRotationMode(body, 1);
    BodyEnable(body);
    GeomEnable(geom);
    return true;
}

// ---- The car ---------------------------------------------------------------------------------

CCar::CCar() : chassisWeight(kChassisWeightLbs), steer(0.0f), throttle(0.0f) {
    modelInstance.setModelName(kCarModel);
    for (int i = 0; i < kTireCount; ++i) {
        tires[i].offset = kDefaultOffsets[i];
    }
}

CCar::~CCar() {
    // Wheels before the chassis they are jointed to, the last first.
    for (int i = kTireCount - 1; i >= 0; --i) {
        tires[i].destroy();
    }
}

CEntity* CCar::CreateFunc() {
    return new (std::nothrow) CCar;
}

void CCar::breakIt(CVector) {}

void CCar::setMyBoundingBox() {
    setBoundingBox(modelInstance.getBoundingBox());
}

bool CCar::setup(String& error, CStrList& warnings) {
    chassisWeight = kChassisWeightLbs;
    if (!CVehicle::setup(error, warnings)) {
        return false;
    }
    // The name has to be replaced before the model is cached below. The comparison ignores case.
    if (__kav_stricmp(modelInstance.getModelName(), kRetiredCarModel) == 0) {
        modelInstance.setModelName(kCarModel);
    }
    if (!modelInstance.cache(error, warnings, true)) {
        return false;
    }
    setMyBoundingBox();
    actorFlags |= kActorFlag_Collidable;
    // The wheels are drawn separately, at the poses of their own bodies.
    hideDamageAndWheelParts(modelInstance);
    const CModel* model = modelInstance.getModelPtr();
    const int wheel = modelInstance.findPartByName("Wheel");
    if (wheel < 0) {
        GTFO("%s - model %s doesn't have a part 'Wheel'", getName(), modelInstance.getModelName());
    }
    const CBoundingBox3D wheelBox = model->getPartBoundingBox(wheel);
    // Moves each wheel outward from its tag by a quarter of its width. A wheel 1.0 wide with its
    // tag at x = -2.6 goes to -2.85 on the left, and one at 2.6 goes to 2.85 on the right.
    const CVector d(0.25f * (wheelBox.max.x - wheelBox.min.x), 0.0f, 0.0f);
    for (int i = 0; i < kTireCount; ++i) {
        // A tag the model lacks leaves the wheel where it was.
        CXForm tag;
        if (model->getTagToBodyMatrix(kWheelTags[i], &tag, modelInstance.getFrame())) {
            const CVector at = tag.extractTrans();
            tires[i].offset = (i == eTireLeftFront || i == eTireLeftRear) ? at - d : at + d;
        }
    }
    // A car that already has a body keeps it, so a second setup does not create the chassis and
    // wheels again.
    if (!body && !buildChassis(error, warnings)) {
        return false;
    }
    actorFlags |= kActorFlag_Draws;
    return true;
}

bool CCar::buildChassis(String& error, CStrList& warnings) {
    const float m = CPhysics::convertLbsToMass(chassisWeight);
    body = BodyCreate(gPhysics->mWorld);
    BodySetNotifyContext(body, this);
    BodySetNotifyMovedCallback(body, &CVehicle::bodyMovedCallback);
    const CModel* model = modelInstance.getModelPtr();
    SGeomInfo infos[kMaxChassisGeoms];
    int count = 0;
    for (int i = 0; i < model->collisionMeshCount && count < kMaxChassisGeoms; ++i) {
        // Collision meshes are numbered after the render parts: with 12 parts, the first collision
        // mesh is node 12.
        const int node = model->getPartCount() + i;
        if (!simplePatternMatch(kCollisionPartPattern, model->getNodeName(node), false)) {
            continue;
        }
        const CBoundingBox3D box = model->getPartBoundingBox(node);
        // Each matching mesh is reduced to its bounding box, and the loop stops once infos is
        // full.
        SGeomInfo& info = infos[count++];
        info.setDefaults();
        info.type = EGeomType::eGeomBox;
        info.centre = box.center();
        info.size = box.size();
        info.rotation = kMatrixIdentity;
    }
    cogOffset = CVector(0.0f, 0.0f, 0.0f);
    char message[kGeomMessageSize] = {};
    if (!geomContainer.setup(count, infos, body, m, kChassisCategoryBits, kChassisCollideBits, &cogOffset, message)) {
        error = message;
        return false;
    }
    geomContainer.setActor(this);
    // The chassis must be placed before the wheels are set up, because their joints take up the
    // pose it has at that moment.
    placeBody(pos, bodyMatrix);
    for (int i = 0; i < kTireCount; ++i) {
        const int front = i == eTireLeftFront || i == eTireRightFront ? 1 : 0;
        if (!tires[i].setup(pos, bodyMatrix, body, front, error, warnings)) {
            return false;
        }
        GeomSetActor(tires[i].geom, this);
    }
    wake();
    return true;
}

// Projects the velocity on the car's z axis, so sideways motion does not count and reversing is
// negative. Velocity (3, 0, 4) on an unrotated car gives 4.
float CCar::getForwardSpeed() const {
    if (!body) {
        return 0.0f;
    }
    const float* v = BodyGetLinearVel(body);
    const CMatrix R = rotationToMatrix(BodyGetRotation(body));
    const CVector forward = R.getBodyZAxisInInertialSpace();
    return v[0] * forward.x + v[1] * forward.y + v[2] * forward.z;
}

void CCar::applySteering() {
    // Full steer is 30 degrees, converted to radians with the sign flipped. At steer = 0.5 the
    // left wheel gets -15 degrees (-0.262) and the right one 1.25 times that, -18.75 degrees
    // (-0.327). Setting both stops to the angle holds the wheel there.
    const float a = (-kFullLockDegrees * steer / 180.0f) * kPi;
    float left = a;
    float right = a;
    if (steer > kSteerDeadZone) {
        right = kOuterWheelLock * a;
    } else if (steer < -kSteerDeadZone) {
        left = kOuterWheelLock * a;
    }
    const struct {
        dxJoint* joint;
        float angle;
    } fronts[2] = {{tires[eTireLeftFront].joint, left}, {tires[eTireRightFront].joint, right}};
    for (const auto& f : fronts) {
        if (f.joint) {
            JointSetHinge2Param(f.joint, eParamLoStop, f.angle);
            JointSetHinge2Param(f.joint, eParamHiStop, f.angle);
        }
    }
}

void CCar::applyDrive() {
    const float s = getForwardSpeed();
    // The force drops to 0 inside the dead zone, and also above the speed limit when speed and
    // throttle have opposite signs. With throttle -0.4, a speed of 30 gives 0 while a speed of 20
    // keeps 2.
    float force = kCarMotorForce;
    if (throttle >= -kThrottleDeadZone && throttle <= kThrottleDeadZone) {
        force = 0.0f;
    } else if (std::fabs(s) > kReverseSpeedLimit && s * throttle < 0.0f) {
        force = 0.0f;
    }
    for (SCarTire& t : tires) {
        if (t.joint) {
            // 0x100 selects the parameters of the joint's second axis, the spin axis; without it
            // the steering axis would be driven. With a maximum force of 0 the motor is off and
            // the wheel rolls freely.
            JointSetHinge2Param(t.joint, 0x100 | eParamVel, kMotorSpeed * throttle);
            JointSetHinge2Param(t.joint, 0x100 | eParamFMax, force);
        }
    }
}

void CCar::process(float) {
    ProfileScope scope(ourCarProcessTag);
    // Without a local player or its controls, steer and throttle keep their last values.
    if (localPlayerIndex >= 0 && gGameBase) {
        if (const SControlInstance* controls = getControlInstance(localPlayerIndex)) {
            steer = controls->getControlState(kCarControlCharacterTurn);
            throttle = kThrottleScale * controls->getControlState(kCarControlCharacterZ);
        }
    }
    if (body) {
        BodySetAutoDisableTimerToMax(body);
    }
    for (SCarTire& t : tires) {
        if (!t.body) {
            continue;
        }
        BodySetAutoDisableTimerToMax(t.body);
        const float* p = BodyGetPosition(t.body);
        // addToDisplayList draws from these copies, not from the body.
        t.position = CVector(p[0], p[1], p[2]);
        t.rotation = rotationToMatrix(BodyGetRotation(t.body));
    }
    applySteering();
    applyDrive();
    if (body) {
        const float* v = BodyGetLinearVel(body);
        const float speedSq = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        // Presses the car down in world space by the square of its speed, up to 25: speed 3 gives
        // 9, and from speed 5 on it stays at 25.
        BodyAddExternalForce(body, 0.0f, -(speedSq < kMaxDownforce ? speedSq : kMaxDownforce), 0.0f);
    }
}

bool CCar::getHurt(SDamageInfo& damage) {
    // One attack may report several hits, but only the first counts. Just the latest id is
    // remembered.
    if (damage.attackId == lastAttackId) {
        return false;
    }
    lastAttackId = damage.attackId;
    if (!body) {
        return true;
    }
    wake();
    const CVector& v = damage.collision.otherVelocity;
    // Scaling by the mass gives a light and a heavy chassis the same acceleration from the same
    // striking velocity.
    const float k = CPhysics::convertLbsToMass(chassisWeight) * gPhysics->getImpulseScalar() * kCarDamagePushScale;
    BodyAddForce(body, v.x * k, v.y * k, v.z * k);
    return true;
}

void CCar::addToDisplayList(CDisplayList& list) {
    instance(list);
    const SModelRenderOptions options;
    modelInstance.addToDisplayList(list, options);
    // Wheel poses are in world space, so they are combined with the entry below the car's own;
    // using the car's entry would apply its transform twice.
    const CXForm under = list.instanceStack[list.instanceDepth - 1];
    for (SCarTire& t : tires) {
        if (!t.wheelMesh) {
            continue;
        }
        CXForm wheelToWorld;
        wheelToWorld.setupLocalToParent(t.position, t.rotation);
        // This overwrites the car's own stack entry, so the chassis model has to be added before
        // the loop.
        list.instanceStack[list.instanceDepth] = wheelToWorld * under;
        // Brings the wheel mesh's centre to the origin, so it turns about its hub and not about
        // the model's origin.
        list.translate(-t.wheelCentre);
        list.addMeshList(&t.wheelMesh, &t.wheelMaterial, 1);
        list.instanceRestore();
    }
    list.instanceRestore();
}

ENTITY_CLASS_RECORD(CCar, CVehicle, &CCar::CreateFunc, &CCar::fileVersion, 43, int(sizeof(CCar)));

void CCar::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    registryEntry.add(CEntityProperty::eDataModelInstance, "Model", "modelInstance",
                      ENTITY_MEMBER_OFFSET(CCar, modelInstance), true, int(sizeof(CModelInstance)));
}
