// What a sky ring carries: its chains and their objects, ring obstacles, ring Pibbets, boosters
// and the door (see sky_ring.h).
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/random.h"
#include "engine/media/effects/flarion.h"
#include "engine/render/model.h"
#include "engine/scene/display_list.h"
#include "game/core/asset_sets.h"
#include "game/skydiving/sky_geometry.h"
#include "game/skydiving/sky_ring.h"
#include "game/skydiving/skydiving_game_type.h"

namespace {
// Sets up what hangs on a ring and says where it stands and which model it shows. A chain sizes
// its array, gets each angle through the object's own virtual method, takes a point on the ring's
// core-path segment, adds the ring-radius offset and hands the result to the object's init.
// Obstacles, Pibbets and boosters are each set up from a ring and an angle and keep a pointer to
// that ring. A Pibbet has its place on the ring until setState hands it over to the free flight of
// its base class.
constexpr float kSkyRingObjectsDegToRad = 0.0174532924f;
constexpr float kRandomScale = 1.0f / 2147483648.0f;
constexpr const char* kPibbetExplosion = "SkyPibbetExplosion";
} // namespace

// ---- Chain objects ------------------------------------------------------------------------

void VelbinSkyRing::ChainObject::init(bool present, Velbin::EShape shape, bool clockwise, int chainAngle, int index,
                                      const CVector& worldPosition, const CMatrix& orientation, VelbinSkyRing* ring) {
    mRing = ring;
    mIsPresent = present;
    // A chain passes the same eShapeNone to all its objects, so drawing here gives each one a
    // shape of its own.
    if (shape == Velbin::eShapeNone) {
        shape = Velbin::EShape(inlineRand() % 5);
    }
    mShapeType = shape;
    mAngle = calculateShapeAngle(clockwise, chainAngle, index, *ring);
    mWorldPosition = worldPosition;
    mOrientation = orientation;
}

float VelbinSkyRing::ChainObject::angleOnRing(bool clockwise, int chainAngle, int index, int step) {
    int a = chainAngle + (clockwise ? 1 : -1) * index * step;
    // The remainder keeps the sign of the dividend, hence the added turn for negative values.
    // Clockwise from 90, object 3 at a step of 15 is 135, returned as -45; the other way at a step
    // of 45 it is -45, raised to 315 and returned as 135.
    a %= 360;
    if (a < 0) {
        a += 360;
    }
    return float(a) - 180.0f;
}

const CModel* VelbinSkyRing::Shape::getModel() const {
    if (mShapeType < Velbin::eShapeStar || mShapeType > Velbin::eShapeHeart) {
        return nullptr;
    }
    // Relies on the shape models standing next to each other in the asset enum, in the order of
    // EShape; reordering either one gives shapes the wrong model.
    return VelbinGameTypeAssets::get(
        SkydivingGameTypeAsset::Model::EName(int(SkydivingGameTypeAsset::Model::SkyShapeStar) + int(mShapeType)));
}

float VelbinSkyRing::Shape::calculateShapeAngle(bool clockwise, int chainAngle, int index,
                                                const VelbinSkyRing& ring) const {
    return angleOnRing(clockwise, chainAngle, index, ring.mShapeChainInitialAngleOffset);
}

const CModel* VelbinSkyRing::Obstacle::getModel() const {
    // Null until init has set the ring, as a newly added object has none.
    return mRing ? mRing->mObstacleChainModel.getModelPtr() : nullptr;
}

float VelbinSkyRing::Obstacle::calculateShapeAngle(bool clockwise, int chainAngle, int index,
                                                   const VelbinSkyRing& ring) const {
    return angleOnRing(clockwise, chainAngle, index, ring.mObstacleChainInitialAngleOffset);
}

// ---- Chains ---------------------------------------------------------------------------------

template <class T> VelbinSkyRing::Chain<T>::Chain() : mObjects(8, 0, 2147483647) {
    // Draws below half the range of 2^31 mean clockwise. layOutRingContents replaces this
    // direction for each chain it lays out.
    mSpiralsClockwise = float(inlineRand()) * kRandomScale < 0.5f;
}

