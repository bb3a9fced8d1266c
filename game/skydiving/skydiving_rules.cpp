// The sky-diving game type's hit, pickup and streak rules (see skydiving_game_type.h): the
// creatures and bombs updated and removed, the fired shapes tested against everything they can
// hit, the hazards that hurt players, the shapes they collect, the shared streak and the combo
// levels. The frame update runs them in this order.
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/media/effects/flarion.h"
#include "engine/render/mini3d.h"
#include "engine/render/model.h"
#include "game/core/asset_sets.h"
#include "game/skydiving/sky_geometry.h"
#include "game/skydiving/sky_ring.h"
#include "game/skydiving/skydiving_game_type.h"

namespace {

constexpr const char* kPlaneHit = "SkyPlaneHit";
constexpr const char* kLevelUp = "SkyAttackLevelUp";
// Slightly under half the diagonal: a box with a 2.2 ft diagonal gets a radius of 1.0 ft instead
// of 1.1.
constexpr float kBulletSphereDivisor = 2.2f;
constexpr float kPickupAngle = 72.0f; // degrees either side
constexpr int kPointsPerShape = 10;
constexpr float kDoorOpenAngle = 90.0f;
constexpr float kSkydivingRulesDegToRad = 0.0174533f;

using Sound = SkydivingGameTypeAsset::Sound::EName;
using Model = SkydivingGameTypeAsset::Model::EName;

// Can be null, so both helpers that use it test the pointer first.
const CModel* bulletModel() {
    return VelbinGameTypeAssets::get(SkydivingGameTypeAsset::Model::SkyBulletShape);
}

// The fired shape's model against the target's; a shape without its model touches nothing.
template <class T>
bool bulletTouches(const VelbinSkydivingGameType::BulletShape& bullet, const T& target, const CVector& pos,
                   const CMatrix& orient) {
    const CModel* model = bulletModel();
    return model && ModelsIntersect(*model, bullet.mPosition, bullet.mOrientation, target, pos, orient);
}

// The box of the fired shape's model; a point without one.
CBoundingBox3D bulletBox() {
    const CModel* model = bulletModel();
    return model ? model->getBoundingBox() : CBoundingBox3D(CVector(0, 0, 0), CVector(0, 0, 0));
}

float boxDiagonal(const CBoundingBox3D& box) {
    return box.size().length();
}

// Zero for a model that is not loaded. A sphere test built on it then shrinks to a point on that
// side instead of reading a missing box.
float modelDiagonal(const CDeformableModelInstance& model) {
    return model.isModelLoaded() ? boxDiagonal(model.getGoodBoundingBox()) : 0.0f;
}

// Spheres that just touch count as a hit, because the comparison includes equality.
bool spheresTouch(const CVector& a, float ra, const CVector& b, float rb) {
    return (a - b).length() <= ra + rb;
}

} // namespace

// Updates each flying jet-pack creature, drops the finished ones and tests the rest against the
// fired shapes as spheres. The index moves on only when a creature is kept, since removal shifts
// the next one into its place. A creature shot here stays in the list until its own update brings
// it to eDead.
void VelbinSkydivingGameType::updateJetPackCreatures(float dt) {
    const int courseRing = VelbinSkydiver::mMovementAlongCorePathAspect.getCurrentSkyRingIndex();
    const float radius = 0.5f * modelDiagonal(mPibbetRocketeerModel);
    const float bulletRadius = boxDiagonal(bulletBox()) / kBulletSphereDivisor;
    for (int i = 0; i < mPibbetRocketeers.mCount;) {
        PibbetRocketeer* creature = mPibbetRocketeers[i];
        creature->update(this, dt);
        // A flying creature whose ring index is lower than the players' has been passed by them
        // and is dropped without credit.
        if (creature->getState() == PibbetRocketeer::eDead ||
            (creature->isFlying() && creature->mPath.getCurrentSkyRingIndex() < courseRing)) {
            // The array holds plain pointers and these methods own the objects, so both steps are
            // needed: removing alone would leak the creature, deleting alone would leave a
            // dangling pointer in the list.
            delete creature;
            mPibbetRocketeers.remove(i, 1);
            continue;
        }
        if (creature->isFlying()) {
            const CVector at = creature->getCurrentMovementAspect().getWorldSpacePosition();
            for (int b = 0; b < mBulletShapes.mCount; ++b) {
                const BulletShape& bullet = mBulletShapes[b];
                if (!spheresTouch(at, radius, bullet.mPosition, bulletRadius)) {
                    continue;
                }
                // bullet refers into mBulletShapes, so the credit and the effect must read it
                // before remove() changes that element. The break keeps one creature from using up
                // more than one shape.
                creditKill(bullet.mPlayerIndex);
                gFlarion->startEffect(kPlaneHit, bullet.mPosition);
                mBulletShapes.remove(b, 1);
                creature->setState(this, PibbetRocketeer::eShotDown);
                break;
            }
        }
        ++i;
    }
}

