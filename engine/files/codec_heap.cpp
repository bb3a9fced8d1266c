// The code heap. Until the engine's remote heap is available the pool is served by the C
// library allocator, with the pool's byte and block limits enforced here so that a full code
// heap behaves as it will over the real 512 KB range.
#include "engine/files/codec_heap.h"

#include <cstddef>
#include <cstdlib>

namespace
{
// Each block carries its rounded size in front so that the limits can be given back on free.
constexpr int kHeaderBytes = 16;

struct SCodecHeap
{
    int bytesUsed = 0;
    int blocksUsed = 0;
};

SCodecHeap codecHeap;
} // namespace

void* codecHeapAlloc(int size)
{
    if (size <= 0)
        return nullptr;
    int rounded = (size + 3) & ~3; // the pool's alignment is 4
    if (rounded > kCodecHeapSize - codecHeap.bytesUsed || codecHeap.blocksUsed >= kCodecHeapMaxBlocks)
        return nullptr;
    unsigned char* raw = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(rounded) + kHeaderBytes));
    if (!raw)
        return nullptr;
    *reinterpret_cast<int*>(raw) = rounded;
    codecHeap.bytesUsed += rounded;
    codecHeap.blocksUsed++;
    return raw + kHeaderBytes;
}

void codecHeapFree(void* block)
{
    if (!block)
        return;
    unsigned char* raw = static_cast<unsigned char*>(block) - kHeaderBytes;
    codecHeap.bytesUsed -= *reinterpret_cast<int*>(raw);
    codecHeap.blocksUsed--;
    std::free(raw);
}

int codecHeapBytesUsed()
{
    return codecHeap.bytesUsed;
}

int codecHeapBlocksUsed()
{
    return codecHeap.blocksUsed;
}

CStreamBufferDynamic::~CStreamBufferDynamic()
{
    release();
}

bool CStreamBufferDynamic::reserve(int size)
{
    if (size <= mCapacity)
        return true;
    release();
    mData = static_cast<unsigned char*>(codecHeapAlloc(size));
    if (!mData)
        return false;
    mCapacity = size;
    return true;
}

void CStreamBufferDynamic::release()
{
    codecHeapFree(mData);
    mData = nullptr;
    mCapacity = 0;
}
