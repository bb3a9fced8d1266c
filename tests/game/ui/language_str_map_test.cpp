// The language string maps from written ".lsm" files: loading and validating languages (one
// file or numbered sets), the lookups by id and by name, the font of an id, the UI language of
// each console language, and files whose offsets, texts, names or chunks lie.
#include "engine/files/text/language.h"
#include "engine/files/text/message_table.h"
#include "engine/render/font.h"
#include "game/ui/language_str_map.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/ui_file_writer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// A string's position in this list is its id when the file starts at 0, so "STR_LAST" is id 4. The
// carriage return in "STR_LINES" and the empty text are there for checks below. Tests that pair
// another language with this list must supply five strings in total, because load compares the two
// counts.
const std::vector<STestString> kEnglish = {
    {"STR_OK", "OK"}, {"STR_BACK", "Back"}, {"STR_LINES", "one\r\ntwo"}, {"STR_EMPTY", ""}, {"STR_LAST", "Last"},
};

// Each test starts with an empty map and its own disc and log. Members are destroyed in reverse
// order, so the map goes before the report, the disc and the file system state.
class LanguageStrMapTest : public ::testing::Test {
  protected:
    void SetUp() override { mMap = std::make_unique<LanguageStrMap>(); }
    // The message table is reached through free functions and does not belong to the map, so it
    // has to be emptied here or a table from one test would still translate texts in the next.
    void TearDown() override { killMessage(); }

    // Mounts after every file because tests add or replace files between two loads; adding the
    // same path again is how a case swaps a language's file for a damaged one.
    void add(const std::string& path, const std::string& bytes) {
        mDisc.add(path, bytes);
        mDisc.mount();
    }
    // Writes the file but does not load it: a test still has to call init, which also sets the
    // count other languages are held to.
    void addEnglish(const std::vector<STestString>& strings = kEnglish) {
        STestStringMap map;
        map.strings = strings;
        add(lsmDiscPath(gLangFileNames[eLangEnglishUS]), makeLsmFile(map));
    }
    // A language's file (number 0: the one file) with the strings from `first` on.
    void addMap(EVelbinLanguage language, int number, const std::vector<STestString>& strings, int first) {
        STestStringMap map;
        map.strings = strings;
        // The id of the first string; the rest follow on. Two strings with `first` 2 get the ids 2
        // and 3.
        map.firstIndex = first;
        add(lsmDiscPath(gLangFileNames[language], number), makeLsmFile(map));
    }
    // Searches everything logged since the last clear, so a test that checks one load's messages
    // clears the report just before it.
    bool contains(const std::string& text) const { return mReport.text().find(text) != std::string::npos; }

    CFileSystemReset mFileSystem;
    CTempDisc mDisc;
    CReportCapture mReport;
    std::unique_ptr<LanguageStrMap> mMap;
};

TEST_F(LanguageStrMapTest, EnglishLoadsItsTextsNamesAndCount) {
    addEnglish();
    // Set to something other than English first, so that the check after init shows init itself
    // changed it.
    mMap->mCurrentLanguage = eLangGerman;
    ASSERT_TRUE(mMap->init()) << mReport.text();
    EXPECT_EQ(mMap->mCurrentLanguage, eLangEnglishUS) << "init makes English current";
    EXPECT_EQ(mMap->mEnglishStringCount, 5);
    EXPECT_EQ(mMap->getCharMapCount(eLangEnglishUS), 1);
    EXPECT_STREQ(mMap->getStr(0), "OK");
    EXPECT_STREQ(mMap->getStr(4), "Last");
    EXPECT_STREQ(mMap->getStr(2), "one\ntwo") << "carriage returns dropped";
    EXPECT_STREQ(mMap->getStr(3), "");
    // 5 is the first id past the last string, and the large negative value would wrap if a lookup
    // did arithmetic on an id before checking its range.
    for (int id : {5, 1000, -1, -2147483647}) {
        EXPECT_STREQ(mMap->getStr(id), "") << id;
        EXPECT_EQ(mMap->getFont(id), nullptr) << id;
    }
    EXPECT_EQ(mMap->searchForStrId("STR_BACK"), 1);
    EXPECT_EQ(mMap->searchForStrId("STR_LAST"), 4);
    EXPECT_EQ(mMap->searchForStrId("str_back"), -1) << "case-sensitive";
    EXPECT_EQ(mMap->searchForStrId("STR_NONE"), -1);
    EXPECT_EQ(mMap->searchForStrId(""), -1);
    // A null name counts as a name not found, the same as an empty one.
    EXPECT_EQ(mMap->searchForStrId(nullptr), -1);

    // Unloading also resets the English count, so ids and names that resolved above now give the
    // empty text and -1.
    EXPECT_TRUE(mMap->kill());
    EXPECT_EQ(mMap->getCharMapCount(eLangEnglishUS), 0);
    EXPECT_EQ(mMap->mEnglishStringCount, 0);
    EXPECT_STREQ(mMap->getStr(0), "") << "nothing while English is not loaded";
    EXPECT_EQ(mMap->searchForStrId("STR_OK"), -1);
}

