// The stream side of the codec protocol: chunked drivers that feed the memory core from an
// input stream and hand its output to an output stream or straight to memory.
#include "engine/files/codec/codec.h"
#include "engine/files/codec/codec_heap.h"
#include "engine/files/stream/stream.h"
#include "engine/files/stream/stream_file.h"
#include "engine/files/stream/stream_memory.h"

#include <cstring>
#include <typeinfo>

struct CCodec::SSink {
    COutStream* out;    // stream output, or null for memory output
    unsigned char* dst; // memory output
    unsigned char* dstEnd;
    int skipBudget; // bytes the caller discards from here on (skipping), else 0
    int skipped;    // bytes passed over without being written
};

namespace {
// Hands bytes to the sink; 1 all taken, 2 the output refused (full), 0 an output error.
int emit(COutStream* out, unsigned char*& dst, unsigned char* dstEnd, const unsigned char* data, int n, int& written) {
    written = 0;
    if (!out) {
        int room = static_cast<int>(dstEnd - dst);
        written = n < room ? n : room;
        if (written > 0)
            std::memcpy(dst, data, static_cast<size_t>(written));
        dst += written;
        return written == n ? kCodecDone : kCodecOutputFull;
    }
    while (written < n) {
        int w = out->write(data + written, n - written);
        if (w == -1 || w == 0)
            return kCodecOutputFull;
        if (w < 0)
            return kCodecFailed;
        written += w;
    }
    return kCodecDone;
}
} // namespace

bool CCodec::carryReady() {
    if (!mCarry)
        mCarry = static_cast<unsigned char*>(codecWorkAlloc(2 * kCarrySize, "Out of memory"));
    return true;
}

// Input the core did not use, carried to the next call.
void CCodec::keepInput(const unsigned char* from, int count) {
    if (count <= 0)
        return;
    carryReady();
    std::memmove(mCarry, from, static_cast<size_t>(count));
    mCarryIn = count;
}

int CCodec::drive(CInStream* in, SSink& sink, bool ending) {
    unsigned char inBuf[kCarrySize];
    unsigned char outBuf[kCarrySize];
    const bool isCopy = typeid(*this) == typeid(CCodec);
    for (;;) {
        // Output produced earlier that the output refused goes first.
        if (mCarryOutPos < mCarryOutLength) {
            int written;
            int r = emit(sink.out, sink.dst, sink.dstEnd, mCarry + kCarrySize + mCarryOutPos,
                         mCarryOutLength - mCarryOutPos, written);
            mCarryOutPos += written;
            if (r != kCodecDone)
                return r;
            mCarryOutPos = mCarryOutLength = 0;
        }

        // Input: carried bytes first, then one read when the core wants more.
        int have = mCarryIn;
        if (have)
            std::memcpy(inBuf, mCarry, static_cast<size_t>(have));
        mCarryIn = 0;
        int fromStream = 0;
        bool inputEnded = ending;
        if (!ending && !mCoreFull) {
            int chunk = inputChunk();
            if (chunk > kCarrySize)
                chunk = kCarrySize;
            int want = chunk - have;
            if (want > 0) {
                int n = in->read(inBuf + have, want);
                if (n < -1) {
                    keepInput(inBuf, have);
                    return kCodecFailed;
                }
                if (n <= 0)
                    inputEnded = true;
                else
                    fromStream = n;
                have += fromStream;
            }
        }
        if (!ending && have == 0 && !mCoreFull)
            return kCodecDone;

        unsigned char* outStart = sink.out ? outBuf : sink.dst;
        unsigned char* outEnd = sink.out ? outBuf + kCarrySize : sink.dstEnd;
        SCodecSpan s{inBuf, inBuf + have, outStart, outEnd, sink.skipBudget, 0};
        int r = ending ? endSpan(s) : convertSpan(s);
        mCoreFull = r == kCodecOutputFull;
        sink.skipped += s.skipped;
        int left = static_cast<int>(inBuf + have - s.in);
        const int produced = static_cast<int>(s.out - outStart);
        if (sink.skipBudget > 0)
            sink.skipBudget = s.skipBudget - produced; // the budget counts from the new position

        int refusal = kCodecDone;
        if (sink.out) {
            int written;
            refusal = emit(sink.out, sink.dst, sink.dstEnd, outBuf, produced, written);
            if (written < produced && isCopy) {
                // A copy's refused bytes are its last input bytes: they go back to the input.
                s.in -= produced - written;
                left += produced - written;
            } else if (written < produced) {
                carryReady();
                std::memcpy(mCarry + kCarrySize, outBuf + written, static_cast<size_t>(produced - written));
                mCarryOutPos = 0;
                mCarryOutLength = produced - written;
            }
        } else {
            sink.dst = s.out;
            sink.dstEnd = s.outEnd; // a skipping core may have narrowed the room
        }

        // What the core left of the input: bytes read in this call can go back to the stream,
        // older carried bytes stay carried.
        auto keep = [&] {
            int back = left < fromStream ? left : fromStream;
            if (back > 0 && in && in->seek(-back, 1) == 1) {
                keepInput(s.in, left - back);
            } else {
                keepInput(s.in, left);
            }
        };
        if (r == kCodecFailed || refusal != kCodecDone) {
            keep();
            return r == kCodecFailed ? kCodecFailed : refusal;
        }
        if (r == kCodecOutputFull) {
            if (!sink.out && sink.dst == sink.dstEnd) {
                keep();
                return kCodecOutputFull;
            }
            keepInput(s.in, left);
            continue;
        }
        // The core wants more input.
        if (ending)
            return kCodecDone;
        if (inputEnded) {
            keep();
            return kCodecDone;
        }
        keepInput(s.in, left);
    }
}

