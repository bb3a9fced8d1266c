// Emitters: rate and burst emission with sub-frame birth times and interpolated transforms, and
// the skeletal emitter (see emitters.h).
#include "engine/media/effects/emitters.h"

#include "engine/files/stream/little_endian_read.h"
#include "engine/files/stream/stream.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/anim/skeleton.h"
#include "engine/media/effects/constant_variables.h"
#include "engine/media/effects/effect.h"
#include "engine/media/effects/effect_body_read.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/shapes.h"

#include <cmath>
#include <cstring>

// ---- Emitter --------------------------------------------------------------------------------

CEmitterModule::CEmitterModule()
    : mUseNormal(true), mNormalSpeed(&kFlarionConstantOneFloat), mRate(&kFlarionConstantOneFloat), mBurstMode(false),
      mBurstCount(&kFlarionConstantOneFloat), mBurstInterval(&kFlarionConstantOneFloat) {
    // Position, velocity and age are the attributes this module asks of the system's particles.
    // Previous position is not among them, so processNew tests for it, as for the others, and
    // fills it only where the particles carry it.
    mAttribMask = (1u << eParticleAttribPosition) | (1u << eParticleAttribVelocity) | (1u << eParticleAttribAge);
    mProcessFlags = eParticleProcessEmission | eParticleProcessNew;
    mModuleFlags = kFlarionModuleFlag_Emitter;
}

// Counts the shape along with the module; a missing shape adds nothing.
int CEmitterModule::getMemorySizeInBytes() const {
    return int(sizeof(*this)) + (mShape ? mShape->getMemorySizeInBytes() : 0);
}

void CEmitterModule::cache() {
    CParticleSystemModule::cache();
    // The test of mEnabled keeps the warning to one: a later cache() finds the module already
    // disabled and stays silent.
    if (!mShape && mEnabled) {
        mEnabled = false;
        debugPrintf("FLARION: Emitter module %d of effect '%s' has no shape; it is disabled.\n", mIndex,
                    mEffect ? static_cast<const char*>(mEffect->mEffectName) : "");
    }
}

bool CEmitterModule::loadBinary(CInStream& stream) {
    // The && chain fixes the read order to the file's layout and stops at the first failure;
    // fields read before that keep their new values.
    return CFlarionModule::loadBinary(stream) && readEffectFlag(stream, &mUseNormal) &&
           mEffect->readAndAssignVariableBinary(&mNormalSpeed, stream) &&
           mEffect->readAndAssignVariableBinary(&mRate, stream) && readEffectFlag(stream, &mBurstMode) &&
           mEffect->readAndAssignVariableBinary(&mBurstCount, stream) &&
           mEffect->readAndAssignVariableBinary(&mBurstInterval, stream);
}

// The emission code calls get() through these four pointers without a null check. Each is
// therefore given the constructor's constant as its fallback, so that a variable can go away while
// the module stays.
void CEmitterModule::removeVariablePointer(CFlarionVariable* variable) {
    dropFlarionVariable<CFloatBase>(mNormalSpeed, variable, &kFlarionConstantOneFloat);
    dropFlarionVariable<CFloatBase>(mRate, variable, &kFlarionConstantOneFloat);
    dropFlarionVariable<CFloatBase>(mBurstCount, variable, &kFlarionConstantOneFloat);
    dropFlarionVariable<CFloatBase>(mBurstInterval, variable, &kFlarionConstantOneFloat);
}

void CEmitterModule::copyFrom(const CFlarionModule& other) {
    CParticleSystemModule::copyFrom(other);
    const auto& from = static_cast<const CEmitterModule&>(other);
    // The variable pointers are copied, not the variables behind them, so both modules afterwards
    // read the same ones.
    mUseNormal = from.mUseNormal;
    mNormalSpeed = from.mNormalSpeed;
    mRate = from.mRate;
    mBurstMode = from.mBurstMode;
    mBurstCount = from.mBurstCount;
    mBurstInterval = from.mBurstInterval;
}

