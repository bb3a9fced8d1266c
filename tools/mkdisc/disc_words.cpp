// The words check (see disc_words.h).
#include "tools/mkdisc/disc_words.h"

#include "engine/files/stream/stream_file.h"
#include "game/core/asset_names.h"
#include "game/core/level_helpers.h"
#include "game/core/level_table.h"
#include "game/ui/big_endian_cursor.h"
#include "game/ui/language_str_map.h"
#include "game/ui/sprite.h"
#include "platform/os/os.h"
#include "tools/mkdisc/screen_words.h"

#include <algorithm>
#include <memory>
#include <set>

namespace {

// Holds as a count only while eEnvSpinningTower is the highest environment value. It bounds both
// the loop over environment names in run() and the range test in levels(), so an environment added
// after it would be skipped by both.
constexpr int kEnvironmentCount = Velbin::eEnvSpinningTower + 1;
constexpr int kPromptSprites = 4;

// Every language's table as the game loads it: English, then the language over it.
struct SLanguageTables {
    // Indexed by language number. A slot stays null when its language did not load, and
    // languagesWithout() passes over null slots.
    std::unique_ptr<LanguageStrMap> maps[eVelbinLanguageCount];
};

std::string languageName(int language) {
    return gLangFileNames[language];
}

// The text the language draws for the id: its own, or English where it leaves the id empty.
bool hasText(LanguageStrMap& map, int language, int id) {
    // Finds the range of ids that covers the id, then looks at the first character of the text
    // there. With firstIndex 100 and count 50 the range covers 100 to 149, and id 120 reads
    // offsets[20]. A zero first character means the language leaves the text empty, and getStr()
    // then has the last word.
    const LanguageStrMap::LangInfo& info = map.mLanguages[language];
    for (int i = 0; i < info.charMapCount; ++i) {
        const LanguageStrMap::CharMapInfo& charMap = info.charMaps[i];
        if (charMap.complete() && id >= charMap.firstIndex && id < charMap.firstIndex + charMap.count) {
            return charMap.texts[charMap.offsets[id - charMap.firstIndex]] != 0 || !map.getStr(id).isEmpty();
        }
    }
    // An id outside the complete ranges of the language counts as having no text, without getStr()
    // being asked.
    return false;
}

// The languages (", " between) in which the id, or the string of the name when one is given,
// has no text; empty when every one has it.
std::string languagesWithout(SLanguageTables& tables, int id, const char* name = nullptr) {
    std::string missing;
    int loaded = 0, without = 0;
    for (int language = 0; language < eVelbinLanguageCount; ++language) {
        LanguageStrMap* map = tables.maps[language].get();
        if (!map) {
            continue; // a language that does not load is a failure of its own
        }
        ++loaded;
        int named = id;
        // The name is looked up afresh in each language's map, with that map switched to its own
        // language first, so the id found belongs to the table hasText() then reads.
        if (name) {
            map->mCurrentLanguage = EVelbinLanguage(language);
            named = map->searchForStrId(name);
        }
        // A negative id must stop here: the test on the left keeps it from reaching hasText().
        if (named < 0 || !hasText(*map, language, named)) {
            missing += (missing.empty() ? "" : ", ") + languageName(language);
            ++without;
        }
    }
    // "any language" needs at least two languages loaded and all of them lacking the text. If only
    // one loaded and it lacks the text, its name is given instead. If none loaded the result is
    // empty, as loadTables() has already reported each one.
    return without > 1 && without == loaded ? "any language" : missing;
}

bool onDisc(const std::string& name) {
    CInStreamFile file;
    return file.open(name.c_str(), eFileModeBinary);
}

// An empty result stands alike for a file that does not open, one with no bytes and one that reads
// short; sprite() treats the three the same.
std::string readWhole(const std::string& name) {
    CInStreamFile file;
    if (!file.open(name.c_str(), eFileModeBinary)) {
        return "";
    }
    // The clamp to 0 matters because a negative length cast to size_t would ask for an enormous
    // string.
    std::string bytes(size_t(std::max(file.length(), 0)), '\0');
    return file.read(bytes.data(), int(bytes.size())) == int(bytes.size()) ? bytes : "";
}

// Each check adds one to the result's file count and, when it fails, one line to its failures. The
// sets of things seen keep a shared string, picture or sprite from being counted or reported
// again. The result is held by reference, so it must outlive the checker.
class CWordsCheck {
  public:
    explicit CWordsCheck(SDiscCheckResult& result) : mResult(result) {}

