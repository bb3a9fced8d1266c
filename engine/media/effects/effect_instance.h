// One running copy of an effect: where it is, how old, in which state, what it follows, the
// per-module data its modules keep for it, its frame instances and its code-input values.
// Instances live in the effects manager's pool and are named by handles (flarion.h); their
// memory comes from the effect heap or, when the starter asked, from the main heap.
#pragma once

#include "engine/ground/math/bbox.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/media/effects/frame_instances.h"

#include <cstdint>

class CDeformableModelInstance;
class CDisplayList;
class CDisplayListNode;
class CEffect;
class CFlarionModule;
class CFlarionVariable;
class CFloatCodeInput;
class CVectorCodeInput;
class COrientCodeInput;
class CColorCodeInput;

enum EEffectInstanceState : int32_t {
    eEffectInactive = 0,    // dead: freed by the manager's next process
    eEffectReleased = 1,    // emits nothing more; dies when its particle systems are empty
    eEffectActive = 2,      // running
    eEffectHibernating = 3, // endless and out of view: neither processed nor drawn
};

enum EEffectAttachType : int32_t {
    eAttachNone = 0,
    eAttachPointers = 1, // a followed position and orientation
    eAttachModel = 3,    // a tag or bone of an animated model placed by the two pointers
};

// One code-input variable of the effect and the instance's value for it.
struct SCodeInputSlot {
    const CFlarionVariable* mVariable;
    union {
        float mValue[3]; // a float input uses [0]; a vector x, y, z; an orientation p, h, b
        uint32_t mARGB;  // a colour input
    };
};

typedef void (*EffectChainCallback)(CDisplayList& list, CDisplayListNode* node, void* data);

class CEffectInstance {
  public:
    static constexpr int kMaxModules = 96;
    static constexpr int kAttachTagSize = 24; // 23 characters and the terminator

    CEffectInstance();
    // Serial 0 (every handle to it goes stale), the particles of every particle system removed
    // (their death work runs), every module's data freed, then the code-input block and the
    // frame instances.
    ~CEffectInstance();
    CEffectInstance(const CEffectInstance&) = delete;
    CEffectInstance& operator=(const CEffectInstance&) = delete;

    // Start values: no serial, group 0, no effect, empty slots, at the origin unturned, age and
    // duration 0, inactive, no frame instances, not attached, empty bounds, no chain callback,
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
    // The same, the world's for a module without a frame: such a module works in the world.
    const SQfxFrameInstance& getFrameInstanceOrWorld(const CFlarionModule* module);

    // Slot values, found by variable identity; without a slot 0.0, the zero vector, zero angles
    // or 0xFFFFFFFF.
    float getCodeInputValue(const CFloatCodeInput* variable) const;
    CVector getCodeInputValue(const CVectorCodeInput* variable) const;
    CEulerAngles getCodeInputValue(const COrientCodeInput* variable) const;
    uint32_t getCodeInputValue(const CColorCodeInput* variable) const;
    // Nothing when the variable has no slot.
    void setCodeInputValue(const CColorCodeInput* variable, unsigned argb);

    uint32_t mSerial; // the handle serial; 0 while the slot holds no live instance
    int32_t mGroup;   // process group
    CEffect* mEffect;
    void* mModuleData[kMaxModules]; // by module index; each module's own record
    CVector mPosition;              // world
    CMatrix mOrientation;           // world
    float mAge;                     // seconds; advances only while processed
    float mDuration;                // seconds to the release; 0 or less: never
    EEffectInstanceState mState;
    SQfxFrameInstanceArray mFrameInstances;
    EEffectAttachType mAttachType;
    const CDeformableModelInstance* mAttachModel; // eAttachModel
    const CVector* mAttachPosition;               // followed position, or the model's world position
    const CMatrix* mAttachOrientation;            // followed orientation, or the model's world orientation
    int32_t mAttachBone;                          // -1: by tag
    char mAttachTag[kAttachTagSize];
    CBoundingBox3D mBounds; // the module boxes met in the last drawing pass
    EffectChainCallback mChainCallback;
    void* mChainData;
    bool mUseEffectHeap;
    SCodeInputSlot* mCodeInputs; // one per code-input variable of the effect; null for none

  private:
    SCodeInputSlot* findSlot(const CFlarionVariable* variable) const;
};