bool CEmitterModule::setupInstance(CEffectInstance* instance) {
    auto* record = static_cast<SEmitterInstance*>(instance->allocInstanceMemory(int(sizeof(SEmitterInstance))));
    // Stored before the null check, so after a failed allocation the slot holds null and
    // getInstanceMemoryUsed reports 0.
    instance->mModuleData[mIndex] = record;
    if (!record) {
        return false;
    }
    // No constructor runs on this memory, so each field is set by hand. The sentinel makes the
    // first processEmission treat its frame as the start.
    record->mTimeSinceEmission = SEmitterInstance::kNotStarted;
    record->mPrevXForm = kXFormIdentity;
    record->mCurXForm = kXFormIdentity;
    record->mEmitTime = 0.0f;
    record->mInterval = 0.0f;
    return true;
}

int CEmitterModule::getInstanceMemoryUsed(CEffectInstance* instance) {
    return instance->mModuleData[mIndex] ? int(sizeof(SEmitterInstance)) : 0;
}

void CEmitterModule::processEmission(CEffectInstance* instance, SParticleSystemInstance* block, float dt) {
    auto* record = static_cast<SEmitterInstance*>(instance->mModuleData[mIndex]);
    auto* system = static_cast<CParticleSystem*>(mParent);
    const float age = instance->mAge;
    // An exact float comparison works here, because the field is given this very constant in
    // setupInstance and is not computed from it.
    const bool first = record->mTimeSinceEmission == SEmitterInstance::kNotStarted;
    if (first) {
        record->mTimeSinceEmission = 0.0f;
        record->mInterval = 0.0f;
    }
    // Goes from the emitter's own space to its parent frame and from there into the system's
    // space, where the particles' positions are kept.
    matrixConcatenate(&record->mCurXForm, instance->getFrameInstanceOrWorld(this).mLocalToParent,
                      instance->getFrameInstanceOrWorld(system).mParentToLocal);
    // Without a previous frame the emitter counts as standing still. Otherwise the first particles
    // would be spread between the identity set in setupInstance and the real place.
    if (first) {
        record->mPrevXForm = record->mCurXForm;
    }

    if (mBurstMode) {
        // since is the time of the last burst measured from the start of this frame, hence
        // negative when it fell in an earlier frame. With dt 0.1 and interval 0.04, the first
        // frame bursts at 0, 0.04 and 0.08 and leaves 0.02. The next frame starts with since =
        // -0.02 and bursts at 0.04 - 0.02 = 0.02.
        float since = -record->mTimeSinceEmission;
        for (;;) {
            record->mTimeSinceEmission = dt - since;
            if (record->mTimeSinceEmission < record->mInterval) {
                break;
            }
            record->mEmitTime = record->mInterval + since;
            record->mInterval = mBurstInterval->get(age, instance);
            // An interval that is not positive would never let the loop advance. No burst is made,
            // and the next frame asks for the interval again.
            if (record->mInterval <= 0.0f) {
                record->mTimeSinceEmission = 0.0f;
                break;
            }
            const int count = int(mBurstCount->get(age, instance));
            bool full = false;
            for (int i = 0; i < count && !full; ++i) {
                full = !system->addParticle(instance, block, dt);
                // The block is fetched anew after each add, so that the next add works on the
                // system's current block and not on a pointer from before it.
                block = system->getBlock(instance);
            }
            if (full) {
                break;
            }
            since = record->mEmitTime;
        }
    } else {
        const float rate = mRate->get(age, instance);
        float period = 0.0f;
        if (rate <= 0.0f) {
            // Time spent at a rate of zero is not saved up. The reset here, with a period of 0
            // below, leaves just the current dt as the carried time, so a rate that turns positive
            // does not release a backlog.
            record->mTimeSinceEmission = 0.0f;
        } else {
            period = 1.0f / rate;
        }
        // With rate 10, 0.03 s carried and dt 0.25, count is int(2.8) = 2. The start is 0.1 - 0.03
        // = 0.07, so particles are born at 0.07 and 0.17, and 0.25 - 0.17 = 0.08 is carried on.
        int count = int((record->mTimeSinceEmission + dt) * rate);
        float start = 0.0f;
        if (first) {
            if (rate > 0.0f) {
                // The first frame also emits at time 0, as no earlier emission exists to count
                // from: rate 10 and dt 0.25 give births at 0, 0.1 and 0.2.
                ++count;
            }
        } else {
            start = period - record->mTimeSinceEmission;
        }
        // This holds for a count of 0 too: start - period is minus the old carried time, so the
        // result is that time plus dt. It is set before the loop, so particles refused by a full
        // system are dropped, not made up for later.
        record->mTimeSinceEmission = dt - (start + float(count - 1) * period);
        for (int i = 0; i < count; ++i) {
            record->mEmitTime = start + float(i) * period;
            if (!system->addParticle(instance, block, dt)) {
                break;
            }
            block = system->getBlock(instance);
        }
    }
    record->mPrevXForm = record->mCurXForm;
}

