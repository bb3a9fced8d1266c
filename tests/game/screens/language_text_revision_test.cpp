// The text a screen draws for a string id, at the revision the program is linked at: the 0.8
// build passes the English text to the message table with its carriage returns.
#include "game/ui/language_str_map.h"
#include "tests/support/at_revision.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/temp_disc.h"
#include "tools/content/ui_file_writer.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(LanguageTextRevision, TheDrawnTextKeepsCarriageReturnsOnlyInTheEarlyBuild) {
    CFileSystemReset fileSystem;
    CTempDisc disc;
    STestStringMap english;
    english.strings = {{"STR_LINES", "one\r\ntwo\r"}, {"STR_PLAIN", "plain"}};
    disc.add(lsmDiscPath(gLangFileNames[eLangEnglishUS]), makeLsmFile(english));
    disc.mount();
    LanguageStrMap map;
    ASSERT_TRUE(map.init());
    const struct {
        int id;
        const char *release, *early;
    } cases[] = {{0, "one\ntwo", "one\r\ntwo\r"}, {1, "plain", "plain"}};
    for (const auto& c : cases) {
        EXPECT_EQ(std::string(map.translateSIDToLocalizedKAVString(c.id)), atRevision(c.release, c.release, c.early))
            << c.id;
        EXPECT_STREQ(map.getStr(c.id), c.release) << "getStr drops them in every build";
    }
}

} // namespace
