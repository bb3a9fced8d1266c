// The language string maps (see language_str_map.h).
#include "game/ui/language_str_map.h"

#include "engine/files/archive/file_info.h"
#include "engine/files/text/language.h"
#include "engine/files/text/message_table.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/byte_order.h"
#include "engine/ground/os/revision.h"
#include "game/ui/chunk_reader.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

// Indexed by EVelbinLanguage, so the order must follow the enum. The entries are also the stems of
// the file names that load builds, so changing one changes which file is opened.
const char* const gLangFileNames[eVelbinLanguageCount] = {
    "ChineseTraditional(zh-hant)",
    "EnglishUnitedStates(en-us)",
    "EnglishGreatBritain(en-gb)",
    "FrenchCanada(fr-ca)",
    "FrenchFrance(fr-fr)",
    "German(de)",
    "Italian(it)",
    "Japanese(ja)",
    "Korean(ko)",
    "Polish(pl)",
    "Portuguese(pt)",
    "Russian(ru)",
    "SpanishSpain(es-es)",
    "SpanishMexico(es-mx)",
};

namespace Velbin {
// Starts empty, with English as the current language; getStr gives empty strings until init has
// loaded the English file.
LanguageStrMap Text;
} // namespace Velbin

namespace {

constexpr const char* kDataDirectory = "data";
constexpr int kFileNameSize = 64;
constexpr int kNumberedFiles = 8;

// Values of a chunk's id byte. 0 cannot be used for a chunk, because the reader takes it as the
// end of the list.
enum : uint8_t {
    eChunkTexts = 1,
    eChunkOffsets = 2,
    eChunkNames = 3,
    eChunkFirstIndex = 4,
};

struct SLanguageCode {
    const char* code;
    EVelbinLanguage language;
};
const SLanguageCode kLanguageCodes[] = {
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
};

bool validLanguage(EVelbinLanguage language) {
    return int(language) >= 0 && int(language) < eVelbinLanguageCount;
}

// getStr's one shared buffer.
char theStrBuffer[LanguageStrMap::kStrBufferSize];

// A copy of a chunk's data in a new block; the old block is freed (a repeated chunk replaces).
template <typename T> bool copyBlock(T*& block, uint32_t& size, const Chunk& chunk, uint32_t bytes) {
    // The old block goes and the pointer is nulled before allocating, so a failure leaves no stale
    // block behind. An empty chunk still gets a block of 1 byte, so a non-null pointer means that
    // the chunk was read. The new block also gives the offsets an aligned address, which their
    // place in the file does not promise.
    delete[] block;
    block = nullptr;
    size = 0;
    auto* copy = new (std::nothrow) uint8_t[bytes ? bytes : 1];
    if (!copy) {
        return false;
    }
    std::memcpy(copy, chunk.data, bytes);
    block = reinterpret_cast<T*>(copy);
    size = bytes;
    return true;
}

// Leaves count, firstIndex and font as they were; emptyLanguage zeroes the whole entry afterwards.
void freeBlocks(LanguageStrMap::CharMapInfo& map) {
    delete[] map.offsets;
    delete[] map.texts;
    delete[] map.names;
    map.offsets = nullptr;
    map.texts = nullptr;
    map.names = nullptr;
    map.textsSize = map.namesSize = 0;
}

// The blocks agree with each other: every offset names a terminated text inside the texts and
// the names block holds the stated number of terminated names. The reason is logged.
bool blocksAgree(const LanguageStrMap::CharMapInfo& map, const char* fileName) {
    // A zero as the very last byte means that a text starting at any offset inside the block ends
    // inside it, so englishText can read up to the terminator without a bounds check.
    if (map.textsSize == 0 || map.texts[map.textsSize - 1] != 0) {
        debugPrintf("The texts of %s are not terminated\n", fileName);
        return false;
    }
    for (int i = 0; i < map.count; ++i) {
        if (map.offsets[i] >= map.textsSize) {
            debugPrintf("String %d of %s starts at %u, outside its %u bytes of text\n", i, fileName, map.offsets[i],
                        map.textsSize);
            return false;
        }
    }
    uint32_t at = 0;
    for (int i = 0; i < map.count; ++i) {
        // `at` is the start of the next name, one past the previous terminator. For a 5-byte block
        // "AB\0C\0" it goes 0, 3, 5, so two names are found and a third would fail. Bytes after
        // the last counted name are accepted.
        const void* end = at < map.namesSize ? std::memchr(map.names + at, 0, map.namesSize - at) : nullptr;
        if (!end) {
            debugPrintf("%s holds %d names, not the %d strings it states\n", fileName, i, map.count);
            return false;
        }
        at = uint32_t(static_cast<const char*>(end) - map.names) + 1;
    }
    return true;
}

} // namespace

