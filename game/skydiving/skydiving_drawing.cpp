// The sky-diving game type's 3D drawing (players with the pull of a hit and their jet packs,
// shapes in flight, bombs and creatures) and the targeting reticle its targets ask for.
#include "engine/ground/math/random.h"
#include "engine/ground/math/xform.h"
#include "engine/media/anim/skeleton.h"
#include "engine/media/effects/flarion.h"
#include "engine/render/mini3d.h"
#include "engine/render/model.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/display_list.h"
#include "game/core/asset_sets.h"
#include "game/core/level_helpers.h"
#include "game/screens/targeting_reticle.h"
#include "game/skydiving/sky_geometry.h"
#include "game/skydiving/skydiving_game_type.h"

#include <cmath>
#include <cstdio>

namespace {

// The same length as the player's invincibility time, so by the time another hit can restart the
// timer the pull is back to 0 and the drawn player doesn't jump.
constexpr float kHitPullSeconds = 1.7f;
constexpr float kHitPullKeptFromCamera = 0.3f; // feet
constexpr float kReticleReach = 50.0f;         // feet ahead of the course position
constexpr float kReticleHalfWidth = 1.2f;      // feet either side of the shot line

// Finite, and a rotation up to rounding (determinant near 1).
bool isRotation(const CMatrix& m) {
    const float e[9] = {m.m0, m.m1, m.m2, m.m3, m.m4, m.m5, m.m6, m.m7, m.m8};
    for (float v : e) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    // A mirrored matrix gives -1 and a flattened one 0, so both fail. Even a uniform scale of 1.01
    // fails, with about 1.03. A skewed matrix of determinant 1 would still pass.
    const float det =
        m.m0 * (m.m4 * m.m8 - m.m5 * m.m7) - m.m1 * (m.m3 * m.m8 - m.m5 * m.m6) + m.m2 * (m.m3 * m.m7 - m.m4 * m.m6);
    return std::fabs(det - 1.0f) < 0.01f;
}

// The tag's world placement on a model drawn at (pos, orient); false when the model lacks it.
bool drawnTagPlacement(const CDeformableModelInstance& model, const char* tag, const CVector& pos,
                       const CMatrix& orient, CVector& tagPos, CMatrix& tagOrient) {
    // On both false returns tagPos and tagOrient are left as they were, so callers use them only
    // after true.
    if (!model.mSkeleton) {
        return false;
    }
    CXForm x;
    if (!model.getTagToBodyMatrix(tag, &x, nullptr, 0)) {
        return false;
    }
    CMatrix t;
    x.extractDirMatrix_L2P(&t);
    // The tag's offset is in the model's body space, so it is turned by the model's orientation
    // before the position is added; the tag's own rotation is then combined with that orientation.
    tagPos = pos + orient.xformB2I(x.extractTrans());
    tagOrient = Multiply(orient, t);
    return true;
}

} // namespace

// The pull rises evenly to its peak halfway through and falls back to 0 at the end. With the
// camera 0.8 away, d is 0.5: the pull is 0.25 at 0.425 s, 0.5 at 0.85 s and 0.25 again at 1.275 s.
CVector VelbinSkydivingGameType::calculateHitPullOffset(const VelbinSkydiver& player) const {
    const float s = player.getSecondsSinceDamaged();
    const CVector at = player.getCurrentMovementAspect().getWorldSpacePosition();
    float pull = 0.0f;
    if (s < kHitPullSeconds) {
        const float d = (mViewPos - at).length() - kHitPullKeptFromCamera;
        const float w = s <= 0.5f * kHitPullSeconds ? s : kHitPullSeconds - s;
        pull = d * w * 2.0f / kHitPullSeconds;
    }
    // The player is drawn toward the point where the view axis meets the near plane, not toward
    // the eye itself.
    const CVector near =
        mViewPos + GenMatrix(mViewOrient).getBodyZAxisInInertialSpace() * CMini3D::getNearClippingPlane();
    return GetNormalized(near - at) * pull;
}

