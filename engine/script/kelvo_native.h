// Reading and writing a native's argument block. Offsets are in bytes from the block start:
// the result first (absent for void), then the object for members, then the parameters;
// vectors take 12 bytes, everything else 4. Words that hold addresses are checked (see
// kelvo_access.h): a word that names nothing a script may reach raises a script exception, and
// the native sees null or "" and goes on harmlessly; the interpreter ends the thread after it.
#pragma once

#include "engine/ground/memory/address_word.h"
#include "engine/script/kelvo_string.h"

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
// An engine object (the object of a member native, a handle parameter) of `size` bytes: only
// what was handed to scripts. Null for the word 0.
void* kelvoArgObject(void* block, int offset, int size);
template <class T> inline T* kelvoArgPointer(void* block, int offset) {
    return static_cast<T*>(kelvoArgObject(block, offset, int(sizeof(T))));
}
// A script variable of `size` bytes (a String or Vector object, a reference parameter): memory
// the machine owns or was handed. Null for the word 0.
void* kelvoArgVariable(void* block, int offset, int size);
inline void kelvoArgVector(void* block, int offset, float v[3]) {
    std::memcpy(v, kelvoSlot(block, offset), 12);
}
// The characters of a String parameter; "" for the null string.
const char* kelvoArgString(void* block, int offset);

inline void kelvoSetInt(void* block, int offset, int32_t v) {
    std::memcpy(kelvoSlot(block, offset), &v, 4);
}
inline void kelvoSetFloat(void* block, int offset, float v) {
    std::memcpy(kelvoSlot(block, offset), &v, 4);
}
inline void kelvoSetBool(void* block, int offset, bool v) {
    kelvoSetInt(block, offset, v ? 1 : 0);
}
// A pointer result hands its object to scripts (`size` bytes, or its whole engine block).
void kelvoSetPointerSized(void* block, int offset, const void* p, int size);
template <class T> inline void kelvoSetPointer(void* block, int offset, const T* p) {
    kelvoSetPointerSized(block, offset, p, int(sizeof(T)));
}
inline void kelvoSetPointer(void* block, int offset, const void* p) {
    kelvoSetPointerSized(block, offset, p, 0);
}
inline void kelvoSetVector(void* block, int offset, const float v[3]) {
    std::memcpy(kelvoSlot(block, offset), v, 12);
}
// A String result is assigned onto the slot's existing string, releasing what it held.
void kelvoSetString(void* block, int offset, const char* text);

// ---- Member natives -----------------------------------------------------------------------

// Raises the script exception of a member native called on no object: "<className>::<method>
// - called on NULL object", code -10.
void kelvoRaiseNullReceiver(const char* className, const char* method);
// The object of a member native (as kelvoArgObject); null after raising the exception above.
void* kelvoArgReceiver(void* block, int offset, int size, const char* className, const char* method);

typedef void (*KelvoNativeFunction)(void* block); // as kelvo.h declares it
struct SKelvoNativeEntry {
    const char* declaration;
    KelvoNativeFunction proxy;
};
// Exports a class's natives (className null: global natives) in table order.
void kelvoExportNatives(const char* className, const SKelvoNativeEntry* entries, int count);
template <int N> inline void kelvoExportNatives(const char* className, const SKelvoNativeEntry (&entries)[N]) {
    kelvoExportNatives(className, entries, N);
}
