// Render packets and meshes: what their blocks read and refuse, streamed data, the static opaque
// list, and submission: when the render state is set, the vertex arrays the flags select and the
// counters.
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/render/gc_packet_header.h"
#include "engine/render/mini3d.h"
#include "engine/render/morph_target.h"
#include "engine/render/render_packet.h"
#include "engine/scene/display_list.h"
#include "platform/gx/gx.h"
#include "platform/gx/gx_internal.h"
#include "tests/support/gx_textured_scene.h"
#include "tools/content/model_writer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// The smallest packet that draws: three vertices and one triangle. Tests change one property of
// the result, or pass other flags, to see what that property alone does.
SGXPacket triangle(uint32_t flags = 0x8) {
    SGXPacket p;
    p.vertices = {SGXVertex{{0, 0, 5}, {0, 0, -64}, 0, 0}, SGXVertex{{1, 0, 5}, {0, 0, -64}, 1, 0},
                  SGXVertex{{0, 1, 5}, {0, 0, -64}, 0, 1}};
    p.triangles = {0, 1, 2};
    p.vertexFlags = flags;
    return p;
}

// A packet read from the header and data bytes; the stream positions after each read.
struct SReadPacket {
    std::unique_ptr<CRenderPacket> packet = std::make_unique<CRenderPacket>();
    int afterHeader = 0, afterData = 0;
};
// Header and data are read one after the other from a single stream, as in a file. The bytes are
// gone once this returns, so a later look at the packet's data also shows that loadData made its
// own copy.
SReadPacket readPacket(const SRenderPacketDesc& desc) {
    const std::string bytes = writeRenderPacketHeader(desc) + writeRenderPacketData(desc);
    CInStreamMemory in(bytes.data(), int(bytes.size()));
    SReadPacket r;
    r.packet->loadHeader(in);
    r.afterHeader = in.tell();
    r.packet->loadData(in);
    r.afterData = in.tell();
    return r;
}

TEST(RenderPacketTest, HeaderAndDataReadExactlyTheirBytes) {
    SRenderPacketDesc plain = gxRenderPacket(triangle());
    // An arbitrary marker that shows the field is carried through the header.
    plain.fifthWord = 77;
    SReadPacket r = readPacket(plain);
    EXPECT_EQ(r.afterHeader, 28);
    EXPECT_EQ(r.afterData, 28 + int(plain.data.size()));
    EXPECT_EQ(r.packet->vertexType, kRenderPacketGX);
    EXPECT_EQ(r.packet->vertexCount, 3);
    EXPECT_EQ(r.packet->triangleCount, 1);
    EXPECT_EQ(r.packet->fifthWord, 77);
    ASSERT_NE(r.packet->data, nullptr);
    // The data block has to start on a 64-byte boundary, wherever it lay in the stream.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r.packet->data) % 64, 0u);
    EXPECT_EQ(std::memcmp(r.packet->data, plain.data.data(), plain.data.size()), 0);
    EXPECT_EQ(r.packet->indexList, nullptr);

    SRenderPacketDesc morphed = plain;
    // Target index, vertex channel and vertex count. The -1 shows that the index is read as
    // signed.
    morphed.morphTargets = {{3, 1, 2}, {-1, 4, 5}};
    r = readPacket(morphed);
    EXPECT_EQ(r.afterHeader, 28 + 2 * 10);
    // Every target adds 10 bytes to the header and 52 bytes per vertex after the data block: 2 + 5
    // vertices make 364 bytes.
    EXPECT_EQ(r.afterData, r.afterHeader + int(plain.data.size()) + 52 * 7);
    ASSERT_EQ(r.packet->morphTargetCount, 2);
    EXPECT_EQ(r.packet->morphTargets[1].index, -1);
    EXPECT_EQ(r.packet->morphTargets[1].vertexChannel, 4);
    EXPECT_EQ(r.packet->morphTargets[1].vertexCount, 5);
    // The last byte of the first target's 2 * 52 = 104 bytes, number 103. The writer fills these
    // bytes with a counting pattern, so a list that was cut or shifted would show here.
    EXPECT_EQ(r.packet->morphTargets[0].vertexList[52 * 2 - 1], char((52 * 2 - 1) % 251));

    r.packet->freeMemory();
    EXPECT_EQ(r.packet->data, nullptr);
    EXPECT_EQ(r.packet->morphTargetCount, 0);
    EXPECT_EQ(r.packet->dataSize, 0);
}

