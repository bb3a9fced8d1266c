// Streamed room geometry: the heap's sizing and checks, demand and ordinary passes over a row
// of rooms read from a set file, random load, evict and compaction sequences checked against
// the writer's own layout, dropped reads, the layout check and the camera-jump rule.
#include "engine/console/console_services.h"
#include "engine/files/stream/async_disc.h"
#include "engine/ground/memory/garbage_heap.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/level/room_stream.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/game_view.h"
#include "platform/dvd/dvd.h"
#include "platform/os/os.h"
#include "tests/support/report_capture.h"
#include "tests/support/texture_cache_setup.h"
#include "tests/support/xorshift.h"
#include "tools/content/level_set_writer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kRooms = 8;

// Packet data of `size` bytes: a pattern with the layout version in byte 17.
std::string packetData(int size, int seed) {
    std::string data;
    for (int i = 0; i < size; ++i) {
        data.push_back(char((seed * 37 + i * 11) & 0xff));
    }
    data[17] = char(kRenderPacketLayoutVersion);
    return data;
}

// A row of box rooms along x with doorways between neighbours; each room streams packet data,
// a light map, textures of assorted sizes (some not a multiple of 64 bytes) and a probe.
SLevelSetDesc streamedRow(int rooms = kRooms) {
    SLevelSetDesc d;
    for (int i = 0; i < rooms; ++i) {
        SSetRoom r;
        r.name = "room" + std::to_string(i);
        r.box = CBoundingBox3D(CVector(10.0f * float(i), 0, 0), CVector(10.0f * float(i + 1), 10, 10));
        r.triangles = boxTriangles(r.box, 0, true);
        SSetCollisionPart part;
        part.box = r.box;
        r.collisionParts.push_back(part);
        for (int k = 0; k < 1 + i % 2; ++k) {
            SSetRenderPart p;
            p.flags = 0;
            p.mesh.packet.data = packetData(64 * (1 + (i + k) % 3) + 32, i * 5 + k);
            r.renderParts.push_back(p);
        }
        SSetRenderPart brush; // an instanced part has nothing in the block
        brush.brushInstance = 0;
        r.renderParts.push_back(brush);
        r.lightmapName = "lm" + std::to_string(i);
        r.lightmapFormat[1] = 4;
        r.lightmapFormat[2] = 2; // 32 bytes
        SSetStreamedTexture big;
        big.name = "big" + std::to_string(i);
        big.format[1] = 128;
        big.format[2] = 32 << (i % 3); // 16, 32 or 64 KB
        r.streamedTextures.push_back(big);
        SSetStreamedTexture absent; // a record without a name has nothing in the block
        r.streamedTextures.push_back(absent);
        SSetStreamedTexture odd;
        odd.name = "odd" + std::to_string(i);
        odd.format[4] = 1; // 4 x 4 and a level below: 80 bytes
        r.streamedTextures.push_back(odd);
        r.probes = {i};
        r.layOutBlock = true;
        if (i > 0) {
            r.pvs.push_back(i - 1);
            r.nearRooms.push_back(i - 1);
        }
        if (i + 1 < rooms) {
            r.pvs.push_back(i + 1);
            r.nearRooms.push_back(i + 1);
            SSetDoorway door;
            const float x = 10.0f * float(i + 1);
            door.hull = {CVector(x, 0, 2), CVector(x, 8, 2), CVector(x, 8, 8), CVector(x, 0, 8)};
            door.front = i;
            door.back = i + 1;
            d.doorways.push_back(door);
        }
        d.rooms.push_back(r);
        SSetProbe probe;
        probe.pos = r.box.center();
        probe.ambientName = "amb" + std::to_string(i);
        probe.envName = "env" + std::to_string(i);
        probe.envFormat[1] = 2;
        probe.envFormat[2] = 2; // 16 bytes
        d.probes.push_back(probe);
    }
    SMeshDesc brushMesh;
    brushMesh.packet.data = packetData(64, 99);
    d.brushMeshes.push_back(brushMesh);
    d.brushInstances.push_back(SSetBrushInstance());
    return d;
}

