// The collision query object. A caller puts one query primitive into a CCollisionInfo, adds
// filters, hands it to a world, tree, mesh or shape, and reads back either the nearest time of
// impact with its result (sweep queries) or a reduced list of contacts (contact queries).
//
// Sweep kernels accept a contact only strictly before the nearest time and not before the
// minimum time; they record it with updateIntersectT, which empties the results, and
// nextResult. Contact kernels offer every contact to createResult, which keeps a well-spread
// set in a list of at most 12 entries. The rigid-body layer sees the object as its base
// SCollisionInfoODE.
#pragma once

#include "engine/collision/collide_primitive.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"

#include <cstdint>

class CActor;
class dxGeom;
class CBoundingVolumeNode;
class CCollisionMesh;
struct SAxisResult;
struct SCollidePointList;
struct SSupportCloud;

enum ECollisionPrimitiveType : int32_t {
    eCollisionPrimitiveNone = 0,
    eCollisionPrimitiveRay = 1,
    eCollisionPrimitiveSphere = 2,
    eCollisionPrimitiveMovingSphere = 3,
    eCollisionPrimitiveParticle = 4,
    eCollisionPrimitiveMovingCylinder = 7,
    eCollisionPrimitiveMovingCapsule = 8,
    eCollisionPrimitiveStaticMesh = 10,
    eCollisionPrimitiveMovingMesh = 11,
    // Reserved mesh kinds no set-up makes; their kernels are reached through the dispatchers.
    eCollisionPrimitiveTurningMesh = 12, // every face moves to its own end position
    eCollisionPrimitiveBoxODE = 13,
    eCollisionPrimitiveSphereODE = 14,
    eCollisionPrimitiveCapsule = 15,
    eCollisionPrimitiveCylinder = 16,
    eCollisionPrimitivePenetratingMesh = 17, // a still mesh pushed out of the triangles it sinks into
    eCollisionPrimitiveConvexHull = 23,
    eCollisionPrimitiveContactMesh = 24, // swept against triangles, in contact with shapes
    eCollisionPrimitiveCount = 25,
};

// What a result touched.
struct SCollisionEntity {
    CActor* actor;
    int32_t room;    // -1 when none
    int32_t breaker; // -1 when none

    // 1 actor, 3 breaker, 2 room, 0 nothing.
    int getType() const;
    bool canGetNotified() const { return getType() == 1; }
};

// What a query is testing at the moment; copied into every result.
struct SCollisionContext : SCollisionEntity {
    int32_t part;
    int32_t groundType;
    int32_t triIndex;
    CBoundingVolumeNode* leaf;
    dxGeom* geom;

    void reset();
};

struct SCollisionResult {
    SCollisionContext context;
    CVector point;
    CVector normal; // unit; its sense is the kernel's
    float depth;
    const SCollisionTri* sourceTri;
    int32_t faceIndex;
    int32_t contactCount;
    bool valid;
    float firstTime;
    float secondTime;
    SCollisionTri triCopy; // not reset
    uint32_t spare;
    bool triggerHit; // the hit was a trigger's box, not a solid

    SCollisionResult() = default; // does nothing
    void reset();
    // The triangle copy from tri (spare word 0), or twelve zero floats without one.
    void setTriangle(const SCollisionTri* tri);
};

// A result with the other side of the collision, passed along with collisions and damage.
struct SCollisionNotify {
    SCollisionResult result;
    SCollisionEntity other;
    CVector otherVelocity; // at the contact point
    CVector myVelocity;
    float invEffectiveMass; // along the normal
    float extra0;
    float extra1;
    bool velocitiesValid;
    bool flag1;

    SCollisionNotify() { reset(); }
    void reset();
    void setResult(const SCollisionResult& r) { result = r; }
};

struct SCollisionInfoODE {
    static constexpr float kNormalTol = 0.95f;
    static constexpr int kMaxContactResults = 12;

    ECollisionPrimitiveType primitiveType;
    CBoundingBox3D queryBox;
    union {
        SCollisionRay ray;
        SCollisionSphere sphere;
        SCollisionParticle particle;
        SCollisionCapsule capsule;
        SCollisionCylinder cylinder;
        SCollisionBox box;
        SCollisionCollideMesh mesh;
        SCollisionConvexHull hull;
    };
    bool motionHint;
    float deltaLength;
    float invDeltaLength;
    float deltaLengthSq;
    CVector delta;
    CVector deltaDir;
    SCollisionResult* resultList;
    int32_t resultCount;
    int32_t resultCapacity;
    SCollisionContext context;
    bool resultListOwned;