// Same update, drop and hit pattern as for the jet-pack creatures, but hits are tested model
// against model. The removal checks come before the hit tests, so a creature dropped this frame
// uses up no shape.
void VelbinSkydivingGameType::updateFallingCreatures(float dt) {
    const float farPlane = CMini3D::getFarClippingPlane();
    for (int i = 0; i < mPibbetSkydivers.mCount;) {
        PibbetSkydiver* creature = mPibbetSkydivers[i];
        creature->update(this, dt);
        const IMovementAspect& movement = creature->getCurrentMovementAspect();
        // The last ring has index mCount - 1: with 12 rings, a creature still skydiving is dropped
        // on reaching ring 11. Creatures in other states leave through eDead or the far-plane
        // distance.
        const bool reachedTheEnd =
            creature->isSkydiving() && creature->mPath.getCurrentSkyRingIndex() == mSkyRings.mCount - 1;
        if (reachedTheEnd || creature->getState() == PibbetSkydiver::eDead ||
            (movement.getWorldSpacePosition() - mViewPos).length() > farPlane) {
            delete creature;
            mPibbetSkydivers.remove(i, 1);
            continue;
        }
        // isSkydiving() is part of the loop condition, so it is asked again after every shape.
        // Once setState() has taken the creature out of that state, the remaining shapes pass it
        // by.
        for (int b = 0; creature->isSkydiving() && b < mBulletShapes.mCount; ++b) {
            const BulletShape& bullet = mBulletShapes[b];
            if (!bulletTouches(bullet, mPibbetSkydiverModel, movement.getWorldSpacePosition(),
                               movement.getWorldSpaceOrientation())) {
                continue;
            }
            creditKill(bullet.mPlayerIndex);
            creature->setState(this, PibbetSkydiver::eShotDown);
            gFlarion->startEffect(kPlaneHit, bullet.mPosition);
            mBulletShapes.remove(b, 1);
        }
        ++i;
    }
}

// Moves the bombs, drops those behind the camera, then tests each against the players and the
// fired shapes. Bombs are stored by value, so removal needs no delete, and bomb must not be used
// after it.
void VelbinSkydivingGameType::updateBombs(float dt) {
    const CMatrix view = GenMatrix(mViewOrient);
    for (int i = 0; i < mBombs.mCount;) {
        Bomb& bomb = mBombs[i];
        bomb.update(dt);
        const CVector at = bomb.mFlight.getWorldSpacePosition();
        if (IsPointBehindCamera(at, mViewPos, view)) {
            mBombs.remove(i, 1);
            continue;
        }
        const CDeformableModelInstance* model = bomb.getModel();
        // Without a loaded model there is no box or mesh to test, so the bomb hurts nobody this
        // frame. The model is fetched after bomb.update(), so the test uses the one that goes with
        // the bomb's present state.
        for (int p = 0; model && model->isModelLoaded() && p < mNumPlayers && p < kMaxPlayers; ++p) {
            VelbinSkydiver& player = mSkydivers[p];
            const IMovementAspect& movement = player.getCurrentMovementAspect();
            bool hurt = false;
            // The flak of a bomb gone off catches every player in its box, falling or not; an
            // armed bomb only strikes a player still falling.
            if (bomb.getState() == 1) {
                // Box against box, with no orientation, which is coarser than the model test for
                // an armed bomb. The player's box is read only when the model is loaded.
                hurt = player.mModel.isModelLoaded() &&
                       BoundingBoxesIntersect(model->getGoodBoundingBox(), at, player.mModel.getGoodBoundingBox(),
                                              movement.getWorldSpacePosition());
            } else if (player.getState() == VelbinSkydiver::eSkydiving) {
                hurt = ModelsIntersect(*model, at, bomb.mFlight.getWorldSpaceOrientation(), player.mModel,
                                       movement.getWorldSpacePosition(), movement.getWorldSpaceOrientation());
            }
            if (hurt) {
                player.takeDamage();
            }
        }
        // A bomb stops at most one shape per frame, with an effect and a sound but no kill credit.
        for (int b = 0; model && b < mBulletShapes.mCount; ++b) {
            const BulletShape& bullet = mBulletShapes[b];
            if (!bulletTouches(bullet, *model, at, bomb.mFlight.getWorldSpaceOrientation())) {
                continue;
            }
            gFlarion->startEffect(kPlaneHit, bullet.mPosition);
            VelbinGameTypeAssets::playSound(Sound::SkyBossZeppelinEffectiveHit, bullet.mPosition);
            mBulletShapes.remove(b, 1);
            break;
        }
        ++i;
    }
}

