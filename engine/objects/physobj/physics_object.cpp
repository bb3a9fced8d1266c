// The concrete physics object, script joint data and the joints made from it (see
// physics_object.h).
#include "engine/objects/physobj/physics_object.h"

#include "engine/actors/level_actors.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/xform.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/memory/heap.h"
#include "engine/objects/physobj/physics_file.h"
#include "engine/physics/body.h"
#include "engine/physics/joint.h"
#include "engine/physics/joint_types.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_classes.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <cstddef>
#include <cstring>

namespace {
// Turns the joint description that a script fills in into a rigid-body joint, and adds hit
// absorption, chunk events and velocity kicks to the physics object base. A script sets the fields
// of SJointData, or its anchor through setPosFromTag, and hands it to the base class's addJoint,
// which calls createJoint here. That picks the joint kind, attaches the two bodies and then places
// the anchor, axes and stops. Natives read their arguments from a raw block of 4-byte words, so
// the offsets in the proxies must match the declared prototypes.
constexpr float kObjectDegreesToRadians = 0.0174533f;
// Parameter numbers shared by the universal, hinge and slider setters below.
constexpr int kParamLoStop = 0;
constexpr int kParamHiStop = 1;
constexpr int kParamStopERP = 7;
constexpr int kParamStopCFM = 8;
} // namespace

// ---- SJointData ------------------------------------------------------------------------------

void SJointData::constructor() {
    // Sets each field in place, as the constructor native runs on a block the script machine
    // supplies. Type basic, a zero axis and actor 0 describe a joint to the world at the origin.
    type = ePhysicsJointBasic;
    axis[0] = axis[1] = axis[2] = 0.0f;
    loStop = 0.0f;
    hiStop = 0.0f;
    stopERP = 0.8f;
    stopCFM = 0.2f;
    wPos[0] = wPos[1] = wPos[2] = 0.0f;
    actor = 0;
}

CActor* SJointData::getActor() const {
    // The actor is held as a 32-bit word, not a native pointer, which keeps the structure at 48
    // bytes whatever the pointer size.
    return wordToPointer<CActor>(actor);
}

void SJointData::setActor(CActor* a) {
    actor = addressToWord(a);
}

bool SJointData::setPosFromTag(CActor* other, const char* tagName) {
    // The null test comes first, so a missing actor never reaches the tag lookup. On failure wPos
    // keeps its old value.
    CXForm tag;
    if (!other || !other->getTagToBodyMatrix(tagName, &tag)) {
        KelvoVirtualMachine::nativeFunctionException("Can't get tag position from actor.  Missing tag?",
                                                     eKelvoNativeException);
        return false;
    }
    // The tag's offset is in the actor's body frame, so it is rotated to world axes before the
    // position is added. The anchor is a snapshot and does not follow the actor if it moves before
    // the joint is made.
    const CVector p = other->pos + other->bodyMatrix.xformB2I(tag.extractTrans());
    wPos[0] = p.x;
    wPos[1] = p.y;
    wPos[2] = p.z;
    return true;
}

namespace {

void SJointData_constructor_proxy(void* block) {
    if (SJointData* self = kelvoArgPointer<SJointData>(block, 0)) {
        self->constructor();
    }
}

// Empty because the structure owns nothing: the actor word is a plain reference.
void SJointData_destructor_proxy(void*) {}

// bool setPosFromTag(@CActor actor, string tagName)
void SJointData_setPosFromTag_proxy(void* block) {
    // The bool result takes word 0 of the block, so the object is at 4, the actor at 8 and the tag
    // name at 12. On a null object the result word is left unwritten.
    SJointData* self = kelvoArgPointer<SJointData>(block, 4);
    if (!self) {
        KelvoVirtualMachine::nativeFunctionException("SJointData::setPosFromTag - called on NULL object",
                                                     eKelvoNativeException);
        return;
    }
    kelvoSetBool(block, 0, self->setPosFromTag(kelvoArgPointer<CActor>(block, 8), kelvoArgString(block, 12)));
}

} // namespace

