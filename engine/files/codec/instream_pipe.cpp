// The decompressing input stream.
#include "engine/files/codec/instream_pipe.h"

#include "engine/files/codec/codec.h"
#include "engine/files/codec/codec_heap.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"

#include <climits>
#include <cstring>

// Serves the decoded bytes of a codec out of one buffer. Reading and peeking use it up, and refill
// replaces its whole contents by driving the codec on from the source, so the codec stands at the
// end of the buffer and not at the reader's position. The reader's place is kept twice, as
// mReadPos in the buffer and mLogicalPos in the decoded data; a step inside the buffer moves both,
// and their difference is where the buffer starts. A pipe without a buffer answers calls with
// error values, so open comes first.
ProfileTag profileTag_CInStreamPipe_read("CInStreamPipe_read");
ProfileTag profileTag_CInStreamPipe_seek("CInStreamPipe_seek");

CInStreamPipe::~CInStreamPipe() {
    close();
}

// Whatever an earlier open attached is let go first. The logical size falls back to -1, so
// setLogicalSize has to be called after open to count.
void CInStreamPipe::open(CCodec* codec, CInStream* source, int owns, int bufferSize) {
    close();
    mCodec = codec;
    mSource = source;
    mOwns = owns;
    mBuffer = static_cast<unsigned char*>(codecHeapAlloc(bufferSize));
    if (!mBuffer)
        GTFO("CInStreamPipe::open - out of memory for %d byte buffer", bufferSize);
    mBufferSize = bufferSize;
    mDecoded = 0;
    mReadPos = 0;
    mLogicalPos = 0;
    mFinished = false;
    mLogicalSize = -1;
    mCodec->start();
}

// With mOwns 0, as in a pipe that was not opened yet, codec and source are left to the caller. The
// cleared fields make a second close harmless, and the null mBuffer turns later calls away.
int CInStreamPipe::close() {
    if (mOwns) {
        releaseCodec(mCodec);
        delete mSource;
    }
    codecHeapFree(mBuffer);
    mCodec = nullptr;
    mSource = nullptr;
    mOwns = 0;
    mBuffer = nullptr;
    mBufferSize = 0;
    mDecoded = 0;
    mReadPos = 0;
    mLogicalPos = 0;
    mFinished = false;
    mLogicalSize = -1;
    return 1;
}

// Overwrites the buffer, so the readers call it once mReadPos has reached mDecoded. It answers the
// number of fresh bytes, or -1 when none came.
int CInStreamPipe::refill() {
    mDecoded = 0;
    mReadPos = 0;
    if (mFinished)
        return -1;
    unsigned char* p = mBuffer;
    unsigned char* end = mBuffer + mBufferSize;
    int r = mCodec->convertDataToMemory(*mSource, p, end);
    if (r == kCodecFailed)
        GTFO("Codec failure in CInStreamPipe");
    if (r == kCodecDone) {
        // The source has no more bytes: flush the codec into the same buffer.
        r = mCodec->endToMemory(p, end);
        if (r == kCodecFailed)
            GTFO("Codec failure in CInStreamPipe");
        // If the flush fills the buffer, mFinished stays unset and the next refill comes back for
        // the rest of the codec's tail.
        if (r == kCodecDone)
            mFinished = true;
    }
    mDecoded = static_cast<int>(p - mBuffer);
    return mDecoded == 0 ? -1 : mDecoded;
}

int CInStreamPipe::getChar() {
    if (!mBuffer)
        return -2;
    if (atLogicalEnd())
        return -1;
    if (mReadPos >= mDecoded) {
        int r = refill();
        if (r < 0)
            return r;
    }
    mLogicalPos++;
    return mBuffer[mReadPos++];
}

int CInStreamPipe::peek() {
    if (!mBuffer)
        return -2;
    if (atLogicalEnd())
        return -1;
    if (mReadPos >= mDecoded) {
        int r = refill();
        if (r < 0)
            return r;
    }
    return mBuffer[mReadPos];
}

// c is checked for range but not stored: the byte decoded earlier is what comes back. Right after
// a refill mReadPos is 0 and the step is refused.
int CInStreamPipe::ungetChar(int c) {
    // The bytes before the current buffer are gone: only steps inside it are possible.
    if (!mBuffer || c < 0 || c > 255 || mReadPos <= 0)
        return 0;
    mReadPos--;
    mLogicalPos--;
    return 1;
}

