// The renderer's asset loaders, each input one file or block read from memory: models (".smb"),
// meshes with their render packets, collision meshes, triangle trees, materials (".mtb"),
// textures (".tex", read into a texture slot with the back end present) and bitmap fonts
// (".fnt"). A loader reads its input or refuses it with its message, or makes its fatal stop
// naming the record and what was wrong; what loads is used: bounds taken, text measured.
#include "engine/collision/bounding_volume.h"
#include "engine/collision/collision_mesh.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/font.h"
#include "engine/render/material.h"
#include "engine/render/model.h"
#include "engine/render/render_packet.h"
#include "engine/render/texture.h"
#include "tests/fuzz/fuzz_engine.h"
#include "tests/fuzz/fuzz_stops.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/content/font_writer.h"
#include "tools/content/level_set_writer.h"
#include "tools/content/material_writer.h"
#include "tools/content/model_writer.h"
#include "tools/content/physics_def_writer.h"
#include "tools/content/texture_asset_writer.h"

#include <cstring>
#include <string>

namespace {

// A right triangle in the plane z = 5 with legs of length 1; both mesh seeds are built from it.
SGXPacket triangle() {
    SGXPacket p;
    p.vertices = {SGXVertex{{0, 0, 5}, {0, 0, -64}, 0, 0}, SGXVertex{{1, 0, 5}, {0, 0, -64}, 1, 0},
                  SGXVertex{{0, 1, 5}, {0, 0, -64}, 0, 1}};
    p.triangles = {0, 1, 2};
    p.vertexFlags = 0x8;
    return p;
}

// Cleanup for the model and material targets: drops the materials that an input left behind
// without users.
void emptyMaterials() {
    CMaterialCache::removeUnused(false);
}

// ---- Models -------------------------------------------------------------------------------------

void runModel(const uint8_t* data, size_t size) {
    CInStreamMemory in(data, int(size));
    CModel model;
    String error;
    if (!model.loadHeader(in, error)) {
        FUZZ_CHECK(error[0] != 0);
        // A refused header must leave the model with no nodes, not with part of them.
        FUZZ_CHECK(model.getNodeCount() == 0);
        return;
    }
    // The mesh data follows the header in the same stream, so it can be read only after loadHeader
    // has left the position there.
    model.loadMeshData(in);
    CBoundingBox3D box;
    model.calcBoundingBox(&box, nullptr, nullptr);
    // Eight nodes are enough to reach the animation code without letting a large model slow the
    // run. The time is half the frame count, so 3 frames give 1.5, which falls between two frames.
    for (int n = 0; n < model.getNodeCount() && n < 8; ++n) {
        (void)model.getPartToWorldMatrix(n, 0.5f * float(model.frameCount));
    }
    (void)model.getMemoryUsage(0, false);
}

void seedsModel(FuzzSeeds& out) {
    SModelDesc plain;
    plain.materials = {SMaterialDesc{"", "", 0, 0}};
    plain.parts = {quadPart("body", 0, 0, 0, 1, 1, 2), quadPart("lid", -1, 0, 0, 1, 1, 3)};
    out.push_back({"two_parts", writeModelFile(plain)});
    // Starts as a copy of the plain model, so the two seeds differ just by the tag, the three
    // frames and the collision hull.
    SModelDesc animated = plain;
    animated.tags = {"grip"};
    animated.frameCount = 3;
    const float centre[3] = {0, 0, 0}, size[3] = {1, 1, 1};
    animated.collisionMeshes = {{"hull", boxCollisionMesh(centre, size)}};
    out.push_back({"animated_with_collision", writeModelFile(animated)});
}

// ---- Meshes, collision meshes and triangle trees ------------------------------------------------

void runMesh(const uint8_t* data, size_t size) {
    CInStreamMemory in(data, int(size));
    CMesh mesh;
    mesh.loadHeader(in);
    // Neither load call returns a result here, so a bad mesh can be turned down only by a fatal
    // stop from kPacketStops. Whatever gets past this line counts as loaded.
    mesh.loadData(in);
    int header = 0, bytes = 0;
    mesh.getMemoryUsage(&header, &bytes, 0);
    // The size reported for the data must agree with the size the mesh keeps for itself.
    FUZZ_CHECK(bytes == mesh.dataSize);
}

void seedsMesh(FuzzSeeds& out) {
    SMeshDesc mesh;
    mesh.packet = gxRenderPacket(triangle());
    // Header first, then packet data, which is the order in which runMesh reads them.
    out.push_back({"triangle", writeMeshHeader(mesh) + writeRenderPacketData(mesh.packet)});
    mesh.packet.morphTargets = {{0, 0, 2}, {1, 1, 1}};
    out.push_back({"morphed", writeMeshHeader(mesh) + writeRenderPacketData(mesh.packet)});
}

void runCollisionMesh(const uint8_t* data, size_t size) {
    CInStreamMemory in(data, int(size));
    CCollisionMesh mesh;
    mesh.loadBinary(in);
    // Three indices for each triangle, and each must name a vertex the mesh has. A mesh without
    // triangles passes with no check.
    for (int i = 0; i < 3 * mesh.triangleCount; ++i) {
        FUZZ_CHECK(mesh.triangles[i] < mesh.vertexCount);
    }
}

void seedsCollisionMesh(FuzzSeeds& out) {
    out.push_back({"tetra", writeCollisionMeshBlock(tetraCollisionMesh())});
    const float centre[3] = {1, 2, 3}, size[3] = {2, 4, 6};
    out.push_back({"box", writeCollisionMeshBlock(boxCollisionMesh(centre, size))});
}

void runTriangleTree(const uint8_t* data, size_t size) {
    CInStreamMemory in(data, int(size));
    CBoundingVolumeTree tree;
    String error;
    if (!tree.loadBinary(in, nullptr, &error)) {
        FUZZ_CHECK(error[0] != 0);
        // A refusal must not leave a half-built tree behind.
        FUZZ_CHECK(tree.isEmpty());
        return;
    }
    FUZZ_CHECK(tree.getMemoryUsage() >= 8);
}

void seedsTriangleTree(FuzzSeeds& out) {
    std::vector<SSetTriangle> triangles;
    for (int i = 0; i < 40; ++i) {
        SSetTriangle t;
        // Lays the triangles out on a grid seven wide in the plane y = 0. Number 39, the last,
        // lands at x = 4, z = 5.
        const float x = float(i % 7), z = float(i / 7);
        t.a = CVector(x, 0, z);
        t.b = CVector(x + 1, 0, z);
        t.c = CVector(x, 0, z + 1);
        t.features = 63;
        triangles.push_back(t);
    }
    out.push_back({"forty", writeTriangleTree(triangles, 4)});
    out.push_back({"one_leaf", writeTriangleTree({triangles[0]})});
}

// ---- Materials ----------------------------------------------------------------------------------

int ourStockUsed = 0;

void initMaterials() {
    fuzzStartMaterials();
    // The baseline is counted after the stock materials are in place, as runMaterial compares
    // against it on each input.
    ourStockUsed = CMaterialCache::getUsedCount();
}

void runMaterial(const uint8_t* data, size_t size) {
    CInStreamMemory in(data, int(size));
    String refusal;
    CMaterialCache::packageHandler__mat(0, "materials\\fuzz.mtb", in, refusal);
    const int used = CMaterialCache::getUsedCount();
    // The input is one material under a fixed name, so it adds one when it loads and none when it
    // is refused.
    FUZZ_CHECK(used >= ourStockUsed && used <= ourStockUsed + 1);
    CMaterialCache::removeUnused(false);
    // Nothing here holds on to the loaded material, so it must go as unused. One left over would
    // shift the count for the next input.
    FUZZ_CHECK(CMaterialCache::getUsedCount() == ourStockUsed);
}

void seedsMaterial(FuzzSeeds& out) {
    SMaterialAsset plain;
    plain.diffuse[0] = "wall.tga";
    out.push_back({"plain", makeMtbFile(plain)});
    SMaterialAsset animated = plain;
    animated.dependencies = {"source\\wall.mat"};
    animated.specular[0] = "shine.tga";
    animated.transform.flags = 3;
    animated.transform.uFrames = 2;
    animated.transform.keys = {{0, 0.5f}, {1, 1.0f}};
    out.push_back({"animated", makeMtbFile(animated)});
}

// ---- Textures -----------------------------------------------------------------------------------

void initTextures() {
    String error;
    loadDLL(error);
    APImode = 1;
    // The texture slots are set up here, before runTexture uses slot 1.
    initTexture(4);
}

void runTexture(const uint8_t* data, size_t size) {
    for (bool headerOnly : {true, false}) {
        // Each pass gets a new stream, so the full load starts again at the first byte and not
        // where the header pass ended.
        CInStreamMemory in(data, int(size));
        STextureEntry& slot = slotList[1];
        if (slot.loadOptimized("fuzz", in, headerOnly, false)) {
            FUZZ_CHECK(slot.texture.format.width >= 1 && slot.texture.format.height >= 1);
        }
        // Emptied after a refusal as well as a load, so the next pass never meets what this one
        // left in the slot.
        slot.empty();
    }
}

// A fatal stop leaves runTexture before it empties the slot, so the cleanup does it instead.
void emptyTextureSlot() {
    slotList[1].empty();
}

void seedsTexture(FuzzSeeds& out) {
    auto image = [](int w, int h) {
        // Gives neighbouring pixels different colours, with the low byte held at 0xFF: pixel (1,
        // 0) is 0x010203FF and pixel (0, 1) is 0x030201FF.
        return makeTestImage(w, h, [](int x, int y) { return uint32_t(x * 0x10203 + y * 0x30201) << 8 | 0xFF; });
    };
    const std::vector<uint32_t> palette = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0x00000000};
    for (int type : {3, 11, 17, 18, 19, 42, 56}) {
        // Two images for each type, the second half as wide and half as high as the first. The
        // palette is passed for all types.
        out.push_back({"type" + std::to_string(type), makeTexFile(type, {image(8, 8), image(4, 4)}, palette)});
    }
}

