// The stream bases: default virtual answers, line helpers and the engine's own formatted
// input and output (see stream.h).
#include "engine/files/stream/stream.h"

#include "engine/files/stream/little_endian_read.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/memory/heap.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

// Gives every concrete stream its shared behaviour: fixed-order binary reads, line reading,
// scanning and printing, all built on the virtual byte operations. In vscanf the format drives the
// work, and each conversion pulls bytes through one CScanner, which keeps the consumed count and
// the end and error flags. A byte that doesn't belong to a conversion goes back through ungetChar,
// so scanning depends on a stream that accepts it. In vprintf the format is cut into pieces,
// vsnprintf formats each one and write sends it on, while plain text goes out by putChar. Nothing
// is kept between calls except the position of the stream itself.
bool readLittleEndianWord(CInStream& in, unsigned int* out) {
    unsigned char b[4];
    // A short read counts as failure. The stream isn't stepped back here, so a caller that wants
    // to retry has to seek first.
    if (in.read(b, 4) != 4) {
        return false;
    }
    *out = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool readLittleEndianInt(CInStream& in, int32_t* out) {
    // The word lands in a local first, so *out keeps its old value on failure. The word 0xFFFFFFFF
    // arrives as -1.
    unsigned int w = 0;
    if (!readLittleEndianWord(in, &w)) {
        return false;
    }
    *out = int32_t(w);
    return true;
}

bool readLittleEndianFloat(CInStream& in, float* out) {
    unsigned int w = 0;
    if (!readLittleEndianWord(in, &w)) {
        return false;
    }
    // Copies the bit pattern instead of converting the number: the word 0x3F800000 becomes 1.0f,
    // where a cast would give 1065353216.0f.
    std::memcpy(out, &w, 4);
    return true;
}

// Only the base is chosen here; the range check is left to the caller. Position 10 with offset -20
// and whence 1 gives -10, and end 100 with offset -4 and whence 2 gives 96. A bad whence looks
// like any other negative target, so a caller that refuses negatives refuses both.
long long seekTarget(int offset, int whence, int position, int end) {
    switch (whence) {
    case 0:
        return offset;
    case 1:
        return (long long)position + offset;
    case 2:
        return (long long)end + offset;
    default:
        return -1;
    }
}

// ---- CInStream --------------------------------------------------------------------------

CInStream::~CInStream() = default;
// A stream that keeps this refusal can still be scanned, but the first byte the scanner has to put
// back turns into an error and vscanf returns -1.
int CInStream::ungetChar(int) {
    return 0;
}
int CInStream::seek(int, int) {
    return 0;
}
int CInStream::tell() {
    return -1;
}

int CInStream::length() {
    return -1;
}

int CInStream::scanf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int result = vscanf(fmt, args);
    va_end(args);
    return result;
}

// Consumes a whole line whatever the buffer holds, so the next call starts on the next line. For
// "ab\r\ncd" the calls return 2, 2 and then -1. With a null buf the line is still consumed and the
// result is 0.
int CInStream::getLine(char* buf, int size) {
    int stored = 0;
    // Tells a last line without a line feed from data that had already ended. Any byte sets it,
    // even a CR that is then dropped, so such a line returns 0 and not -1.
    bool any = false;
    for (;;) {
        int c = getChar();
        // An error gives -2 even when characters were already stored; the buffer is still
        // terminated, so the partial text can be read.
        if (c < -1) {
            if (buf && size > 0) {
                buf[stored] = 0;
            }
            return -2;
        }
        if (c == -1) {
            if (buf && size > 0) {
                buf[stored] = 0;
            }
            return any ? stored : -1;
        }
        any = true;
        if (c == '\n') {
            break;
        }
        if (c == '\r') {
            continue;
        }
        // One place is kept for the NUL: with size 4 the line "abcdef" stores "abc" and returns 3,
        // and the other characters are read and dropped.
        if (buf && stored < size - 1) {
            buf[stored++] = char(c);
        }
    }
    if (buf && size > 0) {
        buf[stored] = 0;
    }
    return stored;
}

