// Cutting convex polyhedra by planes and clip volumes, and growing them by points. All scratch
// state lives in the marks and distances of the model's records; lists of edges gathered
// during an operation use fixed arrays, since the pools bound how many there can be.
#include "engine/visibility/convex_polyhedron.h"

#include "engine/ground/diagnostics/profile.h"
#include "engine/visibility/clip_volume.h"

#include <cmath>

namespace {

ProfileTag ourHalfSpaceTag("CConvexPolyhedron_intersectHalfSpace");
ProfileTag ourCodePointsTag("CConvexPolyhedron_intersectHalfSpace_codePoints");
ProfileTag ourClipEdgesTag("CConvexPolyhedron_intersectHalfSpace_clipEdges");
ProfileTag ourCapTag("CConvexPolyhedron_intersectHalfSpace_cap");
ProfileTag ourCleanupTag("CConvexPolyhedron_intersectHalfSpace_cleanup");
ProfileTag ourHalfSpacesTag("CConvexPolyhedron_intersectHalfSpaces");
ProfileTag ourClipVolumeTag("CConvexPolyhedron_intersectClipVolume");
ProfileTag ourAddPointTag("CConvexPolyhedron_addPoint");

// Codes of vertices, edges and faces during a cut.
constexpr int kOnPlane = 0;
constexpr int kOutside = 1;
constexpr int kInside = 2;
constexpr int kKept = 4;
constexpr int kDead = 8;     // an edge unlinked from its ring, waiting to go back to the pool
constexpr int kOpenCap = 16; // a boundary edge that has no cap edge yet

constexpr int kMaxBatchPlanes = 32;

// Scratch lists of one operation (main thread only, like the pools).
SEdge* theEdgeList[kWingedEdgeMaxEdges];
SFace* theFaceStack[kWingedEdgeMaxFaces];

float planeTolerance(float d) {
    return 0.01f + 0.001f * std::fabs(d);
}

// Splits edge e (a -> b, crossing the plane) and its twin at the crossing. The new edge after
// e runs from the crossing to b; the twin's new edge runs from b to the crossing, before the
// twin, which now starts at the crossing.
void splitEdge(CWingedEdgeModel& model, SEdge* e) {
    SVert* a = e->vert;
    SVert* b = e->next->vert;
    float sa = a->dist;
    float sb = b->dist;
    SVert* m = model.allocVert();
    m->pos = (b->pos * sa - a->pos * sb) * (1.0f / (sa - sb));
    m->dist = 0;
    m->mark = kOnPlane;

    SEdge* n1 = CWingedEdgeModel::allocEdge();
    n1->face = e->face;
    n1->vert = m;
    n1->prev = e;
    n1->next = e->next;
    e->next->prev = n1;
    e->next = n1;

    SEdge* t = e->twin;
    if (t) {
        SEdge* n2 = CWingedEdgeModel::allocEdge();
        n2->face = t->face;
        n2->vert = b;
        n2->next = t;
        n2->prev = t->prev;
        t->prev->next = n2;
        t->prev = n2;
        if (t->face->edges == t)
            t->face->edges = n2;
        t->vert = m;
        n1->twin = n2;
        n2->twin = n1;
        n2->mark = t->mark;
    }
    e->mark = a->mark;
}

// Moves the edges first..last (a run of one ring) onto the dead list.
void killRun(SEdge* first, SEdge* last, SEdge*& dead) {
    for (SEdge* r = first;;) {
        SEdge* n = r->next;
        r->mark = kDead;
        r->next = dead;
        dead = r;
        if (r == last)
            break;
        r = n;
    }
}

} // namespace

