// The read-ahead file stream: reads a resolved file from the disc ahead of its reader while the
// game runs, through two halves of one buffer and at most one asynchronous disc read. It never
// blocks: when the reader outruns the data, peek answers -1 and read a short count, and the
// owner polls the stream once per frame so the next half is asked for as soon as one is used up.
// It reads the stored bytes of the file; it does not decompress.
#pragma once

#include "engine/files/archive/file_info.h"
#include "engine/files/stream/stream.h"

class CInStreamFileAsync : public CInStream {
  public:
    CInStreamFileAsync(); // closed, no buffer
    ~CInStreamFileAsync() override;

    CInStreamFileAsync(const CInStreamFileAsync&) = delete;
    CInStreamFileAsync& operator=(const CInStreamFileAsync&) = delete;

    int close() override; // 1; a read in flight is dropped with it
    int getChar() override;
    int getCharAt(int pos) override; // not supported: fatal stop
    int peek() override;             // -1 also while the byte is not loaded yet
    int read(void* dst, int n) override;
    int seek(int offset, int whence) override;
    int tell() override;
    bool ok() override; // true while a file is open
    int eof() override;

    // Prepares reading `info` through a buffer of bufferSize bytes: the caller's `buffer`, or
    // one the stream allocates (and frees on close) when it is null. pollSlack is how far ahead
    // of need a read wants to be issued; it must be below half the buffer. No read starts here.
    void open(const SFileInfo& info, int bufferSize, void* buffer, int pollSlack);
    // Completes a finished read and issues the next one; the owner calls it once per frame.
    void poll();

    // For tests and meters: bytes loaded contiguously from the position.
    int getLookAhead() const { return mLookAhead; }
    bool isReading() const { return mReadHandle != 0; }

  private:
    struct SHalf {
        unsigned char* data = nullptr;
        int length = 0;       // valid bytes; 0 when empty
        int filePosition = 0; // of the first byte
    };

    void updateLookAhead();
    const SHalf* halfHolding(int position) const;

    SFileInfo mFileInfo;
    int mPosition = 0;
    int mChunkSize = 0; // half the buffer: the length of each read
    int mPollSlack = 0;
    void* mOwnedBuffer = nullptr;
    SHalf mHalf[2];
    int mReadHandle = 0;  // asynchronous disc slot; 0 when no read is in flight
    int mTargetHalf = -1; // the half being filled
    int mReadPosition = 0;
    int mReadLength = 0;
    int mLookAhead = 0;
};
