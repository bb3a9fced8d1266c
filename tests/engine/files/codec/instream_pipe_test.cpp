// The decompressing input stream: reading, peeking, pushing back and seeking over decoded data,
// and compressed files that read like stored ones.
#include "engine/files/archive/file_info.h"
#include "engine/files/codec/codec.h"
#include "engine/files/codec/instream_pipe.h"
#include "engine/files/stream/stream_file.h"
#include "engine/files/stream/stream_memory.h"
#include "tests/support/compressed_writer.h"
#include "tests/support/temp_disc.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>

namespace {
// A pipe over data compressed with a type; owns its codec and source.
struct SPipeFixture {
    // The vector comes before the pipe, so it is filled first and destroyed last. The source is
    // built on a raw pointer into it, so swapping the two members would free the packed bytes
    // while the pipe still exists.
    ByteVector packed;
    CInStreamPipe pipe;

    SPipeFixture(ECompressionType type, const ByteVector& data, bool knownSize = true, int bufferSize = 2048)
        : packed(compressWithType(type, data)) {
        // The fixture never deletes this source: it goes to open with 1 as the third argument,
        // while the tests that keep their source on the stack pass 0.
        auto* source = new CInStreamMemory(packed.data(), static_cast<int>(packed.size()));
        pipe.open(getCompressor(type, false), source, 1, bufferSize);
        // Without a logical size the pipe has to find the end from the codec itself, and a seek
        // from the end exits the process, so tests that pass false must stay away from whence 2.
        if (knownSize)
            pipe.setLogicalSize(static_cast<int>(data.size()));
    }
};
} // namespace

TEST(InStreamPipe, EveryTypeRoundTripsThroughThePipe) {
    // The sizes sit around the 8192-byte block: one byte short, exactly full, and 8193, which
    // leaves a single byte for a second block. 0 and 1 cover the smallest inputs.
    for (int size : {0, 1, 8191, 8192, 8193}) {
        for (const ByteVector& data : {makeTextCorpus(size), makeRandomBytes(size), ByteVector(size, 0)}) {
            for (int type = 0; type < eCompressionTypeCount; type++) {
                // The 16- and 32-bit run-length types take whole elements, so sizes 1, 8191 and
                // 8193 are left out for them; 0 and 8192 still run for every type.
                if ((type == eCompressionRLE16 && size % 2) || (type == eCompressionRLE32 && size % 4))
                    continue;
                SCOPED_TRACE("type " + std::to_string(type) + " size " + std::to_string(size));
                // Even type numbers are told the unpacked size and odd ones are not, so both ways
                // of finding the end are covered without another loop.
                SPipeFixture f(static_cast<ECompressionType>(type), data, type % 2 == 0);
                // Ten spare bytes make the read ask for more than there is. For 8192 bytes it asks
                // for 8202 and must return 8192, a short count and not an error; with no data at
                // all it must return -1, not 0.
                ByteVector out(data.size() + 10);
                int n = f.pipe.read(out.data(), static_cast<int>(out.size()));
                if (data.empty()) {
                    EXPECT_EQ(n, -1);
                    continue;
                }
                ASSERT_EQ(n, static_cast<int>(data.size()));
                out.resize(data.size());
                EXPECT_TRUE(out == data);
                EXPECT_EQ(f.pipe.read(out.data(), 1), -1);
                EXPECT_TRUE(f.pipe.eof());
            }
        }
    }
}

TEST(InStreamPipe, ByteByByteYieldsTheUnpackedSizeThenEnd) {
    const ByteVector data = makeAssetBuffer(5000);
    for (ECompressionType type : {eCompressionHuffman, eCompressionDBC, eCompressionBwtMtfLzw}) {
        // A 300-byte buffer splits the 5000 bytes into 16 full fills and a last one of 200. With
        // no known size, the loop ends when the codec runs out.
        SPipeFixture f(type, data, false, 300);
        int count = 0;
        int c;
        while ((c = f.pipe.getChar()) >= 0) {
            // Bytes must come back as 0 to 255. A byte 0xff returned as -1 would end the loop
            // early and look like the end of the data.
            ASSERT_EQ(c, data[static_cast<size_t>(count)]);
            count++;
        }
        EXPECT_EQ(c, -1);
        EXPECT_EQ(count, 5000);
        EXPECT_EQ(f.pipe.tell(), 5000);
    }
}