// The first fired shape touching the model there is used up; whether one was.
template <class T>
static bool useUpFirstBulletTouching(Array<VelbinSkydivingGameType::BulletShape>& bullets, const T& model,
                                     const CVector& pos, const CMatrix& orient) {
    // Array order decides which shape is used up when several touch the model. The effect is
    // started before remove(), because bullet refers into the array, and returning at once means
    // the loop never goes on over a changed array.
    for (int b = 0; b < bullets.mCount; ++b) {
        const VelbinSkydivingGameType::BulletShape& bullet = bullets[b];
        if (bulletTouches(bullet, model, pos, orient)) {
            gFlarion->startEffect(kPlaneHit, bullet.mPosition);
            bullets.remove(b, 1);
            return true;
        }
    }
    return false;
}

// Stops fired shapes at the obstacles of the nearby rings. Both kinds of obstacle use up a shape
// on contact, and a used shape is gone for whatever is tested later in the frame.
void VelbinSkydivingGameType::hitNearbyObstaclesWithBullets() {
    for (int r = 0; r < mNearbySkyRings.mCount; ++r) {
        VelbinSkyRing& ring = *mNearbySkyRings[r];
        for (VelbinSkyRing::Chain<VelbinSkyRing::Obstacle>& chain : ring.mObstacleChains) {
            for (int o = 0; o < chain.mObjects.mCount; ++o) {
                const VelbinSkyRing::Obstacle& obstacle = chain.mObjects[o];
                if (const CModel* model = obstacle.getModel()) {
                    // The result is ignored on purpose of the chain rule: these obstacles absorb
                    // the shot and remain where they are.
                    useUpFirstBulletTouching(mBulletShapes, *model, obstacle.getWorldSpacePosition(), kMatrixIdentity);
                }
            }
        }
        if (!ring.mSkyRingObstacleModel.getModelPtr()) {
            continue;
        }
        // The index advances only when nothing was removed, because the next obstacle slides into
        // the freed place. An obstacle that is not destructible still uses up the shape and stays.
        for (int o = 0; o < ring.mSkyRingObstacles.mCount;) {
            const bool hit =
                useUpFirstBulletTouching(mBulletShapes, ring.mSkyRingObstacleModel,
                                         ring.mSkyRingObstacles[o].getWorldSpacePosition(), kMatrixIdentity);
            if (hit && ring.mSkyRingObstaclesAreDestructable) {
                debugPrintf("VelbinSkyRing %s: a ring obstacle is shot away\n", ring.getName());
                ring.mSkyRingObstacles.remove(o, 1);
            } else {
                ++o;
            }
        }
    }
}

