// The code heap: every codec object and all codec working memory come from one bounded pool,
// so that compression never fragments the general heaps and a runaway codec stops loudly.
#pragma once

class CRemoteHeap;

constexpr int kCodecHeapSize = 0x80000; // 524,288 bytes
constexpr int kCodecHeapMaxBlocks = 1024;

// Null when the pool cannot take the request; callers stop with their own message.
void* codecHeapAlloc(int size);
void codecHeapFree(void* block);

// Bytes and blocks in use (tests and memory reports).
int codecHeapBytesUsed();
int codecHeapBlocksUsed();
// Checks the pool's bookkeeping (tests).
bool codecHeapValidate();
// The pool itself, for the heap reports; null until the first request builds it.
const CRemoteHeap* codecHeapForReports();

// A growable byte buffer of the codecs; its memory lives in the code heap.
class CStreamBufferDynamic {
  public:
    CStreamBufferDynamic() = default;
    ~CStreamBufferDynamic();
    CStreamBufferDynamic(const CStreamBufferDynamic&) = delete;
    CStreamBufferDynamic& operator=(const CStreamBufferDynamic&) = delete;

    // Makes room for at least size bytes (contents are not kept); false when the heap is full.
    bool reserve(int size);
    void release();
    unsigned char* data() const { return mData; }
    int capacity() const { return mCapacity; }

  private:
    unsigned char* mData = nullptr;
    int mCapacity = 0;
};
