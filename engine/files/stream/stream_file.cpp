// File streams (see stream_file.h): the disc handle and write-buffer pools, the raw disc
// range reader, the file reader with text mode and decompression, output files and the
// debug log stream.
#include "engine/files/stream/stream_file.h"

#include "engine/files/archive/file_info.h"
#include "engine/files/codec/codec_file_pipe.h"
#include "engine/files/stream/async_disc.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/memory/heap.h"
#include "platform/dvd/dvd.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

// Moves bytes between the stream calls and the disc, host files and the debug log. CInStreamFile
// picks an embedded memory source or a CInStreamRawFile, adds a decompression pipe when the file
// needs one, and folds line ends in text mode. The raw reader serves bytes from one aligned window
// that fillBuf loads through a pooled disc handle, and COutStreamFile gathers bytes in a pooled
// buffer until flush. Both pools are arrays shared by the whole file: open claims a slot and close
// gives it back, so a stream left open keeps its slot.
bool gShouldNotHitTheDisk = false;
COutStreamDebug gOutStreamDebug;

static ProfileTag profileTag_CInStreamRawFile_Read("CInStreamRawFile_Read");
static ProfileTag profileTag_CInStreamRawFile_fillBuf("CInStreamRawFile_fillBuf");

namespace {

// ---- Pools -------------------------------------------------------------------------------

DVDFileInfo fileStructList[kRawFileHandles];
// The three handle arrays share one index: entry i describes fileStructList[i].
bool fileStructInUse[kRawFileHandles];
int fileStructEntry[kRawFileHandles]; // disc entry number of the opened file

unsigned char outStreamFileBufferList[kOutFileBuffers][kOutFileBufferSize];
bool outStreamFileBufferUsed[kOutFileBuffers];

// The 31 spare bytes leave room to move the start up to a 32-byte boundary and still have the full
// buffer size behind it.
constexpr int kRawBufferBlock = kRawFileBufferSize + 31;
// A refill that keeps failing is a disc we can't read: the stream reports an error rather
// than hanging the game.
constexpr int kFillBufAttempts = 5;

// Matches by address, so a pointer that isn't from the pool, null included, gives -1.
int handleIndex(const DVDFileInfo* handle) {
    for (int i = 0; i < kRawFileHandles; ++i) {
        if (&fileStructList[i] == handle) {
            return i;
        }
    }
    return -1;
}

void releaseHandle(DVDFileInfo* handle) {
    int i = handleIndex(handle);
    // The index is tested first because -1 must not reach the array.
    if (i < 0 || !fileStructInUse[i]) {
        GTFO("Tried to close a file we didn't open!");
    }
    DVDClose(handle);
    fileStructInUse[i] = false;
    fileStructEntry[i] = -1;
}

} // namespace

// ---- CInStreamRawFile -----------------------------------------------------------------------

CInStreamRawFile::CInStreamRawFile() = default;
CInStreamRawFile::~CInStreamRawFile() {
    close();
}

bool CInStreamRawFile::open(const char* name) {
    return open(nullptr, name);
}

bool CInStreamRawFile::open(const char* dir, const char* name) {
    // Closing before the lookup means that a name that isn't found leaves the stream closed and
    // not still on its previous file.
    close();
    SFileInfo info;
    info.setName(dir, name);
    if (!getFileInfo(&info)) {
        return false;
    }
    return open(info);
}

