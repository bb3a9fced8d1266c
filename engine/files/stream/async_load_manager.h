// The asynchronous load manager: loads byte ranges of files into caller memory in the background
// while the game runs. Requests wait in a priority queue; up to four run at once, each reading
// the disc in 32-byte aligned pieces (a small per-slot buffer takes the ragged ends). Compressed
// files are decoded on the fly in place in the caller's buffer, a bounded step per turn.
// The main loop calls process() every frame; each call advances one of the four slots. A
// request's callback runs on the main thread, inside process(), once its bytes are in place.
#pragma once

#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/kvarray.h"

class CCodec;
struct SFileInfo;
struct SActiveLoadRequest;

// Higher runs first. The value above this one is kept for removing a request from the queue.
constexpr int kAsyncLoadPriorityMax = 2147483646;
constexpr int kAsyncLoadMaxPending = 196; // a request finding this many pending is refused
constexpr int kAsyncLoadActiveSlots = 4;
constexpr int kAsyncLoadTmpBufSize = 128; // per slot, for reads too small for the caller's buffer
constexpr int kAsyncDecodeStep = 16384;   // bytes a compressed request decodes per turn at most

// Called with the active record when the bytes are in place (buffer, length, user data).
typedef void (*AsyncLoadCallback)(SActiveLoadRequest* request);

struct SAsyncLoadRequest {
    int mPriority = 0;
    void* mBuffer = nullptr;               // not null, 32-byte aligned, mLength bytes
    String mFileName;                      // logical name, resolved when the request starts
    int mOffset = 0;                       // first wanted byte of the file's unpacked content
    int mLength = 0;                       // bytes wanted, at least 1
    AsyncLoadCallback mCallback = nullptr; // null in an active request that was cancelled
    int mUserData = 0;                     // for the callback
    int mHandle = 0;                       // assigned by request()
};

struct SActiveLoadRequest : SAsyncLoadRequest {
    SActiveLoadRequest();
    ~SActiveLoadRequest();
    SActiveLoadRequest(const SActiveLoadRequest&) = delete;
    SActiveLoadRequest& operator=(const SActiveLoadRequest&) = delete;

    int mReadHandle = 0;             // the disc read in flight; 0 when none
    int mInputCount = 0;             // bytes of input waiting (or, while reading, being read) at mInput
    CCodec* mCodec = nullptr;        // null for a stored file
    int mInputPosition = 0;          // next byte of the stored data to read
    int mOutputPosition = 0;         // bytes of the wanted range in place (decoded: from the content start)
    int mStoredSize = 0;             // the file's stored size
    unsigned char* mInput = nullptr; // where the input lies: the caller's buffer or the slot's temp
    bool mCodecEnding = false;       // every stored byte consumed: the codec is being flushed
};

class CAsyncLoadManager {
  public:
    CAsyncLoadManager();
    ~CAsyncLoadManager();
    CAsyncLoadManager(const CAsyncLoadManager&) = delete;
    CAsyncLoadManager& operator=(const CAsyncLoadManager&) = delete;

    // Queues a copy of the request; its handle (>= 1), or 0 when refused (queue full, no file
    // name, no buffer, length below 1).
    int request(const SAsyncLoadRequest& request);
    // 1 a pending request was removed; -1 the request is active: its callback is dropped and its
    // read runs out silently; 0 unknown handle.
    int cancel(int handle);
    // 1 a pending request was removed; 0 otherwise (active requests are left alone).
    int cancelPending(int handle);
    // A pending request's priority becomes amount (absolute) or its priority + amount, limited
    // to kAsyncLoadPriorityMax. Unknown and active handles are ignored.
    void increasePriority(int handle, int amount, bool absolute);
    // Advances one slot: completes its read, decodes a step, or starts the next request in it.
    void process();
    // Drops every request, pending and active, without callbacks.
    void kill();

    // For tests and meters.
    int getPendingCount() const { return mPending.mCount; }
    const SAsyncLoadRequest& getPending(int index) const { return mPending[index]; }
    const SActiveLoadRequest& getActive(int slot) const { return mActive[slot]; }
    // Walks the queue and the slots; false with a short description of the first broken rule.
    bool validate(const char** problem = nullptr) const;

  private:
    void insert(const SAsyncLoadRequest& request);
    int siftUp(int index);
    int bubbleDown(int index);
    void popRoot();
    int findPending(int handle) const;
    void removePending(int index);

    // A disc read of the file's stored bytes: length bytes from start land at dest; the first
    // lead bytes lie before the input position (the read starts on a disc block).
    struct SInputRead {
        unsigned char* dest = nullptr;
        int start = 0;
        int length = 0;
        int lead = 0;
    };

    bool beginActiveRequest(int slot);
    bool startRead(int slot, const SFileInfo& info, const SInputRead& read);
    bool beginStored(int slot, SInputRead& read);
    bool beginCompressed(int slot, const SFileInfo& info, SInputRead& read);
    bool processActiveRequest(int slot);
    bool finishStoredRead(int slot);
    bool readStoredRest(int slot);
    void planCompressedRead(int slot, SInputRead& read);
    void requestCompressedInput(int slot);
    bool decodeStep(int slot);
    int feedCodec(int slot, int budget, bool& needsInput);
    int endCodec(int slot, int budget);
    unsigned char* outputLimit(int slot);
    void consumeInput(int slot, int consumed);
    int producedBytes(int slot) const;
    bool inputInCallerBuffer(int slot) const;
    void releaseCodec(int slot);
    void complete(int slot);
    void releaseSlot(int slot);

    Array<SAsyncLoadRequest> mPending; // binary max-heap on priority, root at 0
    SActiveLoadRequest mActive[kAsyncLoadActiveSlots];
    int mNextHandle = 1;
    bool mBusy = false; // set while process() works: a nested call does nothing
    int mNextSlot = 0;  // the slot the next process() serves
};

extern CAsyncLoadManager* gAsyncLoadManager;
