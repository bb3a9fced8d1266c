// Portal visibility: the flood from the eye room through doorways, narrowing a screen
// rectangle at each, and the trivial and PVS-only computations.
#include "engine/visibility/portal_visibility.h"

#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/bbox.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/visibility/convex_polyhedron.h"

namespace {

// Works out which rooms a view can see and with what screen rectangle. A caller sets the eye point
// and clip region, then computeVisibility picks one of three paths by the eye room. Each path
// fills the per-room infos and the visible-room list, and finishVisibility derives the PVS list,
// side clip planes and visible volume from them. An info's state is 0 for hidden, 1 for a
// candidate not yet reached and 2 for visible. copyToPortalGlobals then publishes the result to
// the set.
ProfileTag ourComputeTag("CPortalVisibility_computeVisibility");
ProfileTag ourTrivialTag("CPortalVisibility_computeTrivialVisibility");
ProfileTag ourSimpleTag("CPortalVisibility_computeSimpleVisibility");
ProfileTag ourFinishTag("CPortalVisibility_finishVisibility");
ProfileTag ourPvsListTag("CPortalVisibility_computePvsRoomList");
ProfileTag ourClipPlanesTag("CPortalVisibility_computeRoomClipPlanes");
ProfileTag ourVolumeTag("CPortalVisibility_computeVisibleVolume");

// The flood ring, shared by every visibility object: one computation at a time.
SSceneNode* queueNodeList[kPortalQueueSize];
// Runs parallel to queueNodeList: the same slot holds a node and its info, so both are written and
// read together.
SPortalVisInfo* queueInfoList[kPortalQueueSize];

// The room or doorway a scene-link or PVS entry names; null when the entry lies outside the
// set's tables (the set checks its indices when it loads, this keeps a stale entry harmless).
SSceneNode* nodeForEntry(int32_t entry) {
    if (entry & kDoorwayNodeBit) {
        // The mask drops the top bit and leaves the table index, so 0x80000003 gives doorway 3.
        int d = entry & 0x7fffffff;
        if (d >= gPortalSet->mNumDoorways || d >= kMaxVisDoorways || !gPortalSet->mDoorways)
            return nullptr;
        return &gPortalSet->mDoorways[d];
    }
    // The kMaxVisRooms bound matters as much as the set's own count, because the same entry also
    // indexes mRoomInfo.
    if (entry < 0 || entry >= gPortalSet->mNumRooms || entry >= kMaxVisRooms)
        return nullptr;
    return gPortalSet->mRooms[entry];
}

// The cast follows the entry's bit and not the node, so both arguments must come from the same
// entry.
const CVector* hullPoints(int32_t entry, SSceneNode* node) {
    if (entry & kDoorwayNodeBit)
        return static_cast<SDoorway*>(node)->mHullPoints;
    return static_cast<CRoom*>(node)->mHullPoints;
}

int hullCapacity(int32_t entry) {
    return entry & kDoorwayNodeBit ? kDoorwayMaxHullPoints : kRoomMaxHullPoints;
}

// Rectangles are ordered left, top, right, bottom, with y growing downwards.
void setRect(float* r, const float* from) {
    for (int i = 0; i < 4; i++)
        r[i] = from[i];
}

} // namespace

// Separating test along each slab direction. True proves the box is outside; false only means that
// no slab separated it, so a box near a corner may still be kept.
bool boxOutsideClipVolume(const CClipVolume& volume, const CBoundingBox3D& box) {
    for (int i = 0; i < volume.numSlabs && i < CClipVolume::kMaxSlabs; i++) {
        const CClipVolume::SSlab& s = volume.slabs[i];
        const CVector& n = s.direction;
        // Picks the box corner lowest along n by the sign of each component; hi takes the opposite
        // corner. With n = (0, -1, 0) and y from 2 to 5, lo is -5 and hi is -2.
        float lo = (n.x >= 0 ? box.min.x : box.max.x) * n.x + (n.y >= 0 ? box.min.y : box.max.y) * n.y +
                   (n.z >= 0 ? box.min.z : box.max.z) * n.z;
        float hi = (n.x >= 0 ? box.max.x : box.min.x) * n.x + (n.y >= 0 ? box.max.y : box.min.y) * n.y +
                   (n.z >= 0 ? box.max.z : box.min.z) * n.z;
        // A box that only touches a slab's bound counts as outside.
        if (lo >= s.upper || hi <= s.lower)
            return true;
    }
    return false;
}

