// The codec protocol over streams: back-pressure, resuming, skipping, buffers and files, and
// the bit stream's stream operations.
#include "engine/files/codec/bitstream.h"
#include "engine/files/codec/codec.h"
#include "engine/files/stream/stream_memory.h"
#include "tests/support/compressed_writer.h"
#include "tests/support/temp_disc.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

TEST(BitStreamStreams, PutAndGetThroughStreams) {
    unsigned char one[1];
    COutStreamMemory out(one, 1);
    CBitStream bits;
    // Bits fill a byte from its low end: 5 is 101 in the low three places, then 1 lands at bit 3,
    // giving 8 + 5 = 0x0D.
    EXPECT_EQ(bits.put(3, 5, out), 0);
    EXPECT_EQ(bits.put(5, 1, out), 0);
    EXPECT_EQ(one[0], 0x0D);
    // The output is full now: bits are held, then refused once more than 31 would wait.
    EXPECT_EQ(bits.put(12, 0xABC, out), -2);
    // 12 bits held plus 24 more make 36, over the limit of 31. The refusal takes none of the new
    // bits, so the count stays at 12.
    EXPECT_EQ(bits.put(24, 0, out), -1);
    EXPECT_EQ(bits.bitCount(), 12);

    const unsigned char src[] = {0xAB, 0xCD};
    CInStreamMemory in(src, 2);
    CBitStream reader;
    // Low bits come first here too: the two bytes form 0xCDAB, whose low 12 bits are 0xDAB, and
    // the 0xC left over is what the last get returns.
    EXPECT_EQ(reader.get(12, in), 0xDAB);
    EXPECT_EQ(reader.bitCount(), 4);
    EXPECT_EQ(reader.get(8, in), -1); // input ended: the 4 bits stay for a repeated call
    EXPECT_EQ(reader.bitCount(), 4);
    EXPECT_EQ(reader.get(4, in), 0xC);
}

// Each type decodes into 333-byte sinks, so 9000 bytes need at least 28 of them. The codec and the
// input stream live across the calls and carry the position; a byte lost or repeated at a sink's
// edge breaks the final comparison.
TEST(CodecStreams, BackPressureResumesExactlyForEveryType) {
    const ByteVector data = makeAssetBuffer(9000);
    for (int type = 0; type < eCompressionTypeCount; type++) {
        SCOPED_TRACE(type);
        ByteVector packed = compressWithType(static_cast<ECompressionType>(type), data);
        CInStreamMemory in(packed.data(), static_cast<int>(packed.size()));
        CCodec* codec = getCompressor(static_cast<ECompressionType>(type), false);
        codec->start();
        ByteVector out;
        unsigned char chunk[333];
        int r;
        do {
            COutStreamMemory sink(chunk, sizeof(chunk));
            r = codec->convertData(in, sink);
            ASSERT_NE(r, kCodecFailed);
            // Only the part the sink reports as written is kept, since the last chunk is usually
            // not full.
            out.insert(out.end(), chunk, chunk + sink.tell());
        } while (r == kCodecOutputFull);
        // Ending can also fill the sink, so it is repeated in the same way. It comes after the
        // input is used up, and its bytes belong behind those already collected.
        do {
            COutStreamMemory sink(chunk, sizeof(chunk));
            r = codec->end(sink);
            ASSERT_NE(r, kCodecFailed);
            out.insert(out.end(), chunk, chunk + sink.tell());
        } while (r == kCodecOutputFull);
        releaseCodec(codec);
        EXPECT_TRUE(out == data);
    }
}

TEST(CodecStreams, CopyPushesTheRefusedByteBack) {
    const unsigned char src[] = {1, 2, 3, 4, 5};
    CInStreamMemory in(src, 5);
    unsigned char dst[3];
    COutStreamMemory out(dst, 3);
    CCodec* copy = getCodec(eCodecCopy, true);
    copy->start();
    EXPECT_EQ(copy->convertData(in, out), kCodecOutputFull);
    // The fourth byte finds no room, so the input must stand at 3 and not 4; otherwise the next
    // call would begin with 5 and the 4 would be lost.
    EXPECT_EQ(in.tell(), 3);
    releaseCodec(copy);
}

