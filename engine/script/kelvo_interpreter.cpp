// The script interpreter: decoding operands into plain addresses, the instruction set,
// destructor stacks and try blocks (see kelvo.h).
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/address_word.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_access.h"
#include "engine/script/kelvo_internal.h"
#include "engine/script/kelvo_opcodes.h"
#include "engine/script/kelvo_string.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

ProfileTag gKelvoCallNativeTag("KelvoVirtualMachine_callNativeFunction");
// One row per operand position, so that an immediate src1 and an immediate src2 can be in use at
// once. A row has room for a 12-byte vector.
alignas(16) uint8_t gKelvoWorkCells[eKelvoOperandCount][16];

namespace {

ProfileTag ourProcessCurrentThreadTag("KelvoVirtualMachine_processCurrentThread");

// Argument blocks of native destructors, one per nesting level.
constexpr int kMaxDestructorNesting = 64;
// One word per level is enough: registration turns away native destructors whose block is larger
// than 4 bytes, and that word is the address of the variable.
alignas(16) uint32_t ourDestructorBlocks[kMaxDestructorNesting];
// The index of the next free block. It goes up before a native destructor is called and down after
// it, so a destructor that leads to another one keeps its own argument.
int ourDestructorNesting = 0;

// Decoding failures and the start of their messages.
constexpr int kStackUnderflow = 1;
constexpr int kStackOverflow = 2;
constexpr int kInvalidPointer = 3;
// Indexed by the failure codes above. Index 0 means no failure, so no message is built from it.
const char* const kOperandFailures[4] = {"", "Stack underflow", "Stack overflow", "Invalid pointer"};
// Indexed by operand position, in the order in which an instruction's operands are decoded.
const char* const kOperandNames[eKelvoOperandCount] = {"dest", "src1", "src2"};

// Whether a script may reach `size` bytes at `word`, for the addresses that are not simply in
// the data storage or the thread's own stack; out of line, off the path of ordinary operands.
__attribute__((noinline)) bool reachable(uint32_t word, int size) {
    // The first test turns away null and small numbers, such as script function addresses, without
    // a search; kelvoAccess decides about the rest.
    return word >= 0x10000u && kelvoAccess(word, size) != nullptr;
}

// The address of one operand's storage, consuming its extension words. `kSize` is what the
// opcode reads or writes there (0: only the address is used), known where each opcode's
// handler decodes its operands, so the bounds below fold to one comparison. On failure
// `failure` is set.
template <EKelvoOperand kPos, int kSize>
inline __attribute__((always_inline)) uint8_t* decodeOperand(uint32_t instruction, const uint16_t* code, int& next,
                                                             int frame, uint8_t* stack, int& failure) {
    // The last offset at which the operand still fits. A 12-byte vector may start no later than
    // KELVO_STACK_SIZE - 12. An operand of size 0 counts as one byte, so even a bare address has
    // to lie within the stack.
    constexpr int64_t kLastStart = KELVO_STACK_SIZE - (kSize ? kSize : 1);
    const EKelvoOperandMode mode = kelvoModeOf(instruction, kPos);
    uint8_t* const cell = gKelvoWorkCells[kPos];
    int64_t offset;
    // The stack and small immediates are by far the most common: test them before the switch.
    if (__builtin_expect(mode == eKelvoModeStack16, 1)) {
        // The frame can be any 32-bit value, as a return reloads it from the stack, which scripts
        // can write. The sum is therefore formed in 64 bits, where it cannot wrap, and is checked
        // for every operand.
        offset = int64_t(frame) + int16_t(code[next++]);
        // One unsigned comparison covers both ends: a negative offset such as -4 turns into a huge
        // number and fails as well.
        if (__builtin_expect(uint64_t(offset) <= uint64_t(kLastStart), 1)) {
            return stack + offset;
        }
        // Only now, off the common path, is it worked out which end was missed.
        failure = offset < 0 ? kStackUnderflow : kStackOverflow;
        return nullptr;
    }
    if (mode == eKelvoModeImmediate16) {
        // The 16-bit word is sign-extended, so 0xFFFF stands for -1. The value goes into a cell
        // because handlers expect an address for each operand.
        kelvoStore32(cell, int16_t(code[next++]));
        return cell;
    }
    // Then an operand the opcode does not use and the constant 1, before the rarer modes.
    if (mode == eKelvoModeZero) {
        // The cell is cleared on each use, since an earlier instruction may have written through
        // it. Twelve bytes make it a zero of any type up to a vector. An operand of size 0 is not
        // read, so the clearing is skipped.
        if (kSize) {
            std::memset(cell, 0, 12);
        }
        return cell;
    }
    if (mode == eKelvoModeOne) {
        // This is the integer 1 in the first four bytes, not the float 1.0; the rest of the cell
        // is cleared so that nothing old remains there.
        std::memset(cell, 0, 12);
        kelvoStore32(cell, 1);
        return cell;
    }
    switch (mode) {
    case eKelvoModeImmediate32:
        // The high half comes first in code: the words 0x0001 and 0x0002 give 0x00010002.
        kelvoStore32(cell, int32_t((uint32_t(code[next]) << 16) | code[next + 1]));
        next += 2;
        return cell;
    case eKelvoModeAbsolute: {
        // Built from two code words like a 32-bit immediate, but used as the address of the
        // operand, not as its value.
        const uint32_t address = (uint32_t(code[next]) << 16) | code[next + 1];
        next += 2;
        // The verifier proved these inside the data storage or a handed global; the storage
        // cannot go away, a global's block can.
        if (kSize && address - uint32_t(uintptr_t(KelvoVirtualMachine::data)) > uint32_t(KELVO_DATA_BYTES - kSize) &&
            !reachable(address, kSize)) {
            // The address is still returned below. The decoding macro looks at the failure code,
            // not at the pointer, so the operand is not used.
            failure = kInvalidPointer;
        }
        return static_cast<uint8_t*>(wordToAddress(address));
    }
    case eKelvoModeStack32:
        // The displacement is a full 32-bit one here; the bounds are tested after the switch.
        offset = int64_t(frame) + int32_t((uint32_t(code[next]) << 16) | code[next + 1]);
        next += 2;
        break;
    case eKelvoModeIndirect:
    default: { // the only mode left: a pointer in a stack slot plus a displacement
        // The first word finds the slot that holds the pointer, the second is added to the pointer
        // itself. With frame 100 and the words 8 and 4, the pointer is read at stack offset 108
        // and the operand lies 4 bytes past where it points.
        offset = int64_t(frame) + int16_t(code[next]);
        const int displacement = int16_t(code[next + 1]);
        next += 2;
        if (offset < 0) {
            failure = kStackUnderflow;
            return nullptr;
        }
        // All four bytes of the pointer must be inside the stack before it is loaded; the operand
        // it points to is tested separately below.
        if (offset + 4 > KELVO_STACK_SIZE) {
            failure = kStackOverflow;
            return nullptr;
        }
        uint32_t pointer = uint32_t(kelvoLoad32(stack + offset));
        // Without this test a member at displacement 8 of a null object would get the address 8,
        // which no longer looks like null to a handler that uses the address alone.
        if (pointer) {
            pointer += uint32_t(displacement); // a null pointer stays null
        }
        // A pointer a script made: only memory the machine owns or was handed.
        if (kSize && pointer - uint32_t(uintptr_t(stack)) > uint32_t(KELVO_STACK_SIZE - kSize) &&
            !reachable(pointer, kSize)) {
            // The thread's own stack was tried first, by one subtraction and comparison, and the
            // slower search has refused the address too. As above, it is the failure code that
            // stops the instruction.
            failure = kInvalidPointer;
        }
        return static_cast<uint8_t*>(wordToAddress(pointer));
    }
    }
    // Stack32: the whole operand must lie inside the stack.
    if (offset < 0) {
        failure = kStackUnderflow;
        return nullptr;
    }
    // The same limit as for the short form: the start may be at most kLastStart, so the last byte
    // is still in the stack.
    if (offset > kLastStart) {
        failure = kStackOverflow;
        return nullptr;
    }
    return stack + offset;
}

// Copies through memcpy because operands need not be aligned for floats. Handlers load their
// sources completely before they store, so the destination may overlap a source.
inline void loadVector(const uint8_t* p, float v[3]) {
    std::memcpy(v, p, 12);
}
inline void storeVector(uint8_t* p, const float v[3]) {
    std::memcpy(p, v, 12);
}

// Only the low byte counts: 1 is true, but 0x100 is false. Two true values with different bits
// therefore compare equal as bools.
inline bool boolOf(const uint8_t* p) {
    return (kelvoLoad32(p) & 0xFF) != 0;
}

// Compares without regard to case, so "Door" equals "door". Callers check both words with
// KELVO_CHECK_STRING first, since the characters are read here.
bool stringsEqual(const uint8_t* a, const uint8_t* b) {
    uint32_t wa = kelvoStringWord(a);
    uint32_t wb = kelvoStringWord(b);
    // The same word means the same text, and two zero words are equal as well, so the characters
    // need not be read.
    if (wa == wb) {
        return true;
    }
    // One zero word against a nonzero one counts as different; a zero word has no characters to
    // pass to strcasecmp.
    if (!wa || !wb) {
        return false;
    }
    return strcasecmp(kelvoStringChars(wa), kelvoStringChars(wb)) == 0;
}

// Compares as floats, not as bytes: 0.0 equals -0.0, and a vector with a NaN component is not
// equal even to itself.
bool vectorsEqual(const uint8_t* a, const uint8_t* b) {
    float va[3];
    float vb[3];
    loadVector(a, va);
    loadVector(b, vb);
    return va[0] == vb[0] && va[1] == vb[1] && va[2] == vb[2];
}

// floor() as an integer, saturated: the conversion of an out-of-range float is undefined in C++.
int32_t floatToInt(float f) {
    // Rounds down, not toward zero: 2.9 gives 2 and -2.1 gives -3.
    float r = std::floor(f);
    // Written as a negated test so that NaN, for which each comparison is false, ends up here too.
    // The bound is exactly representable as a float, so -2147483648 itself still converts.
    if (!(r >= -2147483648.0f)) {
        return INT32_MIN; // also NaN
    }
    // INT32_MAX has no exact float; the next float up is 2^31, the first value that does not fit.
    // An input of 3e9 therefore gives 2147483647.
    if (r >= 2147483648.0f) {
        return INT32_MAX;
    }
    return int32_t(r);
}

// The message of a failed step. Out of line and cold, so that the many failure sites leave the
// instruction loop lean; no more than four arguments, so that nothing goes on the stack.
__attribute__((cold, noinline, format(printf, 3, 4))) EProcessTickResult
failWith(String& err, EProcessTickResult result, const char* format, ...) {
    // Formats into the caller's err and hands the result code back, so that a failure site can do
    // both in a single return statement.
    va_list args;
    va_start(args, format);
    err.vprintf(format, args);
    va_end(args);
    return result;
}

void setStringFormatted(uint8_t* slot, const char* format, ...) __attribute__((format(printf, 2, 3)));
void setStringFormatted(uint8_t* slot, const char* format, ...) {
    // Longer text is cut at 255 characters. The longest use here, a vector of three %g numbers of
    // up to 12 characters plus braces and separators, stays far below that.
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // The slot changes only after the text is complete, and the numbers were read by the caller,
    // so the slot may share memory with the source operand.
    kelvoStringSetText(slot, buffer);
}

} // namespace

