// Script String values (see kelvo_string.h). The characters are the engine's strings: blocks
// of the fast string heap, shared by reference count, whose pool lies in the program image.
#include "engine/script/kelvo_string.h"

#include "engine/ground/memory/address_word.h"
#include "engine/ground/memory/remote_heap.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_heap.h"

#include <cstring>

namespace {

char* emptyChars() {
    return String::fastEmptyString;
}

// A new fast block for `length` characters, count 1, terminated; the caller writes exactly
// `length` characters, none of them NUL, so the block carries its length.
char* allocChars(int length) {
    char* chars = String::allocFast(length);
    chars[length] = 0;
    setFastStringLength(chars, length);
    return chars;
}

// The length of a slot word's characters: carried by the blocks this file writes, measured
// for any other.
int lengthOf(const char* chars) {
    if (!chars) {
        return 0;
    }
    const int carried = fastStringLength(chars);
    return carried >= 0 ? carried : int(std::strlen(chars));
}

void releaseChars(char* chars) {
    if (chars) {
        String::decRef(chars);
    }
}

char* charsOf(uint32_t word) {
    return wordToPointer<char>(word);
}

void store(void* slot, char* chars) {
    uint32_t word = addressToWord(chars);
    std::memcpy(slot, &word, 4);
}

} // namespace

uint32_t kelvoEmptyStringWord() {
    return addressToWord(emptyChars());
}

const char* kelvoStringChars(uint32_t word) {
    const char* chars = charsOf(word);
    return chars ? chars : "";
}

int kelvoStringLength(uint32_t word) {
    return lengthOf(charsOf(word));
}

void kelvoStringConstruct(void* slot) {
    store(slot, emptyChars());
}

void kelvoStringRelease(void* slot) {
    releaseChars(charsOf(kelvoStringWord(slot)));
    store(slot, emptyChars());
}

void kelvoStringAssign(void* dstSlot, const void* srcSlot) {
    uint32_t src = kelvoStringWord(srcSlot);
    uint32_t dst = kelvoStringWord(dstSlot);
    if (src == dst) {
        return;
    }
    char* chars = charsOf(src);
    if (!chars || !*chars) {
        chars = emptyChars();
    } else if (String::isFastPointer(chars)) {
        String::addFastRef(chars);
    } else {
        // Characters owned by one engine string are copied, as a fast string assignment does.
        int length = lengthOf(chars);
        char* copy = allocChars(length);
        std::memcpy(copy, chars, size_t(length));
        chars = copy;
    }
    releaseChars(charsOf(dst));
    store(dstSlot, chars);
}

void kelvoStringSetTextLength(void* slot, const char* text, int count) {
    int length = 0;
    if (text) {
        while (length < count && text[length]) {
            ++length;
        }
    }
    char* chars = emptyChars();
    if (length > 0) {
        chars = allocChars(length);
        std::memcpy(chars, text, size_t(length));
    }
    releaseChars(charsOf(kelvoStringWord(slot)));
    store(slot, chars);
}

void kelvoStringSetText(void* slot, const char* text) {
    kelvoStringSetTextLength(slot, text, text ? int(std::strlen(text)) : 0);
}

void kelvoStringConcat(void* slot, uint32_t aWord, uint32_t bWord) {
    const char* a = charsOf(aWord);
    const char* b = charsOf(bWord);
    const int la = lengthOf(a);
    const int lb = lengthOf(b);
    char* chars = emptyChars();
    if (la + lb > 0) {
        chars = allocChars(la + lb);
        if (la) {
            std::memcpy(chars, a, size_t(la));
        }
        if (lb) {
            std::memcpy(chars + la, b, size_t(lb));
        }
    }
    releaseChars(charsOf(kelvoStringWord(slot)));
    store(slot, chars);
}

int kelvoStringBlockCount() {
    return getFastStringHeap().mUsedBlocks;
}
