// The stack manager's loose shapes and whole-tower looks (see velbin_stack_mgr.h): death shapes
// that fly off as rigid bodies, plain flying shape actors, blowing up every stack, the
// colour-swap attack's wrong look and the shattering of frozen stacks.
#include "engine/actors/actor.h"
#include "engine/game/game_base.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/effects/flarion.h"
#include "engine/physics/body.h"
#include "game/core/asset_sets.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_shape.h"
#include "game/tower/velbin_shape_phys.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"

#include <cstdio>

namespace {

// Turns stacks into loose shapes and changes the look of the whole tower at once. A death shape is
// made of two parts: a rigid body that goes into the tower's physics pool, and a placeholder
// record in mStacks that keeps a pose of its own. Both spawn calls make the placeholder first,
// then work out a velocity and pass it to the launch step. Plain shape actors take another path,
// through a fixed table of handles that deleteShapes empties. The colour and ice methods change no
// record fields but the death type ones.
constexpr float kDeathShapeSpeed = 12.0f;  // feet per second, outward and up
constexpr float kDeathShapeScatter = 1.6f; // feet per second, in a random direction
constexpr float kDeathShapeLift = 0.035f;  // the body's upward impulse
constexpr float kDeathShapeVelocityImpulse = 0.007f;
constexpr float kDeathShapeTwist = 0.33f; // the body's angular impulse
constexpr int kDeathSpinMinDegrees = 30;
constexpr int kDeathSpinMaxDegrees = 60;
constexpr float kDeathShapeDegToRad = 0.017453292f;
constexpr float kTwoTo31 = 2147483648.0f;
constexpr int kNoCollideBit = 4; // collision bit 2

// The physics definition of each kind (star, triangle, square, circle, heart).
const char* const kDeathShapeDefinitions[] = {
    "ShapeStarStatic.phys2",   "ShapeTriStatic.phys2",   "ShapeSquareStatic.phys2",
    "ShapeCircleStatic.phys2", "ShapeHeartStatic.phys2",
};

// An unknown kind gives an empty string, not null, so callers test the first character and can
// index the result without a null check.
const char* deathShapeDefinition(Velbin::EShape shape) {
    return shape >= 0 && shape < 5 ? kDeathShapeDefinitions[shape] : "";
}

// One angle of 30 to 60 whole degrees, its sign drawn first (one generator step), in radians.
float randomDeathSpinAngle() {
    const bool negative = float(inlineRand()) / kTwoTo31 < 0.5f;
    const float magnitude = float(iRand(kDeathSpinMinDegrees, kDeathSpinMaxDegrees)) * kDeathShapeDegToRad;
    return negative ? -magnitude : magnitude;
}

// The three angles go into named locals because C++ leaves the order of constructor arguments
// open. Drawn inside the call, the same random sequence could give pitch, heading and bank
// different values on another compiler.
CEulerAngles randomDeathSpin() {
    const float pitch = randomDeathSpinAngle();
    const float heading = randomDeathSpinAngle();
    const float bank = randomDeathSpinAngle();
    return CEulerAngles(pitch, heading, bank);
}

void startDeathShapeEffect(TowerGameTypeAsset::Effect::EName effect, const CVector& pos, const CEulerAngles& orient) {
    if (gFlarion) {
        gFlarion->startEffect(TowerGameTypeAsset::Effect::GetFileName(effect), pos, orient);
    }
}

} // namespace

// ---- Death shapes -------------------------------------------------------------------------

