// The disc tool, run as the build runs it: the sample sources make the sample disc (the writers'
// bytes, the same twice over, and the build's own disc), and each kind of fault in a source
// fails with one line naming the source, the line or key and what was expected, leaving no disc.
#include "tests/support/command_run.h"
#include "tests/support/temp_disc.h"
#include "tools/content/font_writer.h"
#include "tools/content/level_table_writer.h"
#include "tools/content/material_writer.h"
#include "tools/content/texture_asset_writer.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

using SToolRun = SCommandRun;

SToolRun runTool(const std::string& arguments) {
    return runCommand(std::string(VELBIN_BINARY_DIR "/tools/velbin_mkdisc ") + arguments);
}

void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every file below the folder: path ('/' between folders) to bytes.
std::map<std::string, std::string> treeOf(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files[entry.path().lexically_relative(root).generic_string()] = readFile(entry.path());
        }
    }
    return files;
}

const fs::path kSampleSources = VELBIN_SOURCE_DIR "/data/sample_src";

TEST(MkdiscTest, TheSampleSourcesWriteTheSampleDiscTheSameEveryTime) {
    const fs::path scratch = makeScratchDirectory("mkdisc_");
    const fs::path first = scratch / "first", second = scratch / "nested" / "second";
    const SToolRun run = runTool(kSampleSources.string() + " " + first.string());
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(runTool(kSampleSources.string() + " " + second.string()).status, 0);

    std::map<std::string, std::string> expected;
    expected["staging.yes"] = "";
    expected["data/levelprops.dat"] = makeLevelTable({});
    expected["data/tweak.txt"] = readFile(kSampleSources / "data" / "tweak.txt");
    for (const char* language : {"en-US", "en-GB", "fr-FR", "fr-CA", "es-MX", "es-ES", "it", "de", "ja", "pt", "nl",
                                 "ko", "cs", "hu", "pl", "ru", "ch"}) {
        const std::string path = std::string("world/") + language + "/msglist.txt";
        expected[path] = readFile(kSampleSources / path);
        EXPECT_EQ(expected[path].substr(0, 20), "Velbin message list\n") << path;
    }
    expected["art/white.tex"] = makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFFFFFFFFu; })});
    expected["art/_swatch_gray_000.tex"] = makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0x000000FFu; })});
    // The splash pictures and the effects' textures, one colour each (0xRRGGBBAA).
    const std::pair<const char*, uint32_t> solid[] = {
        {"art/Splash/strapA_NOE_English.tex", 0x203060FFu},
        {"art/Splash/strapB_NOE_English.tex", 0x602030FFu},
        {"art/Splash/strapA_NOA_English.tex", 0x203060FFu},
        {"art/Splash/strapB_NOA_English.tex", 0x602030FFu},
        {"art/Splash/Screen1.tex", 0x2850A0FFu},
        {"art/Splash/Screen2.tex", 0xC8A028FFu},
        {"art/Splash/Screen3.tex", 0x28A078FFu},
        {"art/Splash/Screen4.tex", 0xA03C8CFFu},
        {"art/ui/NoHome.tex", 0xFFFFFFFFu},
        {"art/hotspot1.tex", 0xFFFFFFFFu},
        {"art/spikeyglow.tex", 0xFFFFFFFFu},
        {"art/glowSoft2.tex", 0xFFFFFFFFu},
    };
    for (const auto& file : solid) {
        const uint32_t colour = file.second;
        expected[file.first] = makeTexFile(3, {makeTestImage(8, 8, [colour](int, int) { return colour; })});
    }
    for (const auto& file : stockMaterialFiles()) {
        expected[file.first] = file.second;
    }
    for (const auto& file : sampleRomanFontFiles()) {
        expected[file.first] = file.second;
    }
    const std::map<std::string, std::string> written = treeOf(first);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(treeOf(second), written) << "a second writing differs";
    // The build's own disc is this one.
    EXPECT_EQ(treeOf(VELBIN_BINARY_DIR "/disc"), written);
    // Nothing of the writing is left beside the disc.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch), fs::directory_iterator()), 2);
    fs::remove_all(scratch);
}

