// Compression ratio and compress / decompress throughput of every compression type, side by side
// with zlib and bzip2, on the same generated inputs: English-like text, an asset-like binary
// buffer and random bytes (about 1.5 MB each). Decompression reads through the decompressing
// input stream, as level loads do.
#include "engine/files/codec/codec.h"
#include "engine/files/codec/instream_pipe.h"
#include "engine/files/stream/stream_memory.h"
#include "tests/support/compressed_writer.h"

#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

namespace {
using Bytes = ByteVector;
constexpr int kInputSize = 1536 * 1024;

// All three buffers are built on the first call, whichever is asked for, and live for the whole
// run, so the returned reference stays valid. The index must be 0 to 2, in the order of
// kInputNames.
const Bytes& input(int which) {
    // The same generated inputs as the codec tests, from the shared fixture writers.
    static const Bytes inputs[3] = {makeTextCorpus(kInputSize), makeAssetBuffer(kInputSize),
                                    makeRandomBytes(kInputSize)};
    return inputs[which];
}

const char* const kInputNames[3] = {"text", "asset", "random"};

// Engine compressors run over the memory core into a growing buffer.
Bytes engineCompress(ECompressionType type, const Bytes& data) {
    // True asks for the compressing side; BM_Decompress passes false for the decoder.
    CCodec* codec = getCompressor(type, true);
    codec->start();
    // Room for one and a half times the input plus 4,096 bytes: 2,363,392 for an input of
    // 1,572,864. Random data can grow when packed, and the loop below enlarges the buffer if even
    // this is too small.
    Bytes out(data.size() + data.size() / 2 + 4096);
    SCodecSpan io{data.data(), data.data() + data.size(), out.data(), out.data() + out.size(), 0, 0};
    int r = codec->convertSpan(io);
    while (r == kCodecOutputFull || r == kCodecDone) {
        if (r == kCodecOutputFull) {
            // Resizing may move the buffer, so the write position is kept as an offset and both
            // output pointers are rebuilt afterwards. Filling 2,363,392 bytes, for example,
            // doubles the buffer to 4,726,784 and writing resumes at offset 2,363,392.
            size_t used = static_cast<size_t>(io.out - out.data());
            out.resize(out.size() * 2);
            io.out = out.data() + used;
            io.outEnd = out.data() + out.size();
            // With the input used up, what remains is the codec's own ending; otherwise conversion
            // goes on from where io.in stopped.
            r = io.in == io.inEnd ? codec->endSpan(io) : codec->convertSpan(io);
            continue;
        }
        r = codec->endSpan(io);
        if (r == kCodecDone)
            break;
    }
    // Cut to the bytes written, because the caller takes the vector's size as the packed size.
    out.resize(static_cast<size_t>(io.out - out.data()));
    releaseCodec(codec);
    return out;
}

// Both directions count uncompressed bytes, so compress and decompress speeds compare directly. A
// packed size of 0 is taken as 1 to avoid dividing by zero. With 1,572,864 bytes packed into
// 524,288 the ratio is 3, and at 10 ms an iteration the rate is about 157 MB/s, in units of a
// million bytes.
void reportCounters(benchmark::State& state, size_t original, size_t packed) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(original));
    state.counters["ratio"] = static_cast<double>(original) / static_cast<double>(packed ? packed : 1);
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(original) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// Codec index: 0..10 the compression types, 11 zlib, 12 bzip2.
constexpr int kZlib = 11;
constexpr int kBzip2 = 12;

// Packs data with the codec of the given index. The two library branches allocate the worst-case
// size up front, pass it in as the capacity and get the real length back in the same variable, to
// which the buffer is then cut.
Bytes compressAny(int codec, const Bytes& data) {
    if (codec == kZlib) {
        uLongf size = compressBound(data.size());
        Bytes out(size);
        compress2(out.data(), &size, data.data(), data.size(), Z_DEFAULT_COMPRESSION);
        out.resize(size);
        return out;
    }
    if (codec == kBzip2) {
        // bzip2 asks for 1% more than the input plus 600 bytes, here 1,589,192 for 1,572,864.
        unsigned int size = static_cast<unsigned int>(data.size() + data.size() / 100 + 600);
        Bytes out(size);
        BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                                 const_cast<char*>(reinterpret_cast<const char*>(data.data())),
                                 static_cast<unsigned int>(data.size()), 9, 0, 0);
        out.resize(size);
        return out;
    }
    // Indices below kZlib are cast straight to the enum, so they must match its values.
    return engineCompress(static_cast<ECompressionType>(codec), data);
}

