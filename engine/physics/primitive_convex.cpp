// The convex-hull geom (see primitive_convex.h).
#include "engine/physics/primitive_convex.h"

#include "engine/collision/collide_main.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/float3.h"
#include "engine/physics/mass.h"
#include "engine/physics/primitive_set.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Capacities of the build's working records.
constexpr int kMaxVerts = 255; // 8-bit indices, 255 ends a face
constexpr int kMaxFaces = 36;
// Edges a face may hold while its triangles are still being merged. Inner edges cancel later, so
// this is larger than the 16 vertices a finished face may keep.
constexpr int kMaxFaceEdges = 28;
constexpr int kMaxFaceVerts = 16;
constexpr int kMaxDirections = 48;
constexpr int kMaxDirectionEdges = 16;
// Cosine of about 0.23 degrees. Two face normals, or two edge directions with the sign ignored,
// that agree more closely than this are treated as the same.
constexpr float kCoplanar = 0.999992f;
constexpr float kColinear = 0.99999177f;
constexpr int kMaxResults = 12;

struct SEdge8 {
    unsigned char a, b;
};

// Plane of one hull face: a point p lies on it when dot(n, p) equals d. The vertex count is filled
// in late, once the face's loop has been built.
struct SFace {
    float n[3];
    float d;
    int count;
};

struct SFaceEdgeData {
    int count;
    SEdge8 edges[kMaxFaceEdges];
};

// One class of parallel edges. The direction is the normalised running mean of its members, each
// flipped to point the same way before it is added.
struct SParEdges {
    float dir[3];
    int count;
    SEdge8 members[kMaxDirectionEdges];
};

// Working state of one hull build. Entry i of faceEdges belongs to faces[i], and entry i of
// hullEdges is the first edge found for dirs[i]. The vertex array is borrowed from the caller.
struct SBuild {
    const float* v;
    SFace faces[kMaxFaces];
    SFaceEdgeData faceEdges[kMaxFaces];
    int faceCount = 0;
    SParEdges dirs[kMaxDirections];
    SEdge8 hullEdges[kMaxDirections];
    int dirCount = 0;
    const char* overflow = nullptr; // the capacity exceeded, if any
    int overflowLimit = 0;
};

const float* vtx(const SBuild& b, int i) {
    return b.v + 3 * i;
}

void normalize3(float* a) {
    float l = std::sqrt(dot3(a, a));
    if (l > 0.0f) {
        a[0] /= l;
        a[1] /= l;
        a[2] /= l;
    } else {
        a[0] = a[1] = a[2] = 0.0f;
    }
}

// Keeps the first failure and drops later ones. The build functions simply return after calling
// this, so the loops in setParams must test overflow to stop.
void fail(SBuild& b, const char* what, int limit) {
    if (!b.overflow) {
        b.overflow = what;
        b.overflowLimit = limit;
    }
}

// Toggles an edge in the face's list: the second sighting, in either direction, removes it,
// leaving the outline. For a quad split into 0,1,2 and 0,2,3, the first triangle leaves 01, 12,
// 20. Then 02 cancels 20, and 23 and 30 are appended, giving 01, 12, 23, 30.
void faceEdge(SBuild& b, SFaceEdgeData& f, int p, int q) {
    for (int i = 0; i < f.count; ++i) {
        if ((f.edges[i].a == p && f.edges[i].b == q) || (f.edges[i].a == q && f.edges[i].b == p)) {
            // An inner edge shared by two coplanar triangles; the rest keep their order.
            std::memmove(&f.edges[i], &f.edges[i + 1], sizeof(SEdge8) * (f.count - i - 1));
            --f.count;
            return;
        }
    }
    if (f.count >= kMaxFaceEdges) {
        fail(b, "edges per face", kMaxFaceEdges);
        return;
    }
    f.edges[f.count++] = {static_cast<unsigned char>(p), static_cast<unsigned char>(q)};
}

// Merges a triangle into the face with the same normal, or starts a new face. Comparing normals
// without plane offsets is enough because a convex solid has one face per outward direction. The
// winding sets the normal, so triangles must be wound counter-clockwise seen from outside. A
// merged face keeps the plane of its first triangle.
void dxConvexAddTri(SBuild& b, int i0, int i1, int i2) {
    const float *p0 = vtx(b, i0), *p1 = vtx(b, i1), *p2 = vtx(b, i2);
    float e1[3], e2[3], n[3];
    sub3(p1, p0, e1);
    sub3(p2, p1, e2);
    cross3(e1, e2, n);
    normalize3(n);
    for (int f = 0; f < b.faceCount; ++f) {
        if (dot3(b.faces[f].n, n) > kCoplanar) {
            faceEdge(b, b.faceEdges[f], i0, i1);
            faceEdge(b, b.faceEdges[f], i1, i2);
            faceEdge(b, b.faceEdges[f], i2, i0);
            return;
        }
    }
    if (b.faceCount >= kMaxFaces) {
        fail(b, "faces", kMaxFaces);
        return;
    }
    SFace& f = b.faces[b.faceCount];
    std::memcpy(f.n, n, sizeof(n));
    f.d = dot3(n, p0);
    f.count = 0;
    SFaceEdgeData& fe = b.faceEdges[b.faceCount++];
    fe.count = 0;
    faceEdge(b, fe, i0, i1);
    faceEdge(b, fe, i1, i2);
    faceEdge(b, fe, i2, i0);
}

