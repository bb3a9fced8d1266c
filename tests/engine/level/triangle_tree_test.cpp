// Room triangle trees: the record reader, face unpacking, the face filter and leaf cache, and
// the walks of the collision query.
#include "engine/collision/bounding_volume.h"
#include "engine/collision/collide_main.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/strings/kstring.h"
#include "engine/level/room.h"
#include "tools/content/asset_dependency_writer.h"
#include "tools/content/level_set_writer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

void word(std::string& out, unsigned v) {
    appendLittleEndianWord(out, v);
}
// Writes the low 16 bits of v, low byte first, so 33 becomes the bytes 0x21, 0x00. The shift works
// on an unsigned value, which keeps a negative v to its plain bit pattern.
void half(std::string& out, int v) {
    out.push_back(char(v & 0xff));
    out.push_back(char((unsigned(v) >> 8) & 0xff));
}
// Copies the float's bits with memcpy, since reading a float through an unsigned pointer would
// break the aliasing rules, and then appends them as an ordinary word.
void flt(std::string& out, float f) {
    unsigned v;
    std::memcpy(&v, &f, 4);
    word(out, v);
}

// A tree whose root is a leaf of the given vertices and face words.
std::string leafRecord(const std::vector<CVector>& verts, const std::vector<unsigned>& faces, int sizeDelta = 0) {
    std::string out;
    word(out, 3);
    // The size word counts console memory, not the bytes that follow: 40 for the node, 12 for the
    // leaf header, 12 a vertex and 4 a face. Three vertices and one face claim 40 + 12 + 36 + 4 =
    // 92, while the whole record is 80 bytes long. sizeDelta falsifies this claim and leaves the
    // rest of the record intact.
    word(out, unsigned(40 + 12 + 12 * int(verts.size()) + 4 * int(faces.size()) + sizeDelta));
    // The box, minimum then maximum, is fixed and not fitted to the vertices. The reader accepts
    // that: a record with a vertex at (9, 9, 9) still loads.
    for (float f : {-1.0f, -1.0f, -1.0f, 3.0f, 3.0f, 3.0f}) {
        flt(out, f);
    }
    word(out, 0);
    // The two counts end the fixed part of the record at byte 40, after two words, six floats and
    // one more word. Vertices start there, which decides what the shortened records below still
    // contain.
    half(out, int(verts.size()));
    half(out, int(faces.size()));
    for (const CVector& v : verts) {
        flt(out, v.x);
        flt(out, v.y);
        flt(out, v.z);
    }
    for (unsigned f : faces) {
        word(out, f);
    }
    return out;
}

// Reads one tree from a byte string. With a null room the part numbers go unchecked, so a face of
// part 1 or a mesh of parts 3 and 4 loads; with a room they must be below its part count. Callers
// pass a null error where the load should succeed or end the process. The position is reported in
// consumed whether or not the load succeeded.
bool loadTree(CBoundingVolumeTree& tree, const std::string& bytes, CRoom* room, String* error,
              int* consumed = nullptr) {
    CInStreamMemory in(bytes.data(), int(bytes.size()));
    bool ok = tree.loadBinary(in, room, error);
    if (consumed) {
        *consumed = in.tell();
    }
    return ok;
}

TEST(TriangleTree, RootLeafFaceWordUnpacksCornersFlagsAndPart) {
    // Vertex 0 is a decoy that the face doesn't use, so a corner index read from the wrong bits
    // would bring in (9, 9, 9) or shift the corners.
    std::vector<CVector> verts = {CVector(9, 9, 9), CVector(0, 0, 0), CVector(1, 0, 0), CVector(0, 1, 0)};
    CBoundingVolumeTree tree;
    // Corners take five bits each from bit 0, flags start at bit 15 and the part at bit 21. So
    // 0x208C41 is 1 + (2 << 5) + (3 << 10) + (1 << 15) + (1 << 21): corners 1, 2, 3, flags 1, part
    // 1.
    ASSERT_TRUE(loadTree(tree, leafRecord(verts, {0x208C41u}), nullptr, nullptr));
    CBoundingVolumeNode* root = tree.getTree();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->isLeafNode());
    EXPECT_EQ(root->mFirstChild, nullptr);
    const CBoundingVolumeLeaf* leaf = root->leaf();
    ASSERT_EQ(leaf->mNumFaces, 1);
    EXPECT_EQ(facePart(leaf->mFaces[0]), 1);
    SCollisionTri t;
    leaf->getTri(0, t);
    EXPECT_EQ(t.V0, CVector(0, 0, 0));
    EXPECT_EQ(t.V1, CVector(1, 0, 0));
    EXPECT_EQ(t.V2, CVector(0, 1, 0));
    EXPECT_EQ(t.normal(), CVector(0, 0, 1));
    EXPECT_EQ(t.flags, 1u);
    // Usage is given in console sizes, whatever the host's pointers take: 8 for the version and
    // size words, then node, leaf header, four vertices and one face, 112 in total.
    EXPECT_EQ(tree.getMemoryUsage(), 8 + 40 + 12 + 48 + 4);
}

