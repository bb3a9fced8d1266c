// The test assembler for script programs (see kelvo_asm.h).
#include "tools/content/kelvo_asm.h"

#include "engine/script/kelvo.h"
#include "engine/script/kelvo_opcodes.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <vector>

namespace {

// Turns assembler source into the text of a ".kelvo" program in two passes, and can load the
// result into the virtual machine. The first pass reads the source line by line, gives
// instructions their addresses and turns operands into modes and words, leaving zeros where a
// value is not known yet. After it the data offsets are settled, and the second pass fills in jump
// offsets and data addresses and gathers the fixups by symbol. This works because an instruction's
// size is final once it has been read: the second pass changes words but adds none. The text is
// written last, so a failed run leaves the caller's output untouched.
struct SMnemonic {
    const char* name;
    EKelvoOpcode opcode;
};

// Names are matched exactly and in lower case. The table says nothing about operands: their number
// and kinds are not checked against the opcode, so a test can give an instruction an unusual
// combination.
const SMnemonic kMnemonics[] = {
    {"ret", eKelvoOpReturn},
    {"enter", eKelvoOpEnter},
    {"destroy", eKelvoOpDestroy},
    {"destroys", eKelvoOpDestroyString},
    {"try", eKelvoOpTry},
    {"mov", eKelvoOpMove},
    {"movv", eKelvoOpMoveVector},
    {"movs", eKelvoOpMoveString},
    {"ftoi", eKelvoOpFloatToInt},
    {"itof", eKelvoOpIntToFloat},
    {"itos", eKelvoOpIntToString},
    {"ftos", eKelvoOpFloatToString},
    {"btos", eKelvoOpBoolToString},
    {"vtos", eKelvoOpVectorToString},
    {"lea", eKelvoOpAddressOf},
    {"endtry", eKelvoOpEndTry},
    {"addi", eKelvoOpAddInt},
    {"addf", eKelvoOpAddFloat},
    {"addv", eKelvoOpAddVector},
    {"cat", eKelvoOpConcat},
    {"subi", eKelvoOpSubInt},
    {"subf", eKelvoOpSubFloat},
    {"subv", eKelvoOpSubVector},
    {"muli", eKelvoOpMulInt},
    {"mulf", eKelvoOpMulFloat},
    {"mulvf", eKelvoOpMulVectorFloat},
    {"dot", eKelvoOpDot},
    {"divi", eKelvoOpDivInt},
    {"divf", eKelvoOpDivFloat},
    {"divvf", eKelvoOpDivVectorFloat},
    {"modi", eKelvoOpModInt},
    {"modf", eKelvoOpModFloat},
    {"jlti", eKelvoOpJumpLtInt},
    {"jltf", eKelvoOpJumpLtFloat},
    {"jlei", eKelvoOpJumpLeInt},
    {"jlef", eKelvoOpJumpLeFloat},
    {"jeqi", eKelvoOpJumpEqInt},
    {"jeqf", eKelvoOpJumpEqFloat},
    {"jeqv", eKelvoOpJumpEqVector},
    {"jeqs", eKelvoOpJumpEqString},
    {"jeqb", eKelvoOpJumpEqBool},
    {"jnei", eKelvoOpJumpNeInt},
    {"jnef", eKelvoOpJumpNeFloat},
    {"jnev", eKelvoOpJumpNeVector},
    {"jnes", eKelvoOpJumpNeString},
    {"jneb", eKelvoOpJumpNeBool},
    {"clti", eKelvoOpCompareLtInt},
    {"cltf", eKelvoOpCompareLtFloat},
    {"clei", eKelvoOpCompareLeInt},
    {"clef", eKelvoOpCompareLeFloat},
    {"ceqi", eKelvoOpCompareEqInt},
    {"ceqf", eKelvoOpCompareEqFloat},
    {"ceqv", eKelvoOpCompareEqVector},
    {"ceqs", eKelvoOpCompareEqString},
    {"ceqb", eKelvoOpCompareEqBool},
    {"cnei", eKelvoOpCompareNeInt},
    {"cnef", eKelvoOpCompareNeFloat},
    {"cnev", eKelvoOpCompareNeVector},
    {"cnes", eKelvoOpCompareNeString},
    {"cneb", eKelvoOpCompareNeBool},
    {"call", eKelvoOpCall},
    {"dtor", eKelvoOpRegisterDestructor},
    {"cstr", eKelvoOpConstructString},
    {"cast", eKelvoOpCast},
    {"spawn", eKelvoOpStartThread},
};

// Opcodes whose destination is a code offset relative to the instruction.
bool takesLabel(EKelvoOpcode opcode) {
    // The range test needs the jump opcodes to stay next to each other in the enum, from
    // eKelvoOpJumpLtInt to eKelvoOpJumpNeBool. An opcode placed between them would have its
    // destination read as a label.
    return opcode == eKelvoOpTry || opcode == eKelvoOpEndTry ||
           (opcode >= eKelvoOpJumpLtInt && opcode <= eKelvoOpJumpNeBool);
}

// An export as the program file names it: the kind letter and the quoted symbol text. Kind 0
// stands for a name that is still to be looked up, with the alias in place of the symbol.
struct SSymbol {
    char kind;
    std::string symbol;
};

// One place in the code to be patched: the address of the operand's first word, and whether one
// word or two are patched.
struct SFixupUse {
    int address;
    bool is16;
};

// As constructed it is the zero mode with no words, which is what an operand left out of the
// source becomes.
struct SOperand {
    EKelvoOperandMode mode = eKelvoModeZero;
    std::vector<uint16_t> words;
    // A symbol to add into the words at link time.
    std::string fixupSymbol;
    // The export kind letter, or 0 while fixupSymbol still holds an alias for the second pass to
    // resolve.
    char fixupKind = 0;
    bool fixup16 = false;
    std::string label; // a jump destination resolved in the second pass
};

struct SInstruction {
    int line;
    int address;
    EKelvoOpcode opcode;
    SOperand operands[eKelvoOperandCount];
    // Size in 16-bit words: one for the opcode and modes, then the operands' own. "addi [0], [4],
    // #1" takes 1 + 1 + 1 + 1 = 4, "mov [0], #f:1.5" takes 1 + 1 + 2 = 4.
    int size() const {
        int n = 1;
        for (const SOperand& o : operands) {
            n += int(o.words.size());
        }
        return n;
    }
};

// The cast to unsigned char is needed because std::isspace is undefined for negative values, which
// UTF-8 bytes have where char is signed.
std::string trim(const std::string& s) {
    size_t a = 0;
    while (a < s.size() && std::isspace(static_cast<unsigned char>(s[a]))) {
        ++a;
    }
    size_t b = s.size();
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) {
        --b;
    }
    return s.substr(a, b - a);
}