// Sorts a boundary edge into a class of parallel edges, or opens a new class with this edge as its
// representative. A box offers 24 face edges, which reduce to 12 distinct ones in 3 classes of 4.
void dxConvexAddEdge(SBuild& b, SEdge8 e) {
    float d[3];
    sub3(vtx(b, e.b), vtx(b, e.a), d);
    normalize3(d);
    int cls = -1;
    for (int i = 0; i < b.dirCount; ++i) {
        SParEdges& p = b.dirs[i];
        const SEdge8 first = p.members[0];
        // Repeats of a representative edge leave here before any direction test. Repeats of the
        // other members are caught by the scan of the chosen class further down.
        if ((first.a == e.a && first.b == e.b) || (first.a == e.b && first.b == e.a)) {
            return;
        }
        float dp = dot3(p.dir, d);
        // Opposite directions count as parallel. The edge is flipped to agree with the class,
        // since otherwise it would cancel against the running mean instead of refining it.
        if (std::fabs(dp) > kCoplanar) {
            if (dp < 0.0f) {
                d[0] = -d[0];
                d[1] = -d[1];
                d[2] = -d[2];
            }
            cls = i;
            break;
        }
    }
    if (cls < 0) {
        if (b.dirCount >= kMaxDirections) {
            fail(b, "edge directions", kMaxDirections);
            return;
        }
        cls = b.dirCount++;
        b.hullEdges[cls] = e;
        b.dirs[cls].count = 0;
        std::memcpy(b.dirs[cls].dir, d, sizeof(d));
    }
    SParEdges& p = b.dirs[cls];
    for (int i = 0; i < p.count; ++i) {
        // Each edge borders two faces, once in each direction.
        if ((p.members[i].a == e.a && p.members[i].b == e.b) || (p.members[i].a == e.b && p.members[i].b == e.a)) {
            return;
        }
    }
    if (p.count >= kMaxDirectionEdges) {
        fail(b, "edges per direction", kMaxDirectionEdges);
        return;
    }
    // Weights the old mean by the members it stands for. A new class has weight 0, so its
    // direction becomes that of its first edge.
    float before = float(p.count);
    p.members[p.count++] = e;
    for (int k = 0; k < 3; ++k) {
        p.dir[k] = p.dir[k] * before + d[k];
    }
    normalize3(p.dir);
}

// The face's vertex loop from its boundary edges; 255 ends a loop of fewer than 16.
int dxConvexAddFaceVerts(const SFaceEdgeData& fe, unsigned char* loop) {
    // The row is 16 bytes wide, so the caller must already have refused faces with more than 16
    // edges. The list must also hold at least one edge, because the loop starts from edge 0.
    std::memset(loop, 255, 16);
    int n = 0;
    loop[n++] = fe.edges[0].a;
    loop[n++] = fe.edges[0].b;
    int used = 0;
    // A loop of n edges has n vertices. Two are placed already and the last edge merely closes the
    // loop, so n - 2 steps remain. Each step looks for an edge that starts at the current last
    // vertex, which relies on the edges having kept the winding of their triangles. The quad 01,
    // 12, 23, 30 gives 0, 1, 2, 3.
    for (int k = 0; k < fe.count - 2; ++k) {
        for (int e = 0; e < fe.count; ++e) {
            if (e != used && fe.edges[e].a == loop[n - 1]) {
                loop[n++] = fe.edges[e].b;
                used = e;
                break;
            }
        }
    }
    return n;
}

// Signed distance from c to the face plane, positive on the inner side. With n = (1,0,0), d = 2
// and c = (0.5,0,0) it is 1.5. The smallest value over the faces is the room around c.
float faceDist(const SFace& f, const float* c) {
    return f.d - dot3(f.n, c);
}

