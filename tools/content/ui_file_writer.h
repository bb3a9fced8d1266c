// Writes the UI library's files, big-endian as the console stored them: chunk containers (any
// header bytes, sizes that lie, files cut short), ".lsm" language string maps (one file per
// char map, the numbered sets of the four languages that use them) and ".sa" animated sprites
// with every frame tag and table. Fonts for them come from font_writer, textures from
// texture_asset_writer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// ---- Chunk containers -------------------------------------------------------------------------

struct STestChunk {
    uint8_t id = 1;
    uint8_t reserved = 0;
    std::string data;
    int64_t lengthOverride = -1; // the stored length when not -1 (the data is written as given)
};

struct SChunkFileOptions {
    uint8_t platform = 206;
    uint8_t version = 1;
    int64_t totalSizeOverride = -1; // the stored total size when not -1 (else the file's size)
};

// Header, then the chunks one after the other.
std::string makeChunkFile(const std::vector<STestChunk>& chunks, const SChunkFileOptions& options = {});
// Six header bytes alone.
std::string makeChunkFileHeader(uint8_t platform, uint8_t version, uint32_t totalSize);

// ---- Language string maps ----------------------------------------------------------------------

struct STestString {
    std::string name;
    std::string text; // carriage returns are written as given
};

struct STestStringMap {
    std::vector<STestString> strings;
    int32_t firstIndex = 0;
    bool writeTexts = true, writeOffsets = true, writeNames = true, writeFirstIndex = true;
    std::vector<STestChunk> extraChunks; // written after the others
};

// The chunk data of each kind, for files a test assembles itself.
std::string lsmTextsChunk(const std::vector<STestString>& strings);
std::string lsmOffsetsChunk(const std::vector<STestString>& strings);
std::string lsmNamesChunk(const std::vector<STestString>& strings);
std::string lsmFirstIndexChunk(int32_t firstIndex);

std::string makeLsmFile(const STestStringMap& map, const SChunkFileOptions& options = {});
// The disc path of a language's file: "data/<name>.lsm", or "data/<name><number>.lsm" for a
// number above 0.
std::string lsmDiscPath(const char* languageName, int number = 0);

// ---- Animated sprites --------------------------------------------------------------------------

// Tagged frame fields, each one letter and its data; concatenated into STestFrame::tags.
std::string saColour(uint32_t argb);                  // "C"
std::string saFloat(char letter, float value);        // "I", "J", "R", "U", "V", "X", "Y", "x", "y"
std::string saFlag(char letter);                      // "M", "F" (or any letter alone)
std::string saCaption(const std::string& stringName); // "S"
std::string saAnchor(uint16_t grid);                  // "A"
std::string saWord(char letter, uint32_t value);      // "Q", "P", "O"

struct STestFrame {
    float x = 0.0f, y = 0.0f;
    uint8_t texture = 0; // 255: none
    std::string tags;    // followed by "L" unless endTag is false
    bool endTag = true;
};

struct STestClip {
    int16_t valueA = 0, valueB = 0;
    float framesPerSecond = 30.0f;
    uint8_t interpolation = 0; // bit 0 position, 1 rotation, 2 colour, 3 scale, 4 texture offset
    std::vector<std::string> textures;
    std::vector<STestFrame> frames;
    int textureCountOverride = -1;    // the stored count (u8) when not -1
    int frameCountOverride = -100000; // the stored count (s16) when set
};

struct STestLayer {
    int16_t clip = 0;
    float x = 0.0f, y = 0.0f, start = 0.0f, end = 0.0f;
    uint8_t mode = 1; // 1 hold, 2 loop, 3 ping-pong
};

struct STestCue {
    float time = 0.0f;
    uint8_t mark = 0; // 'L' loops
    std::string sound;
};

struct STestSprite {
    std::string magic = "SASF";
    uint32_t version = 47;
    std::vector<STestClip> clips;
    float framesPerSecond = 30.0f;
    int16_t frameCount = 30;
    std::vector<STestLayer> layers;
    std::vector<std::pair<float, uint32_t>> colourKeys; // time, ARGB
    std::vector<STestCue> cues;
    int16_t canvasWidth = 640, canvasHeight = 480;
    // Stored counts when not -1 (the records written are those given).
    int64_t clipCountOverride = -1, layerCountOverride = -1, keyCountOverride = -1, cueCountOverride = -1;
};

std::string makeSpriteFile(const STestSprite& sprite);
// A string field as the sprite file stores it: s16 length, then the bytes.
std::string saString(const std::string& text);