void VelbinStackMgr::spawnDeathShape(int i, int shape) {
    if (!isLive(i)) {
        return;
    }
    // The source is read before a record is fetched: with every record in play the fetch
    // releases record 0, which may be this stack.
    const VelbinStack source = mStacks[i];
    // These defaults stand if the pose call writes nothing. The pose is taken before the
    // placeholder is made, while the source record still describes the stack.
    CVector pos(0.0f, 0.0f, 0.0f);
    CQuat rot(1.0f, 0.0f, 0.0f, 0.0f);
    getShapePosandOrient(i, shape, pos, rot);
    const VelbinPlatform* platform = mTower ? mTower->getPlatform(source.mPlatform) : nullptr;
    const int k = makeDeathShapePlaceholder(source.mShape, pos, source.mLastBaseOrient);

    // Outward from the platform and always along world up, whatever way the stack moved.
    CVector d = platform ? pos - platform->pos : CVector(0.0f, 0.0f, 0.0f);
    // A shape straight out to the side gives (1, 0, 0). Adding up and normalising again gives
    // (0.707, 0.707, 0), a climb of 45 degrees, and at 12 feet per second that is about 8.5
    // outward and 8.5 up. With no platform the direction is plain up.
    d.normalize(); // zero stays zero
    d += kUnitVectorY;
    d.normalize();
    const CVector v = d * kDeathShapeSpeed + randomDirectionVector() * kDeathShapeScatter;
    const CEulerAngles spin = randomDeathSpin();
    CMatrix r;
    // The body starts with the base orientation that addToDisplayList last recorded for the stack,
    // whichever shape of the stack is spawned.
    r.genMatrix(source.mLastBaseOrient);
    launchDeathShape(k, pos, r, v, spin, source.mLastBaseOrient, Velbin::EShape(source.mShape));
}

// Returns the index of the placeholder record, or -1 for an unknown kind. The caller's velocity is
// used as given apart from the random scatter; no outward or upward push is added as in
// spawnDeathShape.
int VelbinStackMgr::spawnPhysDeathShapeWithoutParent(const CVector& pos, const CEulerAngles& orient,
                                                     Velbin::EShape shape, const CVector& vel) {
    // The kind comes from script input: one without a definition spawns nothing.
    if (!deathShapeDefinition(shape)[0]) {
        debugPrintf("spawnPhysDeathShapeWithoutParent: no shape of kind %d\n", int(shape));
        return -1;
    }
    // The kind is checked before this point, so a bad one uses up no stack record.
    const int k = makeDeathShapePlaceholder(shape, pos, orient);
    const CVector v = vel + randomDirectionVector() * kDeathShapeScatter;
    const CEulerAngles spin = randomDeathSpin();
    CMatrix r;
    r.genMatrix(orient);
    launchDeathShape(k, pos, r, v, spin, orient, shape);
    return k;
}

// Fills a record so that the pose and drawing code handles it as a stack of one shape. Its state
// makes getShapePosandOrient return the stored base position and orientation, so it needs no
// platform, and the platform index is -1. The displayed count must be 1, because the draw loop
// runs over that count.
int VelbinStackMgr::makeDeathShapePlaceholder(int shape, const CVector& pos, const CEulerAngles& orient) {
    const int k = getNewStack();
    VelbinStack& placeholder = mStacks[k];
    placeholder.mInUse = true;
    placeholder.mState = VelbinStack::eStackDeathShape;
    placeholder.mStateTime = 0.0f;
    placeholder.mSpeedMode = VelbinStack::eSpeedNormal;
    placeholder.mShape = shape;
    placeholder.mCount = 1;
    placeholder.mDisplayedCount = 1;
    placeholder.mCountSyncDelay = 0.0f;
    placeholder.mPlatform = -1;
    placeholder.mHeight = 0.0f;
    placeholder.mRadialPos = 0;
    placeholder.mLastBasePos = pos;
    placeholder.mLastBaseOrient = orient;
    return k;
}

// The placeholder gets its flight spin even when no body could be made, so the record is complete
// either way. The spin is a fresh draw, separate from the one passed in, and holds pitch, heading
// and bank in radians, each between about 0.52 and 1.05 in size.
void VelbinStackMgr::launchDeathShape(int placeholder, const CVector& pos, const CMatrix& rot, const CVector& vel,
                                      const CEulerAngles& spin, const CEulerAngles& orient, Velbin::EShape shape) {
    if (VelbinShapePhys* loose = spawnShapePhys(pos, rot, vel, spin, orient, shape)) {
        // The tower needs no check here: spawnShapePhys returns null when there is none.
        mTower->mPhysicsObjectPool.insert(loose);
    }
    const CEulerAngles flight = randomDeathSpin();
    mStacks[placeholder].mFlightSpin = CVector(flight.pitch, flight.heading, flight.bank);
}

