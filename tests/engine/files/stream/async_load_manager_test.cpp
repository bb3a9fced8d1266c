// The asynchronous load manager over a scratch disc: the queue's order and limits, cancelling
// and re-prioritising, the aligned reads and the per-slot buffer, disc errors, a level-sized
// load, and compressed archive members decoded in place. Completion is seen only through the manager's own process();
// after each call the test waits for the drive to go idle, so every run takes the same steps.
#include "engine/files/archive/file_info.h"
#include "engine/files/archive/pod_archive.h"
#include "engine/files/codec/codec_heap.h"
#include "engine/files/stream/async_disc.h"
#include "engine/files/stream/async_load_manager.h"
#include "engine/files/stream/stream_file.h"
#include "engine/ground/memory/heap.h"
#include "platform/dvd/dvd.h"
#include "platform/os/os.h"
#include "tests/support/compressed_writer.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/pod_writer.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr unsigned char kGuard = 0xcd;
constexpr int kGuardBytes = 64;

// A 32-byte aligned destination with guard bytes behind it.
struct SDest {
    // The whole block is filled with the guard byte, not only the tail, so destination bytes that
    // a load never wrote stay at 0xcd and show up when a test compares bytes() with the file.
    explicit SDest(int length) : length(length) {
        data = static_cast<unsigned char*>(ourMemAlign(32, length + kGuardBytes));
        std::memset(data, kGuard, size_t(length + kGuardBytes));
    }
    ~SDest() { ourFree(data); }
    // The destructor frees data, so a copy would free the same block twice. Arrays such as `SDest
    // d[4] = {SDest(64), ...}` still compile because C++17 builds each element in place from its
    // initialiser, without a copy or move.
    SDest(const SDest&) = delete;
    SDest& operator=(const SDest&) = delete;

    // Finds writes that run up to 64 bytes past the end of the destination. Nothing stands in
    // front of data, so a write before the start is not detected here.
    bool guardIntact() const {
        for (int i = 0; i < kGuardBytes; ++i) {
            if (data[length + i] != kGuard) {
                return false;
            }
        }
        return true;
    }
    std::string bytes() const { return std::string(reinterpret_cast<const char*>(data), size_t(length)); }

    unsigned char* data;
    int length;
};

// What the callbacks saw, in order: the user data of each.
std::vector<int> theCompleted;

// A plain function with no state of its own, so it appends to the file-level theCompleted. Its
// order is the order in which the manager ran the callbacks, and mUserData tells which request
// each entry belongs to.
void recordCompletion(SActiveLoadRequest* request) {
    theCompleted.push_back(request->mUserData);
}

// Holds one manager over two loose files whose sizes, 3001 and 70000, are not multiples of 32, so
// reads near the end of either file meet a partial block. The members a and b repeat the contents
// given to the disc and serve as the expected bytes.
class AsyncLoadManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        OSSetVirtualTime(true);
        disc.add("data/a.bin", CTempDisc::pattern(3001));
        disc.add("data/b.bin", CTempDisc::pattern(70000, 11));
        disc.mount();
        initAsyncIO();
        // The list outlives the fixture object, so entries from an earlier test in the same run
        // would otherwise be counted in this one.
        theCompleted.clear();
    }
    void TearDown() override {
        // The manager goes first: a test may end with requests waiting or active, and kill() gives
        // their disc slots back while the disc layer beneath it is still up.
        manager.kill();
        killAsyncIO();
    }

    // Builds a request that reports through recordCompletion. A test that needs another callback
    // replaces mCallback in the returned value before queuing it.
    SAsyncLoadRequest make(const char* name, void* buffer, int offset, int length, int priority, int user) {
        SAsyncLoadRequest r;
        r.mFileName = name;
        r.mBuffer = buffer;
        r.mOffset = offset;
        r.mLength = length;
        r.mPriority = priority;
        r.mCallback = recordCompletion;
        r.mUserData = user;
        return r;
    }
    // One process call, then the drive finishes whatever it was given.
    void step() {
        // Tests that hold the drive's reads call manager.process() directly instead of step(),
        // since step() goes on to wait for the drive to go idle.
        manager.process();
        DVDHostWaitIdle();
        const char* problem = nullptr;
        // An ASSERT inside a helper leaves only the helper, so after a broken invariant the test
        // is marked failed but carries on with its next statement.
        ASSERT_TRUE(manager.validate(&problem)) << problem;
    }
    // Nothing waiting and no occupied slot. A slot counts as free when its file name is empty,
    // which is also how DecodingIsBoundedPerTurn notices that its request has finished.
    bool idle() const {
        if (manager.getPendingCount() != 0) {
            return false;
        }
        for (int slot = 0; slot < kAsyncLoadActiveSlots; ++slot) {
            if (!manager.getActive(slot).mFileName.isEmpty()) {
                return false;
            }
        }
        return true;
    }
    // Steps until everything is done; the number of process calls it took.
    int runToIdle(int limit = 100000) {
        int calls = 0;
        // The limit turns a request that never finishes into a failed expectation below instead of
        // an endless loop.
        while (!idle() && calls < limit) {
            step();
            ++calls;
        }
        EXPECT_TRUE(idle());
        return calls;
    }

    CTempDisc disc;
    CAsyncLoadManager manager;
    const std::string a = CTempDisc::pattern(3001);
    const std::string b = CTempDisc::pattern(70000, 11);
};

