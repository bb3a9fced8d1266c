// The engine's strings (see kstring.h); the fast string heap underneath is string_heap.cpp.
#include "engine/ground/strings/kstring.h"

#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/strings/string_utils.h"

#include <climits>
#include <cstdint>
#include <cstring>

// Stops of the strings report the source name "kvstring".
#define KVSTRING_GTFO(...) (gtfoSourceFile = "kvstring", gtfoSourceLine = __LINE__, reallyGTFO(__VA_ARGS__))

namespace {

// Implements the string operations on top of the two allocators, with the mode read from the
// address in mString. String's operators test that mode and pass the work to a fast or a dynamic
// helper, while FastString and DynamicString call their helper directly. Apart from the
// equal-length dynamic case, new text is built in a fresh block and handed to replace, which
// releases the old one last, so a source may point into the string being changed. mString is never
// null: an empty string points at one of the two shared empty strings.
constexpr int kFormatBufferSize = 4100;
constexpr int kFormatLimit = 4096; // formatted text of this many characters or more is fatal

int textLength(const char* s) {
    size_t n = std::strlen(s);
    // The margin of 8 lets callers add 1 for the NUL to the returned length without overflowing an
    // int.
    if (n > size_t(INT_MAX - 8)) {
        KVSTRING_GTFO("String - text of %zu characters is too long", n);
    }
    return int(n);
}

} // namespace

// ---- String -------------------------------------------------------------------------------
String::String() : mString(fastEmptyString) {}

// A new String is fast: it shares a fast block or takes a fast copy of dynamic text.
String::String(const String& other) : mString(fastEmptyString) {
    assignFastFrom(other);
}

// The derived destructors are empty, so this one gives up the block for all string types.
String::~String() {
    empty();
}

// Takes over the one reference or block the caller holds on p and adds no count itself. Text in
// the old block must not be read after this call, since decRef may free it.
void String::replace(char* p) {
    char* old = mString;
    mString = p;
    decRef(old);
}

void String::fastCopy(const char* s) {
    int n = textLength(s);
    // allocFast is given characters without the NUL, whereas allocDynamic is given bytes and needs
    // the NUL counted.
    char* p = allocFast(n);
    std::memcpy(p, s, size_t(n) + 1);
    replace(p);
}

void String::dynamicAssign(const char* s) {
    if (!s || !*s) {
        empty();
        return;
    }
    if (s == mString) {
        return;
    }
    int n = textLength(s);
    if (n == textLength(mString)) {
        // Equal length: reuse the block (never the shared dynamic empty string, which has length 0).
        std::memmove(mString, s, size_t(n) + 1);
        return;
    }
    char* p = allocDynamic(n + 1);
    std::memcpy(p, s, size_t(n) + 1);
    replace(p);
}

// Expects a string already in dynamic mode. The data need not be NUL-terminated and may contain
// NULs.
void String::dynamicSetWithKnownLength(const void* data, int len) {
    if (!data || len < 1) {
        empty();
        return;
    }
    // The current length is measured to the first NUL, so it can be less than the block holds but
    // never more. An equal length therefore fits in place.
    if (len == textLength(mString)) {
        std::memmove(mString, data, size_t(len));
    } else {
        char* p = allocDynamic(len + 1);
        std::memcpy(p, data, size_t(len));
        replace(p);
    }
    // Here len is at least 1, so mString is an owned block and the shared empty string is not
    // written to.
    mString[len] = 0;
}

// A fast source is shared by counting, and non-empty dynamic text is copied because its block has
// a single owner. The constructors call this only after mString holds a valid pointer, since
// replace releases whatever is there.
void String::assignFastFrom(const String& other) {
    if (other.isFast()) {
        if (other.mString == mString) {
            return;
        }
        char* shared = other.mString;
        // replace does not count the new pointer, so the reference for this string is taken here.
        addFastRef(shared);
        replace(shared);
        return;
    }
    if (!*other.mString) {
        empty();
        return;
    }
    if (other.mString == mString) {
        return;
    }
    fastCopy(other.mString);
}

