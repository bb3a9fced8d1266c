// The UI library's byte string (see str8.h).
#include "game/ui/str8.h"

#include <cstring>

// Manages one owned, zero-terminated buffer through allocation, in-place edits and moves. Edits go
// through set, append and insert, which allocate when the text does not fit, while remove, trim
// and clear work in the existing buffer. The capacity counts the terminator, so a text fits when
// its length is below it.
Str8::Str8(Str8&& other) noexcept : mText(other.mText), mLength(other.mLength), mCapacity(other.mCapacity) {
    other.mText = nullptr;
    other.mLength = other.mCapacity = 0;
}

Str8& Str8::operator=(Str8&& other) noexcept {
    // Without this test, flush would free the very text being moved.
    if (this != &other) {
        flush();
        mText = other.mText;
        mLength = other.mLength;
        mCapacity = other.mCapacity;
        other.mText = nullptr;
        other.mLength = other.mCapacity = 0;
    }
    return *this;
}

void Str8::set(const char* text) {
    if (!text) {
        text = "";
    }
    set(text, uint32_t(std::strlen(text)));
}

void Str8::set(const char* text, uint32_t n) {
    // A capacity of 6 holds 5 bytes and the terminator, so n = 6 needs a new buffer.
    if (mText && n >= mCapacity) {
        flush();
    }
    if (!mText) {
        mText = new char[size_t(n) + 1];
        mCapacity = n + 1;
    }
    // The text may lie inside this string's own buffer.
    std::memmove(mText, text, n);
    mLength = n;
    mText[n] = 0;
}

void Str8::append(const char* text) {
    if (!text) {
        return;
    }
    uint32_t n = uint32_t(std::strlen(text));
    if (!mText) {
        set(text, n);
    } else if (n < mCapacity - mLength) {
        std::memmove(mText + mLength, text, n);
        mLength += n;
        mText[mLength] = 0;
    } else {
        // No room is left, so insert at the end builds a larger buffer.
        insert(mLength, text, n);
    }
}

void Str8::insert(uint32_t position, const char* text, uint32_t n) {
    if (!mText) {
        set(text, n);
        return;
    }
    uint32_t capacity = mLength + n + 1;
    char* grown = new char[capacity];
    std::memcpy(grown, mText, position);
    std::memcpy(grown + position, text, n);
    std::memcpy(grown + position + n, mText + position, mLength - position);
    grown[mLength + n] = 0;
    // Freed after the copying, since text may point into the old buffer.
    delete[] mText;
    mText = grown;
    mLength += n;
    mCapacity = capacity;
}

void Str8::remove(uint32_t position, uint32_t n) {
    if (!mText) {
        return;
    }
    // The subtraction is unsigned: position + n beyond the length would wrap to a huge size.
    std::memmove(mText + position, mText + position + n, mLength - position - n);
    mLength -= n;
    mText[mLength] = 0;
}

void Str8::trim() {
    if (!mText) {
        return;
    }
    uint32_t lead = 0;
    while (lead < mLength && isWhiteSpace(mText[lead])) {
        ++lead;
    }
    if (lead > 0) {
        remove(0, lead);
    }
    // A string of nothing but white space is already empty here.
    while (mLength > 0 && isWhiteSpace(mText[mLength - 1])) {
        --mLength;
    }
    mText[mLength] = 0;
}

void Str8::clear() {
    if (mText) {
        mText[0] = 0;
    }
    mLength = 0;
}

void Str8::flush() {
    delete[] mText;
    mText = nullptr;
    mLength = mCapacity = 0;
}

Str8 Str8::operator+(const Str8& right) const {
    Str8 sum;
    sum.set(c_str(), mLength);
    sum.append(right.mText);
    return sum;
}