    // An empty query without a result list; the primitive members are constructed only by
    // setPrimitiveType.
    SCollisionInfoODE();
    SCollisionInfoODE(const SCollisionInfoODE&) = delete;
    SCollisionInfoODE& operator=(const SCollisionInfoODE&) = delete;

    ECollisionPrimitiveType getPrimitiveType() const { return primitiveType; }
    // Constructs and releases the mesh and hull members on the transitions into and out of
    // their kinds, then stores the kind.
    void setPrimitiveType(ECollisionPrimitiveType kind);
    // Releases an owned array that differs from list; never marks list as owned.
    void setResultList(SCollisionResult* list, int count, int capacity);
    // The next slot, reset; on a full list the last one again. Null when the capacity is below
    // 1, so the kernel stops instead of writing outside the list.
    SCollisionResult* nextResult();
    SCollisionResult* getResult() const;
    // Offers one contact to the list under the contact-reduction rule; false when it was
    // rejected, true when it was written, merged or judged to add nothing to the spread.
    bool createResult(float px, float py, float pz, float nx, float ny, float nz, float depth,
                      const SCollisionTri* triangle, float firstTime, float secondTime, const char* tag);
    bool createResult(float px, float py, float pz, float nx, float ny, float nz, float depth,
                      const SCollisionTri& triangle, float firstTime, float secondTime, const char* tag) {
        return createResult(px, py, pz, nx, ny, nz, depth, &triangle, firstTime, secondTime, tag);
    }
    // The primitive of a rigid geom by its class; the query box becomes the geom's box.
    void setupGeomODE(dxGeom* geom);
    // A sphere overlapping a one-sided triangle, offered through createResult. True when they
    // overlap, also when createResult declined the contact: callers read the result count.
    bool spherePenetrateTriangleODE(const SCollisionSphere& sphere, const SCollisionTri& triangle);

    // The rigid-geom contact form of the triangle-list query (box, rigid sphere, capsule,
    // cylinder and hull kinds): every triangle whose bounds overlap the query box is tried; the
    // context's triangle index is left at the last such triangle.
    bool intersectTriListODE(const SCollisionTri* triangles, int count);

    // ---- Capsule contacts (normals from the triangle toward the capsule) -----------------
    bool capsulePenetrateTriangle(const SCollisionCapsule& capsule, const SCollisionTri& triangle);
    // 0 a contact was made, 1 none (the end spheres still decide), 2 the triangle is rejected.
    int tubePenetrateTriangle_NonParallel(const SCollisionTube& tube, const SCollisionTri& triangle);
    int tubePenetrateTriangle_Parallel(const SCollisionTube& tube, const SCollisionTri& triangle);
    // The edges of a triangle beside an axis that lies outside its prism; source names the
    // triangle the contacts come from.
    int tubePenetrateTriangleEdge_Parallel(const SCollisionTube& tube, const SSpaceTri& triangle,
                                           const SCollisionTri& source);
    // A sphere against the triangle given the squared distance and parameters (s, t) of the
    // closest triangle point.
    int capsulePenetrateTriangle_SphereInternal(const float* centre, float radius, const SCollisionTri& triangle,
                                                float dist2, float s, float t);

    // ---- Box contacts (normals from the triangle toward the box) -------------------------
    bool boxPenetrateTriangle(const SCollisionBox& box, const SCollisionTri& triangle);
    // Box face `face` clipped to the triangle; the points below its plane are reported with the
    // triangle's normal (normal is not read). True when the clipped face was not empty.
    bool boxClipFaceReportResults(const SCollisionBox& box, int face, const SCollisionTri& triangle,
                                  const CVector& normal, float depth);

    // ---- Cylinder contacts (normals from the triangle toward the cylinder) ----------------
    bool cylinderPenetrateTriangle(const SCollisionCylinder& cylinder, const SCollisionTri& triangle);
    // Contact builders on the triangle with its edge planes; source names the triangle the
    // contacts come from.
    bool resultCylCap_Tri(const SCollisionCylinder& cylinder, const SSpaceTri& triangle, const SCollisionTri& source);
    bool resultCylAxis_Tri(const SCollisionCylinder& cylinder, const SSpaceTri& triangle, const SCollisionTri& source);
    bool resultClipTriToCyl(SAxisResult& axis, const SCollisionCylinder& cylinder, const SSpaceTri& triangle,
                            const SCollisionTri& source);

