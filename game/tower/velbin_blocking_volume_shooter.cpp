// Blocking-volume shooters (see velbin_blocking_volume_shooter.h): the class, its rows and
// natives, aiming, firing and hammer hits.
#include "game/tower/velbin_blocking_volume_shooter.h"

#include "engine/collision/collide_main.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/random.h"
#include "engine/scene/display_list.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "game/actors/velbin_blocking_volume.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Aims a blocking volume held at the barrel and shoots it. Scripts call the natives, which pick a
// direction and pass it to aimAt; that only stores the turn and the direction. process does the
// work over later frames: it turns the shooter while mTurnLeft is above zero, fires once through
// mAiming, and moves the volume along mFireDir while mFired is set. The tower is looked up in the
// first enabled frame; aiming at a platform's stack and hammer hits need it.
constexpr const char* kShooterDefaultModel = "props\\plant_ficus.dfm";
constexpr const char* kShooterBarrelTag = "FireOrient";
constexpr float kShooterDegreesPerRadian = 57.2957763671875f;
constexpr float kShooterRadiansPerDegree = 0.01745329238474369f;
constexpr float kShooterMisfireDrop = 0.55f;
constexpr float kShooterMisfireSide = 6.65f;
constexpr int kShooterVisibleBits = 0x807;

VelbinBlockingVolumeShooter* shooterSelf(void* block, const char* method) {
    return static_cast<VelbinBlockingVolumeShooter*>(
        kelvoArgReceiver(block, 0, int(sizeof(VelbinBlockingVolumeShooter)), "VelbinBlockingVolumeShooter", method));
}

VelbinPlatform* shooterArgPlatform(void* block, int offset) {
    CEntity* entity = static_cast<CEntity*>(kelvoArgObject(block, offset, int(sizeof(CActor))));
    return static_cast<VelbinPlatform*>(entity ? CEntity::cast(entity, VelbinPlatform::registryEntry.nameHash)
                                               : nullptr);
}

// A zero vector stays zero instead of being divided by its length; aimAt counts on this.
CVector shooterUnitOrZero(const CVector& v) {
    const float length = v.length();
    return length > 0.0f ? v * (1.0f / length) : CVector(0.0f, 0.0f, 0.0f);
}

} // namespace

// void FireAtPlatform(@VelbinPlatform platform)
void VelbinBlockingVolumeShooter_FireAtPlatform_proxy(void* block) {
    // The receiver sits at offset 0 of the argument block and the first argument at offset 4.
    if (VelbinBlockingVolumeShooter* s = shooterSelf(block, "FireAtPlatform")) {
        s->fireAtPlatform(shooterArgPlatform(block, 4));
    }
}

// void FireAtRandom()
void VelbinBlockingVolumeShooter_FireAtRandom_proxy(void* block) {
    if (VelbinBlockingVolumeShooter* s = shooterSelf(block, "FireAtRandom")) {
        s->fireAtRandom();
    }
}

// void FireInDirection(vector direction)
void VelbinBlockingVolumeShooter_FireInDirection_proxy(void* block) {
    if (VelbinBlockingVolumeShooter* s = shooterSelf(block, "FireInDirection")) {
        float v[3];
        kelvoArgVector(block, 4, v);
        s->fireInDirection(CVector(v[0], v[1], v[2]));
    }
}

// void MisFireAtPlatform(@VelbinPlatform platform)
void VelbinBlockingVolumeShooter_MisFireAtPlatform_proxy(void* block) {
    if (VelbinBlockingVolumeShooter* s = shooterSelf(block, "MisFireAtPlatform")) {
        s->misFireAtPlatform(shooterArgPlatform(block, 4));
    }
}

ENTITY_CLASS_RECORD(VelbinBlockingVolumeShooter, VelbinActor, &VelbinBlockingVolumeShooter::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinBlockingVolumeShooter)));

