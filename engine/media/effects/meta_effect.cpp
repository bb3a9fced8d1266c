// The meta-effect module (see meta_effect.h).
#include "engine/media/effects/meta_effect.h"

#include "engine/ground/os/revision.h"
#include "engine/media/effects/constant_variables.h"
#include "engine/media/effects/effect.h"
#include "engine/media/effects/effect_body_read.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/flarion.h"

// With the zero constant as start share, a module whose variable was never set starts its child on
// the first pass, since 0 percent already meets 0.
CMetaEffectModule::CMetaEffectModule() : mStartAt(&kFlarionConstantZeroFloat), mFollowParticle(true) {
    mAttribMask =
        (1u << eParticleAttribPosition) | (1u << eParticleAttribOrientation) | (1u << eParticleAttribChildEffectHandle);
    mProcessFlags = eParticleProcessPreMove | eParticleProcessPostDeath;
}

CMetaEffectModule::~CMetaEffectModule() {
    // The 0.8 build left its children cached after their parent was gone.
    if (!isEarlyRevision()) {
        gFlarion->uncacheEffect(mEffectName);
    }
}

int CMetaEffectModule::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

void CMetaEffectModule::cache() {
    CParticleSystemModule::cache();
    gFlarion->cacheEffectUngracefully(mEffectName);
}

// The chain fixes the file order and stops at the first failed read, leaving later fields as they
// were. mEffect must be set beforehand, because the start share is resolved through it.
bool CMetaEffectModule::loadBinary(CInStream& stream) {
    return CFlarionModule::loadBinary(stream) && readEffectName(stream, &mEffectName) &&
           mEffect->readAndAssignVariableBinary(&mStartAt, stream) && readEffectFlag(stream, &mFollowParticle);
}

void CMetaEffectModule::removeVariablePointer(CFlarionVariable* variable) {
    dropFlarionVariable<CFloatBase>(mStartAt, variable, &kFlarionConstantZeroFloat);
}

void CMetaEffectModule::copyFrom(const CFlarionModule& other) {
    CParticleSystemModule::copyFrom(other);
    const auto& from = static_cast<const CMetaEffectModule&>(other);
    mEffectName = from.mEffectName;
    // Only the pointer is copied, so both modules read the same variable object.
    mStartAt = from.mStartAt;
    mFollowParticle = from.mFollowParticle;
}

void CMetaEffectModule::processParticles(CEffectInstance* instance, SParticleSystemInstance* block, float*,
                                         char* records) {
    // Records lie packed at the system's own stride, so particle p starts p * size bytes in.
    const int32_t size = system()->mParticleSize;
    for (int p = 0; p < block->mCount; ++p) {
        processOneParticle(instance, records + p * size);
    }
}

void CMetaEffectModule::processPostDeath(CEffectInstance* instance, SParticleSystemInstance*, char* particle) {
    // This last pass lets a start share of 100 still fire: an age share of 1.0 gives 100, which
    // live passes may not have reached. The handle is read afterwards because this call may just
    // have set it.
    processOneParticle(instance, particle);
    const int32_t handle = *particleField<int32_t>(particle, system()->mAttribOffset[eParticleAttribChildEffectHandle]);
    if (mFollowParticle && handle != 0) {
        // Released, not killed: the child's own particles fade out.
        gFlarion->releaseEffect(handle);
    }
}

void CMetaEffectModule::processOneParticle(CEffectInstance* instance, char* particle) {
    // A reference into the record, so a handle stored below is still there on the next pass. Zero
    // means no child yet; a record must begin with zero or its child never starts.
    int32_t& handle = *particleField<int32_t>(particle, system()->mAttribOffset[eParticleAttribChildEffectHandle]);
    if (handle == 0) {
        // Scaled to percent to match mStartAt: an age share of 0.25 gives 25, which meets a start
        // share of 25 or less.
        const float share = 100.0f * getAgeT(particle);
        // The threshold is sampled at the effect instance's age, not the particle's, so a varying
        // start share can differ between particles born at different times.
        if (share >= mStartAt->get(instance->mAge, instance)) {
            // A child that cannot start (not cached, no free slot) is tried again next pass.
            handle = gFlarion->startEffect(mEffectName, instance->mGroup, true);
            if (handle != 0) {
                placeChild(instance, particle, handle);
            }
        }
        // A child started here is already placed, so one that does not follow its particle is
        // placed exactly once.
        return;
    }
    if (mFollowParticle) {
        placeChild(instance, particle, handle);
    }
}

void CMetaEffectModule::placeChild(CEffectInstance* instance, char* particle, int handle) {
    CParticleSystem* owner = system();
    // The particle's position and angles are relative to its system. The position goes through
    // this whole transform, while the orientation takes only its rotation part, combined with the
    // particle's own turn.
    const CXForm& systemToWorld = instance->getFrameInstanceOrWorld(owner).mLocalToParent;
    gFlarion->setEffectPosition(
        handle, *particleField<CVector>(particle, owner->mAttribOffset[eParticleAttribPosition]) * systemToWorld);
    CMatrix systemRotation;
    systemToWorld.extractDirMatrix_L2P(&systemRotation);
    CMatrix turn;
    turn.genMatrix(*particleField<CEulerAngles>(particle, owner->mAttribOffset[eParticleAttribOrientation]));
    CMatrix orientation;
    matrixConcatonate(&orientation, systemRotation, turn);
    gFlarion->setEffectOrientation(handle, orientation);
}
