// Run-length compressor and decompressor.
#include "engine/files/codec/codec_rle.h"

#include <cstring>

// Codes repeated elements as run packets and the others as literal packets, and expands them
// again. The compressor gathers elements in mBuffer, turns them into a finished packet in mOut and
// drains that before it gathers more; endSpan flushes what is left. The decompressor reads a
// header and then produces the packet's bytes straight into the output. Both keep their position
// in members, so input and output may break off at any byte and the next call carries on; start()
// discards that position.
CRLECompress::CRLECompress(int elementSize) {
    setElementSize(elementSize);
}

void CRLECompress::setElementSize(int elementSize) {
    mElementSize = elementSize;
    start();
}

void CRLECompress::start() {
    CCodec::start();
    mFill = 0;
    mRun = false;
    mPartialBytes = 0;
    mOutPos = 0;
    mOutLength = 0;
}

void CRLECompress::queuePacket(bool run, const unsigned char* elements, int count) {
    // The count must be 1 to 128: a run of 3 gets header 0x82, a literal of 128 gets 0x7F. This
    // overwrites mOut, so the previous packet must have been drained.
    mOut[0] = static_cast<unsigned char>((run ? 0x80 : 0) | (count - 1));
    int bytes = run ? mElementSize : count * mElementSize;
    std::memcpy(mOut + 1, elements, static_cast<size_t>(bytes));
    mOutPos = 0;
    mOutLength = bytes + 1;
}

bool CRLECompress::drainPacket(SCodecSpan& io) {
    int n = mOutLength - mOutPos;
    int room = static_cast<int>(io.outEnd - io.out);
    if (n > room)
        n = room;
    if (n > 0)
        std::memcpy(io.out, mOut + mOutPos, static_cast<size_t>(n));
    io.out += n;
    // With 10 bytes of room, a 129-byte packet leaves mOutPos at 10, and the next call sends the
    // other 119.
    mOutPos += n;
    if (mOutPos < mOutLength)
        return false;
    mOutPos = mOutLength = 0;
    return true;
}

bool CRLECompress::sameAsPrevious(int index) const {
    // Reads the element before index, so index must be at least 1.
    const unsigned char* e = mBuffer + index * mElementSize;
    return std::memcmp(e, e - mElementSize, static_cast<size_t>(mElementSize)) == 0;
}

// Moves the next whole element into the packet buffer; false when the input ran out first.
bool CRLECompress::takeElement(SCodecSpan& io) {
    // mFill is left alone: the caller looks at the new element first and then decides whether it
    // joins the packet.
    unsigned char* dst = mBuffer + mFill;
    while (mPartialBytes < mElementSize) {
        if (io.in == io.inEnd)
            return false;
        // Bytes of an incomplete element wait here for the next call, as when a 4-byte element
        // arrives as 3 bytes and 1.
        mPartial[mPartialBytes++] = *io.in++;
    }
    std::memcpy(dst, mPartial, static_cast<size_t>(mElementSize));
    mPartialBytes = 0;
    return true;
}

int CRLECompress::convertSpan(SCodecSpan& io) {
    const int es = mElementSize;
    for (;;) {
        if (mOutLength && !drainPacket(io))
            return kCodecOutputFull;
        // In this state mFill stands for the run's length times the element size, although the
        // buffer past the first element no longer matters.
        if (mRun) {
            // In a run only the first element is kept; count the equal elements that follow.
            int count = mFill / es;
            if (es == 1) {
                while (count < kMaxPacket && io.in != io.inEnd && *io.in == mBuffer[0]) {
                    io.in++;
                    count++;
                }
                // Stored before the input check, so that a run continues across calls.
                mFill = count;
            }
            if (count < kMaxPacket) {
                if (es == 1 && io.in == io.inEnd)
                    return kCodecDone;
                if (es != 1) {
                    if (!takeElement(io))
                        return kCodecDone;
                    // takeElement wrote the new element at mFill; compare with the run's.
                    if (std::memcmp(mBuffer + mFill, mBuffer, static_cast<size_t>(es)) == 0) {
                        mFill += es;
                        if (mFill / es < kMaxPacket)
                            continue;
                        count = kMaxPacket;
                    } else {
                        // The run ends; the new element starts a literal.
                        queuePacket(true, mBuffer, count);
                        // Must follow queuePacket, which still needs the old element at the front
                        // of the buffer.
                        std::memmove(mBuffer, mBuffer + mFill, static_cast<size_t>(es));
                        mFill = es;
                        mRun = false;
                        continue;
                    }
                } else {
                    // A different byte ends the run and starts a literal.
                    queuePacket(true, mBuffer, count);
                    mBuffer[0] = *io.in++;
                    mFill = 1;
                    mRun = false;
                    continue;
                }
            }
            // Reached with 128 equal elements. A stretch of 200 becomes runs of 128 and 72, the
            // second one starting again through the literal state.
            queuePacket(true, mBuffer, kMaxPacket);
            mFill = 0;
            mRun = false;
            continue;
        }
        if (!takeElement(io))
            return kCodecDone;
        int index = mFill / es;
        mFill += es;
        if (index >= 1 && sameAsPrevious(index)) {
            // Two equal elements: the literal before them goes out, a run of two begins.
            if (index >= 2)
                queuePacket(false, mBuffer, index - 1);
            // For A B B the index is 2: a literal of one element, A, is queued, B moves to the
            // front and the fill says two. For B B the index is 1 and there is no literal to send.
            std::memmove(mBuffer, mBuffer + index * es, static_cast<size_t>(es));
            mFill = 2 * es;
            mRun = true;
            continue;
        }
        // A full literal empties the buffer, so the next element is not compared with this
        // packet's last one.
        if (index + 1 == kMaxPacket) {
            queuePacket(false, mBuffer, kMaxPacket);
            mFill = 0;
        }
    }
}

