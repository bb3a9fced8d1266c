// Save-memory files with their checksummed header, the save banner and the storage-device
// facade (see save_memory.h).
#include "engine/game/save/save_memory.h"

#include "engine/console/console_dialogs.h"
#include "engine/console/console_services.h"
#include "engine/files/stream/stream_file.h"
#include "engine/files/text/message_table.h"
#include "engine/game/front_end_text.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/random.h"
#include "engine/ground/memory/heap.h"
#include "platform/nand/nand.h"
#include "platform/os/os.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>

// The save-memory layer's fatal stops name their source as the console build did.
#define WIIMU_GTFO(...) (gtfoSourceFile = "wiimu", gtfoSourceLine = __LINE__, reallyGTFO(__VA_ARGS__))

// Stores each save as one file: a header of kFileHeaderSize bytes with its own checksum, followed
// by the data. The storage-device functions at the end are what the game calls; they check for
// room, let nand create, write or read the file and keep the banner file in place. Every header
// passes through the shared fileHeader, so its contents belong to the latest operation only. Loads
// from offset 0 finish at once, while others run in the background, and storageDeviceFileProcess
// reports both through ourReadInProgress and ourStoredResult.
SStorageDevice gStorageDeviceList[1];
int gStorageDeviceCount = 0;
unsigned char fileHeader[kFileHeaderSize];
// Background reads must go through this very object, because nandCallback takes the buffer,
// destination and lengths from it.
CNAND nand;

