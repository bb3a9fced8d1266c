// One target per decoder, codec_<name>, one per row of kCodecs. The input's first byte picks
// the variant and the piece sizes, the rest is the coded data. It is decoded three ways: whole
// through the memory core, through the core in small input and output pieces, and through the
// stream driver from an input that grows piece by piece into an output that refuses bytes.
// The three must produce the same bytes and agree on failure: a decoder resumes exactly where
// it stopped. A whole decode that succeeds is repeated with the exact-size buffer path and
// with skipping.
#include "engine/files/codec/codec.h"
#include "engine/files/stream/stream.h"
#include "engine/files/stream/stream_memory.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/compressed_writer.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

struct SCodecRow {
    // The decoder of a variant (0 to variants - 1) and its encoder for the seeds.
    int variants;
    CCodec* (*make)(int variant, bool compress);
};

// The rows of the targets registered at the end.
const SCodecRow kCodecs[] = {
    {1, [](int, bool c) { return getCodec(eCodecLZW, c); }},
    {3,
     [](int v, bool c) {
         const ECompressionType widths[] = {eCompressionRLE, eCompressionRLE16, eCompressionRLE32};
         return getCompressor(widths[v], c);
     }},
    {1, [](int, bool c) { return getCodec(eCodecBurrowsWheeler, c); }},
    {1, [](int, bool c) { return getCodec(eCodecMoveToFront, c); }},
    {1, [](int, bool c) { return getCodec(eCodecAsciiArmor, c); }},
    {1, [](int, bool c) { return getCodec(eCodecCheesyCipher, c); }},
    {1, [](int, bool c) { return getCodec(eCodecFibonacci, c); }},
    {1, [](int, bool c) { return getCodec(eCodecDBC, c); }},
    {1, [](int, bool c) { return getCodec(eCodecHuffman, c); }},
    {3,
     [](int v, bool c) {
         const ECompressionType pipes[] = {eCompressionRleBwtMtfRleHuffman, eCompressionBwtMtfLzw,
                                           eCompressionRleBwtMtfRleFibonacci};
         return getCompressor(pipes[v], c);
     }},
};

// Decoded output beyond these is not looked at: a few bytes may stand for a great many, and
// the piecewise runs take a call per piece.
constexpr size_t kOutputLimit = 1 << 18;
constexpr size_t kPiecewiseLimit = 1 << 12;

struct SResult {
    std::string out;
    bool ok = false;
    bool limited = false; // stopped at the output limit
};

// Input and output pieces of the piecewise runs.
struct SPieces {
    int in;
    int out;
};

SResult decodeWhole(CCodec& codec, const uint8_t* data, size_t size) {
    SResult result;
    int r = fuzzDecodeWhole(codec, data, size, kOutputLimit, result.out);
    result.ok = r == kCodecDone;
    result.limited = r == kCodecOutputFull;
    return result;
}

SResult decodeInPieces(CCodec& codec, const uint8_t* data, size_t size, SPieces pieces) {
    SResult result;
    std::string pending; // input the core has not taken yet
    size_t fed = 0;
    unsigned char room[256];
    bool ending = false;
    for (;;) {
        if (!ending && fed < size) {
            size_t n = std::min(size - fed, size_t(pieces.in));
            pending.append(reinterpret_cast<const char*>(data) + fed, n);
            fed += n;
        }
        const unsigned char* in = reinterpret_cast<const unsigned char*>(pending.data());
        SCodecSpan io{in, in + pending.size(), room, room + pieces.out, 0, 0};
        int r = ending ? codec.endSpan(io) : codec.convertSpan(io);
        result.out.append(reinterpret_cast<const char*>(room), size_t(io.out - room));
        pending.erase(0, size_t(io.in - in));
        if (r == kCodecFailed) {
            return result;
        }
        if (result.out.size() >= kPiecewiseLimit) {
            result.limited = true;
            return result;
        }
        if (r == kCodecDone && !ending && fed == size) {
            ending = true;
        } else if (r == kCodecDone && ending) {
            result.ok = true;
            return result;
        }
    }
}

// An input stream whose end moves out as data "arrives".
class CGrowingStream : public CInStream {
  public:
    CGrowingStream(const uint8_t* data, size_t size) : mData(data), mSize(int(size)) {}
    void grow(int n) { mVisible = std::min(mSize, mVisible + n); }
    bool complete() const { return mVisible == mSize; }

    int close() override { return 1; }
    int getChar() override { return mPosition < mVisible ? mData[mPosition++] : -1; }
    int getCharAt(int pos) override { return pos >= 0 && pos < mVisible ? mData[pos] : -1; }
    int peek() override { return mPosition < mVisible ? mData[mPosition] : -1; }
    int read(void* dst, int n) override {
        if (mPosition >= mVisible) {
            return -1;
        }
        n = std::min(n, mVisible - mPosition);
        std::memcpy(dst, mData + mPosition, size_t(n));
        mPosition += n;
        return n;
    }
    int seek(int offset, int whence) override {
        long long target = seekTarget(offset, whence, mPosition, mVisible);
        if (target < 0 || target > mVisible) {
            return 0;
        }
        mPosition = int(target);
        return 1;
    }
    int tell() override { return mPosition; }
    bool ok() override { return true; }
    int eof() override { return mPosition >= mVisible; }

