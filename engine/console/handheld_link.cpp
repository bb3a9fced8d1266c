// The handheld-console link (see handheld_link.h).
#include "engine/console/handheld_link.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/memory/remote_heap.h"
#include "platform/mp/mp.h"

#include <cstring>

namespace {

// Runs the wireless data-sharing link on a private 64 KB heap that the library reaches through the
// two allocator callbacks. Start-up builds the heap, fills the configurations and starts the
// library; shutdown undoes this in reverse. Between them, the exchange step sends and receives
// through theLink, with updateFlag making it rest after each completed step.
constexpr int kBufferBytes = 0x10000;
constexpr int kPeerBytes = 16;

void* mpDsBuffer = nullptr;
CRemoteHeap mpDsHeap;
bool updateFlag = true;
MPDSContext theLink;
MPDSConfig theDataSharingConfig;
MPConfig thePortConfig;
MPDSDataSet theReceived;

// The recorded source line is this function's own, so the message text is what tells which library
// call failed.
[[noreturn]] void linkStop(const char* format, int result) {
    gtfoSourceFile = "wiicomm";
    gtfoSourceLine = __LINE__;
    reallyGTFO(format, result);
}

} // namespace

void* allocMPDSHeapMemory(unsigned long size) {
    // A size above 0x7FFFFFFF would turn negative as an int, so it becomes address 0 and takes the
    // same fatal stop as a full heap. The caller therefore never gets null back.
    unsigned int address = size > 0x7FFFFFFFul ? 0 : mpDsHeap.allocMemory(int(size));
    if (!address) {
        gtfoSourceFile = "wiicomm";
        gtfoSourceLine = __LINE__;
        reallyGTFO("Out of memory in MPDS heap!");
    }
    return wordToAddress(address);
}

void freeMPDSHeapMemory(void* block) {
    mpDsHeap.freeMemory(addressToWord(block));
}

void initWiiDsComm() {
    mpDsBuffer = ourMemAlign2(32, kBufferBytes);
    if (!mpDsBuffer) {
        gtfoSourceFile = "wiicomm";
        gtfoSourceLine = __LINE__;
        reallyGTFO("Out of memory");
    }
    // The heap must be ready before the library starts, because thePortConfig hands it these
    // allocator callbacks.
    mpDsHeap.init(addressToWord(mpDsBuffer), kBufferBytes, 32, 2);

    thePortConfig = MPConfig{allocMPDSHeapMemory,
                             freeMPDSHeapMemory,
                             4,
                             1,
                             kHandheldLinkGroupId,
                             0xFFFFFFFF,
                             0,
                             4000,
                             0,
                             1,
                             36,
                             16,
                             1,
                             0,
                             1,
                             0,
                             0};
    theDataSharingConfig = MPDSConfig{16, 12, 1, 1, 3, 0, 1, 0};

    int result = MPDSInit(&theLink, &theDataSharingConfig);
    if (result < 0) {
        linkStop("MPDSInit returns %08x\n", result);
    }
    result = MPDSSetupPortConfig(&theLink, &thePortConfig);
    if (result < 0) {
        linkStop("MPDSSetupPortConfig returns %08x\n", result);
    }
    result = MPStartup(&thePortConfig);
    // Anything but 0 is fatal here, whereas the two MPDS calls above fail on negative results
    // alone.
    if (result != 0) {
        linkStop("MPStartup returns %08x\n", result);
    }
    debugPrintf("GGID %i\n", int(kHandheldLinkGroupId));
}

void killWiiDsComm() {
    // Makes the first exchange after a restart do a step instead of resting.
    updateFlag = true;
    MPDisconnectAll();
    MPCleanup();
    // The heap goes after MPCleanup, since the library's blocks live in it, and before the buffer
    // beneath it.
    mpDsHeap.kill();
    ourFree(mpDsBuffer);
    mpDsBuffer = nullptr;
}

unsigned processWiiDsComm(void* sendData, void* receiveData) {
    if (!updateFlag) {
        updateFlag = true;
        return 0;
    }
    int result = MPDSTryStep(&theLink, sendData, &theReceived);
    // Not ready leaves updateFlag set, so the next call tries again at once. After a completed
    // step the next call just returns 0: step, rest, step. A result of 0 can thus mean resting,
    // not ready or no data.
    if (result == MPDS_RESULT_NOT_READY) {
        return 0;
    }
    if (result != 0) {
        linkStop("MPDSTryStep failed: %08x\n", result);
    }
    unsigned mask = 0;
    uint32_t length = 0;
    const void* data = MPDSGetData(&theLink, &theReceived, 1, &length);
    // Fewer bytes than a peer record would leave the copy reading past what arrived.
    if (data && length >= uint32_t(kPeerBytes)) {
        std::memcpy(receiveData, data, kPeerBytes);
        mask |= 1;
    }
    updateFlag = false;
    return mask;
}
