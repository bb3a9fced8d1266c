// The physics object base: set-up from a definition, part status, body and geom bookkeeping,
// the per-frame process, pose, waking and locking, impulses, death and teardown (see
// physics_object_base.h).
#include "engine/objects/physobj/physics_object_base.h"

#include "engine/actors/level_actors.h"
#include "engine/actors/network.h"
#include "engine/ground/strings/strlist.h"
#include "engine/objects/physobj/physics_file.h"
#include "engine/objects/physobj/physics_object.h"
#include "engine/objects/physobj/physics_object_packets.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/geom_container.h"
#include "engine/physics/joint.h"
#include "engine/physics/mass.h"
#include "engine/physics/physics.h"
#include "engine/physics/primitive_cylinder.h"
#include "engine/render/model.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <cmath>
#include <cstddef>
#include <cstdio>

namespace {
// Runs a physics object's simulation side: a rigid body with collision geoms built from a shared
// definition, and status words saying which parts are drawn, solid, hidden or gone. setup leads to
// setupDefinition, which makes the body and geoms, then works out part status, mass and pose in
// that order, since each step reads the one before. Moves of the actor are written to the body,
// and moves of the body come back through a callback. Impulses wait in pendingForce and
// pendingTorque until the solver asks for them. The sounds, fades and falls are handled by
// process, which drops the object from processing when nothing needs it.
constexpr int kValidCreateStatus = kCreateStatusEnabled;
constexpr float kRollSpinThreshold = 0.5235988f; // pi/6 rad/s
// Seconds of net rolling needed before the sound starts; it is also the cap on rollTimer, so the
// sound fades out of use at most this long after rolling ends.
constexpr float kRollSoundDelay = 0.25f;
constexpr unsigned long kObjectCategoryBits = 4;
constexpr unsigned long kObjectCollideBits = 0xFFFDFFFF;
// Differs from the mask above in one bit: 0x4000 is cleared too.
constexpr unsigned long kHeavyObjectCollideBits = 0xFFFDBFFF;
} // namespace

// While set, setupDefinition takes geoms from this object instead of creating them.
CPhysicsObjectBase* gTransferGeomsFromParent = nullptr;
bool gMegaDamage = false;
bool gRenderPhysicsObjects = true;

// While false, wakeUp puts objects on the list below instead of waking them, until
// wakeQueuedObjects runs.
bool CPhysicsObjectBase::wakeUpNow = true;
int CPhysicsObjectBase::wakeUpCount = 0;
CPhysicsObjectBase* CPhysicsObjectBase::wakeUpList[kWakeUpListSize];
int CPhysicsObjectBase::nextTransientID = 0;
bool CPhysicsObjectBase::multiplayer_tossMarkedComponents = true;
int CPhysicsObjectBase::fileVersion = 1;

void setTransferGeomsFromParentDuringSetup(CPhysicsObjectBase* parent) {
    // The parent stays in force for every later set-up, since setupDefinition does not clear it.
    // Pass null once the chunk has been set up.
    gTransferGeomsFromParent = parent;
}

// ---- Construction ----------------------------------------------------------------------------

CPhysicsObjectBase::CPhysicsObjectBase()
    : definition(nullptr), bankAngle(0.0f), fadeInAlpha(1.0f), goTransparent(true), hitPoints(0.0f), damageTally(0.0f),
      fadeOutTime(0.0f), body(nullptr), joints{}, lockFlags(0), rollGeomIndex(-1), rollTimer(0.0f), contactMode(0),
      breakEvent("void <actor>_onBreak(@CPhysicsObject obj)", 4), pendingForce(0.0f, 0.0f, 0.0f),
      pendingTorque(0.0f, 0.0f, 0.0f), bodyCog(0.0f, 0.0f, 0.0f) {
    // Body and joint slots are nulled in the initializer list, as setDefaults does not touch them
    // and freeSimStuff reads them.
    setDefaults();
}

CPhysicsObjectBase::~CPhysicsObjectBase() {
    freeSimStuff();
}

// Resets plain state and releases nothing: body, geoms and joints belong to freeSimStuff.
void CPhysicsObjectBase::setDefaults() {
    createStatus = kValidCreateStatus;
    hitPoints = 0.0f;
    fadeOutTime = 0.0f;
    fadeInAlpha = 1.0f;
    lockFlags = 0;
    rollGeomIndex = -1;
    contactMode = 0;
    rollTimer = 0.0f;
    impactSound = HSoundInstance();
    slideSound = HSoundInstance();
    rollSound = HSoundInstance();
    pendingForce = CVector(0.0f, 0.0f, 0.0f);
    pendingTorque = CVector(0.0f, 0.0f, 0.0f);
    bodyCog = CVector(0.0f, 0.0f, 0.0f);
    goTransparent = true;
    bankAngle = 0.0f;
}

const CPhysicsObjectProperties* CPhysicsObjectBase::getProperties() const {
    return definition ? definition->getProperties() : nullptr;
}

// ---- Set-up ----------------------------------------------------------------------------------

