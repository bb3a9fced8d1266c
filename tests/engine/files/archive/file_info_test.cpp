// File lookup: the hook chain, the disc lookup, names that must not leave the disc directory,
// and the file system's start-up switches.
#include "engine/files/archive/file_info.h"
#include "engine/files/archive/pod_archive.h"
#include "engine/files/archive/staging.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Hooks are plain functions with no context argument, so they record their calls at file scope.
// The list outlives a single test, which is why SetUp clears it.
std::vector<std::string> ourCalls;

bool hookMisses(SFileInfo*) {
    ourCalls.push_back("misses");
    return false;
}
// Leaves compression alone, so the eCompressionNone expected after this hook answers has to come
// from getFileInfo itself.
bool hookFindsStored(SFileInfo* info) {
    ourCalls.push_back("stored");
    info->size = 5;
    info->unpackedSize = 99; // stale: a stored file's unpacked size is its size
    return true;
}
bool hookFindsPacked(SFileInfo* info) {
    ourCalls.push_back("packed");
    info->size = 5;
    info->compression = eCompressionRLE;
    info->unpackedSize = 500;
    return true;
}

class FileInfoTest : public ::testing::Test {
  protected:
    void SetUp() override { ourCalls.clear(); }
    CFileSystemReset mReset;
};

// Covers the order of the chain and the clean-up of the record around it. The first hook passes,
// the second answers, and the third must not run until the second is removed.
TEST_F(FileInfoTest, HooksRunInOrderUntilOneAnswers) {
    addGetFileInfoHook(hookMisses);
    addGetFileInfoHook(hookFindsStored);
    addGetFileInfoHook(hookFindsPacked);
    SFileInfo info;
    info.setName("dir", "file.txt");
    EXPECT_STREQ(info.name, "dir\\file.txt");
    info.compression = eCompressionRLE32; // whatever the record held
    ASSERT_TRUE(getFileInfo(&info));
    EXPECT_EQ(ourCalls, (std::vector<std::string>{"misses", "stored"}));
    EXPECT_EQ(info.compression, eCompressionNone);
    EXPECT_EQ(info.unpackedSize, 5);

    // Removing the first occurrence keeps the order of the rest; unknown hooks are ignored.
    removeGetFileInfoHook(hookFindsStored);
    // getFileInfoPod was not added in this test, so only the removal before it counts: three hooks
    // become two.
    removeGetFileInfoHook(getFileInfoPod);
    EXPECT_EQ(getFileInfoHookCount(), 2);
    ourCalls.clear();
    ASSERT_TRUE(getFileInfo(&info));
    EXPECT_EQ(ourCalls, (std::vector<std::string>{"misses", "packed"}));
    EXPECT_EQ(info.compression, eCompressionRLE);
    EXPECT_EQ(info.unpackedSize, 500) << "a compressed file keeps its unpacked size";
    removeGetFileInfoHook(hookMisses);
    removeGetFileInfoHook(hookFindsPacked);
}

// The statement runs in a child process, so the exit does not end the test run and the parent's
// chain stays as it was. Adding the same hook repeatedly also requires duplicates to take up
// places of their own.
TEST_F(FileInfoTest, ASixthHookIsAFatalStop) {
    EXPECT_EXIT(
        {
            for (int i = 0; i < 6; ++i) {
                addGetFileInfoHook(hookMisses);
            }
        },
        ::testing::ExitedWithCode(1), "addGetFileInfoHook - too many!");
}

