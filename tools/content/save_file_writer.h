// Writers of the save memory's formats: save files (checksummed header and data), the profile
// payload, and the pictures the banner is made from (the block-chain picture file and the raw
// ARGB file). Layouts as the save-memory code reads them; all fields big-endian.
#pragma once

#include "tools/content/texture_encoder.h"

#include <cstdint>
#include <string>
#include <vector>

// CRC-32 as the save header uses it (polynomial 0x04C11DB7, most significant bit first, no
// reflection, initial 0, no final XOR), computed by a table, independently of the engine.
uint32_t saveHeaderCrc(const unsigned char* data, size_t length);

struct SSaveFileFields {
    std::string title = "Title";
    std::string secondLine = "Second";
    std::string description = "Description";
    uint32_t time = 1234567;
    uint32_t dataLength = 0xffffffffu; // default: the data's size
    bool badCrc = false;               // store a CRC one off
};
// Header (2,560 bytes) followed by the data.
std::string makeSaveFile(const SSaveFileFields& fields, const std::string& data);

// One profile of the payload: fields the tests set; everything else zero.
struct SProfileFields {
    uint8_t icon = 0;
    int32_t lastLevel = 0;
    std::vector<int> levelsDone;
    uint32_t highOfLevel0 = 0;
    int32_t lowOfLevel0 = 0;
    int32_t extraA0 = 0;
    int16_t extraC29 = 0;
};
struct SPayloadFields {
    uint32_t magic = 0xAAAAAAAAu;
    uint32_t version = 2;
    uint8_t handheldUnlocked = 0;
    int32_t settingA = 0;
    int32_t settingB = 0;
    SProfileFields profiles[8];
};
// The 10,300-byte payload.
std::string makeSavePayload(const SPayloadFields& fields);

// A picture file whose 32-bit big-endian word at byte 34 points to a chain of blocks (8-byte
// tag, 32-bit size including the 12-byte block header); `blocks` are {tag, body}.
struct SPictureBlock {
    std::string tag;
    std::string body;
    int32_t sizeOverride = -1; // stored size when not -1 (damaged files)
};
std::string makeBlockChainPicture(const std::vector<SPictureBlock>& blocks, int32_t firstOverride = -1);
// width x height pixels of 4 bytes, red, green, blue, alpha, row by row.
std::string makeRawArgbPicture(int width, int height, uint32_t (*pixel)(int x, int y));

// The banner's pictures as the save banner holds them: the banner 192 x 64, the icon 48 x 48.
constexpr int kBannerPictureWidth = 192, kBannerPictureHeight = 64;
constexpr int kBannerIconWidth = 48, kBannerIconHeight = 48;
// An image's texels as the banner holds them: RGB5A3 (opaque texels 1RRRRRGGGGGBBBBB, the others
// 0AAARRRRGGGGBBBB), in 4 x 4 tiles row by row, each 16-bit texel big-endian. The sides must be
// whole tiles.
std::string encodeBannerTexels(const STestImage& image);
// A picture file ("banner.tga", "icon.tga") of one texel block ("nw4r_txd") holding those texels.
std::string makeBannerPicture(const STestImage& image);