TEST_F(LanguageStrMapTest, TheDrawnTextIsTheEnglishTextThroughTheMessageTable) {
    addEnglish();
    // The table is keyed by the English text, not by id: the pair "Back", "Zurueck" is what turns
    // id 1 into German below.
    add("world/de/msglist.txt", "Message list\n0\nDouble byte\n0\nFont\n\"none\"\n\"Back\", \"Zurueck\"\n");
    ASSERT_TRUE(mMap->init());
    // The empty entries bring the file up to five strings, without which load would refuse it.
    // "Gut" never reaches the screen: id 0 is drawn as "OK", since the drawn text comes from
    // English and the message table.
    addMap(eLangGerman, 0, {{"STR_OK", "Gut"}, {"STR_BACK", "Zurueck"}, {"", ""}, {"", ""}, {"", ""}}, 0);
    ASSERT_TRUE(mMap->load(eLangGerman)) << mReport.text();
    mMap->mCurrentLanguage = eLangGerman;
    EXPECT_STREQ(mMap->translateSIDToLocalizedKAVString(0), "OK") << "no translation: the English text";
    ASSERT_TRUE(initMessage("world\\de\\msglist.txt"));
    EXPECT_STREQ(mMap->translateSIDToLocalizedKAVString(1), "Zurueck");
    // The loaded table has no entry for this text, so the English one is returned, as it was for
    // id 0 before any table was loaded.
    EXPECT_STREQ(mMap->translateSIDToLocalizedKAVString(2), "one\ntwo");
    EXPECT_EQ(mMap->mCurrentLanguage, eLangGerman) << "the language is put back";
    EXPECT_STREQ(mMap->getStr(1), "Back") << "getStr is always the English text";
}

TEST_F(LanguageStrMapTest, ALanguageMustHoldAsManyStringsAsEnglish) {
    addEnglish();
    ASSERT_TRUE(mMap->init());
    // The ids run from 0 without a gap, so the count, 4 against 5, is the one thing wrong with
    // this file.
    addMap(eLangFrenchFrance, 0, {{"A", "a"}, {"B", "b"}, {"C", "c"}, {"D", "d"}}, 0);
    mReport.clear();
    EXPECT_FALSE(mMap->load(eLangFrenchFrance));
    EXPECT_EQ(mReport.text(), "Total string count not equal to english version.\n   stringCount = 4\n"
                              "   englishStringCount = 5 \nValidating FrenchFrance(fr-fr).lsm failed!\n");
}

