// The cylinder-box contact generator: a separating-direction search over the box's face
// normals, the cylinder axis, one radial direction and the directions that separate a box
// edge from a cap rim; the winning direction picks cap against box, box face against
// cylinder, cylinder side against box, or one contact at the rim point.
#include "engine/physics/cylinder_box.h"

#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/closest_point.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/collision_util.h"
#include "engine/physics/float3.h"
#include "engine/physics/primitive_cylinder.h"

#include <cmath>
#include <initializer_list>

using namespace cylinder_util;

// Collides a cylinder with a box by looking for the direction of least overlap. CollideCylBox
// gathers both poses, axes and half sizes in an SLocalContact_CylBox, returns 0 at the first
// direction that shows a gap, and otherwise leaves in c.n the best direction, pointing from
// cylinder to box. The generator chosen by the winning kind reads c.n and the contained flags; the
// cap generator also needs capOffset, which is set just before its call. Contacts go out through
// addContact, which moves the shared output pointer on and counts.
ProfileTag profileTag_p_CollideCylBox("p_CollideCylBox");

namespace {

// The edge and box-face generators test this limit before adding; the radial one makes at most two
// contacts.
constexpr int kCylBoxMaxContacts = 12;

// Each component is read before it is written, so out may be the same array as a or b.
void cylBoxMadd(const float* a, float s, const float* b, float* out) {
    for (int k = 0; k < 3; ++k) {
        out[k] = a[k] + s * b[k];
    }
}

void setv(float* out, const float* a) {
    out[0] = a[0];
    out[1] = a[1];
    out[2] = a[2];
}

// The part of v across the unit axis a, normalised; false (out untouched) when it is shorter
// than minLength.
bool acrossNormalised(const float* v, const float* a, float minLength, float* out) {
    float t[3];
    cylBoxMadd(v, -dot3(v, a), a, t);
    const float l = std::sqrt(dot3(t, t));
    // The negated comparison also rejects a NaN length, and the second test protects the division
    // when minLength is 0.
    if (!(l >= minLength) || l <= 0.0f) {
        return false;
    }
    for (int k = 0; k < 3; ++k) {
        out[k] = t[k] / l;
    }
    return true;
}

float capDepth(const SLocalContact_CylBox& c, const float* P) {
    // Positive on the cylinder's side of the cap plane: with capOffset 2, a point at 1.7 along n
    // is 0.3 deep.
    return c.capOffset - dot3(P, c.n);
}

float axisDistance2(const SLocalContact_CylBox& c, const float* P) {
    float d[3];
    sub3(P, c.cylinder.position, d);
    // c0 and c2 span the cross-section, so the part along the cylinder's axis drops out. The
    // result stays squared for comparison with radiusSquared.
    const float x = dot3(d, c.c0), z = dot3(d, c.c2);
    return x * x + z * z;
}

bool insideCap(const SLocalContact_CylBox& c, const float* P) {
    return capDepth(c, P) > kEps && axisDistance2(c, P) < c.cylinder.radiusSquared;
}

void addContact(const SLocalContact_CylBox& c, ContactGeom*& next, int& count, const float* P, float depth) {
    // c.n points from the cylinder to the box, and the reported normal is the reverse, pushing the
    // cylinder out.
    const float normal[3] = {-c.n[0], -c.n[1], -c.n[2]};
    write(next, P, normal, depth, false);
    // The stride is in bytes, so each ContactGeom may sit inside a larger record.
    next = reinterpret_cast<ContactGeom*>(reinterpret_cast<char*>(next) + c.stride);
    ++count;
}

// Inside distances of x to the low and high slab planes of box axis m.
void slabDistances(const SLocalContact_CylBox& c, int m, const float* x, float* lo, float* hi) {
    float d[3];
    sub3(x, c.boxPosition, d);
    // With half side 1 and s = 1.2 the distances are 2.2 and -0.2: a negative value means x lies
    // beyond that plane.
    const float s = dot3(d, c.b[m]);
    *lo = c.halfSides[m] + s;
    *hi = c.halfSides[m] - s;
}

// Moves x along the line toward C until it lies inside both slab planes of m; false when it
// cannot (C outside the same plane, or no usable crossing).
bool pullTowardAxis(const SLocalContact_CylBox& c, int m, float* x, const float* C) {
    for (int side = 0; side < 2; ++side) {
        float xl, xh, cl, ch;
        // Measured afresh for each plane, because the pull for the low plane may have moved x.
        slabDistances(c, m, x, &xl, &xh);
        slabDistances(c, m, C, &cl, &ch);
        const float dx = side == 0 ? xl : xh;
        const float dc = side == 0 ? cl : ch;
        if (dx >= 0.0f) {
            continue;
        }
        if (dc < 0.0f || std::fabs(dx - dc) <= kEps) {
            return false;
        }
        // Lands x on the plane: dx = -0.5 and dc = 1.5 give t = 0.25, a quarter of the way to C.
        const float t = dx / (dx - dc);
        for (int k = 0; k < 3; ++k) {
            x[k] += (C[k] - x[k]) * t;
        }
    }
    return true;
}

// Pulls x toward C through every side axis (j, k) whose contained flag is clear.
bool pullTowardCap(const SLocalContact_CylBox& c, int axis, float* x, const float* C) {
    for (int s = 1; s <= 2; ++s) {
        const int m = (axis + s) % 3;
        // A contained axis needs no pull, as the whole cylinder lies between its planes. On
        // failure x may already have moved, so callers must drop it.
        if (!c.contained[m] && !pullTowardAxis(c, m, x, C)) {
            return false;
        }
    }
    return true;
}

// Clips the segment s→e to the slab planes of box axis m, low plane first; false when it lies
// wholly outside one of them.
bool clipToSlab(const SLocalContact_CylBox& c, int m, float* s, float* e) {
    for (int side = 0; side < 2; ++side) {
        float sl, sh, el, eh;
        slabDistances(c, m, s, &sl, &sh);
        slabDistances(c, m, e, &el, &eh);
        const float ds = side == 0 ? sl : sh;
        const float de = side == 0 ? el : eh;
        if (!(ds > 0.0f) && !(de > 0.0f)) {
            return false;
        }
        // Both ends are about equally far from the plane, so there is no usable crossing and the
        // division below would blow up.
        if (std::fabs(ds - de) <= kEps) {
            continue;
        }
        // ds = 1 and de = -1 give t = 0.5, and e moves to the midpoint. With both ends inside, P
        // lies off the segment and is not used.
        const float t = ds / (ds - de);
        float P[3];
        for (int k = 0; k < 3; ++k) {
            P[k] = s[k] + t * (e[k] - s[k]);
        }
        if (ds < 0.0f) {
            setv(s, P);
        } else if (de < 0.0f) {
            setv(e, P);
        }
    }
    return true;
}

} // namespace