TEST(RenderPacketDeathTest, BadOrCutBlocksStopNamingTheirRecord) {
    const SRenderPacketDesc good = gxRenderPacket(triangle());
    // mesh says whether the bytes begin with a mesh header or directly with the packet's. message
    // is a regular expression, hence the escaped brackets in the table.
    struct SCase {
        const char* what;
        std::string bytes;
        bool mesh;
        const char* message;
    };
    auto packetBytes = [](SRenderPacketDesc s) { return writeRenderPacketHeader(s) + writeRenderPacketData(s); };
    SRenderPacketDesc v8 = good, type5 = good, layout5 = good, layout7 = good, empty = good;
    v8.version = 8;
    type5.vertexType = 5;
    // Byte 17 of the data block holds its layout number. 6 is accepted, so 5 and 7 test the
    // nearest values on both sides.
    layout5.data[17] = 5;
    layout7.data[17] = 7;
    empty.data.clear();
    SMeshDesc mesh3;
    mesh3.version = 3;
    mesh3.packet = good;
    const std::string whole = packetBytes(good);
    // Counts no stream could hold: 2^31-1 morph targets, a data block of 256 MB.
    std::string manyTargets = whole, hugeData = whole;
    const char kMaxWord[4] = {'\xff', '\xff', '\xff', '\x7f'}, k256M[4] = {0, 0, 0, 0x10};
    // Header words are little-endian, so these bytes read 0x7fffffff. The count is the header's
    // last word; 128 bytes follow it, room for 12 targets of 10 bytes, which is the limit the
    // message names. The count has to be refused before memory is taken for it.
    manyTargets.replace(24, 4, kMaxWord, 4);
    // Overwrites the data size with 0x10000000, or 268435456, against the 128 bytes that are
    // really left.
    hugeData.replace(4, 4, k256M, 4);
    SRenderPacketDesc morph = good;
    morph.morphTargets = {{0, 0, 4}};
    const std::string morphBytes = packetBytes(morph);
    // The cuts are placed to stop in one particular read. 20 bytes end inside the 28-byte header;
    // 33 leave 5 bytes for a 10-byte target, so the limit is 0; 10 bytes off the end leave 118 of
    // 128; a mesh header cut at 12 ends inside its box.
    const SCase cases[] = {
        {"version 8", packetBytes(v8), false, "CRenderPacket::loadBinary - Unknown version : 8"},
        {"vertex type 5", packetBytes(type5), false, "Unsupported vertex type.  Please rebuild assets"},
        {"layout byte 5", packetBytes(layout5), false, "Render packet version out of date"},
        {"layout byte 7", packetBytes(layout7), false, "Render packet version out of date"},
        {"no data", packetBytes(empty), false, "No data has been stored. Plonk!!"},
        {"mesh version 3", writeMeshHeader(mesh3), true, "CMesh::loadHeader - Bad version 3 must be 2"},
        {"header cut in its counts", whole.substr(0, 20), false, "CRenderPacket::loadHeader - Unexpected end of file"},
        {"data cut short", whole.substr(0, whole.size() - 10), false,
         "CRenderPacket::loadData - Bad render packet data byte count 128 \\(limit 118\\)"},
        {"morph header cut", morphBytes.substr(0, 33), false,
         "CRenderPacket::loadHeader - Bad morph target count 1 \\(limit 0\\)"},
        {"morph data cut", morphBytes.substr(0, morphBytes.size() - 1), false,
         "CMorphTarget::loadData - unable to read vertexList."},
        {"mesh box cut", writeMeshHeader(SMeshDesc{}).substr(0, 12), true,
         "CMesh::loadHeader - Unexpected end of file"},
        {"morph target count beyond the stream", manyTargets, false,
         "CRenderPacket::loadHeader - Bad morph target count 2147483647 \\(limit 12\\)"},
        {"data size beyond the stream", hugeData, false,
         "CRenderPacket::loadData - Bad render packet data byte count 268435456 \\(limit 128\\)"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case stops the process, so it runs in a child and the loop can go on to the next.
        EXPECT_DEATH(
            {
                CInStreamMemory in(c.bytes.data(), int(c.bytes.size()));
                CMesh mesh;
                if (c.mesh) {
                    mesh.loadHeader(in);
                } else {
                    // The qualified call goes past the mesh's own header reader, which would take
                    // the packet's first bytes for a mesh version and box.
                    mesh.CRenderPacket::loadHeader(in);
                }
                mesh.loadData(in);
            },
            c.message);
    }
}

// Streamed data does not pass through loadData, so loadStreamingData has to make the same layout
// check on the block it is given.
TEST(RenderPacketDeathTest, StreamedBlocksAreCheckedToo) {
    for (char version : {char(5), char(7)}) {
        SRenderPacketDesc desc = gxRenderPacket(triangle());
        desc.data[17] = version;
        // The block is allocated inside the statement, thus in the child process, and ends with
        // it.
        EXPECT_DEATH(
            {
                const std::string header = writeRenderPacketHeader(desc);
                CInStreamMemory in(header.data(), int(header.size()));
                CRenderPacket packet;
                packet.loadHeader(in);
                unsigned char* block = CRenderPacket::allocPacketMemory(int(desc.data.size()));
                std::memcpy(block, desc.data.data(), desc.data.size());
                packet.loadStreamingData(block);
            },
            "Render packet version out of date");
    }
}

// The block belongs to the caller throughout; the packet only points at it between
// loadStreamingData and freeStreamingData.
TEST(RenderPacketTest, StreamedDataIsBoundAndUnboundWithoutBeingFreed) {
    const SRenderPacketDesc desc = gxRenderPacket(triangle());
    unsigned char* block = CRenderPacket::allocPacketMemory(int(desc.data.size()));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
    std::memcpy(block, desc.data.data(), desc.data.size());
    {
        const std::string header = writeRenderPacketHeader(desc);
        CInStreamMemory in(header.data(), int(header.size()));
        CRenderPacket packet;
        packet.loadHeader(in);
        // The header alone gives the packet its counts but no data, and a packet in this state
        // must not report itself as loaded.
        EXPECT_FALSE(packet.isStreamingDataLoaded());
        packet.loadStreamingData(block);
        EXPECT_TRUE(packet.isStreamingDataLoaded());
        // The packet uses the very block it was given and not a copy, so the block must stay in
        // place while it is bound.
        EXPECT_EQ(packet.data, block);
        packet.freeStreamingData();
        EXPECT_FALSE(packet.isStreamingDataLoaded());
    }
    // Still ours: the packet's destruction freed nothing (a sanitizer build sees a double free).
    EXPECT_EQ(block[17], 6);
    CRenderPacket::freePacketMemory(block);
    // Null is accepted and does nothing.
    CRenderPacket::freePacketMemory(nullptr);
}

TEST(RenderPacketTest, MeshKeepsTheFileBoxUntilFreed) {
    SMeshDesc desc;
    const float box[6] = {-1, -2, -3, 4, 5, 6};
    std::copy(box, box + 6, desc.box);
    desc.packet = gxRenderPacket(triangle());
    const std::string bytes = writeMeshHeader(desc) + writeRenderPacketData(desc.packet);
    CInStreamMemory in(bytes.data(), int(bytes.size()));
    CMesh mesh;
    // An unloaded mesh has an inverted box, min above max, which stands for empty.
    EXPECT_GT(mesh.box.min.x, mesh.box.max.x);
    mesh.loadHeader(in);
    // 28 bytes of mesh header, the version and six floats, then the 28 of the packet header.
    EXPECT_EQ(in.tell(), 28 + 28);
    mesh.loadData(in);
    EXPECT_EQ(mesh.box.min.y, -2.0f);
    EXPECT_EQ(mesh.box.max.z, 6.0f);
    int header = 0, data = 0;
    mesh.getMemoryUsage(&header, &data, 0);
    EXPECT_EQ(header, 24);
    EXPECT_EQ(data, int(desc.packet.data.size()));
    mesh.freeMemory();
    EXPECT_EQ(mesh.data, nullptr);
    // Freeing drops the box from the file too. The limits go back to the inverted ones, so that
    // code reading the box of a freed mesh finds an empty box and not the old extent.
    EXPECT_EQ(mesh.box.min.x, 1e37f);
    EXPECT_EQ(mesh.box.max.x, -1e37f);
}

// ---- Submission ---------------------------------------------------------------------------------

class PacketSubmitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setUpTexturedScene();
        CMini3D::newMatrixFlag = 0;
        // The profiler gives its tags ids at run time, so the one for setting render states is
        // looked up by name.
        for (const ProfileTag* t = profileTagListFirst; t; t = t->mNext) {
            if (std::strcmp(t->mName, "setRenderStates") == 0) {
                mStateTag = t->mId;
            }
        }
        // A failed ASSERT in SetUp keeps the test body from running, where a tag of -1 would match
        // no sensible event.
        ASSERT_GE(mStateTag, 0);
    }

    // A packet holding the block, drawn by the test.
    CRenderPacket* packetOf(const SGXPacket& gx) {
        const SRenderPacketDesc desc = gxRenderPacket(gx);
        const std::string bytes = writeRenderPacketHeader(desc) + writeRenderPacketData(desc);
        CInStreamMemory in(bytes.data(), int(bytes.size()));
        // The vector holds pointers, so the packets handed out earlier stay where they are when it
        // grows.
        mPackets.push_back(std::make_unique<CRenderPacket>());
        mPackets.back()->loadHeader(in);
        mPackets.back()->loadData(in);
        return mPackets.back().get();
    }

    // Render-state set-ups during one packet-list draw.
    int setUpsWhileDrawing(std::vector<CRenderPacket*> list) {
        profileReset();
        profileStart();
        CRenderPacket::renderPacketList(list.data(), int(list.size()));
        profileStop();
        int n = 0;
        for (int i = 0; i < bufferInfo; ++i) {
            // The begin flag is part of the compared code, so the matching end events are not
            // counted a second time.
            n += eventBuf[i].mCode == uint32_t(mStateTag | kProfileBeginEvent) ? 1 : 0;
        }
        profileReset();
        return n;
    }

    int mStateTag = -1;
    std::vector<std::unique_ptr<CRenderPacket>> mPackets;
};

