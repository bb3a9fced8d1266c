// What contact processing makes of one colliding geom pair: the contact group (the pair's
// contact joints of one sub-step, which also goes to the geoms' contact callbacks), the links
// that file it in both bodies' contact lists, the context a collision pass hands through, and
// the surface every contact starts from.
#pragma once

#include "engine/physics/contact_joint.h"

class dxSpace;

// One node of a body's list of contact groups; the group's block starts with two of them, one
// per body.
struct dxContactGroupLink {
    dxContactGroupLink* next;
    dxJointContactGroup* group;
};

// Carved in one piece from the contact joint group's current stack: two links, this header,
// then `count` contact joints. Lives until that stack is reset two clears later.
struct alignas(16) dxJointContactGroup {
    dxGeom* geom1; // null in the copies kept for resting bodies
    int count;
    dxGeom* geom2;

    dxJointContact* contacts() { return reinterpret_cast<dxJointContact*>(this + 1); }
    const dxJointContact* contacts() const { return reinterpret_cast<const dxJointContact*>(this + 1); }
};

// Handed through a space's collide to the near callback.
struct SPhysicsContext {
    dxWorld* world;
    dxSpace* space;
    dxJointGroup* contactGroup;
};

// Surface of a contact before the material rules: mode 0x3014, mu 0.82, bounce 0.1 above
// 0.1 ft/s, soft ERP 0.5, soft CFM 1e-5.
SurfaceParameters defaultContactSurface();
// Everything of the records but the contact geometry the pair generator wrote: frame points
// and friction direction zero, the default surface, so a record copied whole carries no stale
// values.
void initContactRecords(Contact* contacts, int n);