    // ---- Convex hull against triangles (normals from the triangle toward the hull) ---------
    bool convexHullPenetrateTriangle(const SCollisionConvexHull& hull, const SCollisionTri& triangle);
    // A hull face (its vertex list and count) clipped to the triangle's prism.
    bool clipFaceReportResults(const unsigned char (*faceList)[16], int count, const CVector* vertices,
                               const SCollisionTri& triangle, const CVector& normal, float depth);
    // A hull edge p0 p1 clipped to the triangle's prism.
    bool chClipEdgeReportResults(CVector p0, CVector p1, const SCollisionTri& triangle, const CVector& normal,
                                 float depth);
    // Triangle edge k (p0 = Vk, p1 = Vk+1) clipped to the prism over hull face f; depths are
    // measured below that face.
    bool chClipEdgeReportResults(CVector p0, CVector p1, const SCollisionTri& triangle, int k, int f,
                                 const SCollisionConvexHull& hull, const CVector& normal, float depth);
    // One contact midway between the closest points of two edges when their distance agrees
    // with the depth; triangle may be null.
    bool chEdgeEdge(const CVector* p, const CVector* dp, const CVector* q, const CVector* dq, const CVector& normal,
                    float depth, const SCollisionTri* triangle);

  protected:
    void setDisplacement(const CVector& d);
    void setHullFromGeom(dxGeom* geom);
    // The next result slot with the query's context; a list without a slot is a fatal stop
    // with the kernel's text.
    SCollisionResult* takeResultSlot(const char* fatalText);
};

class CCollisionInfo : public SCollisionInfoODE {
  public:
    static constexpr int kMaxIgnoredActors = 12;
    static constexpr int kTypeFilterSize = 128;
    static const uint32_t meshType;       // kinds whose primitive is a moving mesh
    static const uint32_t convexHullType; // the hull kind

    int32_t purpose; // 0 to 15
    CActor* queryActor;
    bool oneSided;
    bool stopAtFirstHit;
    bool skipLevelGeometry;
    bool hitWater;
    bool skipBreakableParts;
    float slopeLimit;
    int32_t stats[4];
    float minTime;
    float nearestT;
    float meshSweepT;
    SCollisionResult embeddedResult;
    const SCollisionTri* currentTri;
    int32_t ignoreCount; // negative: every actor is ignored
    CActor* ignoreList[kMaxIgnoredActors];
    char typeFilter[kTypeFilterSize];

    CCollisionInfo();
    CCollisionInfo(const CCollisionInfo& src);
    ~CCollisionInfo();
    CCollisionInfo& operator=(const CCollisionInfo& src);

    void constructor();
    void setDefaults();
    void copyCommon(const CCollisionInfo& src);

    // ---- Set-ups -------------------------------------------------------------------------
    void setupRay(const CVector& start, const CVector& end);
    void setupSphere(const CVector& centre, float radius);
    void setupSphereODE(const float* centre, float radius);
    void setupMovingSphere(const CVector& centre, float radius, const CVector& displacement);
    void setupParticle(const CVector& position, const CVector& velocity, const CVector& acceleration, float time);
    void setupCapsule(const CVector& p0, const CVector& p1, float radius);
    void setupCapsule(const CVector& p0, const CVector& p1, float radius, const CVector& displacement);
    void setupCylinder(const CVector& p0, const CVector& p1, float radius);
    void setupCylinder(const CVector& p0, const CVector& p1, float radius, const CVector& displacement);
    void setupCapsuleODE(const float* centre, const float* R, float length, float radius);
    void setupCylinderODE(const float* centre, const float* R, float length, float radius);
    void setupOrientedBox(const CBoundingBox3D& box, const CVector& position, const CMatrix& rotation,
                          const CVector& displacement);
    void setupBoxODE(const float* centre, const float* R, const float* sides);
    void setupBoxHintODE(const float* centre, const float* R, const float* sides, float dx, float dy, float dz);
    bool setupConvexHull(dxGeom* geom);

    // ---- Filters (the actor filters are defined with the actors, in engine/actors) ----------
    void ignoreActor(CActor* actor);
    // Appends "|" and the expression after the first; an expression that would not fit is
    // refused with a warning and the filter stays as it was.
    void ignoreActorType(const char* expression);
    void ignoreAllActors() { ignoreCount = -1; }
    bool areAllActorsIgnored() const { return ignoreCount < 0; }
    bool isActorIgnored(CActor* actor) const;

