// The spinner (see spinner.h).
#include "engine/objects/physobj/spinner.h"

#include "engine/collision/collide_main.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/mini3d.h"
#include "engine/render/model.h"
#include "engine/scene/display_list.h"
#include "engine/scene/dynamic_light.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <cmath>
#include <cstddef>

namespace {
ProfileTag profileTag_CSpinner_process("CSpinner_process");
ProfileTag profileTag_CSpinner_collideWithMe("CSpinner_collideWithMe");
constexpr float kRpmToRadiansPerSecond = 0.10471976f;
} // namespace

bool collideWithModelCollisionPart(CActor& actor, CCollisionInfo& q, const CModel& model, int part, float frame,
                                   int groundType, const CBoundingBox3D* rejectBox) {
    // Only nodes that are collision parts: the model's lookup does not check its index.
    const int first = model.getPartCount();
    if (part < first || part >= first + model.collisionMeshCount) {
        return false;
    }
    const CCollisionMesh* mesh = model.getCollisionPart(part);
    if (!mesh) {
        return false;
    }
    CXForm actorToWorld;
    actorToWorld.setupLocalToParent(actor.pos, actor.bodyMatrix);
    const CXForm partToWorld = model.getPartToWorldMatrix(part, frame) * actorToWorld;
    const CVector partPos = partToWorld.extractPos_L2P();
    CMatrix partMatrix;
    partToWorld.extractDirMatrix_L2P(&partMatrix);
    CScratchLocalCleanupHelper<CCollisionInfo> local;
    q.instance(partPos, partMatrix, local.get());
    local->context.part = part;
    bool hit = false;
    if (!rejectBox || !local->trivialRejectBox(*rejectBox)) {
        hit = local->intersectCollisionMesh(mesh);
    }
    if (hit) {
        q.instanceRestore(partPos, partMatrix, *local);
        if (q.resultList && q.resultCount > 0) {
            q.resultList[q.resultCount - 1].context.groundType = groundType;
        }
    }
    local->setDefaults();
    return hit;
}

int CSpinner::fileVersion = 9;

CSpinner::CSpinner()
    : modelType(0), axisOfRotationType(0), axisOfRotation(0.0f, 1.0f, 0.0f), rpm(0.0f), currentRpm(0.0f), spinState(0),
      spinUpTime(0.0f), spinDownTime(0.0f), spinTimer(0.0f), groundType(0), plotInShadowFlag(1), collisionType(1),
      collisionPartIndex(-1), emitLight(0), spotFOV(28.0f), blendMode(1), spinAngle(0.0f),
      baseEulerAngles(0.0f, 0.0f, 0.0f) {
    modelInstance.setModelName("placeholder.smf");
    spotTex.setName("lights\\default_light.tga");
    processPriority = 50;
}

CSpinner::~CSpinner() {}

CEntity* CSpinner::CreateFunc() {
    return new CSpinner;
}

bool CSpinner::setup(String& error, CStrList& warnings) {
    if (!CActor::setup(error, warnings)) {
        return false;
    }
    actorFlags &= ~(kActorFlag_Draws | kActorFlag_Collidable);
    if (collisionType != 0 || modelType == 1) {
        actorFlags |= kActorFlag_Collidable;
    }
    if (modelType != 1 && modelType != 2) {
        actorFlags |= kActorFlag_Draws;
    }
    if (modelType != 2 && !modelInstance.cache(error, warnings, true)) {
        return false;
    }
    if (modelType == 1 && collisionType == 0) {
        error.printf("CSpinner '%s' is model type 'collision only' but is set to collision type none - this will not "
                     "work.",
                     getName());
        return false;
    }
    if (collisionType == 2 && modelType != 2) {
        const CModel* model = modelInstance.getModelPtr();
        collisionPartIndex = model && model->collisionMeshCount > 0 ? model->getPartCount() : -1;
        if (collisionPartIndex == -1) {
            warnings.addf("%s does not have a 'collision' part!  Forcing box collision.", modelInstance.getModelName());
            collisionType = 1;
        }
    }
    if (modelType == 2) {
        setBoundingBox(CBoundingBox3D(CVector(-0.25f, 0.0f, -0.25f), CVector(0.25f, 0.5f, 0.25f)));
    } else {
        setBoundingBox(modelInstance.getBoundingBox());
    }
    if (axisOfRotation.length() <= 0.0f) {
        axisOfRotation = CVector(0.0f, 1.0f, 0.0f);
    } else {
        axisOfRotation.normalize();
    }
    if (emitLight && !CMini3D::cacheTexture(&spotTex, error, warnings)) {
        return false;
    }
    spinAngle = 0.0f;
    baseEulerAngles = orient;
    HSound* const cues[] = {&loopSound, &spinUpSound, &spinDownSound};
    const String* const names[] = {&loopWavName, &spinUpWavName, &spinDownWavName};
    for (int i = 0; i < 3; ++i) {
        String cueError;
        if (!cues[i]->cache(*names[i], cueError, warnings, true) && !names[i]->isEmpty()) {
            warnings.addf("%s", static_cast<const char*>(cueError));
        }
    }
    return true;
}