bool CInStreamRawFile::open(const SFileInfo& info) {
    close();
    if (gShouldNotHitTheDisk) {
        GTFO("Opening file %s synchronously!", info.name);
    }
    // Positions in this class count from the start of the file, and mBaseOffset is where that lies
    // inside the physical one. Negative sizes and offsets count as 0, and an empty file opens
    // normally and is at its end at once.
    mSize = info.size > 0 ? info.size : 0;
    mBaseOffset = info.offset > 0 ? info.offset : 0;
    mPosition = 0;
    int slot = -1;
    for (int i = 0; i < kRawFileHandles; ++i) {
        if (!fileStructInUse[i]) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        GTFO("Too many files open, can't open %s\n", info.name);
    }
    // Claimed before the disc open, because releaseHandle on the failure path accepts just slots
    // marked as in use.
    fileStructInUse[slot] = true;
    mHandle = &fileStructList[slot];
    int entry = DVDConvertPathToEntrynum(info.physicalName);
    if (!DVDFastOpen(entry, mHandle)) {
        releaseHandle(mHandle);
        // Cleared so that a later close doesn't release the same slot again.
        mHandle = nullptr;
        return false;
    }
    // reopenHandle needs the entry number to open the same file again before each read attempt.
    fileStructEntry[slot] = entry;
    if (!ok()) {
        close();
        return false;
    }
    std::snprintf(mName, sizeof(mName), "%s", info.physicalName);
    ourFree(mBufferBlock);
    mBufferBlock = ourMalloc(kRawBufferBlock);
    if (!mBufferBlock) {
        GTFO("Out of memory for file buffer");
    }
    // Rounds up to a multiple of 32: 0x1005 becomes 0x1020. mBufferBlock keeps the unrounded
    // address, which is the one to free.
    mBuffer = reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(mBufferBlock) + 31) & ~uintptr_t(31));
    // An empty window contains no position, so the first access fills the buffer.
    mBufferStart = 0;
    mBufferLength = 0;
    return true;
}

int CInStreamRawFile::close() {
    if (mHandle) {
        releaseHandle(mHandle);
        mHandle = nullptr;
    }
    mSize = 0;
    mBaseOffset = 0;
    mPosition = 0;
    mName[0] = 0;
    ourFree(mBufferBlock);
    mBufferBlock = nullptr;
    mBuffer = nullptr;
    mBufferStart = 0;
    mBufferLength = 0;
    return 1;
}

// No disc handle state survives between refills: the handle is opened afresh each time.
bool CInStreamRawFile::reopenHandle() {
    // The slot stays marked as in use throughout, so no other stream can take it between the close
    // and the open. The handle must be a pool handle that is open.
    int entry = fileStructEntry[handleIndex(mHandle)];
    DVDClose(mHandle);
    return DVDFastOpen(entry, mHandle);
}

// Loads the window that contains pos, starting at a 32-byte boundary on the disc. With pos 100 and
// mBaseOffset 40, disc offset 140 rounds down to 128, mBufferStart becomes 88 and the byte is at
// mBuffer[12]. For pos 0 the start is -8, so a negative mBufferStart is normal.
bool CInStreamRawFile::fillBuf(int pos) {
    profileBegin(profileTag_CInStreamRawFile_fillBuf);
    int aligned = int((int64_t(pos) + mBaseOffset) & ~int64_t(31));
    mBufferStart = aligned - mBaseOffset;
    int length = mSize - mBufferStart;
    if (length > kRawFileBufferSize) {
        length = kRawFileBufferSize;
    }
    // The length is rounded up as well, so the window can hold bytes past mSize; getCharAt and
    // read test against mSize and don't hand them out. kRawFileBufferSize must be a multiple of
    // 32, or this would exceed the buffer.
    length = (length + 31) & ~31;
    int got = -1;
    // A failed reopen uses up an attempt too. A read that returns 0 ends the loop but is still
    // reported as failure below.
    for (int attempt = 0; attempt < kFillBufAttempts && got < 0; ++attempt) {
        if (!reopenHandle()) {
            continue;
        }
        got = errorCheckDVDRead(mHandle, mBuffer, length, aligned);
    }
    // After a failure the window is left empty, so the next access tries the disc again instead of
    // returning old bytes.
    mBufferLength = got > 0 ? got : 0;
    profileEnd(profileTag_CInStreamRawFile_fillBuf);
    return mBufferLength > 0;
}

// Leaves mPosition alone but may move the window, so jumping between distant positions costs a
// disc read each time.
int CInStreamRawFile::getCharAt(int pos) {
    if (!mHandle) {
        return -2;
    }
    if (pos < 0 || pos >= mSize) {
        return -1;
    }
    if (pos < mBufferStart || pos >= mBufferStart + mBufferLength) {
        if (!fillBuf(pos)) {
            return -2;
        }
    }
    return mBuffer[pos - mBufferStart];
}