TEST(InStreamPipe, PeekUngetAndTheBufferBoundary) {
    const ByteVector data = makeTextCorpus(1000);
    SPipeFixture f(eCompressionLZW, data, true, 100);
    EXPECT_EQ(f.pipe.ungetChar('x'), 0); // nothing read yet
    EXPECT_EQ(f.pipe.peek(), data[0]);
    EXPECT_EQ(f.pipe.getChar(), data[0]);
    EXPECT_EQ(f.pipe.ungetChar(data[0]), 1);
    EXPECT_EQ(f.pipe.tell(), 0);
    unsigned char buf[100];
    // The push-back returned the position to 0, so this read takes exactly the 100 bytes the
    // buffer holds and the next getChar has to refill it.
    EXPECT_EQ(f.pipe.read(buf, 100), 100);  // the first buffer used up
    EXPECT_EQ(f.pipe.getChar(), data[100]); // refill
    EXPECT_EQ(f.pipe.ungetChar(data[100]), 1);
    // Pushing back data[100] has already moved the position to the first byte of the second
    // buffer. There is no room before it, so the call returns 0 and the position stays at 100.
    EXPECT_EQ(f.pipe.ungetChar(data[99]), 0); // the previous buffer is gone
    EXPECT_EQ(f.pipe.tell(), 100);
    // Offset 7 lies before the current buffer, which starts at 100, so the pipe has to fetch
    // earlier data and still carry on from 100 afterwards.
    EXPECT_EQ(f.pipe.getCharAt(7), data[7]);
    EXPECT_EQ(f.pipe.tell(), 100);
    // A null destination discards the bytes but still counts them, which moves the position from
    // 100 to 150.
    EXPECT_EQ(f.pipe.read(nullptr, 50), 50); // skipping
    EXPECT_EQ(f.pipe.getChar(), data[150]);
}

TEST(InStreamPipe, SeeksInsideForwardBackwardAndFromTheEnd) {
    const ByteVector data = makeTextCorpus(30000);
    for (ECompressionType type : {eCompressionRLE, eCompressionDBC, eCompressionRleBwtMtfRleFibonacci}) {
        SCOPED_TRACE(type);
        SPipeFixture f(type, data, true, 512);
        EXPECT_EQ(f.pipe.getChar(), data[0]);
        EXPECT_EQ(f.pipe.seek(200, 0), 1); // inside the buffer
        EXPECT_EQ(f.pipe.getChar(), data[200]);
        EXPECT_EQ(f.pipe.seek(20000, 0), 1); // forward: skipped through the codec
        EXPECT_EQ(f.pipe.getChar(), data[20000]);
        // Reading byte 20000 left the position at 20001, so ten back is 19991.
        EXPECT_EQ(f.pipe.seek(-10, 1), 1);
        EXPECT_EQ(f.pipe.getChar(), data[19991]);
        EXPECT_EQ(f.pipe.seek(0, 0), 1); // backward: the codec restarts
        EXPECT_EQ(f.pipe.getChar(), data[0]);
        EXPECT_EQ(f.pipe.seek(-5, 2), 1);
        EXPECT_EQ(f.pipe.getChar(), data[29995]);
        // The position is 29996 after the last read. The target would be 30001 in 30000 bytes, and
        // this and the two refusals below must not move it: -1 is before the start, and 3 is no
        // valid origin.
        EXPECT_EQ(f.pipe.seek(1, 2), 0); // one past the end fails, position unchanged
        EXPECT_EQ(f.pipe.tell(), 29996);
        EXPECT_EQ(f.pipe.seek(-1, 0), 0);
        EXPECT_EQ(f.pipe.seek(0, 3), 0);
    }
}

// Offsets near the int limits are refused, not wrapped round to a position inside the data.
TEST(InStreamPipe, SeeksByExtremeOffsetsAreRefused) {
    const ByteVector data = makeTextCorpus(5000);
    for (bool knownSize : {true, false}) {
        SCOPED_TRACE(knownSize ? "known size" : "unknown size");
        SPipeFixture f(eCompressionLZW, data, knownSize);
        ASSERT_EQ(f.pipe.seek(100, 0), 1);
        // From position 100 this sum does not fit in an int; wrapped round it would be negative.
        // INT_MIN fits when added to 100 but lands far before the start.
        EXPECT_EQ(f.pipe.seek(INT_MAX, 1), 0);
        EXPECT_EQ(f.pipe.seek(INT_MIN, 1), 0);
        // Seeks from the end are tried with a known size alone, because without one they exit the
        // process.
        if (knownSize) {
            EXPECT_EQ(f.pipe.seek(INT_MAX, 0), 0);
            EXPECT_EQ(f.pipe.seek(INT_MAX, 2), 0);
            EXPECT_EQ(f.pipe.seek(INT_MIN, 2), 0);
        }
        EXPECT_EQ(f.pipe.tell(), 100);
        EXPECT_EQ(f.pipe.getChar(), data[100]);
    }
}

// Data that ends before the logical size: a position read past its end answers -1 and leaves
// the reading position where it was.
TEST(InStreamPipe, PositionReadPastShortDataKeepsThePosition) {
    const ByteVector data = makeTextCorpus(3000);
    SPipeFixture f(eCompressionLZW, data);
    // This replaces the true size of 3000, so offset 4000 is inside the logical size although the
    // codec has no byte to give for it.
    f.pipe.setLogicalSize(5000);
    char head[10];
    ASSERT_EQ(f.pipe.read(head, 10), 10);
    EXPECT_EQ(f.pipe.getCharAt(4000), -1);
    EXPECT_EQ(f.pipe.tell(), 10);
    EXPECT_EQ(f.pipe.getChar(), data[10]);
    // The failed lookup ran the codec to its end, yet an offset that does exist must still be
    // readable afterwards.
    EXPECT_EQ(f.pipe.getCharAt(2500), data[2500]);
    EXPECT_EQ(f.pipe.tell(), 11);
}

