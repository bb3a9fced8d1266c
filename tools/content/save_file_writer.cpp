// The save memory's formats (see save_file_writer.h).
#include "tools/content/save_file_writer.h"

#include <algorithm>
#include <cstring>

namespace {

// Builds each save-memory format as bytes in a string. Fixed-layout parts start as a zero-filled
// string of their final size and get their fields at absolute offsets through the putSave helpers,
// so whatever is not written stays zero. Multi-byte values go out most significant byte first. The
// save header is checksummed only once its other fields are in place, and a banner picture passes
// through the texel encoder and then the block-chain writer.
void putSave32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        s[at + size_t(i)] = char(uint8_t(v >> (24 - 8 * i)));
    }
}
void putSave16(std::string& s, size_t at, uint16_t v) {
    s[at] = char(uint8_t(v >> 8));
    s[at + 1] = char(uint8_t(v));
}
// Copies at most `field` - 1 bytes and writes no terminator: the zero already in the buffer ends
// the text. A 40-character title in a 32-byte field keeps 31 characters.
void putSaveText(std::string& s, size_t at, const std::string& text, size_t field) {
    std::memcpy(&s[at], text.data(), std::min(text.size(), field - 1));
}

} // namespace

uint32_t saveHeaderCrc(const unsigned char* data, size_t length) {
    static uint32_t table[256];
    static bool made = false;
    if (!made) {
        // Entry i is byte i pushed through eight shift steps: for i = 1 the set bit reaches the
        // top after seven shifts, and the eighth gives 0x04C11DB7.
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i << 24;
            for (int k = 0; k < 8; ++k) {
                c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            }
            table[i] = c;
        }
        made = true;
    }
    uint32_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        // Both operands lie in 0 to 255, so the index stays inside the table; `data` has to be
        // unsigned for that.
        crc = (crc << 8) ^ table[(crc >> 24) ^ data[i]];
    }
    return crc;
}

std::string makeSaveFile(const SSaveFileFields& fields, const std::string& data) {
    std::string file(2560, '\0');
    putSaveText(file, 0, fields.title, 32);
    putSaveText(file, 32, fields.secondLine, 32);
    for (int i = 0; i < 2048; ++i) {
        // Only the low byte is kept, so the filler runs 0, 7, ... 252, 3 and on. It ends at 2112,
        // where the length word starts.
        file[64 + size_t(i)] = char(i * 7);
    }
    // 0xffffffff asks for the real size, so that one value cannot be stored as a length.
    putSave32(file, 2112, fields.dataLength == 0xffffffffu ? uint32_t(data.size()) : fields.dataLength);
    putSave32(file, 2116, fields.time);
    putSaveText(file, 2120, fields.description, 128);
    // Covers bytes 0 to 2247, so every field below 2248 must be written before this; the CRC word,
    // the zeros after it and the data are outside the sum.
    uint32_t crc = saveHeaderCrc(reinterpret_cast<const unsigned char*>(file.data()), 2248);
    putSave32(file, 2248, fields.badCrc ? crc + 1 : crc);
    return file + data;
}

std::string makeSavePayload(const SPayloadFields& fields) {
    std::string p(10300, '\0');
    putSave32(p, 0, fields.magic);
    putSave32(p, 4, fields.version);
    p[8] = char(fields.handheldUnlocked);
    putSave32(p, 12, uint32_t(fields.settingA));
    putSave32(p, 16, uint32_t(fields.settingB));
    for (int i = 0; i < 8; ++i) {
        const SProfileFields& pr = fields.profiles[i];
        // Eight records of 1,284 bytes after the 28-byte head: the last starts at 9016 and ends at
        // 10300, the payload's size.
        size_t base = 28 + size_t(i) * 1284;
        p[base + 16] = char(pr.icon);
        putSave32(p, base + 20, uint32_t(pr.lastLevel));
        for (int level : pr.levelsDone) {
            // Levels are not range-checked here: 0 to 275 stay below the word at `base` + 300. A
            // repeated level just sets its byte again.
            p[base + 24 + size_t(level)] = 1;
        }
        putSave32(p, base + 300, pr.highOfLevel0);
        putSave32(p, base + 664, uint32_t(pr.lowOfLevel0));
        putSave32(p, base + 1028, uint32_t(pr.extraA0));
        putSave16(p, base + 1208 + 29 * 2, uint16_t(pr.extraC29));
    }
    return p;
}

std::string makeBlockChainPicture(const std::vector<SPictureBlock>& blocks, int32_t firstOverride) {
    std::string file(38, '\0');
    // The first block follows this word, at byte 38. An override of 0 is stored as given; a
    // negative one selects 38.
    putSave32(file, 34, firstOverride >= 0 ? uint32_t(firstOverride) : 38u);
    for (const SPictureBlock& b : blocks) {
        std::string head(12, '\0');
        std::memcpy(&head[0], b.tag.data(), std::min<size_t>(8, b.tag.size()));
        // An override changes only the stored size; the body is still written whole. A 100-byte
        // body normally stores 112.
        putSave32(head, 8, b.sizeOverride >= 0 ? uint32_t(b.sizeOverride) : uint32_t(12 + b.body.size()));
        file += head + b.body;
    }
    return file;
}

std::string makeRawArgbPicture(int width, int height, uint32_t (*pixel)(int x, int y)) {
    std::string file(size_t(width * height * 4), '\0');
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            putSave32(file, size_t((y * width + x) * 4), pixel(x, y));
        }
    }
    return file;
}

std::string encodeBannerTexels(const STestImage& image) {
    std::string out;
    out.reserve(size_t(image.width * image.height * 2));
    for (int ty = 0; ty < image.height; ty += 4) {
        for (int tx = 0; tx < image.width; tx += 4) {
            for (int y = ty; y < ty + 4; ++y) {
                for (int x = tx; x < tx + 4; ++x) {
                    const uint8_t* p = &image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
                    // Only alpha 255 takes the opaque form: pure red gives 0xFC00. With alpha 128
                    // the same red gives 0x4F00, alpha being cut to three bits.
                    const unsigned v = p[3] == 255 ? 0x8000u | unsigned(p[0] >> 3) << 10 | unsigned(p[1] >> 3) << 5 |
                                                         unsigned(p[2] >> 3)
                                                   : unsigned(p[3] >> 5) << 12 | unsigned(p[0] >> 4) << 8 |
                                                         unsigned(p[1] >> 4) << 4 | unsigned(p[2] >> 4);
                    out.push_back(char(uint8_t(v >> 8)));
                    out.push_back(char(uint8_t(v)));
                }
            }
        }
    }
    return out;
}

std::string makeBannerPicture(const STestImage& image) {
    return makeBlockChainPicture({{"nw4r_txd", encodeBannerTexels(image)}});
}
