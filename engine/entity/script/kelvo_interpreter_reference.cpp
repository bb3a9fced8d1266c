// The interpreter as it was before threaded dispatch, kept beside the new one while the
// equality test runs both on the same programs.
#include "engine/entity/script/kelvo.h"
#include "engine/entity/script/kelvo_access.h"
#include "engine/entity/script/kelvo_internal.h"
#include "engine/entity/script/kelvo_opcodes.h"
#include "engine/entity/script/kelvo_string.h"
#include "engine/runtime/diagnostics/debug_print.h"
#include "engine/runtime/diagnostics/fatal.h"
#include "engine/runtime/memory/address_word.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Runs the current script thread one instruction at a time until it finishes, fails, uses up its
// time slice or passes the instruction limit. Each turn of the loop decodes three operands into
// storage addresses, switches on the opcode to work on those addresses, and then moves on to the
// next instruction. The pc and the frame live in locals; they are written back to the thread
// before a native or a destructor runs and whenever a failure or a pause ends the loop, and read
// again after such a call, because it may have moved, paused or freed the thread. Variables that
// need destruction are tracked on a stack of entries, kept per thread or per program, that must be
// popped in reverse order of construction.
ProfileTag ourProcessCurrentThreadTag("KelvoVirtualMachine_processCurrentThreadReference");

// Decoding failures and the start of their messages.
constexpr int kStackUnderflow = 1;
constexpr int kStackOverflow = 2;
constexpr int kInvalidPointer = 3;
// Indexed by the codes above. Code 0 means success, so its empty text is a placeholder that is
// never printed.
const char* const kOperandFailures[4] = {"", "Stack underflow", "Stack overflow", "Invalid pointer"};

// Whether a script may reach `size` bytes at `word`, for the addresses that are not simply in
// the data storage or the thread's own stack; out of line, off the path of ordinary operands.
__attribute__((noinline)) bool reachable(uint32_t word, int size) {
    // Words below 0x10000 are refused before the lookup, which covers null.
    return word >= 0x10000u && kelvoAccess(word, size) != nullptr;
}

// The address of one operand's storage, consuming its extension words. `size` is what the
// opcode reads or writes there (0: only the address is used). On failure `failure` is set.
template <EKelvoOperand kPos>
inline __attribute__((always_inline)) uint8_t* decodeOperand(EKelvoOperandMode mode, int size, const uint16_t* code,
                                                             int& next, int frame, uint8_t* stack, int& failure) {
    // Immediates and constants need an address like other operands, so they are put in a cell.
    // There is one per operand position, so that the first source's constant does not overwrite
    // the second's. A cell's contents last only until the next operand decoded into it.
    uint8_t* const cell = gKelvoWorkCells[kPos];
    int64_t offset;
    // The stack and small immediates are by far the most common: test them before the switch.
    if (mode == eKelvoModeStack16) {
        // The sum is made in 64 bits because the frame may hold any int: a return takes it from
        // stack memory, and its range is tested here, where it is used, and not when it is
        // restored.
        offset = int64_t(frame) + int16_t(code[next++]);
        // An operand of which only the address is used still has to name a byte of the stack. A
        // 12-byte operand may start at KELVO_STACK_SIZE - 12 at the latest, one of size 0 at
        // KELVO_STACK_SIZE - 1.
        if (offset >= 0 && offset + (size ? size : 1) <= KELVO_STACK_SIZE) {
            return stack + offset;
        }
        failure = offset < 0 ? kStackUnderflow : kStackOverflow;
        return nullptr;
    }
    if (mode == eKelvoModeImmediate16) {
        // The word is sign-extended: 0xFFFF is stored as -1, not 65535.
        kelvoStore32(cell, int16_t(code[next++]));
        return cell;
    }
    switch (mode) {
    case eKelvoModeZero:
        // All 12 bytes are cleared so that the cell also reads as a zero vector, and because an
        // earlier instruction may have left a value in it. With size 0 the contents do not matter
        // and the clearing is skipped.
        if (size) {
            std::memset(cell, 0, 12);
        }
        return cell;
    case eKelvoModeOne:
        std::memset(cell, 0, 12);
        kelvoStore32(cell, 1);
        return cell;
    case eKelvoModeImmediate32:
        // The high half comes first: the words 0x0001 and 0x86A0 make 100000. The cast to unsigned
        // keeps the shift from running into an int's sign bit.
        kelvoStore32(cell, int32_t((uint32_t(code[next]) << 16) | code[next + 1]));
        next += 2;
        return cell;
    case eKelvoModeAbsolute: {
        // The test below covers both ends of the data storage with one unsigned comparison. An
        // address below the start wraps to a huge difference: with data at 0x20000000, the address
        // 0x1FFFFFFC gives 0xFFFFFFFC. Only addresses outside the storage pay for the call to
        // reachable().
        const uint32_t address = (uint32_t(code[next]) << 16) | code[next + 1];
        next += 2;
        // The verifier proved these inside the data storage or a handed global; the storage
        // cannot go away, a global's block can.
        if (size && address - uint32_t(uintptr_t(KelvoVirtualMachine::data)) > uint32_t(KELVO_DATA_BYTES - size) &&
            !reachable(address, size)) {
            failure = kInvalidPointer;
        }
        return static_cast<uint8_t*>(wordToAddress(address));
    }
    case eKelvoModeStack32:
        offset = int64_t(frame) + int32_t((uint32_t(code[next]) << 16) | code[next + 1]);
        next += 2;
        // The one mode that leaves the switch this way; its bounds are tested after it.
        break;
    case eKelvoModeIndirect:
    default: { // the only mode left: a pointer in a stack slot plus a displacement
        // The first word finds the slot that holds the pointer, the second is added to the pointer
        // itself. With frame 100 and the words 8 and 12, the pointer is read at stack offset 108
        // and the operand lies 12 bytes past where it points.
        offset = int64_t(frame) + int16_t(code[next]);
        const int displacement = int16_t(code[next + 1]);
        next += 2;
        if (offset < 0) {
            failure = kStackUnderflow;
            return nullptr;
        }
        // These four bytes are the pointer's own, whatever the size of the operand it leads to.
        if (offset + 4 > KELVO_STACK_SIZE) {
            failure = kStackOverflow;
            return nullptr;
        }
        uint32_t pointer = uint32_t(kelvoLoad32(stack + offset));
        // Adding a displacement to null would give a small or wrapped address that no longer looks
        // like null. Kept at zero, it is refused by reachable() when the operand is read or
        // written, and passes on as zero when only its address is used.
        if (pointer) {
            pointer += uint32_t(displacement); // a null pointer stays null
        }
        // A pointer a script made: only memory the machine owns or was handed.
        if (size && pointer - uint32_t(uintptr_t(stack)) > uint32_t(KELVO_STACK_SIZE - size) &&
            !reachable(pointer, size)) {
            // An address is still returned on this path, so callers must test `failure` and not
            // the pointer.
            failure = kInvalidPointer;
        }
        return static_cast<uint8_t*>(wordToAddress(pointer));
    }
    }
    // Stack modes: the whole operand must lie inside the stack.
    if (offset < 0) {
        failure = kStackUnderflow;
        return nullptr;
    }
    if (offset + (size ? size : 1) > KELVO_STACK_SIZE) {
        failure = kStackOverflow;
        return nullptr;
    }
    return stack + offset;
}