void KelvoVirtualMachine::stringDestructor(void* block) {
    if (!block) {
        return;
    }
    // The block carries the address of the String variable, not the String, as destructVariable
    // passes it.
    const uint32_t address = uint32_t(kelvoLoad32(block));
    if (!address) {
        return;
    }
    // The address was registered by a script: release only a String the script may reach.
    uint8_t* slot = kelvoAccess(address, 4);
    // Two tests in this order: the variable must be reachable before its word is read, and the
    // word must be a String before it is released. On failure nothing is freed and an exception is
    // raised for the caller to find.
    if (!slot || !kelvoIsStringWord(kelvoStringWord(slot))) {
        nativeFunctionException("Invalid String variable in destructor", eKelvoInvalidPointer);
        return;
    }
    kelvoStringRelease(slot);
}

// Carries out one entry taken from a destructor stack. The entry can be a try marker, a native
// destructor, which is called directly, or a script function, which runs to its end on a thread of
// its own before this returns.
void KelvoVirtualMachine::destructVariable(const KelvoDestructorStackEntry& entry) {
    // These addresses are no variables. A try block pushes -1 and -2, whose second field holds a
    // code address and a frame, so calling it as a destructor would be wrong.
    if (entry.address >= -16 && entry.address <= -1) {
        return; // try markers
    }
    // Compared as unsigned, because a native address with the top bit set would be negative as an
    // int and be taken for a script function.
    if (uint32_t(entry.destructor) > 0x10000u) {
        if (ourDestructorNesting >= kMaxDestructorNesting) {
            GTFO("KelvoProgram::destructVariable - destructors nested too deeply");
        }
        // The block is claimed before the call, so a destructor started from inside this one gets
        // the next word and does not overwrite this argument.
        uint32_t* block = &ourDestructorBlocks[ourDestructorNesting++];
        *block = uint32_t(entry.address);
        KelvoNativeFunction fn = reinterpret_cast<KelvoNativeFunction>(wordToAddress(uint32_t(entry.destructor)));
        // Remembers an exception that was raised earlier and not yet picked up. Only one that the
        // destructor itself raised may be cleared below; the earlier one belongs to the native
        // call still in progress.
        const bool pendingBefore = nativeFunctionExceptionCode != 0;
        ++nativeFunctionCallDepth;
        fn(block);
        --nativeFunctionCallDepth;
        --ourDestructorNesting;
        // No thread can take it: the variable is being destroyed whatever happens. Logged, and
        // not left for the next native call to find.
        if (!pendingBefore && nativeFunctionExceptionCode != 0) {
            // Code and message are both cleared after logging; a code left behind would end the
            // next thread that makes a native call, for an error that is not its own.
            debugPrintf("Kelvo: destructor at %08X failed: %s\n", unsigned(entry.destructor),
                        static_cast<const char*>(nativeFunctionExceptionMessage));
            nativeFunctionExceptionCode = 0;
            nativeFunctionExceptionMessage.empty();
        }
        return;
    }
    String err;
    // No program is passed, so static variables that this thread creates or destroys leave the
    // program destructor stacks alone.
    int slot = createThread(entry.destructor, 4, nullptr, err);
    if (slot < 0) {
        GTFO("KelvoProgram::destructVariable - can't create thread.  %s", static_cast<const char*>(err));
    }
    // The only argument, the variable's address, goes to the start of the new thread's stack.
    kelvoStore32(threadList[slot].stack, entry.address);
    // This may run in the middle of another thread's instruction, so the current thread is
    // remembered and selected again afterwards.
    int previous = currentThreadIndex;
    selectThread(slot);
    // The interpreter runs nothing on a slice that is not above 0, so the new thread is given the
    // time of a frame.
    threadList[slot].timeSlice = gameFrameTime();
    EProcessTickResult result = processCurrentThread(err);
    selectThread(previous);
    // A thread that finished has already freed its slot in the return instruction. With another
    // result it still holds the slot, so it is killed here, before the errors are reported.
    if (result != eKelvoFinished) {
        killThread(slot);
    }
    // A destructor has to end in one go: the variable's storage may be gone by the time an idle
    // thread would continue.
    if (result == eKelvoIdle) {
        GTFO("KelvoProgram::destructVariable - thread didn't finish immediately, and entered idle state??");
    }
    // Negative results are errors. There is no script left that could handle them, so they are
    // fatal, with the text the interpreter wrote to err.
    if (result < 0) {
        GTFO("KelvoProgram::destructVariable - thread didn't complete successfully.  %s",
             static_cast<const char*>(err));
    }
}

