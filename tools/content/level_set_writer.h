// Level set files (".bst") from a readable description: the version header, the settings
// block, rooms with their collision parts and triangle trees built from triangle soups,
// lights, probes, doorways, breakers with events, brush instances, global water visibility, a
// BSP (given or built from the room boxes), the navigation block (nav_mesh_writer.h) and streamed
// blocks. The sky block comes from the sky box writer; materials and meshes go through the model
// writer's material references and mesh records.
#pragma once

#include "engine/ground/math/bbox.h"
#include "engine/ground/math/vector.h"
#include "tools/content/model_writer.h"
#include "tools/content/nav_mesh_writer.h"
#include "tools/content/skybox_writer.h"
#include "tools/content/triangle_tree_writer.h"

#include <string>
#include <vector>

struct SSetCollisionPart {
    std::string name = "part";
    int partId = 0;
    int flags = 0;
    CBoundingBox3D box{CVector(0, 0, 0), CVector(0, 0, 0)};
};

struct SSetRenderPart {
    std::string name = "render";
    int materialIndex = -1;
    int flags = 0x20000; // a brush instance; without the bit the part carries mesh's header
    int lightingType = 1;
    int brushInstance = 0;
    SMeshDesc mesh;
};

// A texture that lives in a room's streamed block: its record names it and gives its format.
struct SSetStreamedTexture {
    std::string name;
    int format[7] = {3, 4, 4, 0, 0, 0, 0}; // type, width, height, transparency, mip levels, two more
};

struct SSetRoom {
    std::string name = "room";
    bool outdoor = false;
    bool usePvsOnly = false;
    bool showsSky = false;
    std::string lightmapName;
    unsigned lightmapHandleWord = 0;
    int lightmapFormat[7] = {3, 4, 4, 0, 0, 0, 0};
    std::vector<SSetStreamedTexture> streamedTextures;
    // The streamed block laid out from the parts' packet data and the textures (see
    // layOutStreamedBlock) instead of streamedBlock.
    bool layOutBlock = false;
    std::vector<int> probes;
    std::vector<SSetRenderPart> renderParts;
    std::vector<SSetCollisionPart> collisionParts;
    std::vector<SSetTriangle> triangles;
    std::string treeRecordOverride; // written instead of the tree built from the triangles
    std::vector<int> pvs;
    std::vector<int> lights;
    std::vector<int> nearRooms;
    std::string streamedBlock; // appended after the static data; offset filled in
    CBoundingBox3D box{CVector(0, 0, 0), CVector(10, 10, 10)};
};

struct SSetDoorway {
    std::vector<CVector> hull;
    int front = -1;
    int back = -1;
};

struct SSetLight {
    std::string name = "light";
    CVector pos{0, 0, 0};
    CVector angles{0, 0, 0}; // pitch, heading, bank: a directional light shines along its forward axis
    int type = 0;
    int color = 0xffffff;
    float innerFalloff = 1.0f; // full strength up to here, none past fallOff
    float fallOff = 10.0f;
    float intensity = 1.0f;
    std::vector<int> rooms;
    CVector size{1, 1, 1};
    std::string thirdTexture;
};

struct SSetProbe {
    CVector pos{0, 0, 0};
    CVector orient{0, 0, 0};
    CVector thirdVector{0, -1, 0};
    std::string ambientName;
    std::string envName;
    int ambientFormat[7] = {3, 4, 4, 0, 0, 0, 0};
    int envFormat[7] = {3, 4, 4, 0, 0, 0, 0};
};

struct SSetBreakerPiece {
    int kind = 1;
    int level = 0;
    CVector orient{0, 0, 0};
    CVector pos{0, 0, 0};
    CVector size{1, 1, 1};
};

struct SSetBreakerLink {
    int piece = 0;
    int room = 0;
    int partRef = 0; // bit 15: a collision part
};

struct SSetBreaker {
    std::string name = "breaker";
    float maxHitPoints = 100.0f;
    float damageThreshold = 0.0f;
    float weightInLbs = 50.0f;
    std::string onGetHurt;
    std::string onBroken;
    std::string breakSound, breakEffect, crumbleSound;
    CBoundingBox3D bounds{CVector(0, 0, 0), CVector(1, 1, 1)};
    std::vector<SSetBreakerPiece> pieces;
    std::vector<SSetBreakerLink> links;
};