// ---- Fonts --------------------------------------------------------------------------------------

void runFont(const uint8_t* data, size_t size) {
    CInStreamMemory in(data, int(size));
    CBitFont font;
    String error;
    CStrList warnings;
    if (!font.loadFnt(in, "fuzz.fnt", error, warnings)) {
        FUZZ_CHECK(error[0] != 0);
        // A refused font must not keep a glyph table.
        FUZZ_CHECK(font.glyphs == nullptr);
        return;
    }
    // An empty text, a plain one, one with a blank line inside, one with two-byte UTF-8
    // characters, and one with bytes that never occur in valid UTF-8.
    const char* texts[] = {"", "abc", "a\nbb\n\nccc", "\xC3\xA9t\xC3\xA9", "\xFF\xFE\n"};
    for (const char* text : texts) {
        (void)font.getTextWidth(text);
        (void)font.getTextHeight(text);
    }
    char fitted[32];
    int consumed = 0;
    font.fitText("a long line of text to fit", fitted, sizeof(fitted), 40, 0, &consumed);
    char lines[4][32];
    // The array is passed as one flat block, so the 4 and 32 given here must match its dimensions
    // or lines would land outside it.
    font.wrapText("several words wrapped into lines", &lines[0][0], 4, 32, 30);
}

void seedsFont(FuzzSeeds& out) {
    STestFont font;
    font.lineHeight = 12;
    font.lineGap = 4;
    for (int version : {1, 2, 3}) {
        // The font description is shared by the three versions, so the glyphs of the previous one
        // are cleared first.
        font.glyphs.clear();
        for (char c = 'a'; c <= 'e'; ++c) {
            STestGlyph g;
            g.code = std::string(1, c);
            // Cells are 10 apart and 9 wide, so a to e start at 0, 10, 20, 30 and 40 with one free
            // column between them.
            g.x = (c - 'a') * 10;
            g.width = 9;
            g.height = 12;
            g.yOffset = c == 'b' ? 2 : 0;
            // Only version 3 puts a glyph on a second page.
            g.page = version == 3 && c == 'e' ? 1 : 0;
            font.glyphs.push_back(g);
        }
        // The two-byte character goes into version 3 alone; the same character appears among the
        // texts runFont measures.
        if (version == 3) {
            STestGlyph e;
            e.code = "\xC3\xA9";
            e.width = 6;
            e.height = 6;
            font.glyphs.push_back(e);
        }
        out.push_back({"version" + std::to_string(version), makeFntFile(version, font)});
    }
}

