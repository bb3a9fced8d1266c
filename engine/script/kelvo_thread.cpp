// Script threads: the 32 slots, creation and destruction, the per-frame scheduler,
// synchronous runs and call-stack dumps (see kelvo.h).
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/memory/address_word.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_internal.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

ProfileTag ourProcessTickTag("KelvoVirtualMachine_processTick");

struct KelvoCallStackEntry {
    char text[256];
};

// The most frames a stack can hold: a script may store anything in its frame links, and a
// chain that links back on itself is cut here instead of being followed for ever.
constexpr int kMaxCallStackFrames = KELVO_STACK_SIZE / 8;

// The thread's frames, innermost first.
std::vector<KelvoCallStackEntry> buildCallStack(const KelvoThread& t) {
    // The walk starts from the thread's live pc and frame, then follows the pairs saved on its
    // stack. Each frame offset addresses two words: the return pc, and 4 bytes above it the
    // caller's frame. A freed slot has pc -1, so its list comes out empty.
    std::vector<KelvoCallStackEntry> lines;
    int pc = t.pc;
    int frame = t.frame;
    // The frame may be at most KELVO_STACK_SIZE - 8 because both saved words are read from it
    // below. The -1 pair that createThread stores at the stack's bottom ends a normal walk.
    while (frame >= 0 && frame <= KELVO_STACK_SIZE - 8 && (frame & 3) == 0 && pc >= 0 &&
           int(lines.size()) < kMaxCallStackFrames) {
        KelvoCallStackEntry line;
        KelvoExport* exp = KelvoVirtualMachine::getExportForCodeAddress(pc);
        if (exp) {
            KelvoProgram* owner = nullptr;
            for (int i = 0; i < KelvoVirtualMachine::programCount; ++i) {
                if (KelvoVirtualMachine::program(i)->mIndex == exp->programIndex) {
                    owner = KelvoVirtualMachine::program(i);
                }
            }
            std::snprintf(line.text, sizeof(line.text), "%04X: %s", unsigned(pc), owner ? owner->mName : "???");
        } else {
            std::snprintf(line.text, sizeof(line.text), "%04X: ???", unsigned(pc));
        }
        lines.push_back(line);
        pc = kelvoLoad32(t.stack + frame);
        frame = kelvoLoad32(t.stack + frame + 4);
    }
    return lines;
}

} // namespace

// Clears the bookkeeping only: destructorCount is dropped without destructing anything, so
// variables still on the destructor stack must be unwound first, as killThread does. Handle 0 is
// the value findThreadByHandle refuses, so old handles stop matching this slot.
void KelvoVirtualMachine::freeThreadSlot(int slot) {
    KelvoThread& t = threadList[slot];
    t.program = nullptr;
    t.pc = -1;
    t.startAddress = -1;
    t.handle = 0;
    t.frame = 0;
    t.timeSlice = 0.0f;
    t.destructorCount = 0;
}

int KelvoVirtualMachine::findFreeThreadSlot() {
    for (int i = 0; i < KELVO_MAX_THREADS; ++i) {
        if (!threadList[i].isLive()) {
            return i;
        }
    }
    return -1;
}

void KelvoVirtualMachine::dumpCallStack(int slot) {
    for (const KelvoCallStackEntry& line : buildCallStack(threadList[slot])) {
        debugPrintf("%s\n", line.text);
    }
}

// Returns the slot index, or -1 with the reason in err. The new thread doesn't run here: its time
// slice is 0, so processTick passes over it until beginTick or processThreadSynchronously gives it
// time.
int KelvoVirtualMachine::createThread(int address, int argumentBytes, KelvoProgram* program, String& err) {
    // The arguments and the bottom marker after them must fit in the stack.
    if (argumentBytes < 0 || (argumentBytes & 3) || argumentBytes > KELVO_STACK_SIZE - 8) {
        err.printf("Invalid thread argument size %d", argumentBytes);
        return -1;
    }
    int slot = findFreeThreadSlot();
    if (slot < 0) {
        debugPrintf("KELVO: Too many theads active.  List of active threads:\n");
        for (int i = 0; i < KELVO_MAX_THREADS; ++i) {
            debugPrintf("Thread %d call stack:\n", i);
            debugPrintIndent(1);
            dumpCallStack(i);
            debugPrintIndent(-1);
        }
        err = "Too many threads already active.  (See debug output for list of active threads)";
        return -1;
    }
    KelvoThread& t = threadList[slot];
    t.program = program;
    t.pc = address;
    t.startAddress = address;
    // Arguments lie at the bottom of the stack, zeroed, and the first frame sits just above them.
    // With 8 argument bytes, bytes 0 to 7 are zero, the return pc -1 is at 8, the caller frame -1
    // is at 12, and frame is 8.
    t.frame = argumentBytes;
    std::memset(t.stack, 0, size_t(argumentBytes));
    kelvoStore32(t.stack + argumentBytes, -1);
    kelvoStore32(t.stack + argumentBytes + 4, -1);
    t.timeSlice = 0.0f;
    t.destructorCount = 0;
    t.handle = ++nextHandle;
    return slot;
}