CPortalVisibility::CPortalVisibility() {
    for (SPortalVisInfo& info : mRoomInfo)
        resetInfo(info);
    for (SPortalVisInfo& info : mDoorwayInfo)
        resetInfo(info);
}

// A point in no room leaves mVisRoom without a valid index, which later sends computeVisibility
// down the trivial path.
int CPortalVisibility::setVisPos(const CVector& pos) {
    mVisPos = pos;
    mVisRoom = gPortalSet->findRoomForPoint(pos);
    return mVisRoom;
}

int CPortalVisibility::setDefaultVisPos() {
    return setVisPos(mPos);
}

void CPortalVisibility::setDefaultClipRegion2D() {
    setRect(mClipRegion, mWindow);
}

// Set this before computing: resetInfo and all three paths read the region. It needs x1 < x2 and
// y1 < y2, or every cut in the flood comes out empty.
void CPortalVisibility::setClipRegion2D(float x1, float y1, float x2, float y2) {
    mClipRegion[0] = x1;
    mClipRegion[1] = y1;
    mClipRegion[2] = x2;
    mClipRegion[3] = y2;
}

void CPortalVisibility::get3DClipVolumeFromViewFrustum(CConvexPolyhedron* out, bool box) const {
    get3DVolumeForViewFrustum(out, box);
}

// With a clip region of 0, 0, 640, 480 the empty rectangle is 640, 480, 0, 0; a first point at
// 100, 50 turns it into 100, 50, 100, 50.
void CPortalVisibility::resetInfo(SPortalVisInfo& info) const {
    info.state = 0;
    // Empty rectangles are inverted so that growing them by min and max works.
    const float inverted[4] = {mClipRegion[2], mClipRegion[3], mClipRegion[0], mClipRegion[1]};
    setRect(info.projectedRegion, inverted);
    setRect(info.visibleRegion, inverted);
    info.inQueue = 0;
}

// Doesn't look for duplicates, and drops the room silently once the list is full.
void CPortalVisibility::appendVisible(int room) {
    if (mNumVisibleRooms < kMaxVisRooms)
        mVisibleRooms[mNumVisibleRooms++] = room;
}

// Returns null in exactly the cases where nodeForEntry does, so checking one result covers both.
SPortalVisInfo* CPortalVisibility::infoForEntry(int32_t entry) {
    if (!nodeForEntry(entry))
        return nullptr;
    return entry & kDoorwayNodeBit ? &mDoorwayInfo[entry & 0x7fffffff] : &mRoomInfo[entry];
}

// Projects the hull of one PVS entry to a screen rectangle and decides whether the flood may enter
// it. An entry left at state 0 blocks the flood.
void CPortalVisibility::classifyPvsEntry(int32_t entry) {
    SSceneNode* node = nodeForEntry(entry);
    if (!node)
        return;
    SPortalVisInfo& info = *infoForEntry(entry);
    bool isDoorway = entry & kDoorwayNodeBit;
    if (isDoorway) {
        const SDoorway* d = static_cast<SDoorway*>(node);
        // Two equal words above zero mean closed: 2 and 2 block the view, while 1 and 2, or 0 and
        // 0, let it through.
        if (d->mVisWords[0] == d->mVisWords[1] && d->mVisWords[0] > 0) {
            info.state = 0; // closed
            return;
        }
    }
    const CVector* points = hullPoints(entry, node);
    int count = node->mNumHullPoints;
    if (count > hullCapacity(entry))
        count = hullCapacity(entry);
    // Starts with all bits set, so that only codes shared by every point survive the AND.
    int andCodes = -1;
    int orCodes = 0;
    for (int i = 0; i < count; i++) {
        float screen[2];
        // worldToScreen gets the address of x, so the vector's three floats must lie next to each
        // other.
        int code = worldToScreen(screen, &points[i].x);
        if (code >= 0) {
            float* r = info.projectedRegion;
            r[0] = screen[0] < r[0] ? screen[0] : r[0];
            r[1] = screen[1] < r[1] ? screen[1] : r[1];
            r[2] = screen[0] > r[2] ? screen[0] : r[2];
            r[3] = screen[1] > r[3] ? screen[1] : r[3];
        }
        andCodes &= code;
        orCodes |= code;
    }
    // Hidden when all points lie beyond one same edge. Points split between left and right share
    // no bit, so that hull stays, as it may span the view. The near code alone doesn't reject,
    // since a hull around the eye can still be seen.
    if (count == 0 || (andCodes & ~kOutNear) != 0) {
        info.state = 0;
        return;
    }
    float* r = info.projectedRegion;
    // A point beyond an edge has no usable position there, so the rectangle is stretched to that
    // edge of the clip region.
    if (orCodes & kOutRight)
        r[2] = mClipRegion[2];
    if (orCodes & kOutLeft)
        r[0] = mClipRegion[0];
    if (orCodes & kOutTop)
        r[1] = mClipRegion[1];
    if (orCodes & kOutBottom)
        r[3] = mClipRegion[3];
    // Such a room is visible without being reached through a doorway. Its visible rectangle
    // already equals the projected one, so no cut can grow it and the flood never queues it or
    // passes through it.
    if (!isDoorway && static_cast<CRoom*>(node)->mUsePvsOnly) {
        info.state = 2;
        setRect(info.visibleRegion, info.projectedRegion);
        appendVisible(entry);
    } else {
        info.state = 1;
    }
}

