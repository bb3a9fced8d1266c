// The save memory over a host directory (see nand.h): names, atomic writes through temporary
// copies, the room check, the banner record and the worker of asynchronous reads.
#include "platform/nand/nand.h"

#include "platform/os/os_alloc.h"
#include "platform/settings/settings.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char kHomeDir[] = "/title/00010000/5643424e/data";

std::mutex ourMutex; // guards the injections, the current directory and the async queue
// One queue per kind of call, used in the order injected. Calls look here before they check their
// arguments, so an injected result comes back even for bad arguments and leaves files and
// descriptors untouched.
std::deque<int32_t> ourInjected[eNANDCallCount];
std::deque<uint32_t> ourInjectedAnswers;
// Until NANDChangeDir enters the home directory, creating, deleting and opening fail with
// NAND_RESULT_NOEXISTS.
std::string ourCurrentDir = "/";

// Pops an injected result for `call`; true when there was one.
bool injected(ENANDCall call, int32_t* result) {
    std::lock_guard<std::mutex> lock(ourMutex);
    if (ourInjected[call].empty()) {
        return false;
    }
    *result = ourInjected[call].front();
    ourInjected[call].pop_front();
    return true;
}

// The setting is read again on each call. mkdir makes just the last part of the path, so the
// parent directory must already exist.
std::string hostDir() {
    const char* dir = PlatformGetSetting("nand");
    std::string path = dir ? dir : "build/nand";
    ::mkdir(path.c_str(), 0755); // an existing directory is fine; a failure shows at open
    return path;
}

// Also the filter for directory listings: the leading-dot rule drops ".", ".." and the temporary
// copies in one test.
bool validName(const char* name) {
    if (!name) {
        return false;
    }
    size_t length = std::strlen(name);
    if (length == 0 || length > size_t(NAND_MAX_NAME) || name[0] == '.') {
        return false;
    }
    return std::strchr(name, '/') == nullptr && std::strchr(name, '\\') == nullptr;
}

// Only the home directory holds files: anywhere else the program finds nothing.
bool inHome() {
    // ourMutex is not recursive, so a caller must not hold it here.
    std::lock_guard<std::mutex> lock(ourMutex);
    return ourCurrentDir == kHomeDir;
}

std::string filePath(const char* name) {
    return hostDir() + "/" + name;
}
// The copy sits in the same directory as the file, so the rename at close stays within one file
// system, which rename needs.
std::string tempPath(const char* name) {
    return hostDir() + "/.~" + name;
}

// Pass errno as saved right after the failing call; a later close or unlink could overwrite it. A
// full host disk is reported like a full save memory.
int32_t errnoResult(int error) {
    switch (error) {
    case ENOENT:
        return NAND_RESULT_NOEXISTS;
    case EEXIST:
        return NAND_RESULT_EXISTS;
    case EACCES:
    case EPERM:
        return NAND_RESULT_ACCESS;
    case ENOSPC:
        return NAND_RESULT_MAXBLOCKS;
    case EMFILE:
    case ENFILE:
        return NAND_RESULT_MAXFD;
    case ENOMEM:
        return NAND_RESULT_ALLOC_FAILED;
    default:
        return NAND_RESULT_UNKNOWN;
    }
}

// The files of the home directory (our temporaries and anything with a bad name left out).
std::vector<std::string> listNames(uint32_t* blocksUsed) {
    std::vector<std::string> names;
    uint32_t blocks = 0;
    std::string dir = hostDir();
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            if (!validName(e->d_name)) {
                continue;
            }
            struct stat st;
            std::string path = dir + "/" + e->d_name;
            // lstat does not follow symbolic links, so links are left out along with directories.
            if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                continue;
            }
            // Each file takes whole blocks, rounded up: 0 bytes take 0, 1 byte takes 1, 16,384
            // bytes take 1 and 16,385 take 2. The sum is done in 64 bits so that it cannot wrap.
            blocks += uint32_t((uint64_t(st.st_size) + NAND_BLOCK_SIZE - 1) / NAND_BLOCK_SIZE);
            names.push_back(e->d_name);
        }
        ::closedir(d);
    }
    // readdir promises no order; sorting gives the program the same listing each time.
    std::sort(names.begin(), names.end());
    if (blocksUsed) {
        *blocksUsed = blocks;
    }
    return names;
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped, and a call
// interrupted by a signal is repeated.
bool writeAll(int fd, const void* data, size_t length) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        ssize_t n = ::write(fd, p, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        length -= size_t(n);
    }
    return true;
}

