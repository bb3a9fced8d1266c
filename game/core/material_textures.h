// How the game gives a cached texture back: a texture the giver was the last user of leaves
// the texture cache at once, any other only loses one reference. Materials (at their deletion),
// screens and sprite clips give their textures back this way.
#pragma once

struct textureStruct;

// Nothing for a handle without a slot or whose texture the cache no longer holds.
void ReleaseTextureProperly(textureStruct* handle);