bool CConvexPolyhedron::intersectHalfSpace(const CVector& normal, float d) {
    ProfileScope scope(ourHalfSpaceTag);
    float tol = planeTolerance(d);

    int orAll = 0;
    {
        ProfileScope step(ourCodePointsTag);
        for (SVert* v = mVerts; v; v = v->next) {
            float s = normal * v->pos - d;
            v->dist = s;
            v->mark = s > tol ? kOutside : s < -tol ? kInside : kOnPlane;
            orAll |= v->mark;
        }
    }
    if (orAll < kInside) {
        reset();
        return false;
    }
    if (orAll == kInside)
        return true;

    // Split every edge that crosses the plane, so that no edge joins an outside vertex to an
    // inside one; remember the most outside and the most inside start vertices.
    SEdge* mostOutside = nullptr;
    SEdge* mostInside = nullptr;
    {
        ProfileScope step(ourClipEdgesTag);
        float outMax = tol;
        float inMin = -tol;
        for (SFace* f = mFaces; f; f = f->next) {
            f->mark = 0;
            SEdge* e = f->edges;
            if (!e)
                continue;
            do {
                e->mark = e->vert->mark | e->next->vert->mark;
                if (e->mark == (kOutside | kInside))
                    splitEdge(*this, e);
                f->mark |= e->mark;
                if (e->vert->dist > outMax) {
                    outMax = e->vert->dist;
                    mostOutside = e;
                }
                if (e->vert->dist < inMin) {
                    inMin = e->vert->dist;
                    mostInside = e;
                }
                e = e->next;
            } while (e != f->edges);
        }
    }
    if (!mostOutside || !mostInside || mostOutside == mostInside)
        return true;

    bool capsValid = true;
    {
        ProfileScope step(ourCapTag);
        // Faces with an inside vertex lose their outside runs, each replaced by one edge in the
        // plane; faces without one go entirely. Unlinked edges wait on the dead list until
        // every twin link to them is cleared.
        SEdge* dead = nullptr;
        for (SFace* f = mFaces; f; f = f->next) {
            SEdge* start = nullptr;
            SEdge* e = f->edges;
            if (!e)
                continue;
            do {
                if (e->vert->mark == kInside) {
                    start = e;
                    break;
                }
                e = e->next;
            } while (e != f->edges);
            if (!start) {
                f->edges->prev->next = nullptr;
                for (SEdge* r = f->edges; r;) {
                    SEdge* n = r->next;
                    r->mark = kDead;
                    r->next = dead;
                    dead = r;
                    r = n;
                }
                f->edges = nullptr;
                f->mark = kOutside;
                continue;
            }
            f->mark = kKept;
            e = start;
            do {
                if (e->next->vert->mark != kOutside) {
                    e = e->next;
                    continue;
                }
                SEdge* first = e;
                SEdge* last = e->next;
                while (last->next->vert->mark == kOutside)
                    last = last->next;
                SEdge* before = first->prev;
                SEdge* after = last->next;
                SVert* p = first->vert;
                SVert* q = after->vert;
                killRun(first, last, dead);
                if (p != q) {
                    SEdge* c = allocEdge();
                    c->face = f;
                    c->vert = p;
                    c->prev = before;
                    c->next = after;
                    before->next = c;
                    after->prev = c;
                } else {
                    before->next = after;
                    after->prev = before;
                }
                e = after;
            } while (e != start);
            f->edges = start;
        }
        for (SEdge* r = dead; r; r = r->next)
            if (r->twin && r->twin->mark != kDead)
                r->twin->twin = nullptr;
        while (dead) {
            SEdge* n = dead->next;
            freeEdge(dead);
            dead = n;
        }

        // The surviving edges left without a twin bound the cut: close each loop of them with
        // a cap face running the other way.
        int count = 0;
        for (SFace* f = mFaces; f; f = f->next) {
            SEdge* e = f->edges;
            if (!e)
                continue;
            do {
                if (!e->twin) {
                    e->mark = kOpenCap;
                    theEdgeList[count++] = e;
                } else if (e->mark == kOpenCap) {
                    e->mark = 0;
                }
                e = e->next;
            } while (e != f->edges);
        }
        for (int i = 0; i < count; i++) {
            SEdge* b = theEdgeList[i];
            if (b->mark != kOpenCap)
                continue;
            SFace* cap = allocFace();
            cap->mark = 3;
            while (b) {
                b->mark = kKept;
                SEdge* c = cap->addEdge();
                c->vert = b->next->vert;
                c->twin = b;
                b->twin = c;
                SEdge* nextB = nullptr;
                for (int j = 0; j < count; j++) {
                    SEdge* o = theEdgeList[j];
                    if (o->mark == kOpenCap && o->next->vert == b->vert) {
                        nextB = o;
                        break;
                    }
                }
                b = nextB;
            }
            if (!cap->computePlane())
                capsValid = false;
        }
    }

    ProfileScope step(ourCleanupTag);
    if (capsValid) {
        deleteEmptyFacesAndIsolatedVertices();
    } else {
        deleteDegenerateFaces();
        if (!mFaces) {
            reset();
            return false;
        }
    }
    return true;
}

