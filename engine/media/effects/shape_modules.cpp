// Shape modules and regions (see shape_modules.h).
#include "engine/media/effects/shape_modules.h"

#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/shapes.h"

// Lets effect modules answer whether a world point lies inside a shape or a group of shapes. A
// region asks its shape children in turn; each one carries the point into its own frame for the
// given instance and passes it to the shape it owns. The concrete modules differ in the shape they
// allocate and the id they report, while loading, testing and freeing stay in the common base.
CShapeModule::CShapeModule(CFlarionShape* volume) : mVolume(volume) {
    mModuleFlags = kFlarionModuleFlag_Container;
}

CShapeModule::~CShapeModule() {
    delete mVolume;
}

bool CShapeModule::loadBinary(CInStream& stream) {
    // The shape's body follows the module-base block in the stream, so it is read only once the
    // base has succeeded.
    return CFlarionModule::loadBinary(stream) && mVolume->loadBinary(stream);
}

bool CShapeModule::containsPoint(CEffectInstance* instance, const CVector& worldPoint) {
    // A null instance is treated like a missing frame: the point goes to the shape untransformed.
    const SQfxFrameInstance* frame = instance ? instance->getFrameInstance(this) : nullptr;
    return mVolume->containsPoint(frame ? worldPoint * frame->mParentToLocal : worldPoint);
}

CSphereShapeModule::CSphereShapeModule() : CShapeModule(new CFlarionSphere) {}
// Counts the module object alone; the shape behind mVolume is a separate allocation.
int CSphereShapeModule::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

CBoxShapeModule::CBoxShapeModule() : CShapeModule(new CFlarionBox) {}
int CBoxShapeModule::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

CCylinderShapeModule::CCylinderShapeModule() : CShapeModule(new CFlarionCylinder) {}
int CCylinderShapeModule::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

CConeShapeModule::CConeShapeModule() : CShapeModule(new CFlarionCone) {}
int CConeShapeModule::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

CFlarionRegion::CFlarionRegion() {
    mModuleFlags = kFlarionModuleFlag_Container;
}

int CFlarionRegion::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

bool CFlarionRegion::containsPoint(CEffectInstance* instance, const CVector& worldPoint) {
    for (int i = 0; i < mChildCount; ++i) {
        CFlarionModule* child = mChildren[i];
        // The static_cast below is unchecked, so this id range is its only guard; it relies on the
        // shape module ids lying together.
        const EFlarionModuleType type = child->getType();
        // The effect refuses other children; one built by hand is skipped, never called as a
        // shape module.
        if (type < eFlarionModule_SphereShape || type > eFlarionModule_ConeShape) {
            continue;
        }
        if (static_cast<CShapeModule*>(child)->containsPoint(instance, worldPoint)) {
            return true;
        }
    }
    return false;
}