// Copied as bytes because decoding does not require an operand to be aligned.
inline void loadVector(const uint8_t* p, float v[3]) {
    std::memcpy(v, p, 12);
}
inline void storeVector(uint8_t* p, const float v[3]) {
    std::memcpy(p, v, 12);
}

// Only the low byte counts: 0x100 is false and 0x101 is true. Comparing two values through this
// function compares their truth, so 1 and 2 are equal as booleans.
inline bool boolOf(const uint8_t* p) {
    return (kelvoLoad32(p) & 0xFF) != 0;
}

// Equal words are the same string and need no look at the characters. A zero word equals only
// another zero word, and is sorted out before its characters would be asked for. The rest compare
// without regard to case: "Door" equals "DOOR".
bool stringsEqual(const uint8_t* a, const uint8_t* b) {
    uint32_t wa = kelvoStringWord(a);
    uint32_t wb = kelvoStringWord(b);
    if (wa == wb) {
        return true;
    }
    if (!wa || !wb) {
        return false;
    }
    return strcasecmp(kelvoStringChars(wa), kelvoStringChars(wb)) == 0;
}

// Compares as floats, not as bytes: 0 equals -0, and a vector with a NaN in it is unequal even to
// itself.
bool vectorsEqual(const uint8_t* a, const uint8_t* b) {
    float va[3];
    float vb[3];
    loadVector(a, va);
    loadVector(b, vb);
    return va[0] == vb[0] && va[1] == vb[1] && va[2] == vb[2];
}

// floor() as an integer, saturated: the conversion of an out-of-range float is undefined in C++.
int32_t floatToInt(float f) {
    // Rounds down, not toward zero: -1.5 becomes -2, where a plain cast would give -1.
    float r = std::floor(f);
    // Written as a negated comparison because a NaN fails every ordered comparison and so ends up
    // here. The bound itself is exact as a float and converts normally.
    if (!(r >= -2147483648.0f)) {
        return INT32_MIN; // also NaN
    }
    // The first float above INT32_MAX. The float just below it is 2147483520, which fits.
    if (r >= 2147483648.0f) {
        return INT32_MAX;
    }
    return int32_t(r);
}

