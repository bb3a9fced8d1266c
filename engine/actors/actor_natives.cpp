// The script side of the actor base: the member natives of the script class "CActorBase" and the
// global createActorOfType. Each proxy checks its receiver, calls the actor operation and writes
// the result back into the argument block.
#include "engine/actors/actor.h"
#include "engine/actors/actor_base.h"
#include "engine/actors/actor_level_set.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/scene/scene_classes.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <cmath>

namespace {

// A member native called on no object raises the script error and does nothing else.
CActorBase* scriptSelf(void* block, int offset, const char* method) {
    // The offset is where the receiver stands in the argument block, behind the room for the
    // result: 0 for a void member, 4 behind a one-word result, 12 behind the three floats of a
    // vector. It has to agree with the signature string in initClass_IMPL, or part of the result
    // would be read as the object. After a null the callers leave without writing a result.
    return static_cast<CActorBase*>(kelvoArgReceiver(block, offset, int(sizeof(CActorBase)), "CActorBase", method));
}

CActor* argActor(void* block, int offset) {
    // Asks for the size of a whole CActor, not of a CActorBase, because callers go on to use it as
    // one. Null can come back, and each proxy decides what that means.
    return static_cast<CActor*>(kelvoArgObject(block, offset, int(sizeof(CActor))));
}

CVector argVector(void* block, int offset) {
    // A vector fills 12 bytes of the block, so an argument that follows one at offset 4 starts at
    // 16.
    float v[3];
    kelvoArgVector(block, offset, v);
    return CVector(v[0], v[1], v[2]);
}

void setVector(void* block, const CVector& v) {
    // The result covers bytes 0 to 11 of the block, which is why the receiver of a vector native
    // stands at 12 and its first argument at 16.
    const float f[3] = {v.x, v.y, v.z};
    kelvoSetVector(block, 0, f);
}

// Takes the base class so that attachment links and whole actors both fit. Null is written as it
// is, so a script sees a null object for "no such actor".
void setActor(void* block, const CActorBase* actor) {
    kelvoSetPointer(block, 0, static_cast<const void*>(actor));
}

// Garbage in a point is reported and answered with zero rather than spread into the pose maths.
bool pointIsGarbage(const CVector& p, const char* method) {
    // One bad component is enough to refuse the point: (1, NaN, 3) fails although x and z are
    // usable.
    if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) {
        return false;
    }
    debugPrintf("CActor::%s() - supplied 'point' vector is garbage\n", method);
    return true;
}

// Point conversions share their shape: receiver at 12, point at 16, vector result.
typedef CVector (*PointConversion)(const CActorBase& actor, const CVector& p);

// The conversion is a plain function pointer, so the lambdas passed in must capture nothing; all
// they need comes through the actor and the point.
void convertPoint(void* block, const char* method, PointConversion convert) {
    CActorBase* self = scriptSelf(block, 12, method);
    if (!self) {
        return;
    }
    const CVector p = argVector(block, 16);
    // The check comes before the conversion, so a bad point never reaches the matrix. The script
    // still gets a defined vector, unlike the case of a missing receiver above, where no result is
    // written.
    setVector(block, pointIsGarbage(p, method) ? vzero : convert(*self, p));
}

} // namespace

void CActorBase_isEnabled_proxy(void* block) {
    if (CActorBase* a = scriptSelf(block, 4, "isEnabled")) {
        kelvoSetBool(block, 0, a->isEnabled());
    }
}

void CActorBase_wasVisible_proxy(void* block) {
    if (CActorBase* a = scriptSelf(block, 4, "wasVisible")) {
        kelvoSetBool(block, 0, a->wasVisible(1));
    }
}

void CActorBase_startTrackedEffect_proxy(void* block) {
    if (CActorBase* a = scriptSelf(block, 4, "startTrackedEffect")) {
        kelvoSetInt(block, 0, a->startTrackedEffect(kelvoArgString(block, 8)));
    }
}

void CActorBase_setDamageFilterEvent_proxy(void* block) {
    if (CActorBase* a = scriptSelf(block, 0, "setDamageFilterEvent")) {
        // The script function arrives as one integer word holding its address. This call only sets
        // it in the event and does not run it.
        a->damageFilterEvent.setFunctionAddress(unsigned(kelvoArgInt(block, 4)));
    }
}

void CActorBase_enable_proxy(void* block) {
    if (CActorBase* a = scriptSelf(block, 0, "enable")) {
        a->enable(kelvoArgBool(block, 4));
    }
}

