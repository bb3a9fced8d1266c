// The decoders' fast paths (LZW's loop over whole codes and chunked strings, the pipe's ring
// buffers, the Huffman tree's block index) against the plain paths they replaced, kept behind
// switches for these tests: the same bytes out, the same results, on every input.
#include "engine/files/codec/codec.h"
#include "engine/files/codec/codec_dbc.h"
#include "engine/files/codec/codec_huffman.h"
#include "engine/files/codec/codec_lzw.h"
#include "engine/files/codec/codec_pipe.h"
#include "tests/support/compressed_writer.h"
#include "tests/support/report_capture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {
using SMersenneRandom = std::mt19937;

int below(SMersenneRandom& rng, int n) {
    return static_cast<int>(rng() % static_cast<uint32_t>(n));
}

// Switches a codec, and every stage of a pipe, to the plain paths.
void usePlainPaths(CCodec* codec) {
    if (auto* lzw = dynamic_cast<CLZWDecompress*>(codec))
        lzw->setPlainPath(true);
    if (auto* tree = dynamic_cast<CHuffmanTree*>(codec)) {
        tree->setPlainLeaderSearch(true);
        tree->setStepwiseClimb(true);
    }
    if (auto* dbc = dynamic_cast<CDBCDecompress*>(codec))
        dbc->setPlainBlocks(true);
    if (auto* pipe = dynamic_cast<CPipeCodec*>(codec)) {
        pipe->setPlainBuffers(true);
        for (int i = 0; i < pipe->stageCount(); i++)
            usePlainPaths(pipe->stage(i));
    }
}

struct SRun {
    int result = -1;
    ByteVector out;
};

// Runs a codec over data through the memory core in spans of random sizes (input up to maxIn
// bytes and room up to maxOut at a time), then ends it.
SRun run(ECompressionType type, bool compress, bool plain, const ByteVector& data, uint32_t seed, int maxIn,
         int maxOut) {
    CCodec* codec = getCompressor(type, compress);
    if (plain)
        usePlainPaths(codec);
    codec->start();
    SMersenneRandom rng(seed);
    SRun run;
    std::unique_ptr<unsigned char[]> room(new unsigned char[static_cast<size_t>(maxOut)]);
    size_t pos = 0;
    bool ending = false;
    for (int step = 0; step < 50000000; step++) {
        size_t take = static_cast<size_t>(1 + below(rng, maxIn));
        if (take > data.size() - pos)
            take = data.size() - pos;
        const int give = 1 + below(rng, maxOut);
        SCodecSpan io{data.data() + pos, data.data() + pos + take, room.get(), room.get() + give, 0, 0};
        int r = ending ? codec->endSpan(io) : codec->convertSpan(io);
        run.out.insert(run.out.end(), room.get(), io.out);
        pos = static_cast<size_t>(io.in - data.data());
        if (r == kCodecFailed || (r == kCodecDone && ending)) {
            run.result = r;
            break;
        }
        if (r == kCodecDone && pos == data.size())
            ending = true;
    }
    releaseCodec(codec);
    return run;
}

struct SInput {
    std::string name;
    ByteVector data;
};

// Inputs of various sizes, seeds and compressibility.
std::vector<SInput> inputTable() {
    std::vector<SInput> table;
    for (int size : {1, 37, 2047, 2049, 6000}) {
        for (uint32_t seed : {5u, 9u}) {
            const std::string tag = std::to_string(size) + "/" + std::to_string(seed);
            table.push_back({"text " + tag, makeTextCorpus(size, seed)});
            table.push_back({"asset " + tag, makeAssetBuffer(size, seed)});
            table.push_back({"random " + tag, makeRandomBytes(size, seed)});
            SMersenneRandom rng(seed * 977u + static_cast<uint32_t>(size));
            ByteVector skewed(static_cast<size_t>(size));
            for (auto& b : skewed) {
                int v = below(rng, 24);
                b = static_cast<uint8_t>(v * v / 4);
            }
            table.push_back({"skewed " + tag, skewed});
            ByteVector runs;
            while (runs.size() < static_cast<size_t>(size)) {
                const int length = 1 + below(rng, 200);
                const int value = below(rng, 256);
                for (int k = 0; k < length && runs.size() < static_cast<size_t>(size); k++)
                    runs.push_back(static_cast<uint8_t>(value));
            }
            table.push_back({"runs " + tag, runs});
            ByteVector ramp(static_cast<size_t>(size));
            for (size_t i = 0; i < ramp.size(); i++)
                ramp[i] = static_cast<uint8_t>(i * seed);
            table.push_back({"ramp " + tag, ramp});
        }
    }
    // Long enough for the LZW dictionary to restart and for several blocks of every pipe (the
    // block-wise codec's 8 KB, the sort's 2 KB), each kind no longer: the less an input
    // compresses, the sooner its dictionary fills, and a second restart or a tenth block takes
    // no path the first did not, only time (most of this table's, under the sanitizers).
    // FastAndPlainPathsGiveTheSameBytes holds each to its restart.
    table.push_back({"text 50000", makeTextCorpus(50000, 5)});
    table.push_back({"asset 24000", makeAssetBuffer(24000, 5)});
    table.push_back({"random 16000", makeRandomBytes(16000, 5)});
    return table;
}