const char* GetVelbinLanguageNameStr(EVelbinLanguage language) {
    return validLanguage(language) ? gLangFileNames[language] : "Unknown";
}

// Zeroed as raw memory, which makes the block pointers null and the counts 0. The types inside
// mLanguages must stay plain data for this to hold, here and in emptyLanguage.
LanguageStrMap::LanguageStrMap() : mCurrentLanguage(eLangEnglishUS), mEnglishStringCount(0) {
    std::memset(static_cast<void*>(mLanguages), 0, sizeof(mLanguages));
}

LanguageStrMap::~LanguageStrMap() {
    kill();
}

// Does not check the language; callers pass only valid ones. Zeroing an entry also drops the font
// set for it, so fonts have to be set again after a reload.
void LanguageStrMap::emptyLanguage(EVelbinLanguage language) {
    LangInfo& lang = mLanguages[language];
    for (int i = 0; i < lang.charMapCount; ++i) {
        freeBlocks(lang.charMaps[i]);
        std::memset(static_cast<void*>(&lang.charMaps[i]), 0, sizeof(CharMapInfo));
    }
    lang.charMapCount = 0;
}

// English comes first because load compares the string total of every other language with the
// English count. Before that the count is 0, and a language that holds strings would be refused.
bool LanguageStrMap::init() {
    kill();
    return load(eLangEnglishUS);
}

bool LanguageStrMap::kill() {
    for (int i = 0; i < eVelbinLanguageCount; ++i) {
        emptyLanguage(EVelbinLanguage(i));
    }
    mCurrentLanguage = eLangEnglishUS;
    mEnglishStringCount = 0;
    return true;
}

// Codes must match exactly, including case. A null or unlisted code gives US English.
EVelbinLanguage LanguageStrMap::languageForCode(const char* code) {
    for (const SLanguageCode& row : kLanguageCodes) {
        if (code && std::strcmp(row.code, code) == 0) {
            return row.language;
        }
    }
    return eLangEnglishUS;
}

// These languages are spread over files numbered from 1, such as "Korean(ko)1.lsm"; the others
// have one file without a number.
bool LanguageStrMap::hasNumberedFiles(EVelbinLanguage language) {
    return language == eLangChineseTraditional || language == eLangJapanese || language == eLangKorean ||
           language == eLangRussian;
}

// Only selects the language and loads nothing. Until load has succeeded for it, getFont answers
// with the English font.
void LanguageStrMap::setLanguageFromOS() {
    mCurrentLanguage = languageForCode(getLanguageCode(getCurrentLanguage()));
}

// One incomplete char map is enough to make the whole language count as not loaded.
bool LanguageStrMap::isLoaded(EVelbinLanguage language) const {
    if (!validLanguage(language)) {
        return false;
    }
    const LangInfo& lang = mLanguages[language];
    if (lang.charMapCount < 1) {
        return false;
    }
    for (int i = 0; i < lang.charMapCount; ++i) {
        if (!lang.charMaps[i].complete()) {
            return false;
        }
    }
    return true;
}