bool CPhysicsObjectBase::setup(String& error, CStrList& warnings) {
    if (!CActor::setup(error, warnings)) {
        return false;
    }
    // A name looks up the definition and replaces the current one. An empty name keeps a
    // definition assigned beforehand.
    if (!definitionName.isEmpty()) {
        definition = getPhysicsObjectDefinition(definitionName, error, warnings);
        if (!definition) {
            return false;
        }
    }
    if (!definition) {
        error = "Physics object has no definition";
        return false;
    }
    actorFlags |= kActorFlag_Collidable;
    if (!setupDefinition(error) || !breakEvent.setup(error)) {
        return false;
    }
    // Asked after setupDefinition, because the answer depends on rollGeomIndex, which is chosen
    // there.
    if (needsToProcess()) {
        actorFlags |= kActorFlag_ProcessCandidate;
    } else {
        actorFlags &= ~kActorFlag_ProcessCandidate;
    }
    // A new object sleeps until something wakes it.
    BodyDisable(body);
    return true;
}

bool CPhysicsObjectBase::setupDefinition(String& error) {
    // Frees the earlier body, geoms and joints first, so the method can run again on the same
    // object.
    freeSimStuff();
    const CPhysicsObjectDefinition& def = *definition;
    if (def.collisionParts.mCount == 0) {
        error.printf("Object '%s' doesn't have any geoms.  For now, we require every chunk to have a collision part",
                     static_cast<const char*>(def.name));
        return false;
    }
    const CPhysicsObjectProperties* props = getProperties();
    damageTally = 0.0f;
    body = BodyCreate(gPhysics->mWorld);
    BodySetActor(body, this);
    // The callbacks get this pointer back as void* and cast it to CPhysicsObjectBase*, so it must
    // be stored as that type.
    BodySetNotifyContext(body, this);
    BodySetGravityScale(body, props ? props->gravityScale : 1.0f);
    BodySetNotifyMovedCallback(body, bodyMovedCallback);
    BodySetDerivativeCallback(body, derivativeCallback);
    if (props && (props->flags & kPhysPropsBodyObjectFlag)) {
        body->flags |= kBodyObjectFlag;
    }
    bodyCog = CVector(0.0f, 0.0f, 0.0f);

    const int K = def.collisionParts.mCount;
    // The slots match the definition's collision parts by index. They are nulled before any geom
    // is made, so after a failure halfway freeSimStuff meets real geoms or null.
    childGeoms.n(K);
    for (int i = 0; i < K; ++i) {
        childGeoms[i].geom = nullptr;
    }
    // Here -2 means no rolling shape seen yet, and -1 means no roll sound. One sphere at index 3
    // gives 3; a second rolling shape gives -1, and further ones leave it at -1.
    rollGeomIndex = -2;
    CPhysicsObjectBase* parent = gTransferGeomsFromParent;
    const bool rollSound = props && static_cast<bool>(props->rollSound);
    for (int i = 0; i < K; ++i) {
        const CPhysicsObjectCollisionPart& part = def.collisionParts[i];
        const CPhysicsObjectLogicalPart& logical = def.logicalParts[part.logicalPartIndex];
        const int component = logical.kind == kLogicalPartNoComponent ? -1 : logical.componentIndex;
        // A chunk takes over the geoms of tossed components at the same index, so parent and chunk
        // must share the part order. Parts that stay with the parent leave a null slot here.
        if (parent) {
            if (component < 0 || def.components[component].workState != kWorkToss || i >= parent->childGeoms.mCount) {
                continue;
            }
            childGeoms[i].geom = parent->childGeoms[i].geom;
            // Clearing the parent's slot hands over ownership; otherwise both objects would
            // destroy the same geom.
            parent->childGeoms[i].geom = nullptr;
            if (childGeoms[i].geom) {
                GeomSetBody(childGeoms[i].geom, body);
            }
            continue;
        }
        // Uses the mass of the whole definition, so all geoms of one object get the same mask.
        const unsigned long collide = def.mass.mass > 1.1f ? kHeavyObjectCollideBits : kObjectCollideBits;
        char message[kGeomMessageSize] = {};
        dxGeom* g = part.geom.createGeom(gPhysics->mSpace, kObjectCategoryBits, collide, message);
        if (!g) {
            // The part name is looked up for the message alone, and is empty if the file, model or
            // names are absent.
            const bool known = def.file && part.modelIndex >= 0 && part.modelIndex < def.file->models.mCount;
            const CModel* model = known ? def.file->models[part.modelIndex].model : nullptr;
            const char* partName = model && model->names ? model->getNodeName(part.modelCollisionPartIndex) : "";
            error.printf("Error creating geom for collision part %s in model %s.  %s", partName,
                         model ? model->name : "", message);
            // The body and the geoms made so far stay in place; freeSimStuff releases them on the
            // next set-up or in the destructor.
            return false;
        }
        // A range test, so it relies on the enum keeping the rolling shapes together from sphere
        // to cylinder.
        if (rollSound && part.geom.type >= EGeomType::eGeomSphere && part.geom.type <= EGeomType::eGeomCylinder) {
            // Two rolling shapes would fight over one sound: such objects play none.
            rollGeomIndex = rollGeomIndex == -2 ? i : -1;
        }
        part.geom.createTransform(g);
        GeomSetBody(g, body);
        childGeoms[i].geom = g;
    }
    if (rollGeomIndex == -2) {
        rollGeomIndex = -1;
    }

    partStatus.n(def.logicalParts.mCount);
    for (int i = 0; i < def.logicalParts.mCount; ++i) {
        // A starting value: updatePartStatus reads just the gone bit of it and then writes the
        // word anew.
        partStatus[i] = def.logicalParts[i].flags & ~kPartHidden;
    }
    componentStatus.n(def.components.mCount);
    hitPoints = 0.0f;
    for (int i = 0; i < def.components.mCount; ++i) {
        SComponentStatus& s = componentStatus[i];
        // A fresh object keeps all its components. A chunk keeps the tossed ones, and the rest are
        // unattached with zero hit points.
        const bool kept = !parent || def.components[i].workState == kWorkToss;
        s.attached = kept ? 1 : 0;
        s.damageLevel = 0;
        s.hitPoints = kept ? def.components[i].maxHitPoints : 0.0f;
        // Totalled here so that updatePartStatus finds the same sum before and after, and raises
        // no break event during set-up.
        hitPoints += s.hitPoints;
    }
    setupContactNotify();
    // Mass counts visible parts, so the status words must be current first. This call also
    // destroys geoms of absent parts, which computeMassDistribution then skips.
    updatePartStatus();
    computeMassDistribution();
    beStill();
    return true;
}