// Whether the LZW stream of data restarted its dictionary: until it is full, each code adds one
// entry to the single bytes' 256 and takes at most 13 bits (and the last byte some padding), so
// a longer stream holds a restart.
bool lzwRestarts(const ByteVector& data) {
    const size_t mostBitsOfOneDictionary = size_t(CLZWDictionary::kMaxEntries - 256 + 2) * 13;
    return compressWithType(eCompressionLZW, data).size() * 8 > mostBitsOfOneDictionary;
}

// A few bits flipped.
ByteVector damage(ByteVector packed, SMersenneRandom& rng) {
    for (int i = 0; i < 3 && !packed.empty(); i++)
        packed[static_cast<size_t>(below(rng, static_cast<int>(packed.size())))] ^=
            static_cast<uint8_t>(1u << below(rng, 8));
    return packed;
}

void expectSameRuns(const SRun& fast, const SRun& plain, const std::string& what) {
    EXPECT_EQ(fast.result, plain.result) << what;
    EXPECT_EQ(fast.out.size(), plain.out.size()) << what;
    EXPECT_TRUE(fast.out == plain.out) << what;
}
} // namespace

TEST(CodecPlainPaths, LZWCodesReadWholeMatchTheBitByBitReader) {
    // Every dictionary size, each against bit patterns that end the tight part of a code at
    // every position, and with every number of bits held up to a whole code and beyond.
    CLZWDictionary dict;
    dict.init();
    SMersenneRandom rng(0x2545F491u);
    int compared = 0;
    for (;;) {
        std::vector<uint32_t> patterns = {0u, 0xFFFFFFFFu, 0x55555555u, 0xAAAAAAAAu};
        for (int k = 0; k < 14; k++)
            patterns.push_back(((uint32_t(1) << k) - 1) |
                               (static_cast<uint32_t>(rng()) << (k + 1))); // k ones, then a 0
        for (int i = 0; i < 6; i++)
            patterns.push_back(static_cast<uint32_t>(rng()));
        for (uint32_t pattern : patterns) {
            for (int held = 0; held <= 32; held += held < 15 ? 1 : 17) {
                CBitStream bits;
                bits.add(held, pattern);
                int fastCode = -1, fastUsed = -1, plainCode = -1, plainUsed = -1;
                const bool fast = dict.readCode(fastCode, bits, fastUsed);
                const bool plain = dict.readCodeBitByBit(plainCode, bits, plainUsed);
                ASSERT_EQ(fast, plain) << "count " << dict.count() << " pattern " << pattern << " held " << held;
                if (plain) {
                    ASSERT_EQ(fastCode, plainCode) << "count " << dict.count() << " pattern " << pattern;
                    ASSERT_EQ(fastUsed, plainUsed) << "count " << dict.count() << " pattern " << pattern;
                    ASSERT_LT(fastCode, dict.count());
                }
                compared++;
            }
        }
        if (dict.count() == CLZWDictionary::kMaxEntries)
            break;
        dict.add(65, 66);
    }
    EXPECT_EQ(dict.bits(), 13); // the last width was reached
    EXPECT_GT(compared, 0);
}

