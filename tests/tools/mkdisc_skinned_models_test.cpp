// The disc tool's skinned models: solids carried by the bones of a skeleton another source
// makes become the model the game poses, each solid a packet drawn while its part is shown,
// wholly carried by its bone. Faults fail with one line and leave no disc; what is written
// passes the program's check.
#include "engine/ground/strings/kstring.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/render/bone_packet.h"
#include "engine/render/material.h"
#include "engine/render/render_packet.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/temp_disc.h"
#include "tests/tools/mkdisc_checks.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A figure of three bones: a root, an arm off it and a hand at the arm's end.
const char* const kSkinFigureSkeleton =
    R"({"bones": [{"name": "Root"}, {"name": "Arm", "parent": "Root"}, {"name": "Hand", "parent": "Arm"}]})";

// Both tests start from these two sources: the texture that solids name as models/Red, without the
// art/ folder or the ending, and the skeleton that models name as Figure. The first test adds its
// model to the returned map; the second hands the map over as the companions of its faulty models.
std::map<std::string, std::string> skinBeside() {
    return {{"art/models/Red.tex.json", R"({"width": 4, "height": 4, "color": [255, 0, 0, 255]})"},
            {"skeletal/Figure.skb.json", kSkinFigureSkeleton}};
}

// The body on the root, the glove on the hand (its rest place 0.5 + 0, 1 + 0.5, 0 up the arm),
// a fingertip tag on the hand and one on the body.
const char* const kSkinFigure = R"({
  "skeleton": "Figure",
  "home": {"Arm": [0.5, 1, 0], "Hand": [0, 0.5, 0]},
  "tags": [{"name": "Tip", "bone": "Hand", "at": [0.75, 2, 0.25]}, {"name": "Navel", "bone": "Root", "at": [0, 0.5, 0.5]}],
  "parts": [{"name": "Body", "bone": "Root"}, {"name": "Glove", "bone": "Hand"}, {"name": "Hat", "bone": "Arm"}],
  "solids": [
    {"bone": "Root", "part": "Body", "shape": "box", "size": [1, 1, 1], "at": [0, 0.5, 0], "texture": "models/Red"},
    {"bone": "Hand", "part": "Glove", "shape": "box", "size": [0.5, 0.5, 0.5], "at": [0.5, 1.5, 0],
     "material": "stock/white_diffuse"}]
})";

// The places of a packet's vertices as the back end reads them from its skinning records, and
// the palette entries and weights that carry them.
struct SSkinVertex {
    float position[3];
    int influences;
    // An entry in the packet's bone palette, not a bone of the skeleton: the glove's vertices hold
    // 0 here, and the palette turns that 0 into bone 2.
    int bone;
    // The first weight alone, already scaled, so 1.0 means that the record stores 1 << fraction.
    float weight;
};

// Each shifted byte is widened first, since a leading byte of 0x80 or more shifted by 24 as an int
// would reach the sign bit.
uint32_t skinBE32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
// Going through uint16_t and then int16_t brings back the sign: the bytes FF 80 make 0xFF80, which
// reads as -128.
int16_t skinBE16(const unsigned char* p) {
    return int16_t(uint16_t(p[0] << 8 | p[1]));
}

