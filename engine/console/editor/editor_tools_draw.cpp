// The editor tools' immediate shapes (see editor_tools.h). Every shape draws in the renderer's
// current transform and builds its vertices in the renderer's scratch buffer.
#include "engine/console/editor/editor_tools.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/geometry.h"
#include "engine/ground/math/spline.h"
#include "engine/ground/math/vector.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr float kPi = 3.14159265358979f;
// Here n is the number of steps in half a turn, so a grid has 2n + 1 rows and columns. At the
// limit of 32 that is 65 by 65, or 4,225 vertices, and 2 * 64 * 64 = 8,192 triangles. Raising it
// needs the scratch buffer size and the 16-bit indices checked again.
constexpr int kMaxSphereSegments = 32;
constexpr int kMaxSphereSide = 2 * kMaxSphereSegments + 1;
constexpr int kMaxSphereVertices = kMaxSphereSide * kMaxSphereSide;
constexpr int kMaxSphereTriangles = 8 * kMaxSphereSegments * kMaxSphereSegments;
constexpr int kMinConeSegments = 3;
constexpr int kMaxConeSegments = 64;
// Two triangles per segment for the side and n - 2 for each of the two caps: 128 + 124 = 252 at 64
// segments.
constexpr int kMaxConeTriangles = 2 * kMaxConeSegments + 2 * (kMaxConeSegments - 2);
// The largest shape fits in one batch: the scratch buffer holds 16,384 vertices.
static_assert(kMaxSphereVertices * int(sizeof(SVertex)) <= 0x80000, "a sphere fits the scratch buffer");

const ETextureStage kEditorStage0 = ETextureStage(0);

// Shared by the grid, the solid box and the cone, each of which writes from the start. One shape's
// indices must therefore reach polyList before the next shape is built.
unsigned short ourIndices[3 * kMaxSphereTriangles];

// Where the vertices are built: the renderer's scratch buffer, or (before the renderer is up)
// a buffer of our own of the same use.
template <class Vertex> Vertex* vertexRoom() {
    // Sized for the largest grid. No caller passes a vertex count to be checked, so every shape
    // has to keep its own count within this room.
    static SVertex ourFallback[kMaxSphereVertices];
    void* room = CMini3D::tempVertexBuffer ? CMini3D::tempVertexBuffer : ourFallback;
    return static_cast<Vertex*>(room);
}

// A white material: diffuse (lit) or self-illuminated (unlit, drawn in full white). The
// previous lighting switch and colour are put back by restore().
class CWhiteMaterial {
  public:
    // The lighting switch and colour are saved in the initialiser list, before the body changes
    // them. The object has to be a named local that outlives the polyList call, because a
    // temporary would put the old state back before anything is drawn.
    explicit CWhiteMaterial(bool lit) : mSavedLighting(CMini3D::useLighting), mSavedColour(CMini3D::constantColorARGB) {
        CMini3D::selectWhiteTexture(kEditorStage0);
        CMini3D::setDefaultMaterialStates();
        if (!lit) {
            CMini3D::setLightEnable(0);
        }
        CMini3D::setARGB(0xFFFFFFFFu);
    }
    ~CWhiteMaterial() {
        CMini3D::setDefaultMaterialStates();
        CMini3D::setLightEnable(mSavedLighting);
        CMini3D::setARGB(mSavedColour);
    }
    // A copy would restore the saved state a second time, possibly over a later change.
    CWhiteMaterial(const CWhiteMaterial&) = delete;
    CWhiteMaterial& operator=(const CWhiteMaterial&) = delete;

  private:
    int mSavedLighting;
    uint32_t mSavedColour;
};

SVertex makeVertex(const CVector& position, const CVector& normal) {
    return SVertex{position.x, position.y, position.z, normal.x, normal.y, normal.z, 0.5f, 0.5f};
}

// The bands of a sphere-like grid: `side` rows by `side` columns; each cell two triangles.
int gridTriangles(int side) {
    // Fills ourIndices and returns 2 * (side - 1)² triangles. With side = 3 the first cell has a =
    // 0 and b = 3 and gives (0, 3, 4) and (0, 4, 1). The row length must match the one drawGrid
    // used for its vertices.
    int n = 0;
    for (int k = 0; k + 1 < side; ++k) {
        for (int j = 0; j + 1 < side; ++j) {
            const unsigned short a = (unsigned short)(k * side + j);
            const unsigned short b = (unsigned short)((k + 1) * side + j);
            unsigned short* t = &ourIndices[3 * n];
            t[0] = a;
            t[1] = b;
            t[2] = (unsigned short)(b + 1);
            t[3] = a;
            t[4] = (unsigned short)(b + 1);
            t[5] = (unsigned short)(a + 1);
            n += 2;
        }
    }
    return n;
}

