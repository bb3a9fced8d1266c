// Memory and counting streams: result codes, growth, fixed limits and ownership.
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/memory/heap.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(InStreamMemory, ReadsPeeksSeeksAndEnds) {
    const char data[] = "hello";
    // The length leaves out the terminator that the array also holds.
    CInStreamMemory in(data, 5);
    EXPECT_TRUE(in.ok());
    EXPECT_EQ(in.peek(), 'h');
    EXPECT_EQ(in.getChar(), 'h');
    EXPECT_EQ(in.getCharAt(4), 'o');
    EXPECT_EQ(in.getCharAt(5), -1);
    EXPECT_EQ(in.getCharAt(-1), -1);
    char buf[8];
    EXPECT_EQ(in.read(buf, 8), 4);
    EXPECT_EQ(std::string(buf, 4), "ello");
    EXPECT_EQ(in.read(buf, 1), -1);
    EXPECT_NE(in.eof(), 0);
    EXPECT_EQ(in.getChar(), -1);

    // From the end: 5 - 2 = 3.
    EXPECT_EQ(in.seek(-2, 2), 1);
    EXPECT_EQ(in.tell(), 3);
    EXPECT_EQ(in.seek(1, 1), 1);
    EXPECT_EQ(in.seek(2, 1), 0); // beyond the end
    EXPECT_EQ(in.seek(-1, 0), 0);
    EXPECT_EQ(in.seek(0, 3), 0);
    // The three refused seeks left the position where it was.
    EXPECT_EQ(in.tell(), 4);
    EXPECT_EQ(in.ungetChar('x'), 1); // moves back; the byte itself is not written
    EXPECT_EQ(in.getChar(), 'l');
    // 256 is no byte value. The position is 4 here, so the refusal isn't for lack of room to step
    // back.
    EXPECT_EQ(in.ungetChar(256), 0);
    in.seek(0, 0);
    EXPECT_EQ(in.ungetChar('h'), 0); // at position 0
}

// A stream built without data counts as closed. Reads and seek answer -2, eof -1, and ungetChar a
// plain 0. Closing it again still succeeds.
TEST(InStreamMemory, ClosedAnswersAreErrors) {
    CInStreamMemory in;
    char c;
    EXPECT_FALSE(in.ok());
    EXPECT_EQ(in.getChar(), -2);
    EXPECT_EQ(in.peek(), -2);
    EXPECT_EQ(in.getCharAt(0), -2);
    EXPECT_EQ(in.read(&c, 1), -2);
    EXPECT_EQ(in.seek(0, 0), -2);
    EXPECT_EQ(in.eof(), -1);
    EXPECT_EQ(in.ungetChar('a'), 0);
    EXPECT_EQ(in.close(), 1);
}

TEST(InStreamMemory, OpenLeavesCallerDataAttachTakesIt) {
    char caller[4] = {'a', 'b', 'c', 'd'};
    {
        CInStreamMemory in(caller, 4);
        EXPECT_EQ(in.close(), 1);
    }
    EXPECT_EQ(caller[0], 'a'); // still ours; a free of it would crash under the sanitizer
    // attach hands the block over to the stream, which frees it on close, so it comes from the
    // engine's heap and the test must not free it as well.
    void* owned = ourMalloc(16);
    std::memset(owned, 'q', 16);
    CInStreamMemory in;
    in.attach(owned, 16);
    EXPECT_EQ(in.getChar(), 'q');
    in.close(); // frees it: the leak checker sees no block left over
    EXPECT_FALSE(in.ok());
}

TEST(OutStreamMemory, FixedBufferTakesTheRoomLeft) {
    char buffer[4];
    COutStreamMemory out(buffer, sizeof(buffer));
    // A short write stores what fits and returns that count. Only a write that finds no room at
    // all gives -1.
    EXPECT_EQ(out.write("abcdef", 6), 4);
    EXPECT_EQ(out.write("g", 1), -1);
    EXPECT_EQ(out.putChar('h'), -1);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(out.seek(5, 0), 0);  // beyond a fixed buffer
    // 4 - 1 = 3, the last byte. Writing there replaces the 'd' and leaves the length at 4.
    EXPECT_EQ(out.seek(-1, 2), 1); // whence 2 counts from the capacity
    EXPECT_EQ(out.putChar('Z'), 0);
    EXPECT_EQ(buffer[3], 'Z');
    EXPECT_EQ(out.getLength(), 4);
}

