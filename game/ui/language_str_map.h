// The UI library's string table: every text the player sees is named by an integer string id,
// and the map turns an id into the text to draw and the bitmap font that draws it. It holds,
// for each of the 14 UI languages, that language's ".lsm" files from "data" (each file one
// char map: a run of consecutive ids with their names, texts and one font). The text drawn is
// the English text of the id passed through the engine's message table of the console
// language; the current language's own files choose the font.
//
// An ".lsm" file is a chunk file (chunk_reader.h) with the chunks 1 texts (zero-terminated,
// carriage returns dropped when read), 2 offsets (big-endian words into the texts, one per
// string), 3 names (one zero-terminated name per string, in id order) and 4 the first id
// (big-endian; 0 when absent). Every offset, name and text is checked against its block when
// the file is read; a file that fails leaves its char map incomplete, which fails the language.
#pragma once

#include "engine/ground/strings/kstring.h"

#include <cstdint>

class CBitFont;
class ChunkReader;

enum EVelbinLanguage : int {
    eLangChineseTraditional = 0, // numbered files
    eLangEnglishUS = 1,          // the reference language
    eLangEnglishGB = 2,
    eLangFrenchCanada = 3,
    eLangFrenchFrance = 4,
    eLangGerman = 5,
    eLangItalian = 6,
    eLangJapanese = 7, // numbered files
    eLangKorean = 8,   // numbered files
    eLangPolish = 9,
    eLangPortuguese = 10,
    eLangRussian = 11, // numbered files
    eLangSpanishSpain = 12,
    eLangSpanishMexico = 13,
    eVelbinLanguageCount = 14,
};

// The name strings, which are also the base names of the files.
extern const char* const gLangFileNames[eVelbinLanguageCount];
// The name string of a language; "Unknown" outside 0 to 13.
const char* GetVelbinLanguageNameStr(EVelbinLanguage language);

class LanguageStrMap {
  public:
    static constexpr int kMaxCharMaps = 8;
    static constexpr int kStrBufferSize = 2048;

    // One file's strings, drawn with one font.
    struct CharMapInfo {
        int32_t firstIndex;
        int32_t count;
        uint32_t* offsets; // count byte offsets into texts; owned
        char* texts;       // zero-terminated texts; owned
        char* names;       // count zero-terminated names; owned
        CBitFont* font;    // not owned
        uint32_t textsSize;
        uint32_t namesSize;

        bool complete() const { return offsets && texts && names; }
    };
    struct LangInfo {
        CharMapInfo charMaps[kMaxCharMaps];
        int32_t charMapCount;
    };

    LanguageStrMap();
    ~LanguageStrMap();
    LanguageStrMap(const LanguageStrMap&) = delete;
    LanguageStrMap& operator=(const LanguageStrMap&) = delete;

    // Empties every language, makes English (United States) current and loads it.
    bool init();
    // Empties every language; English (United States) current. True.
    bool kill();
    // The current language from the engine's language (by its code); loads nothing.
    void setLanguageFromOS();
    // Loads and validates one language's files: the char maps must tile the ids from 0 without
    // gaps and add up to the English string count.
    bool load(EVelbinLanguage language);
    // One file into the language's next char map.
    bool loadFromLSM(EVelbinLanguage language, const char* directory, const char* fileName);

    // The English text of the id without carriage returns; empty for an id outside the
    // English strings (below 0 included) or while English is not loaded.
    FastString getStr(int id);
    // The text to draw: the English text through the message table of the console language.
    FastString translateSIDToLocalizedKAVString(int id);
    // The font to draw the id with: the current language's char map's, or the English one's
    // where the current language leaves the text empty. Null while English is not loaded.
    CBitFont* getFont(int id);
    // The id of a string name (exact, case-sensitive) in the current language, else in
    // English; -1 when neither has it.
    int searchForStrId(const char* name) const;
    int getCharMapCount(EVelbinLanguage language) const;
    void setCharMapFont(EVelbinLanguage language, int charMap, CBitFont* font);
    bool isLoaded(EVelbinLanguage language) const;

    // The UI language an engine language code selects; English (United States) for any code
    // the table does not list.
    static EVelbinLanguage languageForCode(const char* code);
    static bool hasNumberedFiles(EVelbinLanguage language);

    EVelbinLanguage mCurrentLanguage;
    LangInfo mLanguages[eVelbinLanguageCount];
    int32_t mEnglishStringCount;

  private:
    void emptyLanguage(EVelbinLanguage language);
    // Empties a language that failed to load or validate; false.
    bool dropLanguage(EVelbinLanguage language);
    // The char map of the language that holds the id, or null.
    const CharMapInfo* charMapOf(EVelbinLanguage language, int id) const;
    // The English text of the id, with its carriage returns or without.
    FastString englishText(int id, bool keepCarriageReturns);
    bool readChunks(ChunkReader& reader, CharMapInfo& map, EVelbinLanguage language, const char* fileName);
};

namespace Velbin {
// The game's one string table (loaded by the global asset set).
extern LanguageStrMap Text;
} // namespace Velbin