template <class T> float VelbinSkyRing::Chain<T>::calculateShapeAngle(int index, const VelbinSkyRing& ring) const {
    // The object only selects the Shape or Obstacle angle step; its own fields are not read. That
    // lets finalizeInit call this before the object's init, but the array must already reach the
    // index.
    return mObjects[index].calculateShapeAngle(mSpiralsClockwise, mStartAngle, index, ring);
}

template <class T>
void VelbinSkyRing::Chain<T>::finalizeInit(int count, int, Velbin::EShape shape, VelbinSkydivingGameType*,
                                           VelbinSkyRing* ring) {
    mObjects.n(count < 0 ? 0 : count);
    const CMatrix orientation = GenMatrix(delta2Orient(GetForward(ring->bodyMatrix)));
    const VelbinSplineSegment& segment = ring->getCorePathSegment();
    for (int i = 0; i < mObjects.mCount; ++i) {
        const float angle = calculateShapeAngle(i, *ring);
        CVector onPath;
        CVector tangent;
        // Four objects get 1, 0.75, 0.5 and 0.25: the first stands at the ring and none at 0,
        // where the previous ring is. An empty chain never enters the loop, so the count is not 0
        // here.
        segment.getPosAndTangentFromT(1.0f - float(i) / float(mObjects.mCount), onPath, tangent);
        const CVector world = onPath + GetPositionOnRingRadiusRelativeToTheRing(ring->bodyMatrix, angle);
        mObjects[i].init(true, shape, mSpiralsClockwise, mStartAngle, i, world, orientation, ring);
    }
}

template <class T>
float VelbinSkyRing::Chain<T>::calculateShapeDistanceAlongCorePathRelativeToCurrentRing(
    int index, const VelbinSplineSegment& segment) const {
    // Needs a chain with objects, since their count is the divisor. On a segment of length 20 with
    // 4 objects, object 1 is at 15.
    return segment.getLength() * (1.0f - float(index) / float(mObjects.mCount));
}

// The template bodies are in this source file, so other sources can link only to the kinds
// instantiated here. A new kind of chain object needs its own line, after the definitions above.
template class VelbinSkyRing::Chain<VelbinSkyRing::Shape>;
template class VelbinSkyRing::Chain<VelbinSkyRing::Obstacle>;

// ---- Ring obstacles -------------------------------------------------------------------------

void VelbinSkyRing::SkyRingObstacle::init(float spinRate, float angle, VelbinSkyRing* ring) {
    mOffset = CVector(0.0f, 0.0f, 0.0f);
    mOrientation = kMatrixIdentity;
    mSpinRate = spinRate;
    mAngle = angle;
    mRing = ring;
    mOffset = GetPositionOnRingRadiusRelativeToTheRing(ring->bodyMatrix, angle);
    if (ring->mSkyRingObstaclesOrientsOutward) {
        // Reads the offset just computed, so it must come after it. Without the outward setting
        // the obstacle keeps the identity orientation.
        mOrientation.genMatrix(delta2Orient(GetNormalized(mOffset)));
    }
}

const CModel* VelbinSkyRing::SkyRingObstacle::getModel() const {
    return mRing ? mRing->mSkyRingObstacleModel.getModelPtr() : nullptr;
}

CVector VelbinSkyRing::SkyRingObstacle::getWorldSpacePosition() const {
    return mRing ? mRing->pos + mOffset : mOffset;
}

// ---- Ring Pibbets ---------------------------------------------------------------------------

void VelbinSkyRing::SkyRingPibbet::resetVars() {
    mRing = nullptr;
    mStateTime = 0.0f;
    mState = eInactive;
    mAngle = 0.0f;
    FreeformMovementAspect::resetVars();
    mPositionOnRing = CVector(0.0f, 0.0f, 0.0f);
}