// Writes the part of start→end, as parameters t[0] <= t[1], that lies behind the plane and inside
// the radius; a null planeNormal leaves out the plane. The cylinder's length is not considered,
// and t is untouched when the result is false.
bool clipSegToCylinder(float* t, const float* start, const float* end, const SLocalContact_BaseCylinder& cylinder,
                       const float* planeNormal, float planeOffset) {
    float tmin = 0.0f, tmax = 1.0f;
    if (planeNormal) {
        const float ss = dot3(planeNormal, start) - planeOffset;
        const float se = dot3(planeNormal, end) - planeOffset;
        if (ss >= 0.0f && se >= 0.0f) {
            return false;
        }
        // ss = -1 and se = 3 give cross = 0.25, so the interval is 0 to 0.25. With both ends
        // behind the plane the quotient may be infinite, but then neither line below picks it.
        const float cross = -ss / (se - ss);
        tmin = ss <= 0.0f ? 0.0f : cross;
        tmax = se <= 0.0f ? 1.0f : cross;
    }
    float c0[3], c2[3], rs[3], dir[3];
    column(cylinder.rotation, 0, c0);
    column(cylinder.rotation, 2, c2);
    sub3(start, cylinder.position, rs);
    sub3(end, start, dir);
    const float x = dot3(rs, c0), z = dot3(rs, c2);
    const float dx = dot3(dir, c0), dz = dot3(dir, c2);
    const float r2 = cylinder.radiusSquared;
    const float ex = x + dx, ez = z + dz;
    const float startR2 = x * x + z * z;
    // A circle is convex, so two ends inside it mean the whole segment is inside and the plane
    // alone limits it.
    if (startR2 <= r2 && ex * ex + ez * ez <= r2) {
        t[0] = std::fmax(0.0f, tmin);
        t[1] = std::fmin(1.0f, tmax);
        return true;
    }
    const float D = dx * dx + dz * dz;
    // The segment runs almost along the axis with an end outside the radius, so no crossing can be
    // computed.
    if (D <= kEps) {
        return false;
    }
    const float beta = -(x * dx + z * dz);
    // The start is outside and the segment does not approach the axis.
    if (startR2 > r2 && beta <= 0.0f) {
        return false;
    }
    // Quadratic for the crossings with the circle: x = -2, z = 0, dx = 4, dz = 0 and radius 1 give
    // D = 16, beta = 8 and disc = 16, so t0 = 0.25 and t1 = 0.75.
    const float disc = beta * beta - (startR2 - r2) * D;
    if (disc < 0.0f) {
        return false;
    }
    const float root = std::sqrt(disc);
    float t0 = (beta - root) / D, t1 = (beta + root) / D;
    if ((t0 > 1.0f && t1 > 1.0f) || (t0 < 0.0f && t1 < 0.0f)) {
        return false;
    }
    // Crossings that both lie on the far side of the plane collapse to one value on the plane
    // itself, where contactGenerateBoxEdge finds no depth and adds nothing.
    t0 = std::fmin(std::fmax(t0, tmin), tmax);
    t1 = std::fmin(std::fmax(t1, tmin), tmax);
    t[0] = std::fmin(t0, t1);
    t[1] = std::fmax(t0, t1);
    return true;
}