    // ---- Time and results ----------------------------------------------------------------
    void updateIntersectT(float t);
    void resetIntersectionResults();

    const SCollisionRay& getRay() const { return ray; }
    const SCollisionSphere& getSphere() const { return sphere; }
    const SCollisionCollideMesh& getMesh() const { return mesh; }
    CVector getDelta() const { return delta; }

    // ---- Frame change --------------------------------------------------------------------
    void instance(const CVector& position, const CMatrix& rotation, CCollisionInfo* local) const;
    void instanceRestore(const CVector& position, const CMatrix& rotation, const CCollisionInfo& local);

    // ---- Ray, particle and tube kernels (true when a contact was recorded) -----------------
    bool rayIntersectTriangle(const SCollisionRay& ray, const SCollisionTri& triangle);
    bool particleIntersectTriangle(const SCollisionParticle& p, const SCollisionTri& triangle);
    bool rayIntersectTube(const SCollisionRay& ray, const SCollisionTube& tube);
    // The tube moves by the query's displacement; the sphere is still.
    bool tubeSweepSphere(const SCollisionTube& tube, const SBaseSphere& sphere);
    // The tube moves by the displacement; the target is the still segment b1 to b0.
    bool tubeSweepTube(const SCollisionTube& tube, const CVector& b0, const CVector& b1, float radius);

    // ---- Capsule sweep ---------------------------------------------------------------------
    bool capsuleSweepTriangle(const SCollisionCapsule& capsule, const SCollisionTri& triangle);

    // ---- Box kernels -----------------------------------------------------------------------
    // boxPenetrateTriangle with the query's own box on each triangle in order; the context's
    // triangle index holds each triangle's position.
    bool boxPenetrateTriList(const SCollisionBox& box, const SCollisionTri* triangles, int count);
    // The box moving by the displacement: contacts at the first time of contact, or the
    // penetration test when the two overlap from the start.
    bool boxSweepTriangle(const SCollisionBox& box, const SCollisionTri& triangle);

    // ---- Cylinder sweep --------------------------------------------------------------------
    // The side wall against the triangle's edges and corners; when that finds nothing, the
    // end pose is tested for overlap so that a cylinder cannot pass through the face.
    bool cylinderSweepTriangle(const SCollisionCylinder& cylinder, const SCollisionTri& triangle);

    // ---- Sphere kernels ------------------------------------------------------------------
    bool sphereSweepTriangle(const SCollisionSphere& sphere, const SCollisionTri& triangle);
    // approach is N·d, negative when the sphere closes on the plane.
    bool sphereSweepTriangle_passedTrivialReject(const SCollisionSphere& sphere, const SCollisionTri& triangle,
                                                 float approach);
    bool sphereSweepSphere(const SBaseSphere& sphere, const CVector& centre, float radius);
    bool sphereSweepTube(const SBaseSphere& sphere, const SCollisionTube& tube);
    bool spherePenetrateTriangle(const SCollisionSphere& sphere, const SCollisionTri& triangle) {
        return spherePenetrateTriangleODE(sphere, triangle);
    }
    bool spherePenetrateSphere(const SCollisionSphere& sphere, const CVector& centre, float radius);
    bool spherePenetrateCapsule(const SCollisionSphere& sphere, const CVector& a, const CVector& b, float radius);

