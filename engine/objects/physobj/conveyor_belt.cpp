// The conveyor belt (see conveyor_belt.h).
#include "engine/objects/physobj/conveyor_belt.h"

#include "engine/collision/collide_main.h"
#include "engine/files/text/value_text.h"
#include "engine/files/text/writer.h"
#include "engine/ground/math/xform.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/geom.h"
#include "engine/physics/geom_container.h"
#include "engine/physics/physics.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <cstddef>
#include <strings.h>

// Carries actors along a box that itself stays put. Each frame process works out where the belt
// would be had it moved at its speed, and updateActorsRestingOnMe warps attached children and
// notifies resting actors as if it were there. The belt's own pos is never written, so each
// frame's shift starts from the same place. Loose bodies are served differently: setup creates a
// box geom for them to touch, and contact processing reads speed and direction through the view
// that initClass registers.
int CConbelt::fileVersion = 1;

CConbelt::CConbelt() : size(4.0f, 1.0f, 4.0f), movementSpeed(1.0f), currentDirection(1), geom(nullptr) {}

// The belt owns its geom, which stays null until setup has run.
CConbelt::~CConbelt() {
    if (geom) {
        GeomDestroy(geom);
    }
}

CEntity* CConbelt::CreateFunc() {
    return new CConbelt;
}

// Returns a unit vector, so the caller's speed sets the distance; an unknown code gives a belt
// that carries nothing.
CVector CConbelt::directionOf(int code) {
    switch (code) {
    case 1:
        return CVector(0.0f, 0.0f, 1.0f);
    case 2:
        return CVector(0.0f, 0.0f, -1.0f);
    case 3:
        return CVector(-1.0f, 0.0f, 0.0f);
    case 4:
        return CVector(1.0f, 0.0f, 0.0f);
    default:
        return CVector(0.0f, 0.0f, 0.0f);
    }
}

// The size is not among the properties registered in initClass, so its key is handled here and in
// writeText; the two spellings must agree.
bool CConbelt::readPropertyText(const char* key, CInStream& in, String& error) {
    if (strcasecmp(key, "size") == 0) {
        return CRWBase::readText_CVector(in, &size, error);
    }
    return CActor::readPropertyText(key, in, error);
}

bool CConbelt::writeText(CWriter& writer, String& error) {
    if (!CActor::writeText(writer, error)) {
        return false;
    }
    return writer.write_CVector("size", &size, error);
}

int CConbelt::getMemorySizeInBytes() const {
    return CActor::getMemorySizeInBytes() + (geom ? GeomGetSizeInBytes(geom) : 0);
}

CVector CConbelt::getInertialVelocity() {
    return CVector(0.0f, 0.0f, 0.0f);
}

bool CConbelt::setup(String& error, CStrList& warnings) {
    if (!CActor::setup(error, warnings)) {
        return false;
    }
    actorFlags |= kActorFlag_Collidable | kActorFlag_ProcessCandidate;
    // The belt's origin is the middle of its bottom face.
    setBoundingBox(
        CBoundingBox3D(CVector(-0.5f * size.x, 0.0f, -0.5f * size.z), CVector(0.5f * size.x, size.y, 0.5f * size.z)));
    actorFlags &= ~kActorFlag_Draws;
    // Setup can run again, for instance after a change of size, so the earlier geom goes first or
    // two boxes would stay in the space.
    if (geom) {
        GeomDestroy(geom);
    }
    geom = CreateBox(gPhysics->mSpace, size.x, size.y, size.z);
    GeomSetMaterial(geom, EGeomMaterial(5));
    GeomSetActor(geom, this);
    // A box geom is placed by its middle, while pos is the middle of the bottom face: an upright
    // belt 1 high at y 10 needs its geom at y 10.5.
    GeomSetPosition(geom, wBoundsCenter.x, wBoundsCenter.y, wBoundsCenter.z);
    float R[12];
    matrixToRotation(bodyMatrix, R);
    GeomSetRotation(geom, R);
    GeomSetCategoryBits(geom, 0x40);
    GeomSetCollideBits(geom, 0x4016);
    return true;
}

