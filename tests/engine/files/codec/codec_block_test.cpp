// Run-length, block-wise best-of, Burrows-Wheeler, move-to-front, ASCII armour, pipe and
// scrambler: exact stream formats and their edge cases.
#include "engine/files/codec/codec.h"
#include "engine/files/codec/codec_armor.h"
#include "engine/files/codec/codec_cipher.h"
#include "engine/files/codec/codec_dbc.h"
#include "engine/files/codec/codec_pipe.h"
#include "engine/files/stream/stream_memory.h"
#include "tests/support/compressed_writer.h"
#include "tests/support/report_capture.h"

#include <gtest/gtest.h>

namespace {
// Runs a codec of a given identifier whole over data.
ByteVector runCodecWhole(ECodec id, bool compress, const ByteVector& data, bool* ok = nullptr) {
    CCodec* codec = getCodec(id, compress);
    codec->start();
    // Encoded data can be longer than its input: a Burrows-Wheeler record of 2 bytes takes 15, and
    // the buffer for it has 2 * 4 + 64 = 72.
    ByteVector out(data.size() * 4 + 64);
    int srcLength = static_cast<int>(data.size());
    int room = static_cast<int>(out.size());
    // The qualified name calls the base class version directly, even for a codec that overrides
    // it, so these tests exercise the generic buffer path.
    bool result = codec->CCodec::convertBufferToBuffer(data.data(), srcLength, out.data(), room, 1);
    if (ok)
        *ok = result;
    releaseCodec(codec);
    // The call leaves in room the bytes still unused, so the difference is what was written: 72 -
    // 57 = 15 for that record.
    out.resize(out.size() - static_cast<size_t>(room));
    return out;
}

// Assembles the value from single bytes, so neither alignment nor the host's byte order matters:
// 00 20 00 00 gives 0x2000, or 8192. The index is not checked, so the caller must make sure that
// four bytes remain at that position.
uint32_t le32(const ByteVector& v, size_t at) {
    return uint32_t(v[at]) | uint32_t(v[at + 1]) << 8 | uint32_t(v[at + 2]) << 16 | uint32_t(v[at + 3]) << 24;
}
} // namespace

TEST(RunLength, PacketsForOneTwoAndFourByteElements) {
    // A control byte with its top bit set starts a run, and one without it starts literals; the
    // low seven bits hold the element count minus one. So 0x82, 1 is three 1s and 0x01, 2, 3 is
    // two literal bytes. Counts are in elements, not bytes: for 2-byte elements, 0x81, 1, 2
    // repeats the pair 1, 2 twice.
    struct {
        ECompressionType type;
        ByteVector input;
        ByteVector packed;
    } cases[] = {
        {eCompressionRLE, bytes({1, 1, 1, 2, 3}), bytes({0x82, 1, 0x01, 2, 3})},
        {eCompressionRLE, bytes({7}), bytes({0x00, 7})},
        {eCompressionRLE, bytes({4, 5, 5}), bytes({0x00, 4, 0x81, 5})},
        {eCompressionRLE16, bytes({1, 2, 1, 2, 3, 4}), bytes({0x81, 1, 2, 0x00, 3, 4})},
        {eCompressionRLE32, bytes({9, 9, 9, 9, 8, 8, 8, 8}), bytes({0x01, 9, 9, 9, 9, 8, 8, 8, 8})},
    };
    for (const auto& c : cases) {
        ByteVector packed = compressWithType(c.type, c.input);
        EXPECT_EQ(packed, c.packed);
        ByteVector out;
        ASSERT_TRUE(decompressWithType(c.type, packed, out));
        EXPECT_EQ(out, c.input);
    }
}