// Moves c, starting at the local origin, towards a point well inside the hull by repeatedly
// backing away from the nearest faces. The origin may lie outside the hull, where some distances
// are negative. This is an approximation: it stops when the nearest faces are balanced to about
// 0.01, or after 5000 rounds with whatever point it has reached.
void dxConvexFindCenter(const SFace* faces, int n, float* c) {
    c[0] = c[1] = c[2] = 0.0f;
    float last[3] = {0, 0, 0};
    for (int iter = 0; iter < 5000; ++iter) {
        int f1 = 0;
        for (int f = 1; f < n; ++f) {
            if (faceDist(faces[f], c) < faceDist(faces[f1], c)) {
                f1 = f;
            }
        }
        // f1 is the nearest face. f2 becomes the nearest among the faces whose normals point
        // against f1, so it limits how far c can retreat from f1.
        const float v = faceDist(faces[f1], c);
        int f2 = -1;
        for (int f = 0; f < n; ++f) {
            if (dot3(faces[f].n, faces[f1].n) < 0.0f && (f2 < 0 || faceDist(faces[f], c) < faceDist(faces[f2], c))) {
                f2 = f;
            }
        }
        if (f2 < 0) {
            return;
        }
        const float* n1 = faces[f1].n;
        const float* n2 = faces[f2].n;
        float gap = faceDist(faces[f2], c) - v;
        // Nearly opposite faces form a slab, and its middle is the final answer. With distances 1
        // and 3 the gap is 2, so c moves 1 away from f1 and both distances become 2.
        if (dot3(n1, n2) < -0.999f) {
            for (int k = 0; k < 3; ++k) {
                c[k] -= n1[k] * gap * 0.5f;
            }
            return;
        }
        // Not yet balanced between the two faces: take half the gap away from f1 and choose the
        // nearest faces again, since another face may be closer now.
        if (gap > 0.01f) {
            for (int k = 0; k < 3; ++k) {
                c[k] -= n1[k] * gap * 0.5f;
            }
            continue;
        }
        // c is now about equally far from f1 and f2, so the next nearest face decides whether it
        // can still slide away from both.
        int f3 = -1;
        for (int f = 0; f < n; ++f) {
            if (f != f1 && f != f2 && (f3 < 0 || faceDist(faces[f], c) < faceDist(faces[f3], c))) {
                f3 = f;
            }
        }
        if (f3 < 0) {
            return;
        }
        const float g = faceDist(faces[f3], c) - v;
        float bis[3] = {n1[0] + n2[0], n1[1] + n2[1], n1[2] + n2[2]};
        normalize3(bis);
        // The third face leans the same way as the other two, so c can retreat from all three. The
        // step is kept between 0.005 and 0.01 so that it makes progress without jumping past the
        // balance point.
        if (dot3(bis, faces[f3].n) > 0.0f) {
            float len = std::fmin(std::fmax(0.5f * g, 0.005f), 0.01f);
            float step[3] = {bis[0] + faces[f3].n[0], bis[1] + faces[f3].n[1], bis[2] + faces[f3].n[2]};
            normalize3(step);
            for (float& s : step) {
                s *= len;
            }
            // The new step exactly undoes the previous one, so c is bouncing between two points
            // and further rounds would gain nothing.
            if (dot3(step, last) == -dot3(step, step)) {
                return;
            }
            for (int k = 0; k < 3; ++k) {
                c[k] -= step[k];
                last[k] = step[k];
            }
        } else {
            // The third face lies on the side c is retreating towards. Once its distance is within
            // 0.01 of the nearest one, c is boxed in; otherwise it moves by half the difference.
            if (g < 0.01f) {
                return;
            }
            for (int k = 0; k < 3; ++k) {
                c[k] -= bis[k] * g * 0.5f;
            }
        }
    }
}

// Two allocations back all the arrays: the world vertices, faces and edges are slices of mBlock
// and must not be freed on their own. Pointers and counts are cleared so the hull reads as empty
// and can be filled again.
void freeArrays(dxConvex* c) {
    ourFree(c->mLocalVertices);
    ourFree(c->mBlock);
    c->mLocalVertices = nullptr;
    c->mBlock = nullptr;
    c->mVertices = nullptr;
    c->mFaces = nullptr;
    c->mEdges = nullptr;
    c->mVertexCount = c->mFaceCount = c->mEdgeCount = 0;
}

} // namespace

dxConvex::dxConvex(dxSpace* space) : dxGeom(space, 1) {
    mClass = eGeomConvex;
}

dxConvex::~dxConvex() {
    freeArrays(this);
}

