// Separating axes, clipping and contact sets (see collide_utils.h).
#include "engine/collision/collide_utils.h"

#include <cfloat>
#include <cmath>

namespace {

// This is measured in projection units. The axes passed in are often unnormalised cross products,
// so the real distance it stands for shrinks as the axis gets longer.
constexpr float kConfigTol = 0.0078125f; // 1/128: projections this close are one feature
// Sizes the local arrays in clipCore, clipPolyPlnValid and clipTriPoints, which must agree because
// clipCore can return this many points. It must also stay at 32 or less, since clipPolyPlnValid
// packs one bit per point into the mask.
constexpr int kClipBuffer = 22;

// The polygon or segment clip shared by the plain and the marked lists. Points carry a
// payload (normal, or mask bit) that kept points keep and crossings take from the later vertex.
// A clip adds at most one point, so the input is cut to one below the smaller of the list's
// capacity and the working buffers.
template <class Payload, class MakeCrossingPayload>
int clipCore(int count, int capacity, CVector* points, Payload* payload, const CVector& n, float d,
             MakeCrossingPayload crossing) {
    if (count <= 0) {
        return 0;
    }
    const int limit = (capacity < kClipBuffer ? capacity : kClipBuffer) - 1;
    if (count > limit) {
        count = limit;
    }
    // The kept side is n * p >= d. Lowering d by a relative epsilon lets points lying on the plane
    // survive rounding; with d = 0 there is no slack.
    float dn = d - FLT_EPSILON * std::fabs(d);
    // Signed distances scaled by the length of n. Only their signs and ratios are used below, so
    // callers may pass unnormalised plane normals.
    float s[kClipBuffer];
    int inside = 0, first = -1;
    for (int i = 0; i < count; ++i) {
        s[i] = n * points[i] - dn;
        if (s[i] >= 0.0f) {
            if (first < 0) {
                first = i;
            }
            ++inside;
        }
    }
    if (inside == 0) {
        return 0;
    }
    if (inside == count) {
        return count;
    }
    // A segment is not a closed loop, so it gets one crossing rather than two. The outside end is
    // replaced in place, which keeps the order of the ends: with s = {3, -1}, point 1 moves to 3/4
    // of the way from point 0. Here the payload comes from the outside end, whichever index it
    // has.
    if (count == 2) {
        int in = s[0] >= 0.0f ? 0 : 1, out = 1 - in;
        points[out] = points[in] + (points[out] - points[in]) * (s[in] / (s[in] - s[out]));
        payload[out] = crossing(payload[out]);
        return 2;
    }
    // Results gather in separate arrays because a crossing can be emitted before later vertices
    // are read; writing straight into points would overwrite them.
    CVector outP[kClipBuffer];
    Payload outL[kClipBuffer];
    int m = 0;
    // Places the point where the edge from a to b meets the plane, measured back from b. With s[a]
    // = -1 and s[b] = 3 it lies 3/4 of the way from b to a. The two values have opposite signs, so
    // the divisor is not zero.
    auto cross = [&](int a, int b) {
        outP[m] = points[b] + (points[a] - points[b]) * (s[b] / (s[b] - s[a]));
        outL[m] = crossing(payload[b]);
        ++m;
    };
    auto keep = [&](int i) {
        outP[m] = points[i];
        outL[m] = payload[i];
        ++m;
    };
    // Vertex 0 is outside, so the inside vertices form one run starting at first; this relies on
    // the polygon being convex. With s = {-1, 1, 1, -1} the output is crossing 0-1, vertices 1 and
    // 2, then crossing 2-3. When the run reaches the last vertex, the leaving edge wraps round to
    // vertex 0.
    if (first >= 1) {
        cross(first - 1, first);
        int g = first;
        while (g < count && s[g] >= 0.0f) {
            keep(g++);
        }
        cross(g - 1, g == count ? 0 : g);
    } else {
        // Vertex 0 is inside, so the outside run lies in the middle or at the end. With s = {1,
        // -1, 1} the output is vertex 0, crossing 0-1, crossing 1-2, vertex 2: three points become
        // four, the one-point growth that limit leaves room for.
        int j = 0;
        while (j < count && s[j] >= 0.0f) {
            keep(j++);
        }
        cross(j - 1, j);
        int i = j + 1;
        while (i < count && s[i] < 0.0f) {
            ++i;
        }
        if (i < count) {
            cross(i - 1, i);
            while (i < count) {
                keep(i++);
            }
        } else {
            // The outside run lasts to the end of the list, so the polygon comes back in along its
            // closing edge and vertex 0 supplies the payload.
            cross(count - 1, 0);
        }
    }
    for (int i = 0; i < m; ++i) {
        points[i] = outP[i];
        payload[i] = outL[i];
    }
    return m;
}

CVector utilVec(const float* p) {
    return CVector(p[0], p[1], p[2]);
}

void clipPlane(SCollidePointList& list, const CVector& n, float d) {
    // Hands the normal over as three consecutive floats, so CVector must keep x, y and z adjacent.
    clipPolyPln(list, &n.x, d);
}

CVector cornerOfBox(const SBaseBox& box, int k, const CVector& offset) {
    CVector c;
    getBoxVertex(c.x, c.y, c.z, box, k);
    return c + offset;
}

void setPoint(SCollidePointList& list, const CVector& p, const CVector& n) {
    list.count = 1;
    list.points[0] = p;
    list.normals[0] = n;
}

void setPoints(SCollidePointList& list, const CVector* p, int count, const CVector& n) {
    list.count = count;
    for (int i = 0; i < count; ++i) {
        list.points[i] = p[i];
        list.normals[i] = n;
    }
}

SBaseSeg segment(const CVector& from, const CVector& to) {
    // The direction is the whole difference, not a unit vector, so parameters 0 and 1 are the two
    // ends. contactColinearSgSg depends on this to find the far end.
    return SBaseSeg{from, to - from};
}

// Reads the types set by getTriConfig: 2 is flat, 3 has an edge at the low end and a vertex at the
// high end, 4 is the reverse, and 5 has a lone vertex at both ends.
bool isVertexAtMin(int type) {
    return type == 4 || type == 5;
}
bool isVertexAtMax(int type) {
    return type == 3 || type == 5;
}

// The triangle-triangle axes in the order both searches use: false when one separates.
template <class AxisFn> bool sweptTriTriAxes(const STriEdges& a, const STriEdges& b, AxisFn test) {
    // The order of the axes matters to axisFind: it replaces its stored axis only for a strictly
    // later time, so on a tie the axis tested first decides which contact set is built.
    CVector na = a.normal(), nb = b.normal();
    if (!test(na)) {
        return false;
    }
    // The squared sine of the angle between the planes, scaled by both normals so that triangle
    // size drops out. For near-parallel planes the edge-edge cross products collapse onto the
    // shared normal, so the in-plane edge normals of both triangles are tested instead.
    if (na.crossProduct(nb).lengthSq() < FLT_EPSILON * na.lengthSq() * nb.lengthSq()) {
        for (int i = 0; i < 3; ++i) {
            if (!test(na.crossProduct(a.edge(i)))) {
                return false;
            }
        }
        for (int i = 0; i < 3; ++i) {
            if (!test(nb.crossProduct(b.edge(i)))) {
                return false;
            }
        }
        return true;
    }
    if (!test(nb)) {
        return false;
    }
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (!test(a.edge(i).crossProduct(b.edge(j)))) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

void setupSpaceTri(SSpaceTri& st, const SCollisionTri& tri) {
    // Only the triangle part is copied, and it has to come first because computeEdges works from
    // the vertices and the loop below reads the edges.
    static_cast<SCollisionTri&>(st) = tri;
    st.computeEdges();
    CVector n = tri.normal();
    for (int i = 0; i < 3; ++i) {
        // The normal crossed with an edge lies in the triangle's plane at right angles to that
        // edge. Normalising it makes d, and distances measured against the plane, true lengths.
        CVector m = n.crossProduct(st.edge(i));
        collide_Normalize(m);
        st.planes[i].normal = m;
        st.planes[i].d = m * tri.vertex(i);
    }
}

// ---- Projections -------------------------------------------------------------------------

void projectTri(const SCollisionTri& tri, float ax, float ay, float az, float& min, float& max) {
    CVector a(ax, ay, az);
    // Both ends start at V0, so min <= max holds throughout and a value below min cannot also be
    // above max, which is why the else-if is enough. The axis is not normalised, so the results
    // scale with its length.
    min = max = tri.V0 * a;
    for (int k = 1; k < 3; ++k) {
        float p = tri.vertex(k) * a;
        if (p < min) {
            min = p;
        } else if (p > max) {
            max = p;
        }
    }
}

void projectTube(const SBaseTube& tube, float ax, float ay, float az, float& min, float& max) {
    CVector dir(ax, ay, az);
    CVector c = tube.start + tube.axis * 0.5f;
    float L2 = tube.axis.lengthSq();
    float s = tube.axis * dir;
    float D2 = dir.lengthSq();
    if (L2 <= FLT_EPSILON) {
        min = FLT_MAX;
        max = FLT_MIN;
        return;
    }
    // Squared length of the part of dir at right angles to the tube, which scales the radius of
    // the flat end discs. With axis (0,2,0) and radius 1, dir (1,0,0) gives s = 0 and extent 1;
    // dir (0,1,0) gives s = 2, p = 0 and extent 1 from the half length alone.
    float p = D2 - s * s / L2;
    // For a direction along the tube, rounding can push p just below zero, where the square root
    // would give NaN.
    float r = p >= 0.0f ? std::sqrt(p) : 0.0f;
    float extent = tube.radius * r + 0.5f * std::fabs(s);
    min = c * dir - extent;
    max = c * dir + extent;
}

namespace {
float boxRadius(const SBaseBox& box, const CVector& axis) {
    // Half the box's width along the axis: the absolute values pick the furthest corner without
    // visiting all eight. With unit rows along x, y, z, halves 1, 2, 3 and axis (1,1,0) the result
    // is 3.
    return box.rows[0].half * std::fabs(box.rows[0].axis * axis) +
           box.rows[1].half * std::fabs(box.rows[1].axis * axis) +
           box.rows[2].half * std::fabs(box.rows[2].axis * axis);
}
} // namespace

void projectBoxMin(const SBaseBox& box, const CVector& axis, float& min) {
    min = box.centre * axis - boxRadius(box, axis);
}

void projectBoxMax(const SBaseBox& box, const CVector& axis, float& max) {
    max = box.centre * axis + boxRadius(box, axis);
}

// ---- Clipping ----------------------------------------------------------------------------

void clipPolyPln(SCollidePointList& list, const float* normal, float d) {
    // The crossing keeps the normal it is given, so a list that starts with one shared normal
    // still has it at all points after clipping.
    list.count = clipCore(list.count, SCollidePointList::kCapacity, list.points, list.normals, utilVec(normal), d,
                          [](const CVector& n) { return n; });
}

void clipPolyPlnValid(SCollidePointListValid& list, const float* normal, float d, bool flag) {
    bool marks[kClipBuffer];
    if (list.count > kClipBuffer - 1) {
        list.count = kClipBuffer - 1; // the marks buffer (and the 32-bit mask) bound the list
    }
    // The mask is unpacked to one bool per point so that clipCore can carry the marks along while
    // it drops, inserts and reorders points. Bit positions in the old mask mean nothing once the
    // points have moved.
    for (int i = 0; i < list.count; ++i) {
        marks[i] = (list.mask >> i) & 1;
    }
    // Points created on this plane are marked with the inverse of flag, whatever mark the
    // neighbouring vertices had.
    list.count =
        clipCore(list.count, kClipBuffer, list.points, marks, utilVec(normal), d, [flag](bool) { return !flag; });
    list.mask = 0;
    for (int i = 0; i < list.count; ++i) {
        if (marks[i]) {
            list.mask |= 1u << i;
        }
    }
}

void clipTri(SCollidePointList& list, const STriEdges& tri) {
    CVector n = tri.normal();
    for (int i = 0; i < 3 && list.count > 0; ++i) {
        // The plane through an edge, standing upright on the triangle. The three together bound an
        // endless prism, so points are trimmed sideways but never moved onto the triangle's own
        // plane.
        CVector m = n.crossProduct(tri.edge(i));
        clipPlane(list, m, m * tri.vertex(i));
    }
}

STriClipPlanes::STriClipPlanes(const STriEdges& tri) {
    // The planes clipTri makes, the same operations.
    CVector n = tri.normal();
    for (int i = 0; i < 3; ++i) {
        normal[i] = n.crossProduct(tri.edge(i));
        d[i] = normal[i] * tri.vertex(i);
    }
}

void clipTri(SCollidePointList& list, const STriClipPlanes& planes) {
    for (int i = 0; i < 3 && list.count > 0; ++i) {
        clipPlane(list, planes.normal[i], planes.d[i]);
    }
}

int clipTriPoints(CVector* points, int count, const STriClipPlanes& planes) {
    struct SNoPayload {};
    // An empty payload lets clipCore run on bare points. The points array still needs room beyond
    // count, because each of the three planes can add a point, up to the list's capacity.
    SNoPayload none[kClipBuffer];
    for (int i = 0; i < 3 && count > 0; ++i) {
        count = clipCore(count, SCollidePointList::kCapacity, points, none, planes.normal[i], planes.d[i],
                         [](SNoPayload p) { return p; });
    }
    return count;
}

void clipTriValid(SCollidePointListValid& list, const STriEdges& tri) {
    CVector n = tri.normal();
    for (int i = 0; i < 3 && list.count > 0; ++i) {
        CVector m = n.crossProduct(tri.edge(i));
        // Flag bit i belongs to edge i, so points cut on an edge whose bit is set come out
        // unmarked, and the others marked.
        clipPolyPlnValid(list, &m.x, m * tri.vertex(i), ((tri.flags >> i) & 1) != 0);
    }
}

void clipRect(SCollidePointList& list, const SBaseRect& rect) {
    const CVector* r = rect.corners;
    for (int i = 0; i < 4 && list.count > 0; ++i) {
        const CVector& prev = r[(i + 3) & 3];
        // The edge itself serves as the normal of a plane through prev, which works only because
        // neighbouring edges are perpendicular. For corners (0,0), (2,0), (2,1), (0,1), i = 1
        // keeps x >= 0 and i = 3 keeps x <= 2. The corners must go round the rectangle, in either
        // direction.
        CVector n = r[i] - prev;
        clipPlane(list, n, prev * n);
    }
}

void clipBoxFace2(SCollidePointList& list, const SBaseBox& box, int axis) {
    for (int j = 0; j < 3 && list.count > 0; ++j) {
        if (j == axis) {
            continue;
        }
        const CVector& A = box.rows[j].axis;
        float c = box.centre * A;
        // Keeps A * p >= c - half; the negated plane after it keeps A * p <= c + half. The row
        // named by axis is skipped, so the points are not limited in depth through the face.
        clipPlane(list, A, c - box.rows[j].half);
        if (list.count > 0) {
            clipPlane(list, -A, -c - box.rows[j].half);
        }
    }
}

void clipChFace(SCollidePointList& list, const SCollisionConvexHull::SFace& face, const unsigned char* vertexList,
                const SCollisionConvexHull& hull) {
    if (face.vertexCount <= 0) {
        list.count = 0;
        return;
    }
    // Starting from the last vertex makes the closing edge the first one clipped. The list holds
    // indices into hull.vertices, and its winding about face.normal decides which side counts as
    // inside.
    int prev = vertexList[face.vertexCount - 1];
    for (int i = 0; i < face.vertexCount && list.count > 0; ++i) {
        int cur = vertexList[i];
        CVector m = face.normal.crossProduct(hull.vertices[cur] - hull.vertices[prev]);
        clipPlane(list, m, m * hull.vertices[cur]);
        prev = cur;
    }
}

bool clipChSegment(CVector& p0, CVector& p1, bool& mark0, bool& mark1, const SCollisionTri& tri, int k, int f,
                   const SCollisionConvexHull& hull) {
    // Bits 0 to 2 of the flags belong to edges and bits 3 to 5 to vertices. Edge k runs from
    // vertex k to (k + 1) % 3, so k = 2 reads bits 5 and 3.
    mark0 = ((tri.flags >> (3 + k)) & 1) != 0;
    mark1 = ((tri.flags >> (3 + (k + 1) % 3)) & 1) != 0;
    bool edgeBit = ((tri.flags >> k) & 1) != 0;
    // The faces are built on first use, so this has to run before planes or faceLists is read.
    if (!hull.planesValid) {
        hull.setupConvexHullFaces();
    }
    const SCollisionConvexHull::SFace& face = hull.planes[f];
    if (face.vertexCount <= 0) {
        mark0 = mark1 = false;
        return false;
    }
    const unsigned char* list = hull.faceLists[f];
    int prev = list[face.vertexCount - 1];
    for (int i = 0; i < face.vertexCount; ++i) {
        int cur = list[i];
        const CVector& q = hull.vertices[cur];
        CVector m = face.normal.crossProduct(q - hull.vertices[prev]);
        float s0 = (p0 - q) * m, s1 = (p1 - q) * m;
        if (s0 >= 0.0f && s1 < 0.0f) {
            // p1 slides back along the segment to the plane: with s0 = 3 and s1 = -1 it moves a
            // quarter of the way towards p0. The end now lies inside the edge rather than on a
            // vertex, so it takes the edge's bit.
            p1 = p1 - (p1 - p0) * (s1 / (s1 - s0));
            mark1 = edgeBit;
        } else if (s0 < 0.0f && s1 >= 0.0f) {
            p0 = p0 - (p1 - p0) * (s0 / (s1 - s0));
            mark0 = edgeBit;
        } else if (s0 < 0.0f && s1 < 0.0f) {
            // Both ends are outside one edge plane, so nothing is left. The points may already
            // have been cut by earlier edges, so callers must not use them after false.
            mark0 = mark1 = false;
            return false;
        }
        prev = cur;
    }
    return true;
}

bool clipChSegment(CVector& p0, CVector& p1, int f, const SCollisionConvexHull& hull) {
    const float kMargin = 0.01f;
    if (!hull.planesValid) {
        hull.setupConvexHullFaces();
    }
    const SCollisionConvexHull::SFace& face = hull.planes[f];
    if (face.vertexCount <= 0) {
        return false;
    }
    const unsigned char* list = hull.faceLists[f];
    int prev = list[face.vertexCount - 1];
    for (int i = 0; i < face.vertexCount; ++i) {
        int cur = list[i];
        const CVector& q = hull.vertices[cur];
        CVector m = face.normal.crossProduct(q - hull.vertices[prev]);
        // Stepped before the zero-length check, so that a skipped edge still hands its vertex on
        // to the next one.
        prev = cur;
        float len = m.length();
        // Repeated vertices give an edge with no direction; such an edge bounds nothing, and
        // normalising it would divide by zero.
        if (!(len > 0.0f)) {
            continue;
        }
        m = m * (1.0f / len);
        // With m at unit length the margin is a real distance, so the face accepts points up to
        // 0.01 outside its edges. Without the normalising, the margin would vary with edge length.
        float s0 = (p0 - q) * m + kMargin, s1 = (p1 - q) * m + kMargin;
        if (s0 >= 0.0f && s1 < 0.0f) {
            p1 = p1 - (p1 - p0) * (s1 / (s1 - s0));
        } else if (s0 < 0.0f && s1 >= 0.0f) {
            p0 = p0 - (p1 - p0) * (s0 / (s1 - s0));
        } else if (s0 < 0.0f && s1 < 0.0f) {
            return false;
        }
    }
    return true;
}

// ---- Configurations ----------------------------------------------------------------------

namespace {
// Sorts three projections: idx from smallest to largest.
void sortThree(const float* p, int* idx) {
    if (p[0] <= p[1]) {
        if (p[1] <= p[2]) {
            idx[0] = 0, idx[1] = 1, idx[2] = 2;
        } else if (p[0] <= p[2]) {
            idx[0] = 0, idx[1] = 2, idx[2] = 1;
        } else {
            idx[0] = 2, idx[1] = 0, idx[2] = 1;
        }
    } else {
        if (p[2] <= p[1]) {
            idx[0] = 2, idx[1] = 1, idx[2] = 0;
        } else if (p[2] <= p[0]) {
            idx[0] = 1, idx[1] = 2, idx[2] = 0;
        } else {
            idx[0] = 1, idx[1] = 0, idx[2] = 2;
        }
    }
}
} // namespace

void getTriConfig(SContactConfig& config, const SCollisionTri& tri, float ax, float ay, float az) {
    CVector a(ax, ay, az);
    float p[3] = {tri.V0 * a, tri.V1 * a, tri.V2 * a};
    // Contact configurations are shared with boxes, which use eight indices; a triangle fills
    // three, and the rest are cleared to a fixed value.
    for (int i = 3; i < 8; ++i) {
        config.idx[i] = 0;
    }
    sortThree(p, config.idx);
    config.min = p[config.idx[0]];
    config.mid = p[config.idx[1]];
    config.max = p[config.idx[2]];
    // Sorted projections 0, 0.005, 2 give type 3, with the low edge in idx[0] and idx[1]. 0, 1,
    // 1.005 give type 4, with the high edge in idx[1] and idx[2]. 0, 1, 2 give type 5. If all
    // three lie within the tolerance, the triangle is flat to the axis, type 2.
    if (std::fabs(config.min - config.mid) <= kConfigTol) {
        config.type = std::fabs(config.min - config.max) <= kConfigTol ? 2 : 3;
    } else if (std::fabs(config.mid - config.max) <= kConfigTol) {
        config.type = 4;
    } else {
        config.type = 5;
    }
}

void getBoxConfig(SContactConfig& config, const SBaseBox& box, float ax, float ay, float az) {
    // Bit i of a corner number is the high side of row i. Consecutive corners in a row of these
    // tables differ in one bit, so they walk round the face, as clipRect needs when faceRect
    // copies them.
    static const int kFaceLow[3][4] = {{0, 2, 6, 4}, {4, 5, 1, 0}, {0, 1, 3, 2}};
    static const int kFaceHigh[3][4] = {{5, 7, 3, 1}, {2, 3, 7, 6}, {6, 7, 5, 4}};
    CVector axis(ax, ay, az);
    float d[3];
    bool zero[3];
    int zeros = 0;
    for (int i = 0; i < 3; ++i) {
        d[i] = box.rows[i].axis * axis;
        // A row perpendicular to the axis does not affect the projection, so both its ends tie. No
        // ties leave a corner at the extreme, one tie an edge, and two a whole face.
        zero[i] = std::fabs(d[i]) < FLT_EPSILON;
        zeros += zero[i] ? 1 : 0;
    }
    for (int i = 0; i < 8; ++i) {
        config.idx[i] = 0;
    }
    float r = 0.0f;
    if (zeros == 0) {
        config.type = 8;
        // The lowest corner takes the high side of the rows that point against the axis. For d =
        // (1, -2, 3) that is corner 2, and the opposite corner, 7 - 2 = 5, is the highest.
        config.idx[0] = (d[0] <= 0.0f ? 1 : 0) + (d[1] <= 0.0f ? 2 : 0) + (d[2] <= 0.0f ? 4 : 0);
        config.idx[7] = 7 - config.idx[0];
        for (int i = 0; i < 3; ++i) {
            r += box.rows[i].half * std::fabs(d[i]);
        }
    } else if (zeros == 1) {
        config.type = 7;
        // z is the row the edge runs along. For d = (1, 0, -1), z = 1, base = 4 and both = 5, so
        // the low edge is corners 4 and 6 and the high edge is corners 1 and 3.
        int z = zero[0] ? 0 : (zero[1] ? 1 : 2);
        int base = 0, both = 0;
        for (int i = 0; i < 3; ++i) {
            if (i == z) {
                continue;
            }
            both += 1 << i;
            if (d[i] <= 0.0f) {
                base += 1 << i;
            }
            r += box.rows[i].half * std::fabs(d[i]);
        }
        int opposite = both - base;
        config.idx[0] = base;
        config.idx[1] = base + (1 << z);
        config.idx[6] = opposite;
        config.idx[7] = opposite + (1 << z);
    } else {
        config.type = 6;
        int f = (!zero[0] && zero[1] && zero[2]) ? 0 : ((zero[0] && !zero[1] && zero[2]) ? 1 : 2);
        r = box.rows[f].half * std::fabs(d[f]);
        const int* low = d[f] > 0.0f ? kFaceLow[f] : kFaceHigh[f];
        const int* high = d[f] > 0.0f ? kFaceHigh[f] : kFaceLow[f];
        for (int i = 0; i < 4; ++i) {
            config.idx[i] = low[i];
            config.idx[4 + i] = high[i];
        }
    }
    float c = box.centre * axis;
    config.min = c - r;
    config.mid = FLT_MIN;
    config.max = c + r;
}

// ---- Axis tests --------------------------------------------------------------------------

namespace {

// One swept axis: narrows [tFirst, tLast] (never widens it); raised(t, side) is told whenever
// tFirst rises, with side 0 when B lies below A and 1 when A lies below B.
template <class Raised>
bool sweptAxis(float& tFirst, float& tLast, float v, float minA, float maxA, float minB, float maxB, float tMax,
               Raised raised) {
    float t;
    // v is the speed of B relative to A along the axis. For A = [5,6], B = [0,2] and v = 2, B
    // arrives at (5 - 2) / 2 = 1.5 and has passed at (6 - 0) / 2 = 3. Intervals that just touch
    // count as overlapping.
    if (maxB < minA || maxA < minB) {
        bool bBelow = maxB < minA;
        // Standing still or moving apart across a gap means the shapes never meet. This also keeps
        // the divisions below away from zero.
        if (bBelow ? v <= 0.0f : v >= 0.0f) {
            return false;
        }
        t = (bBelow ? minA - maxB : maxA - minB) / v;
        if (t > tFirst) {
            tFirst = t;
            raised(bBelow ? 0 : 1);
        }
        if (tFirst > tMax) {
            return false;
        }
        t = (bBelow ? maxA - minB : minA - maxB) / v;
        if (t < tLast) {
            tLast = t;
        }
    } else {
        // No motion along the axis means the overlap lasts for good. A zero axis from two parallel
        // edges also ends here, with all its projections at 0, and so rules nothing out.
        if (v == 0.0f) {
            return true;
        }
        // Already overlapping, so only the time of leaving matters: upwards past maxA, or
        // downwards past minA. raised is not called, so the caller's side keeps its earlier value.
        t = v > 0.0f ? (maxA - minB) / v : (minA - maxB) / v;
        if (t < tLast) {
            tLast = t;
        }
    }
    return tFirst <= tLast;
}

} // namespace

bool axisTest(float& tFirst, float& tLast, float vx, float vy, float vz, float ax, float ay, float az, float minA,
              float maxA, float minB, float maxB, float tMax) {
    return sweptAxis(tFirst, tLast, vx * ax + vy * ay + vz * az, minA, maxA, minB, maxB, tMax, [](int) {});
}

bool axisFind(SPrimPrimAS& as, float vx, float vy, float vz, float ax, float ay, float az, const SContactConfig& a,
              const SContactConfig& b, float tMax) {
    return sweptAxis(as.tFirst, as.tLast, vx * ax + vy * ay + vz * az, a.min, a.max, b.min, b.max, tMax, [&](int side) {
        // Side, configurations and axis are stored together, so the contact builder reads features
        // from the axis that set tFirst, not from the last one tested.
        as.side = side;
        as.configA = a;
        as.configB = b;
        as.axis = CVector(ax, ay, az);
    });
}

// ---- Triangle against triangle -------------------------------------------------------------

bool testTriTri(const STriEdges& a, const STriEdges& b, const float* d, float tMax, float* tFirstOut, float* tLastOut) {
    // d moves A, while the axis tests expect the motion of B relative to A, hence the sign change.
    // Starting tFirst at 0 leaves out contacts before the start.
    CVector v = -utilVec(d);
    float tFirst = 0.0f, tLast = FLT_MAX;
    bool touch = sweptTriTriAxes(a, b, [&](const CVector& axis) {
        float minA, maxA, minB, maxB;
        projectTri(a, axis.x, axis.y, axis.z, minA, maxA);
        projectTri(b, axis.x, axis.y, axis.z, minB, maxB);
        return axisTest(tFirst, tLast, v.x, v.y, v.z, axis.x, axis.y, axis.z, minA, maxA, minB, maxB, tMax);
    });
    if (!touch) {
        return false;
    }
    if (tFirstOut) {
        *tFirstOut = tFirst;
    }
    if (tLastOut) {
        *tLastOut = tLast;
    }
    return true;
}

bool intersectTriTri(const STriEdges& a, const STriEdges& b, const float* d, float tMax, SCollidePointList& list,
                     float* tFirstOut, float* tLastOut) {
    CVector v = -utilVec(d);
    STriTriAS as;
    // A side of 2 means no axis has raised tFirst. If it survives the search, the triangles
    // already overlap at time 0 and findTriTriContactSet intersects them directly.
    as.side = 2;
    as.tFirst = 0.0f;
    as.tLast = FLT_MAX;
    as.axis = CVector(0.0f, 0.0f, 0.0f);
    bool touch = sweptTriTriAxes(a, b, [&](const CVector& axis) {
        SContactConfig ca, cb;
        getTriConfig(ca, a, axis.x, axis.y, axis.z);
        getTriConfig(cb, b, axis.x, axis.y, axis.z);
        return axisFind(as, v.x, v.y, v.z, axis.x, axis.y, axis.z, ca, cb, tMax);
    });
    if (!touch) {
        return false;
    }
    STriEdges moved;
    // Contacts are built with A where it first touches and B left in place. The stored
    // configurations come from the unmoved A, but a shift adds the same amount to all its
    // projections, so the vertex order and type still hold.
    CVector shift = utilVec(d) * as.tFirst;
    for (int k = 0; k < 3; ++k) {
        moved.vertex(k) = a.vertex(k) + shift;
    }
    moved.flags = a.flags;
    moved.computeEdges();
    CVector n = moved.E0.crossProduct(moved.E1);
    // E0 and E1 that are almost parallel give no dependable normal; a zero normal is used instead
    // of a rounding remnant scaled up to unit length.
    if (n.lengthSq() > FLT_EPSILON * moved.E0.lengthSq() * moved.E1.lengthSq()) {
        collide_Normalize(n);
    } else {
        n = CVector(0.0f, 0.0f, 0.0f);
    }
    moved.setNormal(n);
    // The search state points at a local triangle here, so it must not outlive this call.
    as.a = &moved;
    as.b = &b;
    findTriTriContactSet(list, as, d);
    if (tFirstOut) {
        *tFirstOut = as.tFirst;
    }
    if (tLastOut) {
        *tLastOut = as.tLast;
    }
    return true;
}

void findTriTriContactSet(SCollidePointList& list, STriTriAS& as, const float* /*v*/) {
    const STriEdges& a = *as.a;
    const STriEdges& b = *as.b;
    const SContactConfig& A = as.configA;
    const SContactConfig& B = as.configB;
    CVector na = a.normal(), nb = b.normal();
    auto pair = [&](const STriEdges& t, int i, int j, const STriEdges& clipper, const CVector& n) {
        CVector p[2] = {t.vertex(i), t.vertex(j)};
        setPoints(list, p, 2, n);
        clipTri(list, clipper);
    };
    auto faces = [&]() {
        CVector p[3] = {b.V0, b.V1, b.V2};
        setPoints(list, p, 3, nb);
        clipTri(list, a);
    };
    // A lies below B, so A's highest feature meets B's lowest. A lone vertex settles it with one
    // point; past those two tests A is type 2 or 4 and B is 2 or 3, which leaves edge on edge,
    // edge on face, or face on face.
    if (as.side == 1) {
        if (isVertexAtMax(A.type)) {
            setPoint(list, a.vertex(A.idx[2]), nb);
        } else if (isVertexAtMin(B.type)) {
            setPoint(list, b.vertex(B.idx[0]), -na);
        } else if (A.type == 4 && B.type == 3) {
            contactSgSg(list, segment(a.vertex(A.idx[1]), a.vertex(A.idx[2])),
                        segment(b.vertex(B.idx[0]), b.vertex(B.idx[1])));
        } else if (A.type == 4) {
            pair(a, A.idx[1], A.idx[2], b, nb);
        } else if (B.type == 3) {
            pair(b, B.idx[0], B.idx[1], a, -na);
        } else {
            faces();
        }
    } else if (as.side == 0) {
        if (isVertexAtMax(B.type)) {
            setPoint(list, b.vertex(B.idx[2]), -na);
        } else if (isVertexAtMin(A.type)) {
            setPoint(list, a.vertex(A.idx[0]), nb);
        } else if (B.type == 4 && A.type == 3) {
            contactSgSg(list, segment(a.vertex(A.idx[0]), a.vertex(A.idx[1])),
                        segment(b.vertex(B.idx[1]), b.vertex(B.idx[2])));
        } else if (B.type == 4) {
            pair(b, B.idx[1], B.idx[2], a, -na);
        } else if (A.type == 3) {
            pair(a, A.idx[0], A.idx[1], b, nb);
        } else {
            faces();
        }
    } else {
        contactTriTri(list, a, b);
    }
}

void contactTriTri(SCollidePointList& list, const STriEdges& a, const STriEdges& b) {
    CVector na = a.normal(), nb = b.normal();
    if (na.crossProduct(nb).lengthSq() < FLT_EPSILON * na.lengthSq() * nb.lengthSq()) {
        CVector p[3] = {b.V0, b.V1, b.V2};
        setPoints(list, p, 3, nb);
        clipTri(list, a);
        return;
    }
    contactNonCoplanarTriTri(list, a, b);
}

void contactNonCoplanarTriTri(SCollidePointList& list, const STriEdges& a, const STriEdges& b) {
    CVector na = a.normal(), nb = b.normal();
    // Heights of b's vertices along a's normal, compared with the height d of a's plane. The
    // result is the line where b cuts that plane, trimmed to a. It relies on b reaching the plane;
    // otherwise onEdge would extrapolate beyond b's edges.
    float p[3] = {na * b.V0, na * b.V1, na * b.V2};
    int s[3];
    sortThree(p, s);
    float d = na * a.V0;
    int k;
    if (d == p[s[0]]) {
        if (d != p[s[1]]) {
            setPoint(list, b.vertex(s[0]), -na);
            return;
        }
        k = 2;
    } else if (d == p[s[2]]) {
        if (d != p[s[1]]) {
            setPoint(list, b.vertex(s[2]), -na);
            return;
        }
        k = 0;
    } else if (d == p[s[1]]) {
        k = 0;
    } else {
        // k is the sorted position of the vertex alone on its side of the plane, so both cut edges
        // meet there. With heights 0, 1, 4 and d = 2 the middle one is below, so k = 2: the edge
        // from 1 to 4 is cut at 1/3 and the edge from 4 to 0 at 1/2.
        k = p[s[1]] < d ? 2 : 0;
    }
    auto onEdge = [&](int from, int to) {
        float pf = p[from], pt = p[to];
        if (pt == pf) {
            return b.vertex(from);
        }
        return b.vertex(from) + (b.vertex(to) - b.vertex(from)) * ((d - pf) / (pt - pf));
    };
    CVector pts[2] = {onEdge(s[(k + 2) % 3], s[k]), onEdge(s[k], s[(k + 1) % 3])};
    setPoints(list, pts, 2, nb);
    clipTri(list, a);
}

void contactSgSg(SCollidePointList& list, const SBaseSeg& a, const SBaseSeg& b) {
    CVector c = a.direction.crossProduct(b.direction);
    // Compares the squared sine of the angle with epsilon, whatever the lengths. The <= also sends
    // a zero-length segment down the colinear path, where no crossing has to be solved.
    if (c.lengthSq() <= FLT_EPSILON * a.direction.lengthSq() * b.direction.lengthSq()) {
        contactColinearSgSg(list, a, b);
    } else {
        contactSgPln(list, a, b, c.x, c.y, c.z);
    }
}

void contactSgPln(SCollidePointList& list, const SBaseSeg& a, const SBaseSeg& b, float cx, float cy, float cz) {
    CVector c(cx, cy, cz);
    // m lies at right angles to both a and the common normal, so points on a's line share one
    // value of m * p. Solving for that value along b gives t. For a = (0,0,0) + (2,0,0) and b =
    // (1,-1,0) + (0,2,0), t = 8 / 16 and the point is (1,0,0).
    CVector m = c.crossProduct(a.direction);
    float mdb = m * b.direction;
    if (std::fabs(mdb) < FLT_EPSILON) {
        // Too short to place a crossing: treat them as lying along each other.
        contactColinearSgSg(list, a, b);
        return;
    }
    float t = (m * a.origin - m * b.origin) / mdb;
    collide_Normalize(c);
    setPoint(list, b.origin + b.direction * t, c);
}

void contactColinearSgSg(SCollidePointList& list, const SBaseSeg& a, const SBaseSeg& b) {
    CVector p[2] = {a.origin, a.origin + a.direction};
    setPoints(list, p, 2, CVector(0.0f, 0.0f, 0.0f));
    // b is treated as a slab with a plane at either end, and a's ends are trimmed to it. In one
    // dimension, b from 1 with direction 2 gives start = 2 and keeps 2x >= 2, then -2x >= -6, so x
    // runs from 1 to 3. The normals stay zero because parallel segments define none.
    float start = b.origin * b.direction;
    clipPlane(list, b.direction, start);
    if (list.count > 0) {
        clipPlane(list, -b.direction, -start - b.direction.lengthSq());
    }
}

bool isAxisSeperatingTriTri(float ax, float ay, float az, const SCollisionTri& a, const SCollisionTri& b) {
    // The cross product of parallel edges has almost no length and its projections are mostly
    // rounding, so it must not be allowed to separate anything.
    if (ax * ax + ay * ay + az * az <= FLT_EPSILON) {
        return false;
    }
    float minA, maxA, minB, maxB;
    projectTri(a, ax, ay, az, minA, maxA);
    projectTri(b, ax, ay, az, minB, maxB);
    // Touching counts as separated here, unlike in sweptAxis, where intervals that just touch
    // count as overlapping.
    return minA >= maxB || maxA <= minB;
}

bool testTriTri(const STriEdges& a, const STriEdges& b) {
    CVector na = a.normal(), nb = b.normal();
    auto separates = [&](const CVector& axis) { return isAxisSeperatingTriTri(axis.x, axis.y, axis.z, a, b); };
    if (separates(na) || separates(nb)) {
        return false;
    }
    // This limit is absolute, where sweptTriTriAxes scales by both normals, so it stands for a
    // fixed angle only when the normals have unit length.
    if (na.crossProduct(nb).lengthSq() > FLT_EPSILON) {
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                if (separates(a.edge(i).crossProduct(b.edge(j)))) {
                    return false;
                }
            }
        }
        return true;
    }
    for (int i = 0; i < 3; ++i) {
        if (separates(na.crossProduct(a.edge(i)))) {
            return false;
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (separates(nb.crossProduct(b.edge(i)))) {
            return false;
        }
    }
    return true;
}

// ---- Triangle against box ----------------------------------------------------------------

int intersectTriBox(const STriEdges& tri, const SBaseBox& box, const float* v, float tMax, SCollidePointList& list,
                    float* tFirstOut, float* tLastOut) {
    if (tFirstOut) {
        *tFirstOut = FLT_MIN;
    }
    SBoxTriAS as;
    as.side = 2;
    as.tFirst = FLT_MIN;
    as.tLast = FLT_MAX;
    as.axis = CVector(0.0f, 0.0f, 0.0f);
    as.tri = &tri;
    as.box = &box;
    // v moves the box and the triangle stands still. The triangle is passed as A and the box as B,
    // so v already has the sign axisFind expects.
    CVector vel = utilVec(v);
    auto test = [&](const CVector& axis) {
        SContactConfig ca, cb;
        getTriConfig(ca, tri, axis.x, axis.y, axis.z);
        getBoxConfig(cb, box, axis.x, axis.y, axis.z);
        return axisFind(as, vel.x, vel.y, vel.z, axis.x, axis.y, axis.z, ca, cb, tMax);
    };
    CVector n = tri.normal();
    if (!test(n)) {
        return 0;
    }
    for (int k = 0; k < 3; ++k) {
        if (!test(box.rows[k].axis)) {
            return 0;
        }
    }
    int aligned = -1;
    for (int k = 0; k < 3 && aligned < 0; ++k) {
        float c = box.rows[k].axis * n;
        // For unit vectors 1 - c * c is the squared sine of the angle, so this finds a box row
        // along the triangle's normal in either direction. The triangle is then parallel to a box
        // face, and its in-plane edge normals replace the nine edge pairs.
        if (std::fabs(1.0f - c * c) < FLT_EPSILON) {
            aligned = k;
        }
    }
    if (aligned < 0) {
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                if (!test(tri.edge(i).crossProduct(box.rows[j].axis))) {
                    return 0;
                }
            }
        }
    } else {
        for (int i = 0; i < 3; ++i) {
            if (!test(n.crossProduct(tri.edge(i)))) {
                return 0;
            }
        }
    }
    // These axes are perpendicular to the motion, so apart from rounding the speed along them is
    // zero: a gap rejects at once, and an overlap changes nothing. They catch a box whose path
    // passes beside the triangle.
    for (int k = 0; k < 3; ++k) {
        if (!test(vel.crossProduct(box.rows[k].axis))) {
            return 0;
        }
    }
    if (tFirstOut) {
        *tFirstOut = as.tFirst;
    }
    if (tLastOut) {
        *tLastOut = as.tLast;
    }
    // No axis was raised, so the shapes overlap from the start. The result 2 tells the caller that
    // the times are set but the contact list has not been filled.
    if (as.tFirst < 0.0f || as.side == 2) {
        return 2;
    }
    findBoxTriContactSet(list, as, v);
    return 1;
}

