// User data: blocks written field by field here, read back, looked up by name; string padding,
// resizing, damaged blocks (a short one read as far as it goes) and the fatal stops.
#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/user_data.h"
#include "engine/ground/strings/string_utils.h"
#include "tests/support/report_capture.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// A user-data block under construction, little-endian.
struct SBlock {
    std::string bytes;
    SBlock& word(uint32_t w) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(char((w >> (8 * i)) & 0xff));
        }
        return *this;
    }
    SBlock& header(uint32_t version, uint32_t count) { return word(version).word(count); }
    SBlock& item(const char* name, uint32_t type) { return word(computeStringHashIgnoreCase(name, 0)).word(type); }
    SBlock& intItem(const char* name, int32_t v) { return item(name, eUserDataInt).word(uint32_t(v)); }
    SBlock& floatItem(const char* name, float v) {
        uint32_t w;
        std::memcpy(&w, &v, 4);
        return item(name, eUserDataFloat).word(w);
    }
    // The text, its NUL and padding to a multiple of 4.
    SBlock& stringItem(const char* name, const std::string& text) {
        item(name, eUserDataString);
        bytes += text;
        bytes.push_back(0);
        while (bytes.size() % 4) {
            bytes.push_back(0);
        }
        return *this;
    }
};

void load(CUserDataList& list, const SBlock& block) {
    CInStreamMemory stream(block.bytes.data(), int(block.bytes.size()));
    list.loadBinary(stream);
}

TEST(UserDataTest, ItemsOfEveryTypeAndTheirLookups) {
    SBlock block;
    block.header(1, 7)
        .stringItem("Name", "abc") // 4 bytes of text and padding
        .intItem("count", 12)      // read right only if the padding was
        .stringItem("tag", "abcd") // 8 bytes
        .floatItem("strength", 2.5f)
        .stringItem("number", "12.5")
        .stringItem("word", "hello")
        .item("odd", 7); // unknown type: no value bytes
    ASSERT_EQ(block.bytes.size() % 4, 0u);
    CUserDataList list;
    load(list, block);
    ASSERT_EQ(list.getCount(), 7);

    EXPECT_STREQ(list.getString("NAME"), "abc");
    EXPECT_STREQ(list.getString("tag"), "abcd");
    EXPECT_EQ(list.getString("count"), nullptr);
    EXPECT_EQ(list.getString("missing"), nullptr);

    float f = -1.0f;
    EXPECT_TRUE(list.getFloat("count", &f));
    EXPECT_EQ(f, 12.0f);
    EXPECT_TRUE(list.getFloat("Strength", &f));
    EXPECT_EQ(f, 2.5f);
    EXPECT_TRUE(list.getFloat("number", &f));
    EXPECT_EQ(f, 12.5f);
    f = -1.0f;
    EXPECT_FALSE(list.getFloat("word", &f));
    EXPECT_FALSE(list.getFloat("odd", &f));
    EXPECT_FALSE(list.getFloat("missing", &f));
    EXPECT_EQ(f, -1.0f); // untouched on failure
    EXPECT_EQ(list.getItem(6).mType, 7);

    // Loading again replaces the list.
    SBlock other;
    other.header(1, 1).intItem("only", 3);
    load(list, other);
    EXPECT_EQ(list.getCount(), 1);
    EXPECT_EQ(list.getString("Name"), nullptr);
}

TEST(UserDataTest, ManyItemsLoadInBlockOrder) {
    // More items than the list first makes room for, with strings across each growth.
    SBlock block;
    block.header(1, 100);
    for (int i = 0; i < 100; ++i) {
        std::string name = "item" + std::to_string(i);
        if (i % 3 == 0) {
            block.stringItem(name.c_str(), "s" + std::to_string(i));
        } else {
            block.intItem(name.c_str(), i * 7);
        }
    }
    CUserDataList list;
    load(list, block);
    ASSERT_EQ(list.getCount(), 100);
    for (int i = 0; i < 100; ++i) {
        std::string name = "item" + std::to_string(i);
        EXPECT_EQ(list.getItem(i).mKey, computeStringHashIgnoreCase(name.c_str(), 0)) << i;
        if (i % 3 == 0) {
            EXPECT_STREQ(list.getString(name.c_str()), ("s" + std::to_string(i)).c_str()) << i;
        } else {
            EXPECT_EQ(list.getItem(i).mInt, i * 7) << i;
        }
    }
}