bool CConvexPolyhedron::intersectHalfSpaces(int count, const CVector* normals, const float* dists) {
    ProfileScope scope(ourHalfSpacesTag);
    if (!mFaces)
        return false;
    int batch[kMaxBatchPlanes];
    int batchCount = 0;
    for (int i = 0; i < count; i++) {
        float tol = planeTolerance(dists[i]);
        bool out = false;
        bool in = false;
        for (SVert* v = mVerts; v; v = v->next) {
            float s = normals[i] * v->pos - dists[i];
            out |= s > tol;
            in |= s < -tol;
        }
        if (out && !in) {
            reset();
            return false;
        }
        if (out && in)
            batch[batchCount++] = i;
        if (batchCount == kMaxBatchPlanes || (i == count - 1 && batchCount > 0)) {
            for (int k = 0; k < batchCount; k++)
                if (!intersectHalfSpace(normals[batch[k]], dists[batch[k]]))
                    return false;
            batchCount = 0;
        }
    }
    return true;
}

bool CConvexPolyhedron::intersectClipVolume(const CClipVolume& volume) {
    ProfileScope scope(ourClipVolumeTag);
    if (!mFaces)
        return false;
    bool needLow[CClipVolume::kMaxSlabs] = {};
    bool needHigh[CClipVolume::kMaxSlabs] = {};
    bool anyCut = false;
    int slabs = volume.numSlabs < CClipVolume::kMaxSlabs ? volume.numSlabs : CClipVolume::kMaxSlabs;
    for (int i = 0; i < slabs; i++) {
        const CClipVolume::SSlab& slab = volume.slabs[i];
        float tlo = planeTolerance(slab.lower);
        float thi = planeTolerance(slab.upper);
        bool allLow = true;
        bool allHigh = true;
        for (SVert* v = mVerts; v; v = v->next) {
            float s = slab.direction * v->pos;
            bool low = s < slab.lower + tlo;
            bool high = s > slab.upper - thi;
            allLow &= low;
            allHigh &= high;
            needLow[i] |= s < slab.lower - tlo;
            needHigh[i] |= s > slab.upper + thi;
        }
        if (allLow || allHigh) {
            reset();
            return false;
        }
        anyCut |= needLow[i] || needHigh[i];
    }
    if (!anyCut)
        return true;
    for (int i = 0; i < slabs; i++) {
        const CClipVolume::SSlab& slab = volume.slabs[i];
        if (needLow[i] && !intersectHalfSpace(-slab.direction, -slab.lower))
            return false;
        if (needHigh[i] && !intersectHalfSpace(slab.direction, slab.upper))
            return false;
    }
    return true;
}