// Tests the doors of all rings, not just the nearby ones. The orientation comes from the ring the
// players are in, so without a valid current ring there is nothing to test against and the method
// returns.
void VelbinSkydivingGameType::hitLockedDoorsWithBullets() {
    const int index = VelbinSkydiver::mMovementAlongCorePathAspect.getCurrentSkyRingIndex();
    const VelbinSkyRing* current = index >= 0 && index < mSkyRings.mCount ? mSkyRings[index] : nullptr;
    if (!current) {
        return;
    }
    for (int r = 0; r < mSkyRings.mCount; ++r) {
        VelbinSkyRing& ring = *mSkyRings[r];
        VelbinSkyRing::LockedShapeDoor& door = ring.mLockedShapeDoor;
        const CModel* model = GetSkyRingLockedShapeDoorModel(door.mShapeType);
        // A door takes part only while it exists, is locked and has a model for its shape type.
        if (!door.mExists || !door.mIsLocked || !model) {
            continue;
        }
        for (int b = 0; b < mBulletShapes.mCount; ++b) {
            const BulletShape& bullet = mBulletShapes[b];
            if (!bulletTouches(bullet, *model, ring.pos, current->bodyMatrix)) {
                continue;
            }
            // updatePlayerHazardsAndPickups() tests locked doors only, so clearing this flag also
            // ends the harm the door does to players.
            door.mIsLocked = false;
            debugPrintf("VelbinSkyRing %s: its door is shot open\n", ring.getName());
            // The open pose mixes two frames: the position uses the current ring's matrix, as the
            // hit test did, while the swing axis is the Z axis of the door's own ring.
            door.mShapePosition =
                ring.pos + VelbinSkyRing::GetPositionOnRingRadiusRelativeToTheRing(current->bodyMatrix, 0.0f);
            door.mAxis = GetZAxis(ring.bodyMatrix);
            door.mAngle = kDoorOpenAngle;
            VelbinGameTypeAssets::playSound(Sound::SkydiveShapeDoorUnlocked);
            gFlarion->startEffect(kPlaneHit, bullet.mPosition);
            mBulletShapes.remove(b, 1);
            break;
        }
    }
}

// Lets the creatures on the nearby rings hurt skydiving players on contact, then tests the living
// ones against the fired shapes.
void VelbinSkydivingGameType::updateRingCreatures() {
    const CBoundingBox3D shotBox = bulletBox();
    for (int r = 0; r < mNearbySkyRings.mCount; ++r) {
        VelbinSkyRing& ring = *mNearbySkyRings[r];
        for (int c = 0; c < ring.mSkyRingPibbets.mCount; ++c) {
            VelbinSkyRing::SkyRingPibbet& creature = ring.mSkyRingPibbets[c];
            const CVector at = creature.getPosition();
            const CMatrix orient = creature.getOrientation();
            for (int p = 0; p < mNumPlayers && p < kMaxPlayers; ++p) {
                VelbinSkydiver& player = mSkydivers[p];
                const IMovementAspect& movement = player.getCurrentMovementAspect();
                if (player.getState() == VelbinSkydiver::eSkydiving &&
                    ModelsIntersect(player.mModel, movement.getWorldSpacePosition(),
                                    movement.getWorldSpaceOrientation(), mSkyRingPibbetModel, at, orient)) {
                    player.takeDamage();
                }
            }
            if (!creature.isAlive() || !mSkyRingPibbetModel.isModelLoaded()) {
                continue;
            }
            for (int b = 0; b < mBulletShapes.mCount; ++b) {
                const BulletShape& bullet = mBulletShapes[b];
                // Only the boxes are compared here, without either orientation, so a hit can
                // register slightly outside the visible model.
                if (BoundingBoxesIntersect(shotBox, bullet.mPosition, mSkyRingPibbetModel.getGoodBoundingBox(), at)) {
                    creature.setState(VelbinSkyRing::SkyRingPibbet::eKnockedOff);
                    creditKill(bullet.mPlayerIndex);
                    // Leaving the loop credits the creature to one player only, even when several
                    // shapes overlap it. The shape is not removed, so a single shot can knock off
                    // several creatures.
                    break; // the shape flies on
                }
            }
        }
    }
}

