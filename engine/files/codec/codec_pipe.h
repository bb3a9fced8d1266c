// The pipe of codecs (codec 6; compression types 8 to 10): stages joined by 2,048-byte buffers,
// each stage converting what the previous one produced.
#pragma once

#include "engine/files/codec/codec.h"

class CPipeCodec : public CCodec {
  public:
    static constexpr int kBufferSize = 2048;

    CPipeCodec() = default;
    ~CPipeCodec() override;

    // count pairs of (ECodec, direction: non-zero compresses) follow. Releases the previous
    // stages. No stages make the pipe a copy; one stage gets every call forwarded.
    void setCodecs(int count, ...);
    void start() override;
    int convertSpan(SCodecSpan& io) override;
    int endSpan(SCodecSpan& io) override;

    // Tests: the buffers are kept flat, their bytes moved to the front after every step, so
    // that the ring's output can be compared with theirs.
    void setPlainBuffers(bool plain) { mPlainBuffers = plain; }

    int stageCount() const { return mCount; }
    CCodec* stage(int index) const { return mStages[index]; }

  private:
    void releaseStages();
    int pump(SCodecSpan& io, bool ending);
    void consume(int buffer, int count);

    int mCount = 0;
    CCodec** mStages = nullptr;
    // Each buffer is a ring of kBufferSize bytes that a stage reads from its head and writes
    // after its fill. Both spans stay whole in memory: the ring extends by a second half, where
    // writing runs on past the wrap, and what remains there goes round once the head wraps. So
    // a stage always sees all that is buffered as one span and all the room as another, as a
    // flat buffer would give it, without moving bytes on every step.
    static constexpr int kRingSpan = 2 * kBufferSize;
    unsigned char* mBuffers = nullptr; // count - 1 rings of kRingSpan bytes, one block
    int* mFill = nullptr;              // bytes held per buffer
    int* mHead = nullptr;              // where each buffer's bytes begin, below kBufferSize
    int mEnded = 0;                    // leading stages that have ended
    bool mPlainBuffers = false;
};