// Messages of the fatal stops that are expected on damaged input, ended by a null. A model file
// also carries packets, collision meshes and materials, so their stops are listed with its own.
const char* const kModelStops[] = {"CModel::loadHeader - Streaming",
                                   "CModel::allocMemory - ",
                                   "CModel::allocCollisionMemory - ",
                                   FUZZ_PACKET_STOPS,
                                   FUZZ_COLLISION_MESH_STOPS,
                                   FUZZ_MATERIAL_STOPS,
                                   FUZZ_DEPENDENCY_STOPS,
                                   nullptr};
const char* const kPacketStops[] = {FUZZ_PACKET_STOPS, nullptr};
const char* const kCollisionMeshStops[] = {FUZZ_COLLISION_MESH_STOPS, "CModel::allocCollisionMemory - ", nullptr};
// A tree whose records outgrow its size word, or of another version.
const char* const kTreeStops[] = {"CBoundingVolumeTree::loadBinary - ", nullptr};
const char* const kMaterialStops[] = {FUZZ_MATERIAL_STOPS, FUZZ_DEPENDENCY_STOPS, nullptr};
// A block in the GPU's layout cut short; a file with a character code out of range.
const char* const kTextureStops[] = {"Unable to read optimized texture.", FUZZ_DEPENDENCY_STOPS, nullptr};
const char* const kFontStops[] = {"Invalid font firstChar/lastChar", "Invalid ASCII character", nullptr};

