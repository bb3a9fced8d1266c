// Bone-simulation actors (see bone_sim_actor.h).
#include "engine/objects/animated/bone_sim_actor.h"

#include "engine/actors/level_actors.h"
#include "engine/collision/collide_main.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/path_utils.h"
#include "engine/media/anim/cloth_sim.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/ragdoll.h"
#include "engine/objects/paths/camera_path_actor.h"
#include "engine/physics/body.h"
#include "engine/physics/physics.h"
#include "engine/scene/display_list.h"
#include "engine/scene/scene_classes.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <new>

// Runs a skinned model whose pose comes from a cloth, a rag-doll or both, and makes the actor
// follow the result. setup loads the simulations under names derived from the model's,
// startProcessing starts the rag-doll, and process then applies the path pull and the wind, steps
// the simulations and moves the actor with the rag-doll. Hits, collision queries, mass and
// velocity are answered from the same simulation objects. Most rag-doll code is guarded by
// hasRagdoll, which needs both the object and the hasSoftBodySim flag, so clearing the flag
// switches it off. This record has no create function; objects are made through CBoneSimActor.
ENTITY_CLASS_RECORD(CBoneSimActorBase, CActor, nullptr, &CBoneSimActorBase::fileVersion, 1,
                    int(sizeof(CBoneSimActorBase)));
int CBoneSimActorBase::fileVersion = 1;

// The size is that of CBoneSimActorBase because CreateFunc builds exactly that type; CBoneSimActor
// has no data of its own.
ENTITY_CLASS_RECORD(CBoneSimActor, CBoneSimActorBase, &CBoneSimActor::CreateFunc, &CBoneSimActor::fileVersion, 4,
                    int(sizeof(CBoneSimActorBase)));
int CBoneSimActor::fileVersion = 4;

namespace {

// Collision query purposes the actor answers differently.
constexpr int kPurposeAny = 0;
// Queries with these three purposes miss the actor whatever its settings are.
constexpr int kPurposeIgnoredA = 1;
constexpr int kPurposeIgnoredB = 4;
constexpr int kPurposeIgnoredC = 12;
// These two purposes skip the collideWithActors test in collideWithMe, and only that one.
constexpr int kPurposeAlwaysA = 2;
constexpr int kPurposeAlwaysB = 5;

// Scratch space shared by all actors of this kind. It holds a pose only between getPose and
// setPose in process, so two actors must not be processed at the same time.
SPoseBone theShadowPose[kMaxBones];

} // namespace

CBoneSimActorBase::CBoneSimActorBase(CEntityClassType* type)
    : mClassType(type), mCloth(nullptr), mSoftBody(nullptr), hasClothSim(0), hasSoftBodySim(1), mMaxWind(vzero),
      mMinWind(vzero), collideWithActors(false), rendersShadow(true), selfCollision(false), collideWithSetOnly(false),
      mCameraPath(nullptr), deleteAtEndOfPath(true), mFollowBone(0), mPathTime(0.0f), mFollowing(false) {
    modelInstance.setModelName("props\\pot_plant_vase.dfm");
}

// The actor owns both simulations. mCameraPath is a plain pointer to another actor and is not
// deleted.
CBoneSimActorBase::~CBoneSimActorBase() {
    delete mCloth;
    delete mSoftBody;
    mCloth = nullptr;
    mSoftBody = nullptr;
    hCameraPath = CEntityHandle<CActor>();
}