// Each bad request has a single fault and must return 0 with its own message. The text is compared
// as a whole, so an extra or reordered line fails too.
TEST_F(AsyncLoadManagerTest, RefusedRequests) {
    CReportCapture capture;
    SDest dest(64);
    EXPECT_EQ(manager.request(make("data\\a.bin", dest.data, 0, 0, 1, 0)), 0);
    EXPECT_EQ(manager.request(make("", dest.data, 0, 10, 1, 0)), 0);
    EXPECT_EQ(manager.request(make("data\\a.bin", nullptr, 0, 10, 1, 0)), 0);
    EXPECT_EQ(manager.request(make("data\\a.bin", dest.data, 0, -3, 1, 0)), 0);
    EXPECT_EQ(capture.text(), "[CAsyncLoadManager::request] Invalid length 0, fileName data\\a.bin\n"
                              "[CAsyncLoadManager::request] Invalid fileName \n"
                              "[CAsyncLoadManager::request] NULL buffer, fileName data\\a.bin\n"
                              "[CAsyncLoadManager::request] Invalid length -3, fileName data\\a.bin\n");
    EXPECT_EQ(manager.getPendingCount(), 0);

    // 196 wait; the 197th is refused; handles count up from 1.
    for (int i = 0; i < kAsyncLoadMaxPending; ++i) {
        // The first handle is 1 although four requests were refused before it, so a refusal uses
        // up no handle.
        ASSERT_EQ(manager.request(make("data\\a.bin", dest.data, 0, 10, i % 7, i)), i + 1);
    }
    // Priority 100 is above the 0 to 6 of those waiting, yet the request is still refused: a full
    // queue does not push out a less important entry.
    EXPECT_EQ(manager.request(make("data\\a.bin", dest.data, 0, 10, 100, 0)), 0);
    EXPECT_EQ(manager.getPendingCount(), kAsyncLoadMaxPending);
    EXPECT_TRUE(manager.validate());
    // Room again after one leaves.
    EXPECT_EQ(manager.cancel(50), 1);
    // The new handle is 197, not the freed 50: handles are not reused after a cancel, and the
    // refusal on a full queue did not consume one either.
    EXPECT_EQ(manager.request(make("data\\a.bin", dest.data, 0, 10, 100, 0)), kAsyncLoadMaxPending + 1);
}

// Requests arrive as 5, 9, 7 and must start as 9, 7, 5. The three ranges of the file differ, so
// the byte checks also show that no request received another one's data.
TEST_F(AsyncLoadManagerTest, HigherPrioritiesStartFirst) {
    SDest d5(100), d9(100), d7(100);
    int h5 = manager.request(make("data\\a.bin", d5.data, 0, 100, 5, 5));
    int h9 = manager.request(make("data\\a.bin", d9.data, 100, 100, 9, 9));
    int h7 = manager.request(make("data\\a.bin", d7.data, 200, 100, 7, 7));
    // With the reads held nothing can complete, so after three calls the three requests are still
    // in their slots and can be inspected.
    DVDHostHoldReads(true);
    manager.process();
    manager.process();
    manager.process();
    EXPECT_EQ(manager.getActive(0).mHandle, h9);
    EXPECT_EQ(manager.getActive(1).mHandle, h7);
    EXPECT_EQ(manager.getActive(2).mHandle, h5);
    DVDHostHoldReads(false);
    runToIdle();
    EXPECT_EQ(theCompleted, (std::vector<int>{9, 7, 5}));
    EXPECT_EQ(d9.bytes(), a.substr(100, 100));
    EXPECT_EQ(d7.bytes(), a.substr(200, 100));
    EXPECT_EQ(d5.bytes(), a.substr(0, 100));
}

// INT_MAX is accepted but stored as kAsyncLoadPriorityMax. The request must then still be
// cancelled by handle like an ordinary one, leaving the other entry in place.
TEST_F(AsyncLoadManagerTest, TopPriorityIsStoredBelowTheCancelMarker) {
    SDest dest(64);
    int low = manager.request(make("data\\a.bin", dest.data, 0, 10, 3, 0));
    int top = manager.request(make("data\\a.bin", dest.data, 0, 10, INT_MAX, 1));
    ASSERT_EQ(manager.getPending(0).mHandle, top);
    EXPECT_EQ(manager.getPending(0).mPriority, kAsyncLoadPriorityMax);
    EXPECT_EQ(manager.cancel(top), 1);
    EXPECT_EQ(manager.getPendingCount(), 1);
    EXPECT_EQ(manager.getPending(0).mHandle, low);
    // A raise past the top is limited too, without overflowing.
    manager.increasePriority(low, INT_MAX, false);
    EXPECT_EQ(manager.getPending(0).mPriority, kAsyncLoadPriorityMax);
    EXPECT_EQ(manager.cancelPending(low), 1);
    EXPECT_EQ(manager.getPendingCount(), 0);
}

