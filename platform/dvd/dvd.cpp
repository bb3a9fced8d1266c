// The disc drive over a host directory (see dvd.h): the entry table, the command queue and
// the worker thread that plays the drive.
#include "platform/dvd/dvd.h"

#include "platform/os/os.h"
#include "platform/os/os_alloc.h"
#include "platform/settings/settings.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <new>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

struct SDiscFile {
    std::string hostPath;
    uint32_t length;
    dev_t device; // the file the scan found: a read opens nothing else
    ino_t inode;
};

constexpr int kPriorities = 4;
// A disc file's length rounded up to 32 bytes must fit a signed 32-bit read range.
constexpr uintmax_t kMaxDiscFileLength = 0x7fffffe0u;

class CDrive {
  public:
    CDrive();
    void init();
    void ensureInit() {
        if (!mInitialised) {
            init();
        }
    }
    int32_t entryOf(const char* path);
    void noteMissing(const char* path);
    bool fastOpen(int32_t entry, DVDFileInfo* fi);
    bool close(DVDFileInfo* fi);
    bool readAsync(DVDFileInfo* fi, void* addr, int32_t length, int32_t offset, DVDCallback cb, int32_t prio);
    int32_t commandStatus(const DVDCommandBlock* block);
    int32_t driveStatus();
    void dumpWaiting();

    void setDriveStatus(int32_t state);
    void failNextReads(int count);
    void endNextReadIn(int32_t state);
    void holdReads(bool hold);
    void refuseReader(bool refuse);
    void waitIdle();
    void settleForVirtualTime();
    int completedReads() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCompleted;
    }
    void prepareFork();
    void parentAfterFork();
    void childAfterFork();

  private:
    static bool isTrouble(int32_t state) {
        return state != DVD_STATE_END && state != DVD_STATE_BUSY && state != DVD_STATE_WAITING;
    }
    bool queuedLocked(const DVDFileInfo* fi) const;
    DVDFileInfo* headLocked() const;
    bool idleLocked() const;
    bool startWorkerLocked();
    void ensureReaderLocked();
    // Ends every queued command (not one being read) in `state`.
    void endQueuedLocked(int32_t state);
    void workerLoop();
    long transfer(const DVDCommandBlock& cb);

    std::mutex mMutex;
    std::condition_variable mWake; // the worker waits here
    std::condition_variable mDone; // callers wait here for commands to leave
    std::thread mWorker;
    bool mWorkerStarted = false; // its thread has come up: no start-up of it is half done
    bool mReaderRefused = false; // the host would give the reader no thread (tests)
    bool mReaderLost = false;    // a reader was needed and could not be started
    bool mInitialised = false;

    std::vector<SDiscFile> mFiles;                     // entry n is mFiles[n - 1]
    std::unordered_map<std::string, int32_t> mEntries; // lower-cased disc path -> entry
    std::unordered_set<std::string> mMissing;          // names looked up and not found, logged once

    std::deque<DVDFileInfo*> mQueue[kPriorities];
    DVDFileInfo* mCurrent = nullptr; // taken by the worker
    bool mTransferring = false;      // the worker is reading or calling back: no lock held
    bool mCurrentCancelled = false;
    int32_t mDriveTrouble = DVD_STATE_END;
    int mFailReads = 0;
    int32_t mEndNextIn = DVD_STATE_END;
    bool mHold = false;
    int mCompleted = 0;
};

// Never destroyed: streams closed by other static destructors may still call the drive.
CDrive& drive() {
    static CDrive* theDrive = new CDrive;
    return *theDrive;
}

// A forked child has no reader thread: the handlers hand it the drive with its scan, its files
// and its queue, and the child starts a reader of its own when it next needs one (a process that
// loads files in children, like the disc check, scans the disc once instead of once a child).
CDrive::CDrive() {
    pthread_atfork([] { drive().prepareFork(); }, [] { drive().parentAfterFork(); }, [] { drive().childAfterFork(); });
}

// The fork takes the drive between commands: the lock held, and no transfer half done, so the
// child's copy of every command block is whole. Nor a reader's start: a thread that is still
// coming up may hold the runtime's locks (the sanitizers' thread registry), which the child
// would inherit held and wait on when it starts its own reader.
void CDrive::prepareFork() {
    std::unique_lock<std::mutex> lock(mMutex);
    mDone.wait(lock, [this] { return !mTransferring && (mWorkerStarted || !mWorker.joinable()); });
    lock.release(); // held across the fork, let go in both processes after it
}