std::string stripComment(const std::string& s) {
    bool quoted = false;
    for (size_t i = 0; i < s.size(); ++i) {
        // An escaped character is skipped inside quotes, so that \" does not end the string and a
        // later ";" in the same text is not taken for a comment.
        if (s[i] == '\\' && quoted) {
            ++i;
        } else if (s[i] == '"') {
            quoted = !quoted;
        } else if (s[i] == ';' && !quoted) {
            return s.substr(0, i);
        }
    }
    return s;
}

// Splits at top-level commas.
std::vector<std::string> splitOperands(const std::string& s) {
    std::vector<std::string> parts;
    std::string current;
    int depth = 0;
    for (char c : s) {
        if (c == '[') {
            ++depth;
        } else if (c == ']') {
            --depth;
        }
        // The depth keeps a comma inside brackets as part of its operand.
        if (c == ',' && depth == 0) {
            parts.push_back(trim(current));
            current.clear();
        } else {
            current += c;
        }
    }
    // Text after the last comma counts if it is not blank, so a trailing comma adds no operand. A
    // blank between two commas does add an empty one, which operand() then rejects.
    if (!trim(current).empty()) {
        parts.push_back(trim(current));
    }
    return parts;
}

// The whole string must be a number. Base 0 takes the base from the prefix, so "0x10" is 16 and
// "010" is 8. The result is meaningful only when true is returned.
bool parseInt(const std::string& s, long long* v) {
    // strtoll on an empty string stops at the terminator at once, which the test below would
    // accept as the number 0.
    if (s.empty()) {
        return false;
    }
    char* end = nullptr;
    *v = std::strtoll(s.c_str(), &end, 0);
    return *end == 0;
}

