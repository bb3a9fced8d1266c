// The disc tool's picture, sprite, package and model sources: a PNG becomes a 32-bit texture
// whose transparency kind follows its alpha, a sprite's JSON becomes its ".sa", a package
// gathers the textures other sources make, and simple solids become a model's parts; each
// kind's faults fail with one line and leave no disc.
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/material.h"
#include "engine/render/model.h"
#include "engine/render/render_packet.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/temp_disc.h"
#include "tests/tools/mkdisc_checks.h"
#include "tools/content/package_writer.h"
#include "tools/content/texture_asset_writer.h"
#include "tools/content/ui_file_writer.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <png.h>
#include <string>

namespace {

namespace fs = std::filesystem;

// Builds the bytes expected of a texture from a single image and the transparency kind under test.
// The disc's files are compared with them byte for byte, so a difference in the header fails a
// test just as a wrong texel does.
std::string sourcesTex(const STestImage& image, int transparency) {
    STexAssetOptions options;
    options.transparency = transparency;
    return makeTexFile(3, {image}, {}, options);
}

// Four pictures cover the choice of transparency kind: alpha all 255, alpha either 0 or 255, alpha
// in between, and a picture with no alpha channel. One command turns them all into textures, so
// each must get its kind independently of the others.
TEST(MkdiscSourcesTest, PicturesBecomeTexturesWithTheTransparencyTheirAlphaGives) {
    // Texels are written as 0xRRGGBBAA, so the low byte is alpha and stays at 255 here. The blue
    // byte changes with x and y: at (4, 1) it is 0x30 | 0x41, which gives 0x102071FF. The largest
    // x * 16 + y is 115, so it never spills into green.
    const STestImage opaque =
        makeTestImage(8, 4, [](int x, int y) { return 0x10203000u | uint32_t(x * 16 + y) << 8 | 0xFF; });
    // The left half is opaque and the right half wholly clear, with no alpha between, which is
    // what asks for kind 1.
    const STestImage cutOut = makeTestImage(4, 4, [](int x, int) { return x < 2 ? 0xC0FFEEFFu : 0x00000000u; });
    // The first column is opaque and the rest has alpha 0x80. One such value between 0 and 255
    // rules out alpha testing, so the expected kind is 0, the same as for an opaque picture.
    const STestImage blended = makeTestImage(4, 8, [](int x, int) { return x == 0 ? 0x336699FFu : 0x33669980u; });
    // Red, green and blue are equal, so a single grey channel can carry the picture. The largest
    // value is 3 * 60 + 3 = 183, which fits a byte; at (1, 2) it is 62, giving 0x3E3E3EFF. The
    // expected texture has alpha 255 although the PNG stores none.
    const STestImage grey = makeTestImage(4, 4, [](int x, int y) {
        const uint32_t v = uint32_t(x * 60 + y);
        return v << 24 | v << 16 | v << 8 | 0xFF;
    });
    const fs::path scratch = makeScratchDirectory("mkdisc_pictures_");
    writeSourceFile(scratch / "src" / "art" / "opaque.tex.png", sourcesPng(opaque, PNG_FORMAT_RGBA));
    writeSourceFile(scratch / "src" / "art" / "ui" / "cut.tex.png", sourcesPng(cutOut, PNG_FORMAT_RGBA));
    writeSourceFile(scratch / "src" / "art" / "blend.tex.png", sourcesPng(blended, PNG_FORMAT_RGBA));
    writeSourceFile(scratch / "src" / "art" / "grey.tex.png", sourcesPng(grey, PNG_FORMAT_GRAY));
    // The source folder comes first and the disc folder second. Paths below the source folder
    // carry over to the disc, so art/ui/cut.tex.png must come out as art/ui/cut.tex.
    const SCommandRun run = runMkdisc((scratch / "src").string() + " " + (scratch / "disc").string());
    ASSERT_EQ(run.status, 0) << run.output;
    const std::map<std::string, std::string> expected = {
        {"art/opaque.tex", sourcesTex(opaque, 0)},
        {"art/ui/cut.tex", sourcesTex(cutOut, 1)}, // every texel opaque or clear: alpha-tested
        {"art/blend.tex", sourcesTex(blended, 0)}, // texels between: left to the material
        {"art/grey.tex", sourcesTex(grey, 0)},     // a grey picture becomes grey RGBA
    };
    // Comparing the whole tree, not file by file, also catches a file that is missing or one that
    // nobody asked for.
    EXPECT_EQ(discTreeOf(scratch / "disc"), expected);
    fs::remove_all(scratch);
}

// A sprite's keys become the file's records; keys left out keep the file's defaults.
TEST(MkdiscSourcesTest, ASpriteSourceBecomesItsFile) {
    const fs::path scratch = makeScratchDirectory("mkdisc_sprite_");
    // The first frame sets a value for nearly every key, with "flip" given as false, and the
    // second sets none; the second clip has an empty frame list and nothing else. The textures and
    // sounds named here come from no source in this tree, and the command must still succeed.
    writeSourceFile(scratch / "src" / "data" / "Glow.sa.json", R"({
        "framesPerSecond": 20, "frameCount": 40, "canvas": [320, 240],
        "clips": [
          {"framesPerSecond": 10, "interpolate": ["position", "scale"], "textures": ["fx/Glow", "Plain"],
           "frames": [{"x": 1.5, "y": -2, "texture": 1, "colour": [255, 128, 0, 64], "scaleX": 2, "scaleY": 3,
                       "rotation": 0.5, "offsetU": 0.25, "offsetV": -1, "mirror": true, "flip": false, "caption": "TITLE_PRESS_START",
                       "captionBox": [-120, -30, 200, 25]},
                      {}]},
          {"frames": []}
        ],
        "layers": [{"clip": 1, "x": 10, "y": 20, "start": 0.5, "end": 2, "mode": "pingpong"}, {"clip": 0}],
        "colours": [{"time": 1, "colour": [1, 2, 3, 4]}],
        "cues": [{"time": 0.25, "sound": "MenuHover", "loop": true}, {"time": 1, "sound": "Swell1"}]
    })");
    const SCommandRun run = runMkdisc((scratch / "src").string() + " " + (scratch / "disc").string());
    ASSERT_EQ(run.status, 0) << run.output;

