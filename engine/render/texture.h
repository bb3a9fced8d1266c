// The texture system's entry points used by start-up and the game loop: the texture table, the
// caching-phase marker, the request table of special render textures and the failure hook.
#pragma once

class CStrList;
class String;
struct textureStruct;

void initTexture(int count);
void killTexture();
void doneCachingTextures(int done); // 1 ends a caching phase, 0 starts one

// Render-target textures requested for the frame, created together by createSpecialTextures.
struct SSpecialTextureRequests {
    static constexpr int kMaxRequests = 16;
    int mCount;
    int mWidth[kMaxRequests];
    int mHeight[kMaxRequests];
    int mWord[kMaxRequests]; // parallel word per request
    int mFurther[5];

    void clear();
    // Appends a request; false when the table is full.
    bool request(int width, int height, int word);
};
extern SSpecialTextureRequests gSpecialTextures;

typedef int (*TextureFailHook)(textureStruct* texture, String& error, CStrList& warnings);
extern TextureFailHook gTextureFailHook;
