// The UI library's files, each the input on the scratch disc: the chunk container
// ("chunk_reader": its chunks walked to the end), language string maps ("language_map": the
// input as the English file, then as German and as two numbered Japanese files, validated
// against it, and every lookup by id and by name) and animated sprites ("sprite": loaded with
// their textures, played, updated and drawn over a small screen, captions resolved in a small
// English map). A file loads or is refused with its message; what loads is used.
#include "engine/render/mini3d.h"
#include "engine/render/texture_cache.h"
#include "game/ui/chunk_reader.h"
#include "game/ui/language_str_map.h"
#include "game/ui/sprite.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/screen_picture.h"
#include "tests/support/ui_test_font.h"
#include "tools/content/texture_asset_writer.h"
#include "tools/content/ui_file_writer.h"

#include <cstring>
#include <string>

namespace {

// ---- Chunk containers ---------------------------------------------------------------------------

void runChunkReader(const uint8_t* data, size_t size) {
    // Writes the input and remounts the disc in one call, because the reader opens the file by
    // name and must not see the previous input's contents.
    fuzzDiscFile("data/fuzz.chk", std::string(reinterpret_cast<const char*>(data), size));
    ChunkReader reader;
    if (!reader.load("data", "fuzz.chk")) {
        FUZZ_CHECK(reader.mData == nullptr);
        return;
    }
    // The total size counts the file header and comes from a file of only size bytes, so it may
    // never claim more than was written.
    FUZZ_CHECK(reader.mTotalSize >= 7 && reader.mTotalSize <= size);
    // mData points just past the file header, so the chunks may use mTotalSize less the header
    // size; a chunk reaching beyond that would be read out of bounds.
    const uint8_t* begin = reader.mData;
    const uint8_t* end = begin + (reader.mTotalSize - kChunkFileHeaderSize);
    uint32_t cursor = 0;
    Chunk chunk;
    size_t chunks = 0;
    while (reader.nextChunk(cursor, chunk)) {
        // An id of 0 ends the walk, so nextChunk must return false for it and never hand it out.
        FUZZ_CHECK(chunk.id != 0);
        FUZZ_CHECK(chunk.data >= begin && chunk.data + chunk.length <= end);
        // Each chunk takes at least its own header, so the input cannot hold more than size /
        // kChunkHeaderSize of them. A cursor that stops advancing fails here instead of looping
        // forever.
        FUZZ_CHECK(++chunks <= size / kChunkHeaderSize);
    }
}

void seedsChunkReader(FuzzSeeds& out) {
    out.push_back({"three_chunks", makeChunkFile({{1, 0, "abc"}, {2, 7, std::string(8, 'x')}, {9, 0, ""}})});
    // The walk should yield only the first chunk here: the second has id 0, which hides the third.
    out.push_back({"zero_id_ends", makeChunkFile({{1, 0, "a"}, {0, 0, "b"}, {3, 0, "c"}})});
    out.push_back({"header_only", makeChunkFileHeader(206, 1, 6)});
}

// ---- Language string maps -----------------------------------------------------------------------

LanguageStrMap* ourMap = nullptr;

void initLanguageMap() {
    // One map serves every input of the run, which is why runLanguageMap has to end with kill.
    static LanguageStrMap theMap;
    ourMap = &theMap;
}

// The names a map holds, each looked up: the id found names a string of that name.
void checkNames(const LanguageStrMap::CharMapInfo& map) {
    const char* p = map.names;
    for (int k = 0; k < map.count && k < 64; ++k) {
        const int id = ourMap->searchForStrId(p);
        // The range is that of the English strings even when the name came from a translation's
        // map: ids are shared between languages and English defines them.
        FUZZ_CHECK(id >= 0 && id < ourMap->mEnglishStringCount);
        // Names lie end to end, each closed by a NUL, so the next begins one past this one's
        // length; an empty name advances by a single byte.
        p += std::strlen(p) + 1;
    }
}

void runLanguageMap(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // All four files are written before the single mount, since the rescan is what makes new
    // contents visible to the loads below.
    fuzzDiscWrite(lsmDiscPath(gLangFileNames[eLangEnglishUS]), bytes);
    fuzzDiscWrite(lsmDiscPath(gLangFileNames[eLangGerman]), bytes);
    fuzzDiscWrite(lsmDiscPath(gLangFileNames[eLangJapanese], 1), bytes);
    fuzzDiscWrite(lsmDiscPath(gLangFileNames[eLangJapanese], 2), bytes);
    fuzzDiscMount();
    const bool english = ourMap->init();
    FUZZ_CHECK(english == ourMap->isLoaded(eLangEnglishUS));
    for (EVelbinLanguage language : {eLangGerman, eLangJapanese}) {
        const bool loaded = ourMap->load(language);
        // A refused language must leave no character maps behind, or later lookups would read a
        // half-loaded file.
        FUZZ_CHECK(loaded || ourMap->getCharMapCount(language) == 0);
        if (loaded) {
            // Set by hand so that the lookups below go through a translation. Japanese is tried
            // last, so it wins when both load.
            ourMap->mCurrentLanguage = language;
        }
    }
    FUZZ_CHECK(english || ourMap->mEnglishStringCount == 0);
    const int count = ourMap->mEnglishStringCount;
    // Ids on and around both ends of the table. With 3 strings they are -1, 0, 1, 1, 2, 3, 4 and
    // the largest int; with none, everything asked for is out of range and must still give a
    // string.
    for (int id : {-1, 0, 1, count / 2, count - 1, count, count + 1, 0x7FFFFFFF}) {
        // Strictly less, so that the closing NUL fits in the buffer as well.
        FUZZ_CHECK(std::strlen(ourMap->getStr(id)) < size_t(LanguageStrMap::kStrBufferSize));
        ourMap->translateSIDToLocalizedKAVString(id);
        ourMap->getFont(id);
    }
    for (EVelbinLanguage language : {eLangEnglishUS, ourMap->mCurrentLanguage}) {
        const LanguageStrMap::LangInfo& lang = ourMap->mLanguages[language];
        for (int i = 0; i < lang.charMapCount; ++i) {
            checkNames(lang.charMaps[i]);
        }
    }
    FUZZ_CHECK(ourMap->searchForStrId("") >= -1);
    ourMap->kill();
}

void seedsLanguageMap(FuzzSeeds& out) {
    STestStringMap plain;
    plain.strings = {{"STR_OK", "OK"}, {"STR_LINES", "one\r\ntwo"}, {"STR_EMPTY", ""}};
    out.push_back({"three_strings", makeLsmFile(plain)});
    STestStringMap later = plain;
    later.firstIndex = 3;
    later.extraChunks = {{7, 0, "extra"}};
    out.push_back({"first_index_and_extra", makeLsmFile(later)});
    STestStringMap noNames = plain;
    noNames.writeNames = false;
    out.push_back({"no_names", makeLsmFile(noNames)});
}

// ---- Animated sprites ---------------------------------------------------------------------------

void initSprite() {
    setUpScreenPicture(64, 64);
    // Static, because tempVertexBuffer keeps pointing at it long after this function has returned.
    alignas(32) static float scratch[4096];
    CMini3D::tempVertexBuffer = scratch;
    fuzzDiscWrite("art/red.tex",
                  makeTexFile(3, {makeTestImage(8, 8, [](int x, int) { return x < 4 ? 0xFF0000FFu : 0x80FFFFFFu; })}));
    STestStringMap english;
    english.strings = {{"STR_CAP", "Cap"}, {"STR_TWO", "Two lines\nof it"}};
    fuzzDiscWrite(lsmDiscPath(gLangFileNames[eLangEnglishUS]), makeLsmFile(english));
    // The mount has to come after both writes and before Text.init, which reads the English file
    // from the disc.
    fuzzDiscMount();
    FUZZ_CHECK(Velbin::Text.init());
}

void runSprite(const uint8_t* data, size_t size) {
    fuzzDiscFile("data/fuzz.sa", std::string(reinterpret_cast<const char*>(data), size));
    {
        // The inner scope destroys the sprite before the reference count is checked; with the
        // sprite still alive, its textures would rightly be in use.
        Sprite sprite;
        // The result is ignored on purpose of coverage: a refused file goes through the same calls
        // below as a loaded one, so an empty sprite must withstand them.
        sprite.load("fuzz.sa", true);
        sprite.play(true, 0.5f, 1.0f, false);
        for (int f = 0; f < 6; ++f) {
            sprite.update(0.25f);
            sprite.render(-1.0f);
        }
        for (float t : {0.0f, 0.05f, 1.0f, 100.0f, -1.0f}) {
            sprite.renderScene(t, 1.0f);
        }
        sprite.play(false, 0.5f, 1.0f, true);
        sprite.update(1000.0f);
        sprite.render(0.5f);
        // Runs one index past each end. A sprite with no textures is asked for -1 and 0, and both
        // must give null.
        for (int i = -1; i <= sprite.getNumTextures(); ++i) {
            FUZZ_CHECK((sprite.getTexture(i) != nullptr) == (i >= 0 && i < sprite.getNumTextures()));
            sprite.getTextureName(i);
        }
    }
    // The sprite gave its textures back.
    FUZZ_CHECK(textureCacheReferenceCount("red.tga") == 0);
}

void seedsSprite(FuzzSeeds& out) {
    STestFrame a, b;
    // STR_CAP is one of the strings initSprite put in the English map, so this caption resolves to
    // real text when drawn.
    a.tags = saColour(0xFF102030u) + saFloat('I', 2.0f) + saFloat('R', 30.0f) + saCaption("STR_CAP") +
             saFloat('X', -20.0f) + saFloat('Y', 0.0f) + saFloat('x', 20.0f) + saFloat('y', 10.0f) + saAnchor(32);
    b.x = 10.0f;
    b.tags = saFlag('M') + saFlag('F') + saFloat('U', 0.5f) + saWord('Q', 7);
    STestClip clip;
    clip.textures = {"red", ""};
    clip.frames = {a, b};
    clip.interpolation = 0x1F;
    STestSprite s;
    s.clips = {clip};
    s.framesPerSecond = 10.0f;
    s.frameCount = 4;
    s.layers = {{0, 5.0f, 6.0f, 0.0f, 1.0f, 2}, {0, 0, 0, 0.1f, 0.5f, 3}};
    s.colourKeys = {{0.0f, 0xFF0000FFu}, {0.3f, 0x00FFFFFFu}};
    s.cues = {{0.1f, 'L', "Chime"}};
    s.canvasWidth = 64;
    s.canvasHeight = 64;
    out.push_back({"two_frames", makeSpriteFile(s)});
    STestSprite bare;
    out.push_back({"bare", makeSpriteFile(bare)});
}

// The first null after the seeds means that no fatal stop is accepted: bad input must be refused
// by return value, and any stop counts as a finding.
const SFuzzTarget kChunkReader = {"chunk_reader", nullptr, runChunkReader, seedsChunkReader, nullptr, nullptr};
const SFuzzTarget kLanguageMap = {"language_map", initLanguageMap, runLanguageMap, seedsLanguageMap, nullptr, nullptr};
const SFuzzTarget kSprite = {"sprite", initSprite, runSprite, seedsSprite, nullptr, nullptr};
const CFuzzRegistration theChunkReader(kChunkReader);
const CFuzzRegistration theLanguageMap(kLanguageMap);
const CFuzzRegistration theSprite(kSprite);

} // namespace