// The models are cached first because both simulations are set up on modelInstance. It may run
// again: simulation objects that already exist are kept and loaded anew.
bool CBoneSimActorBase::setup(String& error, CStrList& warnings) {
    if (!CActor::setup(error, warnings) || !modelInstance.cache(error, warnings)) {
        return false;
    }
    if (shadowModelInstance.getModelName()[0] && !shadowModelInstance.cache(error, warnings)) {
        return false;
    }
    modelInstance.setAnimation(1, 0.0f, 0.0f, 0);
    if (hasClothSim) {
        if (!mCloth) {
            mCloth = new (std::nothrow) CClothSim;
            if (!mCloth) {
                GTFO("CCharacter::setup - Out of memory allocating cloth sim");
            }
        }
        // The cloth's name keeps the model's directory.
        char name[kPathBufferSize];
        // The name is edited in a copy, so the instance keeps its own: "props\\pot_plant_vase.dfm"
        // leads to "props\\pot_plant_vase.jug".
        std::snprintf(name, sizeof(name), "%s", modelInstance.getModelName());
        changeExtension(name, "jug");
        if (!mCloth->load(name, error)) {
            return false;
        }
        if (!mCloth->setup(&modelInstance, error)) {
            hasClothSim = 0;
            return false;
        }
        mCloth->setWorldGroundHeight(pos.y);
    }
    if (hasSoftBodySim) {
        if (!mSoftBody) {
            mSoftBody = new (std::nothrow) CSoftBodySim;
            if (!mSoftBody) {
                GTFO("CBoneSimActorBase::setup - Out of memory alloc soft body sim");
            }
        }
        // The rag-doll's name drops a leading "skeletal" directory.
        char name[kPathBufferSize];
        std::snprintf(name, sizeof(name), "%s", modelInstance.getModelName());
        // A model "skeletal\\vine.dfm" thus looks for "vine.sbs", while a directory of another
        // name stays in place.
        removeLeadingDirectory(name, "skeletal");
        changeExtension(name, "sbs");
        if (!mSoftBody->load(name, error)) {
            // With the flag cleared hasRagdoll is false, so later calls leave the object that
            // failed to load alone. The destructor still frees it.
            hasSoftBodySim = 0;
            return false;
        }
        if (!selfCollision) {
            mSoftBody->setSelfCollide(false);
        }
        mSoftBody->setCollideWithHero(true);
        if (!mSoftBody->setup(&modelInstance, error, nullptr, nullptr)) {
            hasSoftBodySim = 0;
            return false;
        }
        if (collideWithSetOnly) {
            mSoftBody->maskCollideBits(3, 0);
        }
    }
    actorFlags |= kActorFlag_Collidable;
    mMaxWind = mMinWind = vzero;
    setBoundingBox(modelInstance.getGoodBoundingBox());
    // The handle is resolved once, here. A change to hCameraPath takes effect only at the next
    // setup, and without a path followCameraPath does nothing.
    mCameraPath =
        static_cast<CCameraPathActor*>(CEntity::cast(hCameraPath.ptr(), CCameraPathActor::registryEntry.nameHash));
    return true;
}

// Starts the rag-doll at the actor's position and orientation with zero velocity and no hit.
// mSoftBody is used unchecked, so callers test hasRagdoll first.
void CBoneSimActorBase::startRagdoll() {
    CVector velocity = vzero, hit = vzero;
    mSoftBody->startSBS(this, &modelInstance, &pos, &bodyMatrix, &velocity, &hit, 0);
    if (collideWithSetOnly) {
        // The same mask as in setup, applied again after each start so that the restriction also
        // holds for a restarted rag-doll.
        mSoftBody->maskCollideBits(3, 0);
    }
}

void CBoneSimActorBase::startProcessing() {
    CActor::startProcessing();
    if (hasRagdoll()) {
        startRagdoll();
    }
}

void CBoneSimActorBase::stopProcessing(EStopProcessingReason reason) {
    CActor::stopProcessing(reason);
    if (hasRagdoll()) {
        mSoftBody->stopSBS();
    }
}

void CBoneSimActorBase::onEnabled(bool on) {
    if (hasRagdoll()) {
        // Collision with the hero follows the enabled state.
        mSoftBody->setCollideWithHero(on);
    }
    CActor::onEnabled(on);
}

// The cloth is pumped on each move, including the one process makes when it lets the actor follow
// its rag-doll.
void CBoneSimActorBase::setPos(const CVector* newPos, const CMatrix* matrix) {
    CActor::setPos(newPos, matrix);
    if (mCloth) {
        mCloth->pump();
    }
}