TEST_F(PacketSubmitTest, StateIsSetOnlyWhenTheFormatChanges) {
    CRenderPacket* a = packetOf(triangle());
    CRenderPacket* b = packetOf(triangle());
    CRenderPacket* c = packetOf(triangle());
    SGXPacket wide = triangle();
    // Stride is not part of the format comparison: this packet may stand between two plain ones
    // without a new set-up.
    wide.stride = 20;
    CRenderPacket* strided = packetOf(wide);
    CRenderPacket* coloured = packetOf(triangle(0x8 | (1u << 18)));
    SGXPacket finer = triangle();
    finer.positionFraction = 5;
    CRenderPacket* fraction = packetOf(finer);
    EXPECT_EQ(setUpsWhileDrawing({a, b, c}), 1);
    EXPECT_EQ(setUpsWhileDrawing({a, strided, b}), 1);
    // Three packets and three set-ups: the first, the change to colours and the change back. State
    // is compared with the packet just before, so the order of a list decides its cost.
    EXPECT_EQ(setUpsWhileDrawing({a, coloured, b}), 3);
    // The flags are equal here; the different position fraction is enough to need a new set-up.
    EXPECT_EQ(setUpsWhileDrawing({a, fraction}), 2);
    // Every call starts afresh.
    EXPECT_EQ(setUpsWhileDrawing({a}), 1);
    EXPECT_EQ(setUpsWhileDrawing({}), 0);
}