// A quoted string starting at s[pos]; pos is left after the closing quote. Escapes are kept
// as written (the program file uses the same escapes).
bool readQuoted(const std::string& s, size_t& pos, std::string* out) {
    while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) {
        ++pos;
    }
    if (pos >= s.size() || s[pos] != '"') {
        return false;
    }
    ++pos;
    out->clear();
    while (pos < s.size() && s[pos] != '"') {
        // The backslash and the character after it are copied together, so an escaped quote does
        // not end the loop.
        if (s[pos] == '\\' && pos + 1 < s.size()) {
            *out += s[pos++];
        }
        *out += s[pos++];
    }
    // The text ended before a closing quote; pos and the output have already moved by then.
    if (pos >= s.size()) {
        return false;
    }
    ++pos;
    return true;
}

// Gives an empty word at the end of the text. The directives rely on this to notice a missing
// argument, instead of checking the length first.
std::string readWord(const std::string& s, size_t& pos) {
    while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) {
        ++pos;
    }
    size_t start = pos;
    while (pos < s.size() && !std::isspace(static_cast<unsigned char>(s[pos]))) {
        ++pos;
    }
    return s.substr(start, pos - start);
}

// High half first: 0x3FC00000, the bits of 1.5, becomes 3FC0 0000. The second pass joins the two
// words in the same order when it adds a data offset.
void push32(SOperand& o, uint32_t v) {
    o.words.push_back(uint16_t(v >> 16));
    o.words.push_back(uint16_t(v));
}

// Assembles one source. The tables and the address counter grow as lines are read and are not
// reset, so each source needs an object of its own.
class CAssembler {
  public:
    explicit CAssembler(const char* name) : mName(name) {}

    bool run(const std::string& source, std::string& out, std::string& err);

  private:
    // Returns false so that callers can report and leave in one statement. run() copies the
    // message to the caller when the first pass stops.
    bool fail(int line, const std::string& message) {
        mError = "line " + std::to_string(line) + ": " + message;
        return false;
    }
    bool directive(int line, const std::string& text);
    bool instruction(int line, const std::string& text);
    bool operand(int line, EKelvoOpcode opcode, int position, const std::string& text, SOperand& o);
    bool symbolOf(const std::string& alias, SSymbol* symbol) const;
    bool claimName(int line, const std::string& name, const char* kind);
    std::string dataSymbol() const { return "__" + mName + "_data"; }
    std::string initSymbol() const { return "void __" + mName + "_init()"; }

    std::string mName;
    std::string mError;
    // -1 until a .data line is read, which lets ".data 0" be told apart from no .data at all.
    int mDataSize = -1;
    int mDataUsed = 0; // strings and globals laid out so far
    std::vector<std::string> mStrings;
    // Kept back because a .string may still follow a .global, and each string moves the start of
    // the globals by 4 bytes.
    std::vector<std::pair<std::string, int>> mGlobalsPending; // name, size (laid out after strings)
    // Byte offsets in the data: strings are entered as they are read, globals after the first
    // pass.
    std::map<std::string, int> mDataOffsets;
    std::vector<std::string> mExports;     // EXPORTS lines
    std::vector<std::string> mAssumptions; // ASSUMPTIONS lines
    std::map<std::string, SSymbol> mExterns;
    std::map<std::string, std::string> mFunctions; // label -> exported symbol
    // Addresses of plain labels and functions alike, in words, so a jump can also go to a .func
    // label.
    std::map<std::string, int> mLabels;
    // What each string, global, extern and function name names: an operand looks a name up
    // externs first, then functions, then data, so one name for two of them would silently
    // reach the wrong one.
    std::map<std::string, std::string> mNameKinds;
    std::vector<SInstruction> mCode;
    // Address of the next instruction, counted in 16-bit words and not in bytes.
    int mAddress = 0;
};

