// The box actor's joints (its anchor and the joints scripts add), its script natives and its
// class registration (see box_actor.h).
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/address_word.h"
#include "engine/objects/physobj/box_actor.h"
#include "engine/physics/body.h"
#include "engine/physics/geom_container.h"
#include "engine/physics/joint.h"
#include "engine/physics/joint_types.h"
#include "engine/physics/physics.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <cstddef>

namespace {
// Radians in one degree (pi / 180), handed to setJointFromData along with the joint data: 90
// degrees times this is about 1.5708.
constexpr float kJointsDegreesToRadians = 0.01745329f;
} // namespace

// ---- Joints -----------------------------------------------------------------------------------

dxJoint* CBoxActor::createJoint(SJointData* jd) {
    // Builds one joint between this actor's body and the body of the actor named in the data, or
    // the static world when there is no such body. Null data gives null without an error, and
    // addJoint passes that null on to the script. The caller owns the result and must store it in
    // a slot of joints, as nothing here does.
    if (!jd) {
        return nullptr;
    }
    CActor* other = jd->getActor();
    dxBody* otherBody = other ? other->getODEBody(nullptr) : nullptr;
    // The box actor builds the first five kinds only.
    if (jd->type < ePhysicsJointBasic || jd->type > ePhysicsJointSlider) {
        GTFO("CBoxActor '%s' Invalid Joint Type", getName());
    }
    dxJoint* j = createJointOfType(jd->type);
    if (!j) {
        GTFO("CBoxActor::createJoint '%s' - failed", getName());
    }
    // ODE keeps a joint's anchor and axes relative to the attached bodies, so the attachment has
    // to come before setJointFromData fills them in. A null second body ties the joint to the
    // world.
    JointAttach(j, body, otherBody);
    const CVector anchor(jd->wPos[0], jd->wPos[1], jd->wPos[2]);
    // The offset depends on whether a second body exists, not on whether an actor was named: an
    // actor without a body still takes the wPos branch. With a body it is the vector from this
    // actor's position to the other's. Without one it runs from the physical centre to the anchor
    // point: wPos (10, 0, 5) and a centre at (10, 0, 2) give (0, 0, 3).
    setJointFromData(j, *jd, bodyMatrix, otherBody ? other->pos - pos : anchor - getPhysicalCenter(),
                     kJointsDegreesToRadians);
    JointSetActor(j, this);
    return j;
}

// Rebuilds the anchor in slot 0 from anchorJointData. An anchor already there is destroyed first,
// so a repeated call replaces the joint instead of leaking it. anchorCreated is cleared up front
// and set again only once a new joint exists.
dxJoint* CBoxActor::createAnchorJoint() {
    anchorCreated = 0;
    if (joints[0]) {
        JointDestroy(joints[0]);
        joints[0] = nullptr;
    }
    // Type 2 anchors to another actor, so the joint data must already resolve to one; otherwise
    // createJoint would see no second body and tie the joint to the world.
    if (anchorType == 2 && !anchorJointData.getActor()) {
        GTFO("CBoxActor::createAnchorJoint '%s' - no anchorActor specified", getName());
    }
    joints[0] = createJoint(&anchorJointData);
    anchorCreated = joints[0] ? 1 : 0;
    return joints[0];
}

// Switches the anchor off and on without destroying it: the joint stays in slot 0 and only its
// bodies are detached or attached again. The result says whether an anchor joint exists, not
// whether anything changed; asking for the state it already has does nothing and still returns
// true.
bool CBoxActor::enableAnchor(bool enable) {
    dxJoint* j = joints[0];
    if (!j) {
        return false;
    }
    // The joint itself holds the on/off state: with a body attached it counts as enabled, with
    // none as disabled. Both bodies are read before detaching because the joint no longer knows
    // them afterwards.
    dxBody* b1 = JointGetBody(j, 0);
    dxBody* b2 = JointGetBody(j, 1);
    if (b1 || b2) {
        if (!enable) {
            JointAttach(j, nullptr, nullptr);
            // ODE does not simulate a disabled body, so one that came to rest on the anchor would
            // keep hanging in place after release unless it is woken here.
            if (b1) {
                BodyEnable(b1);
            }
            if (b2) {
                BodyEnable(b2);
            }
        }
    } else if (enable) {
        // The other actor is looked up again on each enable, so the joint takes the body that
        // actor has now rather than one remembered from before.
        CActor* other = anchorJointData.getActor();
        JointAttach(j, body, other ? other->getODEBody(nullptr) : nullptr);
    }
    return true;
}

