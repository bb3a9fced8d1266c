// String utilities (see string_utils.h).
#include "engine/ground/strings/string_utils.h"

#include "engine/ground/diagnostics/profile.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Sorts and folds bytes through three 256-entry tables built at compile time, and does the
// engine's in-place clean-ups, matching, hashing, integer parsing and formatting. The comparisons,
// the substring search, the wildcard matcher and the hash take their case folding from these
// tables, while trimming and parsing use the type bits. Because the tables are compile-time
// constants, static initialisers elsewhere can call these functions at any time. Apart from the
// profile tags, the functions keep no state between calls. The in-place ones never lengthen the
// text, so the caller's buffer is big enough.
struct SCharTables {
    std::array<unsigned char, 256> type;
    std::array<unsigned char, 256> lower;
    std::array<unsigned char, 256> upper;
};

constexpr SCharTables buildCharTables() {
    SCharTables t{};
    for (int c = 0; c < 256; ++c) {
        unsigned char bits = 0;
        bool upper = c >= 'A' && c <= 'Z';
        bool lower = c >= 'a' && c <= 'z';
        bool digit = c >= '0' && c <= '9';
        if (c == ' ' || (c >= '\t' && c <= '\r')) {
            bits |= kCharSpace;
        }
        if (upper) {
            bits |= kCharUpper | kCharLetter;
        }
        if (lower) {
            bits |= kCharLower | kCharLetter;
        }
        if (digit) {
            bits |= kCharDigit | kCharHexDigit;
        }
        if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) {
            bits |= kCharHexDigit;
        }
        if (c > ' ' && c < 127 && !upper && !lower && !digit) {
            bits |= kCharPunct;
        }
        // Tab to carriage return (9 to 13) get this bit as well as the space bit; the space
        // character itself gets only the space bit.
        if (c < ' ' || c == 127) {
            bits |= kCharControl;
        }
        t.type[c] = bits;
        t.lower[c] = (unsigned char)(upper ? c + 32 : c);
        t.upper[c] = (unsigned char)(lower ? c - 32 : c);
    }
    return t;
}

constexpr SCharTables kTables = buildCharTables();

} // namespace

const std::array<unsigned char, 256> gCharTypeTable = kTables.type;
const std::array<unsigned char, 256> gCharToLowerTable = kTables.lower;
const std::array<unsigned char, 256> gCharToUpperTable = kTables.upper;

namespace {

// Registration order is part of the trace file's tag list.
ProfileTag profileTag_simplePatternMatch("simplePatternMatch");
ProfileTag profileTag___kav_sprintf("__kav_sprintf");
ProfileTag profileTag___kav_vsprintf("__kav_vsprintf");
ProfileTag profileTag___kav_stricmp("__kav_stricmp");

inline unsigned char byteAt(const char* s) {
    return (unsigned char)*s;
}
// The signed cast sets the sort order: byte 0xE9 becomes -23 and comes before every ASCII
// character.
inline signed char lowered(unsigned char c) {
    return (signed char)gCharToLowerTable[c];
}
inline bool isBlankChar(unsigned char c) {
    return (gCharTypeTable[c] & kCharSpace) != 0;
}

inline bool charsMatch(unsigned char p, unsigned char t, bool caseSensitive) {
    return caseSensitive ? p == t : gCharToLowerTable[p] == gCharToLowerTable[t];
}

// Wildcard match without recursion: on a mismatch, go back to the last '*' and let it take
// one more character. Same answers as trying every split, without the exponential cost of
// patterns with many stars.
bool patternMatch(const char* pattern, const char* text, bool caseSensitive) {
    // A null counts as an empty string here: it matches another null or an empty string, but "*"
    // against a null text gives false.
    if (!pattern || !text) {
        return pattern == text || (pattern ? *pattern == 0 : *text == 0);
    }
    const char* starPattern = nullptr;
    const char* starText = nullptr;
    for (;;) {
        // The star is tested before the literal comparison, so a '*' in the text cannot use it up
        // as an ordinary character.
        if (*pattern == '*') {
            starPattern = ++pattern;
            starText = text;
            continue;
        }
        if (*text == 0) {
            if (*pattern == 0) {
                return true;
            }
        } else if (*pattern != 0 && (*pattern == '?' || charsMatch(byteAt(pattern), byteAt(text), caseSensitive))) {
            ++pattern;
            ++text;
            continue;
        }
        // Without a star there is nothing to retry, and once the star has taken the whole text no
        // split is left. Pattern "a*bc" on "abbc": "bc" is first tried at "bbc" and fails on its
        // second character, the star takes one 'b', and "bc" then matches the rest.
        if (!starPattern || *starText == 0) {
            return false;
        }
        pattern = starPattern;
        text = ++starText;
    }
}

} // namespace