// Rows run over the polar angle from `theta0` in steps of `thetaStep`; columns over the
// azimuth in steps of π/n. Positions are the unit normal scaled per axis.
void drawGrid(int n, float theta0, float thetaStep, const CVector& radii) {
    // The azimuth covers a full turn in 2n steps, so the last column repeats the first. That lets
    // gridTriangles close the seam without wrapping an index.
    const int side = 2 * n + 1;
    SVertex* v = vertexRoom<SVertex>();
    for (int k = 0; k < side; ++k) {
        const float theta = theta0 + float(k) * thetaStep;
        for (int j = 0; j < side; ++j) {
            const float phi = float(j) * kPi / float(n);
            const CVector normal(std::sin(theta) * std::sin(phi), std::cos(theta), std::sin(theta) * std::cos(phi));
            const CVector position(normal.x * radii.x, normal.y * radii.y, normal.z * radii.z);
            v[k * side + j] = makeVertex(position, normal);
        }
    }
    // Lighting stays as the caller had it, but the colour becomes white, so the current colour
    // does not tint these shapes.
    CWhiteMaterial material(CMini3D::useLighting != 0);
    CMini3D::polyList(v, side * side, ourIndices, gridTriangles(side));
}

// A detail of 2 or more is taken as the segment count; otherwise it is 2 plus one for each 48
// pixels of height, so 480 pixels give 12. The result is held between `lowest` and 32, which keeps
// the grid within its buffers.
int pixelSegments(float size, int detail, int lowest) {
    int n = detail >= 2 ? detail : 2 + int(CMini3D::getPixelHeight(size, nullptr) / 48.0f);
    return std::clamp(n, lowest, kMaxSphereSegments);
}

// Two axes across the unit direction from a to b: zero for a direction of length 0.
void crossAxes(const CVector& a, const CVector& b, CVector* u, CVector* v) {
    CVector d = b - a;
    d.normalize();
    *u = vectorPerpendicularTo(d);
    u->normalize();
    *v = u->crossProduct(d);
}

// ---- Splines ------------------------------------------------------------------------------------

struct SDrawSplineRecursive_Point {
    float t;
    CVector position;
};

// The derivative of c0·t³ + c1·t² + c2·t + c3 for each axis, with four coefficients per axis
// stored one axis after another. For c0 = 1, c1 = 2, c2 = 3 and t = 2 it is (6 + 4) * 2 + 3 = 23.
CVector splineTangent(const C3DCubicSpline& s, float t) {
    float d[3];
    for (int axis = 0; axis < 3; ++axis) {
        const float* c = &s.mCoef[4 * axis];
        d[axis] = (3.0f * c[0] * t + 2.0f * c[1]) * t + c[2];
    }
    return CVector(d[0], d[1], d[2]);
}

// The screen position of a camera-space point in front of the near distance.
void project(const STVertex& p, float* sx, float* sy) {
    // Mode 0 divides by depth; with any other mode the distance has no effect on the screen
    // position.
    const float w = CMini3D::projectionMode == 0 ? 1.0f / p.z : 1.0f;
    *sx = CMini3D::screenCenterX + p.x * CMini3D::screenSizeX * w;
    *sy = CMini3D::screenCenterY + p.y * CMini3D::screenSizeY * w;
}

// Compares curve and chord on screen at a quarter, half and three quarters of the piece, both at
// the same parameter. The distances stay squared to avoid a root, and one equal to the tolerance
// already counts as too far.
bool isFlat(const C3DCubicSpline& spline, const SDrawSplineRecursive_Point& a, const SDrawSplineRecursive_Point& b,
            float toleranceSq) {
    const float span = b.t - a.t;
    for (int q = 1; q <= 3; ++q) {
        const float f = float(q) * 0.25f;
        const CVector curve = spline.value(a.t + f * span);
        const CVector chord = a.position * (1.0f - f) + b.position * f;
        STVertex c1{}, c2{};
        CMini3D::rotatePoint(&curve.x, &c1);
        CMini3D::rotatePoint(&chord.x, &c2);
        // A point at or before the near distance cannot be projected usefully, so the piece counts
        // as not flat and is split further.
        if (c1.z <= CMini3D::nearClip || c2.z <= CMini3D::nearClip) {
            return false;
        }
        float x1, y1, x2, y2;
        project(c1, &x1, &y1);
        project(c2, &x2, &y2);
        if ((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2) >= toleranceSq) {
            return false;
        }
    }
    return true;
}

