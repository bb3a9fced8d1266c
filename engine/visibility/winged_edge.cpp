// The winged-edge pools and the construction and clean-up operations on models.
#include "engine/visibility/winged_edge.h"

#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/bbox.h"

#include <bitset>
#include <cstdint>

// Stores polyhedra as vertices, faces and rings of half-edges taken from three static arrays,
// whose unused slots are chained through their next pointers. A model owns a list of faces and a
// list of vertices; its edges are reachable only through the face rings. Building a solid fills
// the rings, computes the planes and then pairs the half-edges by their shared vertices. The
// clean-up operations first empty faces and leave them listed, and a final sweep frees them along
// with unused vertices. The first model constructed sets up the free lists, so allocation needs a
// constructed model.
SFace faceHeap[kWingedEdgeMaxFaces];
SVert vertHeap[kWingedEdgeMaxVerts];
SEdge edgeHeap[kWingedEdgeMaxEdges];
SFace* firstFreeFace = nullptr;
SVert* firstFreeVert = nullptr;
SEdge* firstFreeEdge = nullptr;
bool heapInitted = false;

namespace {

ProfileTag ourDeleteDegenerateTag("CWingedEdgeModel_deleteDegenerateFaces");
ProfileTag ourDeleteEmptyTag("CWingedEdgeModel_deleteEmptyFacesAndIsolatedVertices");

// Must run only once: relinking the arrays later would put slots that models still use back on the
// free lists.
void initHeaps() {
    for (int i = 0; i < kWingedEdgeMaxFaces; i++)
        faceHeap[i].next = i + 1 < kWingedEdgeMaxFaces ? &faceHeap[i + 1] : nullptr;
    for (int i = 0; i < kWingedEdgeMaxVerts; i++)
        vertHeap[i].next = i + 1 < kWingedEdgeMaxVerts ? &vertHeap[i + 1] : nullptr;
    for (int i = 0; i < kWingedEdgeMaxEdges; i++)
        edgeHeap[i].next = i + 1 < kWingedEdgeMaxEdges ? &edgeHeap[i + 1] : nullptr;
    firstFreeFace = faceHeap;
    firstFreeVert = vertHeap;
    firstFreeEdge = edgeHeap;
    heapInitted = true;
}

// Compares addresses as integers because ordering pointers to unrelated objects is not defined by
// the language. The remainder test also rejects an address inside a slot rather than at its start.
template <typename T, int N> bool inPool(const T* p, const T (&pool)[N]) {
    auto a = reinterpret_cast<uintptr_t>(p);
    auto lo = reinterpret_cast<uintptr_t>(&pool[0]);
    auto hi = reinterpret_cast<uintptr_t>(&pool[N]);
    return a >= lo && a < hi && (a - lo) % sizeof(T) == 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Faces and edges.

SEdge* SFace::addEdge() {
    // The new edge has no start vertex or twin yet. The caller sets vert, and findEdgeTwins or the
    // copy code sets the twin.
    SEdge* e = CWingedEdgeModel::allocEdge();
    e->face = this;
    if (!edges) {
        e->next = e->prev = e;
        edges = e;
    } else {
        SEdge* last = edges->prev;
        e->prev = last;
        e->next = edges;
        last->next = e;
        edges->prev = e;
    }
    return e;
}

int SFace::countEdges() const {
    if (!edges)
        return 0;
    int n = 0;
    const SEdge* e = edges;
    do {
        n++;
        // The bound stops the walk on a ring that never returns to its first edge; the result is
        // then one more than the pool size.
        e = e->next;
    } while (e != edges && n <= kWingedEdgeMaxEdges);
    return n;
}

bool SFace::computePlane() {
    CVector n(0, 0, 0);
    CVector sum(0, 0, 0);
    int count = 0;
    if (edges) {
        SEdge* e = edges;
        do {
            const CVector& s = e->vert->pos;
            const CVector& t = e->next->vert->pos;
            // Each term sums over one edge from s to t, and the total vector is twice the area
            // long. The square (0,0), (1,0), (1,1), (0,1) in the xy plane gives n.z = 2, hence
            // area 1 and normal +z. Reversing the ring flips the normal, so the order of the
            // vertices decides which side is outside.
            n.x += (s.y - t.y) * (s.z + t.z);
            n.y += (s.z - t.z) * (s.x + t.x);
            n.z += (s.x - t.x) * (s.y + t.y);
            sum += s;
            count++;
            e = e->next;
        } while (e != edges);
    }
    if (count < 3) {
        normal.zero();
        dist = 0;
        area = 0;
        return false;
    }
    float len = n.length();
    area = 0.5f * len;
    // A sliver keeps its tiny area but gets a zero normal, which deleteDegenerateFaces later uses
    // to recognise it.
    if (len < 0.001f) {
        normal.zero();
        dist = 0;
        return false;
    }
    normal = n * (1.0f / len);
    // Uses the average of the vertices, so a slightly uneven face gets a plane through its middle
    // rather than through one arbitrary corner.
    dist = normal * (sum * (1.0f / static_cast<float>(count)));
    return true;
}

bool SFace::deleteIfOnlyTwoEdges() {
    if (!edges || edges->next == edges || edges->next->next != edges)
        return false;
    SEdge* a = edges;
    SEdge* b = edges->next;
    // Read the twins before deleting, since freeEdge clears the links. If the face runs p to q and
    // back, its outer twins run q to p and p to q, so they already fit each other. The face itself
    // stays in the model's list with no edges.
    SEdge* ta = a->twin;
    SEdge* tb = b->twin;
    a->deleteMe();
    b->deleteMe();
    if (ta)
        ta->twin = tb;
    if (tb)
        tb->twin = ta;
    return true;
}

void SEdge::deleteMe() {
    // The check leaves the other edge alone if it has already been paired with a different one.
    if (twin && twin->twin == this)
        twin->twin = nullptr;
    if (next == this) {
        face->edges = nullptr;
    } else {
        prev->next = next;
        next->prev = prev;
        if (face->edges == this)
            face->edges = next;
    }
    CWingedEdgeModel::freeEdge(this);
}

// ---------------------------------------------------------------------------------------------
// Pools.

CWingedEdgeModel::CWingedEdgeModel() {
    // Building the free lists on first use spares callers a separate set-up call.
    if (!heapInitted)
        initHeaps();
}

CWingedEdgeModel::~CWingedEdgeModel() {
    reset();
}

// Delegating first gives the members their empty state, so the reset inside the assignment has
// nothing stale to walk.
CWingedEdgeModel::CWingedEdgeModel(const CWingedEdgeModel& other) : CWingedEdgeModel() {
    *this = other;
}

// The position is not initialised here; the caller must set it. The code after the check
// dereferences the slot, so it relies on GTFO not returning.
SVert* CWingedEdgeModel::allocVert() {
    SVert* v = firstFreeVert;
    if (!v)
        GTFO("Out of convex polyhedra verts.");
    firstFreeVert = v->next;
    v->next = mVerts;
    v->mark = 0;
    v->dist = 0;
    mVerts = v;
    return v;
}

SFace* CWingedEdgeModel::allocFace() {
    SFace* f = firstFreeFace;
    if (!f)
        GTFO("Out of convex polyhedra faces.");
    firstFreeFace = f->next;
    f->edges = nullptr;
    f->next = mFaces;
    f->mark = 0;
    f->normal.zero();
    f->dist = 0;
    f->area = 0;
    mFaces = f;
    return f;
}

SEdge* CWingedEdgeModel::allocEdge() {
    SEdge* e = firstFreeEdge;
    if (!e)
        GTFO("Out of convex polyhedra edges.");
    firstFreeEdge = e->next;
    e->face = nullptr;
    e->next = e->prev = e->twin = nullptr;
    e->vert = nullptr;
    e->mark = 0;
    return e;
}

// Overwrites next with the free-list link, so a caller walking a ring must read next beforehand.
// Neighbours and the twin are not updated; deleteMe does that.
void CWingedEdgeModel::freeEdge(SEdge* edge) {
    edge->face = nullptr;
    edge->twin = edge->prev = nullptr;
    edge->vert = nullptr;
    edge->next = firstFreeEdge;
    firstFreeEdge = edge;
}

// Frees only the face slot. Its edges must already be freed or moved elsewhere, and unlinkFace
// must come first because it reads the next pointer overwritten here.
void CWingedEdgeModel::freeFace(SFace* face) {
    face->edges = nullptr;
    face->next = firstFreeFace;
    firstFreeFace = face;
}

void CWingedEdgeModel::freeVert(SVert* vert) {
    vert->next = firstFreeVert;
    firstFreeVert = vert;
}

// prev is the face before this one in the list, or null when the face is the head.
void CWingedEdgeModel::unlinkFace(SFace* face, SFace* prev) {
    if (prev)
        prev->next = face->next;
    else
        mFaces = face->next;
}

void CWingedEdgeModel::reset() {
    for (SFace* f = mFaces; f;) {
        SFace* nextFace = f->next;
        if (SEdge* e = f->edges) {
            e->prev->next = nullptr; // open the ring so the walk ends
            while (e) {
                SEdge* n = e->next;
                freeEdge(e);
                e = n;
            }
        }
        freeFace(f);
        f = nextFace;
    }
    for (SVert* v = mVerts; v;) {
        SVert* n = v->next;
        freeVert(v);
        v = n;
    }
    mFaces = nullptr;
    mVerts = nullptr;
}

int CWingedEdgeModel::numFreeVerts() {
    int n = 0;
    for (SVert* v = heapInitted ? firstFreeVert : nullptr; v && n <= kWingedEdgeMaxVerts; v = v->next)
        n++;
    // Before the pools are set up nothing has been taken, so the full capacity is reported.
    return heapInitted ? n : kWingedEdgeMaxVerts;
}

int CWingedEdgeModel::numFreeFaces() {
    int n = 0;
    for (SFace* f = heapInitted ? firstFreeFace : nullptr; f && n <= kWingedEdgeMaxFaces; f = f->next)
        n++;
    return heapInitted ? n : kWingedEdgeMaxFaces;
}

int CWingedEdgeModel::numFreeEdges() {
    int n = 0;
    for (SEdge* e = heapInitted ? firstFreeEdge : nullptr; e && n <= kWingedEdgeMaxEdges; e = e->next)
        n++;
    return heapInitted ? n : kWingedEdgeMaxEdges;
}

int CWingedEdgeModel::countFaces() const {
    int n = 0;
    for (SFace* f = mFaces; f; f = f->next)
        n++;
    return n;
}

int CWingedEdgeModel::countVerts() const {
    int n = 0;
    for (SVert* v = mVerts; v; v = v->next)
        n++;
    return n;
}

// Counts half-edges, so each edge shared by two faces counts twice: a box gives 6 * 4 = 24, not
// 12.
int CWingedEdgeModel::countEdges() const {
    int n = 0;
    for (SFace* f = mFaces; f; f = f->next)
        n += f->countEdges();
    return n;
}

// ---------------------------------------------------------------------------------------------
// Copy.

CWingedEdgeModel& CWingedEdgeModel::operator=(const CWingedEdgeModel& other) {
    // Without this check, self-assignment would empty the source in the reset below.
    if (&other == this)
        return *this;
    reset();
    // The sources' marks hold the pool index of each copy (an index fits the int field where a
    // host pointer would not).
    for (SVert* v = other.mVerts; v; v = v->next) {
        // Copies are pushed at the head, so the vertex and face lists come out in reverse order.
        // The edges within a ring keep their order, because addEdge appends.
        SVert* c = allocVert();
        c->pos = v->pos;
        v->mark = static_cast<int>(c - vertHeap);
    }
    for (SFace* f = other.mFaces; f; f = f->next) {
        SFace* c = allocFace();
        c->normal = f->normal;
        c->dist = f->dist;
        f->mark = static_cast<int>(c - faceHeap);
        if (SEdge* e = f->edges) {
            do {
                SEdge* ce = c->addEdge();
                ce->vert = &vertHeap[e->vert->mark];
                e->mark = static_cast<int>(ce - edgeHeap);
                e = e->next;
            } while (e != f->edges);
        }
    }
    // Twins need a second pass: the twin's copy may not exist yet while the first pass is still on
    // an earlier face. The source must not change in between, as its marks are the only map to the
    // copies.
    for (SFace* f = other.mFaces; f; f = f->next) {
        if (SEdge* e = f->edges) {
            do {
                if (e->twin)
                    edgeHeap[e->mark].twin = &edgeHeap[e->twin->mark];
                e = e->next;
            } while (e != f->edges);
        }
    }
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Construction.

namespace {
// Each row runs counterclockwise seen from outside, so computePlane gives outward normals.
// Neighbouring rows cross their shared edge in opposite directions, as findEdgeTwins requires: the
// first row has 0 to 4 and the third has 4 to 0.
const int kBoxFaces[6][4] = {
    {0, 4, 6, 2}, // x minimum
    {1, 3, 7, 5}, // x maximum
    {0, 1, 5, 4}, // y minimum
    {2, 6, 7, 3}, // y maximum
    {0, 2, 3, 1}, // z minimum
    {4, 5, 7, 6}, // z maximum
};
// Index 4 is the apex and -1 pads the triangles to four entries. The last row is the base, wound
// to face away from the apex.
const int kPyramidFaces[5][4] = {
    {4, 0, 2, -1}, {4, 3, 1, -1}, {4, 1, 0, -1}, {4, 2, 3, -1}, {0, 1, 3, 2},
};
} // namespace

void CWingedEdgeModel::setToBox(const CBoundingBox3D& box) {
    CVector corners[8];
    for (int i = 0; i < 8; i++)
        corners[i] = box.corner(i);
    setToBox(corners);
}

// The corners need not be axis-aligned, but must keep the bit order, since a mirrored set would
// turn the normals inwards.
void CWingedEdgeModel::setToBox(const CVector* corners) {
    reset();
    SVert* v[8];
    for (int i = 0; i < 8; i++) {
        v[i] = allocVert();
        v[i]->pos = corners[i];
    }
    for (const auto& row : kBoxFaces) {
        SFace* f = allocFace();
        for (int idx : row)
            f->addEdge()->vert = v[idx];
    }
    // Planes come after the rings are complete, because computePlane walks the whole ring and
    // reads every start vertex.
    for (SFace* f = mFaces; f; f = f->next)
        f->computePlane();
    findEdgeTwins();
}

void CWingedEdgeModel::setToPyramidFrustum(const CVector* points) {
    reset();
    SVert* v[5];
    for (int i = 0; i < 5; i++) {
        v[i] = allocVert();
        v[i]->pos = points[i];
    }
    for (const auto& row : kPyramidFaces) {
        SFace* f = allocFace();
        for (int idx : row)
            if (idx >= 0)
                f->addEdge()->vert = v[idx];
    }
    for (SFace* f = mFaces; f; f = f->next)
        f->computePlane();
    findEdgeTwins();
}

// ---------------------------------------------------------------------------------------------
// Twins and clean-up.

void CWingedEdgeModel::findEdgeTwins() {
    for (SFace* f = mFaces; f; f = f->next) {
        if (!f->edges)
            continue;
        // Only later faces are tried, so each pair of faces is compared once and two edges of the
        // same face are never paired.
        for (SFace* g = f->next; g; g = g->next) {
            if (!g->edges)
                continue;
            SEdge* r = f->edges;
            do {
                SEdge* s = g->edges;
                do {
                    // Matches vertex pointers, not positions: two separate vertices at the same
                    // place do not join their faces.
                    if (r->vert == s->next->vert && s->vert == r->next->vert) {
                        r->twin = s;
                        s->twin = r;
                    }
                    s = s->next;
                } while (s != g->edges);
                r = r->next;
            } while (r != f->edges);
        }
    }
}

// Does nothing for an edge without a twin or with both sides on one face. The surviving face keeps
// its stored plane, and the emptied face stays listed until deleteEmptyFacesAndIsolatedVertices.
// Merging a triangle into a quad leaves 3 + 4 - 2 = 5 edges.
void CWingedEdgeModel::deleteEdgeAndMergeFaces(SEdge* edge) {
    SEdge* twin = edge->twin;
    if (!twin || twin->face == edge->face)
        return;
    SFace* from = edge->face;
    SFace* into = twin->face;
    SEdge* ep = edge->prev;
    SEdge* en = edge->next;
    SEdge* tp = twin->prev;
    SEdge* tn = twin->next;
    // Relabel the edges while the old ring is still closed, since the loop ends on reaching the
    // removed edge again.
    for (SEdge* e = en; e != edge; e = e->next)
        e->face = into;
    from->edges = nullptr;

    // The two rings are spliced around the removed pair: ... tp, en ... ep, tn ...
    bool fromAlone = en == edge;
    bool intoAlone = tn == twin;
    SEdge* survivor = nullptr;
    if (fromAlone && intoAlone) {
        survivor = nullptr;
    } else if (fromAlone) {
        tp->next = tn;
        tn->prev = tp;
        survivor = tn;
    } else if (intoAlone) {
        ep->next = en;
        en->prev = ep;
        survivor = en;
    } else {
        tp->next = en;
        en->prev = tp;
        ep->next = tn;
        tn->prev = ep;
        survivor = tn;
    }
    // The face must not keep pointing at the twin, which is about to go back to the pool.
    if (into->edges == twin || !survivor)
        into->edges = survivor;
    freeEdge(edge);
    freeEdge(twin);
}

void CWingedEdgeModel::deleteEmptyFacesAndIsolatedVertices() {
    ProfileScope scope(ourDeleteEmptyTag);
    for (SVert* v = mVerts; v; v = v->next)
        v->mark = 0;
    SFace* prev = nullptr;
    for (SFace* f = mFaces; f;) {
        SFace* next = f->next;
        if (!f->edges) {
            unlinkFace(f, prev);
            freeFace(f);
        } else {
            SEdge* e = f->edges;
            do {
                e->vert->mark = 1;
                e = e->next;
            } while (e != f->edges);
            // prev advances only past faces that stay, so it never refers to a freed slot.
            prev = f;
        }
        f = next;
    }
    SVert* prevVert = nullptr;
    for (SVert* v = mVerts; v;) {
        SVert* next = v->next;
        // Still unmarked means that no remaining edge starts here. In a closed ring every corner
        // is some edge's start, so checking start vertices is enough.
        if (!v->mark) {
            if (prevVert)
                prevVert->next = next;
            else
                mVerts = next;
            freeVert(v);
        } else {
            prevVert = v;
        }
        v = next;
    }
}

void CWingedEdgeModel::deleteDegenerateFaces() {
    ProfileScope scope(ourDeleteDegenerateTag);
    for (SFace* f = mFaces; f; f = f->next)
        f->deleteIfOnlyTwoEdges();
    // Normals are either unit or zero, so any threshold between 0 and 1 separates them; planes
    // must be up to date before the call. Faces are only emptied in these two loops, not freed,
    // which keeps the walk over next valid.
    for (SFace* f = mFaces; f; f = f->next)
        if (f->edges && f->normal.lengthSq() < 0.7f)
            deleteEdgeAndMergeFaces(f->edges);
    deleteEmptyFacesAndIsolatedVertices();
}

// ---------------------------------------------------------------------------------------------
// Checking.

const char* CWingedEdgeModel::validate() const {
    // Without pools, only an empty model can be sound.
    if (!heapInitted)
        return mFaces || mVerts ? "elements without pools" : nullptr;
    std::bitset<kWingedEdgeMaxVerts> freeV, ownV;
    std::bitset<kWingedEdgeMaxFaces> freeF;
    std::bitset<kWingedEdgeMaxEdges> freeE, ownE;
    int n = 0;
    for (SVert* v = firstFreeVert; v; v = v->next) {
        // The pool test comes first, so the index used with the bitset is in range. A slot already
        // seen means the list loops.
        if (!inPool(v, vertHeap) || ++n > kWingedEdgeMaxVerts || freeV.test(v - vertHeap))
            return "vertex free list broken";
        freeV.set(v - vertHeap);
    }
    n = 0;
    for (SFace* f = firstFreeFace; f; f = f->next) {
        if (!inPool(f, faceHeap) || ++n > kWingedEdgeMaxFaces || freeF.test(f - faceHeap))
            return "face free list broken";
        freeF.set(f - faceHeap);
    }
    n = 0;
    for (SEdge* e = firstFreeEdge; e; e = e->next) {
        if (!inPool(e, edgeHeap) || ++n > kWingedEdgeMaxEdges || freeE.test(e - edgeHeap))
            return "edge free list broken";
        freeE.set(e - edgeHeap);
    }
    n = 0;
    for (SVert* v = mVerts; v; v = v->next) {
        if (!inPool(v, vertHeap) || ++n > kWingedEdgeMaxVerts || ownV.test(v - vertHeap))
            return "vertex list broken";
        if (freeV.test(v - vertHeap))
            return "vertex of the model is free";
        ownV.set(v - vertHeap);
    }
    std::bitset<kWingedEdgeMaxVerts> usedV;
    std::bitset<kWingedEdgeMaxFaces> ownF;
    n = 0;
    for (SFace* f = mFaces; f; f = f->next) {
        if (!inPool(f, faceHeap) || ++n > kWingedEdgeMaxFaces || ownF.test(f - faceHeap))
            return "face list broken";
        if (freeF.test(f - faceHeap))
            return "face of the model is free";
        ownF.set(f - faceHeap);
        if (!f->edges)
            return "face without edges";
        int count = 0;
        SEdge* e = f->edges;
        do {
            if (!inPool(e, edgeHeap) || ++count > kWingedEdgeMaxEdges)
                return "edge ring broken";
            if (freeE.test(e - edgeHeap))
                return "edge of the model is free";
            // Also ends the walk on a ring that loops without returning to its first edge.
            if (ownE.test(e - edgeHeap))
                return "edge on two rings";
            ownE.set(e - edgeHeap);
            if (e->face != f)
                return "edge names another face";
            if (!e->next || !e->prev || e->next->prev != e || e->prev->next != e)
                return "edge ring not doubly linked";
            if (!e->vert || !ownV.test(e->vert - vertHeap))
                return "edge starts at a vertex not of the model";
            usedV.set(e->vert - vertHeap);
            e = e->next;
        } while (e != f->edges);
        if (count < 3)
            return "face with fewer than three edges";
    }
    // A separate pass, because a twin may lie on a later face and ownE is complete only once all
    // rings have been walked.
    for (SFace* f = mFaces; f; f = f->next) {
        SEdge* e = f->edges;
        do {
            SEdge* t = e->twin;
            if (!t || !inPool(t, edgeHeap) || !ownE.test(t - edgeHeap))
                return "edge without a twin of the model";
            if (t->twin != e)
                return "twins not paired";
            if (t->vert != e->next->vert || t->next->vert != e->vert)
                return "twin does not run the opposite way";
            if (t->face == f)
                return "twin on the same face";
            e = e->next;
        } while (e != f->edges);
    }
    // Each used vertex was already checked to be owned, so a difference can only be an owned
    // vertex that no edge starts from.
    if (ownV != usedV)
        return "isolated vertex";
    return nullptr;
}
