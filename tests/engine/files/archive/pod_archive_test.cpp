// POD archives: the three versions, hashed and sorted directories, damaged archives, the
// archive set (limits, replacement, chains, priorities), the default set and the lookup hook.
#include "engine/files/archive/pod_archive.h"
#include "engine/files/stream/stream_file.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/language.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/pod_writer.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class PodTest : public ::testing::Test {
  protected:
    // Tests address the archives in gPod by index and count from 0, so each must begin with an
    // empty set.
    CFileSystemReset mReset;
};

// Each entry gives name, stored bytes, codec and unpacked size, where -1 leaves the unpacked size
// to follow the data. The names are deliberately not in alphabetical order, and only the texture
// claims to be packed: 64 stored bytes for 1024 unpacked.
std::vector<SPodWriterEntry> sampleEntries() {
    return {
        {"World\\Level.txt", "level data", 0, -1},
        {"a.txt", "aaaa", 0, -1},
        {"textures\\sky.tex", std::string(64, 's'), 3, 1024},
    };
}

// Cuts the stored bytes out of the archive image, with dataOffset counted from the start of the
// file. Nothing is unpacked, so for a packed member this is the packed form.
std::string memberBytes(const std::string& archive, const CPodFile& pod, int index) {
    const fileEntryStruct& e = pod.mEntries[index];
    return archive.substr(size_t(e.dataOffset), size_t(e.size));
}

TEST_F(PodTest, MountsEachVersionSortedAndFindsNamesIgnoringCase) {
    for (int version : {300, 400, 500}) {
        SPodWriterOptions options;
        options.version = version;
        options.priority = 7;
        std::string bytes = writePod(sampleEntries(), options);
        CTempDisc disc;
        disc.add("ART.POD", bytes);
        disc.mount();
        CPodFile pod;
        char error[kPodErrorSize] = "";
        // Mounted in lower case although the disc holds ART.POD; mPath keeps the caller's
        // spelling.
        ASSERT_TRUE(pod.mount("art.pod", error)) << version << ": " << error;
        EXPECT_EQ(pod.mVersion, version);
        EXPECT_STREQ(pod.mPath, "art.pod");
        EXPECT_EQ(pod.mPriority, 7);
        EXPECT_EQ(pod.mValue92, 0x92);
        EXPECT_EQ(pod.mValue96, 0x96);
        EXPECT_STREQ(pod.mText0, "test archive");
        EXPECT_EQ(pod.mEntryCount, 3);
        EXPECT_GT(pod.mPhysicalFile.entryNum, 0);
        // Sorted by name, case ignored.
        EXPECT_STREQ(pod.mEntries[0].name, "a.txt");
        EXPECT_STREQ(pod.mEntries[2].name, "World\\Level.txt");

        int level = pod.find("world\\level.TXT");
        ASSERT_GE(level, 0) << version;
        EXPECT_EQ(memberBytes(bytes, pod, level), "level data");
        // A stored name is a prefix of this one, so a match has to cover the full length.
        EXPECT_EQ(pod.find("world\\level.txt2"), -1);
        EXPECT_EQ(pod.find(""), -1);

        int sky = pod.find("TEXTURES\\SKY.TEX");
        ASSERT_GE(sky, 0);
        EXPECT_EQ(pod.mEntries[sky].size, 64);
        // Version 300 entries are 20 bytes against 28 in the later versions. The two missing words
        // are the unpacked size and the codec, so the codec given to the writer is lost and the
        // unpacked size equals the stored one.
        if (version == 300) {
            EXPECT_EQ(pod.mEntries[sky].unpackedSize, 64) << "POD3 entries are stored";
            EXPECT_EQ(pod.mEntries[sky].compression, eCompressionNone);
        } else {
            EXPECT_EQ(pod.mEntries[sky].unpackedSize, 1024);
            EXPECT_EQ(pod.mEntries[sky].compression, eCompressionDBC);
        }
        pod.dismount();
        // Dismounting returns the object to its empty state, and a lookup on it then misses
        // instead of touching freed entries.
        EXPECT_EQ(pod.mVersion, 0);
        EXPECT_EQ(pod.mPriority, kPodDefaultPriority);
        EXPECT_EQ(pod.find("a.txt"), -1);
    }
}