void CPhysicsObjectBase::setupContactNotify() {
    const CPhysicsObjectProperties* props = getProperties();
    // Contacts matter for collision damage and the three contact sounds. If the properties ask for
    // none of these, the callback is null and contacts raise no notice.
    const bool wanted = props && (props->collisionDamageScale > 0.0f || static_cast<bool>(props->impactSound) ||
                                  static_cast<bool>(props->slideSound) || static_cast<bool>(props->rollSound));
    for (int i = 0; i < childGeoms.mCount; ++i) {
        dxGeom* g = childGeoms[i].geom;
        if (!g) {
            continue;
        }
        GeomSetActor(g, this);
        GeomSetNotifyContext(g, this);
        // Contacts are queued for the actor; the engine hands them to convertCollisionToDamage.
        GeomSetNotifyContactCallback(g, wanted ? &CActorBase::standardActorODEContactNotify : nullptr);
        GeomSetNotifyContactThreshold(g, wanted ? 5.0f : 0.0f);
    }
}

// ---- Status ----------------------------------------------------------------------------------

bool CPhysicsObjectBase::needsToProcess() {
    // Lists the reasons to stay in per-frame processing: a network game, a shape that can roll, a
    // fade in or out, or sliding. With none left, process clears the candidate flag.
    return gMultiplayer || rollGeomIndex >= 0 || fadeOutTime > 0.0f || fadeInAlpha < 1.0f || contactMode == 2;
}

float CPhysicsObjectBase::getHitPointsPct() const {
    // Covers a missing definition and avoids a division by zero.
    if (!definition || definition->maxHitPoints <= 0.0f) {
        return 0.0f;
    }
    return hitPoints / definition->maxHitPoints;
}

