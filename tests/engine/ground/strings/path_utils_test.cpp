// Path helpers: splitting, merging, extensions, leading directories and relative joins.
#include "engine/ground/strings/path_utils.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

// Checks the path helpers against tables of inputs and expected strings, covering splitting,
// merging, extensions, leading directories and joins. Results go to caller buffers of
// kPathBufferSize bytes, and the text in them is limited to kMaxPathLength characters. The helpers
// that edit in place get a writable copy of their path. Joins, merges and extension changes return
// false when the result had to be cut.
TEST(SplitFilenameTest, DriveDirectoryNameAndExtension) {
    struct {
        const char* path;
        const char* drive;
        const char* dir;
        const char* name;
        const char* ext;
    } const cases[] = {
        {"C:\\a\\b.c.txt", "C:", "\\a\\", "b.c", ".txt"},
        {"readme", "", "", "readme", ""},
        {"world/levels\\lvl.txt", "", "world/levels\\", "lvl", ".txt"},
        {"dir.x\\file", "", "dir.x\\", "file", ""},
        {".hidden", "", "", "", ".hidden"},
        {"a\\", "", "a\\", "", ""},
        {"C:", "C:", "", "", ""},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        char drive[kPathBufferSize], dir[kPathBufferSize], name[kPathBufferSize], ext[kPathBufferSize];
        splitFilename(c.path, drive, dir, name, ext);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
    char name[kPathBufferSize];
    splitFilename("x\\y.z", nullptr, nullptr, name, nullptr);
    EXPECT_STREQ(name, "y") << "any output may be null";
}

// The 400 characters of the name are cut to kMaxPathLength, yet the extension is still found
// behind them, since the parts are cut one by one and not the whole path.
TEST(SplitFilenameTest, OverlongPartsAreCutToTheBuffer) {
    std::string longName(400, 'n');
    char name[kPathBufferSize], ext[kPathBufferSize];
    splitFilename((longName + ".e").c_str(), nullptr, nullptr, name, ext);
    EXPECT_EQ(std::string(name), std::string(size_t(kMaxPathLength), 'n'));
    EXPECT_STREQ(ext, ".e");
}

// A drive without a colon gets one, a directory without a trailing separator gets a backslash, and
// an extension without a dot gets a dot: C, a, b and txt become C:a\b.txt. The forward slash in a/
// already counts as a separator and is kept.
TEST(MergeFilenameTest, AddsMissingSeparatorsOnly) {
    struct {
        const char* drive;
        const char* dir;
        const char* name;
        const char* ext;
        const char* result;
    } const cases[] = {
        {nullptr, "a/", "b", nullptr, "a/b"},         {"C", "a", "b", "txt", "C:a\\b.txt"},
        {"C:", "\\a\\", "b", ".txt", "C:\\a\\b.txt"}, {"", "", "name", "", "name"},
        {nullptr, nullptr, nullptr, "ext", ".ext"},
    };
    for (const auto& c : cases) {
        char out[kPathBufferSize];
        EXPECT_TRUE(mergeFilename(out, c.drive, c.dir, c.name, c.ext));
        EXPECT_STREQ(out, c.result);
    }
    char out[kPathBufferSize];
    std::string longDir(300, 'd');
    EXPECT_FALSE(mergeFilename(out, nullptr, longDir.c_str(), "n", nullptr)) << "a cut result is reported";
    EXPECT_EQ(std::string(out).size(), size_t(kMaxPathLength));
}

TEST(ExtensionTest, RemoveAndChange) {
    // Just the last extension goes, so a.b.c keeps its inner dot.
    char a[kPathBufferSize] = "a.b.c";
    removeExtension(a);
    EXPECT_STREQ(a, "a.b");
    char b[kPathBufferSize] = "a\\b.txt";
    EXPECT_TRUE(changeExtension(b, "dat"));
    EXPECT_STREQ(b, "a\\b.dat");
    // A result that does not fit is cut and says so.
    std::string longName(kMaxPathLength - 2, 'n');
    char e[kPathBufferSize];
    std::snprintf(e, sizeof(e), "%s.x", longName.c_str());
    // The name has kMaxPathLength - 2 characters, so a two-character extension fits exactly. The
    // five characters of .subb would pass the limit by 3.
    EXPECT_TRUE(changeExtension(e, ".y"));
    EXPECT_FALSE(changeExtension(e, ".subb"));
    EXPECT_EQ(std::string(e).size(), size_t(kMaxPathLength));
    char c[kPathBufferSize] = "dir.x\\noext";
    removeExtension(c);
    EXPECT_STREQ(c, "dir.x\\noext") << "a dot in the directory is not an extension";
    char d[kPathBufferSize] = "C:\\x\\y.kwz";
    removeExtension(d);
    EXPECT_STREQ(d, "C:\\x\\y");
}

// The directory must match whole path components: wor is refused for world\levels\x because an l,
// not a separator, follows it. One trailing separator on the directory makes no difference, and
// the separator after the match is removed with it. A directory that is empty or just a separator
// matches nothing, and a refused path stays as it was.
TEST(RemoveLeadingDirectoryTest, SeparatorsEqualAndCaseIgnored) {
    struct {
        const char* path;
        const char* dir;
        bool ok;
        const char* result;
    } const cases[] = {
        {"world\\levels\\x", "World/", true, "levels\\x"},
        {"world\\levels\\x", "world", true, "levels\\x"},
        {"world\\levels\\x", "wor", false, "world\\levels\\x"},
        {"world", "WORLD\\", true, ""},
        {"world\\levels\\x", "world\\levels", true, "x"},
        {"wo", "world", false, "wo"},
        {"world\\x", "\\", false, "world\\x"},
        {"world\\x", "", false, "world\\x"},
        {"", "world", false, ""},
    };
    for (const auto& c : cases) {
        char path[kPathBufferSize];
        // The edit happens in place, so the literal is copied to a writable buffer first.
        std::snprintf(path, sizeof(path), "%s", c.path);
        EXPECT_EQ(removeLeadingDirectory(path, c.dir), c.ok) << c.path << " / " << c.dir;
        EXPECT_STREQ(path, c.result) << c.path << " / " << c.dir;
    }
    EXPECT_FALSE(removeLeadingDirectory(nullptr, "a"));
}

// The base is taken as a directory even if it ends in something like file.txt, so the relative
// part goes after it. A relative part that starts with a separator or a drive replaces the base
// altogether. A backslash is put between the two unless the base is empty or already ends in one.
TEST(AppendPathTest, RelativeRootedAndDrivePaths) {
    struct {
        const char* base;
        const char* rel;
        const char* result;
    } const cases[] = {
        {"a\\b\\file.txt", "c\\d.txt", "a\\b\\file.txt\\c\\d.txt"},
        {"a\\b\\file.txt", "\\c\\d.txt", "\\c\\d.txt"},
        {"a\\b\\file.txt", "X:\\d.txt", "X:\\d.txt"},
        {"a\\b", "\\\\server\\share\\f", "\\\\server\\share\\f"},
        {"editData\\staging", "WII", "editData\\staging\\WII"},
        {"editdata\\staging\\common\\", "world\\l.txt", "editdata\\staging\\common\\world\\l.txt"},
        {"C:\\base", "rel.txt", "C:\\base\\rel.txt"},
        {"", "rel.txt", "rel.txt"},
    };
    for (const auto& c : cases) {
        char out[kPathBufferSize];
        EXPECT_TRUE(appendPath(c.base, c.rel, out)) << c.base << " + " << c.rel;
        EXPECT_STREQ(out, c.result) << c.base << " + " << c.rel;
    }
}

// Neither part is too long alone in the first join, but 200 + 1 + 100 = 301 characters are. In the
// second, the relative part of 300 is already too long.
TEST(AppendPathTest, ReportsAJoinThatDoesNotFit) {
    std::string base(200, 'b');
    std::string rel(100, 'r');
    char out[kPathBufferSize];
    EXPECT_FALSE(appendPath(base.c_str(), rel.c_str(), out));
    // Bounds the length alone, leaving open how much of the join is kept after a failure.
    EXPECT_LE(std::string(out).size(), size_t(kMaxPathLength));
    EXPECT_FALSE(appendPath("a", std::string(300, 'x').c_str(), out));
}

} // namespace
