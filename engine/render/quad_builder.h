// Batch builders of quads in CMini3D's shared scratch buffer (tempVertexBuffer): a drawing
// routine sets the four corners of one quad at a time and ends it; a full batch is drawn with
// CMini3D::quadList. CQuadBuilder writes lit textured vertices (kSD3DLVertexDesc, 32 bytes),
// CBumpQuadBuilder vertices with a normal and two tangents (kSVertexBasisDesc, 68 bytes).
// Corner n of a quad lies at vertex count + 3 − n, so the corners reach the buffer in the
// order 3, 2, 1, 0. Builders live on the stack of one routine, which ends with allDone:
// destroying a builder that still holds vertices is a fatal stop.
#pragma once

#include "engine/ground/math/vector.h"
#include "engine/render/vertex_types.h"

#include <cstdint>

// A vertex of the basis layout, as the back end reads it.
struct SBumpQuadVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
    float dux, duy, duz;
    float dvx, dvy, dvz;
    uint32_t unused[2]; // not written
    uint32_t color;     // ARGB
};
static_assert(sizeof(SBumpQuadVertex) == 68, "the basis layout's stride");

// What both builders share: the buffer, the count of vertices held, the end of a quad and of a
// batch, and the check when the builder goes.
class CQuadBatch {
  public:
    CQuadBatch(const CQuadBatch&) = delete;
    CQuadBatch& operator=(const CQuadBatch&) = delete;

    void start() {}
    // Ends the quad: the batch is drawn when asked, or once the count has reached the batch
    // size ("reached or passed": a size that is not a multiple of four still ends a batch).
    void end(bool flush);
    void allDone();                         // draws whatever is held
    int getCount() const { return mCount; } // vertices held

  protected:
    CQuadBatch(int flushCount, bool basis);
    ~CQuadBatch(); // vertices left: the fatal stop "CQuadBuilder - Data left"

    void* mVertices; // CMini3D::tempVertexBuffer, not owned
    int32_t mCount;

  private:
    int32_t mFlushCount;
    bool mBasis; // the basis layout, else lit vertices
};

class CQuadBuilder : public CQuadBatch {
  public:
    static constexpr int kFlushCount = 16380; // vertices of one batch (4095 quads)

    CQuadBuilder() : CQuadBatch(kFlushCount, false) {}

    void position(int corner, const CVector& p);
    void color(int corner, uint32_t argb);
    void uv(int corner, float u, float v);

  private:
    SD3DLVertex* corner(int n) { return static_cast<SD3DLVertex*>(mVertices) + mCount + 3 - n; }
};

class CBumpQuadBuilder : public CQuadBatch {
  public:
    static constexpr int kFlushCount = 7706; // vertices of one batch; not a multiple of four

    CBumpQuadBuilder() : CQuadBatch(kFlushCount, true) {}

    void position(int corner, const CVector& p);
    void normal(int corner, const CVector& n);
    void u1v1(int corner, float u, float v);
    void du(int corner, const CVector& d);
    void dv(int corner, const CVector& d);
    void color(int corner, uint32_t argb);

  private:
    SBumpQuadVertex* corner(int n) { return static_cast<SBumpQuadVertex*>(mVertices) + mCount + 3 - n; }
};

// ---------------------------------------------------------------------------------------------

inline void CQuadBuilder::position(int n, const CVector& p) {
    SD3DLVertex* v = corner(n);
    v->x = p.x;
    v->y = p.y;
    v->z = p.z;
    v->reserved = 0;
}
inline void CQuadBuilder::color(int n, uint32_t argb) {
    SD3DLVertex* v = corner(n);
    v->color = argb;
    v->specular = 0;
}
inline void CQuadBuilder::uv(int n, float u, float v) {
    corner(n)->u = u;
    corner(n)->v = v;
}

inline void CBumpQuadBuilder::position(int n, const CVector& p) {
    SBumpQuadVertex* v = corner(n);
    v->x = p.x;
    v->y = p.y;
    v->z = p.z;
}
inline void CBumpQuadBuilder::normal(int n, const CVector& d) {
    SBumpQuadVertex* v = corner(n);
    v->nx = d.x;
    v->ny = d.y;
    v->nz = d.z;
}
inline void CBumpQuadBuilder::u1v1(int n, float u, float v) {
    corner(n)->u = u;
    corner(n)->v = v;
}
inline void CBumpQuadBuilder::du(int n, const CVector& d) {
    SBumpQuadVertex* v = corner(n);
    v->dux = d.x;
    v->duy = d.y;
    v->duz = d.z;
}
inline void CBumpQuadBuilder::dv(int n, const CVector& d) {
    SBumpQuadVertex* v = corner(n);
    v->dvx = d.x;
    v->dvy = d.y;
    v->dvz = d.z;
}
inline void CBumpQuadBuilder::color(int n, uint32_t argb) {
    corner(n)->color = argb;
}
