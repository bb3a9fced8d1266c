// Script String values. A script String is one 4-byte slot holding an engine string's
// character pointer (String keeps exactly that pointer); 0 is the null string. Copies share
// fast-heap characters by reference count; every operation here keeps the counts right.
#pragma once

#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_heap.h"

#include <cstdint>
#include <cstring>

// The characters a slot word holds; "" for the null string.
const char* kelvoStringChars(uint32_t word);
// Length of the characters (0 for null).
int kelvoStringLength(uint32_t word);

// Reads the word of a slot anywhere in script memory.
inline uint32_t kelvoStringWord(const void* slot) {
    uint32_t word;
    std::memcpy(&word, slot, 4);
    return word;
}

// A script can put any word in a String slot, so the functions below take slots whose words
// passed this check: null, an empty string or a live block of the string heap. The machine
// reads and frees no other memory as a String.
inline bool kelvoIsStringWord(uint32_t word);

// slot = the empty string (the constructor of a String variable).
void kelvoStringConstruct(void* slot);
// Releases the slot's characters and leaves it holding the empty string.
void kelvoStringRelease(void* slot);
// dst = src with reference counting; nothing when both hold the same characters.
void kelvoStringAssign(void* dstSlot, const void* srcSlot);
// slot = a copy of `text` (null or "" gives the empty string).
void kelvoStringSetText(void* slot, const char* text);
// slot = at most `count` characters of `text`.
void kelvoStringSetTextLength(void* slot, const char* text, int count);
// slot = the characters of slot word a, then those of b (words that passed the check above).
void kelvoStringConcat(void* slot, uint32_t a, uint32_t b);

// Characters of the shared empty string (never released).
uint32_t kelvoEmptyStringWord();
// Blocks in use in the fast string heap (for tests of reference counting).
int kelvoStringBlockCount();

inline bool kelvoIsStringWord(uint32_t word) {
    const char* chars = reinterpret_cast<const char*>(uintptr_t(word));
    return !chars || chars == String::dynamicEmptyString || isLiveFastString(chars);
}