void CPortalVisibility::computeVisibility() {
    ProfileScope scope(ourComputeTag);
    // A null eye room covers an index out of range as well as an empty room slot.
    CRoom* eyeRoom = mVisRoom >= 0 && mVisRoom < gPortalSet->mNumRooms && mVisRoom < kMaxVisRooms
                         ? gPortalSet->mRooms[mVisRoom]
                         : nullptr;
    if (!eyeRoom) {
        computeTrivialVisibility();
        return;
    }
    if (eyeRoom->mUsePvsOnly) {
        computeSimpleVisibility();
        return;
    }

    int rooms = gPortalSet->mNumRooms < kMaxVisRooms ? gPortalSet->mNumRooms : kMaxVisRooms;
    int doorways = gPortalSet->mNumDoorways < kMaxVisDoorways ? gPortalSet->mNumDoorways : kMaxVisDoorways;
    // Must come before the PVS is classified, because entries the eye room's PVS doesn't name have
    // to stay at state 0.
    for (int i = 0; i < rooms; i++)
        resetInfo(mRoomInfo[i]);
    for (int i = 0; i < doorways; i++)
        resetInfo(mDoorwayInfo[i]);
    mNumVisibleRooms = 0;
    SPortalVisInfo& eyeInfo = mRoomInfo[mVisRoom];
    eyeInfo.state = 2;
    setRect(eyeInfo.projectedRegion, mClipRegion);
    setRect(eyeInfo.visibleRegion, mClipRegion);
    appendVisible(mVisRoom);

    // This limits the flood to the PVS: a room or doorway it leaves out is skipped even when a
    // scene link leads to it.
    int pvsCount = eyeRoom->mNumPvsRooms < kRoomMaxPvsRooms ? eyeRoom->mNumPvsRooms : kRoomMaxPvsRooms;
    for (int i = 0; i < pvsCount; i++)
        classifyPvsEntry(eyeRoom->mPvsRooms[i]);

    // head equal to tail means an empty ring, so the ring can hold one entry less than its size.
    int head = 0;
    int tail = 1;
    queueNodeList[0] = eyeRoom;
    queueInfoList[0] = &eyeInfo;
    eyeInfo.inQueue = 1;
    while (head != tail) {
        SSceneNode* node = queueNodeList[head];
        SPortalVisInfo* info = queueInfoList[head];
        head = (head + 1) % kPortalQueueSize;
        // Cleared as the node leaves the ring, so that it can be queued again if a later path
        // widens its rectangle.
        info->inQueue = 0;
        int links = node->mNumSceneLinks < kRoomMaxSceneLinks ? node->mNumSceneLinks : kRoomMaxSceneLinks;
        for (int k = 0; k < links; k++) {
            int32_t entry = node->mSceneLinks[k];
            SSceneNode* next = nodeForEntry(entry);
            SPortalVisInfo* nextInfo = infoForEntry(entry);
            if (!next || nextInfo->state == 0)
                continue;
            // What is seen of the next node is the overlap of this node's visible rectangle with
            // the next one's projection. Touching edges give no area and end the path.
            float cut[4];
            const float* a = info->visibleRegion;
            const float* b = nextInfo->projectedRegion;
            cut[0] = a[0] > b[0] ? a[0] : b[0];
            cut[1] = a[1] > b[1] ? a[1] : b[1];
            cut[2] = a[2] < b[2] ? a[2] : b[2];
            cut[3] = a[3] < b[3] ? a[3] : b[3];
            if (cut[0] >= cut[2] || cut[1] >= cut[3])
                continue;
            float* v = nextInfo->visibleRegion;
            // The union is one bounding rectangle: x ranges 10 to 20 and 30 to 40 become 10 to 40,
            // gap included. It may show too much but never too little.
            float grown[4] = {cut[0] < v[0] ? cut[0] : v[0], cut[1] < v[1] ? cut[1] : v[1],
                              cut[2] > v[2] ? cut[2] : v[2], cut[3] > v[3] ? cut[3] : v[3]};
            // This ends the flood when links form a cycle: rectangles only grow, within their
            // projections, and an unchanged one isn't queued again.
            if (grown[0] == v[0] && grown[1] == v[1] && grown[2] == v[2] && grown[3] == v[3])
                continue;
            setRect(v, grown);
            if (nextInfo->state != 2) {
                nextInfo->state = 2;
                if (!(entry & kDoorwayNodeBit))
                    appendVisible(entry);
            }
            // Queued even if already visible, because the wider rectangle must be passed on to its
            // neighbours. inQueue keeps a node from filling two slots.
            if (!nextInfo->inQueue) {
                queueNodeList[tail] = next;
                queueInfoList[tail] = nextInfo;
                tail = (tail + 1) % kPortalQueueSize;
                nextInfo->inQueue = 1;
                // A full ring would look empty to the loop and silently lose nodes, hence the
                // fatal stop.
                if (tail == head)
                    GTFO("CPortalSet::computeVisibleRoomList - queue full");
            }
        }
    }
    finishVisibility(false);
}