const SFuzzTarget kModel = {"model", fuzzStartMaterials, runModel, seedsModel, kModelStops, emptyMaterials};
const SFuzzTarget kMesh = {"mesh", nullptr, runMesh, seedsMesh, kPacketStops, nullptr};
const SFuzzTarget kCollisionMesh = {"collision_mesh",    nullptr, runCollisionMesh, seedsCollisionMesh,
                                    kCollisionMeshStops, nullptr};
const SFuzzTarget kTriangleTree = {"triangle_tree", nullptr, runTriangleTree, seedsTriangleTree, kTreeStops, nullptr};
// Uses initMaterials and not fuzzStartMaterials directly, because runMaterial needs the baseline
// count.
const SFuzzTarget kMaterial = {"material", initMaterials, runMaterial, seedsMaterial, kMaterialStops, emptyMaterials};
const SFuzzTarget kTexture = {"texture", initTextures, runTexture, seedsTexture, kTextureStops, emptyTextureSlot};
const SFuzzTarget kFont = {"font", nullptr, runFont, seedsFont, kFontStops, nullptr};
// The registrations come after the targets they refer to: objects in one source file are
// constructed in order of definition.
const CFuzzRegistration theModel(kModel);
const CFuzzRegistration theMesh(kMesh);
const CFuzzRegistration theCollisionMesh(kCollisionMesh);
const CFuzzRegistration theTriangleTree(kTriangleTree);
const CFuzzRegistration theMaterial(kMaterial);
const CFuzzRegistration theTexture(kTexture);
const CFuzzRegistration theFont(kFont);

} // namespace