// Tests the fired shapes against every formation that is not inactive. The outer loop runs over
// the shapes, so each one hits at most one Pibbet, the first in the formation's order that it
// touches.
void VelbinSkydivingGameType::hitFormationPibbetsWithBullets() {
    for (int f = 0; f < mPibbetFormations.mCount; ++f) {
        PibbetFormation& formation = mPibbetFormations[f];
        if (formation.getState() == PibbetFormation::eInactive) {
            continue;
        }
        // A ring may bring its own formation model; the common one is used when there is no ring
        // or its model is not loaded.
        CDeformableModelInstance* custom = formation.mRing ? &formation.mRing->mPibbetFormationAnimatedModel : nullptr;
        const CDeformableModelInstance& model = custom && custom->isModelLoaded() ? *custom : mPibbetFormationModel;
        for (int b = 0; b < mBulletShapes.mCount;) {
            const BulletShape& bullet = mBulletShapes[b];
            bool used = false;
            for (int p = 0; p < formation.mPibbets.mCount; ++p) {
                PibbetFormation::Pibbet& pibbet = formation.mPibbets[p];
                if (pibbet.getState() != PibbetFormation::Pibbet::eInFormation ||
                    !bulletTouches(bullet, model, pibbet.mPosition, pibbet.mOrientation)) {
                    continue;
                }
                gFlarion->startEffect("SkyPibbetExplosion", pibbet.mPosition);
                pibbet.takeDamage();
                // Damage need not bring a Pibbet down. The kill is credited only when the hit took
                // it out of formation, so earlier hits by other players earn no kill.
                if (pibbet.getState() != PibbetFormation::Pibbet::eInFormation) {
                    creditKill(bullet.mPlayerIndex);
                }
                gFlarion->startEffect(kPlaneHit, bullet.mPosition);
                used = true;
                break;
            }
            if (used) {
                mBulletShapes.remove(b, 1); // the next bullet takes its place
            } else {
                ++b;
            }
        }
    }
}

