// The UI library's file writer (see ui_file_writer.h).
#include "tools/content/ui_file_writer.h"

#include <cstring>

namespace {

// Serialises chunk containers, string maps and animated sprites into big-endian byte strings. The
// put functions append primitive values, and the larger writers build on them: makeLsmFile turns
// its string lists into chunks and passes them to makeChunkFile, while makeSpriteFile writes one
// continuous stream. The sa functions return ready-made field bytes, which a caller joins into a
// frame's tags. Override values replace stored counts and sizes but leave the data as it is, so a
// file can deliberately disagree with its own contents.
void putU8(std::string& out, uint8_t v) {
    out.push_back(char(v));
}
void putU16(std::string& out, uint16_t v) {
    out.push_back(char(v >> 8));
    out.push_back(char(v));
}
void putU32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(char(v >> shift));
    }
}
void putF32(std::string& out, float v) {
    uint32_t bits;
    // Copies the bit pattern, so the float is stored unconverted: 1.0 becomes 3F 80 00 00.
    std::memcpy(&bits, &v, 4);
    putU32(out, bits);
}

} // namespace

// ---- Chunk containers -------------------------------------------------------------------------

std::string makeChunkFileHeader(uint8_t platform, uint8_t version, uint32_t totalSize) {
    std::string out;
    putU8(out, platform);
    putU8(out, version);
    putU32(out, totalSize);
    return out;
}

std::string makeChunkFile(const std::vector<STestChunk>& chunks, const SChunkFileOptions& options) {
    std::string body;
    for (const STestChunk& chunk : chunks) {
        putU8(body, chunk.id);
        putU8(body, chunk.reserved);
        // The stored length covers the data alone, without the chunk's own 6 header bytes. Any
        // negative override means the real length.
        putU32(body, uint32_t(chunk.lengthOverride >= 0 ? chunk.lengthOverride : int64_t(chunk.data.size())));
        body += chunk.data;
    }
    const uint32_t total =
        uint32_t(options.totalSizeOverride >= 0 ? options.totalSizeOverride : int64_t(body.size() + 6));
    return makeChunkFileHeader(options.platform, options.version, total) + body;
}

// ---- Language string maps ----------------------------------------------------------------------

std::string lsmTextsChunk(const std::vector<STestString>& strings) {
    std::string out;
    for (const STestString& s : strings) {
        out += s.text;
        // The zero byte ends the string; lsmOffsetsChunk counts it too, so the two must change
        // together.
        out.push_back(0);
    }
    return out;
}

// Stores where each text starts, in bytes from the beginning of the texts chunk. Texts "ab" and
// "c" give 0 and 3, the terminator being counted.
std::string lsmOffsetsChunk(const std::vector<STestString>& strings) {
    std::string out;
    uint32_t at = 0;
    for (const STestString& s : strings) {
        putU32(out, at);
        at += uint32_t(s.text.size() + 1);
    }
    return out;
}

// Names follow the same order as the texts, so a name's position is also the index of its text.
// They get no offset table and have to be walked from zero byte to zero byte.
std::string lsmNamesChunk(const std::vector<STestString>& strings) {
    std::string out;
    for (const STestString& s : strings) {
        out += s.name;
        out.push_back(0);
    }
    return out;
}

std::string lsmFirstIndexChunk(int32_t firstIndex) {
    std::string out;
    // A negative index is stored in two's complement: -1 becomes FF FF FF FF.
    putU32(out, uint32_t(firstIndex));
    return out;
}

std::string makeLsmFile(const STestStringMap& map, const SChunkFileOptions& options) {
    // Chunk ids 1 to 4 stand for texts, offsets, names and first index. Leaving one out does not
    // change the others: offsets are still worked out from the strings when the texts are not
    // written.
    std::vector<STestChunk> chunks;
    if (map.writeTexts) {
        chunks.push_back({1, 0, lsmTextsChunk(map.strings)});
    }
    if (map.writeOffsets) {
        chunks.push_back({2, 0, lsmOffsetsChunk(map.strings)});
    }
    if (map.writeNames) {
        chunks.push_back({3, 0, lsmNamesChunk(map.strings)});
    }
    if (map.writeFirstIndex) {
        chunks.push_back({4, 0, lsmFirstIndexChunk(map.firstIndex)});
    }
    chunks.insert(chunks.end(), map.extraChunks.begin(), map.extraChunks.end());
    return makeChunkFile(chunks, options);
}