    // The expected sprite is built by hand and turned into bytes by makeSpriteFile. Fields left
    // untouched below keep the defaults of these structs, which therefore have to match what the
    // tool writes for a missing key.
    STestSprite sprite;
    sprite.framesPerSecond = 20.0f;
    sprite.frameCount = 40;
    sprite.canvasWidth = 320;
    sprite.canvasHeight = 240;
    STestClip first;
    first.framesPerSecond = 10.0f;
    // The two names under "interpolate" together set bits 1 and 8; the names are flags, not an
    // ordered list.
    first.interpolation = 1 | 8;
    // The source's forward slash becomes a backslash in the file, while a plain name passes
    // unchanged.
    first.textures = {"fx\\Glow", "Plain"};
    STestFrame drawn;
    drawn.x = 1.5f;
    drawn.y = -2.0f;
    drawn.texture = 1;
    // The tags are joined in the order the file must have them, since the bytes are compared. The
    // colour moves alpha to the front: [255, 128, 0, 64] becomes 0x40FF8000. Mirror adds the flag
    // M, but a flip of false adds no tag at all. The caption's box follows its text as left X, top
    // Y, right x and bottom y.
    drawn.tags = saColour(0x40FF8000u) + saFloat('I', 2.0f) + saFloat('J', 3.0f) + saFloat('R', 0.5f) +
                 saFloat('U', 0.25f) + saFloat('V', -1.0f) + saFlag('M') + saCaption("TITLE_PRESS_START") +
                 saFloat('X', -120.0f) + saFloat('Y', -30.0f) + saFloat('x', 200.0f) + saFloat('y', 25.0f);
    // Stands for the frame written as {}: no tags, and a texture number that is no index into the
    // clip's list.
    STestFrame empty;
    empty.texture = 255; // no texture
    first.frames = {drawn, empty};
    STestClip second;
    sprite.clips = {first, second};
    // The last number of a layer is its mode: "pingpong" gives 3, and a layer without a mode gives
    // 1. The second layer names just its clip, so its place, start and end are all 0.
    sprite.layers = {{1, 10.0f, 20.0f, 0.5f, 2.0f, 3}, {0, 0.0f, 0.0f, 0.0f, 0.0f, 1}};
    // Alpha leads here too: [1, 2, 3, 4] becomes 0x04010203.
    sprite.colourKeys = {{1.0f, 0x04010203u}};
    // A looping cue carries the letter L and a cue without the "loop" key carries 0.
    sprite.cues = {{0.25f, 'L', "MenuHover"}, {1.0f, 0, "Swell1"}};
    EXPECT_EQ(discTreeOf(scratch / "disc"),
              (std::map<std::string, std::string>{{"data/Glow.sa", makeSpriteFile(sprite)}}));
    fs::remove_all(scratch);
}

