// The codec framework: one streaming protocol for every compressor and transform of the engine.
// A codec is started, fed as often as data arrives and ended, which flushes what it still holds.
// Every conversion is done by a memory-span core (convertSpan/endSpan); the stream and buffer
// operations drive that core in chunks, so no inner loop makes a virtual call per byte.
#pragma once

#include "engine/files/codec/compression_type.h"

#include <cstdint>

class CInStream;
class COutStream;

// Codec identifiers.
enum ECodec : int32_t {
    eCodecCopy = 0,
    eCodecLZW = 1,
    eCodecRLE = 2,
    eCodecBurrowsWheeler = 3,
    eCodecMoveToFront = 4,
    eCodecAsciiArmor = 5,
    eCodecPipe = 6,
    eCodecCheesyCipher = 7,
    eCodecFibonacci = 8,
    eCodecDBC = 9,
    eCodecHuffman = 10,
    eCodecCount = 11
};

// Results of convertData / end and of the span core.
enum {
    kCodecFailed = 0,     // hard failure
    kCodecDone = 1,       // all available input consumed (end: everything flushed)
    kCodecOutputFull = 2, // the output refused a byte: call again once it has been drained
};

// One step of conversion over memory: the core consumes from [in, inEnd) and produces into
// [out, outEnd), advancing both pointers. A core answers kCodecDone only when it needs more
// input (it may leave a few bytes unconsumed when it cannot use them yet), kCodecOutputFull
// only when it has a byte to write and no room, and keeps enough state to resume exactly.
struct SCodecSpan {
    const unsigned char* in;
    const unsigned char* inEnd;
    unsigned char* out;
    unsigned char* outEnd;
    // While skipping, the number of output bytes the caller will throw away, counted from out
    // as passed in (at least the room in [out, outEnd)); block codecs may pass whole blocks over without
    // decoding them and add their size to skipped (and then keep the room in [out, outEnd)
    // within what is left of the budget). 0 when not skipping.
    int skipBudget;
    int skipped;
};

class CCodec {
  public:
    CCodec() = default;
    virtual ~CCodec();
    CCodec(const CCodec&) = delete;
    CCodec& operator=(const CCodec&) = delete;

    // Back to the initial state (dictionaries, trees, buffers). Callers call it before the
    // first conversion.
    virtual void start();
    // Converts into a counting output that takes at most count bytes (and, with end set and the
    // conversion complete, ends); the bytes produced, or -1 on failure.
    virtual int skipData(CInStream& in, int count, bool end);
    // Converts what the input has now. 1 all input consumed; 2 the output refused a byte (call
    // again once drained); 0 failure.
    virtual int convertData(CInStream& in, COutStream& out);
    // Flushes what the codec still holds: 1 done, 2 output refused, 0 failure.
    virtual int end(COutStream& out);
    // convertData into the destination (room reduced by the bytes written), then end when end
    // is non-zero; true only when every step returned 1.
    virtual bool convertToBuffer(CInStream& in, void* dst, int& room, int end);
    // convertData from the source bytes (length reduced by the bytes consumed); true on 1.
    virtual bool convertFromBuffer(const void* src, int& length, COutStream& out);
    // Source bytes and their length, destination and its room, end flag. Both lengths are
    // reduced by what was consumed and written; true only when every step returned 1.
    virtual bool convertBufferToBuffer(const void* src, int& srcLength, void* dst, int& dstRoom, int end);
    // start, convertData and end from one file into another (binary); true when both gave 1.
    virtual bool convertFileToFile(const char* inName, const char* outName);
    // end into the destination; the room is reduced by the bytes written.
    virtual bool endToBuffer(void* dst, int& room);

    // The memory core (the base copies).
    virtual int convertSpan(SCodecSpan& io);
    virtual int endSpan(SCodecSpan& io);
    // How much one read of the input takes (block codecs read a block at a time).
    virtual int inputChunk() const;

    // Decodes all of src into exactly dstLength bytes (zero padding that completes one more
    // code at the very end is allowed); false on failure or any other length. Never stops.
    bool convertBufferExactly(const void* src, int srcLength, void* dst, int dstLength);

    // The stream drivers with their three-way results, for readers that decode into memory
    // (the decompressing input stream): output goes straight to [dst, dstEnd).
    int convertDataToMemory(CInStream& in, unsigned char*& dst, unsigned char* dstEnd);
    int endToMemory(unsigned char*& dst, unsigned char* dstEnd);

  protected:
    // True when the byte the output refused was decoded from nothing but the zero bits that
    // pad the last input byte: with the destination already full it is padding, not data.
    virtual bool pendingIsPadding() const;
    // The decompressors' buffer path: like the base, but output that would pass the end of the
    // destination is a corrupt stream and stops the program with overrunFormat (one %d: the
    // bytes that did not fit).
    bool convertBufferToBufferBounded(const void* src, int& srcLength, void* dst, int& dstRoom, int end,
                                      const char* overrunFormat);

  private:
    static constexpr int kCarrySize = 8192;
    struct SSink;
    int drive(CInStream* in, SSink& sink, bool ending);
    bool carryReady();
    void keepInput(const unsigned char* from, int count);

    // Stream conversions hold here what the input gave but the codec could not use yet, and
    // what the codec produced but the output refused (code heap, on first need).
    unsigned char* mCarry = nullptr;
    int mCarryIn = 0;
    int mCarryOutPos = 0;
    int mCarryOutLength = 0;
    bool mCoreFull = false; // the core has output to give without further input
};

// Creates the codec for the identifier (compress or decompress direction) in the code heap.
CCodec* getCodec(ECodec codec, bool compress);
// Creates the codec that reads or writes data of a stored compression type.
CCodec* getCompressor(ECompressionType type, bool compress);
// Destroys a codec and gives its memory back to the code heap.
void releaseCodec(CCodec* codec);

// Allocates codec working memory from the code heap; a full heap stops the program with
// message (the callers' own out-of-memory texts).
void* codecWorkAlloc(int size, const char* message);