CVector centreOf(int room) {
    return CVector(10.0f * float(room) + 5.0f, 5.0f, 5.0f);
}

void compactWithGarbageMan() {
    streamingHeapForDebug()->garbageCollect(
        [](uintptr_t newAddress, uintptr_t oldAddress) { garbageMan(oldAddress, newAddress); });
}

class RoomStream : public ::testing::Test {
  protected:
    void SetUp() override {
        // The back end's texture calls only; no frames are shown (nothing to flip).
        APImode = 0;
        OSSetVirtualTime(true);
        initAsyncIO();
        mSavedOwner = CMini3D::currentOwnerThread;
        CMini3D::currentOwnerThread = getCurrentThread();
        mSavedViewCount = gGameViewCount;
        mSavedView = gGameViewList[0];
        gGameViewList[0] = &mView;
        gGameViewCount = 1;
        mView.mPos = centreOf(0);
    }
    void TearDown() override {
        gPortalSet->kill();
        gGameViewList[0] = mSavedView;
        gGameViewCount = mSavedViewCount;
        CMini3D::currentOwnerThread = mSavedOwner;
        killAsyncIO();
        OSSetVirtualTime(false);
    }

    // Writes the set, makes the heap it asks for and loads it.
    void load(const SLevelSetDesc& desc, const char* name = "stream") {
        mDesc = desc;
        std::string bytes = writeLevelSet(desc);
        mTextures.add(std::string("sets/") + name + ".bst", bytes);
        mBlocks.clear();
        mPieces.clear();
        for (size_t r = 0; r < desc.rooms.size(); ++r) {
            std::vector<SStreamedPiece> pieces;
            mBlocks.push_back(desc.rooms[r].layOutBlock ? layOutStreamedBlock(desc, r, &pieces)
                                                        : desc.rooms[r].streamedBlock);
            mPieces.push_back(pieces);
        }
        String error;
        CStrList messages;
        int need = 0;
        for (size_t r = 0; r < desc.rooms.size(); ++r) {
            int sum = int(mBlocks[r].size());
            for (int other : desc.rooms[r].pvs) {
                sum += int(mBlocks[size_t(other)].size());
            }
            need = sum > need ? sum : need;
        }
        ASSERT_TRUE(gPortalSet->initStreamingHeap(need, error)) << static_cast<const char*>(error);
        ASSERT_TRUE(gPortalSet->load(name, error, messages)) << static_cast<const char*>(error);
        ASSERT_EQ(gPortalSet->computeStreamingNeed(), need);
    }

    // Runs passes until the drive has nothing left to read for the current view.
    void settle() {
        for (int i = 0; i < 3 * kRooms; ++i) {
            gPortalSet->processStreamingGeometry();
            DVDHostWaitIdle();
        }
        gPortalSet->processStreamingGeometry();
    }

    textureStruct* handleOf(int room, const std::string& what) {
        CRoom* r = gPortalSet->mRooms[room];
        if (what == "lightmap") {
            return &r->mLightmap.mTexture;
        }
        if (what.rfind("texture ", 0) == 0) {
            return &r->mStreamingTextures[std::stoi(what.substr(8))].mTexture;
        }
        const int probe = std::stoi(what.substr(6));
        const bool env = what.find("env") != std::string::npos;
        CLightingProbe& p = gPortalSet->mLightingProbes[probe];
        return &(env ? p.mEnvMap : p.mAmbientCube).mTexture;
    }
    void* registeredAt(textureStruct* handle) {
        STextureEntry* slot = findTextureSlot(handle);
        return slot ? slot->streamedData : nullptr;
    }