// A position outside the buffer can cost two long decodes, since the way back may have to start
// from the first byte.
int CInStreamPipe::getCharAt(int pos) {
    int here = tell();
    int c = seek(pos, 0) ? peek() : -1;
    seek(here, 0); // a seek that fails part way still moves to where the data ended
    return c;
}

int CInStreamPipe::read(void* dst, int n) {
    if (!mBuffer)
        return -2;
    profileBegin(profileTag_CInStreamPipe_read);
    const int asked = n;
    // With a logical size of 100 and position 90, a request for 20 bytes is cut to 10.
    if (mLogicalSize >= 0 && n > mLogicalSize - mLogicalPos)
        n = mLogicalSize - mLogicalPos;
    unsigned char* out = static_cast<unsigned char*>(dst);
    int copied = 0;
    int result = 0;
    while (copied < n) {
        if (mReadPos >= mDecoded) {
            int r = refill();
            if (r < 0) {
                if (r < -1)
                    result = r;
                break;
            }
        }
        int take = mDecoded - mReadPos;
        if (take > n - copied)
            take = n - copied;
        if (out)
            std::memcpy(out + copied, mBuffer + mReadPos, static_cast<size_t>(take));
        mReadPos += take;
        mLogicalPos += take;
        copied += take;
    }
    profileEnd(profileTag_CInStreamPipe_read);
    if (result < -1 && copied == 0)
        return result;
    // Tests the count asked for, not the clipped n: at the logical end n is 0 and the answer is
    // -1, while a request for 0 bytes gets 0.
    if (copied == 0 && asked > 0)
        return -1;
    return copied;
}

int CInStreamPipe::seek(int offset, int whence) {
    if (!mBuffer)
        return 0;
    if (whence == 2 && mLogicalSize < 0)
        GTFO("Tried to SEEK_END on a CInStreamPipe without giving it the logical file size");
    // In 64 bits: an offset near the int limits must not wrap round to a position in range.
    const long long wanted = seekTarget(offset, whence, mLogicalPos, mLogicalSize);
    if (wanted < 0 || wanted > INT_MAX || (mLogicalSize >= 0 && wanted > mLogicalSize))
        return 0;
    const int target = static_cast<int>(wanted);
    profileBegin(profileTag_CInStreamPipe_seek);
    int result = 1;
    // At position 5000 with mReadPos 904 the buffer starts at 4096; with 4096 bytes decoded,
    // targets 4096 to 8192 need no decoding. 8192 itself is one past the last byte, and the next
    // read refills.
    const int bufferStart = mLogicalPos - mReadPos;
    if (target >= bufferStart && target <= bufferStart + mDecoded) {
        mReadPos = target - bufferStart;
        mLogicalPos = target;
    } else {
        int unread = mDecoded - mReadPos;
        mDecoded = 0;
        mReadPos = 0;
        if (target < mLogicalPos) {
            // Backwards out of the buffer: decode again from the start.
            if (mSource->seek(0, 0) != 1) {
                profileEnd(profileTag_CInStreamPipe_seek);
                return 0;
            }
            mLogicalPos = 0;
            unread = 0;
            mFinished = false;
            mCodec->start();
        }
        // The unread bytes have already left the codec, so they come off the distance. From 5000
        // with 3192 unread, a target of 10000 leaves 1808 bytes for the codec to skip.
        int skip = target - mLogicalPos - unread;
        int skipped = skip > 0 ? mCodec->skipData(*mSource, skip, false) : 0;
        // As when reading: a codec that failed must not be driven again (its state is spent).
        if (skipped < 0)
            GTFO("Codec failure in CInStreamPipe");
        if (skipped < skip) {
            result = 0;
            // Where the codec now stands is what the reader gets next.
            mLogicalPos += unread + (skipped > 0 ? skipped : 0);
        } else {
            mLogicalPos = target;
        }
    }
    profileEnd(profileTag_CInStreamPipe_seek);
    return result;
}

int CInStreamPipe::tell() {
    return mBuffer ? mLogicalPos : -1;
}

int CInStreamPipe::length() {
    return mBuffer ? mLogicalSize : -1;
}

bool CInStreamPipe::ok() {
    return mBuffer && mCodec && mSource && mSource->ok();
}

// Does not decode to find out: 0 before mFinished is set is no promise of another byte, and the
// next read can still answer -1.
int CInStreamPipe::eof() {
    if (!mBuffer)
        return -1;
    if (atLogicalEnd())
        return 1;
    if (mReadPos < mDecoded)
        return 0;
    return mFinished ? 1 : 0;
}