void VelbinBlockingVolumeShooter::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    initProperties();
    initClass_IMPL();
}

void VelbinBlockingVolumeShooter::initProperties() {
    typedef CEntityProperty P;
    typedef VelbinBlockingVolumeShooter C;
    CEntityClassType& c = registryEntry;
    // The first row's name tells whether the rows are already there, so a second call adds no
    // duplicates.
    if (c.findProperty("mDFModel")) {
        return;
    }
    c.add(P::eDataDFMInstance, "Deformable Model", "mDFModel", ENTITY_MEMBER_OFFSET(C, mDFModel), true,
          int(sizeof(CDeformableModelInstance)));
    c.add(P::eDataActorHandle, "Blocking Volume that Shooter Shoots", "mBlockerHandle",
          ENTITY_MEMBER_OFFSET(C, mBlockerHandle), true, int(sizeof(CEntityHandle<CActor>)));
    c.add(P::eDataFloat, "Rotation rate (deg/sec) when aiming", "mRotationRate", ENTITY_MEMBER_OFFSET(C, mRotationRate),
          true, 4);
    c.add(P::eDataFloat, "Speed of the blocker (unit/sec) when fired", "mAmmoSpeed",
          ENTITY_MEMBER_OFFSET(C, mAmmoSpeed), true, 4);
    c.add(P::eDataInt, "Max hits with hammer to destroy this (-1 = not hammerable)", "mHammerableLifeCounter",
          ENTITY_MEMBER_OFFSET(C, mHammerableLifeCounter), true, 4);
}

void VelbinBlockingVolumeShooter::initClass_IMPL() {
    static const SKelvoNativeEntry kNatives[] = {
        {"void FireAtPlatform(@VelbinPlatform platform)", VelbinBlockingVolumeShooter_FireAtPlatform_proxy},
        {"void FireAtRandom()", VelbinBlockingVolumeShooter_FireAtRandom_proxy},
        {"void FireInDirection(vector direction)", VelbinBlockingVolumeShooter_FireInDirection_proxy},
        {"void MisFireAtPlatform(@VelbinPlatform platform)", VelbinBlockingVolumeShooter_MisFireAtPlatform_proxy},
    };
    // Exports wait for the script machine, and FireAtRandom stands for all four: if its signature
    // is found, none is exported again. The probe text must therefore keep matching the table's
    // entry.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport(
            "void VelbinBlockingVolumeShooter::FireAtRandom{@VelbinBlockingVolumeShooter}()")) {
        kelvoExportNatives("VelbinBlockingVolumeShooter", kNatives);
    }
}

CEntity* VelbinBlockingVolumeShooter::CreateFunc() {
    return new (std::nothrow) VelbinBlockingVolumeShooter;
}

// A life counter of 0 still allows hammering: the first hit takes it to -1 and
// handleHammerCollision destroys the shooter, just as with 1. Only a counter already at -1 turns
// hammering off.
VelbinBlockingVolumeShooter::VelbinBlockingVolumeShooter()
    : mTower(nullptr), mTowerFound(false), mEnabled(true), mVolume(nullptr), mRotationRate(1.0f), mAmmoSpeed(1.0f),
      mAiming(false), mFireDir(0.0f, 0.0f, 0.0f), mStepQuat(1.0f, 0.0f, 0.0f, 0.0f), mTurnAxis(0.0f, 0.0f, 0.0f),
      mTurnLeft(0.0f), mFired(false), mHammerableLifeCounter(0) {
    mDFModel.setModelName(kShooterDefaultModel);
}

VelbinBlockingVolumeShooter::~VelbinBlockingVolumeShooter() = default;

bool VelbinBlockingVolumeShooter::setup(String& error, CStrList& warnings) {
    mVolume = static_cast<VelbinBlockingVolume*>(
        CEntity::cast(mBlockerHandle.get(), VelbinBlockingVolume::registryEntry.nameHash));
    return mDFModel.cache(error, warnings, true);
}

