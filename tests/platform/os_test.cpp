// Host OS layer: memory banks and arena heaps, the two clocks, recursive mutexes, report
// output, fatal stops, and the program settings.
#include "engine/ground/memory/heap.h"
#include "platform/os/os.h"
#include "platform/os/os_alloc.h"
#include "platform/settings/settings.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

uintptr_t addressOf(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// Reads the current heap by swapping in -1 and putting the returned handle back at once. Handle -1
// is current between the two calls, so nothing may call OSAlloc or OSFree in that gap.
OSHeapHandle currentOSHeap() {
    OSHeapHandle h = OSSetCurrentHeap(-1);
    OSSetCurrentHeap(h);
    return h;
}

// ---- Memory banks and arena heaps ----------------------------------------------------------

TEST(OSArenaTest, BanksSitAtFixedAddressesAndTheHeapsUseThemUp) {
    ourFree(ourMalloc(1)); // the heaps exist (global new has surely built them already)
    // 134217728 is 128 MB and 201326592 is 192 MB, so each upper end lies exactly one bank size
    // above its base. A low end equal to the high end means that the heaps have taken the whole
    // arena.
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
    // 0x40000 is 262144 bytes; the lower bound allows 64 of them for the cell header.
    EXPECT_GE(start, 0x40000 - 64);

    // None of the sizes 100, 1 and 5000 is a multiple of 32, so the alignment check below would
    // catch cells cut at their bare requested size.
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
    // The requests add up to 5101 bytes, so the free count must fall by more than 5100 even before
    // rounding and headers are counted.
    EXPECT_LT(OSCheckHeap(heap), start - 5100);
    EXPECT_EQ(OSAllocFromHeap(heap, uint32_t(start) + 1), nullptr);

    // The middle allocation goes first and its neighbours follow, so freed cells have to join up
    // on both sides. The count comes back to exactly start only if no header or padding byte stays
    // behind. OSFree reaches the same heap because that one is current.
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
    // The one slot in the heap table is taken, so creation fails with -1. The same -1 answers a
    // check of a handle outside the table, above or below.
    EXPECT_EQ(OSCreateHeap(room, room + sizeof(room)), -1);
    EXPECT_EQ(OSCheckHeap(7), -1);
    EXPECT_EQ(OSCheckHeap(-1), -1);
    EXPECT_EQ(OSAllocFromHeap(7, 10), nullptr);
}

// ---- Time base ---------------------------------------------------------------------------

TEST(OSTimeTest, VirtualClockMovesOnlyWhenAdvanced) {
    // 60162048 / 1179648 is exactly 51, so one engine tick spans 51 time base ticks with no
    // remainder.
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
    // The short tick counter has to agree with a cast of the full time. The comparison can ask for
    // equality because the virtual clock stands still between the two reads; on the real clock
    // they could differ.
    EXPECT_EQ(OSGetTick(), OSTick(uint64_t(OSGetTime())));
    OSSetVirtualTime(false);
    EXPECT_FALSE(OSIsVirtualTime());
    OSTime r0 = OSGetTime();
    OSTime r1 = OSGetTime();
    // On the real clock two reads may fall on the same tick, so only their order can be asked for.
    // The test leaves the real clock switched on, so a test that needs the virtual one must switch
    // it on itself.
    EXPECT_GE(r1, r0);
}

// ---- Mutexes -----------------------------------------------------------------------------

TEST(OSMutexTest, MutexIsRecursiveAndExcludesOtherThreads) {
    OSMutex m;
    OSInitMutex(&m);
    OSLockMutex(&m);
    EXPECT_TRUE(OSTryLockMutex(&m)); // the owner may lock again
    // The try has to come from another thread, since the owner would simply lock once more. A lock
    // that was won is released by the same thread before it ends, and got is read only after
    // join().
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
    // Two successful locks by the owner need two unlocks: the count goes 2, 1, 0, and the mutex
    // opens to others only at 0.
    OSUnlockMutex(&m);
    EXPECT_FALSE(otherTries()); // still held once
    OSUnlockMutex(&m);
    EXPECT_TRUE(otherTries());
}

// ---- Report output and fatal stops --------------------------------------------------------

std::string* ourReports = nullptr;

TEST(OSReportTest, ReportsAreFormattedBoundedAndHooked) {
    std::string reports;
    // The hook's lambda captures nothing, so it reaches the local string through this file-level
    // pointer.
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

TEST(OSReportTest, NestedCapturesEachReceiveEveryReportWhileTheyLive) {
    CReportCapture outer;
    OSReport("one\n");
    {
        CReportCapture inner;
        OSReport("two\n");
        EXPECT_EQ(inner.text(), "two\n");
    }
    // The inner capture's end leaves the outer one capturing.
    OSReport("three\n");
    EXPECT_EQ(outer.text(), "one\ntwo\nthree\n");
}

TEST(OSReportDeathTest, FatalAndPanicEndTheProcess) {
    // EXPECT_EXIT runs each call in a child process, so the exit does not end the test run, and
    // matches the pattern against what the child wrote to standard error.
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
    // A register value holds the type in its low bits and the scale from bit 8 up: scale 3 adds
    // 0x300. The refused register 9 reads back as 0.
    EXPECT_EQ(OSGetGQR(5), uint32_t(OS_GQR_S16) | (3u << 8));
    EXPECT_EQ(OSGetGQR(9), 0u);
}

// ---- Program settings --------------------------------------------------------------------

class SettingsTest : public ::testing::Test {
  protected:
    // Parsing a bare program name puts the settings back to their defaults, so none goes on
    // pointing into words owned by a finished test.
    void TearDown() override {
        const char* argv[] = {"test"};
        char error[8];
        PlatformParseSettings(1, argv, error, sizeof(error));
    }
    // Puts a program name in front, because the settings start at the second word, as in argv. The
    // vector of pointers is gone on return, but the settings keep pointing at the characters, so
    // the strings passed in must outlive later reads.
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
    const std::string directory = makeScratchDirectory("settings_");
    const std::string file = directory + "/file.txt";
    std::ofstream(file) << "x";
    const std::string missingParent = directory + "/missing/run.log";
    struct SCase {
        std::string word;
        std::string message;
    };
    // Several numbers sit just past a limit or would pass after wrapping: 258 cut to a byte is 2,
    // a valid language, and 4294967296 cut to 32 bits is 0. Range checks must therefore see the
    // full value, and the message quotes it as typed.
    const SCase cases[] = {
        {"plain", "unexpected argument 'plain' (settings are --name=value)"},
        {"--bogus=1", "unknown setting '--bogus=1'"},
        {"--disc", "setting '--disc' needs a value (--disc=...)"},
        {"--help=yes", "setting --help takes no value, not 'yes'"},
        // Numbers: form, sign, saturation and each setting's range.
        {"--mem1=lots", "setting --mem1 needs a whole number from 1 to 268435456, not 'lots'"},
        {"--mem1=abc", "setting --mem1 needs a whole number from 1 to 268435456, not 'abc'"},
        {"--mem1=", "setting --mem1 needs a whole number from 1 to 268435456, not ''"},
        {"--mem2=0", "setting --mem2 needs a whole number from 1 to 268435456, not '0'"},
        {"--mem2=0x10000001", "setting --mem2 needs a whole number from 1 to 268435456, not '0x10000001'"},
        {"--frames=-3", "setting --frames needs a whole number from 0 to 4294967295, not '-3'"},
        {"--frames=+3", "setting --frames needs a whole number from 0 to 4294967295, not '+3'"},
        {"--frames= 3", "setting --frames needs a whole number from 0 to 4294967295, not ' 3'"},
        {"--frames=3x", "setting --frames needs a whole number from 0 to 4294967295, not '3x'"},
        {"--frames=4294967296", "setting --frames needs a whole number from 0 to 4294967295, not '4294967296'"},
        {"--frames=99999999999999999999",
         "setting --frames needs a whole number from 0 to 4294967295, not '99999999999999999999'"},
        {"--frame-every=0", "setting --frame-every needs a whole number from 1 to 2147483647, not '0'"},
        {"--language=10", "setting --language needs a whole number from 0 to 9, not '10'"},
        {"--language=258", "setting --language needs a whole number from 0 to 9, not '258'"},
        {"--sound-mode=99", "setting --sound-mode needs a whole number from 0 to 2, not '99'"},
        {"--progressive=9", "setting --progressive needs a whole number from 0 to 1, not '9'"},
        {"--aspect=7", "setting --aspect needs a whole number from 0 to 1, not '7'"},
        {"--time=slow", "setting --time is 'real' or 'virtual', not 'slow'"},
        {"--debug-menu=open", "setting --debug-menu is 'on' or 'off', not 'open'"},
        // Paths.
        {"--disc=" + file, "setting --disc needs an existing directory, not '" + file + "'"},
        {"--disc=" + directory + "/none", "setting --disc needs an existing directory, not '" + directory + "/none'"},
        {"--disc=", "setting --disc needs an existing directory, not ''"},
        {"--nand=" + file, "setting --nand needs a directory, not '" + file + "'"},
        {"--frame-images=", "setting --frame-images needs a directory, not ''"},
        {"--input=" + directory, "setting --input needs a file that can be read, not '" + directory + "'"},
        {"--input=" + directory + "/none",
         "setting --input needs a file that can be read, not '" + directory + "/none'"},
        {"--log=", "setting --log needs a file that can be written, not ''"},
        {"--log=" + directory, "setting --log needs a file that can be written, not '" + directory + "'"},
        {"--log=" + missingParent, "setting --log needs a file that can be written, not '" + missingParent + "'"},
        {"--audio-out=" + missingParent,
         "setting --audio-out needs a file that can be written, not '" + missingParent + "'"},
    };
    for (const SCase& c : cases) {
        std::string message;
        EXPECT_FALSE(parse({"--frames=1", c.word.c_str()}, &message)) << c.word;
        EXPECT_EQ(message, c.message);
    }
}

TEST_F(SettingsTest, ValuesAtTheEdgesOfTheirRangesAreAccepted) {
    const std::string directory = makeScratchDirectory("settings_");
    const std::string input = directory + "/input.txt";
    std::ofstream(input) << "x";
    const std::string existingLog = directory + "/old.log";
    std::ofstream(existingLog) << "kept";
    // A limit itself is allowed, in decimal or hexadecimal (268435456 is 0x10000000). A --nand
    // directory may be missing, unlike the one for --disc, and a log file may be missing as long
    // as it could be created.
    const std::string words[] = {
        "--mem1=1",
        "--mem2=268435456",
        "--mem2=0x10000000",
        "--frames=0",
        "--frames=4294967295",
        "--frame-every=1",
        "--frame-every=2147483647",
        "--language=0",
        "--language=9",
        "--language=011",
        "--sound-mode=2",
        "--progressive=1",
        "--aspect=1",
        "--time=real",
        "--time=virtual",
        "--debug-menu=on",
        "--help",
        "--disc=" + directory,
        "--nand=" + directory + "/made_later",
        "--frame-images=" + directory,
        "--input=" + input,
        "--log=" + directory + "/new.log",
        "--log=" + existingLog,
        "--audio-out=/dev/null",
    };
    for (const std::string& word : words) {
        std::string message;
        EXPECT_TRUE(parse({word.c_str()}, &message)) << word << ": " << message;
    }
    // Checking a file that can be written neither makes nor changes it.
    EXPECT_FALSE(std::filesystem::exists(directory + "/new.log"));
    std::ifstream kept(existingLog);
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "kept");

    ASSERT_TRUE(parse({"--frames=4294967295", "--language=011"}));
    EXPECT_EQ(PlatformGetSettingInt("frames", -1), 4294967295LL);
    EXPECT_EQ(PlatformGetSettingInt("language", -1), 9); // octal, as C reads it
}

TEST_F(SettingsTest, AnOverrideOutOfRangeReadsAsTheFallback) {
    struct SCase {
        const char* name;
        const char* value;
    };
    const SCase cases[] = {
        {"frames", "99999999999999999999"}, {"frames", "-1"}, {"language", "258"}, {"mem1", "abc"}, {"aspect", "7"},
    };
    for (const SCase& c : cases) {
        // The override is taken as it comes, and its range shows when it is read. The fallback 42
        // is handed back as given, even for language, where 42 itself is out of range.
        PlatformOverrideSetting(c.name, c.value);
        bool ok = true;
        EXPECT_EQ(PlatformGetSettingInt(c.name, 42, &ok), 42) << c.name << "=" << c.value;
        EXPECT_FALSE(ok);
        char error[256] = "";
        EXPECT_FALSE(PlatformCheckSetting(c.name, error, sizeof(error)));
        EXPECT_NE(std::string(error).find(std::string("not '") + c.value + "'"), std::string::npos) << error;
        PlatformOverrideSetting(c.name, nullptr);
    }
}

TEST_F(SettingsTest, ValuesDefaultsAndOverrides) {
    const std::string disc = makeScratchDirectory("settings_disc_");
    const std::string discWord = "--disc=" + disc; // the settings keep pointing into the words
    ASSERT_TRUE(parse({"--frames=0x10", "--time=virtual", "--help", discWord.c_str()}));
    EXPECT_EQ(PlatformGetSettingInt("frames", -1), 16);
    EXPECT_TRUE(PlatformSettingIs("time", "virtual"));
    EXPECT_STREQ(PlatformGetSetting("help"), "1");
    EXPECT_STREQ(PlatformGetSetting("disc"), disc.c_str());
    EXPECT_STREQ(PlatformGetSetting("mem2"), "201326592"); // default
    EXPECT_EQ(PlatformGetSetting("log"), nullptr);         // no default
    EXPECT_EQ(PlatformGetSetting("nonsense"), nullptr);

    // A value that is no number and a missing value both give the fallback, but only the first
    // clears ok: "disc" holds a path, so 5 and false, while "log" has no value at all, so 9 and
    // true.
    bool ok = true;
    EXPECT_EQ(PlatformGetSettingInt("disc", 5, &ok), 5);
    EXPECT_FALSE(ok);
    EXPECT_EQ(PlatformGetSettingInt("log", 9, &ok), 9);
    EXPECT_TRUE(ok);

    // An override lies on top of the parsed word without replacing it, so removing it brings the
    // word back rather than the default.
    PlatformOverrideSetting("disc", "elsewhere");
    EXPECT_STREQ(PlatformGetSetting("disc"), "elsewhere");
    PlatformOverrideSetting("disc", nullptr);
    EXPECT_STREQ(PlatformGetSetting("disc"), disc.c_str());

    ASSERT_TRUE(parse({}));
    EXPECT_STREQ(PlatformGetSetting("disc"), "build/disc");
    EXPECT_EQ(PlatformGetSetting("help"), nullptr);
}

} // namespace