int CInStreamRawFile::getChar() {
    int c = getCharAt(mPosition);
    // The position moves just for a real byte, so the end or an error is reported again on the
    // next call.
    if (c >= 0) {
        ++mPosition;
    }
    return c;
}

int CInStreamRawFile::peek() {
    return getCharAt(mPosition);
}

int CInStreamRawFile::ungetChar(int c) {
    // c is checked for range but not compared with the data: the call steps back, and the next
    // read returns the file's own byte.
    if (!mHandle || c < 0 || c > 255 || mPosition <= 0) {
        return 0;
    }
    --mPosition;
    return 1;
}

int CInStreamRawFile::read(void* dst, int n) {
    if (!mHandle) {
        return -2;
    }
    if (mPosition >= mSize) {
        return -1;
    }
    // Cut by subtraction, so a large n can't overflow. An n of zero or less copies nothing and
    // returns 0, unless the stream is already at its end.
    if (n > mSize - mPosition) {
        n = mSize - mPosition;
    }
    profileBegin(profileTag_CInStreamRawFile_Read);
    auto* out = static_cast<unsigned char*>(dst);
    int copied = 0;
    while (copied < n) {
        if (mPosition < mBufferStart || mPosition >= mBufferStart + mBufferLength) {
            if (!fillBuf(mPosition)) {
                profileEnd(profileTag_CInStreamRawFile_Read);
                // Bytes copied before the failure are in dst and mPosition has moved past them,
                // but the count is not reported.
                return -2;
            }
        }
        // The rest of the window from here on. With 30 bytes left, a read of 100 copies 30,
        // refills and carries on.
        int run = mBufferStart + mBufferLength - mPosition;
        if (run > n - copied) {
            run = n - copied;
        }
        // A null dst skips the bytes: the position and the result are the same as for a copy.
        if (out) {
            std::memcpy(out + copied, mBuffer + (mPosition - mBufferStart), size_t(run));
        }
        copied += run;
        mPosition += run;
    }
    profileEnd(profileTag_CInStreamRawFile_Read);
    return copied;
}

int CInStreamRawFile::seek(int offset, int whence) {
    if (!mHandle) {
        return 0;
    }
    long long target = seekTarget(offset, whence, mPosition, mSize);
    // The end itself is a valid target, and the next read there returns -1. The window isn't
    // touched, so a seek inside it costs no disc access.
    if (whence < 0 || whence > 2 || target < 0 || target > mSize) {
        return 0;
    }
    mPosition = int(target);
    return 1;
}

int CInStreamRawFile::tell() {
    return mHandle ? mPosition : -1;
}
int CInStreamRawFile::length() {
    return mHandle ? mSize : -1;
}
bool CInStreamRawFile::ok() {
    return mHandle != nullptr;
}
int CInStreamRawFile::eof() {
    return mHandle ? mPosition >= mSize : -1;
}

// ---- CInStreamFile --------------------------------------------------------------------------

CInStreamFile::CInStreamFile() = default;

// A file that can't be opened goes to GTFO here; where a missing file is expected, use the default
// constructor and test what open returns.
CInStreamFile::CInStreamFile(const char* name, EFileMode mode) {
    if (!open(name, mode)) {
        GTFO("Can't open '%s' for reading", name);
    }
}

CInStreamFile::~CInStreamFile() {
    close();
}

bool CInStreamFile::open(const char* name, EFileMode mode) {
    return open(nullptr, name, mode);
}

bool CInStreamFile::open(const char* dir, const char* name, EFileMode mode) {
    close();
    SFileInfo info;
    info.setName(dir, name);
    if (!getFileInfo(&info)) {
        return false;
    }
    return open(info, mode);
}

