// The sample game on a damaged copy of its disc: a level file cut short, a texture gone, a level
// set cut short and a package cut short. The front end's road to the sample tower is played on the
// copy; each damage must give the engine's own message and then the level list again (a second
// Play tries once more), the fatal screen, or the level from what the disc has besides, never a
// crash or a hang.
#include "engine/files/archive/pod_archive.h"
#include "tests/support/compressed_writer.h"
#include "tests/support/ink_layout.h"
#include "tests/support/png_reader.h"
#include "tests/support/pod_writer.h"
#include "tests/support/sample_road.h"
#include "tests/support/sample_run.h"
#include "tests/support/temp_disc.h"
#include "tools/content/cinemat_writer.h"
#include "tools/content/package_writer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Power-on, the title, a new profile, the first environment and its level list's Play (the
// level loads at about frame 1630); the pointer stays on Play, so the press at 1700 plays again
// from the level list when the failed load brought it back.
const std::string kRoadToTheTowerTwice = std::string(kSampleRoadToTheTower) + "1700 remote 0 press a\n"
                                                                              "1702 remote 0 release a\n";
constexpr int kRoadFrames = 1760;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Keeps the first `bytes` bytes of the file.
void cutShort(const fs::path& path, size_t bytes) {
    const std::string all = readFile(path);
    ASSERT_GT(all.size(), bytes) << path;
    writeFile(path, all.substr(0, bytes));
}

// Cuts a text level inside the tag of the first property line past its middle, the way a
// short read leaves it: the reader meets a tag with no value at the end of the text. (A cut at
// a line's end would leave a level the reader may take as whole.)
void cutLevelInATag(const fs::path& path) {
    const std::string text = readFile(path);
    size_t line = text.find('\n', text.size() / 2);
    for (; line != std::string::npos; line = text.find('\n', line + 1)) {
        const size_t start = text.find_first_not_of(" \t", line + 1);
        const size_t end = text.find('\n', line + 1);
        if (start != std::string::npos && end != std::string::npos && text.find(" = ", start) < end) {
            writeFile(path, text.substr(0, start + 2));
            return;
        }
    }
    FAIL() << "no property line past the middle of " << path;
}

// A file of the disc copy damaged where it lies: loose, or a member of one of the disc's
// archives, which is written again with the damaged bytes stored (or without the member when the
// damage removed it). The damage works on the member's unpacked bytes as a loose file.
void damageDiscFile(const fs::path& disc, const std::string& file, const std::function<void(const fs::path&)>& damage) {
    const fs::path loose = disc / file;
    if (fs::is_regular_file(loose)) {
        damage(loose);
        return;
    }
    std::string logical = file;
    std::replace(logical.begin(), logical.end(), '/', '\\');
    for (const fs::directory_entry& archive : fs::directory_iterator(disc)) {
        if (archive.path().extension() != ".POD") {
            continue;
        }
        const std::string bytes = readFile(archive.path());
        CPodFile pod;
        char error[kPodErrorSize];
        ASSERT_TRUE(mountPodBytes(bytes, false, pod, error)) << archive.path() << ": " << error;
        if (pod.find(logical.c_str()) < 0) {
            continue;
        }
        std::vector<SPodWriterEntry> members;
        for (int i = 0; i < pod.mEntryCount; ++i) {
            const fileEntryStruct& e = pod.mEntries[i];
            SPodWriterEntry member{e.name, bytes.substr(size_t(e.dataOffset), size_t(e.size)), e.compression,
                                   e.unpackedSize};
            if (member.name == logical) {
                ByteVector unpacked(member.data.begin(), member.data.end());
                if (e.compression != eCompressionNone) {
                    ASSERT_TRUE(decompressWithType(e.compression, ByteVector(unpacked), unpacked)) << file;
                    unpacked.resize(size_t(e.unpackedSize));
                }
                fs::create_directories(loose.parent_path());
                writeFile(loose, std::string(unpacked.begin(), unpacked.end()));
                damage(loose);
                if (!fs::exists(loose)) {
                    continue; // removed from the archive
                }
                member = {logical, readFile(loose), eCompressionNone, -1};
                fs::remove(loose);
            }
            members.push_back(member);
        }
        SPodWriterOptions options;
        options.version = pod.mVersion;
        options.priority = pod.mPriority;
        options.nextPod = pod.mNextPodName;
        options.text0 = pod.mText0;
        writeFile(archive.path(), writePod(members, options));
        return;
    }
    FAIL() << "the sample disc has no " << file;
}

