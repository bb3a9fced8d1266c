// One running copy of an effect. Here are the parts that modules, variables and reference
// frames reach: the per-module data slots and the memory they come from, the frame instances
// and the code-input values. States, attachment and drawing come with the effects manager.
#pragma once

#include "engine/effects/frame_instances.h"
#include "engine/math/matrix.h"
#include "engine/math/vector.h"

#include <cstdint>

class CEffect;
class CFlarionModule;
class CFlarionVariable;
class CFloatCodeInput;
class CVectorCodeInput;
class COrientCodeInput;
class CColorCodeInput;

// One code-input variable of the effect and the instance's value for it.
struct SCodeInputSlot {
    const CFlarionVariable* mVariable;
    union {
        float mValue[3]; // a float input uses [0]; a vector x, y, z; an orientation p, h, b
        uint32_t mARGB;  // a colour input
    };
};

class CEffectInstance {
  public:
    static constexpr int kMaxModules = 96;

    CEffectInstance();
    // Lets every module of the effect free its data, frees the code-input block and the frame
    // instances.
    ~CEffectInstance();
    CEffectInstance(const CEffectInstance&) = delete;
    CEffectInstance& operator=(const CEffectInstance&) = delete;

    // Start values: no effect, empty slots, at the origin unturned, age 0, no frame instances,
    // memory from the effect heap, no code inputs. Frees the frame instances and nothing else.
    void reset();

    // Instance memory: from the effect heap (null when none fits), or from the main heap, where
    // running out is the fatal stop "CEffectInstance::allocInstanceMemory - Out of memory
    // trying to allocate %d bytes".
    void* allocInstanceMemory(int bytes);
    void freeInstanceMemory(void* memory);
    // A block of newBytes holding the first min(oldBytes, newBytes) bytes of `memory`; from the
    // effect heap null when none fits (`memory` stays valid), from the main heap running out is
    // the fatal stop "CEffectInstance::reallocInstanceMemory - Out of memory trying to
    // reallocate %d bytes".
    void* reallocInstanceMemory(void* memory, int oldBytes, int newBytes);
    // Module data and frame instances; the code-input block is not counted.
    int getInstanceMemoryUsed();

    // The frame instance of the module's reference frame; null when the module has none.
    SQfxFrameInstance* getFrameInstance(const CFlarionModule* module);

    // Slot values, found by variable identity; without a slot 0.0, the zero vector, zero angles
    // or 0xFFFFFFFF.
    float getCodeInputValue(const CFloatCodeInput* variable) const;
    CVector getCodeInputValue(const CVectorCodeInput* variable) const;
    CEulerAngles getCodeInputValue(const COrientCodeInput* variable) const;
    uint32_t getCodeInputValue(const CColorCodeInput* variable) const;
    // Nothing when the variable has no slot.
    void setCodeInputValue(const CColorCodeInput* variable, unsigned argb);

    CEffect* mEffect;
    void* mModuleData[kMaxModules]; // by module index; each module's own record
    CVector mPosition;              // world
    CMatrix mOrientation;           // world
    float mAge;                     // seconds
    SQfxFrameInstanceArray mFrameInstances;
    bool mUseEffectHeap;
    SCodeInputSlot* mCodeInputs; // one per code-input variable of the effect; null for none

  private:
    SCodeInputSlot* findSlot(const CFlarionVariable* variable) const;
};
