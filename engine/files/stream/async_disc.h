// Every read from the disc goes through here: a table of asynchronous prioritised reads that
// loaders poll once per frame, and a blocking read for everything that reads synchronously.
// Both watch the drive; when the disc is missing, wrong or unreadable they hold the game in
// the disc-error dialog until the drive recovers, then carry on where they left off.
#pragma once

#include "platform/dvd/dvd.h"

#include <atomic>
#include <cstdint>

struct SFileInfo;

constexpr int kAsyncLoadSlots = 16; // slot 0 is never handed out: 0 means "no read"

// Slot status values.
enum {
    eAsyncLoadFree = 0,
    eAsyncLoadReading = 1,
    eAsyncLoadInProgress = 2, // what asyncLoadGetStatus reports for a reading slot
    eAsyncLoadFinished = 3,
    eAsyncLoadFailed = -1,
};

struct SAsyncLoad {
    std::atomic<int32_t> status{eAsyncLoadFree}; // written by the completion callback
    DVDFileInfo file;                            // the open disc file the read runs on
    char name[256] = {};                         // disc path of the file
    int offset = 0;                              // requested offset within the file
    int entry = -1;                              // disc entry number, kept for reopening
    int readOffset = 0;                          // offset read on the disc (rounded down to 32)
    int size = 0;                                // requested bytes
    int readSize = 0;                            // bytes read (rounded up to 32)
    int misalignment = 0;                        // 0..31: read offset to the requested data
    void* readBuffer = nullptr;                  // where the drive writes
    void* destination = nullptr;                 // the caller's buffer
};

extern SAsyncLoad loadList[kAsyncLoadSlots];
extern std::atomic<int32_t> bytesRead; // result of the last blocking read
extern unsigned gLastWiiDVDDialogEntryTime;
extern unsigned gLastWiiDVDDialogExitTime;

void initAsyncIO();
void killAsyncIO();

// Starts reading size bytes at offset within the file into dest; the slot (1..15), or 0 when
// the read could not be started (then no slot is used and no buffer kept).
int asyncLoadBegin(const SFileInfo& info, int offset, int size, void* dest);
// 0 not in use, 2 in progress, 3 finished, -1 failed. Runs the disc-error dialog when needed.
int asyncLoadGetStatus(int slot);
void asyncLoadClose(int slot);
void asyncCallback(long result, DVDFileInfo* file);

// Blocking read of an opened disc file; the bytes read (exactly length) or -1.
int errorCheckDVDRead(DVDFileInfo* file, void* buf, int length, int offset);
void errorCheckCallback(long result, DVDFileInfo* file);

// Shows the disc-error dialog for state 4, 6, 11 or -1 until the drive leaves it; true when a
// wrong disc was involved (the caller must reopen its files). False at once for other states.
bool checkDVDStatusCode(int state);
// Shows message full screen until the drive state differs from state and from busy; returns it.
int wiiDVDRetry(const char* message, int state);
// No threaded loading indicator exists: logs that and returns -1.
int wiiEndThreadedLoadIndicator();

// How the disc-error dialog is presented. The console dialogs fill this in; until then the
// dialog only waits for the drive (running the reset check each pass) and draws nothing.
struct SDiscErrorDialogHooks {
    // The localized disc-error text: kind 0 read error, 1 insert disc (one %s for the
    // product title), 2 fatal error. Null or missing: an empty text.
    const char* (*errorMessage)(int kind) = nullptr;
    const char* (*productTitle)() = nullptr;
    void (*begin)(const char* message) = nullptr; // renderer states, font, sound paused, text wrapped
    void (*frame)(const char* message) = nullptr; // one presented frame of the dialog
    void (*end)() = nullptr;                      // lines freed, sound resumed
    // The console's fatal-error screen with message; must not return.
    void (*fatal)(const char* message) = nullptr;
};
void setDiscErrorDialogHooks(const SDiscErrorDialogHooks& hooks);
