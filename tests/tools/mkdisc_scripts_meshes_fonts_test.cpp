// The disc tool's script, mesh and font sources: assembly becomes the program a level loads, an
// OBJ mesh becomes a model's parts with the materials its usemtl lines name, and a typeface
// from fonts-dejavu-core becomes a font and its page. Each kind's faults fail with one line and
// leave no disc; what is written passes the program's check.
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/font.h"
#include "engine/render/material.h"
#include "engine/render/model.h"
#include "engine/render/render_packet.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/temp_disc.h"
#include "tests/tools/mkdisc_checks.h"
#include "tools/content/kelvo_asm.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Only a comment, yet it assembles: a program without functions or data is valid. The file has to
// be there under this name because a level's program loads as the child of "global".
const char* const kKindsGlobal = "; shared by every level\n";
// The native declared here is one the program really exports, so the first check can bind it. The
// later rewrite of Level1 names one that is not exported.
const char* const kKindsLevel = R"K(    .extern N clear "void clearDebug()"
    .func main "void main()"
        call #clear
        ret
)K";

// The program is the assembler's, named after its file; the check loads it into the script
// machine with the program's natives, a level's program as the child of "global".
TEST(MkdiscScriptsTest, AssemblyBecomesTheProgramALevelLoads) {
    const fs::path scratch = makeScratchDirectory("mkdisc_scripts_");
    // The returned folder already holds what a disc needs to load whole, so the check's verdict
    // below depends on the two programs added here.
    const fs::path src = writeLoadableSources(scratch, {});
    writeSourceFile(src / "world" / "global.kelvo.asm", kKindsGlobal);
    writeSourceFile(src / "world" / "Level1.kelvo.asm", kKindsLevel);
    const SCommandRun run = runMkdisc(src.string() + " " + (scratch / "disc").string());
    ASSERT_EQ(run.status, 0) << run.output;
    // The first pair spells out its type because a nested braced list gives the compiler nothing
    // to deduce from; the second pair then takes the same type.
    for (const auto& [name, source] :
         {std::pair<const char*, const char*>{"global", kKindsGlobal}, {"Level1", kKindsLevel}}) {
        std::string program, error;
        // The assembler is given the bare name, "Level1" for world/Level1.kelvo.asm, and the bytes
        // must match the written file exactly.
        ASSERT_TRUE(kelvoAssemble(name, source, program, error)) << error;
        EXPECT_EQ(readDiscFile(scratch / "disc" / "world" / (std::string(name) + ".kelvo")), program) << name;
    }
    const SCommandRun check = runMkdisc("--check " + (scratch / "disc").string());
    EXPECT_EQ(check.status, 0) << check.output;

    // A program that counts on a native the program does not export assembles; the check is what
    // finds it.
    writeSourceFile(src / "world" / "Level1.kelvo.asm", R"K(    .assume N "void noSuchNative()" 0
    .func main "void main()"
        ret
)K");
    // The disc is written again over the first one, and status 0 shows that the missing native
    // doesn't stop the writing.
    ASSERT_EQ(runMkdisc(src.string() + " " + (scratch / "disc").string()).status, 0);
    const SCommandRun unbound = runMkdisc("--check " + (scratch / "disc").string());
    EXPECT_EQ(unbound.status, 1);
    EXPECT_NE(unbound.output.find("does not load: world/Level1.kelvo: "), std::string::npos) << unbound.output;
    // The global program is unchanged and still loads, so the check must blame the level's program
    // alone.
    EXPECT_EQ(unbound.output.find("world/global.kelvo"), std::string::npos) << unbound.output;
    fs::remove_all(scratch);
}