// Covers the results of cancel(): 1 for a request taken out of the queue, -1 for one that was
// already active, and 0 for a handle that names neither. cancelPending() looks at the queue only
// and gives 0 for the active one.
TEST_F(AsyncLoadManagerTest, CancelPendingActiveAndUnknown) {
    SDest d[5] = {SDest(64), SDest(64), SDest(64), SDest(64), SDest(64)};
    int h[5];
    for (int i = 0; i < 5; ++i) {
        h[i] = manager.request(make("data\\a.bin", d[i].data, 64 * i, 64, 10 * (i + 1), i));
    }
    DVDHostHoldReads(true);
    manager.process(); // the top one (i = 4) becomes active in slot 0
    ASSERT_EQ(manager.getActive(0).mHandle, h[4]);

    EXPECT_EQ(manager.cancelPending(h[4]), 0); // active: left alone
    EXPECT_EQ(manager.cancel(h[2]), 1);
    EXPECT_EQ(manager.cancel(h[2]), 0);
    EXPECT_EQ(manager.cancel(h[4]), -1);
    EXPECT_EQ(manager.cancel(12345), 0);
    // Handles start at 1 and 0 is what a refused request returns, so passing on the result of a
    // failed request() cancels nothing.
    EXPECT_EQ(manager.cancel(0), 0);
    DVDHostHoldReads(false);
    runToIdle();
    // The rest keep their order; the active one never reports.
    EXPECT_EQ(theCompleted, (std::vector<int>{3, 1, 0}));
    // Request 3 started at 64 * 3 = 192.
    EXPECT_EQ(d[3].bytes(), a.substr(192, 64));
}

// The last argument chooses the meaning of the number: false adds it to the current priority, true
// replaces the priority with it.
TEST_F(AsyncLoadManagerTest, IncreasePriorityMovesARequest) {
    SDest dest(64);
    int first = manager.request(make("data\\a.bin", dest.data, 0, 10, 50, 0));
    manager.request(make("data\\a.bin", dest.data, 0, 10, 50, 1));
    manager.request(make("data\\a.bin", dest.data, 0, 10, 50, 2));
    int late = manager.request(make("data\\a.bin", dest.data, 0, 10, 1, 3));
    manager.increasePriority(late, 100, false);
    EXPECT_EQ(manager.getPending(0).mHandle, late);
    // Added to the original 1, which puts it ahead of the three at 50.
    EXPECT_EQ(manager.getPending(0).mPriority, 101);
    // Set outright to -5, so despite the method's name the request moves back. Had -5 been added
    // instead, 101 would have become 96 and the request would still be in front.
    manager.increasePriority(late, -5, true);
    EXPECT_NE(manager.getPending(0).mHandle, late);
    EXPECT_TRUE(manager.validate());
    manager.increasePriority(first, 60, true);
    EXPECT_EQ(manager.getPending(0).mHandle, first);
    manager.increasePriority(9999, 1000, true); // unknown: nothing
    EXPECT_EQ(manager.getPending(0).mHandle, first);
}

// Bytes 5 to 14 lie inside the 32-byte block at 0, so the drive is asked for that whole block. The
// read must go to the slot's own buffer, because 32 bytes do not fit a 10-byte destination; only
// the wanted 10 are then copied out.
TEST_F(AsyncLoadManagerTest, ShortUnalignedRangeGoesThroughTheSlotBuffer) {
    SDest dest(10);
    manager.request(make("data\\a.bin", dest.data, 5, 10, 1, 0));
    // The read has to stay in flight for its offset, size and destination to be visible in
    // loadList.
    DVDHostHoldReads(true);
    manager.process();
    int reads = 0;
    for (int i = 1; i < kAsyncLoadSlots; ++i) {
        if (loadList[i].status != eAsyncLoadFree) {
            ++reads;
            EXPECT_EQ(loadList[i].offset, 0);
            EXPECT_EQ(loadList[i].size, 32);
            EXPECT_NE(loadList[i].destination, static_cast<void*>(dest.data));
        }
    }
    EXPECT_EQ(reads, 1);
    DVDHostHoldReads(false);
    runToIdle();
    EXPECT_EQ(dest.bytes(), a.substr(5, 10));
    EXPECT_TRUE(dest.guardIntact());
    // One read served the whole request; the partial head and tail were not fetched separately.
    EXPECT_EQ(DVDHostCompletedReads(), 1);
}

TEST_F(AsyncLoadManagerTest, RangesOfEveryAlignmentLandExactly) {
    struct SCase {
        const char* name;
        int offset;
        int length;
    };
    // Chosen around 32-byte blocks. 31+33 is one odd byte and then a whole block up to 64; 64+96
    // is aligned at both ends; 1000+128 and 1000+129 start unaligned and differ by one byte.
    // 2937+64, 3000+1 and 2990+11 end exactly at 3001, the end of the file, inside its last
    // partial block.
    const SCase cases[] = {
        {"data\\a.bin", 0, 1},        {"data\\a.bin", 0, 32},    {"data\\a.bin", 0, 3001},   {"data\\a.bin", 5, 1000},
        {"data\\a.bin", 37, 300},     {"data\\a.bin", 31, 33},   {"data\\a.bin", 1000, 129}, {"data\\a.bin", 1000, 128},
        {"data\\a.bin", 2937, 64},    {"data\\a.bin", 3000, 1},  {"data\\a.bin", 2990, 11},  {"data\\b.bin", 1, 69999},
        {"data\\b.bin", 65537, 2000}, {"data\\b.bin", 100, 161}, {"data\\b.bin", 64, 96},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.offset << "+" << c.length);
        SDest dest(c.length);
        theCompleted.clear();
        manager.request(make(c.name, dest.data, c.offset, c.length, 1, 42));
        runToIdle();
        // Index 5 is the first character after "data\", the letter that tells the two files apart.
        const std::string& file = c.name[5] == 'a' ? a : b;
        EXPECT_TRUE(dest.bytes() == file.substr(size_t(c.offset), size_t(c.length)));
        EXPECT_TRUE(dest.guardIntact());
        // Comparing the whole list also catches a callback that ran twice.
        EXPECT_EQ(theCompleted, std::vector<int>{42});
    }
}