bool CInStreamFile::open(const SFileInfo& info, EFileMode mode) {
    close();
    mMode = mode;
    if (info.sourceKind == eFileSourceEmbedded) {
        auto* memory = new (std::nothrow) CInStreamMemory;
        if (!memory) {
            GTFO("Out of memory");
        }
        // Stored before the lookup so that close deletes it on failure. The raw stream below is
        // stored after its open and therefore deletes itself on that path.
        mSource = memory;
        if (!getEmbeddedFile(info.name, memory)) {
            close();
            return false;
        }
    } else {
        auto* raw = new (std::nothrow) CInStreamRawFile;
        if (!raw) {
            GTFO("Out of memory");
        }
        if (!raw->open(info)) {
            delete raw;
            close();
            return false;
        }
        mSource = raw;
    }
    if (info.compression != eCompressionNone) {
        // The pipe reads from mSource, so the source has to be open first and must outlive it.
        mPipe = openFileDecompression(info, mSource, &mCodec);
        if (!mPipe) {
            close();
            return false;
        }
    }
    return true;
}

int CInStreamFile::close() {
    // Closed before mSource, which the pipe still refers to. Testing both pointers also covers an
    // open that set mCodec but got no pipe.
    if (mPipe || mCodec) {
        closeFileDecompression(mPipe, mCodec);
        mPipe = nullptr;
        mCodec = nullptr;
    }
    int result = 1;
    if (mSource) {
        result = mSource->close();
        delete mSource;
        mSource = nullptr;
    }
    return result;
}

int CInStreamFile::getChar() {
    CInStream* in = reader();
    if (!in) {
        return -2;
    }
    int c = in->getChar();
    // CR LF and a lone CR both become one line feed: "a\r\nb\rc" reads as three letters with a
    // line feed between each pair. A CR LF moves the position by two for one returned byte.
    if (c == '\r' && mMode == eFileModeText) {
        if (in->peek() == '\n') {
            in->getChar();
        }
        return '\n';
    }
    return c;
}

int CInStreamFile::peek() {
    CInStream* in = reader();
    if (!in) {
        return -2;
    }
    int c = in->peek();
    // Shows a CR as the line feed getChar would return, but consumes neither byte.
    return c == '\r' && mMode == eFileModeText ? '\n' : c;
}

int CInStreamFile::getCharAt(int pos) {
    CInStream* in = reader();
    return in ? in->getCharAt(pos) : -2;
}

int CInStreamFile::ungetChar(int c) {
    CInStream* in = reader();
    if (!in) {
        return 0;
    }
    int result = in->ungetChar(c);
    // A line feed read from CR LF was two bytes: step back over both.
    if (result == 1 && c == '\n' && mMode == eFileModeText && !mPipe) {
        // With "a\r\nb" the position after the line feed is 3; the first step gives 2, and as
        // bytes 1 and 2 are CR and LF a second step gives 1. A line feed that came from a lone CR
        // needs one step.
        int pos = in->tell();
        if (pos > 0 && in->getCharAt(pos - 1) == '\r' && in->getCharAt(pos) == '\n') {
            in->ungetChar('\r');
        }
    }
    return result;
}

int CInStreamFile::read(void* dst, int n) {
    CInStream* in = reader();
    // Blocks are copied as they are: text mode doesn't fold CR LF here, so the result can differ
    // from reading with getChar.
    return in ? in->read(dst, n) : -2;
}

int CInStreamFile::seek(int offset, int whence) {
    CInStream* in = reader();
    return in ? in->seek(offset, whence) : -2;
}

int CInStreamFile::tell() {
    CInStream* in = reader();
    return in ? in->tell() : -2;
}

int CInStreamFile::length() {
    CInStream* in = reader();
    return in ? in->length() : -1;
}

bool CInStreamFile::ok() {
    return mSource && mSource->ok() && (!mPipe || mPipe->ok());
}

int CInStreamFile::eof() {
    CInStream* in = reader();
    return in ? in->eof() : -1;
}

// ---- COutStreamFile -------------------------------------------------------------------------

COutStreamFile::COutStreamFile() = default;

COutStreamFile::COutStreamFile(const char* name, const char* mode) {
    if (!open(name, mode)) {
        GTFO("Can't open '%s' for writing", name);
    }
}

