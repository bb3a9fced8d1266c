// Asynchronous disc reads, the blocking read and the disc-error dialog flow (see async_disc.h).
#include "engine/files/stream/async_disc.h"

#include "engine/files/archive/file_info.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/os/console_turns.h"
#include "engine/ground/os/os_services.h"
#include "platform/os/os.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

// Runs disc reads in two ways. asyncLoadBegin takes a slot of this list and queues a read,
// asyncCallback records the outcome from the drive's side, asyncLoadGetStatus is polled for it,
// and asyncLoadClose gives the slot back. errorCheckDVDRead instead waits for one read, with
// bytesRead as the mailbox its callback fills. Both waiting loops hand drive errors to
// checkDVDStatusCode, which keeps a message up until the drive's state changes. Slot 0 is not
// given out, because index 0 means that no load was started.
SAsyncLoad loadList[kAsyncLoadSlots];
// One mailbox for the whole program, so blocking reads must not overlap: a second one would reset
// or overwrite the first one's result.
std::atomic<int32_t> bytesRead{0};
unsigned gLastWiiDVDDialogEntryTime = 0;
unsigned gLastWiiDVDDialogExitTime = 0;

namespace {

SDiscErrorDialogHooks ourDialog;

constexpr int kDriveReadPriority = 2;

// A slot owns its read buffer only when that differs from the caller's destination; an aligned
// load reads straight into the destination, which must not be freed here.
bool isTemporary(const SAsyncLoad& slot) {
    return slot.readBuffer && slot.readBuffer != slot.destination;
}

void freeTemporary(SAsyncLoad& slot) {
    if (isTemporary(slot)) {
        ourFree(slot.readBuffer);
    }
    slot.readBuffer = nullptr;
}

// Closes the slot's file, frees its temporary buffer and marks it free.
void releaseSlot(SAsyncLoad& slot) {
    // The close comes before the free, so the drive is done with the buffer when its memory is
    // given back. The status goes last, as it opens the slot to the next load.
    DVDClose(&slot.file);
    freeTemporary(slot);
    slot.destination = nullptr;
    slot.status = eAsyncLoadFree;
}

bool validSlot(int slot) {
    return slot >= 1 && slot < kAsyncLoadSlots;
}

// Kind 0 is the retry text, 1 the insert-disc text and 2 the fatal one. A missing hook or text
// gives an empty string, so callers need no null test.
const char* dialogText(int kind) {
    const char* text = ourDialog.errorMessage ? ourDialog.errorMessage(kind) : nullptr;
    return text ? text : "";
}

// The insert-disc text with the product title in place of its one "%s" (no other conversion
// of the text is interpreted).
void formatInsertDisc(char* out, int size) {
    const char* text = dialogText(1);
    const char* title = ourDialog.productTitle ? ourDialog.productTitle() : nullptr;
    const char* at = std::strstr(text, "%s");
    if (!at) {
        std::snprintf(out, size_t(size), "%s", text);
        return;
    }
    // For "Insert %s now" the first part is 7 characters long, then comes the title, and at + 2
    // steps over the "%s" to " now".
    std::snprintf(out, size_t(size), "%.*s%s%s", int(at - text), text, title ? title : "", at + 2);
}

bool stateReachesNoEnd(int state) {
    return state == DVD_STATE_CANCELED || state == DVD_STATE_MOTOR_STOPPED || state == DVD_STATE_IGNORED;
}

} // namespace

void setDiscErrorDialogHooks(const SDiscErrorDialogHooks& hooks) {
    ourDialog = hooks;
}

// Marks the slots free without closing files or freeing buffers, so it must not run while loads
// are open; killAsyncIO is the call for those.
void initAsyncIO() {
    for (SAsyncLoad& slot : loadList) {
        slot.status = eAsyncLoadFree;
        slot.readBuffer = nullptr;
        slot.destination = nullptr;
    }
}

void killAsyncIO() {
    for (SAsyncLoad& slot : loadList) {
        if (slot.status != eAsyncLoadFree) {
            releaseSlot(slot);
        }
    }
}