// The order matters: the path pull is added before the rag-doll is stepped, so it counts in the
// same frame, and attached actors are placed last, when the actor has its final position.
void CBoneSimActorBase::process(float dt) {
    if (mFollowing) {
        followPath(dt);
    }
    if (mCloth) {
        CVector wind;
        // Each axis gets a new random value every frame, which makes the cloth flutter. With a
        // minimum of 0, a maximum of 4 and dt 0.05, the push on that axis lies between 0 and 0.2.
        wind.x = fRand(mMinWind.x, mMaxWind.x);
        wind.y = fRand(mMinWind.y, mMaxWind.y);
        wind.z = fRand(mMinWind.z, mMaxWind.z);
        CVector worldWind = vzero;
        // The level's own wind comes on top of the actor's random wind, as a separate push; either
        // is left out when it is zero.
        if (getWindVel(pos, &worldWind)) {
            const CVector push = worldWind * dt;
            if (!(push == vzero)) {
                mCloth->applyForceToSystem(push);
            }
        }
        const CVector push = wind * dt;
        if (!(push == vzero)) {
            mCloth->applyForceToSystem(push);
        }
        CVector movement = vzero;
        mCloth->process(dt, &modelInstance, &movement, &pos, &bodyMatrix, 2);
        setBoundingBox(modelInstance.getGoodBoundingBox());
    }
    // A rag-doll at rest costs nothing here: pose, bounding box and position stay as they were.
    if (hasRagdoll() && !mSoftBody->isSBSAtRest()) {
        mSoftBody->processBonesim(dt, &modelInstance, nullptr, &pos, &bodyMatrix);
        setBoundingBox(modelInstance.getGoodBoundingBox());
        if (shadowModelInstance.isModelLoaded()) {
            // A separate shadow model has no simulation of its own, so it takes over the pose just
            // computed. Without this its shadow would stand still.
            modelInstance.getPose(theShadowPose);
            shadowModelInstance.setPose(theShadowPose, nullptr);
        }
        // The delta is in the actor's body space; it is turned into world space and added to the
        // position, so that the actor stays with its bones.
        const CVector d = mSoftBody->getDelta();
        const CVector moved = pos + bodyMatrix.xformB2I(d);
        // A copy, so that setPos is not handed a pointer to the very member it may be writing.
        const CMatrix matrix = bodyMatrix;
        setPos(&moved, &matrix);
    }
    positionAttachedActors();
}

void CBoneSimActorBase::followCameraPath(int boneIndex) {
    // boneIndex counts the rag-doll's simulated bones, not those of the model.
    if (!mCameraPath || mFollowing || !hasRagdoll() || boneIndex < 0 || boneIndex >= mSoftBody->mNumSimBones) {
        return;
    }
    mFollowBone = boneIndex;
    mFollowing = true;
    mPathTime = 0.0f;
    // The rag-doll is started anew from the actor's present place, so one that had come to rest
    // can be dragged.
    startRagdoll();
}

void CBoneSimActorBase::followPath(float dt) {
    // Checked again on each step, since the path or the rag-doll may have gone since the start;
    // following then simply ends.
    if (!mCameraPath || !hasRagdoll() || mFollowBone < 0 || mFollowBone >= mSoftBody->mNumSimBones) {
        mFollowing = false;
        return;
    }
    const float end = mCameraPath->getTotalTime();
    mPathTime += dt;
    const CVector target = mCameraPath->getWPosForTime(mPathTime);
    dxBody* body = mSoftBody->mSimBones[mFollowBone]->mBody;
    const float* p = BodyGetPosition(body);
    CVector d = target - CVector(p[0], p[1], p[2]);
    // The pull normally grows with dt. The distance takes over only when the bone is closer to the
    // target than the number dt, which weakens the pull near the target. The length has to be read
    // before d is normalized below.
    const float s = std::min(dt, d.length());
    const float k = gPhysics->getImpulseScalar2();
    const float force = mSoftBody->getMass(false) * k * k * s;
    const float* v = BodyGetLinearVel(body);
    // Damps the old velocity before the new pull. At 60 frames per second the bone keeps 1 - 15 /
    // 60 = 0.75 of it. Capping dt at 1/30 keeps the factor at 0.5 or more; a dt of 0.1 would
    // otherwise give -0.5 and reverse the motion.
    const float keep = 1.0f - 15.0f * std::min(dt, 1.0f / 30.0f);
    BodySetLinearVel(body, v[0] * keep, v[1] * keep, v[2] * keep);
    d.normalize();
    BodyAddForce(body, d.x * force, d.y * force, d.z * force);
    if (mPathTime > end) {
        if (deleteAtEndOfPath) {
            // Despite the flag's name the actor is disabled here, not deleted.
            enable(false);
        } else {
            mFollowing = false;
        }
    }
}

// Zeroes the strength in the caller's damage record when this attack has already hit the actor,
// but returns true either way. Without a game object the repeat check is skipped.
bool CBoneSimActorBase::getHurt(SDamageInfo& damage) {
    // One attack hurts the actor once.
    if (gGameBase && !actorDamagedByAttack(this, damage.attackId)) {
        damage.strength = 0.0f;
    }
    const CVector contact = damage.collision.result.point;
    if (mCloth) {
        // The cloth takes the hit in body space: the contact point is made relative to the actor
        // and then rotated, while the normal is only rotated.
        mCloth->applyForceToLocation(bodyMatrix.xformI2B(contact - pos),
                                     bodyMatrix.xformI2B(damage.collision.result.normal));
    }
    if (hasRagdoll()) {
        // A refused repeat still pushes, with the weak push.
        const bool strong = damage.strength > 10.0f;
        const float radius = strong ? 2.0f : 1.0f;
        const float push = strong ? 5.0f : 2.5f;
        CVector dir = contact - damage.wSourceOfDamage;
        // Only the direction from the source matters, so a distant source pushes as hard as a near
        // one.
        dir.normalize();
        const CVector force = dir * push;
        for (int i = 0; i < mSoftBody->mNumSimBones; ++i) {
            dxBody* body = mSoftBody->mSimBones[i]->mBody;
            const float* p = BodyGetPosition(body);
            if (distance(CVector(p[0], p[1], p[2]), contact) <= radius) {
                // A disabled body is not moved by the physics step, so it is woken before the
                // force is added. Each bone within the radius gets the full force, not a share.
                BodyEnable(body);
                BodyAddForceAtPos(body, force.x, force.y, force.z, contact.x, contact.y, contact.z);
            }
        }
    }
    return true;
}