// A package carries, in its order, the textures other sources make, under the names given; the
// textures stay on the disc as files too.
TEST(MkdiscSourcesTest, APackageGathersTexturesOtherSourcesMake) {
    // The red byte is x + 4 * y, from 0 to 15, so all 16 texels differ and a swapped row or column
    // would show. At (3, 2) it is 11, giving 0x0B0000FF.
    const STestImage picture = makeTestImage(4, 4, [](int x, int y) { return uint32_t(x + 4 * y) << 24 | 0xFF; });
    const fs::path scratch = makeScratchDirectory("mkdisc_package_");
    writeSourceFile(scratch / "src" / "art" / "ui" / "Sign.tex.png", sourcesPng(picture, PNG_FORMAT_RGBA));
    writeSourceFile(scratch / "src" / "art" / "white.tex.json",
                    R"({"width": 4, "height": 4, "color": [255, 255, 255, 255]})");
    // White is listed before the sign although its path sorts after art/ui/Sign.tex, so a package
    // written in path order would not match. The name a texture has inside the package is given
    // apart from its file and need not share its ending or folder.
    writeSourceFile(scratch / "src" / "package" / "Menu.pkg.json", R"({"textures": [
        {"name": "white.tga", "file": "art/white.tex"}, {"name": "ui/Sign.tga", "file": "art/ui/Sign.tex"}]})");
    // An empty list is allowed: it still makes a package, one that holds its end and no textures.
    writeSourceFile(scratch / "src" / "package" / "Empty.pkg.json", R"({"textures": []})");
    const SCommandRun run = runMkdisc((scratch / "src").string() + " " + (scratch / "disc").string());
    ASSERT_EQ(run.status, 0) << run.output;

    const std::string sign = sourcesTex(picture, 0);
    // Made without options, so the flat colour's texture is expected with the writer's defaults.
    const std::string white = makeTexFile(3, {makeTestImage(4, 4, [](int, int) { return 0xFFFFFFFFu; })});
    CPackageWriter menu;
    // The chunks are added in the order of the source's list and hold the very bytes of the
    // textures on the disc. The second name is expected with a backslash, whichever slash the
    // source uses.
    menu.addChunk("1tex", "white.tga", white);
    menu.addChunk("1tex", "ui\\Sign.tga", sign);
    menu.addEnd();
    CPackageWriter empty;
    empty.addEnd();
    // The textures appear here as files of their own as well as inside Menu.pkg, so gathering them
    // must not take them off the disc.
    EXPECT_EQ(discTreeOf(scratch / "disc"), (std::map<std::string, std::string>{{"art/ui/Sign.tex", sign},
                                                                                {"art/white.tex", white},
                                                                                {"package/Empty.pkg", empty.bytes()},
                                                                                {"package/Menu.pkg", menu.bytes()}}));
    fs::remove_all(scratch);
}

