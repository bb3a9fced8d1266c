// See pod_writer.h.
#include "tools/content/pod_writer.h"

#include "engine/files/codec/codec.h"
#include "tools/content/codec_run.h"

namespace {

// Lays out an archive in memory and offers small tools for making and editing its contents.
// writePod first gathers the member data and the names, noting each offset, because the header
// must state where the table starts before any of it is written. compressedPodEntry prepares
// members for it, and the word functions read or change fields of the finished bytes.
void podPutWord(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(char((v >> (8 * i)) & 0xFF));
    }
}

// Cuts the text to size - 1 bytes so that a zero always ends the field: 80 bytes hold at most 79
// characters.
void putPodText(std::string& out, const std::string& text, int size) {
    std::string field = text.substr(0, size_t(size - 1));
    field.resize(size_t(size), '\0');
    out += field;
}

} // namespace

// Reads from the top byte down. All four bytes from `offset` on must lie inside the string.
uint32_t podWordAt(const std::string& bytes, int offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | (unsigned char)bytes[size_t(offset + i)];
    }
    return v;
}

void podPatchWord(std::string& bytes, int offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[size_t(offset + i)] = char((value >> (8 * i)) & 0xFF);
    }
}

std::string writePod(const std::vector<SPodWriterEntry>& entries, const SPodWriterOptions& options) {
    // Must equal the bytes written below, as member offsets count from the start of the archive:
    // 288, plus 80 for the next archive's name.
    int headerSize = options.version == 500 ? 368 : 288;
    int entrySize = options.version == 300 ? 20 : 28;

    std::string data;
    std::vector<uint32_t> dataOffsets;
    for (const auto& e : entries) {
        // Taken before the member is appended. With a 288-byte header, members of 5 and 3 bytes
        // start at 288 and 296, and the table at 300.
        dataOffsets.push_back(uint32_t(headerSize + int(data.size())));
        data += e.data;
        data.resize((data.size() + 3) & ~size_t(3), '\0');
    }
    std::string names;
    std::vector<uint32_t> nameOffsets;
    for (const auto& e : entries) {
        // Counted from the start of the name table, unlike the data offsets.
        nameOffsets.push_back(uint32_t(names.size()));
        names += e.name;
        names.push_back('\0');
    }
    uint32_t tableOffset = uint32_t(headerSize + int(data.size()));

    std::string out;
    out += "POD";
    out.push_back(char('0' + options.version / 100));
    podPutWord(out, 0);
    putPodText(out, options.text0, 80);
    podPutWord(out, uint32_t(entries.size()));
    podPutWord(out, 0x92);
    podPutWord(out, 0x96);
    podPutWord(out, uint32_t(options.priority));
    putPodText(out, "second text", 80);
    putPodText(out, "third text", 80);
    podPutWord(out, tableOffset);
    podPutWord(out, 0);
    podPutWord(out, uint32_t(names.size()));
    podPutWord(out, 0); // no trailing records
    podPutWord(out, 0);
    podPutWord(out, 0);
    if (options.version == 500) {
        putPodText(out, options.nextPod, 80);
    }
    out += data;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        podPutWord(out, nameOffsets[i]);
        // The size without the alignment zeros.
        podPutWord(out, uint32_t(e.data.size()));
        podPutWord(out, dataOffsets[i]);
        if (entrySize == 28) {
            podPutWord(out, uint32_t(e.unpackedSize < 0 ? int(e.data.size()) : e.unpackedSize));
            podPutWord(out, uint32_t(e.compression));
        }
        podPutWord(out, 0xDEADBEEF); // the 8 unused bytes
        podPutWord(out, 0xDEADBEEF);
    }
    out += names;
    return out;
}

SPodWriterEntry compressedPodEntry(const std::string& name, const std::string& bytes, ECompressionType type) {
    // Starts out as a stored member, so every early return and a failed run give the bytes
    // unchanged.
    SPodWriterEntry entry{name, bytes, eCompressionNone, -1};
    if (type == eCompressionNone || bytes.empty()) {
        return entry;
    }
    CCodec* codec = getCompressor(type, true);
    if (!codec) {
        return entry; // no such compressor: stored
    }
    codec->start();
    std::vector<uint8_t> packed;
    const bool ok = runCodecOver(*codec, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), packed);
    releaseCodec(codec);
    // An equal size does not count as a gain and stays stored.
    if (ok && packed.size() < bytes.size()) {
        entry.data.assign(packed.begin(), packed.end());
        entry.compression = type;
        entry.unpackedSize = int(bytes.size());
    }
    return entry;
}