TEST_F(PodTest, HashedArchivesKeepHashesInsteadOfNames) {
    CTempDisc disc;
    disc.add("H.POD", writePod(sampleEntries()));
    disc.mount();
    char error[kPodErrorSize];
    // The last argument asks for hashing. It is a choice of the mount, not a property of the
    // archive: the same writer output can be mounted with its names.
    ASSERT_TRUE(gPod->mountPodSet("H.POD", error, true));
    CPodFile* pod = gPod->getPod(0);
    ASSERT_NE(pod, nullptr);
    EXPECT_TRUE(pod->mHashed);
    EXPECT_EQ(pod->mNameTable, nullptr);
    // Signed order matters to any search over the table: a hash of 0x80000000 counts as negative
    // and stands before 1, where unsigned order would put it after.
    for (int i = 1; i < pod->mEntryCount; ++i) {
        EXPECT_LT(pod->mEntries[i - 1].hash, pod->mEntries[i].hash) << "sorted as signed integers";
    }
    // The lookup hashes the name with case ignored, so this finds "World\\Level.txt" although no
    // name is left to compare with.
    EXPECT_GE(pod->find("WORLD\\LEVEL.TXT"), 0);
    EXPECT_GE(pod->find("a.txt"), 0);
    EXPECT_EQ(pod->find("b.txt"), -1);
}

// Offsets of an entry's fields inside writer output.
int entryField(const std::string& bytes, int version, int index, int field) {
    // Fields are 4-byte words: 0 is the name offset, 1 the stored size, 2 the data offset, 3 the
    // unpacked size and 4 the codec. In version 400, field 1 of entry 2 lies 2 * 28 + 4 = 60 bytes
    // into the table. Fields 3 and 4 have this meaning only from version 400 on.
    int entrySize = version == 300 ? 20 : 28;
    return int(podWordAt(bytes, kPodFieldEntryTableOffset)) + index * entrySize + field * 4;
}

TEST_F(PodTest, DamagedDirectoriesFailCleanly) {
    // Eleven one-letter names with three bytes of data each. With its terminator a name takes 2
    // bytes, so the name table is 22 bytes long, and the limits below are worked out from these
    // numbers.
    std::vector<SPodWriterEntry> eleven;
    for (char c = 'a'; c <= 'k'; ++c) {
        eleven.push_back({std::string(1, c), std::string(3, c), 0, -1});
    }
    const std::string good = writePod(eleven);
    // The name table is the last thing in the file, so its start is found by counting back from
    // the end.
    const int nameTable = int(good.size()) - 22;
    // Two messages for two kinds of failure: the I/O text when the magic or header cannot be read
    // in full, this one when the values read contradict each other or the file size.
    const std::string corrupt = "File is corrupt";
    const std::string io = "I/O Error accessing file, or file is corrupt";
    struct SCase {
        const char* what;
        std::string bytes;
        std::string message;
    };
    // Changes one word in a copy, so each case carries a single fault and good stays intact for
    // the check at the end.
    auto patched = [&](int offset, uint32_t value) {
        std::string b = good;
        podPatchWord(b, offset, value);
        return b;
    };
    std::string digit6 = good;
    digit6[3] = '6';
    std::string notPod = good;
    notPod[1] = 'I';
    // Several values sit just past a limit. 11 * 256 + 1 is one byte over 256 per name, and 10
    // name bytes cannot serve 11 names. A table of 23 bytes runs one byte past the file, and name
    // offset 22 is the first beyond the table. Data of 3 bytes starting 2 before the end also
    // overruns by one. The huge values would overflow a signed sum of offset and size, so they
    // must be refused without relying on it.
    const SCase cases[] = {
        {"magic digit 6", digit6, corrupt},
        {"not a POD", notPod, corrupt},
        {"three bytes", good.substr(0, 3), io},
        {"short header", good.substr(0, 200), io},
        {"negative count", patched(kPodFieldEntryCount, 0xFFFFFFFFu), corrupt},
        {"count too large", patched(kPodFieldEntryCount, 10000000), corrupt},
        {"count beyond the data", patched(kPodFieldEntryCount, 12), corrupt},
        {"name table 10 for 11 entries", patched(kPodFieldNameTableSize, 10), corrupt},
        {"name table too large", patched(kPodFieldNameTableSize, 11 * 256 + 1), corrupt},
        {"name table beyond the file", patched(kPodFieldNameTableSize, 23), corrupt},
        {"table offset beyond the file", patched(kPodFieldEntryTableOffset, uint32_t(good.size())), corrupt},
        {"negative table offset", patched(kPodFieldEntryTableOffset, 0x80000000u), corrupt},
        {"name offset = table size", patched(entryField(good, 400, 0, 0), 22), corrupt},
        {"name offset huge", patched(entryField(good, 400, 3, 0), 0xFFFFFFF0u), corrupt},
        {"data beyond the file", patched(entryField(good, 400, 2, 2), uint32_t(good.size()) - 2), corrupt},
        {"size huge", patched(entryField(good, 400, 2, 1), 0x7FFFFFFFu), corrupt},
        {"unknown codec", patched(entryField(good, 400, 1, 4), 11), corrupt},
        {"negative unpacked size", patched(entryField(good, 400, 1, 3), 0x80000000u), corrupt},
        {"trailing record count", patched(kPodFieldTrailingRecords, 0x7FFFFFFFu), corrupt},
        {"truncated name table", good.substr(0, size_t(nameTable + 5)), corrupt},
    };
    for (const auto& c : cases) {
        CInStreamMemory stream(c.bytes.data(), int(c.bytes.size()));
        CPodFile pod;
        char error[kPodErrorSize] = "";
        EXPECT_FALSE(pod.mount(stream, int(c.bytes.size()), error)) << c.what;
        EXPECT_EQ(std::string(error), c.message) << c.what;
        // A failed mount must leave the object as if it had never been tried, with no half-read
        // directory.
        EXPECT_EQ(pod.mVersion, 0) << c.what << ": left unmounted";
        EXPECT_EQ(pod.mEntries, nullptr) << c.what;
    }
    // The undamaged archive has to mount, or the cases above could be failing for some other
    // reason. It also shows that the error buffer may be null.
    CInStreamMemory stream(good.data(), int(good.size()));
    CPodFile pod;
    EXPECT_TRUE(pod.mount(stream, int(good.size()), nullptr));
    EXPECT_EQ(pod.mEntryCount, 11);
}

