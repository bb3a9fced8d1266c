// Render packets, meshes and the static opaque mesh list (see render_packet.h).
#include "engine/render/render_packet.h"

#include "engine/files/stream/set_reader.h"
#include "engine/files/stream/stream.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/byte_order.h"
#include "engine/ground/memory/heap.h"
#include "engine/render/backend/backend_render_states.h"
#include "engine/render/backend/backend_submit.h"
#include "engine/render/gc_packet_header.h"
#include "engine/render/mini3d.h"
#include "engine/render/morph_target.h"
#include "engine/render/render_context.h"
#include "platform/gx/gx.h"
#include "platform/os/os.h"

#include <cstring>

namespace {

// Registered in this order with the file's other statics.
ProfileTag tagRender("CRenderPacket_render");
ProfileTag tagResetDynamic("CRenderPacket_resetDynamicRenderPackets");
ProfileTag tagLoadStreaming("CRenderPacket_loadStreamingData");
ProfileTag tagMeshAlloc("CMesh_allocMemory");

CStaticOpaqueMeshList ourMeshList;

// A record cut short is as corrupt as a wrong version: stop, naming the record.
// The morph target header's bytes: a count the rest of the stream cannot hold is damage.
constexpr int kMorphTargetHeaderSize = 10;
constexpr int kMaxMorphTargets = 0x10000;

// The header fields that decide the render state of a GX packet.
bool sameFormat(const SGCPacketHeader& a, const SGCPacketHeader& b) {
    // Byte 17 is left out on purpose: it holds the layout version, which checkLayoutVersion has
    // already forced to one value for every loaded packet.
    static const int kBytes[] = {13, 14, 15, 16, 18, 19, 20};
    if (a.vertexFlags() != b.vertexFlags()) {
        return false;
    }
    for (int i : kBytes) {
        if (a.bytes[i] != b.bytes[i]) {
            return false;
        }
    }
    return true;
}

// Read at draw time, so the flags follow the current material: a polyFlag of 0x01 with blending
// and fog on gives 0x29.
int packetRenderFlags() {
    int flags = CMini3D::polyFlag;
    if (CMini3D::blendFlag) {
        flags |= 0x20;
    }
    if (CMini3D::fogFlag) {
        flags |= 0x08;
    }
    return flags;
}

} // namespace

// Initialised with a constant address, so the pointer is valid even while other files' statics are
// being constructed.
CStaticOpaqueMeshList* gStaticOpaqueMeshList = &ourMeshList;

// ---- CRenderPacket ----------------------------------------------------------------------------

CRenderPacket::CRenderPacket()
    : dataSize(0), vertexType(0), vertexCount(0), triangleCount(0), fifthWord(0), morphTargetCount(0),
      morphTargets(nullptr), data(nullptr), indexList(nullptr) {}

CRenderPacket::~CRenderPacket() {
    freeMemory();
}

// data is freed whoever allocated it, and the destructor comes through here, so a block bound by
// loadStreamingData must be unbound with freeStreamingData first. indexList is only dropped, not
// freed.
void CRenderPacket::freeMemory() {
    if (data) {
        ourFree(data);
        data = nullptr;
    }
    indexList = nullptr;
    delete[] morphTargets;
    morphTargets = nullptr;
    dataSize = 0;
    vertexCount = 0;
    triangleCount = 0;
    morphTargetCount = 0;
}

void CRenderPacket::loadHeader(CInStream& stream) {
    const char* record = "CRenderPacket::loadHeader";
    CSetReader in(stream);
    const int32_t version = in.i32();
    // Checked before the version is compared, so a stream that ends early is reported as such and
    // not as an unknown version.
    in.stopIfFailed(record, nullptr);
    if (version != kRenderPacketVersion) {
        GTFO("CRenderPacket::loadBinary - Unknown version : %d", version);
    }
    dataSize = in.i32();
    vertexType = in.i32();
    in.stopIfFailed(record, nullptr);
    if (vertexType != kRenderPacketGX && vertexType != kRenderPacketSkinned) {
        GTFO("Unsupported vertex type.  Please rebuild assets non-incrementally.");
    }
    vertexCount = in.i32();
    triangleCount = in.i32();
    fifthWord = in.i32();
    const int targets = in.count("morph target", kMaxMorphTargets, kMorphTargetHeaderSize);
    in.stopIfFailed(record, nullptr);
    // A second header load on the same packet would otherwise leak the first array. The old data
    // block is not touched here; loadData releases it.
    delete[] morphTargets;
    morphTargets = nullptr;
    morphTargetCount = targets;
    if (targets >= 1) {
        morphTargets = new CMorphTarget[targets];
        for (int i = 0; i < targets; ++i) {
            morphTargets[i].loadHeader(stream);
        }
    }
}

void CRenderPacket::checkLayoutVersion() const {
    // Byte 17 is inside the header: a block too short to hold it is out of date as well.
    if (dataSize < 32 || data[17] != kRenderPacketLayoutVersion) {
        GTFO("Render packet version out of date.  Rebuild all sets/model non-incrementally!");
    }
}