// Takes the first free slot from 1 to 3; slot 0 belongs to the anchor. A fourth joint gets null
// while the other three are still in place. If createJoint returns null the slot stays empty and
// the next call can use it.
dxJoint* CBoxActor::addJoint(SJointData* jd) {
    for (int i = 1; i < kBoxActorJoints; ++i) {
        if (!joints[i]) {
            joints[i] = createJoint(jd);
            return joints[i];
        }
    }
    return nullptr;
}

// Destroys the joint only if it sits in slots 1 to 3 of this actor. The anchor, another actor's
// joint or one already removed matches no slot and is ignored. Clearing the slot drops the
// dangling pointer and frees the place for addJoint.
void CBoxActor::removeJoint(dxJoint* j) {
    if (!j) {
        return;
    }
    for (int i = 1; i < kBoxActorJoints; ++i) {
        if (joints[i] == j) {
            JointDestroy(j);
            joints[i] = nullptr;
            return;
        }
    }
}

// Removes the anchor for good, unlike enableAnchor(false): the slot is emptied and anchorType
// becomes 0, so later enableAnchor calls find no joint and return false. A joint that belongs to a
// joint group is left alone, because ODE frees those together with their group.
void CBoxActor::removeAnchor() {
    if (anchorType == 0 || !joints[0] || (joints[0]->flags & kJointInGroup)) {
        return;
    }
    JointDestroy(joints[0]);
    joints[0] = nullptr;
    anchorType = 0;
    // A body asleep on its anchor has to be woken, or it would not start moving once the joint is
    // gone.
    if (body) {
        BodyEnable(body);
    }
}

// ---- Script natives ---------------------------------------------------------------------------

namespace {

// Fetches the receiver from a native's argument block. The offset varies because a native that
// returns a value keeps the first word for the result, which moves the receiver from 0 to 4.
// Callers test for null before using it.
CBoxActor* boxSelf(void* block, int offset, const char* method) {
    return static_cast<CBoxActor*>(kelvoArgReceiver(block, offset, int(sizeof(CBoxActor)), "CBoxActor", method));
}

// A push of `force` along a direction; a missing body only logs.
void pushAlong(CBoxActor* self, float force, CVector direction) {
    if (!self->body) {
        debugPrintf("Box actor %s has no body ID.  Can't add force.\n", self->getName());
        return;
    }
    // Normalizing makes the push depend on force alone, not on how long the given vector is: a
    // force of 200 along (3, 0, 0) adds the impulse (200, 0, 0). The number goes in as an impulse,
    // with no scaling by a time step.
    direction.normalize();
    self->scriptActivate(true);
    BodyAddImpulse(self->body, direction * force);
}

} // namespace

// void addForceFromActor(float force, @CActor actor)
void CBoxActor_addForceFromActor_proxy(void* block) {
    CBoxActor* self = boxSelf(block, 0, "addForceFromActor");
    CActor* other = kelvoArgPointer<CActor>(block, 8);
    if (!self || !other) {
        return; // without a source there is no direction to push along
    }
    // Points from the other actor's bounds centre to this one's, so a positive force pushes this
    // actor away and a negative one pulls it closer.
    pushAlong(self, kelvoArgFloat(block, 4), self->wBoundsCenter - other->wBoundsCenter);
}

