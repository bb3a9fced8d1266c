// The driven rigid-body actor base (see vehicle.h).
#include "engine/objects/physobj/vehicle.h"

#include "engine/actors/level_actors.h"
#include "engine/collision/collide_main.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/physics/body.h"
#include "engine/physics/physics.h"
#include "engine/render/model.h"
#include "engine/render/model_instance.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

// Keeps an actor and its rigid body at one pose, in both directions. Moves and warps of the actor
// are written to the body, shifted by cogOffset; the body's moved callback leads to simUpdate,
// which takes the same offset off and moves the actor. The body is null until it is supplied from
// outside this class, so the setters, the contact handler and getSpeed test it first. Box queries
// and contacts can wake the body and its geoms, and a received warp passes a pose check before it
// is applied.
ProfileTag ourCollideWithMeTag("CVehicle_collideWithMe");

// Query purposes that never see a vehicle, and the one whose hit wakes it.
constexpr int kPurposeIgnored1 = 1;
constexpr int kVehiclePurposeCamera = 4;
constexpr int kPurposeWaking = 0;
constexpr float kCharacterPushShare = 0.1f;
const char* const kHiddenPartPatterns[] = {"*chunk", "*damaged", "Wheel*"};

} // namespace

int CVehicle::fileVersion = 1;
// Stays -1 until initClass has added the property row.
int CVehicle::CRPC_warpTo::propertyIndex = -1;

void CVehicle::CRPC_warpTo::unpack_exec_local(void* data) {
    float values[12];
    // The local copy avoids reading floats from a block that may not be aligned; 48 bytes fill
    // exactly the twelve floats.
    std::memcpy(values, data, kArgumentBytes);
    if (!CActorBase::CRPC_warpTo::isSoundPose(values)) {
        return;
    }
    position = CVector(values[0], values[1], values[2]);
    orientation =
        CMatrix(values[3], values[4], values[5], values[6], values[7], values[8], values[9], values[10], values[11]);
    CReplicationLock lock;
    // warpTo is virtual, so a subclass's own warp handling also runs for received warps.
    owner->warpTo(position, orientation);
}

CVehicle::CVehicle()
    : warpToCall(this), body(nullptr), cogOffset(0.0f, 0.0f, 0.0f), lastAttackId(0), localPlayerIndex(-1) {}

CVehicle::~CVehicle() {
    if (gGameBase) {
        removeHero(this);
    }
    // BodyDestroy detaches the geoms still on the body, which matters because geomContainer is
    // destroyed only after this destructor's own code has run.
    if (body) {
        BodyDestroy(body);
        body = nullptr;
    }
}

void CVehicle::startProcessing() {
    CActor::startProcessing();
    debugPrintf("CVehicle %s started to process\n", getName());
}

void CVehicle::stopProcessing(EStopProcessingReason reason) {
    CActor::stopProcessing(reason);
    debugPrintf("CVehicle %s stopped processing\n", getName());
}

// Needs a body. With an identity matrix, cogOffset (0, 2, 0) and position (10, 5, 0), the body
// goes to (10, 7, 0); simUpdate does the reverse.
void CVehicle::placeBody(const CVector& position, const CMatrix& matrix) {
    const CVector p = position + matrix.xformB2I(cogOffset);
    BodySetPosition(body, p.x, p.y, p.z);
    float R[12];
    matrixToRotation(matrix, R);
    BodySetRotation(body, R);
}

// The pose is read from pos and bodyMatrix after the base call, not from the arguments, so a null
// matrix is never dereferenced here. The rotation is written even when newPos is null.
void CVehicle::setPos(const CVector* newPos, const CMatrix* matrix) {
    CActor::setPos(newPos, matrix);
    if (!body) {
        return;
    }
    if (newPos) {
        const CVector p = pos + bodyMatrix.xformB2I(cogOffset);
        BodySetPosition(body, p.x, p.y, p.z);
    }
    float R[12];
    matrixToRotation(bodyMatrix, R);
    BodySetRotation(body, R);
}

void CVehicle::warpTo(const CVector& newPos, const CMatrix& matrix) {
    CReplicationLock lock;
    CActor::warpTo(newPos, matrix);
    if (body) {
        placeBody(newPos, bodyMatrix);
    }
}

