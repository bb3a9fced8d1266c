// Animation variable values of one user (a model instance or a blend channel): a value the
// context does not hold comes from its parent, and finally from the definition's default.
#pragma once

struct SAnimationVarDef;

constexpr int kMaxAnimationVarValues = 32;

using SAnimationVarValue = float;

class CAnimationVarContext {
  public:
    void clear(const CAnimationVarContext* parent = nullptr) {
        mParent = parent;
        mCount = 0;
    }

    const SAnimationVarValue& getValue(const SAnimationVarDef* def) const;
    // (value - min) / (max - min); 0 for a definition whose range is empty.
    float getNormalizedValue(const SAnimationVarDef* def) const;
    // Clamps to the definition's range with a warning. A context already holding 32 other
    // definitions refuses the new one with a warning.
    void set(const SAnimationVarDef* def, const SAnimationVarValue& value);

    struct SEntry {
        const SAnimationVarDef* mDef;
        SAnimationVarValue mValue;
    };

    const CAnimationVarContext* mParent = nullptr;
    int mCount = 0;
    SEntry mEntries[kMaxAnimationVarValues];
};
