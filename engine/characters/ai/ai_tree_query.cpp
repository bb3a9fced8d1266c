// The mesh-tree test (declared with the tree in engine/collision/bounding_volume.h): which parts of a
// moving mesh's tree touch the triangles of a room's tree, in the mesh's pose the caller installs.
#include "engine/collision/bounding_volume.h"
#include "engine/collision/collide_main.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/level/tree_walk_state.h"

#include <cmath>
#include <cstring>

// Walks a room tree and a mesh tree together, dropping pairs of boxes that lie apart and testing
// room triangles against the mesh box where two leaves meet. Each mesh part that is touched goes
// once into boxIndexList. Pose, list and marks are shared static state, so only one query can run
// at a time. The pose and the list must be installed first; resetAIBVTAnswer starts a new answer,
// and calls to intersectAIBVT after it add to the same list.
CVector CBoundingVolumeNode::meshWPos(0.0f, 0.0f, 0.0f);
// Takes mesh directions to room directions, row by row; toMesh goes the other way by using the
// columns.
float CBoundingVolumeNode::meshDirMat[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// Must hold the absolute values of meshDirMat's entries, so it has to be updated along with it.
float CBoundingVolumeNode::meshAbsDirMat[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
int CBoundingVolumeNode::testedObbObbCount = 0;
int* CBoundingVolumeNode::boxIndexList = nullptr;
int CBoundingVolumeNode::boxIndexListSize = 0;
int CBoundingVolumeNode::boxIndexCount = 0;

using namespace bvt_walk;

namespace {

ProfileTag ourAIBVTTag("CBoundingVolumeNode_intersectAIBVT");

constexpr int kMaxMeshParts = 2048;
// Indexed by part number, with 1 for a part already listed; part numbers must stay below
// kMaxMeshParts.
unsigned char aiBVTLeafList[kMaxMeshParts];
// Centre and half size of the mesh box last given to obbObbIntersect, in mesh space. The triangle
// test in the walk depends on them.
CVector cB(0.0f, 0.0f, 0.0f);
CVector eB(0.0f, 0.0f, 0.0f);

float diagonalSq(const CBoundingBox3D& b) {
    return (b.max - b.min).lengthSq();
}

// Multiplying by the transpose undoes the pose, which holds as long as meshDirMat is a pure
// rotation.
CVector toMesh(const CVector& p) {
    CVector d = p - CBoundingVolumeNode::meshWPos;
    const float(*M)[3] = CBoundingVolumeNode::meshDirMat;
    return CVector(M[0][0] * d.x + M[1][0] * d.y + M[2][0] * d.z, M[0][1] * d.x + M[1][1] * d.y + M[2][1] * d.z,
                   M[0][2] * d.x + M[1][2] * d.y + M[2][2] * d.z);
}

void intersectAIBVTRecursive(CBoundingVolumeNode* self, CCollisionInfo* info, CBoundingVolumeNode* a,
                             CBoundingVolumeNode* b) {
    // The null checks also cover a missing child, so the descents below need none of their own.
    if (!a || !b || !self->obbObbIntersect(a->mBox, b->mBox)) {
        return;
    }
    if (a->isLeafNode() && b->isLeafNode()) {
        const CBoundingVolumeLeaf* mesh = b->leaf();
        const CBoundingVolumeLeaf* room = a->leaf();
        if (!mesh || mesh->mNumFaces < 1 || !room) {
            return;
        }
        // The first face speaks for the whole leaf, so all faces of a mesh leaf must belong to one
        // part.
        int part = facePart(mesh->mFaces[0]);
        // A part listed by an earlier call returns here without setting intersectEvent, so a later
        // call can answer false while the list is not empty.
        if (aiBVTLeafList[part]) {
            return;
        }
        for (int f = 0; f < room->mNumFaces; ++f) {
            uint32_t w = room->mFaces[f];
            if (!acceptFace(w, info, false)) {
                continue;
            }
            CVector corners[3];
            for (int k = 0; k < 3; ++k) {
                corners[k] = toMesh(room->mVerts[faceCorner(w, k)]);
            }
            // cB and eB still describe b's box, because no other box test has run since the one at
            // the top of this call.
            if (triBoxOverlap(cB, eB, corners)) {
                intersectEvent = true;
                if (CBoundingVolumeNode::boxIndexCount >= CBoundingVolumeNode::boxIndexListSize) {
                    GTFO("Too many boxes");
                }
                CBoundingVolumeNode::boxIndexList[CBoundingVolumeNode::boxIndexCount++] = part;
                aiBVTLeafList[part] = 1;
                return;
            }
        }
        return;
    }
    // Splits the box with the longer diagonal, or the one that is not a leaf; a tie splits the
    // mesh. With squared diagonals of 400 for the room and 25 for the mesh, the room is split.
    bool descendB = a->isLeafNode() || (!b->isLeafNode() && diagonalSq(b->mBox) >= diagonalSq(a->mBox));
    if (descendB) {
        intersectAIBVTRecursive(self, info, a, b->mFirstChild);
        if (!(info->stopAtFirstHit && intersectEvent)) {
            intersectAIBVTRecursive(self, info, a, b->second());
        }
    } else {
        intersectAIBVTRecursive(self, info, a->mFirstChild, b);
        if (!(info->stopAtFirstHit && intersectEvent)) {
            intersectAIBVTRecursive(self, info, a->second(), b);
        }
    }
}

} // namespace

void CBoundingVolumeNode::resetAIBVTAnswer() {
    std::memset(aiBVTLeafList, 0, sizeof(aiBVTLeafList));
    boxIndexCount = 0;
}

// Leaves the list and the marks alone, so results build up over several rooms until
// resetAIBVTAnswer. The box counter must start at 0, since obbObbIntersect treats the first pair
// differently.
bool CBoundingVolumeNode::intersectAIBVT(CCollisionInfo* info, const CBoundingVolumeTree* mesh) {
    ProfileScope scope(ourAIBVTTag);
    testRoom = mRoom;
    intersectEvent = false;
    testedObbObbCount = 0;
    intersectAIBVTRecursive(this, info, this, mesh->getTree());
    return intersectEvent;
}

// Separating-axis test in room space: a is aligned with the axes, b is turned by the pose. Any
// axis with a gap proves the boxes apart; boxes that just touch count as meeting.
bool CBoundingVolumeNode::obbObbIntersect(const CBoundingBox3D& a, const CBoundingBox3D& b) {
    ++testedObbObbCount;
    CVector cA = a.center();
    CVector eA = (a.max - a.min) * 0.5f;
    cB = b.center();
    eB = (b.max - b.min) * 0.5f;
    const float(*R)[3] = meshDirMat;
    const float(*AR)[3] = meshAbsDirMat;
    CVector w(R[0][0] * cB.x + R[0][1] * cB.y + R[0][2] * cB.z, R[1][0] * cB.x + R[1][1] * cB.y + R[1][2] * cB.z,
              R[2][0] * cB.x + R[2][1] * cB.y + R[2][2] * cB.z);
    CVector T = w + meshWPos - cA;
    const float t[3] = {T.x, T.y, T.z};
    const float ea[3] = {eA.x, eA.y, eA.z};
    const float eb[3] = {eB.x, eB.y, eB.z};
    // The room's three axes. With a half size of 2, a projected mesh half size of 1 and centres
    // 3.5 apart, 3.5 > 3 ends the test.
    for (int i = 0; i < 3; ++i) {
        float rb = eb[0] * AR[i][0] + eb[1] * AR[i][1] + eb[2] * AR[i][2];
        if (std::fabs(t[i]) > ea[i] + rb) {
            return false;
        }
    }
    for (int j = 0; j < 3; ++j) {
        float ra = ea[0] * AR[0][j] + ea[1] * AR[1][j] + ea[2] * AR[2][j];
        float tj = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
        if (std::fabs(tj) > ra + eb[j]) {
            return false;
        }
    }
    // Only the first pair of a query goes on to the nine edge axes. Later pairs may pass although
    // they are apart, which costs extra descents but no false hit, since the triangle test decides
    // at the leaves.
    if (testedObbObbCount != 1) {
        return true;
    }
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            float ra = ea[i1] * AR[i2][j] + ea[i2] * AR[i1][j];
            float rb = eb[j1] * AR[i][j2] + eb[j2] * AR[i][j1];
            // Distance along the cross product of room axis i and mesh axis j. For parallel axes
            // that product is zero, and so are both sides, so the strict comparison finds no gap.
            float d = t[i2] * R[i1][j] - t[i1] * R[i2][j];
            if (std::fabs(d) > ra + rb) {
                return false;
            }
        }
    }
    return true;
}