TEST_F(PodTest, AnUnterminatedLastNameEndsAtTheTable) {
    std::string bytes = writePod({{"first", "1", 0, -1}, {"last", "2", 0, -1}});
    // The table was "first", 0, "last", 0; now its final byte is a letter and the last name has no
    // end of its own. Reading on to the next zero would leave the table, so the name stops at the
    // table's size and becomes "lastX".
    bytes.back() = 'X'; // the last name's terminator
    CInStreamMemory stream(bytes.data(), int(bytes.size()));
    CPodFile pod;
    char error[kPodErrorSize] = "";
    ASSERT_TRUE(pod.mount(stream, int(bytes.size()), error)) << error;
    EXPECT_GE(pod.find("lastX"), 0);
    EXPECT_GE(pod.find("first"), 0);
}

TEST_F(PodTest, MissingArchiveIsNotFound) {
    CTempDisc disc;
    CPodFile pod;
    char error[kPodErrorSize] = "";
    EXPECT_FALSE(pod.mount("NOPE.POD", error));
    EXPECT_STREQ(error, "File not found");
    CReportCapture capture;
    EXPECT_FALSE(gPod->mountPodSet("NOPE.POD", error, false));
    // The set's mount reports the failure itself, with the name and the same reason it puts into
    // error.
    EXPECT_EQ(capture.text(), "POD: mounting NOPE.POD...FAILED.  File not found\n");
}

TEST_F(PodTest, TheHundredAndFirstArchiveIsRefused) {
    CTempDisc disc;
    char name[32];
    // Runs to kMaxPods inclusive, so one more archive is on the disc than the set can hold, and
    // P100.POD fails for lack of room and not because it is missing.
    for (int i = 0; i <= kMaxPods; ++i) {
        std::snprintf(name, sizeof(name), "P%03d.POD", i);
        disc.add(name, writePod({{"m" + std::to_string(i), "x", 0, -1}}));
    }
    disc.mount();
    char error[kPodErrorSize] = "";
    for (int i = 0; i < kMaxPods; ++i) {
        std::snprintf(name, sizeof(name), "P%03d.POD", i);
        ASSERT_TRUE(gPod->mountPodSet(name, error, false)) << name << ": " << error;
    }
    CReportCapture capture;
    EXPECT_FALSE(gPod->mountPodSet("P100.POD", error, false));
    EXPECT_STREQ(error, "Too many PODs already mounted");
    EXPECT_EQ(capture.text(), "POD: mounting P100.POD...FAILED.  Too many PODs already mounted\n");
    EXPECT_EQ(gPod->getPodCount(), kMaxPods);

    // Mounting one of them again replaces its earlier mount and puts it last.
    ASSERT_TRUE(gPod->mountPodSet("p000.pod", error, false));
    EXPECT_EQ(gPod->getPodCount(), kMaxPods);
    EXPECT_STREQ(gPod->getPod(kMaxPods - 1)->mPath, "p000.pod");
    EXPECT_STREQ(gPod->getPod(0)->mPath, "P001.POD");
}