// Tests each skydiving player against the pickups first and then every hazard. distBefore and
// distNow are the players' shared distances along the core path at the two ends of the step, which
// lets a pickup be caught even when the fall jumps past it.
void VelbinSkydivingGameType::updatePlayerHazardsAndPickups(float dt, float distBefore, float distNow) {
    MovementAlongCorePathAspect& course = VelbinSkydiver::mMovementAlongCorePathAspect;
    const int index = course.getCurrentSkyRingIndex();
    const CBoundingBox3D firstBox = mSkydivers[0].mModel.isModelLoaded() ? mSkydivers[0].mModel.getGoodBoundingBox()
                                                                         : CBoundingBox3D(kZeroVector, kZeroVector);
    // The first player's model height stands for every player's, and the star's height below
    // stands for every shape's. Either is 0 when its model is missing, which narrows the pickup
    // range but leaves the crossing test working.
    const float h = GetHeight(firstBox);
    const CModel* star = VelbinGameTypeAssets::get(SkydivingGameTypeAsset::Model::SkyShapeStar);
    const float s = star ? GetHeight(star->getBoundingBox()) : 0.0f;
    const float boosterRadius = 0.5f * boxDiagonal(firstBox);
    // Slots are tested in order, and collectShape() clears mIsPresent at once, so when two players
    // reach a shape in the same frame the lower slot gets it.
    for (int p = 0; p < mNumPlayers && p < kMaxPlayers; ++p) {
        VelbinSkydiver& player = mSkydivers[p];
        if (player.getState() != VelbinSkydiver::eSkydiving) {
            continue;
        }
        const IMovementAspect& movement = player.getCurrentMovementAspect();
        const CVector at = movement.getWorldSpacePosition();
        const CMatrix& orient = movement.getWorldSpaceOrientation();
        const float radius = 0.5f * modelDiagonal(player.mModel);
        const float angle = player.getSkydivingAspect().mAngle;

        // Shapes of the rings around the players.
        for (int r = index - 1; r <= index + 1; ++r) {
            if (r < 0 || r >= mSkyRings.mCount) {
                continue;
            }
            VelbinSkyRing& ring = *mSkyRings[r];
            for (int k = 0; k < getNumShapeChains() && k < VelbinSkyRing::kMaxShapeChains; ++k) {
                VelbinSkyRing::Chain<VelbinSkyRing::Shape>& chain = ring.mShapeChains[k];
                for (int j = 0; j < chain.mObjects.mCount; ++j) {
                    VelbinSkyRing::Shape& shape = chain.mObjects[j];
                    if (!shape.mIsPresent) {
                        continue;
                    }
                    // A chain gives distances relative to its own ring; this turns them into
                    // distances along the whole path, so that shapes of all three rings compare
                    // with distNow.
                    const float d = calculateDistanceAlongCorePath(
                        r,
                        chain.calculateShapeDistanceAlongCorePathRelativeToCurrentRing(j, ring.getCorePathSegment()));
                    // True when distBefore <= d < distNow. A step from 100 to 108 crosses a shape
                    // at 104, though with a body height of 6 and a shape height of 1 the body's
                    // ends, at 105 and 111, are both more than 0.5 away. Including only the lower
                    // end keeps a shape that lies exactly on a step's end from being crossed
                    // twice.
                    const bool crossed = distBefore - d <= 0.0f && distNow - d > 0.0f;
                    if (Equivalent(angle, shape.getAngle(), kPickupAngle) &&
                        (Equivalent(distNow + h * 0.5f, d, s * 0.5f) || Equivalent(distNow - h * 0.5f, d, s * 0.5f) ||
                         crossed)) {
                        collectShape(p, shape);
                    }
                }
            }
        }
        // Obstacles of the current ring.
        VelbinSkyRing& current = *mSkyRings[index];
        for (VelbinSkyRing::Chain<VelbinSkyRing::Obstacle>& chain : current.mObstacleChains) {
            for (int o = 0; o < chain.mObjects.mCount; ++o) {
                const VelbinSkyRing::Obstacle& obstacle = chain.mObjects[o];
                const CModel* model = obstacle.getModel();
                // Obstacles that are not present or have no model are harmless.
                if (obstacle.mIsPresent && model &&
                    ModelsIntersect(player.mModel, at, orient, *model, obstacle.getWorldSpacePosition(),
                                    obstacle.mOrientation)) {
                    player.takeDamage();
                }
            }
        }
        // Formation Pibbets still in formation, of every formation: one that has not flown in
        // yet holds its Pibbets where they were made, and they hurt there too.
        const float pibbetRadius = modelDiagonal(mPibbetFormationModel) / 7.0f;
        for (int f = 0; f < mPibbetFormations.mCount; ++f) {
            const PibbetFormation& formation = mPibbetFormations[f];
            for (int c = 0; c < formation.mPibbets.mCount; ++c) {
                const PibbetFormation::Pibbet& pibbet = formation.mPibbets[c];
                if (pibbet.getState() == PibbetFormation::Pibbet::eInFormation &&
                    spheresTouch(pibbet.mPosition, pibbetRadius, at, radius)) {
                    player.takeDamage();
                }
            }
        }
        // Jet-pack and falling creatures.
        for (int c = 0; c < mPibbetRocketeers.mCount; ++c) {
            const IMovementAspect& creature = mPibbetRocketeers[c]->getCurrentMovementAspect();
            if (ModelsIntersect(mPibbetRocketeerModel, creature.getWorldSpacePosition(),
                                creature.getWorldSpaceOrientation(), player.mModel, at, orient)) {
                player.takeDamage();
            }
        }
        for (int c = 0; c < mPibbetSkydivers.mCount; ++c) {
            const IMovementAspect& creature = mPibbetSkydivers[c]->getCurrentMovementAspect();
            if (ModelsIntersect(mPibbetSkydiverModel, creature.getWorldSpacePosition(),
                                creature.getWorldSpaceOrientation(), player.mModel, at, orient)) {
                player.takeDamage();
            }
        }
        for (int r = 0; r < mNearbySkyRings.mCount; ++r) {
            VelbinSkyRing& ring = *mNearbySkyRings[r];
            // A locked door, turned as it stands.
            const VelbinSkyRing::LockedShapeDoor& door = ring.mLockedShapeDoor;
            const CModel* doorModel = GetSkyRingLockedShapeDoorModel(door.mShapeType);
            if (door.mExists && door.mIsLocked && doorModel) {
                // The door's angle is kept in degrees and has to be converted for the matrix.
                const CMatrix spin = GenMatrix(door.mAxis, float(door.mAngle) * kSkydivingRulesDegToRad);
                // Instead of turning the door's box, the player's offset from the ring is brought
                // into the door's own frame and tested there as a sphere.
                if (doorModel->getBoundingBox().intersectsSphere(spin.xformI2B(at - ring.pos), radius)) {
                    player.takeDamage();
                }
            }
            // Ring obstacles, in the ring's frame.
            if (ring.mSkyRingObstacleModel.getModelPtr()) {
                for (int o = 0; o < ring.mSkyRingObstacles.mCount; ++o) {
                    const VelbinSkyRing::SkyRingObstacle& obstacle = ring.mSkyRingObstacles[o];
                    // The obstacle's offset is stored relative to its ring, so it is turned by the
                    // ring's matrix before the ring's position is added. The orientation is
                    // combined with the same matrix.
                    const CVector place = ring.pos + Multiply(obstacle.mOffset, ring.bodyMatrix);
                    const CMatrix turned = Multiply(ring.bodyMatrix, obstacle.mOrientation);
                    if (ModelsIntersect(ring.mSkyRingObstacleModel, place, turned, player.mModel, at, orient)) {
                        player.takeDamage();
                    }
                }
            }
            // Boosters turn once for every player tested, and push the fall on contact.
            for (int b = 0; b < ring.mSkyBoosters.mCount; ++b) {
                VelbinSkyRing::SkyBooster& booster = ring.mSkyBoosters[b];
                booster.update(dt);
                // The player's half diagonal serves as the radius on both sides, so contact begins
                // when the centres are one full body diagonal apart.
                if (spheresTouch(booster.mWorldPosition, boosterRadius, at, boosterRadius)) {
                    // The speed belongs to the shared course, so one player's contact speeds up
                    // everybody. It is added on every frame of contact and for each player
                    // touching.
                    course.mSpeed += mVelbinFallSpeed;
                    debugPrintf("VelbinSkyRing %s: a booster pushes the fall to %.0f ft/s\n", ring.getName(),
                                double(course.mSpeed));
                }
            }
        }
    }
}

