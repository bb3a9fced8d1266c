// Codec framework: bit packing, creation and release, and every compression type round-trip.
#include "engine/files/codec/bitstream.h"
#include "engine/files/codec/codec.h"
#include "engine/files/codec/codec_dbc.h"
#include "engine/files/codec/codec_heap.h"
#include "engine/files/codec/codec_huffman.h"
#include "engine/files/codec/codec_pipe.h"
#include "tests/support/compressed_writer.h"

#include <gtest/gtest.h>
#include <string>

TEST(BitStream, PacksLeastSignificantBitFirst) {
    CBitStream bits;
    unsigned char out[4] = {};
    unsigned char* p = out;
    // The value 5 takes bits 0 to 2 and the single 1 goes in above it at bit 3, giving binary
    // 1101, or 0x0D.
    bits.add(3, 5);
    bits.add(5, 1);
    ASSERT_TRUE(bits.flushAll(p, out + sizeof(out)));
    EXPECT_EQ(p - out, 1);
    EXPECT_EQ(out[0], 0x0D);

    const unsigned char in[] = {0xAB, 0xCD};
    const unsigned char* q = in;
    CBitStream reader;
    // Twelve bits need two whole bytes, so 16 bits are loaded as 0xCDAB. The low twelve are 0xDAB,
    // and dropping them leaves the four bits 0xC.
    ASSERT_TRUE(reader.fill(12, q, in + 2));
    EXPECT_EQ(reader.peekBits(12), 0xDABu);
    reader.dropBits(12);
    EXPECT_EQ(reader.bitCount(), 4);
    EXPECT_EQ(reader.peekBits(4), 0xCu);
}

TEST(BitStream, PartialFlushHoldsBitsUntilThereIsRoom) {
    CBitStream bits;
    bits.add(12, 0xABC);
    unsigned char out[2] = {};
    unsigned char* p = out;
    EXPECT_FALSE(bits.flushAll(p, out)); // no room at all: nothing lost
    EXPECT_EQ(bits.bitCount(), 12);
    // The failed call moved neither the bits nor p, so the same call can simply be repeated once
    // there is room.
    EXPECT_TRUE(bits.flushAll(p, out + 2));
    EXPECT_EQ(out[0], 0xBC);
    EXPECT_EQ(out[1], 0x0A); // last partial byte, zero high bits
}

TEST(CodecFactory, InvalidIdentifiersStop) {
    EXPECT_EXIT(getCodec(static_cast<ECodec>(11), true), ::testing::ExitedWithCode(1),
                "Invalid codec type specified for getCodec");
    EXPECT_EXIT(getCompressor(static_cast<ECompressionType>(11), false), ::testing::ExitedWithCode(1),
                "Invalid compression type specified for getCompressor");
    // A negative identifier has to be refused as well as one that is too large, since either would
    // fall outside the enumeration.
    EXPECT_EXIT(getCodec(static_cast<ECodec>(-1), true), ::testing::ExitedWithCode(1),
                "Invalid codec type specified for getCodec");
}

TEST(CodecFactory, PipesRunTheInverseStagesInReverse) {
    CCodec* codec = getCompressor(eCompressionRleBwtMtfRleHuffman, false);
    // The dynamic cast yields null for a codec that is not a pipe, so the assertion after it
    // protects the stage calls.
    auto* pipe = dynamic_cast<CPipeCodec*>(codec);
    ASSERT_NE(pipe, nullptr);
    ASSERT_EQ(pipe->stageCount(), 5);
    // Huffman is the last stage when compressing, so it must be the first one undone when
    // decompressing.
    EXPECT_NE(dynamic_cast<CHuffmanDecompress*>(pipe->stage(0)), nullptr);
    releaseCodec(codec);
}

TEST(CodecFactory, ReleaseGivesEveryByteBackToTheCodeHeap) {
    // Usage is compared with this starting value after each release, so a leak is reported for the
    // type and direction that caused it.
    int before = codecHeapBytesUsed();
    for (int type = 0; type < eCompressionTypeCount; type++) {
        for (bool compress : {true, false}) {
            CCodec* codec = getCompressor(static_cast<ECompressionType>(type), compress);
            // Starting the codec includes any memory it takes at that point in the check.
            codec->start();
            releaseCodec(codec);
            EXPECT_EQ(codecHeapBytesUsed(), before) << "type " << type;
        }
    }
    EXPECT_EQ(codecHeapBlocksUsed(), 0);
}

TEST(CodecFactory, FullCodeHeapStops) {
    // The statement runs in a child process, so the codecs it never releases do not use up the
    // heap for later tests. The pattern accepts two messages because the pool may run out either
    // for the codec itself or for its dictionary.
    EXPECT_EXIT(
        {
            // Hold codecs until the 512 KB pool is exhausted.
            for (int i = 0; i < 100; i++)
                getCodec(eCodecLZW, true);
        },
        ::testing::ExitedWithCode(1), "CLZWDictionary::init - out of memory|Out of memory allocating codec");
}

