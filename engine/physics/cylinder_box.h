// The cylinder-box contact generator's pieces: the cylinder as the clipping routines see it,
// the search record, and the three contact generators with their edge and segment helpers.
// CollideCylBox itself is declared with the other colliders.
#pragma once

class dxGeom;
struct ContactGeom;

struct SLocalContact_BaseCylinder {
    const float* position;
    const float* rotation; // 3 rows of 4
    float halfLength;
    float radius;
    float radiusSquared;
};

struct SLocalContact_CylBox {
    int stride; // bytes between contacts
    dxGeom* cylinderGeom;
    dxGeom* boxGeom;
    SLocalContact_BaseCylinder cylinder;
    float capCentre[3];
    float capOffset; // capCentre · n
    const float* boxPosition;
    const float* boxRotation;
    float halfSides[3];
    // Flag i: the cylinder's extent along box axis i lies inside the box's.
    unsigned char contained[3];
    // Bit 0: the first end of a box edge is inside the cylinder already; bit 1: the second.
    int edgeFlags;
    float n[3]; // the separating direction, from the cylinder toward the box
    // The axes read from the two rotations: cylinder axis, its radial columns, box axes.
    float a[3], c0[3], c2[3];
    float b[3][3];
};

// Each generator appends contacts (normal −n) at next and stops at 12.
void contactGenerate_CylBox_CylAxis(SLocalContact_CylBox& c, ContactGeom*& next, int& count);
int contactGenerate_CylBox_BoxAxis(SLocalContact_CylBox& c, int axis, ContactGeom*& next, int& count);
int contactGenerate_CylBox_Radial(SLocalContact_CylBox& c, ContactGeom*& next);
// One box edge against the cap; may move both ends.
void contactGenerateBoxEdge(float* start, float* end, SLocalContact_CylBox& c, ContactGeom*& next, int& count);
// The parameter interval t[0] <= t[1] of start→end inside the cylinder's radius and below the
// plane (normal, offset) when one is given; false when nothing is inside.
bool clipSegToCylinder(float* t, const float* start, const float* end, const SLocalContact_BaseCylinder& cylinder,
                       const float* planeNormal, float planeOffset);