// Runs the current thread until it finishes, runs out of time slice, fails or exceeds the
// instruction limit. The pc and frame live in local variables and are written to the thread before
// each exit and each call that could look at them. A failure leaves the thread allocated, with its
// text in err; a finished thread has freed its slot.
EProcessTickResult KelvoVirtualMachine::processCurrentThread(String& err) {
    if (currentThreadIndex < 0) {
        return eKelvoIdle;
    }
    KelvoProfileScope profile(ourProcessCurrentThreadTag);
    // Kept locally, since natives and destructors called from here can select other threads.
    const int slot = currentThreadIndex;
    KelvoThread* const t = &threadList[slot];
    // A slot may be freed and taken by a new thread during a call. Comparing the handle afterwards
    // tells whether the slot still holds the thread this call began with.
    const int handle = t->handle;
    uint8_t* const stack = t->stack;
    const uint16_t* const codeWords = code;
    int pc = t->pc;
    int frame = t->frame;
    // Counts the instructions of this call alone, so a thread that idles now and then starts from
    // 0 each time it is resumed.
    int count = 0;
    int failedKind = 0;    // a decoding failure, and the operand it happened in (0 dest, 1 src1,
    int failedOperand = 0; // 2 src2); written only on the way out

#define KELVO_FAIL(result, ...)                                                                                        \
    do {                                                                                                               \
        t->pc = pc;                                                                                                    \
        t->frame = frame;                                                                                              \
        return failWith(err, result, __VA_ARGS__);                                                                     \
    } while (0)
    // A String operand whose word is no String ends the thread: there is nothing to read or free.
#define KELVO_CHECK_STRING(p, operand)                                                                                 \
    do {                                                                                                               \
        if (__builtin_expect(!kelvoIsStringWord(uint32_t(kelvoLoad32(p))), 0)) {                                       \
            KELVO_FAIL(eKelvoInvalidPointer, "Invalid String in " operand " operand");                                 \
        }                                                                                                              \
    } while (0)

    // Threaded dispatch: every handler decodes its own operands with its opcode's sizes, runs,
    // and jumps straight to the next instruction's handler, so each opcode's branches (and the
    // jump between handlers) are predicted on their own.
    static void* const kDispatch[kKelvoOpcodeSlots] = {
#define KELVO_SLOT(n) &&op_##n
        KELVO_SLOT(0), KELVO_SLOT(1), &&op_invalid, KELVO_SLOT(3), KELVO_SLOT(4), KELVO_SLOT(5), KELVO_SLOT(6),
        KELVO_SLOT(7), KELVO_SLOT(8), KELVO_SLOT(9), KELVO_SLOT(10), KELVO_SLOT(11), KELVO_SLOT(12), KELVO_SLOT(13),
        KELVO_SLOT(14), KELVO_SLOT(15), KELVO_SLOT(16), KELVO_SLOT(17), KELVO_SLOT(18), KELVO_SLOT(19), KELVO_SLOT(20),
        KELVO_SLOT(21), KELVO_SLOT(22), KELVO_SLOT(23), KELVO_SLOT(24), KELVO_SLOT(25), KELVO_SLOT(26), KELVO_SLOT(27),
        KELVO_SLOT(28), KELVO_SLOT(29), KELVO_SLOT(30), KELVO_SLOT(31), KELVO_SLOT(32), KELVO_SLOT(33), KELVO_SLOT(34),
        KELVO_SLOT(35), KELVO_SLOT(36), KELVO_SLOT(37), KELVO_SLOT(38), KELVO_SLOT(39), KELVO_SLOT(40), KELVO_SLOT(41),
        KELVO_SLOT(42), KELVO_SLOT(43), KELVO_SLOT(44), KELVO_SLOT(45), KELVO_SLOT(46), KELVO_SLOT(47), KELVO_SLOT(48),
        KELVO_SLOT(49), KELVO_SLOT(50), KELVO_SLOT(51), KELVO_SLOT(52), KELVO_SLOT(53), KELVO_SLOT(54), KELVO_SLOT(55),
        KELVO_SLOT(56), KELVO_SLOT(57), KELVO_SLOT(58), KELVO_SLOT(59), KELVO_SLOT(60), KELVO_SLOT(61), KELVO_SLOT(62),
        KELVO_SLOT(63), KELVO_SLOT(64), KELVO_SLOT(65),
#undef KELVO_SLOT
        // The rest of the opcode field holds no instruction.
        &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid,
        &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid,
        &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid,
        &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid,
        &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid,
        &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid,
        &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid,
        &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid, &&op_invalid};
    // The table lists slots 0 to 65 one by one, with 2 as invalid, and 62 more invalid ones make
    // 128. A new opcode has to take one of those, or the jump through the opcode field would miss
    // its handler.
    static_assert(kKelvoOpcodeSlots == 128 && eKelvoOpcodeCount == 66, "the dispatch table covers the field");

    // The destination, then the first and the second source, with opcode OP's sizes. Every
    // instruction decodes all three, as an operand an opcode does not use can still fail.
#define KELVO_DECODE(OP)                                                                                               \
    const uint32_t instruction = codeWords[pc];                                                                        \
    int next = pc + 1;                                                                                                 \
    int failure = 0;                                                                                                   \
    [[maybe_unused]] uint8_t* const d =                                                                                \
        decodeOperand<eKelvoOperandDest, kKelvoOpcodeTable.sizes[OP].size[eKelvoOperandDest]>(                         \
            instruction, codeWords, next, frame, stack, failure);                                                      \
    if (__builtin_expect(failure != 0, 0)) {                                                                           \
        failedKind = failure, failedOperand = eKelvoOperandDest;                                                       \
        goto operandFailed;                                                                                            \
    }                                                                                                                  \
    [[maybe_unused]] uint8_t* const a =                                                                                \
        decodeOperand<eKelvoOperandSrc1, kKelvoOpcodeTable.sizes[OP].size[eKelvoOperandSrc1]>(                         \
            instruction, codeWords, next, frame, stack, failure);                                                      \
    if (__builtin_expect(failure != 0, 0)) {                                                                           \
        failedKind = failure, failedOperand = eKelvoOperandSrc1;                                                       \
        goto operandFailed;                                                                                            \
    }                                                                                                                  \
    [[maybe_unused]] uint8_t* const b =                                                                                \
        decodeOperand<eKelvoOperandSrc2, kKelvoOpcodeTable.sizes[OP].size[eKelvoOperandSrc2]>(                         \
            instruction, codeWords, next, frame, stack, failure);                                                      \
    if (__builtin_expect(failure != 0, 0)) {                                                                           \
        failedKind = failure, failedOperand = eKelvoOperandSrc2;                                                       \
        goto operandFailed;                                                                                            \
    }

    // After an instruction: count it, then on to the next one. The pc only ever holds verified
    // instruction starts (see below) or runs into a program's guard word or the words after the
    // code memory, none of which is an instruction: the invalid-opcode handler ends the thread.
#define KELVO_NEXT()                                                                                                   \
    do {                                                                                                               \
        pc = next;                                                                                                     \
        if (__builtin_expect(++count > KELVO_INSTRUCTION_LIMIT, 0)) {                                                  \
            goto infiniteLoop;                                                                                         \
        }                                                                                                              \
        goto* kDispatch[kelvoOpcodeOf(codeWords[pc])];                                                                 \
    } while (0)
    // The same after a native or a destructor, which may have changed the time slice.
#define KELVO_NEXT_AFTER_CALLOUT()                                                                                     \
    do {                                                                                                               \
        pc = next;                                                                                                     \
        if (__builtin_expect(++count > KELVO_INSTRUCTION_LIMIT, 0)) {                                                  \
            goto infiniteLoop;                                                                                         \
        }                                                                                                              \
        goto checkSlice;                                                                                               \
    } while (0)

    // Only natives and script run from destructors change the time slice; it is tested before
    // the first instruction and after each of those.
    bool mayRun = t->timeSlice > 0.0f;
    // Nothing has been changed yet, so a thread without time simply stays as it is until a later
    // call.
    if (pc < 0 || !mayRun) {
        return eKelvoIdle;
    }
    // From here the pc only ever holds verified instruction starts: verified branches, the
    // instruction after a verified one (a program's last is followed by a guard word), and the
    // call and return targets checked below. A thread may have been started anywhere.
    if (!kelvoIsInstructionStart(uint32_t(pc))) {
        // Checked once on entry; from here on the handlers keep the pc valid themselves.
        KELVO_FAIL(eKelvoInvalidOpcode, "Invalid code address %X", unsigned(pc));
    }

// Entered from above with mayRun true, and by jump after each native or destructor, with mayRun
// read afresh from the thread.
checkSlice:
    if (!mayRun) {
        // The pc was already moved past the instruction that used up the slice, so the thread
        // resumes after its idle() call and does not repeat it.
        t->pc = pc;
        t->frame = frame;
        return eKelvoIdle;
    }
    goto* kDispatch[kelvoOpcodeOf(codeWords[pc])];

op_0 : { // return
    KELVO_DECODE(eKelvoOpReturn);
    // The return record takes eight bytes at the frame: the saved pc, then the caller's frame.
    // Both must lie inside the stack before they are read.
    if (frame < 0 || frame > KELVO_STACK_SIZE - 8) {
        KELVO_FAIL(eKelvoStackError, "Stack overflow");
    }
    const int savedPc = kelvoLoad32(stack + frame);
    const int savedFrame = kelvoLoad32(stack + frame + 4);
    // A negative saved pc marks the thread's outermost function. Returning from it ends the
    // thread.
    if (savedPc < 0) {
        t->pc = pc;
        t->frame = frame;
        // The destructors need the thread's variables, which live on its stack, so they run before
        // the slot is given up.
        runThreadDestructors(slot);
        freeThreadSlot(slot);
        return eKelvoFinished;
    }
    // The record lies in memory the script can write, so the address is tested again although the
    // call stored a good one.
    if (!kelvoIsInstructionStart(uint32_t(savedPc))) {
        KELVO_FAIL(eKelvoInvalidOpcode, "Invalid code address %X", unsigned(savedPc));
    }
    // KELVO_NEXT moves the pc to next, so setting it here is the jump. The frame is taken over as
    // read; stack operands, calls and returns each test it when they use it.
    next = savedPc;
    frame = savedFrame;
    KELVO_NEXT();
}
op_1 : { // enter
    KELVO_DECODE(eKelvoOpEnter);
    // D holds the space the function needs. The instruction reserves nothing: it just fails early
    // when the frame plus that space reaches the limit. For a frame of 1000 and D of 200, the
    // value tested is 1200.
    if (int64_t(frame) + kelvoLoad32(d) >= KELVO_CALL_LIMIT) {
        KELVO_FAIL(eKelvoStackError, "Stack overflow");
    }
    KELVO_NEXT();
}
// Destroy (3) runs the popped destructor entry; destroy String (4) releases the String first
// and drops the entry.
#define KELVO_DESTROY(OP)                                                                                              \
    {                                                                                                                  \
        KELVO_DECODE(OP);                                                                                              \
        if (OP == eKelvoOpDestroyString) {                                                                             \
            KELVO_CHECK_STRING(d, "dest");                                                                             \
            kelvoStringRelease(d);                                                                                     \
        }                                                                                                              \
        const int address = int(addressToWord(d));                                                                     \
        KelvoDestructorStackEntry entry;                                                                               \
        if (kelvoModeOf(instruction, eKelvoOperandDest) == eKelvoModeAbsolute) {                                       \
            KelvoProgram* program = t->program;                                                                        \
            if (!program) {                                                                                            \
                KELVO_NEXT();                                                                                          \
            }                                                                                                          \
            if (program->mDestructorCount <= 0 ||                                                                      \
                program->mDestructorStack[program->mDestructorCount - 1].address != address) {                         \
                GTFO("Program %s destructor stack mismatch", program->mName);                                          \
            }                                                                                                          \
            entry = program->mDestructorStack[--program->mDestructorCount];                                            \
        } else {                                                                                                       \
            if (t->destructorCount <= 0 || t->destructorStack[t->destructorCount - 1].address != address) {            \
                GTFO("Thread destructor stack mismatch");                                                              \
            }                                                                                                          \
            entry = t->destructorStack[--t->destructorCount];                                                          \
        }                                                                                                              \
        if (OP == eKelvoOpDestroyString) {                                                                             \
            KELVO_NEXT();                                                                                              \
        }                                                                                                              \
        t->pc = next;                                                                                                  \
        t->frame = frame;                                                                                              \
        destructVariable(entry);                                                                                       \
        if (!t->isLive() || t->handle != handle) {                                                                     \
            return eKelvoFinished;                                                                                     \
        }                                                                                                              \
        next = t->pc;                                                                                                  \
        frame = t->frame;                                                                                              \
        mayRun = t->timeSlice > 0.0f;                                                                                  \
        if (!kelvoIsInstructionStart(uint32_t(next))) {                                                                \
            KELVO_FAIL(eKelvoInvalidOpcode, "Invalid code address %X", unsigned(next));                                \
        }                                                                                                              \
        KELVO_NEXT_AFTER_CALLOUT();                                                                                    \
    }
// Variables are destroyed in the reverse order of their registration: the top entry must carry the
// address of D, or the machine stops. An absolute operand is a static variable, whose entry is on
// the program's stack; others are on the thread's. A thread without a program skips the static
// case, matching registration, which then pushes nothing.
op_3:
    // The entry is popped before the destructor runs, so it cannot run twice. The pc and frame are
    // stored first and read back afterwards, as the destructor may end this thread, whose slot is
    // then no longer touched, or change where it goes on.
    KELVO_DESTROY(eKelvoOpDestroy)
op_4:
    // Its entry is popped without being run, as the release has already done that work; the time
    // slice cannot have changed either, so it continues without testing it.
    KELVO_DESTROY(eKelvoOpDestroyString)
#undef KELVO_DESTROY
op_5 : { // try
    KELVO_DECODE(eKelvoOpTry);
    // Both markers must fit, since ending the try expects to find the pair.
    if (t->destructorCount + 2 > KELVO_THREAD_DESTRUCTORS) {
        GTFO("Thread destructor stack full.");
    }
    // The first marker keeps a code address relative to this instruction: with pc 200 and D 30 it
    // is 230. The second keeps the frame. Entries pushed later lie above the pair, so they belong
    // to variables made inside the block.
    t->destructorStack[t->destructorCount++] = {-1, pc + kelvoLoad32(d)};
    t->destructorStack[t->destructorCount++] = {-2, frame};
    KELVO_NEXT();
}
op_6 : {
    KELVO_DECODE(eKelvoOpMove);
    std::memcpy(d, a, 4);
    KELVO_NEXT();
}
op_7 : {
    KELVO_DECODE(eKelvoOpMoveVector);
    // Two vectors on the stack can overlap in part, say at offsets 0 and 4, so this has to be
    // memmove.
    std::memmove(d, a, 12);
    KELVO_NEXT();
}
op_8 : {
    KELVO_DECODE(eKelvoOpMoveString);
    // Both sides are checked: the source is read, and the destination gives up the String it held
    // before.
    KELVO_CHECK_STRING(a, "src1");
    KELVO_CHECK_STRING(d, "dest");
    kelvoStringAssign(d, a);
    KELVO_NEXT();
}
op_9 : {
    KELVO_DECODE(eKelvoOpFloatToInt);
    // Rounds down and saturates, so -0.5 becomes -1 and no float makes the conversion undefined.
    kelvoStore32(d, floatToInt(kelvoLoadFloat(a)));
    KELVO_NEXT();
}
op_10 : {
    KELVO_DECODE(eKelvoOpIntToFloat);
    // Integers beyond 2^24 may lose their last digits: 16777217 becomes 16777216.
    kelvoStoreFloat(d, float(kelvoLoad32(a)));
    KELVO_NEXT();
}
op_11 : {
    KELVO_DECODE(eKelvoOpIntToString);
    KELVO_CHECK_STRING(d, "dest");
    setStringFormatted(d, "%d", kelvoLoad32(a));
    KELVO_NEXT();
}
op_12 : {
    KELVO_DECODE(eKelvoOpFloatToString);
    KELVO_CHECK_STRING(d, "dest");
    // Prints six significant digits: 0.5 gives "0.5" and 1234567 gives "1.23457e+06".
    setStringFormatted(d, "%g", double(kelvoLoadFloat(a)));
    KELVO_NEXT();
}
op_13 : {
    KELVO_DECODE(eKelvoOpBoolToString);
    KELVO_CHECK_STRING(d, "dest");
    kelvoStringSetText(d, boolOf(a) ? "true" : "false");
    KELVO_NEXT();
}
op_14 : {
    KELVO_DECODE(eKelvoOpVectorToString);
    KELVO_CHECK_STRING(d, "dest");
    float v[3];
    loadVector(a, v);
    setStringFormatted(d, "{%g, %g, %g}", double(v[0]), double(v[1]), double(v[2]));
    KELVO_NEXT();
}
op_15 : {
    KELVO_DECODE(eKelvoOpAddressOf);
    // Stores where the operand lies, not what it holds. The machine word is what indirect operands
    // later load as their pointer.
    kelvoStore32(d, int32_t(addressToWord(a)));
    KELVO_NEXT();
}
op_16 : { // end try
    KELVO_DECODE(eKelvoOpEndTry);
    const int n = t->destructorCount;
    // The two markers must be the top entries and match this block. D is again relative to the
    // instruction: a try at 200 with D 30 recorded 230, so an end at 220 has to carry D 10. A
    // variable of the block that is still registered would lie on top and fail the test.
    if (n < 2 || t->destructorStack[n - 1].address != -2 || t->destructorStack[n - 1].destructor != frame ||
        t->destructorStack[n - 2].address != -1 || t->destructorStack[n - 2].destructor != pc + kelvoLoad32(d)) {
        GTFO("Thread destructor stack mismatch on ENDTRY");
    }
    // The markers hold nothing to destroy, so they are dropped without a call.
    t->destructorCount -= 2;
    KELVO_NEXT();
}
op_17 : {
    KELVO_DECODE(eKelvoOpAddInt);
    // Added as unsigned, where overflow wraps: 2147483647 + 1 gives -2147483648. In signed
    // arithmetic the overflow would be undefined.
    kelvoStore32(d, int32_t(uint32_t(kelvoLoad32(a)) + uint32_t(kelvoLoad32(b))));
    KELVO_NEXT();
}
op_18 : {
    KELVO_DECODE(eKelvoOpAddFloat);
    kelvoStoreFloat(d, kelvoLoadFloat(a) + kelvoLoadFloat(b));
    KELVO_NEXT();
}
op_19 : {
    KELVO_DECODE(eKelvoOpAddVector);
    float va[3];
    float vb[3];
    loadVector(a, va);
    loadVector(b, vb);
    // The sum is complete before anything is stored, so a = a + b works with D on top of a source.
    const float r[3] = {va[0] + vb[0], va[1] + vb[1], va[2] + vb[2]};
    storeVector(d, r);
    KELVO_NEXT();
}
op_20 : {
    KELVO_DECODE(eKelvoOpConcat);
    KELVO_CHECK_STRING(a, "src1");
    KELVO_CHECK_STRING(b, "src2");
    if (d != a && d != b) { // s = s + x: the destination's word was checked as a source
        KELVO_CHECK_STRING(d, "dest");
    }
    // The source words are loaded before the call, so they are passed by value even when D is one
    // of the sources.
    kelvoStringConcat(d, kelvoStringWord(a), kelvoStringWord(b));
    KELVO_NEXT();
}
op_21 : {
    KELVO_DECODE(eKelvoOpSubInt);
    // Unsigned for the same reason as the addition: -2147483648 - 1 wraps to 2147483647.
    kelvoStore32(d, int32_t(uint32_t(kelvoLoad32(a)) - uint32_t(kelvoLoad32(b))));
    KELVO_NEXT();
}
op_22 : {
    KELVO_DECODE(eKelvoOpSubFloat);
    kelvoStoreFloat(d, kelvoLoadFloat(a) - kelvoLoadFloat(b));
    KELVO_NEXT();
}
op_23 : {
    KELVO_DECODE(eKelvoOpSubVector);
    float va[3];
    float vb[3];
    loadVector(a, va);
    loadVector(b, vb);
    const float r[3] = {va[0] - vb[0], va[1] - vb[1], va[2] - vb[2]};
    storeVector(d, r);
    KELVO_NEXT();
}
op_24 : {
    KELVO_DECODE(eKelvoOpMulInt);
    // The low 32 bits of a product are the same for signed and unsigned factors, so this gives the
    // right signed result and wraps on overflow: 65536 * 65536 is 0.
    kelvoStore32(d, int32_t(uint32_t(kelvoLoad32(a)) * uint32_t(kelvoLoad32(b))));
    KELVO_NEXT();
}
op_25 : {
    KELVO_DECODE(eKelvoOpMulFloat);
    kelvoStoreFloat(d, kelvoLoadFloat(a) * kelvoLoadFloat(b));
    KELVO_NEXT();
}
op_26 : {
    KELVO_DECODE(eKelvoOpMulVectorFloat);
    float v[3];
    loadVector(a, v);
    // The factor is read before the store, as it may lie inside the destination vector.
    const float k = kelvoLoadFloat(b);
    const float r[3] = {v[0] * k, v[1] * k, v[2] * k};
    storeVector(d, r);
    KELVO_NEXT();
}
op_27 : {
    KELVO_DECODE(eKelvoOpDot);
    float va[3];
    float vb[3];
    loadVector(a, va);
    loadVector(b, vb);
    // The result is one float, so D takes four bytes although both sources are vectors.
    kelvoStoreFloat(d, va[0] * vb[0] + va[1] * vb[1] + va[2] * vb[2]);
    KELVO_NEXT();
}
op_28 : {
    KELVO_DECODE(eKelvoOpDivInt);
    const int32_t x = kelvoLoad32(a);
    const int32_t y = kelvoLoad32(b);
    // Stopped here as a script error; on this host an integer division by zero would trap.
    if (y == 0) {
        KELVO_FAIL(eKelvoDivideByZero, "Divide by zero");
    }
    // The one quotient that does not fit traps on this host: keep the console's wrap.
    kelvoStore32(d, (x == INT32_MIN && y == -1) ? INT32_MIN : x / y);
    KELVO_NEXT();
}
op_29 : {
    KELVO_DECODE(eKelvoOpDivFloat);
    const float y = kelvoLoadFloat(b);
    // -0.0 compares equal to 0.0 and fails as well. The script gets an error, not an infinity.
    if (y == 0.0f) {
        KELVO_FAIL(eKelvoDivideByZero, "Divide by zero");
    }
    kelvoStoreFloat(d, kelvoLoadFloat(a) / y);
    KELVO_NEXT();
}
op_30 : {
    KELVO_DECODE(eKelvoOpDivVectorFloat);
    float v[3];
    loadVector(a, v);
    float k = kelvoLoadFloat(b);
    if (k == 0.0f) {
        KELVO_FAIL(eKelvoDivideByZero, "Divide by zero");
    }
    // Divides once and multiplies three times. The last bit can differ from dividing each
    // component, so the two ways are not interchangeable where results must match exactly.
    k = 1.0f / k;
    const float r[3] = {v[0] * k, v[1] * k, v[2] * k};
    storeVector(d, r);
    KELVO_NEXT();
}
op_31 : {
    KELVO_DECODE(eKelvoOpModInt);
    // For x = -7 and y = 3 the formula below gives (3 - 7 % 3) % 3 = 2. For x = -6 the inner part
    // is 3 - 0 = 3, and the outer remainder brings it back to 0. With a negative divisor the
    // result has the sign of x: 7 and -3 give 1.
    const int32_t x = kelvoLoad32(a);
    const int32_t y = kelvoLoad32(b);
    if (y == 0) {
        KELVO_FAIL(eKelvoDivideByZero, "Divide by zero");
    }
    // Never negative for a positive divisor. A dividend of 0 or more divides in 32 bits (only
    // INT32_MIN / -1 traps); a negative one in 64, where its negation fits.
    kelvoStore32(d, x >= 0 ? x % y : int32_t((int64_t(y) - (-int64_t(x)) % y) % y));
    KELVO_NEXT();
}
op_32 : {
    KELVO_DECODE(eKelvoOpModFloat);
    const float x = kelvoLoadFloat(a);
    const float y = kelvoLoadFloat(b);
    if (y == 0.0f) {
        KELVO_FAIL(eKelvoDivideByZero, "Divide by zero");
    }
    // The result takes the sign of the divisor: -7 and 3 give -7 - 3 * -3 = 2, while 7 and -3 give
    // 7 + 3 * -3 = -2. For a negative divisor this differs from the integer remainder.
    kelvoStoreFloat(d, x - y * std::floor(x / y));
    KELVO_NEXT();
}
// Each comparison serves a conditional jump (taken: pc + D) and a compare into D.
#define KELVO_JUMP(n, m, OP, test)                                                                                     \
    op_##n : {                                                                                                         \
        KELVO_DECODE(OP);                                                                                              \
        if (test) {                                                                                                    \
            next = pc + kelvoLoad32(d);                                                                                \
        }                                                                                                              \
        KELVO_NEXT();                                                                                                  \
    }                                                                                                                  \
    op_##m : {                                                                                                         \
        KELVO_DECODE(OP);                                                                                              \
        kelvoStore32(d, (test) ? 1 : 0);                                                                               \
        KELVO_NEXT();                                                                                                  \
    }
