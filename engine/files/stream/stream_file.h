// Streams over files: a byte range of a disc file read through a 128 KB buffer
// (CInStreamRawFile), a named file read whether loose, in an archive or compressed
// (CInStreamFile), host files written through a small buffer (COutStreamFile), and the debug
// log as an output stream (COutStreamDebug).
#pragma once

#include "engine/files/stream/stream.h"

struct DVDFileInfo;
struct SFileInfo;
class CCodec;

// True while the game is in play: a synchronous open is then a fatal stop (and a synchronous
// lookup a warning); loads during play go through the asynchronous load manager.
extern bool gShouldNotHitTheDisk;

enum EFileMode {
    eFileModeText = 0,   // a carriage return, alone or before a line feed, reads as one line feed
    eFileModeBinary = 1, // bytes unchanged
};

constexpr int kRawFileHandles = 3;         // raw file streams open at once
constexpr int kRawFileBufferSize = 131072; // bytes read from the disc per refill
constexpr int kOutFileBuffers = 4;         // output files open at once
constexpr int kOutFileBufferSize = 512;

class CInStreamRawFile : public CInStream {
  public:
    CInStreamRawFile();
    ~CInStreamRawFile() override;

    int close() override;
    int getChar() override;
    int getCharAt(int pos) override;
    int ungetChar(int c) override;
    int peek() override;
    int read(void* dst, int n) override;
    int seek(int offset, int whence) override;
    int tell() override;
    int length() override;
    bool ok() override;
    int eof() override;

    virtual bool open(const char* name);
    virtual bool open(const char* dir, const char* name);
    virtual bool open(const SFileInfo& info);

  private:
    bool fillBuf(int pos);
    bool reopenHandle();

    DVDFileInfo* mHandle = nullptr; // from the handle pool; null when closed
    char mName[256] = {};           // the physical disc path
    int mSize = 0;                  // bytes in the range
    int mBaseOffset = 0;            // of the range inside the physical file
    int mPosition = 0;              // relative to the range
    void* mBufferBlock = nullptr;
    unsigned char* mBuffer = nullptr; // the block rounded up to 32
    int mBufferStart = 0;             // range position of the buffer's first byte (may be below 0)
    int mBufferLength = 0;
};

class CInStreamFile : public CInStream {
  public:
    CInStreamFile();
    CInStreamFile(const char* name, EFileMode mode); // fatal stop when the file can't be opened
    ~CInStreamFile() override;

    int close() override;
    int getChar() override;
    int getCharAt(int pos) override;
    int ungetChar(int c) override;
    int peek() override;
    int read(void* dst, int n) override;
    int seek(int offset, int whence) override;
    int tell() override;
    int length() override;
    bool ok() override;
    int eof() override;

    virtual bool open(const char* name, EFileMode mode);
    virtual bool open(const char* dir, const char* name, EFileMode mode);
    virtual bool open(const SFileInfo& info, EFileMode mode);

  private:
    CInStream* reader() const { return mPipe ? mPipe : mSource; }

    CInStream* mSource = nullptr; // raw file or memory stream, owned
    CInStream* mPipe = nullptr;   // the decompressing pipe, owned; null for stored data
    CCodec* mCodec = nullptr;     // null for stored data
    EFileMode mMode = eFileModeBinary;
};

class COutStreamFile : public COutStream {
  public:
    COutStreamFile();
    COutStreamFile(const char* name, const char* mode); // fatal stop when it can't be opened
    ~COutStreamFile() override;

    int putChar(unsigned char c) override;
    int write(const void* src, int n) override;
    int seek(int offset, int whence) override; // whence 0 and 1 only
    int tell() override;

    virtual bool isOpen();
    virtual bool ok();
    virtual int close(); // the flush result: 1 done (or nothing open), -2 failed
    // mode: "w" or "a", with "t" for text (line feeds written as CR LF); "+" is a fatal stop.
    virtual bool open(const char* name, const char* mode);
    virtual bool open(const char* dir, const char* name, const char* mode);

  private:
    int flush();

    void* mFile = nullptr; // the C library's FILE
    bool mTextMode = false;
    int mBufferFileOffset = 0; // file position of the buffer's first byte
    int mPosition = 0;
    int mBufferLength = 0;
    int mBufferSlot = -1; // into the write-buffer pool
    char mName[256] = {};
};

// Sends its bytes to the debug log a line (or 256 bytes) at a time.
class COutStreamDebug : public COutStream {
  public:
    int putChar(unsigned char c) override;
    int write(const void* src, int n) override;
    int seek(int offset, int whence) override;
    int tell() override; // -1
};

extern COutStreamDebug gOutStreamDebug;
