// Reading and writing a native's argument block. Offsets are in bytes from the block start:
// the result first (absent for void), then the object for members, then the parameters;
// vectors take 12 bytes, everything else 4.
#pragma once

#include "engine/entity/script/kelvo_string.h"
#include "engine/runtime/memory/address_word.h"

#include <cstdint>
#include <cstring>

inline uint8_t* kelvoSlot(void* block, int offset) {
    return static_cast<uint8_t*>(block) + offset;
}

inline int32_t kelvoArgInt(void* block, int offset) {
    int32_t v;
    std::memcpy(&v, kelvoSlot(block, offset), 4);
    return v;
}
inline float kelvoArgFloat(void* block, int offset) {
    float v;
    std::memcpy(&v, kelvoSlot(block, offset), 4);
    return v;
}
// Natives take a bool as true when its word is not zero.
inline bool kelvoArgBool(void* block, int offset) {
    return kelvoArgInt(block, offset) != 0;
}
template <class T> inline T* kelvoArgPointer(void* block, int offset) {
    return wordToPointer<T>(uint32_t(kelvoArgInt(block, offset)));
}
inline void kelvoArgVector(void* block, int offset, float v[3]) {
    std::memcpy(v, kelvoSlot(block, offset), 12);
}
inline const char* kelvoArgString(void* block, int offset) {
    return kelvoStringChars(kelvoStringWord(kelvoSlot(block, offset)));
}

inline void kelvoSetInt(void* block, int offset, int32_t v) {
    std::memcpy(kelvoSlot(block, offset), &v, 4);
}
inline void kelvoSetFloat(void* block, int offset, float v) {
    std::memcpy(kelvoSlot(block, offset), &v, 4);
}
inline void kelvoSetBool(void* block, int offset, bool v) {
    kelvoSetInt(block, offset, v ? 1 : 0);
}
inline void kelvoSetPointer(void* block, int offset, const void* p) {
    kelvoSetInt(block, offset, int32_t(addressToWord(p)));
}
inline void kelvoSetVector(void* block, int offset, const float v[3]) {
    std::memcpy(kelvoSlot(block, offset), v, 12);
}
// A String result is assigned onto the slot's existing string, releasing what it held.
inline void kelvoSetString(void* block, int offset, const char* text) {
    kelvoStringSetText(kelvoSlot(block, offset), text);
}