// Adds the contacts of one box edge against the cap and overwrites start and end with the clipped
// segment. In c.edgeFlags, bit 1 stands for the start and bit 2 for the end: on entry a set bit
// means that corner already has its contact, on return it says the corner was reached uncut.
void contactGenerateBoxEdge(float* start, float* end, SLocalContact_CylBox& c, ContactGeom*& next, int& count) {
    // Kept apart because c.edgeFlags changes below, while the choice of contacts must follow the
    // flags as passed in.
    const int entry = c.edgeFlags;
    // With both corners inside there is nothing to clip, and the start has its contact already.
    if ((entry & 1) && insideCap(c, end)) {
        if (count < kCylBoxMaxContacts) {
            addContact(c, next, count, end, capDepth(c, end));
        }
        c.edgeFlags |= 2;
        return;
    }
    float t[2];
    if (!clipSegToCylinder(t, start, end, c.cylinder, c.n, c.capOffset)) {
        return;
    }
    float d[3], s[3], e[3];
    sub3(end, start, d);
    cylBoxMadd(start, t[0], d, s);
    cylBoxMadd(start, t[1], d, e);
    setv(start, s);
    setv(end, e);
    if (std::fabs(t[0]) < kEps) {
        c.edgeFlags |= 1;
    }
    if (std::fabs(t[1] - 1.0f) < kEps) {
        c.edgeFlags |= 2;
    }
    if (!(entry & 1) && count < kCylBoxMaxContacts) {
        const float depth = capDepth(c, start);
        if (depth > kEps) {
            addContact(c, next, count, start, depth);
        }
    }
    // A segment shrunk to a point gives one contact, not two at the same place.
    if (!(entry & 2) && std::fabs(t[0] - t[1]) > kEps && count < kCylBoxMaxContacts) {
        const float depth = capDepth(c, end);
        if (depth > kEps) {
            addContact(c, next, count, end, depth);
        }
    }
}

void contactGenerate_CylBox_CylAxis(SLocalContact_CylBox& c, ContactGeom*& next, int& count) {
    float s[3][3];
    float align[3];
    for (int i = 0; i < 3; ++i) {
        const float nb = dot3(c.n, c.b[i]);
        // The sign makes every half-side vector point against n, back toward the cylinder, so the
        // sum of all three leads to the corner deepest behind the cap plane.
        const float k = nb >= 0.0f ? -c.halfSides[i] : c.halfSides[i];
        for (int j = 0; j < 3; ++j) {
            s[i][j] = k * c.b[i][j];
        }
        align[i] = std::fabs(nb);
    }
    // U the least aligned with n, W the most, V the middle.
    int order[3] = {0, 1, 2};
    // Sorts the three axis indices by rising alignment with n.
    for (int i = 0; i < 3; ++i) {
        for (int j = i + 1; j < 3; ++j) {
            if (align[order[j]] < align[order[i]]) {
                const int t = order[i];
                order[i] = order[j];
                order[j] = t;
            }
        }
    }
    const float* U = s[order[0]];
    const float* V = s[order[1]];
    const float* W = s[order[2]];
    float Pa[3], Pb[3], Pc[3], Pd[3];
    for (int k = 0; k < 3; ++k) {
        // Centre of the box face that looks most directly at the cap. Pa is its deepest corner, Pb
        // and Pc are the neighbours of Pa, and Pd lies opposite.
        const float base = c.boxPosition[k] + W[k];
        Pa[k] = base + U[k] + V[k];
        Pb[k] = base - U[k] + V[k];
        Pc[k] = base + U[k] - V[k];
        Pd[k] = base - U[k] - V[k];
    }
    auto edge = [&](const float* from, const float* to, int flags) {
        // Works on copies, since contactGenerateBoxEdge overwrites its ends and each corner
        // belongs to two edges.
        float a[3], b[3];
        setv(a, from);
        setv(b, to);
        c.edgeFlags = flags;
        contactGenerateBoxEdge(a, b, c, next, count);
        return c.edgeFlags;
    };
    const bool aIn = insideCap(c, Pa);
    if (aIn) {
        addContact(c, next, count, Pa, capDepth(c, Pa));
    }
    const int f1 = edge(Pa, Pb, aIn ? 1 : 0);
    const bool bIn = (f1 & 2) != 0;
    // Pa counts as done if it was inside or if the first edge began there uncut; without this the
    // shared corner would be reported twice.
    const int f2 = edge(Pa, Pc, (aIn || (f1 & 1)) ? 1 : 0);
    const bool cIn = (f2 & 2) != 0;
    const bool dIn = insideCap(c, Pd);
    // No limit test is needed, as at most four contacts can come before this one.
    if (dIn) {
        addContact(c, next, count, Pd, capDepth(c, Pd));
    }
    // An edge whose two corners are inside lies wholly inside and has nothing to add.
    if (!(bIn && dIn)) {
        edge(Pd, Pb, (dIn ? 1 : 0) | (bIn ? 2 : 0));
    }
    if (!(cIn && dIn)) {
        edge(Pd, Pc, (dIn ? 1 : 0) | (cIn ? 2 : 0));
    }
}

