// The code heap: a remote heap over one 512 KB block taken from the main engine heap on the
// first request, and given back at program exit.
#include "engine/files/codec/codec_heap.h"

#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/memory/remote_heap.h"

namespace {
// Blocks must hold host pointers and 64-bit fields, so the pool's alignment is 8 here where
// the console used 4.
constexpr int kCodecHeapAlignment = 8;

CRemoteHeap codecHeap;
void* codecHeapBlock = nullptr;

struct SCodeHeapKiller {
    ~SCodeHeapKiller() {
        if (codecHeapBlock) {
            codecHeap.kill();
            ourFree(codecHeapBlock);
            codecHeapBlock = nullptr;
        }
    }
};
SCodeHeapKiller theCodeHeapKiller;

bool ensureCodecHeap() {
    if (codecHeapBlock)
        return true;
    codecHeapBlock = ourMemAlign(kCodecHeapAlignment, kCodecHeapSize);
    if (!codecHeapBlock)
        return false;
    codecHeap.init(addressToWord(codecHeapBlock), kCodecHeapSize, kCodecHeapAlignment, kCodecHeapMaxBlocks);
    return true;
}
} // namespace

void* codecHeapAlloc(int size) {
    if (size <= 0 || !ensureCodecHeap())
        return nullptr;
    return wordToAddress(codecHeap.allocMemory(size));
}

void codecHeapFree(void* block) {
    if (block)
        codecHeap.freeMemory(addressToWord(block));
}

int codecHeapBytesUsed() {
    return codecHeapBlock ? codecHeap.mUsedBytes : 0;
}

int codecHeapBlocksUsed() {
    return codecHeapBlock ? codecHeap.mUsedBlocks : 0;
}

bool codecHeapValidate() {
    return !codecHeapBlock || codecHeap.validate();
}

const CRemoteHeap* codecHeapForReports() {
    return codecHeapBlock ? &codecHeap : nullptr;
}

CStreamBufferDynamic::~CStreamBufferDynamic() {
    release();
}

bool CStreamBufferDynamic::reserve(int size) {
    if (size <= mCapacity)
        return true;
    release();
    mData = static_cast<unsigned char*>(codecHeapAlloc(size));
    if (!mData)
        return false;
    mCapacity = size;
    return true;
}

void CStreamBufferDynamic::release() {
    codecHeapFree(mData);
    mData = nullptr;
    mCapacity = 0;
}
