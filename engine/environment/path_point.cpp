// Path points and waypoints (see path_point.h).
#include "engine/environment/path_point.h"

#include "engine/actors/property_rows.h"

#include <new>

int CPathPoint::fileVersion = 1;
ENTITY_CLASS_RECORD(CPathPoint, CActor, &CPathPoint::CreateFunc, &CPathPoint::fileVersion, 1, int(sizeof(CPathPoint)));

int CWayPoint::fileVersion = 1;
ENTITY_CLASS_RECORD(CWayPoint, CActor, &CWayPoint::CreateFunc, &CWayPoint::fileVersion, 1, int(sizeof(CWayPoint)));

namespace {

// setup clears all three bits at once, after the base setup, so none of them survives if the base
// has set it.
constexpr unsigned kMarkerHidden = kActorFlag_Draws | kActorFlag_Collidable | kActorFlag_ProcessCandidate;

} // namespace

// The unit size gives an untouched path point a box from (-0.5, 0, -0.5) to (0.5, 1, 0.5), the
// same as the fixed box of a waypoint.
CPathPoint::CPathPoint() : leftSide(true), type(0), fleeCellRule(0), size(1.0f, 1.0f, 1.0f) {}

CPathPoint::~CPathPoint() = default;

CEntity* CPathPoint::CreateFunc() {
    // The nothrow form yields null when memory runs out, so the caller has to test the result.
    return new (std::nothrow) CPathPoint;
}

bool CPathPoint::setup(String& error, CStrList& warnings) {
    if (!CActorBase::setup(error, warnings)) {
        return false;
    }
    restOnActorValid = false;
    actorFlags &= ~kMarkerHidden;
    // The point sits at the middle of the box's floor, not at its centre: a size of (4, 3, 2)
    // spans (-2, 0, -1) to (2, 3, 1).
    setBoundingBox(
        CBoundingBox3D(CVector(-size.x * 0.5f, 0.0f, -size.z * 0.5f), CVector(size.x * 0.5f, size.y, size.z * 0.5f)));
    return true;
}

void CPathPoint::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    const SPropertyRow rows[] = {
        {P::eDataBool, "On Left Side", "leftSide", ENTITY_MEMBER_OFFSET(CPathPoint, leftSide), 1},
        {P::eDataUnsigned, "Type flags", "type", ENTITY_MEMBER_OFFSET(CPathPoint, type), 4},
        {P::eDataInt, "Rule", "fleeCellRule", ENTITY_MEMBER_OFFSET(CPathPoint, fleeCellRule), 4},
        {P::eDataVector, "Size", "size", ENTITY_MEMBER_OFFSET(CPathPoint, size), int(sizeof(CVector))},
    };
    // The count comes from the array itself, so a new row needs no second edit, but its type and
    // byte size must match the member.
    addPropertyRows(registryEntry, rows, int(sizeof(rows) / sizeof(rows[0])));
}

CWayPoint::~CWayPoint() = default;

CEntity* CWayPoint::CreateFunc() {
    return new (std::nothrow) CWayPoint;
}

bool CWayPoint::setup(String& error, CStrList& warnings) {
    if (!CActorBase::setup(error, warnings)) {
        return false;
    }
    actorFlags &= ~kMarkerHidden;
    setBoundingBox(CBoundingBox3D(CVector(-0.5f, 0.0f, -0.5f), CVector(0.5f, 1.0f, 0.5f)));
    return true;
}

ENTITY_CLASS_REGISTRATION(CWayPoint);