TEST(UserDataTest, ResizingResetsAndFreesItems) {
    SBlock block;
    block.header(1, 3).stringItem("a", "first").stringItem("b", "second").intItem("c", 5);
    CUserDataList list;
    load(list, block);
    list.n(1);
    EXPECT_EQ(list.getCount(), 1);
    EXPECT_STREQ(list.getString("a"), "first");
    list.n(4);
    EXPECT_EQ(list.getCount(), 4);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(list.getItem(i).mKey, 0u);
        EXPECT_EQ(list.getItem(i).mType, eUserDataInt);
        EXPECT_EQ(list.getItem(i).mInt, 0);
    }
    EXPECT_STREQ(list.getString("a"), "first");
    list.empty();
    EXPECT_EQ(list.getCount(), 0);
    list.n(0);
    EXPECT_EQ(list.getCount(), 0);
}

TEST(UserDataDeathTest, BadBlocksStop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SBlock v2;
    v2.header(2, 0);
    EXPECT_EXIT(
        {
            CUserDataList list;
            load(list, v2);
        },
        ::testing::ExitedWithCode(1), "CUserDataList - Bad file version");
    SBlock huge;
    huge.header(1, 0xffffffffu);
    EXPECT_EXIT(
        {
            CUserDataList list;
            load(list, huge);
        },
        ::testing::ExitedWithCode(1), "CUserDataList - Bad item count 4294967295");
    EXPECT_EXIT(
        {
            CUserDataList list;
            list.n(-1);
        },
        ::testing::ExitedWithCode(1), "CUserDataList::n - bad count -1");
}

// A block that holds fewer items than its count is read as far as it goes, whatever field is
// cut: the items read whole are kept, the cut one is dropped (nothing past the data is read as
// zeros), and the log says where the block ended; the load goes on.
TEST(UserDataTest, ABlockShorterThanItsCountKeepsTheItemsReadWhole) {
    struct SCase {
        const char* what;
        SBlock block;
        int kept;
        const char* message;
    };
    SBlock whole;
    whole.header(1, 2).stringItem("a", "abc").intItem("b", 5);
    SBlock cutKey = whole;
    cutKey.bytes.resize(cutKey.bytes.size() - 10); // inside the second key
    SBlock cutValue = whole;
    cutValue.bytes.resize(cutValue.bytes.size() - 2);
    SBlock cutString;
    cutString.header(1, 1).item("s", eUserDataString);
    cutString.bytes += "par"; // no NUL
    SBlock cutPadding;
    cutPadding.header(1, 1).item("s", eUserDataString);
    cutPadding.bytes += std::string("ab\0", 3); // one padding byte short
    SBlock millions;
    millions.header(1, 40000000u).stringItem("s", "x");
    SBlock noCount;
    noCount.word(1).word(0).bytes.resize(6);
    const SCase cases[] = {
        {"cut key", cutKey, 1, "CUserDataList - the block ends in item 2 of its 2\n"},
        {"cut value", cutValue, 1, "CUserDataList - the block ends in item 2 of its 2\n"},
        {"cut string", cutString, 0, "CUserDataList - the block ends in item 1 of its 1\n"},
        {"cut padding", cutPadding, 0, "CUserDataList - the block ends in item 1 of its 1\n"},
        {"count far beyond the data", millions, 1, "CUserDataList - the block ends in item 2 of its 40000000\n"},
        {"cut count", noCount, 0, "CUserDataList - the block ends before its item count\n"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CReportCapture report;
        CUserDataList list;
        load(list, c.block);
        EXPECT_EQ(list.getCount(), c.kept);
        EXPECT_NE(report.text().find(c.message), std::string::npos) << report.text();
        for (int i = 0; i < list.getCount(); ++i) {
            EXPECT_EQ(list.getItem(i).mType, int(eUserDataString)) << "only the whole string items";
        }
        float value = 0.0f;
        EXPECT_FALSE(list.getFloat("b", &value)) << "the cut item is not there";
    }
    // The whole block loads, and says nothing.
    CReportCapture report;
    CUserDataList list;
    load(list, whole);
    EXPECT_EQ(list.getCount(), 2);
    EXPECT_STREQ(list.getString("a"), "abc");
    EXPECT_EQ(report.text().find("CUserDataList"), std::string::npos);
}

} // namespace