// Records vary in length, so they are walked from the first: one count byte, 6 bytes of position,
// 2 for each weight, 6 of normal and 1 for each bone entry, or 13 + 3n bytes for n influences (16
// for one, 25 for four). Nothing here checks for the end of the data, so the packet's vertexCount
// has to match its records.
std::vector<SSkinVertex> skinVerticesOf(const CRenderPacket& packet) {
    const unsigned char* data = packet.data;
    const int fraction = data[13];
    // Positions and weights share this fixed-point scale: with a fraction of 8, a stored 64 would
    // be 0.25.
    const float scale = 1.0f / float(1 << fraction);
    // The records come after the 32-byte head, two blocks whose big-endian lengths stand at bytes
    // 0 and 8 of the head, and 8 bytes for each unit counted in byte 22.
    const unsigned char* record = data + 32 + skinBE32(data) + skinBE32(data + 8) + 8 * data[22];
    std::vector<SSkinVertex> out;
    for (int v = 0; v < packet.vertexCount; ++v) {
        SSkinVertex vertex;
        // A count byte of 0 stands for four influences; taken as zero it would make the skips
        // below too short and put the following records out of step.
        vertex.influences = record[0] == 0 ? 4 : record[0];
        record += 1;
        for (float& c : vertex.position) {
            c = float(skinBE16(record)) * scale;
            record += 2;
        }
        // Read without moving on, because the skip below steps over all the weights at once, this
        // one included.
        vertex.weight = float(skinBE16(record)) * scale;
        record += 2 * vertex.influences + 6; // weights, then the normal
        vertex.bone = record[0];
        record += vertex.influences;
        out.push_back(vertex);
    }
    return out;
}