// Rebuilds the hull from a triangle mesh, dropping the old one first. Exceeding a capacity returns
// false, with a message, the warning flag set and the hull left empty. Nearly co-linear edges also
// set the flag, but the hull is built and true is returned. The flag is never cleared here, so the
// caller must initialise it, and the message buffer needs 200 bytes.
bool dxConvex::setParams(const float* vertices, int vertexCount, const unsigned short* triangles, int triangleCount,
                         char* messageBuffer, bool* warning) {
    freeArrays(this);
    auto refuse = [&](const char* what, int limit, int have) {
        std::snprintf(messageBuffer, 200, "Convex hull has too many %s: %d, at most %d\n", what, have, limit);
        *warning = true;
        return false;
    };
    if (vertexCount > kMaxVerts) {
        return refuse("vertices", kMaxVerts, vertexCount);
    }
    mLocalVertices = static_cast<CVector*>(ourMalloc(int(sizeof(CVector)) * (vertexCount > 0 ? vertexCount : 1)));
    if (!mLocalVertices) {
        GTFO("dxConvex::setParams - Can't alloc %d verts", vertexCount);
    }
    for (int i = 0; i < vertexCount; ++i) {
        mLocalVertices[i] = CVector(vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2]);
    }

    // The record lives on the heap until the centre has been found, so each exit in between has to
    // delete it.
    SBuild* b = new (std::nothrow) SBuild;
    if (!b) {
        GTFO("dxConvex::setParams - Can't alloc %d bytes", int(sizeof(SBuild)));
    }
    b->v = vertices;
    for (int t = 0; t < triangleCount && !b->overflow; ++t) {
        dxConvexAddTri(*b, triangles[3 * t], triangles[3 * t + 1], triangles[3 * t + 2]);
    }
    if (!b->overflow && b->faceCount == 0) {
        delete b;
        GTFO("dxConvex::setParams - ConvexHull with no faces, and %d tri faces", triangleCount);
    }
    // Edges can be classified only after all triangles are merged, because until then the lists
    // may still hold inner edges. The limit of 16 tested here is what keeps the loop builder
    // inside its 16-byte rows.
    for (int f = 0; f < b->faceCount && !b->overflow; ++f) {
        if (b->faceEdges[f].count > kMaxFaceVerts) {
            fail(*b, "vertices per face", kMaxFaceVerts);
        }
        for (int e = 0; e < b->faceEdges[f].count && !b->overflow; ++e) {
            dxConvexAddEdge(*b, b->faceEdges[f].edges[e]);
        }
    }
    if (b->overflow) {
        int limit = b->overflowLimit;
        const char* what = b->overflow;
        delete b;
        freeArrays(this);
        std::snprintf(messageBuffer, 200, "Convex hull exceeds the build's %s: at most %d\n", what, limit);
        *warning = true;
        return false;
    }
    // A solid needs edges in at least three directions. A box has exactly three and a tetrahedron
    // six.
    if (b->dirCount < 3) {
        int n = b->dirCount;
        delete b;
        GTFO("dxConvex::setParams - ConvexHull not at least 3 edges, %d edges", n);
    }

    // One block holds the world vertices, then 16 bytes per face, then one edge per direction. For
    // a box the six faces take 96 bytes, so the edges start 96 bytes after the end of the
    // vertices. Any change to this order must be repeated in the pointer set-up below.
    const int vertBytes = int(sizeof(CVector)) * vertexCount;
    const int faceBytes = 16 * b->faceCount;
    const int size = vertBytes + faceBytes + int(sizeof(SCollisionConvexHull::SEdge)) * b->dirCount;
    mBlock = ourMalloc(size);
    if (!mBlock) {
        GTFO("dxConvex::setParams - Can't alloc %d bytes", size);
    }
    std::memset(mBlock, 0, size);
    mVertices = static_cast<CVector*>(mBlock);
    mFaces = reinterpret_cast<unsigned char(*)[16]>(static_cast<char*>(mBlock) + vertBytes);
    mEdges = reinterpret_cast<SCollisionConvexHull::SEdge*>(static_cast<char*>(mBlock) + vertBytes + faceBytes);
    mVertexCount = vertexCount;
    mFaceCount = b->faceCount;
    mEdgeCount = b->dirCount;
    // The finished hull keeps one representative edge for each direction, not the full edge list:
    // 3 of a box's 12.
    for (int i = 0; i < b->dirCount; ++i) {
        mEdges[i].v[0] = b->hullEdges[i].a;
        mEdges[i].v[1] = b->hullEdges[i].b;
    }

    for (int f = 0; f < b->faceCount; ++f) {
        unsigned char* loop = mFaces[f];
        const int n = dxConvexAddFaceVerts(b->faceEdges[f], loop);
        b->faces[f].count = n;
        // Corner check, starting with the edge into the last vertex.
        for (int k = 0; k < n; ++k) {
            // With four vertices, k = 0 takes vertices 2, 3 and 0 and so tests the corner at 3; k
            // = 1 takes 3, 0 and 1 and tests the corner at 0.
            const float* pa = vtx(*b, loop[(k + n - 2) % n]);
            const float* pb = vtx(*b, loop[(k + n - 1) % n]);
            const float* pc = vtx(*b, loop[k]);
            float e1[3], e2[3];
            sub3(pb, pa, e1);
            sub3(pc, pb, e2);
            // Comparing the dot product with the product of the lengths tests the cosine without a
            // division. The absolute value also catches an edge that doubles back on the one
            // before.
            float l = std::sqrt(dot3(e1, e1) * dot3(e2, e2));
            float dp = dot3(e1, e2);
            if (std::fabs(dp) > kColinear * l) {
                const float rad = 57.29578f;
                // Angles are reported as interior corner angles, so a straight run is 180 degrees
                // and the printed limit is about 179.77. The dot product is clamped because
                // rounding could push it outside the range of acos. If several corners fail, the
                // buffer keeps the message of the last one.
                float limit = 180.0f - std::acos(kCoplanar) * rad;
                float angle = 180.0f - std::acos(std::fmax(-1.0f, std::fmin(1.0f, dp / l))) * rad;
                std::snprintf(messageBuffer, 200,
                              "Two edges are nearly co-linear, must be less than %6.2f deg, is %6.2f\n", limit, angle);
                *warning = true;
            }
        }
    }

    float c[3];
    dxConvexFindCenter(b->faces, b->faceCount, c);
    mLocalCentre = CVector(c[0], c[1], c[2]);
    // Distance from the centre to the nearest face plane, in other words the radius of the largest
    // sphere around the centre that fits in the hull. A cube of side 2 centred on its origin gives
    // 1.
    mMinDistOut = faceDist(b->faces[0], c);
    for (int f = 1; f < b->faceCount; ++f) {
        mMinDistOut = std::fmin(mMinDistOut, faceDist(b->faces[f], c));
    }
    delete b;
    // The world vertices are still zero at this point; computeAABB fills them from the geom's
    // pose.
    GeomMoved(this);
    return true;
}