// An "@name" operand names a function or an extern before the program's data, so one name for
// both would quietly address the other: the assembler refuses it, whichever comes first. A code
// label is never an "@" operand and may share a string's name.
TEST(MkdiscScriptsTest, ANameForBothDataAndAFunctionOrAnExternDoesNotAssemble) {
    // Each clash comes in both orders, since a test made only when functions are declared would
    // miss a string that comes later. The last row shows that two pieces of data can't share a
    // name either.
    const struct {
        const char* what;
        const char* source;
        const char* name;
    } cases[] = {
        {"a string, then a function", "    .string say \"hello\"\n    .func say \"void say()\"\n        ret\n", "say"},
        {"a function, then a string", "    .func say \"void say()\"\n        ret\n    .string say \"hello\"\n", "say"},
        {"an extern, then a global", "    .extern N idle \"void idle()\"\n    .global idle 4\n", "idle"},
        {"a global, then an extern", "    .global idle 4\n    .extern N idle \"void idle()\"\n", "idle"},
        {"two strings", "    .string say \"a\"\n    .string say \"b\"\n", "say"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string program, error;
        EXPECT_FALSE(kelvoAssemble("t", c.source, program, error));
        // Only the start of the message is compared; what the name already stands for differs from
        // row to row.
        EXPECT_NE(error.find(std::string("name ") + c.name + " already names "), std::string::npos) << error;
    }
    std::string program, error;
    EXPECT_TRUE(kelvoAssemble("t",
                              "    .string wait \"hello\"\n    .func main \"void main()\"\n    wait:\n"
                              "        jeqi wait, zero, zero\n",
                              program, error))
        << error;
}

// Objects become parts named after them, each with the material or texture its usemtl names;
// corners shared between faces are one vertex, polygons are fanned, both windings drawn; a
// corner's own normal is kept and one without takes its face's.
TEST(MkdiscMeshesTest, AnObjMeshBecomesTheModelsParts) {
    const fs::path scratch = makeScratchDirectory("mkdisc_meshes_");
    const fs::path src = writeLoadableSources(scratch, {});
    // This becomes art/models/Red.tex, the texture that the Floor's usemtl line names by its path
    // under art/ without the suffix.
    writeSourceFile(src / "art" / "models" / "Red.tex.json", R"({"width": 4, "height": 4, "color": [255, 0, 0, 255]})");
    writeSourceFile(src / "materials" / "m.mtb.json", "{}");
    // OBJ indices start at 1 and run on through the whole file, so the Tent's only new vertex is
    // number 5 and its faces reuse the Floor's corners 1 to 4. The Tent's second usemtl repeats
    // the first, which is allowed because the part still has one material.
    writeSourceFile(src / "models" / "Rock.smb.obj", R"(# a square lying in z = 0 and a tent standing on it
mtllib Rock.mtl
o Floor
v -1 -1 0
v 1 -1 0
v 1 1 0
v -1 1 0
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vn 0 0 1
usemtl models/Red
f 1/1/1 2/2/1 3/3/1 4/4/1
o Tent
v 0 0 3
usemtl stock/white_diffuse
f 1 2 5
f 2 3 5
f 3 4 5
usemtl stock/white_diffuse
f 4 1 5
)");
    const SCommandRun run = runMkdisc(src.string() + " " + (scratch / "disc").string());
    ASSERT_EQ(run.status, 0) << run.output;
    const SCommandRun check = runMkdisc("--check " + (scratch / "disc").string());
    EXPECT_EQ(check.status, 0) << check.output;
    ASSERT_EQ(runMkdisc(src.string() + " " + (scratch / "again").string()).status, 0);
    EXPECT_EQ(discTreeOf(scratch / "again"), discTreeOf(scratch / "disc")) << "a second writing differs";

    // Declared before the disc, so it is destroyed after it.
    CFileSystemReset fileSystem;
    CTempDisc disc;
    addDiscFiles(disc, scratch / "disc");
    disc.mount();
    CModel model;
    String error;
    CStrList warnings;
    ASSERT_TRUE(model.load("Rock", error, warnings)) << static_cast<const char*>(error);
    ASSERT_EQ(model.getPartCount(), 2);
    // One entry for each material and not for each usemtl line: the file has three such lines, but
    // the Tent's two name the same one.
    ASSERT_EQ(model.materialCount, 2);
    ASSERT_NE(model.materialPal[0], nullptr);
    // A usemtl that names a texture gives a material with that texture as its diffuse map, while
    // one that names a material keeps the material's own name. Both come back with backslashes,
    // though the OBJ was written with forward slashes.
    EXPECT_STREQ(model.materialPal[0]->diffuseMap[0].name, "models\\Red");
    ASSERT_NE(model.materialPal[1], nullptr);
    EXPECT_STREQ(model.materialPal[1]->name, "stock\\white_diffuse");
    struct SPartCase {
        const char* name;
        int material;
        int vertices, triangles;
    };
    const SPartCase parts[] = {
        {"Floor", 0, 4, 2 * 2},    // one quad: four shared corners, two triangles each way
        {"Tent", 1, 4 * 3, 4 * 2}, // each face its own normal: no corner shared
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(parts[i].name);
        EXPECT_STREQ(model.getNodeName(i), parts[i].name);
        EXPECT_EQ(model.parts[size_t(i)].materialIndex, parts[i].material);
        const CMesh* mesh = model.parts[size_t(i)].mesh;
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->vertexCount, parts[i].vertices);
        EXPECT_EQ(mesh->triangleCount, parts[i].triangles);
        // Every normal points up (the floor's given, the tent's from its faces, which lean out).
        const unsigned char* block = mesh->data;
        // The mesh block starts with a 32-byte header. Its first four bytes, highest first, give
        // the length of the data that lies between the header and the vertices, and byte 12 gives
        // the size of one vertex record.
        const uint32_t listBytes =
            uint32_t(block[0]) << 24 | uint32_t(block[1]) << 16 | uint32_t(block[2]) << 8 | block[3];
        const int stride = block[12];
        for (int v = 0; v < mesh->vertexCount; ++v) {
            const unsigned char* record = block + 32 + listBytes + size_t(v * stride);
            // Byte 8 of a record is the normal's z as a signed byte, with 64 for 1.0. The tent's
            // face 1 2 5 has edges (2, 0, 0) and (1, 1, 3), whose cross product is (0, -6, 2).
            // Scaled to length 1 its z is about 0.32, so roughly 20 is stored. The triangles drawn
            // the other way round share these vertices, so no normal points down.
            EXPECT_GT(int8_t(record[8]), 0) << "vertex " << v;
            if (i == 0) {
                EXPECT_EQ(int8_t(record[8]), 64) << "vertex " << v;
            }
        }
    }
    // The box must span both parts: the lowest x is the floor's edge and the highest z the tent's
    // tip.
    EXPECT_FLOAT_EQ(model.getBoundingBox().min.x, -1.0f);
    EXPECT_FLOAT_EQ(model.getBoundingBox().max.z, 3.0f);
    // Releases the model while the disc is still mounted, as the disc goes only at the end of the
    // scope.
    model.freeMemory();
    fs::remove_all(scratch);
}

