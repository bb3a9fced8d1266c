// Threads and the scheduler: slots, creation, ticks, exceptions, synchronous runs and
// beginThread.
#include "engine/script/kelvo_globals.h"
#include "engine/script/kelvo_internal.h"
#include "tests/engine/script/kelvo_fixture.h"
#include "tests/support/report_capture.h"

#include <algorithm>
#include <vector>

namespace {

// Runs small assembled scripts through the thread scheduler and checks the outcome by what two
// natives log while the scripts run: slot numbers here, time slices in the second vector. The
// fixture loads one program of workers and empties both logs; a test then creates threads, gives
// the machine a frame time, lets it run a tick and compares the logs, the thread slots and the
// captured report. The machine's state and its hooks are static, so a test that sets a hook has to
// put it back. The order of creation decides which slot numbers are expected.
std::vector<int> theRuns; // slots in the order they ran the logging native

// Takes no arguments from the script, so the block pointer is ignored; the slot comes from the
// machine's own index, which names the running thread during a native call.
void logSlot_proxy(void*) {
    theRuns.push_back(KelvoVirtualMachine::currentThreadIndex);
}

std::vector<float> theSlices; // what gTimeSlice showed each time a script sampled it

// The pointer is followed anew on each call because what it shows changes: a frame time while a
// thread runs, zero between ticks.
void sampleSlice_proxy(void*) {
    theSlices.push_back(*wordToPointer<float>(KelvoVirtualMachine::timeSlicePointer));
}

// A program whose "void worker()" logs and idles forever, and whose "void faulty()" logs,
// idles once and then fails.
const char* const kWorkers = R"K(
    .extern N idle "void idle()"
    .extern N logSlot "void logSlot()"
    .extern N beginThread "int beginThread((void()),bool)"
    .global r 8
    .func worker "void worker()"
    loop:
        call #logSlot
        call #idle
        jeqi loop, zero, zero
    .func faulty "void faulty()"
        call #logSlot
        call #idle
        divi [8], one, zero
        ret
    .func quick "void quick()"
        addi @r, @r, one
        ret
    .func starter "void starter()"
        spawn [8], #worker, zero   ; a thread made with the instruction
        call #logSlot
        call #idle
        ret
    .func begin "void begin()"
        mov [20], #quick
        call #beginThread, zero, #16
        mov @r+4, [16]
        ret
    .extern N sampleSlice "void sampleSlice()"
    .func sampler "void sampler()"
    again:
        call #sampleSlice
        call #idle
        jeqi again, zero, zero
)K";

class KelvoThreadTest : public KelvoTest {
  protected:
    // The two logging natives are exported before the load because the program's .extern lines
    // name them by the same signature text.
    void SetUp() override {
        KelvoTest::SetUp();
        KelvoGlobals::initClass();
        KelvoVirtualMachine::exportNativeFunction(nullptr, "void logSlot()", logSlot_proxy);
        KelvoVirtualMachine::exportNativeFunction(nullptr, "void sampleSlice()", sampleSlice_proxy);
        mProgram = load("w", kWorkers);
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on with a null
        // program.
        ASSERT_NE(mProgram, nullptr);
        // The logs are file-level and outlive a test, so entries of an earlier test in the same
        // process would otherwise be compared too.
        theRuns.clear();
        theSlices.clear();
    }

    // Creates a thread with no argument bytes. A failure is recorded with the machine's message
    // but the negative slot is still returned, so a caller that cannot go on must assert on the
    // result itself.
    int start(const char* symbol) {
        String err;
        int slot = KelvoVirtualMachine::createThread(symbol, 0, mProgram, err);
        EXPECT_GE(slot, 0) << err;
        return slot;
    }

    // The frame time has to be handed over before the threads run, since it is what they see as
    // their slice.
    EProcessTickResult tick(String& err) {
        KelvoVirtualMachine::beginTick(1.0f / 30);
        return KelvoVirtualMachine::processTick(err);
    }

    // The symbol must be exported by a loaded program: the result of the lookup is dereferenced at
    // once.
    int address(const char* symbol) { return KelvoVirtualMachine::findExport(symbol)->value; }

    KelvoProgram* mProgram = nullptr;
};

} // namespace

