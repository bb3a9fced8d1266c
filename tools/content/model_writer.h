// Writes models as the engine reads them: GX packet data blocks (a big-endian 32-byte header, a
// display list of one nop and one triangle command with the count at block offset 34 and the
// vertex records from 36, vertex arrays in host order), render-packet and mesh headers, collision
// mesh blocks with their tree blocks, embedded or named materials, and ".smb" files or their
// header part (the "ssmf" chunk) with parts, tags, the part tree and frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SGXVertex {
    float position[3];
    int8_t normal[3];
    float s, t;
};

struct SGXPacket {
    std::vector<SGXVertex> vertices;
    std::vector<uint16_t> triangles; // three vertex numbers a triangle
    uint32_t vertexFlags = 0x8;      // normal; other flags get zeroed record parts of their size
    int positionFraction = 4;
    int texFraction = 8;
    int indexKind = 2; // 1: 8-bit, 2: 16-bit indices
    uint8_t formatKind = 7;
    uint8_t layoutVersion = 6; // byte 17
    int stride = 0;            // 0: the size the flags give
};

// The record size and the offsets of the parts the flags select, in record order.
struct SGXRecordLayout {
    int size;
    std::vector<int> offsets;
};
SGXRecordLayout gxRecordLayout(uint32_t vertexFlags);
// The packet's data block.
std::string writeGXPacketData(const SGXPacket& packet);

struct SMorphTargetDesc {
    int16_t index = 0;
    int32_t channel = 0;
    int32_t vertexCount = 0;
};

struct SRenderPacketDesc {
    int32_t version = 9;
    int32_t vertexType = 6;
    int32_t vertexCount = 0;
    int32_t triangleCount = 0;
    int32_t fifthWord = 0;
    std::vector<SMorphTargetDesc> morphTargets;
    std::string data; // the data block
};
// A packet of the GX block with its counts filled in.
SRenderPacketDesc gxRenderPacket(const SGXPacket& packet);
std::string writeRenderPacketHeader(const SRenderPacketDesc& packet);
// The data block, then 52 bytes (pattern) per morph vertex.
std::string writeRenderPacketData(const SRenderPacketDesc& packet);

struct SMeshDesc {
    int32_t version = 2;
    float box[6] = {0, 0, 0, 0, 0, 0}; // min x, y, z, max x, y, z
    SRenderPacketDesc packet;
};
std::string writeMeshHeader(const SMeshDesc& mesh);

struct SCollisionMeshDesc {
    int32_t version = 6;
    int32_t groundType = 0;
    std::vector<float> vertices; // x, y, z per vertex
    std::vector<uint16_t> triangles;
    std::vector<uint8_t> triangleBytes; // one per triangle
    std::string treeRecord;             // the whole tree record; empty: a tree over the triangles
    int32_t vertexCountOverride = -1;   // a count word other than the data's
    int32_t triangleCountOverride = -1;
};
std::string writeCollisionMeshBlock(const SCollisionMeshDesc& mesh);
// A tetrahedron of ground type 7: four corners of the unit cube at the origin, two triangles
// (kept bytes 9 and 4).
SCollisionMeshDesc tetraCollisionMesh();
// The twelve outward triangles of the cube from (lo, lo, lo) to (hi, hi, hi), every edge flag set.
SCollisionMeshDesc cubeCollisionMesh(float lo, float hi);

struct SMaterialDesc {
    std::string name;           // non-empty: a named reference; empty: embedded
    std::string diffuseTexture; // embedded: the first diffuse map
    int32_t transparency = 0;
    int32_t flags = 0;
    // Embedded: the texture of each slot in the renderer's slot order (diffuse 0, specular 0,
    // bump 0, tenth, diffuse 1, specular 1, bump 1, diffuse 2, specular 2); a non-empty slot 0
    // takes the place of diffuseTexture.
    std::string slotTextures[9] = {};
};
// `fileOffset` is where the reference starts in its file (the embedded form's padding depends on it).
std::string writeMaterialReference(const SMaterialDesc& material, size_t fileOffset = 0);

struct SNodeTransform {
    float rotation[4] = {1, 0, 0, 0}; // w, x, y, z
    float translation[3] = {0, 0, 0};
};

struct SModelPartDesc {
    std::string name;
    int32_t materialIndex = -1;
    SMeshDesc mesh;
};

struct SModelDesc {
    int32_t versions[5] = {19, 25, 2, 9, 6};
    std::vector<SMaterialDesc> materials;
    std::vector<std::pair<std::string, SCollisionMeshDesc>> collisionMeshes;
    std::vector<std::string> tags;
    float box[6] = {-1, -1, -1, 1, 1, 1};
    std::vector<SModelPartDesc> parts;
    int32_t frameCount = 1;
    float frameRate = 30.0f;
    std::vector<int16_t> partTree;                   // N entries (zeros when empty)
    std::vector<std::vector<SNodeTransform>> frames; // F x N when animated (identity when empty)
};
bool isAnimatedModel(const SModelDesc& model);
// Items up to the padding: what an "ssmf" chunk holds.
std::string writeModelHeader(const SModelDesc& model);
// The whole ".smb" file: the header part, then every part's mesh data.
std::string writeModelFile(const SModelDesc& model);

// A part whose mesh is a GX packet of one quad over (x0, y0)-(x1, y1) at depth z, texture
// coordinates 0..1 across it, facing -z.
SModelPartDesc quadPart(const std::string& name, int materialIndex, float x0, float y0, float x1, float y1, float z);