TEST_F(PodTest, SetsFollowTheNextArchiveName) {
    CTempDisc disc;
    SPodWriterOptions first;
    first.version = 500;
    first.nextPod = "SET2.POD";
    disc.add("SET1.POD", writePod({{"one", "1", 0, -1}}, first));
    disc.add("SET2.POD", writePod({{"two", "2", 0, -1}}, SPodWriterOptions{500, 1000, "", "x"}));
    SPodWriterOptions broken = first;
    // No archive of this name is put on the disc, so the chain breaks at its second link.
    broken.nextPod = "GONE.POD";
    disc.add("BROKEN.POD", writePod({{"b", "b", 0, -1}}, broken));
    SPodWriterOptions loopA = first, loopB = first;
    loopA.nextPod = "LOOPB.POD";
    loopB.nextPod = "LOOPA.POD";
    disc.add("LOOPA.POD", writePod({{"la", "a", 0, -1}}, loopA));
    disc.add("LOOPB.POD", writePod({{"lb", "b", 0, -1}}, loopB));
    disc.mount();

    char error[kPodErrorSize] = "";
    CReportCapture capture;
    ASSERT_TRUE(gPod->mountPodSet("SET1.POD", error, false)) << error;
    EXPECT_EQ(gPod->getPodCount(), 2);
    EXPECT_NE(capture.text().find("Mounted SET1.POD OK.  1 files\n"), std::string::npos);
    EXPECT_NE(capture.text().find("Mounted SET2.POD OK.  1 files\n"), std::string::npos);

    EXPECT_FALSE(gPod->mountPodSet("BROKEN.POD", error, false));
    EXPECT_STREQ(error, "File not found");
    // Two archives from SET1's chain plus BROKEN itself: a failure further along does not undo
    // what is already mounted.
    EXPECT_EQ(gPod->getPodCount(), 3) << "the first of the set stays mounted";

    // Archives naming each other in a circle end with an error instead of mounting forever.
    EXPECT_FALSE(gPod->mountPodSet("LOOPA.POD", error, false));
    EXPECT_STREQ(error, "File is corrupt");
    EXPECT_EQ(gPod->getPodCount(), 5);
}

TEST_F(PodTest, PriorityOrdersTheSearchStably) {
    CTempDisc disc;
    SPodWriterOptions slow, fast;
    slow.priority = 1000;
    // Lower numbers are searched first, so C belongs in front although it is mounted last.
    fast.priority = 10;
    disc.add("A.POD", writePod({{"same.txt", "from A", 0, -1}}, slow));
    disc.add("B.POD", writePod({{"same.txt", "from B", 0, -1}}, slow));
    disc.add("C.POD", writePod({{"same.txt", "from C", 0, -1}, {"pad", "", 0, -1}}, fast));
    disc.add("same.txt", "loose");
    disc.mount();
    char error[kPodErrorSize];
    for (const char* name : {"A.POD", "B.POD", "C.POD"}) {
        ASSERT_TRUE(gPod->mountPodSet(name, error, false));
    }
    SFileInfo info;
    info.setName(nullptr, "SAME.TXT");
    // Asks the archives directly, without the hook chain, so the loose file plays no part yet.
    ASSERT_TRUE(getFileInfoPod(&info));
    EXPECT_STREQ(info.physicalName, "A.POD") << "mount order before priorities are enforced";

    // Mounting only appends; priorities take effect when this is called, so it has to follow the
    // last mount.
    gPod->enforceMountPriority();
    EXPECT_STREQ(gPod->getPod(0)->mPath, "C.POD");
    EXPECT_STREQ(gPod->getPod(1)->mPath, "A.POD") << "equal priorities keep their order";
    EXPECT_STREQ(gPod->getPod(2)->mPath, "B.POD");

    // Hooks are asked in the order they were added. Swapping these two lines would let the loose
    // file win.
    addGetFileInfoHook(getFileInfoPod);
    addGetFileInfoHook(getLocalFileInfo);
    info.setName(nullptr, "same.txt");
    // Set to a wrong codec beforehand, so the check below proves that the lookup writes this field
    // and does not just leave it alone.
    info.compression = eCompressionBwtMtfLzw;
    ASSERT_TRUE(getFileInfo(&info));
    EXPECT_STREQ(info.physicalName, "C.POD") << "the archive wins over the loose file";
    EXPECT_EQ(info.sourceKind, eFileSourcePod);
    EXPECT_EQ(info.compression, eCompressionNone);
    EXPECT_EQ(info.unpackedSize, 6);
    // The physical file is the archive itself; the member is only a range of bytes within it.
    EXPECT_EQ(info.physicalFile.entryNum, gPod->getPod(0)->mPhysicalFile.entryNum);

    // The member reads straight out of the archive.
    CInStreamFile file;
    ASSERT_TRUE(file.open("same.txt", eFileModeBinary));
    // Zero-filled, so the six bytes read are followed by a terminator and can be compared as a
    // string.
    char text[16] = {};
    // Asks for 16 bytes and gets 6: the read ends with the member and does not run on into the
    // archive bytes behind it.
    EXPECT_EQ(file.read(text, 16), 6);
    EXPECT_STREQ(text, "from C");
}

