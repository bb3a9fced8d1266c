// Dialog databases over a scratch disc: records, comments, the byte-order mark, escapes and
// continuations, includes with their cycle and depth limits, the language fallback, every
// format error; the text depot and its tags.
#include "engine/files/text/dialog_database.h"
#include "engine/files/text/language.h"
#include "engine/files/text/text_depot.h"
#include "engine/media/sound/sound_cache.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/script/kelvo.h"
#include "tests/support/report_capture.h"
#include "tests/support/sound_cue_fixture.h"
#include "tests/support/temp_disc.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <string>

namespace {

// Each test gets its own scratch disc and database. file() puts a text on the disc, load() parses
// it into db and text() looks a tag up, so a test reads as file, load, then checks. Loading again
// into the same db replaces what it held.
class DialogDatabaseTest : public ::testing::Test {
  protected:
    // A null language means the current one. The disc is mounted again after each add, which lets
    // a test rewrite a file under the same name and load it anew, as FormatErrors does with "bad".
    void file(const std::string& base, const std::string& text, const char* language = nullptr) {
        disc.add(std::string("world/") + (language ? language : getLanguageCode(getCurrentLanguage())) + "/" + base +
                     ".txt",
                 text);
        disc.mount();
    }
    // Loads "scripts\<base>.kelvo"; the error text, or "" on success.
    std::string load(const char* base) {
        // The path handed to load() has a directory and a script extension, while the disc holds
        // <base>.txt under the language's directory: the database is found by the base name alone.
        // Errors in the main file still quote the full path as passed.
        String err;
        std::string path = std::string("scripts\\") + base + ".kelvo";
        return db.load(path.c_str(), err) ? "" : std::string(static_cast<const char*>(err));
    }
    std::string text(const char* tag) {
        const CDialogDatabaseEntry* e = db.find(tag);
        return e ? std::string(static_cast<const char*>(e->text)) : "<none>";
    }
    CTempDisc disc;
    CDialogDatabase db;
};

TEST_F(DialogDatabaseTest, RecordsCommentsAndEscapes) {
    // The part of a tag after its last dot is cut: "hello.wav" is stored as "hello" and "dots.a.b"
    // as "dots.a". The byte-order mark must not become part of the first tag, or the lookup of
    // "hello" would miss.
    file("level1", "\xEF\xBB\xBFhello.wav, Hi there\r\n"
                   "// a comment line\n"
                   "\n"
                   "   zed , last one // with a comment\n"
                   "quote,  Say \\\"x\\\"\\tand\\nmore\\\\\n"
                   "cont, first \\\n"
                   "  second \\\\\\\n"
                   "third // kept here\n"
                   "two,  ends in one \\\\\n"
                   "dots.a.b, dotted\n");
    CReportCapture report;
    ASSERT_EQ(load("level1"), "");
    EXPECT_NE(report.text().find("Loading localized database file 'level1'\n"), std::string::npos);
    ASSERT_EQ(db.getCount(), 6);
    EXPECT_STREQ(db.find("HELLO")->tag, "hello");
    EXPECT_EQ(text("hello"), "Hi there");
    EXPECT_EQ(text("zed"), "last one");
    EXPECT_EQ(text("quote"), "Say \"x\"\tand\nmore\\");
    // The second line ends in three backslashes: the first two make one literal backslash and the
    // third continues the record. The indent of the continued line is dropped, the space before
    // the continuing backslash stays, and "//" is plain text on a line reached by continuation.
    EXPECT_EQ(text("cont"), "first second \\third // kept here");
    // An even number of backslashes at the end is an escaped one, not a continuation, so the
    // "dots" record below stays a record of its own.
    EXPECT_EQ(text("two"), "ends in one \\");
    EXPECT_EQ(text("dots.a"), "dotted");
    EXPECT_EQ(text("missing"), "<none>");
    // Entries are kept in case-insensitive order whatever their order in the file; the strict
    // comparison also shows that no two of these tags are equal.
    for (int i = 1; i < db.getCount(); i++) {
        EXPECT_LT(__builtin_strcasecmp(db.getEntry(i - 1).tag, db.getEntry(i).tag), 0);
    }
    CDialogDatabaseEntry entry;
    // An entry without text is estimated at 0. The 25 characters below give 2.0 and the 5 in the
    // natives test give 1.2, which both fit 1 + 0.04 per character: 1 + 25 * 0.04 = 2.0.
    EXPECT_EQ(entry.estimateDurationBasedOnText(), 0.0f);
    entry.text = "1234567890123456789012345";
    EXPECT_EQ(entry.estimateDurationBasedOnText(), 2.0f);
}

TEST_F(DialogDatabaseTest, LanguageFallbackAndMissingFiles) {
    // The file exists under en-US alone, so this shows the fallback as long as the current
    // language is another one.
    file("shared", "a, English only\n", "en-US");
    ASSERT_EQ(load("shared"), "");
    EXPECT_EQ(text("a"), "English only");
    CReportCapture report;
    // A script without a dialog file is no error: load() succeeds and prints a note. The entry "a"
    // of the load before is gone, so a failed search doesn't leave old texts behind.
    EXPECT_EQ(load("nowhere"), "");
    EXPECT_EQ(db.getCount(), 0);
    EXPECT_NE(report.text().find(" F.Y.I. no dialog database loaded for 'scripts\\nowhere.kelvo'"), std::string::npos);
}

TEST_F(DialogDatabaseTest, IncludesReadInPlaceAndRefuseCyclesAndDepth) {
    // An include is resolved by base name, like the main file: "common.txt" loses its extension
    // and "data\deeper" its directory. The record after the include is still read, which makes
    // four entries: a, b, c and z.
    file("main", "a, from main\n#include \"common.txt\"\nz, after\n");
    file("common", "b, from common\n  #include   \"data\\deeper\"  // comment\n");
    file("deeper", "c, deepest\n");
    ASSERT_EQ(load("main"), "");
    EXPECT_EQ(db.getCount(), 4);
    EXPECT_EQ(text("c"), "deepest");

    // The cycle check ignores case, as "SELF" matches the open "self". The message names the file
    // that holds the offending include and quotes the include as it was spelled.
    file("self", "a, x\n#include \"other\"\n");
    file("other", "#include \"SELF\"\n");
    EXPECT_EQ(load("self"),
              "Error parsing dialog database other. The include of 'SELF' on line 1 includes a file that is "
              "already being read");

    // chain0 to chain8 are nine files open at once, and the include of a tenth is refused. The
    // limit is met long before chain11, whose own include names a file that doesn't exist.
    for (int i = 0; i < 12; i++) {
        file("chain" + std::to_string(i), "#include \"chain" + std::to_string(i + 1) + "\"\n");
    }
    EXPECT_EQ(load("chain0"), "Error parsing dialog database chain8. The include of 'chain9' on line 1 nests too deep");

    // The load reports success although the include is absent, and the record "a" read before it
    // is dropped too.
    file("gap", "a, x\n#include \"absent\"\n");
    EXPECT_EQ(load("gap"), "");
    EXPECT_EQ(db.getCount(), 0); // a missing include leaves the database empty
}

TEST_F(DialogDatabaseTest, FormatErrors) {
    struct {
        const char* text;
        std::string err;
    } cases[] = {
        {"a, ok\nno comma here\n", "Error parsing dialog database scripts\\bad.kelvo record 1 on line 2"},
        {", no tag\n", "Error parsing dialog database scripts\\bad.kelvo record 0 on line 1"},
        {"#include common\n", "Error parsing dialog database scripts\\bad.kelvo record 0 on line 1"},
        {"#include \"unclosed\n", "Error parsing dialog database scripts\\bad.kelvo record 0 on line 1"},
        {"a, x \\\n", "Error parsing dialog database scripts\\bad.kelvo. Line 1 ends in line-continuation escape "
                      "character, but nothing follows"},
        {"a, x \\\n\nb, y\n", "Error parsing dialog database scripts\\bad.kelvo. Line 1 ends in line-continuation "
                              "escape character, but nothing follows"},
        {"a, x \\\n  // no\n", "Error parsing dialog database scripts\\bad.kelvo. Illegal comment on line 2, previous "
                               "line uses line-continuation escape character"},
    };
    for (auto& c : cases) {
        file("bad", c.text);
        EXPECT_EQ(load("bad"), c.err) << c.text;
        // The first case has parsed "a" before it fails, so an error must also throw away the
        // records already read.
        EXPECT_EQ(db.getCount(), 0);
    }
    // The longest tag has 255 characters; one more is a format error, not a cut tag.
    file("bad", std::string(256, 't') + ", too long a tag\n");
    EXPECT_EQ(load("bad"), "Error parsing dialog database scripts\\bad.kelvo record 0 on line 1");
    file("bad", std::string(255, 't') + ", longest tag\n");
    EXPECT_EQ(load("bad"), "");
    file("bad", "#include \"" + std::string(130, 'n') + "\"\n");
    EXPECT_EQ(load("bad"), "Error parsing dialog database scripts\\bad.kelvo record 0 on line 1");
}

TEST(TextDepotTest, TranslatesThroughItsDatabases) {
    // An initialised depot without databases still answers: the lookup returns the tag in a
    // visible marker.
    CTextDepot::init();
    EXPECT_STREQ(theTextDepot.translate("greeting"), "[[Unknown tag 'greeting']]");
    CTextDepotTag tag;
    FastString name;
    name = "greeting";
    tag.importTextForTag(name);
    EXPECT_STREQ(tag.getTag(), "greeting");
    EXPECT_STREQ(tag.getText(), "[[Unknown tag 'greeting']]");
    name = "";
    // An empty tag gives an empty text and not the unknown-tag marker.
    tag.importTextForTag(name);
    EXPECT_STREQ(tag.getText(), "");

    CTempDisc disc;
    disc.add(std::string("world/") + getLanguageCode(getCurrentLanguage()) + "/depot.txt", "greeting, Hello!\n");
    disc.mount();
    CDialogDatabase* db = new CDialogDatabase;
    String err;
    // A bare name works as well as a script path with directory and extension.
    ASSERT_TRUE(db->load("depot", err));
    // The test doesn't delete db from here on. After kill() its texts can no longer be reached,
    // though translate() may still be called.
    theTextDepot.addDatabase(db);
    EXPECT_STREQ(theTextDepot.translate("GREETING"), "Hello!");
    EXPECT_STREQ(theTextDepot.translate("other"), "[[Unknown tag 'other']]");
    CTextDepot::kill();
    EXPECT_STREQ(theTextDepot.translate("greeting"), "[[Unknown tag 'greeting']]");
}

TEST(DialogEntryNativesTest, TableAnswersAndRefusesNull) {
    ASSERT_EQ(kDialogDatabaseEntryNativeCount, 2);
    // The rows must stand in the order of the native table, since both are walked with one index.
    // Another test calls getDuration as entry 0 and depends on that order too.
    const struct {
        const char* prototype;
        float expected; // for an entry with a text and no voice sound
        const char* nullMessage;
    } rows[] = {
        {"float getDuration()", 0.0f, "CDialogDatabaseEntry::getDuration - called on NULL object"},
        {"float estimateDurationBasedOnText()", 1.2f,
         "CDialogDatabaseEntry::estimateDurationBasedOnText - called on NULL object"},
    };
    CDialogDatabaseEntry entry;
    entry.text = "12345";
    for (int i = 0; i < 2; ++i) {
        EXPECT_STREQ(kDialogDatabaseEntryNatives[i].prototype, rows[i].prototype);
        // Starting at -1 tells a duration of 0 that was written from a result that was never
        // touched.
        float result = -1.0f;
        String exception;
        EXPECT_TRUE(kDialogDatabaseEntryNatives[i].function(&entry, &result, exception));
        EXPECT_FLOAT_EQ(result, rows[i].expected);
        EXPECT_FALSE(kDialogDatabaseEntryNatives[i].function(nullptr, &result, exception));
        EXPECT_STREQ(exception, rows[i].nullMessage);
    }
}

// An entry holds the voice cue of its tag from the load on: its duration is the cue's length,
// and the cue's reference goes with the entry.
TEST_F(DialogDatabaseTest, AnEntrysDurationIsItsVoiceCuesLength) {
    // The cues must exist before the load, because an entry looks up its cue by tag at that time
    // and not when its duration is asked for.
    CSoundCueSetup cues({"line_01"});
    file("intro", "line_01, Hello there\nsilent, No voice\n");
    ASSERT_EQ(load("intro"), "");
    HSound cue;
    ASSERT_TRUE(cue.find("line_01"));
    EXPECT_EQ(cue.dereference()->mReferenceCount, 2); // the entry's and this one
    float duration = 0.0f;
    String exception;
    ASSERT_TRUE(kDialogDatabaseEntryNatives[0].function(db.find("line_01"), &duration, exception));
    EXPECT_FLOAT_EQ(duration, 1400.0f / 32000.0f);
    // An entry without a cue has duration 0; the length estimated from its text isn't used in its
    // place.
    ASSERT_TRUE(kDialogDatabaseEntryNatives[0].function(db.find("silent"), &duration, exception));
    EXPECT_EQ(duration, 0.0f);
    // The count drops from 2 to 1: the entry gives its reference back, while the handle in this
    // test keeps the cue alive for the check below.
    db.freeMemory();
    EXPECT_EQ(cue.dereference()->mReferenceCount, 1);
}

} // namespace

namespace {

TEST(DialogEntryNativesTest, InitClassExportsTheClassItsMembersAndNative) {
    // The export table belongs to the virtual machine, so it is set up before initClass() fills it
    // and torn down at the end.
    KelvoVirtualMachine::init();
    CDialogDatabaseEntry::initClass();
    const KelvoExport* size = KelvoVirtualMachine::findExport("sizeof(CDialogDatabaseEntry)");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->value, int(sizeof(CDialogDatabaseEntry)));
    const KelvoExport* text = KelvoVirtualMachine::findExport("string CDialogDatabaseEntry::text");
    ASSERT_NE(text, nullptr);
    // A member is exported as its byte offset, so the export has to follow any change to the
    // layout of the class.
    EXPECT_EQ(text->value, int(offsetof(CDialogDatabaseEntry, text)));
    KelvoVirtualMachine::kill();
}

} // namespace
