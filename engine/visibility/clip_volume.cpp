// Clip volumes (see clip_volume.h).
#include "engine/visibility/clip_volume.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/visibility/convex_polyhedron.h"

#include <cfloat>
#include <cmath>

namespace {
// Builds a slab list from a box or a polyhedron, then tests boxes and spheres against it one slab
// at a time. Both setups fall back to setEmpty for input without volume, so the tests need no
// separate empty flag. A test rejects as soon as one slab separates the shape, so a rejection is
// certain, while a shape just past a corner of the region may still pass. With no slabs nothing is
// rejected.
ProfileTag tagClipSetup("CClipVolume_setup");
ProfileTag tagClassifyBox("CClipVolume_classifyBox");
ProfileTag tagTrivialReject("CClipVolume_trivialRejectOrientedBox");
} // namespace

// The bounds are crossed on purpose: ordinary projections lie below the lower bound, so the tests
// reject through their usual comparisons.
void CClipVolume::setEmpty() {
    numSlabs = 1;
    slabs[0].direction = CVector(1.0f, 0.0f, 0.0f);
    slabs[0].lower = FLT_MAX;
    slabs[0].upper = FLT_MIN;
}

void CClipVolume::setToBox(const CBoundingBox3D& box) {
    // Only an inverted axis counts as empty; a flat box with min equal to max keeps its three
    // slabs.
    if (box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z) {
        setEmpty();
        return;
    }
    numSlabs = 3;
    slabs[0] = {CVector(1.0f, 0.0f, 0.0f), box.min.x, box.max.x};
    slabs[1] = {CVector(0.0f, 1.0f, 0.0f), box.min.y, box.max.y};
    slabs[2] = {CVector(0.0f, 0.0f, 1.0f), box.min.z, box.max.z};
}

bool CClipVolume::setupFromFaces(int faceCount, const CVector* normals, int vertexCount, const CVector* vertices) {
    ProfileScope scope(tagClipSetup);
    if (faceCount <= 0) {
        setEmpty();
        return false;
    }
    SSlab candidates[kMaxCandidates];
    int count = 0;
    for (int f = 0; f < faceCount; ++f) {
        const CVector& n = normals[f];
        bool shared = false;
        for (int c = 0; c < count && !shared; ++c) {
            // The absolute value matches opposite normals, and 0.98 also merges directions within
            // about 11 degrees. Leaving a slab out can only enlarge the region.
            shared = std::fabs(n * candidates[c].direction) > 0.98f;
        }
        if (shared) {
            continue; // a face and its opposite share one slab
        }
        if (count == kMaxCandidates) {
            debugPrintf("**WARNING** Clip volume has too many faces.\n");
            break;
        }
        float lo = 1e30f, hi = -1e30f;
        for (int v = 0; v < vertexCount; ++v) {
            const float d = vertices[v] * n;
            lo = d < lo ? d : lo;
            hi = d > hi ? d : hi;
        }
        // Catches a flat polyhedron, and also an empty vertex list, where lo stays 1e30 and hi
        // -1e30.
        if (lo >= hi) {
            setEmpty();
            return false;
        }
        candidates[count++] = {n, lo, hi};
    }
    // The thinnest slab first, then the thin ones most across those chosen already.
    int best = 0;
    // At least one candidate exists here, since the first face is either stored or ends the call.
    for (int c = 1; c < count; ++c) {
        if (candidates[c].upper - candidates[c].lower < candidates[best].upper - candidates[best].lower) {
            best = c;
        }
    }
    numSlabs = 0;
    slabs[numSlabs++] = candidates[best];
    // The last candidate fills the gap, so the unchosen ones stay packed in front of count.
    candidates[best] = candidates[--count];
    while (count > 0 && numSlabs < kMaxSlabs) {
        float bestScore = 0.0f;
        best = -1;
        for (int c = 0; c < count; ++c) {
            float sum = 2.0f;
            for (int s = 0; s < numSlabs; ++s) {
                const float d = slabs[s].direction * candidates[c].direction;
                sum += d * d;
            }
            // The lowest score wins. With one slab chosen, a perpendicular candidate 100 thick
            // scores 2 * 150 = 300, while one 50 thick with d = 0.9 scores 2.81 * 100 = 281 and
            // goes first. Dividing by numSlabs does not change the order within a round.
            const float score = sum / float(numSlabs) * (50.0f + candidates[c].upper - candidates[c].lower);
            if (best < 0 || score < bestScore) {
                best = c;
                bestScore = score;
            }
        }
        slabs[numSlabs++] = candidates[best];
        candidates[best] = candidates[--count];
    }
    return true;
}