void CSpinner::enableSpin(bool enable) {
    if (enable) {
        if (spinState == 2) {
            return;
        }
        spinTimer = spinUpTime;
        spinState = 1;
        if (spinUpSound && !spinUpSoundInstance.isActive()) {
            spinUpSoundInstance = spinUpSound.start(pos, this, nullptr, 0);
        }
        spinDownSoundInstance.stop(false);
        return;
    }
    if (spinState == 0) {
        return;
    }
    spinState = 3;
    spinTimer = spinDownTime;
    if (spinDownSound && !spinDownSoundInstance.isActive()) {
        spinDownSoundInstance = spinDownSound.start(pos, this, nullptr, 0);
    }
    loopSoundInstance.stop(false);
    spinUpSoundInstance.stop(false);
}

CVector CSpinner::getPivotPoint() {
    return attachParent ? attachParent->pos : pos;
}

CVector CSpinner::worldAxis() const {
    switch (axisOfRotationType) {
    case 0:
        return axisOfRotation;
    case 1:
        return bodyMatrix.xformB2I(axisOfRotation);
    case 2:
        return attachParent ? attachParent->bodyMatrix.xformB2I(axisOfRotation) : axisOfRotation;
    default:
        GTFO("Bogus axis of rotation type");
    }
    return axisOfRotation;
}

CVector CSpinner::getAngularVel() {
    return worldAxis() * (rpm * 3.14159265f / 30.0f);
}

void CSpinner::process(float dt) {
    ProfileScope profile(profileTag_CSpinner_process);
    spinTimer = std::fmax(spinTimer - dt, 0.0f);
    if (rpm != 0.0f) {
        currentRpm = rpm;
        if (spinState == 1 && spinTimer <= 0.0f) {
            spinState = 2;
        } else if (spinState == 3 && spinTimer <= 0.0f) {
            spinState = 0;
        }
        if (spinState == 1 && spinUpTime > 0.0f) {
            currentRpm = rpm - rpm * spinTimer / spinUpTime;
        } else if (spinState == 3 && spinDownTime > 0.0f) {
            currentRpm = rpm * spinTimer / spinDownTime;
        }
    }
    if (rpm != 0.0f && spinState != 0) {
        CActor* parent = attachParent;
        const String tag(attachTagName);
        if (parent) {
            detachMe(); // the parent would otherwise put the spinner back where it was
        }
        spinAngle = wrapPi(spinAngle + kRpmToRadiansPerSecond * currentRpm * dt);
        CEulerAngles e;
        switch (axisOfRotationType) {
        case 0:
        case 2: {
            const CVector axis =
                axisOfRotationType == 2 && parent ? parent->bodyMatrix.xformB2I(axisOfRotation) : axisOfRotation;
            e = quat2euler_L2P(euler2quat_L2P(baseEulerAngles) * quatRotAxis(spinAngle, axis));
            break;
        }
        case 1: {
            const CEulerAngles s = quat2euler_L2P(quatRotAxis(spinAngle, axisOfRotation));
            e = CEulerAngles(baseEulerAngles.pitch + s.pitch, baseEulerAngles.heading + s.heading,
                             baseEulerAngles.bank + s.bank);
            break;
        }
        default:
            GTFO("Bogus axis of rotation type");
        }
        warpToEulerAngles(pos, e);
        if (parent) {
            if (!tag.isEmpty()) {
                parent->attachActorToTag(this, tag, true);
            } else {
                parent->attachActor(this);
            }
        }
        if (spinState != 3 && loopSound && !loopSoundInstance.isActive()) {
            loopSoundInstance = loopSound.start(pos, this, nullptr, 0);
        }
    }
    if (emitLight && gDynamicLightQueue) {
        gDynamicLightQueue->addSpotNextFrame(&pos, &orient, spotFOV, &spotTex, blendMode ? 1 : 5, this);
    }
}

void CSpinner::addToDisplayList(CDisplayList& list) {
    if (modelType == 2) {
        return;
    }
    instance(list);
    int flags = modelInstance.getDisplayListFlags();
    if (plotInShadowFlag == 0) {
        flags &= ~4;
    }
    flags = list.checkBox(boundingBox, flags);
    if (flags & 0x807) {
        modelInstance.addToDisplayListNoTrivialReject(list, flags, SModelRenderOptions());
    }
    list.instanceRestore();
}

bool CSpinner::collideWithMe(CCollisionInfo& q) {
    ProfileScope profile(profileTag_CSpinner_collideWithMe);
    if (q.purpose != 7 && collisionType == 0) {
        return false;
    }
    q.context.groundType = groundType;
    bool hit;
    const CModel* model = modelInstance.getModelPtr();
    // Any collision part index counts, the first (0) included; only a negative one means none.
    if (collisionType == 2 && collisionPartIndex >= 0 && model && q.purpose != 1 && q.purpose != 4 && q.purpose != 7) {
        hit = collideWithModelCollisionPart(*this, q, *model, collisionPartIndex, 0.0f, groundType, &boundingBox);
    } else {
        hit = collideWithMyBoundingBox(q);
    }
    q.context.groundType = 0;
    return hit;
}