TEST(TriangleTree, DegenerateFaceHasAZeroNormalAndEmptyRecordConsumesEightBytes) {
    // The three points lie on one line, so the cross product has no length to divide by. The
    // normal must come out as zero rather than as NaN, and the corners must still be readable.
    std::vector<CVector> verts = {CVector(0, 0, 0), CVector(1, 1, 1), CVector(2, 2, 2)};
    CBoundingVolumeTree tree;
    ASSERT_TRUE(loadTree(tree, leafRecord(verts, {0u | (1u << 5) | (2u << 10)}), nullptr, nullptr));
    SCollisionTri t;
    tree.getTree()->leaf()->getTri(0, t);
    EXPECT_EQ(t.normal(), CVector(0, 0, 0));
    EXPECT_EQ(t.V2, CVector(2, 2, 2));

    // A size of zero means no tree, and the reader must stop right after the two words. The four
    // bytes of "tail" stand for whatever follows in the stream, which would be misread if the
    // reader took any of them.
    std::string empty;
    word(empty, 3);
    word(empty, 0);
    empty += "tail";
    CBoundingVolumeTree none;
    int consumed = 0;
    ASSERT_TRUE(loadTree(none, empty, nullptr, nullptr, &consumed));
    EXPECT_EQ(consumed, 8);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.getMemoryUsage(), 8);
}

TEST(TriangleTree, DamagedRecordsFailWithAMessage) {
    CRoom room;
    // Two parts make 0 and 1 the valid part numbers, so the case naming part 2 is the first one
    // out of range.
    room.allocGeometryMemory(0, 2);
    std::vector<CVector> three = {CVector(0, 0, 0), CVector(1, 0, 0), CVector(0, 1, 0)};
    // Corner indices have five bits and reach 0 to 31, which is why a leaf can't use more than 32
    // vertices; 33 is the smallest count to be refused.
    std::vector<CVector> many(33, CVector(0, 0, 0));
    struct SCase {
        const char* what;
        std::string bytes;
        const char* expected;
    } cases[] = {
        {"corner", leafRecord(three, {0u | (1u << 5) | (3u << 10)}), "face corner 3 beyond the leaf's 3 vertices"},
        {"part", leafRecord(three, {0u | (1u << 5) | (2u << 10) | (2u << 21)}), "face names part 2 of 2"},
        {"vertices", leafRecord(many, {}), "leaf vertex count 33 (limit 32)"},
        {"short", leafRecord(three, {0x820u}).substr(0, 54), "Unexpected end of file"},
        // The size word sizes the block before any record is read: it may not claim more than
        // the bytes left could describe (92 console bytes need at least 46 here).
        {"cut below its size word", leafRecord(three, {0x820u}).substr(0, 53), "Bad triangle tree size 92 (limit 90)"},
        {"a size word of 16 MB", leafRecord(three, {0x820u}, (16 << 20) - 92),
         "Bad triangle tree size 16777216 (limit 144)"},
    };
    // A fresh tree for each case shows that a failed load leaves it empty, with no partly read
    // nodes for a later walk to find. The "short" case keeps 54 bytes: 46 follow the size word,
    // just enough for the claim of 92, so reading starts and runs out inside the second vertex.
    // One byte less and the size check refuses it first.
    for (const SCase& c : cases) {
        CBoundingVolumeTree tree;
        String error;
        EXPECT_FALSE(loadTree(tree, c.bytes, &room, &error)) << c.what;
        EXPECT_NE(std::string(error).find(c.expected), std::string::npos)
            << c.what << ": " << static_cast<const char*>(error);
        EXPECT_TRUE(tree.isEmpty()) << c.what;
    }
}