COutStreamFile::~COutStreamFile() {
    close();
}

bool COutStreamFile::open(const char* dir, const char* name, const char* mode) {
    // An empty directory must leave here, since dir[n - 1] below needs at least one character.
    if (!dir || !*dir) {
        return open(name, mode);
    }
    // Directory and name joined with a backslash unless the directory already ends in one.
    char path[512];
    size_t n = std::strlen(dir);
    bool separated = dir[n - 1] == '/' || dir[n - 1] == '\\';
    std::snprintf(path, sizeof(path), "%s%s%s", dir, separated ? "" : "\\", name ? name : "");
    return open(path, mode);
}

bool COutStreamFile::open(const char* name, const char* mode) {
    close();
    if (!name || !mode) {
        return false;
    }
    if (std::strchr(mode, '+')) {
        GTFO("COutStreamFile::open: Sorry, '+' mode specifier not supported");
    }
    mTextMode = std::strchr(mode, 't') != nullptr;
    bool append = std::strchr(mode, 'a') != nullptr;
    // The engine names files with backslashes; the host wants slashes.
    std::snprintf(mName, sizeof(mName), "%s", name);
    for (char* p = mName; *p; ++p) {
        if (*p == '\\') {
            *p = '/';
        }
    }
    // Binary in both modes, because putChar adds the CR itself and the host must not translate
    // line ends a second time. A mode without an a empties an existing file.
    mFile = std::fopen(mName, append ? "ab" : "wb");
    if (!mFile) {
        debugPrintf("COutStreamFile::open() failed\n");
        close();
        return false;
    }
    for (int i = 0; i < kOutFileBuffers; ++i) {
        if (!outStreamFileBufferUsed[i]) {
            outStreamFileBufferUsed[i] = true;
            mBufferSlot = i;
            break;
        }
    }
    // All slots are taken. The file is already open by now, so close has to shut it again.
    if (mBufferSlot < 0) {
        close();
        debugPrintf("FAILED TO OPEN '%s'.  Too many other files open for writing\n", name);
        return false;
    }
    // Positions count from 0 in append mode too, where the C library puts each write at the end of
    // the file whatever fseek asked for.
    mPosition = 0;
    mBufferFileOffset = 0;
    mBufferLength = 0;
    return true;
}

// The buffer holds the bytes that belong at mBufferFileOffset onwards. Afterwards it is empty and
// starts at mPosition, also on failure, when the bytes it held are dropped. The C library may hold
// the data until the file is closed.
int COutStreamFile::flush() {
    if (!mFile) {
        return -2;
    }
    if (mBufferLength > 0) {
        FILE* f = static_cast<FILE*>(mFile);
        if (std::fseek(f, mBufferFileOffset, SEEK_SET) != 0 ||
            std::fwrite(outStreamFileBufferList[mBufferSlot], 1, size_t(mBufferLength), f) != size_t(mBufferLength)) {
            mBufferLength = 0;
            mBufferFileOffset = mPosition;
            return -2;
        }
    }
    mBufferLength = 0;
    mBufferFileOffset = mPosition;
    return 1;
}

int COutStreamFile::putChar(unsigned char c) {
    if (!mFile || mBufferSlot < 0) {
        return -2;
    }
    if (mTextMode && c == '\n') {
        // Switched off so that the CR goes out as a plain byte, and restored before the result is
        // tested so that a failure doesn't change the mode.
        mTextMode = false;
        int r = putChar('\r');
        mTextMode = true;
        if (r != 0) {
            return r;
        }
    }
    // Flushes when the buffered run doesn't end at mPosition or when no room is left for one more
    // byte.
    if (mBufferFileOffset + mBufferLength != mPosition || mBufferLength >= kOutFileBufferSize) {
        if (flush() < 0) {
            return -2;
        }
    }
    outStreamFileBufferList[mBufferSlot][mBufferLength++] = c;
    ++mPosition;
    return 0;
}