TEST(CodecPlainPaths, LZWFastLoopWritesOnlyTheStringsItProduces) {
    // Runs of n * n equal bytes give strings of every length from 1 to about 55, across the
    // eight-byte chunks the fast loop stores whole; text gives short ones, and the random tail
    // fills the dictionary, which restarts in the middle of the loop.
    ByteVector data;
    for (int n = 1; n <= 40; n++)
        data.insert(data.end(), static_cast<size_t>(n * n), static_cast<uint8_t>(n));
    const ByteVector text = makeTextCorpus(20000, 3);
    const ByteVector noise = makeRandomBytes(12000, 4);
    data.insert(data.end(), text.begin(), text.end());
    data.insert(data.end(), noise.begin(), noise.end());
    const ByteVector packed = compressWithType(eCompressionLZW, data);
    ASSERT_TRUE(lzwRestarts(data));
    constexpr unsigned char kUntouched = 0xA5;
    constexpr int kBeyond = 16; // checked past the room as well
    // Rooms around the chunk size and the eight bytes a span writes before the loop starts,
    // input whole or in uneven pieces.
    for (int room : {1, 7, 8, 9, 15, 16, 17, 23, 64, 1000, 1 << 20}) {
        for (int piece : {1 << 20, 700}) {
            SCOPED_TRACE("room " + std::to_string(room) + ", input pieces of " + std::to_string(piece));
            CLZWDecompress decoder;
            decoder.start();
            ByteVector out;
            ByteVector buffer(static_cast<size_t>(room + kBeyond));
            size_t pos = 0;
            int r = kCodecOutputFull;
            for (int calls = 0; calls < 10000000 && !(r == kCodecDone && pos == packed.size()); calls++) {
                std::fill(buffer.begin(), buffer.end(), kUntouched);
                const size_t take = std::min(packed.size() - pos, static_cast<size_t>(piece));
                SCodecSpan io{
                    packed.data() + pos, packed.data() + pos + take, buffer.data(), buffer.data() + room, 0, 0};
                r = decoder.convertSpan(io);
                ASSERT_NE(r, kCodecFailed);
                const size_t produced = static_cast<size_t>(io.out - buffer.data());
                for (size_t i = produced; i < buffer.size(); i++)
                    ASSERT_EQ(buffer[i], kUntouched) << "byte " << i - produced << " past the output, call " << calls;
                out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<long>(produced));
                pos = static_cast<size_t>(io.in - packed.data());
            }
            ASSERT_EQ(out.size(), data.size());
            EXPECT_TRUE(out == data);
        }
    }
}

TEST(CodecPlainPaths, HuffmanBlockIndexNamesTheLeaderTheWalkFinds) {
    // Symbol sequences of different shapes through the tree, as the coders drive it; after
    // every update each leaf's leader from the index is the top of its run of equal weights.
    struct {
        const char* name;
        int (*symbol)(SMersenneRandom&, int step);
    } shapes[] = {
        {"uniform", [](SMersenneRandom& r, int) { return below(r, 256); }},
        {"skewed",
         [](SMersenneRandom& r, int) {
             int v = below(r, 256);
             return v * v / 256;
         }},
        {"round robin", [](SMersenneRandom&, int step) { return step % 256; }},
        {"reverse sweeps", [](SMersenneRandom&, int step) { return 255 - (step * 7) % 256; }},
        {"few in runs", [](SMersenneRandom& r, int step) { return (step / 37) % 5 * 50 + below(r, 2); }},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        CHuffmanTree tree;
        SMersenneRandom rng(77);
        int leafOf[256] = {};
        for (int step = 0; step < 6000; step++) {
            const int v = shape.symbol(rng, step);
            int leaf = leafOf[v];
            if (!leaf || tree.isInternal(leaf) || tree.value(leaf) != v) {
                leaf = 0;
                for (int n = 1; n < CHuffmanTree::kNodes && !leaf; n++)
                    if (!tree.isInternal(n) && n != tree.escape() && tree.weightWord(n) > 0 && tree.value(n) == v)
                        leaf = n;
            }
            if (!leaf)
                leaf = tree.add(static_cast<unsigned char>(v));
            ASSERT_NE(leaf, 0);
            tree.increment(leaf);
            leafOf[v] = leaf;
            // From the root down, the top of the run of equal weights each node belongs to (one
            // pass: a walk up from every node was quadratic while most weights are equal).
            const int lowest = tree.escape() ? tree.escape() : 1;
            int top = CHuffmanTree::kRoot;
            for (int n = CHuffmanTree::kRoot - 1; n >= lowest; n--) {
                if (tree.weightWord(n + 1) != tree.weightWord(n))
                    top = n;
                if (!tree.isInternal(n)) {
                    ASSERT_EQ(tree.leader(n), top) << "node " << n << " after step " << step;
                }
            }
            ASSERT_TRUE(tree.validate()) << "after step " << step;
        }
    }
}