void CPhysicsObjectBase::updatePartStatus() {
    if (!definition) {
        return;
    }
    const CPhysicsObjectDefinition& def = *definition;
    // Just the anchor lock is worked out again; a lock set by script through lockInPlace survives.
    lockFlags &= ~kLockAnchored;
    const float before = hitPoints;
    hitPoints = 0.0f;
    for (int i = 0; i < componentStatus.mCount; ++i) {
        SComponentStatus& s = componentStatus[i];
        if (!s.attached) {
            continue;
        }
        const CPhysicsObjectComponent& c = def.components[i];
        hitPoints += s.hitPoints;
        if (s.hitPoints <= 0.0f || c.maxHitPoints <= 0.0f) {
            // No hit points, or a maximum of zero, means full damage, and this also avoids the
            // division below.
            s.damageLevel = int16_t(c.damageLevels);
        } else {
            // Rounding up keeps a component at the better level until a whole step is lost. With 3
            // levels and a maximum of 100: 70 points give 3 - ceil(2.1) = 0, 60 give 3 - 2 = 1,
            // and 10 give 3 - 1 = 2.
            s.damageLevel =
                int16_t(c.damageLevels - int(std::ceil(float(c.damageLevels) * s.hitPoints / c.maxHitPoints)));
        }
    }
    if (hitPoints < 0.0f) {
        hitPoints = 0.0f;
    }
    // Fires on the step from positive to zero, so repeated updates of a broken object stay silent.
    // The part words below have not been rewritten yet at this point.
    if (before > 0.0f && hitPoints <= 0.0f) {
        callEventCommandPassingThis(breakEvent);
    }
    const bool undamaged = hitPoints >= def.maxHitPoints;
    for (int i = 0; i < partStatus.mCount; ++i) {
        const CPhysicsObjectLogicalPart& p = def.logicalParts[i];
        uint32_t& word = partStatus[i];
        const int comp = p.kind == kLogicalPartNoComponent ? -1 : p.componentIndex;
        // Gone is final: once set, or once the component is detached, the part stays gone through
        // later updates.
        if ((word & kPartGone) || (comp >= 0 && !componentStatus[comp].attached)) {
            word = kPartGone;
            continue;
        }
        // The choice between kPartHidden and 0 matters: enableBodyAndGeoms keeps the geom of a
        // hidden part but destroys that of a part whose word is 0, and later updates do not
        // rebuild it.
        switch (p.kind) {
        case 3:
        case 4:
            // Such a part stands for one damage stage and shows while its component is at exactly
            // that level.
            word = p.damageStage == componentStatus[comp].damageLevel ? p.flags : kPartHidden;
            break;
        case 1:
            // While the object is whole, a cover stands in for this part; the first damage reveals
            // it.
            word = undamaged && def.components[comp].coverIndex >= 0 ? kPartHidden : p.flags;
            break;
        case 2:
            // Like the kind above, but dropped for good once its own component reaches damage
            // level 1.
            if (componentStatus[comp].damageLevel != 0) {
                word = 0;
            } else {
                word = undamaged && def.components[comp].coverIndex >= 0 ? kPartHidden : p.flags;
            }
            break;
        case kLogicalPartNoComponent:
            // A part without a component shows while the object is undamaged and is dropped at the
            // first damage.
            word = undamaged ? p.flags : 0;
            break;
        default:
            word = 0;
            break;
        }
    }
    for (int i = 0; i < componentStatus.mCount; ++i) {
        if (!componentStatus[i].attached) {
            continue;
        }
        // One attached component is enough to anchor the object: mode 1 while it is attached, mode
        // 2 while the object has hit points left, mode 3 while the object is undamaged.
        switch (def.components[i].anchorMode) {
        case 1:
            lockFlags |= kLockAnchored;
            break;
        case 2:
            lockFlags |= hitPoints > 0.0f ? kLockAnchored : 0;
            break;
        case 3:
            lockFlags |= undamaged ? kLockAnchored : 0;
            break;
        default:
            break;
        }
    }
    CBoundingBox3D box;
    bool any = false;
    for (int i = 0; i < partStatus.mCount; ++i) {
        // The box grows around parts that are drawn or solid, so it shrinks as pieces go.
        if (partStatus[i] & (kPartDrawn | kPartCollides)) {
            box.add(def.logicalParts[i].bounds);
            any = true;
        }
    }
    if (!any) {
        // With nothing left to draw or hit, the object gets a one-unit box, so its bounds are
        // never empty, and dies.
        box = CBoundingBox3D(CVector(-0.5f, -0.5f, -0.5f), CVector(0.5f, 0.5f, 0.5f));
        setBoundingBox(box);
        die();
    } else {
        setBoundingBox(box);
    }
    // Last, because it turns the new lock flags and part words into body locks and geom states.
    enableBodyAndGeoms();
}

void CPhysicsObjectBase::computeMassDistribution() {
    if (!definition || !body) {
        return;
    }
    const CPhysicsObjectDefinition& def = *definition;
    Mass sum;
    MassSetZero(&sum);
    for (int i = 0; i < partStatus.mCount; ++i) {
        const uint32_t w = partStatus[i];
        // Hidden, gone and zero-word parts weigh nothing, so the mass and balance point shift as
        // parts break off.
        if (w != 0 && !(w & (kPartGone | kPartHidden)) && def.logicalParts[i].mass.mass > 0.0f) {
            MassAdd(&sum, &def.logicalParts[i].mass);
        }
    }
    // With no mass to give, the body keeps its previous mass and centre, as a rigid body needs a
    // positive mass.
    if (sum.mass <= 0.0f) {
        return;
    }
    bodyCog = CVector(sum.c[0], sum.c[1], sum.c[2]);
    // The library wants the centre of gravity at the body's origin, so the mass is shifted there
    // and bodyCog remembers the offset from the actor's origin.
    MassTranslate(&sum, -bodyCog.x, -bodyCog.y, -bodyCog.z);
    BodySetMass(body, &sum);
    for (int i = 0; i < childGeoms.mCount; ++i) {
        if (dxGeom* g = childGeoms[i].geom) {
            // Geoms shift by the same amount. With the centre of gravity at (0, 2, 0), a part
            // centred at (0, 3, 0) sits at (0, 1, 0) from the body, and so keeps its place in the
            // world.
            const CVector p = def.collisionParts[i].geom.centre - bodyCog;
            GeomSetTransformPosition(g, p.x, p.y, p.z);
        }
    }
    // The body's origin has moved to a new bodyCog, so its position must be written again to keep
    // the actor where it is.
    positionBody();
}

void CPhysicsObjectBase::enableBodyAndGeoms() {
    // A disabled object, or one attached to a parent, has its body locked and its geoms switched
    // off; the parent moves it instead.
    const bool enabled = createStatus == kValidCreateStatus && !attachParent;
    if (body) {
        // Any lock reason holds the body, whether an anchor or the script, so both must be clear
        // before it is unlocked.
        if (enabled && lockFlags == 0) {
            BodyUnlock(body);
        } else {
            BodyLock(body);
        }
    }
    if (!definition) {
        return;
    }
    for (int i = 0; i < childGeoms.mCount; ++i) {
        dxGeom* g = childGeoms[i].geom;
        if (!g) {
            continue;
        }
        const uint32_t w = partStatus[definition->collisionParts[i].logicalPartIndex];
        // These parts do not come back, so the geom is destroyed and its slot nulled. Other parts
        // are just switched on or off.
        if ((w & kPartGone) || w == 0) {
            GeomDestroy(g);
            childGeoms[i].geom = nullptr;
        } else if (enabled && (w & kPartCollides)) {
            GeomEnable(g);
        } else {
            GeomDisable(g);
        }
    }
}

