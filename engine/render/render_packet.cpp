// Render packets, meshes and the static opaque mesh list (see render_packet.h).
#include "engine/render/render_packet.h"

#include "engine/files/stream/stream.h"
#include "engine/math/byte_order.h"
#include "engine/render/backend/backend_render_states.h"
#include "engine/render/backend/backend_submit.h"
#include "engine/render/gc_packet_header.h"
#include "engine/render/mini3d.h"
#include "engine/render/morph_target.h"
#include "engine/render/render_context.h"
#include "engine/runtime/diagnostics/fatal.h"
#include "engine/runtime/diagnostics/profile.h"
#include "engine/runtime/memory/heap.h"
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
template <typename T> T readField(CInStream& stream, const char* record) {
    T value;
    if (stream.read(&value, int(sizeof(T))) != int(sizeof(T))) {
        GTFO("%s - short read", record);
    }
    SwapBytes(value);
    return value;
}

// The header fields that decide the render state of a GX packet.
bool sameFormat(const SGCPacketHeader& a, const SGCPacketHeader& b) {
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

CStaticOpaqueMeshList* gStaticOpaqueMeshList = &ourMeshList;

// ---- CRenderPacket ----------------------------------------------------------------------------

CRenderPacket::CRenderPacket()
    : dataSize(0), vertexType(0), vertexCount(0), triangleCount(0), fifthWord(0), morphTargetCount(0),
      morphTargets(nullptr), data(nullptr), indexList(nullptr) {}

CRenderPacket::~CRenderPacket() {
    freeMemory();
}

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
    const int32_t version = readField<int32_t>(stream, record);
    if (version != kRenderPacketVersion) {
        GTFO("CRenderPacket::loadBinary - Unknown version : %d", version);
    }
    dataSize = readField<int32_t>(stream, record);
    vertexType = readField<int32_t>(stream, record);
    if (vertexType != kRenderPacketGX && vertexType != kRenderPacketSkinned) {
        GTFO("Unsupported vertex type.  Please rebuild assets non-incrementally.");
    }
    vertexCount = readField<int32_t>(stream, record);
    triangleCount = readField<int32_t>(stream, record);
    fifthWord = readField<int32_t>(stream, record);
    const int32_t targets = readField<int32_t>(stream, record);
    if (targets < 0) {
        GTFO("%s - bad morph target count %d", record, targets);
    }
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

void CRenderPacket::loadData(CInStream& stream) {
    if (dataSize < 1) {
        GTFO("No data has been stored. Plonk!!");
    }
    if (data) {
        ourFree(data);
    }
    data = static_cast<unsigned char*>(vertexType == kRenderPacketSkinned ? ourMemAlign(64, dataSize)
                                                                          : ourMemAlign2(64, dataSize));
    if (!data) {
        GTFO("Out of memory");
    }
    if (stream.read(data, dataSize) != dataSize) {
        GTFO("CRenderPacket::loadData - short read");
    }
    indexList = nullptr;
    checkLayoutVersion();
    DCFlushRange(data, uint32_t(dataSize));
    GXInvalidateVtxCache();
    for (int i = 0; i < morphTargetCount; ++i) {
        morphTargets[i].loadData(stream);
    }
}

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
    CRenderPacket::freeMemory();
    box.empty();
}

void CMesh::freeMemory() {
    CRenderPacket::freeMemory();
    box.empty();
}

void CMesh::loadHeader(CInStream& stream) {
    const char* record = "CMesh::loadHeader";
    const int32_t version = readField<int32_t>(stream, record);
    if (version != kMeshVersion) {
        GTFO("CMesh::loadHeader - Bad version %d must be %d", version, kMeshVersion);
    }
    float corners[6];
    for (float& f : corners) {
        f = readField<float>(stream, record);
    }
    box.min = CVector(corners[0], corners[1], corners[2]);
    box.max = CVector(corners[3], corners[4], corners[5]);
    CRenderPacket::loadHeader(stream);
}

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
    for (SEntry*& head : buckets) {
        head = nullptr;
    }
}
