// The plain flying shape actor (see velbin_shape.h).
#include "game/tower/velbin_shape.h"

#include "engine/game/game_base.h"
#include "engine/ground/math/matrix.h"
#include "engine/render/model.h"
#include "engine/scene/display_list.h"
#include "game/core/asset_names.h"
#include "game/core/asset_sets.h"
#include "game/core/nettable_pool.h"
#include "game/tower/velbin_tower.h"

#include <cstdio>
#include <new>

namespace {

constexpr unsigned kShapeActorFlags = 9;
constexpr float kCaughtRumble = 1.0f;
constexpr float kCaughtRumbleTime = 0.05f; // seconds

// The global model of each kind (star, triangle, square, circle, heart).
const VelbinGlobalAsset::Model::EName kGlobalShapeModels[] = {
    VelbinGlobalAsset::Model::ShapeStarA,   VelbinGlobalAsset::Model::ShapeTriangleA,
    VelbinGlobalAsset::Model::ShapeSquareA, VelbinGlobalAsset::Model::ShapeCircleA,
    VelbinGlobalAsset::Model::ShapeHeartA,
};

// The kind indexes a five-entry table that must stay in the enum's order, so a value outside 0 to
// 4 is replaced before the lookup: shape 7 is named after the square. A file name longer than the
// buffer is cut off but still terminated.
void nameAfterGlobalShapeModel(CModelInstance& model, Velbin::EShape shape) {
    const int kind = shape >= 0 && shape < 5 ? int(shape) : int(Velbin::eShapeSquare);
    char file[64];
    std::snprintf(file, sizeof(file), "%s.smf", VelbinGlobalAsset::Model::GetFileName(kGlobalShapeModels[kind]));
    model.setModelName(file);
}

// The stage gravity of the tower in play; none without one.
float looseShapeGravity() {
    // Looked up afresh on each call, so no tower pointer is kept across frames. Without a game or
    // a tower the result is 0 and a loose shape keeps its vertical speed.
    const auto* tower = gGameBase ? static_cast<VelbinTower*>(CEntity::cast(gGameBase->getCurrentGameTypeActor(),
                                                                            VelbinTower::registryEntry.nameHash))
                                  : nullptr;
    return tower ? tower->mStage.mGravMag : 0.0f;
}

} // namespace

// The test for netId >= 0 is needed besides the equality: a shape the pool refused holds -1, and
// an event whose p0 is -1 would otherwise match it.
bool isCatchOfLooseShape(const VelbinEvent& ev, bool netted, int32_t netId) {
    return ev.type == eVelbinEventNetCaught && !netted && netId >= 0 && ev.p0 == netId;
}

void rumbleAndSoundForCaughtShape(int player) {
    vibrateWiimote(player, kCaughtRumble, kCaughtRumble, kCaughtRumbleTime);
    VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::SkydivePickupShape);
}

// The caller must store the returned entry each frame, since a later catch event is matched to the
// shape through that number alone.
int offerLooseShapeToNets(const CVector& pos, float radius, Velbin::EShape shape, float age) {
    VelbinNettableObjectsPool::Options options;
    options.mPlayerMask = 0xFFFF;
    options.mShape = shape;
    options.mAge = age;
    options.mMaxDist = -1.0f;
    options.mMinDist = 0.0f;
    options.mPlayEffect = true;
    return gNettableObjectPool.Add(pos, radius, eNettableShape, options);
}

ENTITY_CLASS_RECORD(VelbinShape, VelbinActor, &VelbinShape::CreateFunc, nullptr, 1, int(sizeof(VelbinShape)));
ENTITY_CLASS_REGISTRATION(VelbinShape);

CEntity* VelbinShape::CreateFunc() {
    return new (std::nothrow) VelbinShape;
}

// Gives the model a name that agrees with the default of mShape even before setup runs.
VelbinShape::VelbinShape() {
    nameAfterGlobalShapeModel(mModel, Velbin::eShapeSquare);
}