void CDrive::parentAfterFork() {
    mMutex.unlock();
}

void CDrive::childAfterFork() {
    // The lock (this thread's, from prepareFork) and the condition variables, whose waiters
    // were the parent's threads, start afresh; so does the thread record: the parent's reader
    // is not this process's to join.
    new (&mMutex) std::mutex;
    new (&mWake) std::condition_variable;
    new (&mDone) std::condition_variable;
    new (&mWorker) std::thread;
    mWorkerStarted = false;
    // A command the parent's reader had taken (held by an injected trouble) goes back to the
    // head of its queue for this process's reader.
    if (mCurrent) {
        mCurrent->cb.state = DVD_STATE_WAITING;
        mQueue[mCurrent->cb.priority].push_front(mCurrent);
        mCurrent = nullptr;
    }
    mCurrentCancelled = false;
}

std::string discKey(const char* path) {
    std::string key;
    for (const char* p = path; *p; ++p) {
        char c = *p == '\\' ? '/' : *p;
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
        key += c;
    }
    size_t start = key.find_first_not_of('/');
    return start == std::string::npos ? std::string() : key.substr(start);
}

// Collects the disc's files: the regular files found below the directory by walking its
// own entries. A symbolic link, to a file or to a directory, is no part of the disc, wherever
// it points: a link resolved to a place inside would name one file twice, and one pointing out
// would let a disc path reach the host. Names are the walk's own, taken apart lexically, so
// no name can hold a "..". Files whose length does not fit the drive's signed 32-bit read
// range are left off and named once per scan.
void scanDisc(const char* root, std::vector<std::pair<std::string, SDiscFile>>& found) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!root || !fs::is_directory(root, ec)) {
        return;
    }
    fs::path rootPath(root);
    for (auto it = fs::recursive_directory_iterator(rootPath, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // The entry itself, not what a link names: links, directories (walked into, never
        // through a link) and devices have no entry.
        struct stat info;
        if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        uintmax_t size = uintmax_t(info.st_size);
        std::string rel = it->path().lexically_relative(rootPath).generic_string();
        if (size > kMaxDiscFileLength) {
            OSReport("DVD: %s is %llu bytes, more than the drive can read; it is left off the disc\n", rel.c_str(),
                     (unsigned long long)size);
            continue;
        }
        found.push_back({rel, SDiscFile{it->path().string(), uint32_t(size), info.st_dev, info.st_ino}});
    }
}

void CDrive::init() {
    std::unique_lock<std::mutex> lock(mMutex);
    // Leftovers of an earlier run are dropped; a transfer under way is let finish.
    mDriveTrouble = DVD_STATE_END;
    mHold = false;
    endQueuedLocked(DVD_STATE_CANCELED);
    mWake.notify_all();
    mDone.wait(lock, [this] { return !mCurrent; });
    mFiles.clear();
    mEntries.clear();
    mMissing.clear();
    mFailReads = 0;
    mEndNextIn = DVD_STATE_END;
    mCompleted = 0;
    mReaderLost = false;

    const char* root = PlatformGetSetting("disc");
    std::vector<std::pair<std::string, SDiscFile>> found;
    scanDisc(root, found);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& f : found) {
        std::string key = discKey(f.first.c_str());
        if (mEntries.count(key)) {
            continue; // names differing only in case: the first one is the disc's
        }
        mFiles.push_back(f.second);
        mEntries[key] = int32_t(mFiles.size());
    }
    mInitialised = true;
    startWorkerLocked();
}

// The reader starts with the drive, and again in a forked child that has reads to do. False
// when the host gives it no thread.
bool CDrive::startWorkerLocked() {
    if (mWorker.joinable()) {
        return true;
    }
    if (!mReaderRefused) {
        try {
            mWorker = std::thread([this] {
                OSMarkEngineThread();
                workerLoop();
            });
        } catch (const std::system_error&) {
        }
    }
    if (!mWorker.joinable()) {
        return false;
    }
    mReaderLost = false;
    OSHostSetVirtualTimeBarrier([] { drive().settleForVirtualTime(); });
    return true;
}