void CEmitterModule::processNew(CEffectInstance* instance, SParticleSystemInstance*, float dt, char* particle) {
    if (!mShape) {
        return; // disabled when cached; a shape-less emitter places nothing
    }
    const auto* record = static_cast<const SEmitterInstance*>(instance->mModuleData[mIndex]);
    const float age = instance->mAge;
    // Zero speed takes the same path as no normal at all, which saves computing a normal that
    // would add nothing.
    const float speed = mUseNormal ? mNormalSpeed->get(age, instance) : 0.0f;
    CVector point;
    if (!mUseNormal || speed == 0.0f) {
        point = mShape->getPoint();
    } else {
        CVector normal;
        mShape->getPointAndNormal(&point, &normal);
        // Only rotations are applied, because a velocity has a direction but no place. The push is
        // added to the velocity, so whatever the particle already had is kept.
        CVector push = instance->getFrameInstanceOrWorld(this).mLocalToParent.rotate(normal * speed);
        push = instance->getFrameInstanceOrWorld(mParent).mParentToLocal.rotate(push);
        if (CVector* velocity = attribVector(particle, eParticleAttribVelocity)) {
            *velocity += push;
        }
    }

    CVector placed;
    // Bursts are placed with the transform at the end of the frame and are not spread along the
    // motion. An emitter that has not moved also skips the quaternion work, as both ends of the
    // blend would be equal.
    if (mBurstMode || record->mPrevXForm == record->mCurXForm) {
        placed = point * record->mCurXForm;
    } else {
        // The fraction of the frame that had passed at the birth: 0.07 of 0.25 gives 0.28. A frame
        // of no length counts as its end. Values outside 0 to 1 are clamped by the two branches
        // below instead of extrapolated.
        const float f = dt > 0.0f ? record->mEmitTime / dt : 1.0f;
        if (f <= 0.0f) {
            placed = point * record->mPrevXForm;
        } else if (f >= 1.0f) {
            placed = point * record->mCurXForm;
        } else {
            CXForm blended;
            // Rotation and translation are blended apart: blending matrix entries directly would
            // not keep a rotation, while slerp does.
            blended.setRotationFromQuat(slerp(xform2quat(record->mPrevXForm), xform2quat(record->mCurXForm), f));
            blended.setTrans(record->mPrevXForm.extractTrans() * (1.0f - f) + record->mCurXForm.extractTrans() * f);
            placed = point * blended;
        }
    }
    if (CVector* position = attribVector(particle, eParticleAttribPosition)) {
        *position = placed;
    }
    if (float* a = attribFloat(particle, eParticleAttribAge)) {
        *a = record->mEmitTime - dt;
    }
    if (CVector* previous = attribVector(particle, eParticleAttribPreviousPosition)) {
        *previous = placed;
    }
}

// ---- Skeletal emitter -----------------------------------------------------------------------

