// The decompressing input stream: its bytes are the output of a codec applied to another input
// stream, decoded in buffer-sized chunks only when a reader needs them. File streams read a
// compressed file through one, so every reader of assets sees plain data and can read, peek,
// push back and seek as on any stream.
#pragma once

#include "engine/files/stream/stream.h"

class CCodec;

class CInStreamPipe : public CInStream {
  public:
    CInStreamPipe() = default;
    ~CInStreamPipe() override;

    int close() override;
    int getChar() override;
    int getCharAt(int pos) override;
    int ungetChar(int c) override; // only within the current buffer
    int peek() override;
    int read(void* dst, int n) override; // a null destination skips
    int seek(int offset, int whence) override;
    int tell() override;
    int length() override; // the logical size
    bool ok() override;
    int eof() override;

    // Reads the output of codec applied to source through a buffer of bufferSize bytes from
    // the code heap. With owns set, close destroys the codec and deletes the source.
    virtual void open(CCodec* codec, CInStream* source, int owns, int bufferSize);

    // The length of the decoded data when known (-1 otherwise): needed for seeks from the
    // end, and reading stops there.
    void setLogicalSize(int size) { mLogicalSize = size; }
    int logicalSize() const { return mLogicalSize; }

  private:
    int refill();
    bool atLogicalEnd() const { return mLogicalSize >= 0 && mLogicalPos >= mLogicalSize; }

    CCodec* mCodec = nullptr;
    CInStream* mSource = nullptr;
    int mOwns = 0;
    unsigned char* mBuffer = nullptr;
    int mBufferSize = 0;
    int mDecoded = 0;    // bytes decoded into the buffer
    int mReadPos = 0;    // read position in the buffer
    int mLogicalPos = 0; // offset in the decoded data of the next byte
    bool mFinished = false;
    int mLogicalSize = -1;
};