// Scripts read and write the members straight in memory at these offsets, so a change to a field's
// type or place must be matched in its declaration here.
void SJointData::initClass() {
    KelvoVirtualMachine::exportClass("SJointData", nullptr, int(sizeof(SJointData)));
    KelvoVirtualMachine::exportMemberVariable("SJointData", "EPhysicsJointType type", int(offsetof(SJointData, type)));
    KelvoVirtualMachine::exportMemberVariable("SJointData", "vector axis", int(offsetof(SJointData, axis)));
    KelvoVirtualMachine::exportMemberVariable("SJointData", "float loStop", int(offsetof(SJointData, loStop)));
    KelvoVirtualMachine::exportMemberVariable("SJointData", "float hiStop", int(offsetof(SJointData, hiStop)));
    KelvoVirtualMachine::exportMemberVariable("SJointData", "float stopERP", int(offsetof(SJointData, stopERP)));
    KelvoVirtualMachine::exportMemberVariable("SJointData", "float stopCFM", int(offsetof(SJointData, stopCFM)));
    KelvoVirtualMachine::exportMemberVariable("SJointData", "vector wPos", int(offsetof(SJointData, wPos)));
    KelvoVirtualMachine::exportMemberVariable("SJointData", "@CActor actor", int(offsetof(SJointData, actor)));
    KelvoVirtualMachine::exportNativeFunction("SJointData", "void constructor()", SJointData_constructor_proxy);
    KelvoVirtualMachine::exportNativeFunction("SJointData", "void destructor()", SJointData_destructor_proxy);
    KelvoVirtualMachine::exportNativeFunction("SJointData", "bool setPosFromTag(@CActor actor, string tagName)",
                                              SJointData_setPosFromTag_proxy);
}

void PhysicsJointGlobals::initClass() {
    static const struct {
        const char* name;
        int value;
    } kValues[] = {
        {"ePhysicsJointBasic", ePhysicsJointBasic},   {"ePhysicsJointUniversal", ePhysicsJointUniversal},
        {"ePhysicsJointBall", ePhysicsJointBall},     {"ePhysicsJointHinge", ePhysicsJointHinge},
        {"ePhysicsJointSlider", ePhysicsJointSlider}, {"ePhysicsJointFixed", ePhysicsJointFixed},
        {"ePhysicsJointHinge2", ePhysicsJointHinge2}, {"ePhysicsJointMax", ePhysicsJointMax},
    };
    // The enum is registered before its values, which are then added to it by name.
    KelvoVirtualMachine::exportEnum("EPhysicsJointType");
    for (const auto& v : kValues) {
        KelvoVirtualMachine::exportEnumValue("EPhysicsJointType", v.name, v.value);
    }
}

// ---- Joints from joint data ------------------------------------------------------------------

dxJoint* createJointOfType(EPhysicsJointType type) {
    dxWorld* world = gPhysics->mWorld;
    switch (type) {
    // Basic and universal share one joint kind; they differ later, when setJointFromData gives
    // stops to the universal one alone.
    case ePhysicsJointBasic:
    case ePhysicsJointUniversal:
        return JointCreateUniversal(world, nullptr);
    case ePhysicsJointBall:
        return JointCreateBall(world, nullptr);
    case ePhysicsJointHinge:
        return JointCreateHinge(world, nullptr);
    case ePhysicsJointSlider:
        return JointCreateSlider(world, nullptr);
    case ePhysicsJointFixed:
        return JointCreateFixed(world, nullptr);
    case ePhysicsJointHinge2:
        return JointCreateHinge2(world, nullptr);
    default:
        return nullptr;
    }
}

