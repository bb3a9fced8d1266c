// Memory and counting streams (see stream_memory.h).
#include "engine/files/stream/stream_memory.h"

#include "engine/ground/memory/heap.h"

#include <cstring>

namespace {

// Serves memory as a stream for reading, for writing and for plain counting. The reader keeps its
// position between 0 and the block's size, and frees the block on close only if it was attached.
// The writer either fills a caller's fixed buffer or grows its own heap block, and
// detachToInStreamMemory passes that block to a reader without a copy. Both output streams track a
// length, the highest position written, apart from the current position, which seek can move
// freely within its limits.
constexpr int kGrowMin = 16384;
constexpr int kGrowMax = 1048576;
constexpr int kWriteGrowSlack = 16384;

} // namespace

// ---- CInStreamMemory ----------------------------------------------------------------------

CInStreamMemory::CInStreamMemory() = default;
CInStreamMemory::CInStreamMemory(const void* data, int size) {
    open(data, size);
}
CInStreamMemory::~CInStreamMemory() {
    close();
}

int CInStreamMemory::close() {
    // Only attach sets mOwned, so data given to open is never freed here; clearing both fields
    // makes a second close harmless.
    if (mOwned && mData) {
        ourFree(const_cast<unsigned char*>(mData));
    }
    mData = nullptr;
    mSize = 0;
    mPosition = 0;
    mOwned = 0;
    return 1;
}

void CInStreamMemory::open(const void* data, int size) {
    close();
    mData = static_cast<const unsigned char*>(data);
    mSize = size > 0 ? size : 0;
}

void CInStreamMemory::attach(void* data, int size) {
    close();
    mData = static_cast<const unsigned char*>(data);
    mSize = size > 0 ? size : 0;
    mOwned = 1;
}

int CInStreamMemory::getCharAt(int pos) {
    if (!mData) {
        return -2;
    }
    // -1 marks a position outside the data, -2 a closed stream; getChar and peek pass both on.
    if (pos < 0 || pos >= mSize) {
        return -1;
    }
    return mData[pos];
}

int CInStreamMemory::peek() {
    return getCharAt(mPosition);
}

int CInStreamMemory::getChar() {
    int c = getCharAt(mPosition);
    if (c >= 0) {
        ++mPosition;
    }
    return c;
}

int CInStreamMemory::ungetChar(int c) {
    // The data is never changed: c is only range-checked, and the next read returns the byte
    // already there.
    if (!mData || c < 0 || c > 255 || mPosition <= 0) {
        return 0;
    }
    --mPosition;
    return 1;
}

int CInStreamMemory::read(void* dst, int n) {
    if (!mData) {
        return -2;
    }
    // Tested before n, so at the end even a zero-byte read gives -1.
    if (mPosition >= mSize) {
        return -1;
    }
    if (n <= 0) {
        return 0;
    }
    // With size 10, position 7 and n 5, this gives 3. Comparing the remainder avoids the overflow
    // that mPosition + n could hit.
    int count = mSize - mPosition < n ? mSize - mPosition : n;
    // A null dst skips the bytes: the position still advances.
    if (dst) {
        std::memcpy(dst, mData + mPosition, size_t(count));
    }
    mPosition += count;
    return count;
}

int CInStreamMemory::seek(int offset, int whence) {
    if (!mData) {
        return -2;
    }
    long long target = seekTarget(offset, whence, mPosition, mSize);
    // The target stays 64-bit until it is checked. A target equal to mSize is allowed and leaves
    // the stream at its end.
    if (whence < 0 || whence > 2 || target < 0 || target > mSize) {
        return 0;
    }
    mPosition = int(target);
    return 1;
}

int CInStreamMemory::tell() {
    return mData ? mPosition : -1;
}
int CInStreamMemory::length() {
    return mData ? mSize : -1;
}
bool CInStreamMemory::ok() {
    return mData != nullptr;
}
int CInStreamMemory::eof() {
    return mData ? mPosition >= mSize : -1;
}

// ---- COutStreamMemory ---------------------------------------------------------------------

COutStreamMemory::COutStreamMemory() = default;
COutStreamMemory::COutStreamMemory(void* buffer, int size) {
    open(buffer, size);
}
COutStreamMemory::~COutStreamMemory() {
    close();
}

int COutStreamMemory::close() {
    if (mGrowable && mBuffer) {
        ourFree(mBuffer);
    }
    mBuffer = nullptr;
    mCapacity = 0;
    mPosition = 0;
    mLength = 0;
    mGrowable = 1;
    return 0;
}

void COutStreamMemory::open(void* buffer, int size) {
    close();
    mBuffer = static_cast<unsigned char*>(buffer);
    mCapacity = buffer && size > 0 ? size : 0;
    // Must follow close, which makes the stream growable again; a growable stream would free the
    // caller's buffer.
    mGrowable = 0;
}

