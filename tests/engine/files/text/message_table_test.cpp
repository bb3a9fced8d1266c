// The message table over a scratch disc: loading, escapes, sorting, lookups, every format
// error and limit, and the language and platform codes.
#include "engine/console/console_services.h"
#include "engine/files/text/message_table.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The loader is given backslashes and the disc is filled with forward slashes; both name the same
// file.
const char* const kPath = "world\\en-GB\\msglist.txt";
const std::string kHeader = "Message list\n0\nDouble byte\n1\nFont\n\"kanji.fnt\"\n";

class MessageTableTest : public ::testing::Test {
  protected:
    // The table is global, so it is dropped after each test or its strings would answer lookups in
    // the next one. The call also comes when no table was loaded or a test has already killed it.
    void TearDown() override { killMessage(); }
    void write(const std::string& text) {
        disc.add("world/en-GB/msglist.txt", text);
        disc.mount();
    }
    CTempDisc disc;
};

using MessageTableDeathTest = MessageTableTest;

TEST_F(MessageTableTest, MissingOrEmptyFileLeavesKeysStanding) {
    // Neither a missing nor an empty file stops the program: initMessage() returns false and a
    // lookup hands back its key, so untranslated text can still be shown.
    EXPECT_FALSE(initMessage(kPath));
    EXPECT_STREQ(messageLookup("File not found"), "File not found");
    write("");
    EXPECT_FALSE(initMessage(kPath));
    EXPECT_STREQ(messageLookup("File not found"), "File not found");
}

TEST_F(MessageTableTest, LoadsSortsAndLooksUpCaseSensitively) {
    // Line ends may be "\r\n", and the comma between key and text may be left out. Escapes are
    // decoded in the key too, which is why the lookup further down passes a real tab and line
    // break.
    write(kHeader + "\"Zebra\", \"Zebre\"\r\n"
                    "\"File not found\",\"Fichier introuvable\"\n"
                    "\"Apple\"  \"Pomme\"\n" // no comma: whitespace alone separates
                    "\"Tab\\tand\\nline \\\"q\\\" \\\\ \\'\", \"x\"\n");
    CReportCapture report;
    ASSERT_TRUE(initMessage(kPath));
    EXPECT_NE(report.text().find("Loading localized string table world\\en-GB\\msglist.txt...\n"), std::string::npos);
    EXPECT_NE(report.text().find("    Loaded 4 strings from world\\en-GB\\msglist.txt OK.\n"), std::string::npos);
    EXPECT_STREQ(messageLookup("File not found"), "Fichier introuvable");
    EXPECT_STREQ(messageLookup("Apple"), "Pomme");
    EXPECT_STREQ(messageLookup("Zebra"), "Zebre");
    EXPECT_STREQ(messageLookup("Tab\tand\nline \"q\" \\ '"), "x");
    // Unlike dialog tags, message keys are compared with case; a key that differs in case comes
    // back unchanged.
    EXPECT_STREQ(messageLookup("file not found"), "file not found");
    EXPECT_STREQ(messageLookup("Missing"), "Missing");
    EXPECT_EQ(getMessageDoubleByteFlag(), 1);
    EXPECT_STREQ(getMessageDoubleByteFont(), "kanji.fnt");

    killMessage();
    EXPECT_STREQ(messageLookup("Apple"), "Apple");
    // The header values go with the strings: the flag was 1 and falls back to 0.
    EXPECT_EQ(getMessageDoubleByteFlag(), 0);
}

TEST_F(MessageTableTest, HeaderWithoutEntriesLoadsAnEmptyTable) {
    write(kHeader);
    EXPECT_TRUE(initMessage(kPath));
    EXPECT_STREQ(messageLookup("Apple"), "Apple");
    // Blank lines after the header are skipped, not taken for broken messages. This second load
    // runs without a killMessage() before it.
    write(kHeader + "\n  \n");
    EXPECT_TRUE(initMessage(kPath));
}

