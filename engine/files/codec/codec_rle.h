// Run-length coding over elements of 1, 2 or 4 bytes (codec 2; compression types 2, 6, 7).
// Packets: a header byte (bit 7 set for a run, bits 0-6 the element count minus 1), then one
// element to repeat or the literal elements.
#pragma once

#include "engine/files/codec/codec.h"

class CRLECompress : public CCodec {
  public:
    static constexpr int kMaxPacket = 128;

    explicit CRLECompress(int elementSize = 1);
    void setElementSize(int elementSize);
    void start() override;
    int convertSpan(SCodecSpan& io) override;
    int endSpan(SCodecSpan& io) override;

  private:
    bool takeElement(SCodecSpan& io);
    void queuePacket(bool run, const unsigned char* elements, int count);
    bool drainPacket(SCodecSpan& io);
    bool sameAsPrevious(int index) const;

    int mElementSize = 1;
    unsigned char mBuffer[kMaxPacket * 4]; // the elements of the packet being gathered
    int mFill = 0;                         // its fill in bytes
    bool mRun = false;
    unsigned char mPartial[4]; // an element split across two inputs
    int mPartialBytes = 0;
    unsigned char mOut[1 + kMaxPacket * 4]; // a finished packet the output has not taken yet
    int mOutPos = 0;
    int mOutLength = 0;
};

class CRLEDecompress : public CCodec {
  public:
    explicit CRLEDecompress(int elementSize = 1);
    void setElementSize(int elementSize);
    void start() override;
    bool convertBufferToBuffer(const void* src, int& srcLength, void* dst, int& dstRoom, int end) override;
    int convertSpan(SCodecSpan& io) override;
    int endSpan(SCodecSpan& io) override;

  private:
    int mElementSize = 1;
    unsigned char mElement[4]; // the run's element
    int mElementBytes = 0;     // bytes of it gathered
    int mRemaining = 0;        // bytes still to produce for the current packet
    bool mRun = false;
    bool mHeld = false; // a packet header has been read
    int mRunPos = 0;    // byte of the element to write next in a run
};