// Contacts for a box face whose normal is c.n. Depending on the cylinder's tilt they come from the
// cap that faces the box or from the cylinder's side; the return value is the updated count.
int contactGenerate_CylBox_BoxAxis(SLocalContact_CylBox& c, int axis, ContactGeom*& next, int& count) {
    const float* a = c.a;
    const float* p1 = c.cylinder.position;
    const float r = c.cylinder.radius;
    const float h = c.cylinder.halfLength;
    // Offset along n of the box face nearest the cylinder, so depthOf is positive for points that
    // have passed into the box.
    const float faceOffset = dot3(c.n, c.boxPosition) - c.halfSides[axis];
    auto depthOf = [&](const float* Q) { return dot3(c.n, Q) - faceOffset; };
    float u[3], v[3];
    auto frameFrom = [&](const float* dir) {
        // u becomes the radial direction closest to dir and v the one at right angles to it. If
        // dir runs almost along the axis there is no such direction, and the cylinder's own cross
        // axes serve instead.
        if (acrossNormalised(dir, a, std::sqrt(kEps), u)) {
            cross3(u, a, v);
        } else {
            setv(u, c.c0);
            setv(v, c.c2);
        }
    };
    frameFrom(c.n);
    const int j = (axis + 1) % 3, k = (axis + 2) % 3;
    const float na = dot3(c.n, a);
    // The limit is the cosine of 45 degrees: an axis closer to the face normal than that brings a
    // cap to the face, otherwise the side lies on it.
    if (std::fabs(na) > 0.70710677f) {
        cylBoxMadd(p1, na > 0.0f ? h : -h, a, c.capCentre);
        const float* C = c.capCentre;
        float R0[3], R[3];
        // R0 is the rim point reaching furthest along n. It is kept unchanged for the slab tests
        // below, while R is pulled inward until it lies over the face.
        cylBoxMadd(C, r, u, R0);
        setv(R, R0);
        bool retry = !pullTowardCap(c, axis, R, C);
        // Collects the inward directions of the side planes that produced contacts, as the seed
        // for a second rim point.
        float S[3] = {0.0f, 0.0f, 0.0f};
        const int sideAxes[2] = {j, k};
        for (int s = 0; s < 2; ++s) {
            const int m = sideAxes[s], o = sideAxes[1 - s];
            if (c.contained[m]) {
                continue;
            }
            float L[3];
            // L is the direction of the line where the cap plane meets a side plane of axis m.
            cross3(a, c.b[m], L);
            const float ll = std::sqrt(dot3(L, L));
            const float ab = dot3(a, c.b[m]);
            // Squared sine of the angle between the axis and b[m]; it vanishes when cap and side
            // plane are parallel and share no single line.
            const float den = 1.0f - ab * ab;
            if (ll <= 0.0f) {
                continue;
            }
            for (float& x : L) {
                x /= ll;
            }
            const float Lo = dot3(L, c.b[o]);
            if (std::fabs(Lo) < kEps || std::fabs(den) < kEps) {
                continue;
            }
            const float ca = dot3(C, a);
            const float centre = dot3(c.boxPosition, c.b[m]);
            for (int plane = 0; plane < 2; ++plane) {
                const float sigma = plane == 0 ? centre - c.halfSides[m] : centre + c.halfSides[m];
                // alpha and beta place X0 on both planes at once, so that X0·a = ca and X0·b[m] =
                // sigma. When the axes are perpendicular they are simply ca and sigma.
                const float alpha = (ca - ab * sigma) / den;
                const float beta = (sigma - ab * ca) / den;
                float X0[3];
                for (int q = 0; q < 3; ++q) {
                    X0[q] = alpha * a[q] + beta * c.b[m][q];
                }
                float t[2];
                // Anything but two crossings means that the line cuts no chord from the cap.
                if (ClipLineCircle(X0, L, C, r, t) != 2) {
                    continue;
                }
                float rel[3];
                sub3(X0, c.boxPosition, rel);
                const float x0 = dot3(rel, c.b[o]);
                // Range of the line between the planes of the other side axis; a negative Lo
                // reverses the two, hence the swap.
                float lo = (-c.halfSides[o] - x0) / Lo, hi = (c.halfSides[o] - x0) / Lo;
                if (lo > hi) {
                    const float tmp = lo;
                    lo = hi;
                    hi = tmp;
                }
                const float t0 = std::fmin(t[0], t[1]), t1 = std::fmax(t[0], t[1]);
                // A chord wholly beside the other slab touches no part of the face.
                if (t1 < lo || t0 > hi) {
                    continue;
                }
                // The overlap of chord and face: a chord from 0.2 to 1.5 on a face from -1 to 1
                // leaves 0.2 to 1.
                const float e0 = std::fmax(t0, lo), e1 = std::fmin(t1, hi);
                bool made = false;
                float P[3];
                cylBoxMadd(X0, e0, L, P);
                float dP = depthOf(P);
                if (dP > 0.0f && count < kCylBoxMaxContacts) {
                    addContact(c, next, count, P, dP);
                    made = true;
                }
                if (std::fabs(e1 - e0) >= kEps) {
                    cylBoxMadd(X0, e1, L, P);
                    dP = depthOf(P);
                    if (dP > 0.0f && count < kCylBoxMaxContacts) {
                        addContact(c, next, count, P, dP);
                        made = true;
                    }
                }
                if (made) {
                    // The low plane adds +b[m] and the high plane -b[m], so S points back over the
                    // face; hits on both planes of an axis cancel out.
                    cylBoxMadd(S, plane == 0 ? 1.0f : -1.0f, c.b[m], S);
                    float lo2, hi2;
                    slabDistances(c, m, R0, &lo2, &hi2);
                    // The deepest rim point hangs over the side where the face ends, so the pulled
                    // point R is given up for one chosen from S.
                    if (lo2 < 0.0f || hi2 < 0.0f) {
                        retry = true;
                    }
                }
            }
        }
        if (!retry) {
            const float d = depthOf(R);
            if (d > 0.0f && count < kCylBoxMaxContacts) {
                addContact(c, next, count, R, d);
            }
        } else if (count > 0 && dot3(S, S) > 1.1920929e-05f) {
            // Replaces u and v as well, so the two extra rim points further down are spread around
            // the new direction.
            frameFrom(S);
            cylBoxMadd(C, r, u, R);
            if (pullTowardCap(c, axis, R, C)) {
                const float d = depthOf(R);
                if (d > 0.0f && count < kCylBoxMaxContacts) {
                    addContact(c, next, count, R, d);
                }
            }
        }
        // Two contacts cannot hold a cap steady, so rim points at 120 degrees either side of u are
        // tried: -0.5 and ±0.866 are the cosine and sine of that angle.
        if (count <= 2) {
            for (int side = 0; side < 2; ++side) {
                float P[3];
                const float sv = side == 0 ? 0.8660254f : -0.8660254f;
                for (int q = 0; q < 3; ++q) {
                    P[q] = C[q] - 0.5f * r * u[q] + sv * r * v[q];
                }
                if (pullTowardCap(c, axis, P, C)) {
                    const float d = depthOf(P);
                    if (d > 0.0f && count < kCylBoxMaxContacts) {
                        addContact(c, next, count, P, d);
                    }
                }
            }
        }
        return count;
    }
    // The cylinder lies on the face: its lowest line, projected onto the face and clipped.
    const float lambda = dot3(u, c.n);
    // The axis leans at least 45 degrees away from n here, so lambda is about 0.707 or more and
    // can be divided by.
    float A[3], B[3];
    cylBoxMadd(p1, h, a, A);
    cylBoxMadd(p1, -h, a, B);
    const float dA = depthOf(A), dB = depthOf(B);
    float Ap[3], Bp[3];
    // Slides the axis end along u until its depth is zero, which puts it on the plane of the face.
    cylBoxMadd(A, -dA / lambda, u, Ap);
    cylBoxMadd(B, -dB / lambda, u, Bp);
    for (int m : {j, k}) {
        if (!c.contained[m] && !clipToSlab(c, m, Ap, Bp)) {
            return count;
        }
    }
    const float* ends[2] = {Ap, Bp};
    const float deltas[2] = {dA, dB};
    for (int e = 0; e < 2; ++e) {
        float rel[3];
        sub3(ends[e], p1, rel);
        const float along = std::fabs(dot3(rel, u));
        // Distance along u from the face to the cylinder's lowest line. With radius 1 and the axis
        // 0.8 in front of the face it is 0.2; with the axis already past the face the two lengths
        // add up.
        const float mu = deltas[e] >= 0.0f ? r + along : r - along;
        if (mu > 0.0f && count < kCylBoxMaxContacts) {
            float P[3];
            cylBoxMadd(ends[e], mu, u, P);
            // mu is measured along u, and lambda turns it into depth along n.
            addContact(c, next, count, P, lambda * mu);
        }
    }
    return count;
}

