// The script interpreter: decoding operands into plain addresses, the instruction set,
// destructor stacks and try blocks (see kelvo.h).
#include "engine/entity/script/kelvo.h"
#include "engine/entity/script/kelvo_internal.h"
#include "engine/entity/script/kelvo_string.h"
#include "engine/runtime/diagnostics/fatal.h"
#include "engine/runtime/memory/address_word.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

// Runs a thread's script code until it returns, runs out of time slice, fails or exceeds the
// instruction limit. An instruction word holds an opcode and three addressing modes; decodeOperand
// turns each mode into a plain address, using the sizes in kOpcodeTable, and the switch then works
// on memory. The program counter and frame live in locals, so they are stored in the thread before
// natives and destructors run and read back if the thread survives. Destructors wait on thread or
// program stacks, and destructVariable runs them natively or as a nested thread that re-enters the
// interpreter.
ProfileTag gKelvoCallNativeTag("KelvoVirtualMachine_callNativeFunction");

namespace {

ProfileTag ourProcessCurrentThreadTag("KelvoVirtualMachine_processCurrentThread");

// The three work cells (one per operand position) hold immediates and the constants of modes
// 0 and 1, so a write through those operands never changes a constant. Shared by all threads.
alignas(16) uint8_t ourWorkCells[3][16];

// Argument blocks of native destructors, one per nesting level.
constexpr int kMaxDestructorNesting = 64;
alignas(16) uint32_t ourDestructorBlocks[kMaxDestructorNesting];
int ourDestructorNesting = 0;

// Decoding failures and the start of their messages.
constexpr int kStackUnderflow = 1;
constexpr int kStackOverflow = 2;
constexpr int kInvalidPointer = 3;
// Indexed by the failure codes above; 0 means that decoding succeeded.
const char* const kOperandFailures[4] = {"", "Stack underflow", "Stack overflow", "Invalid pointer"};

// The address of one operand's storage, consuming its extension words. `size` is what the
// opcode reads or writes there (0: only the address is used). On failure `failure` is set.
template <int kPos>
inline __attribute__((always_inline)) uint8_t* decodeOperand(int mode, int size, const uint16_t* code, int& next,
                                                             int frame, uint8_t* stack, int& failure) {
    uint8_t* const cell = ourWorkCells[kPos];
    int64_t offset;
    // The stack and small immediates are by far the most common: test them before the switch.
    if (mode == 3) {
        // The extension word is signed, so frame 100 with word 0xFFF8 gives offset 92. The sum is
        // 64 bits wide so that it cannot wrap past the range test.
        offset = int64_t(frame) + int16_t(code[next++]);
        // An operand of size 0 is checked as one byte, so its address still has to lie inside the
        // stack.
        if (offset >= 0 && offset + (size ? size : 1) <= KELVO_STACK_SIZE) {
            return stack + offset;
        }
        failure = offset < 0 ? kStackUnderflow : kStackOverflow;
        return nullptr;
    }
    if (mode == 2) {
        // The word is sign-extended to 32 bits: 0xFFFF becomes -1.
        kelvoStore32(cell, int16_t(code[next++]));
        return cell;
    }
    switch (mode) {
    case 0:
        // Twelve zero bytes cover the widest source, so this one mode serves as integer 0, 0.0f, a
        // null string or a zero vector. An operand that is not accessed skips the clearing.
        if (size) {
            std::memset(cell, 0, 12);
        }
        return cell;
    case 1:
        std::memset(cell, 0, 12);
        // Sets the integer 1, which boolOf also reads as true; as a float these bits are not 1.0f.
        kelvoStore32(cell, 1);
        return cell;
    case 4:
        // The high half comes first: words 0x0001 and 0x0002 make 0x00010002.
        kelvoStore32(cell, int32_t((uint32_t(code[next]) << 16) | code[next + 1]));
        next += 2;
        return cell;
    case 5: {
        const uint32_t address = (uint32_t(code[next]) << 16) | code[next + 1];
        next += 2;
        // Addresses below 0x10000 are refused only when the opcode accesses them. The returned
        // pointer is then not null, so callers must test the failure code and not the pointer.
        if (size && address < 0x10000u) {
            failure = kInvalidPointer;
        }
        return static_cast<uint8_t*>(wordToAddress(address));
    }
    case 6:
        // Same as mode 3 but with a 32-bit displacement; the range check after the switch
        // completes it.
        offset = int64_t(frame) + int32_t((uint32_t(code[next]) << 16) | code[next + 1]);
        next += 2;
        break;
    default: { // 7: a pointer in a stack slot plus a displacement
        // The first extension word locates the stack slot that holds the pointer, the second is
        // added to the pointer. A slot holding 0x20000000 with displacement word 0xFFFC yields
        // 0x1FFFFFFC.
        offset = int64_t(frame) + int16_t(code[next]);
        const int displacement = int16_t(code[next + 1]);
        next += 2;
        if (offset < 0) {
            failure = kStackUnderflow;
            return nullptr;
        }
        // The slot is read as four bytes whatever the operand's own size, so all four must lie
        // inside the stack.
        if (offset + 4 > KELVO_STACK_SIZE) {
            failure = kStackOverflow;
            return nullptr;
        }
        uint32_t pointer = uint32_t(kelvoLoad32(stack + offset));
        // Adding to null would let a displacement of -4 wrap to 0xFFFFFFFC and slip past the test
        // below. It also lets an opcode that only takes the address see 0 for a null pointer.
        if (pointer) {
            pointer += uint32_t(displacement); // a null pointer stays null
        }
        if (size && pointer < 0x10000u) {
            failure = kInvalidPointer;
        }
        return static_cast<uint8_t*>(wordToAddress(pointer));
    }
    }
    // Modes 3 and 6: the whole operand must lie inside the stack.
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

// Bytes each opcode reads or writes through its destination, first and second source. 0: the
// operand's storage is not accessed (only its address is used), so it is not checked as a
// pointer; stack operands must still start inside the stack.
struct SOperandSizes {
    uint8_t size[3];
};

constexpr SOperandSizes makeSizes(int d, int a, int b) {
    return {{uint8_t(d), uint8_t(a), uint8_t(b)}};
}

struct SOpcodeTable {
    SOperandSizes sizes[128];
    constexpr SOpcodeTable() : sizes() {
        // Opcodes not set below keep zero sizes, so decoding does not treat their operands as
        // accessed before the switch rejects them.
        for (int i = 0; i < 128; ++i) {
            sizes[i] = makeSizes(0, 0, 0);
        }
        sizes[1] = makeSizes(4, 0, 0);
        sizes[3] = makeSizes(0, 0, 0);
        sizes[4] = makeSizes(4, 0, 0);
        sizes[5] = makeSizes(4, 0, 0);
        sizes[6] = makeSizes(4, 4, 0);
        sizes[7] = makeSizes(12, 12, 0);
        sizes[8] = makeSizes(4, 4, 0);
        for (int op = 9; op <= 13; ++op) {
            sizes[op] = makeSizes(4, 4, 0);
        }
        sizes[14] = makeSizes(4, 12, 0);
        sizes[15] = makeSizes(4, 0, 0);
        sizes[16] = makeSizes(4, 0, 0);
        for (int op = 17; op <= 32; ++op) {
            sizes[op] = makeSizes(4, 4, 4);
        }
        // The vector opcodes have to be set after the loop, which would otherwise reset them to 4
        // bytes and let a vector run 8 bytes past the end of the stack.
        sizes[19] = makeSizes(12, 12, 12);
        sizes[23] = makeSizes(12, 12, 12);
        sizes[26] = makeSizes(12, 12, 4);
        sizes[27] = makeSizes(4, 12, 12);
        sizes[30] = makeSizes(12, 12, 4);
        for (int op = 33; op <= 60; ++op) {
            sizes[op] = makeSizes(4, 4, 4);
        }
        // Vector comparisons: 39 and 44 jump, 53 and 58 are the same tests 14 higher that store
        // the result. The destination is four bytes either way, an offset or a flag.
        sizes[39] = sizes[44] = sizes[53] = sizes[58] = makeSizes(4, 12, 12);
        sizes[61] = makeSizes(4, 4, 4);
        // The destination is only registered by address and not touched, hence 0.
        sizes[62] = makeSizes(0, 4, 4);
        sizes[63] = makeSizes(4, 4, 0);
        sizes[64] = makeSizes(4, 4, 4);
        // Starting a thread writes two words, the handle and the stack address, so the destination
        // needs eight bytes.
        sizes[65] = makeSizes(8, 4, 4);
    }
};
constexpr SOpcodeTable kOpcodeTable;

inline void loadVector(const uint8_t* p, float v[3]) {
    std::memcpy(v, p, 12);
}
inline void storeVector(uint8_t* p, const float v[3]) {
    std::memcpy(p, v, 12);
}

inline bool boolOf(const uint8_t* p) {
    // Only the low byte counts: 0x100 is false, 0x101 is true.
    return (kelvoLoad32(p) & 0xFF) != 0;
}

bool stringsEqual(const uint8_t* a, const uint8_t* b) {
    uint32_t wa = kelvoStringWord(a);
    uint32_t wb = kelvoStringWord(b);
    // Equal words cover the same string on both sides as well as two null strings, so no
    // characters are read for them.
    if (wa == wb) {
        return true;
    }
    // A null string differs from any non-null one, even one without characters. Otherwise the
    // comparison ignores case.
    if (!wa || !wb) {
        return false;
    }
    return strcasecmp(kelvoStringChars(wa), kelvoStringChars(wb)) == 0;
}

bool vectorsEqual(const uint8_t* a, const uint8_t* b) {
    float va[3];
    float vb[3];
    loadVector(a, va);
    loadVector(b, vb);
    // The comparison is exact, with no tolerance: 0.0f equals -0.0f, and a NaN component makes the
    // vectors unequal.
    return va[0] == vb[0] && va[1] == vb[1] && va[2] == vb[2];
}

// floor() as an integer, saturated: the conversion of an out-of-range float is undefined in C++.
int32_t floatToInt(float f) {
    // Rounds down rather than toward zero: -2.5 becomes -3.
    float r = std::floor(f);
    if (!(r >= -2147483648.0f)) {
        return INT32_MIN; // also NaN
    }
    // This constant is exactly 2 to the power 31, the first float too large for the result; the
    // float just below it, 2147483520, still converts.
    if (r >= 2147483648.0f) {
        return INT32_MAX;
    }
    return int32_t(r);
}

void setStringFormatted(uint8_t* slot, const char* format, ...) __attribute__((format(printf, 2, 3)));
void setStringFormatted(uint8_t* slot, const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    // Output is cut at 255 characters plus the terminator.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    kelvoStringSetText(slot, buffer);
}

} // namespace

void KelvoVirtualMachine::stringDestructor(void* block) {
    if (!block) {
        return;
    }
    // The block is an argument block: its first word is the address of the String variable, not
    // the string. A null block or a zero address is ignored.
    uint32_t address = uint32_t(kelvoLoad32(block));
    if (address) {
        kelvoStringRelease(wordToAddress(address));
    }
}

void KelvoVirtualMachine::destructVariable(const KelvoDestructorStackEntry& entry) {
    if (entry.address >= -16 && entry.address <= -1) {
        return; // try markers
    }
    // Values above 0x10000 are native function addresses, anything else is a position in script
    // code. Opcode 61 splits call targets the same way.
    if (uint32_t(entry.destructor) > 0x10000u) {
        if (ourDestructorNesting >= kMaxDestructorNesting) {
            GTFO("KelvoProgram::destructVariable - destructors nested too deeply");
        }
        // The level is claimed before the call, so a destructor that destroys something else gets
        // the next block and the argument of the outer one stays intact.
        uint32_t* block = &ourDestructorBlocks[ourDestructorNesting++];
        *block = uint32_t(entry.address);
        KelvoNativeFunction fn = reinterpret_cast<KelvoNativeFunction>(wordToAddress(uint32_t(entry.destructor)));
        ++nativeFunctionCallDepth;
        fn(block);
        --nativeFunctionCallDepth;
        --ourDestructorNesting;
        return;
    }
    String err;
    // A script destructor runs in a temporary thread of its own, without a program. Its single
    // four-byte argument, the variable's address, is written at the start of the new stack below.
    int slot = createThread(entry.destructor, 4, nullptr, err);
    if (slot < 0) {
        GTFO("KelvoProgram::destructVariable - can't create thread.  %s", static_cast<const char*>(err));
    }
    kelvoStore32(threadList[slot].stack, entry.address);
    int previous = currentThreadIndex;
    selectThread(slot);
    threadList[slot].timeSlice = gameFrameTime();
    EProcessTickResult result = processCurrentThread(err);
    // The interrupted thread becomes current again before the result is judged, so the cleanup and
    // the fatal messages below run with the earlier selection.
    selectThread(previous);
    // A thread that finished has already freed its slot in opcode 0; with any other result the
    // slot is still taken and must be released here.
    if (result != eKelvoFinished) {
        killThread(slot);
    }
    if (result == eKelvoIdle) {
        GTFO("KelvoProgram::destructVariable - thread didn't finish immediately, and entered idle state??");
    }
    if (result < 0) {
        GTFO("KelvoProgram::destructVariable - thread didn't complete successfully.  %s",
             static_cast<const char*>(err));
    }
}

EProcessTickResult KelvoVirtualMachine::processCurrentThread(String& err) {
    // Without a selected thread there is nothing to run, and the index must not reach threadList.
    if (currentThreadIndex < 0) {
        return eKelvoIdle;
    }
    KelvoProfileScope profile(ourProcessCurrentThreadTag);
    const int slot = currentThreadIndex;
    KelvoThread* const t = &threadList[slot];
    // A slot can be freed and handed to a new thread while a native or destructor runs. Comparing
    // the handle afterwards tells this thread from a successor in the same slot, which isLive()
    // alone could not.
    const int handle = t->handle;
    uint8_t* const stack = t->stack;
    const uint16_t* const codeWords = code;
    int pc = t->pc;
    int frame = t->frame;
    int count = 0;

// Stores the position of the failing instruction itself, since pc advances only at the end of the
// loop.
#define KELVO_FAIL(result, ...)                                                                                        \
    do {                                                                                                               \
        err.printf(__VA_ARGS__);                                                                                       \
        t->pc = pc;                                                                                                    \
        t->frame = frame;                                                                                              \
        return result;                                                                                                 \
    } while (0)

    // Only natives and script run from destructors change the time slice; the loop tests it
    // before the first instruction and after each of those.
    bool mayRun = t->timeSlice > 0.0f;
    for (;;) {
        // The unsigned comparison catches negative and too large positions in one test. A negative
        // position or a spent time slice means idle, while a position past the code is an error.
        if (unsigned(pc) >= unsigned(KELVO_CODE_WORDS) || !mayRun) {
            if (pc < 0 || !mayRun) {
                t->pc = pc;
                t->frame = frame;
                return eKelvoIdle;
            }
            KELVO_FAIL(eKelvoInvalidOpcode, "Invalid code address %X", unsigned(pc));
        }
        // Bits 0-6 hold the opcode, then come three bits of mode each for destination, first and
        // second source. 0x0986 is opcode 6 with modes 3, 2 and 0; followed by words 8 and 5 it
        // stores 5 at frame + 8, and next ends at pc + 3.
        const uint32_t instruction = codeWords[pc];
        const int opcode = int(instruction & 0x7F);
        int next = pc + 1;
        const SOperandSizes& sizes = kOpcodeTable.sizes[opcode];

        // Decode the destination, then the first and the second source.
        const int modeD = int(instruction >> 7) & 7;
        int failure = 0;
        uint8_t* const d = decodeOperand<0>(modeD, sizes.size[0], codeWords, next, frame, stack, failure);
        // The failure code decides, not the pointer: a null address is legal for an operand that
        // is not accessed.
        if (failure) {
            KELVO_FAIL(failure == kInvalidPointer ? eKelvoInvalidPointer : eKelvoStackError, "%s in dest operand",
                       kOperandFailures[failure]);
        }
        uint8_t* const a =
            decodeOperand<1>(int(instruction >> 10) & 7, sizes.size[1], codeWords, next, frame, stack, failure);
        if (failure) {
            KELVO_FAIL(failure == kInvalidPointer ? eKelvoInvalidPointer : eKelvoStackError, "%s in src1 operand",
                       kOperandFailures[failure]);
        }
        uint8_t* const b =
            decodeOperand<2>(int(instruction >> 13) & 7, sizes.size[2], codeWords, next, frame, stack, failure);
        if (failure) {
            KELVO_FAIL(failure == kInvalidPointer ? eKelvoInvalidPointer : eKelvoStackError, "%s in src2 operand",
                       kOperandFailures[failure]);
        }

        switch (opcode) {
        case 0: { // return
            // The frame starts with two saved words, the return position and the caller's frame,
            // so eight bytes must be readable there.
            if (frame < 0 || frame > KELVO_STACK_SIZE - 8) {
                KELVO_FAIL(eKelvoStackError, "Stack overflow");
            }
            const int savedPc = kelvoLoad32(stack + frame);
            const int savedFrame = kelvoLoad32(stack + frame + 4);
            // A negative return position marks the outermost frame, so the thread ends. Its
            // destructors run before the slot is freed because they are kept in that slot.
            if (savedPc < 0) {
                t->pc = pc;
                t->frame = frame;
                runThreadDestructors(slot);
                freeThreadSlot(slot);
                return eKelvoFinished;
            }
            next = savedPc;
            frame = savedFrame;
            break;
        }
        case 1:
            // Only a check: it reserves nothing, but fails if the frame plus the requested size
            // reaches KELVO_CALL_LIMIT.
            if (int64_t(frame) + kelvoLoad32(d) >= KELVO_CALL_LIMIT) {
                KELVO_FAIL(eKelvoStackError, "Stack overflow");
            }
            break;
        case 3:
        case 4: { // destroy variable / destroy String variable
            // Opcode 4 releases the string directly and then only pops the entry; opcode 3 pops
            // the entry and runs its destructor.
            if (opcode == 4) {
                kelvoStringRelease(d);
            }
            const int address = int(addressToWord(d));
            KelvoDestructorStackEntry entry;
            // Variables at absolute addresses belong to the program's destructor stack, all others
            // to the thread's. Opcodes 62 and 63 choose by the same mode, and register nothing
            // when there is no program, so there is nothing to pop here either.
            if (modeD == 5) {
                KelvoProgram* program = t->program;
                if (!program) {
                    break;
                }
                // Destruction must be in exact reverse order of registration: only the top entry
                // may match the variable's address.
                if (program->mDestructorCount <= 0 ||
                    program->mDestructorStack[program->mDestructorCount - 1].address != address) {
                    GTFO("Program %s destructor stack mismatch", program->mName);
                }
                entry = program->mDestructorStack[--program->mDestructorCount];
            } else {
                if (t->destructorCount <= 0 || t->destructorStack[t->destructorCount - 1].address != address) {
                    GTFO("Thread destructor stack mismatch");
                }
                entry = t->destructorStack[--t->destructorCount];
            }
            if (opcode == 3) {
                // The destructor may run script or native code that uses this thread, so the
                // position is stored first and reloaded afterwards together with the time slice.
                t->pc = next;
                t->frame = frame;
                destructVariable(entry);
                if (!t->isLive() || t->handle != handle) {
                    return eKelvoFinished;
                }
                next = t->pc;
                frame = t->frame;
                mayRun = t->timeSlice > 0.0f;
            }
            break;
        }
        case 5: // try
            // A try block takes two entries, and both must fit before either is pushed.
            if (t->destructorCount + 2 > KELVO_THREAD_DESTRUCTORS) {
                GTFO("Thread destructor stack full.");
            }
            // The pair records the target position and the frame. A try at 100 with offset 20
            // pushes {-1, 120} and then {-2, frame}.
            t->destructorStack[t->destructorCount++] = {-1, pc + kelvoLoad32(d)};
            t->destructorStack[t->destructorCount++] = {-2, frame};
            break;
        case 6:
            std::memcpy(d, a, 4);
            break;
        case 7:
            // Source and destination vectors may overlap, for instance when they lie four bytes
            // apart on the stack.
            std::memmove(d, a, 12);
            break;
        case 8:
            kelvoStringAssign(d, a);
            break;
        case 9:
            kelvoStore32(d, floatToInt(kelvoLoadFloat(a)));
            break;
        case 10:
            kelvoStoreFloat(d, float(kelvoLoad32(a)));
            break;
        case 11:
            setStringFormatted(d, "%d", kelvoLoad32(a));
            break;
        case 12:
            setStringFormatted(d, "%g", double(kelvoLoadFloat(a)));
            break;
        case 13:
            kelvoStringSetText(d, boolOf(a) ? "true" : "false");
            break;
        case 14: {
            float v[3];
            loadVector(a, v);
            setStringFormatted(d, "{%g, %g, %g}", double(v[0]), double(v[1]), double(v[2]));
            break;
        }
        case 15:
            // Stores the operand's address, not its contents; a null pointer in mode 7 gives 0.
            kelvoStore32(d, int32_t(addressToWord(a)));
            break;
        case 16: { // end try
            const int n = t->destructorCount;
            // The top two entries must be the pair of the matching try, in the same frame. The
            // offset counts from this instruction, so a try at 100 that recorded 120 is closed at
            // 110 with offset 10.
            if (n < 2 || t->destructorStack[n - 1].address != -2 || t->destructorStack[n - 1].destructor != frame ||
                t->destructorStack[n - 2].address != -1 ||
                t->destructorStack[n - 2].destructor != pc + kelvoLoad32(d)) {
                GTFO("Thread destructor stack mismatch on ENDTRY");
            }
            t->destructorCount -= 2;
            break;
        }
        case 17:
            // Unsigned arithmetic makes overflow wrap: 2147483647 + 1 gives -2147483648.
            // Subtraction and multiplication below do the same.
            kelvoStore32(d, int32_t(uint32_t(kelvoLoad32(a)) + uint32_t(kelvoLoad32(b))));
            break;
        case 18:
            kelvoStoreFloat(d, kelvoLoadFloat(a) + kelvoLoadFloat(b));
            break;
        case 19:
        case 23: {
            // Both vectors are copied out before the result is stored, so the destination may be
            // one of the sources.
            float va[3];
            float vb[3];
            loadVector(a, va);
            loadVector(b, vb);
            float r[3];
            for (int i = 0; i < 3; ++i) {
                r[i] = opcode == 19 ? va[i] + vb[i] : va[i] - vb[i];
            }
            storeVector(d, r);
            break;
        }
        case 20:
            kelvoStringConcat(d, kelvoStringChars(kelvoStringWord(a)), kelvoStringChars(kelvoStringWord(b)));
            break;
        case 21:
            kelvoStore32(d, int32_t(uint32_t(kelvoLoad32(a)) - uint32_t(kelvoLoad32(b))));
            break;
        case 22:
            kelvoStoreFloat(d, kelvoLoadFloat(a) - kelvoLoadFloat(b));
            break;
        case 24:
            kelvoStore32(d, int32_t(uint32_t(kelvoLoad32(a)) * uint32_t(kelvoLoad32(b))));
            break;
        case 25:
            kelvoStoreFloat(d, kelvoLoadFloat(a) * kelvoLoadFloat(b));
            break;
        case 26:
        case 30: {
            float v[3];
            loadVector(a, v);
            float s = kelvoLoadFloat(b);
            if (opcode == 30) {
                // Tested before the reciprocal is taken; -0.0f counts as zero as well. Opcode 26
                // shares the scaling below but skips this branch.
                if (s == 0.0f) {
                    KELVO_FAIL(eKelvoDivideByZero, "Divide by zero");
                }
                s = 1.0f / s;
            }
            const float r[3] = {v[0] * s, v[1] * s, v[2] * s};
            storeVector(d, r);
            break;
        }
        case 27: {
            float va[3];
            float vb[3];
            loadVector(a, va);
            loadVector(b, vb);
            kelvoStoreFloat(d, va[0] * vb[0] + va[1] * vb[1] + va[2] * vb[2]);
            break;
        }
        case 28: {
            const int32_t x = kelvoLoad32(a);
            const int32_t y = kelvoLoad32(b);
            if (y == 0) {
                KELVO_FAIL(eKelvoDivideByZero, "Divide by zero");
            }
            // The one quotient that does not fit traps on this host: keep the console's wrap.
            kelvoStore32(d, (x == INT32_MIN && y == -1) ? INT32_MIN : x / y);
            break;
        }
        case 29: {
            const float y = kelvoLoadFloat(b);
            if (y == 0.0f) {
                KELVO_FAIL(eKelvoDivideByZero, "Divide by zero");
            }
            kelvoStoreFloat(d, kelvoLoadFloat(a) / y);
            break;
        }
        case 31: {
            // In 64 bits, negating -2147483648 and taking it modulo -1 both stay in range.
            const int64_t x = kelvoLoad32(a);
            const int64_t y = kelvoLoad32(b);
            if (y == 0) {
                KELVO_FAIL(eKelvoDivideByZero, "Divide by zero");
            }
            // For a positive divisor the result is never negative: -7 modulo 3 gives (3 - 1) % 3 =
            // 2. The outer remainder turns -6 modulo 3 from 3 into 0. Opcode 28, in contrast,
            // truncates toward zero.
            const int64_t r = x >= 0 ? x % y : (y - (-x) % y) % y;
            kelvoStore32(d, int32_t(r));
            break;
        }
        case 32: {
            const float x = kelvoLoadFloat(a);
            const float y = kelvoLoadFloat(b);
            if (y == 0.0f) {
                KELVO_FAIL(eKelvoDivideByZero, "Divide by zero");
            }
            // The quotient is rounded down, so the result takes the divisor's sign: -7 modulo 3 is
            // 2, and 7 modulo -3 is -2.
            kelvoStoreFloat(d, x - y * std::floor(x / y));
            break;
        }
// Each use produces two opcodes from one test: op jumps when it holds, op + 14 stores 1 or 0. Jump
// offsets count from the instruction's first word, so opcode 37 at 200 with offset -20 continues
// at 180.
#define KELVO_JUMP(op, test)                                                                                           \
    case op:                                                                                                           \
        if (test) {                                                                                                    \
            next = pc + kelvoLoad32(d);                                                                                \
        }                                                                                                              \
        break;                                                                                                         \
    case op + 14:                                                                                                      \
        kelvoStore32(d, (test) ? 1 : 0);                                                                               \
        break;
            KELVO_JUMP(33, kelvoLoad32(a) < kelvoLoad32(b))
            KELVO_JUMP(34, kelvoLoadFloat(a) < kelvoLoadFloat(b))
            KELVO_JUMP(35, kelvoLoad32(a) <= kelvoLoad32(b))
            KELVO_JUMP(36, kelvoLoadFloat(a) <= kelvoLoadFloat(b))
            KELVO_JUMP(37, kelvoLoad32(a) == kelvoLoad32(b))
            KELVO_JUMP(38, kelvoLoadFloat(a) == kelvoLoadFloat(b))
            KELVO_JUMP(39, vectorsEqual(a, b))
            KELVO_JUMP(40, stringsEqual(a, b))
            KELVO_JUMP(41, boolOf(a) == boolOf(b))
            KELVO_JUMP(42, kelvoLoad32(a) != kelvoLoad32(b))
            KELVO_JUMP(43, kelvoLoadFloat(a) != kelvoLoadFloat(b))
            KELVO_JUMP(44, !vectorsEqual(a, b))
            KELVO_JUMP(45, !stringsEqual(a, b))
            KELVO_JUMP(46, boolOf(a) != boolOf(b))
#undef KELVO_JUMP
        case 61: { // call
            const uint32_t function = uint32_t(kelvoLoad32(d));
            if (function == 0) {
                KELVO_FAIL(eKelvoInvalidPointer, "Call of NULL function");
            }
            if (function > 0x10000u) {
                const int blockOffset = kelvoLoad32(b);
                void* block = nullptr;
                // A negative offset means the native takes no argument block and receives null.
                if (blockOffset >= 0) {
                    if (int64_t(frame) + blockOffset >= KELVO_CALL_LIMIT) {
                        KELVO_FAIL(eKelvoStackError, "Stack overflow calling native function");
                    }
                    block = stack + frame + blockOffset;
                }
                // The native sees the thread already standing behind the call, and may change its
                // position, frame or time slice; all three are read back below.
                t->pc = next;
                t->frame = frame;
                KelvoNativeFunction fn = reinterpret_cast<KelvoNativeFunction>(wordToAddress(function));
                ++nativeFunctionCallDepth;
                profileBegin(gKelvoCallNativeTag);
                fn(block);
                profileEnd(gKelvoCallNativeTag);
                --nativeFunctionCallDepth;
                // An error raised by the native is copied out and cleared before returning, so
                // that it is not reported again for a later call.
                if (nativeFunctionExceptionCode != 0) {
                    const int code = nativeFunctionExceptionCode;
                    err = nativeFunctionExceptionMessage;
                    nativeFunctionExceptionCode = 0;
                    nativeFunctionExceptionMessage.empty();
                    // The position goes back to the call instruction, but only if the slot still
                    // holds this thread; otherwise the write would land in a free slot or another
                    // thread.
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
                next = t->pc;
                frame = t->frame;
                mayRun = t->timeSlice > 0.0f;
            } else {
                // The callee's frame starts at the given distance above the current one. With
                // frame 100, distance 40 and next 53, 53 is saved at 140 and 100 at 144, where
                // opcode 0 finds them.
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
        case 62:
        case 63: { // register a destructor / construct a String variable
            KelvoDestructorStackEntry entry;
            entry.address = int(addressToWord(d));
            if (opcode == 63) {
                kelvoStringConstruct(d);
                entry.destructor = int(kelvoNativeAddress(&KelvoVirtualMachine::stringDestructor));
            } else {
                entry.destructor = kelvoLoad32(b);
            }
            // An absolute address ties the variable to the program, so its entry outlives the
            // thread's own stack of destructors.
            if (modeD == 5) {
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
            // Owner 0 means the running thread. Any other value is a handle, so a variable can be
            // registered with the thread whose stack holds it, and an unknown handle is an error.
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
        case 64: {
            const uint32_t object = uint32_t(kelvoLoad32(a));
            // A null object or an unset hook counts as a failed test. The result is the object's
            // own address or 0, not a flag.
            const bool isOfType = object && typeTestHook && typeTestHook(wordToAddress(object), kelvoLoad32(b));
            kelvoStore32(d, isOfType ? int32_t(object) : 0);
            break;
        }
        case 65: { // start a thread
            String message;
            // The new thread shares this one's program and is only created here, not run. The
            // script gets its handle and then its stack address.
            const int newSlot = createThread(kelvoLoad32(a), kelvoLoad32(b), t->program, message);
            if (newSlot < 0) {
                KELVO_FAIL(eKelvoThreadError, "ALLOCTHREAD failed.  %s", static_cast<const char*>(message));
            }
            kelvoStore32(d, threadList[newSlot].handle);
            kelvoStore32(d + 4, int32_t(addressToWord(threadList[newSlot].stack)));
            break;
        }
        default:
            KELVO_FAIL(eKelvoInvalidOpcode, "Invalid opcode %d", opcode);
        }

        pc = next;
        // The count starts at zero on every call of this method and is not reset by natives or
        // destructors. The stored position is that of the next instruction.
        if (++count > KELVO_INSTRUCTION_LIMIT) {
            t->pc = pc;
            t->frame = frame;
            err = "Infinite loop.  (Missing idle() call?)";
            return eKelvoInfiniteLoop;
        }
    }
#undef KELVO_FAIL
}