void drawSplineSegmentRecursive(const C3DCubicSpline& spline, const SDrawSplineRecursive_Point& a,
                                const SDrawSplineRecursive_Point& b, float toleranceSq) {
    const float span = b.t - a.t;
    // The same piece as a cubic Bézier: the inner control points lie a third of the span along the
    // end tangents. The curve stays within the hull of its control points, so their box encloses
    // it, which the two end points alone would not guarantee.
    const CVector controls[4] = {a.position, a.position + splineTangent(spline, a.t) * (span / 3.0f),
                                 b.position - splineTangent(spline, b.t) * (span / 3.0f), b.position};
    CVector lo = controls[0], hi = controls[0];
    for (const CVector& c : controls) {
        lo = CVector(std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z));
        hi = CVector(std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z));
    }
    // Rejecting a piece here also ends its recursion, so parts of the curve out of view cost no
    // further splitting.
    if (!CMini3D::setClipping(lo, hi)) {
        return;
    }
    // The span limit guarantees an end even where isFlat keeps refusing. Each level quarters the
    // span, so from 1 it reaches about 0.00006 after seven splits and is then drawn as a line.
    if (span <= 0.0001f || isFlat(spline, a, b, toleranceSq)) {
        CMini3D::line(a.position, b.position);
        return;
    }
    SDrawSplineRecursive_Point points[5];
    // The ends are copied, not evaluated again, so neighbouring pieces share exactly the same
    // points and leave no gaps.
    points[0] = a;
    points[4] = b;
    for (int q = 1; q <= 3; ++q) {
        points[q].t = a.t + float(q) * 0.25f * span;
        points[q].position = spline.value(points[q].t);
    }
    for (int q = 0; q < 4; ++q) {
        drawSplineSegmentRecursive(spline, points[q], points[q + 1], toleranceSq);
    }
}

} // namespace

// Sets only the colour and puts it back; texture and material states are left to the caller,
// unlike in drawSpline.
void CEditorTools::drawLine(const CVector& a, const CVector& b, unsigned int colour) {
    const uint32_t saved = CMini3D::constantColorARGB;
    CMini3D::setARGB(colour);
    CMini3D::line(a, b);
    CMini3D::setARGB(saved);
}

void CEditorTools::draw3DCross(const CVector& centre, float size, unsigned int colour) {
    // `size` is the full length of each arm, so each line reaches half of it to either side of the
    // centre.
    const float h = size * 0.5f;
    drawLine(centre - CVector(h, 0.0f, 0.0f), centre + CVector(h, 0.0f, 0.0f), colour);
    drawLine(centre - CVector(0.0f, h, 0.0f), centre + CVector(0.0f, h, 0.0f), colour);
    drawLine(centre - CVector(0.0f, 0.0f, h), centre + CVector(0.0f, 0.0f, h), colour);
}

void CEditorTools::drawBoxCorners(const CBoundingBox3D& box) {
    drawBoxCorners(box.min, box.max);
}

