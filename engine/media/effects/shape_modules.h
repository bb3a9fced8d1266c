// Shape modules and regions: a shape module wraps one shape so that a region, made of shape
// modules, can say whether a world point lies inside it (acceleration and drag act only
// there). The point is carried into the shape module's frame before its shape is asked.
#pragma once

#include "engine/media/effects/flarion_module.h"

class CVector;

class CShapeModule : public CFlarionModule {
  public:
    explicit CShapeModule(CFlarionShape* volume);
    ~CShapeModule() override; // deletes the volume, then the module base runs
    // The module-base block, then the volume's body in the layout of its kind.
    bool loadBinary(CInStream& stream) override;
    // The world point carried by the parent-to-local transform of the module's frame in the
    // instance, then the volume's inside test; a module without a frame tests the point as
    // it is.
    virtual bool containsPoint(CEffectInstance* instance, const CVector& worldPoint);

    CFlarionShape* mVolume; // owned
};

class CSphereShapeModule : public CShapeModule {
  public:
    CSphereShapeModule();
    EFlarionModuleType getType() const override { return eFlarionModule_SphereShape; }
    int getMemorySizeInBytes() const override;
};

class CBoxShapeModule : public CShapeModule {
  public:
    CBoxShapeModule();
    EFlarionModuleType getType() const override { return eFlarionModule_BoxShape; }
    int getMemorySizeInBytes() const override;
};

class CCylinderShapeModule : public CShapeModule {
  public:
    CCylinderShapeModule();
    EFlarionModuleType getType() const override { return eFlarionModule_CylinderShape; }
    int getMemorySizeInBytes() const override;
};

class CConeShapeModule : public CShapeModule {
  public:
    CConeShapeModule();
    EFlarionModuleType getType() const override { return eFlarionModule_ConeShape; }
    int getMemorySizeInBytes() const override;
};

// Its children are shape modules (the effect refuses any other); it has only the module-base
// block.
class CFlarionRegion : public CFlarionModule {
  public:
    CFlarionRegion();
    EFlarionModuleType getType() const override { return eFlarionModule_Region; }
    int getMemorySizeInBytes() const override;
    // True when a child contains the point, asked in child order up to the first that does;
    // false without children.
    bool containsPoint(CEffectInstance* instance, const CVector& worldPoint);
};