namespace {

// The age a skeletal particle is born with and ends its first frame with.
constexpr float kSkeletalBirthAge = 0.000001f;

// One instance's record; the module itself is shared by all instances of the effect, so nothing
// particular to an instance may be kept in it.
struct SSkeletalEmitterInstance {
    const CDeformableModelInstance* mModel; // the model seen last
};

} // namespace

CSkeletalEmitterModule::CSkeletalEmitterModule() : mBoneCount(0) {
    mAttribMask = (1u << eParticleAttribPosition) | (1u << eParticleAttribVelocity) | (1u << eParticleAttribAge);
    // Unlike CEmitterModule this one also takes part in the death pass, since it has to clear away
    // the particles of earlier frames itself.
    mProcessFlags = eParticleProcessDeath | eParticleProcessEmission | eParticleProcessNew;
    std::memset(mUnnamed, 0, sizeof(mUnnamed));
    for (int i = 0; i < kMaxBones; ++i) {
        mBoneEnabled[i] = false;
        mBoneSize[i] = 1.0f;
        mBoneDensity[i] = 10.0f;
    }
}

int CSkeletalEmitterModule::getMemorySizeInBytes() const {
    return int(sizeof(*this)) + (mShape ? mShape->getMemorySizeInBytes() : 0);
}

bool CSkeletalEmitterModule::loadBinary(CInStream& stream) {
    // The block must arrive whole; a short read fails the load.
    if (!CFlarionModule::loadBinary(stream) || stream.read(mUnnamed, kUnnamedBytes) != kUnnamedBytes) {
        return false;
    }
    int32_t count = 0;
    if (!readLittleEndianInt(stream, &count)) {
        return false;
    }
    // The entries land in fixed arrays: a longer list would write past them.
    if (count < 0 || count > kMaxBones) {
        GTFO("Invalid skeletal emitter bone count %d.  The most is %d.", count, kMaxBones);
    }
    mBoneCount = count;
    // Entries past the count keep the constructor's disabled state, so bones that the file does
    // not list emit nothing.
    for (int32_t i = 0; i < count; ++i) {
        if (!readEffectFlag(stream, &mBoneEnabled[i]) || !readLittleEndianFloat(stream, &mBoneSize[i]) ||
            !readLittleEndianFloat(stream, &mBoneDensity[i])) {
            return false;
        }
    }
    return true;
}

void CSkeletalEmitterModule::copyFrom(const CFlarionModule& other) {
    CParticleSystemModule::copyFrom(other);
    const auto& from = static_cast<const CSkeletalEmitterModule&>(other);
    std::memcpy(mUnnamed, from.mUnnamed, sizeof(mUnnamed));
    mBoneCount = from.mBoneCount;
    std::memcpy(mBoneEnabled, from.mBoneEnabled, sizeof(mBoneEnabled));
    std::memcpy(mBoneSize, from.mBoneSize, sizeof(mBoneSize));
    std::memcpy(mBoneDensity, from.mBoneDensity, sizeof(mBoneDensity));
}

bool CSkeletalEmitterModule::setupInstance(CEffectInstance* instance) {
    auto* record =
        static_cast<SSkeletalEmitterInstance*>(instance->allocInstanceMemory(int(sizeof(SSkeletalEmitterInstance))));
    instance->mModuleData[mIndex] = record;
    if (!record) {
        return false;
    }
    record->mModel = nullptr;
    return true;
}

int CSkeletalEmitterModule::getInstanceMemoryUsed(CEffectInstance* instance) {
    return instance->mModuleData[mIndex] ? int(sizeof(SSkeletalEmitterInstance)) : 0;
}

