// The checked record reader: fields read whole or not at all, one failure that stays, counts
// checked against their limits and against the bytes that remain.
#include "engine/files/stream/set_reader.h"
#include "engine/files/stream/stream_memory.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string words(std::initializer_list<uint32_t> list) {
    std::string out;
    for (uint32_t w : list) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(char((w >> (8 * i)) & 0xff));
        }
    }
    return out;
}

// A stream that knows neither its position nor its length, as a socket or pipe would.
class CBlindStream : public CInStreamMemory {
  public:
    using CInStreamMemory::CInStreamMemory;
    int tell() override { return -1; }
    int length() override { return -1; }
};

TEST(SetReaderTest, FieldsAreLittleEndianExceptTheBigEndianWord) {
    const std::string bytes =
        words({0x01020304u, 0xfffffffeu, 0x3f800000u}) + std::string("\x11\x22\xAA\xBB\xCC\xDD", 6);
    CInStreamMemory stream(bytes.data(), int(bytes.size()));
    CSetReader in(stream);
    EXPECT_EQ(in.u32(), 0x01020304u);
    EXPECT_EQ(in.i32(), -2);
    EXPECT_EQ(in.f32(), 1.0f);
    EXPECT_EQ(in.u16(), 0x2211u);
    EXPECT_EQ(in.u32BE(), 0xAABBCCDDu);
    EXPECT_TRUE(in.ok());
    EXPECT_STREQ(in.message(), "");
    EXPECT_TRUE(in.atEnd());
}

TEST(SetReaderTest, AShortFieldFailsOnceAndNothingIsReadAfter) {
    const std::string bytes = words({7}) + "ab";
    CInStreamMemory stream(bytes.data(), int(bytes.size()));
    CSetReader in(stream);
    EXPECT_EQ(in.i32(), 7);
    EXPECT_EQ(in.i32(), 0); // two bytes left: the field is not half-filled
    EXPECT_TRUE(in.failed());
    EXPECT_STREQ(in.message(), "Unexpected end of file");
    in.fail("Bad %s", "later failure");
    EXPECT_STREQ(in.message(), "Unexpected end of file"); // the first failure is the one reported
    char name[8] = "xxxxxxx";
    in.name(name, 8);
    EXPECT_STREQ(name, "");
    EXPECT_TRUE(in.atEnd());
}

TEST(SetReaderTest, CountsAreCheckedAgainstLimitAndRemainingBytes) {
    struct SCase {
        const char* label;
        int32_t count;
        int limit;
        int recordBytes;
        int trailingBytes;
        int expected;
        const char* message;
    };
    const SCase cases[] = {
        {"in range", 3, 10, 0, 0, 3, ""},
        {"zero", 0, 10, 4, 0, 0, ""},
        {"at the limit", 10, 10, 0, 0, 10, ""},
        {"negative", -1, 10, 0, 0, 0, "Bad room count -1 (limit 10)"},
        {"beyond the limit", 11, 10, 0, 0, 0, "Bad room count 11 (limit 10)"},
        {"records that fit exactly", 4, 100, 6, 24, 4, ""},
        {"one record more than the bytes hold", 5, 100, 6, 24, 0, "Bad room count 5 (limit 4)"},
        {"a huge count in a small file", 16777216, 0x7FFFFFFF, 6, 10, 0, "Bad room count 16777216 (limit 1)"},
        {"the table's limit is the smaller", 11, 10, 1, 100, 0, "Bad room count 11 (limit 10)"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string bytes = words({uint32_t(c.count)}) + std::string(size_t(c.trailingBytes), 'x');
        CInStreamMemory stream(bytes.data(), int(bytes.size()));
        CSetReader in(stream);
        EXPECT_EQ(in.count("room", c.limit, c.recordBytes), c.expected);
        EXPECT_STREQ(in.message(), c.message);
        EXPECT_EQ(in.ok(), c.message[0] == 0);
    }
}

TEST(SetReaderTest, AStreamThatCannotTellKeepsOnlyTheTableLimit) {
    const std::string bytes = words({50});
    CBlindStream stream(bytes.data(), int(bytes.size()));
    CSetReader in(stream);
    EXPECT_EQ(in.remaining(), -1);
    EXPECT_EQ(in.count("room", 100, 16), 50); // the records' own reads will find the end
    EXPECT_TRUE(in.ok());
}

TEST(SetReaderTest, RemainingSkipAndAtEnd) {
    const std::string bytes(10, 'z');
    CInStreamMemory stream(bytes.data(), int(bytes.size()));
    CSetReader in(stream);
    EXPECT_EQ(in.remaining(), 10);
    EXPECT_TRUE(in.skip(7));
    EXPECT_EQ(in.remaining(), 3);
    EXPECT_FALSE(in.atEnd());
    EXPECT_FALSE(in.skip(4));
    EXPECT_STREQ(in.message(), "Unexpected end of file");
    EXPECT_TRUE(in.atEnd());
}

TEST(SetReaderTest, NamesAreTerminatedAndPaddedStringsKeepTheirAlignment) {
    std::string bytes = "abcdefgh";         // a full 8-byte name field with no terminator
    bytes += std::string("hello\0\0\0", 8); // "hello", its terminator and two bytes of padding
    bytes += words({9});
    CInStreamMemory stream(bytes.data(), int(bytes.size()));
    CSetReader in(stream);
    char name[8];
    in.name(name, 8);
    EXPECT_STREQ(name, "abcdefg");
    char text[4];
    in.paddedString(text, 4);
    EXPECT_STREQ(text, "hel"); // cut to the capacity, the rest still consumed
    EXPECT_EQ(in.i32(), 9);
    EXPECT_TRUE(in.ok());
}

TEST(SetReaderDeathTest, AFatalLoaderStopsNamingItselfTheFileAndTheFailure) {
    const std::string bytes = words({1000});
    CInStreamMemory stream(bytes.data(), int(bytes.size()));
    CSetReader in(stream);
    in.stopIfFailed("CThing::load", "thing.bin"); // still ok: no stop
    in.count("bone", 100);
    EXPECT_DEATH(in.stopIfFailed("CThing::load", "thing.bin"),
                 "CThing::load - 'thing.bin': Bad bone count 1000 \\(limit 100\\)");
}

} // namespace
