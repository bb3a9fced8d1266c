// The engine's strings. A string is one pointer to NUL-terminated characters that live either
// in the 64 KB fast string heap (reference counted, shared on copy; for short-lived text) or
// on the engine heap, owned by one string (for names kept long). The mode is decided by the
// address alone. `String` keeps the mode it has; `FastString` is always fast, `DynamicString`
// always dynamic; `FastStringf` is a `FastString` built from a format.
#pragma once

#include <cstdarg>

class CInStream;
class FastString;

class String {
  public:
    String(); // the fast empty string
    String(const String& other);
    ~String();

    void empty(); // back to the empty string of the string's own mode
    bool isEmpty() const { return *mString == 0; }
    operator const char*() const { return mString; }

    // Assignments keep the string's current mode.
    String& operator=(const char* s);
    String& operator=(const String& other);
    String& operator+=(const char* s);
    // At most `max` bytes of `data`, up to its first NUL.
    void setWithMaxLength(const void* data, int max);
    // Formatted assignment; the formatted length is returned. Text of 4,096 characters or more
    // is a fatal stop.
    int vprintf(const char* fmt, va_list args);
    int printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    // New fast strings.
    FastString operator+(const char* s) const;
    FastString operator+(const FastString& s) const;
    FastString operator+(const String& s) const; // any mode on the right, without ambiguity
    // At most `len` characters from `start` (a negative start counts as 0).
    FastString substring(int start, int len) const;

    // Equality ignoring case; false against null.
    bool operator==(const char* s) const;

    // ---- The fast string heap (string_heap.cpp) ----
    static constexpr int kFastMemoryPoolSize = 65536;
    static char fastMemoryPool[kFastMemoryPoolSize];
    static char* const fastEmptyString; // the pool's first byte, 0 for the whole run
    static char dynamicEmptyString[1];  // outside the pool; never freed

    static void initFastHeap();
    // A new block for `len` characters with count 1; the caller writes the characters and NUL.
    static char* allocFast(int len);
    static void addFastRef(char* p);
    static void decFastRef(char* p);
    // Releases any string pointer: fast, dynamic or one of the two empty strings.
    static void decRef(char* p);
    static bool isFastPointer(const char* p) { return p >= fastMemoryPool && p < fastMemoryPool + kFastMemoryPoolSize; }

  protected:
    bool isFast() const { return isFastPointer(mString); }
    void fastCopy(const char* s);      // s not null
    void dynamicAssign(const char* s); // the DynamicString assignment
    void dynamicSetWithKnownLength(const void* data, int len);
    void assignFastFrom(const String& other); // the fast column of operator=(const String&)
    void appendFast(const char* s);           // the fast column of operator+=
    void replace(char* p);                    // releases the old pointer, stores p
    static char* allocDynamic(int bytes);
    static FastString concatenate(const char* a, const String* aString, const char* b, const String* bString);
    friend FastString operator+(const char* a, const String& b);

    char* mString;
};

class FastString : public String {
  public:
    FastString() {}
    FastString(const String& other);
    FastString(const FastString& other);
    ~FastString() {}

    FastString& operator=(const String& other);
    FastString& operator=(const FastString& other);
    FastString& operator=(const char* s);
    FastString& operator+=(const char* s);

    // Reads a NUL-terminated string field: `size` > 0 a field of exactly that many bytes (a
    // longer string is the fatal stop "FastString - Alignment error"); `size` < 0 padded to a
    // multiple of -size bytes; 0 no padding. False when the data ended or failed before the
    // string did (the string keeps what was read).
    bool readBinary(CInStream& stream, int size);
};

class FastStringf : public FastString {
  public:
    FastStringf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
};

class DynamicString : public String {
  public:
    DynamicString();
    DynamicString(const DynamicString& other);
    ~DynamicString() {}

    using String::operator=;
    DynamicString& operator=(const char* s);
    DynamicString& operator=(const DynamicString& other);
    void setWithKnownLength(const void* data, int len);
    bool readBinary(CInStream& stream, int size); // as FastString::readBinary
};

FastString operator+(const char* a, const String& b);