void VelbinBlockingVolumeShooter::aboutToRemoveActor(CActor* actor) {
    // mVolume is a raw pointer taken in setup; without this, process would go on writing to a
    // removed actor.
    if (actor == mVolume) {
        mVolume = nullptr;
    }
}

CVector VelbinBlockingVolumeShooter::barrelPoint() const {
    CVector tag(0.0f, 0.0f, 0.0f);
    float weight = 0.0f;
    if (mDFModel.isModelLoaded() && mDFModel.getTagToBodyPos(kShooterBarrelTag, &tag, &weight, 0)) {
        // The tag is in the shooter's own axes: it turns with the shooter.
        return pos + bodyMatrix.getBodyXAxisInInertialSpace() * tag.x +
               bodyMatrix.getBodyYAxisInInertialSpace() * tag.y + bodyMatrix.getBodyZAxisInInertialSpace() * tag.z;
    }
    return pos + orient2Delta(orient);
}

void VelbinBlockingVolumeShooter::holdVolumeAtBarrel() {
    if (mVolume) {
        const CVector barrel = barrelPoint();
        mVolume->setPosEulerAngles(&barrel, &orient);
    }
}

// Stores the angle between direction and the line from the barrel point to pos, with their cross
// product as the axis. At right angles the cosine is 0 and mTurnLeft is 90 degrees. The clamp
// keeps rounding from pushing the cosine past 1, where acos gives NaN.
void VelbinBlockingVolumeShooter::aimAt(const CVector& direction) {
    const CVector a = shooterUnitOrZero(pos - barrelPoint());
    const CVector& t = direction;
    mTurnAxis = a.crossProduct(t);
    const float lengths = a.length() * t.length();
    // A zero direction has no angle to turn through: it fires straight away.
    const float cosine = lengths > 0.0f ? std::clamp(a.dotProduct(t) / lengths, -1.0f, 1.0f) : 1.0f;
    mTurnLeft = std::acos(cosine) * kShooterDegreesPerRadian;
    mFireDir = t;
    // Clearing mFired recalls a volume already in flight: the next process call puts it back at
    // the barrel.
    mFired = false;
    mAiming = true;
}

void VelbinBlockingVolumeShooter::fireAtPlatform(VelbinPlatform* platform) {
    // Nothing happens before the tower is known or when no stack has landed there, and an earlier
    // aim then stays in force.
    const int tallest = platform && mTower ? platform->getTallestLandedStack() : -1;
    if (tallest < 0) {
        return;
    }
    aimAt(shooterUnitOrZero(mTower->mStackMgr.getMiddleOfStack(tallest) - pos));
}

void VelbinBlockingVolumeShooter::fireAtRandom() {
    aimAt(randomDirectionVector());
}

void VelbinBlockingVolumeShooter::fireInDirection(const CVector& direction) {
    aimAt(shooterUnitOrZero(direction));
}

// Aims beside the platform, along a side vector at right angles to both the line from the barrel
// and the initial up; a random draw picks its sign. If the target point is 10 units away and up is
// square to that line, the aim is about 33.6 degrees off. If the line runs along up, the side
// vector is zero and the aim goes straight at the point.
void VelbinBlockingVolumeShooter::misFireAtPlatform(VelbinPlatform* platform) {
    if (!platform) {
        return;
    }
    const CVector c = platform->pos - platform->getCurUp() * kShooterMisfireDrop;
    const CVector u = platform->getInitialUp();
    const int side = iRand(0, 1);
    const CVector barrel = barrelPoint();
    CVector s = shooterUnitOrZero((c - barrel).crossProduct(u));
    if (side == 0) {
        s = s * -1.0f;
    }
    aimAt(shooterUnitOrZero(c + s * kShooterMisfireSide - barrel));
}