void VelbinSkydivingGameType::addPlayerToDisplayList(CDisplayList& list, VelbinSkydiver& player) {
    const IMovementAspect& movement = player.getCurrentMovementAspect();
    // The pull changes only where the player is drawn. The movement aspect keeps the true place,
    // which the hit tests use.
    const CVector drawnAt = movement.getWorldSpacePosition() + calculateHitPullOffset(player);
    // A bad placement drops the player for this frame, jet pack included, before it reaches the
    // display list.
    if (!isRotation(movement.getWorldSpaceOrientation()) || !isValidPosition(drawnAt)) {
        return;
    }
    CMatrix orient = movement.getWorldSpaceOrientation();
    // Only the dive animation gets this extra turn, which follows the direction from the core path
    // out to the player. Other animations and the tumble keep the movement's orientation.
    if (player.getState() == VelbinSkydiver::eSkydiving && player.isPlaying(VelbinSkydiver::eAnimSkyDive)) {
        const CVector off = GetNormalized(player.getSkydivingAspect().calculateOffsetFromCorePath());
        orient = Multiply(GenMatrix(delta2Orient(off)), orient);
    }
    if (player.mModel.isModelLoaded()) {
        AddToDisplayList(list, player.mModel, drawnAt, orient);
    }
    if (!mVelbinHasJetPack || !mRocketModel.isModelLoaded()) {
        return;
    }
    CVector rocketAt;
    CMatrix rocketOrient;
    // Uses the drawn place and orientation, not the movement's, so the jet pack stays on the
    // player's back through the pull and the dive turn.
    if (!drawnTagPlacement(player.mModel, "rocket", drawnAt, orient, rocketAt, rocketOrient)) {
        return;
    }
    AddToDisplayList(list, mRocketModel, rocketAt, rocketOrient);
    for (int k = 0; k < 2; ++k) {
        char tag[16];
        // The tags count from 1 and the effect handles from 0: "rocket1" places handle 0,
        // "rocket2" handle 1. A tag the model lacks leaves that exhaust where it was.
        std::snprintf(tag, sizeof(tag), "rocket%i", k + 1);
        CVector exhaustAt;
        CMatrix exhaustOrient;
        if (drawnTagPlacement(mRocketModel, tag, rocketAt, rocketOrient, exhaustAt, exhaustOrient)) {
            gFlarion->setEffectPositionAndOrientation(player.mJetPackExhaustEffects[k], exhaustAt, exhaustOrient);
        }
    }
}

void VelbinSkydivingGameType::addToDisplayList(CDisplayList& list) {
    for (int i = 0; i < mNumPlayers && i < kMaxPlayers; ++i) {
        // Knocked-off players are still drawn while they tumble.
        if (mSkydivers[i].getState() != VelbinSkydiver::eOut) {
            addPlayerToDisplayList(list, mSkydivers[i]);
        }
    }
    if (const CModel* shape = VelbinGameTypeAssets::get(SkydivingGameTypeAsset::Model::SkyBulletShape)) {
        for (int b = 0; b < mBulletShapes.mCount; ++b) {
            AddToDisplayList(list, *shape, mBulletShapes[b].mPosition, mBulletShapes[b].mOrientation);
        }
    }
    for (int b = 0; b < mBombs.mCount; ++b) {
        Bomb& bomb = mBombs[b];
        CDeformableModelInstance* model = bomb.getModel();
        if (bomb.getState() != 1 && model && model->isModelLoaded()) {
            AddToDisplayList(list, *model, bomb.mFlight.mPosition, bomb.mFlight.mOrientation);
        }
    }
    // One model instance serves all rocketeers, so they share a pose and differ only in placement;
    // the same goes for the Pibbet skydivers below.
    if (mPibbetRocketeerModel.isModelLoaded()) {
        for (int c = 0; c < mPibbetRocketeers.mCount; ++c) {
            const IMovementAspect& m = mPibbetRocketeers[c]->getCurrentMovementAspect();
            AddToDisplayList(list, mPibbetRocketeerModel, m.getWorldSpacePosition(), m.getWorldSpaceOrientation());
        }
    }
    if (mPibbetSkydiverModel.isModelLoaded()) {
        for (int c = 0; c < mPibbetSkydivers.mCount; ++c) {
            const IMovementAspect& m = mPibbetSkydivers[c]->getCurrentMovementAspect();
            AddToDisplayList(list, mPibbetSkydiverModel, m.getWorldSpacePosition(), m.getWorldSpaceOrientation());
        }
    }
    for (int f = 0; f < mPibbetFormations.mCount; ++f) {
        PibbetFormation& formation = mPibbetFormations[f];
        if (formation.getState() == PibbetFormation::eInactive) {
            continue;
        }
        // A ring's own animated model comes first. A formation without a ring, or whose ring's
        // model isn't loaded, falls back to the shared one, and is skipped if that isn't loaded
        // either.
        CDeformableModelInstance* custom = formation.mRing ? &formation.mRing->mPibbetFormationAnimatedModel : nullptr;
        CDeformableModelInstance& model = custom && custom->isModelLoaded() ? *custom : mPibbetFormationModel;
        if (!model.isModelLoaded()) {
            continue;
        }
        for (int p = 0; p < formation.mPibbets.mCount; ++p) {
            const PibbetFormation::Pibbet& pibbet = formation.mPibbets[p];
            // A gone Pibbet has left the course: its last place is no longer drawn.
            if (pibbet.getState() != PibbetFormation::Pibbet::eGone) {
                AddToDisplayList(list, model, pibbet.mPosition, pibbet.mOrientation);
            }
        }
    }
}

