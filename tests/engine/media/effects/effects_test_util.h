// Shared helpers of the effects tests: a fixed engine generator seed with the gaussian spare
// emptied (both put back afterwards), the count of generator steps a call made, and loading
// an object's binary form from written bytes.
#pragma once

#include "engine/files/stream/stream_memory.h"
#include "engine/ground/math/random.h"
#include "engine/media/effects/effect_random.h"

#include <string>

class CEffectsRandomGuard {
  public:
    explicit CEffectsRandomGuard(unsigned seed = 12345u) : mSeed(gRandomNumber), mSpare(saveLast) {
        gRandomNumber = seed;
        saveLast = kGaussianSpareEmpty;
    }
    ~CEffectsRandomGuard() {
        gRandomNumber = mSeed;
        saveLast = mSpare;
    }
    CEffectsRandomGuard(const CEffectsRandomGuard&) = delete;
    CEffectsRandomGuard& operator=(const CEffectsRandomGuard&) = delete;

  private:
    unsigned mSeed;
    float mSpare;
};

inline unsigned nextSeed(unsigned seed) {
    return (seed * 1103515245u + 12345u) & 0x7FFFFFFFu;
}

// Generator steps taken from `before` to the present seed; -1 beyond 1000.
inline int drawsSince(unsigned before) {
    unsigned s = before;
    for (int n = 0; n <= 1000; ++n) {
        if (s == gRandomNumber) {
            return n;
        }
        s = nextSeed(s);
    }
    return -1;
}

// Runs the object's loadBinary over the bytes; the bytes it left unread in *left.
template <class T> bool loadFromBytes(T& object, const std::string& bytes, int* left = nullptr) {
    CInStreamMemory in(bytes.data(), int(bytes.size()));
    const bool complete = object.loadBinary(in);
    if (left) {
        *left = int(bytes.size()) - in.tell();
    }
    return complete;
}

#include "engine/media/effects/effect.h"
#include "engine/media/effects/effect_instance.h"

#include <vector>

// Reads the effect's own module-base block alone (CEffect::loadBinary reads a whole file).
inline bool loadEffectBlock(CEffect& effect, const std::string& bytes, int* left = nullptr) {
    CInStreamMemory in(bytes.data(), int(bytes.size()));
    const bool complete = effect.CFlarionModule::loadBinary(in);
    if (left) {
        *left = int(bytes.size()) - in.tell();
    }
    return complete;
}

// An instance of the effect whose memory comes from the main heap (the effect heap comes with
// the manager), holding the given code-input slots in instance memory as the set-up does.
inline void setUpCodeInputs(CEffect& effect, CEffectInstance& instance, const std::vector<SCodeInputSlot>& slots) {
    instance.mEffect = &effect;
    instance.mUseEffectHeap = false;
    effect.mCodeInputCount = int(slots.size());
    if (slots.empty()) {
        instance.mCodeInputs = nullptr;
        return;
    }
    instance.mCodeInputs =
        static_cast<SCodeInputSlot*>(instance.allocInstanceMemory(int(slots.size() * sizeof(SCodeInputSlot))));
    for (size_t i = 0; i < slots.size(); ++i) {
        instance.mCodeInputs[i] = slots[i];
    }
}

inline SCodeInputSlot codeInputSlot(const CFlarionVariable* variable, float a, float b = 0.0f, float c = 0.0f) {
    SCodeInputSlot slot;
    slot.mVariable = variable;
    slot.mValue[0] = a;
    slot.mValue[1] = b;
    slot.mValue[2] = c;
    return slot;
}

inline SCodeInputSlot colourInputSlot(const CFlarionVariable* variable, uint32_t argb) {
    SCodeInputSlot slot;
    slot.mVariable = variable;
    slot.mARGB = argb;
    return slot;
}