void CActorBase_warpTo_proxy(void* block) {
    if (CActorBase* a = scriptSelf(block, 0, "warpTo")) {
        // Position takes bytes 4 to 15, so the orientation begins at 16. It travels as an ordinary
        // vector whose x, y and z become the three Euler angles in that order.
        const CVector o = argVector(block, 16);
        a->warpToEulerAngles(argVector(block, 4), CEulerAngles(o.x, o.y, o.z));
    }
}

void CActorBase_warpToActor_proxy(void* block) {
    CActorBase* a = scriptSelf(block, 0, "warpToActor");
    if (!a) {
        return;
    }
    // Checked before use because the warp reads the destination's members directly; a null here
    // raises a script exception and leaves the receiver where it is.
    CActor* dest = argActor(block, 4);
    if (!dest) {
        KelvoVirtualMachine::nativeFunctionException("CActor::warpToActor - passed a NULL destActor",
                                                     eKelvoNativeException);
        return;
    }
    // Position and orientation are read once, at the moment of the call.
    a->warpToEulerAngles(dest->pos, dest->orient);
}

void CActorBase_getPos_proxy(void* block) {
    if (CActorBase* a = scriptSelf(block, 12, "getPos")) {
        setVector(block, a->pos);
    }
}

void CActorBase_getOrient_proxy(void* block) {
    if (CActorBase* a = scriptSelf(block, 12, "getOrient")) {
        // Scripts have no separate angle type here, so pitch, heading and bank travel as x, y and
        // z.
        setVector(block, CVector(a->orient.pitch, a->orient.heading, a->orient.bank));
    }
}

void CActorBase_b2w_proxy(void* block) {
    // Rotates first and adds the position afterwards, since the matrix only turns between body and
    // inertial axes. With the actor at (10,0,0), a body point that rotates to (0,0,2) ends at
    // (10,0,2) in the world.
    convertPoint(block, "b2w", [](const CActorBase& a, const CVector& p) { return a.pos + a.bodyMatrix.xformB2I(p); });
}

void CActorBase_w2b_proxy(void* block) {
    // Undoes b2w in the opposite order: the position has to come off before the rotation, or the
    // actor's own position would be rotated along with the point.
    convertPoint(block, "w2b", [](const CActorBase& a, const CVector& p) { return a.bodyMatrix.xformI2B(p - a.pos); });
}

void CActorBase_b2i_proxy(void* block) {
    // Rotation only, with no position added, so it suits directions and offsets as well as points.
    convertPoint(block, "b2i", [](const CActorBase& a, const CVector& p) { return a.bodyMatrix.xformB2I(p); });
}

void CActorBase_i2b_proxy(void* block) {
    convertPoint(block, "i2b", [](const CActorBase& a, const CVector& p) { return a.bodyMatrix.xformI2B(p); });
}

void CActorBase_i2w_proxy(void* block) {
    // Inertial space has the axes of the world with its origin at the actor, so a shift is enough
    // and the matrix plays no part.
    convertPoint(block, "i2w", [](const CActorBase& a, const CVector& p) { return p + a.pos; });
}

void CActorBase_w2i_proxy(void* block) {
    // With the actor at (10,5,0), the world point (13,5,0) becomes (3,0,0). Passing that through
    // i2b gives the same answer as w2b.
    convertPoint(block, "w2i", [](const CActorBase& a, const CVector& p) { return p - a.pos; });
}

void CActorBase_getBoundsCenter_proxy(void* block) {
    if (CActorBase* a = scriptSelf(block, 12, "getBoundsCenter")) {
        // Reads the centre stored in the actor; nothing is recomputed here, so it is as recent as
        // the last update of that field.
        setVector(block, a->wBoundsCenter);
    }
}

void CActorBase_getBoundingSphereRadius_proxy(void* block) {
    if (CActorBase* a = scriptSelf(block, 4, "getBoundingSphereRadius")) {
        kelvoSetFloat(block, 0, a->boundingSphereRadius);
    }
}

void CActorBase_kelvo_getRoom_proxy(void* block) {
    CActorBase* a = scriptSelf(block, 4, "kelvo_getRoom");
    if (!a) {
        return;
    }
    const int room = a->bspRoom;
    // Any index outside 0 to count - 1 means the actor is in no room. With a count of 0 no index
    // passes, so getLevelRoom is only asked for rooms in range.
    if (room < 0 || room >= getLevelRoomCount()) {
        debugPrintf("CActor::getRoom() - '%s' is not in the BSP (actor probably is not enabled)\n", a->name);
        // Null is written explicitly, so the script does not read whatever the result word held
        // before.
        kelvoSetPointer(block, 0, static_cast<const void*>(nullptr));
        return;
    }
    kelvoSetPointer(block, 0, static_cast<const void*>(getLevelRoom(room)));
}