void setJointFromData(dxJoint* j, const SJointData& jd, const CMatrix& actorMatrix, CVector toOther,
                      float degreesToRadians) {
    // The anchor is already in world coordinates, while the axis is in the object's frame and must
    // be rotated. toOther comes by value, so normalizing it below leaves the caller's vector
    // alone.
    const CVector anchor(jd.wPos[0], jd.wPos[1], jd.wPos[2]);
    const CVector axis = actorMatrix.xformB2I(CVector(jd.axis[0], jd.axis[1], jd.axis[2]));
    switch (jd.type) {
    case ePhysicsJointBasic:
    case ePhysicsJointUniversal: {
        // Both axes lie across the line to the other body (or to the anchor).
        toOther.normalize();
        CMatrix m;
        // The matrix is turned to face along toOther, so its X and Y axes are perpendicular to
        // that line and to each other, as the two axes of a universal joint must be.
        m.genMatrix(delta2Orient(toOther));
        const CVector a1 = m.getBodyXAxisInInertialSpace();
        const CVector a2 = m.getBodyYAxisInInertialSpace();
        JointSetUniversalAnchor(j, anchor.x, anchor.y, anchor.z);
        JointSetUniversalAxis1(j, a1.x, a1.y, a1.z);
        JointSetUniversalAxis2(j, a2.x, a2.y, a2.z);
        // A basic joint keeps the library's default stops. The universal stops are passed on as
        // they are, without the degree conversion that the hinge gets.
        if (jd.type == ePhysicsJointUniversal) {
            JointSetUniversalParam(j, kParamLoStop, jd.loStop);
            JointSetUniversalParam(j, kParamHiStop, jd.hiStop);
            JointSetUniversalParam(j, kParamStopERP, jd.stopERP);
            JointSetUniversalParam(j, kParamStopCFM, jd.stopCFM);
        }
        break;
    }
    case ePhysicsJointBall:
        JointSetBallAnchor(j, anchor.x, anchor.y, anchor.z);
        break;
    case ePhysicsJointHinge:
        JointSetHingeAnchor(j, anchor.x, anchor.y, anchor.z);
        JointSetHingeAxis(j, axis.x, axis.y, axis.z);
        // The joint library takes hinge angles in radians: a loStop of -90 becomes about -1.571.
        // ERP and CFM are plain numbers and are not scaled.
        JointSetHingeParam(j, kParamLoStop, jd.loStop * degreesToRadians);
        JointSetHingeParam(j, kParamHiStop, jd.hiStop * degreesToRadians);
        JointSetHingeParam(j, kParamStopERP, jd.stopERP);
        JointSetHingeParam(j, kParamStopCFM, jd.stopCFM);
        break;
    case ePhysicsJointSlider:
        // A slider has an axis but no anchor. Its stops are distances, so they go through
        // unconverted.
        JointSetSliderAxis(j, axis.x, axis.y, axis.z);
        JointSetSliderParam(j, kParamLoStop, jd.loStop);
        JointSetSliderParam(j, kParamHiStop, jd.hiStop);
        JointSetSliderParam(j, kParamStopERP, jd.stopERP);
        JointSetSliderParam(j, kParamStopCFM, jd.stopCFM);
        break;
    case ePhysicsJointFixed:
        // A fixed joint holds the bodies in the relative pose they have now, so both must be
        // attached and in place before this call.
        JointSetFixed(j, jd.stopERP, jd.stopCFM);
        break;
    default:
        // Reached for hinge-2, since createJoint has turned away types outside the enum. Just the
        // anchor is set, and the axes stay at the library's defaults.
        JointSetHinge2Anchor(j, anchor.x, anchor.y, anchor.z);
        break;
    }
}