void trimSpace(char* s) {
    if (!s) {
        return;
    }
    // Trailing blanks go first, so a text of blanks only is already empty when the leading ones
    // are counted. For "  ab " the length falls from 5 to 4, lead is 2, and three bytes move: "ab"
    // and its NUL.
    size_t length = std::strlen(s);
    while (length > 0 && isBlankChar(byteAt(s + length - 1))) {
        s[--length] = 0;
    }
    size_t lead = 0;
    while (lead < length && isBlankChar(byteAt(s + lead))) {
        ++lead;
    }
    if (lead > 0) {
        std::memmove(s, s + lead, length - lead + 1);
    }
}

void removeCPlusPlusComments(char* s) {
    if (char* comment = s ? std::strstr(s, "//") : nullptr) {
        *comment = 0;
    }
}

bool simplePatternMatch(const char* pattern, const char* text, bool caseSensitive) {
    profileBegin(profileTag_simplePatternMatch);
    bool result = patternMatch(pattern, text, caseSensitive);
    profileEnd(profileTag_simplePatternMatch);
    return result;
}

// Runs the same loop as simplePatternMatch, without recursion and without the profile scope.
bool simplePatternMatchRecursive(const char* pattern, const char* text, bool caseSensitive) {
    return patternMatch(pattern, text, caseSensitive);
}

void swapSlashesDosToUnix(char* s) {
    for (; s && *s; ++s) {
        if (*s == '\\') {
            *s = '/';
        }
    }
}

// Letters are folded to lower case, which decides their place against punctuation: '_' (95) sorts
// before "B", compared as 'b' (98). Folding to upper case would reverse that and change sorted
// lists.
int __kav_stricmp(const char* a, const char* b) {
    if (!a) {
        return -1;
    }
    if (!b) {
        return 1;
    }
    for (;; ++a, ++b) {
        signed char ca = lowered(byteAt(a));
        signed char cb = lowered(byteAt(b));
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
        if (ca == 0) {
            return 0;
        }
    }
}

int __kav_strnicmp(const char* a, const char* b, int n) {
    if (n <= 0) {
        return 0;
    }
    if (!a) {
        return -1;
    }
    if (!b) {
        return 1;
    }
    for (int i = 0; i < n; ++i) {
        signed char ca = lowered(byteAt(a + i));
        signed char cb = lowered(byteAt(b + i));
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
        if (ca == 0) {
            break;
        }
    }
    return 0;
}

