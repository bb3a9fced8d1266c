// Streamed room geometry (see room_stream.h): the heap and its sizing, laying a room's block
// out over its parts and textures, eviction, the compaction callback and the per-frame pass.
#include "engine/level/room_stream.h"

#include "engine/actors/level_actors.h"
#include "engine/files/archive/file_info.h"
#include "engine/files/stream/async_disc.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/memory/garbage_heap.h"
#include "engine/ground/os/os_services.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"
#include "engine/render/texture_format.h"
#include "engine/scene/game_view.h"
#include "engine/services/time/frame_time.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// The heap object itself. The code below asks gBigHeap whether a heap exists, since this object
// stands here even before init and after kill.
CGarbageHeap geomHeap;
// Null or the address of geomHeap, nothing else: initStreamingHeap sets it and killStreamingHeap
// clears it.
CGarbageHeap* gBigHeap = nullptr;
unsigned char* geomHeapPtr = nullptr;
int32_t geomHeapSize = 0;
bool streamingGeometryIsEnabled = false;
bool roomPrioritiesValid = false;
// Rank of each room, rebuilt on every pass: 5 visible, 4 potentially visible from a view's own
// room, 3 kept loaded, 2 worth reading ahead, 1 not read but spared by the mildest eviction, 0
// free to go.
uint8_t roomPriorityList[kMaxSetRooms];
// Squared distance from the room's bounding box to the nearest view. It breaks ties between rooms
// of equal priority: the nearer is read first, the farther is freed first.
float roomDistList[kMaxSetRooms];
int32_t roomLoadStamp[kMaxSetRooms];
int32_t nextLoadStamp = 1;
// 0 means that no read is open. Otherwise currentStreamingRoom names the room whose block the read
// fills, so the two are set and cleared together.
int32_t streamAsyncHandle = 0;
int32_t currentStreamingRoom = -1;
SFileInfo streamFileInfo;
CVector lastViewPos(0.0f, 0.0f, 0.0f);
float roomBytesUpdateTimer = 15.0f;
int32_t roomBytesLoaded = 0;
int32_t roomBytesFreed = 0;
float roomBytesTimePassed = 0.0f;

ProfileTag ourStreamingTag("CPortalSet_processStreamingGeometry");

constexpr float kStatisticsPeriod = 15.0f;
// Pause between two looks at a read that is being waited for, 5 ms, so that waiting does not spin
// the processor.
constexpr double kDemandPollSeconds = 0.005;

unsigned char* blockPointer(uintptr_t address) {
    return reinterpret_cast<unsigned char*>(address);
}

// Room indices from lists, from the point lookup and from the read state can be -1 or point at an
// empty slot, so they pass through here before mRooms is indexed with them.
bool validRoom(int index) {
    return index >= 0 && index < gPortalSet->mNumRooms && gPortalSet->mRooms[index];
}

// The texture-cache handle of a streamed texture, its header cached on first use. Null when
// there is no texture cache to register with.
textureStruct* streamedHandle(SStreamingTexture& t) {
    if (!slotList) {
        return nullptr;
    }
    if (!findTextureSlot(&t.mTexture)) {
        String error;
        CStrList messages;
        cacheStreamingTextureHeader(t, error, messages);
    }
    // The second lookup decides the outcome: if caching the header failed there is still no slot
    // and the caller gets null. The error text is dropped.
    return findTextureSlot(&t.mTexture) ? &t.mTexture : nullptr;
}

// Without a handle nothing is registered, yet layOutBlock still counts the texture's bytes, so the
// layout comes out the same with or without a texture cache.
void registerTexture(SStreamingTexture& t, unsigned char* texels) {
    if (textureStruct* handle = streamedHandle(t)) {
        CMini3D::loadStreamingTexture(handle, texels);
    }
}

void releaseTexture(SStreamingTexture& t) {
    if (!slotList) {
        return;
    }
    STextureEntry* slot = findTextureSlot(&t.mTexture);
    // Just a slot that holds streamed data is given up. A texture that was never registered, or
    // was already released, passes through untouched, so repeated release does no harm.
    if (slot && slot->cacheControl == 1 && slot->streamedData) {
        CMini3D::freeStreamingTexture(&t.mTexture);
    }
}

