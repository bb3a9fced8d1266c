// CFlarionModule: the base of every effect module (particle systems, emitters, behaviours,
// renderers, shapes, regions, the sound) and of the effect itself, which is the root of its
// module tree. A module works in a reference frame, may carry a shape and a region, and owns
// up to 32 children; processing, drawing and caching walk the tree depth-first in child order.
// A definition is shared by every running instance of its effect: what changes per instance
// lives in the instance's data slot for the module (mModuleData[mIndex]).
#pragma once

#include "engine/ground/strings/kstring.h"

#include <cstdint>

class CBoundingBox3D;
class CEffect;
class CEffectInstance;
class CFlarionRefFrame;
class CFlarionShape;
class CFlarionVariable;
class CInStream;
struct SDisplayListCallbackInfo;

// Module type ids as effect files store them.
enum EFlarionModuleType : int32_t {
    eFlarionModule_None = -1, // the base class
    eFlarionModule_Effect = 0,
    eFlarionModule_ParticleSystem = 1,
    eFlarionModule_Emitter = 2,
    eFlarionModule_InitialVelocity = 3,
    eFlarionModule_InitialSize = 4,
    eFlarionModule_InitialOrientation = 5,
    eFlarionModule_InitialRotationRate = 6,
    eFlarionModule_InitialColor = 7,
    eFlarionModule_Lifetime = 8,
    eFlarionModule_Acceleration = 9,
    eFlarionModule_Drag = 10,
    eFlarionModule_Attraction = 11,
    eFlarionModule_SizeMultiplier = 12,
    eFlarionModule_Color = 13,
    eFlarionModule_AnimatedTexture = 14,
    eFlarionModule_OrientWithVelocity = 15,
    eFlarionModule_QuadRenderer = 16,
    eFlarionModule_StripRenderer = 17,
    eFlarionModule_MetaEffect = 18,
    eFlarionModule_CollisionPlane = 19,
    eFlarionModule_ModelRenderer = 20,
    eFlarionModule_DeformableModelRenderer = 21,
    eFlarionModule_SoundEffect = 22,
    eFlarionModule_Collision = 23,
    eFlarionModule_SkeletalEmitter = 24,
    eFlarionModule_Region = 25,
    eFlarionModule_SphereShape = 26,
    eFlarionModule_BoxShape = 27,
    eFlarionModule_CylinderShape = 28,
    eFlarionModule_ConeShape = 29,
};

// Module flag bits. Only the renderer bit is tested (render grouping); the others mark classes.
constexpr uint32_t kFlarionModuleFlag_Renderer = 0x10;
constexpr uint32_t kFlarionModuleFlag_Container = 0x02; // effect, particle system, region, shapes
constexpr uint32_t kFlarionModuleFlag_Emitter = 0x07;

class CFlarionModule {
  public:
    static constexpr int kMaxChildren = 32;

    CFlarionModule();
    // Deletes the children in child order, then the shape.
    virtual ~CFlarionModule();
    CFlarionModule(const CFlarionModule&) = delete;
    CFlarionModule& operator=(const CFlarionModule&) = delete;

    virtual EFlarionModuleType getType() const; // eFlarionModule_None in the base
    // Every child, enabled or not.
    virtual void cache();
    // Every child, when this module is enabled.
    virtual void process(float dt, CEffectInstance* instance);
    virtual void render(SDisplayListCallbackInfo* info, CEffectInstance* instance);
    // The base gives the empty box (min 1e37, max −1e37).
    virtual void calculateBoundingBox(CBoundingBox3D& box, CEffectInstance* instance);
    virtual uint32_t getDisplayListFlags(); // 0
    // The base empties the instance's slot for this module; a class that keeps state per
    // instance allocates its record there with allocInstanceMemory and returns false when
    // that fails.
    virtual bool setupInstance(CEffectInstance* instance);
    // Frees the slot's record, if any, and empties the slot.
    virtual void killInstance(CEffectInstance* instance);
    virtual int getInstanceMemoryUsed(CEffectInstance* instance); // 0
    // The object's size, plus its shape's where a class carries one.
    virtual int getMemorySizeInBytes() const = 0;
    // Reads the module-base block (below); classes read their own fields after it. Data that
    // ends inside the block leaves the missing fields' members as they were; false only when it
    // ends inside the shape's body or the child indices. A child list that cannot be taken as
    // written is noted below for the effect's checkModuleTree.
    virtual bool loadBinary(CInStream& stream);
    // Every variable pointer equal to `variable` becomes the built-in constant of its kind.
    virtual void removeVariablePointer(CFlarionVariable* variable);
    // Takes the members of `other`, a module of the same class, for CEffect's duplicate: the
    // shared references as they are, a copy of the shape, no parent and no children (the
    // duplicate owns nothing of the original). Classes with fields of their own add them.
    virtual void copyFrom(const CFlarionModule& other);

    DynamicString mName;
    uint32_t mModuleFlags;
    CFlarionRefFrame* mFrame; // null: no frame
    CFlarionShape* mShape;    // owned; null: none
    CFlarionModule* mRegion;  // a region module, not owned; null: none
    int32_t mIndex;           // in the effect's module list and the instances' data slots; -1 until loaded
    bool mEnabled;            // a disabled module's subtree is neither processed nor drawn
    int32_t mRenderKey;       // renderers sort by it
    CEffect* mEffect;
    CFlarionModule* mParent; // the module whose child list names this one
    int32_t mChildCount;
    CFlarionModule* mChildren[kMaxChildren]; // owned, in file order

    // The first thing loadBinary could not take of the child list as written; the effect's
    // checkModuleTree reports it. The list keeps only the children it could take, so that the
    // modules always form trees: no module in two lists, no loop of lists.
    enum EChildListFault : int32_t {
        eChildList_Whole = 0,
        eChildList_TooMany = 1,       // the value is the count read
        eChildList_NoSuchModule = 2,  // the value is the index read
        eChildList_AlreadyListed = 3, // the value is the index of a module another list has
        eChildList_Loop = 4,          // the value is the index of this module or one that holds it
    };
    int32_t mChildListFault;
    int32_t mChildListFaultValue;

  private:
    bool loadChildList(CInStream& stream);
    void noteChildListFault(int32_t fault, int32_t value);
};

// The module-base block, at the head of every module body (little-endian i32 words):
//   frame index     -3 no frame; otherwise by the effect's frame array (null when it names none)
//   shape type      -1 no shape; otherwise the shape is created and its body follows at once
//   region index    -1 no region; otherwise a module index (null when out of range)
//   enabled         non-zero: enabled
//   render key
//   child count C   at most 32
//   C child indices each child's parent becomes this module
// Where the data ends inside the block a missing frame index counts as -3, a missing shape
// type or region index as none, and a missing flag, key or count leaves the member as it was.