// Takes a shape for the player in slot and updates the score, the statistics and the shared
// streak. The caller must have checked that the shape is present; clearing mIsPresent here is what
// stops it from being taken again or counted as missed.
void VelbinSkydivingGameType::collectShape(int slot, VelbinSkyRing::Shape& shape) {
    VelbinSkydiver& player = mSkydivers[slot];
    const int kind = int(shape.mShapeType);
    // The kind is used as an array index here and for the effect below, so it is checked both
    // times. A shape of a kind outside the range still scores and extends the streak.
    if (kind >= 0 && kind < VelbinSkydiver::kShapeKinds) {
        ++player.mShapeCounts[kind];
    }
    shape.mIsPresent = false;
    ++player.mStatistics.mNumberOfShapesCollected;
    player.mStatistics.mTimeSinceShapeCollected = 0.0f;
    // With a multiplier of 2 a shape adds 20 points. countMissedShapesAndComboLevels() sets the
    // combo level later in the frame, so a level reached by this pickup is not yet set here.
    player.mScoring.mScore += player.mScoring.getComboMultiplier() * kPointsPerShape;
    // Static and shared: pickups by different players extend one common streak.
    unsigned& streak = VelbinSkydiver::Statistics::mNumberOfShapesCollectedInARow;
    unsigned& highest = VelbinSkydiver::Statistics::mHighestNumberOfShapesCollectedInARow;
    ++streak;
    highest = streak > highest ? streak : highest;
    // Kept as pointers because the attached effects follow them. They lead into the skydiver
    // itself, so the effects keep moving with the player after this method returns.
    const CVector* at = &player.getSkydivingAspect().mPosition;
    const CMatrix* orient = &player.getSkydivingAspect().getWorldSpaceOrientation();
    const unsigned* milestones = VelbinSkydiver::Scoring::kComboMilestonesTriggeredAtXShapesCollectedInARow;
    // The streak grows by one per pickup and so cannot skip a milestone. Testing for equality
    // fires each milestone once per streak; it can fire again after a miss has reset the count.
    if (streak == milestones[0] || streak == milestones[1]) {
        debugPrintf("VelbinSkydivingGameType: a streak of %u shapes\n", streak);
        gFlarion->attachEffectPositionAndOrientation(gFlarion->startEffect(kLevelUp, *at, *orient), at, orient);
        player.mScoring.mSecondsSinceComboMilestone = 0.0f;
        VelbinGameTypeAssets::playSound(streak == milestones[0] ? Sound::SkyComboMilestone1Achieved
                                                                : Sound::SkyComboMilestone2Achieved);
    }
    // From the first milestone on, that pickup included, every shape also gets the effect of its
    // kind. It follows the player's position only, hence the null orientation.
    if (streak >= milestones[0] && kind >= 0 && kind < VelbinSkydiver::kShapeKinds) {
        gFlarion->attachEffectPositionAndOrientation(gFlarion->startEffect(ShapeCollectedEffects[kind], *at), at,
                                                     nullptr);
    }
    VelbinGameTypeAssets::playSound(Sound::SkydivePickupShape);
}