// Walks a room's block in its one layout: the parts' packet data, then the light map, the
// room's streamed textures and its probes' textures, each texture on a 64-byte step from the
// block start, the whole rounded to 32 bytes. The first layout is checked against the room's
// stream size; nothing is placed past the block's end. Again: the block has moved, and every
// registration is renewed at its new address.
void layOutBlock(CRoom* room, bool again) {
    unsigned char* base = blockPointer(room->mStreamBlock);
    int64_t count = 0;
    auto fits = [&](int64_t bytes) {
        // count is 64 bits wide, so adding a large size cannot wrap past the comparison. A
        // negative size is refused as well and reported as -1.
        if (bytes < 0 || count + bytes > room->mStreamSize) {
            GTFO("Room stream data size mismatch! (expected %d, but read %d)", int(room->mStreamSize),
                 int(bytes < 0 ? -1 : count + bytes));
        }
    };
    // Rounds count up to the next multiple of step. With count 100 and step 64, (100 + 63) / 64
    // gives 2, so count becomes 128; a count of 128 stays 128.
    auto align = [&](int step) { count = (count + step - 1) / step * step; };
    for (int i = 0; i < room->mNumRenderParts; ++i) {
        CRenderPart& p = room->mRenderParts[i];
        // Brush instances take no bytes of the block, so count must not advance for them.
        // freeStreamingGeometry passes over the same parts.
        if (p.mFlags & kPartFlagBrushInstance) {
            continue;
        }
        fits(p.dataSize);
        p.loadStreamingData(base + count);
        count += p.dataSize;
    }
    auto place = [&](SStreamingTexture& t, const char* note) -> unsigned char* {
        // Aligning comes before the fit check, so the padding counts towards the block too. A
        // 64-byte texture at count 100 is placed at 128 and needs a block of at least 192 bytes.
        align(kStreamingBlockAlignment);
        const int64_t bytes = t.format().getMemorySizeInBytes();
        fits(bytes);
        unsigned char* at = base + count;
        if (again) {
            if (note) {
                debugPrintf("%s", note);
            }
            // The old registration still refers to the address the block had before the move, so
            // it is given up before the texture is registered at the new one.
            releaseTexture(t);
        }
        registerTexture(t, at);
        count += bytes;
        return at;
    };
    // The order of light map, room textures and probe textures is the order of the bytes in the
    // set file. Changing it here would hand textures each other's texels, and sizes that add up
    // the same would not reveal it.
    if (room->mLightmap.isPresent()) {
        place(room->mLightmap, "Resetting lightmap\n");
    }
    for (int i = 0; i < room->mNumStreamingTextures; ++i) {
        if (room->mStreamingTextures[i].isPresent()) {
            place(room->mStreamingTextures[i], nullptr);
        }
    }
    CPortalSet* set = gPortalSet;
    for (int i = 0; i < room->mNumLightingProbes && i < kRoomMaxProbes; ++i) {
        CLightingProbe* found = set->roomProbeWithTextures(*room, i);
        // A probe slot without textures of its own adds nothing to the block. The freeing code
        // asks the same question through the same call, so both walk the same probes.
        if (!found) {
            continue;
        }
        CLightingProbe& probe = *found;
        if (probe.mAmbientCube.isPresent()) {
            probe.mStreamAddress = place(probe.mAmbientCube, nullptr);
            probe.mAmbientCubeTexture = slotList ? &probe.mAmbientCube.mTexture : nullptr;
        }
        if (probe.mEnvMap.isPresent()) {
            place(probe.mEnvMap, nullptr);
        }
    }
    align(kStreamingBlockSizeStep);
    // The end must match exactly, not just fit: a count of 200 rounds to 224, and any stream size
    // other than 224 is fatal. After a move the sizes are those already checked, so the test is
    // left out.
    if (!again && count != room->mStreamSize) {
        GTFO("Room stream data size mismatch! (expected %d, but read %d)", int(room->mStreamSize), int(count));
    }
}

void listRooms() {
    for (int r = 0; r < gPortalSet->mNumRooms; ++r) {
        const CRoom* room = gPortalSet->mRooms[r];
        if (room->mStreamBlock || room->mStreamed) {
            debugPrintf("Room %3d PacketData = %p Loaded: %d Name: %s\n", r,
                        static_cast<void*>(blockPointer(room->mStreamBlock)), int(room->mStreamed), room->mName);
        }
    }
}

void movedBlock(uintptr_t newAddress, uintptr_t oldAddress) {
    // The heap reports the new address first, while garbageMan takes the old one first, so the two
    // change places here.
    garbageMan(oldAddress, newAddress);
}

void compactHeap() {
    // The listing is printed before and after, so that a log shows which packet data addresses the
    // compaction changed.
    listRooms();
    geomHeap.garbageCollect(movedBlock);
    listRooms();
}