// Replaces whatever the language held. The files are read first and the language is judged
// afterwards as a whole: each char map complete, the first ids joined without gaps, and the total
// equal to the English one. If any of this fails, the language ends up empty, not partly usable.
bool LanguageStrMap::load(EVelbinLanguage language) {
    if (!validLanguage(language)) {
        return false;
    }
    emptyLanguage(language);
    char fileName[kFileNameSize] = {};
    const char* base = gLangFileNames[language];
    if (!hasNumberedFiles(language)) {
        std::snprintf(fileName, sizeof(fileName), "%s.lsm", base);
        // The result is not needed here: a failed file leaves an incomplete char map, and isLoaded
        // below then refuses the language.
        loadFromLSM(language, kDataDirectory, fileName);
    } else {
        for (int n = 1; n <= kNumberedFiles; ++n) {
            std::snprintf(fileName, sizeof(fileName), "%s%d.lsm", base, n);
            SFileInfo info;
            info.setName(kDataDirectory, fileName);
            // A missing number is skipped and does not end the loop: with files 1, 2 and 4
            // present, all three are read, and the check of the first ids decides whether they fit
            // together.
            if (findFileInfo(&info)) { // the numbered files end where the disc has no more
                loadFromLSM(language, kDataDirectory, fileName);
            }
        }
    }
    if (!isLoaded(language)) {
        debugPrintf("Loading %s failed!\n", fileName);
        return dropLanguage(language);
    }
    const LangInfo& lang = mLanguages[language];
    // 64 bits wide, so that adding up the counts cannot overflow before the comparisons.
    int64_t expected = 0;
    for (int k = 0; k < lang.charMapCount; ++k) {
        const CharMapInfo& map = lang.charMaps[k];
        // Char maps of 100 and 50 strings must start at 0 and 100, and their total of 150 must
        // equal the English count.
        if (map.firstIndex != expected) {
            debugPrintf("Char map #%d starting index doesn't align with previous char map's last index.\n"
                        "   starting index was = %d \n   should have been = %d\n",
                        k + 1, map.firstIndex, int(expected));
            debugPrintf("Validating %s failed!\n", fileName);
            return dropLanguage(language);
        }
        expected += map.count;
    }
    // For English itself this compares with the count that readChunks has just stored from its
    // offsets chunk.
    if (expected != mEnglishStringCount) {
        debugPrintf(
            "Total string count not equal to english version.\n   stringCount = %d\n   englishStringCount = %d \n",
            int(expected), mEnglishStringCount);
        debugPrintf("Validating %s failed!\n", fileName);
        return dropLanguage(language);
    }
    return true;
}

bool LanguageStrMap::dropLanguage(EVelbinLanguage language) {
    // Lookups trust a language's char maps to tile the ids: one that failed keeps none of them
    // (nor, for English, the string count its files gave).
    emptyLanguage(language);
    if (language == eLangEnglishUS) {
        mEnglishStringCount = 0;
    }
    return false;
}

bool LanguageStrMap::loadFromLSM(EVelbinLanguage language, const char* directory, const char* fileName) {
    if (!validLanguage(language)) {
        return false;
    }
    LangInfo& lang = mLanguages[language];
    if (lang.charMapCount >= kMaxCharMaps) {
        debugPrintf("Loading %s failed: a language holds at most %d char maps.\n", fileName, kMaxCharMaps);
        return false;
    }
    // Counted in before reading: a file that fails leaves an incomplete char map behind.
    CharMapInfo& map = lang.charMaps[lang.charMapCount++];
    ChunkReader reader;
    if (!reader.load(directory, fileName)) {
        debugPrintf("Failed loading localized string map file %s\n", fileName);
        return false;
    }
    // The order matters: blocksAgree reads through the block pointers, so complete() has to pass
    // first. On failure the entry stays counted but loses its blocks, which is how load notices
    // the failure.
    if (!readChunks(reader, map, language, fileName) || !map.complete() || !blocksAgree(map, fileName)) {
        freeBlocks(map);
        debugPrintf("Loading %s failed.\n", fileName);
        return false;
    }
    return true;
}