// The same pair for Strings. Both words are checked before the test, because it reads the
// characters; a bad word ends the thread even when the jump would not be taken.
#define KELVO_JUMP_STRING(n, m, OP, test)                                                                              \
    op_##n : {                                                                                                         \
        KELVO_DECODE(OP);                                                                                              \
        KELVO_CHECK_STRING(a, "src1");                                                                                 \
        KELVO_CHECK_STRING(b, "src2");                                                                                 \
        if (test) {                                                                                                    \
            next = pc + kelvoLoad32(d);                                                                                \
        }                                                                                                              \
        KELVO_NEXT();                                                                                                  \
    }                                                                                                                  \
    op_##m : {                                                                                                         \
        KELVO_DECODE(OP);                                                                                              \
        KELVO_CHECK_STRING(a, "src1");                                                                                 \
        KELVO_CHECK_STRING(b, "src2");                                                                                 \
        kelvoStore32(d, (test) ? 1 : 0);                                                                               \
        KELVO_NEXT();                                                                                                  \
    }
    // The compare opcode is the jump's number plus 14, and both decode with the jump's sizes, so
    // those must suit the compare too. A jump counts from its own start: pc 100 with D -20 goes to
    // 80. With NaN as an operand the float tests less, less or equal and equal are false, and not
    // equal is true.
    KELVO_JUMP(33, 47, eKelvoOpJumpLtInt, kelvoLoad32(a) < kelvoLoad32(b))
    KELVO_JUMP(34, 48, eKelvoOpJumpLtFloat, kelvoLoadFloat(a) < kelvoLoadFloat(b))
    KELVO_JUMP(35, 49, eKelvoOpJumpLeInt, kelvoLoad32(a) <= kelvoLoad32(b))
    KELVO_JUMP(36, 50, eKelvoOpJumpLeFloat, kelvoLoadFloat(a) <= kelvoLoadFloat(b))
    KELVO_JUMP(37, 51, eKelvoOpJumpEqInt, kelvoLoad32(a) == kelvoLoad32(b))
    KELVO_JUMP(38, 52, eKelvoOpJumpEqFloat, kelvoLoadFloat(a) == kelvoLoadFloat(b))
    KELVO_JUMP(39, 53, eKelvoOpJumpEqVector, vectorsEqual(a, b))
    KELVO_JUMP_STRING(40, 54, eKelvoOpJumpEqString, stringsEqual(a, b))
    KELVO_JUMP(41, 55, eKelvoOpJumpEqBool, boolOf(a) == boolOf(b))
    KELVO_JUMP(42, 56, eKelvoOpJumpNeInt, kelvoLoad32(a) != kelvoLoad32(b))
    KELVO_JUMP(43, 57, eKelvoOpJumpNeFloat, kelvoLoadFloat(a) != kelvoLoadFloat(b))
    KELVO_JUMP(44, 58, eKelvoOpJumpNeVector, !vectorsEqual(a, b))
    KELVO_JUMP_STRING(45, 59, eKelvoOpJumpNeString, !stringsEqual(a, b))
    KELVO_JUMP(46, 60, eKelvoOpJumpNeBool, boolOf(a) != boolOf(b))