// The tests go from general to special. For a cloth-only actor, purpose 0 finds nothing, and a
// query by another actor counts only with collideWithActors set or with one of the two exempt
// purposes. A rag-doll actor passes both tests and answers with its parts.
bool CBoneSimActorBase::collideWithMe(CCollisionInfo& query) {
    const int purpose = query.purpose;
    if (purpose == kPurposeIgnoredA || purpose == kPurposeIgnoredB || purpose == kPurposeIgnoredC) {
        return false;
    }
    if (purpose == kPurposeAny && !hasSoftBodySim) {
        return false;
    }
    if (query.queryActor && query.queryActor != this && !collideWithActors && !hasSoftBodySim &&
        purpose != kPurposeAlwaysA && purpose != kPurposeAlwaysB) {
        return false;
    }
    if (hasSoftBodySim) {
        return mSoftBody && mSoftBody->collideWithPart(query, 0) != 0;
    }
    return collideWithMySkeletalModel(query, modelInstance);
}

void CBoneSimActorBase::addToDisplayList(CDisplayList& list) {
    // Puts the actor's transform on the list. It must be matched by instanceRestore below, also
    // when the box is not visible.
    instance(list);
    const int visible = list.checkBox(boundingBox, modelInstance.getDisplayListFlags());
    if (visible & kNodeAnyPass) {
        SDeformableModelRenderOptions options;
        options.setDefaults();
        if (rendersShadow) {
            // The shadow is drawn in a pass of its own, by the shadow model if one is loaded and
            // by the visible model otherwise. The visible model is then added without the shadow
            // flag, so no shadow is cast twice, and none at all when rendersShadow is off.
            CDeformableModelInstance& caster =
                shadowModelInstance.isModelLoaded() ? shadowModelInstance : modelInstance;
            caster.addToDisplayListNoTrivialReject(list, kNodeCastsShadows, options);
        }
        modelInstance.addToDisplayListNoTrivialReject(list, visible & ~kNodeCastsShadows, options);
    }
    list.instanceRestore();
}

void CBoneSimActorBase::prepareRender(bool prepare) {
    modelInstance.prepareRender(prepare);
}

void CBoneSimActorBase::setMipDemand(EMipDemand demand) {
    modelInstance.setMipDemand(demand);
}

// Gives the rag-doll body nearest to the point, or null without a rag-doll or a point.
dxBody* CBoneSimActorBase::getODEBody(CVector* point) {
    if (!hasRagdoll() || !point) {
        return nullptr;
    }
    return mSoftBody->getClosestBodyToPoint(*point);
}

// An actor without a rag-doll reports a mass of 0, so callers must not divide by it unchecked.
float CBoneSimActorBase::getMass() {
    return hasRagdoll() ? mSoftBody->getMass(false) : 0.0f;
}

CVector CBoneSimActorBase::getInertialVelocity() {
    if (!hasRagdoll() || mSoftBody->mNumSimBones <= 0 || !mSoftBody->mSimBones[0]->mBody) {
        return vzero;
    }
    // The first simulated bone speaks for the whole actor.
    const float* v = BodyGetLinearVel(mSoftBody->mSimBones[0]->mBody);
    return CVector(v[0], v[1], v[2]);
}

CEntity* CBoneSimActor::CreateFunc() {
    // CBoneSimActor is not a C++ subclass. The object is a CBoneSimActorBase that reports the
    // placed class through mClassType.
    return new CBoneSimActorBase(&CBoneSimActor::registryEntry);
}

// ---- Script class -------------------------------------------------------------------------------

