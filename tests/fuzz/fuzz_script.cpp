// Script programs: the input is a program file. It loads or is refused with a message; a
// program that loads has each of its functions run as a thread for a few ticks, on a fresh
// machine per input.
#include "engine/ground/memory/remote_heap.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_heap.h"
#include "engine/script/kelvo.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/content/kelvo_asm.h"

#include <cstring>
#include <string>

namespace {

constexpr int kFunctionsRun = 8;
constexpr int kTicks = 4;

void runFunctions(KelvoProgram* program) {
    // The load ran the program's initialisation function already; a second run would construct
    // its global Strings again over the live ones, which loses their blocks for the process (as
    // the instruction is defined), and the string heap would fill over many inputs.
    const String initName = program->getInitFunctionName(true);
    const KelvoExport* init = KelvoVirtualMachine::findExport(static_cast<const char*>(initName));
    int started = 0;
    for (int i = 0; i < KelvoVirtualMachine::exportCount && started < kFunctionsRun; ++i) {
        const KelvoExport& e = KelvoVirtualMachine::exportList[i];
        if (e.kind != KelvoExport::eCode || e.programIndex != program->mIndex || &e == init) {
            continue;
        }
        String err;
        int slot = KelvoVirtualMachine::createThread(e.value, 0, program, err);
        if (slot < 0) {
            FUZZ_CHECK(err[0] != 0);
            continue;
        }
        ++started;
        KelvoVirtualMachine::processThreadSynchronously(slot, err);
    }
    for (int tick = 0; tick < kTicks; ++tick) {
        String err;
        KelvoVirtualMachine::beginTick(1.0f / 60.0f);
        KelvoVirtualMachine::processTick(err);
    }
}

void runProgram(const uint8_t* data, size_t size) {
    KelvoVirtualMachine::init();
    String err;
    KelvoProgram* program = KelvoVirtualMachine::createProgram("fuzz", nullptr, err);
    FUZZ_CHECK(program != nullptr);
    if (program->loadFromMemory("fuzz.kelvo", reinterpret_cast<const char*>(data), int(size), err)) {
        runFunctions(program);
    } else {
        FUZZ_CHECK(err[0] != 0);
    }
    KelvoVirtualMachine::kill();
}

// A program may write Strings into globals it never constructed: no destructor was registered
// for them, so unloading keeps their blocks for the process (as the instructions are defined).
// Over many inputs the 64 KB string heap would fill and stop an innocent input, so blocks
// that came alive during an input and outlive the machine are given back here; a block still
// live before the input must still be live after it: the machine frees only what it made.
using LiveBlocks = std::string;

LiveBlocks theBlocksBefore;
int theBlockCountBefore = 0;

LiveBlocks liveBlocks() {
    return LiveBlocks(reinterpret_cast<const char*>(gFastStringLiveBlocks),
                      String::kFastMemoryPoolSize / kFastHeapAlignment / 8);
}

void reclaimBlocksOfProgram() {
    // The machine's last native error message outlives it; it is the input's too.
    KelvoVirtualMachine::nativeFunctionExceptionMessage.empty();
    KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
    const LiveBlocks& before = theBlocksBefore;
    const LiveBlocks after = liveBlocks();
    for (size_t byte = 0; byte < after.size(); ++byte) {
        const uint8_t born = uint8_t(after[byte]) & ~uint8_t(before[byte]);
        for (int bit = 0; bit < 8; ++bit) {
            if (!(born >> bit & 1)) {
                continue;
            }
            // Bit i marks the block whose characters start at pool offset 4 + 4 * i.
            char* chars = String::fastMemoryPool + 4 + kFastHeapAlignment * (byte * 8 + bit);
            for (int guard = 0; isLiveFastString(chars) && guard < 65536; ++guard) {
                String::decRef(chars);
            }
            FUZZ_CHECK(!isLiveFastString(chars));
        }
    }
    FUZZ_CHECK(liveBlocks() == before);
    FUZZ_CHECK(getFastStringHeap().mUsedBlocks == theBlockCountBefore);
}

void run(const uint8_t* data, size_t size) {
    theBlocksBefore = liveBlocks();
    theBlockCountBefore = getFastStringHeap().mUsedBlocks;
    runProgram(data, size);
    reclaimBlocksOfProgram();
}

void seed(FuzzSeeds& out, const char* name, const std::string& source) {
    std::string text;
    std::string err;
    if (!kelvoAssemble("fuzz", source, text, err)) {
        fuzzCheckFailed(err.c_str(), __FILE__, __LINE__);
    }
    out.push_back({name, text});
}

void seeds(FuzzSeeds& out) {
    seed(out, "arithmetic", R"K(
        .global total 4 "int gTotal"
        .global ratio 4
        .func main "void main()"
            mov [8], #10
        loop:
            addi @total, @total, [8]
            subi [8], [8], one
            jnei loop, [8], zero
            itof @ratio, @total
            divf @ratio, @ratio, #f:2.5
            ret
    )K");
    seed(out, "strings", R"K(
        .string hello "hello"
        .global text 4
        .func init "void __fuzz_init()"
            cstr @text
            movs @text, @hello
            cat @text, @text, @hello
            ret
        .func numbers "void numbers()"
            cstr [8]
            itos [8], #42
            cat @text, @text, [8]
            destroy [8]
            ret
    )K");
    seed(out, "try", R"K(
        .func guarded "void guarded()"
            try handler
            divi [8], one, zero
            endtry
        handler:
            ret
    )K");
}

// Exports at impossible addresses, and programs that break the rules the machine keeps for
// destructors and try blocks, stop the program with the machine's own messages.
const char* const kStops[] = {
    "Invalid VM code address", "Invalid data address",           "Invalid member variable offset",
    "Invalid class size",      "KelvoVirtualMachine::addExport", "Program ",
    "Thread destructor stack", "KelvoProgram::destructVariable", nullptr};

// After a stop the machine is left mid-step: the next input starts it afresh.
void restart() {
    KelvoVirtualMachine::kill();
    reclaimBlocksOfProgram();
}

const SFuzzTarget kTarget = {"script", nullptr, run, seeds, kStops, restart};
const CFuzzRegistration theRegistration(kTarget);

} // namespace