    // Must run before any word is checked: with the slots still null, languagesWithout() finds
    // nothing missing and every string would pass.
    void loadTables() {
        for (int language = 0; language < eVelbinLanguageCount; ++language) {
            auto map = std::make_unique<LanguageStrMap>();
            // init() alone is enough for US English; the other languages are loaded over it. Each
            // language gets a map of its own, so one that fails leaves the rest usable.
            const bool ok = map->init() && (language == eLangEnglishUS || map->load(EVelbinLanguage(language)));
            if (ok) {
                mTables.maps[language] = std::move(map);
            } else {
                fail("the strings of " + languageName(language), "they do not load");
            }
        }
    }

    // The failure line carries the use given by the first caller; a later call with the same id
    // returns before counting.
    void word(int id, const std::string& use) {
        if (!mWordsSeen.insert(id).second) {
            return;
        }
        ++mResult.files;
        const std::string missing = languagesWithout(mTables, id, nullptr);
        if (!missing.empty()) {
            fail("string " + std::to_string(id) + " (" + use + ")", "no text in " + missing);
        }
    }

    // A string the file names rather than numbers: a caption, a level's name.
    void namedWord(const std::string& name, const std::string& what) {
        // Names are not remembered as ids are, so a name shared by two sprites or levels is
        // counted, and reported, once for each.
        ++mResult.files;
        const std::string missing = languagesWithout(mTables, -1, name.c_str());
        if (!missing.empty()) {
            fail("string " + name + " (" + what + ")", "no text in " + missing);
        }
    }

    void picture(const std::string& name, const std::string& use) {
        std::string path = "art\\" + name + ".tex";
        // Slashes are made uniform before the path goes into the set, so "a/b" and "a\b" both
        // become "art\a\b.tex" and are checked once.
        std::replace(path.begin(), path.end(), '/', '\\');
        if (!mPicturesSeen.insert(path).second) {
            return;
        }
        ++mResult.files;
        if (!onDisc(path)) {
            fail("picture " + name + " (" + use + ")", "not on the disc");
        }
    }

    // A sprite's captions and pictures; a sprite that must be there fails when it is not.
    void sprite(const std::string& name, const std::string& use, bool required) {
        const std::string path = "data\\" + name + ".sa";
        if (!mSpritesSeen.insert(path).second) {
            return;
        }
        ++mResult.files;
        const std::string bytes = readWhole(path);
        if (bytes.empty()) {
            if (required) {
                fail("sprite " + name + " (" + use + ")", "not on the disc");
            }
            return;
        }
        // Caption names come from parsing the raw bytes, while the texture names below come from
        // the game's own Sprite loader, which is given the name without the "data\" prefix.
        for (const std::string& caption : spriteCaptionNames(bytes)) {
            namedWord(caption, "a caption of sprite " + name);
        }
        Sprite sprite;
        sprite.load((name + ".sa").c_str(), false);
        for (int i = 0; i < sprite.getNumTextures(); ++i) {
            if (const char* texture = sprite.getTextureName(i); texture && texture[0]) {
                picture(texture, "a picture of sprite " + name);
            }
        }
    }

    // The images and sprites of one asset set, by its name tables.
    template <typename Name> void assetSet(Name nameOf, int images, int sprites, const std::string& set) {
        // nameOf is called with a kind and an index. Plain functions fit that directly, and
        // levels() wraps the ones that also need a game type or environment. A null or empty name
        // is a slot without an asset and is passed over.
        for (int i = 0; i < images; ++i) {
            if (const char* image = nameOf(Velbin::eAssetImage, i); image && image[0]) {
                picture(image, set + "'s image " + std::to_string(i));
            }
        }
        for (int i = 0; i < sprites; ++i) {
            if (const char* name = nameOf(Velbin::eAssetSprite, i); name && name[0]) {
                sprite(name, set + "'s sprite " + std::to_string(i), true);
            }
        }
    }

