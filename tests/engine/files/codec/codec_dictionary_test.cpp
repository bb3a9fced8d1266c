// LZW, adaptive Huffman and Fibonacci: exact stream formats and their edge cases.
#include "engine/files/codec/codec.h"
#include "engine/files/codec/codec_fibonacci.h"
#include "engine/files/codec/codec_huffman.h"
#include "engine/files/codec/codec_lzw.h"
#include "tests/support/compressed_writer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {
// Bits of a packed stream, first bit first, as a string of 0 and 1.
std::string bitString(const ByteVector& data, int count) {
    std::string s;
    for (int i = 0; i < count; i++)
        s += ((data[static_cast<size_t>(i / 8)] >> (i % 8)) & 1) ? '1' : '0';
    return s;
}
} // namespace

TEST(LZW, WritesPhasedInCodesMostSignificantBitFirst) {
    // A and B take 8 bits each; 256 ("AB") at count 257 is the single bit 1.
    ByteVector packed = compressWithType(eCompressionLZW, bytes({'A', 'B', 'A', 'B'}));
    EXPECT_EQ(packed, bytes({0x82, 0x42, 0x01}));
    EXPECT_EQ(bitString(packed, 17), "01000001"
                                     "01000010"
                                     "1");

    EXPECT_EQ(compressWithType(eCompressionLZW, bytes({'A'})), bytes({0x82}));

    ByteVector out;
    ASSERT_TRUE(decompressWithType(eCompressionLZW, packed, out));
    EXPECT_EQ(out, bytes({'A', 'B', 'A', 'B'}));
}

TEST(LZW, DictionaryCodesGrowAndRestartOnBothSides) {
    CLZWDictionary dict;
    dict.init();
    EXPECT_EQ(dict.bits(), 8);
    int resets = 0;
    for (int i = 0; i < 8192; i++) {
        if (!dict.add(65, 66))
            resets++;
        if (dict.count() == 257) {
            EXPECT_EQ(dict.bits(), 9);
        }
        if (dict.count() == 4097) {
            EXPECT_EQ(dict.bits(), 13);
        }
    }
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(dict.count(), 256 + 8192 - 7936 - 1); // restarted once, then refilled
    // Random data fills the dictionary several times over; both sides restart in step.
    ByteVector data = makeRandomBytes(60000);
    ByteVector out;
    ASSERT_TRUE(decompressWithType(eCompressionLZW, compressWithType(eCompressionLZW, data), out));
    EXPECT_EQ(out, data);
}

TEST(LZW, CodeLengthsFollowTheLimit) {
    CLZWDictionary dict;
    dict.init();
    dict.add(65, 66); // count 257, width 9, limit 256
    struct {
        int code;
        int bits;
    } cases[] = {{256, 1}, {0, 9}, {255, 9}, {128, 9}};
    for (const auto& c : cases) {
        CBitStream bits;
        dict.writeCode(c.code, bits);
        EXPECT_EQ(bits.bitCount(), c.bits) << c.code;
        int code = -1;
        int used = 0;
        ASSERT_TRUE(dict.readCode(code, bits, used));
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(used, c.bits);
    }
}

TEST(Huffman, RepeatedByteCostsEightBitsThenOneBitEach) {
    ByteVector one = compressWithType(eCompressionHuffman, ByteVector(1, 'x'));
    EXPECT_EQ(one, bytes({'x'})); // the escape is the root: no code bits, 8 raw bits
    ByteVector many = compressWithType(eCompressionHuffman, ByteVector(801, 'x'));
    // 8 raw bits, then each later byte costs one bit once the tree has grown.
    EXPECT_EQ(many.size(), static_cast<size_t>((8 + 800 + 7) / 8));
    ByteVector out;
    ASSERT_TRUE(decompressWithType(eCompressionHuffman, many, out));
    EXPECT_EQ(out, ByteVector(801, 'x'));
}

TEST(Huffman, TreeKeepsItsInvariantsThroughLongRandomSequences) {
    CHuffmanTree tree;
    uint32_t seed = 7;
    for (int step = 0; step < 20000; step++) {
        seed = seed * 1103515245u + 12345u;
        // Skewed choice so that the tree grows deep and nodes slide a lot.
        int v = static_cast<int>((seed >> 16) % 256);
        v = v * v / 256;
        int leaf = 0;
        for (int n = 1; n < CHuffmanTree::kNodes; n++) {
            if (!tree.isInternal(n) && n != tree.escape() && tree.weightWord(n) > 0 && tree.value(n) == v) {
                leaf = n;
                break;
            }
        }
        if (!leaf)
            leaf = tree.add(static_cast<unsigned char>(v));
        ASSERT_NE(leaf, 0);
        tree.increment(leaf);
        ASSERT_TRUE(tree.validate()) << "after step " << step;
    }
}