// Eviction goes through here so that its bytes enter the turnaround statistics. Resets and failed
// or refused reads call freeStreamingGeometry directly and are not counted.
void freeRoom(int index) {
    CRoom* room = gPortalSet->mRooms[index];
    roomBytesFreed += room->mStreamSize;
    room->freeStreamingGeometry();
}

// Waits for the read in progress to settle and ends it: its block may then be freed, as the
// drive no longer writes into it.
void endRead() {
    // Blocks the calling thread until the read has finished or failed. The result is not looked at
    // and the room is not laid out, so the caller has to free its block.
    if (streamAsyncHandle) {
        for (;;) {
            int status = asyncLoadGetStatus(streamAsyncHandle);
            if (status != eAsyncLoadReading && status != eAsyncLoadInProgress) {
                break;
            }
            sleepThread(kDemandPollSeconds);
        }
        asyncLoadClose(streamAsyncHandle);
        streamAsyncHandle = 0;
    }
    currentStreamingRoom = -1;
}

} // namespace

// Undoes layOutBlock and returns the block: first everything that refers into the block, then the
// block itself. It also serves a room that was only partly set up, such as one whose read failed,
// and does nothing harmful to a room with no block.
void CRoom::freeStreamingGeometry() {
    for (int i = 0; i < mNumRenderParts; ++i) {
        CRenderPart& p = mRenderParts[i];
        if (!(p.mFlags & kPartFlagBrushInstance) && p.mStreamData) {
            p.freeStreamingData();
        }
    }
    // Textures are registered only once a block is laid out, so a room still waiting for its read
    // has none to release.
    if (mStreamed) {
        if (mLightmap.isPresent()) {
            releaseTexture(mLightmap);
        }
        for (int i = 0; i < mNumStreamingTextures; ++i) {
            if (mStreamingTextures[i].isPresent()) {
                releaseTexture(mStreamingTextures[i]);
            }
        }
        CPortalSet* set = gPortalSet;
        for (int i = 0; i < mNumLightingProbes && i < kRoomMaxProbes; ++i) {
            CLightingProbe* found = set->roomProbeWithTextures(*this, i);
            if (!found) {
                continue;
            }
            CLightingProbe& probe = *found;
            for (SStreamingTexture* texture : {&probe.mAmbientCube, &probe.mEnvMap}) {
                if (texture->isPresent()) {
                    releaseTexture(*texture);
                }
            }
            // Both pointers lead into data that is about to go, so they are cleared before the
            // block is freed.
            probe.mStreamAddress = nullptr;
            probe.mAmbientCubeTexture = nullptr;
        }
    }
    if (mStreamBlock) {
        if (gBigHeap) {
            gBigHeap->freeMemory(mStreamBlock);
        }
        // Zero marks the room as having no block, which keeps findRoomToFree from offering it
        // again and prevents a second free.
        mStreamBlock = 0;
    }
    mLockFrames = 0;
    mStreamed = false;
}

void finishedStreamingRoom(CRoom* room) {
    layOutBlock(room, false);
    // Set after the layout, since this flag tells garbageMan and freeStreamingGeometry that
    // registrations exist to be renewed or released.
    room->mStreamed = true;
}

int findRoomToFree(int limit) {
    int best = -1;
    for (int r = 0; r < gPortalSet->mNumRooms; ++r) {
        const CRoom* room = gPortalSet->mRooms[r];
        // A room without a block frees nothing: passing it over keeps the callers' loops finite.
        if (!room->isStreamingGeometryLoaded() || room->mStreamSize == 0 || !room->mStreamBlock ||
            room->mLockFrames != 0 || roomPriorityList[r] >= limit) {
            continue;
        }
        // Example with limit 2: rooms of priority 0 at distances 900 and 2500 and one of priority
        // 1 at 9000. The second replaces the first because it is farther, and the third loses on
        // priority despite its distance.
        if (best < 0 || roomPriorityList[r] < roomPriorityList[best] ||
            (roomPriorityList[r] == roomPriorityList[best] && roomDistList[r] > roomDistList[best])) {
            best = r;
        }
    }
    return best;
}