int CCodec::convertData(CInStream& in, COutStream& out) {
    SSink sink{&out, nullptr, nullptr, 0, 0};
    return drive(&in, sink, false);
}

int CCodec::end(COutStream& out) {
    SSink sink{&out, nullptr, nullptr, 0, 0};
    return drive(nullptr, sink, true);
}

int CCodec::convertDataToMemory(CInStream& in, unsigned char*& dst, unsigned char* dstEnd) {
    SSink sink{nullptr, dst, dstEnd, 0, 0};
    int r = drive(&in, sink, false);
    dst = sink.dst;
    return r;
}

int CCodec::endToMemory(unsigned char*& dst, unsigned char* dstEnd) {
    SSink sink{nullptr, dst, dstEnd, 0, 0};
    int r = drive(nullptr, sink, true);
    dst = sink.dst;
    return r;
}

int CCodec::skipData(CInStream& in, int count, bool end) {
    unsigned char scratch[kCarrySize];
    int produced = 0;
    int r = kCodecOutputFull;
    for (int pass = 0; pass < 2; pass++) {
        const bool ending = pass == 1;
        if (ending && !(end && r == kCodecDone))
            break;
        while (produced < count) {
            int room = count - produced < kCarrySize ? count - produced : kCarrySize;
            SSink sink{nullptr, scratch, scratch + room, count - produced, 0};
            r = drive(ending ? nullptr : &in, sink, ending);
            produced += static_cast<int>(sink.dst - scratch) + sink.skipped;
            if (r == kCodecFailed)
                return -1;
            if (r == kCodecDone)
                break;
        }
    }
    return produced;
}

bool CCodec::convertToBuffer(CInStream& in, void* dst, int& room, int end) {
    unsigned char* start = static_cast<unsigned char*>(dst);
    unsigned char* p = start;
    int r = convertDataToMemory(in, p, start + room);
    if (r == kCodecDone && end)
        r = endToMemory(p, start + room);
    room -= static_cast<int>(p - start);
    return r == kCodecDone;
}

bool CCodec::endToBuffer(void* dst, int& room) {
    unsigned char* start = static_cast<unsigned char*>(dst);
    unsigned char* p = start;
    int r = endToMemory(p, start + room);
    room -= static_cast<int>(p - start);
    return r == kCodecDone;
}

bool CCodec::convertFromBuffer(const void* src, int& length, COutStream& out) {
    CInStreamMemory in(src, length);
    int r = convertData(in, out);
    int consumed = in.tell();
    if (consumed > 0)
        length -= consumed;
    return r == kCodecDone;
}

bool CCodec::convertFileToFile(const char* inName, const char* outName) {
    CInStreamFile in(inName, eFileModeBinary);
    COutStreamFile out(outName, "wb");
    start();
    if (convertData(in, out) != kCodecDone)
        return false;
    return end(out) == kCodecDone;
}