void VelbinSkyRing::SkyRingPibbet::init(float angle, VelbinSkyRing* ring) {
    resetVars();
    mRing = ring;
    mStateTime = 0.0f;
    mState = eOnRing;
    mAngle = angle;
    mPositionOnRing = ring->pos + GetPositionOnRingRadiusRelativeToTheRing(ring->bodyMatrix, angle);
}

void VelbinSkyRing::SkyRingPibbet::setState(EState state) {
    if (state == eKnockedOff) {
        // Both getters choose by mState, so place and turn must be read while the Pibbet still
        // counts as on the ring. They are then copied into the free flight before BounceAway, so
        // that the fall starts where the Pibbet was seen.
        const CVector position = getPosition();
        const CEulerAngles angles = getOrientation().extractPBH();
        mPosition = position;
        mAngles = angles;
        BounceAway(*this, true);
        debugPrintf("VelbinSkyRing %s: a ring Pibbet is knocked off\n", mRing ? mRing->getName() : "");
        VelbinGameTypeAssets::playSound(SkydivingGameTypeAsset::Sound::SkydivePibbetKilled);
        gFlarion->startEffect(kPibbetExplosion, position);
    }
    mStateTime = 0.0f;
    mState = state;
}

const CVector& VelbinSkyRing::SkyRingPibbet::getPosition() const {
    return mState == eOnRing ? mPositionOnRing : getWorldSpacePosition();
}

CMatrix VelbinSkyRing::SkyRingPibbet::getOrientation() const {
    if (mState != eOnRing || !mRing) {
        return getWorldSpaceOrientation();
    }
    const CMatrix& ring = mRing->bodyMatrix;
    // Drawn afresh at every call, so that a Pibbet on the ring trembles: the angle first, then the axis.
    const float quiverAngle = GenerateQuiveringEffectMatrixAngleOffset();
    // Separate locals fix the order of the two calls; as arguments of one call they could be
    // evaluated either way round.
    const CVector quiverAxis = GenerateQuiveringEffectMatrixAxisOffset();
    CMatrix m;
    // The half turn is added in degrees before the conversion, the quiver after it in radians: an
    // angle of 90 gives 270 degrees, about 4.71 radians, plus the quiver.
    m.fromQuatL2P(quatRotAxis(kSkyRingObjectsDegToRad * (180.0f + mAngle) + quiverAngle,
                              CVector(ring.m3, ring.m4, ring.m5) + quiverAxis));
    return m;
}

// ---- Boosters -------------------------------------------------------------------------------

void VelbinSkyRing::SkyBooster::init(VelbinSkyRing* ring, float angle) {
    mOrientation = CEulerAngles(0.0f, 0.0f, 0.0f);
    mWorldPosition = CVector(0.0f, 0.0f, 0.0f);
    mRing = ring;
    mOffset = GetPositionOnRingRadiusRelativeToTheRing(ring->bodyMatrix, angle);
    mWorldPosition = ring->pos + ring->bodyMatrix.xformB2I(mOffset);
    // The booster starts at the ring's own turn, and update then adds to the heading only. Place
    // and turn are copies, so a ring moved later does not carry the booster along until init runs
    // again.
    mOrientation = ring->orient;
}

void VelbinSkyRing::SkyBooster::render(CDisplayList& list) const {
    if (const CModel* model = VelbinGameTypeAssets::get(SkydivingGameTypeAsset::Model::SkyBooster)) {
        AddToDisplayList(list, *model, mWorldPosition, GenMatrix(mOrientation));
    }
}

// ---- The door -------------------------------------------------------------------------------

void VelbinSkyRing::LockedShapeDoor::resetVars() {
    // Repeats the defaults in the header, so the two must be changed together. The shape goes back
    // to the star, not to eShapeNone, so a reset alone does not lead to a random shape at the next
    // rebuild.
    mExists = false;
    mIsLocked = true;
    mShapePosition = CVector(0.0f, 0.0f, 0.0f);
    mShapeType = Velbin::eShapeStar;
    mAxis = CVector(0.0f, 0.0f, 1.0f);
    mAngle = AnimatedVariable<float>(0.0f, 0.0f, 8.0f);
}