// ---- Script natives ---------------------------------------------------------------------------

namespace {
CSpinner* spinnerSelf(void* block, int offset, const char* method) {
    return static_cast<CSpinner*>(kelvoArgReceiver(block, offset, int(sizeof(CSpinner)), "CSpinner", method));
}
} // namespace

void CSpinner_getRPM_proxy(void* block) {
    if (CSpinner* self = spinnerSelf(block, 4, "getRPM")) {
        kelvoSetFloat(block, 0, self->rpm);
    }
}

void CSpinner_setRPM_proxy(void* block) {
    if (CSpinner* self = spinnerSelf(block, 0, "setRPM")) {
        self->rpm = kelvoArgFloat(block, 4);
    }
}

void CSpinner_getAxisOfRotation_proxy(void* block) {
    if (CSpinner* self = spinnerSelf(block, 12, "getAxisOfRotation")) {
        kelvoSetVector(block, 0, &self->axisOfRotation.x);
    }
}

void CSpinner_setAxisOfRotation_proxy(void* block) {
    if (CSpinner* self = spinnerSelf(block, 0, "setAxisOfRotation")) {
        kelvoArgVector(block, 4, &self->axisOfRotation.x);
    }
}

void CSpinner_enableSpin_proxy(void* block) {
    if (CSpinner* self = spinnerSelf(block, 0, "enableSpin")) {
        self->enableSpin(kelvoArgBool(block, 4));
    }
}

ENTITY_CLASS_RECORD(CSpinner, CActor, &CSpinner::CreateFunc, &CSpinner::fileVersion, 9, int(sizeof(CSpinner)));

void CSpinner::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef CSpinner S;
    CEntityClassType& c = registryEntry;
    if (!c.findProperty("modelType")) {
        const int str = int(sizeof(String));
        c.add(P::eDataInt, "Model Type", "modelType", ENTITY_MEMBER_OFFSET(S, modelType), true, 4);
        c.add(P::eDataModelInstance, "Model", "modelInstance", ENTITY_MEMBER_OFFSET(S, modelInstance), true,
              int(sizeof(CModelInstance)));
        c.add(P::eDataString, "Spin up sound", "spinUpWavName", ENTITY_MEMBER_OFFSET(S, spinUpWavName), true, str);
        c.add(P::eDataString, "Loop sound", "loopWavName", ENTITY_MEMBER_OFFSET(S, loopWavName), true, str);
        c.add(P::eDataString, "Spin down sound", "spinDownWavName", ENTITY_MEMBER_OFFSET(S, spinDownWavName), true,
              str);
        c.add(P::eDataInt, "Axis coordinate space", "axisOfRotationType", ENTITY_MEMBER_OFFSET(S, axisOfRotationType),
              true, 4);
        c.add(P::eDataVector, "Axis of rotation", "axisOfRotation", ENTITY_MEMBER_OFFSET(S, axisOfRotation), true, 12);
        c.add(P::eDataFloat, "RPM", "rpm", ENTITY_MEMBER_OFFSET(S, rpm), true, 4);
        c.add(P::eDataFloat, "Spin up time", "spinUpTime", ENTITY_MEMBER_OFFSET(S, spinUpTime), true, 4);
        c.add(P::eDataFloat, "Spin down time", "spinDownTime", ENTITY_MEMBER_OFFSET(S, spinDownTime), true, 4);
        c.add(P::eDataInt, "Ground Type", "groundType", ENTITY_MEMBER_OFFSET(S, groundType), true, 4);
        c.add(P::eDataInt, "Plot in shadow", "plotInShadowFlag", ENTITY_MEMBER_OFFSET(S, plotInShadowFlag), true, 4);
        c.add(P::eDataInt, "Collision Type", "collisionType", ENTITY_MEMBER_OFFSET(S, collisionType), true, 4);
        c.add(P::eDataInt, "Should emit light ?", "emitLight", ENTITY_MEMBER_OFFSET(S, emitLight), true, 4);
        c.add(P::eDataTexture, "Spot texture", "spotTex", ENTITY_MEMBER_OFFSET(S, spotTex), true,
              int(sizeof(textureStruct)));
        c.add(P::eDataFloat, "Spot focal length", "spotFOV", ENTITY_MEMBER_OFFSET(S, spotFOV), true, 4);
        c.add(P::eDataInt, "Blend Mode", "blendMode", ENTITY_MEMBER_OFFSET(S, blendMode), true, 4);
    }
    static const SKelvoNativeEntry kNatives[] = {
        {"float getRPM()", CSpinner_getRPM_proxy},
        {"void setRPM(float rpm)", CSpinner_setRPM_proxy},
        {"vector getAxisOfRotation()", CSpinner_getAxisOfRotation_proxy},
        {"void setAxisOfRotation(vector axis)", CSpinner_setAxisOfRotation_proxy},
        {"void enableSpin(bool enable)", CSpinner_enableSpin_proxy},
    };
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("float CSpinner::getRPM{@CSpinner}()")) {
        kelvoExportNatives("CSpinner", kNatives);
    }
}