// Runs last on each path, since its steps read the finished visible list and rectangles.
void CPortalVisibility::finishVisibility(bool useClipVolume) {
    ProfileScope scope(ourFinishTag);
    computePvsRoomList(useClipVolume);
    computeRoomClipPlanes();
    computeVisibleVolume(useClipVolume);
}

// With no eye room there are no portals to start from, so each room is tested by its bounding box
// alone and gets the whole clip region. Doorway infos are not touched.
void CPortalVisibility::computeTrivialVisibility() {
    ProfileScope scope(ourTrivialTag);
    mNumVisibleRooms = 0;
    mNumPvsRooms = 0;
    int rooms = gPortalSet->mNumRooms < kMaxVisRooms ? gPortalSet->mNumRooms : kMaxVisRooms;
    for (int i = 0; i < rooms; i++) {
        SPortalVisInfo& info = mRoomInfo[i];
        CRoom* room = gPortalSet->mRooms[i];
        if (!room || boxOutsideClipVolume(mClipVolume, room->mBoundingBox)) {
            resetInfo(info);
            continue;
        }
        appendVisible(i);
        info.state = 2;
        setRect(info.projectedRegion, mClipRegion);
        setRect(info.visibleRegion, mClipRegion);
    }
    finishVisibility(true);
}