    // ---- Moving-mesh kernels (the query's primitive is the mesh) ----------------------------
    static constexpr float kLengthTolSq = 0.0001f;      // band on squared lengths, static intersect
    static constexpr float kNearTolSq = 1.0000001e-06f; // squared distance of "the same point"
    static constexpr float kTimeOverlapRange = 1e-05f;  // margin on the nearest time of face tests
    // Which faces overlap the triangle; one result at its centroid, the nearest time a distance.
    bool meshIntersectTriangle(const SCollisionCollideMesh& mesh, const SCollisionTri& triangle);
    // The first time the moving mesh touches the triangle, its contacts merged with those held.
    bool meshSweepTriangle(const SCollisionCollideMesh& mesh, const SCollisionTri& triangle);
    // The first contact of one face with the triangle: the mesh sweep time and the contacts.
    bool bisectmotion(const SCollisionCollideMesh& mesh, int face, const SEdgeTri& triangle, SCollidePointList& list);
    // Contacts of the mesh sunk into the triangle, normals from the mesh into the triangle.
    bool meshPenetrateTriangle(const SCollisionCollideMesh& mesh, const SCollisionTri& triangle);
    // The same with the mesh's vertices for the penetration search, gathered into meshCloud on
    // first use, so that a list of triangles gathers them once.
    bool meshPenetrateTriangle(const SCollisionCollideMesh& mesh, const SCollisionTri& triangle,
                               SSupportCloud& meshCloud);
    // The plane a·x + b·y + c·z + d = 0, its free side positive: one contact per vertex behind it.
    bool meshPenetratePlane(const SCollisionCollideMesh& mesh, float a, float b, float c, float d);
    // The shape's triangle kernel on every face; true when any face made contact.
    bool meshPenetrateSphere(const SCollisionCollideMesh& mesh, const SCollisionSphere& sphere);
    bool meshPenetrateCapsule(const SCollisionCollideMesh& mesh, const SCollisionCapsule& capsule);
    bool meshPenetrateBox(const SCollisionCollideMesh& mesh, const SCollisionBox& box);

    // ---- Convex hull kernels (contact normals from the other shape toward the hull) --------
    // A hit records the entry point and face normal; a start inside the hull is no hit.
    bool rayIntersectConvexHull(const SCollisionRay& ray, const SCollisionConvexHull& hull);
    // The plane n·x = offset, its free side n·x > offset.
    bool convexHullPenetratePlane(const SCollisionConvexHull& hull, const CVector& n, float offset);
    bool convexHullPenetrateConvexHull(const SCollisionConvexHull& hull, const SCollisionConvexHull& other);
    bool convexHullPenetrateBox(const SCollisionConvexHull& hull, const SCollisionBox& box);
    bool convexHullPenetrateSphere(const SCollisionConvexHull& hull, const SCollisionSphere& sphere);
    bool convexHullPenetrateCapsule(const SCollisionConvexHull& hull, const SCollisionCapsule& capsule);
    // Vertex v of hull P inside face g of hull Q (w: Q's face normal, toward P). Always true.
    bool chVertVsFace(const SCollisionConvexHull& P, const SCollisionConvexHull& Q, int v, int g, const CVector& normal,
                      const CVector& w, float depth);
    // Face a of P clipped to the prism over face b of Q; depths below face b.
    bool chClipFaceReportResults(const SCollisionConvexHull& P, const SCollisionConvexHull& Q, int a, int b,
                                 const CVector& normal, float depth);
    // Hull face f clipped to the slabs beside box face F; depths below face F.
    bool chClipFaceReportResults(const SCollisionConvexHull& hull, const SCollisionBox& box, int f, int F,
                                 const CVector& normal, float depth);
    // A segment clipped to the prism over face f of the hull that owns it (0.01 margin).
    bool chClipEdgeReportResults(CVector p0, CVector p1, int f, const SCollisionConvexHull& hull, const CVector& normal,
                                 float depth);
    // A segment clipped to the slabs beside box face F.
    bool chClipEdgeReportResults(CVector p0, CVector p1, const SCollisionBox& box, int F, const CVector& normal,
                                 float depth);
    using SCollisionInfoODE::chClipEdgeReportResults;

    // ---- Entry points: the query against geometry (true when any kernel reported a hit) ----
    bool intersectTriangle(const SCollisionTri& triangle);
    // The context's triangle index holds each triangle's position while its kernel runs, and
    // -1 afterwards.
    bool intersectTriList(const SCollisionTri* triangles, int count);
    bool intersectBVT(CBoundingVolumeNode* node);
    bool intersectCollisionMesh(const CCollisionMesh* mesh);
    bool intersectBox(const CBoundingBox3D& box);
    bool intersectSphere(const CVector& centre, float radius);
    // A flat-ended cylinder around the segment a to b.
    bool intersectCylinder(const CVector& a, const CVector& b, float radius);
    bool intersectCapsule(const CVector& a, const CVector& b, float radius);
    // Contact queries of the rigid-body layer; kinds without a kernel for the shape give false.
    bool penetrateSphere(const SCollisionSphere& sphere);
    bool penetrateCapsule(const SCollisionCapsule& capsule);
    bool penetrateBox(const SCollisionBox& box);
    // The plane a·x + b·y + c·z + d = 0, its free side positive.
    bool penetratePlane(float a, float b, float c, float d);
    bool penetrateConvexHull(const SCollisionConvexHull& hull);
    // Cheap tests before any kernel: true means the query cannot touch the shape.
    bool trivialRejectSphere(const CVector& centre, float radius) const;
    bool trivialRejectBox(const CBoundingBox3D& box) const;