TEST(MkdiscTest, AFaultySourceFailsWithOneLineAndLeavesNoDisc) {
    struct SCase {
        const char* source; // under the source folder
        const char* text;
        const char* line; // the message after "velbin_mkdisc: "
    };
    const SCase cases[] = {
        {"data/levelprops.dat.json", R"({"levels": [{"name": "A", "gameType": "tower", "environment": "grass"}]})",
         "data/levelprops.dat.json: key levels[0].file: expected the level's file name, but the key is missing"},
        {"data/levelprops.dat.json", "{\n  \"levels\": [\n    {\"file\" \"a.lvl\"}\n  ]\n}\n",
         "data/levelprops.dat.json: line 3: expected well-formed JSON"},
        {"data/levelprops.dat.json",
         R"({"levels": [{"file": "a.lvl", "name": "A", "gameType": "racing", "environment": "grass"}]})",
         "data/levelprops.dat.json: key levels[0].gameType: expected one of \"tower\", \"skydiving\", \"minigame\""},
        {"data/levelprops.dat.json",
         R"({"levels": [{"file": "a_level_file_name_that_is_longer_than_its_field.lvl", "name": "A",
                         "gameType": "tower", "environment": "grass"}]})",
         "data/levelprops.dat.json: key levels[0].file: expected a text of at most 47 printable ASCII characters"},
        {"data/levelprops.dat.json", R"({"levels": {}})",
         "data/levelprops.dat.json: key levels: expected a list in brackets, not object"},
        {"materials/wall.mtb.json", R"({"transparancy": 1})",
         "materials/wall.mtb.json: key transparancy: expected one of the keys diffuse, specular, bump, tenth, "
         "transparency, clampMode, flags, maxSpecularPower, embossTexelOffset, uvChannels, dependencies"},
        {"materials/wall.mtb.json", R"({"diffuse": ["a", "b", "c", "d"]})",
         "materials/wall.mtb.json: key diffuse: expected at most 3 entries"},
        {"materials/wall.mtb.json", R"({"flags": 1.5})",
         "materials/wall.mtb.json: key flags: expected a whole number from -2147483648 to 2147483647"},
        {"data/ui/Small.fnt.json", R"({"pageSize": 64})",
         "data/ui/Small.fnt.json: expected a page large enough for 191 glyphs at this scale"},
        {"data/ui/Odd.fnt.json", R"({"characters": [[100, 90]]})",
         "data/ui/Odd.fnt.json: expected ascending ranges of character codes apart from each other, from 32 to 255"},
        {"ui/Roman.fnt.json", "{}",
         "ui/Roman.fnt.json: expected a font under data/ (its page goes to the same "
         "place under art/)"},
        {"art/a.tex.json", R"({"width": 12, "height": 8, "color": [1, 2, 3, 4]})",
         "art/a.tex.json: key width: expected a power of two from 4 to 1024"},
        {"art/a.tex.json", R"({"width": 8, "height": 8, "color": [1, 2, 3]})",
         "art/a.tex.json: key color: expected four channels [red, green, blue, alpha]"},
        {"data/table.json", "{}",
         "data/table.json: expected a name ending in one of levelprops.dat.json, .mtb.json, .fnt.json, .tex.json"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.source);
        const fs::path scratch = makeScratchDirectory("mkdisc_fault_");
        writeFile(scratch / "src" / "staging.yes", "");
        writeFile(scratch / "src" / "data" / "levelprops.dat.json", R"({"levels": []})");
        writeFile(scratch / "src" / c.source, c.text);
        const SToolRun run = runTool((scratch / "src").string() + " " + (scratch / "disc").string());
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output, std::string("velbin_mkdisc: ") + c.line + "\n");
        EXPECT_FALSE(fs::exists(scratch / "disc"));
        EXPECT_EQ(std::distance(fs::directory_iterator(scratch), fs::directory_iterator()), 1) << "only the sources";
        fs::remove_all(scratch);
    }
}

// A disc is replaced whole or not at all: a fault leaves the old one as it was, a good writing
// drops the files no source makes any more.
TEST(MkdiscTest, AnOldDiscIsReplacedWholeOrKept) {
    const fs::path scratch = makeScratchDirectory("mkdisc_old_");
    const fs::path disc = scratch / "disc";
    writeFile(disc / "stale.txt", "old");
    writeFile(scratch / "src" / "notes.txt", "copied as it stands\n");
    writeFile(scratch / "src" / "data" / "levelprops.dat.json", "{\"levels\": [}");
    SToolRun run = runTool((scratch / "src").string() + " " + disc.string());
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_EQ(treeOf(disc), (std::map<std::string, std::string>{{"stale.txt", "old"}}));

    writeFile(scratch / "src" / "data" / "levelprops.dat.json",
              R"({"levels": [{"file": "t.lvl", "name": "T", "gameType": "skydiving", "environment": "lava",
                              "lmpr": true}]})");
    run = runTool((scratch / "src").string() + " " + disc.string());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(treeOf(disc),
              (std::map<std::string, std::string>{{"notes.txt", "copied as it stands\n"},
                                                  {"data/levelprops.dat", makeLevelTable({{"t.lvl", "T", 1, 6, 1}})}}));
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch), fs::directory_iterator()), 2) << "sources and disc";
    fs::remove_all(scratch);
}

TEST(MkdiscTest, WrongArgumentsExitWithStatusTwo) {
    for (const char* arguments : {"", "only_one", "a b c", "-x b"}) {
        SCOPED_TRACE(arguments);
        const SToolRun run = runTool(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.output.find("usage: velbin_mkdisc"), std::string::npos) << run.output;
    }
    const fs::path scratch = makeScratchDirectory("mkdisc_args_");
    const SToolRun run = runTool((scratch / "absent").string() + " " + (scratch / "disc").string());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "velbin_mkdisc: " + (scratch / "absent").string() + ": expected a folder of sources\n");
    EXPECT_FALSE(fs::exists(scratch / "disc"));
    fs::remove_all(scratch);
}

} // namespace