// These two faults end the process with code 1 instead of returning false, so they need a child
// process. A size one too large, 93, is still under the limit of 144 for this record and is
// noticed only when the bytes used are compared with the claim.
TEST(TriangleTreeDeathTest, SizeWordOneByteLargeOrWrongVersionStops) {
    std::vector<CVector> three = {CVector(0, 0, 0), CVector(1, 0, 0), CVector(0, 1, 0)};
    EXPECT_EXIT(
        {
            CBoundingVolumeTree tree;
            loadTree(tree, leafRecord(three, {0x820u}, 1), nullptr, nullptr);
        },
        ::testing::ExitedWithCode(1), "CBoundingVolumeTree::loadBinary - Memory mismatch");
    EXPECT_EXIT(
        {
            std::string bytes = leafRecord(three, {0x820u});
            bytes[0] = 2;
            CBoundingVolumeTree tree;
            loadTree(tree, bytes, nullptr, nullptr);
        },
        ::testing::ExitedWithCode(1), "CBoundingVolumeTree::loadBinary - Version mismatch");
}

// Checks a subtree's links and that everything it points at lies in [lo, hi); counts its
// nodes and leaves and the vertices and faces read.
struct STreeCensus {
    const char* lo;
    const char* hi;
    int nodes = 0;
    int leaves = 0;
    int verts = 0;
    int faces = 0;
    // The end is exclusive, so a record that finishes exactly at hi still counts as inside.
    bool inside(const void* p, size_t bytes) const {
        const char* c = static_cast<const char*>(p);
        return c >= lo && c + bytes <= hi;
    }
    // Returns void because the fatal assertions need it. The node's own address is checked before
    // its fields are read, and a leaf's before its arrays are. A fatal failure leaves just the
    // current call, so the caller goes on to the sibling.
    void visit(const CBoundingVolumeNode* node) {
        ++nodes;
        ASSERT_TRUE(inside(node, sizeof(*node)));
        if (node->isLeafNode()) {
            ++leaves;
            const CBoundingVolumeLeaf* leaf = node->leaf();
            ASSERT_TRUE(inside(leaf, sizeof(*leaf)));
            ASSERT_TRUE(inside(leaf->mVerts, sizeof(CVector) * size_t(leaf->mNumVerts)));
            ASSERT_TRUE(inside(leaf->mFaces, 4 * size_t(leaf->mNumFaces)));
            verts += leaf->mNumVerts;
            faces += leaf->mNumFaces;
            return;
        }
        // Both children sit side by side, and point back at their parent.
        ASSERT_EQ(node->second(), node->mFirstChild + 1);
        EXPECT_EQ(node->mFirstChild->mParent, node);
        EXPECT_EQ(node->second()->mParent, node);
        visit(node->mFirstChild);
        visit(node->second());
    }
};

