// See kwz_writer.h.
#include "tests/support/kwz_writer.h"

// Assembles the header byte by byte, low byte first, so the image is the same whatever the host's
// byte order.
std::string writeKWZ(int compression, uint32_t unpackedSize, const std::string& data, int version,
                     const std::string& magic) {
    std::string out = magic.substr(0, 4);
    // A short magic is padded with zero bytes, keeping the later fields at their offsets.
    out.resize(4, '\0');
    out.push_back(char(version & 0xFF));
    out.push_back(char((version >> 8) & 0xFF));
    out.push_back(char(compression & 0xFF));
    out.push_back(char((compression >> 8) & 0xFF));
    for (int i = 0; i < 4; ++i) {
        out.push_back(char((unpackedSize >> (8 * i)) & 0xFF));
    }
    return out + data;
}
