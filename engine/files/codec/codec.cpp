// The codec base (a copy), the memory drivers of the buffer paths and codec creation.
#include "engine/files/codec/codec.h"

#include "engine/files/codec/codec_armor.h"
#include "engine/files/codec/codec_bwt.h"
#include "engine/files/codec/codec_cipher.h"
#include "engine/files/codec/codec_dbc.h"
#include "engine/files/codec/codec_fibonacci.h"
#include "engine/files/codec/codec_heap.h"
#include "engine/files/codec/codec_huffman.h"
#include "engine/files/codec/codec_lzw.h"
#include "engine/files/codec/codec_mtf.h"
#include "engine/files/codec/codec_pipe.h"
#include "engine/files/codec/codec_rle.h"
#include "engine/ground/diagnostics/fatal.h"

#include <cstring>
#include <new>

// Runs a codec's memory core over caller buffers, and builds and destroys codec objects in the
// code heap. The buffer paths wrap source and destination in one SCodecSpan, call convertSpan,
// then endSpan once the input is used up, and turn the pointers' advance back into remaining
// lengths. The base class is itself a working codec, a plain copy that derived codecs override.
// Creation goes from getCompressor through getCodec and createCodec to makeCodec, or through
// makePipe for a chain of stages. Objects made here go back through releaseCodec, whose destructor
// call also frees the carry buffer.
CCodec::~CCodec() {
    codecHeapFree(mCarry);
}

// Only the positions are cleared; the carry buffer stays allocated for the next run. Overrides
// call this first and then reset their own state.
void CCodec::start() {
    // Whatever a stream conversion still carried belongs to the data being abandoned.
    mCarryIn = 0;
    mCarryOutPos = 0;
    mCarryOutLength = 0;
    mCoreFull = false;
}

int CCodec::inputChunk() const {
    return 2048;
}

int CCodec::convertSpan(SCodecSpan& io) {
    int n = static_cast<int>(io.inEnd - io.in);
    int room = static_cast<int>(io.outEnd - io.out);
    // The smaller of input and room decides: with 10 bytes in and room for 4, 4 are copied and the
    // result is kCodecOutputFull, and the next call resumes at byte 4.
    if (n > room)
        n = room;
    if (n > 0) { // empty spans may hold null pointers
        std::memcpy(io.out, io.in, static_cast<size_t>(n));
        io.in += n;
        io.out += n;
    }
    return io.in == io.inEnd ? kCodecDone : kCodecOutputFull;
}

// A copy holds nothing back between calls, so there is nothing to flush.
int CCodec::endSpan(SCodecSpan&) {
    return kCodecDone;
}

// With this answer, a refused byte is always real data; a decoder that can meet padding codes
// overrides it.
bool CCodec::pendingIsPadding() const {
    return false;
}

bool CCodec::convertBufferToBuffer(const void* src, int& srcLength, void* dst, int& dstRoom, int end) {
    const unsigned char* in = static_cast<const unsigned char*>(src);
    unsigned char* out = static_cast<unsigned char*>(dst);
    SCodecSpan io{in, in + srcLength, out, out + dstRoom, 0, 0};
    int r = convertSpan(io);
    // Ending is tried only after all input was converted, because a full output means the core
    // still has bytes to give first.
    if (r == kCodecDone && end)
        r = endSpan(io);
    // Both lengths come back as what is left: a source of 100 with 60 consumed returns as 40. They
    // are updated on failure too.
    srcLength -= static_cast<int>(io.in - in);
    dstRoom -= static_cast<int>(io.out - out);
    return r == kCodecDone;
}

bool CCodec::convertBufferExactly(const void* src, int srcLength, void* dst, int dstLength) {
    const unsigned char* in = static_cast<const unsigned char*>(src);
    unsigned char* out = static_cast<unsigned char*>(dst);
    SCodecSpan io{in, in + srcLength, out, out + dstLength, 0, 0};
    int r = convertSpan(io);
    if (r == kCodecDone)
        r = endSpan(io);
    // The last byte's zero padding may decode to one more code that finds no room. That counts as
    // success only if the input is used up and the codec confirms the refused byte came from
    // padding.
    if (r == kCodecOutputFull && io.in == io.inEnd && pendingIsPadding())
        r = kCodecDone;
    // A short result fails as well: the output must end exactly at dstLength.
    return r == kCodecDone && io.out == out + dstLength;
}

