// The console's disc drive, played by a host directory.
//
// The disc: the directory named by the setting "disc" (default "build/disc"). DVDInit
// scans it once and gives every regular file below it an entry number (1, 2, ... in the
// order of the files' paths, compared byte by byte); directories have none. Symbolic links
// are no part of the disc, whether they name a file or a directory, inside or outside: they
// are never followed and have no entry. A file longer than 0x7fffffe0 bytes (beyond the
// drive's signed 32-bit read range) is left off, and the scan says so once with its name on
// the report output. Disc paths are relative to that directory, with '/' (a '\\' is read as
// '/', a leading '/' is ignored) and compared without regard to ASCII case; "." and ".." are
// not resolved. Only files found by the scan can be opened, so no path can reach outside the
// directory; a read opens the very file the scan found (one replaced since then fails). A file
// the program tries to open and does not find (DVDOpen, or a name the engine's lookup found
// nowhere: DVDHostNoteMissingFile) is logged on the report output ("DVD: no file NAME on the
// disc"), once per name and scan, so a run lists the content its disc lacks; a bare lookup
// (DVDConvertPathToEntrynum, which probes for optional files) logs nothing.
//
// Reads: DVDReadAsyncPrio queues a command on its file record; one worker thread takes the
// commands in priority order (0 first, 3 last; first come first served within a priority),
// reads the host file and then calls the completion callback on the worker thread, the way
// the console calls it at interrupt level: a callback may only set flags and copy. The
// command's state becomes DVD_STATE_END only after its callback has returned, so a caller
// that polls the state sees everything the callback wrote. A read may run past the end of
// the file up to the file length rounded up to 32 bytes: those bytes are zeros. A read beyond
// that, or with a negative offset or length, is refused (DVDReadAsyncPrio returns false).
//
// States: a queued command is DVD_STATE_WAITING, the one being read DVD_STATE_BUSY, a
// finished one DVD_STATE_END; a command dropped by DVDDumpWaitingQueue is DVD_STATE_CANCELED.
// The drive reports DVD_STATE_END when idle and DVD_STATE_BUSY while commands are queued.
//
// Across a fork the child keeps the drive as it was between two commands (its scan, open files
// and queued reads, also one held by a trouble) and starts a reader thread of its own at its
// next call of the drive that finds commands queued (a read, a wait, or only a status query): a
// process can scan the disc once and load files in children. A command that no reader can take
// (the host gives no thread) ends in the drive's fatal error rather than waiting for ever.
//
// Tests inject the drive's troubles (the DVDHost functions at the end): a drive state such as
// no disc, wrong disc, cover open or retry holds every read until it is cleared, and the
// command at the head of the queue reports that state, as the console's does; a number of
// failed transfers; or the state the next read ends in (cancelled, motor stopped, ignored).
#pragma once

#include <atomic>
#include <cstdint>

enum {
    DVD_STATE_FATAL_ERROR = -1,
    DVD_STATE_END = 0,
    DVD_STATE_BUSY = 1,
    DVD_STATE_WAITING = 2,
    DVD_STATE_COVER_CLOSED = 3,
    DVD_STATE_NO_DISK = 4,
    DVD_STATE_COVER_OPEN = 5,
    DVD_STATE_WRONG_DISK = 6,
    DVD_STATE_MOTOR_STOPPED = 7,
    DVD_STATE_PAUSING = 8,
    DVD_STATE_IGNORED = 9,
    DVD_STATE_CANCELED = 10,
    DVD_STATE_RETRY = 11,
};

// Completion results other than a byte count.
enum {
    DVD_RESULT_FATAL_ERROR = -1,
    DVD_RESULT_IGNORED = -2,
    DVD_RESULT_CANCELED = -3,
};

struct DVDCommandBlock;
struct DVDFileInfo;
typedef void (*DVDCallback)(long result, DVDFileInfo* fileInfo);
typedef void (*DVDCBCallback)(long result, DVDCommandBlock* block);

struct DVDCommandBlock {
    std::atomic<int32_t> state{DVD_STATE_END}; // written by the worker, read by the caller
    int32_t entrynum = -1;
    void* addr = nullptr;
    int32_t length = 0;
    int32_t offset = 0;
    int32_t priority = 0;
};

// An open disc file. Zero it (or construct it) before the first open.
struct DVDFileInfo {
    DVDCommandBlock cb;
    uint32_t length = 0; // bytes in the file
    DVDCallback callback = nullptr;
};

// Scans the disc directory (again). Waits for reads in flight first; forgets injected troubles.
void DVDInit();

// The entry number of a disc file, -1 when there is none.
int32_t DVDConvertPathToEntrynum(const char* path);
bool DVDFastOpen(int32_t entrynum, DVDFileInfo* fileInfo);
bool DVDOpen(const char* path, DVDFileInfo* fileInfo);
// Drops a queued read of the file (its callback is not called) and waits for one being
// transferred; true when the record was open.
bool DVDClose(DVDFileInfo* fileInfo);
inline uint32_t DVDGetLength(const DVDFileInfo* fileInfo) {
    return fileInfo->length;
}

// Queues a read of `length` bytes at `offset` into `addr`; `callback` gets the byte count or
// a negative result. False when the read cannot be started (closed record, bad range, or a
// command already pending on this record).
bool DVDReadAsyncPrio(DVDFileInfo* fileInfo, void* addr, int32_t length, int32_t offset, DVDCallback callback,
                      int32_t priority);

int32_t DVDGetCommandBlockStatus(const DVDCommandBlock* block);
int32_t DVDGetDriveStatus();
// Drops every queued command that is not yet being read (state DVD_STATE_CANCELED).
void DVDDumpWaitingQueue();
// Logs `path` as a file the program looked for and did not find (once per name and scan).
void DVDHostNoteMissingFile(const char* path);

// ---- Test support ---------------------------------------------------------------------------
// The drive's state: DVD_STATE_END (or BUSY/WAITING) clears an injected one; any other state
// holds every read until cleared.
void DVDHostSetDriveStatus(int32_t state);
// The next `count` transfers end with DVD_RESULT_FATAL_ERROR and no data.
void DVDHostFailNextReads(int count);
// The next read ends in `state` (DVD_STATE_CANCELED, _MOTOR_STOPPED or _IGNORED) without its
// callback ever being called.
void DVDHostEndNextReadIn(int32_t state);
// While held, queued reads stay queued (state DVD_STATE_WAITING).
void DVDHostHoldReads(bool hold);
// While set, the host gives the drive no reader thread (as when it can create none): a command
// that needs a reader ends in DVD_STATE_FATAL_ERROR without its callback, and the drive reports
// DVD_STATE_FATAL_ERROR until a reader runs again.
void DVDHostRefuseReader(bool refuse);
// Waits until no command is queued or being read (not while held or with an injected state).
void DVDHostWaitIdle();
// Reads completed since DVDInit (transfers that moved data).
int DVDHostCompletedReads();