TEST(CodecStreams, BufferOperationsReduceTheirLengths) {
    ByteVector data = makeTextCorpus(3000);
    ByteVector packed = compressWithType(eCompressionLZW, data);
    CCodec* codec = getCompressor(eCompressionLZW, false);
    codec->start();
    COutStreamMemory out;
    // Passed by reference: the call lowers it by what it consumed, so 0 means the whole stream was
    // taken.
    int length = static_cast<int>(packed.size());
    EXPECT_TRUE(codec->convertFromBuffer(packed.data(), length, out));
    EXPECT_EQ(length, 0);
    int room = 16;
    unsigned char tail[16];
    EXPECT_TRUE(codec->endToBuffer(tail, room));
    // Room untouched means that ending had nothing left to write: all 3000 bytes came out during
    // the conversion.
    EXPECT_EQ(room, 16);
    ASSERT_EQ(out.getLength(), 3000);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.getBuffer()));

    // The same codec is used for a second stream; starting it again lets it decode from the
    // beginning.
    codec->start();
    CInStreamMemory in(packed.data(), static_cast<int>(packed.size()));
    ByteVector half(1500);
    room = 1500;
    // False here means stopped early, not damaged: the 1500 bytes that fit are valid and the room
    // is down to 0.
    EXPECT_FALSE(codec->convertToBuffer(in, half.data(), room, 1)); // the rest did not fit
    EXPECT_EQ(room, 0);
    EXPECT_TRUE(std::equal(half.begin(), half.end(), data.begin()));
    releaseCodec(codec);
}

TEST(CodecStreams, SkipDataCountsWhatWasThrownAway) {
    ByteVector data = makeTextCorpus(50000);
    for (ECompressionType type : {eCompressionLZW, eCompressionRleBwtMtfRleHuffman, eCompressionDBC}) {
        SCOPED_TRACE(type);
        ByteVector packed = compressWithType(type, data);
        CInStreamMemory in(packed.data(), static_cast<int>(packed.size()));
        CCodec* codec = getCompressor(type, false);
        codec->start();
        EXPECT_EQ(codec->skipData(in, 33333, false), 33333);
        unsigned char next[4];
        int room = 4;
        // The stream has more to give after these four bytes, so a false result is accepted as
        // long as the room was filled.
        EXPECT_TRUE(codec->convertToBuffer(in, next, room, 0) || room == 0);
        // Shows that the skip stopped exactly at its count, with no decoded byte beyond it
        // dropped.
        EXPECT_TRUE(std::equal(next, next + 4, data.begin() + 33333));
        // Skipping past the end counts what there was, and ends when asked.
        EXPECT_EQ(codec->skipData(in, 1000000, true), 50000 - 33337);
        releaseCodec(codec);
    }
}

TEST(CodecStreams, ConvertsFileToFile) {
    CTempDisc disc;
    ByteVector data = makeTextCorpus(20000);
    disc.add("plain.txt", std::string(data.begin(), data.end()));
    disc.mount();
    std::string packedPath = disc.hostPath("packed.bin");
    CCodec* compress = getCompressor(eCompressionRleBwtMtfRleHuffman, true);
    ASSERT_TRUE(compress->convertFileToFile("plain.txt", packedPath.c_str()));
    releaseCodec(compress);
    // The source is opened by its name on the disc while the target is a host path, so the disc is
    // mounted again now that packed.bin exists.
    disc.mount();
    std::string unpackedPath = disc.hostPath("unpacked.txt");
    CCodec* decompress = getCompressor(eCompressionRleBwtMtfRleHuffman, false);
    ASSERT_TRUE(decompress->convertFileToFile("packed.bin", unpackedPath.c_str()));
    releaseCodec(decompress);
    // Binary mode keeps line ends as they are, so the comparison is byte for byte on every
    // platform.
    std::ifstream f(unpackedPath, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    EXPECT_EQ(s.str(), std::string(data.begin(), data.end()));
}
