// The sky-diving game type's rule for the level's sky boss (see skydiving_game_type.h): the
// boss's balloon Pibbets against the players and the shots, then its own parts against the shots.
#include "engine/media/effects/flarion.h"
#include "engine/render/model.h"
#include "game/core/asset_sets.h"
#include "game/skydiving/bosses/sky_boss_base.h"
#include "game/skydiving/sky_geometry.h"
#include "game/skydiving/skydiving_game_type.h"

namespace {

constexpr const char* kBossPlaneHit = "SkyPlaneHit";

} // namespace

// Shots are spent as they hit, so the order of the tests decides what a shot counts for: a
// Pibbet's balloons, then the Pibbet itself, and last the boss's detachable parts, which meet only
// the shots left over.
void VelbinSkydivingGameType::hitBossWithBullets() {
    if (!mBoss) {
        return;
    }
    const CMatrix view = GenMatrix(mViewOrient);
    const bool zeppelin = mBoss->getType() == VelbinSkyBossBase::kZeppelinType;
    const CModel* bulletModel = VelbinGameTypeAssets::get(SkydivingGameTypeAsset::Model::SkyBulletShape);
    for (PibbetHoldingBalloons& pibbet : mBoss->mPibbetsHoldingBalloons) {
        const CVector& at = pibbet.getWorldSpacePosition();
        const CMatrix& turned = pibbet.getWorldSpaceOrientation();
        if (IsPointBehindCamera(at, mViewPos, view)) {
            // A Pibbet the camera has passed is ended without sound or kill credit, and the skip
            // keeps it from touching players or using up shots this frame.
            pibbet.mHealth = 0;
            continue;
        }
        if (pibbet.isDead() || !pibbet.mModel) {
            continue;
        }
        for (int p = 0; p < mNumPlayers && p < kMaxPlayers; ++p) {
            VelbinSkydiver& player = mSkydivers[p];
            const IMovementAspect& movement = player.getCurrentMovementAspect();
            if (ModelsIntersect(*pibbet.mModel, at, turned, player.mModel, movement.getWorldSpacePosition(),
                                movement.getWorldSpaceOrientation())) {
                // Models can overlap for many frames; the player's invincibility time is what
                // turns that into one hit every 1.7 s at most. The Pibbet loses no health by the
                // contact.
                player.takeDamage();
            }
        }
        // The index moves on only past a shot that stays. After a removal the next shot sits at
        // the same index, and advancing would skip it.
        for (int b = 0; b < mBulletShapes.mCount;) {
            const BulletShape& bullet = mBulletShapes[b];
            bool used = false;
            if (pibbet.mBalloons.didTheBulletDamageAPart(bullet, false)) {
                used = true;
            } else if (bulletModel && ModelsIntersect(*bulletModel, bullet.mPosition, bullet.mOrientation,
                                                      *pibbet.mModel, at, turned)) {
                used = true;
                // On the zeppelin's Pibbets a shot at the Pibbet takes a balloon first.
                if (!(zeppelin && pibbet.mBalloons.didTheBulletDamageAPart(bullet, true))) {
                    VelbinGameTypeAssets::playSound(SkydivingGameTypeAsset::Sound::SkyBossZeppelinEffectiveHit,
                                                    bullet.mPosition);
                    pibbet.mHealth.takeDamage();
                    if (zeppelin) {
                        creditKill(bullet.mPlayerIndex);
                    }
                }
            }
            if (used) {
                // The effect is started before the removal because bullet refers to the list's own
                // element, which remove takes away.
                gFlarion->startEffect(kBossPlaneHit, bullet.mPosition);
                mBulletShapes.remove(b, 1);
            } else {
                ++b;
            }
        }
    }
    // Same stepping as above: b stays put after a removal.
    for (int b = 0; b < mBulletShapes.mCount;) {
        if (mBoss->mDetachableParts.didTheBulletDamageAPart(mBulletShapes[b], false)) {
            gFlarion->startEffect(kBossPlaneHit, mBulletShapes[b].mPosition);
            mBulletShapes.remove(b, 1);
        } else {
            ++b;
        }
    }
}