// Answers the slot index, or 0 when nothing was started. The destination must stay valid until the
// load is closed, since the drive or the callback writes to it later.
int asyncLoadBegin(const SFileInfo& info, int offset, int size, void* dest) {
    int index = 0;
    for (int i = 1; i < kAsyncLoadSlots; ++i) {
        if (loadList[i].status == eAsyncLoadFree) {
            index = i;
            break;
        }
    }
    // The sum is made in 64 bits so that it can't wrap. The margin of 64 covers the widening
    // below, at most 31 bytes in front and 31 behind.
    if (index == 0 || info.physicalFile.entryNum == -1 || offset < 0 || size < 0 || info.offset < 0 ||
        int64_t(info.offset) + offset > INT32_MAX - 64 - int64_t(size)) {
        return 0;
    }
    SAsyncLoad& slot = loadList[index];
    bool opened =
        gUseStagingArea ? DVDOpen(info.physicalName, &slot.file) : DVDFastOpen(info.physicalFile.entryNum, &slot.file);
    if (!opened) {
        return 0;
    }
    std::snprintf(slot.name, sizeof(slot.name), "%s", info.physicalName);
    slot.offset = offset;
    slot.size = size;
    slot.destination = dest;
    // Kept so that asyncLoadGetStatus can open the file again after a disc change.
    slot.entry = info.physicalFile.entryNum;

    int discOffset = info.offset + offset;
    // The disc offset counts too: an archive member at an odd offset can't be read in place.
    if (size == 0 ||
        (reinterpret_cast<uintptr_t>(dest) % 32 == 0 && offset % 32 == 0 && size % 32 == 0 && discOffset % 32 == 0)) {
        slot.misalignment = 0;
        slot.readSize = size;
        slot.readBuffer = dest;
    } else {
        debugPrintf("DVD: Warning - unaligned async DVD read requested! (%d bytes)\n", size);
        // For 50 bytes at disc offset 100 the misalignment is 4, the read size (50 + 4 + 31) & ~31
        // = 64 and the read offset 96. The wanted bytes then start at byte 4 of the temporary
        // buffer.
        slot.misalignment = discOffset % 32;
        slot.readSize = (size + slot.misalignment + 31) & ~31;
        slot.readBuffer = ourMalloc(slot.readSize);
        if (!slot.readBuffer) {
            GTFO("Unable to allocate async I/O buffer");
        }
        std::memset(slot.readBuffer, 0, size_t(slot.readSize));
    }
    // Reading before the drive can call back: the callback may run at once on the drive's thread.
    slot.status = eAsyncLoadReading;
    slot.readOffset = discOffset - slot.misalignment;
    if (DVDReadAsyncPrio(&slot.file, slot.readBuffer, slot.readSize, slot.readOffset, asyncCallback,
                         kDriveReadPriority)) {
        return index;
    }
    // The drive took no request, so the slot must be given back here: the caller gets 0 and has no
    // index to close.
    releaseSlot(slot);
    return 0;
}

// Drive thread: only sets the status and copies into the caller's buffer.
void asyncCallback(long result, DVDFileInfo* file) {
    for (int i = 1; i < kAsyncLoadSlots; ++i) {
        SAsyncLoad& slot = loadList[i];
        // The callback gets no index, so the slot is known by the address of its file record.
        // Slots must therefore stay where they are in memory during a read.
        if (&slot.file != file) {
            continue;
        }
        // The comparison is with the widened size, not the caller's: in the 50-byte case 64 bytes
        // must arrive. A short count or a negative error code marks the load failed.
        if (result == slot.readSize) {
            if (isTemporary(slot)) {
                auto* from = static_cast<unsigned char*>(slot.readBuffer) + slot.misalignment;
                DCFlushRange(from, uint32_t(slot.size));
                std::memcpy(slot.destination, from, size_t(slot.size));
                DCFlushRange(slot.destination, uint32_t(slot.size));
            }
            // Set after the copy, because a poller that sees this status may use the destination
            // at once.
            slot.status = eAsyncLoadFinished;
        } else {
            slot.status = eAsyncLoadFailed;
        }
        return;
    }
}