TEST(RunLength, PacketsHoldAtMost128Elements) {
    // 256 equal 2-byte elements: two full run packets.
    ByteVector input;
    for (int i = 0; i < 256; i++) {
        input.push_back(0xAB);
        input.push_back(0xCD);
    }
    // 0xFF is the run bit plus 127, which means 128 elements, the most that seven bits can count.
    EXPECT_EQ(compressWithType(eCompressionRLE16, input), bytes({0xFF, 0xAB, 0xCD, 0xFF, 0xAB, 0xCD}));
    // 300 distinct-neighbour bytes: literals of 128, 128 and 44.
    ByteVector literal;
    for (int i = 0; i < 300; i++)
        literal.push_back(static_cast<uint8_t>(i % 2));
    ByteVector packed = compressWithType(eCompressionRLE, literal);
    // The 300 literal bytes gain one control byte for each of three packets.
    ASSERT_EQ(packed.size(), 303u);
    EXPECT_EQ(packed[0], 0x7F);
    // A full literal packet takes 1 + 128 bytes, so the control bytes lie at 0, 129 and 258; the
    // last one holds 44 - 1 = 43.
    EXPECT_EQ(packed[129], 0x7F);
    EXPECT_EQ(packed[258], 43);
}

TEST(RunLength, PartialTrailingElementFails) {
    CCodec* codec = getCompressor(eCompressionRLE32, true);
    codec->start();
    // Six bytes make one 4-byte element and two bytes over, which must be reported as a failure
    // and not silently dropped.
    ByteVector input = bytes({1, 2, 3, 4, 5, 6});
    ByteVector out(64);
    int srcLength = 6;
    int room = 64;
    EXPECT_FALSE(codec->convertBufferToBuffer(input.data(), srcLength, out.data(), room, 1));
    releaseCodec(codec);
}

TEST(RunLength, BufferPathStopsAtAPacketThatDoesNotFit) {
    // All 100 bytes fit one run packet, so the decoder meets a single packet ten times larger than
    // the room it is given.
    ByteVector packed = compressWithType(eCompressionRLE, ByteVector(100, 5));
    CCodec* codec = getCompressor(eCompressionRLE, false);
    codec->start();
    ByteVector out(10);
    int srcLength = static_cast<int>(packed.size());
    int room = 10;
    EXPECT_FALSE(codec->convertBufferToBuffer(packed.data(), srcLength, out.data(), room, 1));
    // The part that fits is still written before the failure is returned, so false does not mean
    // that the destination is untouched.
    EXPECT_EQ(room, 0);
    EXPECT_EQ(out, ByteVector(10, 5));
    releaseCodec(codec);
}

TEST(BlockBest, SplitsIntoBlocksOfTheBlockSize) {
    ByteVector input = makeTextCorpus(20000);
    CInStreamMemory in(input.data(), static_cast<int>(input.size()));
    COutStreamMemory out;
    CCodec* codec = getCompressor(eCompressionDBC, true);
    codec->start();
    ASSERT_EQ(codec->convertData(in, out), kCodecDone);
    ASSERT_EQ(codec->end(out), kCodecDone);
    releaseCodec(codec);
    ByteVector packed(out.getBuffer(), out.getBuffer() + out.getLength());
    std::vector<uint32_t> sizes;
    // Each block is a 12-byte header followed by its packed bytes. The header holds three
    // little-endian values: type, packed size and unpacked size. The packed size leads to the next
    // header.
    for (size_t at = 0; at < packed.size();) {
        // This has to stop the test before the reads below, because le32 would otherwise index
        // past the end of a truncated stream.
        ASSERT_LE(at + 12, packed.size());
        EXPECT_LE(le32(packed, at), 7u);
        sizes.push_back(le32(packed, at + 8));
        at += 12 + le32(packed, at + 4);
    }
    EXPECT_EQ(sizes, (std::vector<uint32_t>{8192, 8192, 3616}));
}

TEST(BlockBest, PicksTheSmallestCandidateAndTheLowerTypeOnTies) {
    ByteVector zeros = compressWithType(eCompressionDBC, ByteVector(1000, 0));
    // Run-length of 4-byte elements wins on zeros: 2 packets of 5 bytes.
    EXPECT_EQ(le32(zeros, 0), 7u);
    // The 1000 zeros are 250 four-byte elements, packed as runs of 128 and 122 at 1 + 4 bytes
    // each. Runs of single bytes would need 8 packets of 2 bytes, or 16, and runs of 2-byte
    // elements 4 packets of 3 bytes, or 12.
    EXPECT_EQ(le32(zeros, 4), 10u);
    EXPECT_EQ(le32(zeros, 8), 1000u);
    ByteVector noise = compressWithType(eCompressionDBC, makeRandomBytes(500));
    EXPECT_EQ(le32(noise, 0), 0u); // nothing beats a copy
    // A stored block costs only its header: 12 + 500 bytes.
    EXPECT_EQ(noise.size(), 512u);
}