TEST(InStreamPipe, SeekFromTheEndNeedsTheLogicalSize) {
    EXPECT_EXIT(
        {
            SPipeFixture f(eCompressionLZW, makeTextCorpus(100), false);
            f.pipe.seek(0, 2);
        },
        ::testing::ExitedWithCode(1), "Tried to SEEK_END on a CInStreamPipe without giving it the logical file size");
    // Without a known size a forward seek past the data fails.
    SPipeFixture f(eCompressionLZW, makeTextCorpus(100), false);
    // The size is unknown, so the target cannot be refused up front: skipping runs out after 100
    // bytes and the seek returns 0.
    EXPECT_EQ(f.pipe.seek(5000, 0), 0);
}

TEST(InStreamPipe, ClosedAndCorruptStreams) {
    CInStreamPipe closed;
    // A pipe that was never opened answers -2, which keeps it apart from the -1 at the end of
    // data. Its eof gives -1, which also counts as true in a plain condition, and closing it still
    // succeeds.
    EXPECT_EQ(closed.getChar(), -2);
    EXPECT_EQ(closed.read(nullptr, 1), -2);
    EXPECT_EQ(closed.eof(), -1);
    EXPECT_FALSE(closed.ok());
    EXPECT_EQ(closed.close(), 1);
    EXPECT_EXIT(
        {
            static const unsigned char bad[4] = {}; // a Burrows-Wheeler record of length 0
            CInStreamMemory source(bad, 4);
            CInStreamPipe pipe;
            pipe.open(getCodec(eCodecBurrowsWheeler, false), &source, 0, 64);
            pipe.getChar();
        },
        ::testing::ExitedWithCode(1), "Codec failure in CInStreamPipe");
    // The same when a seek skips into the damage: later reads would drive the failed codec on.
    static const unsigned char longRecord[8] = {0x30, 0, 0, 0}; // a record length beyond the block
    // The logical size of 1000 makes 500 a valid target, so the seek really decodes into the bad
    // record. The exit may come from the seek or from the getChar after it; the test accepts both.
    EXPECT_EXIT(
        {
            CInStreamMemory source(longRecord, 8);
            CInStreamPipe pipe;
            pipe.open(getCodec(eCodecBurrowsWheeler, false), &source, 0, 64);
            pipe.setLogicalSize(1000);
            pipe.seek(500, 0);
            pipe.getChar();
        },
        ::testing::ExitedWithCode(1), "Codec failure in CInStreamPipe");
}

TEST(InStreamPipe, CompressedFilesReadLikeStoredOnes) {
    const ByteVector data = makeTextCorpus(70000);
    CTempDisc disc;
    disc.add("plain.txt", std::string(data.begin(), data.end()));
    for (int type = 1; type < eCompressionTypeCount; type++) {
        if (type == eCompressionRLE16 || type == eCompressionRLE32)
            continue;
        ByteVector kwz = makeKWZFile(static_cast<ECompressionType>(type), data);
        disc.add("packed" + std::to_string(type) + ".kwz", std::string(kwz.begin(), kwz.end()));
    }
    disc.mount();
    for (int type = 1; type < eCompressionTypeCount; type++) {
        if (type == eCompressionRLE16 || type == eCompressionRLE32)
            continue;
        SCOPED_TRACE(type);
        // What the ".kwz" lookup resolves: the data after the header, its type and size.
        SFileInfo info;
        info.setName(nullptr, ("packed" + std::to_string(type) + ".kwz").c_str());
        ASSERT_TRUE(getFileInfo(&info));
        // The file was looked up by its full name, so the result describes it header included.
        // Offset and size must change together: moving the start alone would let the source run 12
        // bytes past the packed data.
        info.offset += 12;
        info.size -= 12;
        info.compression = ECompressionType(type);
        info.unpackedSize = static_cast<int>(data.size());
        CInStreamFile file;
        ASSERT_TRUE(file.open(info, eFileModeBinary));
        EXPECT_TRUE(file.ok());
        ByteVector out(data.size());
        EXPECT_EQ(file.read(out.data(), 100), 100);
        EXPECT_EQ(file.seek(60000, 0), 1);
        EXPECT_EQ(file.read(out.data() + 60000, 10000), 10000);
        EXPECT_EQ(file.seek(100, 0), 1);
        // The three reads fill 0 to 99, then 60000 to 69999, then 100 to 59999. Together they
        // cover all 70000 bytes, so the full comparison below is valid, and the position ends at
        // 60000.
        EXPECT_EQ(file.read(out.data() + 100, 59900), 59900);
        EXPECT_TRUE(out == data);
        EXPECT_EQ(file.getChar(), data[60000]);
        EXPECT_EQ(file.seek(0, 2), 1);
        EXPECT_EQ(file.getChar(), -1);
        EXPECT_EQ(file.close(), 1);
    }
}