namespace {
struct SDataCase {
    const char* name;
    ByteVector data;
};

std::vector<SDataCase> roundTripInputs() {
    std::vector<SDataCase> cases;
    // The sizes lie just below, at and just above the block limits of the block-wise codec and of
    // the 2048-byte Burrows-Wheeler blocks, together with empty and single-byte input.
    for (int size : {0, 1, kDBCBlockSize - 1, kDBCBlockSize, kDBCBlockSize + 1, 2047, 2048, 2049}) {
        cases.push_back({"text", makeTextCorpus(size)});
        cases.push_back({"random", makeRandomBytes(size)});
    }
    cases.push_back({"zeros", ByteVector(20000, 0)});
    cases.push_back({"asset", makeAssetBuffer(30000)});
    cases.push_back({"text", makeTextCorpus(40000)});
    // The ramp gives runs of seven equal bytes and, as the value wraps at 256, repeats every 1792
    // bytes.
    ByteVector ramp(70000);
    for (size_t i = 0; i < ramp.size(); i++)
        ramp[i] = static_cast<uint8_t>(i / 7);
    cases.push_back({"ramp", ramp});
    return cases;
}

// Element sizes of the run-length types need whole elements.
bool typeAccepts(int type, size_t size) {
    // A size of 0 passes both checks, so empty input is tried with every type.
    if (type == eCompressionRLE16)
        return size % 2 == 0;
    if (type == eCompressionRLE32)
        return size % 4 == 0;
    return true;
}
} // namespace

TEST(CodecRoundTrip, EveryCompressionTypeRestoresItsInput) {
    const auto inputs = roundTripInputs();
    for (int type = 0; type < eCompressionTypeCount; type++) {
        for (const auto& input : inputs) {
            SCOPED_TRACE("type " + std::to_string(type) + " " + input.name + " " + std::to_string(input.data.size()));
            if (!typeAccepts(type, input.data.size()))
                continue;
            ByteVector packed = compressWithType(static_cast<ECompressionType>(type), input.data);
            // The bounded buffer path with a destination of exactly the unpacked size.
            CCodec* codec = getCompressor(static_cast<ECompressionType>(type), false);
            codec->start();
            // The extra last byte is a guard: room does not include it, so it must still be 0xEE
            // after decoding, and it is removed before the comparison.
            ByteVector out(input.data.size() + 1, 0xEE);
            int srcLength = static_cast<int>(packed.size());
            int room = static_cast<int>(input.data.size());
            EXPECT_TRUE(codec->convertBufferToBuffer(packed.data(), srcLength, out.data(), room, 1));
            releaseCodec(codec);
            EXPECT_EQ(room, 0);
            EXPECT_EQ(out.back(), 0xEE);
            out.pop_back();
            EXPECT_TRUE(out == input.data);
        }
    }
}

TEST(CodecRoundTrip, DecodingResumesAcrossTinyInputAndOutputSpans) {
    // 12000 is a multiple of 4, so the run-length types with wider elements need no exception
    // here.
    const ByteVector data = makeTextCorpus(12000);
    for (int type = 0; type < eCompressionTypeCount; type++) {
        SCOPED_TRACE(type);
        ByteVector packed = compressWithType(static_cast<ECompressionType>(type), data);
        CCodec* codec = getCompressor(static_cast<ECompressionType>(type), false);
        codec->start();
        ByteVector out;
        size_t pos = 0;
        // Thirteen bytes hold the 12-byte header and one byte more; with spans of three the header
        // could never be read.
        const size_t step = type == eCompressionDBC ? 13 : 3; // a DBC header is read whole
        int r = kCodecDone;
        // The bound turns a codec that stops making progress into a failed comparison at the end
        // instead of an endless loop.
        for (int guard = 0; guard < 10000000; guard++) {
            unsigned char byte[2];
            size_t avail = packed.size() - pos < step ? packed.size() - pos : step;
            // The output span ends at byte + 1, so the codec has to pause after each byte and keep
            // its state until the next call.
            SCodecSpan io{packed.data() + pos, packed.data() + pos + avail, byte, byte + 1, 0, 0};
            bool ending = pos == packed.size();
            // Once the input is used up, endSpan is repeated until it reports completion, since it
            // too can deliver only one byte at a time.
            r = ending ? codec->endSpan(io) : codec->convertSpan(io);
            ASSERT_NE(r, kCodecFailed);
            out.insert(out.end(), byte, io.out);
            // Only the bytes actually consumed are counted, so unread ones are offered again in
            // the next round.
            pos += static_cast<size_t>(io.in - (packed.data() + pos));
            if (ending && r == kCodecDone)
                break;
            // No further input can complete a tail shorter than one step. Moving to the end lets
            // endSpan settle it; otherwise the same bytes would be offered until the guard ran
            // out.
            if (!ending && r == kCodecDone && io.in != io.inEnd && avail < step)
                pos = packed.size(); // a short tail the codec keeps waiting for
        }
        releaseCodec(codec);
        EXPECT_TRUE(out == data);
    }
}