TEST(TriangleTree, ManyLeavesLieInOneBlockOfTheBytesTheyTakeAndCountAtConsoleSizes) {
    std::vector<SSetTriangle> tris;
    for (int i = 0; i < 40; ++i) {
        SSetTriangle t;
        // Triangle i covers x from i to i + 1 on the floor, so the triangles form a row that the
        // writer has to split into many leaves.
        t.a = CVector(float(i), 0, 0);
        t.b = CVector(float(i), 0, 1);
        t.c = CVector(float(i) + 1, 0, 0);
        tris.push_back(t);
    }
    // At most three faces a leaf, so 40 faces need at least 14 leaves, since 13 would hold 39.
    const std::string record = writeTriangleTree(tris, 3);
    CBoundingVolumeTree tree;
    ASSERT_TRUE(loadTree(tree, record, nullptr, nullptr));
    CBoundingVolumeNode* root = tree.getTree();
    ASSERT_EQ(static_cast<void*>(root), tree.mMemory);
    EXPECT_EQ(root->mParent, nullptr);
    EXPECT_EQ(root->mFirstChild, root + 1); // the root's children come right after it

    const void* start = nullptr;
    int blockBytes = 0;
    // The heap's own bounds for the block are used, not a size the tree reports, so a pointer left
    // aimed at the input or at another allocation fails the census.
    ASSERT_TRUE(ourFindUsedBlock(tree.mMemory, &start, &blockBytes));
    STreeCensus census{static_cast<const char*>(start), static_cast<const char*>(start) + blockBytes};
    census.visit(root);
    EXPECT_EQ(census.faces, 40);
    EXPECT_GE(census.leaves, 14);
    // Every inner node has exactly two children, so n leaves come with n - 1 inner nodes.
    EXPECT_EQ(census.nodes, 2 * census.leaves - 1);
    // The block holds the host records and little more.
    const size_t hostBytes = sizeof(CBoundingVolumeNode) * size_t(census.nodes) +
                             sizeof(CBoundingVolumeLeaf) * size_t(census.leaves) +
                             sizeof(CVector) * size_t(census.verts) + 4 * size_t(census.faces);
    EXPECT_GE(size_t(blockBytes), hostBytes);
    // The allowance is 8 bytes a leaf for alignment padding plus a fixed 64, so sizing the block
    // far too generously would fail here.
    EXPECT_LT(size_t(blockBytes), hostBytes + 8 * size_t(census.leaves) + 64);
    // Console sizes: 40 a node, 12 a leaf header, 12 a vertex, 4 a face; the record says the same.
    const int console = 40 * census.nodes + 12 * census.leaves + 12 * census.verts + 4 * census.faces;
    EXPECT_EQ(unsigned(console), treeRecordSize(record));
    EXPECT_EQ(tree.getMemoryUsage(), 8 + console);

    // The walks see the relocated tree: a ray down onto the tenth triangle hits it.
    bvt_setRoomPartFlagsToIgnore(0);
    CCollisionInfo down;
    // At x 10.2, z 0.2 the ray is inside triangle 10, whose offsets from its corner sum to 0.4,
    // below 1. Falling from y = 5 to -5 it meets the floor halfway, at time 0.5.
    down.setupRay(CVector(10.2f, 5, 0.2f), CVector(10.2f, -5, 0.2f));
    EXPECT_TRUE(down.intersectBVT(root));
    EXPECT_FLOAT_EQ(down.nearestT, 0.5f);
}

// A room with a tree built by the writer over the given triangles and parts.
struct STestRoom {
    CRoom room;
    explicit STestRoom(const std::vector<SSetTriangle>& tris, int parts, int maxFaces = 16) {
        // The parts are allocated before the load because the reader checks the faces' part
        // numbers against the room.
        room.allocGeometryMemory(0, parts);
        std::string record = writeTriangleTree(tris, maxFaces);
        CInStreamMemory in(record.data(), int(record.size()));
        String error;
        // A constructor can't use the fatal assertions, so a failed load is recorded and the test
        // carries on.
        EXPECT_TRUE(room.mTriangleTree->loadBinary(in, &room, &error)) << static_cast<const char*>(error);
    }
    CBoundingVolumeNode* root() { return room.mTriangleTree->getTree(); }
};

// A right triangle with its square corner at (x, 0, z) and legs of length 1. The order a, b, c
// makes the normal point up, +y, which the one-sided ray tests rely on; a point is inside when its
// offsets from the corner are positive and sum to less than 1.
SSetTriangle floorTri(float x, float z, int part) {
    SSetTriangle t;
    t.a = CVector(x, 0, z);
    t.b = CVector(x, 0, z + 1);
    t.c = CVector(x + 1, 0, z);
    t.part = part;
    return t;
}