void CConvexPolyhedron::addPoint(const CVector& p) {
    ProfileScope scope(ourAddPointTag);
    float tol = 0.001f + 0.001f * p.length();
    float farthest = 0;
    float deepest = 0;
    SFace* deep = nullptr;
    bool anySees = false;
    for (SFace* f = mFaces; f; f = f->next) {
        float s = f->normal * p - f->dist;
        f->mark = s > tol + 0.001f * std::fabs(f->dist) ? 1 : 2;
        anySees |= f->mark == 1;
        if (s > farthest)
            farthest = s;
        if (s < deepest) {
            deepest = s;
            deep = f;
        }
    }
    if (farthest < 0.2f || !anySees || !deep)
        return;

    // Faces connected to the deepest one through faces behind the point stay.
    int top = 0;
    deep->mark = kKept;
    theFaceStack[top++] = deep;
    while (top > 0) {
        SFace* f = theFaceStack[--top];
        SEdge* e = f->edges;
        do {
            SFace* g = e->twin ? e->twin->face : nullptr;
            if (g && g->mark == 2) {
                g->mark = kKept;
                theFaceStack[top++] = g;
            }
            e = e->next;
        } while (e != f->edges);
    }

    // The rest go; the kept edges they bordered form the horizon.
    for (SFace* f = mFaces; f; f = f->next) {
        if (f->mark == kKept || !f->edges)
            continue;
        SEdge* e = f->edges;
        do {
            if (e->twin && e->twin->face->mark == kKept)
                e->twin->twin = nullptr;
            e = e->next;
        } while (e != f->edges);
    }
    // Freed only now: a removed face's twins may lie on faces not yet visited.
    for (SFace* f = mFaces; f; f = f->next) {
        if (f->mark == kKept || !f->edges)
            continue;
        f->edges->prev->next = nullptr;
        for (SEdge* r = f->edges; r;) {
            SEdge* n = r->next;
            freeEdge(r);
            r = n;
        }
        f->edges = nullptr;
    }
    deleteEmptyFacesAndIsolatedVertices();

    int count = 0;
    for (SFace* f = mFaces; f; f = f->next) {
        SEdge* e = f->edges;
        do {
            if (!e->twin)
                theEdgeList[count++] = e;
            e = e->next;
        } while (e != f->edges);
    }
    SVert* apex = allocVert();
    apex->pos = p;
    // One triangle per horizon edge a -> b: b -> a -> apex.
    for (int i = 0; i < count; i++) {
        SEdge* h = theEdgeList[i];
        SFace* t = allocFace();
        t->mark = 3;
        SEdge* base = t->addEdge();
        base->vert = h->next->vert;
        base->twin = h;
        h->twin = base;
        t->addEdge()->vert = h->vert;
        t->addEdge()->vert = apex;
        t->computePlane();
    }
    // Sides of neighbouring triangles meet at the apex: a -> apex pairs with apex -> a.
    for (int i = 0; i < count; i++) {
        SEdge* up = theEdgeList[i]->twin->next; // a -> apex
        for (int j = 0; j < count; j++) {
            SEdge* down = theEdgeList[j]->twin->prev; // apex -> b of the other triangle
            if (down->next->vert == up->vert) {
                up->twin = down;
                down->twin = up;
                break;
            }
        }
    }
    deleteDegenerateFaces();
}

const char* CConvexPolyhedron::validate(float slack) const {
    if (const char* why = CWingedEdgeModel::validate())
        return why;
    if (!mFaces)
        return mVerts ? "vertices without faces" : nullptr;
    int halfEdges = countEdges();
    if (countVerts() - halfEdges / 2 + countFaces() != 2)
        return "not a closed convex surface (Euler characteristic)";
    for (SFace* f = mFaces; f; f = f->next) {
        if (!f->normal.isNormalized())
            return "face without a plane";
        float tol = 2 * planeTolerance(f->dist) + slack;
        for (SVert* v = mVerts; v; v = v->next)
            if (f->normal * v->pos - f->dist > tol)
                return "not convex";
    }
    return nullptr;
}
