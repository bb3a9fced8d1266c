// The level-wide tree (declared with the tree in engine/collision/bounding_volume.h): set nodes over
// the rooms of the loaded set whose leaves are the rooms' own triangle trees.
#include "engine/collision/bounding_volume.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"

#include <vector>

// Joins the triangle trees of the rooms into one binary tree for the whole set. buildSetBVT frees
// the old tree, gathers the rooms whose tree has triangles and lets buildFromRoomListRecursive
// split them by position until each room's own tree root hangs under a set node. Only the set
// nodes, marked mSetNode, are allocated and deleted here. root, maxDepth and leafCount are static,
// so one such tree exists at a time.
CBoundingVolumeNode* CBoundingVolumeNode::root = nullptr;
int CBoundingVolumeNode::maxDepth = 0;
int CBoundingVolumeNode::leafCount = 0;

namespace {

// Stops at the first node without mSetNode, which is the root of a room's own tree: that tree
// belongs to the room and must outlive the join.
void freeSetNode(CBoundingVolumeNode* node) {
    if (!node || !node->mSetNode) {
        return;
    }
    freeSetNode(node->mFirstChild);
    freeSetNode(node->second());
    delete node;
}

// Walks down to the leaves, so that every node of the room's tree names its room.
void setNodeRoom(CBoundingVolumeNode* node, CRoom* room) {
    if (!node) {
        return;
    }
    node->mRoom = room;
    if (!node->isLeafNode()) {
        setNodeRoom(node->mFirstChild, room);
        setNodeRoom(node->second(), room);
    }
}

CBoundingVolumeNode* newSetNode(CBoundingVolumeNode* parent) {
    auto* n = new CBoundingVolumeNode;
    if (!n) {
        GTFO("CBoundingVolumeTree::buildFromRoomListRecursive - Out of memory");
    }
    n->clear();
    n->mSetNode = true;
    n->mParent = parent;
    return n;
}

CVector roomCentre(int room) {
    return gPortalSet->mRooms[room]->mBoundingBox.center();
}

} // namespace

void CBoundingVolumeNode::freeSetBVT() {
    freeSetNode(root);
    root = nullptr;
    // Cached leaves point into the trees the level-wide tree joined.
    resetGeomCache();
}

void CBoundingVolumeNode::buildSetBVT() {
    freeSetBVT();
    root = newSetNode(nullptr);
    std::vector<int> rooms;
    for (int i = 0; i < gPortalSet->mNumRooms; ++i) {
        CRoom* r = gPortalSet->mRooms[i];
        if (r && r->mTriangleTree && !r->mTriangleTree->isEmpty()) {
            rooms.push_back(i);
        }
    }
    maxDepth = 0;
    leafCount = 0;
    root->buildFromRoomListRecursive(rooms.data(), int(rooms.size()), 0);
    // Each listed room must have been hung in the tree exactly once.
    if (leafCount != int(rooms.size())) {
        GTFO("CBoundingVolumeTree::buildSetBVT - Bad room count");
    }
}

void CBoundingVolumeNode::buildFromRoomListRecursive(int* rooms, int count, int depth) {
    if (count < 1) {
        return;
    }
    if (depth > maxDepth) {
        maxDepth = depth;
    }
    mBox.empty();
    CVector sum(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < count; ++i) {
        mBox.add(gPortalSet->mRooms[rooms[i]]->mBoundingBox);
        sum += roomCentre(rooms[i]);
    }
    CVector mean = sum * (1.0f / float(count));
    CVector ext = mBox.size();
    // The longest side is tried first; with equal sides the strict comparisons fall to z. Centres
    // at x = 0, 10 and 50 have mean 20, so the first two rooms go left and the third right.
    int axis = (ext.x > ext.y && ext.x > ext.z) ? 0 : (ext.y > ext.z ? 1 : 2);
    std::vector<int> left;
    std::vector<int> right;
    bool split = false;
    for (int tries = 0; tries < 3 && !split; ++tries, axis = (axis + 1) % 3) {
        left.clear();
        right.clear();
        for (int i = 0; i < count; ++i) {
            CVector c = roomCentre(rooms[i]);
            ((&c.x)[axis] < (&mean.x)[axis] ? left : right).push_back(rooms[i]);
        }
        // A lone room, possible only at the root, counts as split and leaves one child null.
        split = (!left.empty() && !right.empty()) || count == 1;
    }
    if (!split) {
        // Rooms whose centres coincide cannot be told apart by position: halve the list.
        left.assign(rooms, rooms + count / 2);
        // Five rooms become two and three. count is at least 2 here, so neither half is empty and
        // the recursion ends.
        right.assign(rooms + count / 2, rooms + count);
    }
    auto side = [&](std::vector<int>& list, CBoundingVolumeNode*& child) {
        if (list.size() >= 2) {
            CBoundingVolumeNode* n = newSetNode(this);
            child = n;
            n->buildFromRoomListRecursive(list.data(), int(list.size()), depth + 1);
        } else if (list.size() == 1) {
            CRoom* room = gPortalSet->mRooms[list[0]];
            CBoundingVolumeNode* treeRoot = room->mTriangleTree->getTree();
            // The room's root is linked in, not copied, so its parent now lies in the level-wide
            // tree.
            treeRoot->mParent = this;
            setNodeRoom(treeRoot, room);
            child = treeRoot;
            ++leafCount;
        }
    };
    CBoundingVolumeNode* first = nullptr;
    CBoundingVolumeNode* second = nullptr;
    side(left, first);
    side(right, second);
    mFirstChild = first;
    mSecondChild = second;
}
