// Save files in the save memory: the header checksum, listings, the result mapping, failures
// that must never read as success, writes that keep a header, the banner and its pictures, the
// player messages and the facade's loads.
#include "engine/game/front_end_text.h"
#include "engine/game/save/save_memory.h"
#include "platform/nand/nand.h"
#include "platform/settings/settings.h"
#include "tests/support/report_capture.h"
#include "tests/support/scratch_save_memory.h"
#include "tests/support/temp_disc.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Exercises the save memory layer against scratch host storage and a temporary disc. A test puts
// files in place or queues a result for a coming NAND call, then calls the nand object or the
// facade functions and compares return codes and raw file bytes. Queued results are state shared
// with the code under test: one that is not used up would hit a later call of the same kind. The
// byte positions follow one layout, with the data length at 2112, the checksum at 2248 over
// everything before it, and the data from 2560.
class SaveMemoryTest : public ::testing::Test {
  protected:
    // The hook is global, so without this the test texts would stay in force for whichever test
    // runs next.
    void TearDown() override { setFrontEndTextHook(nullptr); }
    // Reads a big-endian word. Each char goes through uint8_t first, because a signed char such as
    // 0xFF would otherwise widen to 0xFFFFFFFF and spoil the higher bytes. The string must hold at
    // least at + 4 bytes.
    static uint32_t be32(const std::string& s, size_t at) {
        return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
               uint8_t(s[at + 3]);
    }
    static SConsoleFileInfo info(const char* name, int size) {
        SConsoleFileInfo i;
        // Clearing the whole record gives the fields not set below a known value of zero.
        std::memset(&i, 0, sizeof(i));
        std::strcpy(i.mName, name);
        std::strcpy(i.mTitle, "T");
        std::strcpy(i.mSecondLine, "S");
        std::strcpy(i.mDescription, "D");
        i.mSize = size;
        return i;
    }
    CScratchSaveMemory memory;
    CTempDisc disc;
};

const SConsoleFileIcon& blankIcon() {
    static SConsoleFileIcon icon;
    // The comma expression clears the data and yields true, so the memset runs once, when the
    // static is initialised on the first call. Later calls return the same icon untouched.
    static bool cleared = (std::memset(icon.mData, 0, sizeof(icon.mData)), true);
    (void)cleared;
    return icon;
}

// The reference: one bit at a time, straight from the definition.
uint32_t referenceCrc(const std::string& data) {
    // Starts at 0 and inverts nothing at the end. The single byte 0x01 shows the effect: its seven
    // leading zero bits leave 0, and the last bit differs from the top bit, so the result is the
    // polynomial 0x04C11DB7 itself.
    uint32_t crc = 0;
    for (unsigned char byte : data) {
        for (int bit = 7; bit >= 0; --bit) {
            // The top bit has to be compared before the shift below pushes it out.
            bool top = ((crc >> 31) & 1) != ((byte >> bit) & 1);
            crc <<= 1;
            if (top) {
                crc ^= 0x04C11DB7u;
            }
        }
    }
    return crc;
}

TEST(SaveFileCrc, MatchesABitwiseReferenceOverATableOfInputs) {
    // 2248 bytes is the length the header checksum covers. The factor 31 is odd, so the pattern
    // runs through all 256 byte values, including those that are negative as a signed char.
    std::string big(2248, '\0');
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = char(i * 31 + 7);
    }
    // The empty string and the four zero bytes both give 0, since a checksum starting at 0 is not
    // moved by zero bits. The 0xFF byte would expose a sign extension in a table index.
    const std::string inputs[] = {"", "a", "123456789", std::string(1, '\xff'), std::string(4, '\0'), big};
    for (const std::string& in : inputs) {
        // update() carries on from mCrc, so every input needs a fresh object.
        SConsoleSaveFileCrc crc;
        crc.update(in.data(), int(in.size()));
        EXPECT_EQ(crc.mCrc, referenceCrc(in)) << in.size() << " bytes";
        EXPECT_EQ(saveHeaderCrc(reinterpret_cast<const unsigned char*>(in.data()), in.size()), referenceCrc(in));
    }
    SConsoleSaveFileCrc nine;
    nine.update("123456789", 9);
    // A fixed value, so that a mistake made alike in the reference and in the real code cannot
    // pass.
    EXPECT_EQ(nine.mCrc, 0x89A1897Fu);
    nine.update("x", -3);
    EXPECT_EQ(nine.mCrc, 0x89A1897Fu) << "no bytes for a negative length";
}

