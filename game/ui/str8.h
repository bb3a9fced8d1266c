// The UI library's byte string: a heap buffer with an explicit length and capacity, for file
// names, messages, laid-out lines and sprite texture names. No encoding is assumed.
//
// Storage rules the callers rely on: growth allocates exactly what is needed (no growth factor),
// `set` reuses a buffer that is large enough and never shrinks it, and a buffer is never shared:
// copies are made through `set` only (a string can be moved, which hands its buffer over).
#pragma once

#include <cstdint>

class Str8 {
  public:
    Str8() = default;
    ~Str8() { flush(); }
    Str8(const Str8&) = delete;
    Str8& operator=(const Str8&) = delete;
    Str8(Str8&& other) noexcept;
    Str8& operator=(Str8&& other) noexcept;

    // A copy of a zero-terminated text; null counts as "".
    void set(const char* text);
    // The first n bytes of text.
    void set(const char* text, uint32_t n);
    // Adds a zero-terminated text at the end; null adds nothing.
    void append(const char* text);
    // Inserts n bytes of text before position (0 <= position <= length).
    void insert(uint32_t position, const char* text, uint32_t n);
    // Removes n bytes from position (position + n <= length).
    void remove(uint32_t position, uint32_t n);
    // Removes leading and trailing tabs, line feeds, carriage returns and spaces (not 11, 12).
    void trim();
    // Empty, keeping the buffer.
    void clear();
    // Frees the buffer.
    void flush();

    // The left text followed by the right one.
    Str8 operator+(const Str8& right) const;

    // The text; "" while there is no buffer.
    const char* c_str() const { return mText ? mText : ""; }
    uint32_t length() const { return mLength; }
    uint32_t capacity() const { return mCapacity; }
    const char* buffer() const { return mText; } // null while there is none

    static bool isWhiteSpace(char c) { return c == 9 || c == 10 || c == 13 || c == 32; }

  private:
    char* mText = nullptr;  // owned, array new; null in a string never set
    uint32_t mLength = 0;   // bytes before the terminator
    uint32_t mCapacity = 0; // bytes allocated, terminator included
};
