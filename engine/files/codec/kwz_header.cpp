// The compressed-file header (see kwz_header.h).
#include "engine/files/codec/kwz_header.h"

#include "engine/files/stream/stream.h"
#include "engine/files/stream/stream_file.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/byte_order.h"
#include "engine/ground/strings/path_utils.h"

#include <cstring>

// Turns a ".kwz" file into a record of its compressed data. getKWZFileInfo adds the suffix, has
// the lookup resolve the longer name, then opens the result and lets readKWZHeader parse and check
// the first 12 bytes. The header struct is filled before it is checked, so its fields count only
// after a true answer.
bool readKWZHeader(CInStream& stream, const char* name, SKWZHeader* header) {
    unsigned char bytes[kKWZHeaderSize];
    if (stream.read(bytes, kKWZHeaderSize) != kKWZHeaderSize) {
        debugPrintf("Error reading KWZ header from %s!\n", name);
        return false;
    }
    // Field by field from the file's little-endian order.
    std::memcpy(header->magic, bytes, 4);
    std::memcpy(&header->version, bytes + 4, 2);
    std::memcpy(&header->compression, bytes + 6, 2);
    std::memcpy(&header->unpackedSize, bytes + 8, 4);
    SwapBytes(header->version);
    SwapBytes(header->compression);
    SwapBytes(header->unpackedSize);
    if (std::memcmp(header->magic, "kwz", 4) != 0) {
        debugPrintf("First four bytes of KWZ header from %s weren't \"kwz\"!\n", name);
        return false;
    }
    if (header->version != kKWZVersion) {
        debugPrintf("KWZ header version for %s was %d (expected %d)!\n", name, int(header->version), kKWZVersion);
        return false;
    }
    // Compression 10 is the last value accepted. The size limit keeps getKWZFileInfo's cast to int
    // from going negative.
    if (header->compression > kMaxCompressionType || header->unpackedSize > 0x7FFFFFFFu) {
        debugPrintf("Error reading KWZ header from %s!\n", name);
        return false;
    }
    return true;
}

bool getKWZFileInfo(SFileInfo* info, FileInfoHook lookup) {
    int length = int(strnlen(info->name, sizeof(info->name)));
    if (length > kMaxPathLength - 4) {
        debugPrintf("Filename %s is too long to append '.kwz' - skipping compressed version.\n", info->name);
        return false;
    }
    // Five bytes take the NUL along. From here on the name is altered, so the paths below must run
    // through removeExtension; the return above leaves it untouched.
    std::memcpy(info->name + length, ".kwz", 5);
    bool found = lookup(info);
    if (found) {
        CInStreamRawFile file;
        SKWZHeader header;
        if (!file.open(*info)) {
            debugPrintf("Couldn't open %s after getLocalFileInfo confirmed its existence!\n", info->name);
            found = false;
        } else if (!readKWZHeader(file, info->name, &header) || info->size < kKWZHeaderSize) {
            found = false;
        } else {
            info->compression = ECompressionType(header.compression);
            info->unpackedSize = int(header.unpackedSize);
            // A 1012-byte file at offset 2048 becomes 1000 bytes at 2060. The header is read
            // first, because the open uses the offset as the lookup left it.
            info->size -= kKWZHeaderSize;
            info->offset += kKWZHeaderSize;
        }
        file.close();
    }
    removeExtension(info->name);
    return found;
}