// void addForceFromActorAtPos(float force, @CActor actor)
void CBoxActor_addForceFromActorAtPos_proxy(void* block) {
    CBoxActor* self = boxSelf(block, 0, "addForceFromActorAtPos");
    CActor* other = kelvoArgPointer<CActor>(block, 8);
    if (!self || !other) {
        return;
    }
    // The direction is the other actor's own Z axis in world space; where the two actors stand
    // relative to each other plays no part.
    pushAlong(self, kelvoArgFloat(block, 4), other->bodyMatrix.getBodyZAxisInInertialSpace());
}

void CBoxActor_kelvo_addVelocity_proxy(void* block) {
    if (CBoxActor* self = boxSelf(block, 0, "kelvo_addVelocity")) {
        CVector v;
        // Writes three floats starting at v.x, so it relies on x, y and z lying next to each other
        // in CVector.
        kelvoArgVector(block, 4, &v.x);
        self->addVelocity(v);
    }
}

void CBoxActor_kelvo_setVelocity_proxy(void* block) {
    if (CBoxActor* self = boxSelf(block, 0, "kelvo_setVelocity")) {
        CVector v;
        kelvoArgVector(block, 4, &v.x);
        self->setInertialVelocity(v);
    }
}

void CBoxActor_kelvo_activate_proxy(void* block) {
    if (CBoxActor* self = boxSelf(block, 0, "kelvo_activate")) {
        self->scriptActivate(kelvoArgBool(block, 4));
    }
}

void CBoxActor_kelvo_removeAnchor_proxy(void* block) {
    if (CBoxActor* self = boxSelf(block, 0, "kelvo_removeAnchor")) {
        self->removeAnchor();
    }
}

void CBoxActor_kelvo_enableAnchor_proxy(void* block) {
    if (CBoxActor* self = boxSelf(block, 0, "kelvo_enableAnchor")) {
        // The script signature returns void, so the flag telling whether an anchor exists is
        // dropped here.
        self->enableAnchor(kelvoArgBool(block, 4));
    }
}

void CBoxActor_kelvo_mobilize_proxy(void* block) {
    if (CBoxActor* self = boxSelf(block, 0, "kelvo_mobilize")) {
        self->mobilize();
    }
}

void CBoxActor_kelvo_immobilize_proxy(void* block) {
    if (CBoxActor* self = boxSelf(block, 0, "kelvo_immobilize")) {
        self->immobilize();
    }
}

void CBoxActor_kelvo_createJoint_proxy(void* block) {
    if (CBoxActor* self = boxSelf(block, 0, "kelvo_createJoint")) {
        // Despite the general name in script, this rebuilds the anchor in slot 0 from the actor's
        // own joint data; joints with script-supplied data go through addJoint.
        self->createAnchorJoint();
    }
}

// @Joint addJoint(@SJointData jointData): the result in the first word.
void CBoxActor_kelvo_addJoint_proxy(void* block) {
    CBoxActor* self = boxSelf(block, 4, "kelvo_addJoint");
    if (!self) {
        return;
    }
    // Word 0 takes the result, word 4 the receiver and word 8 the joint data. The script gets null
    // when the slots are full or the data is null, so it has to check before keeping the joint.
    kelvoSetPointer(block, 0, static_cast<const void*>(self->addJoint(kelvoArgPointer<SJointData>(block, 8))));
}

void CBoxActor_kelvo_removeJoint_proxy(void* block) {
    if (CBoxActor* self = boxSelf(block, 0, "kelvo_removeJoint")) {
        self->removeJoint(kelvoArgPointer<dxJoint>(block, 4));
    }
}

// ---- Registration -----------------------------------------------------------------------------

ENTITY_CLASS_RECORD(CBoxActor, CActor, &CBoxActor::CreateFunc, &CBoxActor::fileVersion, 59, int(sizeof(CBoxActor)));