// Needs a valid mVisRoom, which computeVisibility has checked. The eye room is added without a box
// test.
void CPortalVisibility::computeSimpleVisibility() {
    ProfileScope scope(ourSimpleTag);
    int rooms = gPortalSet->mNumRooms < kMaxVisRooms ? gPortalSet->mNumRooms : kMaxVisRooms;
    // Only the state is cleared, so a hidden room's rectangles may be left from an earlier
    // computation; check the state before reading them.
    for (int i = 0; i < rooms; i++)
        mRoomInfo[i].state = 0;
    mNumVisibleRooms = 0;
    auto addFull = [this](int room) {
        SPortalVisInfo& info = mRoomInfo[room];
        info.state = 2;
        setRect(info.projectedRegion, mClipRegion);
        setRect(info.visibleRegion, mClipRegion);
        appendVisible(room);
    };
    addFull(mVisRoom);
    const CRoom* eyeRoom = gPortalSet->mRooms[mVisRoom];
    int pvsCount = eyeRoom->mNumPvsRooms < kRoomMaxPvsRooms ? eyeRoom->mNumPvsRooms : kRoomMaxPvsRooms;
    for (int i = 0; i < pvsCount; i++) {
        int32_t entry = eyeRoom->mPvsRooms[i];
        // Only rooms are wanted here, so negative entries are passed over.
        if (entry < 0 || !nodeForEntry(entry))
            continue;
        if (!boxOutsideClipVolume(mClipVolume, gPortalSet->mRooms[entry]->mBoundingBox))
            addFull(entry);
    }
    finishVisibility(true);
}

void CPortalVisibility::computePvsRoomList(bool) {
    ProfileScope scope(ourPvsListTag);
    const CRoom* eyeRoom = mVisRoom >= 0 && mVisRoom < gPortalSet->mNumRooms ? gPortalSet->mRooms[mVisRoom] : nullptr;
    if (!eyeRoom) {
        // Without an eye room there is no PVS to copy, so the visible rooms stand in for it.
        mNumPvsRooms = mNumVisibleRooms;
        for (int i = 0; i < mNumVisibleRooms; i++)
            mPvsRooms[i] = mVisibleRooms[i];
        return;
    }
    mNumPvsRooms = 0;
    mPvsRooms[mNumPvsRooms++] = mVisRoom;
    int pvsCount = eyeRoom->mNumPvsRooms < kRoomMaxPvsRooms ? eyeRoom->mNumPvsRooms : kRoomMaxPvsRooms;
    // Entries are copied unfiltered after the eye room, so one may carry kDoorwayNodeBit.
    for (int i = 0; i < pvsCount && mNumPvsRooms < kMaxVisRooms; i++)
        mPvsRooms[mNumPvsRooms++] = eyeRoom->mPvsRooms[i];
}

void CPortalVisibility::computeRoomClipPlanes() {
    ProfileScope scope(ourClipPlanesTag);
    for (int i = 0; i < mNumVisibleRooms; i++) {
        SPortalVisInfo& info = mRoomInfo[mVisibleRooms[i]];
        const float* r = info.visibleRegion;
        getSideClipPlanesFor2DRegion(r[0], r[1], r[2], r[3], info.clipPlaneNormals, info.clipPlaneDists);
    }
}

// Narrows the view's clip volume to the box around the visible rooms' hulls. Whenever that can't
// be done, the full clip volume is used, which is larger and so never culls too much.
void CPortalVisibility::computeVisibleVolume(bool useClipVolume) {
    ProfileScope scope(ourVolumeTag);
    if (useClipVolume) {
        mVisibleVolume = mClipVolume;
        return;
    }
    CBoundingBox3D box; // empty
    for (int i = 0; i < mNumVisibleRooms; i++) {
        const CRoom* room = gPortalSet->mRooms[mVisibleRooms[i]];
        int count = room->mNumHullPoints < kRoomMaxHullPoints ? room->mNumHullPoints : kRoomMaxHullPoints;
        for (int k = 0; k < count; k++)
            box.add(room->mHullPoints[k]);
    }
    // Still inverted when no visible room had a hull point.
    if (box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z) {
        mVisibleVolume = mClipVolume;
        return;
    }
    CConvexPolyhedron poly;
    poly.setToBox(box);
    if (poly.intersectClipVolume(mClipVolume))
        mVisibleVolume.setup(poly);
    else
        mVisibleVolume = mClipVolume;
}

// Overwrites the set's single current room and visible list. mVisibleRooms there holds
// kMaxSetRooms entries, so kMaxVisRooms must not exceed that.
void CPortalVisibility::copyToPortalGlobals() const {
    gPortalSet->mCurrentRoom = mVisRoom;
    gPortalSet->mNumVisibleRooms = mNumVisibleRooms;
    for (int i = 0; i < mNumVisibleRooms; i++)
        gPortalSet->mVisibleRooms[i] = mVisibleRooms[i];
}
