// The read-ahead file stream (see async_file_stream.h).
#include "engine/files/stream/async_file_stream.h"

#include "engine/files/stream/async_disc.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/heap.h"

#include <cstring>

namespace {

// Disc transfers land straight in the halves when they are aligned like this.
constexpr int kDiscAlignment = 32;

} // namespace

CInStreamFileAsync::CInStreamFileAsync() = default;

CInStreamFileAsync::~CInStreamFileAsync() {
    close();
}

void CInStreamFileAsync::open(const SFileInfo& info, int bufferSize, void* buffer, int pollSlack) {
    close();
    if (bufferSize < 2) {
        // No half could hold a byte: the reader would wait for ever.
        GTFO("CInStreamFileAsync - Bad buffer size %d", bufferSize);
    }
    if (!buffer) {
        buffer = ourMemAlign(kDiscAlignment, bufferSize);
        if (!buffer) {
            GTFO("Out of memory");
        }
        mOwnedBuffer = buffer;
    }
    // An odd size leaves the last byte unused: 65 gives two halves of 32.
    mChunkSize = bufferSize / 2;
    mHalf[0] = SHalf{static_cast<unsigned char*>(buffer), 0, 0};
    // This half starts on a 32-byte boundary only if the buffer does and bufferSize is a multiple
    // of 64.
    mHalf[1] = SHalf{static_cast<unsigned char*>(buffer) + mChunkSize, 0, 0};
    // With a slack of a half or more, the early-poll test in read could never be true.
    if (pollSlack >= mChunkSize) {
        debugPrintf("WARNING: Fixing Async File Read Poll Slack Size\n");
        mPollSlack = 0;
    } else {
        mPollSlack = pollSlack;
    }
    mFileInfo = info;
}

const CInStreamFileAsync::SHalf* CInStreamFileAsync::halfHolding(int position) const {
    for (const SHalf& half : mHalf) {
        if (half.length > 0 && position >= half.filePosition && position < half.filePosition + half.length) {
            return &half;
        }
    }
    return nullptr;
}

// Counts the loaded bytes that follow the position without a gap. With halves holding 0 to 1023
// and 1024 to 2047, position 100 gives 1948. Each matching half ends past the offset, so the loop
// always advances.
void CInStreamFileAsync::updateLookAhead() {
    int offset = mPosition;
    while (const SHalf* half = halfHolding(offset)) {
        offset = half->filePosition + half->length;
    }
    mLookAhead = offset - mPosition;
}

void CInStreamFileAsync::poll() {
    if (mReadHandle) {
        int status = asyncLoadGetStatus(mReadHandle);
        if (status == eAsyncLoadReading || status == eAsyncLoadInProgress) {
            return;
        }
        if (status != eAsyncLoadFinished) {
            GTFO("Error with async read request from '%s' in '%s'", mFileInfo.name, mFileInfo.physicalName);
        }
        asyncLoadClose(mReadHandle);
        mReadHandle = 0;
        // The half becomes visible to readers only here; its length stayed 0 while the read was
        // running.
        mHalf[mTargetHalf].filePosition = mReadPosition;
        mHalf[mTargetHalf].length = mReadLength;
        mTargetHalf = -1;
        // A seek during the read may have moved the position elsewhere, so the look-ahead is
        // recounted rather than increased by mReadLength.
        updateLookAhead();
    }
    // On a closed stream both mLookAhead and mChunkSize are 0, so this returns too. Past this test
    // at least one byte is left to read.
    if (mLookAhead >= mChunkSize || mPosition + mLookAhead >= mFileInfo.size) {
        return;
    }

    int target = -1;
    for (int i = 0; i < 2 && target < 0; ++i) {
        if (mHalf[i].length == 0) {
            target = i;
        }
    }
    for (int i = 0; i < 2 && target < 0; ++i) {
        if (mHalf[i].filePosition + mHalf[i].length <= mPosition) {
            target = i;
        }
    }
    if (target < 0) {
        // Neither half is empty or used up, as can happen after a seek back; the one further into
        // the file is given up.
        target = mHalf[1].filePosition > mHalf[0].filePosition ? 1 : 0;
    }

    // Emptied before the read is issued, so halfHolding cannot return bytes that are being
    // overwritten. The look-ahead may have counted this half and must be recomputed before it sets
    // the read position.
    mHalf[target].length = 0;
    updateLookAhead();
    mReadPosition = mPosition + mLookAhead;
    // The last read is cut at the end of the file: with size 2500 and halves of 1024, the read at
    // 2048 asks for 452 bytes.
    mReadLength = mFileInfo.size - mReadPosition;
    if (mReadLength > mChunkSize) {
        mReadLength = mChunkSize;
    }
    mTargetHalf = target;
    mReadHandle = asyncLoadBegin(mFileInfo, mReadPosition, mReadLength, mHalf[target].data);
    if (!mReadHandle) {
        GTFO("Error issuing async read request from '%s' in '%s'", mFileInfo.name, mFileInfo.physicalName);
    }
}

