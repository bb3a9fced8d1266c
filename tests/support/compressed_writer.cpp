// Compressed fixture writers and generated sample data.
#include "tests/support/compressed_writer.h"

#include "tools/content/codec_run.h"

#include <cstring>
#include <string>

namespace {
// Makes repeatable codec test data and runs the engine's codecs over whole buffers. The generators
// share one linear congruential generator that drops the low eight bits of its state and returns
// 24-bit values, so size and seed fix every byte. The codec helpers take a codec from
// getCompressor, start it, run it and hand it back through releaseCodec. makeKWZFile puts a header
// in front of what compressWithType returns.
struct SRng {
    uint32_t s;
    uint32_t next() {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
};
} // namespace

// The codec stays the caller's to release. The result of runCodecOver is dropped, so a failure
// shows only in the output.
ByteVector runCodecWhole(CCodec& codec, const ByteVector& data) {
    codec.start();
    ByteVector out;
    runCodecOver(codec, data.data(), data.size(), out);
    return out;
}

ByteVector compressWithType(ECompressionType type, const ByteVector& data) {
    CCodec* codec = getCompressor(type, true);
    ByteVector out = runCodecWhole(*codec, data);
    releaseCodec(codec);
    return out;
}

bool decompressWithType(ECompressionType type, const ByteVector& packed, ByteVector& out) {
    CCodec* codec = getCompressor(type, false);
    codec->start();
    // The result is held in a variable so that the codec is released after a failure as well as
    // after a success.
    bool ok = runCodecOver(*codec, packed.data(), packed.size(), out);
    releaseCodec(codec);
    return ok;
}

ByteVector makeKWZFile(ECompressionType type, const ByteVector& data, int version) {
    ByteVector file = {'k', 'w', 'z', 0};
    file.push_back(static_cast<uint8_t>(version));
    file.push_back(static_cast<uint8_t>(version >> 8));
    file.push_back(static_cast<uint8_t>(type));
    file.push_back(static_cast<uint8_t>(type >> 8));
    // This is the size before compression, stored low byte first: 300 bytes become 2C 01 00 00.
    uint32_t size = static_cast<uint32_t>(data.size());
    for (int i = 0; i < 4; i++)
        file.push_back(static_cast<uint8_t>(size >> (8 * i)));
    ByteVector packed = compressWithType(type, data);
    file.insert(file.end(), packed.begin(), packed.end());
    return file;
}

ByteVector makeTextCorpus(int size, uint32_t seed) {
    static const char* const words[] = {
        "the",   "tower", "platform", "turns",  "a",      "stack",    "of",    "shapes",  "falls",  "into",
        "slot",  "star",  "heart",    "circle", "square", "level",    "when",  "player",  "chute",  "and",
        "meter", "fills", "boss",     "engine", "frame",  "render",   "sound", "world",   "script", "actor",
        "is",    "with",  "for",      "to",     "in",     "creature", "notch", "blocker", "race",   "bonus"};
    SRng rng{seed};
    std::string text;
    text.reserve(static_cast<size_t>(size) + 16);
    int sentence = 0;
    while (static_cast<int>(text.size()) < size) {
        const char* w = words[rng.next() % (sizeof(words) / sizeof(words[0]))];
        if (sentence == 0) {
            text += static_cast<char>(w[0] - 'a' + 'A');
            text += w + 1;
        } else {
            text += w;
        }
        // The limit is drawn anew after each word, so a sentence has at least 7 words (7 > 6) and
        // at most 16 (16 > 15).
        if (++sentence > 6 + static_cast<int>(rng.next() % 10)) {
            text += (rng.next() % 5 == 0) ? ".\n" : ". ";
            sentence = 0;
        } else {
            text += ' ';
        }
    }
    // The loop stops at or past size, so the text is cut to the exact length, perhaps in the
    // middle of a word.
    return ByteVector(text.begin(), text.begin() + size);
}

ByteVector makeAssetBuffer(int size, uint32_t seed) {
    SRng rng{seed};
    ByteVector out;
    out.reserve(static_cast<size_t>(size));
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; i++)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    while (static_cast<int>(out.size()) < size) {
        // A chunk header, a float table of smooth values, an index run, zero padding.
        const char tag[4] = {'M', 'E', 'S', 'H'};
        out.insert(out.end(), tag, tag + 4);
        int count = 64 + static_cast<int>(rng.next() % 512);
        put32(static_cast<uint32_t>(count));
        float x = static_cast<float>(rng.next() % 1000) * 0.01f;
        for (int i = 0; i < count; i++) {
            // Each step lies between -0.1 and +0.099, so neighbouring floats stay close, unlike
            // random bytes.
            x += static_cast<float>(static_cast<int>(rng.next() % 200) - 100) * 0.001f;
            uint32_t bits;
            std::memcpy(&bits, &x, 4);
            put32(bits);
        }
        uint16_t index = 0;
        for (int i = 0; i < count; i++) {
            // Rises by 0 to 2 a step; with at most 575 entries it stays below 1151 and cannot
            // wrap.
            index = static_cast<uint16_t>(index + (rng.next() % 3));
            out.push_back(static_cast<uint8_t>(index));
            out.push_back(static_cast<uint8_t>(index >> 8));
        }
        out.insert(out.end(), 32 + rng.next() % 200, 0);
    }
    // Cuts the last chunk wherever size falls, so it may be incomplete.
    out.resize(static_cast<size_t>(size));
    return out;
}

ByteVector makeRandomBytes(int size, uint32_t seed) {
    SRng rng{seed};
    ByteVector out(static_cast<size_t>(size));
    for (auto& b : out)
        b = static_cast<uint8_t>(rng.next() >> 16); // the top bits: the low ones repeat soon
    return out;
}

ByteVector bytes(std::initializer_list<int> list) {
    ByteVector v;
    for (int b : list)
        v.push_back(static_cast<uint8_t>(b));
    return v;
}