int CInStream::skipLine(int count) {
    int skipped = 0;
    // A count of zero or less reads nothing and returns 0. A last line without a line feed isn't
    // counted: asking for one line of "abc" consumes the text and returns -1.
    while (skipped < count) {
        int c = getChar();
        if (c < -1) {
            return -2;
        }
        if (c == -1) {
            return -1;
        }
        if (c == '\n') {
            ++skipped;
        }
    }
    return skipped;
}

// ---- Formatted input ----------------------------------------------------------------------

namespace {

// A fixed set, so scanning doesn't depend on the C locale.
bool isScanSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// 0..15 for 0-9 and A-F in either case, else -1.
int digitValue(int c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The engine's own decimal conversion: sign, digits, fraction, exponent applied one power of
// ten at a time. No white space is skipped and no '+' is ever present.
double atof_local(const char* s) {
    double sign = 1.0;
    if (*s == '-') {
        sign = -1.0;
        ++s;
    }
    // For "-12.5e2" the whole part gives 12, the fraction 5 over a scale of 10 makes it 12.5, the
    // sign makes it -12.5, and two steps of ten end at -1250.
    double value = 0.0;
    while (*s >= '0' && *s <= '9') {
        value = value * 10.0 + (*s++ - '0');
    }
    if (*s == '.') {
        ++s;
        double fraction = 0.0;
        double scale = 1.0;
        while (*s >= '0' && *s <= '9') {
            fraction = fraction * 10.0 + (*s++ - '0');
            scale *= 10.0;
        }
        value += fraction / scale;
    }
    value *= sign;
    if (*s == 'e' || *s == 'E') {
        ++s;
        bool negative = false;
        if (*s == '-') {
            negative = true;
            ++s;
        }
        int exponent = 0;
        while (*s >= '0' && *s <= '9') {
            // Past a few hundred every double is already 0 or infinite; the cap only bounds the loop.
            if (exponent < 1000) {
                exponent = exponent * 10 + (*s - '0');
            }
            ++s;
        }
        // The cap is tested before the multiply, so an exponent written as 99999 stops growing at
        // 9999, and that is the longest this loop can run.
        for (int i = 0; i < exponent; ++i) {
            value = negative ? value / 10.0 : value * 10.0;
        }
    }
    return value;
}

// One scan: the stream, the bytes consumed (for %n) and how it ended.
class CScanner {
  public:
    explicit CScanner(CInStream& in) : mIn(in) {}

    // The next byte, or -1/-2; records the end or error.
    int get() {
        // All input of a scan passes through here and unget, which keeps the count and both flags
        // true to what the stream did.
        int c = mIn.getChar();
        if (c >= 0) {
            ++mConsumed;
        } else if (c == -1) {
            mEnded = true;
        } else {
            mError = true;
        }
        return c;
    }
    // Puts a byte back; a refusal is an error that stops the scan.
    bool unget(int c) {
        // A negative value means nothing was read, so there is nothing to return and the call
        // succeeds. Callers can hand over their last get result unchecked.
        if (c < 0) {
            return true;
        }
        if (mIn.ungetChar(c) != 1) {
            mError = true;
            return false;
        }
        // Keeps %n in step with the stream: a byte that was looked at and returned doesn't count
        // as consumed.
        --mConsumed;
        return true;
    }
    // Skips white space; the first other byte is put back. False when the data ended or failed.
    bool skipSpace() {
        for (;;) {
            int c = get();
            // False covers both the end and an error; a caller that must tell them apart looks at
            // mError.
            if (c < 0) {
                return false;
            }
            if (!isScanSpace(c)) {
                return unget(c);
            }
        }
    }

    CInStream& mIn;
    int mConsumed = 0;
    // Stays set once the end has been seen, even if that was just the look past the last digit of
    // a good number. It therefore doesn't mean failure by itself, and vscanf weighs it against the
    // matched count.
    bool mEnded = false;
    bool mError = false;
};

// One parsed conversion. Only the last size letter is kept, so "ll" acts like "l". F and N are
// accepted but change nothing, since the stores test just h, l and L.
struct SConversion {
    bool suppress = false;
    int width = 0; // 0: unlimited
    char size = 0; // 'h', 'l', 'L', 'F' or 'N'
    char letter = 0;
};

// Integer conversion; true when at least one digit was read.
bool scanInteger(CScanner& sc, const SConversion& conv, uint32_t& out) {
    // Leading white space isn't charged against the width.
    if (!sc.skipSpace()) {
        return false;
    }
    int base = 10;
    bool signAllowed = true;
    switch (conv.letter) {
    case 'o':
        base = 8;
        break;
    case 'u':
        // With no sign allowed, "-5" under %u finds no digit: the minus is put back and the
        // conversion fails.
        signAllowed = false;
        break;
    case 'p':
        base = 16;
        signAllowed = false;
        break;
    case 'x':
        base = 16;
        break;
    default:
        break;
    }
    // Counts down once per byte taken, sign and prefix included. Width 3 on "12345" reads 123 and
    // leaves "45" in the stream.
    int budget = conv.width > 0 ? conv.width : 0x7fffffff;
    bool negative = false;
    int digits = 0;
    uint32_t value = 0;
    int c = sc.get();
    if (c < 0) {
        return false;
    }
    if (signAllowed && (c == '+' || c == '-')) {
        negative = c == '-';
        // A width used up by the sign alone leaves no room for a digit, so the conversion fails
        // with the sign already consumed.
        if (--budget == 0) {
            return false;
        }
        c = sc.get();
        if (c < 0) {
            return false;
        }
    }
    // The 0 of a prefix counts as a digit, so "0" and "0x" alone read as zero.
    if ((conv.letter == 'x' || conv.letter == 'i') && c == '0') {
        // For "0x1F" under %i this zero counts as the first digit, the x switches the base to 16,
        // and 1 and F make 31. Under %p no prefix is recognised, so the same text reads as 0 and
        // the x is put back.
        digits = 1;
        if (--budget == 0) {
            out = 0;
            return true;
        }
        c = sc.get();
        if (c == 'x' || c == 'X') {
            base = 16;
            if (--budget == 0) {
                out = 0;
                return true;
            }
            c = sc.get();
        } else if (conv.letter == 'i') {
            // A leading zero means octal for %i: "017" gives 15, while "08" gives 0 with the 8 put
            // back.
            base = 8;
        }
    }
    while (c >= 0) {
        int d = digitValue(c);
        if (d < 0 || d >= base) {
            break;
        }
        // The arithmetic wraps at 32 bits without an error: "4294967297" reads as 1.
        value = value * uint32_t(base) + uint32_t(d);
        ++digits;
        if (--budget == 0) {
            // The negative value also makes the put-back below skip, because no byte beyond the
            // width was fetched.
            c = -1; // width used up: nothing read past it
            break;
        }
        c = sc.get();
    }
    if (c >= 0 && !sc.unget(c)) {
        return false;
    }
    if (digits == 0) {
        return false;
    }
    // Negating in unsigned arithmetic is defined for every value: "-1" becomes 0xFFFFFFFF, which
    // the cast in vscanf stores as -1.
    out = negative ? uint32_t(0) - value : value;
    return true;
}

// Floating conversion; true when a digit was read.
bool scanFloat(CScanner& sc, const SConversion& conv, double& out) {
    if (!sc.skipSpace()) {
        return false;
    }
    // Room for 99 characters and the NUL. A longer number is converted from its first 99, and the
    // rest stays in the stream.
    char text[100];
    int length = 0;
    int budget = conv.width > 0 ? conv.width : 0x7fffffff;
    bool digit = false;
    int c = sc.get();
    // Uses up the current byte c and fetches the next one. When the width or the buffer is full it
    // sets c to -1, which ends every loop that follows and leaves nothing to put back.
    auto take = [&](bool keep) {
        if (keep && length < 99) {
            text[length++] = char(c);
        }
        if (--budget == 0 || length >= 99) {
            c = -1;
            return;
        }
        c = sc.get();
    };
    if (c == '+' || c == '-') {
        // A plus is consumed and charged to the width but not kept, because atof_local doesn't
        // accept one. The exponent's sign is treated the same way.
        take(c == '-');
    }
    while (c >= '0' && c <= '9') {
        digit = true;
        take(true);
    }
    if (c == '.') {
        take(true);
        while (c >= '0' && c <= '9') {
            digit = true;
            take(true);
        }
    }
    // An exponent needs a digit before it, so ".e5" fails. "1.5e3x" collects "1.5e3", puts the x
    // back and gives 1500.
    if (digit && (c == 'e' || c == 'E')) {
        take(true);
        if (c == '+' || c == '-') {
            take(c == '-');
        }
        while (c >= '0' && c <= '9') {
            take(true);
        }
    }
    // Comes before the digit test so that a failed conversion also returns its last byte: "abc"
    // under %f leaves the a in the stream.
    if (c >= 0 && !sc.unget(c)) {
        return false;
    }
    text[length] = 0;
    if (!digit) {
        return false;
    }
    out = atof_local(text);
    return true;
}

// Reads up to the width of bytes accepted by `member`; returns the count, stores with a NUL.
template <typename Member> int scanRun(CScanner& sc, int width, char* dst, bool terminate, Member member) {
    int count = 0;
    // A width of zero or less means no limit. No size is passed for dst, so the caller must
    // provide room for the longest run plus the NUL.
    while (width <= 0 || count < width) {
        int c = sc.get();
        if (c < 0) {
            break;
        }
        if (!member(c)) {
            if (!sc.unget(c)) {
                return count;
            }
            break;
        }
        if (dst) {
            dst[count] = char(c);
        }
        ++count;
    }
    // Written for an empty run too, so a set that matches nothing leaves an empty string in dst.
    if (dst && terminate) {
        dst[count] = 0;
    }
    return count;
}

// Parses "[set]" starting after '['; fills the 256-entry table and returns the byte after ']'.
const char* parseScanSet(const char* p, bool set[256]) {
    bool invert = false;
    if (*p == '^') {
        invert = true;
        ++p;
    }
    std::memset(set, 0, 256 * sizeof(bool));
    // A ] placed first is a member and doesn't close the set: "[]a]" accepts ] and a.
    if (*p == ']') {
        set[uint8_t(']')] = true;
        ++p;
    }
    while (*p && *p != ']') {
        uint8_t a = uint8_t(*p);
        // A hyphen just before the closing ] is an ordinary member, so "[a-]" accepts a and -.
        // Ends given in reverse are swapped: "z-a" is the same range as "a-z".
        if (p[1] == '-' && p[2] && p[2] != ']') {
            uint8_t b = uint8_t(p[2]);
            uint8_t lo = a < b ? a : b;
            uint8_t hi = a < b ? b : a;
            // The counter is an int because hi can be 255, which an 8-bit counter could never
            // pass.
            for (int i = lo; i <= hi; ++i) {
                set[i] = true;
            }
            p += 3;
        } else {
            set[a] = true;
            ++p;
        }
    }
    // A set without its ] ends at the format's NUL, and p stays there so that vscanf ends too.
    if (*p == ']') {
        ++p;
    }
    if (invert) {
        // Inverted last, once the members and ranges are all in the table: "[^,]" accepts the 255
        // other byte values.
        for (int i = 0; i < 256; ++i) {
            set[i] = !set[i];
        }
    }
    return p;
}

bool isSizeLetter(char c) {
    return c == 'F' || c == 'N' || c == 'h' || c == 'l' || c == 'L';
}

// Folds the letters so that the switch in vscanf and the base choice in scanInteger need one case
// each; s, c, n and [ pass through unchanged.
char lowerConversion(char c) {
    switch (c) {
    case 'D':
        return 'd';
    case 'O':
        return 'o';
    case 'U':
        return 'u';
    case 'X':
        return 'x';
    case 'E':
        return 'e';
    case 'F':
        return 'f';
    case 'G':
        return 'g';
    case 'P':
        return 'p';
    default:
        return c;
    }
}

// Matches one literal byte; false stops the scan.
bool matchLiteral(CScanner& sc, char expected) {
    int c = sc.get();
    if (c < 0) {
        return false;
    }
    // getChar yields 0..255 while char may be signed, so without the cast a format byte such as
    // 0xE9 would compare as -23 and not match.
    if (c != uint8_t(expected)) {
        sc.unget(c);
        return false;
    }
    return true;
}

} // namespace

// Works through the format one directive at a time and stops at the first that fails, keeping what
// was stored before it. "%d,%d" on "3;4" stores 3, puts the semicolon back and returns 1.
int CInStream::vscanf(const char* fmt, va_list args) {
    CScanner sc(*this);
    // Counts suppressed conversions as well, which stored doesn't: "%*d" on "5" returns 0 and not
    // -1, although the data ended.
    int matched = 0;
    int stored = 0;
    const char* p = fmt;
    bool stop = false;
    while (*p && !stop && !sc.mError) {
        char f = *p;
        if (f == '\n') {
            // Unlike C: the rest of the input line is skipped.
            ++p;
            for (;;) {
                int c = sc.get();
                if (c < 0 || c == '\n') {
                    stop = c < 0;
                    break;
                }
            }
            continue;
        }
        if (isScanSpace(f)) {
            ++p;
            // Reaching the end in white space isn't a failure yet. The format goes on, so "%d %n"
            // on "5" still stores 1 for the %n.
            if (!sc.skipSpace() && sc.mError) {
                break;
            }
            continue;
        }
        if (f != '%') {
            ++p;
            stop = !matchLiteral(sc, f);
            continue;
        }
        if (p[1] == '%') {
            p += 2;
            stop = !matchLiteral(sc, '%');
            continue;
        }

        SConversion conv;
        ++p;
        // Star, digits and size letters are taken in any order until another character appears,
        // which becomes the conversion letter.
        for (;; ++p) {
            if (*p == '*') {
                conv.suppress = true;
            } else if (*p >= '0' && *p <= '9') {
                // Stops the width from overflowing an int: the largest value it can reach is
                // 999999999.
                if (conv.width < 100000000) {
                    conv.width = conv.width * 10 + (*p - '0');
                }
            } else if (isSizeLetter(*p)) {
                conv.size = *p;
            } else {
                break;
            }
        }
        conv.letter = lowerConversion(*p);
        if (!*p) {
            break;
        }
        ++p;

        switch (conv.letter) {
        case 'd':
        case 'o':
        case 'u':
        case 'p':
        case 'x':
        case 'i': {
            uint32_t value = 0;
            if (!scanInteger(sc, conv, value)) {
                stop = true;
                break;
            }
            ++matched;
            if (!conv.suppress) {
                // With h the low 16 bits are stored, so 70000 arrives as 4464, and the argument
                // must point to a short.
                if (conv.size == 'h') {
                    *va_arg(args, short*) = short(uint16_t(value));
                } else {
                    *va_arg(args, int*) = int(value);
                }
                ++stored;
            }
            break;
        }
        case 'e':
        case 'f':
        case 'g': {
            double value = 0.0;
            if (!scanFloat(sc, conv, value)) {
                stop = true;
                break;
            }
            ++matched;
            if (!conv.suppress) {
                // Without l or L the argument must point to a float; both letters store a double.
                if (conv.size == 'l' || conv.size == 'L') {
                    *va_arg(args, double*) = value;
                } else {
                    *va_arg(args, float*) = float(value);
                }
                ++stored;
            }
            break;
        }
        case 's': {
            if (!sc.skipSpace()) {
                stop = true;
                break;
            }
            char* dst = conv.suppress ? nullptr : va_arg(args, char*);
            // The width doesn't include the NUL, so "%3s" needs four bytes.
            int n = scanRun(sc, conv.width, dst, true, [](int c) { return !isScanSpace(c); });
            if (n == 0) {
                stop = true;
                break;
            }
            ++matched;
            stored += conv.suppress ? 0 : 1;
            break;
        }
        case 'c': {
            char* dst = conv.suppress ? nullptr : va_arg(args, char*);
            // Unlike %s this skips no white space and adds no NUL. If the data ends early, "%4c"
            // on "ab" stores two bytes, counts as matched and then stops the scan.
            int want = conv.width > 0 ? conv.width : 1;
            int n = 0;
            while (n < want) {
                int c = sc.get();
                if (c < 0) {
                    break;
                }
                if (dst) {
                    dst[n] = char(c);
                }
                ++n;
            }
            if (n == 0) {
                stop = true;
                break;
            }
            ++matched;
            stored += conv.suppress ? 0 : 1;
            stop = n < want;
            break;
        }
        case '[': {
            bool set[256];
            // p moves past the ], so the main loop goes on with whatever follows the set.
            p = parseScanSet(p, set);
            char* dst = conv.suppress ? nullptr : va_arg(args, char*);
            int n = scanRun(sc, conv.width, dst, true, [&set](int c) { return set[c]; });
            if (n == 0) {
                stop = true;
                break;
            }
            ++matched;
            stored += conv.suppress ? 0 : 1;
            break;
        }
        case 'n':
            if (!conv.suppress) {
                *va_arg(args, int*) = sc.mConsumed;
            }
            break;
        default:
            // An unknown letter is the next literal character of the format.
            stop = !matchLiteral(sc, conv.letter);
            break;
        }
    }
    // An error outweighs everything: -1 is returned even when values were already stored through
    // the arguments.
    if (sc.mError) {
        return -1;
    }
    // "%d" on empty data returns -1, while on "x" it returns 0 because the data hasn't ended.
    if (sc.mEnded && matched == 0) {
        return -1;
    }
    return stored;
}

// ---- COutStream -------------------------------------------------------------------------

COutStream::~COutStream() = default;
int COutStream::seek(int, int) {
    return 0;
}
int COutStream::tell() {
    return -1;
}

int COutStream::printf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int result = vprintf(fmt, args);
    va_end(args);
    return result;
}