// ---- Per frame -------------------------------------------------------------------------------

void CPhysicsObjectBase::process(float dt) {
    // notifyBodyMoved makes a falling object a processing candidate, so this test is reached even
    // if it was not being processed.
    if (pos.y < kFallOutHeight) {
        die();
    }
    // Zero means no fade is running, so the test keeps ordinary objects from dying here.
    if (fadeOutTime > 0.0f) {
        fadeOutTime -= dt;
        if (fadeOutTime <= 0.0f) {
            die();
        }
    }
    // At full alpha the sum still passes 1 on a frame with positive dt, so the clamp also serves
    // as the regular check for leaving processing.
    fadeInAlpha += dt;
    if (fadeInAlpha > 1.0f) {
        fadeInAlpha = 1.0f;
        if (!needsToProcess()) {
            actorFlags &= ~kActorFlag_ProcessCandidate;
        }
    }
    const CPhysicsObjectProperties* props = getProperties();
    if (props && props->slideSound) {
        // Mode 2 is sliding. The sound starts once, then follows the object, and stops on the
        // first frame without sliding contact.
        if (contactMode == 2) {
            if (!slideSound.isActive()) {
                slideSound = const_cast<HSound&>(props->slideSound).start(pos, this, nullptr, 0);
            } else {
                slideSound.setPosition(pos);
            }
        } else {
            if (slideSound.isActive()) {
                slideSound.stop(false);
            }
            if (!needsToProcess()) {
                actorFlags &= ~kActorFlag_ProcessCandidate;
            }
        }
    }
    if (rollGeomIndex >= 0) {
        processRollSound(dt);
    }
    // The mode lasts one frame: contacts must set it again before the next call, or the object
    // counts as neither rolling nor sliding.
    contactMode = 0;
}

void CPhysicsObjectBase::processRollSound(float dt) {
    float spin = 0.0f;
    float radius = 0.0f;
    // Without rolling contact the timer runs down, so a brief bounce does not cut the sound at
    // once.
    if (contactMode != 1) {
        rollTimer -= dt;
    } else {
        CVector w(0.0f, 0.0f, 0.0f);
        if (body) {
            const float* a = BodyGetAngularVel(body);
            // The spin is taken into the body's frame, where a shape's own axis is fixed: Y for
            // the cylinder and Z for the capsule below. Turning about other axes is not counted as
            // rolling.
            w = bodyMatrix.xformI2B(CVector(a[0], a[1], a[2]));
        }
        dxGeom* g = childGeoms[rollGeomIndex].geom;
        const EGeomType type = definition->collisionParts[rollGeomIndex].geom.type;
        if (type == EGeomType::eGeomCylinder) {
            spin = w.y;
            if (g) {
                float length = 0.0f;
                dxGeom* other = nullptr;
                GeomCylinderGetParams(g, &radius, &length, &other);
            }
        } else if (type == EGeomType::eGeomCapsule) {
            spin = w.z;
            if (g) {
                float length = 0.0f;
                GeomCapsuleGetParams(g, &radius, &length);
            }
        } else {
            // A sphere has no preferred axis, so the three components are summed. Opposite signs
            // can cancel.
            spin = w.x + w.y + w.z;
            if (g) {
                radius = GeomSphereGetRadius(g);
            }
        }
        if (std::fabs(spin) <= kRollSpinThreshold) {
            rollTimer -= dt;
        } else if (rollTimer < 0.0f) {
            // The timer keeps falling while the object is quiet, so new rolling restarts it at dt
            // instead of first working off the negative time.
            rollTimer = dt;
        } else {
            rollTimer += dt;
        }
    }
    // With frames of 0.1 s the timer goes 0.1, 0.2, then is capped at 0.25 and the sound starts.
    // After rolling ends it goes 0.15, 0.05, -0.05 and the sound stops.
    if (rollTimer <= 0.0f) {
        if (rollSound.isActive()) {
            rollSound.stop(false);
        }
        return;
    }
    if (rollTimer >= kRollSoundDelay) {
        rollTimer = kRollSoundDelay;
        const CPhysicsObjectProperties* props = getProperties();
        if (!rollSound.isActive()) {
            rollSound = const_cast<HSound&>(props->rollSound).start(pos, this, nullptr, 0);
        } else {
            rollSound.setPosition(pos);
            // Pitch rises with spin, from 0.85 at the threshold to 1.15 at about 37.7 rad/s.
            rollSound.setFrequency(0.85f + (std::fabs(spin) - kRollSpinThreshold) / 37.175514f * 0.3f);
            // Volume follows surface speed, spin times radius: 0.2 gives 0.1 and 6.0 gives 1.0.
            // The result is not clamped here.
            rollSound.setVolume(0.1f + (std::fabs(spin * radius) - 0.2f) / 5.8f * 0.9f);
        }
    }
}