void garbageMan(uintptr_t oldAddress, uintptr_t newAddress) {
    debugPrintf("Moving %p -> %p\n", static_cast<void*>(blockPointer(oldAddress)),
                static_cast<void*>(blockPointer(newAddress)));
    debugPrintIndent(1);
    int found = -1;
    for (int r = 0; r < gPortalSet->mNumRooms && found < 0; ++r) {
        if (gPortalSet->mRooms[r]->mStreamBlock == oldAddress) {
            found = r;
        }
    }
    if (found < 0) {
        GTFO("garbageMan - Didn't find the old address");
    }
    CRoom* room = gPortalSet->mRooms[found];
    debugPrintf("Found room %d: %s\n", found, room->mName);
    // Stored before the layout runs, because layOutBlock takes its base address from this field.
    room->mStreamBlock = newAddress;
    // A block not yet laid out holds nothing registered.
    if (room->mStreamed) {
        layOutBlock(room, true);
    }
    debugPrintIndent(-1);
}

CGarbageHeap* streamingHeapForDebug() {
    return gBigHeap;
}

int streamingHeapSizeForDebug() {
    return geomHeapSize;
}

bool isStreamingGeometryEnabled() {
    return streamingGeometryIsEnabled;
}

int streamingRoomPriority(int room) {
    return room >= 0 && room < kMaxSetRooms ? roomPriorityList[room] : 0;
}

int currentStreamingRoomForDebug() {
    return currentStreamingRoom;
}

// ---- CPortalSet ---------------------------------------------------------------------------

int CPortalSet::computeStreamingNeed() const {
    // The result is the largest sum over any one room and the rooms potentially visible from it. A
    // room of 300 bytes that lists rooms of 200 and 100 needs 600; the heap is sized for the worst
    // such room, not for the whole set.
    int need = 0;
    for (int r = 0; r < mNumRooms; ++r) {
        const CRoom* room = mRooms[r];
        int64_t sum = room->mStreamSize;
        for (int i = 0; i < room->mNumPvsRooms; ++i) {
            const int other = room->mPvsRooms[i];
            if (other >= 0 && other < mNumRooms) {
                sum += mRooms[other]->mStreamSize;
            }
        }
        if (sum > need) {
            // The sum is 64 bits wide and is capped here. initStreamingHeap then refuses the
            // capped value with an error instead of overflowing.
            need = sum > INT32_MAX ? INT32_MAX : int(sum);
        }
    }
    return need;
}

bool CPortalSet::initStreamingHeap(int need, String& error) {
    // Success without work: the set keeps an existing arrangement, nothing streams, or a heap
    // already stands. A heap that is already there is not resized; checkStreamingHeap compares its
    // size with the need later.
    if (mKeepGeometryHeap || need < 1 || gBigHeap) {
        return true;
    }
    debugPrintf("PORTAL: Need %dKB for streaming, so we'll add %dKB on top of that\n", need / 1024,
                kStreamingHeapExtraBytes / 1024);
    // Written as a subtraction so that the test itself cannot overflow, which need plus the extras
    // could.
    if (need > INT32_MAX - kStreamingHeapExtraBytes - kStreamingBlockAlignment) {
        error.printf("Can't allocate %dKB for streaming geometry heap", need / 1024 + kStreamingHeapExtraBytes / 1024);
        return false;
    }
    geomHeapSize = need + kStreamingHeapExtraBytes;
    // The allocation is 64 bytes larger than the size given to the heap, leaving slack for
    // alignment. A need of 1000000 gives a heap of 1131072 bytes and an allocation of 1131136.
    geomHeapPtr = CRenderPacket::allocPacketMemory(geomHeapSize + kStreamingBlockAlignment);
    if (!geomHeapPtr) {
        error.printf("Can't allocate %dKB for streaming geometry heap", geomHeapSize / 1024);
        geomHeapSize = 0;
        return false;
    }
    geomHeap.init(reinterpret_cast<uintptr_t>(geomHeapPtr), geomHeapSize, kStreamingBlockAlignment,
                  kStreamingHeapMaxBlocks);
    gBigHeap = &geomHeap;
    debugPrintf("PORTAL: Geometry heap initialized, %d bytes @ address %p\n", geomHeapSize,
                static_cast<void*>(geomHeapPtr));
    return true;
}

void CPortalSet::killStreamingHeap() {
    // Must come first: it ends the read in progress and lets the rooms return their blocks while
    // the heap still exists. Only then may the heap and its memory go.
    resetStreamingGeometry(false);
    if (gBigHeap) {
        geomHeap.kill();
        gBigHeap = nullptr;
    }
    CRenderPacket::freePacketMemory(geomHeapPtr);
    geomHeapPtr = nullptr;
    geomHeapSize = 0;
}

