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

    int stageCount() const { return mCount; }
    CCodec* stage(int index) const { return mStages[index]; }

  private:
    void releaseStages();
    int pump(SCodecSpan& io, bool ending);

    int mCount = 0;
    CCodec** mStages = nullptr;
    unsigned char* mBuffers = nullptr; // count - 1 buffers of kBufferSize bytes, one block
    int* mFill = nullptr;
    int mEnded = 0; // leading stages that have ended
};