// Compares number by number so that a failure names the side that is off. EXPECT_FLOAT_EQ allows
// four units in the last place, enough for rounding in a round solid's corners but not for a side
// that is really displaced.
void sourcesExpectBox(const CBoundingBox3D& box, const CVector& min, const CVector& max) {
    EXPECT_FLOAT_EQ(box.min.x, min.x);
    EXPECT_FLOAT_EQ(box.min.y, min.y);
    EXPECT_FLOAT_EQ(box.min.z, min.z);
    EXPECT_FLOAT_EQ(box.max.x, max.x);
    EXPECT_FLOAT_EQ(box.max.y, max.y);
    EXPECT_FLOAT_EQ(box.max.z, max.z);
}

// Boxes, cylinders and prisms become the parts of a ".smb" the engine reads back with their
// names, boxes, materials and triangles, each face fanned from its middle in both windings; a
// prism's outline is taken either way round.
TEST(MkdiscSourcesTest, SolidsBecomeTheModelsPartsWithTheirMaterials) {
    const fs::path scratch = makeScratchDirectory("mkdisc_model_");
    writeSourceFile(scratch / "src" / "art" / "models" / "Red.tex.json",
                    R"({"width": 4, "height": 4, "color": [255, 0, 0, 255]})");
    // An empty object is enough to make a material that a part can name.
    writeSourceFile(scratch / "src" / "materials" / "m.mtb.json", "{}");
    // The gem's outline goes clockwise; the drum lies along x.
    writeSourceFile(scratch / "src" / "models" / "Thing.smb.json", R"({"parts": [
        {"name": "Block", "shape": "box", "size": [2, 4, 6], "at": [1, 0, 0], "texture": "models/Red"},
        {"name": "Drum", "shape": "cylinder", "radius": 1, "height": 2, "sides": 8, "axis": "x", "at": [0, 10, 0],
         "material": "m"},
        {"name": "Gem", "shape": "prism", "outline": [[0, 1], [1, 0], [0, -1], [-1, 0]], "height": 0.5, "axis": "z",
         "at": [0, 0, -5], "texture": "models/Red"}]})");
    // A model in a folder below models/, found by the name the game gives it.
    writeSourceFile(scratch / "src" / "models" / "vehicles" / "Van" / "Van.smb.json",
                    R"({"parts": [{"name": "Wheel", "shape": "box", "size": [1, 2, 2], "texture": "models/Red"}]})");
    // Both models are made in one run. Wheel leaves out "at", which the tool must accept, and the
    // van's folders below models/ are kept on the disc.
    const SCommandRun run = runMkdisc((scratch / "src").string() + " " + (scratch / "disc").string());
    ASSERT_EQ(run.status, 0) << run.output;

    CFileSystemReset fileSystem;
    CTempDisc disc;
    // The tool's files are copied by path into the disc that the engine reads, and they must all
    // be there before it is mounted. The model is thus judged by what the engine's loader makes of
    // it, not by its bytes.
    for (const auto& [path, bytes] : discTreeOf(scratch / "disc")) {
        disc.add(path, bytes);
    }
    disc.mount();
    CModel model;
    String error;
    CStrList warnings;
    ASSERT_TRUE(model.load("Thing", error, warnings)) << static_cast<const char*>(error);
    ASSERT_EQ(model.getPartCount(), 3);
    EXPECT_FALSE(model.isAnimated());
    // The texture is used twice but listed once; the material goes by its name.
    ASSERT_EQ(model.materialCount, 2);
    // Checked before the next line reads through it; a material that failed to load should fail
    // the test, not crash it.
    ASSERT_NE(model.materialPal[0], nullptr);
    EXPECT_STREQ(model.materialPal[0]->diffuseMap[0].name, "models\\Red");
    ASSERT_NE(model.materialPal[1], nullptr);
    EXPECT_STREQ(model.materialPal[1]->name, "m");
    struct SPartCase {
        const char* name;
        // An index into materialPal. Block and Gem share 0, as both use models/Red.
        int material;
        CVector min, max;
        int vertices, triangles; // each face fanned from its middle, in both windings
    };
    // Block has sides 2, 4 and 6 about (1, 0, 0), so x runs from 0 to 2. Drum lies along x about y
    // = 10, so y runs from 9 to 11; its two ends have 9 vertices each and its 8 sides 5 each, 58
    // in all, with (16 + 32) * 2 = 96 triangles. Gem is 0.5 thick about z = -5. Block and Gem both
    // come to 30 vertices and 48 triangles.
    const SPartCase parts[] = {
        {"Block", 0, CVector(0, -2, -3), CVector(2, 2, 3), 6 * 5, 6 * 4 * 2},
        {"Drum", 1, CVector(-1, 9, -1), CVector(1, 11, 1), 2 * 9 + 8 * 5, (2 * 8 + 8 * 4) * 2},
        {"Gem", 0, CVector(-1, -1, -5.25f), CVector(1, 1, -4.75f), 2 * 5 + 4 * 5, (2 * 4 + 4 * 4) * 2},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(parts[i].name);
        EXPECT_STREQ(model.getNodeName(i), parts[i].name);
        EXPECT_EQ(model.parts[size_t(i)].materialIndex, parts[i].material);
        const CMesh* mesh = model.parts[size_t(i)].mesh;
        ASSERT_NE(mesh, nullptr);
        // The box already includes the part's "at", so parts are stored in the model's own
        // coordinates.
        sourcesExpectBox(mesh->box, parts[i].min, parts[i].max);
        // The decoding below relies on this packet layout; another vertex type would need other
        // offsets.
        EXPECT_EQ(mesh->vertexType, kRenderPacketGX);
        EXPECT_EQ(mesh->vertexCount, parts[i].vertices);
        EXPECT_EQ(mesh->triangleCount, parts[i].triangles);
        ASSERT_NE(mesh->data, nullptr);
        // Every vertex's normal points away from the part's middle (the solids are convex about
        // it): the records follow the block's 32-byte head and its display list, each a 16-bit
        // position at the head's fraction, then the normal's three bytes.
        const unsigned char* block = mesh->data;
        // The display list's length is big-endian. It is needed because the vertex records start
        // right after that list.
        const uint32_t listBytes =
            uint32_t(block[0]) << 24 | uint32_t(block[1]) << 16 | uint32_t(block[2]) << 8 | block[3];
        // The stride comes from the head, so the loop reaches each record without having to know
        // what follows the normal in it.
        const int stride = block[12], fraction = block[13];
        // The middle of the expected box, not of the decoded vertices: (0, 10, 0) for Drum and (0,
        // 0, -5) for Gem.
        const CVector middle = (parts[i].min + parts[i].max) * 0.5f;
        for (int v = 0; v < mesh->vertexCount; ++v) {
            const unsigned char* record = block + 32 + listBytes + size_t(v * stride);
            int16_t position[3];
            // The position is read in the machine's own byte order, unlike the length above.
            // Copying the bytes avoids a read through an int16_t pointer at an address that may
            // not be aligned for it.
            std::memcpy(position, record, sizeof(position));
            const float scale = 1.0f / float(1 << fraction);
            const CVector at{float(position[0]) * scale, float(position[1]) * scale, float(position[2]) * scale};
            // The bytes are signed, so 0xC0 counts as -64. They stay unscaled because the length
            // of the normal does not change the sign of the product below.
            const CVector normal{float(int8_t(record[6])), float(int8_t(record[7])), float(int8_t(record[8]))};
            // At Block's corner (2, 2, 3) the way from the middle (1, 0, 0) is (1, 2, 3). On the
            // top face a normal (0, n, 0) gives 2n, positive when it points up and negative when
            // it is turned inward. A zero normal fails too, as the test is strict.
            EXPECT_GT(normal.dotProduct(at - middle), 0.0f) << "vertex " << v;
        }
    }
    // The union of the three parts: Block gives the low y and the high x and z, Drum the high y,
    // and Gem the low z. The low x of -1 is shared by Drum and Gem.
    sourcesExpectBox(model.getBoundingBox(), CVector(-1, -2, -5.25f), CVector(2, 11, 3));
    model.freeMemory();
    CModel van;
    // Asked for by its path below models/, with backslashes and the ending .smf, though the source
    // makes a .smb. The loader has to map that name to the file on the disc.
    ASSERT_TRUE(van.load("vehicles\\Van\\Van.smf", error, warnings)) << static_cast<const char*>(error);
    ASSERT_EQ(van.getPartCount(), 1);
    EXPECT_STREQ(van.getNodeName(0), "Wheel");
    van.freeMemory();
    fs::remove_all(scratch);
}

