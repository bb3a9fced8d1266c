// CEffect: one effect definition, shared by every running instance of it: its variables, its
// reference frames and its modules, the effect itself being the root module of the tree. It
// loads the effect binary (".qfb" files and "_qfx" package chunks, layout below) with its two
// factories and its variable references, prepares itself for use (render groups, module
// caching, code inputs), and runs its instances: their set-up, their step each frame, their
// attachment, and their node in the display list with the renderers sorted per group.
#pragma once

#include "engine/ground/strings/kvarray.h"
#include "engine/media/effects/effect_variable.h"
#include "engine/media/effects/flarion_module.h"
#include "engine/media/effects/ref_frames.h"

class CFloatBase;
class CVectorBase;
class COrientBase;
class CColorBase;
class CDisplayList;
class CEffectInstance;

constexpr int32_t kCurrentFlarionBinaryVersion = 5;

// One render group: renderer module indices of one render key, in module order.
struct SRenderGroup {
    static constexpr int kMaxModules = 16;
    int32_t mModules[kMaxModules];
    int32_t mCount; // -1: this group and those after it are not in use
};

class CEffect : public CFlarionModule {
  public:
    static constexpr int kMaxModules = 96;
    static constexpr int kMaxRenderGroups = 16;

    CEffect();
    // Deletes the variables, any module that no child list names (a refused tree) and the
    // frames; the module base then deletes the module tree.
    ~CEffect() override;

    EFlarionModuleType getType() const override; // eFlarionModule_Effect
    // Render groups, the top-level modules' cache (each caches its own children), the count of
    // code inputs; then cached.
    void cache() override;
    // The effect object, every module, every variable and the frames.
    int getMemorySizeInBytes() const override;
    // Reads a whole effect binary; see loadBinary(stream, error).
    bool loadBinary(CInStream& stream) override;
    // Reads a whole effect binary. A version other than 5, more than 96 modules or a module type
    // the factory cannot create are fatal stops, as are the faults the bodies stop on. False
    // with the reason in `error` when the data ended early or the module tree is refused
    // (checkModuleTree); the effect must then not be used.
    bool loadBinary(CInStream& stream, String& error);
    // The frames, every module and every variable drop their references to the variable.
    void removeVariablePointer(CFlarionVariable* variable) override;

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
    // The module of a type id, this effect its owner; null for ids that create nothing here.
    CFlarionModule* createNewModule(EFlarionModuleType type);
    // A new module of the same type with the given one's members; null for the types that
    // cannot be duplicated (0, 15, 22, 25 to 29) or are not created here. The duplicate owns
    // nothing of the original: it gets its own copy of the shape and no children (sharing
    // either would delete them twice).
    CFlarionModule* createNewDuplicateModule(const CFlarionModule* module);
    // Null outside 0 to mModuleCount − 1.
    CFlarionModule* getModuleFromIndex(int index) const;
    // The first variable of that name, case ignored; null when none.
    CFlarionVariable* getVariableFromName(const char* name) const;
    // Builds mRenderGroups from the renderer modules (flag 0x10): grouped by render key in
    // ascending order, module order within a key, at most 16 groups of 16.
    void calculateRenderOrder();

    // ---- Instances (effect_process.cpp) ----
    // Every module's set-up, the frame instances, the code-input block; false when something
    // did not fit (the manager then kills the half-built instance).
    bool setupEffectInstance(CEffectInstance* instance);
    // One step: age, release and death, attachment, frames, the module tree.
    void process(float dt, CEffectInstance* instance) override;
    // Copies what the instance follows into its position and orientation.
    void processAttachment(CEffectInstance* instance);
    // Wakes or puts to sleep, culls and sorts the renderers, and adds one node for the instance.
    void addToDisplayList(CDisplayList& list, CEffectInstance* instance);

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
    SRenderGroup mRenderGroups[kMaxRenderGroups];

  private:
    CFlarionVariable* readVariableReference(CInStream& stream, EFlarionVariableType family, bool* complete);
};

// The display-list callback of an effect's node: draws the node's renderers group by group,
// farthest first, each whose module and parent module are enabled.
struct SDisplayListCallbackInfo;
void effectRenderCallback(SDisplayListCallbackInfo* info);

// The effect binary (little-endian words):
//   i32 version (5), the asset build's dependency list, f32 default duration, f32 sort bias,
//   i32 variable count V, V variable type ids, V variable bodies, the frames block,
//   i32 module count M (at most 96), M module type ids, M module bodies (each the module-base
//   block, then the class's fields), and last the effect's own module-base block, whose child
//   list names the top-level modules.
// A variable reference is one i32: 0 to V − 1 the effect's variables, −2 to −7 the built-in
// constants (kFlarionConstantVar entry −2 − value).
