// A texture handle: the texture's name and the texture-cache slot it was last bound to. Plain
// data, copied freely; the slot is only a hint that every cache operation checks against the
// name.
#pragma once

#include <cstdint>

constexpr int kTextureNameSize = 64; // 63 characters and the terminator

struct textureStruct {
    int32_t slot = 0; // 0 unbound; -1 after removal from the cache
    char name[kTextureNameSize] = {};

    // Copies the name and unbinds; a name of 64 or more characters is a fatal stop.
    void setName(const char* text);
};
