// Script programs: the ".kelvo" program file, linking, the initialisation function and
// unloading (see kelvo.h).
#include "engine/files/stream/stream_file.h"
#include "engine/files/text/dialog_database.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/memory/address_word.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_access.h"
#include "engine/script/kelvo_internal.h"
#include "engine/script/kelvo_opcodes.h"
#include "engine/script/kelvo_string.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Turns the text form of a script program into code, data and exports inside the virtual machine,
// and takes them out again. load() reads the file into memory for loadFromMemory(), where the
// Loader takes the sizes from the header, allocates the blocks and hands each section's lines to
// its own handler. Assumptions and fixups look symbols up in the machine's export table, so those
// symbols must be exported first. The code is verified at END PROGRAM, and the program's init
// function must then finish in one tick. freeMemory() undoes this, stopping the threads before it
// gives up the memory they use.
void kelvoBaseName(const char* path, char* out, int size) {
    const char* start = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\' || *p == ':') {
            start = p + 1;
        }
    }
    // The search for the dot runs backwards and stops at the start of the name, so only the last
    // extension goes and dots in directory names do not count: "a.b/menu.old.kelvo" gives
    // "menu.old". A name that is nothing but an extension, such as ".kelvo", gives the empty
    // string.
    const char* end = start + std::strlen(start);
    for (const char* p = end; p > start; --p) {
        if (p[-1] == '.') {
            end = p - 1;
            break;
        }
    }
    int n = int(end - start);
    // Longer names are cut to leave room for the terminator, so size must be at least 1.
    if (n > size - 1) {
        n = size - 1;
    }
    std::memcpy(out, start, size_t(n));
    out[n] = 0;
}

// A base of -1 means no block is held; freeMemory() tests for it. The database allocation may
// yield null instead of throwing, which is why loadDialogDatabase() and freeMemory() check the
// pointer.
KelvoProgram::KelvoProgram()
    : mIndex(-1), mCodeBase(-1), mCodeSize(0), mDataBase(-1), mDataSize(0), mStringCount(0),
      mDialogDatabase(new (std::nothrow) CDialogDatabase), mDestructorCount(0) {
    mName[0] = 0;
    mParentName[0] = 0;
}

// Only the dialog database is released here. Threads, exports and heap blocks are given back by
// freeMemory(), which this destructor does not call.
KelvoProgram::~KelvoProgram() {
    delete mDialogDatabase;
}

// Makes each entry of the database visible to scripts as a global variable named after its tag.
// The export refers to the entry itself, so the entries must stay where they are for as long as
// the exports exist. The first export that fails ends the loop, and those made before it stay
// until they are removed.
bool KelvoProgram::loadDialogDatabase(String& err) {
    if (!mDialogDatabase) {
        err = "Out of memory";
        return false;
    }
    if (!mDialogDatabase->load(mName, err)) {
        return false;
    }
    for (int i = 0; i < mDialogDatabase->getCount(); ++i) {
        const CDialogDatabaseEntry& entry = mDialogDatabase->getEntry(i);
        String declaration;
        // A tag is part of one line of the file, so the declaration stays short.
        declaration.printf("CDialogDatabaseEntry %s", static_cast<const char*>(entry.tag));
        char message[kKelvoErrorTextSize];
        if (!KelvoVirtualMachine::exportGlobalVariable(declaration, const_cast<CDialogDatabaseEntry*>(&entry), this,
                                                       message, int(sizeof(message)))) {
            err = message;
            return false;
        }
    }
    return true;
}

// For a program named "menu" this gives "void __menu_init()" with the signature and "__menu_init"
// without. runInitializationFunction() looks up the form with the signature, so the program file
// must export exactly that text.
String KelvoProgram::getInitFunctionName(bool withSignature) const {
    String name;
    if (withSignature) {
        name.printf("void __%s_init()", mName);
    } else {
        name.printf("__%s_init", mName);
    }
    return name;
}

String KelvoProgram::getDataSegmentLinkageFixupName() const {
    String name;
    name.printf("__%s_data", mName);
    return name;
}

