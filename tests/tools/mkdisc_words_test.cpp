// The disc tool's words check (velbin_mkdisc --check-words): the sample disc holds every string
// and picture its reachable screens and its levels' prompts name, and a disc written from the
// sample's sources with one of each taken away is refused, each naming what is missing.
#include "tests/support/temp_disc.h"
#include "tests/tools/mkdisc_checks.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The lines of the tool's output that name something missing.
std::vector<std::string> wordsMissing(const std::string& output) {
    std::vector<std::string> lines;
    for (size_t at = output.find("missing: "); at != std::string::npos; at = output.find("missing: ", at + 1)) {
        lines.push_back(output.substr(at, output.find('\n', at) - at));
    }
    return lines;
}

// The string table without the entries of these ids and names (one entry a line).
std::string wordsWithout(const std::string& table, const std::vector<std::string>& entries) {
    std::string out;
    size_t start = 0;
    while (start < table.size()) {
        const size_t end = table.find('\n', start);
        const std::string line = table.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
        bool dropped = false;
        for (const std::string& entry : entries) {
            dropped = dropped || line.find(entry) != std::string::npos;
        }
        if (!dropped) {
            out += line;
        }
        start = end == std::string::npos ? table.size() : end + 1;
    }
    // (dropping the table's last entry would leave the comma before it: none of these is last)
    return out;
}

} // namespace

TEST(MkdiscWordsTest, TheSampleDiscHoldsEveryWordAndPictureItsScreensName) {
    const SCommandRun run = runMkdisc("--check-words " VELBIN_BINARY_DIR "/disc");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(wordsMissing(run.output).empty()) << run.output;
    EXPECT_NE(run.output.find("words and pictures the screens name are on"), std::string::npos) << run.output;
}

// One of each: a screen's string, a prompt's caption (after the frame's colour and scale), a
// picture a screen names, a picture a level's prompt shows, and one language's table.
TEST(MkdiscWordsTest, ADiscLackingAStringACaptionAPictureOrALanguageIsRefused) {
    const fs::path scratch = makeScratchDirectory("mkdisc_words_");
    const fs::path src = scratch / "src";
    // Of the sample's sources, those the check reads: the string table, the level table, the
    // sprites and the pictures, as loose files (a staging disc): a language's table can then be
    // taken off the written disc.
    const fs::path sample = VELBIN_SOURCE_DIR "/data/sample_src";
    fs::create_directories(src / "data");
    fs::copy(sample / "art", src / "art", fs::copy_options::recursive);
    for (const auto& entry : fs::directory_iterator(sample / "data")) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".sa.json") || name == "strings.lsm.json" || name == "levelprops.dat.json") {
            fs::copy_file(entry.path(), src / "data" / name);
        }
    }
    writeSourceFile(src / "staging.yes", "");
    const fs::path strings = src / "data" / "strings.lsm.json";
    writeSourceFile(strings, wordsWithout(readDiscFile(strings), {"\"id\": 234,", "\"PROMPT_NET_BATS\""}));
    fs::remove(src / "art" / "ui" / "SSDot.tex.png");
    fs::remove(src / "art" / "ui" / "PromptGoal.tex.png");
    const SCommandRun write = runMkdisc(src.string() + " " + (scratch / "disc").string());
    ASSERT_EQ(write.status, 0) << write.output;
    ASSERT_TRUE(fs::remove(scratch / "disc" / "data" / "German(de).lsm"));

    const SCommandRun run = runMkdisc("--check-words " + (scratch / "disc").string());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(wordsMissing(run.output),
              (std::vector<std::string>{
                  "missing: the strings of German(de): they do not load",
                  "missing: string 234 (the profile picture box's message): no text in any language",
                  "missing: picture ui\\SSDot (the map's path dot): not on the disc",
                  "missing: string PROMPT_NET_BATS (a caption of sprite TutNetBat): no text in any language",
                  "missing: picture ui\\PromptGoal (a picture of sprite SampleTowerSA3): not on the disc",
              }))
        << run.output;
    fs::remove_all(scratch);
}

TEST(MkdiscWordsTest, AFolderThatIsNoDiscIsNotChecked) {
    const SCommandRun run = runMkdisc("--check-words /nonexistent/velbin_disc");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("/nonexistent/velbin_disc: expected a disc folder"), std::string::npos) << run.output;
}