TEST(Huffman, AllByteValuesUseTheLastEscape) {
    ByteVector data;
    for (int round = 0; round < 3; round++)
        for (int v = 0; v < 256; v++)
            data.push_back(static_cast<uint8_t>(v));
    ByteVector out;
    ASSERT_TRUE(decompressWithType(eCompressionHuffman, compressWithType(eCompressionHuffman, data), out));
    EXPECT_EQ(out, data);
}

// The format has no end code, so the last byte's unused bits must not decode to a symbol: the
// zero path from the root can reach a leaf within them (a texture's inner stream in the disc's
// archives met it, and the byte it added broke the pipe's next stage). Every prefix of these
// streams round-trips, whole and through the pipes that end in Huffman.
TEST(Huffman, TheFinalBytesPaddingNeverDecodesToAByte) {
    const ByteVector texture =
        bytes({0x81, 0x00, 0x09, 0x04, 0x11, 0x96, 0x83, 0x00, 0x04, 0x41, 0x01, 0x00, 0xff, 0xff, 0x00, 0xff, 0x00,
               0xff, 0x00, 0xae, 0x00, 0x01, 0x94, 0x01, 0x8e, 0x00, 0x02, 0x02, 0x00, 0x01, 0xbe, 0x00, 0x06, 0x01,
               0x00, 0x0a, 0x84, 0x00, 0x0e, 0x4b, 0x8e, 0x00, 0x00, 0x04, 0xff, 0x00, 0xff, 0x00, 0xff, 0x00, 0xae,
               0x00, 0x00, 0x01, 0xae, 0x00, 0x00, 0x01, 0x91, 0x00, 0x02, 0x0c, 0xca, 0x02, 0x81, 0x00, 0x00, 0x0d});
    int padded = 0;
    for (const ByteVector& data : {texture, makeAssetBuffer(600), makeTextCorpus(600)}) {
        for (size_t size = 1; size <= data.size(); size++) {
            const ByteVector prefix(data.begin(), data.begin() + static_cast<long>(size));
            ByteVector out;
            ASSERT_TRUE(decompressWithType(eCompressionHuffman, compressWithType(eCompressionHuffman, prefix), out));
            ASSERT_EQ(out, prefix) << "the first " << size << " bytes";
            padded += size % 8 != 0;
        }
    }
    EXPECT_GT(padded, 0);
    // The whole pipe over the stream the texture gave.
    ByteVector stripes(52, 7);
    for (int i = 0; i < 16; i++) {
        stripes.insert(stripes.end(), 512, 70);
        stripes.insert(stripes.end(), 3584, 0);
    }
    ByteVector out;
    ASSERT_TRUE(decompressWithType(eCompressionRleBwtMtfRleHuffman,
                                   compressWithType(eCompressionRleBwtMtfRleHuffman, stripes), out));
    EXPECT_EQ(out, stripes);
}

TEST(Fibonacci, CodesAreZeckendorfSmallestFirstWithATerminator) {
    struct {
        int value;
        const char* code;
    } cases[] = {{0, "11"}, {1, "011"}, {2, "0011"}, {3, "1011"}, {255, "0100001000011"}};
    for (const auto& c : cases) {
        ByteVector packed = compressWithType(eCompressionFibonacci, bytes({c.value}));
        int n = static_cast<int>(std::strlen(c.code));
        EXPECT_EQ(bitString(packed, n), c.code) << c.value;
        EXPECT_EQ(packed.size(), static_cast<size_t>((n + 7) / 8));
        // The padding is zero.
        EXPECT_EQ(packed.back() >> (n % 8 ? n % 8 : 8), 0);
    }
    ByteVector all;
    for (int v = 0; v < 256; v++)
        all.push_back(static_cast<uint8_t>(v));
    ByteVector out;
    ASSERT_TRUE(decompressWithType(eCompressionFibonacci, compressWithType(eCompressionFibonacci, all), out));
    EXPECT_EQ(out, all);
}

TEST(Fibonacci, OverlongOrOversizedCodesFailCleanly) {
    struct {
        const char* name;
        ByteVector packed;
    } cases[] = {
        // Thirteen bits without two consecutive 1s: past the twelve numbers.
        {"run without terminator", bytes({0x55, 0x55, 0x55})},
        {"thirteen zeros before the terminator", bytes({0x00, 0x60})},
        // 233 + 89 + 34 ... sums above 256.
        {"sum above 256", bytes({0x00, 0x1A, 0x00})},
    };
    for (const auto& c : cases) {
        ByteVector out;
        EXPECT_FALSE(decompressWithType(eCompressionFibonacci, c.packed, out)) << c.name;
    }
}