namespace {

constexpr uint8_t kFilePermissions = 0x34;
constexpr int kBannerPictureOffset = 160;
constexpr int kBannerPictureSize = 24576;
// Follows the picture directly: 160 + 24576 = 24736. The icon then ends at 29344.
constexpr int kBannerIconOffset = 24736;
constexpr int kBannerIconSize = 4608;
constexpr int kMaxAsyncSteps = 64; // banner picture blocks walked at most

// The asynchronous read's file, block and state: one operation at a time.
NANDFileInfo ourFile;
NANDCommandBlock ourBlock;
// Atomic because the callback writes both of these while the game polls them. The result has to be
// stored before this flag is cleared.
std::atomic<bool> ourReadInProgress{false};
std::atomic<int> ourStoredResult{0};

uint32_t get32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
void putSaveWord(unsigned char* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
int roundUpToBlock(int v, int to) {
    // For values of 0 or more: 513 rounded to 512 gives 1024, 512 stays 512 and 0 stays 0.
    return (v + to - 1) / to * to;
}
uint32_t blocksFor(int bytes) {
    return uint32_t((bytes + int(NAND_BLOCK_SIZE) - 1) / int(NAND_BLOCK_SIZE));
}

// A failed call's engine code, never 0: the results the mapping lets pass (no access, out of
// memory, bad parameter, fatal, ...) must not read as success.
int failureCode(int result) {
    int code = checkNandErrors(result);
    return code != 0 ? code : kStorageErrorUnknown;
}

// Opens the file for writing, writes `size` bytes in one call and closes: 0, or the first
// failure's code (a short write included).
int writeWhole(const char* name, const void* data, int size) {
    NANDFileInfo file;
    int result = NANDOpen(name, &file, NAND_ACCESS_RW);
    if (result != NAND_RESULT_OK) {
        return failureCode(result);
    }
    int written = NANDWrite(&file, data, uint32_t(size));
    // Closed before any result is looked at, so no failure leaves the file open. A write error
    // takes precedence over a close error.
    int closed = NANDClose(&file);
    if (written < 0) {
        return failureCode(written);
    }
    if (written != size) {
        return kStorageErrorUnknown;
    }
    return closed < 0 ? failureCode(closed) : 0;
}

void checkNameLength(const char* name) {
    int length = int(std::strlen(name));
    // The limit counts the terminating zero, so a name of exactly kMaxSaveFileNameLength
    // characters already stops the program.
    if (length >= kMaxSaveFileNameLength) {
        WIIMU_GTFO("Filename too long %d characters.\nMust be < %d characters.", length, kMaxSaveFileNameLength);
    }
}

// Every operation runs in the program's own directory.
void enterHomeDir() {
    char home[NAND_MAX_PATH];
    char current[NAND_MAX_PATH];
    // File names are passed without a path, so they resolve against the current directory; it is
    // changed only when it differs.
    NANDGetHomeDir(home);
    if (NANDGetCurrentDir(current) != NAND_RESULT_OK || std::strcmp(home, current) != 0) {
        NANDChangeDir(home);
    }
}

void storeHeaderCrc() {
    SConsoleSaveFileCrc crc;
    // The checksum covers the bytes in front of its own field, so this has to run after the last
    // change to any of them.
    crc.update(fileHeader, kFileHeaderCrc);
    putSaveWord(fileHeader + kFileHeaderCrc, crc.mCrc);
}

void copyField(char* dst, const char* src, int size) {
    // The rest of the field is zeroed, and at most size - 1 characters are copied, so the text is
    // always terminated. A null source gives an empty field.
    std::memset(dst, 0, size_t(size));
    if (src) {
        size_t n = strnlen(src, size_t(size) - 1);
        std::memcpy(dst, src, n);
    }
}

// The answer bits of a room check as the engine's codes: 0 when there is room.
int roomCode(uint32_t answer) {
    // Lack of space is reported ahead of lack of file entries when both apply.
    if (answer & (NAND_CHECK_HOME_NO_SPACE | NAND_CHECK_SYS_NO_SPACE)) {
        return kStorageErrorNoSpace;
    }
    if (answer & (NAND_CHECK_HOME_NO_INODES | NAND_CHECK_SYS_NO_INODES)) {
        return kStorageErrorTooManyFiles;
    }
    return answer ? kStorageErrorNoSpace : 0;
}

uint32_t bannerBlocks() {
    // The 29375 is the 29344 bytes up to the end of the icon plus 31, which together with the mask
    // rounds up to a multiple of 32.
    return blocksFor((kFileHeaderSize + 29375) & ~31);
}

// The UTF-8 text as UTF-16 (up to 32 characters, zero-terminated when shorter).
void toUtf16(const char* text, uint16_t* out) {
    std::memset(out, 0, sizeof(uint16_t) * (NAND_BANNER_TITLE_MAX + 1));
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    for (int n = 0; *p && n < NAND_BANNER_TITLE_MAX; ++n) {
        uint32_t c = *p++;
        // The lead byte tells how many bytes follow. C3 A9 has one: C3 leaves 3, and 3 << 6 | 0x29
        // gives 0xE9.
        int more = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
        c &= more == 3 ? 0x07 : more == 2 ? 0x0f : more == 1 ? 0x1f : 0x7f;
        // Stops at the first byte that is no continuation, so a sequence cut off by the end of the
        // text does not run past its zero.
        for (; more > 0 && (*p & 0xc0) == 0x80; --more) {
            c = c << 6 | (*p++ & 0x3f);
        }
        // One UTF-16 unit per character is all the field allows for, so anything above 0xFFFF
        // becomes a question mark.
        out[n] = c > 0xffff ? uint16_t('?') : uint16_t(c);
    }
}

// Explicit substitution of one "%d" or "%s" by `value`; every other character stands as it is,
// so a translated text can never act as a format.
void substitute(char* out, int outSize, const char* text, const char* marker, const char* value) {
    // Only the first marker is replaced. If there is none, the pointer is null, never matches, and
    // the text is copied unchanged.
    const char* at = std::strstr(text, marker);
    int n = 0;
    for (const char* p = text; *p && n < outSize - 1;) {
        if (p == at) {
            for (const char* v = value; *v && n < outSize - 1; ++v) {
                out[n++] = *v;
            }
            // Steps over the marker, which must therefore be two characters long.
            p += 2;
        } else {
            out[n++] = *p++;
        }
    }
    out[n] = 0;
}

} // namespace

// ---- Header ----------------------------------------------------------------------------------

void SConsoleSaveFileCrc::update(const void* data, int length) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (int i = 0; i < length; ++i) {
        // A CRC-32 taken from the highest bit down. The state stays in mCrc, so data may be passed
        // in several pieces with the same result.
        mCrc ^= uint32_t(p[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) {
            mCrc = (mCrc & 0x80000000u) ? (mCrc << 1) ^ 0x04C11DB7u : mCrc << 1;
        }
    }
}

bool verifyFileHeaderCRC() {
    // Vouches for the header alone; the data behind it is not covered by this checksum.
    SConsoleSaveFileCrc crc;
    crc.update(fileHeader, kFileHeaderCrc);
    return crc.mCrc == get32(fileHeader + kFileHeaderCrc);
}

int checkNandErrors(int result) {
    // Many real failures also give 0 here after a log line. Code that must tell failure from
    // success uses failureCode instead; callers that ignore the result want only the log.
    if (result >= 0) {
        return 0;
    }
    switch (result) {
    case NAND_RESULT_ACCESS:
        debugPrintf("No permission/access privileges\n");
        return 0;
    case NAND_RESULT_ALLOC_FAILED:
        debugPrintf("NAND library out of memory\n");
        return 0;
    case NAND_RESULT_BUSY:
        return kStorageErrorBusy;
    case NAND_RESULT_CORRUPT:
        reportError(translateFrontEndText(297), true);
    case NAND_RESULT_ECC_CRIT:
    case NAND_RESULT_AUTHENTICATION:
        return kStorageErrorDamagedData;
    case NAND_RESULT_EXISTS:
        debugPrintf("File or directory already exists\n");
        return 0;
    case NAND_RESULT_INVALID:
        debugPrintf("Invalid NAND function parameter\n");
        return 0;
    case NAND_RESULT_MAXBLOCKS:
        return kStorageErrorNoSpace;
    case NAND_RESULT_MAXFD:
        debugPrintf("Too many file handles open\n");
        return 0;
    case NAND_RESULT_MAXFILES:
        return kStorageErrorTooManyFiles;
    case NAND_RESULT_NOEXISTS:
        debugPrintf("File or directory doesn't exist\n");
        return 0;
    case NAND_RESULT_NOTEMPTY:
        debugPrintf("File is not empty\n");
        return 0;
    case NAND_RESULT_OPENFD:
        debugPrintf("File descriptor is open\n");
        return 0;
    case NAND_RESULT_UNKNOWN:
        debugPrintf("Unknown NAND error\n");
        return 0;
    case NAND_RESULT_FATAL_ERROR:
        debugPrintf("Something went haywire in NAND.\n");
        return 0;
    default:
        WIIMU_GTFO("Unknown NAND error code %d\n", result);
    }
}

// ---- CNAND -----------------------------------------------------------------------------------

int CNAND::createFile(const SConsoleFileInfo& info, const SConsoleFileIcon& icon) {
    enterHomeDir();
    checkNameLength(info.mName);
    uint32_t answer = 0;
    // Asks for the header and data together, rounded up to 32 bytes, although only the header is
    // written here. A save that cannot fit is thus refused before the file exists.
    int result = NANDCheck(blocksFor((kFileHeaderSize + info.mSize + 31) & ~31), 1, &answer);
    if (result != NAND_RESULT_OK) {
        return failureCode(result);
    }
    if (int code = roomCode(answer)) {
        return code;
    }
    result = NANDCreate(info.mName, kFilePermissions, 0);
    // An existing file is acceptable, since the write below replaces its header.
    if (result < 0 && result != NAND_RESULT_EXISTS) {
        return failureCode(result);
    }
    // Cleared first so that unused bytes are zero and not left over from another file; the
    // checksum covers them as well.
    std::memset(fileHeader, 0, sizeof(fileHeader));
    copyField(reinterpret_cast<char*>(fileHeader + kFileHeaderTitle), info.mTitle, 32);
    copyField(reinterpret_cast<char*>(fileHeader + kFileHeaderSecondLine), info.mSecondLine, 32);
    copyField(reinterpret_cast<char*>(fileHeader + kFileHeaderDescription), info.mDescription, 128);
    std::tm now{};
    getDateTime(&now);
    putSaveWord(fileHeader + kFileHeaderTime, uint32_t(std::mktime(&now)));
    putSaveWord(fileHeader + kFileHeaderDataLength, uint32_t(info.mSize));
    std::memcpy(fileHeader + kFileHeaderIcon, icon.mData, sizeof(icon.mData));
    storeHeaderCrc();
    // The file now holds a valid header and no data. writeFile reads this header back and adds the
    // data behind it.
    return writeWhole(info.mName, fileHeader, kFileHeaderSize);
}

int CNAND::writeFile(const char* name, const void* data, int length) {
    enterHomeDir();
    checkNameLength(name);
    bool keep = false;
    bool headerRead = false;
    NANDFileInfo file;
    if (NANDOpen(name, &file, NAND_ACCESS_READ) == NAND_RESULT_OK) {
        headerRead = NANDRead(&file, fileHeader, kFileHeaderSize) == kFileHeaderSize;
        NANDClose(&file);
        // A header that already states this length is reused as it is, title and time included.
        // That is the usual case straight after createFile.
        keep = headerRead && get32(fileHeader + kFileHeaderDataLength) == uint32_t(length);
    }
    if (!keep) {
        if (headerRead) {
            int deleted = NANDDelete(name);
            if (deleted < 0 && deleted != NAND_RESULT_NOEXISTS) {
                checkNandErrors(deleted);
            }
        }
        uint32_t answer = 0;
        // Without room the create is skipped, and the failure then shows up when writeWhole tries
        // to open the file.
        if (NANDCheck(blocksFor((length + kFileHeaderSize + 31) & ~31), 1, &answer) == NAND_RESULT_OK && answer == 0) {
            NANDCreate(name, kFilePermissions, 0);
        }
        putSaveWord(fileHeader + kFileHeaderDataLength, uint32_t(length));
        storeHeaderCrc(); // the length is covered: a header left unchecked would read as damaged
    }
    // The NAND library wants write buffers aligned to 32 bytes and lengths that are multiples of
    // 32. The padding is zeroed below.
    int size = roundUpToBlock(length + kFileHeaderSize, 32);
    unsigned char* buffer = static_cast<unsigned char*>(ourMemAlign(32, size));
    if (!buffer) {
        GTFO("Out of memory trying to allocate %d-byte buffer to save %s\n", size, name);
    }
    std::memset(buffer, 0, size_t(size));
    // Header and data go out in a single write, so the two always belong together in the buffer.
    std::memcpy(buffer, fileHeader, kFileHeaderSize);
    std::memcpy(buffer + kFileHeaderSize, data, size_t(length));

    int result = writeWhole(name, buffer, size);
    ourFree(buffer);
    return result;
}

int CNAND::readFile(const char* name, void* dst, int length) {
    enterHomeDir();
    checkNameLength(name);
    NANDFileInfo file;
    // Read-only: a read never rewrites the file.
    int result = NANDOpen(name, &file, NAND_ACCESS_READ);
    if (result != NAND_RESULT_OK) {
        return failureCode(result);
    }
    // Reads whole 512-byte units into a buffer of its own: a length of 1000 asks for 1024. The
    // file may end inside the last unit, so only fewer than length bytes count as damage.
    int size = roundUpToBlock(length, 512);
    void* buffer = ourMemAlign(32, size);
    if (!buffer) {
        GTFO("Out of memory allocating read buffer");
    }
    std::memset(fileHeader, 0, sizeof(fileHeader));
    int code = 0;
    int n = NANDRead(&file, fileHeader, kFileHeaderSize);
    if (n < 0) {
        code = failureCode(n);
    } else if (n != kFileHeaderSize) {
        code = kStorageErrorDamagedData; // shorter than a header: no save of ours
    } else if ((n = NANDSeek(&file, kFileHeaderSize, NAND_SEEK_SET)) < 0) {
        code = failureCode(n);
    } else if ((n = NANDRead(&file, buffer, uint32_t(size))) < 0) {
        code = failureCode(n);
    } else if (n < length) {
        code = kStorageErrorDamagedData;
    }
    if (code == 0) {
        // The destination is touched only after every step has succeeded. The flush writes the
        // data back from the CPU cache, so hardware that reads memory directly sees it too.
        std::memcpy(dst, buffer, size_t(length));
        DCFlushRange(dst, uint32_t(length));
    }
    // Both paths come through here, so the buffer and the file are released after a failure as
    // well.
    ourFree(buffer);
    int closed = NANDClose(&file);
    if (code != 0) {
        return code;
    }
    return closed < 0 ? failureCode(closed) : 0;
}

int CNAND::readFileAsync(const char* name, void* dst, int offset, int length) {
    enterHomeDir();
    checkNameLength(name);
    // The file, the block and the buffer are shared, so no second read may start until
    // storageDeviceFileProcess stops returning 0. The destination must stay valid until then.
    int result = NANDOpen(name, &ourFile, NAND_ACCESS_READ);
    if (result != NAND_RESULT_OK) {
        ourReadInProgress = false;
        return failureCode(result);
    }
    int n = NANDRead(&ourFile, fileHeader, kFileHeaderSize);
    if (n != kFileHeaderSize) {
        NANDClose(&ourFile);
        return n < 0 ? failureCode(n) : kStorageErrorDamagedData;
    }
    // The signs are tested first, so the unsigned sum cannot wrap: two values of at most
    // 2147483647 stay below 2^32.
    if (offset < 0 || length < 0 || get32(fileHeader + kFileHeaderDataLength) < uint32_t(offset) + uint32_t(length) ||
        !verifyFileHeaderCRC()) {
        NANDClose(&ourFile);
        return kStorageErrorDamagedData;
    }
    // Set before the read is started; the callback could otherwise finish first and have its
    // cleared flag overwritten.
    ourReadInProgress = true;
    int position = kFileHeaderSize + offset;
    // The read starts on a 512-byte boundary at or before the wanted data. For position 1000 and
    // length 100, the misalignment is 488, the seek goes to 512 and 588 bytes round up to 1024;
    // the callback later skips the first 488.
    mMisalignment = position % 512;
    mLength = length;
    int size = roundUpToBlock(mMisalignment + length, 512);
    mBuffer = ourMemAlign(32, size);
    if (!mBuffer) {
        GTFO("No memory to allocate read write buffer");
    }
    mDestination = dst;
    result = NANDSeek(&ourFile, position - mMisalignment, NAND_SEEK_SET);
    if (result >= 0) {
        result = NANDReadAsync(
            &ourFile, mBuffer, uint32_t(size), [](int32_t r, NANDCommandBlock* b) { nandCallback(r, b); }, &ourBlock);
    }
    // The callback will not run for a read that never started, so everything it would release is
    // released here. The destination is zeroed rather than left with old contents.
    if (result < 0) {
        std::memset(dst, 0, size_t(length));
        mDestination = nullptr;
        ourFree(mBuffer);
        mBuffer = nullptr;
        NANDClose(&ourFile);
        ourReadInProgress = false;
        return failureCode(result);
    }
    return 0;
}

// Runs on the library's worker, as at interrupt level: copies, frees and sets flags only. The
// read is marked over last, so a poller that sees it over sees everything else.
void nandCallback(long result, NANDCommandBlock*) {
    if (nand.mDestination) {
        // The result is the number of bytes read. It has to reach the end of the wanted data, not
        // fill the rounded request, because the file may end within the last unit.
        if (result >= nand.mMisalignment + nand.mLength) {
            std::memcpy(nand.mDestination, static_cast<char*>(nand.mBuffer) + nand.mMisalignment, size_t(nand.mLength));
            DCFlushRange(nand.mDestination, uint32_t(nand.mLength));
        }
        nand.mDestination = nullptr;
    }
    ourFree(nand.mBuffer);
    nand.mBuffer = nullptr;
    int stored = 0;
    if (result < 0) {
        stored = failureCode(int(result));
    } else if (result < nand.mMisalignment + nand.mLength) {
        stored = kStorageErrorDamagedData; // the file ended before the data did
    }
    ourStoredResult = stored;
    NANDClose(&ourFile);
    ourReadInProgress = false;
}

int CNAND::listFiles(const char* pattern, SConsoleFileInfo* out, int max) {
    enterHomeDir();
    char filter[128] = {};
    bool filtered = pattern != nullptr;
    if (pattern) {
        std::strncpy(filter, pattern, sizeof(filter) - 1);
        // Cuts the pattern at its last star, and the rest may match anywhere in a name: "sav*"
        // also finds "mysave".
        if (char* star = std::strrchr(filter, '*')) {
            *star = 0;
        }
    }
    uint32_t count = 0;
    // The first call, without a buffer, only asks for the number of entries.
    int result = NANDReadDir("./", nullptr, &count);
    if (result < 0) {
        return failureCode(result);
    }
    if (count == 0) {
        return 0;
    }
    // A NAND file name has at most 12 characters, plus the terminating zero. The names lie packed
    // one after another, which is why the loop advances by each name's length plus one.
    int bufferSize = roundUpToBlock(int(count) * 13, 32);
    char* names = static_cast<char*>(ourMalloc(bufferSize));
    if (!names) {
        GTFO("Out of memory");
    }
    std::memset(names, 0, size_t(bufferSize));
    result = NANDReadDir("./", names, &count);
    if (result < 0) {
        ourFree(names);
        return failureCode(result);
    }
    // Without an output array the matches are merely counted, up to 127.
    int limit = out ? max : 127;
    int found = 0;
    const char* name = names;
    for (uint32_t i = 0; i < count && found < limit; ++i, name += std::strlen(name) + 1) {
        if (filtered && !std::strstr(name, filter)) {
            continue;
        }
        if (out) {
            SConsoleFileInfo& info = out[found];
            std::memset(&info, 0, sizeof(info));
            std::strncpy(info.mName, name, sizeof(info.mName) - 1);
            NANDFileInfo file;
            if (NANDOpen(name, &file, NAND_ACCESS_READ) == NAND_RESULT_OK) {
                // Each file's header is loaded into fileHeader, so a header left there by an
                // earlier operation is lost after a listing.
                if (NANDRead(&file, fileHeader, kFileHeaderSize) == kFileHeaderSize) {
                    info.mSize = int(kFileHeaderSize + get32(fileHeader + kFileHeaderDataLength));
                    std::memcpy(info.mTitle, fileHeader + kFileHeaderTitle, 31);
                    std::memcpy(info.mDescription, fileHeader + kFileHeaderDescription, 127);
                    info.mTime = get32(fileHeader + kFileHeaderTime);
                    // A header with a bad checksum still yields an entry; only its description is
                    // replaced.
                    if (!verifyFileHeaderCRC()) {
                        std::strcpy(info.mDescription, "Corrupt File");
                    }
                }
                NANDClose(&file);
            }
        }
        ++found;
    }
    ourFree(names);
    return found;
}

bool CNAND::createBanner() {
    enterHomeDir();
    NANDFileInfo file;
    if (NANDOpen("banner.bin", &file, NAND_ACCESS_READ) == NAND_RESULT_OK) {
        uint32_t length = 0;
        NANDGetLength(&file, &length);
        unsigned char first[32];
        int n = NANDRead(&file, first, sizeof(first));
        // The banner is kept when its length is right and the test read raises no authentication
        // error; otherwise it is deleted and built anew.
        if (length == uint32_t(kBannerFileLength) && n != NAND_RESULT_AUTHENTICATION) {
            debugPrintf("CNAND::createBanner length:%u bannerLength:%u\n", length, unsigned(kBannerFileLength));
            NANDClose(&file);
            return true;
        }
        NANDClose(&file);
    }
    debugPrintf("CNAND::createBanner()\n");
    int deleted = NANDDelete("banner.bin");
    if (deleted < 0 && deleted != NAND_RESULT_NOEXISTS) {
        checkNandErrors(deleted);
    }

    NANDBanner* banner = static_cast<NANDBanner*>(ourMemAlign(32, kBannerRecordSize));
    if (!banner) {
        GTFO("Out of memory!");
    }
    std::memset(banner, 0, sizeof(NANDBanner));
    uint16_t title[NAND_BANNER_TITLE_MAX + 1];
    uint16_t comment[NAND_BANNER_TITLE_MAX + 1];
    toUtf16(getLocalizedProductTitleInUTF8Encoding(), title);
    toUtf16(getPublisherName(), comment);
    // Comes before the pictures and the two field changes below, because it initialises the record
    // they go into.
    NANDInitBanner(banner, 0, title, comment);
    char* bytes = reinterpret_cast<char*>(banner->bytes);
    // The second format is tried only when the first fails. If neither file can be used, the fill
    // gives 16-bit pixels of 0xFFFF, which is opaque white, and the banner is still made.
    if (getTgaTexData("banner.tga", bytes + kBannerPictureOffset, kBannerPictureSize) < 0 &&
        getARGBTexData("banner.raw", bytes + kBannerPictureOffset, kBannerPictureSize) < 0) {
        std::memset(bytes + kBannerPictureOffset, 0xff, kBannerPictureSize);
    }
    if (getTgaTexData("icon.tga", bytes + kBannerIconOffset, kBannerIconSize) < 0 &&
        getARGBTexData("icon.raw", bytes + kBannerIconOffset, kBannerIconSize) < 0) {
        std::memset(bytes + kBannerIconOffset, 0xff, kBannerIconSize);
    }
    banner->bytes[9] &= ~3;
    putSaveWord(banner->bytes + 4, get32(banner->bytes + 4) | 0x10);

    uint32_t answer = 0;
    // False means no banner was written; the caller makes its own room check to find out why.
    if (NANDCheck(bannerBlocks(), 1, &answer) != NAND_RESULT_OK || answer != 0) {
        ourFree(banner);
        return false;
    }
    bool whole = false;
    int created = NANDCreate("banner.bin", kFilePermissions, 0);
    if ((created >= 0 || created == NAND_RESULT_EXISTS) &&
        NANDOpen("banner.bin", &file, NAND_ACCESS_RW) == NAND_RESULT_OK) {
        int written = NANDWrite(&file, banner, kBannerFileLength);
        // The file changes only when the close succeeds: it counts too.
        whole = NANDClose(&file) == NAND_RESULT_OK && written == kBannerFileLength;
    }
    ourFree(banner);
    return whole;
}

// ---- Banner pictures -------------------------------------------------------------------------

int getTgaTexData(const char* path, char* dst, unsigned size) {
    CInStreamFile in;
    if (!in.open(path, eFileModeBinary)) {
        return -1;
    }
    if (!in.seek(0, 2)) {
        return -1;
    }
    long long length = in.tell();
    unsigned char head[38];
    if (!in.seek(0, 0) || in.read(head, sizeof(head)) != int(sizeof(head))) {
        return -1;
    }
    // The picture file is outside input: every block must lie inside it, and the walk ends.
    long long position = get32(head + 34);
    for (int step = 0; step < kMaxAsyncSteps; ++step) {
        unsigned char block[12];
        // The bounds are tested before the cast to int, so an offset beyond the file never reaches
        // seek.
        if (position + 12 > length || !in.seek(int(position), 0) || in.read(block, 12) != 12) {
            return -1;
        }
        long long blockSize = get32(block + 8);
        // A size below 12 could not be a whole block, and 0 would keep the walk in the same place.
        if (blockSize < 12 || position + blockSize > length) {
            return -1;
        }
        if (std::memcmp(block, "nw4r_txd", 8) == 0) {
            long long available = blockSize - 12;
            // Copies no more than the destination holds. A size of 24588 leaves 24588 - 12 = 24576
            // bytes, exactly a banner picture. The result is the number of bytes copied, and fewer
            // than size is no error.
            int want = int(available < (long long)size ? available : (long long)size);
            int n = in.read(dst, want);
            return n < 0 ? -1 : n;
        }
        position += blockSize;
    }
    return -1;
}

int getARGBTexData(const char* path, char* dst, unsigned size) {
    int width = 0;
    int height = 0;
    // The output size decides the dimensions, at 2 bytes per pixel: 192 * 64 * 2 = 24576 and 48 *
    // 48 * 2 = 4608. Other sizes are refused.
    if (size == unsigned(kBannerPictureSize)) {
        width = 192;
        height = 64;
    } else if (size == unsigned(kBannerIconSize)) {
        width = 48;
        height = 48;
    } else {
        return -1;
    }
    CInStreamFile in;
    if (!in.open(path, eFileModeBinary)) {
        return -1;
    }
    int bytes = width * height * 4;
    unsigned char* pixels = static_cast<unsigned char*>(ourMalloc(bytes));
    if (!pixels) {
        return -1;
    }
    if (in.read(pixels, bytes) != bytes) {
        ourFree(pixels);
        return -1;
    }
    unsigned char* out = reinterpret_cast<unsigned char*>(dst);
    // Writes the texture in tiles of 4 by 4 pixels, row by row within each tile. Both supported
    // sizes are multiples of 4, so no tile reaches past the picture.
    for (int ty = 0; ty < height; ty += 4) {
        for (int tx = 0; tx < width; tx += 4) {
            for (int y = ty; y < ty + 4; ++y) {
                for (int x = tx; x < tx + 4; ++x) {
                    const unsigned char* p = pixels + (y * width + x) * 4;
                    // Packs a pixel into 16 bits: the top bit is set for any non-zero alpha,
                    // followed by 5 bits per colour. 255, 0, 0, 255 becomes 0x8000 | 31 << 10 =
                    // 0xFC00.
                    unsigned v = (p[3] != 0 ? 0x8000u : 0u) | unsigned(p[0] / 8) << 10 | unsigned(p[1] / 8) << 5 |
                                 unsigned(p[2] / 8);
                    *out++ = uint8_t(v >> 8);
                    *out++ = uint8_t(v);
                }
            }
        }
    }
    ourFree(pixels);
    return 0;
}

// ---- Random names --------------------------------------------------------------------------

void generateRandomName(int, const char* pattern, char* out) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-";
    SConsoleFileInfo* existing = static_cast<SConsoleFileInfo*>(ourMalloc(int(sizeof(SConsoleFileInfo)) * 64));
    if (!existing) {
        GTFO("Out of memory");
    }
    // Clashes are looked for among the first 64 files only.
    int count = nand.listFiles(nullptr, existing, 64);
    for (int attempt = 0; attempt < 100; ++attempt) {
        int i = 0;
        for (; pattern[i]; ++i) {
            if (pattern[i] == '?') {
                gRandomNumber = (gRandomNumber * 1103515245u + 12345u) & 0x7fffffffu;
                // Scales the 31-bit number to 0 to 35, a letter or digit. The largest numbers
                // round up to 2147483648 as floats and give 36, so the dash at the end of kChars
                // keeps that index inside the text.
                int index = int(float(gRandomNumber) / 2147483648.0f * 36.0f);
                out[i] = kChars[index];
            } else {
                out[i] = pattern[i];
            }
        }
        out[i] = 0;
        const char* clash = nullptr;
        for (int f = 0; f < count; ++f) {
            // Case is ignored, so names that differ only in case count as the same. After 100
            // clashes the last name tried is left in out.
            if (strcasecmp(existing[f].mName, out) == 0) {
                clash = existing[f].mName;
                break;
            }
        }
        if (!clash) {
            break;
        }
        debugPrintf("Randomness: %s = %s\n", out, clash);
    }
    ourFree(existing);
}