// Calls go round the slots in turn, one slot per call. Four requests therefore need four calls to
// start and four more to report, although the drive has finished each read by the end of the step
// that started it.
TEST_F(AsyncLoadManagerTest, EachCallServesOneSlot) {
    SDest d[4] = {SDest(64), SDest(64), SDest(64), SDest(64)};
    for (int i = 0; i < 4; ++i) {
        manager.request(make("data\\a.bin", d[i].data, 0, 64, 10 - i, i));
    }
    for (int i = 0; i < 4; ++i) {
        step(); // starts request i in slot i; none finishes on the turn it starts
        EXPECT_EQ(theCompleted.size(), 0u);
    }
    // All reads are done; each completion waits for its slot's turn.
    for (int i = 0; i < 4; ++i) {
        step();
        EXPECT_EQ(theCompleted.size(), size_t(i + 1));
    }
    EXPECT_EQ(theCompleted, (std::vector<int>{0, 1, 2, 3}));
}

// A failed read does not reach the callback. The manager warns, queues the request again and reads
// it anew, and the caller's handle stays valid throughout.
TEST_F(AsyncLoadManagerTest, DiscErrorRequeuesUnderTheSameHandle) {
    CReportCapture capture;
    SDest dest(100);
    SDest other(50);
    int h = manager.request(make("data\\a.bin", dest.data, 0, 100, 5, 1));
    // Only one read fails, so the second attempt succeeds.
    DVDHostFailNextReads(1);
    step();
    step(); // slot 1: nothing to do
    step();
    step();
    // Slot 0 again: the error puts the request back in the queue, and the free slot takes it
    // straight out again.
    step();
    EXPECT_NE(capture.text().find("!!WARNING!! Asynchronous load error on data\\a.bin (100 bytes from 0)\n"),
              std::string::npos);
    // Zero because the request has already left the queue again within the same call.
    EXPECT_EQ(manager.getPendingCount(), 0);
    EXPECT_EQ(manager.getActive(0).mHandle, h);
    EXPECT_TRUE(theCompleted.empty());
    // Queued only now, this one starts in the next slot and so reports after the repeated request.
    manager.request(make("data\\a.bin", other.data, 0, 50, 1, 2));
    runToIdle();
    EXPECT_EQ(theCompleted, (std::vector<int>{1, 2}));
    EXPECT_EQ(dest.bytes(), a.substr(0, 100));
}

// Callbacks may queue further loads and call process(); the nested call does nothing.
CAsyncLoadManager* theNestedManager = nullptr;
// The callback is a plain function, so the test hands it the manager and the second destination
// through these two globals before starting.
SDest* theNestedDest = nullptr;
void chainCompletion(SActiveLoadRequest* request) {
    theCompleted.push_back(request->mUserData);
    // This runs from inside process(), so the call re-enters the manager while it is serving a
    // slot. The nested call must return without touching the slots or the queue.
    theNestedManager->process();
    SAsyncLoadRequest next;
    next.mFileName = "data\\b.bin";
    next.mBuffer = theNestedDest->data;
    next.mLength = theNestedDest->length;
    // The follow-up uses the plain callback, so the chain ends after one extra load.
    next.mCallback = recordCompletion;
    next.mUserData = 2;
    EXPECT_GE(theNestedManager->request(next), 1);
}

TEST_F(AsyncLoadManagerTest, CallbackMayQueueMoreAndNestedProcessIsIgnored) {
    SDest first(40), second(300);
    theNestedManager = &manager;
    theNestedDest = &second;
    SAsyncLoadRequest r = make("data\\a.bin", first.data, 0, 40, 1, 1);
    r.mCallback = chainCompletion;
    manager.request(r);
    runToIdle();
    EXPECT_EQ(theCompleted, (std::vector<int>{1, 2}));
    EXPECT_EQ(second.bytes(), b.substr(0, 300));
}

TEST_F(AsyncLoadManagerTest, ProcessMayLookUpFilesDuringPlay) {
    CReportCapture capture;
    SDest dest(64);
    manager.request(make("data\\a.bin", dest.data, 0, 64, 1, 0));
    // Set after the request is queued and before the first process(), so the file is looked up
    // while the ban is in force. That lookup must not produce the warning about hitting the disk.
    gShouldNotHitTheDisk = true;
    runToIdle();
    // The ban must still stand afterwards: if process() lifts it for its own work, it has to put
    // it back.
    EXPECT_TRUE(gShouldNotHitTheDisk);
    // The flag is global and would stay on for later tests.
    gShouldNotHitTheDisk = false;
    EXPECT_EQ(capture.text().find("hitting the disk"), std::string::npos);
    EXPECT_EQ(theCompleted.size(), 1u);
}