TEST_F(LanguageStrMapTest, MissingFilesAndChunksFailTheLanguageWithTheirMessages) {
    // Nothing is on the disc yet. The same map is used again below, so a failed init must leave it
    // able to try once more.
    EXPECT_FALSE(mMap->init());
    EXPECT_EQ(mReport.text(), "DVD: no file data\\EnglishUnitedStates(en-us).lsm on the disc\nFile does not exist\n"
                              "Failed loading localized string map file "
                              "EnglishUnitedStates(en-us).lsm\nLoading EnglishUnitedStates(en-us).lsm failed!\n");

    STestStringMap noNames;
    noNames.strings = kEnglish;
    // The file now exists but lacks its names chunk. The line ending in a full stop is logged for
    // a file that was found and could not be used; the one ending in an exclamation mark also
    // appears when the file is missing.
    noNames.writeNames = false;
    add(lsmDiscPath(gLangFileNames[eLangEnglishUS]), makeLsmFile(noNames));
    mReport.clear();
    EXPECT_FALSE(mMap->init());
    EXPECT_EQ(mReport.text(), "Loading EnglishUnitedStates(en-us).lsm failed.\n"
                              "Loading EnglishUnitedStates(en-us).lsm failed!\n");
    EXPECT_EQ(mMap->getCharMapCount(eLangEnglishUS), 0) << "the failed language keeps no char map";
    EXPECT_FALSE(mMap->isLoaded(eLangEnglishUS));
    EXPECT_EQ(mMap->getFont(0), nullptr);
}

TEST_F(LanguageStrMapTest, AnUnknownChunkIsLoggedAndSkipped) {
    STestStringMap map;
    map.strings = kEnglish;
    // The ids 1 to 4 are the texts, offsets, names and first index; 7 is none of them, and the
    // load still succeeds.
    map.extraChunks.push_back({7, 0, "anything"});
    add(lsmDiscPath(gLangFileNames[eLangEnglishUS]), makeLsmFile(map));
    EXPECT_TRUE(mMap->init());
    EXPECT_EQ(mReport.text(), "Unknown chunk with the ID of 7 found in EnglishUnitedStates(en-us).lsm\n");
    EXPECT_STREQ(mMap->getStr(4), "Last");
}

TEST_F(LanguageStrMapTest, NumberedFilesBecomeCharMapsThatMustTileTheIds) {
    addEnglish();
    ASSERT_TRUE(mMap->init());
    // Japanese 1 to 3 present, 4 to 8 absent.
    addMap(eLangJapanese, 1, {{"J0", "a"}, {"J1", "b"}}, 0);
    addMap(eLangJapanese, 2, {{"J2", "c"}, {"J3", ""}}, 2);
    // Each file starts where the one before ended: 0 + 2 = 2, then 2 + 2 = 4. The three hold 2 + 2
    // + 1 = 5 strings, equal to the English count, so both checks pass.
    addMap(eLangJapanese, 3, {{"J4", "e"}}, 4);
    ASSERT_TRUE(mMap->load(eLangJapanese)) << mReport.text();
    EXPECT_EQ(mMap->getCharMapCount(eLangJapanese), 3);
    mMap->mCurrentLanguage = eLangJapanese;
    // First index 4 plus position 0 within the third file.
    EXPECT_EQ(mMap->searchForStrId("J4"), 4);
    EXPECT_EQ(mMap->searchForStrId("STR_BACK"), 1) << "a name only English holds";

    // The second file starts one id late.
    addMap(eLangJapanese, 2, {{"J2", "c"}, {"J3", "d"}}, 3);
    mReport.clear();
    // The first file covers ids 0 and 1, so the second should start at 2. The first line of the
    // log names the char map out of step; the 8 in the last line is not its number, as there are
    // files 1 to 3 here.
    EXPECT_FALSE(mMap->load(eLangJapanese));
    EXPECT_EQ(mReport.text(), "Char map #2 starting index doesn't align with previous char map's last index.\n"
                              "   starting index was = 3 \n   should have been = 2\n"
                              "Validating Japanese(ja)8.lsm failed!\n");
}

