// See package_writer.h.
#include "tools/content/package_writer.h"

namespace {

// Builds a package as one growing byte string. addChunk and addEnd both go through
// addChunkClaiming, which pads the string so that the next head starts aligned.
void putWord(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(char((v >> (8 * i)) & 0xFF));
    }
}

} // namespace

// The first character lands in the top byte, so putWord, low byte first, stores "1tex" as "xet1".
uint32_t CPackageWriter::tagValue(const char* tag) {
    return (uint32_t((unsigned char)tag[0]) << 24) | (uint32_t((unsigned char)tag[1]) << 16) |
           (uint32_t((unsigned char)tag[2]) << 8) | uint32_t((unsigned char)tag[3]);
}

void CPackageWriter::addChunk(const char* tag, const std::string& name, const std::string& data) {
    addChunkClaiming(tag, name, uint32_t(data.size()), data);
}

void CPackageWriter::addChunkClaiming(const char* tag, const std::string& name, uint32_t size,
                                      const std::string& data) {
    putWord(mBytes, 0x596F6461);
    putWord(mBytes, tagValue(tag));
    putWord(mBytes, size);
    std::string field = name.substr(0, 116);
    field.resize(116, '\0');
    mBytes += field;
    mBytes += data;
    // Rounds the total up: 133 bytes become 160.
    mBytes.resize((mBytes.size() + 31) & ~size_t(31), '\0');
}

void CPackageWriter::addEnd() {
    addChunk("NoMo", "", "");
}