void CPhysicsObjectBase::stopProcessing(EStopProcessingReason reason) {
    CActor::stopProcessing(reason);
    // Fading in advances in process alone, so it is finished here; otherwise the object would stay
    // half transparent. The two sounds are stopped because nothing would update them either.
    fadeInAlpha = 1.0f;
    slideSound.stop(false);
    rollSound.stop(false);
}

// ---- Pose ------------------------------------------------------------------------------------

void CPhysicsObjectBase::onEnabled(bool on) {
    // The base call comes first here and in the attach and detach methods below, because
    // enableBodyAndGeoms reads createStatus and attachParent afterwards.
    CActor::onEnabled(on);
    enableBodyAndGeoms();
}

void CPhysicsObjectBase::attachNotify() {
    CActor::attachNotify();
    enableBodyAndGeoms();
}

void CPhysicsObjectBase::detachMe() {
    CActor::detachMe();
    enableBodyAndGeoms();
}

void CPhysicsObjectBase::setPos(const CVector* newPos, const CMatrix* matrix) {
    // Moves the actor and then the body. Velocity is kept, unlike in warpTo.
    CActor::setPos(newPos, matrix);
    if (body) {
        positionBody();
    }
}

void CPhysicsObjectBase::warpTo(const CVector& newPos, const CMatrix& matrix) {
    // After a jump the old motion no longer applies, so velocities, forces and waiting impulses
    // are all cleared.
    CActor::warpTo(newPos, matrix);
    beStill();
}

void CPhysicsObjectBase::beStill() {
    if (body) {
        BodySetLinearVel(body, 0.0f, 0.0f, 0.0f);
        BodySetAngularVel(body, 0.0f, 0.0f, 0.0f);
        BodySetForce(body, 0.0f, 0.0f, 0.0f);
        BodySetTorque(body, 0.0f, 0.0f, 0.0f);
    }
    // Cleared even without a body, so no impulse from before is applied at the next step.
    pendingForce = CVector(0.0f, 0.0f, 0.0f);
    pendingTorque = CVector(0.0f, 0.0f, 0.0f);
}

void CPhysicsObjectBase::positionBody() {
    // The body's origin is the centre of gravity, not the actor's origin, so the offset is rotated
    // to world axes and added.
    const CVector p = pos + bodyMatrix.xformB2I(bodyCog);
    BodySetPosition(body, p.x, p.y, p.z);
    // Twelve floats, because the library stores a rotation as three rows of four.
    float R[12];
    matrixToRotation(bodyMatrix, R);
    BodySetRotation(body, R);
}

void CPhysicsObjectBase::notifyBodyMoved() {
    if (!body) {
        return;
    }
    const float* p = BodyGetPosition(body);
    const CMatrix m = rotationToMatrix(BodyGetRotation(body));
    // The reverse of positionBody: the offset is rotated by the body's new rotation, not the
    // actor's old one, and taken away.
    const CVector newPos = CVector(p[0], p[1], p[2]) - m.xformB2I(bodyCog);
    // Moves under 0.01 units (0.0001 squared) with an unchanged rotation are ignored, which spares
    // a resting object constant updates.
    if ((newPos - pos).lengthSq() < 0.0001f && m == bodyMatrix) {
        return;
    }
    // Calls the actor's version directly. This class's own setPos would write the pose back into
    // the body it has just come from.
    CActor::setPos(&newPos, &m);
    if (newPos.y < kFallOutHeight) {
        // Death is left to process, since this runs inside the body's moved callback.
        actorFlags |= kActorFlag_ProcessCandidate | kActorFlag_BodyMoved;
    }
}

void bodyMovedCallback(void* context) {
    static_cast<CPhysicsObjectBase*>(context)->notifyBodyMoved();
}

void derivativeCallback(void* context, float* force, float* torque, float dt) {
    // calculateFM divides by dt, so a zero or negative step is turned away. The pending impulses
    // are then kept for the next call.
    if (!force || !torque || dt <= 0.0f) {
        return;
    }
    CVector f, t;
    static_cast<CPhysicsObjectBase*>(context)->calculateFM(f, t, dt);
    // Added to what is already there, so forces from other sources remain.
    force[0] += f.x;
    force[1] += f.y;
    force[2] += f.z;
    torque[0] += t.x;
    torque[1] += t.y;
    torque[2] += t.z;
}

dxBody* CPhysicsObjectBase::getODEBody(CVector*) {
    return body;
}

CVector CPhysicsObjectBase::getBodyCog() {
    return bodyCog;
}

float CPhysicsObjectBase::getMass() {
    // Zero without a body, which makes the impulse in addVelocity zero as well.
    return body ? BodyGetMassValue(body) : 0.0f;
}

// ---- Waking, locking and impulses -------------------------------------------------------------

void CPhysicsObjectBase::wakeUp() {
    // A locked body is left asleep, and one already awake needs nothing.
    if (!body || BodyIsLocked(body) || BodyIsEnabled(body)) {
        return;
    }
    if (wakeUpNow) {
        // Wakes the whole group of connected bodies, so that neighbours react too. The body is
        // then enabled by itself if that call did not do it.
        gPhysics->activateIsland(body);
        if (!BodyIsEnabled(body)) {
            BodyEnable(body);
        }
        return;
    }
    // When the list is full the island is woken at once, so a request is not lost.
    if (wakeUpCount < kWakeUpListSize) {
        wakeUpList[wakeUpCount++] = this;
    } else {
        gPhysics->activateIsland(body);
    }
}

