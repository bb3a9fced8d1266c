// Effect instances: start values, teardown, instance memory, frame instances and code inputs
// (see effect_instance.h).
#include "engine/media/effects/effect_instance.h"

#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/heap.h"
#include "engine/media/effects/color_variables.h"
#include "engine/media/effects/effect.h"
#include "engine/media/effects/flarion.h"
#include "engine/media/effects/flarion_module.h"
#include "engine/media/effects/float_variables.h"
#include "engine/media/effects/orient_variables.h"
#include "engine/media/effects/particle_system.h"
#include "engine/media/effects/ref_frames.h"
#include "engine/media/effects/vector_variables.h"

#include <cstring>

// Keeps what one running effect owns and gives it back at the end. mUseEffectHeap picks the heap
// for instance memory, and mEffect leads to the modules and to the number of code-input slots.
// reset gives the start values, CEffect::setupEffectInstance then lets the modules set themselves
// up and adds frame instances and slots, and the destructor releases them. The getters in between
// give modules their reference frame's instance and the slot values.
CEffectInstance::CEffectInstance() {
    reset();
}

// Two passes over the modules, so that no module's data is gone while another's particles are
// still being removed. The frame instances outlive both passes. With no effect set, only the
// code-input block and the frame instances are released.
CEffectInstance::~CEffectInstance() {
    mSerial = 0;
    if (mEffect) {
        for (int i = 0; i < mEffect->mModuleCount; ++i) {
            if (mEffect->mModules[i]->getType() == eFlarionModule_ParticleSystem) {
                static_cast<CParticleSystem*>(mEffect->mModules[i])->removeAllParticles(this);
            }
        }
        for (int i = 0; i < mEffect->mModuleCount; ++i) {
            mEffect->mModules[i]->killInstance(this);
        }
    }
    freeInstanceMemory(mCodeInputs);
    mCodeInputs = nullptr;
    mFrameInstances.reset();
}

// Module slots and mCodeInputs become null without being freed, so the instance must hold neither
// when this is called.
void CEffectInstance::reset() {
    mSerial = 0;
    mGroup = 0;
    mEffect = nullptr;
    for (void*& slot : mModuleData) {
        slot = nullptr;
    }
    mPosition = CVector(0.0f, 0.0f, 0.0f);
    mOrientation = kMatrixIdentity;
    mAge = 0.0f;
    mDuration = 0.0f;
    mState = eEffectInactive;
    mFrameInstances.reset();
    mAttachType = eAttachNone;
    mAttachModel = nullptr;
    mAttachPosition = nullptr;
    mAttachOrientation = nullptr;
    mAttachBone = -1;
    mAttachTag[0] = '\0';
    mBounds.empty();
    mChainCallback = nullptr;
    mChainData = nullptr;
    // A starter that wants the main heap must change this before the first allocation, because
    // later frees go by the flag.
    mUseEffectHeap = true;
    mCodeInputs = nullptr;
}

void* CEffectInstance::allocInstanceMemory(int bytes) {
    if (mUseEffectHeap) {
        return reinterpret_cast<void*>(gFlarionHeap.allocMemory(bytes));
    }
    void* memory = ourMalloc(bytes);
    if (!memory) {
        GTFO("CEffectInstance::allocInstanceMemory - Out of memory trying to allocate %d bytes", bytes);
    }
    return memory;
}

// The flag, not the block, decides which heap takes the memory back, so it must have the same
// value as when the block was allocated.
void CEffectInstance::freeInstanceMemory(void* memory) {
    if (!memory) {
        return;
    }
    if (mUseEffectHeap) {
        gFlarionHeap.freeMemory(reinterpret_cast<uintptr_t>(memory));
    } else {
        ourFree(memory);
    }
}

void* CEffectInstance::reallocInstanceMemory(void* memory, int oldBytes, int newBytes) {
    if (mUseEffectHeap) {
        // Old and new block exist side by side during the copy: growing 100 bytes to 160 needs 160
        // free bytes while the 100 are still held. With a null memory this is a plain allocation.
        void* moved = allocInstanceMemory(newBytes);
        if (!moved) {
            return nullptr;
        }
        if (memory) {
            std::memcpy(moved, memory, size_t(oldBytes < newBytes ? oldBytes : newBytes));
            freeInstanceMemory(memory);
        }
        return moved;
    }
    void* moved = ourRealloc(memory, newBytes);
    if (!moved) {
        GTFO("CEffectInstance::reallocInstanceMemory - Out of memory trying to reallocate %d bytes", newBytes);
    }
    return moved;
}

int CEffectInstance::getInstanceMemoryUsed() {
    int bytes = mFrameInstances.getInstanceMemoryUsed();
    if (mEffect) {
        for (int i = 0; i < mEffect->mModuleCount; ++i) {
            bytes += mEffect->mModules[i]->getInstanceMemoryUsed(this);
        }
    }
    return bytes;
}

SQfxFrameInstance* CEffectInstance::getFrameInstance(const CFlarionModule* module) {
    return module->mFrame ? mFrameInstances.getFrameInstance(module->mFrame->getFrameIndex()) : nullptr;
}

const SQfxFrameInstance& CEffectInstance::getFrameInstanceOrWorld(const CFlarionModule* module) {
    const SQfxFrameInstance* fi = getFrameInstance(module);
    return fi ? *fi : *gQfxWorldFrameInstance;
}

// The slot array carries no length; mCodeInputCount, which also sized it in setupEffectInstance,
// bounds the search.
SCodeInputSlot* CEffectInstance::findSlot(const CFlarionVariable* variable) const {
    if (!mCodeInputs || !mEffect) {
        return nullptr;
    }
    for (int i = 0; i < mEffect->mCodeInputCount; ++i) {
        if (mCodeInputs[i].mVariable == variable) {
            return &mCodeInputs[i];
        }
    }
    return nullptr;
}

float CEffectInstance::getCodeInputValue(const CFloatCodeInput* variable) const {
    SCodeInputSlot* slot = findSlot(variable);
    return slot ? slot->mValue[0] : 0.0f;
}

CVector CEffectInstance::getCodeInputValue(const CVectorCodeInput* variable) const {
    SCodeInputSlot* slot = findSlot(variable);
    return slot ? CVector(slot->mValue[0], slot->mValue[1], slot->mValue[2]) : kZeroVector;
}

CEulerAngles CEffectInstance::getCodeInputValue(const COrientCodeInput* variable) const {
    SCodeInputSlot* slot = findSlot(variable);
    return slot ? CEulerAngles(slot->mValue[0], slot->mValue[1], slot->mValue[2]) : kZeroEulerAngles;
}

uint32_t CEffectInstance::getCodeInputValue(const CColorCodeInput* variable) const {
    SCodeInputSlot* slot = findSlot(variable);
    // Without a slot the colour is opaque white.
    return slot ? slot->mARGB : 0xFFFFFFFFu;
}

void CEffectInstance::setCodeInputValue(const CColorCodeInput* variable, unsigned argb) {
    if (SCodeInputSlot* slot = findSlot(variable)) {
        slot->mARGB = argb;
    }
}