TEST(OutStreamMemory, GrowableBufferGrowthSteps) {
    COutStreamMemory out;
    EXPECT_EQ(out.getCapacity(), 0);
    EXPECT_EQ(out.putChar('a'), 0);
    EXPECT_EQ(out.getCapacity(), 16384);
    // Filling it grows by half again: 16384 + 24576.
    std::string block(16383, 'b');
    // 1 + 16383 = 16384 fills the buffer exactly. Growth waits for the first byte that has no
    // room.
    EXPECT_EQ(out.write(block.data(), int(block.size())), 16383);
    EXPECT_EQ(out.getCapacity(), 16384);
    EXPECT_EQ(out.putChar('c'), 0);
    EXPECT_EQ(out.getCapacity(), 16384 + 24576);
    // A write that does not fit grows to position + n + 16384.
    std::string big(50000, 'd');
    EXPECT_EQ(out.write(big.data(), int(big.size())), 50000);
    // The position was 16384 + 1 = 16385, and 66385 bytes don't fit in 40960, so the new capacity
    // is 82769.
    EXPECT_EQ(out.getCapacity(), 16385 + 50000 + 16384);
    EXPECT_EQ(out.getLength(), 66385);
}

TEST(OutStreamMemory, SeekPastTheEndOfAGrowableBufferLeavesZeros) {
    COutStreamMemory out;
    // Allowed on a buffer with nothing in it yet. The byte written next makes the length 20001,
    // and the gap before it reads as zeros.
    EXPECT_EQ(out.seek(20000, 0), 1);
    EXPECT_EQ(out.putChar('x'), 0);
    EXPECT_EQ(out.getLength(), 20001);
    EXPECT_EQ(out.getBuffer()[19999], 0);
    EXPECT_EQ(out.getBuffer()[20000], 'x');
    EXPECT_EQ(out.seek(-1, 0), 0);
}

TEST(OutStreamMemory, DetachHandsTheBytesToAnInStream) {
    COutStreamMemory out;
    out.write("data", 4);
    CInStreamMemory in;
    out.detachToInStreamMemory(in);
    EXPECT_EQ(out.getBuffer(), nullptr);
    EXPECT_EQ(out.getLength(), 0);
    char buf[8];
    // The in-stream ends after the four bytes written, not at the capacity of the buffer it took
    // over.
    EXPECT_EQ(in.read(buf, 8), 4);
    EXPECT_EQ(std::string(buf, 4), "data");

    COutStreamMemory empty;
    // The in-stream is still open on "data" here. Detaching an empty stream into it drops that and
    // leaves it closed.
    empty.detachToInStreamMemory(in);
    EXPECT_FALSE(in.ok());

    // A fixed buffer stays the caller's: the in-stream reads it without owning it.
    char fixedBuffer[8];
    COutStreamMemory fixed(fixedBuffer, 8);
    fixed.write("xy", 2);
    fixed.detachToInStreamMemory(in);
    EXPECT_EQ(in.getChar(), 'x');
    // Must not free the buffer, which lives on the stack.
    in.close();
}

TEST(OutStreamCount, CountsUpToItsLimit) {
    COutStreamCount count(10);
    // Nothing is stored, so the null pointer is never read. Of 25 bytes, 10 are counted.
    EXPECT_EQ(count.write(nullptr, 25), 10);
    EXPECT_EQ(count.putChar('a'), -1);
    EXPECT_EQ(count.write(nullptr, 1), -1);
    // An empty write succeeds even at the limit, where one byte gives -1.
    EXPECT_EQ(count.write(nullptr, 0), 0);
    EXPECT_EQ(count.seek(11, 0), 0);
    // 10 - 4 = 6. The length stays at the furthest point reached.
    EXPECT_EQ(count.seek(-4, 2), 1);
    EXPECT_EQ(count.tell(), 6);
    EXPECT_EQ(count.getLength(), 10);

    COutStreamCount unlimited;
    EXPECT_EQ(unlimited.printf("%d items", 42), 8);
    EXPECT_EQ(unlimited.tell(), 8);
}

} // namespace