TEST(BlockBest, RejectsBadHeadersAndLeavesTheInputAtThem) {
    struct {
        const char* name;
        int type, size, unpacked;
    } cases[] = {{"type 8", 8, 4, 4},
                 {"negative size", 1, -1, 4},
                 {"size above unpacked", 1, 9, 4},
                 {"unpacked above the block size", 1, 10, 9000},
                 {"stored size differs", 0, 2, 4}};
    for (const auto& c : cases) {
        // The 16 bytes after the header cover each positive packed size in the table, so a
        // rejection comes from the header's values and not from missing input.
        ByteVector data(12 + 16, 0);
        for (int i = 0; i < 4; i++) {
            // Writes the fields least significant byte first; the size -1 becomes four 0xFF bytes.
            data[static_cast<size_t>(i)] = static_cast<uint8_t>(c.type >> (8 * i));
            data[static_cast<size_t>(4 + i)] = static_cast<uint8_t>(c.size >> (8 * i));
            data[static_cast<size_t>(8 + i)] = static_cast<uint8_t>(c.unpacked >> (8 * i));
        }
        CReportCapture capture;
        CInStreamMemory in(data.data(), static_cast<int>(data.size()));
        COutStreamMemory out;
        CCodec* codec = getCompressor(eCompressionDBC, false);
        codec->start();
        EXPECT_EQ(codec->convertData(in, out), kCodecFailed) << c.name;
        // A rejected header must not be consumed, so the stream still stands where the bad block
        // begins.
        EXPECT_EQ(in.tell(), 0) << c.name;
        releaseCodec(codec);
        EXPECT_NE(capture.text().find("Invalid DBC Header!"), std::string::npos) << c.name;
    }
}

TEST(BlockBest, SkippingPassesWholeBlocksOver) {
    ByteVector input = makeTextCorpus(30000);
    ByteVector packed = compressWithType(eCompressionDBC, input);
    CInStreamMemory in(packed.data(), static_cast<int>(packed.size()));
    CCodec* codec = getCompressor(eCompressionDBC, false);
    codec->start();
    // Two whole blocks cover 16384 bytes, so position 20000 lies 3616 bytes inside the third
    // block. The skip therefore has to end within a block, and the rest of that block must still
    // come out of the next read.
    EXPECT_EQ(codec->skipData(in, 20000, false), 20000);
    unsigned char rest[10000];
    int room = sizeof(rest);
    EXPECT_TRUE(codec->convertToBuffer(in, rest, room, 1));
    // The 10000 bytes requested are exactly what remains of the 30000, so no room may be left
    // over.
    EXPECT_EQ(room, 0);
    EXPECT_TRUE(std::equal(rest, rest + 10000, input.begin() + 20000));
    releaseCodec(codec);
}