// Can block: on a drive error it stays in the loop while the message is up. Finished and failed
// loads are answered from the slot without asking the drive.
int asyncLoadGetStatus(int index) {
    checkTheDamnResetButton();
    if (!validSlot(index)) {
        return eAsyncLoadFree;
    }
    SAsyncLoad& slot = loadList[index];
    int status = slot.status;
    if (status != eAsyncLoadReading && status != eAsyncLoadInProgress) {
        return status;
    }
    for (;;) {
        int state = DVDGetCommandBlockStatus(&slot.file.cb);
        int result = eAsyncLoadInProgress;
        bool settled = true;
        switch (state) {
        // Even the end state counts as in progress here, since the data is in place only once the
        // callback has copied it and set the status.
        case DVD_STATE_END:
        case DVD_STATE_BUSY:
        case DVD_STATE_WAITING:
            result = eAsyncLoadInProgress;
            break;
        case DVD_STATE_MOTOR_STOPPED:
        case DVD_STATE_IGNORED:
        case DVD_STATE_CANCELED:
            result = eAsyncLoadFailed;
            break;
        default:
            // Not settled: once the dialog is over the loop asks the drive again, as the read may
            // go on or may just have been queued anew.
            settled = false;
            if (checkDVDStatusCode(state)) {
                // A wrong disc was in: what the file record knew may be stale; read afresh.
                DVDClose(&slot.file);
                // Must follow the close: cancelling the old read can run the callback, which would
                // mark the slot failed.
                slot.status = eAsyncLoadReading;
                if (!DVDFastOpen(slot.entry, &slot.file) ||
                    !DVDReadAsyncPrio(&slot.file, slot.readBuffer, slot.readSize, slot.readOffset, asyncCallback,
                                      kDriveReadPriority)) {
                    // This frees the slot as well, so later polls of the index answer
                    // eAsyncLoadFree until another load takes it.
                    releaseSlot(slot);
                    return eAsyncLoadFailed; // nothing left to wait for
                }
            }
            break;
        }
        checkTheDamnResetButton();
        if (settled) {
            // A callback that ran meanwhile has the last word.
            int now = slot.status;
            return now == eAsyncLoadReading ? result : now;
        }
    }
}

// A finished or failed load keeps its slot until this is called. Index 0 and a slot already free
// are ignored, and a load still under way is broken off.
void asyncLoadClose(int index) {
    if (!validSlot(index)) {
        return;
    }
    SAsyncLoad& slot = loadList[index];
    if (slot.status != eAsyncLoadFree) {
        releaseSlot(slot);
    }
}

void errorCheckCallback(long result, DVDFileInfo*) {
    bytesRead = int32_t(result);
}

// Waits for the read and answers length, or -1 on failure. The file must be open on entry; after a
// failure it is closed and opened again by entry number, because the caller goes on holding it.
int errorCheckDVDRead(DVDFileInfo* file, void* buf, int length, int offset) {
    bytesRead = 0;
    if (length <= 0) {
        return length == 0 ? 0 : -1;
    }
    // Whole 32-byte blocks only: a ragged length reads its last block into a bounce buffer,
    // so the tail is read, not lost.
    int rounded = (length + 31) & ~31;
    // 100 bytes are read as 128 through the bounce buffer; 64 bytes into a 32-byte aligned buffer
    // go there directly.
    bool bounce = rounded != length || reinterpret_cast<uintptr_t>(buf) % 32 != 0;
    void* target = buf;
    if (bounce) {
        target = ourMalloc(rounded);
        if (!target) {
            GTFO("Unable to allocate async I/O buffer");
        }
    }
    if (DVDGetDriveStatus() == DVD_STATE_WRONG_DISK) {
        checkDVDStatusCode(DVD_STATE_WRONG_DISK);
    }
    if (DVDGetDriveStatus() == DVD_STATE_NO_DISK) {
        checkDVDStatusCode(DVD_STATE_NO_DISK);
    }
    bool failed = !DVDReadAsyncPrio(file, target, rounded, offset, errorCheckCallback, kDriveReadPriority);
    while (!failed) {
        int state = DVDGetCommandBlockStatus(&file->cb);
        if (state == DVD_STATE_END) {
            break;
        }
        if (state == DVD_STATE_WRONG_DISK || state == DVD_STATE_NO_DISK || state == DVD_STATE_CANCELED) {
            DVDDumpWaitingQueue();
            // No break here: with a missing or wrong disc, control goes on to the dialog below, so
            // the message is dealt with before the caller gets -1. A cancelled read leaves at the
            // next test.
            failed = true;
        }
        // These never reach the end state: waiting on would be for ever.
        if (stateReachesNoEnd(state)) {
            failed = true;
            break;
        }
        // True means a wrong disc was seen, so this read is given up. After a plain retry the
        // answer is false and polling goes on.
        if (checkDVDStatusCode(state)) {
            failed = true;
        }
        std::this_thread::yield();
    }
    if (failed) {
        // The read may still be queued or under way into our buffer: make sure it is over.
        int entry = file->cb.entrynum;
        DVDClose(file);
        DVDFastOpen(entry, file);
    }
    int result = bytesRead;
    // Success needs the full rounded count: for length 100, bytesRead must be 128, and the answer
    // is then 100.
    if (failed || result != rounded) {
        result = -1;
    } else {
        if (bounce) {
            std::memcpy(buf, target, size_t(length));
        }
        result = length;
    }
    if (bounce) {
        ourFree(target);
    }
    bytesRead = result;
    return result;
}

