// Texture system entry points (see texture.h).
#include "engine/render/texture.h"

SSpecialTextureRequests gSpecialTextures;
TextureFailHook gTextureFailHook = nullptr;

void initTexture(int) {}
void killTexture() {}
void doneCachingTextures(int) {}

void SSpecialTextureRequests::clear() {
    mCount = 0;
    for (int& f : mFurther) {
        f = 0;
    }
}

bool SSpecialTextureRequests::request(int width, int height, int word) {
    if (mCount >= kMaxRequests) {
        return false;
    }
    mWidth[mCount] = width;
    mHeight[mCount] = height;
    mWord[mCount] = word;
    ++mCount;
    return true;
}