// A typeface's glyphs, each in a cell as wide as its advance and as high as the line, on one
// intensity page: every glyph of ISO 8859-1 that prints is there, its ink inside its cell and
// none outside any; a proportional face's widths differ, a monospaced one's do not.
TEST(MkdiscFontsTest, ATypefaceBecomesAFontAndItsPage) {
    struct SFaceCase {
        const char* face;
        bool monospaced;
    };
    // Each face gets its own scratch folder, mounted disc and font, so nothing from the first pass
    // reaches the second.
    for (const SFaceCase& c : {SFaceCase{"DejaVuSans", false}, SFaceCase{"DejaVuSansMono-Bold", true}}) {
        SCOPED_TRACE(c.face);
        const fs::path scratch = makeScratchDirectory("mkdisc_fonts_");
        const fs::path src = writeLoadableSources(scratch, {});
        writeSourceFile(src / "data" / "ui" / "Face.fnt.json",
                        std::string(R"({"face": ")") + c.face + R"(", "size": 16, "lineGap": 3})");
        const SCommandRun run = runMkdisc(src.string() + " " + (scratch / "disc").string());
        ASSERT_EQ(run.status, 0) << run.output;
        const SCommandRun check = runMkdisc("--check " + (scratch / "disc").string());
        EXPECT_EQ(check.status, 0) << check.output;

        CFileSystemReset fileSystem;
        CTempDisc disc;
        // Only the font goes on the mounted disc. Its page is read straight from the written
        // folder further down.
        disc.add("data/ui/Face.fnt", readDiscFile(scratch / "disc" / "data" / "ui" / "Face.fnt"));
        disc.mount();
        CBitFont font;
        String error;
        CStrList warnings;
        ASSERT_TRUE(font.loadFnt("ui\\Face.fnt", error, warnings)) << static_cast<const char*>(error);
        // With no characters key, the font holds codes 32 to 126, which are 95, and 160 to 255,
        // which are 96. The codes between them are control characters.
        EXPECT_EQ(font.glyphCount, 95u + 96u);
        EXPECT_EQ(font.lineGap, 3);
        EXPECT_GE(font.lineHeight, 16);
        EXPECT_LE(font.lineHeight, 22);
        EXPECT_EQ(font.maxGlyphHeight, font.lineHeight);
        // The narrowest and widest letters tell the kinds of face apart: "i" and "W" may have
        // equal widths only in the monospaced one.
        EXPECT_EQ(font.getCharWidth("i") == font.getCharWidth("W"), c.monospaced);
        ASSERT_NE(font.getCharInfo("\xC3\xA9"), nullptr) << "the accented letter has its glyph";

        // The page is the file's last 256 x 256 bytes, one intensity a texel, rows top down.
        const std::string tex = readDiscFile(scratch / "disc" / "art" / "ui" / "Face.tex");
        // Stops here if the file is too short, as the page pointer below would otherwise start
        // before the file's first byte.
        ASSERT_GE(tex.size(), 256u * 256u);
        const unsigned char* page = reinterpret_cast<const unsigned char*>(tex.data() + tex.size() - 256 * 256);
        // Marks each texel that some glyph's cell covers. It serves twice: to catch cells that
        // overlap, and afterwards to find ink that belongs to no cell.
        std::vector<bool> inside(256 * 256, false);
        int inkedGlyphs = 0;
        for (uint32_t g = 0; g < font.glyphCount; ++g) {
            const SCharInfo& glyph = font.glyphs[g];
            EXPECT_EQ(glyph.height, font.lineHeight);
            EXPECT_EQ(glyph.yOffset, 0);
            // These two must end the test rather than just record a failure, because the loops
            // below index the page and the marks with these bounds.
            ASSERT_LE(glyph.x + glyph.width, 256);
            ASSERT_LE(glyph.y + glyph.height, 256);
            int ink = 0;
            for (int y = glyph.y; y < glyph.y + glyph.height; ++y) {
                for (int x = glyph.x; x < glyph.x + glyph.width; ++x) {
                    EXPECT_FALSE(inside[size_t(y * 256 + x)]) << "glyphs overlap at " << x << ", " << y;
                    inside[size_t(y * 256 + x)] = true;
                    // Keeps the cell's brightest texel, so 0 means that the cell is empty.
                    ink = std::max(ink, int(page[y * 256 + x]));
                }
            }
            // Only the space and the no-break space may be blank. Glyph codes are stored as UTF-8,
            // so U+00A0 is the two bytes C2 A0.
            const bool blank = glyph.code[0] == ' ' || (glyph.code[0] == 0xC2 && glyph.code[1] == 0xA0);
            EXPECT_EQ(ink == 0, blank) << "glyph " << g;
            inkedGlyphs += ink > 128;
        }
        // Of the 191 glyphs two are blank, which leaves 189. The bound lets up to four more stay
        // at half intensity or below, as thin marks can at this size.
        EXPECT_GE(inkedGlyphs, 185);
        for (size_t i = 0; i < inside.size(); ++i) {
            if (!inside[i] && page[i] != 0) {
                ADD_FAILURE() << "ink outside every glyph at " << i % 256 << ", " << i / 256;
                // One report is enough: a page that is wrong throughout would otherwise give tens
                // of thousands.
                break;
            }
        }
        font.kill();
        fs::remove_all(scratch);
    }
}

TEST(MkdiscKindsTest, AFaultyScriptMeshOrFontFailsWithOneLineAndLeavesNoDisc) {
    const std::string square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nusemtl m\n";
    // In the mesh rows a negative index counts back from the newest vertex: with three vertices -3
    // is the first and -4 is out of range. Faces before any "o" line belong to an object named
    // after the file, hence "object a". In the font rows U+007F lies within 32 to 255 and is
    // refused only because the face has no glyph for it, while the range 80 to 99 is refused
    // because it starts inside 65 to 90. The vertex at 2001 is just past the limit of 2000.
    const std::vector<SMkdiscFault> faults = {
        {"world/a.kelvo.asm", "    bogus [4]\n",
         "world/a.kelvo.asm: line 1: expected a line that assembles (unknown mnemonic bogus)"},
        {"world/a.kelvo.asm", "; first\n    try nowhere\n",
         "world/a.kelvo.asm: line 2: expected a line that assembles (unknown label nowhere)"},
        {"world/a.kelvo.asm", "    .string s no quotes\n",
         "world/a.kelvo.asm: line 1: expected a line that assembles (bad .string)"},
        // An operand would reach the function where the string was meant.
        {"world/a.kelvo.asm", "    .string said \"hello\"\n    .func said \"void said()\"\n        ret\n",
         "world/a.kelvo.asm: line 2: expected a line that assembles (name said already names a string)"},
        {"world/a.kelvo.asm", "    .extern N idle \"void idle()\"\n    .global idle 4\n",
         "world/a.kelvo.asm: line 2: expected a line that assembles (name idle already names an extern)"},
        {"scripts/a.kelvo.asm", "", "scripts/a.kelvo.asm: expected a script in world/, where the game reads them"},
        {"world/en-US/a.kelvo.asm", "",
         "world/en-US/a.kelvo.asm: expected a script in world/, where the game reads them"},
        {"world/a-b.kelvo.asm", "",
         "world/a-b.kelvo.asm: expected a program name of 1 to 57 letters, digits and underscores"},
        {"models/a.smb.obj", square + "f 1 2 9\n",
         "models/a.smb.obj: line 5: expected a face whose vertex indices are from 1 to 3 (or -1 to -3), not 9"},
        {"models/a.smb.obj", square + "f -1 -2 -4\n",
         "models/a.smb.obj: line 5: expected a face whose vertex indices are from 1 to 3 (or -1 to -3), not -4"},
        {"models/a.smb.obj", square + "f 1/1 2/1 3/1\n",
         "models/a.smb.obj: line 5: expected a face with no texture corner index, as no texture corner comes "
         "before its line, not 1"},
        {"models/a.smb.obj", square + "f 1 2\n", "models/a.smb.obj: line 5: expected a face of at least 3 corners"},
        {"models/a.smb.obj", "v 0 0 zero\n", "models/a.smb.obj: line 1: expected a vertex of 3 to 6 numbers"},
        {"models/a.smb.obj", "vn 0 1\n", "models/a.smb.obj: line 1: expected a normal of 3 numbers"},
        {"models/a.smb.obj", square, "models/a.smb.obj: expected at least one face"},
        {"models/a.smb.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n",
         "models/a.smb.obj: object a: expected one usemtl for all its faces (a part has one material)"},
        {"models/a.smb.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\no Lid\nusemtl m\nf 1 2 3\nusemtl w\nf 1 3 2\n",
         "models/a.smb.obj: object Lid: expected one usemtl for all its faces (a part has one material)"},
        {"models/a.smb.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nusemtl none\nf 1 2 3\n",
         "models/a.smb.obj: object a: expected a usemtl naming a material (materials/none.mtb) or texture "
         "(art/none.tex) another source makes"},
        {"models/a.smb.obj", "v 0 0 0\nv 2001 0 0\nv 1 1 0\nusemtl m\nf 1 2 3\n",
         "models/a.smb.obj: object a: expected a part within 2000 ft of the model's origin on every axis"},
        {"art/a.smb.obj", square + "f 1 2 3\n",
         "art/a.smb.obj: expected a model under models/, where the game reads them"},
        {"models/a.obj", square + "f 1 2 3\n",
         std::string("models/a.obj: expected a name ending in one of ") + kMkdiscKindSuffixes},
        {"world/a.asm", "", std::string("world/a.asm: expected a name ending in one of ") + kMkdiscKindSuffixes},
        {"data/ui/a.fnt.json", R"({"face": "Arial", "size": 12})",
         "data/ui/a.fnt.json: key face: expected one of \"DejaVuSans\", \"DejaVuSans-Bold\", \"DejaVuSansMono\", "
         "\"DejaVuSansMono-Bold\", \"DejaVuSerif\", \"DejaVuSerif-Bold\""},
        {"data/ui/a.fnt.json", R"({"face": "DejaVuSans", "size": 4})",
         "data/ui/a.fnt.json: key size: expected a whole number from 6 to 64"},
        {"data/ui/a.fnt.json", R"({"face": "DejaVuSans"})",
         "data/ui/a.fnt.json: key size: expected the line's size in pixels, but the key is missing"},
        {"data/ui/a.fnt.json", R"({"face": "DejaVuSans", "size": 12, "characters": [[65, 90], [127, 127]]})",
         "data/ui/a.fnt.json: key characters: expected characters DejaVuSans draws, but it has no U+007F"},
        {"data/ui/a.fnt.json", R"({"face": "DejaVuSans", "size": 12, "characters": [[65, 90], [80, 99]]})",
         "data/ui/a.fnt.json: key characters[1]: expected ascending ranges of character codes apart from each other, "
         "from 32 to 255"},
        {"data/ui/a.fnt.json", R"({"face": "DejaVuSans", "size": 64, "pageSize": 64})",
         "data/ui/a.fnt.json: expected a page large enough for 191 glyphs at this size"},
        {"data/ui/a.fnt.json", R"({"face": "DejaVuSans", "size": 12, "pageSize": 100})",
         "data/ui/a.fnt.json: key pageSize: expected a page size that is a power of two from 8 to 1024"},
        {"data/ui/a.fnt.json", R"({"face": "DejaVuSans", "size": 12, "scale": 2})",
         "data/ui/a.fnt.json: key scale: expected one of the keys face, size, pageSize, charSpacing, lineGap, "
         "characters"},
        {"ui/a.fnt.json", R"({"face": "DejaVuSans", "size": 12})",
         "ui/a.fnt.json: expected a font under data/ (its page goes to the same place under art/)"},
    };
    // The material m and the texture w exist beside every row, so a usemtl naming them resolves
    // and the row reaches the fault it is meant for. The Lid row needs both: its two names are
    // each valid, and only using two in one object is wrong.
    expectEachFaultFails(faults, {{"materials/m.mtb.json", "{}"},
                                  {"art/w.tex.json", R"({"width": 4, "height": 4, "color": [1, 1, 1, 1]})"}});
}

} // namespace