// Queued commands need a reader: a forked child starts its own here, whichever call of the
// drive comes first (a caller may only poll a command's state). Without a thread no command
// could ever end: each ends in the drive's fatal error instead of waiting for ever.
void CDrive::ensureReaderLocked() {
    if (idleLocked() || startWorkerLocked()) {
        return;
    }
    mReaderLost = true;
    endQueuedLocked(DVD_STATE_FATAL_ERROR);
    mDone.notify_all();
}

void CDrive::endQueuedLocked(int32_t state) {
    for (auto& q : mQueue) {
        for (DVDFileInfo* fi : q) {
            fi->cb.state = state;
        }
        q.clear();
    }
}

int32_t CDrive::entryOf(const char* path) {
    if (!path) {
        return -1;
    }
    ensureInit();
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mEntries.find(discKey(path));
    return it == mEntries.end() ? -1 : it->second;
}

void CDrive::noteMissing(const char* path) {
    ensureInit();
    std::lock_guard<std::mutex> lock(mMutex);
    // A run shows what content the disc still lacks: every name once.
    if (mMissing.insert(discKey(path)).second) {
        OSReport("DVD: no file %s on the disc\n", path);
    }
}

bool CDrive::fastOpen(int32_t entry, DVDFileInfo* fi) {
    ensureInit();
    std::lock_guard<std::mutex> lock(mMutex);
    if (!fi || entry < 1 || entry > int32_t(mFiles.size())) {
        return false;
    }
    fi->cb.entrynum = entry;
    fi->cb.state = DVD_STATE_END;
    fi->length = mFiles[size_t(entry - 1)].length;
    fi->callback = nullptr;
    return true;
}

bool CDrive::queuedLocked(const DVDFileInfo* fi) const {
    for (const auto& q : mQueue) {
        if (std::find(q.begin(), q.end(), fi) != q.end()) {
            return true;
        }
    }
    return false;
}

DVDFileInfo* CDrive::headLocked() const {
    if (mCurrent) {
        return mCurrent;
    }
    for (const auto& q : mQueue) {
        if (!q.empty()) {
            return q.front();
        }
    }
    return nullptr;
}

bool CDrive::idleLocked() const {
    return !mCurrent && mQueue[0].empty() && mQueue[1].empty() && mQueue[2].empty() && mQueue[3].empty();
}

bool CDrive::close(DVDFileInfo* fi) {
    if (!fi) {
        return false;
    }
    std::unique_lock<std::mutex> lock(mMutex);
    for (auto& q : mQueue) {
        auto it = std::find(q.begin(), q.end(), fi);
        if (it != q.end()) {
            q.erase(it);
            fi->cb.state = DVD_STATE_CANCELED;
        }
    }
    if (mCurrent == fi) {
        if (!mTransferring) {
            mCurrentCancelled = true; // waiting out an injected trouble: drop it
            mWake.notify_all();
        }
        mDone.wait(lock, [this, fi] { return mCurrent != fi; });
    }
    mDone.notify_all();
    bool wasOpen = fi->cb.entrynum > 0;
    fi->cb.entrynum = -1;
    fi->length = 0;
    return wasOpen;
}

bool CDrive::readAsync(DVDFileInfo* fi, void* addr, int32_t length, int32_t offset, DVDCallback cb, int32_t prio) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!fi || fi->cb.entrynum < 1 || fi->cb.entrynum > int32_t(mFiles.size()) || length < 0 || offset < 0 ||
        (length > 0 && !addr)) {
        return false;
    }
    if (mCurrent == fi || queuedLocked(fi)) {
        return false;
    }
    int64_t rounded = (int64_t(fi->length) + 31) & ~int64_t(31);
    if (int64_t(offset) + length > rounded) {
        return false;
    }
    prio = prio < 0 ? 0 : prio >= kPriorities ? kPriorities - 1 : prio;
    fi->cb.addr = addr;
    fi->cb.length = length;
    fi->cb.offset = offset;
    fi->cb.priority = prio;
    fi->callback = cb;
    fi->cb.state = DVD_STATE_WAITING;
    mQueue[prio].push_back(fi);
    ensureReaderLocked();
    mWake.notify_all();
    return true;
}