bool CAssembler::symbolOf(const std::string& alias, SSymbol* symbol) const {
    auto e = mExterns.find(alias);
    if (e != mExterns.end()) {
        *symbol = e->second;
        return true;
    }
    auto f = mFunctions.find(alias);
    // A function of this program is referred to by its exported symbol, like an extern, so its
    // address reaches the code through a fixup and not as a number worked out here.
    if (f != mFunctions.end()) {
        *symbol = {'C', f->second};
        return true;
    }
    return false;
}

bool CAssembler::claimName(int line, const std::string& name, const char* kind) {
    // emplace leaves an existing entry alone, so the message can still tell what the name was
    // first used for.
    auto [it, fresh] = mNameKinds.emplace(name, kind);
    if (!fresh) {
        return fail(line, "name " + name + " already names " + it->second);
    }
    return true;
}

bool CAssembler::directive(int line, const std::string& text) {
    size_t pos = 0;
    std::string word = readWord(text, pos);
    if (word == ".data") {
        long long v;
        if (!parseInt(readWord(text, pos), &v) || v < 0) {
            return fail(line, "bad .data size");
        }
        mDataSize = int(v);
        return true;
    }
    if (word == ".string") {
        std::string name = readWord(text, pos);
        std::string value;
        if (name.empty() || !readQuoted(text, pos, &value)) {
            return fail(line, "bad .string");
        }
        if (!claimName(line, name, "a string")) {
            return false;
        }
        // A string takes a 4-byte slot however long its text is: the third string lies at 2 * 4 =
        // 8. The text itself goes to the STRINGS section.
        mDataOffsets[name] = int(mStrings.size()) * 4;
        mStrings.push_back(value);
        return true;
    }
    if (word == ".global") {
        std::string name = readWord(text, pos);
        long long size;
        if (name.empty() || !parseInt(readWord(text, pos), &size) || size <= 0) {
            return fail(line, "bad .global");
        }
        if (!claimName(line, name, "a global")) {
            return false;
        }
        std::string decl;
        size_t save = pos;
        if (!readQuoted(text, pos, &decl)) {
            pos = save;
            decl.clear();
        }
        mGlobalsPending.push_back({name, int(size)});
        // The offset is not known yet, so the export is stored as a marked line with the name in
        // it, and run() puts the offset in when it writes the exports. Without a declaration there
        // is no export.
        if (!decl.empty()) {
            mExports.push_back("@GLOBAL " + name + " " + decl);
        }
        return true;
    }
    if (word == ".extern") {
        std::string kind = readWord(text, pos);
        std::string alias = readWord(text, pos);
        std::string symbol;
        if (kind.size() != 1 || alias.empty() || !readQuoted(text, pos, &symbol)) {
            return fail(line, "bad .extern");
        }
        if (!claimName(line, alias, "an extern")) {
            return false;
        }
        // The kind may be written in either case. It is part of the key that groups fixups, so "d"
        // and "D" for one symbol must not become two groups.
        mExterns[alias] = {char(std::toupper(kind[0])), symbol};
        return true;
    }
    if (word == ".export") {
        mExports.push_back(trim(text.substr(pos)));
        return true;
    }
    if (word == ".assume") {
        mAssumptions.push_back(trim(text.substr(pos)));
        return true;
    }
    if (word == ".func") {
        std::string label = readWord(text, pos);
        std::string symbol;
        if (label.empty() || !readQuoted(text, pos, &symbol)) {
            return fail(line, "bad .func");
        }
        if (mLabels.count(label)) {
            return fail(line, "label defined twice: " + label);
        }
        if (!claimName(line, label, "a function")) {
            return false;
        }
        // The function starts at the next instruction, as with a plain label. The name goes into
        // both tables: mLabels serves jumps and the export address, mFunctions serves "#label"
        // operands.
        mLabels[label] = mAddress;
        mFunctions[label] = symbol;
        return true;
    }
    return fail(line, "unknown directive " + word);
}