int CRLECompress::endSpan(SCodecSpan& io) {
    if (mOutLength && !drainPacket(io))
        return kCodecOutputFull;
    if (mPartialBytes)
        return kCodecFailed; // a trailing partial element cannot be coded
    if (mFill) {
        queuePacket(mRun, mBuffer, mFill / mElementSize);
        // Cleared before draining, so that a repeated call after a full output sends the rest of
        // the packet without queuing it again.
        mFill = 0;
        mRun = false;
        if (!drainPacket(io))
            return kCodecOutputFull;
    }
    return kCodecDone;
}

// ---------------------------------------------------------------------------------------------

CRLEDecompress::CRLEDecompress(int elementSize) {
    setElementSize(elementSize);
}

void CRLEDecompress::setElementSize(int elementSize) {
    mElementSize = elementSize;
    start();
}

void CRLEDecompress::start() {
    CCodec::start();
    mElementBytes = 0;
    mRemaining = 0;
    mRun = false;
    mHeld = false;
    mRunPos = 0;
}

int CRLEDecompress::convertSpan(SCodecSpan& io) {
    const int es = mElementSize;
    for (;;) {
        if (!mHeld) {
            if (io.in == io.inEnd)
                return kCodecDone;
            int header = *io.in++;
            mRun = (header & 0x80) != 0;
            // Counted in bytes: header 0x83 with 2-byte elements is a run of 4 elements, so 8
            // bytes remain.
            mRemaining = ((header & 0x7F) + 1) * es;
            mElementBytes = 0;
            mRunPos = 0;
            mHeld = true;
        }
        if (mRun) {
            while (mElementBytes < es) {
                if (io.in == io.inEnd)
                    return kCodecDone;
                mElement[mElementBytes++] = *io.in++;
            }
            int room = static_cast<int>(io.outEnd - io.out);
            int n = mRemaining < room ? mRemaining : room;
            if (es == 1) {
                if (n > 0)
                    std::memset(io.out, mElement[0], static_cast<size_t>(n));
                io.out += n;
            } else {
                for (int i = 0; i < n; i++) {
                    *io.out++ = mElement[mRunPos];
                    // The output may end inside an element. With 4-byte elements and room for 6,
                    // mRunPos stops at 2 and the next call goes on with the third byte.
                    mRunPos = mRunPos + 1 == es ? 0 : mRunPos + 1;
                }
            }
            mRemaining -= n;
            if (mRemaining)
                return kCodecOutputFull;
        } else {
            int room = static_cast<int>(io.outEnd - io.out);
            int avail = static_cast<int>(io.inEnd - io.in);
            int n = mRemaining;
            if (n > room)
                n = room;
            if (n > avail)
                n = avail;
            if (n > 0) {
                std::memcpy(io.out, io.in, static_cast<size_t>(n));
                io.out += n;
                io.in += n;
            }
            mRemaining -= n;
            if (mRemaining) {
                // Input is tested first: when both spans are used up, the result is done, not a
                // full output.
                if (io.in == io.inEnd)
                    return kCodecDone;
                return kCodecOutputFull;
            }
        }
        mHeld = false;
    }
}

int CRLEDecompress::endSpan(SCodecSpan& io) {
    // Writes what is still owed from a held packet; if the output fills up, the packet is kept for
    // another call.
    int r = convertSpan(io);
    if (r != kCodecDone)
        return r;
    // A packet cut short by the end of the data is dropped.
    mHeld = false;
    mRemaining = 0;
    return kCodecDone;
}

bool CRLEDecompress::convertBufferToBuffer(const void* src, int& srcLength, void* dst, int& dstRoom, int end) {
    // A packet that does not fit the destination ends the conversion (result 2) instead of
    // passing its end, so this path never overruns.
    SCodecSpan io{static_cast<const unsigned char*>(src),
                  static_cast<const unsigned char*>(src) + srcLength,
                  static_cast<unsigned char*>(dst),
                  static_cast<unsigned char*>(dst) + dstRoom,
                  0,
                  0};
    int r = convertSpan(io);
    if (r == kCodecDone && end)
        r = endSpan(io);
    // On return the two counts hold the input bytes not read and the output room not used.
    srcLength -= static_cast<int>(io.in - static_cast<const unsigned char*>(src));
    dstRoom -= static_cast<int>(io.out - static_cast<unsigned char*>(dst));
    return r == kCodecDone;
}