// Returns whether the reticle was drawn. Its animation gets dt only on that path, so it stands
// still for a target that is off the view or out of reach.
bool VelbinSkydivingGameType::drawTargetingReticleIfPositionIsVulnerableToVelbinFire(float dt, const CVector& position,
                                                                                     VelbinTargetingReticle& reticle) {
    if (mState != eInGame) {
        return false;
    }
    // With the origin at zero, the world position can be passed to rotatePoint unchanged.
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
    STVertex v;
    const float p[3] = {position.x, position.y, position.z};
    CMini3D::rotatePoint(p, &v);
    if (v.code != 0) {
        return false;
    }
    if (!IsPositionInReachOfVelbinFire(position)) {
        return false;
    }
    reticle.updateShrinkAndRender(dt, CVector2D(v.sx, v.sy));
    return true;
}

// Measures the distance to the nearest point of a segment that starts at the course position and
// runs forward, so the reach is a tube with rounded ends.
bool VelbinSkydivingGameType::IsPositionInReachOfVelbinFire(const CVector& position) {
    const MovementAlongCorePathAspect& course = VelbinSkydiver::mMovementAlongCorePathAspect;
    const CVector a = course.mPosition;
    const CVector ab = GetForward(course.mOrientation) * kReticleReach;
    const float lengthSq = ab.lengthSq();
    CVector nearest = a;
    // A forward vector of almost no length would make the division below blow up; the start point
    // is then used alone.
    if (lengthSq >= 0.000001f) {
        // The product of two vectors is their dot product, so t is the share of the segment
        // covered. A target 60 straight ahead gives 1.2, clamped to 1, and lies 10 beyond the end;
        // one behind the course is measured from the start.
        const float t = Clamp(((position - a) * ab) / lengthSq, 0.0f, 1.0f);
        nearest = a + ab * t;
    }
    return (position - nearest).length() <= kReticleHalfWidth * VelbinSkyRing::kRadius;
}

// Maps a draw from 0 to 2147483647 onto -0.03 to 0.03: 0 gives -0.03 and 1073741824 gives 0.
float GenerateQuiveringEffectMatrixAngleOffset() {
    return -0.03f + 0.06f * float(inlineRand()) * (1.0f / 2147483648.0f);
}

CVector GenerateQuiveringEffectMatrixAxisOffset() {
    // Separate statements fix the order of the draws as z, y, x. Written as constructor arguments,
    // their order would be up to the compiler, and the same random sequence could give another
    // axis.
    const float z = GenerateQuiveringEffectMatrixAngleOffset();
    const float y = GenerateQuiveringEffectMatrixAngleOffset();
    const float x = GenerateQuiveringEffectMatrixAngleOffset();
    return CVector(x, y, z);
}

// Covers each player in the game whatever its state, including those that are out and not drawn.
void VelbinSkydivingGameType::prepareRender(bool prepare) {
    for (int i = 0; i < mNumPlayers && i < kMaxPlayers; ++i) {
        mSkydivers[i].mModel.prepareRender(prepare);
    }
}