std::string lsmDiscPath(const char* languageName, int number) {
    std::string path = std::string("data/") + languageName;
    // Zero and negative numbers add nothing to the name.
    if (number > 0) {
        path += std::to_string(number);
    }
    return path + ".lsm";
}

// ---- Animated sprites --------------------------------------------------------------------------

std::string saString(const std::string& text) {
    std::string out;
    // The length counts bytes and no terminator follows: "abc" is stored as 00 03 and then its
    // three letters.
    putU16(out, uint16_t(text.size()));
    return out + text;
}

// Takes five bytes, the letter and then alpha, red, green and blue.
std::string saColour(uint32_t argb) {
    std::string out = "C";
    putU32(out, argb);
    return out;
}

std::string saFloat(char letter, float value) {
    std::string out(1, letter);
    putF32(out, value);
    return out;
}

std::string saFlag(char letter) {
    return std::string(1, letter);
}

std::string saCaption(const std::string& stringName) {
    return "S" + saString(stringName);
}

std::string saAnchor(uint16_t grid) {
    std::string out = "A";
    putU16(out, grid);
    return out;
}

std::string saWord(char letter, uint32_t value) {
    std::string out(1, letter);
    putU32(out, value);
    return out;
}

// Writes the clips first, then the sprite's rate and length, layers, colour keys, cues and canvas
// size. Records carry no sizes of their own, so a reader finds its place from the counts and the
// field order; changing either shifts everything after it.
std::string makeSpriteFile(const STestSprite& sprite) {
    // The magic goes out as raw bytes with no length, so one that is not four letters long moves
    // all later fields.
    std::string out = sprite.magic;
    putU32(out, sprite.version);
    putU32(out, uint32_t(sprite.clipCountOverride >= 0 ? sprite.clipCountOverride : int64_t(sprite.clips.size())));
    for (const STestClip& clip : sprite.clips) {
        putU16(out, uint16_t(clip.valueA));
        putU16(out, uint16_t(clip.valueB));
        putF32(out, clip.framesPerSecond);
        putU8(out, clip.interpolation);
        putU8(out, uint8_t(clip.textureCountOverride >= 0 ? clip.textureCountOverride : int(clip.textures.size())));
        for (const std::string& texture : clip.textures) {
            out += saString(texture);
        }
        // This count is signed, so -1 must be storable (as FF FF). The unset marker is therefore
        // -100000, outside the 16-bit range, where the other overrides treat any negative value as
        // unset.
        putU16(out, uint16_t(clip.frameCountOverride != -100000 ? clip.frameCountOverride : int(clip.frames.size())));
        for (const STestFrame& frame : clip.frames) {
            putF32(out, frame.x);
            putF32(out, frame.y);
            putU8(out, frame.texture);
            out += frame.tags;
            // The tags have no count or length, so "L" marks where a frame's tags stop; it is
            // written even when there are none.
            if (frame.endTag) {
                out += "L";
            }
        }
    }
    putF32(out, sprite.framesPerSecond);
    putU16(out, uint16_t(sprite.frameCount));
    // Clip and layer counts take 32 bits, while the key and cue counts below take 16.
    putU32(out, uint32_t(sprite.layerCountOverride >= 0 ? sprite.layerCountOverride : int64_t(sprite.layers.size())));
    for (const STestLayer& layer : sprite.layers) {
        putU16(out, uint16_t(layer.clip));
        putF32(out, layer.x);
        putF32(out, layer.y);
        putF32(out, layer.start);
        putF32(out, layer.end);
        putU8(out, layer.mode);
    }
    putU16(out, uint16_t(sprite.keyCountOverride >= 0 ? sprite.keyCountOverride : int64_t(sprite.colourKeys.size())));
    for (const auto& key : sprite.colourKeys) {
        putF32(out, key.first);
        putU32(out, key.second);
    }
    putU16(out, uint16_t(sprite.cueCountOverride >= 0 ? sprite.cueCountOverride : int64_t(sprite.cues.size())));
    for (const STestCue& cue : sprite.cues) {
        putF32(out, cue.time);
        putU8(out, cue.mark);
        out += saString(cue.sound);
    }
    putU16(out, uint16_t(sprite.canvasWidth));
    putU16(out, uint16_t(sprite.canvasHeight));
    return out;
}