// The null checks come before the length is looked at, so a null gives a non-zero result even for
// n = 0, unlike in __kav_strnicmp.
int __kav_memicmp(const void* a, const void* b, int n) {
    if (!a) {
        return -1;
    }
    if (!b) {
        return 1;
    }
    const unsigned char* pa = static_cast<const unsigned char*>(a);
    const unsigned char* pb = static_cast<const unsigned char*>(b);
    for (int i = 0; i < n; ++i) {
        signed char ca = lowered(pa[i]);
        signed char cb = lowered(pb[i]);
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    return 0;
}

const char* stristr(const char* haystack, const char* needle) {
    if (!haystack || !needle) {
        return nullptr;
    }
    size_t hayLength = std::strlen(haystack);
    size_t needleLength = std::strlen(needle);
    if (needleLength > hayLength) {
        return nullptr;
    }
    // Only windows that fit wholly inside the haystack are compared, since __kav_memicmp does not
    // stop at a NUL. With lengths 5 and 3, i runs from 0 to 2.
    for (size_t i = 0; i + needleLength <= hayLength; ++i) {
        if (__kav_memicmp(haystack + i, needle, int(needleLength)) == 0) {
            return haystack + i;
        }
    }
    return nullptr;
}

char* __kav_strupr(char* s) {
    for (char* p = s; p && *p; ++p) {
        *p = char(gCharToUpperTable[byteAt(p)]);
    }
    return s;
}

unsigned computeStringHashIgnoreCase(const char* s, int seed) {
    // The seed is sign-extended to 64 bits, so a negative seed starts from a huge unsigned value.
    // That affects the result once a character is hashed; an empty string returns the seed's own
    // bits.
    uint64_t h = uint64_t(int64_t(seed));
    if (!s) {
        return unsigned(seed);
    }
    for (; *s; ++s) {
        // Bytes from 128 up are added as negative numbers. For "a" with seed 0, 'A' gives 65 *
        // 314159821 = 20420388365, and the remainder is 3240519201. The signedness, the upper-case
        // folding and the remainder after each character all shape the hash, so changing one
        // breaks keys already stored.
        int64_t u = (signed char)gCharToUpperTable[byteAt(s)];
        h = (h + uint64_t(u)) * 314159821u; // modulo 2^64 by unsigned wrap
        h %= 4294967291u;
    }
    return unsigned(h);
}

void decodeEscapeSequences(char* s) {
    if (!s) {
        return;
    }
    // An escape reads two characters and writes one, so out never gets ahead of s and unread text
    // is not overwritten.
    char* out = s;
    while (*s) {
        if (*s == '\\') {
            char decoded = 0;
            // A backslash at the very end sees the NUL here, falls to the default and is copied as
            // it is, so the loop does not step past the terminator.
            switch (s[1]) {
            case '"':
                decoded = '"';
                break;
            case '\'':
                decoded = '\'';
                break;
            case '\\':
                decoded = '\\';
                break;
            case 'n':
                decoded = '\n';
                break;
            case 't':
                decoded = '\t';
                break;
            default:
                break;
            }
            if (decoded) {
                *out++ = decoded;
                // Both characters are consumed together, so in \\n the second backslash cannot
                // start a new escape: the result is a backslash and an 'n', not a newline.
                s += 2;
                continue;
            }
        }
        *out++ = *s++;
    }
    *out = 0;
}

bool kav_strtoi(const char* s, int* out) {
    if (!s) {
        return false;
    }
    while (isBlankChar(byteAt(s))) {
        ++s;
    }
    bool negative = false;
    if (*s == '+' || *s == '-') {
        negative = *s == '-';
        ++s;
    }
    // The magnitude may reach 2^31 for a negative value; anything beyond is refused rather
    // than wrapped into a different number.
    const uint32_t limit = negative ? uint32_t(INT_MAX) + 1u : uint32_t(INT_MAX);
    uint32_t value = 0;
    for (; *s; ++s) {
        // Trailing blanks are refused too: "12 " fails although " 12" parses.
        if (!(gCharTypeTable[byteAt(s)] & kCharDigit)) {
            return false;
        }
        uint32_t digit = uint32_t(*s - '0');
        // Tests before multiplying, so value never wraps. For a positive number at 214748364, a
        // next digit 7 passes ((2147483647 - 7) / 10 = 214748364), but 8 lowers the bound to
        // 214748363 and is refused.
        if (value > (limit - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
    }
    *out = negative ? int(0u - value) : int(value);
    return true;
}

namespace std {

int __kav_vsprintf(char* buf, int bufSize, const char* fmt, va_list args) {
    profileBegin(profileTag___kav_vsprintf);
    int result = -1;
    // A null or zero-sized buffer gives -1 and nothing is written. A formatting error also gives
    // -1 but leaves an empty string.
    if (buf && bufSize > 0) {
        result = vsnprintf(buf, size_t(bufSize), fmt, args);
        if (result < 0) {
            buf[0] = 0;
        }
    }
    profileEnd(profileTag___kav_vsprintf);
    return result;
}

int __kav_sprintf(char* buf, int bufSize, const char* fmt, ...) {
    profileBegin(profileTag___kav_sprintf);
    va_list args;
    va_start(args, fmt);
    // The inner call opens its own profile scope, so this one's time includes it.
    int result = __kav_vsprintf(buf, bufSize, fmt, args);
    va_end(args);
    profileEnd(profileTag___kav_sprintf);
    return result;
}

} // namespace std