void CPhysicsObjectBase::wakeQueuedObjects() {
    // Must be set before the loop, or wakeUp would put the objects back on the list. It stays true
    // afterwards, so queueing has to be switched on again by whoever wants it.
    wakeUpNow = true;
    for (int i = 0; i < wakeUpCount; ++i) {
        wakeUpList[i]->wakeUp();
    }
    wakeUpCount = 0;
}

void CPhysicsObjectBase::lockInPlace(bool lock) {
    if (!body) {
        return;
    }
    if (lock) {
        BodyLock(body);
        // The flag records the script's lock, so that later calls to enableBodyAndGeoms keep the
        // body locked.
        lockFlags |= kLockScript;
    } else {
        BodyUnlock(body);
        lockFlags &= ~kLockScript;
    }
}

void CPhysicsObjectBase::receiveImpulseForce(const CVector& impulse, const CVector* wPoint) {
    // Impulses add up until the next simulation step, so several hits in one frame combine.
    pendingForce += impulse;
    if (wPoint) {
        const CVector centre = pos + bodyMatrix.xformB2I(bodyCog);
        // The turning part is the arm from the centre of gravity crossed with the impulse: an arm
        // of (1, 0, 0) and an impulse of (0, 10, 0) add (0, 0, 10). Without a point there is no
        // turn.
        pendingTorque += (*wPoint - centre).crossProduct(impulse);
    }
    wakeUp();
}

void CPhysicsObjectBase::calculateFM(CVector& force, CVector& torque, float dt) {
    // Dividing by the step makes a force whose effect over that step equals the impulse: 30 over
    // 0.05 s is a force of 600. Clearing afterwards makes each impulse count once.
    force = pendingForce / dt;
    torque = pendingTorque / dt;
    pendingForce = CVector(0.0f, 0.0f, 0.0f);
    pendingTorque = CVector(0.0f, 0.0f, 0.0f);
}

// ---- Joints ----------------------------------------------------------------------------------

dxJoint* CPhysicsObjectBase::addJoint(SJointData* data) {
    // Takes the first free slot. A null result means that all slots are in use, or that
    // createJoint made no joint, in which case the slot stays free.
    for (dxJoint*& slot : joints) {
        if (!slot) {
            slot = createJoint(data);
            return slot;
        }
    }
    return nullptr;
}

void CPhysicsObjectBase::removeJoint(dxJoint* joint) {
    if (!joint) {
        return;
    }
    for (dxJoint*& slot : joints) {
        // A joint is destroyed when it is found in this object's slots; one that belongs to
        // another object is ignored.
        if (slot == joint) {
            JointDestroy(slot);
            slot = nullptr;
        }
    }
}

void CPhysicsObjectBase::removeAllJoints() {
    for (dxJoint*& slot : joints) {
        if (slot) {
            JointDestroy(slot);
            slot = nullptr;
        }
    }
}

// ---- Death and teardown ----------------------------------------------------------------------

void CPhysicsObjectBase::fadeAwayAndDie(float seconds) {
    // With this flag set the request is dropped and the object stays.
    if (gMegaDamage) {
        return;
    }
    fadeOutTime = seconds;
    // The countdown runs in process, so the object must be a candidate even if it was idle.
    actorFlags |= kActorFlag_ProcessCandidate;
}

void CPhysicsObjectBase::die() {
    CActor::detachMe();
    if (body) {
        // Neighbours are woken before the joints go, while the island can still be found through
        // them; otherwise things resting on this object could hang in place.
        gPhysics->activateIsland(body);
    }
    // Set directly, so no break event is raised, and a later updatePartStatus starts from zero.
    // The body and geoms are kept until freeSimStuff.
    hitPoints = 0.0f;
    removeAllJoints();
    if (gGameBase) {
        enableActor(this, false);
    }
    // The session master alone announces the death to the other machines.
    if (gMultiplayer && gNetwork && gNetwork->isSessionMaster()) {
        CPacket_CPhysicsObjectBase_die::send(this);
    }
    if (actorFlags & kActorFlag_Transient) {
        addToTransientRecycler();
    }
}

void CPhysicsObjectBase::addToTransientRecycler() {
    // Tests the flag again, so a direct call on a lasting object does nothing.
    if ((actorFlags & kActorFlag_Transient) && gGameBase) {
        addActorToTransientRecycler(this);
    }
}

void CPhysicsObjectBase::freeSimStuff() {
    // Joints and geoms refer to the body, so they go before it. Slots and body are nulled as they
    // are freed, which makes a second call harmless.
    removeAllJoints();
    for (int i = 0; i < childGeoms.mCount; ++i) {
        if (childGeoms[i].geom) {
            GeomDestroy(childGeoms[i].geom);
            childGeoms[i].geom = nullptr;
        }
    }
    if (body) {
        BodyDestroy(body);
        body = nullptr;
    }
    childGeoms.n(0);
    partStatus.n(0);
}

bool CPhysicsObjectBase::blocksLineOfSight() const {
    return false;
}