void dxConvex::computeAABB() {
    if (mTransform) {
        GeomUpdateTransform(this);
    }
    computeAABB(mR, mPos);
}

// Besides the box, this writes the world vertices and centre that GeomConvexGetParams hands out,
// so it must run after each move and before a query reads them. The pose is a parameter so that a
// hull can be placed at another geom's position. The box starts at pos and therefore includes it:
// a hull spanning 2 to 3 on x with pos at 0 gets 0 to 3. An empty hull gets a single point.
void dxConvex::computeAABB(const float* R, const float* pos) {
    for (int i = 0; i < 3; ++i) {
        mAABB[2 * i] = pos[i];
        mAABB[2 * i + 1] = pos[i];
    }
    for (int v = 0; v < mVertexCount && mLocalVertices; ++v) {
        float local[3] = {mLocalVertices[v].x, mLocalVertices[v].y, mLocalVertices[v].z};
        float w[3];
        multiply3(R, local, w);
        for (int k = 0; k < 3; ++k) {
            w[k] += pos[k];
            mAABB[2 * k] = std::fmin(mAABB[2 * k], w[k]);
            mAABB[2 * k + 1] = std::fmax(mAABB[2 * k + 1], w[k]);
        }
        mVertices[v] = CVector(w[0], w[1], w[2]);
    }
    float local[3] = {mLocalCentre.x, mLocalCentre.y, mLocalCentre.z};
    float w[3];
    multiply3(R, local, w);
    mCentre = CVector(w[0] + pos[0], w[1] + pos[1], w[2] + pos[2]);
}

// A geom is returned even when setParams refuses the mesh; it is then an empty hull, and the
// caller learns of it through the warning flag and the message.
dxGeom* CreateConvex(dxSpace* space, const float* vertices, int vertexCount, const unsigned short* triangles,
                     int triangleCount, char* messageBuffer, bool* warning) {
    dxConvex* c = new (std::nothrow) dxConvex(space);
    if (!c) {
        GTFO("dCreateConvex - Unable to allocate memory for geom");
    }
    c->setParams(vertices, vertexCount, triangles, triangleCount, messageBuffer, warning);
    return c;
}

// Hands out the hull in its own space. The pointers lead into the geom's storage, so they are
// valid until the next setParams or the geom's destruction.
void GeomConvexGetParamsLocal(dxGeom* g, CVector** vertices, int* vertexCount, unsigned char (**faces)[16],
                              int* faceCount, SCollisionConvexHull::SEdge** edges, int* edgeCount, CVector* centre) {
    dxConvex* c = static_cast<dxConvex*>(g);
    *vertices = c->mLocalVertices;
    *vertexCount = c->mVertexCount;
    *faces = c->mFaces;
    *faceCount = c->mFaceCount;
    *edges = c->mEdges;
    *edgeCount = c->mEdgeCount;
    *centre = c->mLocalCentre;
}