// At speed 5 with direction 1, a dt of 0.02 gives 0.1 ft along the belt's own z axis, which
// xformB2I then turns into world space.
void CConbelt::process(float dt) {
    const CVector d = directionOf(currentDirection) * (movementSpeed * dt);
    updateActorsRestingOnMe(pos + bodyMatrix.xformB2I(d), orient);
}

// Must run while pos and bodyMatrix still hold the old pose, since the carried motion is the
// difference between that and the new one.
void CConbelt::updateActorsRestingOnMe(const CVector& newPos, const CEulerAngles& newAngles) {
    if (firstAttachedChild) {
        CXForm X;
        // Children keep their stored offset from the belt, applied to a frame at the new position
        // with the present bodyMatrix.
        X.setupLocalToParent(newPos, bodyMatrix);
        for (CActor* c = firstAttachedChild; c; c = c->nextAttachedSibling) {
            c->warpToObjectToWorld(c->attachRelXForm * X);
        }
    }
    if (!firstRestingOnMe) {
        return;
    }
    CXForm I;
    I.setupParentToLocal(pos, bodyMatrix);
    CXForm N;
    N.setupLocalToParent(newPos, newAngles);
    CActor* next = nullptr;
    for (CActor* a = firstRestingOnMe; a; a = next) {
        next = a->nextRestingOnSame; // the actor may leave the list while it is notified
        CXForm W;
        W.setupLocalToParent(a->pos, a->bodyMatrix);
        // Transforms apply left to right: actor to world, world to the belt's old frame, then out
        // through the new one. An actor at z 11 on a belt shifted from z 10 to 10.1 lies 1 ahead
        // of it and ends at 11.1.
        W = W * I * N;
        // The new pose is only offered here; the actor's own handler decides what to do with it.
        SRestingOnActorNotify n;
        n.reset();
        n.kind = 1;
        n.oldSupportPos = pos;
        n.oldSupportMatrix = bodyMatrix;
        n.newPos = W.extractTrans();
        W.extractDirMatrix_L2P(&n.newMatrix);
        a->restingOnActorNotify(n);
    }
}

bool CConbelt::collideWithMe(CCollisionInfo& q) {
    if (q.purpose == 1 || q.purpose == 4) {
        return false;
    }
    const bool hit = collideWithMyBoundingBox(q);
    // Written after the box test, so it replaces whatever ground type that test left.
    q.context.groundType = 0;
    return hit;
}

void CConbelt_setSpeed_proxy(void* block) {
    auto* self =
        static_cast<CConbelt*>(kelvoArgReceiver(block, 0, int(sizeof(CConbelt)), "CConbelt", "setConveyorSpeed"));
    if (self) {
        self->movementSpeed = kelvoArgFloat(block, 4);
    }
}

ENTITY_CLASS_RECORD(CConbelt, CActor, &CConbelt::CreateFunc, &CConbelt::fileVersion, 1, int(sizeof(CConbelt)));

void CConbelt::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    // One property stands for both rows, so a repeated call does not add them twice.
    if (!registryEntry.findProperty("movementSpeed")) {
        registryEntry.add(CEntityProperty::eDataFloat, "Movement Speed Ft/Sec", "movementSpeed",
                          ENTITY_MEMBER_OFFSET(CConbelt, movementSpeed), true, 4);
        registryEntry.add(CEntityProperty::eDataInt, "Current Direction", "currentDirection",
                          ENTITY_MEMBER_OFFSET(CConbelt, currentDirection), true, 4);
    }
    // Contact processing reads the belt's speed and direction through its view.
    gConveyorContactClass.classType = &registryEntry;
    // The view is a second base class at another address than the actor, so the pointer has to
    // pass through CConbelt to be adjusted. It holds only for actors of the class set above.
    gConveyorContactClass.view = [](const CActor* a) -> const CConveyorContactView* {
        return static_cast<const CConbelt*>(a);
    };
    static const SKelvoNativeEntry kNatives[] = {{"void setSpeed(float speed)", CConbelt_setSpeed_proxy}};
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("void CConbelt::setSpeed{@CConbelt}(float)")) {
        kelvoExportNatives("CConbelt", kNatives);
    }
}