    // Every block in the heap belongs to one room; every laid-out room has each packet and
    // texture registered at the place the writer put it, with the writer's bytes there; no
    // other room has anything registered.
    void expectEverythingWhereItLies() {
        CGarbageHeap* heap = streamingHeapForDebug();
        ASSERT_NE(heap, nullptr);
        const char* problem = "";
        ASSERT_TRUE(heap->validate(&problem)) << problem;
        std::map<uintptr_t, int> used;
        for (int i = 0; i < heap->mBlockCount; ++i) {
            if (heap->mBlocks[i].size >= 0) {
                used[heap->mBlocks[i].address] = heap->mBlocks[i].size;
            }
        }
        for (int r = 0; r < gPortalSet->mNumRooms; ++r) {
            SCOPED_TRACE("room " + std::to_string(r));
            CRoom* room = gPortalSet->mRooms[r];
            if (room->mStreamBlock) {
                auto it = used.find(room->mStreamBlock);
                ASSERT_NE(it, used.end()) << "a room's block is not a used heap block";
                EXPECT_GE(it->second, room->mStreamSize);
                used.erase(it);
                // Only the room being read may hold a block it has not laid out.
                EXPECT_TRUE(room->mStreamed || currentStreamingRoomForDebug() == r);
            }
            const unsigned char* block = reinterpret_cast<const unsigned char*>(room->mStreamBlock);
            for (const SStreamedPiece& piece : mPieces[size_t(r)]) {
                SCOPED_TRACE(piece.what);
                const void* at = room->mStreamed ? block + piece.offset : nullptr;
                const void* registered = piece.what.rfind("part ", 0) == 0
                                             ? room->mRenderParts[std::stoi(piece.what.substr(5))].mStreamData
                                             : registeredAt(handleOf(r, piece.what));
                EXPECT_EQ(registered, at);
                if (room->mStreamed) {
                    EXPECT_EQ(std::memcmp(at, mBlocks[size_t(r)].data() + piece.offset, size_t(piece.size)), 0);
                }
                if (piece.what.find("ambient") != std::string::npos) {
                    EXPECT_EQ(gPortalSet->mLightingProbes[r].mStreamAddress, at);
                }
            }
        }
        EXPECT_TRUE(used.empty()) << used.size() << " block(s) in the heap belong to no room";
    }

    CTextureCacheSetup mTextures{128}; // room for every streamed texture of the sets
    CGameView mView;
    SLevelSetDesc mDesc;
    std::vector<std::string> mBlocks;
    std::vector<std::vector<SStreamedPiece>> mPieces;
    void* mSavedOwner = nullptr;
    int mSavedViewCount = 0;
    CGameView* mSavedView = nullptr;
};

TEST_F(RoomStream, HeapIsSizedForTheWorstRoomAndLogged) {
    CReportCapture capture;
    String error;
    ASSERT_TRUE(gPortalSet->initStreamingHeap(58 * 1024 + 100, error));
    EXPECT_NE(capture.text().find("PORTAL: Need 58KB for streaming, so we'll add 128KB on top of that\n"),
              std::string::npos);
    EXPECT_EQ(streamingHeapSizeForDebug(), 58 * 1024 + 100 + 131072);
    ASSERT_NE(streamingHeapForDebug(), nullptr);
    EXPECT_EQ(streamingHeapForDebug()->mAlignment, 64);
    EXPECT_EQ(streamingHeapForDebug()->mMaxBlocks, 512);
    // A heap that exists stays as it is.
    capture.clear();
    EXPECT_TRUE(gPortalSet->initStreamingHeap(999999, error));
    EXPECT_EQ(capture.text().find("PORTAL: Need"), std::string::npos);
    EXPECT_EQ(streamingHeapSizeForDebug(), 58 * 1024 + 100 + 131072);
    gPortalSet->killStreamingHeap();
    EXPECT_EQ(streamingHeapForDebug(), nullptr);
    EXPECT_TRUE(gPortalSet->initStreamingHeap(0, error)); // no need, no heap
    EXPECT_EQ(streamingHeapForDebug(), nullptr);
}