// As the local variant, but with the vertices and centre in world space as of the last
// computeAABB. Faces and edges are index lists and are the same in both.
void GeomConvexGetParams(dxGeom* g, CVector** vertices, int* vertexCount, unsigned char (**faces)[16], int* faceCount,
                         SCollisionConvexHull::SEdge** edges, int* edgeCount, CVector* centre) {
    dxConvex* c = static_cast<dxConvex*>(g);
    *vertices = c->mVertices;
    *vertexCount = c->mVertexCount;
    *faces = c->mFaces;
    *faceCount = c->mFaceCount;
    *edges = c->mEdges;
    *edgeCount = c->mEdgeCount;
    *centre = c->mCentre;
}

float GeomConvexMinDistOut(dxGeom* g) {
    return static_cast<dxConvex*>(g)->mMinDistOut;
}

namespace {

// Mass of a solid mesh of density 1 by the divergence theorem; returns the volume.
float massUniformDensityConvex(Mass* m, const float* v, int vertexCount, const unsigned short* tri, int triCount) {
    if (vertexCount <= 0 || triCount <= 0) {
        GTFO("Non-Positive vertex or face count in mesh mass calculation");
    }
    // The sums are kept in double because the inertia below is a difference of large terms when
    // the mesh lies far from its origin.
    double in[10] = {}; // 1, x, y, z, x², y², z², xy, yz, zx
    for (int t = 0; t < triCount; ++t) {
        const float* p0 = v + 3 * tri[3 * t];
        const float* p1 = v + 3 * tri[3 * t + 1];
        const float* p2 = v + 3 * tri[3 * t + 2];
        float e1[3], e2[3], n[3];
        // The normal is left unnormalised: its length is twice the triangle's area, which weights
        // each contribution. Outward winding makes the volume positive.
        sub3(p1, p0, e1);
        sub3(p2, p0, e2);
        cross3(e1, e2, n);
        // Skips slivers and zero-length edges, where the normal is mostly rounding noise. The test
        // compares the squared sine of the angle between the edges with float epsilon, which is
        // about 0.02 degrees.
        if (dot3(n, n) <= 1.1920929e-07f * dot3(e1, e1) * dot3(e2, e2)) {
            continue;
        }
        // Polynomials of the three corner coordinates on each axis, sharing subterms. Their
        // constant divisors are left out here and applied once after the loop.
        double f1[3], f2[3], f3[3], g0[3], g1[3], g2[3];
        for (int k = 0; k < 3; ++k) {
            double w0 = p0[k], w1 = p1[k], w2 = p2[k];
            double t0 = w0 + w1;
            double t1 = w0 * w0;
            double t2 = t1 + w1 * t0;
            f1[k] = t0 + w2;
            f2[k] = t2 + w2 * f1[k];
            f3[k] = w0 * t1 + w1 * t2 + w2 * f2[k];
            g0[k] = f2[k] + w0 * (f1[k] + w0);
            g1[k] = f2[k] + w1 * (f1[k] + w1);
            g2[k] = f2[k] + w2 * (f1[k] + w2);
        }
        in[0] += n[0] * f1[0];
        in[1] += n[0] * f2[0];
        in[2] += n[1] * f2[1];
        in[3] += n[2] * f2[2];
        in[4] += n[0] * f3[0];
        in[5] += n[1] * f3[1];
        in[6] += n[2] * f3[2];
        in[7] += n[0] * (p0[1] * g0[0] + p1[1] * g1[0] + p2[1] * g2[0]);
        in[8] += n[1] * (p0[2] * g0[1] + p1[2] * g1[1] + p2[2] * g2[1]);
        in[9] += n[2] * (p0[0] * g0[2] + p1[0] * g1[2] + p2[0] * g2[2]);
    }
    // For a unit cube from 0 to 1, the two triangles at x = 1 each add 3 to the first sum, and 6 /
    // 6 gives volume 1. They each add 6 to the x sum, and 12 / 24 gives 0.5, the centre.
    in[0] /= 6.0;
    for (int k = 1; k <= 3; ++k) {
        in[k] /= 24.0;
    }
    for (int k = 4; k <= 6; ++k) {
        in[k] /= 60.0;
    }
    for (int k = 7; k <= 9; ++k) {
        in[k] /= 120.0;
    }
    const double mass = in[0];
    const double cx = in[1] / mass, cy = in[2] / mass, cz = in[3] / mass;
    MassSetZero(m);
    m->mass = float(mass);
    m->c[0] = float(cx);
    m->c[1] = float(cy);
    m->c[2] = float(cz);
    // The integrals are about the mesh origin; subtracting the mass terms moves the inertia to the
    // centre of mass. For the unit cube this is 1/3 + 1/3 - (0.25 + 0.25) = 1/6. The matrix has
    // rows of four floats, so its diagonal is at 0, 5 and 10.
    m->I[0] = float(in[5] + in[6] - mass * (cy * cy + cz * cz));
    m->I[5] = float(in[4] + in[6] - mass * (cz * cz + cx * cx));
    m->I[10] = float(in[4] + in[5] - mass * (cx * cx + cy * cy));
    m->I[1] = m->I[4] = float(-in[7] + mass * cx * cy);
    m->I[2] = m->I[8] = float(-in[9] + mass * cx * cz);
    m->I[6] = m->I[9] = float(-in[8] + mass * cy * cz);
    checkMass(m);
    return float(mass);
}

void scaleInertia(Mass* m, float k) {
    for (float& i : m->I) {
        i *= k;
    }
}

} // namespace