    void levels() {
        Velbin::Text.init();
        Velbin::LoadLevelProperties();
        // Without this an empty table would run no loop at all and pass unnoticed.
        if (Velbin::LevelProperties.mCount == 0) {
            fail("the level table", "it holds no level");
            return;
        }
        // Many levels can share a game type or environment, so the values are gathered first and
        // each asset set is walked once.
        std::set<int> gameTypes, environments;
        for (int level = 0; level < Velbin::LevelProperties.mCount; ++level) {
            const Velbin::LevelProperty& row = Velbin::LevelProperties[level];
            const std::string where = "level " + std::to_string(level) + " (" + row.mFileName + ")";
            namedWord(row.mNameStringKey, "the name of " + where);
            gameTypes.insert(row.mGameType);
            environments.insert(row.mEnvType);
            // The level's prompts: "<file name without its extension>SA1" to "SA4", where it has them.
            const std::string file = row.mFileName;
            // Drops the last four characters, dot included: a 12-character file name keeps its
            // first 8, and its first prompt is those 8 followed by "SA1". A name of four
            // characters or fewer gives an empty base.
            const std::string base = file.size() > 4 ? file.substr(0, file.size() - 4) : "";
            for (int k = 1; k <= kPromptSprites; ++k) {
                sprite(base + "SA" + std::to_string(k), where + "'s prompt " + std::to_string(k), false);
            }
        }
        for (int type : gameTypes) {
            const auto gameType = Velbin::EGameType(type);
            assetSet([gameType](Velbin::EAssetType kind, int i) { return GetGameTypeAssetFileName(gameType, kind, i); },
                     GetNumGameTypeAssets(gameType, Velbin::eAssetImage),
                     GetNumGameTypeAssets(gameType, Velbin::eAssetSprite), "game type " + std::to_string(type));
        }
        for (int env : environments) {
            // The value comes from the level table, so it is tested before being cast and used to
            // ask for asset names.
            if (env < 0 || env >= kEnvironmentCount) {
                continue;
            }
            const auto environment = Velbin::EEnvironmentType(env);
            assetSet(
                [environment](Velbin::EAssetType kind, int i) { return GetEnvAssetFileName(environment, kind, i); },
                GetNumEnvAssets(Velbin::eAssetImage), GetNumEnvAssets(Velbin::eAssetSprite),
                "environment " + std::to_string(env));
        }
    }

    // The tables come first because every string check reads them. After that the order decides
    // which use a failure names, since the first caller to reach an id, picture or sprite is the
    // one reported.
    void run() {
        loadTables();
        for (const SScreenWord& screenWord : screenWords()) {
            word(screenWord.id, screenWord.use);
        }
        // Every environment's name shows on the map's level lists and the who-is-playing sign.
        for (int env = 0; env < kEnvironmentCount; ++env) {
            word(getEnvironmentNameSID(Velbin::EEnvironmentType(env)), "an environment's name");
        }
        for (const SScreenName& name : screenPictures()) {
            picture(name.name, name.use);
        }
        for (const SScreenName& name : screenSprites()) {
            sprite(name.name, name.use, true);
        }
        assetSet(GetGlobalAssetFileName, GetNumGlobalAssets(Velbin::eAssetImage),
                 GetNumGlobalAssets(Velbin::eAssetSprite), "the global set");
        assetSet(GetMainMenuAssetFileName, GetNumMainMenuAssets(Velbin::eAssetImage),
                 GetNumMainMenuAssets(Velbin::eAssetSprite), "the main menu's set");
        levels();
    }

  private:
    void fail(const std::string& what, const std::string& why) { mResult.failures.push_back(what + ": " + why); }

