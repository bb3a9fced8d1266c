// The script machine's instruction set: how an instruction lies in code memory and a name for
// every opcode and operand mode. The interpreter, the program loader and the tools that write
// programs all speak through these names, so an encoding lives in exactly one place.
//
// An instruction is one 16-bit word, then the extension words of its three operands:
//
//     15     13 12     10 9       7 6                 0
//    +---------+---------+---------+-------------------+
//    | mode B  | mode A  | mode D  |      opcode       |   instruction word
//    +---------+---------+---------+-------------------+
//    | D's extension | A's extension | B's extension |       0, 1 or 2 words each, by mode
//
// D is the destination, A the first and B the second source. A 32-bit extension is two words,
// high word first. Every operand decodes to the address of its storage; the opcode then works
// through the three addresses (there is no value stack). An operand an opcode does not use is
// written in mode zero, which takes no extension words.
#pragma once

#include <cstdint>

enum EKelvoOpcode : int32_t {
    eKelvoOpReturn = 0, // back to the caller's pc and frame; the first function frees its thread
    eKelvoOpEnter = 1,  // function entry: frame + D must stay below the call limit
    // 2 is not an instruction
    eKelvoOpDestroy = 3,       // pop D's destructor entry and run it
    eKelvoOpDestroyString = 4, // release the String D, then pop its entry without running it
    eKelvoOpTry = 5,           // push the try markers: handler pc + D, then the frame
    eKelvoOpMove = 6,          // D = A, 4 bytes
    eKelvoOpMoveVector = 7,    // D = A, 12 bytes
    eKelvoOpMoveString = 8,    // D = A, reference counted
    eKelvoOpFloatToInt = 9,    // D = floor(A)
    eKelvoOpIntToFloat = 10,
    eKelvoOpIntToString = 11,
    eKelvoOpFloatToString = 12,
    eKelvoOpBoolToString = 13,
    eKelvoOpVectorToString = 14,
    eKelvoOpAddressOf = 15, // D = the address of A
    eKelvoOpEndTry = 16,    // pop the try markers pushed by the matching try
    eKelvoOpAddInt = 17,    // D = A + B
    eKelvoOpAddFloat = 18,
    eKelvoOpAddVector = 19,
    eKelvoOpConcat = 20, // String D = A + B
    eKelvoOpSubInt = 21, // D = A - B
    eKelvoOpSubFloat = 22,
    eKelvoOpSubVector = 23,
    eKelvoOpMulInt = 24, // D = A * B
    eKelvoOpMulFloat = 25,
    eKelvoOpMulVectorFloat = 26, // vector A scaled by float B
    eKelvoOpDot = 27,            // float D = vector A . vector B
    eKelvoOpDivInt = 28,         // D = A / B
    eKelvoOpDivFloat = 29,
    eKelvoOpDivVectorFloat = 30, // vector A scaled by 1 / float B
    eKelvoOpModInt = 31,         // D = A mod B, never negative for a positive B
    eKelvoOpModFloat = 32,

    // Conditional jumps: when "A <op> B" holds, the pc becomes pc + D.
    eKelvoOpJumpLtInt = 33,
    eKelvoOpJumpLtFloat = 34,
    eKelvoOpJumpLeInt = 35,
    eKelvoOpJumpLeFloat = 36,
    eKelvoOpJumpEqInt = 37,
    eKelvoOpJumpEqFloat = 38,
    eKelvoOpJumpEqVector = 39,
    eKelvoOpJumpEqString = 40, // letter case ignored
    eKelvoOpJumpEqBool = 41,   // a bool is true when its low byte is not zero
    eKelvoOpJumpNeInt = 42,
    eKelvoOpJumpNeFloat = 43,
    eKelvoOpJumpNeVector = 44,
    eKelvoOpJumpNeString = 45,
    eKelvoOpJumpNeBool = 46,

    // The same comparisons in the same order, storing 1 or 0 in D.
    eKelvoOpCompareLtInt = 47,
    eKelvoOpCompareLtFloat = 48,
    eKelvoOpCompareLeInt = 49,
    eKelvoOpCompareLeFloat = 50,
    eKelvoOpCompareEqInt = 51,
    eKelvoOpCompareEqFloat = 52,
    eKelvoOpCompareEqVector = 53,
    eKelvoOpCompareEqString = 54,
    eKelvoOpCompareEqBool = 55,
    eKelvoOpCompareNeInt = 56,
    eKelvoOpCompareNeFloat = 57,
    eKelvoOpCompareNeVector = 58,
    eKelvoOpCompareNeString = 59,
    eKelvoOpCompareNeBool = 60,