// Chunks may come in any order, and a repeated one replaces the earlier one. Whether the blocks
// fit together is left to blocksAgree, once the whole list has been read.
bool LanguageStrMap::readChunks(ChunkReader& reader, CharMapInfo& map, EVelbinLanguage language, const char* fileName) {
    uint32_t cursor = 0;
    Chunk chunk;
    while (reader.nextChunk(cursor, chunk)) {
        switch (chunk.id) {
        case eChunkTexts:
            if (!copyBlock(map.texts, map.textsSize, chunk, chunk.length)) {
                return false;
            }
            break;
        case eChunkOffsets: {
            uint32_t ignored = 0;
            // Leftover bytes are dropped: a length of 10 gives 2 offsets and copies 8 bytes.
            map.count = int32_t(chunk.length / 4);
            if (!copyBlock(map.offsets, ignored, chunk, uint32_t(map.count) * 4)) {
                return false;
            }
            for (int i = 0; i < map.count; ++i) {
                // Converted in the map's own copy; the reader's buffer keeps the file's byte
                // order.
                FixBytesBE<uint32_t>(map.offsets[i]);
            }
            if (language == eLangEnglishUS) {
                // English has a single file, so the count of this one char map is the total for
                // the language.
                mEnglishStringCount = map.count;
            }
            break;
        }
        case eChunkNames:
            if (!copyBlock(map.names, map.namesSize, chunk, chunk.length)) {
                return false;
            }
            break;
        case eChunkFirstIndex: {
            if (chunk.length < 4) {
                debugPrintf("The first index of %s is %u bytes long, not 4\n", fileName, chunk.length);
                return false;
            }
            uint32_t first;
            std::memcpy(&first, chunk.data, 4);
            FixBytesBE<uint32_t>(first);
            // Without this chunk the value stays 0 from the zeroed entry, which suits a language
            // with one file.
            map.firstIndex = int32_t(first);
            break;
        }
        default:
            // Only logged: nextChunk has already moved the cursor past the data, so reading goes
            // on with the next chunk.
            debugPrintf("Unknown chunk with the ID of %i found in %s\n", int(chunk.id), fileName);
            break;
        }
    }
    // nextChunk returns false both at the end of the list and at a damaged chunk; this tells the
    // two apart.
    if (reader.corrupt()) {
        debugPrintf("The file is corrupt\n");
        return false;
    }
    return true;
}

// With char maps starting at 0 and 100 and holding 100 and 50 strings, id 120 gives the second
// one. Id 150 also lands on the second, but 150 - 100 is not below 50, so the result is null.
const LanguageStrMap::CharMapInfo* LanguageStrMap::charMapOf(EVelbinLanguage language, int id) const {
    if (!validLanguage(language) || id < 0) {
        return nullptr;
    }
    // The last char map whose first id is not above the id; it must also reach the id (the
    // char maps of a validated language tile the ids, an unvalidated one may not).
    const LangInfo& lang = mLanguages[language];
    const CharMapInfo* found = nullptr;
    for (int i = 0; i < lang.charMapCount; ++i) {
        if (lang.charMaps[i].firstIndex <= id) {
            found = &lang.charMaps[i];
        }
    }
    if (!found || !found->complete() || int64_t(id) - found->firstIndex >= found->count) {
        return nullptr;
    }
    return found;
}

// Gives the English text whatever the current language is, without its carriage returns.
FastString LanguageStrMap::getStr(int id) {
    return englishText(id, false);
}