int32_t CDrive::commandStatus(const DVDCommandBlock* block) {
    std::lock_guard<std::mutex> lock(mMutex);
    ensureReaderLocked();
    DVDFileInfo* head = headLocked();
    // A held-up drive shows its trouble on the command it is stuck on.
    if (isTrouble(mDriveTrouble) && head && &head->cb == block && !(mCurrent == head && mTransferring)) {
        return mDriveTrouble;
    }
    return block->state.load();
}

int32_t CDrive::driveStatus() {
    std::lock_guard<std::mutex> lock(mMutex);
    ensureReaderLocked();
    if (isTrouble(mDriveTrouble)) {
        return mDriveTrouble;
    }
    if (mReaderLost) {
        return DVD_STATE_FATAL_ERROR;
    }
    return idleLocked() ? DVD_STATE_END : DVD_STATE_BUSY;
}

void CDrive::dumpWaiting() {
    std::lock_guard<std::mutex> lock(mMutex);
    endQueuedLocked(DVD_STATE_CANCELED);
    mDone.notify_all();
}

void CDrive::setDriveStatus(int32_t state) {
    std::lock_guard<std::mutex> lock(mMutex);
    mDriveTrouble = state;
    mWake.notify_all();
}

void CDrive::failNextReads(int count) {
    std::lock_guard<std::mutex> lock(mMutex);
    mFailReads = count;
}

void CDrive::endNextReadIn(int32_t state) {
    std::lock_guard<std::mutex> lock(mMutex);
    mEndNextIn = state;
}

void CDrive::holdReads(bool hold) {
    std::lock_guard<std::mutex> lock(mMutex);
    mHold = hold;
    mWake.notify_all();
}

void CDrive::refuseReader(bool refuse) {
    std::lock_guard<std::mutex> lock(mMutex);
    mReaderRefused = refuse;
}

// On the virtual clock the drive is done with every read asked of it before the clock moves on,
// so that a run's frames never depend on the host. Held reads and drive trouble wait for a test or
// the player, not for the drive: they do not hold the clock. A callback that sleeps runs on the
// worker, which never waits for itself; and a worker kept from its work (a callback waiting for a
// lock the clock's thread holds) lets the clock go after a second rather than stop the run.
void CDrive::settleForVirtualTime() {
    if (std::this_thread::get_id() == mWorker.get_id()) {
        return;
    }
    std::unique_lock<std::mutex> lock(mMutex);
    ensureReaderLocked();
    if (!mDone.wait_for(lock, std::chrono::seconds(1),
                        [this] { return idleLocked() || mHold || isTrouble(mDriveTrouble); })) {
        // Said once: from here on the run's frames may follow the host again.
        static bool said = false;
        if (!said) {
            said = true;
            OSReport("DVD: a read kept the virtual clock waiting for a second; the clock goes on\n");
        }
    }
}

void CDrive::waitIdle() {
    std::unique_lock<std::mutex> lock(mMutex);
    ensureReaderLocked(); // reads a forked child took over from its parent
    mDone.wait(lock, [this] { return idleLocked(); });
}

// Reads the command's range; bytes past the end of the file are zeros.
long CDrive::transfer(const DVDCommandBlock& cb) {
    const SDiscFile& file = mFiles[size_t(cb.entrynum - 1)];
    auto* dst = static_cast<unsigned char*>(cb.addr);
    int64_t inFile = std::min<int64_t>(cb.length, std::max<int64_t>(0, int64_t(file.length) - cb.offset));
    if (inFile > 0) {
        // A file swapped for a link or another file since the scan is not the disc's.
        int fd = ::open(file.hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            return DVD_RESULT_FATAL_ERROR;
        }
        struct stat info;
        if (::fstat(fd, &info) != 0 || info.st_dev != file.device || info.st_ino != file.inode) {
            ::close(fd);
            return DVD_RESULT_FATAL_ERROR;
        }
        int64_t done = 0;
        while (done < inFile) {
            ssize_t n = ::pread(fd, dst + done, size_t(inFile - done), off_t(cb.offset + done));
            if (n <= 0) {
                break;
            }
            done += n;
        }
        ::close(fd);
        if (done < inFile) {
            return DVD_RESULT_FATAL_ERROR; // the host file shrank or failed under us
        }
    }
    if (cb.length > inFile) {
        std::memset(dst + inFile, 0, size_t(cb.length - inFile));
    }
    return cb.length;
}