// ---- Asynchronous reads ---------------------------------------------------------------------
struct SAsyncRead {
    NANDFileInfo* info;
    void* buf;
    uint32_t length;
    NANDAsyncCallback callback;
    NANDCommandBlock* block;
    bool injected;
    int32_t injectedResult;
};

class CAsyncReader {
  public:
    void queue(const SAsyncRead& read) {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mWorker.joinable()) {
            mWorker = std::thread([this] {
                OSMarkEngineThread();
                loop();
            });
            mWorker.detach(); // lives for the whole run
        }
        // Pushed under the same lock that loop holds while it tests the queue, so a wake-up cannot
        // fall between the test and the wait.
        mQueue.push_back(read);
        mWake.notify_all();
    }
    void waitIdle() {
        std::unique_lock<std::mutex> lock(mMutex);
        // An entry leaves the queue before it is read, so an empty queue alone does not mean that
        // the work is finished; mBusy stands for the entry in hand.
        mIdle.wait(lock, [this] { return mQueue.empty() && !mBusy; });
    }

  private:
    void loop() {
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;) {
            mWake.wait(lock, [this] { return !mQueue.empty(); });
            SAsyncRead read = mQueue.front();
            mQueue.pop_front();
            mBusy = true;
            // The read and the callback run without the lock, so other threads can queue meanwhile
            // and a callback may itself start another read without a deadlock.
            lock.unlock();
            int32_t result = read.injectedResult;
            if (!read.injected) {
                // The descriptor is looked up now, not when the read was queued, so the file must
                // still be open. The read starts at the descriptor's current position and moves
                // it, as NANDRead and NANDSeek do.
                ssize_t n = ::read(read.info->fd, read.buf, read.length);
                result = n < 0 ? errnoResult(errno) : int32_t(n);
            }
            if (read.callback) {
                read.callback(result, read.block);
            }
            lock.lock();
            mBusy = false;
            mIdle.notify_all();
        }
    }

    std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mIdle;
    std::deque<SAsyncRead> mQueue;
    std::thread mWorker;
    bool mBusy = false;
};

CAsyncReader& asyncReader() {
    static CAsyncReader* reader = new CAsyncReader; // never destroyed: the worker outlives exit
    return *reader;
}

} // namespace

int32_t NANDInit() {
    // Called for its side effect of making the directory; a failure to make it is not reported
    // here.
    hostDir();
    return NAND_RESULT_OK;
}

int32_t NANDGetHomeDir(char path[NAND_MAX_PATH]) {
    std::strncpy(path, kHomeDir, NAND_MAX_PATH - 1);
    // strncpy adds no terminator when the text fills the space, so the last byte is set by hand.
    path[NAND_MAX_PATH - 1] = 0;
    return NAND_RESULT_OK;
}

int32_t NANDGetCurrentDir(char path[NAND_MAX_PATH]) {
    int32_t result;
    if (injected(eNANDCallCurrentDir, &result)) {
        return result;
    }
    std::lock_guard<std::mutex> lock(ourMutex);
    std::strncpy(path, ourCurrentDir.c_str(), NAND_MAX_PATH - 1);
    path[NAND_MAX_PATH - 1] = 0;
    return NAND_RESULT_OK;
}

int32_t NANDChangeDir(const char* path) {
    int32_t result;
    if (injected(eNANDCallChangeDir, &result)) {
        return result;
    }
    if (!path) {
        return NAND_RESULT_INVALID;
    }
    std::lock_guard<std::mutex> lock(ourMutex);
    // Paths are compared as exact text: a trailing slash or a relative path gives
    // NAND_RESULT_NOEXISTS and the current directory stays as it was.
    if (std::strcmp(path, kHomeDir) == 0 || std::strcmp(path, "/") == 0) {
        ourCurrentDir = path;
        return NAND_RESULT_OK;
    }
    return NAND_RESULT_NOEXISTS;
}