#undef KELVO_JUMP
#undef KELVO_JUMP_STRING
op_61 : { // call
    KELVO_DECODE(eKelvoOpCall);
    // The value alone tells the kind of function: 0 is null, up to 0x10000 is a code address,
    // anything larger is a native.
    const uint32_t function = uint32_t(kelvoLoad32(d));
    if (function == 0) {
        KELVO_FAIL(eKelvoInvalidPointer, "Call of NULL function");
    }
    if (function <= 0x10000u) {
        // The value may come from a script variable, so it must be the start of a verified
        // instruction; the middle of one would run operand words as opcodes.
        if (!kelvoIsInstructionStart(function)) {
            KELVO_FAIL(eKelvoInvalidPointer, "Call of invalid function %08X", unsigned(function));
        }
        // A is the distance from the caller's frame to the new one. The limit has to leave room
        // for the eight bytes of the return record stored there.
        const int64_t newFrame = int64_t(frame) + kelvoLoad32(a);
        if (newFrame < 0 || newFrame >= KELVO_CALL_LIMIT) {
            KELVO_FAIL(eKelvoStackError, "Stack overflow calling VM function");
        }
        // The record that return reads: with frame 100 and A 40, the address of the following
        // instruction goes to 140 and the old frame, 100, to 144.
        kelvoStore32(stack + newFrame, next);
        kelvoStore32(stack + newFrame + 4, frame);
        frame = int(newFrame);
        next = int(function);
        KELVO_NEXT();
    }
    // Only exported natives, and their whole block inside the stack.
    const int blockBytes = kelvoNativeBlockBytes(function);
    // -1 means that no native was exported at this address, so it is not called. 0 is a valid
    // size, for a native without arguments or result.
    if (blockBytes < 0) {
        KELVO_FAIL(eKelvoInvalidPointer, "Call of invalid function %08X", unsigned(function));
    }
    // A negative B says that the call has no block. The native then gets null, which is accepted
    // only when its block size is 0.
    const int blockOffset = kelvoLoad32(b);
    void* block = nullptr;
    if (blockOffset >= 0) {
        const int64_t start = int64_t(frame) + blockOffset;
        if (start >= KELVO_CALL_LIMIT || start + blockBytes > KELVO_STACK_SIZE) {
            KELVO_FAIL(eKelvoStackError, "Stack overflow calling native function");
        }
        block = stack + start;
    } else if (blockBytes > 0) {
        KELVO_FAIL(eKelvoStackError, "Missing argument block calling native function");
    }
    // Stored before the call, already pointing past it: if the native ends the time slice, the
    // thread later resumes at the next instruction.
    t->pc = next;
    t->frame = frame;
    KelvoNativeFunction fn = reinterpret_cast<KelvoNativeFunction>(wordToAddress(function));
    ++nativeFunctionCallDepth;
    profileBegin(gKelvoCallNativeTag);
    fn(block);
    profileEnd(gKelvoCallNativeTag);
    --nativeFunctionCallDepth;
    // Natives cannot return an error directly; they set this code, and it is tested before
    // anything else. It is cleared here so that the next call starts without one.
    if (nativeFunctionExceptionCode != 0) {
        const int code = nativeFunctionExceptionCode;
        // Copied out before the message is emptied two lines on.
        err = nativeFunctionExceptionMessage;
        nativeFunctionExceptionCode = 0;
        nativeFunctionExceptionMessage.empty();
        // The pc goes back to the call, so the error points to it. If the native also killed the
        // thread, the slot may belong to another one by now and must not be written.
        if (t->isLive() && t->handle == handle) {
            t->pc = pc;
        }
        return EProcessTickResult(code);
    }
    // The native may have freed this very thread (killThreadByHandle on itself): its
    // execution ends here and the slot stays free.
    if (!t->isLive() || t->handle != handle) {
        return eKelvoFinished;
    }
    // Read back and not taken from the local copies, because the native may have changed them.
    // That is also why the address is tested again below.
    next = t->pc;
    frame = t->frame;
    // This is where idle() takes effect: it set the slice to 0, and the jump to checkSlice then
    // ends the step.
    mayRun = t->timeSlice > 0.0f;
    if (!kelvoIsInstructionStart(uint32_t(next))) {
        KELVO_FAIL(eKelvoInvalidOpcode, "Invalid code address %X", unsigned(next));
    }
    KELVO_NEXT_AFTER_CALLOUT();
}
// Register destructor (62) pushes {address of D, destructor B} for thread A; construct
// String (63) makes D the empty String and pushes the String destructor for it.
#define KELVO_REGISTER(OP)                                                                                             \
    {                                                                                                                  \
        KELVO_DECODE(OP);                                                                                              \
        KelvoDestructorStackEntry entry;                                                                               \
        entry.address = int(addressToWord(d));                                                                         \
        if (OP == eKelvoOpConstructString) {                                                                           \
            kelvoStringConstruct(d);                                                                                   \
            entry.destructor = int(kelvoNativeAddress(&KelvoVirtualMachine::stringDestructor));                        \
        } else {                                                                                                       \
            /* It runs later, maybe while the thread is being freed: only a script function or a                       \
               native that takes no more than the variable's address. */                                               \
            entry.destructor = kelvoLoad32(b);                                                                         \
            const uint32_t destructor = uint32_t(entry.destructor);                                                    \
            const int blockBytes = destructor > 0x10000u ? kelvoNativeBlockBytes(destructor) : 0;                      \
            if (destructor > 0x10000u ? blockBytes < 0 || blockBytes > 4 : !kelvoIsInstructionStart(destructor)) {     \
                KELVO_FAIL(eKelvoInvalidPointer, "Invalid destructor %08X", unsigned(destructor));                     \
            }                                                                                                          \
        }                                                                                                              \
        if (kelvoModeOf(instruction, eKelvoOperandDest) == eKelvoModeAbsolute) {                                       \
            KelvoProgram* program = t->program;                                                                        \
            if (program) {                                                                                             \
                if (program->mDestructorCount >= KELVO_PROGRAM_DESTRUCTORS) {                                          \
                    GTFO("Program %s destructor stack full.  Too many statically-allocated variables",                 \
                         program->mName);                                                                              \
                }                                                                                                      \
                program->mDestructorStack[program->mDestructorCount++] = entry;                                        \
            }                                                                                                          \
            KELVO_NEXT();                                                                                              \
        }                                                                                                              \
        const int owner = kelvoLoad32(a);                                                                              \
        KelvoThread* target = t;                                                                                       \
        if (owner != 0) {                                                                                              \
            const int ownerSlot = findThreadByHandle(owner);                                                           \
            if (ownerSlot < 0) {                                                                                       \
                KELVO_FAIL(eKelvoThreadError, "Invalid thread handle %d for CTR", owner);                              \
            }                                                                                                          \
            target = &threadList[ownerSlot];                                                                           \
        }                                                                                                              \
        if (target->destructorCount >= KELVO_THREAD_DESTRUCTORS) {                                                     \
            GTFO("Thread destructor stack full.");                                                                     \
        }                                                                                                              \
        target->destructorStack[target->destructorCount++] = entry;                                                    \
        KELVO_NEXT();                                                                                                  \
    }