// The drive lives for the whole run, so the worker never ends.
void CDrive::workerLoop() {
    std::unique_lock<std::mutex> lock(mMutex);
    mWorkerStarted = true;
    mDone.notify_all();
    for (;;) {
        mWake.wait(lock, [this] { return !mHold && !idleLocked(); });
        DVDFileInfo* fi = nullptr;
        for (auto& q : mQueue) {
            if (!q.empty()) {
                fi = q.front();
                q.pop_front();
                break;
            }
        }
        mCurrent = fi;
        mCurrentCancelled = false;
        fi->cb.state = DVD_STATE_BUSY;
        mWake.wait(lock, [this] { return mCurrentCancelled || !isTrouble(mDriveTrouble); });
        if (mCurrentCancelled) {
            fi->cb.state = DVD_STATE_CANCELED;
            mCurrent = nullptr;
            mDone.notify_all();
            continue;
        }
        if (mEndNextIn != DVD_STATE_END) {
            fi->cb.state = mEndNextIn;
            mEndNextIn = DVD_STATE_END;
            mCurrent = nullptr;
            mDone.notify_all();
            continue;
        }
        bool fail = mFailReads > 0;
        if (fail) {
            --mFailReads;
        }
        DVDCommandBlock snapshot;
        snapshot.entrynum = fi->cb.entrynum;
        snapshot.addr = fi->cb.addr;
        snapshot.length = fi->cb.length;
        snapshot.offset = fi->cb.offset;
        DVDCallback callback = fi->callback;
        mTransferring = true;
        lock.unlock();
        long result = fail ? long(DVD_RESULT_FATAL_ERROR) : transfer(snapshot);
        if (callback) {
            callback(result, fi);
        }
        lock.lock();
        mTransferring = false;
        if (result >= 0) {
            ++mCompleted;
        }
        fi->cb.state = DVD_STATE_END; // only now: the callback's writes are visible first
        mCurrent = nullptr;
        mDone.notify_all();
    }
}

} // namespace

void DVDInit() {
    drive().init();
}
int32_t DVDConvertPathToEntrynum(const char* path) {
    return drive().entryOf(path);
}
bool DVDFastOpen(int32_t entrynum, DVDFileInfo* fileInfo) {
    return drive().fastOpen(entrynum, fileInfo);
}
bool DVDOpen(const char* path, DVDFileInfo* fileInfo) {
    int32_t entry = DVDConvertPathToEntrynum(path);
    if (entry <= 0 && path) {
        drive().noteMissing(path);
    }
    return entry > 0 && DVDFastOpen(entry, fileInfo);
}
void DVDHostNoteMissingFile(const char* path) {
    if (path) {
        drive().noteMissing(path);
    }
}
bool DVDClose(DVDFileInfo* fileInfo) {
    return drive().close(fileInfo);
}
bool DVDReadAsyncPrio(DVDFileInfo* fileInfo, void* addr, int32_t length, int32_t offset, DVDCallback callback,
                      int32_t priority) {
    drive().ensureInit();
    return drive().readAsync(fileInfo, addr, length, offset, callback, priority);
}
int32_t DVDGetCommandBlockStatus(const DVDCommandBlock* block) {
    return block ? drive().commandStatus(block) : int32_t(DVD_STATE_FATAL_ERROR);
}
int32_t DVDGetDriveStatus() {
    return drive().driveStatus();
}
void DVDDumpWaitingQueue() {
    drive().dumpWaiting();
}

void DVDHostSetDriveStatus(int32_t state) {
    drive().setDriveStatus(state);
}
void DVDHostFailNextReads(int count) {
    drive().failNextReads(count);
}
void DVDHostEndNextReadIn(int32_t state) {
    drive().endNextReadIn(state);
}
void DVDHostHoldReads(bool hold) {
    drive().holdReads(hold);
}
void DVDHostRefuseReader(bool refuse) {
    drive().refuseReader(refuse);
}
void DVDHostWaitIdle() {
    drive().waitIdle();
}
int DVDHostCompletedReads() {
    return drive().completedReads();
}