// The message of a failed step. Out of line and cold, so that the many failure sites leave the
// instruction loop lean; no more than four arguments, so that nothing goes on the stack.
__attribute__((cold, noinline, format(printf, 3, 4))) EProcessTickResult
failWith(String& err, EProcessTickResult result, const char* format, ...) {
    va_list args;
    va_start(args, format);
    err.vprintf(format, args);
    va_end(args);
    // Handed back unchanged so that KELVO_FAIL can fill in the message and return in one
    // statement.
    return result;
}

void setStringFormatted(uint8_t* slot, const char* format, ...) __attribute__((format(printf, 2, 3)));
void setStringFormatted(uint8_t* slot, const char* format, ...) {
    // vsnprintf cuts the text to this size and terminates it. The longest text made here, a vector
    // of three %g values, needs well under 64 characters. The slot must hold a valid String
    // already, which the callers check first.
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    kelvoStringSetText(slot, buffer);
}

} // namespace

// Returns eKelvoIdle when there is no current thread, when its pc is negative or when its time
// slice is not positive, and eKelvoFinished when the thread has ended or its slot was freed during
// the call. Other results are errors and come with a message in `err`. After a pause the thread's
// pc names the next instruction to run; after a failed step it names the instruction that failed.
EProcessTickResult KelvoVirtualMachine::processCurrentThreadReference(String& err) {
    if (currentThreadIndex < 0) {
        return eKelvoIdle;
    }
    KelvoProfileScope profile(ourProcessCurrentThreadTag);
    const int slot = currentThreadIndex;
    KelvoThread* const t = &threadList[slot];
    // Kept to recognise the thread after foreign code has run. The slot's address does not change
    // when its thread is freed, and a new thread may have taken the slot by then: it would be
    // live, but with another handle.
    const int handle = t->handle;
    uint8_t* const stack = t->stack;
    const uint16_t* const codeWords = code;
    int pc = t->pc;
    int frame = t->frame;
    int count = 0;

// Saves the pc of the current instruction, not `next`, so the thread is left standing at the step
// that failed. It returns from the function, so whatever an instruction must undo has to be undone
// before it.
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

    // Only natives and script run from destructors change the time slice; the loop tests it
    // before the first instruction and after each of those.
    bool mayRun = t->timeSlice > 0.0f;
    // Tested before the instruction start, so that a negative pc counts as idle and not as an
    // invalid address.
    if (pc < 0 || !mayRun) {
        return eKelvoIdle;
    }
    // From here the pc only ever holds verified instruction starts: verified branches, the
    // instruction after a verified one (a program's last is followed by a guard word), and the
    // call and return targets checked below. A thread may have been started anywhere.
    if (!kelvoIsInstructionStart(uint32_t(pc))) {
        KELVO_FAIL(eKelvoInvalidOpcode, "Invalid code address %X", unsigned(pc));
    }
    for (;;) {
        // The bound is proved already; kept as the cheapest guard of the code array.
        if (unsigned(pc) >= unsigned(KELVO_CODE_WORDS) || !mayRun) {
            if (!mayRun) {
                // The pc has already moved past the instruction that ended the time slice, so the
                // thread goes on after it when it runs again.
                t->pc = pc;
                t->frame = frame;
                return eKelvoIdle;
            }
            KELVO_FAIL(eKelvoInvalidOpcode, "Invalid code address %X", unsigned(pc));
        }
        const uint32_t instruction = codeWords[pc];
        const EKelvoOpcode opcode = kelvoOpcodeOf(instruction);
        // Starts after the instruction word, and each decoded operand moves it over its extension
        // words, so the three must be decoded in this order. A Stack16 destination, an Immediate32
        // and a Zero take one, two and no words, which puts the next instruction at pc + 4.
        int next = pc + 1;
        const SKelvoOperandSizes& sizes = kKelvoOpcodeTable.sizes[opcode];

        // Decode the destination, then the first and the second source.
        const EKelvoOperandMode modeD = kelvoModeOf(instruction, eKelvoOperandDest);
        // Shared by the three decodes but tested after each, so that the message names the right
        // operand and a later one is not decoded after a failure.
        int failure = 0;
        uint8_t* const d = decodeOperand<eKelvoOperandDest>(modeD, sizes.size[eKelvoOperandDest], codeWords, next,
                                                            frame, stack, failure);
        if (failure) {
            KELVO_FAIL(failure == kInvalidPointer ? eKelvoInvalidPointer : eKelvoStackError, "%s in dest operand",
                       kOperandFailures[failure]);
        }
        uint8_t* const a =
            decodeOperand<eKelvoOperandSrc1>(kelvoModeOf(instruction, eKelvoOperandSrc1), sizes.size[eKelvoOperandSrc1],
                                             codeWords, next, frame, stack, failure);
        if (failure) {
            KELVO_FAIL(failure == kInvalidPointer ? eKelvoInvalidPointer : eKelvoStackError, "%s in src1 operand",
                       kOperandFailures[failure]);
        }
        uint8_t* const b =
            decodeOperand<eKelvoOperandSrc2>(kelvoModeOf(instruction, eKelvoOperandSrc2), sizes.size[eKelvoOperandSrc2],
                                             codeWords, next, frame, stack, failure);
        if (failure) {
            KELVO_FAIL(failure == kInvalidPointer ? eKelvoInvalidPointer : eKelvoStackError, "%s in src2 operand",
                       kOperandFailures[failure]);
        }

        switch (opcode) {
        case eKelvoOpReturn: {
            // A frame begins with two 4-byte words, the return pc and the caller's frame, as the
            // call case writes them. Both must lie inside the stack, hence the 8.
            if (frame < 0 || frame > KELVO_STACK_SIZE - 8) {
                KELVO_FAIL(eKelvoStackError, "Stack overflow");
            }
            const int savedPc = kelvoLoad32(stack + frame);
            const int savedFrame = kelvoLoad32(stack + frame + 4);
            // A negative return pc marks the thread's bottom frame, so this return ends the
            // thread. Its destructors run while the slot is still occupied, and only then is the
            // slot given back.
            if (savedPc < 0) {
                t->pc = pc;
                t->frame = frame;
                runThreadDestructors(slot);
                freeThreadSlot(slot);
                return eKelvoFinished;
            }
            // The return pc comes from stack memory that scripts can write, so it is tested again
            // although the call stored a valid one.
            if (!kelvoIsInstructionStart(uint32_t(savedPc))) {
                KELVO_FAIL(eKelvoInvalidOpcode, "Invalid code address %X", unsigned(savedPc));
            }
            next = savedPc;
            frame = savedFrame;
            break;
        }
        case eKelvoOpEnter:
            // Only tests that the frame plus the given amount stays below the limit; the frame
            // itself does not move.
            if (int64_t(frame) + kelvoLoad32(d) >= KELVO_CALL_LIMIT) {
                KELVO_FAIL(eKelvoStackError, "Stack overflow");
            }
            break;
        case eKelvoOpDestroy:
        case eKelvoOpDestroyString: {
            // A String is released right here, and its entry is popped below without being run.
            // The other opcode leaves the work to the destructor named in the entry.
            if (opcode == eKelvoOpDestroyString) {
                KELVO_CHECK_STRING(d, "dest");
                kelvoStringRelease(d);
            }
            const int address = int(addressToWord(d));
            KelvoDestructorStackEntry entry;
            // The addressing mode decides who owns the variable: absolute ones belong to the
            // program, the rest to the thread. Registration chooses by the same rule, and the two
            // must stay in step. Without a program nothing was recorded, so there is nothing to
            // pop.
            if (modeD == eKelvoModeAbsolute) {
                KelvoProgram* program = t->program;
                if (!program) {
                    break;
                }
                if (program->mDestructorCount <= 0 ||
                    program->mDestructorStack[program->mDestructorCount - 1].address != address) {
                    GTFO("Program %s destructor stack mismatch", program->mName);
                }
                entry = program->mDestructorStack[--program->mDestructorCount];
            } else {
                // The top entry must be this very variable. If A and then B were registered, B has
                // to be destroyed first; destroying A first is a fatal mismatch.
                if (t->destructorCount <= 0 || t->destructorStack[t->destructorCount - 1].address != address) {
                    GTFO("Thread destructor stack mismatch");
                }
                entry = t->destructorStack[--t->destructorCount];
            }
            if (opcode == eKelvoOpDestroy) {
                // The destructor may be script that runs on this thread, so the thread must
                // already stand at the following instruction. The entry was popped before this, so
                // it is no longer on the stack if the thread is freed meanwhile.
                t->pc = next;
                t->frame = frame;
                destructVariable(entry);
                if (!t->isLive() || t->handle != handle) {
                    return eKelvoFinished;
                }
                // Taken from the thread again, since the destructor may have moved it or used up
                // its time slice.
                next = t->pc;
                frame = t->frame;
                mayRun = t->timeSlice > 0.0f;
                if (!kelvoIsInstructionStart(uint32_t(next))) {
                    KELVO_FAIL(eKelvoInvalidOpcode, "Invalid code address %X", unsigned(next));
                }
            }
            break;
        }
        case eKelvoOpTry:
            if (t->destructorCount + 2 > KELVO_THREAD_DESTRUCTORS) {
                GTFO("Thread destructor stack full.");
            }
            // Pushes two markers on the destructor stack, told from variables by the addresses -1
            // and -2: a code address and the current frame. A Try at pc 500 with offset 40 pushes
            // {-1, 540} and then {-2, frame}. Room for both is tested beforehand.
            t->destructorStack[t->destructorCount++] = {-1, pc + kelvoLoad32(d)};
            t->destructorStack[t->destructorCount++] = {-2, frame};
            break;
        case eKelvoOpMove:
            std::memcpy(d, a, 4);
            break;
        case eKelvoOpMoveVector:
            // Source and destination may overlap, for instance at stack offsets 0 and 4, so memcpy
            // would not do.
            std::memmove(d, a, 12);
            break;
        case eKelvoOpMoveString:
            KELVO_CHECK_STRING(a, "src1");
            // The destination is tested as well, because the assignment replaces the String it
            // holds.
            KELVO_CHECK_STRING(d, "dest");
            kelvoStringAssign(d, a);
            break;
        case eKelvoOpFloatToInt:
            kelvoStore32(d, floatToInt(kelvoLoadFloat(a)));
            break;
        case eKelvoOpIntToFloat:
            // Integers beyond 2^24 are rounded to the nearest float: 16777217 becomes 16777216.
            kelvoStoreFloat(d, float(kelvoLoad32(a)));
            break;
        case eKelvoOpIntToString:
            KELVO_CHECK_STRING(d, "dest");
            setStringFormatted(d, "%d", kelvoLoad32(a));
            break;
        case eKelvoOpFloatToString:
            KELVO_CHECK_STRING(d, "dest");
            // %g keeps six significant digits: 1234567 becomes "1.23457e+06".
            setStringFormatted(d, "%g", double(kelvoLoadFloat(a)));
            break;
        case eKelvoOpBoolToString:
            KELVO_CHECK_STRING(d, "dest");
            kelvoStringSetText(d, boolOf(a) ? "true" : "false");
            break;
        case eKelvoOpVectorToString: {
            KELVO_CHECK_STRING(d, "dest");
            float v[3];
            loadVector(a, v);
            setStringFormatted(d, "{%g, %g, %g}", double(v[0]), double(v[1]), double(v[2]));
            break;
        }
        case eKelvoOpAddressOf:
            kelvoStore32(d, int32_t(addressToWord(a)));
            break;
        case eKelvoOpEndTry: {
            // The pair pushed by the matching Try must be on top again, so variables registered
            // since then must be gone. The offset counts from this instruction, not from the Try:
            // for the address 540, an EndTry at pc 530 must carry 10.
            const int n = t->destructorCount;
            if (n < 2 || t->destructorStack[n - 1].address != -2 || t->destructorStack[n - 1].destructor != frame ||
                t->destructorStack[n - 2].address != -1 ||
                t->destructorStack[n - 2].destructor != pc + kelvoLoad32(d)) {
                GTFO("Thread destructor stack mismatch on ENDTRY");
            }
            t->destructorCount -= 2;
            break;
        }
        case eKelvoOpAddInt:
            // Added as unsigned so that overflow wraps, INT32_MAX + 1 giving INT32_MIN; signed
            // overflow is undefined in C++. Subtraction and multiplication do the same.
            kelvoStore32(d, int32_t(uint32_t(kelvoLoad32(a)) + uint32_t(kelvoLoad32(b))));
            break;
        case eKelvoOpAddFloat:
            kelvoStoreFloat(d, kelvoLoadFloat(a) + kelvoLoadFloat(b));
            break;
        case eKelvoOpAddVector:
        case eKelvoOpSubVector: {
            float va[3];
            float vb[3];
            loadVector(a, va);
            loadVector(b, vb);
            // Collected in a local and stored at the end, because the destination may overlap a
            // source.
            float r[3];
            for (int i = 0; i < 3; ++i) {
                r[i] = opcode == eKelvoOpAddVector ? va[i] + vb[i] : va[i] - vb[i];
            }
            storeVector(d, r);
            break;
        }
        case eKelvoOpConcat:
            KELVO_CHECK_STRING(a, "src1");
            KELVO_CHECK_STRING(b, "src2");
            KELVO_CHECK_STRING(d, "dest");
            kelvoStringConcat(d, kelvoStringWord(a), kelvoStringWord(b));
            break;
        case eKelvoOpSubInt:
            kelvoStore32(d, int32_t(uint32_t(kelvoLoad32(a)) - uint32_t(kelvoLoad32(b))));
            break;
        case eKelvoOpSubFloat:
            kelvoStoreFloat(d, kelvoLoadFloat(a) - kelvoLoadFloat(b));
            break;
        case eKelvoOpMulInt:
            kelvoStore32(d, int32_t(uint32_t(kelvoLoad32(a)) * uint32_t(kelvoLoad32(b))));
            break;
        case eKelvoOpMulFloat:
            kelvoStoreFloat(d, kelvoLoadFloat(a) * kelvoLoadFloat(b));
            break;
        case eKelvoOpMulVectorFloat:
        case eKelvoOpDivVectorFloat: {
            float v[3];
            loadVector(a, v);
            float s = kelvoLoadFloat(b);
            if (opcode == eKelvoOpDivVectorFloat) {
                // True for -0 as well.
                if (s == 0.0f) {
                    KELVO_FAIL(eKelvoDivideByZero, "Divide by zero");
                }
                // One division and three multiplications. The result can differ in the last bit
                // from dividing each component, so the two forms are not interchangeable where
                // results must match exactly.
                s = 1.0f / s;
            }
            const float r[3] = {v[0] * s, v[1] * s, v[2] * s};
            storeVector(d, r);
            break;
        }
        case eKelvoOpDot: {
            float va[3];
            float vb[3];
            loadVector(a, va);
            loadVector(b, vb);
            kelvoStoreFloat(d, va[0] * vb[0] + va[1] * vb[1] + va[2] * vb[2]);
            break;
        }
        case eKelvoOpDivInt: {
            // The quotient is cut toward zero: -7 / 2 gives -3.
            const int32_t x = kelvoLoad32(a);
            const int32_t y = kelvoLoad32(b);
            if (y == 0) {
                KELVO_FAIL(eKelvoDivideByZero, "Divide by zero");
            }
            // The one quotient that does not fit traps on this host: keep the console's wrap.
            kelvoStore32(d, (x == INT32_MIN && y == -1) ? INT32_MIN : x / y);
            break;
        }
        case eKelvoOpDivFloat: {
            const float y = kelvoLoadFloat(b);
            if (y == 0.0f) {
                KELVO_FAIL(eKelvoDivideByZero, "Divide by zero");
            }
            kelvoStoreFloat(d, kelvoLoadFloat(a) / y);
            break;
        }
        case eKelvoOpModInt: {
            // In 64 bits, -x exists even for INT32_MIN, and INT32_MIN % -1 does not trap.
            const int64_t x = kelvoLoad32(a);
            const int64_t y = kelvoLoad32(b);
            if (y == 0) {
                KELVO_FAIL(eKelvoDivideByZero, "Divide by zero");
            }
            // For a positive y the result lies in 0 to y - 1 even when x is negative: -7 mod 3 is
            // (3 - 1) % 3 = 2. The last % y turns the y left by an exact multiple into 0, as for
            // -6 mod 3. This does not pair with the integer division above, which cuts toward
            // zero.
            const int64_t r = x >= 0 ? x % y : (y - (-x) % y) % y;
            kelvoStore32(d, int32_t(r));
            break;
        }
        case eKelvoOpModFloat: {
            const float x = kelvoLoadFloat(a);
            const float y = kelvoLoadFloat(b);
            if (y == 0.0f) {
                KELVO_FAIL(eKelvoDivideByZero, "Divide by zero");
            }
            // Rounding the quotient down gives the result the sign of y: -1.5 mod 1 is 0.5, and 5
            // mod -3 is -1. The integer version gives 2 for 5 mod -3.
            kelvoStoreFloat(d, x - y * std::floor(x / y));
            break;
        }
        // Each comparison serves a conditional jump and a compare into D.
#define KELVO_JUMP_STRING(kind, test)                                                                                  \
    case eKelvoOpJump##kind:                                                                                           \
    case eKelvoOpCompare##kind:                                                                                        \
        KELVO_CHECK_STRING(a, "src1");                                                                                 \
        KELVO_CHECK_STRING(b, "src2");                                                                                 \
        if (opcode == eKelvoOpJump##kind) {                                                                            \
            if (test) {                                                                                                \
                next = pc + kelvoLoad32(d);                                                                            \
            }                                                                                                          \
        } else {                                                                                                       \
            kelvoStore32(d, (test) ? 1 : 0);                                                                           \
        }                                                                                                              \
        break;
// Jump offsets count from the start of the jump instruction, not from the one after it: at pc 200
// an offset of 12 leads to 212, and a negative one goes back. When the test fails, `next` stays as
// decoding left it. The compare form evaluates its test before it stores, so D may be one of the
// sources.
#define KELVO_JUMP(kind, test)                                                                                         \
    case eKelvoOpJump##kind:                                                                                           \
        if (test) {                                                                                                    \
            next = pc + kelvoLoad32(d);                                                                                \
        }                                                                                                              \
        break;                                                                                                         \
    case eKelvoOpCompare##kind:                                                                                        \
        kelvoStore32(d, (test) ? 1 : 0);                                                                               \
        break;
            // With a NaN on either side the float forms of Lt, Le and Eq are false and Ne is true,
            // so an inverted test is not the same as the opposite comparison.
            KELVO_JUMP(LtInt, kelvoLoad32(a) < kelvoLoad32(b))
            KELVO_JUMP(LtFloat, kelvoLoadFloat(a) < kelvoLoadFloat(b))
            KELVO_JUMP(LeInt, kelvoLoad32(a) <= kelvoLoad32(b))
            KELVO_JUMP(LeFloat, kelvoLoadFloat(a) <= kelvoLoadFloat(b))
            KELVO_JUMP(EqInt, kelvoLoad32(a) == kelvoLoad32(b))
            KELVO_JUMP(EqFloat, kelvoLoadFloat(a) == kelvoLoadFloat(b))
            KELVO_JUMP(EqVector, vectorsEqual(a, b))
            KELVO_JUMP_STRING(EqString, stringsEqual(a, b))
            KELVO_JUMP(EqBool, boolOf(a) == boolOf(b))
            KELVO_JUMP(NeInt, kelvoLoad32(a) != kelvoLoad32(b))
            KELVO_JUMP(NeFloat, kelvoLoadFloat(a) != kelvoLoadFloat(b))
            KELVO_JUMP(NeVector, !vectorsEqual(a, b))
            KELVO_JUMP_STRING(NeString, !stringsEqual(a, b))
            KELVO_JUMP(NeBool, boolOf(a) != boolOf(b))
#undef KELVO_JUMP
#undef KELVO_JUMP_STRING
        case eKelvoOpCall: {
            // The word's value tells the kinds of target apart: 0 is null, values above 0x10000
            // are addresses of natives, and the rest are indexes into the code array.
            const uint32_t function = uint32_t(kelvoLoad32(d));
            if (function == 0) {
                KELVO_FAIL(eKelvoInvalidPointer, "Call of NULL function");
            }
            if (function > 0x10000u) {
                // Only exported natives, and their whole block inside the stack.
                const int blockBytes = kelvoNativeBlockBytes(function);
                if (blockBytes < 0) {
                    KELVO_FAIL(eKelvoInvalidPointer, "Call of invalid function %08X", unsigned(function));
                }
                // A negative offset means that there is no argument block. The native then gets a
                // null pointer, which is accepted only if its block size is 0.
                const int blockOffset = kelvoLoad32(b);
                void* block = nullptr;
                if (blockOffset >= 0) {
                    const int64_t start = int64_t(frame) + blockOffset;
                    // Two separate bounds: the block must start below the call limit and end
                    // within the stack. The sums are 64-bit, so a large offset cannot wrap past
                    // them.
                    if (start >= KELVO_CALL_LIMIT || start + blockBytes > KELVO_STACK_SIZE) {
                        KELVO_FAIL(eKelvoStackError, "Stack overflow calling native function");
                    }
                    block = stack + start;
                } else if (blockBytes > 0) {
                    KELVO_FAIL(eKelvoStackError, "Missing argument block calling native function");
                }
                // The native must find the thread already past the call, since what it leaves in
                // the thread's pc and frame is where execution goes on.
                t->pc = next;
                t->frame = frame;
                KelvoNativeFunction fn = reinterpret_cast<KelvoNativeFunction>(wordToAddress(function));
                ++nativeFunctionCallDepth;
                profileBegin(gKelvoCallNativeTag);
                fn(block);
                profileEnd(gKelvoCallNativeTag);
                --nativeFunctionCallDepth;
                // A native reports an error through these fields, and they are looked at before
                // the thread's state, so the error is returned even if the native also freed the
                // thread. The code is cleared so that the next call does not see it again.
                if (nativeFunctionExceptionCode != 0) {
                    const int code = nativeFunctionExceptionCode;
                    err = nativeFunctionExceptionMessage;
                    nativeFunctionExceptionCode = 0;
                    nativeFunctionExceptionMessage.empty();
                    // The pc goes back to the call instruction only while the slot still belongs
                    // to this thread; otherwise it would overwrite the pc of whichever thread has
                    // the slot now.
                    if (t->isLive() && t->handle == handle) {
                        t->pc = pc;
                    }
                    return EProcessTickResult(code);
                }
                // The native may have freed this very thread (killThreadByHandle on itself):
                // its execution ends here and the slot stays free.
                if (!t->isLive() || t->handle != handle) {
                    return eKelvoFinished;
                }
                // The native may have sent the thread elsewhere, to an address the verifier has
                // not seen, so it is tested before it is used.
                next = t->pc;
                frame = t->frame;
                mayRun = t->timeSlice > 0.0f;
                if (!kelvoIsInstructionStart(uint32_t(next))) {
                    KELVO_FAIL(eKelvoInvalidOpcode, "Invalid code address %X", unsigned(next));
                }
            } else {
                if (!kelvoIsInstructionStart(function)) {
                    KELVO_FAIL(eKelvoInvalidPointer, "Call of invalid function %08X", unsigned(function));
                }
                // The callee's frame starts at a distance from the caller's that the caller
                // chooses. With frame 100 and 64 in the first source it starts at 164, the return
                // pc goes to 164 and the caller's frame, 100, to 168. The range is tested first
                // because both words are written straight to the stack.
                const int64_t newFrame = int64_t(frame) + kelvoLoad32(a);
                if (newFrame < 0 || newFrame >= KELVO_CALL_LIMIT) {
                    KELVO_FAIL(eKelvoStackError, "Stack overflow calling VM function");
                }
                kelvoStore32(stack + newFrame, next);
                kelvoStore32(stack + newFrame + 4, frame);
                frame = int(newFrame);
                next = int(function);
            }
            break;
        }
        case eKelvoOpRegisterDestructor:
        case eKelvoOpConstructString: {
            KelvoDestructorStackEntry entry;
            entry.address = int(addressToWord(d));
            if (opcode == eKelvoOpConstructString) {
                kelvoStringConstruct(d);
                entry.destructor = int(kelvoNativeAddress(&KelvoVirtualMachine::stringDestructor));
            } else {
                // It runs later, maybe while the thread is being freed: only a script function
                // or a native that takes no more than the variable's address.
                entry.destructor = kelvoLoad32(b);
                const uint32_t destructor = uint32_t(entry.destructor);
                const int blockBytes = destructor > 0x10000u ? kelvoNativeBlockBytes(destructor) : 0;
                // A native is refused if it is unknown (negative block size) or takes more than 4
                // bytes; a script function is refused if its address is no instruction start.
                if (destructor > 0x10000u ? blockBytes < 0 || blockBytes > 4 : !kelvoIsInstructionStart(destructor)) {
                    KELVO_FAIL(eKelvoInvalidPointer, "Invalid destructor %08X", unsigned(destructor));
                }
            }
            if (modeD == eKelvoModeAbsolute) {
                KelvoProgram* program = t->program;
                if (program) {
                    if (program->mDestructorCount >= KELVO_PROGRAM_DESTRUCTORS) {
                        GTFO("Program %s destructor stack full.  Too many statically-allocated variables",
                             program->mName);
                    }
                    program->mDestructorStack[program->mDestructorCount++] = entry;
                }
                break;
            }
            // Handle 0 stands for the running thread. Another handle puts the entry on that
            // thread's destructor stack, so that the variable is tied to the thread named and not
            // to the one that runs the constructor.
            const int owner = kelvoLoad32(a);
            KelvoThread* target = t;
            if (owner != 0) {
                const int ownerSlot = findThreadByHandle(owner);
                if (ownerSlot < 0) {
                    KELVO_FAIL(eKelvoThreadError, "Invalid thread handle %d for CTR", owner);
                }
                target = &threadList[ownerSlot];
            }
            if (target->destructorCount >= KELVO_THREAD_DESTRUCTORS) {
                GTFO("Thread destructor stack full.");
            }
            target->destructorStack[target->destructorCount++] = entry;
            break;
        }
        case eKelvoOpCast: {
            const uint32_t object = uint32_t(kelvoLoad32(a));
            // The hook reads the object: it must be one the script may reach at all.
            if (object && !kelvoAccess(object, 4) && !kelvoHandedObject(object, 0)) {
                KELVO_FAIL(eKelvoInvalidPointer, "Invalid pointer in src1 operand");
            }
            // Null, or no hook being set, gives 0 without a call. Otherwise the result is the
            // object's own word if it passes the test and 0 if it does not.
            const bool isOfType = object && typeTestHook && typeTestHook(wordToAddress(object), kelvoLoad32(b));
            kelvoStore32(d, isOfType ? int32_t(object) : 0);
            break;
        }
        case eKelvoOpStartThread: {
            if (!kelvoIsInstructionStart(uint32_t(kelvoLoad32(a)))) {
                KELVO_FAIL(eKelvoThreadError, "ALLOCTHREAD failed.  Invalid code address %X", unsigned(kelvoLoad32(a)));
            }
            String message;
            // The new thread shares this one's program. `message` is read only when the returned
            // slot is negative.
            const int newSlot = createThread(kelvoLoad32(a), kelvoLoad32(b), t->program, message);
            if (newSlot < 0) {
                KELVO_FAIL(eKelvoThreadError, "ALLOCTHREAD failed.  %s", static_cast<const char*>(message));
            }
            // Writes two words, the new thread's handle and then the address of its stack, so the
            // destination takes 8 bytes.
            kelvoStore32(d, threadList[newSlot].handle);
            kelvoStore32(d + 4, int32_t(addressToWord(threadList[newSlot].stack)));
            break;
        }
        default:
            // The guard word after a program's code is no instruction either: running into it
            // means the program ran off its end.
            if (!kelvoIsInstructionStart(uint32_t(pc))) {
                KELVO_FAIL(eKelvoInvalidOpcode, "Invalid code address %X", unsigned(pc));
            }
            KELVO_FAIL(eKelvoInvalidOpcode, "Invalid opcode %d", int(opcode));
        }

        pc = next;
        // Counts the instructions of this one call, starting at 0 each time, so a thread that
        // gives up its time slice now and then does not add up to the limit. The pc has already
        // advanced, so the thread is left at the instruction that has not run yet.
        if (++count > KELVO_INSTRUCTION_LIMIT) {
            t->pc = pc;
            t->frame = frame;
            err = "Infinite loop.  (Missing idle() call?)";
            return eKelvoInfiniteLoop;
        }
    }
#undef KELVO_CHECK_STRING
#undef KELVO_FAIL
}