// Needs loadHeader first: the block's size, the heap it goes to and the number of morph targets
// all come from there. The morph targets' data follows the block in the stream, in the order of
// their headers.
void CRenderPacket::loadData(CInStream& stream) {
    if (dataSize < 1) {
        GTFO("No data has been stored. Plonk!!");
    }
    if (data) {
        ourFree(data);
        data = nullptr;
    }
    // The block is allocated only when the stream still holds it.
    CSetReader in(stream);
    in.checkCount("render packet data byte", dataSize, 0x7FFFFFFF, 1);
    in.stopIfFailed("CRenderPacket::loadData", nullptr);
    // Skinned packets go to a different heap from GX packets, which use the same allocator as
    // allocPacketMemory. Both are aligned to 64 bytes, so the block starts on a cache line as the
    // flush below needs.
    data = static_cast<unsigned char*>(vertexType == kRenderPacketSkinned ? ourMemAlign(64, dataSize)
                                                                          : ourMemAlign2(64, dataSize));
    if (!data) {
        GTFO("Out of memory");
    }
    in.bytes(data, dataSize);
    in.stopIfFailed("CRenderPacket::loadData", nullptr);
    indexList = nullptr;
    checkLayoutVersion();
    // The CPU wrote the block through its data cache, while the GPU reads main memory: without the
    // flush it could draw stale bytes. The vertex cache is invalidated because it may still hold
    // data from an earlier block at the same address.
    DCFlushRange(data, uint32_t(dataSize));
    GXInvalidateVtxCache();
    for (int i = 0; i < morphTargetCount; ++i) {
        morphTargets[i].loadData(stream);
    }
}

// The header must be loaded already, since dataSize is used for the check and the flush, and the
// block must be fully read. The old pointer is overwritten without being freed, so an owned block
// has to be released beforehand.
void CRenderPacket::loadStreamingData(unsigned char* block) {
    ProfileScope scope(tagLoadStreaming);
    data = block;
    indexList = nullptr;
    checkLayoutVersion();
    DCFlushRange(data, uint32_t(dataSize));
    GXInvalidateVtxCache();
}

void CRenderPacket::freeStreamingData() {
    data = nullptr;
    indexList = nullptr;
}

unsigned char* CRenderPacket::allocPacketMemory(int size) {
    // A size of zero or less takes the same path as a failed allocation and is reported, not
    // answered with an empty block.
    void* block = size > 0 ? ourMemAlign2(64, size) : nullptr;
    if (!block) {
        GTFO("CRenderPacket::allocPacketMemory - Out of memory for %d bytes", size);
    }
    return static_cast<unsigned char*>(block);
}

void CRenderPacket::freePacketMemory(unsigned char* block) {
    if (block) {
        ourFree(block);
    }
}

void CRenderPacket::getMemoryUsage(int* headerBytes, int* dataBytes, int) const {
    *headerBytes = int(sizeof(CRenderPacket));
    *dataBytes = dataSize;
}

void CRenderPacket::renderPacketList(CRenderPacket** packets, int count) {
    if (CMini3D::newMatrixFlag) {
        CMini3D::loadMatrix();
    }
    CMini3D::stats.listCount += count;
    // Starts null on each call, so the first GX packet always sets the render states, whatever an
    // earlier call left behind. After that only a change of format does: formats A, A, B, A set
    // them three times.
    const SGCPacketHeader* previous = nullptr;
    for (int i = 0; i < count; ++i) {
        CRenderPacket* p = packets[i];
        CMini3D::stats.polyCount += p->triangleCount;
        if (p->vertexType == kRenderPacketSkinned) {
            CMini3D::stats.vertexCount += 3 * p->triangleCount;
            APIDLLpolyListGCBoneVertex(p->data, p->vertexCount, p->indexList, p->triangleCount,
                                       reinterpret_cast<const CWiiBoneXForm*>(CMini3D::theBoneList),
                                       CMini3D::theBoneCount, packetRenderFlags());
            continue;
        }
        const SGCPacketHeader& h = *reinterpret_cast<const SGCPacketHeader*>(p->data);
        uint16_t counted;
        // The count is stored big-endian, so bytes 01 2C mean 300. It feeds the statistics only;
        // the drawing does not use it.
        std::memcpy(&counted, p->data + 34, 2);
        SwapBytesBE(counted);
        CMini3D::stats.vertexCount += counted;
        if (!previous || !sameFormat(h, *previous)) {
            setRenderStates(packetRenderFlags(), eWiiVertexPacket, &h);
            previous = &h;
        }
        h.render();
    }
}

// ---- CMesh ------------------------------------------------------------------------------------

CMesh::CMesh() {
    box.empty();
}

CMesh::~CMesh() {
    // The base destructor runs freeMemory once more after this; that is harmless because the
    // pointers are null by then.
    CRenderPacket::freeMemory();
    box.empty();
}

void CMesh::freeMemory() {
    CRenderPacket::freeMemory();
    box.empty();
}

void CMesh::loadHeader(CInStream& stream) {
    const char* record = "CMesh::loadHeader";
    CSetReader in(stream);
    const int32_t version = in.i32();
    in.stopIfFailed(record, nullptr);
    if (version != kMeshVersion) {
        GTFO("CMesh::loadHeader - Bad version %d must be %d", version, kMeshVersion);
    }
    const CBoundingBox3D corners = in.box();
    in.stopIfFailed(record, nullptr);
    box = corners;
    CRenderPacket::loadHeader(stream);
}

// A list of one, so the render states are set again for every mesh drawn this way; drawMeshes
// gathers meshes without transforms to avoid that cost.
void CMesh::render() {
    CRenderPacket* self = this;
    renderPacketList(&self, 1);
}

void CMesh::getMemoryUsage(int* headerBytes, int* dataBytes, int) const {
    *headerBytes = int(sizeof(CBoundingBox3D));
    *dataBytes = dataSize;
}

// ---- CStaticOpaqueMeshList --------------------------------------------------------------------

void CStaticOpaqueMeshList::reset() {
    count = 0;
    // Clearing the heads is enough to empty the list: the entries keep their old contents but can
    // no longer be reached from a bucket.
    for (SEntry*& head : buckets) {
        head = nullptr;
    }
}
