// The console's save memory (NAND), played by a host directory.
//
// The program's home directory "/title/00010000/5643424e/data" is the directory named by the
// setting "nand" (default "build/nand"); the current directory starts at "/" and only the home
// directory can be entered. File names are 1 to 12 characters, with no '/', no '\\', no NUL,
// not "." or "..", and not starting with '.' (the host keeps its temporary copies under such
// names). A bad name is NAND_RESULT_INVALID.
//
// Writes are atomic: opening a file for writing works on a temporary copy ".~<name>" beside
// it; NANDClose flushes that copy to the disk and renames it over the file. A program that
// dies between writing and closing leaves the file as it was.
//
// NANDReadAsync queues the read for one worker thread, which reads the host file and then
// calls the callback on that thread, the way the console calls it at interrupt level: a
// callback may only set flags and copy.
//
// Room: the memory holds the setting "nand-blocks" blocks of 16,384 bytes and "nand-files"
// files; NANDCheck answers whether a request would fit (answer bits below).
//
// Tests inject library results (NANDHostInjectResult): the next call of a kind returns the
// given result without acting, one queued result per call.
#pragma once

#include <cstdint>

enum {
    NAND_RESULT_OK = 0,
    NAND_RESULT_ACCESS = -1,
    NAND_RESULT_ALLOC_FAILED = -2,
    NAND_RESULT_BUSY = -3,
    NAND_RESULT_CORRUPT = -4,
    NAND_RESULT_ECC_CRIT = -5,
    NAND_RESULT_EXISTS = -6,
    NAND_RESULT_INVALID = -8,
    NAND_RESULT_MAXBLOCKS = -9,
    NAND_RESULT_MAXFD = -10,
    NAND_RESULT_MAXFILES = -11,
    NAND_RESULT_NOEXISTS = -12,
    NAND_RESULT_NOTEMPTY = -13,
    NAND_RESULT_OPENFD = -14,
    NAND_RESULT_AUTHENTICATION = -15,
    NAND_RESULT_UNKNOWN = -64,
    NAND_RESULT_FATAL_ERROR = -128,
};

enum { NAND_ACCESS_READ = 1, NAND_ACCESS_WRITE = 2, NAND_ACCESS_RW = 3 };
enum { NAND_SEEK_SET = 0, NAND_SEEK_CUR = 1, NAND_SEEK_END = 2 };
enum { NAND_PERM_OTHER_READ = 0x01, NAND_PERM_GROUP_READ = 0x04, NAND_PERM_OWNER_READ = 0x10 };

// NANDCheck answer bits.
enum {
    NAND_CHECK_HOME_NO_SPACE = 0x01,
    NAND_CHECK_HOME_NO_INODES = 0x02,
    NAND_CHECK_SYS_NO_SPACE = 0x04,
    NAND_CHECK_SYS_NO_INODES = 0x08,
};

constexpr int NAND_MAX_PATH = 64;
constexpr int NAND_MAX_NAME = 12;
constexpr uint32_t NAND_BLOCK_SIZE = 16384;

struct NANDCommandBlock {
    void* userData = nullptr;
};
struct NANDFileInfo;
typedef void (*NANDAsyncCallback)(int32_t result, NANDCommandBlock* block);

// An open file. The host descriptor is on the temporary copy while writable.
struct NANDFileInfo {
    int fd = -1;
    int access = 0;
    char name[NAND_MAX_NAME + 1] = {};
};

