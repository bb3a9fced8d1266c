// The effect definition: ownership, the two factories, duplicates, variable references and
// lookups (see effect.h).
#include "engine/media/effects/effect.h"

#include "engine/files/stream/little_endian_read.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/media/effects/constant_variables.h"
#include "engine/media/effects/emitters.h"
#include "engine/media/effects/meta_effect.h"
#include "engine/media/effects/model_renderers.h"
#include "engine/media/effects/particle_behaviours.h"
#include "engine/media/effects/particle_collisions.h"
#include "engine/media/effects/particle_renderers.h"
#include "engine/media/effects/shape_modules.h"
#include "engine/media/effects/sound_effect_module.h"

// Creates, links, looks up and deletes the variables and modules of one effect. The loader calls
// the two factories with type ids and keeps the results in mVariables and mModules; the bodies
// read afterwards turn stored indices into pointers through readAndAssignVariableBinary, so the
// variable list has to be filled first. Variables are owned through their list, modules through
// the module tree, with mModules as a flat index into it. The effect is the root of that tree,
// which is why its own mEffect points to itself.
CEffect::CEffect()
    : mIsCached(false), mDefaultDuration(0.0f), mSortBias(0.0f), mModuleCount(0), mCodeInputCount(-1), mFrames(this) {
    mModuleFlags = kFlarionModuleFlag_Container;
    mEffect = this;
    for (CFlarionModule*& module : mModules) {
        module = nullptr;
    }
}

// The members and then the module base, with the tree below the effect, are destroyed after this
// body. Module destructors therefore run when the variables are already gone and must not touch
// them.
CEffect::~CEffect() {
    for (int i = 0; i < mVariables.mCount; ++i) {
        delete mVariables[i];
    }
    // The pointers in the list dangle from here on, so it is emptied before the module destructors
    // run.
    mVariables.n(0);
    // The tree owns the modules. Only in a refused effect does a module sit in no child list
    // (child lists never form loops, see CFlarionModule::loadBinary): it and what it holds are
    // deleted here so that refusing a file leaks nothing.
    // Careful: deleting one deletes what it holds, so all are found before any goes.
    CFlarionModule* unlisted[kMaxModules];
    int count = 0;
    for (int i = 0; i < mModuleCount; ++i) {
        // A module with a parent is left to that parent. If module 3 holds module 5 and nothing
        // holds 3, only 3 is collected, and deleting it takes 5 along.
        if (mModules[i] && !mModules[i]->mParent) {
            unlisted[count++] = mModules[i];
        }
    }
    for (int i = 0; i < count; ++i) {
        delete unlisted[i];
    }
}

EFlarionModuleType CEffect::getType() const {
    return eFlarionModule_Effect;
}

// Modules are summed from the flat list, not by walking the tree, so a module's own figure must
// leave out its children or they would count twice. The built-in constants are not in mVariables
// and add nothing.
int CEffect::getMemorySizeInBytes() const {
    int bytes = int(sizeof(*this));
    for (int i = 0; i < mModuleCount; ++i) {
        bytes += mModules[i]->getMemorySizeInBytes();
    }
    for (int i = 0; i < mVariables.mCount; ++i) {
        bytes += mVariables[i]->getMemorySizeInBytes();
    }
    return bytes + mFrames.getMemorySizeInBytes();
}

