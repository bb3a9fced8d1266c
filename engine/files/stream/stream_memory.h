// Streams over memory: reading a block (CInStreamMemory), writing into a fixed or growable
// block (COutStreamMemory), and an output stream that only counts (COutStreamCount), used to
// measure output before writing it.
#pragma once

#include "engine/files/stream/stream.h"

class CInStreamMemory : public CInStream {
  public:
    CInStreamMemory();
    CInStreamMemory(const void* data, int size); // opens over the caller's data
    ~CInStreamMemory() override;

    int close() override; // frees owned data; 1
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

    // Reads the caller's data, which stays the caller's.
    virtual void open(const void* data, int size);
    // Reads data taken over from the caller: freed with the engine heap on close.
    virtual void attach(void* data, int size);

  private:
    const unsigned char* mData = nullptr; // null when closed
    int mSize = 0;
    int mPosition = 0;
    int mOwned = 0;
};

class COutStreamMemory : public COutStream {
  public:
    COutStreamMemory();                       // empty and growable
    COutStreamMemory(void* buffer, int size); // fixed, over the caller's buffer
    ~COutStreamMemory() override;

    int putChar(unsigned char c) override;
    int write(const void* src, int n) override;
    int seek(int offset, int whence) override; // whence 2 counts from the capacity
    int tell() override;

    // Frees a growable buffer, empties the stream and makes it growable again; returns 0.
    virtual int close();
    virtual void open(void* buffer, int size);

    // Hands the written bytes to `in` (with ownership when this stream owned them), or closes
    // `in` when nothing was written; this stream is left closed and empty.
    void detachToInStreamMemory(CInStreamMemory& in);

    unsigned char* getBuffer() const { return mBuffer; }
    int getLength() const { return mLength; } // the highest position written
    int getCapacity() const { return mCapacity; }

  private:
    bool grow(int newCapacity);

    unsigned char* mBuffer = nullptr;
    int mCapacity = 0;
    int mPosition = 0;
    int mLength = 0;
    int mGrowable = 1;
};

class COutStreamCount : public COutStream {
  public:
    explicit COutStreamCount(int limit = -1); // negative: unlimited

    int putChar(unsigned char c) override;
    int write(const void* src, int n) override;
    int seek(int offset, int whence) override; // whence 2 counts from the length
    int tell() override;

    int getLength() const { return mLength; }

  private:
    int mPosition = 0;
    int mLength = 0; // highest position reached
    int mLimit = -1;
};