int32_t NANDReadDir(const char* path, char* names, uint32_t* count) {
    int32_t result;
    if (injected(eNANDCallReadDir, &result)) {
        return result;
    }
    if (!path || !count || (std::strcmp(path, ".") != 0 && std::strcmp(path, "./") != 0)) {
        return NAND_RESULT_INVALID;
    }
    std::vector<std::string> found;
    // Outside the home directory the listing is empty and still succeeds.
    if (inHome()) {
        found = listNames(nullptr);
    }
    if (!names) {
        *count = uint32_t(found.size());
        return NAND_RESULT_OK;
    }
    // The count limits names, not bytes: a caller needs room for 13 bytes per name, 12 characters
    // and the NUL.
    uint32_t n = std::min<uint32_t>(*count, uint32_t(found.size()));
    char* out = names;
    for (uint32_t i = 0; i < n; ++i) {
        std::memcpy(out, found[i].c_str(), found[i].size() + 1);
        out += found[i].size() + 1;
    }
    *count = n;
    return NAND_RESULT_OK;
}

int32_t NANDCreate(const char* name, uint8_t permissions, uint8_t) {
    int32_t result;
    if (injected(eNANDCallCreate, &result)) {
        return result;
    }
    if (!validName(name)) {
        return NAND_RESULT_INVALID;
    }
    if (!inHome()) {
        return NAND_RESULT_NOEXISTS;
    }
    long long maxFiles = PlatformGetSettingInt("nand-files", 64);
    // The limit is tested before the name is looked up, so with the memory full even an existing
    // name gives NAND_RESULT_MAXFILES.
    if ((long long)listNames(nullptr).size() >= maxFiles) {
        return NAND_RESULT_MAXFILES;
    }
    // Read permission for the owner means the host file can be read back; that is all we keep.
    int fd =
        ::open(filePath(name).c_str(), O_CREAT | O_EXCL | O_WRONLY, (permissions & NAND_PERM_OWNER_READ) ? 0644 : 0600);
    // O_EXCL makes an existing name fail as NAND_RESULT_EXISTS, so creating never empties a file.
    if (fd < 0) {
        return errnoResult(errno);
    }
    ::close(fd);
    return NAND_RESULT_OK;
}

int32_t NANDDelete(const char* name) {
    int32_t result;
    if (injected(eNANDCallDelete, &result)) {
        return result;
    }
    if (!validName(name)) {
        return NAND_RESULT_INVALID;
    }
    if (!inHome()) {
        return NAND_RESULT_NOEXISTS;
    }
    // A file open for writing lives in its temporary copy, so closing it after this delete puts
    // the name back.
    if (::unlink(filePath(name).c_str()) != 0) {
        return errnoResult(errno);
    }
    return NAND_RESULT_OK;
}

int32_t NANDOpen(const char* name, NANDFileInfo* info, uint8_t access) {
    int32_t result;
    if (injected(eNANDCallOpen, &result)) {
        return result;
    }
    if (!info || !validName(name) || access < NAND_ACCESS_READ || access > NAND_ACCESS_RW) {
        return NAND_RESULT_INVALID;
    }
    if (!inHome()) {
        return NAND_RESULT_NOEXISTS;
    }
    std::string path = filePath(name);
    // Opened without O_CREAT, for writing too: a file must first be made by NANDCreate, or the
    // result is NAND_RESULT_NOEXISTS.
    int source = ::open(path.c_str(), O_RDONLY);
    if (source < 0) {
        return errnoResult(errno);
    }
    int fd = source;
    if (access & NAND_ACCESS_WRITE) {
        // Work on a copy: the file itself changes only by the rename at close.
        std::string temp = tempPath(name);
        // O_TRUNC clears a copy left behind by a run that ended before closing. The descriptor is
        // readable as well, so that NAND_ACCESS_RW reads back its own writes.
        fd = ::open(temp.c_str(), O_CREAT | O_TRUNC | O_RDWR, 0644);
        if (fd < 0) {
            int error = errno;
            ::close(source);
            return errnoResult(error);
        }
        char chunk[16384];
        ssize_t n;
        while ((n = ::read(source, chunk, sizeof(chunk))) > 0) {
            if (!writeAll(fd, chunk, size_t(n))) {
                n = -1;
                break;
            }
        }
        int error = errno;
        ::close(source);
        // n is 0 after a complete copy and -1 after a failed read or write. The seek puts the
        // position back at the start, so writing begins over the old contents, which are kept
        // where nothing is written.
        if (n < 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            return errnoResult(error);
        }
    }
    info->fd = fd;
    info->access = access;
    // validName allows at most 12 characters, so the name fits its 13 bytes. NANDClose builds both
    // paths from it.
    std::strcpy(info->name, name);
    return NAND_RESULT_OK;
}

