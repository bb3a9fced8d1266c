// The program verifier: one walk over a linked program's code before anything of it runs, so
// that a damaged or hostile program file is refused at load instead of being executed. What
// it proves the interpreter does not check again: every instruction decodes inside the code,
// every branch lands on an instruction start of the program, constant call targets are
// functions or exported natives, and constant data addresses lie in program data or in a
// global the engine handed over. It then marks the program's instruction starts, which is
// what calls, returns and new threads are checked against at run time.
#include "engine/ground/memory/address_word.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_access.h"
#include "engine/script/kelvo_internal.h"
#include "engine/script/kelvo_opcodes.h"

#include <vector>

namespace {

struct SDecoded {
    EKelvoOperandMode mode[eKelvoOperandCount];
    uint32_t value[eKelvoOperandCount]; // the extension words as one value (sign-extended for 16 bits)
    int words;                          // the whole instruction
};

SDecoded decode(const uint16_t* code, int pc) {
    SDecoded d;
    const uint32_t word = code[pc];
    int next = pc + 1;
    for (int o = eKelvoOperandDest; o < eKelvoOperandCount; ++o) {
        const EKelvoOperandMode mode = kelvoModeOf(word, EKelvoOperand(o));
        d.mode[o] = mode;
        switch (kelvoExtensionWords(mode)) {
        case 0:
            d.value[o] = mode == eKelvoModeOne ? 1u : 0u;
            break;
        case 1:
            d.value[o] = uint32_t(int32_t(int16_t(code[next])));
            next += 1;
            break;
        default:
            d.value[o] = (uint32_t(code[next]) << 16) | code[next + 1];
            next += 2;
            break;
        }
    }
    d.words = next - pc;
    return d;
}

// A mode whose value is fixed in the code (the work cells of the zero, one and immediate modes).
bool isConstant(EKelvoOperandMode mode) {
    return mode == eKelvoModeZero || mode == eKelvoModeOne || mode == eKelvoModeImmediate16 ||
           mode == eKelvoModeImmediate32;
}

// Whether `size` bytes at `address` lie in the data block of a loaded program.
bool inProgramData(uint32_t address, int size) {
    const uint32_t data = addressToWord(KelvoVirtualMachine::dataMemory());
    for (int i = 0; i < KelvoVirtualMachine::programCount; ++i) {
        const KelvoProgram* p = KelvoVirtualMachine::program(i);
        if (p->mDataBase < 0) {
            continue;
        }
        const uint32_t start = data + uint32_t(p->mDataBase);
        if (address >= start && uint64_t(address) + uint64_t(size) <= uint64_t(start) + uint64_t(p->mDataSize)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool KelvoProgram::verifyCode(String& err) {
    const uint16_t* code = KelvoVirtualMachine::codeMemory() + (mCodeBase > 0 ? mCodeBase : 0);
    const int size = mCodeBase > 0 ? mCodeSize : 0;

    // Every instruction decodes inside the code; the starts it yields are the only ones.
    std::vector<bool> starts(size_t(size) + 1, false);
    for (int pc = 0; pc < size;) {
        starts[size_t(pc)] = true;
        int words = 1;
        for (int o = eKelvoOperandDest; o < eKelvoOperandCount; ++o) {
            words += kelvoExtensionWords(kelvoModeOf(code[pc], EKelvoOperand(o)));
        }
        if (pc + words > size) {
            err.printf("Instruction at %04X runs past the end of the code\n", unsigned(pc));
            return false;
        }
        pc += words;
    }
    const auto isStart = [&](int64_t offset) { return offset >= 0 && offset < size && starts[size_t(offset)]; };

    for (int pc = 0; pc < size; pc += decode(code, pc).words) {
        const SDecoded d = decode(code, pc);
        const EKelvoOpcode opcode = kelvoOpcodeOf(code[pc]);
        if (kelvoBranchesByOffset(opcode)) {
            if (!isConstant(d.mode[eKelvoOperandDest])) {
                err.printf("Branch at %04X has no constant destination\n", unsigned(pc));
                return false;
            }
            const int64_t target = int64_t(pc) + int32_t(d.value[eKelvoOperandDest]);
            if (!isStart(target)) {
                err.printf("Branch at %04X to %04X does not land on an instruction of the program\n", unsigned(pc),
                           unsigned(target));
                return false;
            }
        }
        // A constant call target must be a function or a native; 0 stays the run-time failure it
        // is described as.
        const uint32_t function = d.value[eKelvoOperandDest];
        if (opcode == eKelvoOpCall && isConstant(d.mode[eKelvoOperandDest]) && function != 0) {
            const bool ok = function > 0x10000u
                                ? kelvoNativeBlockBytes(function) >= 0
                                : (kelvoIsInstructionStart(function) || isStart(int64_t(function) - mCodeBase));
            if (!ok) {
                err.printf("Call at %04X of %08X, which is no function\n", unsigned(pc), unsigned(function));
                return false;
            }
        }
        // Data the instruction reads or writes at a fixed address. Addresses below 64 KB are
        // never memory; they stay the run-time failure they are described as.
        for (int o = eKelvoOperandDest; o < eKelvoOperandCount; ++o) {
            const int bytes = kKelvoOpcodeTable.sizes[opcode].size[o];
            const uint32_t address = d.value[o];
            if (d.mode[o] == eKelvoModeAbsolute && bytes > 0 && address >= 0x10000u && !inProgramData(address, bytes) &&
                !kelvoInHandedRegion(address, bytes)) {
                err.printf("Data address %08X at %04X lies outside the program's data\n", unsigned(address),
                           unsigned(pc));
                return false;
            }
        }
    }

    // Functions the program exports are entered by calls from anywhere.
    for (int i = 0; i < KelvoVirtualMachine::exportCount; ++i) {
        const KelvoExport& e = KelvoVirtualMachine::exportList[i];
        if (e.programIndex == mIndex && e.kind == KelvoExport::eCode && !isStart(int64_t(e.value) - mCodeBase)) {
            err.printf("Function export %04X does not start an instruction of the program\n",
                       unsigned(e.value - (mCodeBase > 0 ? mCodeBase : 0)));
            return false;
        }
    }

    for (int pc = 0; pc < size; ++pc) {
        if (starts[size_t(pc)]) {
            kelvoMarkInstructionStart(mCodeBase + pc);
        }
    }
    return true;
}