void findBoxTriContactSet(SCollidePointList& list, SBoxTriAS& as, const float* v) {
    const STriEdges& tri = *as.tri;
    const SBaseBox& box = *as.box;
    const SContactConfig& T = as.configA;
    const SContactConfig& B = as.configB;
    // The box corners are taken at the moment of first touch, while the triangle's vertices are
    // used as they stand.
    CVector shift = utilVec(v) * as.tFirst;
    CVector zero(0.0f, 0.0f, 0.0f);
    auto corner = [&](int k) { return cornerOfBox(box, k, shift); };
    auto faceRect = [&](int first) {
        SBaseRect r;
        for (int i = 0; i < 4; ++i) {
            r.corners[i] = corner(B.idx[first + i]);
        }
        return r;
    };
    auto triPoints = [&](int i, int j) {
        CVector p[2] = {tri.vertex(i), tri.vertex(j)};
        setPoints(list, p, 2, zero);
    };
    auto allTriPoints = [&]() {
        CVector p[3] = {tri.V0, tri.V1, tri.V2};
        setPoints(list, p, 3, zero);
    };
    auto boxEdge = [&](int i, int j) {
        CVector p[2] = {corner(B.idx[i]), corner(B.idx[j])};
        setPoints(list, p, 2, zero);
        clipTri(list, tri);
    };
    // Side 0 meets the triangle's minimum with the box's maximum, side 1 the other way round;
    // the two tables mirror each other in which indices they read.
    const bool low = as.side == 0;
    const bool triVertex = low ? isVertexAtMin(T.type) : isVertexAtMax(T.type);
    const int triEdgeType = low ? 3 : 4;
    const int triVertexIdx = low ? 0 : 2, triEdge0 = low ? 0 : 1, triEdge1 = low ? 1 : 2;
    const int boxCornerIdx = low ? 7 : 0, boxEdge0 = low ? 6 : 0, boxEdge1 = low ? 7 : 1, boxFace = low ? 4 : 0;
    // The simplest feature wins: a lone triangle vertex or box corner gives one point with no
    // clipping. Only edges and faces facing each other need to be trimmed against the other shape.
    if (triVertex) {
        setPoint(list, tri.vertex(T.idx[triVertexIdx]), zero);
    } else if (B.type == 8) {
        setPoint(list, corner(B.idx[boxCornerIdx]), zero);
    } else if (T.type == triEdgeType && B.type == 7) {
        contactSgSg(list, segment(corner(B.idx[boxEdge0]), corner(B.idx[boxEdge1])),
                    segment(tri.vertex(T.idx[triEdge0]), tri.vertex(T.idx[triEdge1])));
    } else if (T.type == triEdgeType) {
        triPoints(T.idx[triEdge0], T.idx[triEdge1]);
        clipRect(list, faceRect(boxFace));
    } else if (B.type == 7) {
        boxEdge(boxEdge0, boxEdge1);
    } else {
        allTriPoints();
        clipRect(list, faceRect(boxFace));
    }
    // Clipping can remove all the points, and the normal step below reads points[0].
    if (list.count <= 0) {
        return;
    }
    CVector n = as.axis;
    collide_Normalize(n);
    // Turns the normal from the contact towards the box. The starting centre serves as well as the
    // moved one, because the box only approached along this axis, so its centre began on the same
    // side. This replaces the zero or edge-cross normals set above.
    if ((list.points[0] - box.centre) * as.axis > 0.0f) {
        n = -n;
    }
    for (int i = 0; i < list.count; ++i) {
        list.normals[i] = n;
    }
}