TEST(BurrowsWheeler, RecordOfATwoByteBlock) {
    ByteVector record = runCodecWhole(eCodecBurrowsWheeler, true, bytes({0x61, 0x62}));
    // The record starts with a big-endian length of 3, one more than the data. Three transformed
    // bytes follow, then two big-endian row numbers, here 1 and 0.
    EXPECT_EQ(record, bytes({0, 0, 0, 3, 0x3F, 0x61, 0x62, 0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(runCodecWhole(eCodecBurrowsWheeler, false, record), bytes({0x61, 0x62}));
}

TEST(BurrowsWheeler, InverseRestoresBlocksAndRejectsBadRecords) {
    ByteVector text = makeTextCorpus(5000);
    ByteVector packed = runCodecWhole(eCodecBurrowsWheeler, true, text);
    // Each record adds 13 bytes to its block: 4 for the length, 1 extra transformed byte and 8 for
    // the two row numbers.
    EXPECT_EQ(packed.size(), 5000u + 3 * 13); // three records: 2,048, 2,048, 904
    EXPECT_EQ(runCodecWhole(eCodecBurrowsWheeler, false, packed), text);

    // The length 0x0802 is 2050, one above the limit of 2049 for a full block of 2048 bytes and
    // its extra byte. In the last record a length of 2 allows rows 0 and 1 only, so row 5 must be
    // refused before it is used as an index.
    struct {
        const char* name;
        ByteVector record;
        const char* log;
    } cases[] = {
        {"zero length", bytes({0, 0, 0, 0}), "Burrows-Wheeler block length of 0"},
        {"too long", bytes({0, 0, 0x08, 0x02}), "2050 (2050 bytes) > 2049 (2049 bytes)"},
        {"row outside", bytes({0, 0, 0, 2, 0x3F, 0x61, 0, 0, 0, 5, 0, 0, 0, 0}), "outside a block"},
    };
    for (const auto& c : cases) {
        CReportCapture capture;
        // Starting from true makes the check below fail unless the helper really stores a failure.
        bool ok = true;
        runCodecWhole(eCodecBurrowsWheeler, false, c.record, &ok);
        EXPECT_FALSE(ok) << c.name;
        EXPECT_NE(capture.text().find(c.log), std::string::npos) << c.name << ": " << capture.text();
    }
}

TEST(MoveToFront, PositionsInTheRecentTable) {
    // The table starts in numerical order, so the first 2 is found at position 2 and moves to the
    // front, where the next two are found at 0.
    EXPECT_EQ(runCodecWhole(eCodecMoveToFront, true, bytes({2, 2, 2})), bytes({2, 0, 0}));
    // Each byte here was pushed back to position 1 by the one before it, so all three codes are 1
    // although the values differ.
    EXPECT_EQ(runCodecWhole(eCodecMoveToFront, true, bytes({1, 0, 1})), bytes({1, 1, 1}));
    ByteVector data = makeAssetBuffer(5000);
    EXPECT_EQ(runCodecWhole(eCodecMoveToFront, false, runCodecWhole(eCodecMoveToFront, true, data)), data);
}

TEST(AsciiArmor, SixBitsPerCharacterAndWrappedTextUnarmours) {
    EXPECT_EQ(std::string(armorTable).size(), 64u);
    // Strictly rising characters also prove that none occurs twice, which decoding needs to be
    // unambiguous.
    for (int i = 1; i < 64; i++)
        EXPECT_LT(armorTable[i - 1], armorTable[i]);
    ByteVector armoured = runCodecWhole(eCodecAsciiArmor, true, bytes({0xFF, 0x00, 0x3F}));
    // 24 bits taken 6 at a time, least significant first: 63, 3, 48, 15.
    EXPECT_EQ(std::string(armoured.begin(), armoured.end()), "z*jA");

    // 301 bytes are 2408 bits, two more than 401 characters can hold. The last character is
    // therefore mostly padding, which must not decode to an extra byte.
    ByteVector data = makeRandomBytes(301);
    ByteVector text = runCodecWhole(eCodecAsciiArmor, true, data);
    ByteVector wrapped;
    for (size_t i = 0; i < text.size(); i++) {
        wrapped.push_back(text[i]);
        // A line break goes in after every 40 characters, and the decoder has to pass over it
        // without disturbing the bit positions.
        if (i % 40 == 39) {
            wrapped.push_back('\r');
            wrapped.push_back('\n');
        }
    }
    EXPECT_EQ(runCodecWhole(eCodecAsciiArmor, false, wrapped), data);
    // Look-alikes read as their digits.
    EXPECT_EQ(runCodecWhole(eCodecAsciiArmor, false, ByteVector{'I', 'O', 'l', 'O'}),
              runCodecWhole(eCodecAsciiArmor, false, ByteVector{'1', '0', '1', '0'}));
}

TEST(Pipe, ChainsStagesAndCopiesWithoutStages) {
    CCodec* codec = getCodec(eCodecPipe, true);
    // The cast is unchecked and relies on getCodec returning a CPipeCodec for this identifier.
    auto* pipe = static_cast<CPipeCodec*>(codec);
    ByteVector data = makeTextCorpus(7000);
    codec->start();
    ByteVector out(8000);
    int srcLength = 7000;
    int room = 8000;
    EXPECT_TRUE(codec->convertBufferToBuffer(data.data(), srcLength, out.data(), room, 1));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));

    // The stage count comes first, then a codec and a direction for each stage, 1 to compress and
    // 0 to decompress. The second stage undoes the first, so the output must equal the input. The
    // stages are set before start.
    pipe->setCodecs(2, eCodecMoveToFront, 1, eCodecMoveToFront, 0);
    codec->start();
    srcLength = 7000;
    room = 8000;
    EXPECT_TRUE(codec->convertBufferToBuffer(data.data(), srcLength, out.data(), room, 1));
    EXPECT_EQ(room, 1000);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
    releaseCodec(codec);
}

TEST(Scrambler, ContinuesItsSequenceAndInvalidModesStop) {
    ByteVector data = makeTextCorpus(1000);
    CCodec* scramble = getCodec(eCodecCheesyCipher, true);
    CCodec* unscramble = getCodec(eCodecCheesyCipher, false);
    // Both objects are kept for two rounds. The second round begins where the first left each
    // sequence, so both sides must have processed the same number of bytes to stay in step.
    for (int use = 0; use < 2; use++) {
        ByteVector a(1000), b(1000);
        int n = 1000, room = 1000;
        scramble->start(); // does not reset the sequence
        ASSERT_TRUE(scramble->convertBufferToBuffer(data.data(), n, a.data(), room, 1));
        EXPECT_NE(a, data);
        // The conversion changes both counts through references, so they must be set again before
        // the next call.
        n = room = 1000;
        unscramble->start();
        ASSERT_TRUE(unscramble->convertBufferToBuffer(a.data(), n, b.data(), room, 1));
        EXPECT_EQ(b, data);
    }
    releaseCodec(scramble);
    releaseCodec(unscramble);
    // The exit happens in a child process, so the test program itself goes on.
    EXPECT_EXIT(CCheesyCipher(2), ::testing::ExitedWithCode(1), "Invalid mode.");
}

TEST(BlockBest, HuffmanBlockWhosePaddingCompletesACodeDecodes) {
    // Zero bits padding a Huffman stream's last byte can form one more code once every byte
    // value has a leaf. Our compressor pads so that they cannot; a stream padded with zeros, as
    // the format allows, still decodes: a block's known size must cut the extra byte off, not
    // fail the block.
    const ByteVector block = makeAssetBuffer(8192, 4); // such a block
    const ByteVector ours = compressWithType(eCompressionHuffman, block);
    ByteVector out;
    ASSERT_TRUE(decompressWithType(eCompressionHuffman, ours, out));
    EXPECT_EQ(out, block);
    ByteVector packed; // the same stream with zero padding: the one of its last byte's top bits
    // Padding sits in the top bits of the last byte, so one more of them is cleared in each round,
    // keeping 0x1F for three bits. The search ends at the first stream that decodes to exactly one
    // byte too many.
    for (int bits = 1; bits < 8 && packed.empty(); bits++) {
        ByteVector zeros = ours;
        zeros.back() &= static_cast<uint8_t>(0xFF >> bits);
        if (decompressWithType(eCompressionHuffman, zeros, out) && out.size() == block.size() + 1)
            packed = zeros;
    }
    // Without such a stream the checks below would prove nothing, so a change in the generated
    // data must fail here.
    ASSERT_FALSE(packed.empty());
    ByteVector stream;
    // Builds the block header by hand in the order type, packed size, unpacked size, each least
    // significant byte first.
    for (uint32_t v : {uint32_t(eCompressionHuffman), uint32_t(packed.size()), uint32_t(block.size())})
        for (int i = 0; i < 4; i++)
            stream.push_back(static_cast<uint8_t>(v >> (8 * i)));
    stream.insert(stream.end(), packed.begin(), packed.end());
    ASSERT_TRUE(decompressWithType(eCompressionDBC, stream, out));
    EXPECT_EQ(out, block);

    CCodec* huffman = getCompressor(eCompressionHuffman, false);
    huffman->start();
    ByteVector dst(block.size());
    int srcLength = static_cast<int>(packed.size());
    int room = static_cast<int>(dst.size());
    // The destination has no room for the extra byte, yet the call must succeed, unlike a
    // run-length packet that does not fit.
    EXPECT_TRUE(huffman->convertBufferToBuffer(packed.data(), srcLength, dst.data(), room, 1));
    EXPECT_EQ(dst, block);
    releaseCodec(huffman);
}