TEST(TriangleTreeWalks, RayIsOneSidedUnlessTheQueryClearsTheFlag) {
    STestRoom r({floorTri(0, 0, 0)}, 1);
    bvt_setRoomPartFlagsToIgnore(0);
    CCollisionInfo down;
    down.setupRay(CVector(0.2f, 5, 0.2f), CVector(0.2f, -5, 0.2f));
    EXPECT_TRUE(down.intersectBVT(r.root()));
    EXPECT_FLOAT_EQ(down.nearestT, 0.5f);
    EXPECT_EQ(down.getResult()->normal, CVector(0, 1, 0));

    CCollisionInfo up;
    // This ray travels along the normal and so meets the back of the face, which a one-sided query
    // ignores. The same query then hits once the flag is cleared.
    up.setupRay(CVector(0.2f, -5, 0.2f), CVector(0.2f, 5, 0.2f));
    EXPECT_FALSE(up.intersectBVT(r.root()));
    up.oneSided = false;
    EXPECT_TRUE(up.intersectBVT(r.root()));
    EXPECT_FLOAT_EQ(up.nearestT, 0.5f);

    CCollisionInfo shortRay;
    // Stops at y = 1, above the floor: a ray is a segment, and its line meeting the face further
    // on doesn't count.
    shortRay.setupRay(CVector(0.2f, 5, 0.2f), CVector(0.2f, 1, 0.2f));
    EXPECT_FALSE(shortRay.intersectBVT(r.root()));
}

TEST(TriangleTreeWalks, FilteredPartsAreSkippedAndTheCacheFollowsMaskAndInvalidation) {
    std::vector<SSetTriangle> tris = {floorTri(0, 0, 0), floorTri(0, 0, 1)};
    tris[1].a.y = tris[1].b.y = tris[1].c.y = 1.0f; // the part-1 floor lies above
    STestRoom r(tris, 2);
    r.root()->mRoom = &r.room;
    r.room.mCollisionParts[1].mFlags = 0x4;
    // The sphere spans y from 0.7 to 1.7, so it touches the part-1 floor at y = 1 and can't reach
    // the one at y = 0. The count is therefore 1 when part 1 is kept and 0 when the mask skips it.
    auto sphereHits = [&](int mask) {
        bvt_setRoomPartFlagsToIgnore(mask);
        CCollisionInfo q;
        SCollisionResult results[4];
        q.setResultList(results, 0, 4);
        q.setupSphere(CVector(0.25f, 1.2f, 0.25f), 0.5f);
        q.intersectBVT(r.root());
        return q.resultCount;
    };
    // Changing the mask is enough to refresh the cached face list, with no invalidation in
    // between.
    EXPECT_EQ(sphereHits(0), 1);
    EXPECT_EQ(sphereHits(0x4), 0);
    EXPECT_EQ(sphereHits(0), 1);
    // A flag changed behind the cache's back keeps the cached list until it is invalidated.
    EXPECT_EQ(sphereHits(kPartFlagHidden), 1);
    r.room.mCollisionParts[1].mFlags |= kPartFlagHidden;
    EXPECT_EQ(sphereHits(kPartFlagHidden), 1);
    invalidateCollisionCache();
    EXPECT_EQ(sphereHits(kPartFlagHidden), 0);
    // The mask is global and would otherwise carry over into later tests.
    bvt_setRoomPartFlagsToIgnore(0);
}

TEST(TriangleTreeWalks, ResultsCarryTheLeafFaceIndexAndPartOfALongLeaf) {
    // Eighteen faces over a 4 by 4 grid of vertices in one leaf: more than a cache entry holds.
    std::vector<SSetTriangle> tris;
    // Neighbouring faces have to share vertices here: 18 faces with three corners of their own
    // would be 54 vertices, over the leaf limit of 32, while the shared grid needs 16.
    for (int x = 0; x < 3; ++x) {
        for (int z = 0; z < 3; ++z) {
            tris.push_back(floorTri(float(x), float(z), 0));
            SSetTriangle t;
            t.a = CVector(float(x + 1), 0, float(z + 1));
            t.b = CVector(float(x + 1), 0, float(z));
            t.c = CVector(float(x), 0, float(z + 1));
            tris.push_back(t);
        }
    }
    // The last triangle added is face 17, in the far corner of the grid. Giving it alone part 1
    // ties the expected index, part and ground type together.
    tris.back().part = 1;
    STestRoom r(tris, 2, 18);
    ASSERT_TRUE(r.root()->isLeafNode());
    r.room.mCollisionParts[1].mPartId = 7;
    bvt_setRoomPartFlagsToIgnore(0);
    CCollisionInfo q;
    // In the last cell the offsets are 0.8 and 0.8, which sum to 1.6, so the ray passes the cell's
    // first triangle and meets the second, face 17.
    q.setupRay(CVector(2.8f, 5, 2.8f), CVector(2.8f, -5, 2.8f));
    ASSERT_TRUE(q.intersectBVT(r.root()));
    const SCollisionResult* hit = q.getResult();
    EXPECT_EQ(hit->faceIndex, 17);
    EXPECT_EQ(hit->context.part, 1);
    EXPECT_EQ(hit->context.groundType, 7);

    CCollisionInfo s;
    SCollisionResult results[12];
    s.setResultList(results, 0, 12);
    s.setupSphere(CVector(2.8f, 0.1f, 2.8f), 0.2f);
    ASSERT_TRUE(s.intersectBVT(r.root()));
    bool sawLast = false;
    // Looks through the whole list, so the test doesn't depend on the order or number of contacts.
    for (int i = 0; i < s.resultCount; ++i) {
        EXPECT_GE(results[i].faceIndex, 0);
        EXPECT_LT(results[i].faceIndex, 18);
        if (results[i].faceIndex == 17) {
            sawLast = true;
            EXPECT_EQ(results[i].context.part, 1);
            EXPECT_EQ(results[i].context.groundType, 7);
        }
    }
    EXPECT_TRUE(sawLast);
}