// Each case is one source, its contents and the line the tool must print. The cases cover the
// steps a source goes through: its name and folder, its decoding, the range of each value and what
// it refers to in other sources.
TEST(MkdiscSourcesTest, AFaultyPictureSpritePackageOrModelFailsWithOneLineAndLeavesNoDisc) {
    // A sound picture, so the cases built from it fail for the reason they test. Its first 30
    // bytes end inside the PNG's header chunk, so even the size cannot be read. Cutting 16 from
    // the end removes the 12-byte end chunk and 4 bytes before it, so the header reads but the
    // decoding fails.
    const std::string picture = sourcesPng(makeTestImage(8, 8, [](int, int) { return 0x102030FFu; }), PNG_FORMAT_RGBA);
    // Several cases sit just past a limit: 17 cues where 16 are allowed, a name of 116 characters
    // against 115, 2 sides against 3. A box with side 1 at x = 1999.8 reaches 2000.3, so its place
    // and size are each in range but their sum is not. With one texture in the clip, index 1 is
    // outside the range 0 to 0. Package names clash without regard to case.
    const std::vector<SMkdiscFault> faults = {
        {"art/a.tex.png", "not a picture", "art/a.tex.png: expected a PNG picture (Not a PNG file)"},
        {"art/a.tex.png", picture.substr(0, 30), "art/a.tex.png: expected a PNG picture (read beyond end of data)"},
        {"art/a.tex.png", picture.substr(0, picture.size() - 16),
         "art/a.tex.png: expected a PNG picture that decodes whole (read beyond end of data)"},
        {"art/a.tex.png", sourcesPng(makeTestImage(12, 8, [](int, int) { return 0xFFu; }), PNG_FORMAT_RGBA),
         "art/a.tex.png: expected sides that are powers of two from 4 to 1024, not 12 x 8"},
        {"art/a.tex.png", sourcesPng(makeTestImage(2048, 4, [](int, int) { return 0xFFu; }), PNG_FORMAT_RGBA),
         "art/a.tex.png: expected sides that are powers of two from 4 to 1024, not 2048 x 4"},
        {"art/a.png", picture, std::string("art/a.png: expected a name ending in one of ") + kMkdiscKindSuffixes},
        {"data/a.sa.json", R"({"clips": [{"textures": ["x"], "frames": [{"texture": 1}]}]})",
         "data/a.sa.json: key clips[0].frames[0].texture: expected a whole number from 0 to 0"},
        {"data/a.sa.json", R"({"clips": [{"frames": [{"texture": 0}]}]})",
         "data/a.sa.json: key clips[0].frames[0].texture: expected no texture, as the clip names none"},
        {"data/a.sa.json", R"({"clips": [{}]})",
         "data/a.sa.json: key clips[0].frames: expected the clip's frames, but the key is missing"},
        {"data/a.sa.json", R"({"layers": [{"clip": 0}]})",
         "data/a.sa.json: key layers[0].clip: expected a clip, but the sprite has none"},
        {"data/a.sa.json", R"({"clips": [{"frames": []}], "layers": [{"clip": 0, "mode": "bounce"}]})",
         "data/a.sa.json: key layers[0].mode: expected one of \"hold\", \"loop\", \"pingpong\""},
        {"data/a.sa.json", R"({"clips": [{"frames": [{"colour": [1, 2, 3]}]}]})",
         "data/a.sa.json: key clips[0].frames[0].colour: expected four channels [red, green, blue, alpha]"},
        {"data/a.sa.json", R"({"clips": [{"frames": [{"captionBox": [0, 0, 10]}]}]})",
         "data/a.sa.json: key clips[0].frames[0].captionBox: expected the caption's box as [left, top, right, bottom]"},
        {"data/a.sa.json", R"({"clips": [{"frames": [{"captionBox": [0, 0, 5000, 10]}]}]})",
         "data/a.sa.json: key clips[0].frames[0].captionBox[2]: expected a whole number from -4096 to 4096"},
        {"data/a.sa.json",
         R"({"cues": [{"time": 0, "sound": "a"}, {"time": 0, "sound": "a"}, {"time": 0, "sound": "a"},
                      {"time": 0, "sound": "a"}, {"time": 0, "sound": "a"}, {"time": 0, "sound": "a"},
                      {"time": 0, "sound": "a"}, {"time": 0, "sound": "a"}, {"time": 0, "sound": "a"},
                      {"time": 0, "sound": "a"}, {"time": 0, "sound": "a"}, {"time": 0, "sound": "a"},
                      {"time": 0, "sound": "a"}, {"time": 0, "sound": "a"}, {"time": 0, "sound": "a"},
                      {"time": 0, "sound": "a"}, {"time": 0, "sound": "a"}]})",
         "data/a.sa.json: key cues: expected at most 16 entries"},
        {"data/ui/a.sa.json", "{}", "data/ui/a.sa.json: expected a sprite in data/, where the game reads them"},
        {"package/a.pkg.json", R"({"textures": [{"name": "a.tga", "file": "art/none.tex"}]})",
         "package/a.pkg.json: key textures[0].file: expected the disc path of a .tex another source makes"},
        {"package/a.pkg.json", R"({"textures": [{"name": "a.tga", "file": "data/levelprops.dat"}]})",
         "package/a.pkg.json: key textures[0].file: expected the disc path of a .tex another source makes"},
        {"package/a.pkg.json",
         R"({"textures": [{"name": "ui/A.tga", "file": "art/w.tex"}, {"name": "UI/a.TGA", "file": "art/w.tex"}]})",
         "package/a.pkg.json: key textures[1].name: expected a name no other texture of the package has, but "
         "textures[0] has it"},
        {"package/a.pkg.json",
         "{\"textures\": [{\"name\": \"" + std::string(116, 'n') + "\", \"file\": \"art/w.tex\"}]}",
         "package/a.pkg.json: key textures[0].name: expected a text of at most 115 printable ASCII characters"},
        {"package/a.pkg.json", R"({"textures": [{"name": "a.tga", "file": "art/w.tex", "slot": 2}]})",
         "package/a.pkg.json: key textures[0].slot: expected one of the keys name, file"},
        {"pkg/a.pkg.json", R"({"textures": []})",
         "pkg/a.pkg.json: expected a package in package/, where the game reads them"},
        {"models/a.smb.json", R"({"parts": []})", "models/a.smb.json: key parts: expected at least one part"},
        {"models/a.smb.json", R"({"parts": [{"name": "a", "shape": "cone", "texture": "w"}]})",
         "models/a.smb.json: key parts[0].shape: expected one of \"box\", \"cylinder\", \"prism\""},
        {"models/a.smb.json", R"({"parts": [{"shape": "box", "size": [1, 1, 1], "texture": "w"}]})",
         "models/a.smb.json: key parts[0].name: expected the part's name, but the key is missing"},
        {"models/a.smb.json", R"({"parts": [{"name": "a", "shape": "box", "size": [1, 1, 1], "texture": "none"}]})",
         "models/a.smb.json: key parts[0].texture: expected the name of a texture another source makes "
         "(art/none.tex)"},
        {"models/a.smb.json", R"({"parts": [{"name": "a", "shape": "box", "size": [1, 1, 1], "material": "w"}]})",
         "models/a.smb.json: key parts[0].material: expected the name of a material another source makes "
         "(materials/w.mtb)"},
        {"models/a.smb.json", R"({"parts": [{"name": "a", "shape": "box", "size": [1, 1, 1]}]})",
         "models/a.smb.json: key parts[0]: expected one of the keys texture or material"},
        {"models/a.smb.json", R"({"parts": [{"name": "a", "shape": "box", "size": [1, 0, 1], "texture": "w"}]})",
         "models/a.smb.json: key parts[0].size: expected sides more than 0 and at most 2000"},
        {"models/a.smb.json", R"({"parts": [{"name": "a", "shape": "box", "size": [1, 1], "texture": "w"}]})",
         "models/a.smb.json: key parts[0].size: expected the box's sides [x, y, z]"},
        {"models/a.smb.json",
         R"({"parts": [{"name": "a", "shape": "box", "size": [1, 1, 1], "at": [1999.8, 0, 0], "texture": "w"}]})",
         "models/a.smb.json: key parts[0]: expected a part within 2000 ft of the model's origin on every axis"},
        {"models/a.smb.json",
         R"({"parts": [{"name": "a", "shape": "cylinder", "radius": 1, "height": 1, "sides": 2, "texture": "w"}]})",
         "models/a.smb.json: key parts[0].sides: expected a whole number from 3 to 64"},
        {"models/a.smb.json",
         R"({"parts": [{"name": "a", "shape": "cylinder", "radius": -1, "height": 1, "sides": 8, "texture": "w"}]})",
         "models/a.smb.json: key parts[0].radius: expected the cylinder's radius, more than 0 and at most 2000"},
        {"models/a.smb.json",
         R"({"parts": [{"name": "a", "shape": "cylinder", "radius": 1, "height": 1, "sides": 8, "axis": "w",
                        "texture": "w"}]})",
         "models/a.smb.json: key parts[0].axis: expected one of \"x\", \"y\", \"z\""},
        {"models/a.smb.json",
         R"({"parts": [{"name": "a", "shape": "box", "size": [1, 1, 1], "radius": 1, "texture": "w"}]})",
         "models/a.smb.json: key parts[0].radius: expected one of the keys name, shape, size, at, texture, material"},
        // A bow tie crosses its middle; an outline twice round covers it twice; a notch down to
        // the middle leaves fan triangles of no area.
        {"models/a.smb.json",
         R"({"parts": [{"name": "a", "shape": "prism", "outline": [[-1, -1], [1, 1], [1, -1], [-1, 1]],
                        "height": 1, "texture": "w"}]})",
         "models/a.smb.json: key parts[0].outline: expected corners going once around the outline's middle, each "
         "seen from there"},
        {"models/a.smb.json",
         R"({"parts": [{"name": "a", "shape": "prism", "outline": [[1, 0], [0, 1], [-1, 0], [0, -1],
                                                                    [1, 0], [0, 1], [-1, 0], [0, -1]],
                        "height": 1, "texture": "w"}]})",
         "models/a.smb.json: key parts[0].outline: expected corners going once around the outline's middle, each "
         "seen from there"},
        {"models/a.smb.json",
         R"({"parts": [{"name": "a", "shape": "prism", "outline": [[1, 1], [-1, 1], [-1, -1], [1, -1], [0, 0]],
                        "height": 1, "texture": "w"}]})",
         "models/a.smb.json: key parts[0].outline: expected corners going once around the outline's middle, each "
         "seen from there"},
        {"models/a.smb.json",
         R"({"parts": [{"name": "a", "shape": "prism", "outline": [[0, 0], [1, 0]], "height": 1, "texture": "w"}]})",
         "models/a.smb.json: key parts[0].outline: expected at least 3 corners"},
        {"models/a.smb.json",
         R"({"parts": [{"name": "a", "shape": "prism", "outline": [[0, 0], [1, 0], [1]], "height": 1, "texture": "w"}]})",
         "models/a.smb.json: key parts[0].outline[2]: expected a corner [u, v]"},
        {"art/a.smb.json", R"({"parts": []})",
         "art/a.smb.json: expected a model under models/, where the game reads them"},
    };
    // These companions are valid and give the cases something to refer to. The texture w exists
    // but no material w does, so naming it as a material must fail. The file levelprops.dat is
    // really made, which shows that a package refuses it for not being a .tex and not for being
    // absent.
    expectEachFaultFails(faults, {{"art/w.tex.json", R"({"width": 4, "height": 4, "color": [1, 1, 1, 1]})"},
                                  {"data/levelprops.dat.json", R"({"levels": []})"}});
}

} // namespace