int COutStreamFile::write(const void* src, int n) {
    if (!mFile || mBufferSlot < 0) {
        return -2;
    }
    if (n <= 0) {
        return 0;
    }
    const auto* bytes = static_cast<const unsigned char*>(src);
    if (mTextMode) {
        for (int i = 0; i < n; ++i) {
            int r = putChar(bytes[i]);
            if (r != 0) {
                return r;
            }
        }
        // Counts source bytes, not file bytes: "a\n" returns 2 while mPosition moves by 3.
        return n;
    }
    // A block isn't split: if it doesn't fit whole behind the buffered bytes, those go out first.
    if (mBufferFileOffset + mBufferLength != mPosition || mBufferLength + n > kOutFileBufferSize) {
        if (flush() < 0) {
            return -2;
        }
    }
    // The buffer is empty here, because an n this large forced the flush above, so the direct
    // write can't overtake older bytes.
    if (n > kOutFileBufferSize) {
        // Larger than the buffer: straight to the file.
        FILE* f = static_cast<FILE*>(mFile);
        if (std::fseek(f, mPosition, SEEK_SET) != 0 || std::fwrite(bytes, 1, size_t(n), f) != size_t(n)) {
            return -2;
        }
        mPosition += n;
        mBufferFileOffset = mPosition;
        return n;
    }
    std::memcpy(outStreamFileBufferList[mBufferSlot] + mBufferLength, bytes, size_t(n));
    mBufferLength += n;
    mPosition += n;
    return n;
}

int COutStreamFile::seek(int offset, int whence) {
    if (!mFile) {
        return 0;
    }
    // Buffered bytes belong to the old position, so they go out before it changes.
    flush();
    long long target = seekTarget(offset, whence, mPosition, 0);
    // The size isn't tracked, so counting from the end is refused. From position 50, offset -20
    // with whence 1 gives 30; targets past the end are accepted.
    if ((whence != 0 && whence != 1) || target < 0 || target > 0x7fffffff) {
        return 0;
    }
    mPosition = int(target);
    mBufferFileOffset = mPosition;
    return 1;
}

int COutStreamFile::tell() {
    return mPosition;
}
bool COutStreamFile::isOpen() {
    return mFile != nullptr;
}
bool COutStreamFile::ok() {
    return mFile != nullptr;
}

int COutStreamFile::close() {
    int result = 1;
    if (mFile) {
        // The result is the flush's, so -2 tells the caller that the last buffered bytes were not
        // written.
        result = flush();
        std::fclose(static_cast<FILE*>(mFile));
        mFile = nullptr;
    }
    // Outside the file test, so the slot is given back on its own account. It is -1 when open
    // failed before claiming one.
    if (mBufferSlot >= 0) {
        outStreamFileBufferUsed[mBufferSlot] = false;
        mBufferSlot = -1;
    }
    mPosition = 0;
    mBufferFileOffset = 0;
    mBufferLength = 0;
    return result;
}

// ---- COutStreamDebug ------------------------------------------------------------------------

namespace {
constexpr int kDebugBufSize = 272;
constexpr int kDebugLineLimit = 256;
// One line buffer for all COutStreamDebug objects, so text from two of them can end up in the same
// line.
char debugBuf[kDebugBufSize];
int debugBufFilled = 0;
} // namespace

int COutStreamDebug::putChar(unsigned char c) {
    debugBuf[debugBufFilled++] = char(c);
    // A line feed or the 256th character sends the text on, and the NUL then lands at index 256 at
    // most, inside the 272 bytes. A 300-character line is printed as 256 and then 44, and text
    // without a line feed waits for later output.
    if (c == '\n' || debugBufFilled >= kDebugLineLimit) {
        debugBuf[debugBufFilled] = 0;
        debugPrint(debugBuf);
        debugBufFilled = 0;
    }
    return 0;
}

int COutStreamDebug::write(const void* src, int n) {
    const auto* bytes = static_cast<const unsigned char*>(src);
    for (int i = 0; i < n; ++i) {
        putChar(bytes[i]);
    }
    return n;
}

int COutStreamDebug::seek(int, int) {
    return 0;
}
int COutStreamDebug::tell() {
    return -1;
}
