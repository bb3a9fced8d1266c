// The UI's string table, every language's ".lsm" files from one JSON table:
//   {"strings": [{"id": 55, "name": "SPLASH_NOTICE", "en-US": "Read the manual.",
//                 "de": "...", "fr-FR": "..."}, ...]}
// Strings are listed by rising id; an id the table skips is a string with no name and no text.
// Each string has its English (United States) text; a language key is the console language
// code that selects the language, and a language that leaves a string out has it empty (the
// game then draws the English text in the English font). The table is data/strings.lsm.json; it
// writes data/<language>.lsm for each language, "<language>1.lsm" for those with numbered files:
// one char map each, from id 0.
#include "game/ui/language_str_map.h"
#include "tools/content/ui_file_writer.h"
#include "tools/mkdisc/converters.h"
#include "tools/mkdisc/json_source.h"
#include "tools/mkdisc/source_error.h"

#include <map>

namespace {

constexpr int kMaxStringId = 65535;
constexpr size_t kTableMaxNameLength = 255;
// The game copies a text into a buffer of this many bytes with its terminator.
constexpr size_t kMaxTextLength = LanguageStrMap::kStrBufferSize - 1;

// The language a console code selects; -1 for a code that selects none (every unknown code
// falls back to English, which only "en-US" names).
int languageOfCode(const std::string& code) {
    const EVelbinLanguage language = LanguageStrMap::languageForCode(code.c_str());
    return language != eLangEnglishUS || code == "en-US" ? int(language) : -1;
}

} // namespace

std::vector<SDiscFile> convertStringTable(const std::string& source, const std::string& discPath,
                                          const std::string& text) {
    if (discPath != "data/strings.lsm") {
        throw CSourceError(source, "", "the string table at data/strings.lsm.json, where the game reads its strings");
    }
    const nlohmann::json doc = parseJsonSource(source, text);
    const CJsonValue root(source, "", doc);
    root.allowOnly({"strings"});
    std::vector<STestStringMap> maps(eVelbinLanguageCount);
    std::map<std::string, std::string> namedAt; // name -> key path of the string that has it
    const std::vector<CJsonValue> strings = root.at("strings", "the list of strings").items(kMaxStringId + 1);
    if (strings.empty()) {
        root.at("strings", "").fail("at least one string");
    }
    for (const CJsonValue& entry : strings) {
        const int id = entry.at("id", "the string's id").integer(0, kMaxStringId);
        const int next = int(maps[eLangEnglishUS].strings.size());
        if (id < next) {
            entry.at("id", "").fail("an id above the one before it, " + std::to_string(next - 1));
        }
        for (STestStringMap& map : maps) {
            map.strings.resize(size_t(id), STestString{});
        }
        const CJsonValue nameValue = entry.at("name", "the string's name");
        const std::string name = nameValue.text(kTableMaxNameLength);
        if (!name.empty()) {
            auto [it, fresh] = namedAt.emplace(name, entry.path());
            if (!fresh) {
                nameValue.fail("a name no other string has, but " + it->second + " has it");
            }
        }
        for (STestStringMap& map : maps) {
            map.strings.push_back({name, ""});
        }
        entry.at("en-US", "the English (United States) text");
        for (const std::string& key : entry.keys()) {
            if (key == "id" || key == "name") {
                continue;
            }
            const int language = languageOfCode(key);
            if (language < 0) {
                entry.at(key.c_str(), "").fail("id, name or a language code of the console (en-US, de, ja, ...)");
            }
            maps[size_t(language)].strings.back().text = entry.at(key.c_str(), "").fontText(kMaxTextLength);
        }
    }
    std::vector<SDiscFile> files;
    for (int language = 0; language < eVelbinLanguageCount; ++language) {
        const bool numbered = LanguageStrMap::hasNumberedFiles(EVelbinLanguage(language));
        files.push_back({lsmDiscPath(gLangFileNames[language], numbered ? 1 : 0), makeLsmFile(maps[size_t(language)])});
    }
    return files;
}