TEST_F(RoomStream, DemandPassLoadsTheViewsRoomsLaidOutAsWritten) {
    load(streamedRow());
    EXPECT_TRUE(isStreamingGeometryEnabled());
    mView.mPos = centreOf(3);
    gPortalSet->mDemandStreaming = true; // as the game loop's start asks
    CReportCapture capture;
    gPortalSet->processStreamingGeometry(); // the first pass of a level demands
    EXPECT_NE(capture.text().find("PORTAL: Finished demanding streaming geometry\n"), std::string::npos);
    EXPECT_TRUE(gPortalSet->mRooms[3]->mStreamed);
    EXPECT_EQ(streamingRoomPriority(3), 5);
    EXPECT_GE(streamingRoomPriority(2), 4);
    EXPECT_GE(streamingRoomPriority(4), 4);
    EXPECT_EQ(streamingRoomPriority(0), 0);
    // Every visible room is in; then at most one read for a wanted room has started.
    for (int r = 0; r < kRooms; ++r) {
        EXPECT_EQ(gPortalSet->mRooms[r]->mStreamed, r == 3) << r;
    }
    const int reading = currentStreamingRoomForDebug();
    EXPECT_TRUE(reading == 2 || reading == 4) << reading;
    DVDHostWaitIdle();
    expectEverythingWhereItLies();
    settle();
    for (int r : {2, 3, 4}) {
        EXPECT_TRUE(gPortalSet->mRooms[r]->isStreamingGeometryLoaded()) << r;
    }
    expectEverythingWhereItLies();
    // Unloading lets go of every block and registration.
    gPortalSet->resetStreamingGeometry(false);
    EXPECT_EQ(streamingHeapForDebug()->totalFreeBytes(), streamingHeapSizeForDebug());
    expectEverythingWhereItLies();
}

TEST_F(RoomStream, RandomLoadEvictAndCompactionKeepEverythingWhereItLies) {
    load(streamedRow());
    SXorShift32 random{0x5eed1234u};
    int compactions = 0;
    int evicted = 0;
    for (int step = 0; step < 250; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const int action = random.below(10);
        if (action < 5) {
            mView.mPos = centreOf(random.below(kRooms));
        } else if (action < 7) {
            CRoom* room = gPortalSet->mRooms[random.below(kRooms)];
            room->mKeepLoaded = !room->mKeepLoaded;
        } else if (action < 9) {
            if (currentStreamingRoomForDebug() < 0) {
                compactWithGarbageMan();
                ++compactions;
            }
        } else {
            gPortalSet->mRooms[random.below(kRooms)]->mLockFrames = 3;
        }
        int loadedBefore = 0;
        for (int r = 0; r < kRooms; ++r) {
            loadedBefore += gPortalSet->mRooms[r]->mStreamed;
        }
        gPortalSet->processStreamingGeometry();
        DVDHostWaitIdle();
        gPortalSet->processStreamingGeometry();
        int loadedAfter = 0;
        for (int r = 0; r < kRooms; ++r) {
            loadedAfter += gPortalSet->mRooms[r]->mStreamed;
        }
        evicted += loadedAfter < loadedBefore;
        expectEverythingWhereItLies();
        if (HasFailure()) {
            return;
        }
    }
    // The sequence did what it is for: blocks were evicted and moved.
    EXPECT_GT(compactions, 10);
    EXPECT_GT(evicted, 0);
}

