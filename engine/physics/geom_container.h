// Collision shapes from models: a model's collision parts named with a shape suffix become
// primitive geoms (SGeomInfo describes one), and a CGeomContainer holds every geom one object
// puts on one body, sets the body's mass and centre, and answers collision queries against them.
#pragma once

#include "engine/ground/math/bbox.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/physics/geom.h"

#include <cstdint>

class CActor;
class CCollisionInfo;
class CInStream;
class CModel;
class CModelInstance;
struct Mass;
struct dxBody;

// Scoped: the geom class ids use the same short names.
enum class EGeomType : int32_t {
    eGeomNone = 0,
    eGeomBox = 1,
    eGeomSphere = 2,
    eGeomCapsule = 3,
    eGeomCylinder = 4,
    eGeomModelParts = 5, // one geom per suffixed collision part of the model
    eGeomConvex = 6,
};

constexpr int kGeomInfoBinarySize = 72;
constexpr int kGeomMessageSize = 256; // room every message buffer of this file must have

struct SGeomInfo {
    EGeomType type;
    CVector centre;   // model space, feet
    CVector size;     // full extents along the shape's own axes
    CMatrix rotation; // columns: the shape's axes
    int32_t groundType;
    EGeomMaterial material;
    // Convex only: the model's part data, not copied.
    int32_t hullVertexCount;
    const float* hullVertices;
    int32_t hullTriangleCount;
    const uint16_t* hullTriangles;

    void setDefaults();
    // Type and material from the name's suffixes; false (type untouched) without a shape suffix.
    bool analyzePartName(const char* name);
    // Fits the shape of the type already set to the mesh; false with the reason in `message`.
    bool analyzeMesh(const float* vertices, int vertexCount, int strideBytes, const uint16_t* triangles,
                     int triangleCount, char* message);
    dxGeom* createGeom(dxSpace* space, unsigned long categoryBits, unsigned long collideBits, char* message) const;
    // Gives the geom its offset on the body.
    void createTransform(dxGeom* geom) const;
    // The part's mass about the model origin (no collision skin).
    void getMass(Mass* mass, float density) const;
    // The 72-byte little-endian form; false when the stream ends first (the description then
    // holds defaults). No hull is read.
    bool loadBinary(CInStream& stream);
};

bool validConvexHull(const float* vertices, int vertexCount, const uint16_t* triangles, int triangleCount,
                     char* message);

class CGeomContainer {
  public:
    CGeomContainer();
    ~CGeomContainer();
    CGeomContainer(const CGeomContainer&) = delete;
    CGeomContainer& operator=(const CGeomContainer&) = delete;

    void freeMemory();

    bool setup(const CModelInstance* instance, dxBody* body, float totalMass, EGeomType type, const CBoundingBox3D& box,
               unsigned long categoryBits, unsigned long collideBits, CVector* centre, char* message);
    bool setup(const CModel* model, dxBody* body, float totalMass, EGeomType type, const CBoundingBox3D& box,
               unsigned long categoryBits, unsigned long collideBits, CVector* centre, char* message);
    bool setup(int count, const SGeomInfo* infos, dxBody* body, float totalMass, unsigned long categoryBits,
               unsigned long collideBits, CVector* centre, char* message);

    void setActor(CActor* actor);
    void setGroundType(int code);
    void setMaterial(EGeomMaterial material);
    void enable();
    void disable();
    void setPosition(const CVector& position);
    void setRotation(const CMatrix& rotation);
    void setBody(dxBody* body);
    void setNotifyContext(void* context);
    void setNotifyContactCallback(GeomContactCallback callback);
    void setCollideFilterCallback(GeomCollideFilter filter);

    int getSizeInBytes() const;
    dxGeom* getSingleGeom() const; // the container must hold a geom
    int getGeomCount() const { return singleGeom ? 1 : geomCount; }
    dxGeom* getGeom(int i) const { return singleGeom ? singleGeom : geoms[i]; }
    bool collideWithMe(CCollisionInfo& query) const;

    CVector singleSize;
    dxGeom* singleGeom;
    int geomCount;
    dxGeom** geoms;
    CVector* sizes;

  private:
    template <class F> void forEachGeom(F f) const;
};

// Tests the query against one geom through its local box (a ray against a hull uses the hull);
// results go back to the caller's query in world space.
bool collideGeom(dxGeom* geom, const CVector& position, const CMatrix& rotation, CCollisionInfo& query,
                 const CBoundingBox3D& localBox);

// A 3 × 4 rigid-body rotation from a matrix, its rows as rows.
void matrixToRotation(const CMatrix& m, float* R);
CMatrix rotationToMatrix(const float* R);