TEST_F(SaveMemoryTest, ListingsShowHeadersFilterByPatternAndFlagADamagedHeader) {
    writeSaveFile("ABsave", SSaveFileFields{}, "data");
    writeSaveFile("xxABy", SSaveFileFields{}, "data");
    writeSaveFile("Other", SSaveFileFields{}, std::string(100, 'd'));
    // One changed description byte after the CRC was taken.
    std::string damaged = makeSaveFile(SSaveFileFields{}, "data");
    // Flipping a bit is sure to change the byte while the file keeps its length, so only the
    // checksum can give the damage away.
    damaged[2121] ^= 1;
    std::ofstream(NANDHostPath("Broken"), std::ios::binary) << damaged;

    SConsoleFileInfo out[8];
    // A null pattern lists everything, the damaged file included: it is shown with a changed
    // description, not left out.
    int n = nand.listFiles(nullptr, out, 8);
    ASSERT_EQ(n, 4);
    // The entries are told apart by name, so the test does not depend on the order of the listing.
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(out[i].mName);
        if (std::strcmp(out[i].mName, "Broken") == 0) {
            EXPECT_STREQ(out[i].mDescription, "Corrupt File");
        } else {
            EXPECT_STREQ(out[i].mDescription, "Description");
            EXPECT_STREQ(out[i].mTitle, "Title");
            EXPECT_EQ(out[i].mTime, 1234567u);
        }
        if (std::strcmp(out[i].mName, "Other") == 0) {
            // The listed size is that of the whole file, header and data: 2660 here, not 100.
            EXPECT_EQ(out[i].mSize, 2560 + 100);
        }
    }
    // The pattern also finds "xxABy", so "AB*" is not tied to the start of the name.
    EXPECT_EQ(nand.listFiles("AB*", out, 8), 2);
    EXPECT_TRUE(std::strstr(out[0].mName, "AB") && std::strstr(out[1].mName, "AB"));
    EXPECT_EQ(nand.listFiles("AB*", nullptr, 0), 2) << "without records the limit is 127";
    // Four files match, but the count stops at the number of records the caller has room for.
    EXPECT_EQ(nand.listFiles("*", out, 3), 3);
}

TEST(CheckNandErrors, MapsResultsPrintsTheirLinesAndStopsOnUnknownOnes) {
    struct {
        int result;
        int code;
        const char* line;
    } cases[] = {
        {5, 0, nullptr},
        {NAND_RESULT_ACCESS, 0, "No permission/access privileges\n"},
        {NAND_RESULT_BUSY, -6, nullptr},
        {NAND_RESULT_ECC_CRIT, -7, nullptr},
        {NAND_RESULT_AUTHENTICATION, -7, nullptr},
        {NAND_RESULT_MAXBLOCKS, -3, nullptr},
        {NAND_RESULT_MAXFILES, -11, nullptr},
        {NAND_RESULT_NOEXISTS, 0, "File or directory doesn't exist\n"},
        {NAND_RESULT_FATAL_ERROR, 0, "Something went haywire in NAND.\n"},
    };
    // Rows with a null line check the code only. Three of the real errors map to 0, so a caller
    // cannot tell success from the mapped code alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        CReportCapture capture;
        EXPECT_EQ(checkNandErrors(c.result), c.code);
        if (c.line) {
            EXPECT_NE(capture.text().find(c.line), std::string::npos) << capture.text();
        }
    }
    // The death check runs the call in a child process, so the stop does not end the test run
    // itself.
    EXPECT_DEATH(checkNandErrors(-20), "Unknown NAND error code -20");
}