// Two calls leave two requests active with their reads held and four waiting, so kill() has to
// deal with both kinds.
TEST_F(AsyncLoadManagerTest, KillDropsEverythingWithoutCallbacks) {
    SDest d[6] = {SDest(64), SDest(64), SDest(64), SDest(64), SDest(64), SDest(64)};
    for (int i = 0; i < 6; ++i) {
        manager.request(make("data\\b.bin", d[i].data, 0, 64, i, i));
    }
    DVDHostHoldReads(true);
    manager.process();
    manager.process();
    manager.kill();
    EXPECT_EQ(manager.getPendingCount(), 0);
    EXPECT_TRUE(idle());
    // The disc slots of the two held reads must be given back as well, or the disc layer would run
    // short of them.
    for (int i = 1; i < kAsyncLoadSlots; ++i) {
        EXPECT_EQ(loadList[i].status, eAsyncLoadFree);
    }
    DVDHostHoldReads(false);
    runToIdle();
    EXPECT_TRUE(theCompleted.empty());
}

// A level's worth of loads: many files, mixed priorities and sizes, some cancelled while waiting
// and some while active. Everything asked for and not cancelled arrives intact, in priority order.
TEST_F(AsyncLoadManagerTest, LevelSizedLoad) {
    constexpr int kFiles = 40;
    constexpr int kRequests = 120;
    // A fixed seed gives the same files, ranges and priorities on each run, so a failure can be
    // repeated.
    std::mt19937 random(1234);
    std::vector<std::string> contents;
    for (int i = 0; i < kFiles; ++i) {
        int size = 32 * (1 + int(random() % 2048)); // up to 64 KB, whole blocks
        contents.push_back(CTempDisc::pattern(size, i));
        disc.add("level/file" + std::to_string(i) + ".bin", contents.back());
    }
    // Mounted again after the files were added to the disc, before anything asks for them.
    disc.mount();

    struct SWanted {
        int file;
        int offset;
        int length;
        int priority;
        int handle;
        bool cancelled;
    };
    std::vector<SWanted> wanted;
    std::vector<SDest*> dests;
    for (int i = 0; i < kRequests; ++i) {
        SWanted w;
        w.file = int(random() % kFiles);
        int size = int(contents[size_t(w.file)].size());
        // A whole number of blocks below the size, so at least one block is left to read. For a
        // 96-byte file the offset is 0, 32 or 64; from 32, the length is 64 or, when shortened
        // below, 32 or 64.
        w.offset = 32 * int(random() % unsigned(size / 32));
        w.length = size - w.offset;
        if (random() % 2) {
            w.length = 32 * (1 + int(random() % unsigned(w.length / 32)));
        }
        w.priority = int(random() % 50);
        w.cancelled = false;
        // Held by pointer because SDest can be neither copied nor moved into a vector. Each must
        // stay alive until its load has ended, so they are deleted at the very end.
        dests.push_back(new SDest(w.length));
        // The disc holds "level/file..." in lower case with a forward slash; the lookup has to
        // match regardless of case and slash direction.
        std::string name = "level\\FILE" + std::to_string(w.file) + ".bin";
        w.handle = manager.request(make(name.c_str(), dests.back()->data, w.offset, w.length, w.priority, i));
        // 120 requests stay under the limit of 196, so a refusal here is an error.
        ASSERT_GE(w.handle, 1);
        wanted.push_back(w);
    }
    for (int i = 0; i < kRequests; i += 9) {
        // No process() has run yet, so these 14 requests (0, 9, ... 117) are still waiting and
        // cancel() returns 1.
        EXPECT_EQ(manager.cancel(wanted[size_t(i)].handle), 1);
        wanted[size_t(i)].cancelled = true;
    }
    // Start a few, then cancel whatever is active in slot 2.
    for (int i = 0; i < 3; ++i) {
        step();
    }
    // The third step started this request. Its read is done on the drive, but its slot has not had
    // the turn that would report it, so it still counts as active.
    int activeHandle = manager.getActive(2).mHandle;
    ASSERT_NE(activeHandle, 0);
    EXPECT_EQ(manager.cancel(activeHandle), -1);
    for (SWanted& w : wanted) {
        w.cancelled = w.cancelled || w.handle == activeHandle;
    }

    runToIdle();
    std::vector<int> expected;
    int lastPriority = INT_MAX;
    for (int user : theCompleted) {
        const SWanted& w = wanted[size_t(user)];
        EXPECT_FALSE(w.cancelled) << user;
        // Equal priorities may follow each other; only a rise is an error. This holds because
        // loads that start in priority order also finish in that order here, unlike the compressed
        // ones further down.
        EXPECT_LE(w.priority, lastPriority) << "request " << user << " finished out of order";
        lastPriority = w.priority;
        const std::string& file = contents[size_t(w.file)];
        EXPECT_TRUE(dests[size_t(user)]->bytes() == file.substr(size_t(w.offset), size_t(w.length))) << user;
        EXPECT_TRUE(dests[size_t(user)]->guardIntact()) << user;
    }
    int live = 0;
    for (const SWanted& w : wanted) {
        live += w.cancelled ? 0 : 1;
    }
    // The loop above checks only requests that reported. This count, 120 - 14 - 1 = 105, is what
    // catches one that got lost.
    EXPECT_EQ(int(theCompleted.size()), live);
    for (SDest* d : dests) {
        delete d;
    }
}

