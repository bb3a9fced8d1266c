// The capsule-box contact generator: a separating-axis test over the box's three face axes
// and the three axes square to both the capsule and a box axis; a closest-point normal when
// only the capsule's rounded skin reaches the box; then one contact at the capsule's deeper
// end, or two along it when it lies flat against the box.
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/closest_point.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/collision_util.h"
#include "engine/physics/float3.h"

#include <cmath>

ProfileTag profileTag_p_CollideCapsuleBox("p_CollideCapsuleBox");

namespace {

constexpr float kParallel = 0.000001f;    // squared cross axis below which the capsule runs along the box axis
constexpr float kCapsuleBoxSkin = 0.001f; // the axis segment this far outside: use the closest points
constexpr float kFlat = 0.2f;             // |axis·normal| below this: the capsule lies flat

void writeCapsuleContact(ContactGeom* c, const float* pos, const float* normal, float depth) {
    for (int i = 0; i < 3; ++i) {
        c->pos[i] = pos[i];
        c->normal[i] = normal[i];
    }
    c->depth = depth;
}

} // namespace

int CollideCapsuleBox(dxGeom* o1, dxGeom* o2, int, ContactGeom* contacts, int stride) {
    ProfileScope profile(profileTag_p_CollideCapsuleBox);
    const dxCapsule* cap = static_cast<dxCapsule*>(o1);
    const dxBox* box = static_cast<dxBox*>(o2);
    const float* c = o1->mPos;
    const float* b = o2->mPos;
    const float* R = o2->mR;
    const float a[3] = {o1->mR[2], o1->mR[6], o1->mR[10]};
    const float h = 0.5f * cap->mLength;
    const float r = cap->mRadius;
    const float H[3] = {0.5f * box->mSide[0], 0.5f * box->mSide[1], 0.5f * box->mSide[2]};
    float d[3], w[3], e[3];
    sub3(c, b, d);
    multiplyT3(R, d, w);
    multiplyT3(R, a, e);
    for (float& x : e) {
        x *= h;
    }

    // Box face axes, u_0 first, then u_2, then u_1; later ones only when strictly shallower.
    float best = 0.0f;
    int code = 0;
    const int faceOrder[3] = {0, 2, 1};
    for (int n = 0; n < 3; ++n) {
        const int k = faceOrder[n];
        const float depth = (r + H[k] + std::fabs(e[k])) - std::fabs(w[k]);
        if (depth < 0.0f) {
            return 0;
        }
        if (n == 0 || depth < best) {
            best = depth;
            code = w[k] > 0.0f ? k : k + 4;
        }
    }

    // Axes square to the capsule and to one box axis, in the box's frame.
    const float cross[3][3] = {{e[2], 0.0f, -e[0]}, {0.0f, -e[2], e[1]}, {-e[1], e[0], 0.0f}};
    float crossAxis[3] = {0.0f, 0.0f, 0.0f};
    for (const auto& axis : cross) {
        const float len2 = dot3(axis, axis);
        if (len2 <= kParallel) {
            continue;
        }
        const float inv = 1.0f / std::sqrt(len2);
        const float n[3] = {axis[0] * inv, axis[1] * inv, axis[2] * inv};
        const float proj = dot3(n, w);
        const float depth =
            r + std::fabs(n[0] * H[0]) + std::fabs(n[1] * H[1]) + std::fabs(n[2] * H[2]) - std::fabs(proj);
        if (depth < best) {
            if (depth < 0.0f) {
                return 0;
            }
            best = depth;
            code = proj > 0.0f ? 8 : 9;
            crossAxis[0] = n[0];
            crossAxis[1] = n[1];
            crossAxis[2] = n[2];
        }
    }

    float normal[3];
    auto axisNormal = [&]() {
        if (code >= 8) {
            multiply3(R, crossAxis, normal);
        } else {
            const int k = code & 3;
            normal[0] = R[k];
            normal[1] = R[4 + k];
            normal[2] = R[8 + k];
        }
        if (code >= 4 && code != 8) {
            normal[0] = -normal[0];
            normal[1] = -normal[1];
            normal[2] = -normal[2];
        }
    };
    if (best > r - kCapsuleBoxSkin) {
        axisNormal();
    } else {
        // Only the rounded skin can reach the box: the normal joins the closest points.
        float p0[3], p1[3], pl[3], pb[3];
        for (int i = 0; i < 3; ++i) {
            p0[i] = c[i] + h * a[i];
            p1[i] = c[i] - h * a[i];
        }
        ClosestLineBoxPoints(p0, p1, b, R, box->mSide, pl, pb);
        float diff[3];
        sub3(pl, pb, diff);
        const float dist = std::sqrt(dot3(diff, diff));
        best = r - dist;
        if (best < 0.0f) {
            return 0;
        }
        if (dist > 0.0f) {
            for (int i = 0; i < 3; ++i) {
                normal[i] = diff[i] / dist;
            }
        } else {
            axisNormal();
        }
    }

    const float ha[3] = {h * a[0], h * a[1], h * a[2]};
    const float along = dot3(normal, ha);
    if (std::fabs(dot3(a, normal)) < kFlat) {
        // Lying flat: the capsule's lowest line, clipped to the box, gives both ends.
        float q0[3], q1[3];
        for (int i = 0; i < 3; ++i) {
            q0[i] = c[i] - ha[i] - r * normal[i];
            q1[i] = c[i] + ha[i] - r * normal[i];
        }
        if (clipSegToBox(q0, q1, b, R, H)) {
            const float lowest = dot3(normal, c) - r - std::fabs(along);
            auto depthAt = [&](const float* q) {
                const float dep = best - (dot3(normal, q) - lowest);
                return dep > -kCapsuleBoxSkin && dep < 0.0f ? 0.0f : dep;
            };
            writeCapsuleContact(contacts, q0, normal, depthAt(q0));
            writeCapsuleContact(contactAt(contacts, 1, stride), q1, normal, depthAt(q1));
            return 2;
        }
    }
    const float s = along > 0.0f ? -1.0f : (along < 0.0f ? 1.0f : 0.0f);
    float pos[3];
    for (int i = 0; i < 3; ++i) {
        pos[i] = c[i] + s * ha[i] - r * normal[i];
    }
    writeCapsuleContact(contacts, pos, normal, best);
    return 1;
}