enum EEnding {
    eBackToTheLevelList, // the message twice: the level list came back and its Play tried again
    eFatalScreen,        // the fatal screen's report and a non-zero status
    eLevelPlays,         // the message once, and the level loads from what the disc has besides
};

struct SDamageCase {
    const char* name;
    const char* file; // on the disc, loose or in an archive
    std::function<void(const fs::path&)> damage;
    const char* once;                  // a line before the first try's messages only, or null
    std::vector<std::string> messages; // in this order, on every try
    EEnding ending;
};

void PrintTo(const SDamageCase& c, std::ostream* os) {
    *os << c.name;
}

class SampleDamagedDisc : public ::testing::TestWithParam<SDamageCase> {};

int count(const std::string& log, const std::string& needle) {
    int n = 0;
    for (size_t found = log.find(needle); found != std::string::npos; found = log.find(needle, found + 1)) {
        ++n;
    }
    return n;
}

TEST_P(SampleDamagedDisc, GivesTheEnginesMessageAndNeverCrashes) {
    const SDamageCase& c = GetParam();
    const fs::path disc = fs::path(makeScratchDirectory("damaged_disc_")) / "disc";
    fs::copy(sampleDiscDirectory(), disc, fs::copy_options::recursive);
    ASSERT_NO_FATAL_FAILURE(damageDiscFile(disc, c.file, c.damage));

    const SSampleRun run = runSampleGame(std::string("damaged_") + c.name, kRoadToTheTowerTwice, kRoadFrames,
                                         kRoadFrames, "--disc=" + disc.string());

    std::vector<std::string> expected = c.messages;
    if (c.once) {
        expected.insert(expected.begin(), c.once);
    }
    if (c.ending == eBackToTheLevelList) {
        // The same messages again for the second try, and the power button at the run's end.
        expected.insert(expected.end(), c.messages.begin(), c.messages.end());
        expected.push_back("OSShutdownSystem: power off");
    } else if (c.ending == eLevelPlays) {
        expected.push_back("Level is done loading.");
        expected.push_back("OSShutdownSystem: power off");
    }
    size_t at = 0;
    for (const std::string& line : expected) {
        const size_t found = run.log.find(line, at);
        const size_t tail = run.log.size() > 8000 ? run.log.size() - 8000 : 0;
        ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << line << "\n...\n"
                                            << run.log.substr(std::min(at, tail));
        at = found + 1;
    }
    if (c.ending == eBackToTheLevelList) {
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(count(run.log, "FATAL ERROR"), 0);
        // Both tries began the level's load and neither went on into the level.
        EXPECT_EQ(count(run.log, "Loading level .... "), 2);
        EXPECT_EQ(count(run.log, "Level is done loading."), 0);
    } else if (c.ending == eLevelPlays) {
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(count(run.log, "FATAL ERROR"), 0);
        EXPECT_EQ(count(run.log, "Loading level .... "), 1);
        EXPECT_EQ(count(run.log, "Level is done loading."), 1);
    } else {
        // The fatal stop's own status, not a signal's or the timeout's.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(count(run.log, "OSShutdownSystem: power off"), 0);
    }
    for (const char* report : {"AddressSanitizer", "runtime error:"}) {
        EXPECT_EQ(count(run.log, report), 0) << run.log.substr(run.log.find(report));
    }
}