dxJoint* CPhysicsObjectBase::createJoint(SJointData* jd) {
    if (!jd) {
        return nullptr;
    }
    // No actor, or an actor without a body, gives a null second body, which joins this object to
    // the world.
    CActor* other = jd->getActor();
    dxBody* otherBody = other ? other->getODEBody(nullptr) : nullptr;
    if (otherBody) {
        // A sleeping partner is enabled first, so that it responds to the new constraint.
        BodyEnable(otherBody);
    }
    if (jd->type == ePhysicsJointHinge2 && !otherBody) {
        // A hinge-2 constrains nothing without its second body.
        KelvoVirtualMachine::nativeFunctionException(
            "CPhysicsObjectBase::createJoint - hinge-2 joint needs a second body", eKelvoNativeException);
        return nullptr;
    }
    // ePhysicsJointMax is a count, not a kind, so the accepted range is 0 to 6 and a value of 7 is
    // rejected.
    if (jd->type < ePhysicsJointBasic || jd->type > ePhysicsJointHinge2) {
        GTFO("Invalid Joint Type");
    }
    dxJoint* j = createJointOfType(jd->type);
    if (!j) {
        GTFO("CPhysicsObjectBase::createJoint - failed");
    }
    // Bodies are attached before the anchor and axes are set, because the library stores those
    // relative to the attached bodies. In the other order they would be worked out without them.
    JointAttach(j, body, otherBody);
    const CVector anchor(jd->wPos[0], jd->wPos[1], jd->wPos[2]);
    // With another actor the line runs between the two positions. Without one it runs from this
    // object's centre of gravity to the anchor.
    const CVector toOther = other ? other->pos - pos : anchor - (pos + bodyMatrix.xformB2I(bodyCog));
    setJointFromData(j, *jd, bodyMatrix, toOther, kObjectDegreesToRadians);
    // Ties the joint back to this object, whose slot holds it once createJoint returns to
    // addJoint.
    JointSetActor(j, this);
    return j;
}

// ---- CPhysicsObject --------------------------------------------------------------------------

int CPhysicsObject::fileVersion = 1;

CPhysicsObject::CPhysicsObject()
    : chunkCreatedEvent("void <actor>_chunkCreated(@CPhysicsObject physicsActor, @CPhysicsObject chunk)", 8),
      firstHitTally(0.0f) {
    // A default name, because the base setup fails when the name is empty and no definition has
    // been set.
    definitionName = "50Gallondrumgreen.phys2";
}

CPhysicsObject::~CPhysicsObject() {}

CEntity* CPhysicsObject::createFunc() {
    return new CPhysicsObject;
}

bool CPhysicsObject::setup(String& error, CStrList& warnings) {
    // The base goes first; if it fails, the event is not set up and the base's error text stands.
    return CPhysicsObjectBase::setup(error, warnings) && chunkCreatedEvent.setup(error);
}

bool CPhysicsObject::getHurt(SDamageInfo& d) {
    const CPhysicsObjectProperties* props = getProperties();
    // The first-hit tally applies while the object is at exactly full hit points. After any loss,
    // hits go straight to the base.
    const bool undamaged = definition && hitPoints == definition->maxHitPoints;
    if (!undamaged || !props || props->firstHitThreshold <= 0.0f || props->firstHitThreshold <= firstHitTally) {
        return CPhysicsObjectBase::getHurt(d);
    }
    // The hit is marked as taken even when the tally absorbs it and false is returned.
    d.hitTaken = true;
    if (gGameBase && !actorDamagedByAttack(this, d.attackId)) {
        // An attack that actorDamagedByAttack turns down adds no strength to the tally, but its
        // continuous strength still counts.
        d.strength = 0.0f;
    }
    // With a threshold of 50, a hit of 30 leaves the tally at 30 and does no damage. A second hit
    // of 30 makes it 60, and the base then receives the whole 60, not the last 30.
    firstHitTally += d.strength + d.continuousStrength;
    if (firstHitTally <= props->firstHitThreshold) {
        return false;
    }
    SDamageInfo summed = d;
    // The sum goes on as one new attack, under its own id instead of the id already given to
    // actorDamagedByAttack. Continuous strength is zeroed because the tally already includes it.
    summed.attackId = SDamageInfo::getNextAttackId();
    summed.strength = firstHitTally;
    summed.continuousStrength = 0.0f;
    return CPhysicsObjectBase::getHurt(summed);
}