op_62:
    // A static variable's entry goes on the program's stack. Otherwise A selects the thread: 0 is
    // this one, another value is a handle, so a variable placed on the stack of a started thread
    // is destroyed with that thread. Script destructors must be instruction starts; natives may
    // take at most the one word destructVariable gives them.
    KELVO_REGISTER(eKelvoOpRegisterDestructor)
op_63:
    // D is not checked as a String first, because the storage is new and may hold anything. The
    // entry needs no B: the destructor is the machine's own native, which destructVariable calls
    // directly with the address of the variable.
    KELVO_REGISTER(eKelvoOpConstructString)
#undef KELVO_REGISTER
op_64 : {
    KELVO_DECODE(eKelvoOpCast);
    // Null needs no check and casts to null.
    const uint32_t object = uint32_t(kelvoLoad32(a));
    // The hook reads the object: it must be one the script may reach at all.
    if (object && !kelvoAccess(object, 4) && !kelvoHandedObject(object, 0)) {
        // Two ways to pass: four reachable bytes at the address, or the exact start of an object
        // handed out, even one of unknown size.
        KELVO_FAIL(eKelvoInvalidPointer, "Invalid pointer in src1 operand");
    }
    // Without a hook no type can be confirmed, so the cast gives null.
    const bool isOfType = object && typeTestHook && typeTestHook(wordToAddress(object), kelvoLoad32(b));
    // The result is the same pointer or 0, so a script can test it and use it in one go.
    kelvoStore32(d, isOfType ? int32_t(object) : 0);
    KELVO_NEXT();
}
op_65 : { // start thread
    KELVO_DECODE(eKelvoOpStartThread);
    // Tested here as well as when the thread first runs, so that the error falls on the thread
    // that starts it and no slot is taken.
    if (!kelvoIsInstructionStart(uint32_t(kelvoLoad32(a)))) {
        KELVO_FAIL(eKelvoThreadError, "ALLOCTHREAD failed.  Invalid code address %X", unsigned(kelvoLoad32(a)));
    }
    int newSlot;
    {
        // The message's destructor must run before the dispatch jump, which cannot run it.
        String message;
        // The new thread belongs to the same program as this one, so its static variables are
        // registered in the same place. It is created here, not run: this thread carries on with
        // its next instruction.
        newSlot = createThread(kelvoLoad32(a), kelvoLoad32(b), t->program, message);
        if (newSlot < 0) {
            // Leaving by return is allowed inside this scope: the text is copied into err first,
            // then message is destroyed.
            KELVO_FAIL(eKelvoThreadError, "ALLOCTHREAD failed.  %s", static_cast<const char*>(message));
        }
    }
    // D takes eight bytes: the handle, then the address of the new stack. Through that address the
    // starting code can store arguments, and with the handle it can register their destructors for
    // the new thread.
    kelvoStore32(d, threadList[newSlot].handle);
    kelvoStore32(d + 4, int32_t(addressToWord(threadList[newSlot].stack)));
    KELVO_NEXT();
}
op_invalid : {
    // Opcode 2 and the values above the last opcode; their operands still decode first.
    KELVO_DECODE(eKelvoOpcodeCount);
    // The guard word after a program's code is no instruction either: running into it means
    // the program ran off its end.
    if (!kelvoIsInstructionStart(uint32_t(pc))) {
        // An address that is no instruction start gets its own message, since the opcode found
        // there has no meaning.
        KELVO_FAIL(eKelvoInvalidOpcode, "Invalid code address %X", unsigned(pc));
    }
    // Here the instruction was a verified start, but its opcode has no handler.
    KELVO_FAIL(eKelvoInvalidOpcode, "Invalid opcode %d", int(kelvoOpcodeOf(instruction)));
}

// Shared by the operand decoders of all handlers. The pc still stands on the instruction that
// failed, as it moves only in KELVO_NEXT, so the stored pc names that instruction.
operandFailed:
    // A bad pointer and a bad stack offset are reported as different errors; the text names the
    // operand, for example "Stack overflow in src1 operand".
    KELVO_FAIL(failedKind == kInvalidPointer ? eKelvoInvalidPointer : eKelvoStackError, "%s in %s operand",
               kOperandFailures[failedKind], kOperandNames[failedOperand]);
// The count is tested after an instruction has run and the pc has moved on, so the stored pc is
// that of the next one, not yet executed. With a limit of N, the step stops after instruction N +
// 1.
infiniteLoop:
    t->pc = pc;
    t->frame = frame;
    err = "Infinite loop.  (Missing idle() call?)";
    return eKelvoInfiniteLoop;
#undef KELVO_NEXT_AFTER_CALLOUT
#undef KELVO_NEXT
#undef KELVO_DECODE
#undef KELVO_CHECK_STRING
#undef KELVO_FAIL
}
