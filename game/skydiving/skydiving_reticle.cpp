// The sky-diving game type's aiming reticle on a target (see skydiving_game_type.h): drawn only
// for a target in reach of the players' shots, on screen, while the course is in play.
#include "engine/math/vector.h"
#include "game/core/level_helpers.h"
#include "game/screens/targeting_reticle.h"
#include "game/skydiving/sky_geometry.h"
#include "game/skydiving/skydiving_game_type.h"

namespace {

constexpr float kShotLineLength = 50.0f; // feet ahead of the players
constexpr float kReticleReach = 1.2f;    // feet from the shot line

} // namespace

bool VelbinSkydivingGameType::drawTargetingReticleIfPositionIsVulnerableToVelbinFire(float dt, const CVector& position,
                                                                                     VelbinTargetingReticle& reticle) {
    if (mState != eInGame) {
        return false;
    }
    CVector2D screen(0.0f, 0.0f);
    if (!WorldToScreen(position, screen, false)) {
        return false;
    }
    const MovementAlongCorePathAspect& course = VelbinSkydiver::mMovementAlongCorePathAspect;
    const CVector a = course.getWorldSpacePosition();
    const CVector b = a + GetForward(course.getWorldSpaceOrientation()) * kShotLineLength;
    const CVector line = b - a;
    const float lengthSq = line.lengthSq();
    CVector nearest = a;
    if (lengthSq >= 0.000001f) {
        const CVector rel = position - a;
        const float t = Clamp((rel.x * line.x + rel.y * line.y + rel.z * line.z) / lengthSq, 0.0f, 1.0f);
        nearest = a + line * t;
    }
    if ((position - nearest).length() > kReticleReach) {
        return false;
    }
    reticle.updateShrinkAndRender(dt, screen);
    return true;
}
