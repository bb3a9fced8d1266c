// Triangle trees: the bounding-volume tree of a room's collision triangles (also the collision
// meshes of models), the file record it is read from, the face filter and leaf triangle cache
// the queries share, and the tree walks of every query primitive. The node also names the entry
// points of three users of the tree, each defined in a file of its own: the level-wide tree over
// the rooms (set_bvt.cpp), the rigid geoms' leaf lists and their cache (geom_leaf_lists.cpp) and
// the mesh-tree test (engine/characters/ai/ai_tree_query.cpp).
//
// The whole tree lives in one block: nodes and leaves are placed in it in the record's order.
// The file's size word counts the console's 32-bit records; the host block is sized from the
// host records, so the reader checks the word against the console counts.
#pragma once

#include "engine/collision/collide_primitive.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/vector.h"

#include <cstdint>

class CCollisionInfo;
struct SCollisionInfoODE;
class CInStream;
class CRoom;
class String;
class dxGeom;

// Leaf data: the vertices and packed face words of one leaf.
struct CBoundingVolumeLeaf {
    int16_t mNumVerts;
    int16_t mNumFaces;
    CVector* mVerts;
    uint32_t* mFaces;
    // Each face's unit normal, worked out once when the tree was loaded (null in a leaf built
    // otherwise, whose normals are worked out whenever asked).
    const CVector* mNormals;

    // The face's corners, unit normal ((B - A) × (C - A), zero when degenerate) and its six
    // feature-edge and corner bits.
    void getTri(int face, SCollisionTri& out) const;
    // The unit normal by that arithmetic.
    CVector faceNormal(int face) const;
};

// Fields of a packed face word.
inline int faceCorner(uint32_t face, int k) {
    return int((face >> (5 * k)) & 31u);
}
inline int faceFeatureFlags(uint32_t face) {
    return int((face >> 15) & 63u);
}
inline int facePart(uint32_t face) {
    return int(face >> 21);
}

class CBoundingVolumeNode;

// The walk form of a loaded tree, built with it: the internal nodes in one array in depth-first
// order (a node's first internal child follows it), each holding both children's boxes so that a
// visit reads one cache line, the leaves in a table, and every leaf's faces side by side with
// their bounds, words and normals apart, so that the query walks run down an array without recursion,
// test a leaf's faces only where their bounds meet the query's box, and read what they test.
// A child is named by a reference: an internal node's index, or ~index of a leaf (negative).
// The children's boxes are kept axis by axis, the two children side by side (lo[axis][child]),
// so that both are tested at once with the same arithmetic, child by child, as one box at a time.
struct alignas(64) SFlatNode {
    float lo[3][2];       // the children's box minima, the same floats
    float hi[3][2];       // and maxima
    int32_t child[2];     // the children's references
    int32_t firstFace[2]; // a leaf child's first face, so that its faces are asked for early

    CBoundingBox3D box(int k) const {
        return CBoundingBox3D(CVector(lo[0][k], lo[1][k], lo[2][k]), CVector(hi[0][k], hi[1][k], hi[2][k]));
    }
};
struct SFlatLeaf {
    CBoundingVolumeNode* node;       // the leaf node (results name it; its room is read from it)
    const CBoundingVolumeLeaf* data; // its faces
    int32_t firstFace;               // the leaf's first face in the face tables
    int32_t faceCount;
};
// A leaf's faces again, apart and dense: what the ray's walk reads of a leaf before its faces'
// blocks.
struct SFlatSpan {
    int32_t firstFace;
    int32_t faceCount;
};
// One face's corners.
struct SFlatFace {
    CVector v0, v1, v2;
};
// Four faces' corners lane by lane (corner[k][axis][lane]), so that the ray tries four faces at
// once. Every leaf's faces start at a multiple of four in the face tables: block b holds faces
// 4b to 4b + 3, and the places between leaves are zero (a face of no area, never hit).
struct alignas(16) SFlatFaceBlock {
    float corner[3][3][4];
};
// A face's bounds (the least and greatest of its corners on each axis) as cells of a grid of
// 256 steps over its leaf's box: cell = (coordinate - box minimum) * 255 / box size, clamped.
// A face whose cells miss the query box's cells misses the box. The greatest are kept as 255 less
// the cell, so that a face meets the query when each of its eight bytes is at most the query's
// (its greatest cells, 255, then 255 less its least cells, 255): one compare of eight bytes.
struct SFlatFaceCells {
    uint8_t lo[4];      // x, y, z, then 0
    uint8_t fromTop[4]; // 255 - cell of the greatest corner on x, y, z, then 0
};
struct SFlatTree {
    SFlatNode* nodes;
    SFlatLeaf* leaves;
    SFlatSpan* spans;          // by leaf
    SFlatFace* faces;          // every face of every leaf, leaf by leaf from a multiple of four
    SFlatFaceBlock* blocks;    // the same faces four at a time
    SFlatFaceCells* cells;     // their bounds as cells, in the same order
    uint32_t* words;           // their packed words
    CVector* normals;          // their unit normals (getTri's arithmetic), where the leaves point
    CBoundingBox3D* leafBoxes; // by leaf: its node's box
    int nodeCount;             // internal nodes
    int leafCount;
};

