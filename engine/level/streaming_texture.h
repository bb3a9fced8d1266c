// The streamed-texture record of a level set: a texture whose texels come with a room's streamed
// block. Rooms hold them for light maps and streamed textures, lighting probes for their ambient
// cube and environment map.
#pragma once

#include "engine/render/texture_struct.h"

#include <cstdint>

class CSetReader;
class CStrList;
class String;
struct SAPITextureFormat;

// The handle's two words stay as the file holds them (the texture layer's own words, big-endian
// in the file) and never reach a texture.
struct SStreamingTexture {
    uint32_t mHandleWord;
    uint32_t mSlotWord;
    char mName[64];
    int32_t mFormat[7]; // five ints, a float's bits, an int
    bool isPresent() const { return mName[0] != 0; }
    // The record's format words as the texture layer's format.
    SAPITextureFormat format() const;
    // The texture cache's handle for the texels while they lie in a streamed block.
    textureStruct mTexture;
};

// Reads one 100-byte streamed-texture record.
void readStreamingTexture(CSetReader& in, SStreamingTexture& texture);
// Caches the header of a streamed texture under its record's name and format (its texels come
// later with the room's block); true when the texture layer took it.
bool cacheStreamingTextureHeader(SStreamingTexture& texture, String& error, CStrList& messages);