// ---- Facade ----------------------------------------------------------------------------------

void pollStorageDevices(bool) {
    // The list is fixed: the console's own memory is the single device, always present.
    gStorageDeviceList[0] = SStorageDevice{0, -1, 2};
    gStorageDeviceCount = 1;
}

int getStorageDeviceFileSize(int, int dataLength, const SConsoleFileIcon&) {
    return roundUpToBlock(kFileHeaderSize + roundUpToBlock(dataLength, 32), int(NAND_BLOCK_SIZE));
}

int createStorageDeviceFileBegin(int, SConsoleFileInfo& info, const SConsoleFileIcon& icon, const void* data) {
    // An empty name is replaced by a random one written into info, which is how the caller learns
    // it.
    if (info.mName[0] == 0) {
        generateRandomName(0, "???????", info.mName);
    }
    enterHomeDir();
    checkNameLength(info.mName);
    // An old save is deleted first, so its space is free again when createFile checks for room.
    if (doesStorageDeviceFileExist(info.mName)) {
        int deleted = NANDDelete(info.mName);
        if (deleted < 0 && deleted != NAND_RESULT_NOEXISTS) {
            checkNandErrors(deleted);
        }
    } else {
        uint32_t answer = 0;
        // A first save needs room for the banner as well, hence the sum of both sizes and the
        // request for two files.
        uint32_t blocks = blocksFor(((kFileHeaderSize + 29375) & ~31) + ((info.mSize + kFileHeaderSize + 31) & ~31));
        if (NANDCheck(blocks, 2, &answer) != NAND_RESULT_OK) {
            return kStorageErrorBusy;
        }
        if (int code = roomCode(answer & 0x0f)) {
            return code;
        }
    }
    if (int result = nand.createFile(info, icon)) {
        return result;
    }
    if (int result = nand.writeFile(info.mName, data, info.mSize)) {
        return result;
    }
    // The save is already written at this point. A non-zero result from here on concerns the
    // banner alone, and the second check finds out whether lack of room was the cause.
    if (nand.createBanner()) {
        return 0;
    }
    uint32_t answer = 0;
    if (NANDCheck(bannerBlocks(), 2, &answer) != NAND_RESULT_OK) {
        return kStorageErrorNoBanner;
    }
    if (int code = roomCode(answer & 0x0f)) {
        return code;
    }
    return kStorageErrorNoBanner;
}