// Builds the text in the one buffer shared by all calls, so calls must not overlap. An id out of
// range or an unloaded English map gives an empty string.
FastString LanguageStrMap::englishText(int id, bool keepCarriageReturns) {
    if (!isLoaded(eLangEnglishUS) || id < 0 || id >= mEnglishStringCount) {
        return FastString();
    }
    const CharMapInfo* map = charMapOf(eLangEnglishUS, id);
    if (!map) {
        return FastString();
    }
    const char* text = map->texts + map->offsets[id - map->firstIndex];
    // Clearing the whole buffer also provides the terminator, since the loop below writes none.
    std::memset(theStrBuffer, 0, sizeof(theStrBuffer));
    int n = 0;
    // n counts only the bytes kept, so dropped carriage returns use up no room. Longer text is cut
    // at kStrBufferSize - 1 bytes.
    for (; *text && n < kStrBufferSize - 1; ++text) {
        if (*text != '\r' || keepCarriageReturns) {
            theStrBuffer[n++] = *text;
        }
    }
    FastString result;
    result.setWithMaxLength(theStrBuffer, kStrBufferSize);
    return result;
}

// The English text is the key handed to messageLookup, so its exact bytes matter. The caller's
// language is put back before that lookup runs.
FastString LanguageStrMap::translateSIDToLocalizedKAVString(int id) {
    EVelbinLanguage saved = mCurrentLanguage;
    mCurrentLanguage = eLangEnglishUS;
    // The 0.8 build looked the text up with its carriage returns.
    FastString english = englishText(id, isEarlyRevision());
    mCurrentLanguage = saved;
    FastString result;
    result = messageLookup(english);
    return result;
}

// Takes the font of the current language's char map when that language has a text for the id, and
// the English one otherwise. The result can be null, for instance when setCharMapFont was never
// called for the char map.
CBitFont* LanguageStrMap::getFont(int id) {
    if (!isLoaded(eLangEnglishUS) || id < 0) {
        return nullptr;
    }
    const CharMapInfo* english = charMapOf(eLangEnglishUS, id);
    // The isLoaded test comes first because the code below reads through the texts and offsets
    // blocks.
    const CharMapInfo* current = isLoaded(mCurrentLanguage) ? charMapOf(mCurrentLanguage, id) : nullptr;
    if (!current) {
        // The current language does not hold the id: the English text is drawn in English.
        return english ? english->font : nullptr;
    }
    // An empty text in the current language counts as no translation, so the English font is used.
    if (id < mEnglishStringCount && current->texts[current->offsets[id - current->firstIndex]] == 0) {
        return english ? english->font : nullptr;
    }
    return current->font;
}

// Looks through the current language first and then English, comparing names exactly. The position
// within a char map becomes an id by adding its first index: the third name of a map starting at
// 100 gives 102. Returns -1 when nothing matches.
int LanguageStrMap::searchForStrId(const char* name) const {
    if (!name) {
        return -1;
    }
    for (EVelbinLanguage language : {mCurrentLanguage, eLangEnglishUS}) {
        if (!validLanguage(language)) {
            continue;
        }
        const LangInfo& lang = mLanguages[language];
        for (int i = 0; i < lang.charMapCount; ++i) {
            const CharMapInfo& map = lang.charMaps[i];
            if (!map.names) {
                continue;
            }
            // A names block is kept only when it holds all count names.
            const char* p = map.names;
            for (int k = 0; k < map.count; ++k) {
                if (std::strcmp(p, name) == 0) {
                    return map.firstIndex + k;
                }
                p += std::strlen(p) + 1;
            }
        }
    }
    return -1;
}

int LanguageStrMap::getCharMapCount(EVelbinLanguage language) const {
    return validLanguage(language) ? mLanguages[language].charMapCount : 0;
}

// Checked against the capacity and not the number of loaded char maps, so a font can be set for an
// entry that is not loaded yet. The font is not owned: freeing a char map does not delete it.
void LanguageStrMap::setCharMapFont(EVelbinLanguage language, int charMap, CBitFont* font) {
    if (validLanguage(language) && charMap >= 0 && charMap < kMaxCharMaps) {
        mLanguages[language].charMaps[charMap].font = font;
    }
}