struct SSetBspNode {
    CVector normal{0, 0, 0};
    float dist = 0.0f;
    int room = -1;
    int front = -1;
    int back = -1;
    CBoundingBox3D bounds{CVector(0, 0, 0), CVector(0, 0, 0)};
    unsigned char reserved[2] = {0xAB, 0xCD};
};

struct SSetBrushInstance {
    int mesh = 0;
    CVector pos{0, 0, 0};
    float orient[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}; // row-major
};

struct SLevelSetDesc {
    int versions[9] = {127, 7, 25, 2, 9, 11, 3, 1, 40};
    int streamingHeapSize = 0;
    bool outdoorShadowMaps = false;
    unsigned moonLightFlagsFileWord = 0; // the four file bytes, first byte lowest
    SSkyBlockDesc sky;                   // empty: no layers
    bool waterEnabled = false;
    float waterHeight = 0.0f;
    std::string waterTexture = "water";
    float extraSettingFloat = 0.3f; // the three settings the set only keeps
    int extraSettingInts[2] = {1, 0};
    std::vector<SSetRoom> rooms;
    std::vector<SSetLight> lights;
    std::vector<SSetProbe> probes;
    std::vector<SSetDoorway> doorways;
    std::vector<SSetBreaker> breakers;
    std::vector<SMaterialDesc> materials;       // written as model streams reference them
    std::vector<uint16_t> streamedTextureMasks; // one per material (0 when missing)
    std::vector<SMeshDesc> brushMeshes;         // header and data each
    std::vector<SSetBrushInstance> brushInstances;
    std::vector<unsigned char> waterVis; // one per room; 1 when empty
    bool buildBsp = true;                // from the room boxes; otherwise bspNodes and bspRoot
    std::vector<SSetBspNode> bspNodes;
    int bspRoot = -1;
    int navVersion = 62;
    SNavMeshDesc navMesh; // no polygons: an empty mesh
};

// A BSP whose leaves are the rooms, each fenced by its box's six planes (space outside every
// room is room -1). Splits between rooms on the axis of the widest spread of box centres.
void buildBspFromRooms(SLevelSetDesc& desc);
std::string writeLevelSet(const SLevelSetDesc& desc);
// The set's water animation file comes from tools/content/water_animation_writer.h.

// One piece of a laid-out streamed block: where it starts in the block, its size and its
// bytes' first value (every byte of a texture is `fill + offset within it`, modulo 256).
struct SStreamedPiece {
    std::string what; // "part N", "lightmap", "texture N", "probe N ambient", "probe N env"
    int offset = 0;
    int size = 0;
};
// The block of room `room`: the packet data of each part without the brush-instance bit, then
// the light map, the room's streamed textures and the textures of its probes, each texture on a
// 64-byte step from the block start with bytes of a pattern unique to room and piece, the whole
// padded to 32 bytes. Pieces lists where each one lies.
std::string layOutStreamedBlock(const SLevelSetDesc& desc, size_t room, std::vector<SStreamedPiece>* pieces = nullptr);
// The pattern byte of a texture piece of the block of `room` at `offset` within the piece.
unsigned char streamedTexturePattern(size_t room, const std::string& what, int offset);
// Offsets of sections in the last written file, for tests that damage one place.
struct SLevelSetOffsets {
    size_t settings = 0;
    size_t materials = 0;
    size_t rooms = 0;
    size_t bsp = 0;
    size_t navigation = 0;
};
const SLevelSetOffsets& lastLevelSetOffsets();
// Box rooms laid along an axis: room i spans [i·size, (i+1)·size) on that axis.
std::vector<SSetTriangle> boxTriangles(const CBoundingBox3D& box, int part, bool inward);
// A room of that box walled inside by one collision part ("<name>_walls", the given id) and
// the twelve triangles of its faces.
SSetRoom boxRoom(const std::string& name, const CBoundingBox3D& box, int partId = 0);
// Two box rooms side by side along x, "west" (10 x 20 x 10) and "east" (10 x 6 x 10), each the
// other's only visible and near room, joined by one doorway at x = 10.
SLevelSetDesc twoBoxRooms();

// A generated level: a grid of box rooms (roomsX by roomsZ, each `size` feet square and 12 ft
// high) with inward walls, each with `clutter` random small triangles inside (fixed seed), the
// rooms' potential visibility lists naming every room, and a BSP over the room boxes.
SLevelSetDesc generatedLevel(int roomsX, int roomsZ, float size, int clutter, unsigned seed);
// Every triangle of a description, for brute-force references.
std::vector<SSetTriangle> allTriangles(const SLevelSetDesc& desc);