int loadStorageDeviceFileBegin(int, const char* name, void* dst, int offset, int length) {
    // A background read that fails to start is reported by this return value and not stored for
    // storageDeviceFileProcess, so check it before polling.
    if (offset != 0) {
        return nand.readFileAsync(name, dst, offset, length);
    }
    nand.createBanner();
    int result = nand.readFile(name, dst, length);
    // The header is checked here too: a damaged save is offered for deletion, never loaded.
    if (result == 0 && (!verifyFileHeaderCRC() || get32(fileHeader + kFileHeaderDataLength) < uint32_t(length))) {
        result = kStorageErrorDamagedData;
    }
    // Stored so that a caller can poll the same way after a direct read.
    ourStoredResult = result;
    return result;
}

int storageDeviceFileProcess(int* result) {
    // Callers wait in a loop around this function, so the reset button is looked at on each pass.
    checkTheDamnResetButton();
    if (ourReadInProgress) {
        if (result) {
            *result = 0;
        }
        return 0;
    }
    int stored = ourStoredResult;
    if (result) {
        *result = stored;
    }
    // Returns 0 while busy, 1 when finished well and the error code otherwise, whereas the output
    // parameter holds 0 for both busy and success.
    return stored != 0 ? stored : 1;
}

bool doesStorageDeviceFileExist(const char* name) {
    enterHomeDir();
    checkNameLength(name);
    NANDFileInfo file;
    int result = NANDOpen(name, &file, NAND_ACCESS_READ);
    if (result == NAND_RESULT_OK) {
        NANDClose(&file);
        return true;
    }
    if (result == NAND_RESULT_NOEXISTS) {
        checkNandErrors(result);
        return false;
    }
    // Any other failure may hide a save: it counts as there, never as missing.
    checkNandErrors(result);
    return true;
}