// Carries one good model through the whole chain: sources written, disc made and checked, its
// files mounted, the model loaded by the engine and then compared table by table. ASSERT guards
// counts that later lines index by, because it leaves the test on failure where EXPECT would go
// on.
TEST(MkdiscSkinnedModelsTest, SolidsBecomePacketsTheirBonesCarry) {
    const fs::path scratch = makeScratchDirectory("mkdisc_skinned_");
    std::map<std::string, std::string> sources = skinBeside();
    sources["skeletal/Figure.bfm.json"] = kSkinFigure;
    ASSERT_TRUE(writeCheckedDisc(writeLoadableSources(scratch, sources), scratch));

    CFileSystemReset fileSystem;
    CTempDisc disc;
    addDiscFiles(disc, scratch / "disc");
    disc.mount();
    CDeformableModel model;
    String error;
    ASSERT_TRUE(model.load("Figure", error)) << static_cast<const char*>(error);
    EXPECT_STREQ(model.mSkeletonName, "Figure");
    ASSERT_EQ(model.mBoneCount, 3);
    // Offsets from the parent, not places in the model: Hand keeps its (0, 0.5, 0) although it
    // rests at (0.5, 1.5, 0). Root has no entry under "home" and must come out as zero.
    const CVector homes[3] = {CVector(0, 0, 0), CVector(0.5f, 1, 0), CVector(0, 0.5f, 0)};
    // Root's first child is Arm (1), Arm's is Hand (2), and -1 marks a bone without children.
    const int firstChildren[3] = {1, 2, -1};
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(model.mBoneHome[b], homes[b]) << b;
        EXPECT_EQ(model.mBoneFirstChild[b], firstChildren[b]) << b;
    }
    // Part boxes in their bones' frames; the hat shows nothing and has no size.
    struct SPartCase {
        const char* name;
        int bone;
        CVector min, max;
    };
    // The glove's solid is centred at (0.5, 1.5, 0), exactly where the hand rests, so in the
    // hand's frame its box reaches 0.25 to each side of zero. The root rests at the origin, so the
    // body keeps its model coordinates.
    const SPartCase parts[] = {{"Body", 0, CVector(-0.5f, 0, -0.5f), CVector(0.5f, 1, 0.5f)},
                               {"Glove", 2, CVector(-0.25f, -0.25f, -0.25f), CVector(0.25f, 0.25f, 0.25f)},
                               {"Hat", 1, CVector(0, 0, 0), CVector(0, 0, 0)}};
    ASSERT_EQ(model.mPartCount, 3);
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(parts[p].name);
        EXPECT_STREQ(model.part(p).name, parts[p].name);
        EXPECT_EQ(model.part(p).bone, parts[p].bone);
        EXPECT_EQ(model.part(p).box.min, parts[p].min);
        EXPECT_EQ(model.part(p).box.max, parts[p].max);
    }
    // Tags keep their offsets in their bones' frames, each bone's rest place its origin.
    struct STagCase {
        const char* name;
        int bone;
        CVector offset;
    };
    // Tip is placed at (0.75, 2, 0.25) in the model; taking away the hand's rest place (0.5, 1.5,
    // 0) leaves (0.25, 0.5, 0.25).
    const STagCase tags[] = {{"Tip", 2, CVector(0.25f, 0.5f, 0.25f)}, {"Navel", 0, CVector(0, 0.5f, 0.5f)}};
    ASSERT_EQ(model.mTagCount, 2);
    for (const STagCase& t : tags) {
        SCOPED_TRACE(t.name);
        // Found by name, so the order of the tags in the model is left open; a negative index must
        // stop the test before it is used on mTags.
        const int index = model.findTagByName(t.name);
        ASSERT_GE(index, 0);
        EXPECT_EQ(model.mTags[index].bone, t.bone);
        EXPECT_EQ(model.mTags[index].offset.extractTrans(), t.offset);
    }
    ASSERT_EQ(model.mMaterialCount, 2);
    // A solid's texture yields a material known by its diffuse map, while a named material keeps
    // its name; both come out with backslashes for the slashes of the source.
    EXPECT_STREQ(model.mMaterials[0]->diffuseMap[0].name, "models\\Red");
    EXPECT_STREQ(model.mMaterials[1]->name, "stock\\white_diffuse");
    // One packet a solid, on a palette of its bone alone; every vertex carried wholly by it,
    // within the solid and reaching its every side.
    struct SPacketCase {
        int part, palette, bone;
        CVector min, max;
    };
    // These boxes are in model space at rest, unlike the part boxes above: the glove spans x from
    // 0.25 to 0.75 and y from 1.25 to 1.75, around the hand's rest place.
    const SPacketCase packets[] = {{0, 0, 0, CVector(-0.5f, 0, -0.5f), CVector(0.5f, 1, 0.5f)},
                                   {1, 1, 2, CVector(0.25f, 1.25f, -0.25f), CVector(0.75f, 1.75f, 0.25f)}};
    ASSERT_EQ(model.mLodCount, 1);
    ASSERT_EQ(model.mLods[0].bonePacketCount, 2);
    ASSERT_EQ(model.mBonePaletteCount, 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const CBonePacket& packet = model.mLods[0].bonePackets[i];
        const SPacketCase& c = packets[i];
        // Each solid uses a material of its own, in the same order, so packet and material indices
        // agree.
        EXPECT_EQ(packet.materialIndex, i);
        ASSERT_EQ(packet.showCount, 1);
        EXPECT_EQ(packet.showParts[0], c.part);
        EXPECT_EQ(packet.hideCount, 0);
        ASSERT_EQ(packet.bonePaletteIndex, c.palette);
        ASSERT_EQ(model.mBonePalettes[c.palette].count, 1);
        EXPECT_EQ(model.mBonePalettes[c.palette].bone[0], c.bone);
        EXPECT_EQ(packet.vertexType, 4);
        // Six faces, each a middle and four corners, fanned both ways.
        ASSERT_EQ(packet.vertexCount, 30);
        // 6 faces x 4 fan triangles x 2 windings = 48.
        EXPECT_EQ(packet.triangleCount, 48);
        // Starting inside out lets the first vertex set both corners of the box, whatever its
        // coordinates.
        CVector lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
        for (const SSkinVertex& v : skinVerticesOf(packet)) {
            EXPECT_EQ(v.influences, 1);
            EXPECT_EQ(v.bone, 0);
            EXPECT_EQ(v.weight, 1.0f);
            const CVector p(v.position[0], v.position[1], v.position[2]);
            lo = CVector(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = CVector(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        EXPECT_EQ(lo, c.min);
        EXPECT_EQ(hi, c.max);
    }
    model.freeMemory();
    fs::remove_all(scratch);
}

// Each case breaks a rule in a small model and gives the line expected for it, naming the exact
// key and its index inside a list. A missing key and a wrong value under the same key have
// different messages, as the two solids[0].bone cases show.
TEST(MkdiscSkinnedModelsTest, AFaultySkinnedModelFailsWithOneLineAndLeavesNoDisc) {
    const std::string at = "skeletal/A.bfm.json";
    const std::string key = at + ": key ";
    // A solid complete but for its bone and part, which the cases write in front of it.
    const std::string box = R"("shape": "box", "size": [1, 1, 1], "texture": "models/Red")";
    // Names the skeleton and closes the object, which is why the case with an unknown skeleton
    // spells out its whole text.
    auto figure = [&](const std::string& rest) { return R"({"skeleton": "Figure", )" + rest + "}"; };
    // Names clash without regard to case: "A" with "a" among parts, "T" with "t" among tags. The
    // first case writes its message in full because its path lies outside skeletal/, so the prefix
    // in key does not fit it.
    const std::vector<SMkdiscFault> faults = {
        {"models/A.bfm.json", figure(R"("solids": [{"bone": "Root", )" + box + "}]"),
         "models/A.bfm.json: expected a skinned model under skeletal/, where the game reads them"},
        {at, R"({"skeleton": "Nobody", "solids": [{"bone": "Root", )" + box + "}]}",
         key + "skeleton: expected the name of a skeleton another source makes in skeletal/ (without \".skb\")"},
        {at, figure(R"("home": {"Leg": [0, 1, 0]}, "solids": [{"bone": "Root", )" + box + "}]"),
         key + "home.Leg: expected a key naming one of the bones of skeleton Figure"},
        {at, figure(R"("home": {"Arm": [0, 1]}, "solids": [{"bone": "Root", )" + box + "}]"),
         key + "home.Arm: expected the bone's offset [x, y, z] from its parent at rest"},
        {at, figure(R"("solids": [{"bone": "Leg", )" + box + "}]"),
         key + "solids[0].bone: expected the name of one of the bones of skeleton Figure"},
        {at, figure(R"("solids": [{)" + box + "}]"),
         key + "solids[0].bone: expected the bone that carries it, but the key is missing"},
        {at,
         figure(
             R"("parts": [{"name": "A", "bone": "Root"}, {"name": "B", "bone": "Arm"}], "solids": [{"bone": "Root", )" +
             box + "}]"),
         key + "solids[0].part: expected the part that shows it (there are several), but the key is missing"},
        {at, figure(R"("solids": [{"bone": "Root", "part": "Hat", )" + box + "}]"),
         key + "solids[0].part: expected the name of one of the model's parts"},
        {at,
         figure(
             R"("parts": [{"name": "A", "bone": "Root"}, {"name": "a", "bone": "Arm"}], "solids": [{"bone": "Root", "part": "A", )" +
             box + "}]"),
         key + "parts[1].name: expected a name of 1 to 29 characters no other part has (without regard to case)"},
        {at, figure(R"("solids": [])"), key + "solids: expected at least one solid"},
        {at,
         figure(R"("tags": [{"name": "T", "bone": "Leg", "at": [0, 0, 0]}], "solids": [{"bone": "Root", )" + box +
                "}]"),
         key + "tags[0].bone: expected the name of one of the bones of skeleton Figure"},
        {at, figure(R"("tags": [{"name": "T", "bone": "Arm"}], "solids": [{"bone": "Root", )" + box + "}]"),
         key + "tags[0].at: expected the tag's place [x, y, z] at rest, but the key is missing"},
        {at,
         figure(
             R"("tags": [{"name": "T", "bone": "Arm", "at": [0, 0, 0]}, {"name": "t", "bone": "Root", "at": [0, 0, 0]}], "solids": [{"bone": "Root", )" +
             box + "}]"),
         key + "tags[1].name: expected a name of 1 to 23 characters no other tag has (without regard to case)"},
        {at, figure(R"("solids": [{"bone": "Root", "shape": "box", "size": [1, 1, 1], "texture": "models/Blue"}])"),
         key + "solids[0].texture: expected the name of a texture another source makes (art/models/Blue.tex)"},
        {at, figure(R"("solids": [{"bone": "Root", "colour": "red", )" + box + "}]"),
         key + "solids[0].colour: expected one of the keys name, shape, size, at, texture, material, bone, part"},
    };
    expectEachFaultFails(faults, skinBeside());
}

} // namespace
