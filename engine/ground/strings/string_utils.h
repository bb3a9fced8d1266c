// String utilities: the engine's ASCII character tables and case-insensitive comparisons,
// substring search, the case-insensitive string hash (the key of archive directories and
// user data), wildcard matching, in-place clean-ups, escape decoding, strict integer parsing
// and the bounded formatting wrappers.
#pragma once

#include <array>
#include <cstdarg>

// Bits of gCharTypeTable. Bytes 128 to 255 have no bits and map to themselves in the case tables.
enum {
    kCharSpace = 0x01,
    kCharUpper = 0x02,
    kCharLower = 0x04,
    kCharLetter = 0x08,
    kCharDigit = 0x10,
    kCharHexDigit = 0x20,
    kCharPunct = 0x40,
    kCharControl = 0x80,
};

extern const std::array<unsigned char, 256> gCharTypeTable;
extern const std::array<unsigned char, 256> gCharToLowerTable;
extern const std::array<unsigned char, 256> gCharToUpperTable;

// Removes trailing, then leading white space in place.
void trimSpace(char* s);
// Cuts the string at the first "//" (quotes are not recognised).
void removeCPlusPlusComments(char* s);
// '*' matches any run (also none), '?' any one character; the whole text must match.
bool simplePatternMatch(const char* pattern, const char* text, bool caseSensitive);
bool simplePatternMatchRecursive(const char* pattern, const char* text, bool caseSensitive);
void swapSlashesDosToUnix(char* s);

// Case-insensitive comparisons of ASCII letters; -1, 0 or 1. The mapped bytes compare as
// signed 8-bit values, so bytes 128-255 order before ASCII. A null a gives -1 (even when b is
// null too), a null b gives 1.
int __kav_stricmp(const char* a, const char* b);
int __kav_strnicmp(const char* a, const char* b, int n); // n <= 0 gives 0
// Exactly n bytes, NULs included; 0 when equal.
int __kav_memicmp(const void* a, const void* b, int n);
// First case-insensitive occurrence of needle, or null; haystack itself for an empty needle.
const char* stristr(const char* haystack, const char* needle);
char* __kav_strupr(char* s);

// The engine's case-insensitive string hash; a null s gives seed.
unsigned computeStringHashIgnoreCase(const char* s, int seed);

// Decodes \" \' \\ \n \t in place; any other backslash stays as it is.
void decodeEscapeSequences(char* s);

// Strict decimal parse: optional leading white space and sign, then digits only. False (and
// *out untouched) for any other character or a value outside the int range; an empty text or
// a lone sign gives 0.
bool kav_strtoi(const char* s, int* out);

namespace std {
// Formatted print into buf, which holds bufSize bytes; the text is cut to fit and always
// terminated. Returns the length the whole text has (as vsnprintf), so a result of bufSize
// or more means it was cut.
int __kav_vsprintf(char* buf, int bufSize, const char* fmt, va_list args);
int __kav_sprintf(char* buf, int bufSize, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
} // namespace std