void CEditorTools::drawBoxCorners(const CVector& min, const CVector& max) {
    SD3DLVertex* v = vertexRoom<SD3DLVertex>();
    int n = 0;
    // Bits 0, 1 and 2 of the corner number choose max over min for x, y and z. Flipping one bit
    // with i ^ bit therefore gives the neighbour along that axis.
    auto corner = [&](int i) {
        return CVector((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
    };
    for (int i = 0; i < 8; ++i) {
        const CVector c = corner(i);
        for (int bit : {1, 2, 4}) {
            // With min.x = 0 and max.x = 10, the line from corner 0 along x ends at 2. The eight
            // corners make 24 lines, or 48 vertices.
            const CVector end = c * 0.8f + corner(i ^ bit) * 0.2f;
            v[n++] = SD3DLVertex{c.x, c.y, c.z, 0, CMini3D::constantColorARGB, 0, 0.5f, 0.5f};
            v[n++] = SD3DLVertex{end.x, end.y, end.z, 0, CMini3D::constantColorARGB, 0, 0.5f, 0.5f};
        }
    }
    CMini3D::selectWhiteTexture(kEditorStage0);
    CMini3D::setDefaultMaterialStates();
    CMini3D::lineList(v, n, false);
}

void CEditorTools::drawBoxSolid(const CBoundingBox3D& box) {
    drawBoxSolid(box.min, box.max);
}

// Each face has four vertices of its own, since a shared corner could carry only one normal. `min`
// must not exceed `max` on any axis: if one pair is swapped, the normals and winding turn inward.
void CEditorTools::drawBoxSolid(const CVector& min, const CVector& max) {
    // Per face: the axis it faces along, its side and two in-face axes that wind outward.
    static const struct {
        int axis;
        float sign;
    } kFaces[6] = {{0, -1.0f}, {0, 1.0f}, {1, -1.0f}, {1, 1.0f}, {2, -1.0f}, {2, 1.0f}};
    SVertex* v = vertexRoom<SVertex>();
    int n = 0;
    for (int f = 0; f < 6; ++f) {
        const int axis = kFaces[f].axis;
        // The axes follow in cyclic order, so s cross t points along +axis. On negative faces the
        // corner's two coordinates are swapped below, which reverses the winding to face outward
        // there too.
        const int s = (axis + 1) % 3;
        const int t = (axis + 2) % 3;
        float normal[3] = {0.0f, 0.0f, 0.0f};
        normal[axis] = kFaces[f].sign;
        static const int kCorner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int c = 0; c < 4; ++c) {
            const int cs = kFaces[f].sign > 0.0f ? kCorner[c][0] : kCorner[c][1];
            const int ct = kFaces[f].sign > 0.0f ? kCorner[c][1] : kCorner[c][0];
            float p[3];
            // Indexing from x relies on x, y and z being consecutive floats in CVector.
            p[axis] = kFaces[f].sign > 0.0f ? (&max.x)[axis] : (&min.x)[axis];
            p[s] = cs ? (&max.x)[s] : (&min.x)[s];
            p[t] = ct ? (&max.x)[t] : (&min.x)[t];
            v[n + c] = SVertex{p[0], p[1], p[2], normal[0], normal[1], normal[2], 0.5f, 0.5f};
        }
        unsigned short* i = &ourIndices[6 * f];
        const unsigned short base = (unsigned short)n;
        const unsigned short quad[6] = {0, 1, 2, 0, 2, 3};
        for (int k = 0; k < 6; ++k) {
            // The second face starts at vertex 4, so its indices are 4, 5, 6 and 4, 6, 7.
            i[k] = (unsigned short)(base + quad[k]);
        }
        n += 4;
    }
    CWhiteMaterial material(CMini3D::useLighting != 0);
    CMini3D::polyList(v, n, ourIndices, 12);
}

void CEditorTools::drawSphere(float radius, int detail) {
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    // The sphere is centred on the origin of the current transform; the test comes first so that
    // an unseen one builds no vertices.
    if (!CMini3D::checkSphereVis(origin, radius)) {
        return;
    }
    const int n = pixelSegments(radius, detail, 1);
    // The 2n steps of π/(2n) take the rows from one pole to the other: n = 2 gives 0, 45, 90, 135
    // and 180 degrees.
    drawGrid(n, 0.0f, kPi / float(2 * n), CVector(radius, radius, radius));
}

void CEditorTools::drawEllipsoid(float rx, float ry, float rz, int detail) {
    if (!CMini3D::setClipping(CVector(-rx, -ry, -rz), CVector(rx, ry, rz))) {
        return;
    }
    // Only the y radius decides the automatic detail. At least 8 segments are used, even when the
    // caller asks for fewer.
    const int n = pixelSegments(ry, detail, 8);
    // A full turn of rows: every band is drawn twice.
    drawGrid(n, -kPi, kPi / float(n), CVector(rx, ry, rz));
}

// The general form behind the cylinders and the cone. Each end is an ellipse spanned by its own
// pair of axes, whose lengths are the radii.
void CEditorTools::drawEllipticalCone(const CVector& a, const CVector& b, const CVector& axisUA, const CVector& axisVA,
                                      const CVector& axisUB, const CVector& axisVB, bool capA, bool capB, int segments,
                                      bool lit) {
    const int n = std::clamp(segments, kMinConeSegments, kMaxConeSegments);
    SVertex* v = vertexRoom<SVertex>();
    for (int i = 0; i < n; ++i) {
        const float angle = 2.0f * kPi * float(i) / float(n);
        const float c = std::cos(angle), s = std::sin(angle);
        const CVector offsetA = axisUA * c + axisVA * s;
        const CVector offsetB = axisUB * c + axisVB * s;
        // Adding both offsets keeps a usable direction when one end shrinks to a point and its
        // offset is zero.
        CVector normal = offsetA + offsetB;
        normal.normalize();
        // Even indices lie on the rim at a and odd ones on the rim at b; the triangles below
        // depend on this interleaving.
        v[2 * i] = makeVertex(a + offsetA, normal);
        v[2 * i + 1] = makeVertex(b + offsetB, normal);
    }
    int t = 0;
    auto triangle = [&](int p, int q, int r) {
        ourIndices[3 * t] = (unsigned short)p;
        ourIndices[3 * t + 1] = (unsigned short)q;
        ourIndices[3 * t + 2] = (unsigned short)r;
        ++t;
    };
    for (int i = 0; i < n; ++i) {
        // The last segment wraps to vertex 0, so unlike the grid the rim needs no repeated column.
        const int j = (i + 1) % n;
        triangle(2 * i, 2 * i + 1, 2 * j + 1);
        triangle(2 * i, 2 * j + 1, 2 * j);
    }
    for (int i = 1; i + 1 < n; ++i) {
        if (capA) {
            triangle(0, 2 * (i + 1), 2 * i);
        }
        if (capB) {
            triangle(1, 2 * i + 1, 2 * (i + 1) + 1);
        }
    }
    static_assert(kMaxConeTriangles <= kMaxSphereTriangles, "the cone's indices fit");
    CWhiteMaterial material(lit);
    CMini3D::polyList(v, 2 * n, ourIndices, t);
}

void CEditorTools::drawElliptalCylinder(const CVector& a, const CVector& b, const CVector& axisU, const CVector& axisV,
                                        bool capA, bool capB, int segments, bool lit) {
    drawEllipticalCone(a, b, axisU, axisV, axisU, axisV, capA, capB, segments, lit);
}

void CEditorTools::drawCylinder(const CVector& a, const CVector& b, float radius, bool capA, bool capB, int segments,
                                bool lit) {
    drawCone(a, b, radius, radius, capA, capB, segments, lit);
}

void CEditorTools::drawCone(const CVector& a, const CVector& b, float radiusA, float radiusB, bool capA, bool capB,
                            int segments, bool lit) {
    CVector u, v;
    // The axes have unit length, so multiplying by a radius gives the rim directly. If a and b
    // coincide, the axes are zero and the whole shape collapses onto that point.
    crossAxes(a, b, &u, &v);
    drawEllipticalCone(a, b, u * radiusA, v * radiusA, u * radiusB, v * radiusB, capA, capB, segments, lit);
}

void CEditorTools::drawSpline(const C3DCubicSpline& spline, float tolerance) {
    // The lower limit stops a zero or negative tolerance from splitting every visible piece down
    // to the span limit.
    tolerance = std::max(tolerance, 0.5f);
    const SDrawSplineRecursive_Point start{0.0f, spline.value(0.0f)};
    const SDrawSplineRecursive_Point end{1.0f, spline.value(1.0f)};
    CMini3D::selectWhiteTexture(kEditorStage0);
    CMini3D::setDefaultMaterialStates();
    // The recursion calls setClipping for every piece, so the clipping state is noted first and
    // put back afterwards. The saved flag is written after enableClipping so that its exact value
    // stands.
    const int clipping = CMini3D::getClipEnable();
    drawSplineSegmentRecursive(spline, start, end, tolerance * tolerance);
    if (clipping) {
        CMini3D::enableClipping();
        CMini3D::clipFlag = clipping;
    } else {
        CMini3D::disableClipping();
    }
}

void CEditorTools::drawEllipse(const CVector& centre, const CVector& axisA, const CVector& axisB, float tolerance) {
    // Each arc runs its parameter from 0 to 1 over a quarter turn, so the derivative by angle is
    // multiplied by π/2. Starting at centre + axisB, the curve heads along axisA. The fifth
    // entries repeat the first to close the loop.
    const float q = kPi / 2.0f;
    // Quarter points and the tangent there: the next axis direction times π/2.
    const CVector points[5] = {centre + axisB, centre + axisA, centre - axisB, centre - axisA, centre + axisB};
    const CVector tangents[5] = {axisA * q, -axisB * q, -axisA * q, axisB * q, axisA * q};
    for (int i = 0; i < 4; ++i) {
        C3DCubicSpline arc;
        arc.setupHermite(points[i], tangents[i], tangents[i + 1], points[i + 1]);
        drawSpline(arc, tolerance);
    }
}

void CEditorTools::drawCircle(const CVector& centre, const CVector& normal, float radius, float tolerance) {
    CVector u = vectorPerpendicularTo(normal);
    // The cross product is taken before normalising, and both axes are normalised afterwards, so
    // `normal` need not have unit length, but it must not be zero.
    CVector v = u.crossProduct(normal);
    u.normalize();
    v.normalize();
    drawEllipse(centre, u * radius, v * radius, tolerance);
}

// The axis and cross markers draw nothing in this build.
void CEditorTools::drawAxis(float) {}
void CEditorTools::drawColoredAxis(float) {}
void CEditorTools::drawAnX(int, int, int) {}
void CEditorTools::drawAnX3D(const CVector&, int) {}