// A language that fails its checks keeps nothing: the lookups trust a loaded language's char
// maps to tile the ids from 0, and a first index near the largest id would carry a name's id
// past it. English falls back to nothing; another language leaves English to draw.
TEST_F(LanguageStrMapTest, ALanguageThatFailsItsChecksIsEmptied) {
    const std::vector<STestString> two = {{"A", "aa"}, {"B", "bb"}};
    const struct {
        EVelbinLanguage language;
        int32_t first;
        int strings; // of the failed language's file
        const char* reason;
    } cases[] = {
        {eLangEnglishUS, 0x7FFFFFFF, 2, "Char map #1 starting index doesn't align"},
        {eLangGerman, 0x7FFFFFFF, 2, "Char map #1 starting index doesn't align"},
        {eLangGerman, 0, 1, "Total string count not equal to english version."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(gLangFileNames[c.language]);
        // Written and loaded afresh for each case, because the first case overwrites the English
        // file with one that fails.
        addEnglish(two);
        ASSERT_TRUE(mMap->init());
        addMap(c.language, 0, {{"A", "x"}, {"B", "y"}}, c.first);
        // Replaces the file just written, leaving one string against the two of English, so that
        // the first index is right and the count is wrong.
        if (c.strings == 1) {
            addMap(c.language, 0, {{"A", "x"}}, c.first);
        }
        mReport.clear();
        EXPECT_FALSE(mMap->load(c.language));
        EXPECT_TRUE(contains(c.reason)) << mReport.text();
        EXPECT_EQ(mMap->getCharMapCount(c.language), 0);
        mMap->mCurrentLanguage = c.language;
        const bool english = c.language == eLangEnglishUS;
        // With German emptied, the name "B" is still found in English at id 1. When English itself
        // fails there is nothing behind it, and the search gives -1.
        EXPECT_EQ(mMap->searchForStrId("B"), english ? -1 : 1);
        EXPECT_STREQ(mMap->getStr(1), english ? "" : "bb");
        // A failed German load leaves the English count alone, so the next language is still
        // measured against 2.
        EXPECT_EQ(mMap->mEnglishStringCount, english ? 0 : 2);
    }
}

TEST_F(LanguageStrMapTest, AnEmptyTextOfTheLanguageIsDrawnInTheEnglishFont) {
    addEnglish();
    ASSERT_TRUE(mMap->init());
    addMap(eLangJapanese, 1, {{"J0", "a"}, {"J1", ""}}, 0);
    addMap(eLangJapanese, 2, {{"J2", "c"}, {"J3", "d"}, {"J4", "e"}}, 2);
    ASSERT_TRUE(mMap->load(eLangJapanese));
    // These fonts are never loaded: the test compares their addresses to see which one getFont
    // picks.
    CBitFont roman, kanji1, kanji2;
    mMap->setCharMapFont(eLangEnglishUS, 0, &roman);
    // Char maps are numbered from 0 and files from 1, so index 0 is the file numbered 1 with ids 0
    // and 1, and index 1 holds ids 2 to 4.
    mMap->setCharMapFont(eLangJapanese, 0, &kanji1);
    mMap->setCharMapFont(eLangJapanese, 1, &kanji2);
    mMap->setCharMapFont(eLangJapanese, 8, &kanji2); // outside the eight: ignored
    // 14 is no language (its name is "Unknown" in the next test). The checks below show that
    // neither of these two calls changed a font already set.
    mMap->setCharMapFont(EVelbinLanguage(14), 0, &kanji2);
    mMap->mCurrentLanguage = eLangJapanese;
    EXPECT_EQ(mMap->getFont(0), &kanji1);
    EXPECT_EQ(mMap->getFont(1), &roman) << "an empty Japanese text: the English char map's font";
    EXPECT_EQ(mMap->getFont(3), &kanji2);
    EXPECT_EQ(mMap->getFont(-1), nullptr);
    mMap->mCurrentLanguage = eLangEnglishUS;
    EXPECT_EQ(mMap->getFont(3), &roman);
    // Russian has no font: its char maps draw with none.
    addMap(eLangRussian, 1, kEnglish, 0);
    ASSERT_TRUE(mMap->load(eLangRussian));
    mMap->mCurrentLanguage = eLangRussian;
    // Id 0 has a Russian text, so there is no fallback to the English font: that is for an empty
    // text or an id outside the language's char maps.
    EXPECT_EQ(mMap->getFont(0), nullptr);
}

TEST_F(LanguageStrMapTest, EachConsoleLanguageSelectsItsUILanguage) {
    struct Case {
        const char* code;
        EVelbinLanguage language;
    } cases[] = {
        {"ch", eLangChineseTraditional},
        {"en-US", eLangEnglishUS},
        {"en-GB", eLangEnglishGB},
        {"fr-CA", eLangFrenchCanada},
        {"fr-FR", eLangFrenchFrance},
        {"de", eLangGerman},
        {"it", eLangItalian},
        {"ja", eLangJapanese},
        {"ko", eLangKorean},
        {"pl", eLangPolish},
        {"pt", eLangPortuguese},
        {"ru", eLangRussian},
        {"es-ES", eLangSpanishSpain},
        {"es-MX", eLangSpanishMexico},
        {"nl", eLangEnglishUS},
        {"cs", eLangEnglishUS},
        {"hu", eLangEnglishUS},
        {"??", eLangEnglishUS},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LanguageStrMap::languageForCode(c.code), c.language) << c.code;
    }
    mMap->mCurrentLanguage = eLangKorean;
    mMap->setLanguageFromOS();
    // The expected value is worked out from the console's current language, so the test holds
    // whatever that is set to.
    EXPECT_EQ(mMap->mCurrentLanguage, LanguageStrMap::languageForCode(getLanguageCode(getCurrentLanguage())));
    EXPECT_EQ(mMap->getCharMapCount(mMap->mCurrentLanguage), 0) << "it loads nothing";

    EXPECT_STREQ(GetVelbinLanguageNameStr(eLangJapanese), "Japanese(ja)");
    EXPECT_STREQ(GetVelbinLanguageNameStr(eLangSpanishMexico), "SpanishMexico(es-mx)");
    EXPECT_STREQ(GetVelbinLanguageNameStr(EVelbinLanguage(14)), "Unknown");
    EXPECT_STREQ(GetVelbinLanguageNameStr(EVelbinLanguage(-1)), "Unknown");
}

