// A small assembler that writes ".kelvo" program files from readable sources, so script tests
// and fixtures are written as programs rather than hand-encoded words.
//
// Source lines (";" starts a comment outside quotes):
//   .data N                      data size in bytes (default: what strings and globals need)
//   .string name "text"          a string constant (slot 4 x index); @name is its slot
//   .global name size ["decl"]   data after the strings; with a declaration also a D export
//   .extern K alias "symbol"     another program's or the engine's export of kind K
//   .export K value "symbol"     a raw EXPORTS line (value in hex as written in the file)
//   .assume K "symbol" value     an ASSUMPTIONS line
//   .func label "symbol"         a label that is also exported as a script function (kind C)
//   label:                       a code label
//   mnemonic [d [, a [, b]]]     an instruction; missing operands use the zero mode
// Operands (modes as named in kelvo_opcodes.h):
//   zero | one                   the zero and one modes
//   #n  #f:1.5  #L:n             immediate (Immediate16 when it fits 16 bits, else Immediate32;
//                                f: float bits; L: force Immediate32)
//   #alias  #16:alias            a symbol's export value (Immediate32 with a 32-bit fixup, or
//                                Immediate16 with a 16-bit fixup); aliases are .extern names and
//                                .func labels
//   label                        (jump, try and end-try destinations) the offset from this instruction
//   [n]  [L:n]                   stack operand at frame + n (Stack16, or Stack32 with L:)
//   [[n]+m]                      indirect through the pointer in stack slot n, plus m (Indirect)
//   @alias[+n]  @0xADDR          absolute address: a .string/.global of this program, an .extern
//                                symbol (32-bit fixup), or a raw address (Absolute)
// Mnemonics: ret enter destroy destroys try mov movv movs ftoi itof itos ftos btos vtos lea
// endtry addi addf addv cat subi subf subv muli mulf mulvf dot divi divf divvf modi modf,
// jumps jlti jltf jlei jlef jeqi jeqf jeqv jeqs jeqb jnei jnef jnev jnes jneb, compares clti ...
// cneb (same order), call dtor cstr cast spawn, and "op N" for any value of the opcode field.
// Without a function exported as "void __<name>_init()", one that just returns is appended.
#pragma once

#include <string>

class KelvoProgram;

// Assembles `source` as program `name` into the text of a ".kelvo" file.
bool kelvoAssemble(const char* name, const std::string& source, std::string& out, std::string& err);

// Assembles, creates the program (parent may be null) and loads it from memory. Null on any
// failure, with the message in `err`; a program whose load failed stays created, as it would.
KelvoProgram* kelvoLoadSource(const char* name, const char* parent, const std::string& source, std::string& err);
