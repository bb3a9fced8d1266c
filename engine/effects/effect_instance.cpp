// Effect instances: data slots, instance memory, frame instances and code inputs (see
// effect_instance.h).
#include "engine/effects/effect_instance.h"

#include "engine/effects/color_variables.h"
#include "engine/effects/effect.h"
#include "engine/effects/flarion_module.h"
#include "engine/effects/float_variables.h"
#include "engine/effects/orient_variables.h"
#include "engine/effects/ref_frames.h"
#include "engine/effects/vector_variables.h"
#include "engine/runtime/diagnostics/fatal.h"
#include "engine/runtime/memory/heap.h"

// Holds the state of one running effect and answers what its modules and variables ask of it.
// Construction leaves it without an effect, and the lookups then fall back to defaults. The memory
// calls all choose their heap by mUseEffectHeap, and the code-input getters and the setter all go
// through findSlot. Destruction lets the modules clean up before the code inputs and frame
// instances go.
CEffectInstance::CEffectInstance() {
    reset();
}

CEffectInstance::~CEffectInstance() {
    if (mEffect) {
        // Modules go first, while the effect pointer, code inputs and frame instances they may
        // reach through this instance are still in place.
        for (int i = 0; i < mEffect->mModuleCount; ++i) {
            mEffect->mModules[i]->killInstance(this);
        }
    }
    freeInstanceMemory(mCodeInputs);
    mCodeInputs = nullptr;
    mFrameInstances.reset();
}

void CEffectInstance::reset() {
    mEffect = nullptr;
    // The slots are only forgotten, so module data still held here must be freed before a reset.
    for (void*& slot : mModuleData) {
        slot = nullptr;
    }
    mPosition = CVector(0.0f, 0.0f, 0.0f);
    mOrientation = kMatrixIdentity;
    mAge = 0.0f;
    mFrameInstances.reset();
    mUseEffectHeap = true;
    mCodeInputs = nullptr;
}

// The effect heap comes with the effects manager; until then it has no room.
void* CEffectInstance::allocInstanceMemory(int bytes) {
    // Callers must be ready for null here, whereas the main heap path stops the program instead.
    if (mUseEffectHeap) {
        return nullptr;
    }
    void* memory = ourMalloc(bytes);
    if (!memory) {
        GTFO("CEffectInstance::allocInstanceMemory - Out of memory trying to allocate %d bytes", bytes);
    }
    return memory;
}

void CEffectInstance::freeInstanceMemory(void* memory) {
    // The flag is read now, not remembered per block, so it must not change while a block from the
    // main heap is held.
    if (memory && !mUseEffectHeap) {
        ourFree(memory);
    }
}

void* CEffectInstance::reallocInstanceMemory(void* memory, int, int newBytes) {
    if (mUseEffectHeap) {
        return nullptr;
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
    // The module names a shared frame of the effect, and its index picks this instance's own copy.
    return module->mFrame ? mFrameInstances.getFrameInstance(module->mFrame->getFrameIndex()) : nullptr;
}

SCodeInputSlot* CEffectInstance::findSlot(const CFlarionVariable* variable) const {
    if (!mCodeInputs || !mEffect) {
        return nullptr;
    }
    // An effect that is not yet cached has a count of -1, so the loop runs zero times and the
    // result is null.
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
    // Colours sit in the same union storage as mValue, so only the colour overloads may touch
    // mARGB.
    return slot ? slot->mARGB : 0xFFFFFFFFu;
}

void CEffectInstance::setCodeInputValue(const CColorCodeInput* variable, unsigned argb) {
    if (SCodeInputSlot* slot = findSlot(variable)) {
        slot->mARGB = argb;
    }
}
