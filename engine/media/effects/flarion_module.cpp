// The effect module base: the tree walks, the per-instance data slot and the module-base block
// (see flarion_module.h).
#include "engine/media/effects/flarion_module.h"

#include "engine/files/stream/little_endian_read.h"
#include "engine/ground/math/bbox.h"
#include "engine/media/effects/effect.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/shapes.h"

CFlarionModule::CFlarionModule()
    : mModuleFlags(0), mFrame(nullptr), mShape(nullptr), mRegion(nullptr), mIndex(-1), mEnabled(true), mRenderKey(1),
      mEffect(nullptr), mParent(nullptr), mChildCount(0), mChildListFault(eChildList_Whole), mChildListFaultValue(0) {
    for (CFlarionModule*& child : mChildren) {
        child = nullptr;
    }
}

CFlarionModule::~CFlarionModule() {
    for (int i = 0; i < mChildCount; ++i) {
        delete mChildren[i];
    }
    delete mShape;
}

EFlarionModuleType CFlarionModule::getType() const {
    return eFlarionModule_None;
}

void CFlarionModule::cache() {
    for (int i = 0; i < mChildCount; ++i) {
        mChildren[i]->cache();
    }
}

void CFlarionModule::process(float dt, CEffectInstance* instance) {
    if (!mEnabled) {
        return;
    }
    for (int i = 0; i < mChildCount; ++i) {
        mChildren[i]->process(dt, instance);
    }
}

void CFlarionModule::render(SDisplayListCallbackInfo* info, CEffectInstance* instance) {
    if (!mEnabled) {
        return;
    }
    for (int i = 0; i < mChildCount; ++i) {
        mChildren[i]->render(info, instance);
    }
}

void CFlarionModule::calculateBoundingBox(CBoundingBox3D& box, CEffectInstance*) {
    box.empty();
}

uint32_t CFlarionModule::getDisplayListFlags() {
    return 0;
}

namespace {

// True when `module` is `holder` or one of the modules whose child lists lead to it.
bool holds(const CFlarionModule* holder, const CFlarionModule* module) {
    for (const CFlarionModule* m = module; m; m = m->mParent) {
        if (m == holder) {
            return true;
        }
    }
    return false;
}

bool hasSlot(const CFlarionModule& module) {
    return module.mIndex >= 0 && module.mIndex < CEffectInstance::kMaxModules;
}

} // namespace

bool CFlarionModule::setupInstance(CEffectInstance* instance) {
    if (hasSlot(*this)) {
        instance->mModuleData[mIndex] = nullptr;
    }
    return true;
}

void CFlarionModule::killInstance(CEffectInstance* instance) {
    if (!hasSlot(*this)) {
        return;
    }
    if (void* record = instance->mModuleData[mIndex]) {
        instance->freeInstanceMemory(record);
    }
    instance->mModuleData[mIndex] = nullptr;
}

int CFlarionModule::getInstanceMemoryUsed(CEffectInstance*) {
    return 0;
}

void CFlarionModule::removeVariablePointer(CFlarionVariable*) {}

void CFlarionModule::copyFrom(const CFlarionModule& other) {
    mName = static_cast<const char*>(other.mName);
    mModuleFlags = other.mModuleFlags;
    mFrame = other.mFrame;
    delete mShape;
    mShape = other.mShape ? other.mShape->duplicate() : nullptr;
    mRegion = other.mRegion;
    mIndex = other.mIndex;
    mEnabled = other.mEnabled;
    mRenderKey = other.mRenderKey;
    mEffect = other.mEffect;
}

// A block that ends early is taken as far as it goes: a missing frame index counts as no frame
// and a missing shape type as no shape, and the members whose fields are missing keep what they
// hold (the constructor's enabled flag, render key 1 and no children). Only a shape body or a
// child list cut short refuses the block.
bool CFlarionModule::loadBinary(CInStream& stream) {
    int32_t frameIndex = kQfxNoFrameIndex;
    const bool haveFrame = readLittleEndianInt(stream, &frameIndex);
    mFrame = frameIndex == kQfxNoFrameIndex || !mEffect ? nullptr : mEffect->mFrames.getFrame(frameIndex);
    if (!haveFrame) {
        return true;
    }

    int32_t shapeType = -1;
    if (!readLittleEndianInt(stream, &shapeType)) {
        return true;
    }
    if (shapeType != -1) {
        delete mShape;
        mShape = CFlarionShape::createNewShape(EFlarionShapeType(shapeType));
        if (!mShape->loadBinary(stream)) {
            return false;
        }
    }

    int32_t regionIndex = -1;
    const bool haveRegion = readLittleEndianInt(stream, &regionIndex);
    mRegion = regionIndex == -1 || !mEffect ? nullptr : mEffect->getModuleFromIndex(regionIndex);
    if (!haveRegion) {
        return true;
    }

    int32_t enabled = 0;
    if (!readLittleEndianInt(stream, &enabled)) {
        return true;
    }
    mEnabled = enabled != 0;
    if (!readLittleEndianInt(stream, &mRenderKey)) {
        return true;
    }
    return loadChildList(stream);
}

void CFlarionModule::noteChildListFault(int32_t fault, int32_t value) {
    if (mChildListFault == eChildList_Whole) {
        mChildListFault = fault;
        mChildListFaultValue = value;
    }
}

// A child taken twice, or one that holds this module, would be deleted twice, and a list past
// 32 would write past the array: such entries are left out and noted, and the effect refuses
// the tree once all is read. The indices are read all the same, so that the rest of the file
// stays in step and the refusal, not a misread, is what the loader reports.
bool CFlarionModule::loadChildList(CInStream& stream) {
    mChildListFault = eChildList_Whole;
    mChildListFaultValue = 0;
    int32_t count = 0;
    if (!readLittleEndianInt(stream, &count)) {
        return true; // no count: the children stay as they were
    }
    mChildCount = 0;
    if (count < 0 || count > kMaxChildren) {
        noteChildListFault(eChildList_TooMany, count);
    }
    for (int32_t i = 0; i < count; ++i) {
        int32_t index = 0;
        if (!readLittleEndianInt(stream, &index)) {
            return false;
        }
        if (mChildListFault == eChildList_TooMany) {
            continue;
        }
        CFlarionModule* child = mEffect ? mEffect->getModuleFromIndex(index) : nullptr;
        if (!child) {
            noteChildListFault(eChildList_NoSuchModule, index);
        } else if (holds(child, this)) {
            noteChildListFault(eChildList_Loop, index);
        } else if (child->mParent) {
            noteChildListFault(eChildList_AlreadyListed, index);
        } else {
            child->mParent = this;
            mChildren[mChildCount++] = child;
        }
    }
    return true;
}
