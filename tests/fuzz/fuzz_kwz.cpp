// Compressed files: the input is a ".kwz" file. Its header is read; a header that passes is then
// read through the decompressing stream from memory and, as a staging file, through a file
// stream by its plain name. Both take a walk of reads, peeks, seeks from every origin (wild
// offsets too), position reads and steps back, and every byte they give must be the byte the
// codec decodes at that position.
#include "engine/files/archive/file_info.h"
#include "engine/files/archive/staging.h"
#include "engine/files/codec/codec.h"
#include "engine/files/codec/instream_pipe.h"
#include "engine/files/codec/kwz_header.h"
#include "engine/files/stream/stream_file.h"
#include "engine/files/stream/stream_memory.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/compressed_writer.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/xorshift.h"

#include <climits>
#include <cstring>
#include <string>

namespace {

constexpr size_t kDecodeLimit = 1 << 18;
constexpr int kSteps = 24;

// What the stream must give: the decoded bytes as far as known.
struct SReference {
    std::string bytes;
    bool complete; // the codec decoded everything (not stopped by failure or the limit)
    int logicalSize;
};

// The bytes read at position `at` must be the reference's.
void checkBytes(const SReference& ref, int at, const char* bytes, int n) {
    FUZZ_CHECK(at >= 0 && n >= 0);
    FUZZ_CHECK(int64_t(at) + n <= ref.logicalSize);
    if (size_t(at) + size_t(n) <= ref.bytes.size()) {
        FUZZ_CHECK(std::memcmp(ref.bytes.data() + at, bytes, size_t(n)) == 0);
    } else {
        FUZZ_CHECK(!ref.complete);
    }
}

// A byte read at `at` (or the end, when negative).
void checkByte(const SReference& ref, int at, int c) {
    if (c >= 0) {
        char byte = char(c);
        checkBytes(ref, at, &byte, 1);
    }
}

int wildOffset(SXorShift32& rng, int size) {
    switch (rng.below(6)) {
    case 0:
        return INT_MAX - rng.below(3);
    case 1:
        return INT_MIN + rng.below(3);
    case 2:
        return -rng.below(size + 2);
    default:
        return rng.below(size + 2);
    }
}

void walk(CInStream& in, const SReference& ref, uint32_t seed) {
    SXorShift32 rng{seed | 1};
    static char buffer[3000];
    for (int step = 0; step < kSteps; ++step) {
        const int at = in.tell();
        FUZZ_CHECK(at >= 0 && at <= ref.logicalSize);
        switch (rng.below(8)) {
        case 0: {
            int n = in.read(buffer, rng.below(int(sizeof(buffer))));
            if (n > 0) {
                checkBytes(ref, at, buffer, n);
                FUZZ_CHECK(in.tell() == at + n);
            }
            break;
        }
        case 1: {
            const int c = in.getChar();
            checkByte(ref, at, c);
            FUZZ_CHECK(in.tell() == at + (c >= 0 ? 1 : 0));
            break;
        }
        case 2:
            checkByte(ref, at, in.peek());
            FUZZ_CHECK(in.tell() == at);
            break;
        case 3:
        case 4:
        case 5: {
            const int whence = rng.below(3);
            const int offset = wildOffset(rng, ref.logicalSize);
            const int64_t base = whence == 0 ? 0 : whence == 1 ? at : ref.logicalSize;
            if (in.seek(offset, whence) == 1) {
                FUZZ_CHECK(base + offset >= 0 && base + offset <= ref.logicalSize);
                FUZZ_CHECK(in.tell() == base + offset);
            }
            break;
        }
        case 6: {
            const int pos = rng.below(ref.logicalSize + 1);
            checkByte(ref, pos, in.getCharAt(pos));
            FUZZ_CHECK(in.tell() == at);
            break;
        }
        default:
            if (in.ungetChar('x') == 1) {
                FUZZ_CHECK(in.tell() == at - 1);
            }
            break;
        }
    }
}

// Released also when a fatal stop unwinds past it.
struct SDecoder {
    explicit SDecoder(int type) : codec(getCompressor(ECompressionType(type), false)) { codec->start(); }
    ~SDecoder() { releaseCodec(codec); }
    SDecoder(const SDecoder&) = delete;
    SDecoder& operator=(const SDecoder&) = delete;
    CCodec* codec;
};

void throughPipe(const SKWZHeader& header, const SReference& ref, const uint8_t* payload, size_t size, uint32_t seed) {
    CInStreamMemory source(payload, int(size));
    SDecoder decoder(header.compression);
    CInStreamPipe pipe;
    pipe.open(decoder.codec, &source, 0, 2048);
    pipe.setLogicalSize(int(header.unpackedSize));
    walk(pipe, ref, seed);
}

void throughStagingFile(const std::string& file, const SReference& ref, uint32_t seed) {
    fuzzDiscFile("editdata/staging/wii/data/fuzz.bin.kwz", file);
    gCompressedStagingArea = true;
    addGetFileInfoHook(getStagingAreaFileInfo);
    addGetFileInfoHook(getLocalFileInfo);
    CInStreamFile in;
    if (in.open("data\\fuzz.bin", eFileModeBinary)) {
        walk(in, ref, seed);
        in.close();
    }
    CFileSystemReset::reset();
}

void run(const uint8_t* data, size_t size) {
    CInStreamMemory headerStream(data, int(size));
    SKWZHeader header;
    if (!readKWZHeader(headerStream, "fuzz.bin.kwz", &header)) {
        return;
    }
    const uint8_t* payload = data + kKWZHeaderSize;
    const size_t payloadSize = size - kKWZHeaderSize;
    SReference ref;
    {
        SDecoder decoder(header.compression);
        ref.complete = fuzzDecodeWhole(*decoder.codec, payload, payloadSize, kDecodeLimit, ref.bytes) == kCodecDone;
    }
    ref.logicalSize = int(header.unpackedSize);

    uint32_t seed = 2166136261u;
    for (size_t i = 0; i < size; ++i) {
        seed = (seed ^ data[i]) * 16777619u;
    }
    throughPipe(header, ref, payload, payloadSize, seed);
    // A stored file reads as the bytes it has, whatever size its header gives.
    if (header.compression == eCompressionNone) {
        ref.logicalSize = int(payloadSize);
    }
    throughStagingFile(std::string(reinterpret_cast<const char*>(data), size), ref, seed);
}

void cleanUp() {
    CFileSystemReset::reset();
}

void seeds(FuzzSeeds& out) {
    const ByteVector text = makeTextCorpus(5000);
    for (int type = 0; type < eCompressionTypeCount; ++type) {
        ByteVector file = makeKWZFile(ECompressionType(type), text);
        out.push_back({"type" + std::to_string(type), std::string(file.begin(), file.end())});
    }
    ByteVector tiny = makeKWZFile(eCompressionHuffman, ByteVector{'x'});
    out.push_back({"tiny", std::string(tiny.begin(), tiny.end())});
}

// A damaged body that the decoder rejects while a stream reads it is the pipe's fatal stop.
const char* const kStops[] = {"Codec failure in CInStreamPipe", nullptr};
const SFuzzTarget kTarget = {"kwz", nullptr, run, seeds, kStops, cleanUp};
const CFuzzRegistration theRegistration(kTarget);

} // namespace