void CPortalSet::checkStreamingHeap() {
    int parts = 0;
    for (int r = 0; r < mNumRooms; ++r) {
        parts += mRooms[r]->mNumRenderParts;
    }
    const int need = computeStreamingNeed();
    // Both conditions are needed for streaming to start. Here a missing or too small heap is
    // fatal, because the rooms could not all fit when the passes ask for them.
    if (parts >= 1 && need >= 1) {
        if (!gBigHeap) {
            GTFO("CPortalSet::checkStreamingHeap - Didn't allocated geom heap, but we need one!");
        }
        if (geomHeapSize < need) {
            GTFO("Portal streaming heap allocated for %d bytes but needs %d bytes!", int(geomHeapSize), need);
        }
        resetStreamingGeometry(true);
        return;
    }
    if (gBigHeap && !mKeepGeometryHeap) {
        killStreamingHeap();
    }
    resetStreamingGeometry(false);
}

// Brings every room back to unloaded, whether streaming is being turned on or off. Even with
// enable true it can end disabled: when the set has no rooms, when its first room has no stream
// offset, or when the stream file is not found.
void CPortalSet::resetStreamingGeometry(bool enable) {
    roomPrioritiesValid = false;
    if (streamingGeometryIsEnabled) {
        // The graphics processor must no longer read any room block.
        for (int i = 0; i < 3; ++i) {
            CMini3D::toggle();
        }
    }
    streamingGeometryIsEnabled = enable;
    // The drive must be done with the block it writes before the blocks go.
    endRead();
    for (int r = 0; r < mNumRooms; ++r) {
        mRooms[r]->freeStreamingGeometry();
    }
    // The room count is tested first, so that an empty set does not read mRooms[0].
    if (mNumRooms == 0 || mRooms[0]->mStreamOffset < 0) {
        streamingGeometryIsEnabled = false;
    }
    if (streamingGeometryIsEnabled) {
        nextLoadStamp = 1;
        std::memset(roomLoadStamp, 0, sizeof(roomLoadStamp));
        char name[80];
        // A set named abc reads from abc.bst under sets. A name too long for the buffer is cut
        // short rather than written past its end.
        std::snprintf(name, sizeof(name), "%s.bst", mName);
        streamFileInfo = SFileInfo();
        streamFileInfo.setName("sets", name);
        if (!getFileInfo(&streamFileInfo)) {
            streamingGeometryIsEnabled = false;
        }
    }
}