void CActorBase_attachToActor_proxy(void* block) {
    if (CActorBase* a = scriptSelf(block, 0, "attachToActor")) {
        // A null parent is passed on, and attachToActor decides what it means; the tag version
        // below settles that case itself.
        a->attachToActor(argActor(block, 4));
    }
}

void CActorBase_attachToActorTag_proxy(void* block) {
    CActorBase* a = scriptSelf(block, 0, "attachToActorTag");
    if (!a) {
        return;
    }
    CActor* parent = argActor(block, 4);
    if (!parent) {
        // The tag attachment is a call on the parent, so it cannot be made without one. A null
        // parent is taken as a request to detach.
        a->detachMe();
        return;
    }
    // The roles turn round here: the script calls the child, but the parent does the attaching.
    // The arguments follow the receiver word by word: parent at 4, tag name at 8, flag at 12.
    parent->attachActorToTag(static_cast<CActor*>(a), kelvoArgString(block, 8), kelvoArgBool(block, 12));
}

void CActorBase_detachMe_proxy(void* block) {
    if (CActorBase* a = scriptSelf(block, 0, "detachMe")) {
        a->detachMe();
    }
}

void CActorBase_getAttachParent_proxy(void* block) {
    if (CActorBase* a = scriptSelf(block, 4, "getAttachParent")) {
        setActor(block, a->attachParent);
    }
}

void CActorBase_getFirstAttachedChild_proxy(void* block) {
    if (CActorBase* a = scriptSelf(block, 4, "getFirstAttachedChild")) {
        // Start of a walk over the attached actors: take the first child, then follow
        // getNextAttachedSibling until it gives null.
        setActor(block, a->firstAttachedChild);
    }
}

void CActorBase_getNextAttachedSibling_proxy(void* block) {
    if (CActorBase* a = scriptSelf(block, 4, "getNextAttachedSibling")) {
        setActor(block, a->nextAttachedSibling);
    }
}

void CActorBase_whoIsCarryingMe_proxy(void* block) {
    if (CActorBase* a = scriptSelf(block, 4, "whoIsCarryingMe")) {
        setActor(block, a->whoIsCarryingMe());
    }
}

void CActorBase_isOfType_proxy(void* block) {
    if (CActorBase* a = scriptSelf(block, 4, "isOfType")) {
        // The string may be a whole class expression, not just one name: "CProp CBoxActor" is true
        // for either class. A null or malformed expression gives false.
        kelvoSetBool(block, 0, a->isOfType(kelvoArgString(block, 8)));
    }
}

void CActorBase_isHidden_proxy(void* block) {
    if (CActorBase* a = scriptSelf(block, 4, "isHidden")) {
        kelvoSetBool(block, 0, a->isHidden());
    }
}

void CActorBase_getName_proxy(void* block) {
    if (CActorBase* a = scriptSelf(block, 4, "getName")) {
        kelvoSetString(block, 0, a->name);
    }
}

void CActorBase_getInertialVelocity_proxy(void* block) {
    if (CActorBase* a = scriptSelf(block, 12, "getInertialVelocity")) {
        setVector(block, a->getInertialVelocity());
    }
}

void CActorBase_getBodyVelocity_proxy(void* block) {
    if (CActorBase* a = scriptSelf(block, 12, "getBodyVelocity")) {
        // A velocity is a direction, so it is only rotated into body axes; the actor's position
        // must not be subtracted as w2b does.
        setVector(block, a->bodyMatrix.xformI2B(a->getInertialVelocity()));
    }
}

void CActorBase_getHurt_proxy(void* block) {
    CActorBase* a = scriptSelf(block, 0, "getHurt");
    if (!a) {
        return;
    }
    // The record is most often the script's own variable (made by its constructor), or one the
    // engine handed to a script event.
    auto* info = static_cast<SDamageInfo*>(kelvoArgVariable(block, 4, int(sizeof(SDamageInfo))));
    // getHurt is given the record by dereferencing this pointer, so a null has to stop here.
    if (!info) {
        KelvoVirtualMachine::nativeFunctionException("CActor::getHurt - called on a NULL object",
                                                     eKelvoNativeException);
        return;
    }
    a->getHurt(*info);
}

void CActorBase_positionAttachedActors_proxy(void* block) {
    if (CActorBase* a = scriptSelf(block, 0, "positionAttachedActors")) {
        a->positionAttachedActors();
    }
}