TEST_F(PacketSubmitTest, CountersTakeTrianglesAndTheBlocksVertexCount) {
    CRenderPacket* a = packetOf(triangle());
    // Makes the count 0x0102 = 258 although the packet has 3 vertices, so the sum of 516 below can
    // only come from the block. The two different bytes would also show a swapped order.
    a->data[34] = 0x01; // the count at 34 is big-endian
    a->data[35] = 0x02;
    CRenderPacket* list[] = {a, a};
    // A copy of the whole struct, as the counters run on from earlier draws.
    const SRenderStats before = CMini3D::stats;
    CRenderPacket::renderPacketList(list, 2);
    EXPECT_EQ(CMini3D::stats.listCount - before.listCount, 2);
    EXPECT_EQ(CMini3D::stats.polyCount - before.polyCount, 2);
    EXPECT_EQ(CMini3D::stats.vertexCount - before.vertexCount, 2 * 0x102);
}

TEST_F(PacketSubmitTest, VertexArraysFollowTheFlags) {
    struct SCase {
        uint32_t flags;
        std::vector<std::pair<GXAttr, int>> offsets;
    };
    const uint32_t b7 = 1u << 7, b10 = 1u << 10, b17 = 1u << 17, b18 = 1u << 18, b19 = 1u << 19;
    // Offsets follow from the sizes of the parts before them. Row one: position 6, normal 9,
    // colour 4, texture 4, so 0, 6, 15, 19, 23. Row two has a normal of 3 and two colours of 2
    // bytes: 9, 11, 13. Row three has no colours, so its three texture sets start at 9 and lie 4
    // apart.
    const SCase cases[] = {
        {b7 | b17 | b18 | b10, {{GX_VA_POS, 0}, {GX_VA_NRM, 6}, {GX_VA_CLR0, 15}, {GX_VA_TEX0, 19}, {GX_VA_TEX1, 23}}},
        {0x8 | b18 | b19, {{GX_VA_POS, 0}, {GX_VA_NRM, 6}, {GX_VA_CLR0, 9}, {GX_VA_CLR1, 11}, {GX_VA_TEX0, 13}}},
        {0x8 | (1u << 5) | (1u << 6), {{GX_VA_TEX0, 9}, {GX_VA_TEX1, 13}, {GX_VA_TEX2, 17}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.flags);
        CRenderPacket* p = packetOf(triangle(c.flags));
        const SGCPacketHeader& h = *reinterpret_cast<const SGCPacketHeader*>(p->data);
        // The vertices follow the 32-byte block header and the display list, whose size differs
        // between packets.
        const uint8_t* base = p->data + 32 + h.displayListSize();
        CRenderPacket::renderPacketList(&p, 1);
        for (const auto& o : c.offsets) {
            EXPECT_EQ(gxhost::gState.arrayBase[o.first], base + o.second) << o.first;
            // The attributes are interleaved, so every array steps by the size of a whole vertex.
            EXPECT_EQ(gxhost::gState.arrayStride[o.first], h.stride());
        }
    }
    // Inline vertex data (here a list of nops): no arrays.
    alignas(64) static uint8_t block[64] = {};
    // A 32-byte list after the 32-byte header fills the block of 64 exactly; its zero bytes are
    // the nops.
    block[3] = 32; // the list's size, big-endian
    block[15] = 0;
    block[17] = 6;
    // The packets drawn above left a position array behind. It is cleared first, so that a null
    // afterwards means render() set none.
    GXSetArray(GX_VA_POS, nullptr, 0);
    reinterpret_cast<const SGCPacketHeader*>(block)->render();
    EXPECT_EQ(gxhost::gState.arrayBase[GX_VA_POS], nullptr);
}

TEST(StaticOpaqueMeshListTest, AnEmptyListAddsNoNode) {
    CDisplayList list;
    // The list is global, so entries left by earlier tests are dropped before the count is
    // checked.
    gStaticOpaqueMeshList->reset();
    EXPECT_EQ(gStaticOpaqueMeshList->count, 0);
    gStaticOpaqueMeshList->addToDisplayList(list);
    for (CStaticOpaqueMeshList::SEntry* head : gStaticOpaqueMeshList->buckets) {
        EXPECT_EQ(head, nullptr);
    }
}

} // namespace