// ---- Compressed files -----------------------------------------------------------------------

std::string asString(const ByteVector& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// An archive with one member per compression type holding the same content (whole 4-byte
// elements for the 16- and 32-bit run-length types), mounted ahead of the loose files.
class AsyncLoadCompressedTest : public AsyncLoadManagerTest {
  protected:
    void SetUp() override {
        AsyncLoadManagerTest::SetUp();
        content = asString(makeAssetBuffer(40000, 7));
        std::vector<SPodWriterEntry> entries;
        // Type 0 is included and stored as it is; the other types go through the matching
        // compressor.
        for (int type = 0; type < eCompressionTypeCount; ++type) {
            addMember(entries, memberName(type), type, content);
        }
        // Little content, much padding: the run-length pipe shrinks this a long way.
        addMember(entries, "packed\\zeros.bin", eCompressionRleBwtMtfRleHuffman, std::string(30000, '\0'));
        disc.add("TEST.POD", writePod(entries));
        disc.mount();
        char error[kPodErrorSize] = "";
        ASSERT_TRUE(gPod->mountPodSet("TEST.POD", error, false)) << error;
        addGetFileInfoHook(getFileInfoPod);
        addGetFileInfoHook(getLocalFileInfo);
        // Taken after the mount, so the baseline includes whatever set-up itself left on the code
        // heap. Later checks compare against it, not against zero.
        heapInUse = codecHeapBytesUsed();
    }
    void TearDown() override {
        AsyncLoadManagerTest::TearDown();
        // Checked after the base class has killed the manager, so a codec still held by a request
        // at the end of a test must have been released by kill().
        EXPECT_EQ(codecHeapBytesUsed(), heapInUse) << "every codec goes back to the code heap";
    }

    static void addMember(std::vector<SPodWriterEntry>& entries, const std::string& name, int type,
                          const std::string& data) {
        ByteVector bytes(data.begin(), data.end());
        std::string stored = type == 0 ? data : asString(compressWithType(ECompressionType(type), bytes));
        // The entry records the unpacked size, not that of the stored bytes; ranges in requests
        // refer to unpacked data.
        entries.push_back({name, stored, type, int(data.size())});
    }
    static std::string memberName(int type) { return "packed\\type" + std::to_string(type) + ".bin"; }

    CFileSystemReset reset;
    std::string content;
    int heapInUse = 0;
};

TEST_F(AsyncLoadCompressedTest, EveryTypeAndRangeLandsExactlyInPlace) {
    struct SRange {
        int offset;
        int length;
    };
    // Whole, small (the slot buffer only), ragged and late ranges, ranges that end exactly at
    // the end, and one that makes the input crowd the output.
    const SRange ranges[] = {{0, 40000}, {0, 1},     {5, 10},        {39999, 1}, {8191, 3},
                             {100, 161}, {777, 159}, {12345, 20000}, {1, 39999}, {30000, 10000}};
    // Starts at 1 because type 0 is stored plain and needs no decoder.
    for (int type = 1; type < eCompressionTypeCount; ++type) {
        for (const SRange& r : ranges) {
            SCOPED_TRACE(testing::Message() << "type " << type << " " << r.offset << "+" << r.length);
            SDest dest(r.length);
            theCompleted.clear();
            ASSERT_GE(manager.request(make(memberName(type).c_str(), dest.data, r.offset, r.length, 1, type)), 1);
            runToIdle();
            EXPECT_TRUE(dest.bytes() == content.substr(size_t(r.offset), size_t(r.length)));
            EXPECT_TRUE(dest.guardIntact());
            EXPECT_EQ(theCompleted, std::vector<int>{type});
        }
    }
    SDest zeros(30000);
    manager.request(make("packed\\zeros.bin", zeros.data, 0, 30000, 1, 0));
    runToIdle();
    EXPECT_TRUE(zeros.bytes() == std::string(30000, '\0'));
    EXPECT_TRUE(zeros.guardIntact());
}

// Decoding is spread over the slot's turns: no turn produces more than one step's worth.
TEST_F(AsyncLoadCompressedTest, DecodingIsBoundedPerTurn) {
    SDest dest(40000);
    manager.request(make(memberName(eCompressionLZW).c_str(), dest.data, 0, 40000, 1, 0));
    int last = 0;
    int decodingTurns = 0;
    while (!idle()) {
        step();
        const SActiveLoadRequest& active = manager.getActive(0);
        // Once the slot is free its output position no longer describes this request, so the loop
        // leaves before measuring. Output from the finishing turn is thus not counted in
        // decodingTurns.
        if (active.mFileName.isEmpty()) {
            break;
        }
        EXPECT_LE(active.mOutputPosition - last, kAsyncDecodeStep);
        decodingTurns += active.mOutputPosition > last ? 1 : 0;
        last = active.mOutputPosition;
    }
    // Without this, a decoder that did everything in one turn could pass unnoticed.
    EXPECT_GE(decodingTurns, 2);
    EXPECT_TRUE(dest.bytes() == content);
}

TEST_F(AsyncLoadCompressedTest, PrioritiesAndCancelling) {
    SDest d[6] = {SDest(40000), SDest(40000), SDest(40000), SDest(40000), SDest(40000), SDest(40000)};
    int h[6];
    const int types[6] = {eCompressionDBC,
                          eCompressionHuffman,
                          eCompressionRleBwtMtfRleHuffman,
                          eCompressionBwtMtfLzw,
                          eCompressionRleBwtMtfRleFibonacci,
                          eCompressionLZW};
    for (int i = 0; i < 6; ++i) {
        h[i] = manager.request(make(memberName(types[i]).c_str(), d[i].data, 0, 40000, 10 + i, i));
    }
    // Pending: the lowest is cancelled, another jumps the queue.
    EXPECT_EQ(manager.cancel(h[0]), 1);
    // 11 + 100 = 111, ahead of the 15 of h[5]. The starting order becomes 1, 5, 4, 3, while 2
    // waits for a slot to come free.
    manager.increasePriority(h[1], 100, false);
    for (int i = 0; i < 4; ++i) {
        step(); // four pipelines and block codecs decoding at once
    }
    EXPECT_EQ(manager.getActive(0).mHandle, h[1]);
    EXPECT_EQ(manager.getActive(1).mHandle, h[5]);
    EXPECT_EQ(manager.getActive(2).mHandle, h[4]);
    EXPECT_EQ(manager.getActive(3).mHandle, h[3]);
    // Active and mid-way through decoding: its callback never runs and its codec goes back.
    for (int i = 0; i < 8; ++i) {
        step();
    }
    ASSERT_EQ(manager.getActive(2).mHandle, h[4]);
    EXPECT_GT(manager.getActive(2).mOutputPosition, 0);
    EXPECT_LT(manager.getActive(2).mOutputPosition, 40000);
    EXPECT_EQ(manager.cancel(h[4]), -1);
    runToIdle();
    // Started in priority order; they finish as their decoding allows.
    std::sort(theCompleted.begin(), theCompleted.end());
    EXPECT_EQ(theCompleted, (std::vector<int>{1, 2, 3, 5}));
    for (int i : {1, 2, 3, 5}) {
        EXPECT_TRUE(d[i].bytes() == content) << i;
        EXPECT_TRUE(d[i].guardIntact()) << i;
    }
}

// A level's three music layers stream through the music's pipe (BWT, move-to-front, LZW), whose
// decoders the code heap holds three of but not four. The level unloads while all three decode:
// the cancelled requests give their decoders back at once, so the next level's three layers,
// the first of them starting in the slot left free, find the pool as it was.
TEST_F(AsyncLoadCompressedTest, CancelledStreamsGiveTheirDecodersBackBeforeTheNextOnesStart) {
    const std::string music = memberName(eCompressionBwtMtfLzw);
    SDest level[3] = {SDest(40000), SDest(40000), SDest(40000)};
    int handles[3];
    for (int i = 0; i < 3; ++i) {
        handles[i] = manager.request(make(music.c_str(), level[i].data, 0, 40000, 1, i));
    }
    // Each slot: start, read done, one decoding turn; the next turn is the free slot's.
    for (int i = 0; i < 11; ++i) {
        step();
    }
    for (int slot = 0; slot < 3; ++slot) {
        ASSERT_GT(manager.getActive(slot).mOutputPosition, 0) << "slot " << slot << " is decoding";
    }
    // The three requests use the same member and so the same kind of decoder, which makes a third
    // of the growth the cost of one.
    const int decoder = (codecHeapBytesUsed() - heapInUse) / 3;
    // Guards the test's premise: if a fourth decoder fitted, one given back late would cause no
    // shortage and the run below would prove nothing.
    ASSERT_GT(4 * decoder, kCodecHeapSize - heapInUse) << "the pool holds three such decoders, not four";

    for (int handle : handles) {
        EXPECT_EQ(manager.cancel(handle), -1);
    }
    // No process() runs between cancel() and this check, so cancel() itself must release the
    // decoder rather than leave it to the slot's next turn.
    ASSERT_EQ(codecHeapBytesUsed(), heapInUse) << "the cancelled requests still hold their decoders";

    SDest next[3] = {SDest(40000), SDest(40000), SDest(40000)};
    for (int i = 0; i < 3; ++i) {
        // User data starts at 10, so a callback from one of the cancelled requests (0 to 2) would
        // stand out in the list.
        manager.request(make(music.c_str(), next[i].data, 0, 40000, 1, 10 + i));
    }
    runToIdle();
    std::sort(theCompleted.begin(), theCompleted.end());
    EXPECT_EQ(theCompleted, (std::vector<int>{10, 11, 12}));
    for (const SDest& dest : next) {
        EXPECT_TRUE(dest.bytes() == content);
        EXPECT_TRUE(dest.guardIntact());
    }
}

TEST_F(AsyncLoadCompressedTest, DiscErrorRestartsTheDecodeAndKillReleasesCodecs) {
    CReportCapture capture;
    SDest dest(39900);
    manager.request(make(memberName(eCompressionHuffman).c_str(), dest.data, 100, 39900, 1, 1));
    step();
    // Thirteen steps in all give slot 0 its turns on steps 1, 5, 9 and 13.
    for (int i = 0; i < 12; ++i) {
        step();
    }
    ASSERT_GT(manager.getActive(0).mOutputPosition, 0) << "decoding has begun";
    // The failure hits a later read, in the middle of the stream. The output so far cannot simply
    // be continued, as the request goes back to the queue, so the full comparison below shows that
    // decoding started over correctly.
    DVDHostFailNextReads(1);
    runToIdle();
    // The name comes from memberName(), so the 4 is the value of eCompressionHuffman and must
    // follow the enum.
    EXPECT_NE(capture.text().find("!!WARNING!! Asynchronous load error on packed\\type4.bin"), std::string::npos);
    EXPECT_EQ(theCompleted, std::vector<int>{1});
    EXPECT_TRUE(dest.bytes() == content.substr(100));

    // Killed while decoding: nothing reports and the codecs go back (checked on tear-down).
    SDest more[3] = {SDest(40000), SDest(40000), SDest(40000)};
    for (int i = 0; i < 3; ++i) {
        manager.request(make(memberName(8 + i).c_str(), more[i].data, 0, 40000, 1, 10 + i));
    }
    // Twelve calls are three turns for each of the four slots, whichever slot is next when the
    // loop starts.
    for (int i = 0; i < 12; ++i) { // each slot: start, read done, one decoding turn
        step();
    }
    int decoding = 0;
    for (int slot = 0; slot < kAsyncLoadActiveSlots; ++slot) {
        decoding += manager.getActive(slot).mCodec && manager.getActive(slot).mOutputPosition > 0 ? 1 : 0;
    }
    EXPECT_EQ(decoding, 3);
    EXPECT_GT(codecHeapBytesUsed(), heapInUse);
    manager.kill();
    EXPECT_TRUE(idle());
    // Still only the first request: the three killed ones, numbered 10 to 12, did not report.
    EXPECT_EQ(theCompleted, std::vector<int>{1});
}

using AsyncLoadManagerDeathTest = AsyncLoadManagerTest;

// In the "threadsafe" style each EXPECT_EXIT runs the test again in a child process, so the
// requests made inside the blocks never reach the parent's manager. The messages are regular
// expressions, in which the dot in "data.missing" matches the backslash.
TEST_F(AsyncLoadManagerDeathTest, FatalStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SDest dest(64);
    EXPECT_EXIT(
        {
            manager.request(make("data\\missing.bin", dest.data, 0, 10, 1, 0));
            manager.process();
        },
        ::testing::ExitedWithCode(1), "Couldn't get file info for data.missing.bin");
    // 3000 + 10 = 3010 runs past the 3001 bytes of the file. A range outside the file stops the
    // program; it is not turned away with a 0 as a bad length is.
    EXPECT_EXIT(
        {
            manager.request(make("data\\a.bin", dest.data, 3000, 10, 1, 0));
            manager.process();
        },
        ::testing::ExitedWithCode(1), "Async load of data.a.bin wants 10 bytes from 3000 of 3001");
    EXPECT_EXIT(
        {
            manager.request(make("data\\a.bin", dest.data, -1, 10, 1, 0));
            manager.process();
        },
        ::testing::ExitedWithCode(1), "wants 10 bytes from -1 of 3001");
}

TEST_F(AsyncLoadManagerDeathTest, DamagedCompressedDataStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ByteVector text = makeTextCorpus(5000);
    std::string packed = asString(compressWithType(eCompressionLZW, text));
    // "short.bin" holds 5000 bytes of text but declares 6000, so a request for 6000 fits the
    // declared size and only fails once the input runs out during decoding.
    std::vector<SPodWriterEntry> entries = {
        // Claims more than its data holds.
        {"short.bin", packed, eCompressionLZW, 6000},
        // A block header no block codec wrote.
        {"broken.bin", std::string(64, '\xff'), eCompressionDBC, 5000},
    };
    disc.add("TEST.POD", writePod(entries));
    disc.mount();
    CFileSystemReset reset;
    char error[kPodErrorSize] = "";
    ASSERT_TRUE(gPod->mountPodSet("TEST.POD", error, false)) << error;
    addGetFileInfoHook(getFileInfoPod);
    // Large enough for either request, so what stops the program is the damaged data and not the
    // destination.
    SDest dest(6000);
    EXPECT_EXIT(
        {
            manager.request(make("short.bin", dest.data, 0, 6000, 1, 0));
            runToIdle();
        },
        ::testing::ExitedWithCode(1), "Out of physical file input without reaching desired output length.");
    EXPECT_EXIT(
        {
            manager.request(make("broken.bin", dest.data, 0, 5000, 1, 0));
            runToIdle();
        },
        ::testing::ExitedWithCode(1), "Decompression error in asynchronous load manager");
}

} // namespace
