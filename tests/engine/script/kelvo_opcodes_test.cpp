// The instruction encoding held against the raw words that compiled programs carry. The
// interpreter and the assembler take their numbers from the same names, so a name bound to the
// wrong number passes every test that runs assembled code; only raw words catch it.
#include "tools/content/kelvo_asm.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

// The CODE section of a program assembled from `source`, "" when it does not assemble.
std::string assembledCode(const std::string& source) {
    std::string text;
    std::string err;
    if (!kelvoAssemble("t", source, text, err)) {
        ADD_FAILURE() << err;
        return "";
    }
    const size_t begin = text.find("BEGIN CODE\n");
    const size_t end = text.find("END CODE\n");
    if (begin == std::string::npos || end == std::string::npos) {
        ADD_FAILURE() << text;
        return "";
    }
    return text.substr(begin + 11, end - begin - 11);
}

// The words of the first instruction, as the program file writes them.
std::string firstInstruction(const std::string& source) {
    const std::string code = assembledCode(source);
    if (code.rfind("0000: ", 0) != 0) {
        return code;
    }
    return code.substr(6, code.find('\n') - 6);
}

} // namespace

TEST(KelvoOpcodes, EveryMnemonicCarriesItsOpcodeNumber) {
    // In opcode order; "-" marks the number that is no instruction.
    const char* const kOrder =
        "ret enter - destroy destroys try mov movv movs ftoi itof itos ftos btos vtos lea endtry "
        "addi addf addv cat subi subf subv muli mulf mulvf dot divi divf divvf modi modf "
        "jlti jltf jlei jlef jeqi jeqf jeqv jeqs jeqb jnei jnef jnev jnes jneb "
        "clti cltf clei clef ceqi ceqf ceqv ceqs ceqb cnei cnef cnev cnes cneb "
        "call dtor cstr cast spawn";
    std::istringstream names(kOrder);
    std::string source;
    std::string expected;
    std::string mnemonic;
    int opcode = 0;
    int address = 0;
    char line[32];
    for (; names >> mnemonic; ++opcode) {
        if (mnemonic == "-") {
            continue;
        }
        source += mnemonic + "\n";
        // With every operand in the zero mode each instruction is its word alone.
        std::snprintf(line, sizeof(line), "%04X: %04X\n", unsigned(address++), unsigned(opcode));
        expected += line;
    }
    EXPECT_EQ(opcode, 66);
    // The assembler appends the initialisation function's return.
    std::snprintf(line, sizeof(line), "%04X: 0000\n", unsigned(address));
    EXPECT_EQ(assembledCode(source), expected + line);
}

TEST(KelvoOpcodes, OperandModesFieldsAndExtensionWords) {
    struct {
        const char* source;
        const char* words;
    } const cases[] = {
        {"mov zero", "0006"},
        {"mov one", "0086"},
        {"mov #-2", "0106 FFFE"},
        {"mov [8]", "0186 0008"},
        {"mov #70000", "0206 0001 1170"},
        {"mov @0x12345678", "0286 1234 5678"},
        {"mov [L:-8]", "0306 FFFF FFF8"},
        {"mov [[8]+-4]", "0386 0008 FFFC"},
        // The first source's field, then the second's; extensions follow in operand order.
        {"mov zero, one", "0406"},
        {"mov zero, zero, [8]", "6006 0008"},
        {"mov [[8]+4], #3, [L:16]", "CB86 0008 0004 0003 0000 0010"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(firstInstruction(c.source), c.words);
    }
}
