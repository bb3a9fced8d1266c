// Start-up registration of the environment actors (see envactor_classes.h).
#include "engine/envactors/envactor_classes.h"

#include "engine/entity/actor.h"
#include "engine/math/xform.h"
#include "engine/runtime/diagnostics/debug_print.h"

ENTITY_STAND_IN_CLASS(CEmitter, CActor);

ENTITY_STAND_IN_CLASS(CPathPoint, CActor);

ENTITY_STAND_IN_CLASS(CWaterActorBase, CActor);

ENTITY_STAND_IN_CLASS(CWaterActor, CWaterActorBase);

ENTITY_STAND_IN_CLASS(CWayPoint, CActor);

ENTITY_STAND_IN_CLASS(CWindActor, CActor);

bool CWindActor::getWindVel(CActor*, const CVector&, CVector*) {
    return false;
}

CWind gWind;

bool CWind::getWindVel(const CVector&, CVector*) {
    return false;
}

namespace {
constexpr float kDegreesToRadians = 0.0174533f;
constexpr const char* kGlobalWindName = "gWind";
} // namespace

void CWind::computeDirection() {
    CXForm aboutY;
    aboutY.setupRotY(kDegreesToRadians * heading);
    CXForm aboutX;
    aboutX.setupRotX(kDegreesToRadians * pitch);
    const CVector dir = orient2Delta((aboutY * aboutX).extractPBH_L2P());
    const float length = dir.length();
    // Gives the direction the length magMax whatever its own: length 2 with magMax 10 is scaled by
    // 5. A zero direction yields no wind instead of a division by zero. magMin plays no part.
    mWindVel = length > 0.0f ? dir * (magMax / length) : CVector(0.0f, 0.0f, 0.0f);
}

// `rejection` is the format string itself, so it must take a %s and then a %f. A NaN fails the
// callers' range comparisons and is rejected too.
void CWind::setChecked(float& field, float value, bool valid, const char* rejection) {
    if (!valid) {
        debugPrintf(rejection, kGlobalWindName, double(value));
        return;
    }
    field = value;
    computeDirection();
}

void CWind::setHeading(float degrees) {
    setChecked(heading, degrees, degrees >= 0.0f && degrees <= 360.0f,
               "setHeading called on %s with bogus value %f!!!\n");
}

void CWind::setPitch(float degrees) {
    setChecked(pitch, degrees, degrees >= -180.0f && degrees <= 180.0f,
               "setPitch called on %s with bogus value %f!!!\n");
}

void CWind::setMagnitudeMax(float magnitude) {
    setChecked(magMax, magnitude, magnitude >= 0.0f, "setMagnitudeMax called on %s with negative value %f!!!\n");
}

void CWind::setMagnitudeMin(float magnitude) {
    setChecked(magMin, magnitude, magnitude >= 0.0f, "setMagnitudeMin called on %s with negative value %f!!!\n");
}