void CActorBase_startSfxTracked_proxy(void* block) {
    if (CActorBase* a = scriptSelf(block, 4, "startSfxTracked")) {
        kelvoSetInt(block, 0, a->startSfxTracked(kelvoArgString(block, 8)));
    }
}

void CActorBase_setProcessRadius_proxy(void* block) {
    if (CActorBase* a = scriptSelf(block, 0, "setProcessRadius")) {
        a->setProcessRadius(kelvoArgFloat(block, 4));
    }
}

void ActorBaseGlobals_createActorOfType_proxy(void* block) {
    // A global function has no receiver, so the arguments start right behind the one-word result:
    // class name at 4, position at 8.
    CActor* actor = createActorOfType(kelvoArgString(block, 4), argVector(block, 8));
    setActor(block, actor);
}

void CActorBase::initClass_IMPL() {
    // Each signature fixes the layout its proxy reads, so the two must change together. For
    // attachToActorTag, a void result puts the receiver at 0 and the arguments at 4, 8 and 12;
    // giving it a one-word result would move all of them up by 4.
    static const SKelvoNativeEntry natives[] = {
        {"bool isEnabled()", CActorBase_isEnabled_proxy},
        {"bool wasVisible()", CActorBase_wasVisible_proxy},
        {"int startTrackedEffect(string effectName)", CActorBase_startTrackedEffect_proxy},
        {"void setDamageFilterEvent((void(@CActor,@SDamageInfo)) eventFunc)", CActorBase_setDamageFilterEvent_proxy},
        {"void enable(bool flag)", CActorBase_enable_proxy},
        {"void warpTo(Vector pos, Vector orient)", CActorBase_warpTo_proxy},
        {"void warpToActor(@CActor destActor)", CActorBase_warpToActor_proxy},
        {"Vector getPos()", CActorBase_getPos_proxy},
        {"Vector getOrient()", CActorBase_getOrient_proxy},
        {"Vector b2w(Vector point)", CActorBase_b2w_proxy},
        {"Vector w2b(Vector point)", CActorBase_w2b_proxy},
        {"Vector b2i(Vector point)", CActorBase_b2i_proxy},
        {"Vector i2b(Vector point)", CActorBase_i2b_proxy},
        {"Vector i2w(Vector point)", CActorBase_i2w_proxy},
        {"Vector w2i(Vector point)", CActorBase_w2i_proxy},
        {"vector getBoundsCenter()", CActorBase_getBoundsCenter_proxy},
        {"float getBoundingSphereRadius()", CActorBase_getBoundingSphereRadius_proxy},
        {"@CRoom kelvo_getRoom()", CActorBase_kelvo_getRoom_proxy},
        {"void attachToActor(@CActor attachParent)", CActorBase_attachToActor_proxy},
        {"void attachToActorTag(@CActor attachParent, string tagName, bool useCurrentRelativePosition = false)",
         CActorBase_attachToActorTag_proxy},
        {"void detachMe()", CActorBase_detachMe_proxy},
        {"@CActor getAttachParent()", CActorBase_getAttachParent_proxy},
        {"@CActor getFirstAttachedChild()", CActorBase_getFirstAttachedChild_proxy},
        {"@CActor getNextAttachedSibling()", CActorBase_getNextAttachedSibling_proxy},
        {"@CActor whoIsCarryingMe()", CActorBase_whoIsCarryingMe_proxy},
        {"bool isOfType(String typeString)", CActorBase_isOfType_proxy},
        {"bool isHidden()", CActorBase_isHidden_proxy},
        {"string getName()", CActorBase_getName_proxy},
        {"vector getInertialVelocity()", CActorBase_getInertialVelocity_proxy},
        {"vector getBodyVelocity()", CActorBase_getBodyVelocity_proxy},
        {"void getHurt(@SDamageInfo info)", CActorBase_getHurt_proxy},
        {"void positionAttachedActors()", CActorBase_positionAttachedActors_proxy},
        {"int startSfxTracked(string sampleName)", CActorBase_startSfxTracked_proxy},
        {"void setProcessRadius(float radius)", CActorBase_setProcessRadius_proxy},
    };
    kelvoExportNatives("CActorBase", natives);
}

void ActorBaseGlobals::initClass() {
    // The null stands where a class name would go and makes this a global function, which is why
    // its proxy reads no receiver.
    KelvoVirtualMachine::exportNativeFunction(nullptr, "@CActor createActorOfType(string className, vector wPos)",
                                              ActorBaseGlobals_createActorOfType_proxy);
}
