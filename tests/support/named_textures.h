// White 8 x 8 textures of the given names written to a scratch disc as texture files, with
// the texture cache started over them; undone on destruction. For tests of drawing that
// caches named textures.
#pragma once

#include "engine/render/texture_struct.h"

#include <initializer_list>
#include <memory>

class CTempDisc;

class CNamedTextureDisc {
  public:
    // Names without extension, as the art folder holds them ("fx/dust" for "fx\dust.tga").
    explicit CNamedTextureDisc(std::initializer_list<const char*> names);
    ~CNamedTextureDisc();
    CNamedTextureDisc(const CNamedTextureDisc&) = delete;
    CNamedTextureDisc& operator=(const CNamedTextureDisc&) = delete;

  private:
    std::unique_ptr<CTempDisc> mDisc;
};

// A texture handle that names a texture (not yet looked up in the cache).
textureStruct handleOf(const char* name);
