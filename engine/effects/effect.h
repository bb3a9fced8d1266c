// CEffect: one effect definition, shared by every running instance of it: its variables, its
// reference frames and its modules, the effect itself being the root module of the tree. Here
// are the parts the variables, frames and modules resolve through: the variable factory and
// references, the module list and the check of the module tree. Loading whole effect files,
// caching and running instances come with the effects manager.
#pragma once

#include "engine/effects/effect_variable.h"
#include "engine/effects/flarion_module.h"
#include "engine/effects/ref_frames.h"
#include "engine/files/strings/kvarray.h"

class CFloatBase;
class CVectorBase;
class COrientBase;
class CColorBase;

class CEffect : public CFlarionModule {
  public:
    static constexpr int kMaxModules = 96;

    CEffect();
    // Deletes the variables, any module that no child list names (a refused tree) and the
    // frames; the module base then deletes the module tree.
    ~CEffect() override;

    EFlarionModuleType getType() const override; // eFlarionModule_Effect
    // The effect object, every module, every variable and the frames.
    int getMemorySizeInBytes() const override;

    // The variable of a type id, owned by this effect (the caller appends it to mVariables).
    // An id that creates nothing is the fatal stop "FLARION - Out of memory".
    CFlarionVariable* createNewVariable(EFlarionVariableType type);
    // Reads one variable reference into *slot: 0 to V − 1 the effect's variables, −2 to −7 the
    // built-in constants; anything else is the fatal stop "Variable with %d index not found in
    // effect". The typed forms also stop when the variable is of another family, since the
    // slot's user would call it as its own. False, *slot unchanged, when the data ended.
    bool readAndAssignVariableBinary(CFlarionVariable** slot, CInStream& stream);
    bool readAndAssignVariableBinary(CFloatBase** slot, CInStream& stream);
    bool readAndAssignVariableBinary(CVectorBase** slot, CInStream& stream);
    bool readAndAssignVariableBinary(COrientBase** slot, CInStream& stream);
    bool readAndAssignVariableBinary(CColorBase** slot, CInStream& stream);
    // Null outside 0 to mModuleCount − 1.
    CFlarionModule* getModuleFromIndex(int index) const;

    // Once every module body and the effect's own block are read: true when every module is
    // named in exactly one child list under the effect, every child list was taken whole (at
    // most 32 children, each a module of the effect), every region's children are shape
    // modules and every module's region is a region. Otherwise false with the first fault in
    // `message`; the loader refuses the effect.
    bool checkModuleTree(String& message) const;

    DynamicString mEffectName;
    bool mIsCached;
    float mDefaultDuration; // seconds; 0: instances run until released
    float mSortBias;
    int32_t mModuleCount;
    CFlarionModule* mModules[kMaxModules]; // file order; not owned (the tree owns them)
    Array<CFlarionVariable*> mVariables;   // file order; owned
    int32_t mCodeInputCount;               // -1 until cached
    CFlarionRefFrameArray mFrames;         // frame 0 is the effect's own

  private:
    CFlarionVariable* readVariableReference(CInStream& stream, EFlarionVariableType family, bool* complete);
};