TEST_F(PodTest, MemoryReportAndShutDown) {
    CTempDisc disc;
    disc.add("N.POD", writePod({{"abc", "1", 0, -1}, {"de", "2", 0, -1}}));
    disc.add("H.POD", writePod({{"abc", "1", 0, -1}}));
    disc.mount();
    char error[kPodErrorSize];
    ASSERT_TRUE(gPod->mountPodSet("N.POD", error, false));
    ASSERT_TRUE(gPod->mountPodSet("H.POD", error, true));
    // Two entries, the archive object and the name table: "abc" and "de" with their terminators
    // take 4 + 3 bytes. The hashed archive below has no name table, so that part drops out.
    int named = 2 * kPodEntryMemorySize + int(sizeof(CPodFile)) + 4 + 3;
    int hashed = kPodEntryMemorySize + int(sizeof(CPodFile));
    char expected[256];

    COutStreamMemory brief;
    gPod->getMemoryUsageReport(brief, false);
    std::snprintf(expected, sizeof(expected), "2 PODs, 3 files, %.1fK\n", (named + hashed) / 1024.0);
    // The string is built from the buffer with its length, so the stream need not end its text
    // with a zero.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(brief.getBuffer()), size_t(brief.getLength())), expected);

    COutStreamMemory full;
    gPod->getMemoryUsageReport(full, true);
    std::string lines;
    std::snprintf(expected, sizeof(expected), "%-20s %6d files %7.1fK\n", "N.POD", 2, named / 1024.0);
    lines += expected;
    std::snprintf(expected, sizeof(expected), "%-20s %6d files %7.1fK\n", "H.POD", 1, hashed / 1024.0);
    lines += expected;
    std::snprintf(expected, sizeof(expected), "%-20s %6d files %7.1fK\n", "TOTAL", 3, (named + hashed) / 1024.0);
    lines += expected;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(full.getBuffer()), size_t(full.getLength())), lines);

    CReportCapture capture;
    // Empties the set but leaves gPod usable, as the count is asked through it afterwards.
    gPod->kill();
    EXPECT_EQ(capture.text(), "POD: Shutting down and unmounting all POD volumes...\n");
    EXPECT_EQ(gPod->getPodCount(), 0);
}

TEST_F(PodTest, WithoutAnArchiveSet) {
    // gPod is a global, so it has to be put back. The checks in between are all EXPECT ones,
    // because a failing ASSERT would return early and leave it null.
    CPod* saved = gPod;
    gPod = nullptr;
    SFileInfo info;
    info.setName(nullptr, "x");
    EXPECT_FALSE(getFileInfoPod(&info));
    EXPECT_EXIT(CPod::init(), ::testing::ExitedWithCode(1), "CPod::init - No .POD to init!");
    gPod = saved;
}

// The default set on a disc: every archive holds one member named after itself.
void addDefaultSet(CTempDisc& disc, const std::vector<std::string>& names) {
    for (const auto& name : names) {
        disc.add(name, writePod({{"member of " + name, name, 0, -1}}));
    }
    disc.mount();
}

// Lists the paths in the order the set is searched, so comparing the result checks order as well
// as content.
std::vector<std::string> mountedPaths() {
    std::vector<std::string> paths;
    for (int i = 0; i < gPod->getPodCount(); ++i) {
        paths.push_back(gPod->getPod(i)->mPath);
    }
    return paths;
}

std::string upper(std::string s) {
    for (char& c : s) {
        // toupper is undefined for negative values, which a plain char can hold, hence the cast.
        c = char(std::toupper((unsigned char)c));
    }
    return s;
}