// Needs mCodeSize and mDataSize from the header. A size of 0 allocates nothing and leaves that
// base at -1. When the data part fails, the code block already taken stays recorded in mCodeBase,
// and freeMemory() returns it.
bool KelvoProgram::allocVmMemory(String& err) {
    if (mCodeSize >= 1) {
        // One word more than the code: a guard that is no instruction, so running off the end
        // of the code stops there instead of going on into whatever follows.
        unsigned int base = mCodeSize < 0xFFFF ? gKelvoCodeHeap.allocMemory(mCodeSize + 1) : 0;
        if (!base) {
            err.printf("Can't allocate %d instructions from VM code heap\n", mCodeSize);
            return false;
        }
        // The heap reports failure as 0, so a valid base is above 0 and cannot be mistaken for the
        // -1 of an unallocated block.
        mCodeBase = int(base);
        KelvoVirtualMachine::code[mCodeBase + mCodeSize] =
            kelvoInstructionWord(EKelvoOpcode(kKelvoOpcodeMask), eKelvoModeZero, eKelvoModeZero, eKelvoModeZero);
    }
    if (mDataSize >= 1) {
        unsigned int base = gKelvoDataHeap.allocMemory(mDataSize);
        if (!base) {
            err.printf("Can't allocate %d bytes from VM data heap\n", mDataSize);
            return false;
        }
        mDataBase = int(base);
        // The clear covers the last word completely: 10 bytes of data round up to 12. It has to
        // come before the STRINGS section is read, since readString() sets its texts in slots of
        // this block.
        int rounded = (mDataSize + 3) & ~3;
        std::memset(KelvoVirtualMachine::data + mDataBase, 0, size_t(rounded));
        char message[600];
        String name = getDataSegmentLinkageFixupName();
        // Exports the block's machine address under "__<name>_data". A 32-bit fixup against this
        // symbol turns an offset within the data block into an absolute address.
        if (!KelvoVirtualMachine::addExport(mIndex, KelvoExport::eData, static_cast<const char*>(name),
                                            int(addressToWord(KelvoVirtualMachine::data + mDataBase)), message,
                                            int(sizeof(message)))) {
            err = message;
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading the program file

namespace {

// Lines of a program file held in memory, the way the script loader's text stream hands them
// over: cut to 511 characters, everything from a "//" outside a string constant removed,
// white space trimmed at both ends, empty lines skipped but counted.
class CKelvoLineReader {
  public:
    // Keeps the pointer without copying, so the text must outlive the reader. It needs no
    // terminating zero, as only the size bounds the reading.
    CKelvoLineReader(const char* text, int size) : mText(text), mSize(size) {}

    // The next non-empty line, or false at the end.
    bool getLine(char* line) {
        // The line buffer must hold 512 characters. Characters past the limit are still consumed,
        // so the rest of a long line does not turn up as a line of its own. A last line without a
        // line feed is returned like the others.
        while (mPos < mSize) {
            int n = 0;
            while (mPos < mSize && mText[mPos] != '\n') {
                if (n < 511) {
                    line[n++] = mText[mPos];
                }
                ++mPos;
            }
            if (mPos < mSize) {
                ++mPos; // the line feed
            }
            ++mLineNumber;
            line[n] = 0;
            // The comment goes first so that the blanks in front of it are trimmed as well. A line
            // that holds only a comment ends up empty and is skipped. The trim also removes the
            // carriage return of a CR LF line end.
            removeComment(line);
            trim(line);
            if (line[0]) {
                return true;
            }
        }
        return false;
    }

    int lineNumber() const { return mLineNumber; }

  private:
    static void removeComment(char* line) {
        bool inString = false;
        for (char* p = line; *p; ++p) {
            if (inString) {
                // An escaped quote does not close the string, so the character after a backslash
                // is stepped over. The test of p[1] keeps a backslash at the end of the line from
                // carrying p past the terminator.
                if (*p == '\\' && p[1]) {
                    ++p;
                } else if (*p == '"') {
                    inString = false;
                }
            } else if (*p == '"') {
                inString = true;
            } else if (p[0] == '/' && p[1] == '/') {
                *p = 0;
                return;
            }
        }
    }

    static void trim(char* line) {
        char* start = line;
        while (*start && std::isspace(static_cast<unsigned char>(*start))) {
            ++start;
        }
        char* end = start + std::strlen(start);
        while (end > start && std::isspace(static_cast<unsigned char>(end[-1]))) {
            --end;
        }
        *end = 0;
        if (start != line) {
            // Source and target overlap, hence memmove; the extra byte brings the terminator
            // along.
            std::memmove(line, start, size_t(end - start) + 1);
        }
    }

    const char* mText;
    int mSize;
    int mPos = 0;
    int mLineNumber = 0;
};

const char* skipBlanks(const char* p) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    return p;
}

// A whole decimal integer, nothing else on the line.
bool parseDecimal(const char* line, int* value) {
    char* end = nullptr;
    long v = std::strtol(line, &end, 10);
    // Fails when there are no digits or when anything but blanks follows them: "12 " is accepted
    // and "12 x" is not. The range test matters where long is wider than int.
    if (end == line || *skipBlanks(end) || v < -0x7FFFFFFFL - 1 || v > 0x7FFFFFFFL) {
        return false;
    }
    *value = int(v);
    return true;
}

// Hex digits at p (at most 8); false when there are none.
bool parseHex(const char*& p, unsigned int* value) {
    unsigned int v = 0;
    int digits = 0;
    // Moves p past the digits, so the caller decides what may follow. There is no prefix handling:
    // "0x10" reads as 0 and leaves p on the 'x'. A ninth digit fails at once, which keeps the
    // value within 32 bits.
    while (std::isxdigit(static_cast<unsigned char>(*p))) {
        if (++digits > 8) {
            return false;
        }
        int c = std::tolower(static_cast<unsigned char>(*p));
        v = v * 16 + unsigned(c <= '9' ? c - '0' : c - 'a' + 10);
        ++p;
    }
    *value = v;
    return digits > 0;
}

bool parseQuotedSymbol(const char*& p, char* symbol, int symbolSize) {
    p = skipBlanks(p);
    if (*p != '"') {
        return false;
    }
    ++p;
    int n = 0;
    // A symbol too long for the buffer is cut, but p still runs on to the closing quote so that
    // the rest of the line parses normally. A missing closing quote is an error.
    while (*p && *p != '"') {
        if (n < symbolSize - 1) {
            symbol[n++] = *p;
        }
        ++p;
    }
    symbol[n] = 0;
    if (*p != '"') {
        return false;
    }
    ++p;
    return true;
}

// A kind letter (upper-cased) and a quoted symbol with no escapes; p is left after the quote.
bool parseKindAndSymbol(const char*& p, char* kind, char* symbol, int symbolSize) {
    p = skipBlanks(p);
    if (!*p) {
        return false;
    }
    *kind = char(std::toupper(static_cast<unsigned char>(*p++)));
    return parseQuotedSymbol(p, symbol, symbolSize);
}

// Letter case is ignored, and white space must follow the word, so neither "ENDING" nor a bare
// "END" matches "END". *rest is set only on success.
bool startsWithWord(const char* line, const char* word, const char** rest) {
    size_t n = std::strlen(word);
    if (strncasecmp(line, word, n) != 0 || !std::isspace(static_cast<unsigned char>(line[n]))) {
        return false;
    }
    *rest = skipBlanks(line + n);
    return true;
}

} // namespace

// State of one pass over a program text. mCodeRead counts the instruction words stored so far and
// is also the address the next CODE line must carry. The fixup members remember the last symbol
// line, because the address lines after it refer back to it.
class KelvoProgram::Loader {
  public:
    enum ESection { eNone, eStrings, eAssumptions, eExports, eCode, eFixups };

    Loader(KelvoProgram& program, const char* text, int size) : mProgram(program), mReader(text, size) {}

    // Reads everything up to "END PROGRAM"; false with the inner message otherwise.
    bool read(String& err);

  private:
    bool readHeader(String& err);
    bool readString(const char* line, String& err);
    bool readAssumption(const char* line, String& err);
    bool readExport(const char* line, String& err);
    bool readCode(const char* line, String& err);
    bool endCode(String& err);
    bool readFixup(const char* line, String& err);
    void sectionCorrupt(String& err);
    int line() const { return mReader.lineNumber(); }

    KelvoProgram& mProgram;
    CKelvoLineReader mReader;
    ESection mSection = eNone;
    int mCodeRead = 0;
    bool mHaveFixupSymbol = false;
    KelvoExport* mFixupExport = nullptr;
    char mFixupSymbol[512];
};

// The first three non-empty lines are the file version, the data size in bytes and the code size
// in words. The sizes are stored only after the checks pass, and read() relies on them right away
// for the allocation.
bool KelvoProgram::Loader::readHeader(String& err) {
    char text[512];
    int values[3];
    for (int& v : values) {
        if (!mReader.getLine(text) || !parseDecimal(text, &v)) {
            err.printf("Corrupt near line %d\n", line());
            return false;
        }
    }
    if (values[0] != KELVO_FILE_VERSION) {
        err.printf("Incorrect version %d, current version is %d\n", values[0], KELVO_FILE_VERSION);
        return false;
    }
    if (values[1] < 0 || values[2] < 0) {
        err.printf("Corrupt near line %d\n", line());
        return false;
    }
    mProgram.mDataSize = values[1];
    mProgram.mCodeSize = values[2];
    return true;
}

bool KelvoProgram::Loader::read(String& err) {
    if (!readHeader(err) || !mProgram.allocVmMemory(err)) {
        return false;
    }
    // The rows must follow the order of ESection, because the END test picks the expected name
    // with mSection - 1: eCode is 4, so it reads row 3, "CODE".
    static const struct {
        const char* name;
        ESection section;
    } kSections[] = {{"STRINGS", eStrings},
                     {"ASSUMPTIONS", eAssumptions},
                     {"EXPORTS", eExports},
                     {"CODE", eCode},
                     {"FIXUPS", eFixups}};
    char text[512];
    while (mReader.getLine(text)) {
        const char* rest = nullptr;
        if (mSection == eNone) {
            if (startsWithWord(text, "END", &rest) && strcasecmp(rest, "PROGRAM") == 0) {
                // Verification waits until here because fixups change code words in place, so it
                // has to see the final words. Text after END PROGRAM is not read.
                return mProgram.verifyCode(err);
            }
            bool opened = false;
            if (startsWithWord(text, "BEGIN", &rest)) {
                for (const auto& s : kSections) {
                    if (strcasecmp(rest, s.name) == 0) {
                        mSection = s.section;
                        // A fixup symbol does not carry over into a new section; a FIXUPS section
                        // has to name one before its first address line.
                        mHaveFixupSymbol = false;
                        opened = true;
                    }
                }
            }
            if (!opened) {
                err.printf("Corrupt near line %d\n", line());
                return false;
            }
            continue;
        }
        if (startsWithWord(text, "END", &rest) && strcasecmp(rest, kSections[mSection - 1].name) == 0) {
            if (mSection == eCode && !endCode(err)) {
                return false;
            }
            mSection = eNone;
            continue;
        }
        bool ok = false;
        switch (mSection) {
        case eStrings:
            ok = readString(text, err);
            break;
        case eAssumptions:
            ok = readAssumption(text, err);
            break;
        case eExports:
            ok = readExport(text, err);
            break;
        case eCode:
            ok = readCode(text, err);
            break;
        case eFixups:
            ok = readFixup(text, err);
            break;
        case eNone:
            break;
        }
        if (!ok) {
            return false;
        }
    }
    // The text ended before END PROGRAM, which is an error even between sections. This is how a
    // truncated file is caught.
    if (mSection == eNone) {
        err.printf("Corrupt near line %d\n", line());
    } else {
        sectionCorrupt(err);
    }
    return false;
}

void KelvoProgram::Loader::sectionCorrupt(String& err) {
    switch (mSection) {
    case eStrings:
        err.printf("Corrupt reading STRING near line %d\n", line());
        break;
    case eAssumptions:
        err.printf("Corrupt reading ASSUMPTION near line %d\n", line());
        break;
    case eExports:
        err.printf("Corrupt reading EXPORT near line %d\n", line());
        break;
    case eCode:
        err.printf("Corrupt reading CODE address %08X near line %d\n", unsigned(mCodeRead), line());
        break;
    case eFixups:
        err.printf("Corrupt reading FIXUP near line %d\n", line());
        break;
    case eNone:
        err.printf("Corrupt near line %d\n", line());
        break;
    }
}

// Static strings fill the data block from its start, one 4-byte slot each in file order, so the
// third string must give address 8. Without gaps, mStringCount alone tells freeMemory() which
// slots to release.
bool KelvoProgram::Loader::readString(const char* text, String& err) {
    const char* p = text;
    unsigned int address = 0;
    if (!parseHex(p, &address)) {
        sectionCorrupt(err);
        return false;
    }
    unsigned int expected = unsigned(mProgram.mStringCount) * 4;
    if (address != expected) {
        err.printf("Corrupt reading STRING near line %d.  Address was %x, expected %x\n", line(), address, expected);
        return false;
    }
    // The slot must lie inside the declared data block.
    if (int(expected) + 4 > mProgram.mDataSize) {
        sectionCorrupt(err);
        return false;
    }
    p = skipBlanks(p);
    if (*p != '"') {
        sectionCorrupt(err);
        return false;
    }
    ++p;
    // The reader cuts lines to 511 characters and an escape shrinks two characters to one, so the
    // text and its terminator fit without a bounds check in the loop.
    char value[512];
    int n = 0;
    for (;;) {
        char c = *p++;
        if (!c) {
            sectionCorrupt(err);
            return false;
        }
        if (c == '"') {
            break;
        }
        if (c == '\\') {
            char e = *p++;
            switch (e) {
            case 't':
                c = '\t';
                break;
            case 'n':
                c = '\n';
                break;
            case '"':
                c = '"';
                break;
            case '\'':
                c = '\'';
                break;
            case '\\':
                c = '\\';
                break;
            case 0:
                sectionCorrupt(err);
                return false;
            default:
                err.printf("Corrupt reading STRING near line %d.  Invalid escape sequence \\%c\n", line(), e);
                return false;
            }
        }
        value[n++] = c;
    }
    value[n] = 0;
    kelvoStringSetText(KelvoVirtualMachine::data + mProgram.mDataBase + expected, value);
    ++mProgram.mStringCount;
    return true;
}

// Compares a value the program was compiled against with what the machine exports now, and changes
// nothing. Kind and value must both match: if the file assumes 12 and the export now holds 16,
// loading stops, because the compiled code would still use 12.
bool KelvoProgram::Loader::readAssumption(const char* text, String& err) {
    const char* p = text;
    char kind = 0;
    char symbol[512];
    int value = 0;
    if (!parseKindAndSymbol(p, &kind, symbol, sizeof(symbol)) || !parseDecimal(skipBlanks(p), &value)) {
        sectionCorrupt(err);
        return false;
    }
    KelvoExport* exp = KelvoVirtualMachine::findExport(symbol);
    if (!exp) {
        err.printf("Assumption %s=%d at line %d cannot be verified, symbol '%s' not found\n", symbol, value, line(),
                   symbol);
        return false;
    }
    if (exp->kind != kind || exp->value != value) {
        err.printf("Script is out of date and must be recompiled.  Assumption %s=%d at line %d failed\n", symbol, value,
                   line());
        return false;
    }
    return true;
}

bool KelvoProgram::Loader::readExport(const char* text, String& err) {
    const char* p = skipBlanks(text);
    char kind = char(std::toupper(static_cast<unsigned char>(*p)));
    if (!*p) {
        sectionCorrupt(err);
        return false;
    }
    ++p;
    p = skipBlanks(p);
    unsigned int raw = 0;
    char symbol[512];
    if (!parseHex(p, &raw) || !parseQuotedSymbol(p, symbol, sizeof(symbol))) {
        sectionCorrupt(err);
        return false;
    }
    // Unsigned sums: any hex value may stand in the file; the export's own checks judge it.
    int value = int(raw);
    // Code and data exports are relative to the program and become absolute here. With the code at
    // base 200, a code export of hex 10 gets the value 216. Data exports become machine addresses;
    // the other kinds are plain numbers and stay as written.
    switch (kind) {
    case KelvoExport::eCode:
        value = int(raw + unsigned(mProgram.mCodeBase));
        break;
    case KelvoExport::eData:
        value = int(addressToWord(KelvoVirtualMachine::data) + unsigned(mProgram.mDataBase) + raw);
        break;
    case KelvoExport::eMember:
    case KelvoExport::eSize:
    case KelvoExport::eInteger:
        break;
    default:
        err.printf("Invalid EXPORT code '%c' near line %d\n", kind, line());
        return false;
    }
    // Names are unique across the whole export table, not just within this program, so two loaded
    // programs cannot export the same symbol.
    if (KelvoVirtualMachine::findExport(symbol)) {
        err.printf("EXPORT '%s' on line %d was multiply defined\n", symbol, line());
        return false;
    }
    char message[600];
    if (!KelvoVirtualMachine::addExport(mProgram.mIndex, kind, symbol, value, message, int(sizeof(message)))) {
        err = message;
        return false;
    }
    return true;
}

// Reads one instruction per line: its address in hex, a colon, then its words. The address must
// equal mCodeRead, so a lost or repeated line is noticed where it happens.
bool KelvoProgram::Loader::readCode(const char* text, String& err) {
    const char* p = text;
    unsigned int address = 0;
    if (mCodeRead >= mProgram.mCodeSize) {
        err.printf("Expected END CODE near line %d\n", line());
        return false;
    }
    if (!parseHex(p, &address) || *skipBlanks(p) != ':') {
        err.printf("Corrupt reading CODE address %08X near line %d\n", unsigned(mCodeRead), line());
        return false;
    }
    if (address != unsigned(mCodeRead)) {
        err.printf("Expected CODE address %08X but read %08X near line %d\n", unsigned(mCodeRead), address, line());
        return false;
    }
    p = skipBlanks(p) + 1;
    uint16_t words[kKelvoMaxInstructionWords];
    int count = 0;
    int needed = 1;
    while (count < needed) {
        p = skipBlanks(p);
        unsigned int word = 0;
        if (!parseHex(p, &word) || word > 0xFFFF || (*p && !std::isspace(static_cast<unsigned char>(*p)))) {
            err.printf("Corrupt reading CODE address %08X near line %d\n", address, line());
            return false;
        }
        words[count++] = uint16_t(word);
        // The first word's three mode fields tell how many words follow. 1186 is opcode 6 with
        // modes 3, 4 and 0, so 1 + 2 + 0 extension words bring the total to 4, and the next line's
        // address is 4 higher. The array holds the longest form, 7 words.
        if (count == 1) {
            for (int o = eKelvoOperandDest; o < eKelvoOperandCount; ++o) {
                needed += kelvoExtensionWords(kelvoModeOf(word, EKelvoOperand(o)));
            }
        }
    }
    // Nothing may follow, and the instruction must end inside the declared code size.
    if (*skipBlanks(p) || mCodeRead + count > mProgram.mCodeSize) {
        err.printf("Corrupt reading CODE address %08X near line %d\n", address, line());
        return false;
    }
    for (int i = 0; i < count; ++i) {
        KelvoVirtualMachine::code[mProgram.mCodeBase + mCodeRead + i] = words[i];
    }
    mCodeRead += count;
    return true;
}

bool KelvoProgram::Loader::endCode(String& err) {
    if (mCodeRead < mProgram.mCodeSize) {
        err.printf("Premature END CODE near line %d\n", line());
        return false;
    }
    return true;
}

// A symbol line sets the current export, and the '@' lines after it patch places in the code with
// that export's value. "@1A" patches the two words at hex 1A, "@1A.16" just the one. Addresses
// count words from the start of this program's code.
bool KelvoProgram::Loader::readFixup(const char* text, String& err) {
    const char* p = skipBlanks(text);
    if (*p != '@') {
        char kind = 0;
        if (!parseKindAndSymbol(p, &kind, mFixupSymbol, sizeof(mFixupSymbol)) || *skipBlanks(p)) {
            sectionCorrupt(err);
            return false;
        }
        mFixupExport = KelvoVirtualMachine::findExport(mFixupSymbol);
        if (!mFixupExport) {
            err.printf("'%s' referenced but not defined at line %d\n", mFixupSymbol, line());
            return false;
        }
        if (mFixupExport->kind != kind) {
            char exported[2] = {char(mFixupExport->kind), 0};
            err.printf("'%s' referenced as type '%c', but not exported as '%s' line %d\n", mFixupSymbol, kind, exported,
                       line());
            return false;
        }
        mHaveFixupSymbol = true;
        return true;
    }
    ++p;
    unsigned int address = 0;
    if (!mHaveFixupSymbol || !parseHex(p, &address)) {
        sectionCorrupt(err);
        return false;
    }
    int width = 32;
    if (*p == '.') {
        ++p;
        char* end = nullptr;
        long w = std::strtol(p, &end, 10);
        if (end == p) {
            sectionCorrupt(err);
            return false;
        }
        width = int(w);
        p = end;
    }
    if ((width != 16 && width != 32) || *skipBlanks(p)) {
        sectionCorrupt(err);
        return false;
    }
    KelvoLinkageFixup fixup;
    fixup.codeAddress = int(address);
    fixup.is16Bit = width == 16;
    // The symbol may be cut to the field's size here. The export is passed along with it, so the
    // shortened text serves only for error messages.
    std::snprintf(fixup.symbol, sizeof(fixup.symbol), "%s", mFixupSymbol);
    String message;
    if (!mProgram.applyOneFixup(fixup, message, mFixupExport)) {
        err.printf("%s  (FIXUP error near line %d.)", static_cast<const char*>(message), line());
        return false;
    }
    return true;
}

// Adds the export's value to what the code already holds, so the CODE section must be read first,
// and applying the same fixup twice would add the value twice. Without an export the symbol is
// looked up by name.
bool KelvoProgram::applyOneFixup(const KelvoLinkageFixup& fixup, String& err, const KelvoExport* exp) {
    if (!exp) {
        exp = KelvoVirtualMachine::findExport(fixup.symbol);
        if (!exp) {
            err.printf("Symbol '%s' not found", fixup.symbol);
            return false;
        }
    }
    int words = fixup.is16Bit ? 1 : 2;
    if (fixup.codeAddress < 0 || fixup.codeAddress + words > mCodeSize) {
        err.printf("Fixup address %X lies outside the program's code", unsigned(fixup.codeAddress));
        return false;
    }
    uint16_t* at = KelvoVirtualMachine::code + mCodeBase + fixup.codeAddress;
    if (fixup.is16Bit) {
        // The word is read as signed: FFFC is -4, and with a value of 20 it becomes 16. The sum
        // and the value must both lie strictly between -0x7FFF and 0x7FFF, as a cut-off result
        // would address the wrong place.
        int sum = int(int16_t(at[0])) + exp->value;
        if (sum >= 0x7FFF || sum <= -0x7FFF || exp->value >= 0x7FFF || exp->value <= -0x7FFF) {
            err.printf("16-bit fixup of '%s' overflows (%d)", fixup.symbol, sum);
            return false;
        }
        at[0] = uint16_t(sum);
    } else {
        // The high word comes first, as in every 32-bit extension. 0001 FFFC plus 8 gives 0002
        // 0004, the carry passing into the high word. Unsigned arithmetic lets a negative value
        // wrap to the right result.
        uint32_t sum = ((uint32_t(at[0]) << 16) | at[1]) + uint32_t(exp->value);
        at[0] = uint16_t(sum >> 16);
        at[1] = uint16_t(sum);
    }
    return true;
}

// The init function runs only after a complete read. On failure nothing is released here: blocks,
// strings and exports made so far remain until freeMemory().
bool KelvoProgram::loadFromMemory(const char* fileName, const char* text, int size, String& err) {
    debugPrintf("Kelvo: Loading program %s\n", fileName);
    debugPrintIndent(1);
    String inner;
    Loader loader(*this, text, size);
    bool ok = loader.read(inner);
    if (!ok) {
        err.printf("Can't load %s.  %s\n", fileName, static_cast<const char*>(inner));
    } else {
        ok = runInitializationFunction(err);
    }
    debugPrintIndent(-1);
    return ok;
}

bool KelvoProgram::load(String& err) {
    char fileName[64];
    std::snprintf(fileName, sizeof(fileName), "%s.kelvo", mName);
    CInStreamFile file;
    if (!file.open("world", fileName, eFileModeText)) {
        debugPrintf("Kelvo: Loading program %s\n", fileName);
        err.printf("Can't open '%s'", fileName);
        return false;
    }
    // The whole file, then the same reader as for programs in memory.
    int capacity = 16384;
    int size = 0;
    char* text = new char[size_t(capacity)];
    for (;;) {
        if (size == capacity) {
            char* bigger = new char[size_t(capacity) * 2];
            std::memcpy(bigger, text, size_t(size));
            delete[] text;
            text = bigger;
            capacity *= 2;
        }
        // A read error looks the same as the end of the file. The text is then cut short, and the
        // loader rejects it if END PROGRAM is missing.
        int got = file.read(text + size, capacity - size);
        if (got <= 0) {
            break;
        }
        size += got;
    }
    file.close();
    bool ok = loadFromMemory(fileName, text, size, err);
    delete[] text;
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Initialisation and unloading

bool KelvoProgram::runInitializationFunction(String& err) {
    String inner;
    String symbol = getInitFunctionName(true);
    KelvoExport* exp = KelvoVirtualMachine::findExport(static_cast<const char*>(symbol));
    bool ok = false;
    if (!exp) {
        inner.printf("'%s' not found", static_cast<const char*>(symbol));
    } else if (exp->kind != KelvoExport::eCode) {
        inner.printf("'%s' is not a VM function", static_cast<const char*>(symbol));
    } else {
        int slot = KelvoVirtualMachine::createThread(exp->value, 0, this, inner);
        if (slot >= 0) {
            // Loading may happen while another script thread is current, so its index is saved and
            // selected again before the new thread is killed.
            int previous = KelvoVirtualMachine::currentThreadIndex;
            KelvoVirtualMachine::selectThread(slot);
            KelvoVirtualMachine::thread(slot)->timeSlice = KelvoVirtualMachine::gameFrameTime();
            String threadMessage;
            EProcessTickResult result = KelvoVirtualMachine::processCurrentThread(threadMessage);
            KelvoVirtualMachine::selectThread(previous);
            KelvoVirtualMachine::killThread(slot);
            // Only a finished thread counts as success. An init function that goes idle fails the
            // load, since its thread is killed here and would never resume.
            if (result == eKelvoFinished) {
                ok = true;
            } else if (result == eKelvoIdle) {
                inner = "Initialization function thread didn't finish immediately, and entered idle state??";
            } else {
                inner.printf("Thread didn't complete successfully.  %s", static_cast<const char*>(threadMessage));
            }
        }
    }
    if (!ok) {
        err.printf("Error calling initialization function.  %s", static_cast<const char*>(inner));
    }
    return ok;
}

// Threads go first because they run this program's code. Destructors and strings need the data
// block, so both come before the blocks are freed. The bases return to -1 and the counts to 0, so
// a second call finds no block or string left to free.
void KelvoProgram::freeMemory() {
    for (int slot = 0; slot < KELVO_MAX_THREADS; ++slot) {
        if (KelvoVirtualMachine::thread(slot)->program == this) {
            KelvoVirtualMachine::killThread(slot);
        }
    }
    while (mDestructorCount > 0) {
        // The entry is taken off before its destructor runs, and the newest entry goes first, so
        // variables are destroyed in the reverse of the order they were registered.
        KelvoDestructorStackEntry entry = mDestructorStack[--mDestructorCount];
        KelvoVirtualMachine::destructVariable(entry);
    }
    while (mStringCount > 0) {
        --mStringCount;
        uint8_t* slot = KelvoVirtualMachine::data + mDataBase + mStringCount * 4;
        // The program's own code may have stored anything in a static String's slot: free only
        // a word that still is a String, never a wild block.
        if (!kelvoIsStringWord(kelvoStringWord(slot))) {
            kelvoStringConstruct(slot);
            continue;
        }
        kelvoStringRelease(slot);
    }
    // Closes the gaps in place, keeping the order of other programs' entries. kept never passes i,
    // so no entry is overwritten before it has been looked at.
    int kept = 0;
    for (int i = 0; i < KelvoVirtualMachine::specialVariableCount; ++i) {
        KelvoSpecialVariable& v = KelvoVirtualMachine::specialVariableList[i];
        if (v.programIndex != mIndex) {
            KelvoVirtualMachine::specialVariableList[kept++] = v;
        }
    }
    KelvoVirtualMachine::specialVariableCount = kept;
    KelvoVirtualMachine::removeExportsOfProgram(mIndex);
    mParentName[0] = 0;
    if (mCodeBase >= 0) {
        // Needs the code's base and size, so it must come before both are reset.
        kelvoClearInstructionStarts(mCodeBase, mCodeSize);
        gKelvoCodeHeap.freeMemory(unsigned(mCodeBase));
        mCodeBase = -1;
    }
    if (mDataBase >= 0) {
        gKelvoDataHeap.freeMemory(unsigned(mDataBase));
        mDataBase = -1;
    }
    mCodeSize = 0;
    mDataSize = 0;
    mStringCount = 0;
    // The dialog entries are emptied only after the exports are removed, so that no exported
    // variable is left referring to a freed entry. The database object itself stays for another
    // load.
    if (mDialogDatabase) {
        mDialogDatabase->freeMemory();
    }
}
