// Winged-edge models and convex polyhedra: construction, copying, pools, plane and slab cuts,
// growth by points, and random cuts checked against an independent double-precision clipper.
#include "engine/ground/math/bbox.h"
#include "engine/visibility/clip_volume.h"
#include "engine/visibility/convex_polyhedron.h"
#include "engine/visibility/winged_edge.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

// Checks CConvexPolyhedron and its winged-edge base by building boxes and frustums, cutting or
// growing them and measuring what is left. The double-precision code is an independent reference:
// boxSolid and clipSolid make a solid as loose polygons, while solidOf copies a live model into
// the same form, so solidVolume can compare the two. Most results also go through validate, which
// names the first broken rule or returns null. The elements of all models come from shared pools,
// and PoolCounts shows whether they were given back.
struct D3 {
    double x, y, z;
};
D3 operator-(D3 a, D3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
D3 operator+(D3 a, D3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
D3 operator*(D3 a, double f) {
    return {a.x * f, a.y * f, a.z * f};
}
double dot(D3 a, D3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
D3 cross(D3 a, D3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double len(D3 a) {
    return std::sqrt(dot(a, a));
}
D3 toD(const CVector& v) {
    return {v.x, v.y, v.z};
}

using Polygon = std::vector<D3>;
using Solid = std::vector<Polygon>;

// Volume of a convex solid given as polygons in any orientation: pyramids from its centroid.
double solidVolume(const Solid& solid) {
    D3 c{0, 0, 0};
    int n = 0;
    for (const Polygon& p : solid)
        for (const D3& v : p) {
            // A vertex is counted once for each polygon it belongs to. The average is then not the
            // true centroid, but it still lies inside a convex solid, which is all the pyramids
            // need.
            c = c + v;
            n++;
        }
    if (n == 0)
        return 0;
    c = c * (1.0 / n);
    double vol = 0;
    for (const Polygon& p : solid) {
        // Summing the cross products round the ring gives a vector along the normal, twice as long
        // as the area, wherever the origin lies.
        D3 area{0, 0, 0};
        for (size_t i = 0; i < p.size(); i++)
            area = area + cross(p[i], p[(i + 1) % p.size()]);
        double a = len(area);
        // A polygon shrunk to a line or a point adds no volume, and dividing by its length would
        // give NaN.
        if (a < 1e-12)
            continue;
        D3 nrm = area * (1.0 / a);
        // A pyramid is height × area / 3, hence a / 6. In a unit cube each face has a = 2 and
        // height 0.5 and adds 1/6, and six faces make 1. The fabs makes the winding of the polygon
        // irrelevant.
        vol += std::fabs(dot(nrm, p[0] - c)) * a / 6.0; // a is twice the area
    }
    return vol;
}

// Total area of the polygons. The random cuts use it to turn the thickness of a plane into the
// volume it may account for.
double surfaceArea(const Solid& solid) {
    double total = 0;
    for (const Polygon& p : solid) {
        D3 area{0, 0, 0};
        for (size_t i = 0; i < p.size(); i++)
            area = area + cross(p[i], p[(i + 1) % p.size()]);
        total += 0.5 * len(area);
    }
    return total;
}

// Copies the vertex rings of a live model into plain polygons. Each face must still have its
// edges: one emptied by a merge has a null ring and must be cleaned away before this is called.
Solid solidOf(const CWingedEdgeModel& m) {
    Solid s;
    for (SFace* f = m.faces(); f; f = f->next) {
        Polygon p;
        SEdge* e = f->edges;
        // The edges form a closed ring with no null at the end, so the walk runs once before it
        // tests for being back at the start.
        do {
            p.push_back(toD(e->vert->pos));
            e = e->next;
        } while (e != f->edges);
        s.push_back(p);
    }
    return s;
}

Solid boxSolid(D3 lo, D3 hi) {
    // The bits of the index choose the corner: bit 0 for x, bit 1 for y and bit 2 for z. Corner 5
    // is thus high x, low y, high z.
    auto c = [&](int i) { return D3{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z}; };
    // The rows are low x, high x, low y, high y, low z and high z. Each lists its corners in order
    // round the face, which the area sums and the clipping depend on.
    const int faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    Solid s;
    for (const auto& f : faces)
        s.push_back({c(f[0]), c(f[1]), c(f[2]), c(f[3])});
    return s;
}

// Reference cut in double precision: each polygon clipped on its own, the cap made from the
// points where the plane crosses, ordered by angle about their centre.
Solid clipSolid(const Solid& solid, D3 n, double d) {
    Solid out;
    std::vector<D3> capPoints;
    for (const Polygon& p : solid) {
        Polygon q;
        for (size_t i = 0; i < p.size(); i++) {
            D3 a = p[i];
            D3 b = p[(i + 1) % p.size()];
            // Signed distances from the plane, with n of unit length. The part at or below zero is
            // kept, the same side that intersectHalfSpace keeps.
            double sa = dot(n, a) - d;
            double sb = dot(n, b) - d;
            if (sa <= 0)
                q.push_back(a);
            // Both comparisons are strict, so an end lying exactly on the plane does not also
            // produce a crossing point. Such a vertex reaches the cap through the branch below.
            if ((sa < 0 && sb > 0) || (sa > 0 && sb < 0)) {
                // Weights the ends by their distances from the plane. With sa = -1 and sb = 3 the
                // result is 0.75 a + 0.25 b, a quarter of the way from a to b.
                D3 m = (b * sa - a * sb) * (1.0 / (sa - sb));
                q.push_back(m);
                capPoints.push_back(m);
            } else if (sa == 0) {
                capPoints.push_back(a);
            }
        }
        // What is left of a polygon that only touches the kept side may be a single point or an
        // edge, which has no area and is dropped.
        if (q.size() >= 3)
            out.push_back(q);
    }
    // Neighbouring polygons each add their shared crossing, so points occur twice. Equal points
    // sort next to each other and add no area, so they are not removed.
    if (capPoints.size() >= 3) {
        D3 c{0, 0, 0};
        for (const D3& v : capPoints)
            c = c + v;
        c = c * (1.0 / capPoints.size());
        // The cross product needs an axis that is not nearly parallel to n, or its length would be
        // close to zero. The x axis serves unless n leans strongly along it, and then the y axis
        // does.
        D3 u = std::fabs(n.x) < 0.9 ? cross(n, D3{1, 0, 0}) : cross(n, D3{0, 1, 0});
        u = u * (1.0 / len(u));
        D3 w = cross(n, u);
        // The cap of a convex solid is convex, so ordering its points by angle about an inner
        // point gives a proper outline.
        std::sort(capPoints.begin(), capPoints.end(), [&](D3 a, D3 b) {
            return std::atan2(dot(a - c, w), dot(a - c, u)) < std::atan2(dot(b - c, w), dot(b - c, u));
        });
        out.push_back(capPoints);
    }
    return out;
}

void expectValid(const CConvexPolyhedron& p) {
    const char* why = p.validate();
    // The text is streamed only when the check fails, and then it is not null.
    EXPECT_EQ(why, nullptr) << why;
}

const CBoundingBox3D kUnitCube(CVector(0, 0, 0), CVector(1, 1, 1));

// The member initialisers read the pools when an object is made. A named object therefore keeps
// the counts of that moment, while a fresh PoolCounts() gives the current ones.
struct PoolCounts {
    int verts = CWingedEdgeModel::numFreeVerts();
    int faces = CWingedEdgeModel::numFreeFaces();
    int edges = CWingedEdgeModel::numFreeEdges();
    bool operator==(const PoolCounts&) const = default;
};

} // namespace

TEST(WingedEdgeModel, BoxHasOutwardFacesPairedTwinsAndReturnsItsElements) {
    CConvexPolyhedron warmUp; // builds the pools before they are counted
    PoolCounts before;
    {
        CConvexPolyhedron box;
        box.setToBox(CBoundingBox3D(CVector(-1, 2, 3), CVector(1, 5, 4)));
        expectValid(box);
        EXPECT_EQ(box.countFaces(), 6);
        EXPECT_EQ(box.countVerts(), 8);
        // An edge here belongs to one face and has a twin on the neighbouring face, so the 12
        // edges of a box count as 6 × 4 = 24.
        EXPECT_EQ(box.countEdges(), 24);
        CVector centre(0, 3.5f, 3.5f);
        for (SFace* f = box.faces(); f; f = f->next) {
            EXPECT_NEAR(f->normal.length(), 1.0f, 1e-6f);
            // The face's plane holds its vertices and faces away from the centre.
            EXPECT_GT(f->normal * centre, -1e30f);
            // The centre lies below the plane of each face, which means that the normals point
            // outward.
            EXPECT_LT(f->normal * centre - f->dist, 0.0f);
            SEdge* e = f->edges;
            do {
                EXPECT_NEAR(f->normal * e->vert->pos, f->dist, 1e-5f);
                e = e->next;
            } while (e != f->edges);
        }
        EXPECT_EQ(PoolCounts().verts, before.verts - 8);
        EXPECT_EQ(PoolCounts().edges, before.edges - 24);
    }
    EXPECT_TRUE(PoolCounts() == before);
    // A later model does not rebuild the pools (that would lose the live model's elements).
    CConvexPolyhedron live;
    live.setToBox(kUnitCube);
    CConvexPolyhedron later;
    expectValid(live);
    EXPECT_EQ(PoolCounts().faces, before.faces - 6);
}

TEST(WingedEdgeModel, DegenerateBoxKeepsSixFacesWithZeroNormalsOnFlatOnes) {
    CConvexPolyhedron box;
    box.setToBox(CBoundingBox3D(CVector(0, 0, 0), CVector(0, 1, 1))); // no thickness in x
    EXPECT_EQ(box.countFaces(), 6);
    int zero = 0;
    for (SFace* f = box.faces(); f; f = f->next)
        if (f->normal.lengthSq() == 0)
            zero++;
    EXPECT_EQ(zero, 4); // the y and z faces have no area; the two x faces do
}

TEST(WingedEdgeModel, PyramidFrustumIsClosedWithApexFacesOutward) {
    // The four base corners come first and the apex last. The base is 2 by 2 at a height of 5 from
    // the apex, so the volume is 4 × 5 / 3.
    CVector pts[5] = {CVector(-1, -1, 5), CVector(1, -1, 5), CVector(-1, 1, 5), CVector(1, 1, 5), CVector(0, 0, 0)};
    CConvexPolyhedron p;
    p.setToPyramidFrustum(pts);
    expectValid(p);
    EXPECT_EQ(p.countFaces(), 5);
    EXPECT_EQ(p.countVerts(), 5);
    CVector inside(0, 0, 3);
    for (SFace* f = p.faces(); f; f = f->next)
        EXPECT_LT(f->normal * inside - f->dist, 0.0f);
    EXPECT_NEAR(solidVolume(solidOf(p)), 4.0 * 5.0 / 3.0, 1e-4);
}

TEST(WingedEdgeModel, CopyIsDeepAndSelfCopyChangesNothing) {
    CConvexPolyhedron a;
    a.setToBox(kUnitCube);
    ASSERT_TRUE(a.intersectHalfSpace(CVector(0.6f, 0.8f, 0), 0.7f));
    CConvexPolyhedron b(a);
    expectValid(b);
    EXPECT_EQ(b.countFaces(), a.countFaces());
    EXPECT_NEAR(solidVolume(solidOf(b)), solidVolume(solidOf(a)), 1e-6);
    // Rebuilding the source gives its old elements back to the pools. A copy that shared any of
    // them would now fail validate or show a full cube's volume.
    a.setToBox(CBoundingBox3D(CVector(5, 5, 5), CVector(6, 6, 6))); // the copy shares nothing
    expectValid(b);
    EXPECT_LT(solidVolume(solidOf(b)), 1.0);
    SFace* firstFace = b.faces();
    CConvexPolyhedron& self = b;
    b = self;
    // The same first face shows that assigning a model to itself did not release and rebuild its
    // elements.
    EXPECT_EQ(b.faces(), firstFace);
    expectValid(b);
}

TEST(WingedEdgeModel, DeleteDegenerateFacesLeavesACubeAlone) {
    CConvexPolyhedron cube;
    cube.setToBox(kUnitCube);
    SFace* first = cube.faces();
    cube.deleteDegenerateFaces();
    expectValid(cube);
    EXPECT_EQ(cube.faces(), first);
    EXPECT_EQ(cube.countFaces(), 6);
    EXPECT_EQ(cube.countVerts(), 8);
}

TEST(WingedEdgeModel, MergingAFaceIntoItsNeighbourSplicesTheRings) {
    CConvexPolyhedron cube;
    cube.setToBox(kUnitCube);
    SFace* f = cube.faces();
    SFace* neighbour = f->edges->twin->face;
    // The shared edge and its twin disappear and the two rings of four join into one: 4 + 4 - 2 =
    // 6 edges.
    cube.deleteEdgeAndMergeFaces(f->edges);
    EXPECT_EQ(f->edges, nullptr);
    EXPECT_EQ(neighbour->countEdges(), 6);
    // The merge leaves the emptied face in the list with a null ring, and this call removes it.
    cube.deleteEmptyFacesAndIsolatedVertices();
    EXPECT_EQ(cube.countFaces(), 5);
    // The merged ring bends round two perpendicular sides and is not flat. It is copied into the
    // base class, so that what gets checked is the linking of a plain winged-edge model.
    EXPECT_EQ(CWingedEdgeModel(cube).validate(), nullptr); // still closed and paired
}

// EXPECT_DEATH runs the code in a separate process, so the pools used up there stay whole for the
// other tests. The lambdas capture nothing and can therefore be stored as plain function pointers.
TEST(WingedEdgeModelDeathTest, ExhaustedPoolsStopNamingThePool) {
    struct Case {
        const char* message;
        void (*exhaust)();
    };
    const Case cases[] = {
        {"Out of convex polyhedra verts\\.",
         [] {
             CWingedEdgeModel m;
             // The <= asks for one element more than the pool holds, and that last request is the
             // one that stops.
             for (int i = 0; i <= kWingedEdgeMaxVerts; i++)
                 m.allocVert();
         }},
        {"Out of convex polyhedra faces\\.",
         [] {
             CWingedEdgeModel m;
             for (int i = 0; i <= kWingedEdgeMaxFaces; i++)
                 m.allocFace();
         }},
        {"Out of convex polyhedra edges\\.",
         [] {
             CWingedEdgeModel m;
             SFace* f = m.allocFace();
             for (int i = 0; i <= kWingedEdgeMaxEdges; i++)
                 f->addEdge();
         }},
        {"Out of convex polyhedra verts\\.",
         [] {
             // Many live boxes run the vertices out first.
             static CConvexPolyhedron boxes[kWingedEdgeMaxVerts / 8 + 1];
             for (CConvexPolyhedron& b : boxes)
                 b.setToBox(kUnitCube);
         }},
    };
    for (const Case& c : cases)
        EXPECT_DEATH(c.exhaust(), c.message);
}

TEST(ConvexPolyhedron, HalfSpaceCutsTheCubeAtTheCapPlane) {
    CConvexPolyhedron cube;
    cube.setToBox(kUnitCube);
    ASSERT_TRUE(cube.intersectHalfSpace(CVector(1, 0, 0), 0.5f));
    expectValid(cube);
    // The face at x = 1 and its four vertices are gone, and the cap with four new ones takes their
    // place, so the counts stay those of a box.
    EXPECT_EQ(cube.countFaces(), 6);
    EXPECT_EQ(cube.countVerts(), 8);
    float maxX = -1;
    for (SVert* v = cube.verts(); v; v = v->next)
        maxX = std::max(maxX, v->pos.x);
    EXPECT_FLOAT_EQ(maxX, 0.5f);
    int caps = 0;
    for (SFace* f = cube.faces(); f; f = f->next)
        if (f->normal.x > 0.999f && std::fabs(f->dist - 0.5f) < 1e-5f)
            caps++;
    EXPECT_EQ(caps, 1);
    EXPECT_NEAR(solidVolume(solidOf(cube)), 0.5, 1e-5);
}

TEST(ConvexPolyhedron, PlanesWithinTheToleranceKeepOrEmpty) {
    struct Case {
        CVector normal;
        float d;
        bool kept;
        double volume;
    };
    // Vertices within about 0.01 of the plane count as lying on it. At 0.995 the far face is only
    // 0.005 outside, so the cube stays whole. At -0.005 nothing lies clearly inside, so nothing is
    // kept. At 0.02 the near face is far enough inside for a real cut, leaving 0.02.
    const Case cases[] = {
        {CVector(1, 0, 0), 1.005f, true, 1.0},   // touches the far face: unchanged
        {CVector(1, 0, 0), 0.995f, true, 1.0},   // within the thickness of the far face
        {CVector(1, 0, 0), 2.0f, true, 1.0},     // misses
        {CVector(1, 0, 0), -0.005f, false, 0.0}, // the near face counts as on the plane: empty
        {CVector(-1, 0, 0), -1.005f, false, 0.0},
        {CVector(1, 0, 0), 0.02f, true, 0.02}, // just beyond the thickness: cut
    };
    for (const Case& c : cases) {
        CConvexPolyhedron cube;
        cube.setToBox(kUnitCube);
        EXPECT_EQ(cube.intersectHalfSpace(c.normal, c.d), c.kept) << c.d;
        expectValid(cube);
        EXPECT_EQ(cube.isEmpty(), !c.kept);
        EXPECT_NEAR(solidVolume(solidOf(cube)), c.volume, 1e-4) << c.d;
        if (!c.kept) {
            EXPECT_EQ(cube.countVerts(), 0);
        }
    }
}

TEST(ConvexPolyhedron, CutThroughACornerAndAlongAnEdge) {
    struct Case {
        CVector normal;
        float d;
        int faces;
        double volume;
    };
    const float r = 1 / std::sqrt(3.0f);
    const float h = 1 / std::sqrt(2.0f);
    // The first plane is x + y + z = 2.5, which takes off a corner with legs of 0.5. The second is
    // x + y = 1, which passes through existing vertices and leaves a prism of five faces. The
    // third is x + y = 1.5, which takes off a wedge with an end area of 0.5 × 0.5 / 2 = 0.125.
    const Case cases[] = {
        {CVector(r, r, r), r * 2.5f, 7, 1.0 - 0.5 * 0.5 * 0.5 / 6.0}, // one corner off
        {CVector(h, h, 0), h, 5, 0.5},                                // diagonal through two edges
        {CVector(h, h, 0), h * 1.5f, 7, 1.0 - 0.125},                 // an edge off
    };
    for (const Case& c : cases) {
        CConvexPolyhedron cube;
        cube.setToBox(kUnitCube);
        ASSERT_TRUE(cube.intersectHalfSpace(c.normal, c.d));
        expectValid(cube);
        EXPECT_EQ(cube.countFaces(), c.faces);
        EXPECT_NEAR(solidVolume(solidOf(cube)), c.volume, 1e-4);
    }
}

TEST(ConvexPolyhedron, ClipVolumeWhollyAboveEmptiesAndInsideKeeps) {
    CClipVolume above;
    above.numSlabs = 1;
    // A slab is a normal with a lower and an upper distance. The cube ends at z = 1, so none of it
    // reaches the range from 5 to 6.
    above.slabs[0] = {CVector(0, 0, 1), 5, 6};
    CConvexPolyhedron cube;
    cube.setToBox(kUnitCube);
    EXPECT_FALSE(cube.intersectClipVolume(above));
    EXPECT_TRUE(cube.isEmpty());
    EXPECT_EQ(cube.countVerts(), 0);
    expectValid(cube);
    EXPECT_FALSE(cube.intersectClipVolume(above)); // an empty model stays false

    CClipVolume around;
    around.numSlabs = 2;
    // The first slab holds the cube with room to spare and cuts nothing. The second keeps y from
    // 0.25 to 0.75, so half the volume remains.
    around.slabs[0] = {CVector(1, 0, 0), -1, 2};
    around.slabs[1] = {CVector(0, 1, 0), 0.25f, 0.75f};
    cube.setToBox(kUnitCube);
    ASSERT_TRUE(cube.intersectClipVolume(around));
    expectValid(cube);
    EXPECT_NEAR(solidVolume(solidOf(cube)), 0.5, 1e-5);

    CClipVolume everything; // no slabs
    ASSERT_TRUE(cube.intersectClipVolume(everything));
    EXPECT_NEAR(solidVolume(solidOf(cube)), 0.5, 1e-5);
}

TEST(ConvexPolyhedron, HalfSpacesBatchSkipsPlanesThatMissAndEmptiesOnOneOutside) {
    CVector normals[3] = {CVector(1, 0, 0), CVector(0, 1, 0), CVector(0, 0, 1)};
    // The plane x = 5 misses the cube and is skipped, and the other two leave 1 × 0.5 × 0.25 =
    // 0.125.
    float dists[3] = {5.0f, 0.5f, 0.25f};
    CConvexPolyhedron cube;
    cube.setToBox(kUnitCube);
    ASSERT_TRUE(cube.intersectHalfSpaces(3, normals, dists));
    expectValid(cube);
    EXPECT_NEAR(solidVolume(solidOf(cube)), 0.125, 1e-5);

    // One plane with everything on its outer side (y at most -3) is enough to empty the model,
    // whatever the others would leave. After that, further planes return false until the model is
    // built anew.
    float away[3] = {0.5f, -3.0f, 0.5f};
    EXPECT_FALSE(cube.intersectHalfSpaces(3, normals, away));
    EXPECT_TRUE(cube.isEmpty());
    EXPECT_FALSE(cube.intersectHalfSpaces(3, normals, dists));
}

TEST(ConvexPolyhedron, AddPointNearAFaceChangesNothingAndAFarOneBuildsAFan) {
    CConvexPolyhedron cube;
    cube.setToBox(kUnitCube);
    // The point is 0.1 above the top face, within the growth tolerance, so the face does not count
    // as seeing it.
    cube.addPoint(CVector(0.5f, 0.5f, 1.1f));
    expectValid(cube);
    EXPECT_EQ(cube.countFaces(), 6);
    EXPECT_EQ(cube.countVerts(), 8);
    EXPECT_NEAR(solidVolume(solidOf(cube)), 1.0, 1e-5);

    // The top face gives way to four triangles, 6 - 1 + 4 = 9 faces, and the new pyramid adds 1 ×
    // 2 / 3 to the volume.
    cube.addPoint(CVector(0.5f, 0.5f, 3)); // seen by the top face only: four triangles
    expectValid(cube);
    EXPECT_EQ(cube.countFaces(), 9);
    EXPECT_EQ(cube.countVerts(), 9);
    EXPECT_NEAR(solidVolume(solidOf(cube)), 1.0 + 2.0 / 3.0, 1e-4);

    cube.addPoint(CVector(0.5f, 0.5f, 0.5f)); // inside: nothing
    EXPECT_EQ(cube.countFaces(), 9);

    cube.setToBox(kUnitCube);
    // The three faces that meet at (1, 1, 1) go and six triangles replace them, 6 - 3 + 6 = 9.
    // That corner is swallowed as the new point comes in, so there are still eight vertices.
    cube.addPoint(CVector(3, 3, 3)); // seen by three faces: six horizon edges
    expectValid(cube);
    EXPECT_EQ(cube.countFaces(), 9);
    EXPECT_EQ(cube.countVerts(), 8);
}

TEST(ConvexPolyhedron, RandomCutsStayValidAndMatchDoubleClipping) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> unit(-1, 1);
    const PoolCounts before;
    for (int round = 0; round < 60; round++) {
        CConvexPolyhedron p;
        p.setToBox(CBoundingBox3D(CVector(-5, -5, -5), CVector(5, 5, 5)));
        Solid ref = boxSolid({-5, -5, -5}, {5, 5, 5});
        double allowed = 0;
        for (int cut = 0; cut < 12; cut++) {
            CVector n(unit(rng), unit(rng), unit(rng));
            // A very short vector has a poorly defined direction, so that cut is skipped rather
            // than normalized.
            if (n.lengthSq() < 0.01f)
                continue;
            n.normalize();
            // The distance stays within 4 while the box reaches 5 from the origin, so the first
            // plane of a round passes through the box.
            float d = unit(rng) * 4.0f;
            // Measured before the reference is cut, because the thickness can act anywhere on the
            // surface as it was at the time of the cut.
            double areaBefore = surfaceArea(ref);
            bool kept = p.intersectHalfSpace(n, d);
            ASSERT_EQ(p.validate(), nullptr) << "round " << round << " cut " << cut << ": " << p.validate();
            ref = clipSolid(ref, toD(n), d);
            // Vertices within the plane's thickness count as on it: the volumes may differ by
            // that thickness over the surface, accumulated over the cuts.
            allowed += (0.01 + 0.001 * std::fabs(d)) * areaBefore + 1e-3;
            // The model may come out empty where the reference still has a thin sliver, so the
            // sliver just has to be within the allowance. The round ends here, as an empty model
            // cannot be cut further.
            if (!kept) {
                EXPECT_LT(solidVolume(ref), allowed);
                break;
            }
            EXPECT_NEAR(solidVolume(solidOf(p)), solidVolume(ref), allowed) << "round " << round << " cut " << cut;
        }
    }
    // Each round's model is destroyed with its scope, so 60 rounds of cutting must leave the pools
    // as full as they were.
    EXPECT_TRUE(PoolCounts() == before);
}

TEST(ConvexPolyhedron, RandomHullGrowthStaysValidAndHoldsEveryPoint) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> unit(-10, 10);
    for (int round = 0; round < 20; round++) {
        CConvexPolyhedron p;
        p.setToBox(CBoundingBox3D(CVector(-1, -1, -1), CVector(1, 1, 1)));
        std::vector<CVector> points;
        double volume = 8;
        for (int i = 0; i < 25; i++) {
            // Each point lies further out than the last, so that it sees faces clearly.
            CVector q(unit(rng), unit(rng), unit(rng));
            if (q.lengthSq() < 0.01f)
                continue;
            // The lengths run from 2 for the first point to 14 for the last. The starting box has
            // its corners at about 1.73, so even the first point lies outside it.
            q.setLength(2.0f + 0.5f * static_cast<float>(i));
            points.push_back(q);
            p.addPoint(q);
            // Faces that see a point by less than the growth tolerance stay, folding slightly.
            ASSERT_EQ(p.validate(0.05f), nullptr) << "round " << round << " point " << i << ": " << p.validate(0.05f);
            double v = solidVolume(solidOf(p));
            // Adding a point can only enlarge a hull. The small slack absorbs rounding in the
            // volume, and the new value becomes the floor for the next point.
            EXPECT_GE(v, volume - 1e-3);
            volume = v;
            // Earlier points are tested again after each growth, since rebuilding faces for a new
            // point could leave an old one outside. The 0.25 allows for faces that were kept
            // although they saw a point by a little.
            for (const CVector& r : points)
                for (SFace* f = p.faces(); f; f = f->next)
                    EXPECT_LT(f->normal * r - f->dist, 0.25f);
        }
    }
}
