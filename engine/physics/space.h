// Spaces: geoms that hold other geoms, keep the moved ones at the front of their list, bring
// boxes up to date and report the pairs that pass the shared pair test. dxSimpleSpace is the
// all-pairs space.
#pragma once

#include "engine/physics/geom.h"

typedef void (*NearCallback)(void* data, dxGeom* o1, dxGeom* o2);

class dxSpace : public dxGeom {
  public:
    explicit dxSpace(dxSpace* parent);
    ~dxSpace() override;
    void computeAABB() override;
    virtual dxGeom* getGeom(int i);
    virtual void add(dxGeom* g);
    virtual void remove(dxGeom* g);
    virtual void dirty(dxGeom* g);
    virtual void cleanGeoms() = 0;
    virtual int getSizeInBytes() const = 0;
    virtual void collide(void* data, NearCallback callback) = 0;
    virtual void collide2(void* data, dxGeom* g, NearCallback callback) = 0;

    // The list's links, count, parents and dirty-first order; false with the reason.
    bool validate(const char** why = nullptr) const;

    int mCount;
    dxGeom* mFirst;
    int mCleanup; // non-zero: destroying the space destroys its geoms
    int mCurrentIndex;
    dxGeom* mCurrentGeom; // getGeom's cache; null after any add or remove
    int mLockCount;
};

class dxSimpleSpace : public dxSpace {
  public:
    explicit dxSimpleSpace(dxSpace* parent);
    void cleanGeoms() override;
    int getSizeInBytes() const override;
    void collide(void* data, NearCallback callback) override;
    void collide2(void* data, dxGeom* g, NearCallback callback) override;
};

dxSpace* SimpleSpaceCreate(dxSpace* parent);
void SpaceAdd(dxSpace* space, dxGeom* g);
void SpaceRemove(dxSpace* space, dxGeom* g);
void SpaceCollide(dxSpace* space, void* data, NearCallback callback);
void SpaceDestroy(dxSpace* space);

// The pair test every space applies; on acceptance *first and *second are the pair in the
// order the near callback gets it (a conveyor geom second).
bool spacePairTest(dxGeom* g1, dxGeom* g2, dxGeom** first, dxGeom** second);