// Files whose blocks disagree: each fails its file (logged), leaves the language unloaded, and
// nothing is read outside a block.
TEST_F(LanguageStrMapTest, OffsetsTextsNamesAndChunksThatLieFailTheFile) {
    const std::vector<STestString> two = {{"A", "aa"}, {"B", "bb"}};
    // Each offset takes four bytes, high byte first, so index 7 is the low byte of the second one.
    // The texts are "aa" and "bb" with their zero bytes, six bytes in all, and the valid offsets
    // are 0 and 3.
    std::string offsets = lsmOffsetsChunk(two);
    std::string farOffset = offsets;
    farOffset[7] = char(200); // the second offset points past the texts
    std::string endOffset = offsets;
    endOffset[7] = 6; // the texts are 6 bytes: one past the last
    std::string unterminated = lsmTextsChunk(two);
    // Overwrites the zero that ends "bb"; reading that text would otherwise run on past the end of
    // the block.
    unterminated.back() = 'x';
    struct Case {
        const char* what;
        // Ids 1 to 4 are texts, offsets, names and first index. A fourth value in an entry
        // overrides the length the chunk states. The short names chunk is built with an explicit
        // length, because its text contains a zero byte; its "B" has no terminator and does not
        // count as a name.
        std::vector<STestChunk> chunks;
        const char* reason;
    } cases[] = {
        {"offset past the texts",
         {{1, 0, lsmTextsChunk(two)}, {2, 0, farOffset}, {3, 0, lsmNamesChunk(two)}},
         "String 1 of EnglishUnitedStates(en-us).lsm starts at 200, outside its 6 bytes of text\n"},
        {"offset at the end of the texts",
         {{1, 0, lsmTextsChunk(two)}, {2, 0, endOffset}, {3, 0, lsmNamesChunk(two)}},
         "outside its 6 bytes of text"},
        {"texts not terminated",
         {{1, 0, unterminated}, {2, 0, offsets}, {3, 0, lsmNamesChunk(two)}},
         "The texts of EnglishUnitedStates(en-us).lsm are not terminated\n"},
        {"empty texts", {{1, 0, ""}, {2, 0, offsets}, {3, 0, lsmNamesChunk(two)}}, "are not terminated"},
        {"one name short",
         {{1, 0, lsmTextsChunk(two)}, {2, 0, offsets}, {3, 0, std::string("A\0B", 3)}},
         "EnglishUnitedStates(en-us).lsm holds 1 names, not the 2 strings it states\n"},
        {"first index cut short",
         {{1, 0, lsmTextsChunk(two)}, {2, 0, offsets}, {3, 0, lsmNamesChunk(two)}, {4, 0, "ab"}},
         "The first index of EnglishUnitedStates(en-us).lsm is 2 bytes long, not 4\n"},
        {"chunk past the file",
         {{1, 0, lsmTextsChunk(two)}, {2, 0, offsets}, {3, 0, lsmNamesChunk(two), 1000}},
         "The file is corrupt\n"},
    };
    for (const Case& c : cases) {
        std::string bytes = makeChunkFile(c.chunks);
        add(lsmDiscPath(gLangFileNames[eLangEnglishUS]), bytes);
        mReport.clear();
        EXPECT_FALSE(mMap->init()) << c.what;
        EXPECT_TRUE(contains(c.reason)) << c.what << ": " << mReport.text();
        EXPECT_TRUE(contains("Loading EnglishUnitedStates(en-us).lsm failed.\n")) << c.what;
        EXPECT_FALSE(mMap->isLoaded(eLangEnglishUS)) << c.what;
        EXPECT_STREQ(mMap->getStr(0), "") << c.what;
        // In the cases where a later chunk is at fault the names had already been read without
        // error, so this shows they are dropped again.
        EXPECT_EQ(mMap->searchForStrId("A"), -1) << c.what << ": no names kept of a failed file";
    }
}