// Finds shapes that have slipped past, ends the streak for them and then sets every skydiving
// player's combo level. It must run after the pickups, or a shape collected in this frame would
// still be present and could count as missed.
void VelbinSkydivingGameType::countMissedShapesAndComboLevels(float distBefore, float distNow) {
    const MovementAlongCorePathAspect& course = VelbinSkydiver::mMovementAlongCorePathAspect;
    const int index = course.getCurrentSkyRingIndex();
    const CBoundingBox3D firstBox = mSkydivers[0].mModel.isModelLoaded() ? mSkydivers[0].mModel.getGoodBoundingBox()
                                                                         : CBoundingBox3D(kZeroVector, kZeroVector);
    const float h = GetHeight(firstBox);
    const CModel* star = VelbinGameTypeAssets::get(SkydivingGameTypeAsset::Model::SkyShapeStar);
    const float s = star ? GetHeight(star->getBoundingBox()) : 0.0f;
    // One chain is checked per player, and each chain can add at most one miss per call.
    for (int k = 0; k < mNumPlayers && k < VelbinSkyRing::kMaxShapeChains; ++k) {
        bool found = false;
        float nearest = 0.0f;
        for (int r = index - 1; r <= index + 1; ++r) {
            if (r < 0 || r >= mSkyRings.mCount) {
                continue;
            }
            const VelbinSkyRing& ring = *mSkyRings[r];
            const VelbinSkyRing::Chain<VelbinSkyRing::Shape>& chain = ring.mShapeChains[k];
            for (int j = 0; j < chain.mObjects.mCount; ++j) {
                if (!chain.mObjects[j].mIsPresent) {
                    continue;
                }
                const float d = calculateDistanceAlongCorePath(
                    r, chain.calculateShapeDistanceAlongCorePathRelativeToCurrentRing(j, ring.getCorePathSegment()));
                // Both values are absolute distances from distBefore. best means nothing until a
                // shape has been found, which is why found is tested first; on a tie the earlier
                // shape is kept.
                const float gap = d - distBefore < 0.0f ? distBefore - d : d - distBefore;
                const float best = nearest - distBefore < 0.0f ? distBefore - nearest : nearest - distBefore;
                if (!found || gap < best) {
                    found = true;
                    nearest = d;
                }
            }
        }
        // A shape is missed in the step in which the body's trailing end passes the shape's far
        // edge. With h = 6, s = 2 and a shape at 100, that edge is 101; a step from 103 to 104.5
        // moves the trailing end from 100 to 101.5, so the miss counts now and not again on the
        // next step.
        if (found && distBefore - h * 0.5f < nearest + s * 0.5f && nearest + s * 0.5f <= distNow - h * 0.5f) {
            VelbinSkydiver::Statistics::mTimeSinceMissedLastShape = 0.0f;
            ++VelbinSkydiver::Statistics::mNumberOfShapesMissed;
            unsigned& streak = VelbinSkydiver::Statistics::mNumberOfShapesCollectedInARow;
            unsigned& highest = VelbinSkydiver::Statistics::mHighestNumberOfShapesCollectedInARow;
            highest = streak > highest ? streak : highest;
            // The streak is shared, so a miss on any chain ends it for everyone. The best value is
            // stored first, as the count is lost here.
            streak = 0;
        }
    }
    // Read after the misses, so a streak broken in this frame brings the combo level back to 0 at
    // once.
    const unsigned streak = VelbinSkydiver::Statistics::mNumberOfShapesCollectedInARow;
    const unsigned* milestones = VelbinSkydiver::Scoring::kComboMilestonesTriggeredAtXShapesCollectedInARow;
    for (int p = 0; p < mNumPlayers && p < kMaxPlayers; ++p) {
        if (mSkydivers[p].isSkydiving()) {
            // Below the first milestone the level is 0, from the first it is 1 and from the second
            // 2. The higher one has to be tested first, since a streak past it also passes the
            // lower. Players who are not skydiving keep their last level.
            mSkydivers[p].mScoring.mComboLevel = streak >= milestones[1] ? 2 : streak >= milestones[0] ? 1 : 0;
        }
    }
}

// A slot outside the array is ignored, so a shape that carries no valid player index still hits
// but earns nobody a kill.
void VelbinSkydivingGameType::creditKill(int slot) {
    if (slot >= 0 && slot < kMaxPlayers) {
        mSkydivers[slot].mStatistics.markPibbetAsKilled();
    }
}
