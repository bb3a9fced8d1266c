// Host OS layer: memory banks and arena heaps, the two clocks, recursive mutexes, report
// output, fatal stops, and the program settings.
#include "engine/runtime/memory/heap.h"
#include "platform/os/os.h"
#include "platform/os/os_alloc.h"
#include "platform/settings/settings.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

uintptr_t addressOf(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

OSHeapHandle currentOSHeap() {
    OSHeapHandle h = OSSetCurrentHeap(-1);
    OSSetCurrentHeap(h);
    return h;
}

// ---- Memory banks and arena heaps ----------------------------------------------------------

TEST(OSArenaTest, BanksSitAtFixedAddressesAndTheHeapsUseThemUp) {
    ourFree(ourMalloc(1)); // the heaps exist (global new has surely built them already)
    EXPECT_EQ(addressOf(OSGetMEM1ArenaHi()), kMem1Base + 134217728u);
    EXPECT_EQ(addressOf(OSGetMEM2ArenaHi()), kMem2Base + 201326592u);
    EXPECT_EQ(OSGetMEM1ArenaLo(), OSGetMEM1ArenaHi());
    EXPECT_EQ(OSGetMEM2ArenaLo(), OSGetMEM2ArenaHi());
    EXPECT_GE(addressOf(gOurHeap.firstBlock), kMem1Base);
    EXPECT_LT(addressOf(gOurHeap.firstBlock) + uintptr_t(gOurHeap.freeBytes), kMem2Base);
    EXPECT_GE(addressOf(gOurMem2Heap.firstBlock), kMem2Base);
    // The arena ends can be moved and restored.
    void* hi = OSGetMEM2ArenaHi();
    OSSetMEM2ArenaHi(reinterpret_cast<void*>(kMem2Base + 4096));
    EXPECT_EQ(addressOf(OSGetMEM2ArenaHi()), kMem2Base + 4096);
    OSSetMEM2ArenaHi(hi);
}

TEST(OSArenaTest, PlatformHeapKeepsItsReserveAndMergesFreedCells) {
    OSHeapHandle heap = currentOSHeap();
    ASSERT_GE(heap, 0);
    long start = OSCheckHeap(heap);
    // What the engine heap left behind: 256 KB less at most one cell header.
    EXPECT_LE(start, 0x40000);
    EXPECT_GE(start, 0x40000 - 64);

    char* a = static_cast<char*>(OSAllocFromHeap(heap, 100));
    char* b = static_cast<char*>(OSAlloc(1));
    char* c = static_cast<char*>(OSAllocFromHeap(heap, 5000));
    ASSERT_TRUE(a && b && c);
    for (char* p : {a, b, c}) {
        EXPECT_EQ(addressOf(p) % 32, 0u);
    }
    std::memset(a, 1, 100);
    std::memset(b, 2, 1);
    std::memset(c, 3, 5000);
    EXPECT_EQ(a[99], 1);
    EXPECT_EQ(b[0], 2);
    EXPECT_LT(OSCheckHeap(heap), start - 5100);
    EXPECT_EQ(OSAllocFromHeap(heap, uint32_t(start) + 1), nullptr);

    OSFreeToHeap(heap, b);
    OSFreeToHeap(heap, b + 32); // not a cell of this heap: ignored
    OSFree(a);
    OSFreeToHeap(heap, c);
    OSFreeToHeap(heap, nullptr);
    EXPECT_EQ(OSCheckHeap(heap), start);
}

TEST(OSArenaTest, HeapTableLimitsAndBadHandles) {
    // The engine asked for room for one heap, which it uses.
    char room[256];
    EXPECT_EQ(OSCreateHeap(room, room + sizeof(room)), -1);
    EXPECT_EQ(OSCheckHeap(7), -1);
    EXPECT_EQ(OSCheckHeap(-1), -1);
    EXPECT_EQ(OSAllocFromHeap(7, 10), nullptr);
}

// ---- Time base ---------------------------------------------------------------------------

TEST(OSTimeTest, VirtualClockMovesOnlyWhenAdvanced) {
    static_assert(OS_TIMER_CLOCK == 60162048, "time base rate");
    static_assert(OS_TIMER_CLOCK / kTimeBasePerEngineTick == 1179648, "engine ticks per second");
    OSSetVirtualTime(true);
    EXPECT_TRUE(OSIsVirtualTime());
    OSTime t0 = OSGetTime();
    EXPECT_EQ(OSGetTime(), t0);
    OSAdvanceVirtualTime(OS_TIMER_CLOCK);
    EXPECT_EQ(OSGetTime() - t0, OS_TIMER_CLOCK);
    OSSleepTicks(100); // sleeping on the virtual clock is that much time passing at once
    EXPECT_EQ(OSGetTime() - t0, OS_TIMER_CLOCK + 100);
    EXPECT_EQ(OSGetTick(), OSTick(uint64_t(OSGetTime())));
    OSSetVirtualTime(false);
    EXPECT_FALSE(OSIsVirtualTime());
    OSTime r0 = OSGetTime();
    OSTime r1 = OSGetTime();
    EXPECT_GE(r1, r0);
}

// ---- Mutexes -----------------------------------------------------------------------------

TEST(OSMutexTest, MutexIsRecursiveAndExcludesOtherThreads) {
    OSMutex m;
    OSInitMutex(&m);
    OSLockMutex(&m);
    EXPECT_TRUE(OSTryLockMutex(&m)); // the owner may lock again
    auto otherTries = [&m] {
        bool got = false;
        std::thread t([&] {
            got = OSTryLockMutex(&m);
            if (got) {
                OSUnlockMutex(&m);
            }
        });
        t.join();
        return got;
    };
    EXPECT_FALSE(otherTries());
    OSUnlockMutex(&m);
    EXPECT_FALSE(otherTries()); // still held once
    OSUnlockMutex(&m);
    EXPECT_TRUE(otherTries());
}

// ---- Report output and fatal stops --------------------------------------------------------

std::string* ourReports = nullptr;

TEST(OSReportTest, ReportsAreFormattedBoundedAndHooked) {
    std::string reports;
    ourReports = &reports;
    OSSetReportHook([](const char* text) { ourReports->append(text); });
    OSReport("%d %s\n", 42, "x");
    std::string huge(6000, 'r');
    OSReport("%s", huge.c_str());
    OSSetReportHook(nullptr);
    ourReports = nullptr;
    EXPECT_EQ(reports.substr(0, 5), "42 x\n");
    EXPECT_EQ(reports.size(), 5u + 4095u); // cut inside the 4 KB buffer
}

TEST(OSReportDeathTest, FatalAndPanicEndTheProcess) {
    EXPECT_EXIT(OSFatal(GXColor{255, 255, 255, 255}, GXColor{0, 0, 0, 255}, "disc error"), ::testing::ExitedWithCode(1),
                "disc error");
    EXPECT_EXIT(OSPanic("gx.c", 12, "bad %s", "state"), ::testing::ExitedWithCode(1),
                "bad state\n in \"gx.c\" on line 12.");
}

TEST(OSProcessorTest, QuantisationRegistersRememberTheirSetUp) {
    OSSetGQR(2, OS_GQR_U8, 0);
    OSSetGQR(5, OS_GQR_S16, 3);
    OSSetGQR(9, OS_GQR_S8, 0); // out of range: ignored
    EXPECT_EQ(OSGetGQR(2), uint32_t(OS_GQR_U8));
    EXPECT_EQ(OSGetGQR(5), uint32_t(OS_GQR_S16) | (3u << 8));
    EXPECT_EQ(OSGetGQR(9), 0u);
}

// ---- Program settings --------------------------------------------------------------------

class SettingsTest : public ::testing::Test {
  protected:
    void TearDown() override {
        const char* argv[] = {"test"};
        char error[8];
        PlatformParseSettings(1, argv, error, sizeof(error));
    }
    bool parse(std::vector<const char*> words, std::string* message = nullptr) {
        words.insert(words.begin(), "test");
        char error[256] = "";
        bool ok = PlatformParseSettings(int(words.size()), words.data(), error, sizeof(error));
        if (message) {
            *message = error;
        }
        return ok;
    }
};

TEST_F(SettingsTest, MalformedOrUnknownWordsAreRefusedWithAMessage) {
    struct SCase {
        const char* word;
        const char* message;
    };
    const SCase cases[] = {
        {"plain", "unexpected argument 'plain' (settings are --name=value)"},
        {"--bogus=1", "unknown setting '--bogus=1'"},
        {"--disc", "setting '--disc' needs a value (--disc=...)"},
        {"--mem1=lots", "setting --mem1 needs a non-negative number, not 'lots'"},
        {"--frames=-3", "setting --frames needs a non-negative number, not '-3'"},
        {"--time=slow", "setting --time is 'real' or 'virtual', not 'slow'"},
    };
    for (const SCase& c : cases) {
        std::string message;
        EXPECT_FALSE(parse({"--frames=1", c.word}, &message)) << c.word;
        EXPECT_EQ(message, c.message);
    }
}

TEST_F(SettingsTest, ValuesDefaultsAndOverrides) {
    ASSERT_TRUE(parse({"--frames=0x10", "--time=virtual", "--help", "--disc=/tmp/disc"}));
    EXPECT_EQ(PlatformGetSettingInt("frames", -1), 16);
    EXPECT_TRUE(PlatformSettingIs("time", "virtual"));
    EXPECT_STREQ(PlatformGetSetting("help"), "1");
    EXPECT_STREQ(PlatformGetSetting("disc"), "/tmp/disc");
    EXPECT_STREQ(PlatformGetSetting("mem2"), "201326592"); // default
    EXPECT_EQ(PlatformGetSetting("log"), nullptr);         // no default
    EXPECT_EQ(PlatformGetSetting("nonsense"), nullptr);

    bool ok = true;
    EXPECT_EQ(PlatformGetSettingInt("disc", 5, &ok), 5);
    EXPECT_FALSE(ok);
    EXPECT_EQ(PlatformGetSettingInt("log", 9, &ok), 9);
    EXPECT_TRUE(ok);

    PlatformOverrideSetting("disc", "elsewhere");
    EXPECT_STREQ(PlatformGetSetting("disc"), "elsewhere");
    PlatformOverrideSetting("disc", nullptr);
    EXPECT_STREQ(PlatformGetSetting("disc"), "/tmp/disc");

    ASSERT_TRUE(parse({}));
    EXPECT_STREQ(PlatformGetSetting("disc"), "data/sample_disc");
    EXPECT_EQ(PlatformGetSetting("help"), nullptr);
}

} // namespace