TEST_F(MessageTableTest, LimitsAreInclusive) {
    std::string text = kHeader;
    // One less than kMaxMessages short entries leaves room for the longest pair below, filling the
    // table exactly. With 1024 messages the last short key is "k1022", the one looked up.
    for (int i = 0; i < kMaxMessages - 1; i++) {
        text += "\"k" + std::to_string(i) + "\", \"t" + std::to_string(i) + "\"\n";
    }
    // One character below kMaxMessageLength is the longest string accepted, for the key and the
    // text alike. A string of the full length stops the program, as the error cases show.
    std::string longest(kMaxMessageLength - 1, 'a');
    text += "\"" + longest + "\", \"" + longest + "\"\n";
    write(text);
    ASSERT_TRUE(initMessage(kPath));
    EXPECT_STREQ(messageLookup("k0"), "t0");
    EXPECT_STREQ(messageLookup("k1022"), "t1022");
    EXPECT_EQ(std::string(messageLookup(longest.c_str())), longest);
}

TEST_F(MessageTableDeathTest, FormatErrorsAndLimitsStopTheProgram) {
    std::string many = kHeader;
    // The "<=" is meant: it writes kMaxMessages + 1 entries, the smallest number that is too many.
    for (int i = 0; i <= kMaxMessages; i++) {
        many += "\"k" + std::to_string(i) + "\", \"t\"\n";
    }
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {"x\n1\nx\n0\nx\n\"f\"\n\"a\", \"b\"\n", "Unknown message file version"},
        {many, "Too many messages in world.en-GB.msglist.txt"},
        {kHeader + "\"" + std::string(kMaxMessageLength, 'a') + "\", \"b\"\n", "Message too long on line 7"},
        {kHeader + "\"a\", \"b\"\n\"c\" , \"d\"\n", "Error reading message file on line 8"},
        {kHeader + "\"a\", \"b\\x\"\n", "Unknown character escape sequence .x in message file on line 7"},
        {kHeader + "\"a\", \"unterminated\n", "Error reading message file on line 7"},
        {kHeader + "\"a\", \"b", "Error reading message file on line 7"},
        {kHeader + "a, \"b\"\n", "Error reading message file on line 7"},
    };
    // The disc's worker thread is running: re-run the test in a fresh process for each stop.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case& c : cases) {
        // The threadsafe style runs the test again in the child up to the statement under test, so
        // the file must be written inside the loop for the child to find it.
        write(c.text);
        EXPECT_EXIT(initMessage(kPath), ::testing::ExitedWithCode(1), c.message) << c.message;
    }
}

TEST(LanguageTest, CodesAndNames) {
    struct {
        int language;
        const char* code;
    } languages[] = {{0, "??"},     {1, "en-US"},  {2, "??"},     {3, "??"},  {4, "it"},  {14, "ch"}, {15, "en-US"},
                     {16, "en-GB"}, {17, "fr-FR"}, {20, "es-ES"}, {21, "??"}, {25, "??"}, {-1, "??"}};
    for (auto& l : languages) {
        EXPECT_STREQ(getLanguageCode(ELanguage(l.language)), l.code) << l.language;
    }
    EXPECT_STREQ(getPlatformCode(ePlatformWii), "WII");
    EXPECT_STREQ(getPlatformName(ePlatformWii), "Nintendo Wii");
    EXPECT_STREQ(getPlatformCode(ePlatformWindows), "W32");
    EXPECT_STREQ(getPlatformName(ePlatformEditor), "Vantorel Engine Editor");
    // This holds as long as no earlier test in the same process has switched the language.
    EXPECT_EQ(int(getCurrentLanguage()), getInitialLanguage());
}

TEST(LanguageDeathTest, UnknownPlatformStops) {
    EXPECT_EXIT(getPlatformCode(EPlatform(0)), ::testing::ExitedWithCode(1), "Unknown platform");
    EXPECT_EXIT(getPlatformName(EPlatform(11)), ::testing::ExitedWithCode(1), "Unknown platform");
}

} // namespace