void String::appendFast(const char* s) {
    if (!s || !*s) {
        return;
    }
    if (!*mString) {
        if (s != mString) {
            fastCopy(s);
        }
        return;
    }
    int ownLength = textLength(mString);
    int addLength = textLength(s);
    // Written as a subtraction because the sum itself could overflow. ownLength is at most INT_MAX
    // - 8, so the right side is never negative.
    if (addLength > INT_MAX - 8 - ownLength) {
        KVSTRING_GTFO("String - text of %d characters is too long", ownLength);
    }
    char* p = allocFast(ownLength + addLength);
    std::memcpy(p, mString, size_t(ownLength));
    // Appending a string to itself works because the old block lives until replace: "ab" copies 2
    // bytes, then 3 with the NUL, giving "abab".
    std::memcpy(p + ownLength, s, size_t(addLength) + 1);
    replace(p);
}

String& String::operator=(const char* s) {
    if (!isFast()) {
        dynamicAssign(s);
    } else if (!s || !*s) {
        empty();
    } else if (s != mString) {
        fastCopy(s);
    }
    return *this;
}

String& String::operator=(const String& other) {
    if (&other == this) {
        return *this;
    }
    if (isFast()) {
        assignFastFrom(other);
    } else {
        // A dynamic target copies the text even from a fast source, which keeps its mode and
        // leaves the source's count alone.
        dynamicAssign(other.mString);
    }
    return *this;
}

String& String::operator+=(const char* s) {
    if (isFast()) {
        appendFast(s);
        return *this;
    }
    if (!s || !*s) {
        return *this;
    }
    if (!*mString) {
        dynamicAssign(s);
        return *this;
    }
    int ownLength = textLength(mString);
    int addLength = textLength(s);
    if (addLength > INT_MAX - 8 - ownLength) {
        KVSTRING_GTFO("String - text of %d characters is too long", ownLength);
    }
    // One byte is added for the NUL: "ab" += "cde" asks for 2 + 3 + 1 = 6 bytes.
    char* p = allocDynamic(ownLength + addLength + 1);
    std::memcpy(p, mString, size_t(ownLength));
    std::memcpy(p + ownLength, s, size_t(addLength) + 1);
    replace(p);
    return *this;
}

void String::setWithMaxLength(const void* data, int max) {
    int n = 0;
    if (data && max > 0) {
        // The search stops after max bytes, so data without a NUL is not read beyond them. "abc"
        // gives 3 with max 10 and 2 with max 2.
        const void* nul = std::memchr(data, 0, size_t(max));
        n = nul ? int(static_cast<const char*>(nul) - static_cast<const char*>(data)) : max;
    }
    if (!isFast()) {
        dynamicSetWithKnownLength(data, n);
        return;
    }
    if (n < 1) {
        empty();
        return;
    }
    char* p = allocFast(n);
    std::memcpy(p, data, size_t(n));
    p[n] = 0;
    replace(p);
}

int String::vprintf(const char* fmt, va_list args) {
    // Formatting into a local buffer lets the arguments include this string's own text, which is
    // replaced only after formatting is done.
    char buffer[kFormatBufferSize];
    // Bounded: an overlong result is cut inside the buffer and then stops the program, so
    // nothing is ever written past it.
    int n = std::__kav_vsprintf(buffer, kFormatBufferSize, fmt, args);
    if (n >= kFormatLimit) {
        KVSTRING_GTFO("FastString::vsprintf - string buffer overrun");
    }
    *this = buffer;
    return n;
}

int String::printf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int n = vprintf(fmt, args);
    va_end(args);
    return n;
}