// A failing call whose mapped code is 0 must still give a failure.
TEST_F(SaveMemoryTest, NoLibraryFailureReadsAsSuccess) {
    struct {
        const char* what;
        ENANDCall call;
        int skip; // calls of that kind that succeed first
        int result;
    } cases[] = {
        {"write: open fails fatally", eNANDCallOpen, 0, NAND_RESULT_FATAL_ERROR},
        {"write: no access at open", eNANDCallOpen, 0, NAND_RESULT_ACCESS},
        {"write: write fails", eNANDCallWrite, 0, NAND_RESULT_ALLOC_FAILED},
        {"write: short write", eNANDCallWrite, 0, 100},
        {"write: close fails", eNANDCallClose, 1, NAND_RESULT_INVALID},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A case may leave a queued result unused, for example when the call gives up after the
        // first failed open. It must not reach the next case.
        NANDHostClearInjections();
        for (int i = 0; i < c.skip; ++i) {
            // Results are used up in order: for the close case the queue is 0, then
            // NAND_RESULT_INVALID, so the first close succeeds and the second fails.
            NANDHostInjectResult(c.call, 0);
        }
        NANDHostInjectResult(c.call, c.result);
        if (c.call == eNANDCallOpen) {
            NANDHostInjectResult(c.call, c.result); // the header probe and the write both fail
        }
        EXPECT_NE(nand.writeFile("save", "0123456789", 10), 0);
    }
    NANDHostClearInjections();
    char buf[16];
    // NAND_RESULT_NOEXISTS is one of the errors that map to 0, so readFile has to look at more
    // than the mapped code.
    EXPECT_NE(nand.readFile("missing", buf, 10), 0) << "does not exist is a failure when reading";
    NANDHostInjectResult(eNANDCallRead, NAND_RESULT_FATAL_ERROR);
    writeSaveFile("save", SSaveFileFields{}, "0123456789");
    EXPECT_NE(nand.readFile("save", buf, 10), 0);
    NANDHostInjectResult(eNANDCallCreate, NAND_RESULT_ACCESS);
    EXPECT_NE(nand.createFile(info("new", 10), blankIcon()), 0);
    NANDHostInjectResult(eNANDCallOpen, NAND_RESULT_FATAL_ERROR);
    EXPECT_TRUE(doesStorageDeviceFileExist("save2")) << "a fatal open may hide a save";
    // The injected result served one call only. This one sees the real state, in which there is no
    // such file.
    EXPECT_FALSE(doesStorageDeviceFileExist("save2"));
    NANDHostInjectResult(eNANDCallDelete, NAND_RESULT_ACCESS);
    // Three answers are kept apart: negative for a failure, 1 for a file deleted, 0 for nothing to
    // delete. The access error maps to 0 and would otherwise read as the last of these.
    EXPECT_LT(deleteStorageDeviceFileBegin(0, "save"), 0);
    EXPECT_EQ(deleteStorageDeviceFileBegin(0, "save"), 1);
    EXPECT_EQ(deleteStorageDeviceFileBegin(0, "save"), 0);
}

TEST_F(SaveMemoryTest, WriteFileOfTheSameLengthKeepsTheHeaderAndAnotherLengthGetsAValidOne) {
    SSaveFileFields fields;
    fields.title = "Kept title";
    fields.time = 777;
    writeSaveFile("save", fields, std::string(10, 'o'));
    std::string before = readSaveMemoryFile("save");
    ASSERT_EQ(nand.writeFile("save", "0123456789", 10), 0);
    std::string after = readSaveMemoryFile("save");
    ASSERT_EQ(after.size(), size_t(2560 + 32)) << "data rounded up to 32 bytes";
    // The old and new data are both 10 bytes long, so title, time and checksum must come through
    // byte for byte.
    EXPECT_EQ(after.substr(0, 2560), before.substr(0, 2560));
    EXPECT_EQ(after.substr(2560, 10), "0123456789");

    ASSERT_EQ(nand.writeFile("save", "abc", 3), 0);
    after = readSaveMemoryFile("save");
    // The header stores the exact length 3, not the padded 32.
    EXPECT_EQ(be32(after, 2112), 3u);
    // The length field at 2112 lies inside the 2248 checksummed bytes, so a new length makes the
    // old checksum wrong. The checksum sits right behind that range and does not cover itself.
    EXPECT_EQ(be32(after, 2248), saveHeaderCrc(reinterpret_cast<const unsigned char*>(after.data()), 2248))
        << "a changed length is checksummed again";
}