    eKelvoOpCall = 61,               // call the function at *D: a native with its block at frame + B,
                                     // else a script function with its frame at frame + A
    eKelvoOpRegisterDestructor = 62, // push {address of D, destructor B} for thread A (0: this one)
    eKelvoOpConstructString = 63,    // D = the empty String, with the String destructor pushed
    eKelvoOpCast = 64,               // D = A when entity A is of the class whose name hash is B, else 0
    eKelvoOpStartThread = 65,        // D = {handle, stack address} of a new thread at A with B bytes of arguments

    eKelvoOpcodeCount = 66, // opcodes from here to the top of the field are not instructions
};

// Where an operand lives. Each yields the address of the operand's storage.
enum EKelvoOperandMode : int32_t {
    eKelvoModeZero = 0,        // a constant cell of 12 zero bytes
    eKelvoModeOne = 1,         // a constant cell holding the integer 1
    eKelvoModeImmediate16 = 2, // 1 word: a signed immediate, widened in a work cell
    eKelvoModeStack16 = 3,     // 1 word: the stack at frame + a signed displacement
    eKelvoModeImmediate32 = 4, // 2 words: an immediate in a work cell
    eKelvoModeAbsolute = 5,    // 2 words: a machine address (globals; filled by fixups)
    eKelvoModeStack32 = 6,     // 2 words: the stack at frame + a displacement
    eKelvoModeIndirect = 7,    // 2 words: the pointer in the stack slot at frame + the signed first
                               // word, plus the signed second word (a null pointer stays null)
};

// The operand positions, in the order their fields and extension words appear.
enum EKelvoOperand : int32_t {
    eKelvoOperandDest = 0,
    eKelvoOperandSrc1 = 1,
    eKelvoOperandSrc2 = 2,
    eKelvoOperandCount = 3,
};

constexpr uint32_t kKelvoOpcodeMask = 0x7F;                  // bits 0-6 of the instruction word
constexpr int kKelvoOpcodeSlots = int(kKelvoOpcodeMask) + 1; // every value the field can hold
constexpr int kKelvoModeShift = 7;                           // the destination's mode field
constexpr int kKelvoModeBits = 3;                            // each mode field; the sources follow
constexpr uint32_t kKelvoModeMask = (1u << kKelvoModeBits) - 1;
constexpr int kKelvoMaxInstructionWords = 1 + 2 * eKelvoOperandCount;

constexpr EKelvoOpcode kelvoOpcodeOf(uint32_t word);
constexpr EKelvoOperandMode kelvoModeOf(uint32_t word, EKelvoOperand operand);
constexpr int kelvoExtensionWords(EKelvoOperandMode mode);
constexpr uint16_t kelvoInstructionWord(EKelvoOpcode opcode, EKelvoOperandMode dest, EKelvoOperandMode src1,
                                        EKelvoOperandMode src2);

static_assert(eKelvoOpcodeCount <= kKelvoOpcodeSlots, "every opcode fits its field");

// Try and the conditional jumps: the destination is an offset from the instruction to code.
constexpr bool kelvoBranchesByOffset(EKelvoOpcode opcode) {
    return opcode == eKelvoOpTry || (opcode >= eKelvoOpJumpLtInt && opcode <= eKelvoOpJumpNeBool);
}

// Bytes each opcode reads or writes through its destination, first and second source. 0: the
// operand's storage is not accessed (only its address is used), so it is not checked as a
// pointer; stack operands must still start inside the stack. The interpreter checks and the
// program verifier proves accesses by these sizes.
struct SKelvoOperandSizes {
    uint8_t size[eKelvoOperandCount];
};

constexpr SKelvoOperandSizes kelvoMakeSizes(int d, int a, int b) {
    return {{uint8_t(d), uint8_t(a), uint8_t(b)}};
}