// Shows the message that fits the state and stays until the drive reports one without a message.
// True means that a wrong disc was seen at some point, so open file records may be stale; states
// without a message return false at once.
bool checkDVDStatusCode(int state) {
    if (state != DVD_STATE_NO_DISK && state != DVD_STATE_WRONG_DISK && state != DVD_STATE_RETRY &&
        state != DVD_STATE_FATAL_ERROR) {
        return false;
    }
    gLastWiiDVDDialogEntryTime = getTime();
    bool wrongDisc = false;
    char text[1024];
    for (;;) {
        checkTheDamnResetButton2();
        if (state == DVD_STATE_NO_DISK || state == DVD_STATE_WRONG_DISK) {
            gResetButtonShouldTriggerReturnToMenu = true;
            // Sticky: going from wrong disc to no disc to ready still answers true.
            wrongDisc = wrongDisc || state == DVD_STATE_WRONG_DISK;
            formatInsertDisc(text, sizeof(text));
            state = wiiDVDRetry(text, state);
        } else if (state == DVD_STATE_RETRY) {
            gResetButtonShouldTriggerReturnToMenu = true;
            state = wiiDVDRetry(dialogText(0), state);
        } else if (state == DVD_STATE_FATAL_ERROR) {
            gResetButtonShouldTriggerReturnToMenu = false;
            debugPrintf("yes, we're hitting the fatal error!\n\n");
            const char* message = dialogText(2);
            if (ourDialog.fatal) {
                ourDialog.fatal(message);
            }
            // OSFatal halts the console, so the message hook has to run before it.
            OSFatal(GXColor{255, 255, 255, 255}, GXColor{0, 0, 0, 255}, message);
        } else {
            break;
        }
    }
    gResetButtonShouldTriggerReturnToMenu = false;
    gLastWiiDVDDialogExitTime = getTime();
    return wrongDisc;
}

// Keeps one message up until the drive reports another state, and returns that state for
// checkDVDStatusCode to judge.
int wiiDVDRetry(const char* message, int state) {
    if (ourDialog.begin) {
        ourDialog.begin(message);
    }
    wiiEndThreadedLoadIndicator();
    int now;
    for (;;) {
        checkTheDamnResetButton2();
        if (ourDialog.frame) {
            ourDialog.frame(message);
        } else {
            std::this_thread::yield();
        }
        now = DVDGetDriveStatus();
        // Busy doesn't count as a change: the drive may just be examining a disc, and leaving now
        // would take the message down before the outcome is known.
        if (now != state && now != DVD_STATE_BUSY) {
            break;
        }
    }
    if (ourDialog.end) {
        ourDialog.end();
    }
    return now;
}

// Does no more than report and answer -1; wiiDVDRetry ignores the result.
int wiiEndThreadedLoadIndicator() {
    OSReport("No thread running, why try to end???");
    return -1;
}