  private:
    void recomputeQueryBox(float t);
    // The box, rigid-sphere and fallback branches of intersectBox.
    bool rayIntersectBox(const CBoundingBox3D& box);
    bool staticSphereIntersectBox(const CBoundingBox3D& box);
    bool rigidSphereIntersectBox(const CBoundingBox3D& box);
    bool particleRejectBox(const CBoundingBox3D& box) const;
    // updateIntersectT(t) and a slot holding the context, the current triangle as source and
    // its copy, and, when asked, the depth the rest of motion D would add along n and the times.
    SCollisionResult* recordSweep(float t, const CVector& point, const CVector& normal, const char* fatalText);
    void setSweepDepthAndTimes(SCollisionResult* r, const CVector& normal, const CVector& motion);
    // updateIntersectT(t) and a slot holding a hit on tri itself.
    void recordTriangleHit(float t, const CVector& point, const SCollisionTri& tri, const char* fatalText);
    // The swept time from a line's entry and exit parameters: the entry, or the exit when the
    // entry lies before the minimum time; false when neither comes in time.
    bool pickSweepTime(float tIn, float tOut, float& t) const;
    // A point of radius `radius` moving from origin along dir against the side of a tube: the
    // hit on the side wall (between the end planes, moving inwards) is recorded with the point on
    // the wall. Shared by the ray (radius 0) and the swept sphere.
    bool sweepAgainstTubeSide(const SCollisionTube& tube, float radius, const CVector& origin, const CVector& dir,
                              const char* fatalText);
    // The tube's side wall swept over the triangle's owned edges and, when no edge was hit, its
    // owned corners, with the triangle as the current one: -1 when the vertex outcodes reject
    // the triangle (the current triangle untouched), else 1 for a hit and 0 for none.
    int sweepTubeSideOverTriangle(const SCollisionTube& tube, const SCollisionTri& triangle);
    // The cylinder moving onto the triangle without its side wall meeting an edge or corner:
    // the first time of overlap, recorded as a sweep hit.
    bool cylinderLandOnTriangle(const SCollisionCylinder& cylinder, const SSpaceTri& triangle,
                                const SCollisionTri& source);
    void setupTube(SCollisionTube& tube, ECollisionPrimitiveType kind, const CVector& p0, const CVector& p1,
                   float radius, const CVector* displacement);
};

// The entry and exit parameters of the line origin + s·dir through the infinite cylinder of
// radius tube radius + extra around the tube's axis; a grazing line gives its one root in tIn
// and -FLT_MAX in tOut.
bool contactTubeLn(const SCollisionTube& tube, float extra, const float* origin, const float* dir, float& tIn,
                   float& tOut);

// A time interval of the particle rejection; lists of them are sorted by start and disjoint.
struct SInterval {
    float start;
    float end;
};

// Strict overlap of the triangle's own bounds with the box: touching bounds do not overlap.
bool triIntersectBox(const CBoundingBox3D& box, const SCollisionTri& triangle);
// Keeps the parts of the intervals inside [lo, hi]; returns the new count.
int intersectInverval(int count, SInterval* intervals, float lo, float hi);
// Keeps the parts where c0 + c1·t + c2·t²/2 > 0; returns the new count (at most twice the old).
int updateIntervalsInsidePlane(int count, SInterval* intervals, float c0, float c1, float c2);

// Squared distance between the segments p0 + s·d0 and p1 + t·d1 (s, t in [0, 1]), with the
// parameters of the closest points through s and t when given.
float sqDistSegmentSegment(const CVector& p0, const CVector& d0, const CVector& p1, const CVector& d1, float* s,
                           float* t);
// The sphere-end axis of the hull-capsule kernel: false when end e is not the capsule end
// nearer hull vertex v along their line; else the overlap and the hull's extreme vertex on it.
bool chVertIntersectSpheres(float& overlap, const CVector& e, const CVector& other, float radius, const CVector& offset,
                            const CVector* v, int& extreme, const SCollisionConvexHull& hull);

// The query's nearest time at set-up and after setDefaults.
constexpr float kCollisionNoHitTime = 1.00001f;