    SDiscCheckResult& mResult;
    SLanguageTables mTables;
    std::set<int> mWordsSeen;
    std::set<std::string> mPicturesSeen, mSpritesSeen;
};

// Skips a string field; false when it is cut short or longer than the reader takes.
bool skipString(BigEndianCursor& in, int longest, std::string* out = nullptr) {
    // The length is a signed 16-bit number ahead of the characters, so a negative one is refused
    // before the cast to size_t. The out string is written only when the bytes were really there.
    const int16_t length = in.s16();
    if (in.failed() || length < 0 || length > longest) {
        return false;
    }
    const uint8_t* bytes = in.bytes(size_t(length));
    if (bytes && out) {
        out->assign(reinterpret_cast<const char*>(bytes), size_t(length));
    }
    return bytes != nullptr;
}

// The bytes after each tag letter of a frame, but for the caption's string; -1 for none known.
int tagSize(char tag) {
    // 'S' and 'L' are absent because spriteCaptionNames() handles them itself: 'S' is followed by
    // a string of varying length and 'L' ends the frame.
    switch (tag) {
    case 'M':
    case 'F':
        return 0;
    case 'A':
        return 2;
    case 'C':
    case 'I':
    case 'J':
    case 'R':
    case 'U':
    case 'V':
    case 'X':
    case 'Y':
    case 'x':
    case 'y':
    case 'Q':
    case 'P':
    case 'O':
        return 4;
    default:
        return -1;
    }
}

} // namespace

// Walks the clips only far enough to reach the captions, stepping over everything else by size.
// Wrong magic or version gives an empty list; damage further on returns the names gathered up to
// that point.
std::vector<std::string> spriteCaptionNames(const std::string& bytes) {
    std::vector<std::string> names;
    BigEndianCursor in(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const uint8_t* magic = in.bytes(4);
    if (!magic || std::string(reinterpret_cast<const char*>(magic), 4) != "SASF" || in.u32() != Sprite::kVersion) {
        return names;
    }
    const uint32_t clips = in.u32();
    // The clip count comes from the file and may be far too large, so the cursor's state ends the
    // loop once the bytes run out.
    for (uint32_t c = 0; c < clips && in.ok(); ++c) {
        in.bytes(2 + 2 + 4 + 1); // the kept values, the rate and the interpolation switches
        const int textures = in.u8();
        for (int t = 0; t < textures; ++t) {
            if (!skipString(in, Sprite::kMaxTextureNameLength)) {
                return names;
            }
        }
        // A negative frame count simply runs no frames.
        const int16_t frames = in.s16();
        for (int f = 0; f < frames && in.ok(); ++f) {
            in.bytes(4 + 4 + 1); // the position and the texture index
            // One tag is read before the loop and one after each pass, and the cursor is tested
            // before the tag is trusted. A frame holding 'M', then 'X' with its 4 bytes, then 'L'
            // takes 1 + 5 + 1 = 7 bytes after its 9-byte header.
            for (char tag = char(in.u8()); in.ok() && tag != 'L'; tag = char(in.u8())) {
                if (tag == 'S') {
                    std::string name;
                    if (!skipString(in, Sprite::kMaxStringLength, &name)) {
                        return names;
                    }
                    if (!name.empty()) {
                        names.push_back(name);
                    }
                } else if (const int size = tagSize(tag); size < 0) {
                    return names; // the reader fails the clip here too
                } else {
                    in.bytes(size_t(size));
                }
            }
        }
    }
    return names;
}

SDiscCheckResult checkDiscWords(const std::string& discDir) {
    SDiscCheckResult result;
    std::vector<std::string> files;
    // The disc must be mounted before the checker opens files. If that fails, the result goes back
    // with its error set and no check run.
    if (!mountCheckedDisc(discDir, files, result.error)) {
        return result;
    }
    // What the game's loaders log is not the check's.
    OSSetReportHook([](const char*) {});
    CWordsCheck(result).run();
    // Decided only after run() has finished, since failures are collected rather than stopping the
    // check at the first.
    result.ok = result.failures.empty();
    return result;
}