// New room is zeroed: a seek past the written length leaves no undefined bytes behind.
bool COutStreamMemory::grow(int newCapacity) {
    // Both callers ask for more than mCapacity, so the size cleared below is positive. The fields
    // change only on success.
    void* grown = ourRealloc(mBuffer, newCapacity);
    if (!grown) {
        return false;
    }
    mBuffer = static_cast<unsigned char*>(grown);
    std::memset(mBuffer + mCapacity, 0, size_t(newCapacity - mCapacity));
    mCapacity = newCapacity;
    return true;
}

int COutStreamMemory::putChar(unsigned char c) {
    if (mPosition >= mCapacity) {
        if (!mGrowable) {
            return -1;
        }
        // Growth is half as much again as the capacity, held between the two limits, and added to
        // the position: an empty stream gets 16384 bytes, and when those are full g is 24576,
        // making 40960.
        int g = mCapacity * 3 / 2;
        g = g < kGrowMin ? kGrowMin : g > kGrowMax ? kGrowMax : g;
        if (mPosition > 0x7fffffff - g || !grow(mPosition + g)) {
            return -2;
        }
    }
    mBuffer[mPosition++] = c;
    // Overwriting earlier bytes after a seek back leaves the length alone.
    if (mLength < mPosition) {
        mLength = mPosition;
    }
    return 0;
}

int COutStreamMemory::write(const void* src, int n) {
    if (n <= 0) {
        return 0;
    }
    // Negative when a growable stream was moved beyond its capacity; the growth below starts from
    // the position and so covers the gap.
    int room = mCapacity - mPosition;
    if (room < n) {
        if (mGrowable) {
            // Subtracting keeps the test itself from overflowing; a huge n makes the limit
            // negative and fails too.
            if (mPosition > 0x7fffffff - n - kWriteGrowSlack || !grow(mPosition + n + kWriteGrowSlack)) {
                return -2;
            }
        } else if (room <= 0) {
            return -1;
        } else {
            // A fixed buffer takes what fits: room 3 and n 5 writes 3 bytes, and the next write
            // returns -1.
            n = room;
        }
    }
    std::memcpy(mBuffer + mPosition, src, size_t(n));
    mPosition += n;
    if (mLength < mPosition) {
        mLength = mPosition;
    }
    return n;
}

int COutStreamMemory::seek(int offset, int whence) {
    long long target = seekTarget(offset, whence, mPosition, mCapacity);
    if (whence < 0 || whence > 2 || target < 0 || target > 0x7fffffff) {
        return 0;
    }
    // A growable stream may move past its capacity; nothing is allocated until the next write.
    if (!mGrowable && target > mCapacity) {
        return 0;
    }
    mPosition = int(target);
    return 1;
}

int COutStreamMemory::tell() {
    return mPosition;
}

void COutStreamMemory::detachToInStreamMemory(CInStreamMemory& in) {
    if (mLength <= 0 || !mBuffer) {
        in.close();
        close();
        return;
    }
    if (mGrowable) {
        // The reader gets mLength, not the capacity, so spare room is not read as data.
        in.attach(mBuffer, mLength);
        mBuffer = nullptr; // now the in-stream's
    } else {
        // A fixed buffer is the caller's: the in-stream must not free it.
        in.open(mBuffer, mLength);
    }
    close();
}

// ---- COutStreamCount ----------------------------------------------------------------------

COutStreamCount::COutStreamCount(int limit) : mLimit(limit) {}

int COutStreamCount::putChar(unsigned char) {
    if (mLimit >= 0 && mPosition >= mLimit) {
        return -1;
    }
    ++mPosition;
    if (mLength < mPosition) {
        mLength = mPosition;
    }
    return 0;
}

int COutStreamCount::write(const void*, int n) {
    if (n < 1) {
        return 0;
    }
    // Clips like a fixed buffer: limit 10, position 8 and n 5 counts 2, then -1.
    if (mLimit >= 0) {
        if (mPosition >= mLimit) {
            return -1;
        }
        if (n > mLimit - mPosition) {
            n = mLimit - mPosition;
        }
    } else if (n > 0x7fffffff - mPosition) {
        n = 0x7fffffff - mPosition;
    }
    mPosition += n;
    if (mLength < mPosition) {
        mLength = mPosition;
    }
    return n;
}

int COutStreamCount::seek(int offset, int whence) {
    long long target = seekTarget(offset, whence, mPosition, mLength);
    if (whence < 0 || whence > 2 || target < 0 || target > 0x7fffffff) {
        return 0;
    }
    if (mLimit >= 0 && target > mLimit) {
        return 0;
    }
    mPosition = int(target);
    return 1;
}

int COutStreamCount::tell() {
    return mPosition;
}