void CPhysicsObjectBase::onDamageChangedGeometry(const SDamageInfo*) {}

// ---- Registration and natives ----------------------------------------------------------------

namespace {

// The offset is 4 for natives that return a value, as the result takes word 0, and 0 for void
// ones. On null it raises the script exception and returns null, and the proxies then leave the
// result unwritten.
CPhysicsObjectBase* scriptSelf(void* block, int offset, const char* method) {
    CPhysicsObjectBase* self = kelvoArgPointer<CPhysicsObjectBase>(block, offset);
    if (!self) {
        String error;
        error.printf("CPhysicsObjectBase::%s - called on NULL object", method);
        KelvoVirtualMachine::nativeFunctionException(error, eKelvoNativeException);
    }
    return self;
}

void getHitPoints_proxy(void* block) {
    if (CPhysicsObjectBase* self = scriptSelf(block, 4, "getHitPoints")) {
        kelvoSetFloat(block, 0, self->getHitPoints());
    }
}

void addJoint_proxy(void* block) {
    if (CPhysicsObjectBase* self = scriptSelf(block, 4, "addJoint")) {
        // The script gets the joint as an opaque word, null if none was made, to hand back to
        // removeJoint later.
        kelvoSetPointer(block, 0, static_cast<const void*>(self->addJoint(kelvoArgPointer<SJointData>(block, 8))));
    }
}

void removeJoint_proxy(void* block) {
    if (CPhysicsObjectBase* self = scriptSelf(block, 0, "removeJoint")) {
        self->removeJoint(kelvoArgPointer<dxJoint>(block, 4));
    }
}

void removeAllJoints_proxy(void* block) {
    if (CPhysicsObjectBase* self = scriptSelf(block, 0, "removeAllJoints")) {
        self->removeAllJoints();
    }
}

void getHitPointsPct_proxy(void* block) {
    if (CPhysicsObjectBase* self = scriptSelf(block, 4, "getHitPointsPct")) {
        kelvoSetFloat(block, 0, self->getHitPointsPct());
    }
}

void wakeUp_proxy(void* block) {
    if (CPhysicsObjectBase* self = scriptSelf(block, 0, "wakeUp")) {
        self->wakeUp();
    }
}

void lockInPlace_proxy(void* block) {
    if (CPhysicsObjectBase* self = scriptSelf(block, 0, "lockInPlace")) {
        self->lockInPlace(kelvoArgBool(block, 4));
    }
}

// Prototypes and proxies are registered as pairs, so a changed signature here needs new argument
// offsets in its proxy.
const struct {
    const char* prototype;
    KelvoNativeFunction proxy;
} kNatives[] = {
    {"float getHitPoints()", getHitPoints_proxy},          {"@Joint addJoint(@SJointData jointData)", addJoint_proxy},
    {"void removeJoint(@Joint joint)", removeJoint_proxy}, {"void removeAllJoints()", removeAllJoints_proxy},
    {"float getHitPointsPct()", getHitPointsPct_proxy},    {"void wakeUp()", wakeUp_proxy},
    {"void lockInPlace(bool lock)", lockInPlace_proxy},
};

} // namespace

// The create function is null here; CPhysicsObject supplies one in its own record.
ENTITY_CLASS_RECORD(CPhysicsObjectBase, CActor, nullptr, &CPhysicsObjectBase::fileVersion, 1,
                    int(sizeof(CPhysicsObjectBase)));

void CPhysicsObjectBase::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    CEntityClassType& c = registryEntry;
    // One property stands for all three, since they are added together; a new one belongs inside
    // this block.
    if (!c.findProperty("definitionName")) {
        c.add(CEntityProperty::eDataString, "Definition", "definitionName",
              ENTITY_MEMBER_OFFSET(CPhysicsObjectBase, definitionName), true, int(sizeof(String)));
        c.add(CEntityProperty::eDataBool, "Should we go transparent", "goTransparent",
              ENTITY_MEMBER_OFFSET(CPhysicsObjectBase, goTransparent), true, 1);
        c.add(CEntityProperty::eDataEventCommand, "On break event", "breakEvent",
              ENTITY_MEMBER_OFFSET(CPhysicsObjectBase, breakEvent), true, int(sizeof(CEventCommand)));
    }
    // Natives go into a running machine once; registering the class again adds no second copy.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("float CPhysicsObjectBase::getHitPoints{@CPhysicsObjectBase}()")) {
        for (const auto& n : kNatives) {
            KelvoVirtualMachine::exportNativeFunction("CPhysicsObjectBase", n.prototype, n.proxy);
        }
    }
}

void CPhysicsObjectBase::maskCollideBits(int mask, int bits) {
    for (int i = 0; i < childGeoms.mCount; ++i) {
        if (dxGeom* g = childGeoms[i].geom) {
            // Bits are added first and the mask is applied last, so the mask wins: bits 0x2 on a
            // current 0x5 give 0x7, and a mask of 0x3 leaves 0x3. A mask of -1 simply adds the
            // bits.
            GeomSetCollideBits(
                g, static_cast<unsigned long>(unsigned(mask) & (unsigned(bits) | unsigned(GeomGetCollideBits(g)))));
        }
    }
}