namespace {

// strchr also finds the terminating NUL, so a zero byte would pass as a conversion; vprintf tests
// for the end of the format before it calls this.
bool isPrintConversion(char c) {
    return std::strchr("diouxXDOcCspeEfFgGn%", c) != nullptr;
}

// Steps the argument list over the one item a conversion takes, by the piece's size letters.
void skipPrintArgument(const char* piece, int length, va_list& args) {
    char letter = piece[length - 1];
    int longs = 0;
    bool sizeT = false;
    bool maxT = false;
    bool ptrdiff = false;
    bool longDouble = false;
    // Leaves out the percent sign and the letter. Each star takes its int here, ahead of the
    // value, as printf orders them: "%-*.*f" steps over two ints and then a double.
    for (int i = 1; i < length - 1; ++i) {
        switch (piece[i]) {
        case '*':
            (void)va_arg(args, int);
            break; // a width or precision taken from the list
        case 'l':
            ++longs;
            break;
        case 'z':
            sizeT = true;
            break;
        case 'j':
            maxT = true;
            break;
        case 't':
            ptrdiff = true;
            break;
        case 'L':
            longDouble = true;
            break;
        default:
            break;
        }
    }
    switch (letter) {
    case 's':
    case 'p':
    case 'n':
        (void)va_arg(args, void*);
        break;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
        if (longDouble) {
            (void)va_arg(args, long double);
        } else {
            (void)va_arg(args, double);
        }
        break;
    case '%':
        break;
    // Integers and characters. An h needs no case of its own, because short and char arguments are
    // passed as int.
    default:
        if (longs >= 2 || maxT) {
            (void)va_arg(args, long long);
        } else if (longs == 1 || sizeT || ptrdiff) {
            (void)va_arg(args, long);
        } else {
            (void)va_arg(args, int);
        }
        break;
    }
}

} // namespace