bool CAssembler::operand(int line, EKelvoOpcode opcode, int position, const std::string& text, SOperand& o) {
    // Tested before labels, so these two words keep their meaning in a jump's destination as well.
    if (text == "zero") {
        o.mode = eKelvoModeZero;
        return true;
    }
    if (text == "one") {
        o.mode = eKelvoModeOne;
        return true;
    }
    // Elsewhere a bare name is an error. A destination may still be given as a number, as in
    // "#-4", which is handled below as a plain immediate.
    if (position == eKelvoOperandDest && takesLabel(opcode) && !text.empty() &&
        (std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) {
        o.mode = eKelvoModeImmediate16;
        o.label = text;
        // The word is reserved now, since the label may come later and the addresses after this
        // instruction depend on its size.
        o.words.push_back(0);
        return true;
    }
    // An empty operand gets this far too: its text[0] is the terminating null character, which
    // matches none of the forms and ends in "bad operand".
    if (text[0] == '#') {
        std::string v = text.substr(1);
        long long n;
        if (v.rfind("f:", 0) == 0) {
            float f = std::strtof(v.c_str() + 2, nullptr);
            uint32_t bits;
            // Copies the bit pattern of the float; a conversion to an integer would turn 1.5 into
            // 1.
            std::memcpy(&bits, &f, 4);
            o.mode = eKelvoModeImmediate32;
            push32(o, bits);
            return true;
        }
        // Keeps a small number in the long form: "#L:5" gives the words 0000 0005, "#5" the single
        // word 0005.
        if (v.rfind("L:", 0) == 0 && parseInt(v.substr(2), &n)) {
            o.mode = eKelvoModeImmediate32;
            push32(o, uint32_t(n));
            return true;
        }
        if (parseInt(v, &n)) {
            // The short form is for values that fit a signed 16-bit word. 40000 does not: its low
            // word 9C40 is -25536 when read as signed, so it is written as 0000 9C40.
            if (n >= -32768 && n <= 32767) {
                o.mode = eKelvoModeImmediate16;
                o.words.push_back(uint16_t(n));
            } else {
                o.mode = eKelvoModeImmediate32;
                push32(o, uint32_t(n));
            }
            return true;
        }
        // Reached when the text is no number, so it must be a name. The prefix picks a one-word
        // operand with a 16-bit fixup over the two-word form.
        bool is16 = v.rfind("16:", 0) == 0;
        SSymbol symbol;
        if (!symbolOf(is16 ? v.substr(3) : v, &symbol)) {
            // A function defined later in the source: resolved in the second pass.
            symbol = {0, is16 ? v.substr(3) : v};
        }
        o.fixupSymbol = symbol.symbol;
        o.fixupKind = symbol.kind;
        o.fixup16 = is16;
        if (is16) {
            // The words stay zero, as the symbol's value is added to them at link time.
            o.mode = eKelvoModeImmediate16;
            o.words.push_back(0);
        } else {
            o.mode = eKelvoModeImmediate32;
            push32(o, 0);
        }
        return true;
    }
    if (text[0] == '[') {
        // "[[4]+8]" is cut at the first "]": slot 4, then the rest "+8]", which loses its last
        // bracket. The words are 0004 0008. "[[4]]" adds 0, and "[[4]-4]" gives FFFC as its second
        // word.
        if (text.rfind("[[", 0) == 0) {
            size_t close = text.find(']');
            long long slot;
            long long add = 0;
            if (close == std::string::npos || !parseInt(text.substr(2, close - 2), &slot)) {
                return fail(line, "bad indirect operand " + text);
            }
            std::string rest = text.substr(close + 1);
            if (rest.empty() || rest.back() != ']') {
                return fail(line, "bad indirect operand " + text);
            }
            rest = rest.substr(0, rest.size() - 1);
            // The plus sign is only a separator and is dropped, while a minus sign stays as part
            // of the number.
            if (!rest.empty() && !parseInt(rest[0] == '+' ? rest.substr(1) : rest, &add)) {
                return fail(line, "bad indirect operand " + text);
            }
            o.mode = eKelvoModeIndirect;
            o.words.push_back(uint16_t(slot));
            o.words.push_back(uint16_t(add));
            return true;
        }
        if (text.back() != ']') {
            return fail(line, "bad stack operand " + text);
        }
        std::string inner = text.substr(1, text.size() - 2);
        long long n;
        // "[L:8]" asks for the long form by name; otherwise it is used when the offset does not
        // fit a signed 16-bit word.
        bool wide = inner.rfind("L:", 0) == 0;
        if (!parseInt(wide ? inner.substr(2) : inner, &n)) {
            return fail(line, "bad stack operand " + text);
        }
        if (wide || n < -32768 || n > 32767) {
            o.mode = eKelvoModeStack32;
            push32(o, uint32_t(n));
        } else {
            o.mode = eKelvoModeStack16;
            o.words.push_back(uint16_t(n));
        }
        return true;
    }
    if (text[0] == '@') {
        std::string v = text.substr(1);
        long long n;
        o.mode = eKelvoModeAbsolute;
        // A raw address gets no fixup and stands in the code as written.
        if (parseInt(v, &n)) {
            push32(o, uint32_t(n));
            return true;
        }
        long long add = 0;
        size_t plus = v.find('+');
        if (plus != std::string::npos) {
            if (!parseInt(v.substr(plus + 1), &add)) {
                return fail(line, "bad address operand " + text);
            }
            v = v.substr(0, plus);
        }
        // The offset after the plus sign is the starting value of the words. The data offset or
        // the symbol's value is added on top, so it must be stored here and not overwritten later.
        push32(o, uint32_t(add));
        SSymbol symbol;
        // An .extern used with "@" has to stand above this line, or its name is taken for data and
        // reported as unknown. Strings and globals may be declared further down, as they are
        // looked up in the second pass.
        if (symbolOf(v, &symbol)) {
            o.fixupSymbol = symbol.symbol;
            o.fixupKind = symbol.kind;
        } else {
            // Data of this program, laid out once the source is read.
            o.fixupSymbol = "@DATA " + v;
            o.fixupKind = 'D';
        }
        return true;
    }
    return fail(line, "bad operand " + text);
}

bool CAssembler::instruction(int line, const std::string& text) {
    size_t pos = 0;
    std::string word = readWord(text, pos);
    bool known = false;
    EKelvoOpcode opcode = eKelvoOpReturn;
    if (word == "op") {
        // Any value of the opcode field, so that tests can run the numbers that are no instruction.
        long long n;
        if (!parseInt(readWord(text, pos), &n) || n < 0 || n >= kKelvoOpcodeSlots) {
            return fail(line, "bad opcode number");
        }
        opcode = EKelvoOpcode(n);
        known = true;
    } else {
        for (const SMnemonic& m : kMnemonics) {
            if (word == m.name) {
                opcode = m.opcode;
                known = true;
            }
        }
    }
    if (!known) {
        return fail(line, "unknown mnemonic " + word);
    }
    std::vector<std::string> parts = splitOperands(text.substr(pos));
    // Must come before the loop below, which uses the index of the part as the index into the
    // fixed operand array.
    if (parts.size() > size_t(eKelvoOperandCount)) {
        return fail(line, "too many operands");
    }
    SInstruction insn;
    insn.line = line;
    // The address is that of the opcode word. Jump offsets are counted from here, not from the
    // instruction after it.
    insn.address = mAddress;
    insn.opcode = opcode;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!operand(line, opcode, int(i), parts[i], insn.operands[i])) {
            return false;
        }
    }
    // Done once the operands are read, since their words decide the size.
    mAddress += insn.size();
    mCode.push_back(insn);
    return true;
}