int KelvoVirtualMachine::createThread(const char* symbol, int argumentBytes, KelvoProgram* program, String& err) {
    KelvoExport* exp = findExport(symbol);
    if (!exp) {
        err.printf("'%s' not found", symbol);
        return -1;
    }
    if (exp->kind != KelvoExport::eCode) {
        err.printf("'%s' is not a VM function", symbol);
        return -1;
    }
    return createThread(exp->value, argumentBytes, program, err);
}

// Destructs in reverse order of registration. The count is lowered before destructVariable runs,
// so an entry is already off the stack while its destructor works.
void KelvoVirtualMachine::runThreadDestructors(int slot) {
    KelvoThread& t = threadList[slot];
    while (t.destructorCount > 0) {
        KelvoDestructorStackEntry entry = t.destructorStack[--t.destructorCount];
        destructVariable(entry);
    }
}

// Destructors come first because freeThreadSlot zeroes their count. An index out of range is
// ignored, and the result is 0 in every case.
int KelvoVirtualMachine::killThread(int slot) {
    if (!threadList || slot < 0 || slot >= KELVO_MAX_THREADS) {
        return 0;
    }
    runThreadDestructors(slot);
    freeThreadSlot(slot);
    return 0;
}

void KelvoVirtualMachine::killAllThreads() {
    if (!threadList) {
        return;
    }
    for (int i = 0; i < KELVO_MAX_THREADS; ++i) {
        killThread(i);
    }
}

int KelvoVirtualMachine::findThreadByHandle(int handle) {
    if (handle == 0 || !threadList) {
        return -1;
    }
    for (int i = 0; i < KELVO_MAX_THREADS; ++i) {
        if (threadList[i].isLive() && threadList[i].handle == handle) {
            return i;
        }
    }
    return -1;
}

// Makes `slot` current and points timeSlicePointer at that thread's own time slice. An index out
// of range, by custom -1, selects no thread; the pointer then goes to a shared dummy, which is
// reset to 0 so that an earlier write through it doesn't linger.
void KelvoVirtualMachine::selectThread(int slot) {
    if (!threadList || slot < 0 || slot >= KELVO_MAX_THREADS) {
        currentThreadIndex = -1;
        gKelvoZeroTimeSlice = 0.0f;
        timeSlicePointer = addressToWord(&gKelvoZeroTimeSlice);
        return;
    }
    currentThreadIndex = slot;
    timeSlicePointer = addressToWord(&threadList[slot].timeSlice);
}

void KelvoVirtualMachine::beginTick(float frameTime) {
    if (!threadList) {
        return; // the machine is not running: no threads
    }
    // With no thread selected, the next processTick starts its scan at slot 0.
    selectThread(-1);
    for (int i = 0; i < KELVO_MAX_THREADS; ++i) {
        if (threadList[i].isLive()) {
            // The slice is set, not added to, so time left from the previous frame is lost.
            threadList[i].timeSlice = frameTime;
        }
    }
}

// Runs threads until none has time left, then returns eKelvoIdle. A negative result from a thread
// ends the call early, after the error is reported; calling again without beginTick resumes the
// scan at the thread that is still selected.
EProcessTickResult KelvoVirtualMachine::processTick(String& err) {
    KelvoProfileScope profile(ourProcessTickTag);
    if (!threadList) {
        return eKelvoIdle;
    }
    int scan = currentThreadIndex >= 0 ? currentThreadIndex : 0;
    for (;;) {
        selectThread(-1);
        int found = -1;
        for (int n = 0; n < KELVO_MAX_THREADS; ++n) {
            KelvoThread& t = threadList[scan];
            if (t.isLive() && t.timeSlice > 0.0f) {
                found = scan;
                break;
            }
            // `scan` wraps past the last slot, and it isn't advanced after a successful run. The
            // same thread is therefore tried first again and keeps running until its slice is used
            // up or it is no longer live.
            scan = (scan + 1) % KELVO_MAX_THREADS;
        }
        if (found < 0) {
            return eKelvoIdle;
        }
        selectThread(found);
        EProcessTickResult result = processCurrentThread(err);
        if (result >= 0) {
            continue;
        }
        debugPrintf("** KELVO EXCEPTION **\n");
        debugPrintf("%s\n", static_cast<const char*>(err));
        std::vector<KelvoCallStackEntry> lines = buildCallStack(threadList[found]);
        for (const KelvoCallStackEntry& line : lines) {
            debugPrintf("%s\n", line.text);
        }
        err += "\n";
        // The hook gets the message plus the innermost frame only, while the debug output has the
        // whole stack. The list can be empty if the thread's pc or frame is unusable.
        if (!lines.empty()) {
            err += lines[0].text;
        }
        if (exceptionReportHook) {
            exceptionReportHook(err);
        }
        return result;
    }
}

