// The pipe codec.
#include "engine/files/codec/codec_pipe.h"

#include "engine/files/codec/codec_heap.h"
#include "engine/ground/diagnostics/fatal.h"

#include <cstdarg>
#include <cstring>

// Chains codecs so that one call drives bytes through the whole sequence. setCodecs creates the
// stages and a ring between each neighbouring pair; pump gives each running stage a span over the
// ring before it and one over the ring after it, with the caller's input at the first stage and
// the caller's output at the last, and consume frees what was read. mEnded is kept between calls,
// so an ending stopped by a full output resumes at the right stage.
CCodec* createCodec(ECodec codec, bool compress);

CPipeCodec::~CPipeCodec() {
    releaseStages();
}

void CPipeCodec::releaseStages() {
    for (int i = 0; i < mCount; i++)
        releaseCodec(mStages[i]);
    codecHeapFree(mStages);
    codecHeapFree(mBuffers);
    codecHeapFree(mFill);
    mStages = nullptr;
    mBuffers = nullptr;
    mFill = nullptr;
    // Not freed by itself, because it points into the block of mFill.
    mHead = nullptr;
    mCount = 0;
    mEnded = 0;
}

void CPipeCodec::setCodecs(int count, ...) {
    releaseStages();
    if (count <= 0)
        return;
    mStages = static_cast<CCodec**>(codecWorkAlloc(count * static_cast<int>(sizeof(CCodec*)), "Out of memory"));
    if (count >= 2) {
        mBuffers = static_cast<unsigned char*>(codecWorkAlloc((count - 1) * kRingSpan, "Out of memory"));
        // Fill counts and head positions in one block.
        mFill = static_cast<int*>(codecWorkAlloc(2 * (count - 1) * static_cast<int>(sizeof(int)), "Out of memory"));
        // start() is not called here, so this is what makes the new rings empty.
        std::memset(mFill, 0, 2 * sizeof(int) * static_cast<size_t>(count - 1));
        // With three stages the block holds two fills, then two heads, and mHead is mFill + 2.
        mHead = mFill + (count - 1);
    }
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count; i++) {
        int id = va_arg(args, int);
        int direction = va_arg(args, int);
        CCodec* stage = createCodec(static_cast<ECodec>(id), direction != 0);
        if (!stage)
            GTFO("Error allocating codec type %d", id);
        mStages[i] = stage;
        mCount = i + 1;
    }
    va_end(args);
}

void CPipeCodec::start() {
    CCodec::start();
    for (int i = 0; i < mCount; i++)
        mStages[i]->start();
    for (int i = 0; i + 1 < mCount; i++) {
        mFill[i] = 0;
        mHead[i] = 0;
    }
    mEnded = 0;
}

void CPipeCodec::consume(int buffer, int count) {
    int& head = mHead[buffer];
    int& fill = mFill[buffer];
    head += count;
    fill -= count;
    if (mPlainBuffers) {
        unsigned char* ring = mBuffers + buffer * kRingSpan;
        std::memmove(ring, ring + head, static_cast<size_t>(fill));
        head = 0;
    } else if (fill == 0) {
        head = 0;
    } else if (head >= kBufferSize) {
        // The ring's read position wraps: what is left lies wholly in the second half, and
        // goes round to the first.
        unsigned char* ring = mBuffers + buffer * kRingSpan;
        // With head 1500 and fill 1000, consuming 600 gives head 2100 and fill 400; the 400 bytes
        // are copied to offset 52, which becomes the head. The spans cannot overlap, since they
        // are 2,048 bytes apart and the fill is at most that.
        std::memcpy(ring + head - kBufferSize, ring + head, static_cast<size_t>(fill));
        head -= kBufferSize;
    }
}

int CPipeCodec::pump(SCodecSpan& io, bool ending) {
    const int n = mCount;
    unsigned char* const out0 = io.out;
    int lastResult = kCodecDone;
    bool progress = true;
    while (progress) {
        progress = false;
        for (int k = mEnded; k < n; k++) {
            unsigned char* inBuf = k > 0 ? mBuffers + (k - 1) * kRingSpan : nullptr;
            const bool last = k == n - 1;
            unsigned char* outBuf = last ? nullptr : mBuffers + k * kRingSpan;
            SCodecSpan s;
            s.in = k == 0 ? io.in : inBuf + mHead[k - 1];
            s.inEnd = k == 0 ? io.inEnd : inBuf + mHead[k - 1] + mFill[k - 1];
            s.out = last ? io.out : outBuf + mHead[k] + mFill[k];
            // The head stays below 2,048, so this end lies inside the 4,096-byte span, and the
            // fill can reach 2,048 but not pass it.
            s.outEnd = last ? io.outEnd : outBuf + mHead[k] + kBufferSize;
            s.skipBudget = last && io.skipBudget > 0 ? io.skipBudget - static_cast<int>(io.out - out0) : 0;
            s.skipped = 0;
            const unsigned char* in0 = s.in;
            unsigned char* out0 = s.out;

            int r = mStages[k]->convertSpan(s);
            if (r == kCodecFailed)
                return kCodecFailed;
            // A stage whose predecessors have all ended gets no more input: end it.
            bool ended = false;
            // convertSpan must first report done, which shows that the stage has taken its
            // buffered input. Ending stage k raises mEnded to k + 1, so the next stage can end in
            // the same pass.
            if (ending && k == mEnded && r == kCodecDone) {
                r = mStages[k]->endSpan(s);
                if (r == kCodecFailed)
                    return kCodecFailed;
                ended = r == kCodecDone;
            }

            int consumed = static_cast<int>(s.in - in0);
            int produced = static_cast<int>(s.out - out0);
            if (k == 0) {
                io.in = s.in;
            } else if (consumed) {
                consume(k - 1, consumed);
            }
            if (last) {
                io.out = s.out;
                io.outEnd = s.outEnd;
                io.skipped += s.skipped;
                io.skipBudget -= s.skipped;
                lastResult = r;
            } else {
                mFill[k] += produced;
            }
            if (ended) {
                mEnded = k + 1;
                if (k > 0) {
                    mFill[k - 1] = 0; // anything it could not use is dropped with it
                    mHead[k - 1] = 0;
                }
            }
            // Passes repeat until one moves nothing, because bytes read by a later stage make room
            // for an earlier one that was blocked.
            if (consumed || produced || s.skipped || ended)
                progress = true;
        }
    }
    // While ending, a stage that has not ended is reported as a full output, so the caller comes
    // back with more room. Otherwise the last stage alone decides: a full ring between stages is
    // no concern of the caller.
    if (ending)
        return mEnded == n ? kCodecDone : kCodecOutputFull;
    return lastResult == kCodecOutputFull ? kCodecOutputFull : kCodecDone;
}

int CPipeCodec::convertSpan(SCodecSpan& io) {
    if (mCount == 0)
        return CCodec::convertSpan(io);
    // A single stage has no rings, so it works directly on the caller's spans.
    if (mCount == 1)
        return mStages[0]->convertSpan(io);
    return pump(io, false);
}

int CPipeCodec::endSpan(SCodecSpan& io) {
    if (mCount == 0)
        return kCodecDone;
    if (mCount == 1)
        return mStages[0]->endSpan(io);
    if (mEnded == mCount)
        return kCodecDone;
    return pump(io, true);
}