TEST_F(RoomStream, EvictionTakesTheFarthestUnlockedRoomOfTheLowestPriority) {
    load(streamedRow());
    mView.mPos = centreOf(1);
    settle();
    for (int r : {0, 1, 2}) {
        ASSERT_TRUE(gPortalSet->mRooms[r]->mStreamed) << r;
    }
    // The view moves on to room 6: rooms 0 to 2 are no longer wanted.
    mView.mPos = centreOf(6);
    settle();
    for (int r : {0, 1, 2}) {
        ASSERT_TRUE(gPortalSet->mRooms[r]->mStreamed) << r; // the heap had room for all
        ASSERT_EQ(streamingRoomPriority(r), 0) << r;
    }
    EXPECT_EQ(findRoomToFree(0), -1);
    EXPECT_EQ(findRoomToFree(1), 0); // the farthest
    gPortalSet->mRooms[0]->mLockFrames = 1;
    EXPECT_EQ(findRoomToFree(1), 1); // a locked room stays
    EXPECT_EQ(findRoomToFree(6), 1); // wanted rooms are no better than unwanted ones
    gPortalSet->mRooms[1]->mLockFrames = 1;
    gPortalSet->mRooms[2]->mLockFrames = 1;
    EXPECT_EQ(streamingRoomPriority(5), 4);
    EXPECT_EQ(findRoomToFree(4), -1); // priority 4 and above are not below the limit
    EXPECT_EQ(findRoomToFree(5), 5);  // rooms 5 and 7 lie as far: the lower index
}

TEST_F(RoomStream, DroppedReadsLeaveNoOrphanBlock) {
    struct SCase {
        const char* name;
        bool refuse; // the read cannot start; otherwise it starts and fails
    } cases[] = {{"refused", true}, {"failed", false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        load(streamedRow(4));
        mView.mPos = centreOf(0);
        settle();
        ASSERT_TRUE(gPortalSet->mRooms[0]->mStreamed);
        // The view jumps to room 3, whose read goes wrong.
        CRoom* target = gPortalSet->mRooms[3];
        const int32_t offset = target->mStreamOffset;
        if (c.refuse) {
            target->mStreamOffset = 1 << 30; // past the file: the drive refuses it
        } else {
            DVDHostFailNextReads(1);
        }
        mView.mPos = centreOf(3);
        gPortalSet->processStreamingGeometry();
        DVDHostWaitIdle();
        gPortalSet->processStreamingGeometry();
        EXPECT_FALSE(target->mStreamed);
        if (c.refuse) {
            EXPECT_EQ(target->mStreamBlock, 0u);
        } // a failed read is tried again at once, into a fresh block
        expectEverythingWhereItLies();
        // A compaction meets only blocks that rooms own, and the room loads on a later frame.
        compactWithGarbageMan();
        target->mStreamOffset = offset;
        settle();
        EXPECT_TRUE(target->mStreamed);
        expectEverythingWhereItLies();
        gPortalSet->kill();
    }
}

// Blocks whose last piece ends exactly at the block's size, with no padding after it: room 0
// ends with packet data of a whole number of 32-byte steps, room 1 with a texture of 16 KB.
TEST_F(RoomStream, BlocksThatExactlyFillTheirSizeLoad) {
    SLevelSetDesc d = streamedRow(2);
    for (SSetRoom& r : d.rooms) {
        r.lightmapName.clear();
        r.probes.clear();
        r.streamedTextures.clear();
    }
    d.probes.clear();
    d.rooms[0].renderParts[0].mesh.packet.data = packetData(128, 3);
    SSetStreamedTexture last;
    last.name = "last";
    last.format[1] = 128;
    last.format[2] = 32;
    d.rooms[1].streamedTextures = {last};
    load(d);
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(mBlocks[size_t(r)].size() % 32, 0u);
        const SStreamedPiece& end = mPieces[size_t(r)].back();
        ASSERT_EQ(size_t(end.offset + end.size), mBlocks[size_t(r)].size()) << "room " << r << " ends with no padding";
    }
    mView.mPos = centreOf(0);
    gPortalSet->mDemandStreaming = true;
    settle();
    for (int r = 0; r < 2; ++r) {
        EXPECT_TRUE(gPortalSet->mRooms[r]->isStreamingGeometryLoaded()) << r;
    }
    expectEverythingWhereItLies();
}