bool CCodec::convertBufferToBufferBounded(const void* src, int& srcLength, void* dst, int& dstRoom, int end,
                                          const char* overrunFormat) {
    const unsigned char* in = static_cast<const unsigned char*>(src);
    unsigned char* out = static_cast<unsigned char*>(dst);
    SCodecSpan io{in, in + srcLength, out, out + dstRoom, 0, 0};
    // Remembers which core call was interrupted, so that counting resumes with endSpan if the
    // flush had already begun.
    bool ending = false;
    int r = convertSpan(io);
    if (r == kCodecDone && end) {
        ending = true;
        r = endSpan(io);
    }
    srcLength -= static_cast<int>(io.in - in);
    dstRoom -= static_cast<int>(io.out - out);
    if (r != kCodecOutputFull)
        return r == kCodecDone;
    // Padding can be told from data only at the true end of the stream, so without the end flag a
    // full destination goes on to the overrun report.
    if (end && io.in == io.inEnd && pendingIsPadding())
        return true;
    // The stream holds more than the destination: count the excess for the report, into a
    // scratch buffer, then stop.
    int excess = 0;
    unsigned char scratch[1024];
    // Each round overwrites the scratch buffer and adds its bytes: 1400 bytes too many are counted
    // as 1024 and then 376. A decoding failure also stops the count, and the report gives the
    // bytes found so far.
    while (r == kCodecOutputFull) {
        SCodecSpan rest{io.in, io.inEnd, scratch, scratch + sizeof(scratch), 0, 0};
        r = ending ? endSpan(rest) : convertSpan(rest);
        if (r == kCodecDone && end && !ending) {
            ending = true;
            r = endSpan(rest);
        }
        excess += static_cast<int>(rest.out - scratch);
        // Each round builds a new span, so the input position has to be carried over by hand.
        io.in = rest.in;
    }
    GTFO(overrunFormat, excess);
}

// ---------------------------------------------------------------------------------------------

void* codecWorkAlloc(int size, const char* message) {
    void* block = codecHeapAlloc(size);
    if (!block)
        GTFO("%s", message);
    // A caller gets a usable block and needs no null check; the message goes through "%s" so a
    // percent sign in it is not read as a format.
    return block;
}

namespace {
// Builds the object by placement new in a code heap block, so it must be destroyed by releaseCodec
// and not by delete. Null means the heap had no room.
template <class T, class... Args> CCodec* makeCodec(Args... args) {
    void* block = codecHeapAlloc(static_cast<int>(sizeof(T)));
    if (!block)
        return nullptr;
    return new (block) T(args...);
}
} // namespace

// Creates a codec, or null when the code heap cannot hold the object.
CCodec* createCodec(ECodec codec, bool compress) {
    // The copy and the pipe ignore the direction. Unknown identifiers also give null, which
    // getCodec rules out beforehand.
    switch (codec) {
    case eCodecCopy:
        return makeCodec<CCodec>();
    case eCodecLZW:
        return compress ? makeCodec<CLZWCompress>() : makeCodec<CLZWDecompress>();
    // The argument is the element size in bytes; makeRLE builds the 2 and 4 byte forms.
    case eCodecRLE:
        return compress ? makeCodec<CRLECompress>(1) : makeCodec<CRLEDecompress>(1);
    case eCodecBurrowsWheeler:
        return compress ? makeCodec<CBurrowsWheeler>() : makeCodec<CUnBurrowsWheeler>();
    case eCodecMoveToFront:
        return compress ? makeCodec<CMoveToFront>() : makeCodec<CUnMoveToFront>();
    case eCodecAsciiArmor:
        return compress ? makeCodec<CAsciiArmor>() : makeCodec<CAsciiUnarmor>();
    case eCodecPipe:
        return makeCodec<CPipeCodec>();
    // One class serves both directions, told apart by its argument: 0 to compress, 1 to
    // decompress.
    case eCodecCheesyCipher:
        return makeCodec<CCheesyCipher>(compress ? 0 : 1);
    case eCodecFibonacci:
        return compress ? makeCodec<CFiboCompress>() : makeCodec<CFiboDecompress>();
    case eCodecDBC:
        return compress ? makeCodec<CDBCCompress>() : makeCodec<CDBCDecompress>();
    case eCodecHuffman:
        return compress ? makeCodec<CHuffmanCompress>() : makeCodec<CHuffmanDecompress>();
    default:
        return nullptr;
    }
}

