// The world's space: the space list and dirty handling of every space, with the moving geoms
// registered in the sweep-and-prune broad phase. Its collide pass first meets moved geoms with
// the level set (composite bodies that may tunnel first), then brings the broad phase up to
// date and reports the geom-geom pairs. The debris world's chunk space collides its geoms with
// the level set only.
#pragma once

#include "engine/physics/space.h"

class CBoundingVolumeNode;
struct Contact;
struct SCollisionResult;

class dxSweepSpace : public dxSpace {
  public:
    // Capacity of each of the pass's new, moved and gone lists, in geoms.
    static constexpr int kListCapacity = 1024;

    explicit dxSweepSpace(dxSpace* parent);
    void add(dxGeom* g) override;
    void remove(dxGeom* g) override;
    void dirty(dxGeom* g) override;
    void cleanGeoms() override;
    int getSizeInBytes() const override;
    void collide(void* data, NearCallback callback) override;
    void collide2(void* data, dxGeom* g, NearCallback callback) override;
};

class dxChunkSpace : public dxSpace {
  public:
    explicit dxChunkSpace(dxSpace* parent);
    void cleanGeoms() override;
    int getSizeInBytes() const override;
    void collide(void* data, NearCallback callback) override;
    void collide2(void* data, dxGeom* g, NearCallback callback) override;
};

dxSpace* dSweepSpaceCreate(dxSpace* parent);
dxSpace* dChunkSpaceCreate(dxSpace* parent);

// Results whose normals are exactly opposed take their triangles' face normals, so that a
// body is not squeezed between two contacts.
void opposingNormals(SCollisionResult* results, int n);
// Contacts of one geom against the tree leaves in [first, end), written into the geom parts of
// out (room for 12); returns how many.
int collideGeomTriLists(dxGeom* geom, CBoundingVolumeNode** first, CBoundingVolumeNode** end, Contact* out);
// Composite bodies that may pass through thin level geometry meet the level set first,
// leading geom first; those geoms skip the ordinary level pass of this collide.
void tunnelCompositeBodies();