// The save banner record NANDInitBanner fills (61,600 bytes; our layout, big-endian words):
//   0  u32 signature 'WIBN'          4  u32 flags
//   8  u16 icon animation speeds (2 bits per icon, icon 0 in the lowest bits)
//  10  22 bytes zero
//  32  title, 32 UTF-16 characters  96  second line, 32 UTF-16 characters
// 160  banner picture 192 x 64 RGB5A3 (24,576 bytes)
// 24736 up to 8 icons 48 x 48 RGB5A3 (4,608 bytes each)
constexpr uint32_t NAND_BANNER_SIGNATURE = 0x5749424e;
constexpr int NAND_BANNER_TITLE_MAX = 32;
constexpr int NAND_BANNER_HEADER_SIZE = 160;
constexpr int NAND_BANNER_PICTURE_SIZE = 192 * 64 * 2;
constexpr int NAND_BANNER_ICON_SIZE = 48 * 48 * 2;
constexpr int NAND_BANNER_ICON_MAX = 8;
constexpr int NAND_BANNER_RECORD_SIZE =
    NAND_BANNER_HEADER_SIZE + NAND_BANNER_PICTURE_SIZE + NAND_BANNER_ICON_MAX * NAND_BANNER_ICON_SIZE;
// Bytes of a banner file with `icons` icons.
constexpr int NANDBannerSize(int icons) {
    return NAND_BANNER_HEADER_SIZE + NAND_BANNER_PICTURE_SIZE + icons * NAND_BANNER_ICON_SIZE;
}

struct NANDBanner {
    unsigned char bytes[NAND_BANNER_RECORD_SIZE];
};

int32_t NANDInit();
int32_t NANDGetHomeDir(char path[NAND_MAX_PATH]);
int32_t NANDGetCurrentDir(char path[NAND_MAX_PATH]);
int32_t NANDChangeDir(const char* path);
// Names of the files of `path` ("." or "./" for the current directory), each NUL-terminated,
// one after another. With a null `names` only the count is stored; otherwise at most *count.
int32_t NANDReadDir(const char* path, char* names, uint32_t* count);
int32_t NANDCreate(const char* name, uint8_t permissions, uint8_t attributes);
int32_t NANDDelete(const char* name);
int32_t NANDOpen(const char* name, NANDFileInfo* info, uint8_t access);
int32_t NANDClose(NANDFileInfo* info);
// Bytes read or written, or a negative result.
int32_t NANDRead(NANDFileInfo* info, void* buf, uint32_t length);
int32_t NANDWrite(NANDFileInfo* info, const void* buf, uint32_t length);
int32_t NANDReadAsync(NANDFileInfo* info, void* buf, uint32_t length, NANDAsyncCallback callback,
                      NANDCommandBlock* block);
// The new position, or a negative result.
int32_t NANDSeek(NANDFileInfo* info, int32_t offset, int32_t whence);
int32_t NANDGetLength(NANDFileInfo* info, uint32_t* length);
// Would `blocks` more blocks and `files` more files fit? *answer 0 when they would.
int32_t NANDCheck(uint32_t blocks, uint32_t files, uint32_t* answer);
// Fills the banner header: signature, flags, title and second line (UTF-16, up to 32
// characters each, zero-terminated when shorter); the pictures are left zero.
void NANDInitBanner(NANDBanner* banner, uint32_t flags, const uint16_t* title, const uint16_t* comment);

// ---- Test support ---------------------------------------------------------------------------
enum ENANDCall {
    eNANDCallChangeDir,
    eNANDCallCurrentDir,
    eNANDCallReadDir,
    eNANDCallCreate,
    eNANDCallDelete,
    eNANDCallOpen,
    eNANDCallClose,
    eNANDCallRead,
    eNANDCallWrite,
    eNANDCallReadAsync, // the start; the completion is eNANDCallAsyncResult
    eNANDCallAsyncResult,
    eNANDCallSeek,
    eNANDCallGetLength,
    eNANDCallCheck,
    eNANDCallCount
};
// The next call of `call` returns `result` without acting (a check's answer is then 0;
// eNANDCallAsyncResult: the completion receives `result` instead of the byte count).
void NANDHostInjectResult(ENANDCall call, int32_t result);
// The next successful NANDCheck answers `answer`.
void NANDHostInjectCheckAnswer(uint32_t answer);
// Forgets injected results.
void NANDHostClearInjections();
// Waits until no asynchronous read is queued or running.
void NANDHostWaitIdle();
// The host path of a file of the home directory (for tests).
const char* NANDHostPath(const char* name);