class CBoundingVolumeTree;
class CDisplayList;
struct SDisplayListCallbackInfo;

class CBoundingVolumeNode {
  public:
    CBoundingVolumeNode* mFirstChild;
    // The second child of an internal node; the leaf data when mFirstChild is null (see leaf()).
    void* mSecondChild;
    CRoom* mRoom; // the room whose collision parts the faces index; null for mesh trees
    CBoundingBox3D mBox;
    CBoundingVolumeNode* mParent;
    bool mSetNode; // a node of the level-wide tree: it owns no triangles
    // The loaded tree's walk form and this node's reference in it (see SFlatNode); null in a
    // node of the level-wide tree and in a tree built otherwise, which the walks visit node by
    // node.
    const SFlatTree* mFlat;
    int32_t mFlatIndex;

    void clear();
    bool isLeafNode() const { return !mFirstChild && !mSetNode; }
    CBoundingVolumeLeaf* leaf() const { return static_cast<CBoundingVolumeLeaf*>(mSecondChild); }
    CBoundingVolumeNode* second() const { return static_cast<CBoundingVolumeNode*>(mSecondChild); }

    // ---- Walks of the collision query (true when a leaf reported a hit) ----------------------
    // Nearest face along start + t·delta, t in [0, maxT]; one result on a hit.
    bool raytrace(CCollisionInfo* info, const CVector& start, const CVector& delta, float maxT);
    bool intersectSphere(CCollisionInfo* info, const CVector& centre, float radius);
    bool intersectMovingSphere(CCollisionInfo* info, const CVector& start, float radius, const CVector& delta);
    bool intersectParticle(CCollisionInfo* info);
    bool intersectAABB(CCollisionInfo* info, const CBoundingBox3D& box);
    // The mesh-tree query: which mesh parts' leaf boxes touch this tree's triangles.
    bool intersectAIBVT(CCollisionInfo* info, const CBoundingVolumeTree* mesh);

    // ---- The level-wide tree (set_bvt.cpp, gathering in geom_leaf_lists.cpp) --------------
    static CBoundingVolumeNode* root; // null while no level-wide tree exists
    static int maxDepth;              // of the last build
    static int leafCount;             // room trees linked by the last build
    static constexpr int kMaxGatheredLeaves = 400;

    // Over the rooms of the loaded set; rooms whose box centres coincide are split by count.
    static void buildSetBVT();
    static void freeSetBVT();
    void buildFromRoomListRecursive(int* rooms, int count, int depth);
    // The leaf nodes whose boxes overlap box (touching counts), at most 400 into out; returns the
    // position after the last one written.
    CBoundingVolumeNode** intersectAABBCreateTriListList(const CBoundingBox3D& box, CBoundingVolumeNode** out);
    // Contacts of the rigid-geom query against the leaves in [first, last).
    static void intersectTriListODE(SCollisionInfoODE* info, CBoundingVolumeNode** first, CBoundingVolumeNode** last);

    // The recursive part of the gathering: appends the leaves below this node that overlap box.
    void intersectAABBRecursiveCreateTriListList(const CBoundingBox3D& box);