// Until the caller adds the result to mVariables the destructor cannot find it. mEffect is set
// here, before any body is read, so the variable's loader can already reach the effect.
CFlarionVariable* CEffect::createNewVariable(EFlarionVariableType type) {
    CFlarionVariable* v = nullptr;
    switch (type) {
    case eFlarionVariable_FloatConstant:
        v = new CFloatConstant;
        break;
    case eFlarionVariable_FloatRange:
        v = new CFloatRange;
        break;
    case eFlarionVariable_FloatVariance:
        v = new CFloatVariance;
        break;
    case eFlarionVariable_FloatGaussian:
        v = new CFloatGaussian;
        break;
    case eFlarionVariable_FloatDistribution:
        v = new CFloatDistribution;
        break;
    case eFlarionVariable_FloatDistributionCurve:
        v = new CFloatDistributionCurve;
        break;
    case eFlarionVariable_FloatCodeInput:
        v = new CFloatCodeInput;
        break;
    case eFlarionVariable_FloatConstantCurve:
        v = new CFloatConstantCurve;
        break;
    case eFlarionVariable_FloatRangeCurve:
        v = new CFloatRangeCurve;
        break;
    case eFlarionVariable_FloatVarianceCurve:
        v = new CFloatVarianceCurve;
        break;
    case eFlarionVariable_VectorConstant:
        v = new CVectorConstant;
        break;
    case eFlarionVariable_VectorRange:
        v = new CVectorRange;
        break;
    case eFlarionVariable_VectorBox:
        v = new CVectorBox;
        break;
    case eFlarionVariable_VectorPerturb:
        v = new CVectorPerturb;
        break;
    case eFlarionVariable_VectorSphere:
        v = new CVectorSphere;
        break;
    case eFlarionVariable_VectorCodeInput:
        v = new CVectorCodeInput;
        break;
    case eFlarionVariable_VectorOrientAndLength:
        v = new CVectorOrientAndLength;
        break;
    case eFlarionVariable_VectorLengthByTime:
        v = new CVectorLengthByTime;
        break;
    case eFlarionVariable_VectorByTime:
        v = new CVectorByTime;
        break;
    case eFlarionVariable_OrientConstant:
        v = new COrientConstant;
        break;
    case eFlarionVariable_OrientRandom:
        v = new COrientRandom;
        break;
    case eFlarionVariable_OrientVariance:
        v = new COrientVariance;
        break;
    case eFlarionVariable_OrientByTime:
        v = new COrientByTime;
        break;
    case eFlarionVariable_OrientCodeInput:
        v = new COrientCodeInput;
        break;
    case eFlarionVariable_ColorConstant:
        v = new CColorConstant;
        break;
    case eFlarionVariable_ColorConstantCurve:
        v = new CColorConstantCurve;
        break;
    case eFlarionVariable_ColorCodeInput:
        v = new CColorCodeInput;
        break;
    default:
        break;
    }
    // Reached by ids without a case above, the family bases among them; a plain new reports
    // failure by throwing, not by returning null.
    if (!v) {
        GTFO("FLARION - Out of memory");
    }
    v->mEffect = this;
    return v;
}

namespace {

// Supplies the wording for the family mismatch stop in readVariableReference. Colour is the
// default, so a further family needs its own case or it would be reported as a colour.
const char* familyName(EFlarionVariableType family) {
    switch (family) {
    case eFlarionVariable_FloatBase:
        return "a float";
    case eFlarionVariable_VectorBase:
        return "a vector";
    case eFlarionVariable_OrientBase:
        return "an orientation";
    default:
        return "a colour";
    }
}

} // namespace

// Common part of the five readers below. With three variables, 0 to 2 pick the effect's own, -2
// picks constant entry 0 and -7 entry 5, while -1, 3 and -8 stop. An early end is reported through
// *complete, which the caller must test before using the returned pointer.
CFlarionVariable* CEffect::readVariableReference(CInStream& stream, EFlarionVariableType family, bool* complete) {
    int32_t index = 0;
    *complete = readLittleEndianInt(stream, &index);
    if (!*complete) {
        return nullptr;
    }
    CFlarionVariable* v = nullptr;
    if (index >= 0 && index < mVariables.mCount) {
        v = mVariables[index];
    } else if (index <= -2 && index > -2 - kFlarionConstantCount) {
        v = kFlarionConstantVar[-2 - index];
    } else {
        GTFO("Variable with %d index not found in effect", index);
    }
    // The typed readers cast the result without a run-time check, so the family has to be proved
    // here, for built-in constants as well. The untyped reader passes eFlarionVariable_None to
    // skip the test.
    if (family != eFlarionVariable_None && getFlarionVariableFamily(v->mType) != family) {
        GTFO("Variable with %d index is not %s variable", index, familyName(family));
    }
    return v;
}