void CSkeletalEmitterModule::processEmission(CEffectInstance* instance, SParticleSystemInstance* block, float dt) {
    const CDeformableModelInstance* model = instance->mAttachModel;
    // The type is tested as well as the pointer, because CFlarion::detachEffect resets the type
    // only and leaves the model pointer set.
    if (instance->mAttachType != eAttachModel || !model) {
        return;
    }
    auto* record = static_cast<SSkeletalEmitterInstance*>(instance->mModuleData[mIndex]);
    if (record->mModel != model) {
        record->mModel = model;
    }
    const CSkeleton* skeleton = model->getModelPtr() ? model->getSkeletonPtr() : nullptr;
    if (!skeleton) {
        return;
    }
    // The attachment pointers are read afresh on each call, so the particles follow the model. A
    // null position or orientation stands for the origin or no turn.
    CXForm world;
    world.setupLocalToParent(instance->mAttachPosition ? *instance->mAttachPosition : kZeroVector,
                             instance->mAttachOrientation ? *instance->mAttachOrientation : kMatrixIdentity);
    auto* system = static_cast<CParticleSystem*>(mParent);
    // Skeletons with more bones than the fixed arrays hold are cut short, which also keeps carry
    // within its bounds.
    const int bones = skeleton->mNumBones < kMaxBones ? skeleton->mNumBones : kMaxBones;
    // How far the spacing ran past the end of each bone. With density 4 (step 0.25) and length
    // 0.6, particles lie at 0, 0.25 and 0.5, and h stops at 0.75. The carry is 0.15, so the
    // child's first particle lies 0.25 after the last one.
    float carry[kMaxBones];
    for (int i = 0; i < bones; ++i) {
        const int parent = skeleton->mBones[i].mParent;
        // A bone whose density is not positive would never advance along itself.
        if (!mBoneEnabled[i] || parent < 0 || !(mBoneDensity[i] > 0.0f)) {
            // A skipped bone passes no remainder on, so its children start with a particle at
            // their parent joint.
            carry[i] = 0.0f;
            continue;
        }
        // A bone is the line from its parent's joint to its own; a root has no such line and was
        // skipped above.
        const CVector a = model->getOneMatrix(parent).extractTrans() * world;
        const CVector b = model->getOneMatrix(i).extractTrans() * world;
        float length = (b - a).length();
        if (length == 0.0f) {
            // Two joints in one place would otherwise divide by zero. The direction then comes out
            // as the zero vector, so a particle here lies on the joint.
            length = 0.0001f;
        }
        const CVector along = (b - a) * (1.0f / length);
        const float step = 1.0f / mBoneDensity[i];
        // A parent listed after its bone has no carry yet: the spacing starts afresh.
        float h = parent < i ? carry[parent] : 0.0f;
        // The end point is excluded. When a step lands exactly on it, the carry is 0 and the child
        // bone places that particle, so the joint does not get two.
        while (h < length) {
            char* particle = system->addParticle(instance, block, dt);
            if (!particle) {
                // A full system ends the whole pass, not just this bone; carry is local, so
                // nothing half-done reaches the next frame.
                return;
            }
            block = system->getBlock(instance);
            if (CVector* position = attribVector(particle, eParticleAttribPosition)) {
                *position = a + along * h;
            }
            if (float* age = attribFloat(particle, eParticleAttribAge)) {
                *age = -kSkeletalBirthAge;
            }
            if (CVector* size = attribVector(particle, eParticleAttribInitialSize)) {
                *size = CVector(mBoneSize[i], mBoneSize[i], mBoneSize[i]);
            }
            h += step;
        }
        carry[i] = h - length;
    }
}

void CSkeletalEmitterModule::processDeath(CEffectInstance* instance, SParticleSystemInstance* block, char* records) {
    auto* system = static_cast<CParticleSystem*>(mParent);
    char* particle = records;
    // The end is worked out again on each pass because removals change mCount. After a removal the
    // pointer stays put, as the next record to test is expected at the same address; only a kept
    // particle moves it on.
    while (particle < block->records() + block->mCount * system->mParticleSize) {
        const float* age = attribFloat(particle, eParticleAttribAge);
        // A particle without an age attribute cannot be judged and is kept. The negative age given
        // at birth is below the limit, so fresh particles survive this test.
        if (age && *age > kSkeletalBirthAge) {
            system->removeParticle(instance, block, particle);
        } else {
            particle += system->mParticleSize;
        }
    }
}