// Mass and inertia are linear in density, so the result for density 1 is just scaled; the centre
// of mass does not change.
void MassSetConvex(Mass* m, float density, const float* vertices, int vertexCount, const unsigned short* triangles,
                   int triangleCount) {
    if (density <= 0.0f) {
        GTFO("Non-Positive vertex or face count in mesh mass calculation");
    }
    massUniformDensityConvex(m, vertices, vertexCount, triangles, triangleCount);
    m->mass *= density;
    scaleInertia(m, density);
    checkMass(m);
}

// Here the total mass is given, and the density follows from the volume: a total of 10 over a
// volume of 2 scales the inertia by 5.
void MassSetConvexTotal(Mass* m, float total, const float* vertices, int vertexCount, const unsigned short* triangles,
                        int triangleCount) {
    if (total <= 0.0f) {
        GTFO("Non-Positive vertex or face count in mesh mass calculation");
    }
    float volume = massUniformDensityConvex(m, vertices, vertexCount, triangles, triangleCount);
    m->mass = total;
    scaleInertia(m, total / volume);
    checkMass(m);
}

ProfileTag profileTag_CPhysics_CollideMeshSphere("CPhysics_CollideMeshSphere");
ProfileTag profileTag_CPhysics_CollideMeshPlane("CPhysics_CollideMeshPlane");
ProfileTag profileTag_CPhysics_CollideMeshBox("CPhysics_CollideMeshBox");
ProfileTag profileTag_CPhysics_CollideMeshCylinder("CPhysics_CollideMeshCylinder");
ProfileTag profileTag_CPhysics_CollideMeshCapsule("CPhysics_CollideMeshCapsule");
ProfileTag profileTag_CPhysics_CollideConvexConvex("CPhysics_CollideConvexConvex");

// Makes the hull the query's own shape. The results array must have room for kMaxResults entries
// and must outlive the query's use of it.
bool setupInfoConvex(CCollisionInfo* query, SCollisionResult* results, dxGeom* convex) {
    query->setupConvexHull(convex);
    query->setResultList(results, 0, kMaxResults);
    query->purpose = 10;
    query->ignoreCount = -1;
    return true;
}

// Packs the valid results into the caller's contacts without gaps: if results 0 and 2 are valid,
// they become contacts 0 and 1. The stride is in bytes, so a ContactGeom may sit inside a larger
// record. Up to 12 contacts are written with no other limit, so the caller must provide that much
// room.
int processContactList(CCollisionInfo* query, dxGeom*, dxGeom*, ContactGeom* contacts, int stride, bool) {
    int n = query->resultCount < kMaxResults ? query->resultCount : kMaxResults;
    int written = 0;
    for (int i = 0; i < n; ++i) {
        const SCollisionResult& r = query->resultList[i];
        if (!r.valid) {
            continue;
        }
        ContactGeom* c = reinterpret_cast<ContactGeom*>(reinterpret_cast<char*>(contacts) + written * stride);
        setContactFromResult(r, c);
        // The sign of the query's depth is dropped, so contacts carry a non-negative depth.
        c->depth = std::fabs(r.depth);
        c->struckEntityIndex = r.context.triIndex;
        ++written;
    }
    return written;
}