int deleteStorageDeviceFileBegin(int, const char* name) {
    enterHomeDir();
    checkNameLength(name);
    int result = NANDDelete(name);
    // 1 means deleted and 0 means there was nothing to delete; a failure gives its own code.
    if (result >= 0) {
        return 1;
    }
    if (result == NAND_RESULT_NOEXISTS) {
        return 0;
    }
    return failureCode(result);
}

const char* getStorageDeviceErrorMessageString(int code, int size) {
    // The text stays valid until the next call, which may overwrite it. Callers that need it
    // longer must copy it.
    static char buffer[384];
    switch (code) {
    case kStorageErrorDamagedData:
    case kStorageErrorBusy:
        copyField(buffer, messageLookup("This file cannot be used because the data is corrupted."), sizeof(buffer));
        return buffer;
    case kStorageErrorNoSpace:
    case -12: {
        // Sizes are shown in units of 128 KB, rounded up: 150000 bytes make 2 blocks and 65536
        // make 1. Only counts above 1 use the plural text.
        int blocks = (size + 131071) / 131072;
        char blockText[64];
        if (blocks > 1) {
            char number[16];
            std::snprintf(number, sizeof(number), "%d", blocks);
            substitute(blockText, sizeof(blockText), messageLookup("%d blocks"), "%d", number);
        } else {
            copyField(blockText, messageLookup("1 block"), sizeof(blockText));
        }
        // This string dies when the function returns, so the message has to be built in the static
        // buffer.
        String text = translateFrontEndText(286);
        substitute(buffer, sizeof(buffer), text, "%s", blockText);
        return buffer;
    }
    case kStorageErrorTooManyFiles:
    case -13: {
        String text = translateFrontEndText(287);
        copyField(buffer, text, sizeof(buffer));
        return buffer;
    }
    case kStorageErrorDamagedMemory:
        copyField(buffer,
                  messageLookup("The Wii System Memory has been damaged. Please refer to the Wii Operations Manual "
                                "for details."),
                  sizeof(buffer));
        return buffer;
    default:
        return messageLookup("Unknown error");
    }
}