// Binds each property name to a byte offset and size inside the actor. Type, offset and size must
// agree with the field declared in the header, so a change to a field's type needs its row changed
// as well.
void CBoxActor::initProperties() {
    typedef CEntityProperty P;
    CEntityClassType& c = registryEntry;
    // The joint and buoyancy settings are structs embedded in the actor, so their rows add the
    // member's offset to the struct's own: a struct at 400 with a member at 8 gives 408.
    const unsigned jd = ENTITY_MEMBER_OFFSET(CBoxActor, anchorJointData);
    const unsigned buoy = ENTITY_MEMBER_OFFSET(CBoxActor, buoyData);
    // The 48 bytes are the warp's position and nine matrix elements: 12 floats of 4 bytes. The
    // row's index is kept in CRPC_warpTo::propertyIndex, as it is known only once the row has been
    // added.
    CEntityProperty* row =
        c.add(P::eDataRPC, "None", "CBoxActor_CRPC_warpTo", ENTITY_MEMBER_OFFSET(CBoxActor, boxWarpCall), true, 48);
    row->addNetworkData(0);
    CRPC_warpTo::propertyIndex = row->index;
    c.add(P::eDataModelInstance, "Model", "modelInstance", ENTITY_MEMBER_OFFSET(CBoxActor, modelInstance), true,
          int(sizeof(CModelInstance)));
    c.add(P::eDataInt, "Is Heavy ?", "isHeavy", ENTITY_MEMBER_OFFSET(CBoxActor, isHeavy), true, 4);
    c.add(P::eDataInt, "Should cast shadows ?", "castShadows", ENTITY_MEMBER_OFFSET(CBoxActor, castShadows), true, 4);
    c.add(P::eDataInt, "Sim material", "simMaterial", ENTITY_MEMBER_OFFSET(CBoxActor, simMaterial), true, 4);
    c.add(P::eDataInt, "Is Active ?", "activeFlag", ENTITY_MEMBER_OFFSET(CBoxActor, activeFlag), true, 4);
    c.add(P::eDataFloat, "Weight (lbs)", "weightLBS", ENTITY_MEMBER_OFFSET(CBoxActor, weightLBS), true, 4);
    c.add(P::eDataInt, "Ground Type", "groundType", ENTITY_MEMBER_OFFSET(CBoxActor, groundType), true, 4);
    c.add(P::eDataInt, "Collision primitive", "geomType", ENTITY_MEMBER_OFFSET(CBoxActor, geomType), true, 4);
    c.add(P::eDataInt, "Anchor type", "anchorType", ENTITY_MEMBER_OFFSET(CBoxActor, anchorType), true, 4);
    c.add(P::eDataVector, "bAnchorPos", "bAnchorPos", ENTITY_MEMBER_OFFSET(CBoxActor, bAnchorPos), true, 12);
    c.add(P::eDataActorHandle, "Actor to anchor to", "hAnchorActor", ENTITY_MEMBER_OFFSET(CBoxActor, hAnchorActor),
          true, int(sizeof(CEntityHandle<CActor>)));
    c.add(P::eDataInt, "Joint Type", "anchorJointData.type", jd + ENTITY_MEMBER_OFFSET(SJointData, type), true, 4);
    c.add(P::eDataVector, "Joint Axis", "anchorJointData.axis", jd + ENTITY_MEMBER_OFFSET(SJointData, axis), true, 12);
    c.add(P::eDataFloat, "Joint Low Stop", "anchorJointData.loStop", jd + ENTITY_MEMBER_OFFSET(SJointData, loStop),
          true, 4);
    c.add(P::eDataFloat, "Joint High Stop", "anchorJointData.hiStop", jd + ENTITY_MEMBER_OFFSET(SJointData, hiStop),
          true, 4);
    c.add(P::eDataFloat, "Joint Stop ERP", "anchorJointData.stopERP", jd + ENTITY_MEMBER_OFFSET(SJointData, stopERP),
          true, 4);
    c.add(P::eDataFloat, "Joint Stop CFM", "anchorJointData.stopCFM", jd + ENTITY_MEMBER_OFFSET(SJointData, stopCFM),
          true, 4);
    c.add(P::eDataInt, "Want it to float", "buoyData.enabled", buoy + ENTITY_MEMBER_OFFSET(SBuoyData, enabled), true,
          4);
    c.add(P::eDataInt, "Float Upright", "buoyData.side", buoy + ENTITY_MEMBER_OFFSET(SBuoyData, side), true, 4);
    c.add(P::eDataFloat, "Waterline", "buoyData.waterline", buoy + ENTITY_MEMBER_OFFSET(SBuoyData, waterline), true, 4);
    c.add(P::eDataString, "Impact sound", "impactSound", ENTITY_MEMBER_OFFSET(CBoxActor, impactSound), true,
          int(sizeof(String)));
    c.add(P::eDataString, "Scrape sound", "scrapeSound", ENTITY_MEMBER_OFFSET(CBoxActor, scrapeSound), true,
          int(sizeof(String)));
    c.add(P::eDataString, "Tumble sound", "tumbleSound", ENTITY_MEMBER_OFFSET(CBoxActor, tumbleSound), true,
          int(sizeof(String)));
    c.add(P::eDataString, "Impact Particle FX", "impactPfxFilename", ENTITY_MEMBER_OFFSET(CBoxActor, impactPfxFilename),
          true, int(sizeof(String)));
    c.add(P::eDataString, "Scrape Particle FX", "scrapePfxFilename", ENTITY_MEMBER_OFFSET(CBoxActor, scrapePfxFilename),
          true, int(sizeof(String)));
    c.add(P::eDataInt, "Obstacle Type", "obsType", ENTITY_MEMBER_OFFSET(CBoxActor, obsType), true, 4);
    c.add(P::eDataUnsigned, "Collide Flags", "odeCollideFlags", ENTITY_MEMBER_OFFSET(CBoxActor, odeCollideFlags), true,
          4);
}