TEST_F(PodTest, DefaultSetAtStartUp) {
    // The package and sound archives of a language carry its code in capitals, so their names are
    // built from whatever language is current.
    const std::string l = upper(getLanguageCode(getCurrentLanguage()));
    CTempDisc disc;
    addDefaultSet(disc, {"WII" + l + "PKG.POD", "WIIPKG.POD", "WIIPKGART.POD", "WIIENVPKG.POD", "WIIGLOBALPKG.POD",
                         "WII" + l + "SND.POD", "WIIMUSND.POD", "WIISET.POD", "WIIMODEL.POD", "WIISOUND.POD",
                         "LANGUAGE.POD", "COMMON.POD", "WIIART.POD"});
    CReportCapture capture;
    initFileSystem();
    // WIIART.POD is on the disc but missing from this list; the order is the mount order, packages
    // first and COMMON.POD last.
    EXPECT_EQ(mountedPaths(),
              (std::vector<std::string>{"WII" + l + "PKG.POD", "WIIPKG.POD", "WIIPKGART.POD", "WIIENVPKG.POD",
                                        "WIIGLOBALPKG.POD", "WII" + l + "SND.POD", "WIIMUSND.POD", "WIISET.POD",
                                        "WIIMODEL.POD", "WIISOUND.POD", "LANGUAGE.POD", "COMMON.POD"}))
        << "the art archive is not needed when the art package mounted";
    EXPECT_NE(capture.text().find("File 'staging.yes' is not present\n"), std::string::npos);
    EXPECT_NE(capture.text().find("CPod::mountDefaultPodFiles {\n"), std::string::npos);
    EXPECT_NE(capture.text().find("} CPod::mountDefaultPodFiles\n"), std::string::npos);

    // No hook is added here, so a hit proves that initFileSystem put the archives into the lookup
    // chain.
    SFileInfo info;
    info.setName(nullptr, "member of COMMON.POD");
    ASSERT_TRUE(getFileInfo(&info)) << "the chain asks the archives";
    EXPECT_STREQ(info.physicalName, "COMMON.POD");
}

TEST_F(PodTest, TestArchiveSkipsPackagesAndNeedsTheArtArchive) {
    const std::string e = upper(getLanguageCode(eLanguageEnglish));
    CTempDisc disc;
    // Both package archives are present, so their absence from the result comes from TEST.POD and
    // not from the disc. Without the art package, WIIART.POD is mounted. The music archive is left
    // out and costs only a warning.
    addDefaultSet(disc, {"TEST.POD", "WIIPKG.POD", "WIIPKGART.POD", "WII" + e + "SND.POD", "WIISET.POD", "WIIART.POD",
                         "WIIMODEL.POD", "WIISOUND.POD", "LANGUAGE.POD", "COMMON.POD"});
    CReportCapture capture;
    gPod->mountDefaultPodFiles();
    std::vector<std::string> expected = {"TEST.POD",     "WIISET.POD",   "WIIART.POD", "WIIMODEL.POD",
                                         "WIISOUND.POD", "LANGUAGE.POD", "COMMON.POD"};
    // When English is already the current language, its sound archive is found at the first try
    // and no fallback line appears.
    if (upper(getLanguageCode(getCurrentLanguage())) != e) {
        EXPECT_NE(capture.text().find("Trying English version.\n"), std::string::npos);
    }
    // Sound comes straight after TEST.POD, ahead of WIISET.POD, which makes eight archives in all.
    expected.insert(expected.begin() + 1, "WII" + e + "SND.POD");
    EXPECT_EQ(mountedPaths(), expected);
    EXPECT_NE(capture.text().find("Test POD in use.  Will not mount packages.\n"), std::string::npos);
    EXPECT_NE(capture.text().find("WARNING: Can't mount WIIMUSND.POD.  You might have audio problems.\n"),
              std::string::npos);
}

TEST_F(PodTest, AMissingRequiredArchiveIsAFatalStop) {
    CTempDisc disc;
    // Of the required archives only WIIMODEL.POD is left out. The packages and sound archives are
    // missing too, but the stop names the model archive, so those did not end the start-up before
    // it.
    addDefaultSet(disc, {"WIISET.POD", "WIIART.POD", "WIISOUND.POD", "LANGUAGE.POD", "COMMON.POD"});
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the child reads the disc through its worker thread
    EXPECT_EXIT(gPod->mountDefaultPodFiles(), ::testing::ExitedWithCode(1), "Can't mount WIIMODEL.POD: File not found");
}

} // namespace