TEST_F(SaveMemoryTest, CreateThenLoadThroughTheFacadeRoundTripsAndChecksTheHeader) {
    std::string data(10300, '\0');
    for (size_t i = 0; i < data.size(); ++i) {
        // 253 shares no factor with the powers of two used for alignment, so data shifted by 32 or
        // 512 bytes would not compare equal.
        data[i] = char(i % 253);
    }
    SConsoleFileInfo i = info("Velbin", 10300);
    ASSERT_EQ(createStorageDeviceFileBegin(0, i, blankIcon(), data.data()), 0);
    // Creating a save also leaves a complete banner beside it.
    EXPECT_EQ(readSaveMemoryFile("banner.bin").size(), size_t(kBannerFileLength));
    // Filled with 'x' so that bytes the load fails to write show up in the comparison.
    std::string read(10300, 'x');
    ASSERT_EQ(loadStorageDeviceFileBegin(0, "Velbin", &read[0], 0, 10300), 0);
    EXPECT_EQ(read, data);
    int result = 5;
    EXPECT_EQ(storageDeviceFileProcess(&result), 1);

    // Asynchronous: from a data offset.
    std::string part(100, 'x');
    ASSERT_EQ(loadStorageDeviceFileBegin(0, "Velbin", &part[0], 1000, 100), 0);
    // The read may still be filling the buffer, so the outcome and the contents are looked at only
    // after the host is idle.
    NANDHostWaitIdle();
    EXPECT_EQ(storageDeviceFileProcess(&result), 1);
    // The offset counts from the start of the data, not of the file: the first byte expected is
    // 1000 % 253 = 241.
    EXPECT_EQ(part, data.substr(1000, 100));

    // A damaged header: both loads say damaged data.
    std::string bytes = readSaveMemoryFile("Velbin");
    bytes[2125] ^= 0x20;
    std::ofstream(NANDHostPath("Velbin"), std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_EQ(loadStorageDeviceFileBegin(0, "Velbin", &read[0], 0, 10300), kStorageErrorDamagedData);
    // The refused load also leaves its error for the next process call, so a caller that only
    // polls learns of it.
    EXPECT_EQ(storageDeviceFileProcess(&result), kStorageErrorDamagedData);
    // The requested range is intact, yet the header is checked for a partial load too.
    EXPECT_EQ(loadStorageDeviceFileBegin(0, "Velbin", &part[0], 1000, 100), kStorageErrorDamagedData);
}

TEST_F(SaveMemoryTest, CreateReportsRoomProblemsAndAnEmptyNameGetsARandomOne) {
    SConsoleFileInfo i = info("", 10);
    // The chosen name is written back into the caller's record, which is where the checks below
    // read it.
    ASSERT_EQ(createStorageDeviceFileBegin(0, i, blankIcon(), "0123456789"), 0);
    ASSERT_EQ(std::strlen(i.mName), 7u);
    for (const char* p = i.mName; *p; ++p) {
        EXPECT_TRUE(std::strchr("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-", *p)) << i.mName;
    }
    struct {
        uint32_t answer;
        int code;
    } rooms[] = {{NAND_CHECK_HOME_NO_SPACE, -3}, {NAND_CHECK_SYS_NO_SPACE, -3}, {NAND_CHECK_HOME_NO_INODES, -11}};
    for (const auto& r : rooms) {
        SConsoleFileInfo fresh = info("fresh", 10);
        // Here the check call itself works and its answer reports the shortage. Both kinds of
        // missing space give -3, the code of NAND_RESULT_MAXBLOCKS, and missing inodes give -11,
        // that of NAND_RESULT_MAXFILES.
        NANDHostInjectCheckAnswer(r.answer);
        EXPECT_EQ(createStorageDeviceFileBegin(0, fresh, blankIcon(), "0123456789"), r.code);
    }
    SConsoleFileInfo fresh = info("fresh", 10);
    // Now the check call fails, and its error is passed on rather than taken as room enough.
    NANDHostInjectResult(eNANDCallCheck, NAND_RESULT_BUSY);
    EXPECT_EQ(createStorageDeviceFileBegin(0, fresh, blankIcon(), "0123456789"), kStorageErrorBusy);
}

uint32_t redOpaque(int, int) {
    return 0xF8000000u | 0xFF; // red 248, alpha 255
}

TEST_F(SaveMemoryTest, TheBannerIsRewrittenWhenWrongAndTakesItsPicturesFromTheDisc) {
    // Wrong length: deleted and written again; no pictures on the disc: all 0xFF.
    std::ofstream(NANDHostPath("banner.bin"), std::ios::binary) << std::string(29000, 'z');
    ASSERT_TRUE(nand.createBanner());
    std::string banner = readSaveMemoryFile("banner.bin");
    ASSERT_EQ(banner.size(), size_t(kBannerFileLength));
    EXPECT_EQ(banner.substr(0, 4), "WIBN");
    // The banner picture fills 24576 bytes from 160, so the icon starts at 24736. Its 4608 bytes
    // are 48 x 48 pixels of two bytes each.
    EXPECT_EQ(banner.substr(160, 24576), std::string(24576, '\xff'));
    EXPECT_EQ(banner.substr(24736, 4608), std::string(4608, '\xff'));
    EXPECT_EQ(uint8_t(banner[7]) & 0x10, 0x10);
    EXPECT_EQ(uint8_t(banner[9]) & 3, 0);
    ASSERT_TRUE(nand.createBanner()) << "a whole banner is kept";

    // Pictures: the block chain for the banner, the raw file for the icon.
    std::string picture(24576, '\0');
    for (size_t i = 0; i < picture.size(); ++i) {
        picture[i] = char(i % 199);
    }
    // The leading block of another kind must be stepped over by its size to reach the nw4r_txd
    // data.
    disc.add("banner.tga", makeBlockChainPicture({{"nw4r_xxx", "skip me"}, {"nw4r_txd", picture}}));
    disc.add("icon.raw", makeRawArgbPicture(48, 48, redOpaque));
    disc.mount();
    // A whole banner is kept as it is, so without this delete the new pictures would not be used.
    NANDDelete("banner.bin");
    ASSERT_TRUE(nand.createBanner());
    banner = readSaveMemoryFile("banner.bin");
    EXPECT_EQ(banner.substr(160, 24576), picture);
    // RGB5A3 opaque: 0x8000 | (248 / 8) << 10 = 0xFC00, big-endian.
    EXPECT_EQ(uint8_t(banner[24736]), 0xFC);
    EXPECT_EQ(uint8_t(banner[24737]), 0x00);

    // A short write of the banner is no success.
    NANDDelete("banner.bin");
    // 100 is a positive result and no error code, so only comparing it with the requested length
    // reveals the failure.
    NANDHostInjectResult(eNANDCallWrite, 100);
    EXPECT_FALSE(nand.createBanner());
}

TEST_F(SaveMemoryTest, DamagedBlockChainPicturesGiveMinusOne) {
    char dst[64];
    // The first two rows have a usable nw4r_txd block behind the bad one, so a reader that ignored
    // the wrong size could find it and not fail. The last row has valid sizes throughout but no
    // picture, and the search must still end.
    struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"size below 12", makeBlockChainPicture({{"nw4r_abc", "", 4}, {"nw4r_txd", "x"}})},
        {"size beyond the file", makeBlockChainPicture({{"nw4r_abc", "", 100000}, {"nw4r_txd", "x"}})},
        {"first block beyond the file", makeBlockChainPicture({{"nw4r_txd", "x"}}, 5000)},
        {"no picture block", makeBlockChainPicture({{"nw4r_abc", "x"}})},
        {"shorter than its head", std::string(20, '\0')},
        {"endless chain of empty blocks", makeBlockChainPicture(std::vector<SPictureBlock>(200, {"nw4r_abc", ""}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTempDisc d;
        d.add("bad.tga", c.file);
        d.mount();
        EXPECT_EQ(getTgaTexData("bad.tga", dst, sizeof(dst)), -1);
    }
    EXPECT_EQ(getTgaTexData("missing.tga", dst, sizeof(dst)), -1);
    EXPECT_EQ(getARGBTexData("missing.raw", dst, 4608), -1);
}

// Ids other than 286 give an empty text, which lets the test see the built-in English messages as
// well.
String testTexts(int id) {
    String s;
    if (id == 286) {
        s = "Free %s now %d %n %%";
    }
    return s;
}

TEST_F(SaveMemoryTest, MessagesNameTheBlocksNeededBySubstitutionNeverAsAFormat) {
    setFrontEndTextHook(testTexts);
    // 10300 data bytes and the 2560 byte header make 12860, rounded up to 16384.
    EXPECT_EQ(getStorageDeviceFileSize(0, 10300, blankIcon()), 16384);
    // Only %s is replaced. The other % sequences must come out unchanged, which they would not if
    // the text were used as a format.
    EXPECT_STREQ(getStorageDeviceErrorMessageString(-3, 16384), "Free 1 block now %d %n %%");
    // With blocks of 131072 bytes two hold 262144, so 300000 needs a third, and the word turns
    // plural.
    EXPECT_STREQ(getStorageDeviceErrorMessageString(-3, 300000), "Free 3 blocks now %d %n %%");
    EXPECT_STREQ(getStorageDeviceErrorMessageString(-7, 0), "This file cannot be used because the data is corrupted.");
    EXPECT_STREQ(getStorageDeviceErrorMessageString(-42, 0), "Unknown error");
    EXPECT_STREQ(getStorageDeviceErrorMessageString(kStorageErrorUnknown, 0), "Unknown error");
}

} // namespace