// setShape only stores the kind, so it has to come before this call: the model is named from
// mShape here and is not renamed later.
bool VelbinShape::setup(String& error, CStrList& warnings) {
    nameAfterGlobalShapeModel(mModel, mShape);
    if (!VelbinActor::setup(error, warnings)) {
        return false;
    }
    actorFlags = kShapeActorFlags;
    restOnActorValid = false;
    if (!mModel.cache(error, warnings, true)) {
        return false;
    }
    // Taken only after the model has cached, because the box is read from it.
    setBoundingBox(mModel.getBoundingBox());
    return true;
}

void VelbinShape::process(float dt) {
    if (mNetted) {
        deleteActor(this);
        return;
    }
    if (mCulledExpired) {
        // Neither processed nor drawn again; the stack manager deletes it with the level.
        if (gGameBase) {
            gGameBase->removeActorFromList(this);
        }
        mNetId = -1; // no longer in the nets' pool: no catch may name it
        return;
    }
    mAge += dt;
    // Without a model the actor's own box is used. The whole x extent goes in as the radius: a box
    // from -0.5 to 0.5 offers 1.0.
    const CBoundingBox3D& box = mModel.getModelPtr() ? mModel.getBoundingBox() : getBoundingBox();
    mNetId = offerLooseShapeToNets(mPos, box.max.x - box.min.x, mShape, mAge);
    // Expiry only sets a flag. The shape goes on flying and can still be caught until a drawing
    // finds it out of view.
    if (mAge > kExpiryAge) {
        mExpired = true;
    }
    // Velocity first, then position.
    mVel.y += looseShapeGravity() * dt;
    // Uses the velocity just changed: from rest, with gravity -30 and dt 0.1, the vertical speed
    // becomes -3 and the shape drops 0.3 in the same step.
    mPos += mVel * dt;
    mAngVel.pitch += kTumbleGrowth * dt;
    mAngVel.heading += kTumbleGrowth * dt;
    mAngVel.bank += kTumbleGrowth * dt;
    mAngles.pitch += mAngVel.pitch * dt;
    mAngles.heading += mAngVel.heading * dt;
    mAngles.bank += mAngVel.bank * dt;
    // The drawn pose is copied once the step is complete, so drawing sees position and angles of
    // the same moment.
    mRenderPos = mPos;
    mRenderQuat = euler2quat_P2L(mAngles);
}

void VelbinShape::addToDisplayList(CDisplayList& list) {
    if (mNetted) {
        return;
    }
    CMatrix orientation;
    // mRenderQuat is stored parent to local; its conjugate is the inverse turn, local to parent,
    // which the matrix needs.
    orientation.fromQuatL2P(conjugate(mRenderQuat));
    list.instance(mRenderPos, orientation);
    bool drawn = false;
    if (mModel.getModelPtr()) {
        // The sphere is centred on the local origin, so this test must follow the instance call
        // that moves the list to the shape's pose.
        const int visible = list.checkSphere(CVector(0.0f, 0.0f, 0.0f), kCullRadius, mModel.getDisplayListFlags());
        if (visible & kNodeAnyPass) {
            mModel.addToDisplayListNoTrivialReject(list, visible, SModelRenderOptions());
            drawn = true;
        }
    }
    // Balances the instance call above; a return added between the two would leave the shape's
    // transform on the list.
    list.instanceRestore();
    // A shape without a model counts as not drawn, so it also leaves once expired.
    if (mExpired && !drawn) {
        mCulledExpired = true;
    }
}

void VelbinShape::basicDisplayListCallback(SDisplayListCallbackInfo*, void*) {}

void VelbinShape::doEvent(const VelbinEvent& ev) {
    if (!isCatchOfLooseShape(ev, mNetted, mNetId)) {
        return;
    }
    // Set first thing, so a second catch event for the same entry is turned away and the sound
    // plays once.
    mNetted = true;
    rumbleAndSoundForCaughtShape(ev.player);
}
