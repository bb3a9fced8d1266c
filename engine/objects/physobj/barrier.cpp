// The selective invisible wall (see barrier.h).
#include "engine/objects/physobj/barrier.h"

#include "engine/actors/level_actors.h"
#include "engine/collision/collide_main.h"
#include "engine/files/text/value_text.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/physics/geom_container.h"
#include "engine/physics/physics.h"

#include <cstddef>
#include <new>

namespace {

// The wall stops everything but the level set (category 1).
constexpr unsigned long kBarrierCategoryBits = 0x80;
constexpr unsigned long kBarrierCollideBits = 0xFFFFFFFE;
constexpr float kBarrierWeightLbs = 32.0f; // only the container's set-up uses it
constexpr int kPurposeCamera = 4;

// Purposes outside this list, such as 7, find nothing at the wall. The camera's 4 is left out
// because collideWithMe answers it before asking here.
bool isActorQueryPurpose(int purpose) {
    switch (purpose) {
    case 0:
    case 2:
    case 5:
    case 8:
    case 12:
        return true;
    default:
        return false;
    }
}

} // namespace

int CBarrier::fileVersion = 6;

CBarrier::CBarrier()
    : size(5.0f, 5.0f, 5.0f), geoms(nullptr), ignoreHeroes(false), pushCamera(0), cogOffset(0.0f, 0.0f, 0.0f) {}

CBarrier::~CBarrier() {
    delete geoms;
    geoms = nullptr;
    ignoredClasses = "";
    filterBaseName = "";
}

CEntity* CBarrier::CreateFunc() {
    return new (std::nothrow) CBarrier;
}

// The base reader goes first, and its failure ends the read, so the extra key is compared only
// after the base has returned true.
bool CBarrier::readPropertyText(const char* key, CInStream& in, String& error) {
    if (!CActor::readPropertyText(key, in, error)) {
        return false;
    }
    if (__kav_stricmp(key, "filterIgnoredClasses") == 0) {
        return CRWBase::readText_String(in, &ignoredClasses, error);
    }
    return true;
}

bool CBarrier::setup(String& error, CStrList& warnings) {
    if (!CActor::setup(error, warnings)) {
        return false;
    }
    actorFlags = (actorFlags & ~(kActorFlag_Draws | kActorFlag_ProcessCandidate)) | kActorFlag_Collidable;
    // The actor stands at the middle of the wall's bottom edge.
    CBoundingBox3D box;
    // The box reaches 0.1 beyond the wall at the bottom and the top. The default size of 5 by 5 by
    // 5 gives (-2.5, -0.1, -2.5) to (2.5, 5.1, 2.5). It must be set before initODE, which builds
    // the geom from boundingBox.
    box.min = CVector(-0.5f * size.x, -0.1f, -0.5f * size.z);
    box.max = CVector(0.5f * size.x, size.y + 0.1f, 0.5f * size.z);
    setBoundingBox(box);
    return initODE(error);
}

bool CBarrier::initODE(String& error) {
    // A repeated set-up keeps the container and runs its setup again with the current box.
    if (!geoms) {
        geoms = new (std::nothrow) CGeomContainer;
        if (!geoms) {
            GTFO("CBarrier::setup - Out of memory allocating geomX");
        }
    }
    char message[kGeomMessageSize] = {};
    if (!geoms->setup(static_cast<const CModel*>(nullptr), nullptr, CPhysics::convertLbsToMass(kBarrierWeightLbs),
                      EGeomType::eGeomBox, boundingBox, kBarrierCategoryBits, kBarrierCollideBits, &cogOffset,
                      message)) {
        error = message;
        return false;
    }
    geoms->setActor(this);
    geoms->setNotifyContext(this);
    // Without a selection the pair test needs no call back.
    if (ignoreHeroes || ignoredClasses[0] || filterBaseName[0]) {
        geoms->setCollideFilterCallback(&CBarrier::collideFilter);
    }
    placeGeom();
    geoms->enable();
    return true;
}

void CBarrier::placeGeom() {
    // The geom's origin is the actor's position plus cogOffset turned into world axes, so the
    // container's setup, which takes cogOffset by address, has to come first.
    geoms->setPosition(pos + bodyMatrix.xformB2I(cogOffset));
    geoms->setRotation(bodyMatrix);
}

void CBarrier::setPos(const CVector* newPos, const CMatrix* matrix) {
    CActor::setPos(newPos, matrix);
    // The position can be set before initODE has made the geom; initODE then places it from the
    // pose stored here.
    if (geoms) {
        placeGeom();
    }
}

void CBarrier::onEnabled(bool on) {
    if (geoms) {
        if (on) {
            geoms->enable();
        } else {
            geoms->disable();
        }
    }
    CActor::onEnabled(on);
}

// The tests are alternatives, and one of them is enough to pass. An empty string switches its test
// off, since its first character is then the terminator.
bool CBarrier::letsPass(CActor* actor) const {
    if (!actor) {
        return false;
    }
    if (ignoredClasses[0] && actor->isOfType(ignoredClasses)) {
        return true;
    }
    // A name that fits the pattern is not stopped yet: it goes on to the hero test, so a matching
    // hero still passes when ignoreHeroes is set.
    if (filterBaseName[0] && !simplePatternMatch(filterBaseName, actor->getName(), false)) {
        return true;
    }
    return ignoreHeroes && isHero(actor);
}

// The answer is the reverse of letsPass. A geom without an actor collides, as does a pair that
// arrives without a context.
bool CBarrier::collideFilter(void* context, dxGeom*, dxGeom* other) {
    const CBarrier* self = static_cast<const CBarrier*>(context);
    if (!self) {
        return true;
    }
    CActor* actor = GeomGetActor(other);
    return !actor || !self->letsPass(actor);
}

bool CBarrier::collideWithMe(CCollisionInfo& query) {
    // Camera queries skip the selection altogether; pushCamera alone decides whether they reach
    // the box test.
    if (query.purpose == kPurposeCamera) {
        return pushCamera != 0 && collideWithMyBoundingBox(query);
    }
    if (!isActorQueryPurpose(query.purpose) || letsPass(query.queryActor)) {
        return false;
    }
    return collideWithMyBoundingBox(query);
}

ENTITY_CLASS_RECORD(CBarrier, CActor, &CBarrier::CreateFunc, &CBarrier::fileVersion, 6, int(sizeof(CBarrier)));

void CBarrier::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    CEntityClassType& c = registryEntry;
    // Finding one of the class's own properties means an earlier call already added them, so a
    // repeated call adds no duplicates.
    if (c.findProperty("ignoredClasses")) {
        return;
    }
    typedef CEntityProperty P;
    c.add(P::eDataVector, "Size", "size", ENTITY_MEMBER_OFFSET(CBarrier, size), true, int(sizeof(CVector)));
    c.add(P::eDataString, "Ignored Actor Classes", "ignoredClasses", ENTITY_MEMBER_OFFSET(CBarrier, ignoredClasses),
          true, int(sizeof(String)));
    c.add(P::eDataString, "Actor name filter wildcard", "filterBaseName",
          ENTITY_MEMBER_OFFSET(CBarrier, filterBaseName), true, int(sizeof(String)));
    c.add(P::eDataBool, "Ignore Heroes", "ignoreHeroes", ENTITY_MEMBER_OFFSET(CBarrier, ignoreHeroes), true, 1);
    c.add(P::eDataInt, "Push camera", "pushCamera", ENTITY_MEMBER_OFFSET(CBarrier, pushCamera), true, 4);
}