bool CAssembler::run(const std::string& source, std::string& out, std::string& err) {
    std::istringstream in(source);
    std::string raw;
    int line = 0;
    bool ok = true;
    while (ok && std::getline(in, raw)) {
        ++line;
        std::string text = trim(stripComment(raw));
        if (text.empty()) {
            continue;
        }
        if (text[0] == '.') {
            ok = directive(line, text);
            continue;
        }
        // A line with a space in it is not a label, even if it ends in a colon.
        if (text.back() == ':' && text.find(' ') == std::string::npos) {
            std::string label = text.substr(0, text.size() - 1);
            if (mLabels.count(label)) {
                ok = fail(line, "label defined twice: " + label);
            }
            // A label takes up no room: several in a row share the address of the instruction that
            // follows.
            mLabels[label] = mAddress;
            continue;
        }
        ok = instruction(line, text);
    }
    // Looks for the init function among the .func symbols and then among the raw .export lines,
    // where the symbol stands in quotes. Either one keeps a second init from being added.
    if (ok && !mFunctions.count("__init")) {
        bool haveInit = false;
        for (auto& f : mFunctions) {
            haveInit = haveInit || f.second == initSymbol();
        }
        for (const std::string& e : mExports) {
            haveInit = haveInit || e.find("\"" + initSymbol() + "\"") != std::string::npos;
        }
        if (!haveInit) {
            mLabels["__init"] = mAddress;
            mFunctions["__init"] = initSymbol();
            // The line number is one past the end of the source. The "ret" lands behind the rest
            // of the code, so no address given so far changes.
            ok = instruction(line + 1, "ret");
        }
    }
    if (!ok) {
        err = mError;
        return false;
    }

    // Data layout: string slots, then the globals.
    mDataUsed = int(mStrings.size()) * 4;
    // Sizes are rounded up to a multiple of 4 so that each global starts on one. With two strings
    // and globals of 6 and 4 bytes the offsets are 8 and 16, and the total is 20.
    for (auto& g : mGlobalsPending) {
        mDataOffsets[g.first] = mDataUsed;
        mDataUsed += (g.second + 3) & ~3;
    }
    // A size given with .data is written as it stands, in place of the computed one.
    int dataSize = mDataSize >= 0 ? mDataSize : mDataUsed;

    // Second pass: jump offsets and fixups.
    std::map<std::pair<char, std::string>, std::vector<SFixupUse>> fixups;
    // The map sorts by kind and symbol; this list keeps the order of first use, in which the
    // fixups are written.
    std::vector<std::pair<char, std::string>> fixupOrder;
    for (SInstruction& insn : mCode) {
        // Follows the address of each operand's first word through the instruction, starting just
        // behind the opcode word.
        int wordAddress = insn.address + 1;
        for (SOperand& o : insn.operands) {
            if (!o.label.empty()) {
                auto l = mLabels.find(o.label);
                if (l == mLabels.end()) {
                    err = "line " + std::to_string(insn.line) + ": unknown label " + o.label;
                    return false;
                }
                // Backward jumps wrap to a 16-bit two's complement value: from address 14 to a
                // label at 10 the word is FFFC, which is -4.
                o.words[0] = uint16_t(l->second - insn.address);
            }
            if (!o.fixupSymbol.empty()) {
                std::string symbol = o.fixupSymbol;
                char kind = o.fixupKind;
                if (symbol.rfind("@DATA ", 0) == 0) {
                    auto d = mDataOffsets.find(symbol.substr(6));
                    if (d == mDataOffsets.end()) {
                        err = "line " + std::to_string(insn.line) + ": unknown data name " + symbol.substr(6);
                        return false;
                    }
                    // For "@name+4" with the name at offset 8 the words hold 4 and become 12. The
                    // fixup then goes to the symbol of the whole data block, so all of this
                    // program's data shares one fixup group.
                    uint32_t addend = ((uint32_t(o.words[0]) << 16) | o.words[1]) + uint32_t(d->second);
                    o.words[0] = uint16_t(addend >> 16);
                    o.words[1] = uint16_t(addend);
                    symbol = dataSymbol();
                } else if (kind == 0) {
                    SSymbol resolved;
                    // Externs and functions are searched here, not data: "#name" with the name of
                    // a string or global ends as an unknown symbol, since data is reached with
                    // "@".
                    if (!symbolOf(symbol, &resolved)) {
                        err = "line " + std::to_string(insn.line) + ": unknown symbol " + symbol;
                        return false;
                    }
                    symbol = resolved.symbol;
                    kind = resolved.kind;
                }
                auto key = std::make_pair(kind, symbol);
                if (!fixups.count(key)) {
                    fixupOrder.push_back(key);
                }
                // Aliases of the same kind and symbol meet in one group here, because the key
                // holds the symbol and not the alias.
                fixups[key].push_back({wordAddress, o.fixup16});
            }
            wordAddress += int(o.words.size());
        }
    }

    std::ostringstream f;
    // Takes only the formatted numbers. Names, symbols and string texts can be of any length and
    // go straight to the stream.
    char buffer[64];
    // The data size is in bytes and the code size in words, both decimal; the offsets and
    // addresses further down are in hex.
    f << "1\n" << dataSize << "\n" << mAddress << "\n";
    if (!mStrings.empty()) {
        f << "BEGIN STRINGS\n";
        for (size_t i = 0; i < mStrings.size(); ++i) {
            std::snprintf(buffer, sizeof(buffer), "%x ", unsigned(i * 4));
            // The text goes out with its escapes as they were in the source, so it must not be
            // escaped again.
            f << buffer << "\"" << mStrings[i] << "\"\n";
        }
        f << "END STRINGS\n";
    }
    if (!mAssumptions.empty()) {
        f << "BEGIN ASSUMPTIONS\n";
        for (const std::string& a : mAssumptions) {
            f << a << "\n";
        }
        f << "END ASSUMPTIONS\n";
    }
    f << "BEGIN EXPORTS\n";
    // Goes through a map, so functions are exported in the order of their labels' names, not in
    // source order.
    for (auto& fn : mFunctions) {
        std::snprintf(buffer, sizeof(buffer), "C %x ", unsigned(mLabels[fn.first]));
        f << buffer << "\"" << fn.second << "\"\n";
    }
    for (const std::string& e : mExports) {
        if (e.rfind("@GLOBAL ", 0) == 0) {
            // "@GLOBAL " is 8 characters long, so the name starts at 8 and ends at the next space.
            // The rest is the declaration, which may hold spaces itself.
            size_t space = e.find(' ', 8);
            std::string name = e.substr(8, space - 8);
            std::snprintf(buffer, sizeof(buffer), "D %x ", unsigned(mDataOffsets[name]));
            f << buffer << "\"" << e.substr(space + 1) << "\"\n";
        } else {
            f << e << "\n";
        }
    }
    f << "END EXPORTS\n";
    f << "BEGIN CODE\n";
    for (const SInstruction& insn : mCode) {
        uint32_t word =
            kelvoInstructionWord(insn.opcode, insn.operands[eKelvoOperandDest].mode,
                                 insn.operands[eKelvoOperandSrc1].mode, insn.operands[eKelvoOperandSrc2].mode);
        std::snprintf(buffer, sizeof(buffer), "%04X: %04X", unsigned(insn.address), word);
        f << buffer;
        // The operand words must follow in the order in which the second pass counted them, or the
        // fixup addresses would point at the wrong words.
        for (const SOperand& o : insn.operands) {
            for (uint16_t w : o.words) {
                std::snprintf(buffer, sizeof(buffer), " %04X", unsigned(w));
                f << buffer;
            }
        }
        f << "\n";
    }
    f << "END CODE\n";
    if (!fixupOrder.empty()) {
        f << "BEGIN FIXUPS\n";
        for (auto& key : fixupOrder) {
            f << key.first << " \"" << key.second << "\"\n";
            for (const SFixupUse& use : fixups[key]) {
                // The ".16" ending marks a one-word use; without it the address is that of the
                // high word of a pair.
                std::snprintf(buffer, sizeof(buffer), "@%x%s\n", unsigned(use.address), use.is16 ? ".16" : "");
                f << buffer;
            }
        }
        f << "END FIXUPS\n";
    }
    f << "END PROGRAM\n";
    out = f.str();
    return true;
}

} // namespace

// Uses a new assembler for each call. On failure only the error text is set.
bool kelvoAssemble(const char* name, const std::string& source, std::string& out, std::string& err) {
    CAssembler assembler(name);
    return assembler.run(source, out, err);
}

// The assembler runs first, so a mistake in the source is reported with its line number before a
// program has been created.
KelvoProgram* kelvoLoadSource(const char* name, const char* parent, const std::string& source, std::string& err) {
    std::string text;
    if (!kelvoAssemble(name, source, text, err)) {
        return nullptr;
    }
    String message;
    KelvoProgram* program = KelvoVirtualMachine::createProgram(name, parent, message);
    if (program) {
        std::string fileName = std::string(name) + ".kelvo";
        if (!program->loadFromMemory(fileName.c_str(), text.data(), int(text.size()), message)) {
            // Drops the pointer to signal failure without destroying the program, which the
            // virtual machine has created by then.
            program = nullptr;
        }
    }
    if (!program) {
        // Covers both failures, as creating and loading write to the same message.
        err = static_cast<const char*>(message);
    }
    return program;
}
