// Script String values (see kelvo_string.h). Characters live in a fixed pool inside the
// program image, so their addresses fit a script word; blocks are recycled by size class.
#include "engine/entity/script/kelvo_string.h"

#include "engine/runtime/address_word.h"
#include "engine/runtime/fatal.h"

#include <cstring>

namespace {

// Stores reference-counted strings, each reached from a four-byte slot that holds the address of
// its characters. Assigning shares a block and raises its count, while setting or joining text
// builds a new block and then releases the old one. A released block goes to the free list of its
// size class, and allocation looks there before it takes fresh pool space. The empty string is one
// shared constant outside the counting. A slot must be constructed before the other calls write to
// it, since they release what it held.
constexpr int kGranule = 16;
constexpr int kMaxBlock = 65536; // the largest script string block, count and NUL included
constexpr int kClassCount = kMaxBlock / kGranule + 1;
constexpr int kPoolSize = 1 << 20;

// Block sizes are multiples of 16, so with this alignment each block starts on a 16-byte boundary.
alignas(16) uint8_t ourPool[kPoolSize];
int ourPoolUsed = 0;
uint8_t* ourFreeList[kClassCount];
int ourBlockCount = 0;

// The permanent empty string: a count that is never changed and a NUL.
alignas(8) char ourEmpty[8];

int32_t* countOf(char* chars) { return reinterpret_cast<int32_t*>(chars - 4); }
bool isEmptyChars(const char* chars) { return chars == ourEmpty + 4; }

// A block for `length` characters, count 1; returns the characters. The block starts with
// its size class, then the count, then the characters.
char* allocChars(int length) {
    // The 9 extra bytes are the size class (4), the count (4) and the NUL. A length of 7 gives 16
    // bytes and class 1; a length of 8 gives 17 bytes and class 2, a 32-byte block.
    int bytes = length + 9;
    if (bytes > kMaxBlock) {
        GTFO("Unable to allocate %d bytes.  String heap full", bytes);
    }
    int32_t sizeClass = (bytes + kGranule - 1) / kGranule;
    uint8_t* block = ourFreeList[sizeClass];
    if (block) {
        // A free block keeps the link to the next one where its characters were, so popping it
        // reads the link from offset 8.
        std::memcpy(&ourFreeList[sizeClass], block + 8, sizeof(uint8_t*));
    } else {
        int size = sizeClass * kGranule;
        if (ourPoolUsed + size > kPoolSize) {
            GTFO("Unable to allocate %d bytes.  String heap full", bytes);
        }
        block = ourPool + ourPoolUsed;
        ourPoolUsed += size;
    }
    int32_t one = 1;
    std::memcpy(block, &sizeClass, 4);
    std::memcpy(block + 4, &one, 4);
    ++ourBlockCount;
    char* chars = reinterpret_cast<char*>(block + 8);
    chars[length] = 0;
    return chars;
}

void releaseChars(char* chars) {
    if (!chars || isEmptyChars(chars)) {
        return;
    }
    int32_t* count = countOf(chars);
    // Other slots still hold the block, so only the count drops. At a count of 1 the block itself
    // is recycled.
    if (*count >= 2) {
        --*count;
        return;
    }
    uint8_t* block = reinterpret_cast<uint8_t*>(chars - 8);
    int32_t sizeClass;
    std::memcpy(&sizeClass, block, 4);
    if (sizeClass <= 0 || sizeClass >= kClassCount) {
        GTFO("Corrupt script string block");
    }
    // The link overwrites the first characters, so text from a released block must not be read
    // afterwards.
    std::memcpy(block + 8, &ourFreeList[sizeClass], sizeof(uint8_t*));
    ourFreeList[sizeClass] = block;
    --ourBlockCount;
}

void addRef(char* chars) {
    if (chars && !isEmptyChars(chars)) {
        ++*countOf(chars);
    }
}

char* charsOf(uint32_t word) { return wordToPointer<char>(word); }

void store(void* slot, char* chars) {
    uint32_t word = addressToWord(chars);
    std::memcpy(slot, &word, 4);
}

} // namespace

uint32_t kelvoEmptyStringWord() { return addressToWord(ourEmpty + 4); }

// A zero word reads as empty text, so callers never get null.
const char* kelvoStringChars(uint32_t word) {
    const char* chars = charsOf(word);
    return chars ? chars : "";
}

int kelvoStringLength(uint32_t word) { return int(std::strlen(kelvoStringChars(word))); }

uint32_t kelvoStringWord(const void* slot) {
    uint32_t word;
    std::memcpy(&word, slot, 4);
    return word;
}

// Doesn't release what the slot held: it is for raw memory, and on a slot with a counted string
// that reference would stay behind.
void kelvoStringConstruct(void* slot) { store(slot, ourEmpty + 4); }

void kelvoStringRelease(void* slot) {
    releaseChars(charsOf(kelvoStringWord(slot)));
    store(slot, ourEmpty + 4);
}

void kelvoStringAssign(void* dstSlot, const void* srcSlot) {
    uint32_t src = kelvoStringWord(srcSlot);
    uint32_t dst = kelvoStringWord(dstSlot);
    if (src == dst) {
        return;
    }
    char* chars = charsOf(src);
    // A null source is stored as the permanent empty string, so the target never ends up with a
    // zero word from here.
    if (!chars) {
        chars = ourEmpty + 4;
    }
    addRef(chars);
    releaseChars(charsOf(dst));
    store(dstSlot, chars);
}

// Copies up to `count` characters but stops at an earlier NUL: "abc" with a count of 10 stores 3.
// Null text or a count of zero or less stores the empty string.
void kelvoStringSetTextLength(void* slot, const char* text, int count) {
    int length = 0;
    if (text) {
        while (length < count && text[length]) {
            ++length;
        }
    }
    char* chars = ourEmpty + 4;
    if (length > 0) {
        chars = allocChars(length);
        std::memcpy(chars, text, size_t(length));
    }
    // Released only after the copy, because `text` may point into the string this slot holds.
    releaseChars(charsOf(kelvoStringWord(slot)));
    store(slot, chars);
}

void kelvoStringSetText(void* slot, const char* text) {
    kelvoStringSetTextLength(slot, text, text ? int(std::strlen(text)) : 0);
}

void kelvoStringConcat(void* slot, const char* a, const char* b) {
    int la = a ? int(std::strlen(a)) : 0;
    int lb = b ? int(std::strlen(b)) : 0;
    char* chars = ourEmpty + 4;
    if (la + lb > 0) {
        chars = allocChars(la + lb);
        if (la) {
            std::memcpy(chars, a, size_t(la));
        }
        if (lb) {
            std::memcpy(chars + la, b, size_t(lb));
        }
    }
    // Comes last for the same reason: `a` or `b` may be the slot's own text, as when appending to
    // it.
    releaseChars(charsOf(kelvoStringWord(slot)));
    store(slot, chars);
}

int kelvoStringBlockCount() { return ourBlockCount; }