const SDamageCase kDamageCases[] = {
    {"level_cut_short",
     "world/SampleTower.lvl",
     cutLevelInATag,
     nullptr,
     {" !! Can't load level SampleTower.lvl.\nFailed to read "},
     eBackToTheLevelList},
    // The disc layer names a missing file once; the texture cache fails it on every try.
    {"texture_missing",
     "art/volfog.tex",
     [](const fs::path& path) { fs::remove(path); },
     "DVD: no file art\\volfog.tex on the disc",
     {"Unable to get ready for level 'SampleTower.lvl'", "'volfog.tga': Error loading file"},
     eBackToTheLevelList},
    // The set's head and a part of its settings: its records' reader meets the end.
    {"level_set_cut_short",
     "sets/SampleTower.bst",
     [](const fs::path& path) { cutShort(path, 64); },
     nullptr,
     {"Unable to get ready for level 'SampleTower.lvl'", "Error loading set SampleTower. Unexpected end of file"},
     eBackToTheLevelList},
    // The loading screen's package of the tower's assets: a damaged package is reported, and the
    // game type's assets it no longer supplies come from their own files.
    {"package_cut_short",
     "package/WII_TowerGameType.pkg",
     [](const fs::path& path) { cutShort(path, fs::file_size(path) / 2); },
     nullptr,
     {"Loading package 'WII_TowerGameType.pkg'", "Error loading WII_TowerGameType.pkg: I/O error or file is corrupt\n",
      "MODEL: Loading 'ShapeStarB.smf'"},
     eLevelPlays},
};

INSTANTIATE_TEST_SUITE_P(Cases, SampleDamagedDisc, ::testing::ValuesIn(kDamageCases),
                         [](const ::testing::TestParamInfo<SDamageCase>& info) { return info.param.name; });

// A level package the level's load must have, holding a cinematic of another version: the load
// stops the program, and the fatal screen shows the report in the disc's Roman font, its lines
// one below the other and inside the frame (drawn over each other and off the frame's bottom
// before), until no press can come; then the stop's status.
TEST(SampleDamagedDiscFatalScreen, ARefusedChunkOfTheLevelsPackageStopsOnAReadableScreen) {
    const fs::path disc = fs::path(makeScratchDirectory("fatal_screen_")) / "disc";
    fs::copy(sampleDiscDirectory(), disc, fs::copy_options::recursive);
    SCinematDesc scene;
    scene.version = 49;
    scene.elements = {{"camera", {}}};
    scene.frames.resize(2);
    CPackageWriter package;
    addCinematChunk(package, "cinemats\\intro.cinemat", scene);
    package.addEnd();
    writeFile(disc / "package" / "SampleTower.pkg", package.bytes());
    // The pointer moves on after the road: the screen waits while a press can still come.
    const std::string input =
        std::string(kSampleRoadToTheTower) + "1700 remote 0 pointer 0 0\n1850 remote 0 pointer 0.1 0\n";
    const SSampleRun run = runSampleGame("fatal_screen", input, 1900, 1800, "--disc=" + disc.string());
    EXPECT_EQ(run.status, 1) << run.log.substr(run.log.size() > 4000 ? run.log.size() - 4000 : 0);
    EXPECT_NE(run.log.find("Msg: Could not load cinemat intro.cinemat. Invalid version 49. Corrupt file?"),
              std::string::npos);

    SPngImage frame;
    ASSERT_TRUE(readPng(frameImage(run, 1800).string(), frame));
    const SInkLayout ink = inkLayout(frame.rgb, frame.width, frame.height);
    // "Error", then the report's seven lines at least (more where long ones wrap).
    ASSERT_GE(ink.bands.size(), 8u);
    const int title = ink.bands[0].bottom - ink.bands[0].top + 1;
    for (const SInkBand& band : ink.bands) {
        // A line's descenders reach below the title's letters, but two lines over each other
        // make one band of both.
        EXPECT_LE(band.bottom - band.top + 1, title * 3 / 2) << "a band from row " << band.top;
    }
    EXPECT_GE(title, 12) << "too small to read";
    EXPECT_LT(ink.bottom(), frame.height - 1) << "the frame's bottom cuts the report";
    EXPECT_LT(ink.right, frame.width - 1) << "past the frame's right edge";
}

} // namespace