int COutStream::vprintf(const char* fmt, va_list args) {
    int total = 0;
    const char* p = fmt;
    // A copy we can step with va_arg by reference on every ABI.
    va_list walk;
    va_copy(walk, args);
    int result = 0;
    bool failed = false;
    while (*p && !failed) {
        if (*p != '%') {
            int r = putChar(uint8_t(*p));
            // putChar reports success as 0 while write returns a byte count, hence the two
            // different failure tests in this loop.
            if (r != 0) {
                result = r;
                failed = true;
                break;
            }
            ++total;
            ++p;
            continue;
        }
        // Collect "%...letter"; the upper-case D, O and C of the engine's library read as d, o, c.
        char piece[256];
        int length = 0;
        piece[length++] = *p++;
        while (*p && length < 255 && !isPrintConversion(*p)) {
            piece[length++] = *p++;
        }
        // Takes no argument from the list, and the loop carries on with whatever text is left.
        if (!*p || length >= 255) {
            // No conversion letter: the text goes out as it stands.
            int r = write(piece, length);
            if (r < 0) {
                result = r;
                failed = true;
                break;
            }
            total += r;
            continue;
        }
        char letter = *p++;
        piece[length++] = letter == 'D' ? 'd' : letter == 'O' ? 'o' : letter == 'C' ? 'c' : letter;
        piece[length] = 0;
        // Handled here because vsnprintf would count just its own piece; "ab%n" has to store 2.
        if (letter == 'n') {
            va_list at;
            va_copy(at, walk);
            skipPrintArgument(piece, length, walk);
            *va_arg(at, int*) = total;
            va_end(at);
            continue;
        }
        va_list at;
        // Two cursors are needed: at stays on this piece's first argument for vsnprintf, whose use
        // leaves it indeterminate, while walk steps on to the next piece.
        va_copy(at, walk);
        skipPrintArgument(piece, length, walk);
        char buffer[kPrintfPieceBuffer];
        int n = std::vsnprintf(buffer, sizeof(buffer), piece, at);
        va_end(at);
        if (n < 0) {
            result = n;
            failed = true;
            break;
        }
        // vsnprintf returns the length it wanted, not what it stored: a 3000-byte result is
        // written as the 2047 bytes that are in the buffer.
        if (n >= int(sizeof(buffer))) {
            n = int(sizeof(buffer)) - 1;
        }
        int r = write(buffer, n);
        if (r < 0) {
            result = r;
            failed = true;
            break;
        }
        total += r;
    }
    // Every path reaches this va_end, which is why failures leave the loop instead of returning
    // from inside it.
    va_end(walk);
    return failed ? result : total;
}

// The heap statistics' report lines: the heaps cannot see the stream classes from below.
void writeHeapStatsLine(COutStream& out, const char* line) {
    // The line goes in as an argument and not as the format, so a percent sign in it prints as
    // text.
    out.printf("%s", line);
}

// ---- Start-up and shut-down ----------------------------------------------------------------

void initStreams() {}
void killStreams() {
    debugPrintf("STREAM: Shutting down stream file I/O system...\n");
}
void initSockets() {}
void killSockets() {}