TEST(CodecPlainPaths, FastAndPlainPathsGiveTheSameBytes) {
    // The big inputs reach the LZW dictionary's restart, the smaller ones do not.
    for (const SInput& input : inputTable())
        EXPECT_EQ(lzwRestarts(input.data), input.data.size() > 6000) << input.name;
    // LZW, Huffman, the three pipes and the block-wise best of several, both ways, whole and in small uneven spans
    // (which wrap the pipes' rings at every offset), on intact and damaged streams.
    const ECompressionType types[] = {eCompressionLZW,
                                      eCompressionHuffman,
                                      eCompressionRleBwtMtfRleHuffman,
                                      eCompressionBwtMtfLzw,
                                      eCompressionRleBwtMtfRleFibonacci,
                                      eCompressionDBC};
    struct {
        int maxIn;
        int maxOut;
    } drives[] = {{1 << 20, 1 << 20}, {700, 900}, {5, 3000}};
    SMersenneRandom rng(0xC0DEC5u);
    CReportCapture quiet; // damaged block records are logged
    for (const SInput& input : inputTable()) {
        for (ECompressionType type : types) {
            const std::string what = input.name + ", type " + std::to_string(type);
            const ByteVector packed = compressWithType(type, input.data);
            for (const auto& drive : drives) {
                if (drive.maxIn < 100 && input.data.size() > 3000)
                    continue; // byte-sized spans over the small inputs only
                if (type == eCompressionDBC && drive.maxIn < kDBCHeaderSize)
                    continue; // the block-wise codec reads each block header whole
                const std::string how = what + ", spans up to " + std::to_string(drive.maxIn);
                const uint32_t seed = static_cast<uint32_t>(rng());
                const bool uneven = &drive == &drives[1];
                if (uneven) {
                    // The compressors share the tree and the pipes: one drive is enough.
                    SRun fast = run(type, true, false, input.data, seed, drive.maxIn, drive.maxOut);
                    SRun plain = run(type, true, true, input.data, seed, drive.maxIn, drive.maxOut);
                    expectSameRuns(fast, plain, how + ", compressing");
                }

                SRun fast = run(type, false, false, packed, seed, drive.maxIn, drive.maxOut);
                SRun plain = run(type, false, true, packed, seed, drive.maxIn, drive.maxOut);
                expectSameRuns(fast, plain, how + ", decompressing");
                // The table decodes real data (Huffman's padding may add one byte).
                EXPECT_EQ(fast.result, kCodecDone) << how;
                EXPECT_TRUE(fast.out.size() >= input.data.size() &&
                            std::equal(input.data.begin(), input.data.end(), fast.out.begin()))
                    << how;

                if (!uneven)
                    continue;
                const ByteVector damaged = damage(packed, rng);
                fast = run(type, false, false, damaged, seed, drive.maxIn, drive.maxOut);
                plain = run(type, false, true, damaged, seed, drive.maxIn, drive.maxOut);
                expectSameRuns(fast, plain, how + ", damaged");
            }
        }
    }
}

TEST(CodecPlainPaths, WholeHuffmanBlocksDecodeAsTheExactConversionDoes) {
    // The whole-block path against the exact buffer conversion with the one-by-one exchanges,
    // on every input: the sizes right, one short and one over, the stream cut short or with a
    // byte too many, and damaged; the same verdict and, where it succeeds, the same bytes.
    SMersenneRandom rng(0x5EEDu);
    CReportCapture quiet;
    for (const SInput& input : inputTable()) {
        const ByteVector packed = compressWithType(eCompressionHuffman, input.data);
        const int size = static_cast<int>(input.data.size());
        struct SCase {
            std::string what;
            ByteVector in;
            int outBytes;
        };
        ByteVector cut(packed.begin(), packed.end() - (packed.size() > 1 ? 1 : 0));
        ByteVector longer = packed;
        longer.push_back(static_cast<uint8_t>(rng()));
        const SCase cases[] = {
            {"exact", packed, size},
            {"one short", packed, size - 1},
            {"one over", packed, size + 1},
            {"cut short", cut, size},
            {"byte too many", longer, size},
            {"damaged", damage(packed, rng), size},
            {"damaged over", damage(packed, rng), size + 7},
        };
        for (const SCase& c : cases) {
            const std::string what = input.name + ", " + c.what;
            if (c.outBytes < 0)
                continue;
            CHuffmanDecompress fast, plain;
            plain.setPlainLeaderSearch(true);
            plain.setStepwiseClimb(true);
            ByteVector fastOut(static_cast<size_t>(c.outBytes) + 1, 0xAB), plainOut(fastOut);
            plain.start();
            const bool plainOk =
                plain.convertBufferExactly(c.in.data(), static_cast<int>(c.in.size()), plainOut.data(), c.outBytes);
            const bool fastOk =
                fast.decodeExactly(c.in.data(), static_cast<int>(c.in.size()), fastOut.data(), c.outBytes);
            ASSERT_EQ(fastOk, plainOk) << what;
            if (plainOk) {
                EXPECT_TRUE(fastOut == plainOut) << what;
            }
            if (c.what == "exact") {
                EXPECT_TRUE(fastOk) << what;
            }
        }
    }
}