TEST_F(FileInfoTest, LocalLookupTurnsBackslashesIntoSlashesAndIgnoresCase) {
    CTempDisc disc;
    disc.add("World/Levels/L1.txt", CTempDisc::pattern(77));
    disc.mount();
    SFileInfo info;
    info.setName("world\\levels", "l1.TXT");
    info.compression = eCompressionHuffman;
    ASSERT_TRUE(getFileInfo(&info)) << "an empty chain asks the disc";
    // The physical name keeps the spelling that was asked for, with only the separators changed.
    // It does not take on the capitals the file was created with.
    EXPECT_STREQ(info.physicalName, "world/levels/l1.TXT");
    EXPECT_EQ(info.offset, 0);
    EXPECT_EQ(info.size, 77);
    EXPECT_EQ(info.unpackedSize, 77);
    EXPECT_EQ(info.compression, eCompressionNone);
    EXPECT_EQ(info.sourceKind, int(eFileSourceDisc));
    EXPECT_GT(info.physicalFile.entryNum, 0);
    // A null directory means the second argument is the whole name. A file that is not found gives
    // -1, which keeps it distinct from an empty file's length of 0.
    EXPECT_EQ(dosFileLength("world\\levels", "L1.txt"), 77);
    EXPECT_EQ(dosFileLength(nullptr, "world\\levels\\missing.txt"), -1);

    // A name cut to fit the record would name another file: it is left empty instead.
    info.setName("world\\levels", (std::string(244, 'l') + "1.txt.extra").c_str());
    // The joined name would need 12 + 1 + 244 + 11 = 268 characters. Leaving it empty makes the
    // lookup below fail instead of answering for a shortened name.
    EXPECT_STREQ(info.name, "");
    EXPECT_FALSE(getFileInfo(&info));
    info.setName(nullptr, "");
    EXPECT_FALSE(getLocalFileInfo(&info));
    EXPECT_FALSE(getLocalFileInfo(nullptr));
}

TEST_F(FileInfoTest, InPlayLookupsWarn) {
    CTempDisc disc;
    disc.add("a.txt", "abc");
    disc.mount();
    CReportCapture capture;
    SFileInfo info;
    info.setName(nullptr, "a.txt");
    // The flag is global and is cleared straight after the lookup, so the second lookup can show
    // that the warnings depend on it. The lookup succeeds either way: the flag warns and does not
    // block.
    gShouldNotHitTheDisk = true;
    EXPECT_TRUE(getLocalFileInfo(&info));
    gShouldNotHitTheDisk = false;
    EXPECT_NE(capture.text().find("**WARNING** You are hitting the disk syncronously\n"), std::string::npos);
    EXPECT_NE(capture.text().find("**WARNING** Querying for file info for a.txt\n"), std::string::npos);
    capture.clear();
    EXPECT_TRUE(getLocalFileInfo(&info));
    EXPECT_EQ(capture.text(), "");
}

