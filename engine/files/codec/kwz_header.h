// The compressed-file header: a file stored under its name plus ".kwz" starts with 12 bytes
// naming the codec and the unpacked size; the compressed data follows directly.
//
//   offset 0  4  magic "kwz" and a NUL
//   offset 4  2  version, must be 0            (little-endian)
//   offset 6  2  compression (ECompressionType) (little-endian)
//   offset 8  4  unpacked size in bytes        (little-endian)
#pragma once

#include "engine/files/archive/file_info.h"
#include "engine/files/codec/compression_type.h"

#include <cstdint>

class CInStream;

constexpr int kKWZHeaderSize = 12;
constexpr int kKWZVersion = 0;
constexpr int kMaxCompressionType = eCompressionTypeCount - 1;

struct SKWZHeader {
    char magic[4];
    uint16_t version;
    uint16_t compression;
    uint32_t unpackedSize;
};

// Reads and checks the header at the stream's position; logs the reason (naming `name`) and
// answers false for a short read, a wrong magic or version, or a compression type or size
// no codec could produce.
bool readKWZHeader(CInStream& stream, const char* name, SKWZHeader* header);

// Looks up the ".kwz" variant of info->name with `lookup`; on success the record describes
// the compressed data (after the header) with its codec and unpacked size. info->name is the
// name asked for again afterwards, found or not.
bool getKWZFileInfo(SFileInfo* info, FileInfoHook lookup);