void CPortalSet::processStreamingGeometry() {
    // Leaving before mDemandStreaming is cleared keeps a pending demand alive for the first pass
    // that may render.
    if (!CMini3D::isOkToRender()) {
        return;
    }
    ProfileScope scope(ourStreamingTag);
    bool demand = mDemandStreaming;
    mDemandStreaming = false;

    // Locks count down one per pass. A room still above zero is passed over by findRoomToFree.
    for (int r = 0; r < mNumRooms; ++r) {
        if (mRooms[r]->mLockFrames > 0) {
            --mRooms[r]->mLockFrames;
        }
    }
    std::memset(roomPriorityList, 0, sizeof(roomPriorityList));
    roomPrioritiesValid = true;
    const bool outdoor = mLargeAllOutdoorSet != 0 || mNumDoorways == 0;

    const float dt = getGameFrameTime();
    // A demand starts a fresh statistics period, so its burst of loading is not averaged with the
    // quiet frames before it.
    if (demand) {
        roomBytesUpdateTimer = kStatisticsPeriod;
        roomBytesLoaded = roomBytesFreed = 0;
        roomBytesTimePassed = 0.0f;
    }
    roomBytesUpdateTimer -= dt;
    roomBytesTimePassed += dt;
    if (roomBytesUpdateTimer < 0.0f) {
        const float secs = roomBytesTimePassed > 0.0f ? roomBytesTimePassed : 1.0f;
        debugPrintf("PORTAL: Streaming turnaround totals: %d bytes, load %d bytes, free %d bytes (over %.2f secs)\n",
                    roomBytesLoaded + roomBytesFreed, roomBytesLoaded, roomBytesFreed, double(roomBytesTimePassed));
        debugPrintf("PORTAL: Streaming turnaround avg: %d bytes/sec, load %d bytes/sec, free %d bytes/sec\n",
                    int(float(roomBytesLoaded + roomBytesFreed) / secs), int(float(roomBytesLoaded) / secs),
                    int(float(roomBytesFreed) / secs));
        roomBytesUpdateTimer = kStatisticsPeriod;
        roomBytesLoaded = roomBytesFreed = 0;
        roomBytesTimePassed = 0.0f;
    }

    if (gGameViewCount > 0 && gGameViewList[0]) {
        const CVector pos = gGameViewList[0]->mPos;
        if (!demand && !mCinematicStreaming) {
            // Limits on squared distance: 100 units outdoors, 20 indoors. Indoors a step of (12,
            // 16, 0) gives exactly 400 and passes; (12, 17, 0) gives 433 and forces a demand. Only
            // the first view is watched.
            const float limit = outdoor ? 10000.0f : 400.0f;
            if ((pos - lastViewPos).lengthSq() > limit) {
                demand = true;
                debugPrintf("PORTAL: Camera moved suddenly - demanding streaming geometry\n");
            }
        }
        // Updated in cinematics too, so the first frame afterwards is compared with the latest
        // position and not with one from before the scene.
        lastViewPos = pos;
    }

    for (int v = 0; v < gGameViewCount; ++v) {
        const CGameView* view = gGameViewList[v];
        if (!view) {
            continue;
        }
        float x1, y1, x2, y2;
        // The visibility walk runs with its own window and API mode, so both are saved here and
        // put back after it.
        CMini3D::getWindow(&x1, &y1, &x2, &y2);
        const int savedMode = APImode;
        APImode = 0;
        CMini3D::setViewPosition(view->mPos);
        CMini3D::setViewOrientation(view->mOrient);
        CMini3D::setOrigin(view->mPos);
        computeVisibleRoomList(&view->mPos, 0);
        APImode = savedMode;
        CMini3D::setWindow(x1, y1, x2, y2);
        // The visible list is folded into the priorities before the next view computes its own, so
        // the ranks cover the views together.
        for (int i = 0; i < mNumVisibleRooms; ++i) {
            if (validRoom(mVisibleRooms[i])) {
                roomPriorityList[mVisibleRooms[i]] = 5;
            }
        }
        // In a cinematic no neighbours are ranked: visible rooms get 5, keep-loaded rooms 3, and
        // the others stay at 0.
        if (mCinematicStreaming) {
            continue;
        }
        const int home = findRoomForPoint(view->mPos);
        if (!validRoom(home)) {
            debugPrintf("CPortalSet::processStreamingGeometry - Don't know what room I'm in\n");
            continue;
        }
        const CRoom* room = mRooms[home];
        for (int i = 0; i < room->mNumPvsRooms; ++i) {
            const int other = room->mPvsRooms[i];
            // Ranks are only ever raised, so a room that some view sees keeps its 5.
            if (validRoom(other) && roomPriorityList[other] < 4) {
                roomPriorityList[other] = 4;
            }
        }
    }

    mNumPriorityRooms = 0;
    int64_t needed = 0;
    for (int r = 0; r < mNumRooms; ++r) {
        if (roomPriorityList[r] >= 4) {
            mPriorityRooms[mNumPriorityRooms++] = r;
            needed += mRooms[r]->mStreamSize;
        }
    }

    if (!mCinematicStreaming) {
        if (outdoor) {
            // When the wanted rooms alone fill more than about 80 percent of the heap, reading
            // ahead is held back: the neighbours below get 1, which protects them if loaded but
            // does not start a read.
            const bool tight = needed > int64_t(0.8f * float(geomHeapSize));
            if (validRoom(mCurrentRoom)) {
                const CRoom* current = mRooms[mCurrentRoom];
                for (int i = 0; i < current->mNumNearRooms; ++i) {
                    const int e = current->mNearRooms[i];
                    if (!validRoom(e) || roomPriorityList[e] < 4) {
                        continue;
                    }
                    const CRoom* near = mRooms[e];
                    for (int k = 0; k < near->mNumPvsRooms; ++k) {
                        const int a = near->mPvsRooms[k];
                        if (!validRoom(a)) {
                            continue;
                        }
                        // Outdoors the reach goes two steps: from the current room to its near
                        // rooms that are already wanted, then to what those may see. A visible
                        // near room gives 2 while there is space; otherwise an unranked room gets
                        // 1.
                        if (roomPriorityList[e] == 5 && !tight) {
                            if (roomPriorityList[a] < 2) {
                                roomPriorityList[a] = 2;
                            }
                        } else if (roomPriorityList[a] == 0) {
                            roomPriorityList[a] = 1;
                        }
                    }
                }
            }
        } else {
            // Indoors the walk uses the fixed list made above, so a room raised here does not
            // raise its own neighbours in turn. Neighbours of a visible room get 2, those of a
            // merely potentially visible one 1.
            for (int i = 0; i < mNumPriorityRooms; ++i) {
                const int r = mPriorityRooms[i];
                const uint8_t raise = roomPriorityList[r] == 5 ? 2 : 1;
                const CRoom* room = mRooms[r];
                for (int k = 0; k < room->mNumNearRooms; ++k) {
                    const int n = room->mNearRooms[k];
                    if (validRoom(n) && roomPriorityList[n] < raise) {
                        roomPriorityList[n] = raise;
                    }
                }
            }
        }
    }
    // Comes after the neighbour ranks so that a 1 or 2 is lifted to 3, while 4 and 5 stay as they
    // are.
    for (int r = 0; r < mNumRooms; ++r) {
        if (roomPriorityList[r] < 3 && mRooms[r]->mKeepLoaded) {
            roomPriorityList[r] = 3;
        }
    }

    mNumVisibleLights = 0;
    if (mNumLights > 0) {
        // Flags remove duplicates: a light listed by two priority rooms enters mVisibleLights
        // once, and the result is in ascending index order.
        static bool wanted[kMaxSetLights];
        std::memset(wanted, 0, sizeof(wanted));
        for (int i = 0; i < mNumPriorityRooms; ++i) {
            const CRoom* room = mRooms[mPriorityRooms[i]];
            for (int k = 0; k < room->mNumLights; ++k) {
                const int light = room->mLightIndices[k];
                if (light >= 0 && light < mNumLights && light < kMaxSetLights) {
                    wanted[light] = true;
                }
            }
        }
        for (int l = 0; l < mNumLights && l < kMaxSetLights; ++l) {
            if (wanted[l]) {
                mVisibleLights[mNumVisibleLights++] = l;
            }
        }
    }

    // The ranks, priority rooms and visible lights above are still computed for a set that does
    // not stream.
    if (!streamingGeometryIsEnabled) {
        return;
    }

    for (int r = 0; r < mNumRooms; ++r) {
        float best = 1e30f;
        for (int v = 0; v < gGameViewCount; ++v) {
            if (gGameViewList[v]) {
                const float d = mRooms[r]->mBoundingBox.distanceSqToPoint(gGameViewList[v]->mPos);
                best = d < best ? d : best;
            }
        }
        roomDistList[r] = best;
    }

    // Rooms whose read failed during this pass wait for a later frame: a demand pass would
    // otherwise read a failing room forever.
    static bool failedThisPass[kMaxSetRooms];
    std::memset(failedThisPass, 0, sizeof(failedThisPass));
    bool demandSwitched = false;
    int loops = 0;
    // Each round settles the open read, picks the most wanted room, finds it a block and starts
    // its read. A normal pass never waits and starts at most one read. A demand pass goes round
    // until no visible room is left to read or a step fails.
    for (;;) {
        ++loops;
        if (streamAsyncHandle) {
            const int status = asyncLoadGetStatus(streamAsyncHandle);
            if (status == eAsyncLoadReading || status == eAsyncLoadInProgress) {
                if (!demand) {
                    break;
                }
                sleepThread(kDemandPollSeconds);
                continue;
            }
            asyncLoadClose(streamAsyncHandle);
            streamAsyncHandle = 0;
            if (validRoom(currentStreamingRoom)) {
                CRoom* room = mRooms[currentStreamingRoom];
                if (status == eAsyncLoadFinished) {
                    roomBytesLoaded += room->mStreamSize;
                    finishedStreamingRoom(room);
                } else {
                    // Dropped: the block goes too, so that no orphan reaches a compaction.
                    failedThisPass[currentStreamingRoom] = true;
                    room->freeStreamingGeometry();
                }
            }
            currentStreamingRoom = -1;
        }

        int64_t missing = 0;
        int chosen = -1;
        int firstVisible = -1;
        for (int r = 0; r < mNumRooms; ++r) {
            const int priority = roomPriorityList[r];
            // Rooms of rank 1 are not read; they only stay if they are already in memory.
            if (priority < 2 || mRooms[r]->isStreamingGeometryLoaded() || failedThisPass[r]) {
                continue;
            }
            if (priority >= 4) {
                missing += mRooms[r]->mStreamSize;
            }
            if (priority == 5 && firstVisible < 0) {
                firstVisible = r;
            }
            if (chosen < 0 || priority > roomPriorityList[chosen] ||
                (priority == roomPriorityList[chosen] && roomDistList[r] < roomDistList[chosen])) {
                chosen = r;
            }
        }
        // A demand takes visible rooms in index order, whatever their distance, since it waits for
        // them all anyway.
        if (demand && firstVisible >= 0) {
            chosen = firstVisible;
        }

        // Runs once per pass, and only after an open read has been settled above: compacting could
        // otherwise move the block that the drive is writing into.
        if (demand && !demandSwitched) {
            demandSwitched = true;
            // Once the graphics processor has finished, the frame locks have no more purpose.
            // Clearing them lets findRoomToFree consider those rooms.
            CMini3D::finishDMA();
            for (int r = 0; r < mNumRooms; ++r) {
                mRooms[r]->mLockFrames = 0;
            }
            // Total free bytes are enough as a measure here, scattered or not, because the
            // compaction that follows joins them.
            while (geomHeap.totalFreeBytes() < missing) {
                const int victim = findRoomToFree(1);
                if (victim < 0) {
                    debugPrintf("PORTAL Streaming: **WARNING** Can't find enough stuff to free to fit everything we "
                                "need for demand switch!\n");
                    break;
                }
                debugPrintf("Freeing room %s\n", mRooms[victim]->mName);
                freeRoom(victim);
            }
            compactHeap();
        }

        if (chosen < 0) {
            break;
        }
        CRoom* room = mRooms[chosen];
        const int priority = roomPriorityList[chosen];
        uintptr_t block = geomHeap.allocMemory(room->mStreamSize);
        bool retry = false;
        while (!block) {
            // The limit says how dear a victim may be: a read-ahead room of rank 2 displaces only
            // rank 0, rank 3 and up also displaces rank 1, and the retry for a visible outdoor
            // room takes anything below 4.
            const int limit = retry ? 4 : priority >= 3 ? 2 : 1;
            const int victim = findRoomToFree(limit);
            if (victim < 0) {
                if (outdoor && priority == 5 && !retry) {
                    retry = true;
                    continue;
                }
                break;
            }
            debugPrintf("Freeing room %s\n", mRooms[victim]->mName);
            freeRoom(victim);
            // Tried again after each single eviction, so no more rooms are freed than it takes to
            // open a large enough gap.
            block = geomHeap.allocMemory(room->mStreamSize);
        }
        if (!block) {
            // Compacting stalls for the graphics processor and moves blocks, so it is kept for
            // rooms that matter: rank 3 and up indoors, visible rooms only outdoors. The others
            // wait for a later frame.
            if (priority < 3 || (outdoor && priority < 5)) {
                break;
            }
            debugPrintf("PORTAL: **OUCH** Can't find enough free space for room without re-compacting heap.\n");
            CMini3D::finishDMA();
            for (int r = 0; r < mNumRooms; ++r) {
                CRoom* other = mRooms[r];
                const bool queued = other->mLockFrames != 0;
                other->mLockFrames = 0;
                // Frees every loaded room below rank 3 at once, locked or not, as the finished DMA
                // allows, so that the compaction leaves the largest possible gap.
                if (roomPriorityList[r] < 3 && other->mStreamed && other->mStreamBlock) {
                    debugPrintf("Freeing room %s (%d bytes) %s", other->mName, int(other->mStreamSize),
                                queued ? "(queued)\n" : "\n");
                    freeRoom(r);
                }
            }
            compactHeap();
            block = geomHeap.allocMemory(room->mStreamSize);
            if (!block) {
                debugPrintf("PORTAL Streaming: **WARNING** Can't allocate room after garbage collecting heap!\n");
                break;
            }
        }

        // Set before the read starts, so that a refused read can return the block through
        // freeStreamingGeometry.
        room->mStreamBlock = block;
        const int handle = asyncLoadBegin(streamFileInfo, room->mStreamOffset, room->mStreamSize, blockPointer(block));
        if (handle == 0) {
            // Refused: the block goes back at once; the room is chosen again on a later frame.
            room->freeStreamingGeometry();
            break;
        }
        streamAsyncHandle = handle;
        currentStreamingRoom = chosen;
        roomLoadStamp[chosen] = ++nextLoadStamp;
        // A demand blocks only for visible rooms. A read of lower rank is left running, and a
        // later pass picks up its result.
        if (priority < 5 || !demand) {
            break;
        }
        sleepThread(kDemandPollSeconds);
    }

    // More than one round happens only in a demand pass, which may have slept for a long time.
    // Frame timing is restarted after it.
    if (loops > 1 && gGameBase) {
        initFrameTime();
    }
    if (demand) {
        debugPrintf("PORTAL: Finished demanding streaming geometry\n");
    }
}