TEST_F(LanguageStrMapTest, RepeatedChunksReplaceAndCharMapsReachOnlyTheirOwnIds) {
    // A second texts chunk replaces the first.
    std::vector<STestString> two = {{"A", "aa"}, {"B", "bb"}};
    // The first texts chunk has no terminator and would fail the file by itself; the load succeeds
    // because the second one takes its place.
    add(lsmDiscPath(gLangFileNames[eLangEnglishUS]),
        makeChunkFile(
            {{1, 0, "zz"}, {1, 0, lsmTextsChunk(two)}, {2, 0, lsmOffsetsChunk(two)}, {3, 0, lsmNamesChunk(two)}}));
    ASSERT_TRUE(mMap->init()) << mReport.text();
    EXPECT_STREQ(mMap->getStr(1), "bb");
    // An unvalidated language whose char maps leave gaps (its files read one by one, as load
    // reads them before it validates): an id in a gap finds no char map.
    addMap(eLangKorean, 1, {{"K0", "a"}}, 0);
    addMap(eLangKorean, 2, {{"K5", "f"}}, 5);
    // load would refuse this pair, as the second file starts at 5 where 1 is due. Reading the
    // files directly skips that check and leaves ids 1 to 4 in no Korean char map.
    ASSERT_TRUE(mMap->loadFromLSM(eLangKorean, "data", "Korean(ko)1.lsm"));
    ASSERT_TRUE(mMap->loadFromLSM(eLangKorean, "data", "Korean(ko)2.lsm"));
    CBitFont roman, hangul;
    mMap->setCharMapFont(eLangEnglishUS, 0, &roman);
    mMap->setCharMapFont(eLangKorean, 0, &hangul);
    mMap->mCurrentLanguage = eLangKorean;
    EXPECT_EQ(mMap->getFont(0), &hangul);
    EXPECT_EQ(mMap->getFont(1), &roman) << "no Korean char map holds id 1: the English one draws it";
    EXPECT_EQ(mMap->searchForStrId("K5"), 5);
}

} // namespace