namespace {

enum class EOther { sphere, plane, box, capsule, hull };

// Runs the hull query of convex against other and turns its results into contacts.
int collideHull(dxGeom* convex, dxGeom* other, EOther kind, ContactGeom* contacts, int stride) {
    CScratchLocalCleanupHelper<CCollisionInfo> query;
    SCollisionResult results[kMaxResults];
    setupInfoConvex(query.get(), results, convex);
    int n = 0;
    switch (kind) {
    case EOther::sphere: {
        SCollisionSphere s;
        s.setup(GeomGetPosition(other), GeomSphereGetRadius(other));
        query->penetrateSphere(s);
        break;
    }
    case EOther::plane: {
        float p[4];
        GeomPlaneGetParams(other, p);
        // The plane constant changes sign between the geom and the query: a geom plane (0, 0, 1,
        // 5) is passed as 0, 0, 1, -5.
        query->penetratePlane(p[0], p[1], p[2], -p[3]);
        break;
    }
    case EOther::box: {
        float sides[3];
        GeomBoxGetLengths(other, sides);
        SCollisionBox b;
        b.setupODE(GeomGetPosition(other), GeomGetRotation(other), sides);
        query->penetrateBox(b);
        break;
    }
    case EOther::capsule: {
        float radius, length;
        GeomCapsuleGetParams(other, &radius, &length);
        SCollisionCapsule c;
        // The length comes before the radius here, the reverse of the order in which
        // GeomCapsuleGetParams returns them.
        c.setupODE(GeomGetPosition(other), GeomGetRotation(other), length, radius);
        query->penetrateCapsule(c);
        break;
    }
    case EOther::hull: {
        CVector* vertices;
        int vertexCount, faceCount, edgeCount;
        unsigned char(*faces)[16];
        SCollisionConvexHull::SEdge* edges;
        CVector centre;
        GeomConvexGetParams(other, &vertices, &vertexCount, &faces, &faceCount, &edges, &edgeCount, &centre);
        // A hull whose set-up was refused has null arrays and zero counts, and so gives no
        // contacts.
        if (!vertices || !vertexCount || !faces || !faceCount || !edges || !edgeCount) {
            query->setDefaults();
            return 0;
        }
        SCollisionConvexHull hull;
        hull.constructorConvexHull();
        hull.setupConvexHull(centre, vertices, vertexCount, faces, faceCount, edges, edgeCount);
        query->penetrateConvexHull(hull);
        hull.destructorConvexHull();
        break;
    }
    }
    // The contacts have to be taken out before setDefaults resets the query that holds the result
    // list.
    n = processContactList(query.get(), convex, other, contacts, stride, false);
    query->setDefaults();
    return n;
}

} // namespace

// In this and the following pair functions the first geom must be the hull. The unnamed int is
// ignored; the number of contacts is bounded by kMaxResults alone.
int CollideConvexSphere(dxGeom* o1, dxGeom* o2, int, ContactGeom* contacts, int stride) {
    ProfileScope profile(profileTag_CPhysics_CollideMeshSphere);
    return collideHull(o1, o2, EOther::sphere, contacts, stride);
}

int CollideConvexPlane(dxGeom* o1, dxGeom* o2, int, ContactGeom* contacts, int stride) {
    ProfileScope profile(profileTag_CPhysics_CollideMeshPlane);
    return collideHull(o1, o2, EOther::plane, contacts, stride);
}

int CollideConvexBox(dxGeom* o1, dxGeom* o2, int, ContactGeom* contacts, int stride) {
    ProfileScope profile(profileTag_CPhysics_CollideMeshBox);
    return collideHull(o1, o2, EOther::box, contacts, stride);
}

int CollideConvexCapsule(dxGeom* o1, dxGeom* o2, int, ContactGeom* contacts, int stride) {
    ProfileScope profile(profileTag_CPhysics_CollideMeshCapsule);
    return collideHull(o1, o2, EOther::capsule, contacts, stride);
}

// Treats the cylinder as the convex prism attached to it. A cylinder without a prism gives no
// contacts.
int CollideConvexCylinder(dxGeom* o1, dxGeom* o2, int, ContactGeom* contacts, int stride) {
    ProfileScope profile(profileTag_CPhysics_CollideMeshCylinder);
    float radius, length;
    dxGeom* prism = nullptr;
    GeomCylinderGetParams(o2, &radius, &length, &prism);
    if (!prism) {
        return 0;
    }
    // Places the prism at the cylinder's pose, overwriting its world vertices and centre. This has
    // to come directly before the query, which reads those vertices rather than a pose.
    static_cast<dxConvex*>(prism)->computeAABB(GeomGetRotation(o2), GeomGetPosition(o2));
    return collideHull(o1, prism, EOther::hull, contacts, stride);
}

// Unlike the cylinder case, nothing is re-posed here, so both hulls need world vertices that
// computeAABB has refreshed since their last move.
int CollideConvexConvex(dxGeom* o1, dxGeom* o2, int, ContactGeom* contacts, int stride) {
    ProfileScope profile(profileTag_CPhysics_CollideConvexConvex);
    return collideHull(o1, o2, EOther::hull, contacts, stride);
}