namespace {

// static_cast does not verify the object's real class; it is valid because readVariableReference
// has already compared the family. When the read was incomplete the slot is not written, so it
// keeps its earlier value.
template <class TVariable> bool assignReference(TVariable** slot, CFlarionVariable* variable, bool complete) {
    if (complete) {
        *slot = static_cast<TVariable*>(variable);
    }
    return complete;
}

} // namespace

// Accepts a variable of any family, so code using the slot has to look at mType before treating
// the variable as a particular class.
bool CEffect::readAndAssignVariableBinary(CFlarionVariable** slot, CInStream& stream) {
    bool complete = false;
    CFlarionVariable* v = readVariableReference(stream, eFlarionVariable_None, &complete);
    return assignReference(slot, v, complete);
}

// The family passed here must match the slot's class. The compiler cannot check that pairing, and
// a wrong one would let the cast in assignReference produce a pointer of the wrong type. The same
// holds for the three readers that follow.
bool CEffect::readAndAssignVariableBinary(CFloatBase** slot, CInStream& stream) {
    bool complete = false;
    CFlarionVariable* v = readVariableReference(stream, eFlarionVariable_FloatBase, &complete);
    return assignReference(slot, v, complete);
}

bool CEffect::readAndAssignVariableBinary(CVectorBase** slot, CInStream& stream) {
    bool complete = false;
    CFlarionVariable* v = readVariableReference(stream, eFlarionVariable_VectorBase, &complete);
    return assignReference(slot, v, complete);
}

bool CEffect::readAndAssignVariableBinary(COrientBase** slot, CInStream& stream) {
    bool complete = false;
    CFlarionVariable* v = readVariableReference(stream, eFlarionVariable_OrientBase, &complete);
    return assignReference(slot, v, complete);
}

bool CEffect::readAndAssignVariableBinary(CColorBase** slot, CInStream& stream) {
    bool complete = false;
    CFlarionVariable* v = readVariableReference(stream, eFlarionVariable_ColorBase, &complete);
    return assignReference(slot, v, complete);
}

// The index is the module's place in the file, equal to the mIndex the loader assigns. The test
// uses mModuleCount and not the array size, so unused entries are never handed out as modules.
CFlarionModule* CEffect::getModuleFromIndex(int index) const {
    return index >= 0 && index < mModuleCount ? mModules[index] : nullptr;
}

// A linear search in file order, so the earlier of two variables with the same name wins. The
// built-in constants are not in mVariables and cannot be found this way.
CFlarionVariable* CEffect::getVariableFromName(const char* name) const {
    for (int i = 0; i < mVariables.mCount; ++i) {
        if (mVariables[i]->mName == name) {
            return mVariables[i];
        }
    }
    return nullptr;
}