// Contacts for the cylinder's side: the surface line lying furthest along n is cut to the box, and
// its ends become the contacts. Returns 0 if no part of that line is inside the box.
int contactGenerate_CylBox_Radial(SLocalContact_CylBox& c, ContactGeom*& next) {
    const float nx = dot3(c.n, c.c0), nz = dot3(c.n, c.c2);
    const float len = std::sqrt(nx * nx + nz * nz);
    // n runs along the axis, so no side line can be singled out and the division by len would
    // fail.
    if (len <= kEps) {
        return 0;
    }
    const float r = c.cylinder.radius, h = c.cylinder.halfLength;
    float mid[3], S[3], E[3];
    for (int k = 0; k < 3; ++k) {
        mid[k] = c.cylinder.position[k] + r * (nx * c.c0[k] + nz * c.c2[k]) / len;
    }
    cylBoxMadd(mid, -h, c.a, S);
    cylBoxMadd(mid, h, c.a, E);
    for (int m = 0; m < 3; ++m) {
        if (!clipToSlab(c, m, S, E)) {
            return 0;
        }
    }
    // Lowers the box centre's offset by the box's half extent along n, which gives the box's
    // nearest point along n as the zero of depth.
    float beta = dot3(c.n, c.boxPosition);
    for (int m = 0; m < 3; ++m) {
        beta -= std::fabs(c.halfSides[m] * dot3(c.n, c.b[m]));
    }
    int count = 0;
    for (const float* P : {static_cast<const float*>(E), static_cast<const float*>(S)}) {
        const float d = dot3(P, c.n) - beta;
        if (d > 0.0f) {
            addContact(c, next, count, P, d);
        }
    }
    return count;
}