namespace {

// The object is at offset 0 because none of these natives returns a value; their arguments begin
// at 4.
CBoneSimActorBase* scriptActor(void* block, const char* message) {
    CBoneSimActorBase* self = kelvoArgPointer<CBoneSimActorBase>(block, 0);
    if (!self) {
        KelvoVirtualMachine::nativeFunctionException(message, eKelvoNativeException);
    }
    return self;
}

CVector argVector(void* block, int offset) {
    float v[3];
    kelvoArgVector(block, offset, v);
    return CVector(v[0], v[1], v[2]);
}

void CBoneSimActorBase_setMaxWind_proxy(void* block) {
    if (CBoneSimActorBase* a = scriptActor(block, "CBoneSimActorBase::setMaxWind - called on NULL object")) {
        a->setMaxWind(argVector(block, 4));
    }
}

void CBoneSimActorBase_setMinWind_proxy(void* block) {
    if (CBoneSimActorBase* a = scriptActor(block, "CBoneSimActorBase::setMinWind - called on NULL object")) {
        a->setMinWind(argVector(block, 4));
    }
}

void CBoneSimActorBase_followCameraPath_proxy(void* block) {
    if (CBoneSimActorBase* a = scriptActor(block, "CBoneSimActorBase::followCameraPath - called on NULL object")) {
        a->followCameraPath(kelvoArgInt(block, 4));
    }
}

void CBoneSimActorBase_stopFollowingCameraPath_proxy(void* block) {
    if (CBoneSimActorBase* a =
            scriptActor(block, "CBoneSimActorBase::stopFollowingCameraPath - called on NULL object")) {
        // Only the pull ends. The rag-doll goes on simulating, and a later followCameraPath begins
        // the path again at time 0.
        a->stopFollowingCameraPath();
    }
}

} // namespace

void CBoneSimActorBase::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    CEntityClassType& c = registryEntry;
    // The first property stands for the whole group, so a repeated call does not add the
    // properties twice.
    if (!c.findProperty("hasClothSim")) {
        typedef CEntityProperty P;
        typedef CBoneSimActorBase A;
        const int dfm = int(sizeof(CDeformableModelInstance));
        c.add(P::eDataDFMInstance, "Model file", "modelInstance", ENTITY_MEMBER_OFFSET(A, modelInstance), true, dfm);
        c.add(P::eDataDFMInstance, "Shadow model file", "shadowModelInstance",
              ENTITY_MEMBER_OFFSET(A, shadowModelInstance), true, dfm);
        c.add(P::eDataInt, "Has cloth sim ?", "hasClothSim", ENTITY_MEMBER_OFFSET(A, hasClothSim), true, 4);
        c.add(P::eDataInt, "Has softbody sim ?", "hasSoftBodySim", ENTITY_MEMBER_OFFSET(A, hasSoftBodySim), true, 4);
        c.add(P::eDataBool, "Collides with other actors", "collideWithActors",
              ENTITY_MEMBER_OFFSET(A, collideWithActors), true, 1);
        c.add(P::eDataBool, "Render shadows?", "rendersShadow", ENTITY_MEMBER_OFFSET(A, rendersShadow), true, 1);
        c.add(P::eDataBool, "Collide with self", "selfCollision", ENTITY_MEMBER_OFFSET(A, selfCollision), true, 1);
        c.add(P::eDataBool, "Collide with set only", "collideWithSetOnly", ENTITY_MEMBER_OFFSET(A, collideWithSetOnly),
              true, 1);
        c.add(P::eDataActorHandle, "Camera path", "hCameraPath", ENTITY_MEMBER_OFFSET(A, hCameraPath), true,
              int(sizeof(CEntityHandle<CActor>)));
        c.add(P::eDataBool, "Delete at end of path", "deleteAtEndOfPath", ENTITY_MEMBER_OFFSET(A, deleteAtEndOfPath),
              true, 1);
    }
    // A registry may be rebuilt while the machine keeps its exports: the natives go in once.
    if (!KelvoVirtualMachine::isInitialized() ||
        KelvoVirtualMachine::findExport("void CBoneSimActorBase::stopFollowingCameraPath{@CBoneSimActorBase}()")) {
        return;
    }
    static const SKelvoNativeEntry natives[] = {
        {"void setMaxWind(vector windVelocity)", CBoneSimActorBase_setMaxWind_proxy},
        {"void setMinWind(vector windVelocity)", CBoneSimActorBase_setMinWind_proxy},
        {"void followCameraPath(int boneIndex)", CBoneSimActorBase_followCameraPath_proxy},
        {"void stopFollowingCameraPath()", CBoneSimActorBase_stopFollowingCameraPath_proxy},
    };
    kelvoExportNatives("CBoneSimActorBase", natives);
}

ENTITY_CLASS_REGISTRATION(CBoneSimActor);