// Every module type the format names is built; an effect file naming another is refused by
// the loader.
CFlarionModule* CEffect::createNewModule(EFlarionModuleType type) {
    CFlarionModule* m = nullptr;
    switch (type) {
    case eFlarionModule_ParticleSystem:
        m = new CParticleSystem;
        break;
    case eFlarionModule_Emitter:
        m = new CEmitterModule;
        break;
    case eFlarionModule_InitialVelocity:
        m = new CInitialVelocityModule;
        break;
    case eFlarionModule_InitialSize:
        m = new CInitialSizeModule;
        break;
    case eFlarionModule_InitialOrientation:
        m = new CInitialOrientationModule;
        break;
    case eFlarionModule_InitialRotationRate:
        m = new CInitialRotationRateModule;
        break;
    case eFlarionModule_InitialColor:
        m = new CInitialColorModule;
        break;
    case eFlarionModule_Lifetime:
        m = new CLifetimeModule;
        break;
    case eFlarionModule_Acceleration:
        m = new CAccelerationModule;
        break;
    case eFlarionModule_Drag:
        m = new CDragModule;
        break;
    case eFlarionModule_Attraction:
        m = new CAttractionModule;
        break;
    case eFlarionModule_SizeMultiplier:
        m = new CSizeMultiplierModule;
        break;
    case eFlarionModule_Color:
        m = new CColorModule;
        break;
    case eFlarionModule_AnimatedTexture:
        m = new CAnimatedTextureModule;
        break;
    case eFlarionModule_OrientWithVelocity:
        m = new COrientWithVelocityModule;
        break;
    case eFlarionModule_QuadRenderer:
        m = new CQuadRendererModule;
        break;
    case eFlarionModule_StripRenderer:
        m = new CStripRendererModule;
        break;
    case eFlarionModule_MetaEffect:
        m = new CMetaEffectModule;
        break;
    case eFlarionModule_CollisionPlane:
        m = new CCollisionPlaneModule;
        break;
    case eFlarionModule_ModelRenderer:
        m = new CModelRendererModule;
        break;
    case eFlarionModule_DeformableModelRenderer:
        m = new CDeformableModelRendererModule;
        break;
    case eFlarionModule_Collision:
        m = new CCollisionModule;
        break;
    case eFlarionModule_SoundEffect:
        m = new CFlarionSoundEffect;
        break;
    case eFlarionModule_SkeletalEmitter:
        m = new CSkeletalEmitterModule;
        break;
    case eFlarionModule_Region:
        m = new CFlarionRegion;
        break;
    case eFlarionModule_SphereShape:
        m = new CSphereShapeModule;
        break;
    case eFlarionModule_BoxShape:
        m = new CBoxShapeModule;
        break;
    case eFlarionModule_CylinderShape:
        m = new CCylinderShapeModule;
        break;
    case eFlarionModule_ConeShape:
        m = new CConeShapeModule;
        break;
    // Returns before mEffect is written through the null pointer below. The loader turns the null
    // into a fatal stop, while createNewDuplicateModule hands it on to its caller.
    default:
        return nullptr;
    }
    // The module is not yet in mModules or in a child list, so the effect's destructor would not
    // reach it; the caller has to place it or delete it.
    m->mEffect = this;
    return m;
}

// Goes through the ordinary factory, so the copy has this effect as its owner before copyFrom
// fills in the members. The copy is not entered in mModules and has no place in the tree; both are
// left to the caller.
CFlarionModule* CEffect::createNewDuplicateModule(const CFlarionModule* module) {
    const EFlarionModuleType type = module->getType();
    // The last test relies on the order of the ids: the region and the shapes sit at the top of
    // the range. A type numbered above them is refused as well until this condition is changed.
    if (type == eFlarionModule_Effect || type == eFlarionModule_OrientWithVelocity ||
        type == eFlarionModule_SoundEffect || type >= eFlarionModule_Region) {
        return nullptr;
    }
    CFlarionModule* copy = createNewModule(type);
    if (copy) {
        copy->copyFrom(*module);
    }
    return copy;
}

// Clears references only: the variable is neither taken out of mVariables nor deleted. Whoever
// deletes a single variable must call this first, or its users keep a dangling pointer.
void CEffect::removeVariablePointer(CFlarionVariable* variable) {
    mFrames.removeVariablePointer(variable);
    for (int i = 0; i < mModuleCount; ++i) {
        mModules[i]->removeVariablePointer(variable);
    }
    // Variables can refer to other variables, so they are asked too. If the variable being dropped
    // is still in the list, it receives the call itself.
    for (int i = 0; i < mVariables.mCount; ++i) {
        mVariables[i]->removeVariablePointer(variable);
    }
}