  private:
    const uint8_t* mData;
    int mSize;
    int mVisible = 0;
    int mPosition = 0;
};

// An output stream that takes a few bytes and then refuses until drained.
class CNarrowOutput : public COutStream {
  public:
    explicit CNarrowOutput(int width) : mWidth(width) {}
    void drain() { mRoom = mWidth; }
    int putChar(unsigned char c) override { return write(&c, 1) == 1 ? 0 : -1; }
    int write(const void* src, int n) override {
        n = std::min(n, mRoom);
        if (n <= 0) {
            return 0;
        }
        if (mOut.size() < kPiecewiseLimit) {
            mOut.append(static_cast<const char*>(src), size_t(n));
        }
        mRoom -= n;
        return n;
    }
    std::string mOut;

  private:
    int mWidth;
    int mRoom = 0;
};

SResult decodeThroughStreams(CCodec& codec, const uint8_t* data, size_t size, SPieces pieces) {
    SResult result;
    CGrowingStream in(data, size);
    CNarrowOutput out(pieces.out);
    bool ending = false;
    int r = kCodecDone;
    for (;;) {
        if (!ending && r == kCodecDone) {
            if (in.complete()) {
                ending = true;
            }
            in.grow(pieces.in);
        }
        out.drain();
        r = ending ? codec.end(out) : codec.convertData(in, out);
        if (r == kCodecFailed) {
            break;
        }
        if (out.mOut.size() >= kPiecewiseLimit) {
            result.limited = true;
            break;
        }
        if (r == kCodecDone && ending) {
            result.ok = true;
            break;
        }
    }
    result.out = out.mOut;
    return result;
}

// Runs with limits compare only as far as both got.
void checkSame(const SResult& a, const SResult& b) {
    if (a.limited || b.limited) {
        size_t n = std::min(a.out.size(), b.out.size());
        FUZZ_CHECK(a.out.compare(0, n, b.out, 0, n) == 0);
        return;
    }
    FUZZ_CHECK(a.ok == b.ok);
    if (a.ok) {
        FUZZ_CHECK(a.out == b.out);
    }
}

template <class F> SResult withCodec(const SCodecRow& row, int variant, F run) {
    CCodec* codec = row.make(variant, false);
    codec->start();
    SResult result = run(*codec);
    releaseCodec(codec);
    return result;
}

void run(const SCodecRow& row, const uint8_t* data, size_t size) {
    if (size < 1) {
        return;
    }
    const int variant = data[0] % row.variants;
    const SPieces pieces{1 + (data[0] >> 4) * 7, 1 + ((data[0] >> 1) & 7) * 31};
    data++;
    size--;

    SResult whole = withCodec(row, variant, [&](CCodec& c) { return decodeWhole(c, data, size); });
    SResult piecewise = withCodec(row, variant, [&](CCodec& c) { return decodeInPieces(c, data, size, pieces); });
    checkSame(whole, piecewise);
    SResult streamed = withCodec(row, variant, [&](CCodec& c) { return decodeThroughStreams(c, data, size, pieces); });
    checkSame(whole, streamed);
    if (!whole.ok) {
        return;
    }

    withCodec(row, variant, [&](CCodec& c) {
        std::string exact(whole.out.size(), '\0');
        FUZZ_CHECK(c.convertBufferExactly(data, int(size), exact.data(), int(exact.size())));
        FUZZ_CHECK(exact == whole.out);
        return SResult();
    });
    withCodec(row, variant, [&](CCodec& c) {
        const int count = int(whole.out.size() / 2);
        CInStreamMemory in(data, int(size));
        FUZZ_CHECK(c.skipData(in, count, false) == count);
        return SResult();
    });
}

void seeds(const SCodecRow& row, FuzzSeeds& out) {
    const ByteVector samples[] = {makeTextCorpus(700), makeAssetBuffer(600), makeRandomBytes(200), ByteVector(300, 0),
                                  ByteVector()};
    for (int variant = 0; variant < row.variants; ++variant) {
        int index = 0;
        for (const ByteVector& sample : samples) {
            CCodec* codec = row.make(variant, true);
            ByteVector coded = runCodecWhole(*codec, sample);
            releaseCodec(codec);
            std::string bytes(1, char(72 + variant)); // 72 is a multiple of every variant count
            bytes.append(coded.begin(), coded.end());
            out.push_back({"variant" + std::to_string(variant) + "_" + std::to_string(index++), bytes});
        }
    }
}

template <int Row> void runRow(const uint8_t* data, size_t size) {
    run(kCodecs[Row], data, size);
}
template <int Row> void seedsOfRow(FuzzSeeds& out) {
    seeds(kCodecs[Row], out);
}

#define CODEC_TARGET(row, name)                                                                                        \
    const SFuzzTarget kTarget##row = {"codec_" name, nullptr, runRow<row>, seedsOfRow<row>, nullptr, nullptr};         \
    const CFuzzRegistration theRegistration##row(kTarget##row);
CODEC_TARGET(0, "lzw")
CODEC_TARGET(1, "rle")
CODEC_TARGET(2, "bwt")
CODEC_TARGET(3, "mtf")
CODEC_TARGET(4, "armor")
CODEC_TARGET(5, "cipher")
CODEC_TARGET(6, "fibonacci")
CODEC_TARGET(7, "dbc")
CODEC_TARGET(8, "huffman")
CODEC_TARGET(9, "pipe")

} // namespace
