// Every decoder fed damaged input: truncations, bit flips, overwritten and random bytes (fixed
// seed). Each run must end with a result, never read or write outside its buffers (the
// sanitizer build checks), and the bounded buffer path must agree with the stream result.
#include "engine/files/codec/codec.h"
#include "tests/support/compressed_writer.h"
#include "tests/support/report_capture.h"
#include "tests/support/xorshift.h"

#include <gtest/gtest.h>
#include <string>

namespace {
using SRandom = SXorShift32;

std::vector<ByteVector> mutationsOf(const ByteVector& packed, SRandom& rng) {
    std::vector<ByteVector> out;
    const int n = static_cast<int>(packed.size());
    for (int cut : {0, 1, 2, 5, 11, 12, 13, n / 3, n / 2, n - 1})
        if (cut >= 0 && cut < n)
            out.emplace_back(packed.begin(), packed.begin() + cut);
    for (int i = 0; i < 12; i++) {
        ByteVector m = packed;
        if (!m.empty())
            m[static_cast<size_t>(rng.below(n))] ^= static_cast<uint8_t>(1u << rng.below(8));
        out.push_back(m);
    }
    for (int i = 0; i < 8; i++) {
        ByteVector m = packed;
        int at = rng.below(n);
        int len = 1 + rng.below(16);
        for (int k = at; k < at + len && k < n; k++)
            m[static_cast<size_t>(k)] = static_cast<uint8_t>(rng.next());
        out.push_back(m);
    }
    for (int i = 0; i < 4; i++)
        out.push_back(makeRandomBytes(1 + rng.below(600), rng.next()));
    return out;
}
} // namespace

TEST(CodecFuzz, DamagedStreamsEndWithAResult) {
    SRandom rng{0x9E3779B9u};
    const std::vector<ByteVector> inputs = {makeTextCorpus(3000), makeAssetBuffer(2500), ByteVector(900, 0)};
    CReportCapture quiet; // damaged block headers are logged
    int failures = 0;
    int runs = 0;
    for (int type = 0; type < eCompressionTypeCount; type++) {
        for (const ByteVector& input : inputs) {
            ByteVector packed = compressWithType(static_cast<ECompressionType>(type), input);
            for (const ByteVector& damaged : mutationsOf(packed, rng)) {
                SCOPED_TRACE("type " + std::to_string(type) + " damaged length " + std::to_string(damaged.size()));
                ByteVector out;
                bool ok = decompressWithType(static_cast<ECompressionType>(type), damaged, out);
                runs++;
                failures += ok ? 0 : 1;
                if (out.size() > input.size())
                    continue; // the bounded path would stop the program: shown once per decoder below
                CCodec* codec = getCompressor(static_cast<ECompressionType>(type), false);
                codec->start();
                ByteVector dst(input.size() + 1, 0xA5);
                int srcLength = static_cast<int>(damaged.size());
                int room = static_cast<int>(input.size());
                bool bounded = codec->convertBufferToBuffer(damaged.data(), srcLength, dst.data(), room, 1);
                releaseCodec(codec);
                EXPECT_EQ(dst.back(), 0xA5);
                if (type == eCompressionRLE || type == eCompressionRLE16 || type == eCompressionRLE32) {
                    EXPECT_TRUE(!bounded || ok);
                } else {
                    EXPECT_EQ(bounded, ok);
                }
                EXPECT_EQ(static_cast<int>(input.size()) - room, static_cast<int>(out.size()));
                EXPECT_TRUE(std::equal(out.begin(), out.end(), dst.begin()));
            }
        }
    }
    EXPECT_GT(runs, 1000);
    EXPECT_GT(failures, 0); // the table does reach the decoders' error paths
}

TEST(CodecFuzz, BoundedBufferPathsStopOnOverrun) {
    struct {
        ECompressionType type;
        const char* message;
    } cases[] = {
        {eCompressionLZW, "CLZWDecompress::convertBufferToBuffer decompressed 1000 too many bytes"},
        // The zero padding of the last byte may complete one more Huffman code in the count.
        {eCompressionHuffman, "CHuffmanDecompress::convertBufferToBuffer decompressed 100[01] too many bytes"},
        {eCompressionFibonacci, "CFiboDecompress::convertBufferToBuffer decompressed 1000 too many bytes"},
        {eCompressionDBC, "CDBCDecompress::convertBufferToBuffer decompressed 1000 too many bytes"},
    };
    for (const auto& c : cases) {
        ByteVector packed = compressWithType(c.type, makeTextCorpus(3000));
        EXPECT_EXIT(
            {
                CCodec* codec = getCompressor(c.type, false);
                codec->start();
                ByteVector dst(2000);
                int srcLength = static_cast<int>(packed.size());
                int room = 2000;
                codec->convertBufferToBuffer(packed.data(), srcLength, dst.data(), room, 1);
            },
            ::testing::ExitedWithCode(1), c.message);
    }
}