int CInStreamFileAsync::peek() {
    if (!ok()) {
        return -2;
    }
    if (mPosition >= mFileInfo.size) {
        return -1;
    }
    if (mLookAhead < 1 || (mLookAhead < mChunkSize && !mReadHandle && mPosition + mLookAhead < mFileInfo.size)) {
        poll();
    }
    const SHalf* half = halfHolding(mPosition);
    // This -1 means not loaded yet, unlike the one above for the end of the file; eof tells them
    // apart because it looks only at the position.
    return half ? half->data[mPosition - half->filePosition] : -1;
}

int CInStreamFileAsync::getChar() {
    int c = peek();
    if (c >= 0) {
        ++mPosition;
        --mLookAhead;
    }
    return c;
}

int CInStreamFileAsync::getCharAt(int) {
    GTFO("CInStreamFileAsync does not support getCharAt");
}

int CInStreamFileAsync::read(void* dst, int n) {
    if (!ok()) {
        return -2;
    }
    if (mPosition >= mFileInfo.size) {
        return -1;
    }
    if (n > mFileInfo.size - mPosition) {
        n = mFileInfo.size - mPosition;
    }
    auto* out = static_cast<unsigned char*>(dst);
    int copied = 0;
    while (copied < n) {
        int wanted = n - copied;
        // Polls inside the loop so that a half just drained can be refilled during the same call.
        // With halves of 1024 and a slack of 256, the second test polls once fewer than 768 bytes
        // are ahead; poll itself ignores the slack.
        if (mLookAhead < wanted ||
            (mLookAhead + mPollSlack < mChunkSize && !mReadHandle && mPosition + mLookAhead < mFileInfo.size)) {
            poll();
        }
        const SHalf* half = halfHolding(mPosition);
        if (!half) {
            // Nothing is loaded at the position, so the count returned is short and may be 0.
            break;
        }
        int from = mPosition - half->filePosition;
        int count = half->length - from;
        if (count > wanted) {
            count = wanted;
        }
        std::memcpy(out + copied, half->data + from, size_t(count));
        copied += count;
        mPosition += count;
        mLookAhead -= count;
    }
    return copied;
}

int CInStreamFileAsync::seek(int offset, int whence) {
    if (!ok()) {
        return 0;
    }
    // Wide enough that position plus offset cannot overflow before the range check.
    long long target;
    switch (whence) {
    case 0:
        target = offset;
        break;
    case 1:
        target = (long long)mPosition + offset;
        break;
    case 2:
        target = (long long)mFileInfo.size + offset;
        break;
    default:
        return 0;
    }
    // The end of the file itself is a valid target; a refused seek leaves the position as it was.
    if (target < 0 || target > mFileInfo.size) {
        return 0;
    }
    mPosition = int(target);
    updateLookAhead();
    // Asks for data at the new position at once, unless an earlier read is still running; that one
    // has to finish first.
    poll();
    return 1;
}

int CInStreamFileAsync::tell() {
    return mPosition;
}

bool CInStreamFileAsync::ok() {
    // There is no separate open flag: a file info with an empty physicalName makes peek, read and
    // seek refuse.
    return mFileInfo.physicalName[0] != 0;
}

int CInStreamFileAsync::eof() {
    if (!ok()) {
        return -1;
    }
    return mPosition >= mFileInfo.size;
}

int CInStreamFileAsync::close() {
    // The slot is closed before the buffer is freed, because the read's destination lies in that
    // buffer.
    if (mReadHandle) {
        asyncLoadClose(mReadHandle);
        mReadHandle = 0;
    }
    // A buffer supplied by the caller is never stored here, so it stays the caller's to free.
    if (mOwnedBuffer) {
        ourFree(mOwnedBuffer);
        mOwnedBuffer = nullptr;
    }
    mFileInfo = SFileInfo();
    mPosition = 0;
    mChunkSize = 0;
    mPollSlack = 0;
    mHalf[0] = SHalf();
    mHalf[1] = SHalf();
    mTargetHalf = -1;
    mReadPosition = 0;
    mReadLength = 0;
    mLookAhead = 0;
    return 1;
}