TEST_F(RoomStream, LayoutThatDoesNotMatchTheStreamSizeStops) {
    SLevelSetDesc d = streamedRow(2);
    // Room 1's block carries 32 bytes more than its layout reads.
    d.rooms[1].layOutBlock = false;
    d.rooms[1].streamedBlock = layOutStreamedBlock(d, 1) + std::string(32, '\0');
    const int expected = int(d.rooms[1].streamedBlock.size());
    load(d);
    mView.mPos = centreOf(1);
    gPortalSet->mDemandStreaming = true;
    // A fresh process: the drive's thread does not survive a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string message = "Room stream data size mismatch! \\(expected " + std::to_string(expected) +
                                ", but read " + std::to_string(expected - 32) + "\\)";
    EXPECT_DEATH(
        {
            gPortalSet->processStreamingGeometry();
            DVDHostWaitIdle();
            gPortalSet->processStreamingGeometry();
        },
        message);
}

TEST_F(RoomStream, HeapIsCheckedAfterTheLoadAndGivenBackWhenNotNeeded) {
    SLevelSetDesc d = streamedRow(2);
    d.rooms[0].streamedTextures[0].format[2] = 512; // 256 KB: more than a small heap holds
    mTextures.add("sets/big.bst", writeLevelSet(d));
    String error;
    CStrList messages;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(gPortalSet->load("big", error, messages),
                 "CPortalSet::checkStreamingHeap - Didn't allocated geom heap, but we need one!");
    ASSERT_TRUE(gPortalSet->initStreamingHeap(64, error));
    EXPECT_DEATH(gPortalSet->load("big", error, messages),
                 "Portal streaming heap allocated for 131136 bytes but needs [0-9]+ bytes!");
    // A set without streamed geometry gives the heap back.
    SLevelSetDesc plain = streamedRow(2);
    for (SSetRoom& r : plain.rooms) {
        r.layOutBlock = false;
    }
    mTextures.add("sets/plain.bst", writeLevelSet(plain));
    ASSERT_TRUE(gPortalSet->load("plain", error, messages)) << static_cast<const char*>(error);
    EXPECT_EQ(streamingHeapForDebug(), nullptr);
    EXPECT_FALSE(isStreamingGeometryEnabled());
    EXPECT_TRUE(gPortalSet->mRooms[1]->isStreamingGeometryLoaded());

    // A set whose room 0 streams nothing never streams: its other rooms stay unloaded.
    SLevelSetDesc firstEmpty = streamedRow(3);
    firstEmpty.rooms[0].layOutBlock = false;
    mTextures.add("sets/first.bst", writeLevelSet(firstEmpty));
    ASSERT_TRUE(gPortalSet->initStreamingHeap(1 << 18, error));
    ASSERT_TRUE(gPortalSet->load("first", error, messages)) << static_cast<const char*>(error);
    EXPECT_FALSE(isStreamingGeometryEnabled());
    mView.mPos = centreOf(1);
    settle();
    EXPECT_TRUE(gPortalSet->mRooms[0]->isStreamingGeometryLoaded());
    EXPECT_FALSE(gPortalSet->mRooms[1]->isStreamingGeometryLoaded());
    EXPECT_EQ(streamingHeapForDebug()->totalFreeBytes(), streamingHeapSizeForDebug());
}

TEST_F(RoomStream, CameraJumpsDemandBeyondTheirLimit) {
    struct SCase {
        bool outdoor;
        float move;
        bool demands;
    } cases[] = {{false, 19.0f, false}, {false, 21.0f, true}, {true, 100.0f, false}, {true, 101.0f, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.move);
        SLevelSetDesc d = streamedRow(2);
        if (c.outdoor) {
            d.doorways.clear();
        }
        load(d);
        mView.mPos = centreOf(0);
        settle();
        CReportCapture capture;
        mView.mPos = centreOf(0) + CVector(0.0f, 0.0f, c.move);
        gPortalSet->processStreamingGeometry();
        EXPECT_EQ(capture.text().find("PORTAL: Camera moved suddenly - demanding streaming geometry\n") !=
                      std::string::npos,
                  c.demands);
        gPortalSet->kill();
    }
}

} // namespace