// Can be called while another thread is running: the previous selection, even -1, is put back
// afterwards. `slot` must be a valid index, since it isn't checked before threadList is indexed. A
// thread that goes idle is reported in err but stays in its slot, where later ticks can continue
// it.
EProcessTickResult KelvoVirtualMachine::processThreadSynchronously(int slot, String& err) {
    int previous = currentThreadIndex;
    selectThread(slot);
    threadList[slot].timeSlice = gameFrameTime();
    EProcessTickResult result = processCurrentThread(err);
    selectThread(previous);
    if (result == eKelvoIdle) {
        err = "Thread did not complete immediately, idle() was called.";
    }
    return result;
}

// Unwinds the current thread's destructor stack to the nearest handler. A handler is two entries:
// address -1 holding the handler's pc, and above it address -2 holding the frame to restore. Other
// entries are variables to destruct. For {-1, 0x120}, {-2, 64}, variable, the variable is
// destructed, frame becomes 64, and the thread resumes at 0x120.
EProcessTickResult KelvoVirtualMachine::handleExceptionOnCurrentThread(String& err) {
    // Nothing ran and no slot was freed: not the "finished" result.
    if (currentThreadIndex < 0) {
        err = "No thread selected";
        return eKelvoIdle;
    }
    int slot = currentThreadIndex;
    KelvoThread& t = threadList[slot];
    bool corrupt = false;
    while (t.destructorCount > 0) {
        KelvoDestructorStackEntry entry = t.destructorStack[--t.destructorCount];
        if (entry.address == -1) {
            corrupt = true; // a handler without its frame marker
            break;
        }
        if (entry.address != -2) {
            destructVariable(entry);
            continue;
        }
        int frame = entry.destructor;
        if (frame >= 0 && frame < KELVO_STACK_SIZE && t.destructorCount > 0 &&
            t.destructorStack[t.destructorCount - 1].address == -1 &&
            t.destructorStack[t.destructorCount - 1].destructor <= 0xFFFF) {
            int handler = t.destructorStack[--t.destructorCount].destructor;
            t.frame = frame;
            t.pc = handler;
            return processCurrentThread(err);
        }
        corrupt = true;
        break;
    }
    if (corrupt) {
        err = "Corrupt exception unwind stack";
        // The loop stopped early, so entries may remain; in the unhandled case it has already
        // emptied the stack.
        runThreadDestructors(slot);
    } else {
        err = "Unhandled exception";
    }
    freeThreadSlot(slot);
    return eKelvoFinished;
}

int beginThread(int address, bool allowDuplicateFunction) {
    if (address < 1 || address > 0xFFFF) {
        debugPrintf("WARNING: beginThread() called with invalid VM function address %08X\n", unsigned(address));
        return 0;
    }
    if (!allowDuplicateFunction) {
        for (int i = 0; i < KELVO_MAX_THREADS; ++i) {
            KelvoThread* t = KelvoVirtualMachine::thread(i);
            // Compares the entry address, not pc, so a duplicate is found however far the other
            // thread has run.
            if (t->isLive() && t->startAddress == address) {
                return 0;
            }
        }
    }
    // A new thread takes the program of the thread that starts it; without one it falls back to
    // the program at index 1, if there is one.
    KelvoProgram* program = nullptr;
    int current = KelvoVirtualMachine::currentThreadIndex;
    if (current >= 0) {
        program = KelvoVirtualMachine::thread(current)->program;
    }
    if (!program && KelvoVirtualMachine::programCount > 1) {
        program = KelvoVirtualMachine::program(1);
    }
    String err;
    int slot = KelvoVirtualMachine::createThread(address, 0, program, err);
    if (slot < 0) {
        debugPrintf("WARNING: beginThread() failed: %s\n", static_cast<const char*>(err));
        return 0;
    }
    KelvoVirtualMachine::processThreadSynchronously(slot, err);
    // The handle is read after the first run, so a slot freed during that run gives 0, the same
    // value as a failure to start.
    return KelvoVirtualMachine::thread(slot)->handle;
}
