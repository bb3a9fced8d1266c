// The texture record of the texture system as far as names go: a static record may hold only
// the image file's name until the texture system loads it.
#pragma once

constexpr int kTextureNameSize = 64; // 63 characters and the terminator

struct textureStruct {
    char name[kTextureNameSize] = {};
    int slotHint = 0; // texture-cache slot that held this name last
};
