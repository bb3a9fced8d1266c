// The script interpreter on loop-heavy programs (integer and float arithmetic, script calls,
// string building), side by side with the same algorithms in Lua 5.4. Each benchmark
// iteration is one step of a thread: 1,000 loop rounds (100 for strings) and an idle().
// "rounds/s" compares the two; "instr/s" is the script machine's instruction rate.
#include "engine/ground/strings/kstring.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_globals.h"
#include "tools/content/kelvo_asm.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

#ifdef VELBIN_HAVE_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

namespace {

// Runs four endless script loops through the script machine and, when VELBIN_HAVE_LUA is defined,
// four matching functions through Lua. The benchmark functions only pick a loop; runKelvo and
// runLua do the work, each building a fresh interpreter, loading its whole program outside the
// timed loop and closing it before returning. A script thread is resumed where idle() left it, so
// its outer jump starts the next step, while a Lua function returns and is called again. The round
// and instruction counts are kept by hand beside the programs and must change with them.
const char* const kProgram = R"K(
    .extern N idle "void idle()"
    .string x "x"
    .string empty ""

    .func intLoop "void intLoop()"
        mov [8], zero
    outer1:
        mov [12], zero
    inner1:
        muli [16], [12], #3
        modi [16], [16], #7
        addi [8], [8], [16]
        addi [12], [12], one
        jlti inner1, [12], #1000
        call #idle
        jeqi outer1, zero, zero

    .func floatLoop "void floatLoop()"
        mov [8], #f:1
        mov [20], zero
    outer2:
        mov [12], zero
    inner2:
        mulf [8], [8], #f:0.999
        addf [8], [8], #f:0.5
        mulf [16], [8], #f:0.25
        subf [20], [20], [16]
        addi [12], [12], one
        jlti inner2, [12], #1000
        call #idle
        jeqi outer2, zero, zero

    .func add "void add(int,int,int)"
        addi [-12], [-8], [-4]
        ret

    .func callLoop "void callLoop()"
        mov [8], zero
    outer3:
        mov [12], zero
    inner3:
        mov [20], [12]
        mov [24], #5
        call #add, #28
        addi [8], [8], [16]
        addi [12], [12], one
        jlti inner3, [12], #1000
        call #idle
        jeqi outer3, zero, zero

    .func stringLoop "void stringLoop()"
        cstr [8]
    outer4:
        movs [8], @empty
        mov [12], zero
    inner4:
        cat [8], [8], @x
        addi [12], [12], one
        jlti inner4, [12], #100
        call #idle
        jeqi outer4, zero, zero
)K";

// Instructions of one step once the loop runs: the loop body times the rounds, plus the
// outer jump, the counter reset (and string reset) and the idle call.
struct SKelvoLoop {
    // The quoted signature from the .func line, not the label before it.
    const char* symbol;
    int rounds;
    // Feeds instr/s only; rounds/s does not depend on it.
    int instructionsPerStep;
};
// Five instructions from muli to jlti, then call, jeqi and the mov that clears [12]: 5,003. The
// very first step enters from the top instead of through jeqi, a difference too small to matter.
const SKelvoLoop kIntLoop = {"void intLoop()", 1000, 5 * 1000 + 3};
const SKelvoLoop kFloatLoop = {"void floatLoop()", 1000, 6 * 1000 + 3};
// Six instructions in the loop body and two in add. The call moves the frame by 28, so the
// caller's [20] and [24] are add's [-8] and [-4], and its result in [-12] is the caller's [16].
const SKelvoLoop kCallLoop = {"void callLoop()", 1000, 8 * 1000 + 3};
// The extra instruction outside the rounds is movs, which empties the string so that each step
// grows it from 0 to 100 characters and costs the same.
const SKelvoLoop kStringLoop = {"void stringLoop()", 100, 3 * 100 + 4};