TEST(TriangleTreeWalks, MeshTreeReportsEachTouchedPartOnce) {
    STestRoom r({floorTri(0, 0, 0), floorTri(1, 0, 0)}, 1);
    // A mesh of two leaves, parts 3 and 4, both sitting on the floor.
    std::vector<SSetTriangle> mesh = {floorTri(0, 0, 3), floorTri(1.2f, 0, 4)};
    // Tilts each mesh triangle through the floor, from y = -0.1 at two corners to 0.1 at the
    // third, so that it crosses y = 0 instead of lying flat in it.
    for (SSetTriangle& t : mesh) {
        t.a.y = t.b.y = -0.1f;
        t.c.y = 0.1f;
    }
    // One face a leaf puts the two parts in separate leaves.
    std::string record = writeTriangleTree(mesh, 1);
    CInStreamMemory in(record.data(), int(record.size()));
    CBoundingVolumeTree meshTree;
    ASSERT_TRUE(meshTree.loadBinary(in, nullptr));
    int answer[8];
    // The answer list is a static pointer that borrows this local array, so it is set before the
    // walk and cleared again at the end, before the array goes out of scope.
    CBoundingVolumeNode::boxIndexList = answer;
    CBoundingVolumeNode::boxIndexListSize = 8;
    CBoundingVolumeNode::resetAIBVTAnswer();
    bvt_setRoomPartFlagsToIgnore(0);
    CCollisionInfo q;
    EXPECT_TRUE(r.root()->intersectAIBVT(&q, &meshTree));
    ASSERT_EQ(CBoundingVolumeNode::boxIndexCount, 2);
    // The sum 3 + 4 accepts the parts in either order.
    EXPECT_EQ(answer[0] + answer[1], 7);
    // Again without clearing: both parts are already reported.
    EXPECT_FALSE(r.root()->intersectAIBVT(&q, &meshTree));
    EXPECT_EQ(CBoundingVolumeNode::boxIndexCount, 2);
    CBoundingVolumeNode::boxIndexList = nullptr;
    CBoundingVolumeNode::boxIndexListSize = 0;
}

TEST(TriangleBoxOverlap, TouchingAtACornerCounts) {
    // The first corner sits exactly on the box corner (1, 1, 1), and the rest of the triangle is
    // outside.
    CVector tri[3] = {CVector(1, 1, 1), CVector(2, 1, 1), CVector(1, 2, 1)};
    EXPECT_TRUE(triBoxOverlap(CVector(0, 0, 0), CVector(1, 1, 1), tri));
    // Moved 0.01 along x, the triangle's smallest x is 1.01, beyond the box's 1, so the x axis
    // alone separates them.
    CVector away[3] = {CVector(1.01f, 1, 1), CVector(2, 1, 1), CVector(1.01f, 2, 1)};
    EXPECT_FALSE(triBoxOverlap(CVector(0, 0, 0), CVector(1, 1, 1), away));
}

} // namespace