void CPhysicsObject::onChunkCreated(CPhysicsObject* chunk, const SDamageInfo* d) {
    if (chunk) {
        // The chunk inherits the handler, so pieces that later break off the chunk report to it as
        // well.
        chunk->chunkCreatedEvent = chunkCreatedEvent;
    }
    CPhysicsObjectBase::onChunkCreated(chunk, d);
    if (chunk && chunkCreatedEvent.isBound()) {
        // Two 4-byte words, this object and then the chunk, matching the event's prototype and the
        // size 8 given in the constructor.
        unsigned char block[8];
        const uint32_t self = addressToWord(this);
        const uint32_t made = addressToWord(chunk);
        std::memcpy(block, &self, 4);
        std::memcpy(block + 4, &made, 4);
        chunkCreatedEvent.call(block, int(sizeof(block)), nullptr);
    }
}

void CPhysicsObject::addVelocity(const CVector& velocity, const CVector* wImpactPos) {
    // Scaling by mass makes the change of speed independent of weight: 3 units of speed on a mass
    // of 10 is an impulse of 30, which the body turns back into 3. Without a body the mass is 0
    // and so is the impulse.
    const CVector impulse = velocity * getMass();
    if (wImpactPos) {
        // The box is in the body frame, so the world point is brought into it before comparing. A
        // point outside gives a warning and the impulse is still applied there.
        const CVector local = bodyMatrix.xformI2B(*wImpactPos - pos);
        const CBoundingBox3D& b = boundingBox;
        if (local.x < b.min.x || local.x > b.max.x || local.y < b.min.y || local.y > b.max.y || local.z < b.min.z ||
            local.z > b.max.z) {
            debugPrintf("*** WARNING *** addVelocity called on actor '%s' with wImpactPos outside of models bounding "
                        "box\n",
                        getName());
        }
    }
    wakeUp();
    receiveImpulseForce(impulse, wImpactPos);
}

void CPhysicsObject::cache() {}

namespace {

// void addVelocity(Vector velocity, @Vector wImpactPos = NULL)
void addVelocity_proxy(void* block) {
    CPhysicsObject* self = kelvoArgPointer<CPhysicsObject>(block, 0);
    if (!self) {
        debugPrint("CPhysicsObject::addVelocity() - called on a NULL object");
        return;
    }
    CVector v;
    // The vector fills bytes 4 to 15, which puts the pointer at 16. With no impact point the
    // pointer is null and the push goes through the centre of gravity.
    kelvoArgVector(block, 4, &v.x);
    const CVector* at = static_cast<const CVector*>(kelvoArgVariable(block, 16, int(sizeof(CVector))));
    self->addVelocity(v, at);
}

} // namespace

ENTITY_CLASS_RECORD(CPhysicsObject, CPhysicsObjectBase, &CPhysicsObject::createFunc, &CPhysicsObject::fileVersion, 1,
                    int(sizeof(CPhysicsObject)));

void CPhysicsObject::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    // Finding the property means an earlier call already added it, so repeated registration makes
    // no duplicate.
    if (!registryEntry.findProperty("chunkCreatedEvent")) {
        registryEntry.add(CEntityProperty::eDataEventCommand, "Chunk created event", "chunkCreatedEvent",
                          ENTITY_MEMBER_OFFSET(CPhysicsObject, chunkCreatedEvent), true, 20);
    }
    // Natives go into a running machine once; registering the class again adds no second copy.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("void CPhysicsObject::addVelocity{@CPhysicsObject}(Vector,@Vector)")) {
        KelvoVirtualMachine::exportNativeFunction(
            "CPhysicsObject", "void addVelocity(Vector velocity, @Vector wImpactPos = NULL)", addVelocity_proxy);
    }
}