VelbinShapePhys* VelbinStackMgr::spawnShapePhys(const CVector& pos, const CMatrix& rot, const CVector& vel,
                                                const CEulerAngles&, const CEulerAngles&, Velbin::EShape shape) {
    const char* definition = deathShapeDefinition(shape);
    if (!mTower || !definition[0]) {
        debugPrintf("spawnShapePhys: no physics shape of kind %d\n", int(shape));
        return nullptr;
    }
    String error;
    CStrList warnings;
    CPhysicsObjectBase* object =
        CPhysicsObjectBase::createTransient(definition, pos, rot, "VelbinShapePhys", error, warnings);
    // The object is created by class name, so the cast by name hash confirms its type before any
    // VelbinShapePhys member is used.
    auto* loose = static_cast<VelbinShapePhys*>(CEntity::cast(object, VelbinShapePhys::registryEntry.nameHash));
    if (!loose) {
        debugPrintf("spawnShapePhys: can't spawn '%s'. %s\n", definition, static_cast<const char*>(error));
        return nullptr;
    }
    loose->setShape(shape, Velbin::EShapeSet(mTower->mShapeSet));
    // The velocity is not set directly but scaled into an impulse, with a fixed lift added. For a
    // velocity of (8.5, 8.5, 0) that is about (0.06, 0.095, 0).
    loose->receiveImpulseForce(kUnitVectorY * kDeathShapeLift + vel * kDeathShapeVelocityImpulse, nullptr);
    // The angular impulse goes to the body itself: the object's second argument is a world point.
    if (loose->body) {
        const CVector twist = randomDirectionVector() * (kDeathShapeTwist * gBodyImpulseScale);
        BodyAddTorque(loose->body, twist.x, twist.y, twist.z);
    }
    loose->maskCollideBits(~kNoCollideBit, 0);
    loose->wakeUp();
    return loose;
}

// ---- Plain shape actors -------------------------------------------------------------------

VelbinShape* VelbinStackMgr::spawnShapeActor(const CVector& pos, const CMatrix& rot, const CVector& vel,
                                             const CEulerAngles& spin, const CEulerAngles& orient,
                                             Velbin::EShape shape) {
    // The slot is looked up before the actor is created, so a full table costs nothing to undo.
    const int slot = findAvailableSlot();
    if (slot >= kMaxStacks) {
        debugPrintf("spawnShapeActor: all %d shape actors in use\n", kMaxStacks);
        return nullptr;
    }
    CActor* actor = createActorOfType("VelbinShape", nullptr, 0);
    auto* loose = static_cast<VelbinShape*>(CEntity::cast(actor, VelbinShape::registryEntry.nameHash));
    if (!loose) {
        deleteActor(actor);
        return nullptr;
    }
    // The counter moves on even if setup fails later, so a number is not used again for the next
    // actor.
    std::snprintf(loose->name, sizeof(loose->name), "Shape%d", mShapeNameCounter++);
    if (gGameBase) {
        gGameBase->addActorToList(loose);
    }
    loose->actorFlags |= kActorFlag_Transient;
    loose->setPos(&pos, &rot);
    loose->mVel = vel;
    loose->mPos = pos;
    loose->mAngles = orient;
    loose->mAngVel = spin;
    loose->setShape(shape);
    // A shape whose model does not load is dropped with a log line; it does not stop the game.
    String error;
    CStrList warnings;
    if (!loose->setupGracefully(error, warnings)) {
        debugPrintf("spawnShapeActor: %s not spawned. %s\n", loose->getName(), static_cast<const char*>(error));
        deleteActor(loose);
        return nullptr;
    }
    // The handle is stored only after setup succeeds, so a failed shape does not take up a slot.
    mShapeActors[slot] = CEntityHandle<VelbinShape>(loose);
    return loose;
}

// A slot counts as free when its handle yields no actor. The result kMaxStacks means the table is
// full and must not be used as an index.
int VelbinStackMgr::findAvailableSlot() const {
    for (int i = 0; i < kMaxStacks; ++i) {
        if (!mShapeActors[i].get()) {
            return i;
        }
    }
    return kMaxStacks;
}