int CClipVolume::classifyBox(const CBoundingBox3D& box) const {
    ProfileScope scope(tagClassifyBox);
    int result = 1;
    for (int s = 0; s < numSlabs; ++s) {
        const CVector& n = slabs[s].direction;
        float smallest = 0.0f, largest = 0.0f;
        const float mins[3] = {box.min.x, box.min.y, box.min.z};
        const float maxs[3] = {box.max.x, box.max.y, box.max.z};
        const float ns[3] = {n.x, n.y, n.z};
        for (int k = 0; k < 3; ++k) {
            // The sign of each component picks the box side, giving both extremes without visiting
            // eight corners: for n = (-1, 0, 0) and x from 2 to 5, smallest is -5 and largest -2.
            smallest += ns[k] * (ns[k] >= 0.0f ? mins[k] : maxs[k]);
            largest += ns[k] * (ns[k] >= 0.0f ? maxs[k] : mins[k]);
        }
        if (smallest >= slabs[s].upper || largest <= slabs[s].lower) {
            return -1;
        }
        if (smallest < slabs[s].lower || largest > slabs[s].upper) {
            // No early return, because a later slab may still put the box outside.
            result = 0;
        }
    }
    return result;
}

bool CClipVolume::rejectCorners(const CVector* corners) const {
    for (int s = 0; s < numSlabs; ++s) {
        int above = 0, below = 0;
        for (int i = 0; i < 8; ++i) {
            const float d = corners[i] * slabs[s].direction;
            above += d > slabs[s].upper;
            below += d < slabs[s].lower;
        }
        // All eight must be beyond the same bound; seven above and one inside is no rejection.
        if (above == 8 || below == 8) {
            return true;
        }
    }
    return false;
}

bool CClipVolume::rejectSphere(const CVector& centre, float radius) const {
    for (int s = 0; s < numSlabs; ++s) {
        const float d = centre * slabs[s].direction;
        // Compares the radius with a distance along the direction, which therefore must have unit
        // length. With upper 10 and radius 2, a centre at 12 is rejected.
        if (d >= slabs[s].upper + radius || d <= slabs[s].lower - radius) {
            return true;
        }
    }
    return false;
}

bool CClipVolume::trivialRejectOrientedBox(const CVector& position, const CMatrix& orientation,
                                           const CBoundingBox3D& box) const {
    ProfileScope scope(tagTrivialReject);
    CVector corners[8];
    for (int i = 0; i < 8; ++i) {
        // Brings the corners into the space of the slabs, rotation first and then the offset.
        corners[i] = orientation.xformB2I(box.corner(i)) + position;
    }
    return rejectCorners(corners);
}

bool CClipVolume::setup(const CConvexPolyhedron& polyhedron) {
    // Scratch arrays shared by every call, so calls must not overlap; setupFromFaces keeps no
    // pointer to them.
    static CVector normals[kWingedEdgeMaxFaces];
    static CVector vertices[kWingedEdgeMaxVerts];
    int faceCount = 0, vertexCount = 0;
    for (const SFace* f = polyhedron.faces(); f && faceCount < kWingedEdgeMaxFaces; f = f->next) {
        normals[faceCount++] = f->normal;
    }
    for (const SVert* v = polyhedron.verts(); v && vertexCount < kWingedEdgeMaxVerts; v = v->next) {
        vertices[vertexCount++] = v->pos;
    }
    return setupFromFaces(faceCount, normals, vertexCount, vertices);
}