int32_t NANDClose(NANDFileInfo* info) {
    int32_t result;
    if (injected(eNANDCallClose, &result)) {
        return result;
    }
    if (!info || info->fd < 0) {
        return NAND_RESULT_INVALID;
    }
    result = NAND_RESULT_OK;
    if (info->access & NAND_ACCESS_WRITE) {
        std::string temp = tempPath(info->name);
        // The data must be on the disk before the rename; otherwise a power cut could leave the
        // file's name on incomplete contents.
        if (::fsync(info->fd) != 0) {
            result = errnoResult(errno);
        }
        ::close(info->fd);
        // rename replaces the old file in one step. If the flush or the rename fails, the old file
        // stays and the copy with the new data is removed.
        if (result == NAND_RESULT_OK && ::rename(temp.c_str(), filePath(info->name).c_str()) != 0) {
            result = errnoResult(errno);
        }
        if (result != NAND_RESULT_OK) {
            ::unlink(temp.c_str());
        } else if (int dir = ::open(hostDir().c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
            ::fsync(dir); // the rename itself must reach the disk
            ::close(dir);
        }
    } else {
        ::close(info->fd);
    }
    // The record is closed even when the result is an error, so a second close gives
    // NAND_RESULT_INVALID and the writes cannot be retried through it.
    info->fd = -1;
    info->access = 0;
    return result;
}

int32_t NANDRead(NANDFileInfo* info, void* buf, uint32_t length) {
    int32_t result;
    if (injected(eNANDCallRead, &result)) {
        return result;
    }
    if (!info || info->fd < 0 || !(info->access & NAND_ACCESS_READ) || (!buf && length)) {
        return NAND_RESULT_INVALID;
    }
    // Near the end of the file this returns fewer bytes than asked, and 0 at the end, neither of
    // which is an error.
    ssize_t n = ::read(info->fd, buf, length);
    return n < 0 ? errnoResult(errno) : int32_t(n);
}

int32_t NANDWrite(NANDFileInfo* info, const void* buf, uint32_t length) {
    int32_t result;
    if (injected(eNANDCallWrite, &result)) {
        return result;
    }
    if (!info || info->fd < 0 || !(info->access & NAND_ACCESS_WRITE) || (!buf && length)) {
        return NAND_RESULT_INVALID;
    }
    // The bytes go to the temporary copy and reach the file at NANDClose. The block limit is not
    // tested here; NANDCheck is where it is compared.
    if (!writeAll(info->fd, buf, length)) {
        return errnoResult(errno);
    }
    return int32_t(length);
}

int32_t NANDReadAsync(NANDFileInfo* info, void* buf, uint32_t length, NANDAsyncCallback callback,
                      NANDCommandBlock* block) {
    int32_t result;
    if (injected(eNANDCallReadAsync, &result)) {
        return result;
    }
    if (!info || info->fd < 0 || !(info->access & NAND_ACCESS_READ) || (!buf && length)) {
        return NAND_RESULT_INVALID;
    }
    SAsyncRead read{info, buf, length, callback, block, false, 0};
    // The injected completion is taken when the read is queued, so one injected later goes to a
    // later read. The result returned below says only that the read was queued.
    read.injected = injected(eNANDCallAsyncResult, &read.injectedResult);
    asyncReader().queue(read);
    return NAND_RESULT_OK;
}

int32_t NANDSeek(NANDFileInfo* info, int32_t offset, int32_t whence) {
    int32_t result;
    if (injected(eNANDCallSeek, &result)) {
        return result;
    }
    if (!info || info->fd < 0 || whence < NAND_SEEK_SET || whence > NAND_SEEK_END) {
        return NAND_RESULT_INVALID;
    }
    // Indexed by the program's own values 0 to 2; the range check above keeps the index inside the
    // table.
    static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    off_t at = ::lseek(info->fd, offset, kWhence[whence]);
    // Positions share the signed 32-bit result with the negative error codes, so anything above
    // 0x7fffffff cannot be returned.
    if (at < 0 || at > 0x7fffffff) {
        return NAND_RESULT_INVALID;
    }
    return int32_t(at);
}

int32_t NANDGetLength(NANDFileInfo* info, uint32_t* length) {
    int32_t result;
    if (injected(eNANDCallGetLength, &result)) {
        return result;
    }
    struct stat st;
    // For a file open for writing this measures the temporary copy, so it includes writes that are
    // not yet closed.
    if (!info || info->fd < 0 || !length || ::fstat(info->fd, &st) != 0) {
        return NAND_RESULT_INVALID;
    }
    *length = uint32_t(st.st_size);
    return NAND_RESULT_OK;
}

int32_t NANDCheck(uint32_t blocks, uint32_t files, uint32_t* answer) {
    int32_t result;
    if (injected(eNANDCallCheck, &result)) {
        if (answer) {
            *answer = 0;
        }
        return result;
    }
    if (!answer) {
        return NAND_RESULT_INVALID;
    }
    {
        std::lock_guard<std::mutex> lock(ourMutex);
        // Reached only when no result was injected for this call, so a queued answer waits behind
        // queued results.
        if (!ourInjectedAnswers.empty()) {
            *answer = ourInjectedAnswers.front();
            ourInjectedAnswers.pop_front();
            return NAND_RESULT_OK;
        }
    }
    uint32_t used = 0;
    // Temporary copies are not listed, so data written but not yet closed does not count as used.
    size_t count = listNames(&used).size();
    long long maxBlocks = PlatformGetSettingInt("nand-blocks", 2048);
    long long maxFiles = PlatformGetSettingInt("nand-files", 64);
    *answer = 0;
    // With 2,048 blocks and 2,040 used, 8 more fit and 9 set the bit. The 64-bit sum keeps a huge
    // request from wrapping round to a small one.
    if ((long long)used + blocks > maxBlocks) {
        *answer |= NAND_CHECK_HOME_NO_SPACE;
    }
    if ((long long)count + files > maxFiles) {
        *answer |= NAND_CHECK_HOME_NO_INODES;
    }
    // A request that does not fit is still a successful call; the caller must look at the answer
    // bits.
    return NAND_RESULT_OK;
}

void NANDInitBanner(NANDBanner* banner, uint32_t flags, const uint16_t* title, const uint16_t* comment) {
    // The cleared header supplies the zero padding after short texts, so putText writes no
    // terminator.
    std::memset(banner->bytes, 0, NAND_BANNER_HEADER_SIZE);
    auto put32 = [banner](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            // Written byte by byte, highest first, so the order is big-endian on any host:
            // 0x5749424e becomes 57 49 42 4e.
            banner->bytes[at + i] = uint8_t(v >> (24 - 8 * i));
        }
    };
    auto putText = [banner](int at, const uint16_t* text) {
        // A null text leaves its field zero. A text of 32 or more characters fills all 64 bytes
        // with no terminator: the title ends at 32 + 64 = 96, just where the second line starts.
        for (int i = 0; text && i < NAND_BANNER_TITLE_MAX && text[i]; ++i) {
            banner->bytes[at + 2 * i] = uint8_t(text[i] >> 8);
            banner->bytes[at + 2 * i + 1] = uint8_t(text[i]);
        }
    };
    put32(0, NAND_BANNER_SIGNATURE);
    put32(4, flags);
    banner->bytes[8] = 0;
    banner->bytes[9] = 0x03; // icon 0 animates at the slowest speed until the caller says otherwise
    putText(32, title);
    putText(96, comment);
}

void NANDHostInjectResult(ENANDCall call, int32_t result) {
    std::lock_guard<std::mutex> lock(ourMutex);
    ourInjected[call].push_back(result);
}

void NANDHostInjectCheckAnswer(uint32_t answer) {
    std::lock_guard<std::mutex> lock(ourMutex);
    ourInjectedAnswers.push_back(answer);
}

void NANDHostClearInjections() {
    std::lock_guard<std::mutex> lock(ourMutex);
    // Reads already queued keep the injected completion they took.
    for (auto& q : ourInjected) {
        q.clear();
    }
    ourInjectedAnswers.clear();
}

void NANDHostWaitIdle() {
    asyncReader().waitIdle();
}

const char* NANDHostPath(const char* name) {
    // One string per thread: the returned pointer holds until the same thread calls this again, so
    // copy the path before asking for another.
    static thread_local std::string path;
    path = filePath(name);
    return path.c_str();
}
