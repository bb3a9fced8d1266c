// The geometric toolkit under the triangle kernels: interval projections on an axis, polygon
// clipping against planes and prisms, and the separating-axis machinery for a moving triangle
// against a triangle or an oriented box, with the contact sets built from its outcome.
//
// Axes need not be unit length: intervals and speeds are then in units of the axis length,
// consistently for both shapes. Speeds are the velocity of shape B relative to shape A on the
// axis, so B approaches A from below when the speed is positive. Nothing here allocates.
#pragma once

#include "engine/collision/collide_primitive.h"

#include <cstdint>

struct SCollidePointList {
    static constexpr int kCapacity = 20;
    int count;
    CVector points[kCapacity];
    CVector normals[kCapacity];
};

// Points with a mark each: bit i is set when point i was made by a clip against a plane whose
// flag was false.
struct SCollidePointListValid {
    static constexpr int kCapacity = 40;
    int count;
    CVector points[kCapacity];
    uint32_t mask;
};

struct SBaseSeg {
    CVector origin;
    CVector direction; // the segment is origin + s·direction, s in [0, 1]
};

struct SBaseRect {
    CVector corners[4]; // in cyclic order
};

// How a shape meets an axis at its two extremes. Types: 2 triangle face / face; 3 edge
// idx[0] idx[1] / vertex idx[2]; 4 vertex idx[0] / edge idx[1] idx[2]; 5 vertex / vertex;
// 6 box face idx[0..3] / face idx[4..7]; 7 box edge idx[0] idx[1] / edge idx[6] idx[7];
// 8 box corner idx[0] / corner idx[7]. A box has no middle value (mid is FLT_MIN).
struct SContactConfig {
    int type;
    int idx[8];
    float min, mid, max;
};

// A swept separating-axis search between shape A and shape B.
struct SPrimPrimAS {
    SContactConfig configA;
    SContactConfig configB;
    // 0: B's maximum meets A's minimum; 1: A's maximum meets B's minimum; 2: no axis recorded
    // an approach (overlapping from the start).
    int side;
    float tFirst;
    float tLast;
    CVector axis; // as passed, not normalised
};

struct STriTriAS : SPrimPrimAS {
    const STriEdges* a;
    const STriEdges* b;
};

struct SBoxTriAS : SPrimPrimAS {
    const STriEdges* tri; // shape A
    const SBaseBox* box;  // shape B
};

// The triangle with its edges and unit inward edge planes, as the capsule and cylinder
// kernels work on it.
void setupSpaceTri(SSpaceTri& st, const SCollisionTri& tri);

// ---- Projections -------------------------------------------------------------------------

void projectTri(const SCollisionTri& tri, float ax, float ay, float az, float& min, float& max);
// A solid flat-ended cylinder; a degenerate one gives the empty interval [FLT_MAX, FLT_MIN].
void projectTube(const SBaseTube& tube, float ax, float ay, float az, float& min, float& max);
void projectBoxMin(const SBaseBox& box, const CVector& axis, float& min);
void projectBoxMax(const SBaseBox& box, const CVector& axis, float& max);

// ---- Clipping (in place; an emptied list ends a chain of clips) -------------------------------

// Keeps the part with normal·p ≥ d (the plane nudged outward by FLT_EPSILON·|d|).
void clipPolyPln(SCollidePointList& list, const float* normal, float d);
void clipPolyPlnValid(SCollidePointListValid& list, const float* normal, float d, bool flag);
void clipTri(SCollidePointList& list, const STriEdges& tri);
// The three edge planes clipTri cuts by, made once for clipping many polygons by one triangle.
struct STriClipPlanes {
    CVector normal[3];
    float d[3];
    explicit STriClipPlanes(const STriEdges& tri);
};
void clipTri(SCollidePointList& list, const STriClipPlanes& planes);
// The same clip of points alone (room for SCollidePointList::kCapacity), for callers that give
// every point one normal: the new count.
int clipTriPoints(CVector* points, int count, const STriClipPlanes& planes);
void clipTriValid(SCollidePointListValid& list, const STriEdges& tri);
void clipRect(SCollidePointList& list, const SBaseRect& rect);
// The box's slabs along the two axes other than the given one.
void clipBoxFace2(SCollidePointList& list, const SBaseBox& box, int axis);
// The prism over one hull face; an unusable face leaves nothing.
void clipChFace(SCollidePointList& list, const SCollisionConvexHull::SFace& face, const unsigned char* vertexList,
                const SCollisionConvexHull& hull);
// Edge k of tri (p0 to p1) clipped to the prism over hull face f, with the ends' contact marks.
bool clipChSegment(CVector& p0, CVector& p1, bool& mark0, bool& mark1, const SCollisionTri& tri, int k, int f,
                   const SCollisionConvexHull& hull);
// The same with unit planes and a margin of 0.01, without marks.
bool clipChSegment(CVector& p0, CVector& p1, int f, const SCollisionConvexHull& hull);

// ---- Separating axes ---------------------------------------------------------------------

void getTriConfig(SContactConfig& config, const SCollisionTri& tri, float ax, float ay, float az);
void getBoxConfig(SContactConfig& config, const SBaseBox& box, float ax, float ay, float az);
// Narrows [tFirst, tLast] by one axis; false when the axis separates within [0, tMax].
bool axisTest(float& tFirst, float& tLast, float vx, float vy, float vz, float ax, float ay, float az, float minA,
              float maxA, float minB, float maxB, float tMax);
// axisTest that records side, configurations and axis whenever it raises tFirst.
bool axisFind(SPrimPrimAS& as, float vx, float vy, float vz, float ax, float ay, float az, const SContactConfig& a,
              const SContactConfig& b, float tMax);
// Does a, displaced by d per unit time relative to b, touch b within [0, tMax]?
bool testTriTri(const STriEdges& a, const STriEdges& b, const float* d, float tMax, float* tFirst, float* tLast);
bool intersectTriTri(const STriEdges& a, const STriEdges& b, const float* d, float tMax, SCollidePointList& list,
                     float* tFirst, float* tLast);
// Static overlap; touching counts as separated.
bool testTriTri(const STriEdges& a, const STriEdges& b);
bool isAxisSeperatingTriTri(float ax, float ay, float az, const SCollisionTri& a, const SCollisionTri& b);
// The box moves by v per unit time relative to the triangle: 0 no contact within [0, tMax],
// 1 contact with the list filled, 2 overlapping from the start (list not filled).
int intersectTriBox(const STriEdges& tri, const SBaseBox& box, const float* v, float tMax, SCollidePointList& list,
                    float* tFirst, float* tLast);
void findTriTriContactSet(SCollidePointList& list, STriTriAS& as, const float* v);
void findBoxTriContactSet(SCollidePointList& list, SBoxTriAS& as, const float* v);
void contactTriTri(SCollidePointList& list, const STriEdges& a, const STriEdges& b);
void contactNonCoplanarTriTri(SCollidePointList& list, const STriEdges& a, const STriEdges& b);
void contactSgSg(SCollidePointList& list, const SBaseSeg& a, const SBaseSeg& b);
// c = a.direction × b.direction. Segments too short to place a crossing on get the colinear
// builder's points instead of a point-less count.
void contactSgPln(SCollidePointList& list, const SBaseSeg& a, const SBaseSeg& b, float cx, float cy, float cz);
void contactColinearSgSg(SCollidePointList& list, const SBaseSeg& a, const SBaseSeg& b);