CCodec* getCodec(ECodec codec, bool compress) {
    // The unsigned cast catches negative values too: -1 becomes 4294967295, far above eCodecCount.
    // After this check, null from createCodec can only mean a full heap.
    if (static_cast<uint32_t>(codec) >= eCodecCount)
        GTFO("Invalid codec type specified for getCodec");
    CCodec* c = createCodec(codec, compress);
    if (!c) {
        if (codec == eCodecCheesyCipher)
            GTFO("Out of memory allocating cheesy cipher");
        GTFO("Out of memory allocating codec");
    }
    return c;
}

namespace {
CCodec* makeRLE(int elementSize, bool compress) {
    CCodec* c = compress ? makeCodec<CRLECompress>(elementSize) : makeCodec<CRLEDecompress>(elementSize);
    if (!c)
        GTFO("Out of codec memory");
    return c;
}

// The pipe comes back without stages; the caller must give it some with setCodecs.
CPipeCodec* makePipe() {
    CCodec* c = makeCodec<CPipeCodec>();
    if (!c)
        GTFO("Out of codec memory");
    return static_cast<CPipeCodec*>(c);
}
} // namespace

// Data can be read back only with the type it was written with, since the type fixes the codecs,
// their order and the RLE element size. The caller owns the result.
CCodec* getCompressor(ECompressionType type, bool compress) {
    const int c = compress ? 1 : 0;
    switch (type) {
    case eCompressionNone:
        return getCodec(eCodecCopy, compress);
    case eCompressionLZW:
        return getCodec(eCodecLZW, compress);
    case eCompressionRLE:
        return getCodec(eCodecRLE, compress);
    case eCompressionDBC:
        return getCodec(eCodecDBC, compress);
    case eCompressionHuffman:
        return getCodec(eCodecHuffman, compress);
    case eCompressionFibonacci:
        return getCodec(eCodecFibonacci, compress);
    case eCompressionRLE16:
        return makeRLE(2, compress);
    case eCompressionRLE32:
        return makeRLE(4, compress);
    case eCompressionRleBwtMtfRleHuffman: {
        // The leading number counts the stages, each given as an identifier and its direction
        // flag. Decompression lists them in reverse, because the last transform applied must be
        // undone first: Huffman leads there, and the RLE that compressed first comes last.
        CPipeCodec* pipe = makePipe();
        if (compress)
            pipe->setCodecs(5, eCodecRLE, c, eCodecBurrowsWheeler, c, eCodecMoveToFront, c, eCodecRLE, c, eCodecHuffman,
                            c);
        else
            pipe->setCodecs(5, eCodecHuffman, c, eCodecRLE, c, eCodecMoveToFront, c, eCodecBurrowsWheeler, c, eCodecRLE,
                            c);
        return pipe;
    }
    case eCompressionBwtMtfLzw: {
        CPipeCodec* pipe = makePipe();
        if (compress)
            pipe->setCodecs(3, eCodecBurrowsWheeler, c, eCodecMoveToFront, c, eCodecLZW, c);
        else
            pipe->setCodecs(3, eCodecLZW, c, eCodecMoveToFront, c, eCodecBurrowsWheeler, c);
        return pipe;
    }
    case eCompressionRleBwtMtfRleFibonacci: {
        CPipeCodec* pipe = makePipe();
        if (compress)
            pipe->setCodecs(5, eCodecRLE, c, eCodecBurrowsWheeler, c, eCodecMoveToFront, c, eCodecRLE, c,
                            eCodecFibonacci, c);
        else
            pipe->setCodecs(5, eCodecFibonacci, c, eCodecRLE, c, eCodecMoveToFront, c, eCodecBurrowsWheeler, c,
                            eCodecRLE, c);
        return pipe;
    }
    default:
        GTFO("Invalid compression type specified for getCompressor");
    }
}

void releaseCodec(CCodec* codec) {
    if (!codec)
        return;
    // The virtual destructor must run before the block is freed, as it still reads the object's
    // members.
    codec->~CCodec();
    codecHeapFree(codec);
}