void VelbinBlockingVolumeShooter::process(float dt) {
    // Runs before the mEnabled check, so a volume already fired keeps moving after the shooter is
    // disabled. At speed 20 and dt 0.05 it moves 1 unit along a unit mFireDir.
    if (mVolume) {
        if (mFired) {
            mVolume->pos = mVolume->pos + mFireDir * (mAmmoSpeed * dt);
        } else {
            holdVolumeAtBarrel();
        }
    }
    if (!mEnabled) {
        return;
    }
    if (!mTowerFound) {
        mTower = VelbinTower::findTowerFor(getName());
        // Set even when no tower is found, so the search is made once and mTower may stay null.
        // Turning and firing can start in the next frame.
        mTowerFound = true;
        return;
    }
    if (mDFModel.isModelLoaded()) {
        mDFModel.advance(dt);
        mDFModel.poseToAnimation();
    }
    if (mTurnLeft > 0.0f) {
        // mTurnLeft counts degrees while the rotation is given in radians. At 30 degrees per
        // second and dt 0.1 a frame turns 3 degrees, so a 90 degree turn takes about 30 frames.
        mStepQuat = quatRotAxis(mRotationRate * dt * kShooterRadiansPerDegree, mTurnAxis);
        const CEulerAngles turned = quat2euler_L2P(euler2quat_L2P(orient) * mStepQuat);
        setPosEulerAngles(&pos, &turned);
        mTurnLeft -= mRotationRate * dt;
        holdVolumeAtBarrel();
    } else if (mAiming) {
        // Reached in the frame after the turn ends, or straight away for a zero turn. Clearing
        // mAiming makes one aim fire once; the volume starts from the barrel's final position and
        // first moves in the next frame.
        mAiming = false;
        mFired = true;
        holdVolumeAtBarrel();
    }
    handleHammerCollision();
}

void VelbinBlockingVolumeShooter::handleHammerCollision() {
    if (mHammerableLifeCounter == -1 || !mTower) {
        return;
    }
    const CBoundingBox3D& box = mDFModel.isModelLoaded() ? mDFModel.getGoodBoundingBox() : getBoundingBox();
    CCollisionInfo sphere;
    // The sphere is centred on pos with half the box diagonal as its radius: a 2 by 2 by 1 box has
    // diagonal 3 and radius 1.5.
    sphere.setupSphere(pos, 0.5f * (box.max - box.min).length());
    const float hammerRadius = mTower->getThrownHammerRadius();
    for (int i = 0; i < mTower->mThrownHammers.mCount; ++i) {
        VelbinTower::ThrowingHammer& hammer = mTower->mThrownHammers[i];
        if (!sphere.intersectSphere(hammer.mPos, hammerRadius)) {
            continue;
        }
        --mHammerableLifeCounter;
        hammer.destroyHammer(true);
        // Several hammers can count in one frame. Once -1 is stored, another hit in the same loop
        // gives -2 and lands here again, with the same result.
        if (mHammerableLifeCounter <= 0) {
            if (mVolume) {
                mVolume->mEnabled = false;
            }
            mHammerableLifeCounter = -1;
            mEnabled = false;
        }
    }
}

void VelbinBlockingVolumeShooter::prepareRender(bool prepare) {
    // The model is not prepared until process has run its first enabled frame.
    if (mTowerFound) {
        mDFModel.prepareRender(prepare);
    }
}

void VelbinBlockingVolumeShooter::addToDisplayList(CDisplayList& list) {
    if (!mEnabled || !mDFModel.isModelLoaded()) {
        return;
    }
    list.instance(pos, bodyMatrix);
    if (list.checkBox(mDFModel.getGoodBoundingBox(), 0) & kShooterVisibleBits) {
        SDeformableModelRenderOptions options;
        options.setDefaults();
        mDFModel.addToDisplayList(list, options);
    }
    // Undoes instance whether or not the model was drawn; the early return above comes before
    // instance, so the two stay paired.
    list.instanceRestore();
}