TEST_F(FileInfoTest, DiscPathsFromNames) {
    // Only a whole component of two dots is refused; dots inside a longer component pass. The rule
    // looks at the text, not at where the path would end up, so world/../inside.txt is refused
    // although it stays within the root. A leading backslash simply becomes a slash.
    struct {
        const char* name;
        const char* path; // null: refused
    } const cases[] = {
        {"world\\x.txt", "world/x.txt"},
        {"\\world\\x.txt", "/world/x.txt"},
        {"a..b\\..c\\d..", "a..b/..c/d.."},
        {"..\\outside.txt", nullptr},
        {"world\\..\\..\\outside.txt", nullptr},
        {"world/../inside.txt", nullptr},
        {"world\\..", nullptr},
        {"C:\\outside.txt", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        // The starting text exposes a call that returns true without writing a path. For refused
        // names only the return value is checked.
        char out[256] = "untouched";
        EXPECT_EQ(makeDiscPath(c.name, out), c.path != nullptr) << c.name;
        if (c.path) {
            EXPECT_STREQ(out, c.path) << c.name;
        }
    }
    // One character over the limit: 256 characters and a terminator need 257 bytes, while the
    // buffer has 256.
    std::string tooLong(256, 'x');
    char out[256];
    EXPECT_FALSE(makeDiscPath(tooLong.c_str(), out));
}

TEST_F(FileInfoTest, NamesNeverReachFilesOutsideTheDisc) {
    CTempDisc disc;
    disc.add("inside.txt", "in");
    disc.add("world/inside.txt", "in");
    disc.mount();
    // A file next to the disc directory, reachable by the host through "..".
    std::filesystem::path discRoot = std::filesystem::path(disc.hostPath("inside.txt")).parent_path();
    std::filesystem::path outside = discRoot.parent_path() / (discRoot.filename().string() + "_outside.txt");
    // The temporary stream is destroyed at the end of this statement, so the file is written and
    // closed before the lookups start.
    std::ofstream(outside) << "secret";
    std::string up = "..\\" + outside.filename().string();

    // The names cover climbing from the root, climbing through a subdirectory, and the host's full
    // path with and without a drive prefix. The third would resolve to a file that does exist on
    // the disc, and must be refused all the same.
    const std::string names[] = {up, "world\\..\\" + up, "world\\..\\inside.txt", outside.string(),
                                 "C:" + outside.string()};
    // With both hooks in the chain, getFileInfo returns false only if the staging lookup and the
    // disc lookup each turn the name down.
    addGetFileInfoHook(getStagingAreaFileInfo);
    addGetFileInfoHook(getLocalFileInfo);
    for (const auto& name : names) {
        SFileInfo info;
        info.setName(nullptr, name.c_str());
        EXPECT_FALSE(getLocalFileInfo(&info)) << name;
        EXPECT_FALSE(getFileInfo(&info)) << name << " (staging chain)";
    }
    // The file lies beside the disc directory, not in it, so the test removes it by hand. The loop
    // uses EXPECT rather than ASSERT, so a failed check still reaches this line.
    std::filesystem::remove(outside);
}

TEST_F(FileInfoTest, EmbeddedFilesDoNotExist) {
    CReportCapture capture;
    EXPECT_FALSE(getEmbeddedFile("anything", nullptr));
    // Compares the whole captured text, so any further output from the call would fail the test.
    EXPECT_EQ(capture.text(), "ERROR: 'USE_EMBEDDED_FILES' is not defined in this project.\n");
}

TEST_F(FileInfoTest, StartUpWithStagingMarkerBuildsTheStagingChain) {
    CTempDisc disc;
    disc.add("staging.yes", "");
    disc.add("skipmip.yes", "");
    disc.add("editdata/staging/wii/only_staged.txt", "staged!");
    disc.add("loose.txt", "loose");
    disc.mount();
    CReportCapture capture;
    // The disc must be mounted with its marker files before this call, since start-up looks for
    // them there. Both markers are empty: their presence alone sets the switches.
    initFileSystem();
    EXPECT_TRUE(gForceSkipFirstMIP);
    EXPECT_TRUE(gUseStagingArea);
    EXPECT_FALSE(gUsePods);
    EXPECT_NE(capture.text().find("CGameBase::initFileSystem {\n"), std::string::npos);
    EXPECT_NE(capture.text().find("File 'staging.yes' is present\n"), std::string::npos);
    EXPECT_NE(capture.text().find("CGameBase::enableStagingArea(1)\n"), std::string::npos);
    // The two hooks are the staging lookup followed by the disc lookup, as the next two queries
    // show: one file is found under the staging directory, the other at the root.
    EXPECT_EQ(getFileInfoHookCount(), 2);

    SFileInfo info;
    info.setName(nullptr, "only_staged.txt");
    ASSERT_TRUE(getFileInfo(&info));
    EXPECT_STREQ(info.physicalName, "editdata/staging/wii/only_staged.txt");
    info.setName(nullptr, "loose.txt");
    ASSERT_TRUE(getFileInfo(&info)) << "the disc answers after the staging hook";
    EXPECT_STREQ(info.physicalName, "loose.txt");

    // Switching staging off swaps the hook for the archive hook, appended after the disc.
    EXPECT_FALSE(enableStagingArea(false));
    EXPECT_TRUE(gUsePods);
    // The count stays at two because one hook leaves as another joins.
    EXPECT_EQ(getFileInfoHookCount(), 2);
    info.setName(nullptr, "only_staged.txt");
    // The staged file is still on the disc, but only under its staging directory, so the bare name
    // no longer leads to it.
    EXPECT_FALSE(getFileInfo(&info));
}

} // namespace