struct SKelvoOpcodeTable {
    SKelvoOperandSizes sizes[kKelvoOpcodeSlots];
    constexpr SKelvoOpcodeTable() : sizes() {
        // Return, destroy and the undefined opcodes touch no operand's storage.
        for (SKelvoOperandSizes& s : sizes) {
            s = kelvoMakeSizes(0, 0, 0);
        }
        sizes[eKelvoOpEnter] = kelvoMakeSizes(4, 0, 0);
        sizes[eKelvoOpDestroyString] = kelvoMakeSizes(4, 0, 0);
        sizes[eKelvoOpTry] = kelvoMakeSizes(4, 0, 0);
        sizes[eKelvoOpMove] = kelvoMakeSizes(4, 4, 0);
        sizes[eKelvoOpMoveVector] = kelvoMakeSizes(12, 12, 0);
        sizes[eKelvoOpMoveString] = kelvoMakeSizes(4, 4, 0);
        for (int op = eKelvoOpFloatToInt; op <= eKelvoOpBoolToString; ++op) {
            sizes[op] = kelvoMakeSizes(4, 4, 0);
        }
        sizes[eKelvoOpVectorToString] = kelvoMakeSizes(4, 12, 0);
        sizes[eKelvoOpAddressOf] = kelvoMakeSizes(4, 0, 0);
        sizes[eKelvoOpEndTry] = kelvoMakeSizes(4, 0, 0);
        for (int op = eKelvoOpAddInt; op <= eKelvoOpModFloat; ++op) {
            sizes[op] = kelvoMakeSizes(4, 4, 4);
        }
        sizes[eKelvoOpAddVector] = kelvoMakeSizes(12, 12, 12);
        sizes[eKelvoOpSubVector] = kelvoMakeSizes(12, 12, 12);
        sizes[eKelvoOpMulVectorFloat] = kelvoMakeSizes(12, 12, 4);
        sizes[eKelvoOpDot] = kelvoMakeSizes(4, 12, 12);
        sizes[eKelvoOpDivVectorFloat] = kelvoMakeSizes(12, 12, 4);
        for (int op = eKelvoOpJumpLtInt; op <= eKelvoOpCompareNeBool; ++op) {
            sizes[op] = kelvoMakeSizes(4, 4, 4);
        }
        sizes[eKelvoOpJumpEqVector] = sizes[eKelvoOpJumpNeVector] = kelvoMakeSizes(4, 12, 12);
        sizes[eKelvoOpCompareEqVector] = sizes[eKelvoOpCompareNeVector] = kelvoMakeSizes(4, 12, 12);
        sizes[eKelvoOpCall] = kelvoMakeSizes(4, 4, 4);
        sizes[eKelvoOpRegisterDestructor] = kelvoMakeSizes(0, 4, 4);
        sizes[eKelvoOpConstructString] = kelvoMakeSizes(4, 4, 0);
        sizes[eKelvoOpCast] = kelvoMakeSizes(4, 4, 4);
        sizes[eKelvoOpStartThread] = kelvoMakeSizes(8, 4, 4);
    }
};
inline constexpr SKelvoOpcodeTable kKelvoOpcodeTable;

constexpr EKelvoOpcode kelvoOpcodeOf(uint32_t word) {
    return EKelvoOpcode(word & kKelvoOpcodeMask);
}

constexpr EKelvoOperandMode kelvoModeOf(uint32_t word, EKelvoOperand operand) {
    return EKelvoOperandMode((word >> (kKelvoModeShift + kKelvoModeBits * int(operand))) & kKelvoModeMask);
}

constexpr int kelvoExtensionWords(EKelvoOperandMode mode) {
    switch (mode) {
    case eKelvoModeZero:
    case eKelvoModeOne:
        return 0;
    case eKelvoModeImmediate16:
    case eKelvoModeStack16:
        return 1;
    default:
        return 2;
    }
}

constexpr uint16_t kelvoInstructionWord(EKelvoOpcode opcode, EKelvoOperandMode dest, EKelvoOperandMode src1,
                                        EKelvoOperandMode src2) {
    return uint16_t((uint32_t(opcode) & kKelvoOpcodeMask) |
                    (uint32_t(dest) & kKelvoModeMask) << (kKelvoModeShift + kKelvoModeBits * eKelvoOperandDest) |
                    (uint32_t(src1) & kKelvoModeMask) << (kKelvoModeShift + kKelvoModeBits * eKelvoOperandSrc1) |
                    (uint32_t(src2) & kKelvoModeMask) << (kKelvoModeShift + kKelvoModeBits * eKelvoOperandSrc2));
}
