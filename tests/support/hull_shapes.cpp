// Convex shapes for the hull and GJK tests (see hull_shapes.h).
#include "tests/support/hull_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <stdexcept>
#include <utility>

namespace {

// Builds convex test shapes and an independent penetration measure by brute force, in double
// precision. The point generators supply vertex sets; HullShape finds their faces and edges by
// trying every triple of points and hands the tables to the engine's hull, while PointMesh packs
// points into triangles. The reference measure works from the raw points alone, so it shares no
// face or edge search with the hull.
struct D3 {
    double x, y, z;
};
D3 d3(const CVector& v) {
    return {v.x, v.y, v.z};
}
D3 sub(D3 a, D3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double hullDot(D3 a, D3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
D3 hullCross(D3 a, D3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The points x with dot(n, x) = d. Planes kept by HullShape have a unit normal pointing out of the
// shape, so its points give at most d, within the tolerance.
struct Plane {
    D3 n;
    double d;
};

} // namespace

// Every triple of points proposes a plane, which is a face when no point lies beyond it on one
// side. Each face's points are then sorted into a ring, and neighbours in the rings give the
// edges. The time grows with the fourth power of the point count, so this suits small shapes. The
// list must not be empty, as the centre divides by its size.
HullShape::HullShape(const std::vector<CVector>& points) : mVertices(points) {
    const int n = int(points.size());
    double scale = 0.0;
    for (const CVector& p : points) {
        scale = std::max({scale, double(std::fabs(p.x)), double(std::fabs(p.y)), double(std::fabs(p.z))});
    }
    // The tolerance grows with the largest coordinate but never falls below 1e-5: coordinates up
    // to 100 give 1e-3.
    const double eps = 1e-5 * std::max(scale, 1.0);
    std::vector<Plane> planes;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            for (int k = j + 1; k < n; ++k) {
                D3 a = d3(points[i]);
                D3 nrm = hullCross(sub(d3(points[j]), a), sub(d3(points[k]), a));
                double len = std::sqrt(hullDot(nrm, nrm));
                // Collinear or coincident points span no plane, and dividing by this length would
                // spoil the normal.
                if (len < 1e-9) {
                    continue;
                }
                nrm = {nrm.x / len, nrm.y / len, nrm.z / len};
                double d = hullDot(nrm, a);
                bool below = true, above = true;
                for (const CVector& p : points) {
                    double s = hullDot(nrm, d3(p)) - d;
                    below = below && s <= eps;
                    above = above && s >= -eps;
                }
                // Points on both sides mean that the plane cuts through the shape.
                if (!below && !above) {
                    continue;
                }
                // All points lie above, so the plane is turned round to make its normal point
                // outwards.
                if (!below) {
                    nrm = {-nrm.x, -nrm.y, -nrm.z};
                    d = -d;
                }
                // A face with more than three points is found repeatedly: the four corners of a
                // box side give four triples but must yield one plane.
                bool known = false;
                for (const Plane& q : planes) {
                    known = known || (hullDot(q.n, nrm) > 1.0 - 1e-9 && std::fabs(q.d - d) < eps);
                }
                if (!known) {
                    planes.push_back({nrm, d});
                }
            }
        }
    }
    std::set<std::pair<int, int>> edgeSet;
    for (const Plane& pl : planes) {
        std::vector<int> members;
        D3 c{0, 0, 0};
        for (int i = 0; i < n; ++i) {
            if (std::fabs(hullDot(pl.n, d3(points[i])) - pl.d) <= eps) {
                members.push_back(i);
                D3 p = d3(points[i]);
                c = {c.x + p.x, c.y + p.y, c.z + p.z};
            }
        }
        // Each face has a fixed row of 16 index bytes, so a larger ring would overrun the list
        // below.
        if (members.size() > 16) {
            throw std::runtime_error("HullShape: a face with more than 16 vertices");
        }
        c = {c.x / members.size(), c.y / members.size(), c.z / members.size()};
        // u points from the face's centroid to its first member and v is a quarter turn on, so
        // rising angles run anticlockwise seen from outside.
        D3 u = sub(d3(points[members[0]]), c);
        double ul = std::sqrt(hullDot(u, u));
        u = {u.x / ul, u.y / ul, u.z / ul};
        D3 v = hullCross(pl.n, u);
        auto angle = [&](int i) {
            D3 w = sub(d3(points[i]), c);
            return std::atan2(hullDot(w, v), hullDot(w, u));
        };
        std::sort(members.begin(), members.end(), [&](int a, int b) { return angle(a) < angle(b); });
        unsigned char list[16];
        // 255 marks an unused slot, and indices are single bytes, so a shape can have at most 255
        // points.
        std::memset(list, 255, sizeof(list));
        for (size_t m = 0; m < members.size(); ++m) {
            list[m] = (unsigned char)members[m];
            // The modulo closes the ring from last to first. Ordering the pair makes the edge 3-7
            // of one face and 7-3 of its neighbour a single entry, so a box ends with 12 edges.
            int a = members[m], b = members[(m + 1) % members.size()];
            edgeSet.insert({std::min(a, b), std::max(a, b)});
        }
        mFaceBytes.insert(mFaceBytes.end(), list, list + 16);
    }
    for (const auto& e : edgeSet) {
        mEdges.push_back({{(unsigned char)e.first, (unsigned char)e.second}});
    }
    CVector centre(0, 0, 0);
    for (const CVector& p : mVertices) {
        centre += p;
    }
    centre *= 1.0f / float(n);
    mHull.constructorConvexHull();
    // The face bytes were appended in plane order, 16 at a time, so the cast views them as one row
    // per plane.
    mHull.setupConvexHull(centre, mVertices.data(), n, reinterpret_cast<unsigned char(*)[16]>(mFaceBytes.data()),
                          int(planes.size()), mEdges.data(), int(mEdges.size()));
}

HullShape::~HullShape() {
    mHull.destructorConvexHull();
}

// Vertices and centre must move by the same offset. Faces and edges are indices and stay valid,
// but plane offsets depend on position, hence the cleared planesValid.
void HullShape::translate(const CVector& d) {
    for (CVector& v : mVertices) {
        v += d;
    }
    mHull.centre += d;
    mHull.planesValid = 0;
}

std::vector<CVector> boxPoints(const CVector& centre, const CVector* axes, const float* half) {
    std::vector<CVector> out;
    for (int k = 0; k < 8; ++k) {
        CVector p = centre;
        for (int i = 0; i < 3; ++i) {
            // Bit i of k picks the side along axis i: k = 5 takes plus on axes 0 and 2 and minus
            // on axis 1. The half sizes are true lengths only for unit axes.
            p += axes[i] * ((k >> i) & 1 ? half[i] : -half[i]);
        }
        out.push_back(p);
    }
    return out;
}

// Gives 2n points, the bottom ring first, with the prism's axis along y and bottom measured from
// the centre's height.
std::vector<CVector> prismPoints(int n, float radius, float bottom, float height, const CVector& centre) {
    std::vector<CVector> out;
    for (int level = 0; level < 2; ++level) {
        for (int i = 0; i < n; ++i) {
            double a = 2.0 * M_PI * i / n;
            out.push_back(centre +
                          CVector(float(radius * std::cos(a)), bottom + level * height, float(radius * std::sin(a))));
        }
    }
    return out;
}

std::vector<CVector> spherePoints(std::mt19937& rng, int count, const CVector& centre, float radius) {
    std::normal_distribution<float> g(0.0f, 1.0f);
    std::vector<CVector> out;
    while (int(out.size()) < count) {
        // Three independent normal values favour no direction, so scaling to the radius spreads
        // points evenly over the sphere. Very short vectors are drawn again, since dividing by
        // their length is inaccurate.
        CVector d(g(rng), g(rng), g(rng));
        float l = d.length();
        if (l < 1e-3f) {
            continue;
        }
        out.push_back(centre + d * (radius / l));
    }
    return out;
}

void randomAxes(std::mt19937& rng, CVector* axes) {
    std::normal_distribution<float> g(0.0f, 1.0f);
    CVector a, b;
    do {
        a = CVector(g(rng), g(rng), g(rng));
        // A pair is redrawn when the sine of its angle is below 0.1, about 6 degrees, because the
        // cross product would then be a poor third axis.
        b = CVector(g(rng), g(rng), g(rng));
    } while (a.crossProduct(b).lengthSq() < 1e-2f * a.lengthSq() * b.lengthSq());
    a *= 1.0f / a.length();
    CVector c = a.crossProduct(b);
    c *= 1.0f / c.length();
    axes[0] = a;
    // c and a are perpendicular unit vectors, so this needs no scaling, and the three axes form a
    // right-handed set.
    axes[1] = c.crossProduct(a);
    axes[2] = c;
}

PointMesh::PointMesh(const std::vector<CVector>& points) {
    mMesh.constructor();
    int tris = int((points.size() + 2) / 3);
    mMesh.resize(tris, false);
    mMesh.mode = 0;
    for (int t = 0; t < tris; ++t) {
        for (int k = 0; k < 3; ++k) {
            // The triangle count is rounded up and spare corners repeat the last point: 7 points
            // make 3 triangles, the third holding point 6 three times. An empty list makes no
            // triangles.
            size_t i = std::min(points.size() - 1, size_t(3 * t + k));
            mMesh.faces[t].vertex(k) = points[i];
        }
        mMesh.faces[t].computeEdges();
        mMesh.faces[t].flags = kTriAllFlags;
    }
}

PointMesh::~PointMesh() {
    mMesh.reset();
}

// Projects both sets on candidate axes and returns the smallest overlap, which is negative when
// some axis separates them. Taking all triples and all pairs of differences covers every face
// normal and edge pair without knowing the hulls, at a steep cost: two sets of 8 points give 896
// axes.
double refHullPenetration(const std::vector<CVector>& a, const std::vector<CVector>& b) {
    std::vector<D3> axes;
    for (const std::vector<CVector>* s : {&a, &b}) {
        const std::vector<CVector>& p = *s;
        for (size_t i = 0; i < p.size(); ++i) {
            for (size_t j = i + 1; j < p.size(); ++j) {
                for (size_t k = j + 1; k < p.size(); ++k) {
                    axes.push_back(hullCross(sub(d3(p[j]), d3(p[i])), sub(d3(p[k]), d3(p[i]))));
                }
            }
        }
    }
    std::vector<D3> da, db;
    for (size_t i = 0; i < a.size(); ++i) {
        for (size_t j = i + 1; j < a.size(); ++j) {
            da.push_back(sub(d3(a[j]), d3(a[i])));
        }
    }
    for (size_t i = 0; i < b.size(); ++i) {
        for (size_t j = i + 1; j < b.size(); ++j) {
            db.push_back(sub(d3(b[j]), d3(b[i])));
        }
    }
    for (const D3& x : da) {
        for (const D3& y : db) {
            axes.push_back(hullCross(x, y));
        }
    }
    double best = 1e300;
    for (D3 ax : axes) {
        double l = std::sqrt(hullDot(ax, ax));
        // Parallel differences and collinear triples give no direction. If no axis remains, as for
        // two single points, the result stays 1e300.
        if (l < 1e-9) {
            continue;
        }
        ax = {ax.x / l, ax.y / l, ax.z / l};
        double minA = 1e300, maxA = -1e300, minB = 1e300, maxB = -1e300;
        for (const CVector& p : a) {
            double s = hullDot(ax, d3(p));
            minA = std::min(minA, s);
            maxA = std::max(maxA, s);
        }
        for (const CVector& p : b) {
            double s = hullDot(ax, d3(p));
            minB = std::min(minB, s);
            maxB = std::max(maxB, s);
        }
        // An axis may point either way, so both push directions count: [0, 2] against [1.5, 4]
        // gives 0.5 and 4, and 0.5 is kept.
        best = std::min(best, std::min(maxA - minB, maxB - minA));
    }
    return best;
}