// Returns the number of contacts written. The unnamed argument is not read, so contacts needs room
// for kCylBoxMaxContacts records spaced stride bytes apart.
int CollideCylBox(dxGeom* cylinder, dxGeom* box, int, ContactGeom* contacts, int stride) {
    ProfileScope profile(profileTag_p_CollideCylBox);
    const dxCylinder* cyl = static_cast<const dxCylinder*>(cylinder);
    SLocalContact_CylBox c{};
    c.stride = stride;
    c.cylinderGeom = cylinder;
    c.boxGeom = box;
    c.cylinder.position = cylinder->mPos;
    c.cylinder.rotation = cylinder->mR;
    c.cylinder.halfLength = 0.5f * cyl->mLength;
    c.cylinder.radius = cyl->mRadius;
    c.cylinder.radiusSquared = cyl->mRadius * cyl->mRadius;
    c.boxPosition = box->mPos;
    c.boxRotation = box->mR;
    float sides[3];
    GeomBoxGetLengths(box, sides);
    for (int i = 0; i < 3; ++i) {
        c.halfSides[i] = 0.5f * sides[i];
        column(box->mR, i, c.b[i]);
    }
    column(cylinder->mR, 1, c.a);
    column(cylinder->mR, 0, c.c0);
    column(cylinder->mR, 2, c.c2);
    const float* p1 = cylinder->mPos;
    const float* p2 = box->mPos;
    const float r = c.cylinder.radius, h = c.cylinder.halfLength;
    const float* k = c.halfSides;
    const float* a = c.a;
    float d[3];
    sub3(p2, p1, d);
    float ab[3], db[3], e[3];
    for (int i = 0; i < 3; ++i) {
        ab[i] = dot3(a, c.b[i]);
        db[i] = dot3(d, c.b[i]);
    }
    for (int i = 0; i < 3; ++i) {
        const float aj = ab[(i + 1) % 3], ak = ab[(i + 2) % 3];
        // Half extent of the cylinder along box axis i: h if its axis runs along b[i], r if it is
        // perpendicular. The root is the sine of the angle, as the three dot products belong to a
        // unit vector.
        e[i] = r * std::sqrt(aj * aj + ak * ak) + h * std::fabs(ab[i]);
        // Set when the cylinder lies between both planes of this axis, so the generators can leave
        // out the clipping there.
        c.contained[i] = (db[i] + e[i] <= k[i]) && (e[i] <= k[i] + db[i]);
    }

    enum { kBoxAxis0 = 0, kCylAxis = 3, kRadial = 4, kEdgeRim = 5 };
    float best = -HUGE_VALF;
    int kind = -1;
    float rimPoint[3] = {0.0f, 0.0f, 0.0f};
    auto take = [&](float value, const float* dir, float sign, int which) {
        // Values are negative overlaps, so the largest is the shallowest: -0.1 beats -0.3. On a
        // tie the earlier direction stays.
        if (value > best) {
            best = value;
            kind = which;
            for (int q = 0; q < 3; ++q) {
                c.n[q] = sign * dir[q];
            }
        }
    };

    bool direct = false;
    for (int i = 0; i < 3 && !direct; ++i) {
        // Centre distance less both half extents: 2.5 - (1 + 1) = 0.5 is a gap and ends the
        // search, 1.8 gives an overlap of 0.2.
        const float s = std::fabs(db[i]) - (e[i] + k[i]);
        if (s > 0.0f) {
            return 0;
        }
        take(s, c.b[i], db[i] < 0.0f ? -1.0f : 1.0f, kBoxAxis0 + i);
        // With the cylinder inside the other two slabs it can meet just the faces of this axis, so
        // the remaining directions are skipped.
        direct = c.contained[(i + 1) % 3] && c.contained[(i + 2) % 3];
    }
    if (!direct) {
        const float da = dot3(d, a);
        const float s =
            std::fabs(da) - (h + k[0] * std::fabs(ab[0]) + k[1] * std::fabs(ab[1]) + k[2] * std::fabs(ab[2]));
        if (s > 0.0f) {
            return 0;
        }
        take(s, a, da < 0.0f ? -1.0f : 1.0f, kCylAxis);

        float top[3], bottom[3], segPoint[3], boxPoint[3], w[3];
        cylBoxMadd(p1, h, a, top);
        cylBoxMadd(p1, -h, a, bottom);
        ClosestLineBoxPoints(top, bottom, p2, box->mR, sides, segPoint, boxPoint);
        sub3(boxPoint, segPoint, w);
        // The axis touches or enters the box, so the closest points coincide and give no
        // direction; the line between the centres takes over.
        if (dot3(w, w) < kEps) {
            setv(w, d);
        }
        float wn[3];
        // Fails if w has no part across the axis; the radial test is then left out.
        if (acrossNormalised(w, a, 0.0f, wn)) {
            const float dw = dot3(d, wn);
            const float sr = std::fabs(dw) - (r + std::fabs(k[0] * dot3(wn, c.b[0])) +
                                              std::fabs(k[1] * dot3(wn, c.b[1])) + std::fabs(k[2] * dot3(wn, c.b[2])));
            if (sr > 0.0f) {
                return 0;
            }
            take(sr, wn, dw < 0.0f ? -1.0f : 1.0f, kRadial);
        }

        for (int i = 0; i < 3; ++i) {
            const float* ed = c.b[i];
            float cr[3];
            cross3(ed, a, cr);
            const float cc = dot3(cr, cr);
            // cc is the squared sine between edge and axis. Near 0 the two are parallel and their
            // cross product gives no direction; near 1 the cap seen along the edge shrinks to a
            // line and makes no usable ellipse.
            if (cc < 1e-4f || cc > 0.9999f) {
                continue;
            }
            const float sLen = std::sqrt(cc);
            float ch[3], f[3];
            for (int q = 0; q < 3; ++q) {
                ch[q] = cr[q] / sLen;
            }
            // ch and f span the plane across the edge, in which the whole edge is a single point.
            cross3(ch, ed, f);
            const int jj = (i + 1) % 3, kk = (i + 2) % 3;
            for (int corner = 0; corner < 4; ++corner) {
                // The two bits of corner choose the signs: corner 1 is +jj and -kk. Together with
                // i this visits all twelve edges.
                const float sj = (corner & 1) ? k[jj] : -k[jj];
                const float sk = (corner & 2) ? k[kk] : -k[kk];
                float E[3], q[3];
                for (int m = 0; m < 3; ++m) {
                    E[m] = p2[m] + sj * c.b[jj][m] + sk * c.b[kk][m];
                }
                sub3(p1, E, q);
                // Distance between the edge's line and the cylinder's axis line; beyond r the edge
                // misses the cylinder.
                const float cq = std::fabs(dot3(ch, q));
                if (cq > r) {
                    continue;
                }
                const float uq = dot3(f, q);
                float C[3], EC[3];
                // f leans along the cylinder's axis, so the sign of uq tells which cap is nearer
                // to the edge.
                cylBoxMadd(p1, uq >= 0.0f ? -h : h, a, C);
                sub3(E, C, EC);
                // Along its own direction the edge is too short to reach this cap, even with 0.01
                // to spare.
                if (std::fabs(dot3(EC, ed)) > 0.01f + std::fabs(r * sLen) + k[i]) {
                    continue;
                }
                // Seen along the edge, this tells how far the cap's centre has passed the edge; a
                // negative value means the edge still lies beyond the cap.
                const float g0 = h * sLen - std::fabs(uq);
                if (!((g0 <= 0.0f || g0 + sLen * (cq - r) <= 0.0f) &&
                      std::fabs(dot3(q, a)) <= 0.01f + h + std::fabs(dot3(ed, a)) * k[i])) {
                    continue;
                }
                float m2[3];
                cross3(a, ch, m2);
                const float mx = dot3(m2, ch), my = dot3(m2, f);
                const float ml = std::sqrt(mx * mx + my * my);
                if (ml <= 0.0f) {
                    continue;
                }
                // The cap disc seen along the edge: half axis r along ch and r * ml across it. An
                // edge at 60 degrees to the axis gives ml = 0.5, an ellipse half as high as it is
                // wide.
                SEllipse ell = {{0.0f, 0.0f}, {1.0f, 0.0f}, {mx / ml, my / ml}, r, r * ml};
                const float pt[2] = {dot3(EC, ch), dot3(EC, f)};
                int first = 0, last = 0;
                // Close to the cap's centre line, within 0.01, either variant of distPtEll could
                // be right, so both are tried; further away one is enough.
                if (g0 > 0.01f) {
                    first = last = 1;
                } else if (g0 >= -0.01f) {
                    last = 1;
                }
                for (int which = first; which <= last; ++which) {
                    float closest[2], nrm[2];
                    distPtEll(pt, ell, closest, nrm, which);
                    float g[3];
                    for (int m = 0; m < 3; ++m) {
                        // Brings the flat normal back into the world; it stays perpendicular to
                        // the edge.
                        g[m] = nrm[0] * ch[m] + nrm[1] * f[m];
                    }
                    float g0c = dot3(g, c.c0), g2c = dot3(g, c.c2);
                    const float gl = std::sqrt(g0c * g0c + g2c * g2c);
                    if (gl > 0.0f) {
                        g0c /= gl;
                        g2c /= gl;
                    }
                    float P[3];
                    for (int m = 0; m < 3; ++m) {
                        // Rim point of the cap on the side toward g, kept as the contact position
                        // in case this direction wins.
                        P[m] = C[m] + r * (g0c * c.c0[m] + g2c * c.c2[m]);
                    }
                    float B = 0.0f;
                    for (int m = 0; m < 3; ++m) {
                        B += std::fabs(k[m] * dot3(g, c.b[m]));
                    }
                    const float Y = extent(g, a, h, r);
                    // The box beyond the cylinder along g, then along -g.
                    const float values[2] = {(dot3(p2, g) - B) - (dot3(p1, g) + Y),
                                             (dot3(p1, g) - Y) - (dot3(p2, g) + B)};
                    for (int side = 0; side < 2; ++side) {
                        if (values[side] > 0.0f) {
                            return 0;
                        }
                        // An edge direction yields a single contact, so it must beat the best so
                        // far by more than 0.01; near ties stay with the earlier directions, which
                        // can give several contacts.
                        if (values[side] > best + 0.01f) {
                            best = values[side];
                            kind = kEdgeRim;
                            for (int m = 0; m < 3; ++m) {
                                c.n[m] = side == 0 ? g[m] : -g[m];
                            }
                            setv(rimPoint, P);
                        }
                    }
                }
            }
        }
    }

    ContactGeom* next = contacts;
    int count = 0;
    switch (kind) {
    case kCylAxis:
        // n is plus or minus the axis here, so this is the centre of the cap that faces the box.
        cylBoxMadd(p1, h, c.n, c.capCentre);
        c.capOffset = dot3(c.capCentre, c.n);
        contactGenerate_CylBox_CylAxis(c, next, count);
        return count;
    case kRadial:
        return contactGenerate_CylBox_Radial(c, next);
    case kEdgeRim:
        // best is zero or negative by now, so its negation is the depth: -0.05 becomes 0.05.
        addContact(c, next, count, rimPoint, -best);
        return count;
    default:
        // The kinds left are 0 to 2, which are the box axis numbers themselves.
        return contactGenerate_CylBox_BoxAxis(c, kind - kBoxAxis0, next, count);
    }
}