void VelbinStackMgr::deleteShapes() {
    for (CEntityHandle<VelbinShape>& entry : mShapeActors) {
        if (VelbinShape* loose = entry.get()) {
            if (gGameBase) {
                // The actor leaves the game's list before it is deleted, so the list is not left
                // pointing at a destroyed actor.
                gGameBase->removeActorFromList(loose);
            }
            deleteActor(loose);
        }
        entry = CEntityHandle<VelbinShape>();
    }
}

// ---- Whole-tower changes ------------------------------------------------------------------

void VelbinStackMgr::blowUpAllAliveStacks() {
    // Without a tower the count is 0, which keeps the platform loops below from touching mTower.
    const int platforms = mTower ? mTower->numPlatforms() : 0;
    // The stacks live when the blast came: the placeholders it makes are drawn, not emptied.
    bool alive[kMaxStacks];
    for (int i = 0; i < kMaxStacks; ++i) {
        alive[i] = mStacks[i].mInUse;
    }
    for (int i = 0; i < kMaxStacks; ++i) {
        if (!alive[i]) {
            continue;
        }
        if (mTower && mTower->getPlatform(mStacks[i].mPlatform)) {
            // One death shape per shape: a stack of four sends off four. The counts are cleared
            // only afterwards, since this loop and the pose both need the record as it was.
            for (int j = 0; j < mStacks[i].mCount; ++j) {
                spawnDeathShape(i, j);
            }
        }
        mStacks[i].mCount = 0;
        // With a displayed count of 0 the draw loop shows none of the stack's shapes from the next
        // draw on.
        mStacks[i].mDisplayedCount = 0;
        // Every platform is told, not just the stack's own.
        for (int p = 0; p < platforms; ++p) {
            if (VelbinPlatform* platform = mTower->getPlatform(p)) {
                platform->disappearMidAirStack(i);
            }
        }
    }
    for (int p = 0; p < platforms; ++p) {
        if (VelbinPlatform* platform = mTower->getPlatform(p)) {
            // Once the stacks are gone, -1 marks each landing place as holding no stack.
            for (int32_t& landed : platform->mLandedStacks) {
                landed = -1;
            }
        }
    }
}

// Stacks that already look wrong are skipped, so a repeated call does not restart their timer. A
// frozen stack is overwritten, and the way back makes it normal, not frozen.
void VelbinStackMgr::setAllStacksToWrongColor() {
    for (VelbinStack& s : mStacks) {
        if (s.mInUse && s.mDeathType != Velbin::eShapeDeathWrong) {
            s.mDeathType = Velbin::eShapeDeathWrong;
            s.mDeathTypeChanged = true;
            s.mDeathTypeTime = 0.0f;
        }
    }
}

// Only the wrong look is undone, so a stack that was frozen in the meantime stays frozen.
void VelbinStackMgr::setAllWrongColorStacksBackToNormal() {
    for (VelbinStack& s : mStacks) {
        if (s.mInUse && s.mDeathType == Velbin::eShapeDeathWrong) {
            s.mDeathType = Velbin::eShapeDeathNormal;
            s.mDeathTypeChanged = true;
            s.mDeathTypeTime = 0.0f;
        }
    }
}

// Starts one shatter effect and one sound for each shape, so a stack of three gives three of both.
// The frozen look is cleared at the end, so a second call on the same stack does nothing.
void VelbinStackMgr::spawnIceShardsFromStack(int i) {
    if (!isIndex(i) || mStacks[i].mDeathType != Velbin::eShapeDeathFrozen) {
        return;
    }
    for (int j = 0; j < mStacks[i].mCount; ++j) {
        CVector pos(0.0f, 0.0f, 0.0f);
        CQuat rot(1.0f, 0.0f, 0.0f, 0.0f);
        getShapePosandOrient(i, j, pos, rot);
        startDeathShapeEffect(TowerGameTypeAsset::Effect::ShapeDeathFrozenShatter, pos, quat2euler_L2P(rot));
        VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::StackIceShatter);
    }
    // Without the changed flag: the stack only looks normal again, no effect follows.
    mStacks[i].mDeathType = Velbin::eShapeDeathNormal;
}