void CVehicle::simUpdate() {
    const float* p = BodyGetPosition(body);
    const CMatrix R = rotationToMatrix(BodyGetRotation(body));
    const CVector position = CVector(p[0], p[1], p[2]) - R.xformB2I(cogOffset);
    // The base's move, so that the body is not written back.
    CActorBase::setPos(&position, &R);
    // Body and geoms are switched off together, and wake() switches both on again.
    if (pos.y < kVehicleFallOutHeight) {
        BodyDisable(body);
        geomContainer.disable();
    }
}

// The context must have been stored as a CVehicle pointer, since a cast from void* cannot adjust a
// pointer of another type. simUpdate is virtual, so an override runs.
void CVehicle::bodyMovedCallback(void* context) {
    static_cast<CVehicle*>(context)->simUpdate();
}

void CVehicle::hideDamageAndWheelParts(CModelInstance& instance) {
    const CModel* model = instance.getModelPtr();
    for (int i = 0; i < model->getNodeCount(); ++i) {
        for (const char* pattern : kHiddenPartPatterns) {
            if (simplePatternMatch(pattern, model->getNodeName(i), false)) {
                instance.setPartStatus(i, false);
                break;
            }
        }
    }
}

void CVehicle::wake() {
    if (body) {
        BodyEnable(body);
    }
    geomContainer.enable();
}

// Ignored purposes return before the box test and leave groundType as it was; other queries clear
// it, even on a miss. A hit with the waking purpose changes the vehicle's state, so this is not a
// pure query.
bool CVehicle::collideWithMe(CCollisionInfo& query) {
    ProfileScope scope(ourCollideWithMeTag);
    if (query.purpose == kPurposeIgnored1 || query.purpose == kVehiclePurposeCamera) {
        return false;
    }
    const bool hit = collideWithMyBoundingBox(query);
    query.context.groundType = 0;
    if (hit && query.purpose == kPurposeWaking) {
        wake();
    }
    return hit;
}

void CVehicle::collisionNotify(SCollisionNotify& n) {
    // Any contact wakes the vehicle, and this comes before the push because BodyAddForce does not
    // enable a sleeping body.
    wake();
    if (!body || n.other.getType() != 1 || !n.other.actor || !n.other.actor->isOfType("CCharacter")) {
        return;
    }
    const CVector normal = n.result.normal;
    const CVector v = n.otherVelocity;
    const float d = -(normal.x * v.x + normal.y * v.y + normal.z * v.z);
    // The two sign changes cancel, so w is the part of the character's velocity along the normal:
    // normal (1, 0, 0) and v (-6, 2, 0) give d = 6 and w = (-6, 0, 0).
    const CVector w(-normal.x * d, -normal.y * d, -normal.z * d);
    CVector force;
    calcInertialForce(w, force);
    BodyAddForce(body, kCharacterPushShare * force.x, kCharacterPushShare * force.y, kCharacterPushShare * force.z);
}

// Needs a body. Going from 2 to 5 on one axis with mass 10 and an impulse scalar of 60 gives (5 -
// 2) * 600 = 1800.
void CVehicle::calcInertialForce(const CVector& velocity, CVector& force) {
    const float* v = BodyGetLinearVel(body);
    const float k = BodyGetMassValue(body) * gPhysics->getImpulseScalar();
    force = CVector((velocity.x - v[0]) * k, (velocity.y - v[1]) * k, (velocity.z - v[2]) * k);
}

float CVehicle::getSpeed() const {
    if (!body) {
        return 0.0f;
    }
    const float* v = BodyGetLinearVel(body);
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

bool CVehicle::isAIObstacle(CActor*) {
    return true;
}

ENTITY_CLASS_RECORD(CVehicle, CActor, nullptr, &CVehicle::fileVersion, 1, int(sizeof(CVehicle)));

void CVehicle::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    CEntityClassType& c = registryEntry;
    // A repeated call stops here, so the row is not added twice.
    if (c.findProperty("CVehicle_CRPC_warpTo")) {
        return;
    }
    CEntityProperty* row = c.add(CEntityProperty::eDataRPC, "None", "CVehicle_CRPC_warpTo",
                                 ENTITY_MEMBER_OFFSET(CVehicle, warpToCall), true, CRPC_warpTo::kArgumentBytes);
    row->addNetworkData(0);
    CRPC_warpTo::propertyIndex = row->index;
}