// Concatenation: a fast result. A fast String side that stands alone is shared; C text and
// dynamic text are copied.
FastString String::concatenate(const char* a, const String* aString, const char* b, const String* bString) {
    FastString result;
    bool aEmpty = !a || !*a;
    bool bEmpty = !b || !*b;
    if (aEmpty || bEmpty) {
        // With both sides empty this picks the right side, and the result is empty whether that is
        // a String, empty C text or null.
        const String* alone = aEmpty ? bString : aString;
        if (alone) {
            result = *alone; // shares a fast block, copies dynamic text
        } else {
            result = aEmpty ? b : a;
        }
        return result;
    }
    int aLength = textLength(a);
    int bLength = textLength(b);
    if (bLength > INT_MAX - 8 - aLength) {
        KVSTRING_GTFO("String - text of %d characters is too long", aLength);
    }
    char* p = allocFast(aLength + bLength);
    std::memcpy(p, a, size_t(aLength));
    std::memcpy(p + aLength, b, size_t(bLength) + 1);
    // result still holds the shared fast empty string, for which no reference was counted, so the
    // pointer is overwritten without a release.
    static_cast<String&>(result).mString = p;
    return result;
}

// The null last argument marks the right side as plain C text, which has no block to share. The
// overloads taking a string pass its address so that it can be shared when the left side is empty.
FastString String::operator+(const char* s) const {
    return concatenate(mString, this, s, nullptr);
}

FastString String::operator+(const FastString& s) const {
    return concatenate(mString, this, s, &s);
}

FastString String::operator+(const String& s) const {
    return concatenate(mString, this, s, &s);
}

FastString operator+(const char* a, const String& b) {
    return String::concatenate(a, nullptr, b, &b);
}

FastString String::substring(int start, int len) const {
    FastString result;
    // 64-bit arithmetic keeps from + count from overflowing when len is near INT_MAX.
    int64_t length = int64_t(std::strlen(mString));
    int64_t from = start < 0 ? 0 : start;
    int64_t count = len;
    if (from + count > length) {
        // For "abcdef" with start 4 and len 10, 14 exceeds 6, so count becomes 2 and the result is
        // "ef". A start at or past the end gives 0 or less and so an empty result.
        count = length - from;
    }
    if (count <= 0) {
        return result;
    }
    char* p = allocFast(int(count) + 1);
    // The zero fill supplies the NUL at p[count], as the copy below brings none.
    std::memset(p, 0, size_t(count) + 1);
    std::memcpy(p, mString + from, size_t(count));
    static_cast<String&>(result).mString = p;
    return result;
}

bool String::operator==(const char* s) const {
    // Strings sharing one fast block compare equal here without scanning the text.
    if (s == mString) {
        return true;
    }
    if (!s) {
        return false;
    }
    return __kav_stricmp(mString, s) == 0;
}

// ---- FastString ---------------------------------------------------------------------------
FastString::FastString(const String& other) {
    // The base constructor has already stored the fast empty string, which replace can release.
    assignFastFrom(other);
}

FastString::FastString(const FastString& other) : String() {
    assignFastFrom(other);
}

FastString& FastString::operator=(const String& other) {
    if (&other != this) {
        assignFastFrom(other);
    }
    return *this;
}

FastString& FastString::operator=(const FastString& other) {
    if (&other != this) {
        assignFastFrom(other);
    }
    return *this;
}

FastString& FastString::operator=(const char* s) {
    if (!s || !*s) {
        empty();
    } else if (s != mString) {
        fastCopy(s);
    }
    return *this;
}

FastString& FastString::operator+=(const char* s) {
    appendFast(s);
    return *this;
}

FastStringf::FastStringf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // vprintf assigns through String's operator, which finds the fast empty string from the base
    // constructor and so stays fast.
    vprintf(fmt, args);
    va_end(args);
}

// ---- DynamicString ------------------------------------------------------------------------
DynamicString::DynamicString() {
    // The base constructor left a fast address. It must be changed here, because later operations
    // read the mode from it.
    mString = dynamicEmptyString;
}

DynamicString::DynamicString(const DynamicString& other) : String() {
    // This must come before dynamicAssign: for an empty source that only calls empty(), which
    // would keep the fast mode.
    mString = dynamicEmptyString;
    dynamicAssign(other.mString);
}

DynamicString& DynamicString::operator=(const char* s) {
    dynamicAssign(s);
    return *this;
}

DynamicString& DynamicString::operator=(const DynamicString& other) {
    if (&other != this) {
        dynamicAssign(other.mString);
    }
    return *this;
}

void DynamicString::setWithKnownLength(const void* data, int len) {
    dynamicSetWithKnownLength(data, len);
}