    // The per-geom leaf cache, engaged only while geom names the geom being gathered for (the
    // game never sets it: every gathering walks). A geom's entry holds up to 8 leaves and the
    // box within which no other leaf can be reached; a box inside it is answered from the entry.
    static dxGeom* geom;
    // Every entry loses its owner; the ring restarts.
    static void resetGeomCache();
    // The geom's entry loses its owner (the geom is going).
    static void releaseGeom(dxGeom* geom);

    // ---- Mesh tree against room tree (engine/characters/ai/ai_tree_query.cpp): the pose and answer list the
    // caller installs.
    static CVector meshWPos;
    static float meshDirMat[3][3]; // row-major; columns are the mesh axes in the world
    static float meshAbsDirMat[3][3];
    static int testedObbObbCount;
    static int* boxIndexList;
    static int boxIndexListSize;
    static int boxIndexCount;
    // Clears the reported-part marks and the answer count; call before each mesh-tree query.
    static void resetAIBVTAnswer();
    bool obbObbIntersect(const CBoundingBox3D& a, const CBoundingBox3D& b);
};

// A triangle tree: its root and the one block that holds its nodes.
class CBoundingVolumeTree {
  public:
    CBoundingVolumeTree();
    ~CBoundingVolumeTree();
    CBoundingVolumeTree(const CBoundingVolumeTree&) = delete;
    CBoundingVolumeTree& operator=(const CBoundingVolumeTree&) = delete;

    // One tree record. A wrong version or a size word that disagrees with the nodes and leaves
    // is a fatal stop; a damaged record (short data, more than 32 vertices in a leaf, a corner or
    // part index out of range, nesting too deep) returns false with a message and leaves the
    // tree empty. room may be null (mesh trees: no part check).
    bool loadBinary(CInStream& stream, CRoom* room, String* error = nullptr);
    // loadBinary's recursive part: one node record into node and its subtree, placing new nodes
    // and leaves at cursor (a byte offset into mMemory) and advancing it; false on damage.
    bool loadBinaryRecursive(CBoundingVolumeNode* node, unsigned int& cursor, CInStream& stream);
    void free();

    bool isEmpty() const { return mRoot == nullptr; }
    CBoundingVolumeNode* getTree() const { return mRoot; }
    // Console bytes: 8 for the tree object plus the record's size word.
    int getMemoryUsage() const;
    // Adds the console bytes of node and its subtree.
    void getMemoryUsageRecursive(const CBoundingVolumeNode* node, int& bytes) const;

    CBoundingVolumeNode* mRoot;
    void* mMemory;
    int mConsoleSize;  // the record's size word
    void* mFlatMemory; // the walk form and the face data, one block

  private:
    // Builds the walk form and the faces' normals and boxes once the record is read.
    void buildFlat();

  public:
    // ---- Debug drawing over the scene ------------------------------------------------------
    struct SRenderOptions {
        int mMode;          // 2: only faces of parts flagged 0x4000; else every face
        int mColorMode;     // 2 white, 3 per part, 4 per face, 5 highlight, 6 ground type
        int mHighlightMask; // flag bits colour mode 5 highlights
        bool mDrawEdges;    // also outline the flagged edges and corners
    };
    // Queues the tree as one node when its root box can be seen.
    void addToDisplayList(CDisplayList& list);
    void render(const SRenderOptions& options);
    void renderRecursive(CBoundingVolumeNode* node, const SRenderOptions& options);
    void renderEdgesRecursive(CBoundingVolumeNode* node);
    // Lines go out in batches of at most 254 vertices.
    static void addRenderEdge(const CVector& a, const CVector& b, unsigned int color);
};

void treeRenderCallback(SDisplayListCallbackInfo* info);

// Purpose masks of the room-part flags the queries skip, and the query state shared by the walks.
extern const int ignoreRoomPartFlagsForPurposeTable[16];
void bvt_setRoomPartFlagsToIgnore(int mask);
int bvt_getRoomPartFlagsToIgnore();
// Retires every cached leaf triangle list.
void invalidateCollisionCache();

// The published triangle-box overlap test (touching counts).
bool triBoxOverlap(const CVector& boxCentre, const CVector& boxHalf, const CVector* corners);
bool planeBoxOverlap(const CVector& normal, const CVector& vertex, const CVector& maxBox);
// Closed overlap of two boxes (touching counts).
bool boxesIntersect(const CBoundingBox3D& a, const CBoundingBox3D& b);