void BM_Compress(benchmark::State& state) {
    const int codec = static_cast<int>(state.range(0));
    const Bytes& data = input(static_cast<int>(state.range(1)));
    // Kept outside the loop because each iteration's buffer dies with it; allocating that buffer
    // is part of the measured time.
    size_t packed = 0;
    for (auto _ : state) {
        Bytes out = compressAny(codec, data);
        packed = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    reportCounters(state, data.size(), packed);
}

void BM_Decompress(benchmark::State& state) {
    const int codec = static_cast<int>(state.range(0));
    const Bytes& data = input(static_cast<int>(state.range(1)));
    // Packed once, before timing starts. The output buffer is sized to the original and reused by
    // every iteration.
    const Bytes packed = compressAny(codec, data);
    Bytes out(data.size());
    for (auto _ : state) {
        if (codec == kZlib) {
            // Set again on each pass, since the call overwrites the capacity with the length it
            // produced.
            uLongf size = out.size();
            uncompress(out.data(), &size, packed.data(), packed.size());
        } else if (codec == kBzip2) {
            unsigned int size = static_cast<unsigned int>(out.size());
            BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &size,
                                       const_cast<char*>(reinterpret_cast<const char*>(packed.data())),
                                       static_cast<unsigned int>(packed.size()), 0, 0);
        } else {
            // The loading path: a file stream's pipe with its 2,048-byte buffer, read in 64 KB.
            CInStreamMemory source(packed.data(), static_cast<int>(packed.size()));
            // Decoder and pipe are made anew for each pass, so their set-up counts towards the
            // time, as it would for a file opened and read once.
            CCodec* decoder = getCompressor(static_cast<ECompressionType>(codec), false);
            CInStreamPipe pipe;
            pipe.open(decoder, &source, 0, 2048);
            pipe.setLogicalSize(static_cast<int>(data.size()));
            int got = 0;
            // A read may return less than asked, so pieces are gathered until the output is full;
            // 0 or a negative result ends the loop early.
            while (got < static_cast<int>(out.size())) {
                int n = pipe.read(out.data() + got, 65536);
                if (n <= 0)
                    break;
                got += n;
            }
            // The pipe reads through the decoder, so it is closed before the decoder is released.
            pipe.close();
            releaseCodec(decoder);
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Compared once after the loop, which checks the last pass without adding to the time.
    if (out != data)
        state.SkipWithError("decompressed data differs");
    reportCounters(state, data.size(), packed.size());
}

// Thirteen names in index order, with no range check: a new codec needs its name at the matching
// place.
const char* codecName(int codec) {
    static const char* const names[] = {"copy",
                                        "lzw",
                                        "rle",
                                        "dbc",
                                        "huffman",
                                        "fibonacci",
                                        "rle16",
                                        "rle32",
                                        "rle_bwt_mtf_rle_huffman",
                                        "bwt_mtf_lzw",
                                        "rle_bwt_mtf_rle_fibonacci",
                                        "zlib",
                                        "bzip2"};
    return names[codec];
}

// Registers 3 inputs x 13 codecs x 2 directions, 78 benchmarks with names such as
// compress/text/zlib. The Args order, codec then input, is what range(0) and range(1) read back.
// The short minimum time keeps the full set quick to run.
void registerAll() {
    for (int which = 0; which < 3; which++) {
        for (int codec = 0; codec <= kBzip2; codec++) {
            std::string suffix = std::string("/") + kInputNames[which] + "/" + codecName(codec);
            benchmark::RegisterBenchmark(("compress" + suffix).c_str(), BM_Compress)
                ->Args({codec, which})
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.05)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("decompress" + suffix).c_str(), BM_Decompress)
                ->Args({codec, which})
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.05)
                ->UseRealTime();
        }
    }
}
} // namespace

int main(int argc, char** argv) {
    // Registration comes first so that the library's name filter and listing see these benchmarks.
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