void runKelvo(benchmark::State& state, const SKelvoLoop& loop) {
    KelvoVirtualMachine::init();
    KelvoGlobals::initClass();
    std::string err;
    if (!kelvoLoadSource("bench", nullptr, kProgram, err)) {
        state.SkipWithError(err.c_str());
        KelvoVirtualMachine::kill();
        return;
    }
    String message;
    const int slot = KelvoVirtualMachine::createThread(loop.symbol, 0, KelvoVirtualMachine::program(1), message);
    KelvoThread* thread = KelvoVirtualMachine::thread(slot);
    KelvoVirtualMachine::selectThread(slot);
    for (auto _ : state) {
        // Set again before each step, so no step starts with what an earlier one left of the
        // slice.
        thread->timeSlice = 1.0f / 30;
        // Reaching idle() is the one good outcome; any other state ends the run with the machine's
        // message.
        if (KelvoVirtualMachine::processCurrentThread(message) != eKelvoIdle) {
            state.SkipWithError(static_cast<const char*>(message));
            break;
        }
    }
    // kIsRate divides by the measured time: 2,000 steps of 1,000 rounds in half a second give 4
    // million rounds/s.
    state.counters["rounds/s"] =
        benchmark::Counter(double(state.iterations()) * loop.rounds, benchmark::Counter::kIsRate);
    state.counters["instr/s"] =
        benchmark::Counter(double(state.iterations()) * loop.instructionsPerStep, benchmark::Counter::kIsRate);
    KelvoVirtualMachine::selectThread(-1);
    KelvoVirtualMachine::kill();
}

void BM_Kelvo_IntArithmetic(benchmark::State& state) {
    runKelvo(state, kIntLoop);
}
void BM_Kelvo_FloatArithmetic(benchmark::State& state) {
    runKelvo(state, kFloatLoop);
}
void BM_Kelvo_Calls(benchmark::State& state) {
    runKelvo(state, kCallLoop);
}
void BM_Kelvo_StringBuilding(benchmark::State& state) {
    runKelvo(state, kStringLoop);
}

BENCHMARK(BM_Kelvo_IntArithmetic);
BENCHMARK(BM_Kelvo_FloatArithmetic);
BENCHMARK(BM_Kelvo_Calls);
BENCHMARK(BM_Kelvo_StringBuilding);

#ifdef VELBIN_HAVE_LUA

// The same loops; each call of a step function is one benchmark iteration.
const char* const kLuaProgram = R"(
    local sum, x, y, s = 0, 1.0, 0.0, ""
    local function add(a, b) return a + b end
    function intLoop()
        local i = 0
        while i < 1000 do
            local t = i * 3 % 7
            sum = sum + t
            i = i + 1
        end
    end
    function floatLoop()
        local i = 0
        while i < 1000 do
            x = x * 0.999 + 0.5
            y = y - x * 0.25
            i = i + 1
        end
    end
    function callLoop()
        local i = 0
        while i < 1000 do
            sum = sum + add(i, 5)
            i = i + 1
        end
    end
    function stringLoop()
        s = ""
        local i = 0
        while i < 100 do
            s = s .. "x"
            i = i + 1
        end
    end
)";

void runLua(benchmark::State& state, const char* function, int rounds) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // Running the chunk is what defines the global step functions; sum, x, y and s stay alive
    // between calls as their upvalues.
    if (luaL_dostring(L, kLuaProgram) != LUA_OK) {
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    for (auto _ : state) {
        lua_getglobal(L, function);
        // The call pops the function and asks for no results, so the Lua stack stays level over
        // any number of iterations. On an error the message is left on top, and is read before
        // lua_close frees it.
        if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
    }
    // Same counter name and formula as in runKelvo, so the two columns compare directly.
    state.counters["rounds/s"] = benchmark::Counter(double(state.iterations()) * rounds, benchmark::Counter::kIsRate);
    lua_close(L);
}

void BM_Lua_IntArithmetic(benchmark::State& state) {
    // The count must equal the loop limit in kLuaProgram, since nothing checks one against the
    // other.
    runLua(state, "intLoop", 1000);
}
void BM_Lua_FloatArithmetic(benchmark::State& state) {
    runLua(state, "floatLoop", 1000);
}
void BM_Lua_Calls(benchmark::State& state) {
    runLua(state, "callLoop", 1000);
}
void BM_Lua_StringBuilding(benchmark::State& state) {
    runLua(state, "stringLoop", 100);
}

BENCHMARK(BM_Lua_IntArithmetic);
BENCHMARK(BM_Lua_FloatArithmetic);
BENCHMARK(BM_Lua_Calls);
BENCHMARK(BM_Lua_StringBuilding);

#endif

} // namespace

BENCHMARK_MAIN();