TEST_F(KelvoThreadTest, IdlingThreadsRunOncePerTickInSlotOrder) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(start("void worker()"), i);
    }
    String err;
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(tick(err), eKelvoIdle);
    }
    // A worker logs once and idles, so three ticks over three slots give nine entries, grouped by
    // tick and ascending within it.
    EXPECT_EQ(theRuns, (std::vector<int>{0, 1, 2, 0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(KelvoVirtualMachine::currentThreadIndex, -1);
    // gTimeSlice shows the zero cell between ticks.
    EXPECT_EQ(*wordToPointer<float>(KelvoVirtualMachine::timeSlicePointer), 0.0f);
}

TEST_F(KelvoThreadTest, ExceptionEndsTheTickAndTheGameKillsTheThread) {
    for (int i = 0; i < 6; ++i) {
        start(i == 3 ? "void faulty()" : "void worker()");
    }
    // The lambda captures nothing and leaves its trace in the file-level log. No slot is negative,
    // so -100 shows where among the runs the hook was called.
    KelvoVirtualMachine::exceptionReportHook = [](String& message) {
        theRuns.push_back(-100);
        (void)message;
    };
    String err;
    // In the first tick faulty() logs and idles like the workers; its division by zero comes when
    // it resumes, so the log is emptied before the second tick.
    EXPECT_EQ(tick(err), eKelvoIdle);
    theRuns.clear();
    CReportCapture capture;
    EXPECT_EQ(tick(err), eKelvoDivideByZero);
    EXPECT_EQ(theRuns, (std::vector<int>{0, 1, 2, -100})); // slots 4 and 5 did not run
    // Finding the text at position 0 with a search that may not start later is a "starts with"
    // test.
    EXPECT_EQ(std::string(err).rfind("Divide by zero\n", 0), 0u) << err;
    EXPECT_NE(std::string(err).find(": w"), std::string::npos) << err; // the innermost call-stack line
    EXPECT_NE(capture.text().find("** KELVO EXCEPTION **\n"), std::string::npos);
    // The index is left at the failing slot instead of going back to -1, which is how the caller
    // learns which thread to kill.
    EXPECT_EQ(KelvoVirtualMachine::currentThreadIndex, 3);
    KelvoVirtualMachine::killThread(KelvoVirtualMachine::currentThreadIndex);

    theRuns.clear();
    EXPECT_EQ(tick(err), eKelvoIdle);
    // Killing slot 3 does not renumber the others: 4 and 5 keep their slots and run again.
    EXPECT_EQ(theRuns, (std::vector<int>{0, 1, 2, 4, 5}));
    KelvoVirtualMachine::exceptionReportHook = nullptr;
}

// A script can write its own frame links; a frame that links back on itself once made the dump
// grow until memory ran out.
TEST_F(KelvoThreadTest, ACallStackThatLinksBackOnItselfIsCutAtTheStackSize) {
    const int slot = start("void worker()");
    KelvoThread* t = KelvoVirtualMachine::thread(slot);
    const struct {
        const char* name;
        int link; // where the thread's frame links to
    } cases[] = {{"itself", t->frame}, {"a frame that links back", 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A frame holds a code address and, four bytes on, the link to the next frame. The first
        // case links the frame to itself; the second goes from it to offset 16 and back, a loop of
        // two.
        kelvoStore32(t->stack + t->frame, t->pc);
        kelvoStore32(t->stack + t->frame + 4, c.link);
        kelvoStore32(t->stack + 16, t->pc);
        kelvoStore32(t->stack + 16 + 4, t->frame);
        CReportCapture capture;
        KelvoVirtualMachine::dumpCallStack(slot);
        const std::string text = capture.text();
        const long lines = std::count(text.begin(), text.end(), '\n');
        EXPECT_GT(lines, 1);
        // The two words of a frame take 8 bytes, so a stack cannot hold more than its size divided
        // by 8 separate frames; a longer dump would be going round the loop.
        EXPECT_LE(lines, KELVO_STACK_SIZE / 8);
    }
}

TEST_F(KelvoThreadTest, ThreadStartedByTheInstructionFirstRunsNextTick) {
    start("void starter()");
    String err;
    EXPECT_EQ(tick(err), eKelvoIdle);
    // The new thread sits in slot 1, behind the running slot 0, and still gets no turn in the tick
    // that made it.
    EXPECT_EQ(theRuns, (std::vector<int>{0}));
    EXPECT_TRUE(KelvoVirtualMachine::thread(1)->isLive());
    EXPECT_EQ(tick(err), eKelvoIdle);
    // The 0 is from the first tick: starter() resumes after its idle() and returns without
    // logging, so the second tick adds just the 1.
    EXPECT_EQ(theRuns, (std::vector<int>{0, 1}));
    EXPECT_FALSE(KelvoVirtualMachine::thread(0)->isLive()); // starter returned
}

// A thread run at once gets the game's frame time as its slice (1/30 s when no game has said
// otherwise); a tick gives every thread the frame time it is handed.
TEST_F(KelvoThreadTest, ThreadsSeeTheFrameTimeTheyRunWith) {
    // The hook is static, so the one found here is kept and put back for the tests that follow.
    const KelvoVirtualMachine::FrameTimeHook saved = KelvoVirtualMachine::frameTimeHook;
    KelvoVirtualMachine::frameTimeHook = nullptr;
    String err;
    EXPECT_EQ(KelvoVirtualMachine::processThreadSynchronously(start("void sampler()"), err), eKelvoIdle);
    KelvoVirtualMachine::frameTimeHook = [] { return 0.05f; };
    EXPECT_EQ(KelvoVirtualMachine::processThreadSynchronously(start("void sampler()"), err), eKelvoIdle);
    KelvoVirtualMachine::frameTimeHook = saved;
    EXPECT_EQ(theSlices, (std::vector<float>{1.0f / 30.0f, 0.05f}));

    theSlices.clear();
    KelvoVirtualMachine::beginTick(0.125f);
    EXPECT_EQ(KelvoVirtualMachine::processTick(err), eKelvoIdle);
    // Two samples, because both samplers run synchronously above only idled and are still live
    // when the tick comes.
    EXPECT_EQ(theSlices, (std::vector<float>{0.125f, 0.125f}));
}

TEST_F(KelvoThreadTest, TooManyThreads) {
    for (int i = 0; i < KELVO_MAX_THREADS; ++i) {
        // Asserted, since the refusal below means something only when the slots before it are
        // really taken.
        ASSERT_EQ(start("void worker()"), i);
    }
    CReportCapture capture;
    String err;
    EXPECT_EQ(KelvoVirtualMachine::createThread("void worker()", 0, mProgram, err), -1);
    EXPECT_STREQ(err, "Too many threads already active.  (See debug output for list of active threads)");
    EXPECT_NE(capture.text().find("KELVO: Too many theads active.  List of active threads:\n"), std::string::npos);
    // Slot 31 must be among the listed threads, so a table of fewer than 32 slots would fail here.
    EXPECT_NE(capture.text().find("Thread 31 call stack:\n"), std::string::npos);
    EXPECT_NE(capture.text().find(": w\n"), std::string::npos) << capture.text(); // a frame of program "w"
}

TEST_F(KelvoThreadTest, CreateThreadChecksItsArguments) {
    String err;
    EXPECT_EQ(KelvoVirtualMachine::createThread("void nothing()", 0, mProgram, err), -1);
    EXPECT_STREQ(err, "'void nothing()' not found");
    // This name is found, unlike the one before, but stands for a value and not for code, hence a
    // different message.
    EXPECT_EQ(KelvoVirtualMachine::createThread("sizeof(Vector)", 0, mProgram, err), -1);
    EXPECT_STREQ(err, "'sizeof(Vector)' is not a VM function");
    // Argument sizes that must be refused: a negative one, two that are not multiples of 4, and
    // two that leave fewer than 8 bytes below 4096 for the first frame.
    for (int bytes : {-4, 2, 4090, 4092, 4096}) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(KelvoVirtualMachine::createThread(address("void worker()"), bytes, mProgram, err), -1);
    }
    // The largest size accepted: 4088 bytes of arguments, then the frame's two words at 4088 and
    // 4092.
    int slot = KelvoVirtualMachine::createThread(address("void worker()"), 4088, mProgram, err);
    ASSERT_GE(slot, 0);
    KelvoThread* t = KelvoVirtualMachine::thread(slot);
    EXPECT_EQ(t->frame, 4088);
    // The outermost frame has -1 in both words, the places of the code address and the link, as
    // there is nothing to return to.
    EXPECT_EQ(kelvoArgInt(t->stack, 4088), -1);
    EXPECT_EQ(kelvoArgInt(t->stack, 4092), -1);
    // After a creation nextHandle equals the handle just given, so it holds the latest one and not
    // the one to come.
    EXPECT_EQ(t->handle, KelvoVirtualMachine::nextHandle);
    EXPECT_EQ(t->startAddress, address("void worker()"));
}

TEST_F(KelvoThreadTest, HandlesAndSelection) {
    EXPECT_EQ(KelvoVirtualMachine::findThreadByHandle(0), -1); // free slots carry handle 0
    int a = start("void worker()");
    int b = start("void worker()");
    const int handleA = KelvoVirtualMachine::thread(a)->handle;
    const int handleB = KelvoVirtualMachine::thread(b)->handle;
    EXPECT_EQ(handleB, handleA + 1);
    EXPECT_EQ(KelvoVirtualMachine::findThreadByHandle(handleB), b);
    KelvoVirtualMachine::killThread(a);
    EXPECT_EQ(KelvoVirtualMachine::findThreadByHandle(handleA), -1);
    EXPECT_EQ(start("void worker()"), a); // the lowest free slot, with a new handle
    // Slots are reused but the handle moves on, so a handle kept from the killed thread does not
    // find its successor.
    EXPECT_EQ(KelvoVirtualMachine::thread(a)->handle, handleB + 1);

    KelvoVirtualMachine::beginTick(0.25f);
    // Selecting a thread is enough to make gTimeSlice show the frame time from beginTick; no tick
    // has to run.
    KelvoVirtualMachine::selectThread(b);
    EXPECT_EQ(*wordToPointer<float>(KelvoVirtualMachine::timeSlicePointer), 0.25f);
    KelvoVirtualMachine::killAllThreads();
    for (int i = 0; i < KELVO_MAX_THREADS; ++i) {
        EXPECT_FALSE(KelvoVirtualMachine::thread(i)->isLive());
    }
}

TEST_F(KelvoThreadTest, SynchronousRunThatIdles) {
    int slot = start("void worker()");
    String err;
    // Idling is no exception, yet err is filled in: the caller asked for a run to completion. The
    // thread stays live.
    EXPECT_EQ(KelvoVirtualMachine::processThreadSynchronously(slot, err), eKelvoIdle);
    EXPECT_STREQ(err, "Thread did not complete immediately, idle() was called.");
    EXPECT_TRUE(KelvoVirtualMachine::thread(slot)->isLive());
}

TEST_F(KelvoThreadTest, BeginThread) {
    // A function that returns at once gives 0 and leaves nothing behind.
    String err;
    // begin() uses an argument block at offset 16: the result comes back in [16] and the function
    // goes in at [20]. quick() raises the first global from 0 to 1, and the result 0 is copied to
    // the second.
    EXPECT_EQ(run("void begin()", err), eKelvoFinished) << err;
    EXPECT_EQ(dataInt(mProgram, 0), 1);
    EXPECT_EQ(dataInt(mProgram, 4), 0);

    // Started threads run at once up to their first idle().
    const int worker = address("void worker()");
    const int first = beginThread(worker, false);
    EXPECT_GT(first, 0);
    EXPECT_EQ(theRuns.size(), 1u);
    // With false, a function that already has a live thread is refused with 0; with true a second
    // thread of it is made.
    EXPECT_EQ(beginThread(worker, false), 0); // already running
    const int second = beginThread(worker, true);
    EXPECT_GT(second, first);
    EXPECT_EQ(theRuns.size(), 2u);
    EXPECT_EQ(KelvoVirtualMachine::thread(KelvoVirtualMachine::findThreadByHandle(second))->program, mProgram);

    CReportCapture capture;
    EXPECT_EQ(beginThread(0, true), 0);
    // An address that is not 0 but not valid either is refused as well; the report shows it as
    // eight hex digits.
    EXPECT_EQ(beginThread(0x10000, true), 0);
    EXPECT_NE(capture.text().find("WARNING: beginThread() called with invalid VM function address 00010000\n"),
              std::string::npos);
}

TEST_F(KelvoThreadTest, ThreadNatives) {
    const int worker = address("void worker()");
    const int h1 = beginThread(worker, true);
    const int h2 = beginThread(worker, true);
    const int h3 = beginThread(address("void faulty()"), true);
    const int h4 = beginThread(worker, true);
    alignas(4) static uint8_t block[16];

    // Calls the native as a script would: result in word 0, function at offset 4, start handle at
    // 8. Start handle 0 searches from the beginning, another one continues behind that thread, and
    // 0 comes back at the end.
    auto find = [&](int startHandle) {
        kelvoSetInt(block, 4, worker);
        kelvoSetInt(block, 8, startHandle);
        KelvoGlobals_findThreadByFunction_proxy(block);
        return kelvoArgInt(block, 0);
    };
    EXPECT_EQ(find(0), h1);
    EXPECT_EQ(find(h1), h2);
    // h3 is passed over because it runs faulty().
    EXPECT_EQ(find(h2), h4);
    EXPECT_EQ(find(h4), 0);

    // The handle at offset 4 serves the next four calls, since the natives write their result to
    // word 0.
    kelvoSetInt(block, 4, h2);
    KelvoGlobals_isThreadActive_proxy(block);
    EXPECT_EQ(kelvoArgInt(block, 0), 1);
    KelvoGlobals_killThreadByHandle_proxy(block);
    EXPECT_EQ(kelvoArgInt(block, 0), 1);
    KelvoGlobals_killThreadByHandle_proxy(block);
    EXPECT_EQ(kelvoArgInt(block, 0), 0);
    KelvoGlobals_isThreadActive_proxy(block);
    EXPECT_EQ(kelvoArgInt(block, 0), 0);

    kelvoSetInt(block, 4, worker);
    KelvoGlobals_killThreadByFunction_proxy(block);
    // Two are left to kill, h1 and h4, because h2 went by its handle before.
    EXPECT_EQ(kelvoArgInt(block, 0), 2);
    EXPECT_EQ(find(0), 0);
    EXPECT_GE(KelvoVirtualMachine::findThreadByHandle(h3), 0); // the other function's thread stays
}

TEST_F(KelvoThreadTest, NativeThatKillsItsOwnThread) {
    KelvoProgram* p = load("k", R"K(
        .extern N killThreadByHandle "bool killThreadByHandle(int)"
        .extern N logSlot "void logSlot()"
        .global h 4
        .func main "void main()"
            mov [20], @h          ; the handle of this very thread
            call #killThreadByHandle, zero, #16
            call #logSlot
            ret
    )K");
    ASSERT_NE(p, nullptr);
    KelvoVirtualMachine::killAllThreads();
    String err;
    int slot = KelvoVirtualMachine::createThread("void main()", 0, p, err);
    // The handle exists only once the thread does, so it is written into the program's global
    // between creation and the tick. h is the sole global and lies at the start of the program's
    // data.
    kelvoSetInt(KelvoVirtualMachine::dataMemory() + p->mDataBase, 0, KelvoVirtualMachine::thread(slot)->handle);
    EXPECT_EQ(tick(err), eKelvoIdle);
    EXPECT_TRUE(theRuns.empty()); // execution ended with the native call
    EXPECT_FALSE(KelvoVirtualMachine::thread(slot)->isLive());
}

TEST_F(KelvoTest, TickWithoutARunningMachineDoesNothing) {
    // With the machine shut down, a tick must report idle, a handle search must find nothing and
    // killing all threads must simply return.
    KelvoVirtualMachine::kill();
    String err;
    KelvoVirtualMachine::beginTick(1.0f / 30);
    EXPECT_EQ(KelvoVirtualMachine::processTick(err), eKelvoIdle);
    EXPECT_EQ(KelvoVirtualMachine::findThreadByHandle(1), -1);
    KelvoVirtualMachine::killAllThreads();
    KelvoVirtualMachine::init(); // for the fixture's tear-down
}

TEST_F(KelvoTest, ScriptsReadTheFrameTimeThroughGTimeSlice) {
    // gTimeSlice is a pointer, so main() copies it to [8] and reads through it with [[8]+0];
    // kHugeFloat is a plain value and is read directly.
    KelvoProgram* p = load("t", R"K(
        .extern D timeSlice "@float gTimeSlice"
        .extern D huge "float kHugeFloat"
        .global r 8
        .func main "void main()"
            mov [8], @timeSlice
            mov @r, [[8]+0]
            mov @r+4, @huge
            ret
    )K");
    ASSERT_NE(p, nullptr);
    String err;
    ASSERT_EQ(KelvoVirtualMachine::createThread("void main()", 0, p, err), 0);
    KelvoVirtualMachine::beginTick(0.25f);
    // A tick whose thread runs to its end also gives eKelvoIdle; the result does not tell
    // finishing from idling.
    EXPECT_EQ(KelvoVirtualMachine::processTick(err), eKelvoIdle) << err;
    // The script copied the slice while it ran; read through the pointer after the tick it would
    // be 0.
    EXPECT_EQ(dataFloat(p, 0), 0.25f);
    EXPECT_EQ(dataFloat(p, 4), 1e32f);
}