void CBoxActor::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    // The warp row, the first one initProperties adds, doubles as the sign that the table is
    // filled. Its name must stay the same in both places, or every further call would add all rows
    // again.
    if (!registryEntry.findProperty("CBoxActor_CRPC_warpTo")) {
        initProperties();
    }
    // Each signature must match the offsets its proxy reads: a receiver at 0, then arguments from
    // 4, or all shifted by one word when there is a return value.
    static const SKelvoNativeEntry kNatives[] = {
        {"void addForceFromActor(float force, @CActor actor)", CBoxActor_addForceFromActor_proxy},
        {"void addForceFromActorAtPos(float force, @CActor actor)", CBoxActor_addForceFromActorAtPos_proxy},
        {"void addVelocity(Vector velocity)", CBoxActor_kelvo_addVelocity_proxy},
        {"void setVelocity(Vector velocity)", CBoxActor_kelvo_setVelocity_proxy},
        {"void activate(bool flag)", CBoxActor_kelvo_activate_proxy},
        {"void removeAnchor()", CBoxActor_kelvo_removeAnchor_proxy},
        {"void enableAnchor(bool enable)", CBoxActor_kelvo_enableAnchor_proxy},
        {"void mobilize()", CBoxActor_kelvo_mobilize_proxy},
        {"void immobilize()", CBoxActor_kelvo_immobilize_proxy},
        {"void createJoint()", CBoxActor_kelvo_createJoint_proxy},
        {"@Joint addJoint(@SJointData jointData)", CBoxActor_kelvo_addJoint_proxy},
        {"void removeJoint(@Joint joint)", CBoxActor_kelvo_removeJoint_proxy},
    };
    // Natives go into a running machine once; registering the class again adds no second copy.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("void CBoxActor::removeAnchor{@CBoxActor}()")) {
        // Reached only with a machine running and removeAnchor not yet exported; that one entry
        // stands for the whole table. Without a machine nothing is exported, and a later initClass
        // call can still do it.
        kelvoExportNatives("CBoxActor", kNatives);
    }
}
