// Placeholders of the back end's texture table and stage entries: every request is refused.
#include "engine/render/backend/texture_table_api.h"

// Defines the same functions as the real texture table, so a program links one or the other; these
// touch no state, and the 0 from allocation is a slot the real table never hands out.
int APIDLLallocateTexture(const SAPITextureFormat*, bool) {
    return 0;
}
int APIDLLregisterTexture(int, void*) {
    return 0;
}
int APIDLLunregisterTexture(int) {
    return 0;
}
int APIDLLuploadTexture(int, const SAPITexture*) {
    return 0;
}
int APIDLLselectTexture(int, int) {
    return 0;
}
int APIDLLfreeTexture(int) {
    return 0;
}
int APIDLLsetTextureTransform(const float*, int) {
    return 0;
}
int APIDLLresetTextureCache() {
    return 0;
}
void APIDLLdisableTextureStage(int) {}
void APIDLLinvalidateTextureStage(int) {}
void APIDLLsetClut(int, int, const uint32_t*) {}
void APIDLLsetMemoryTextureInPlace(int, void*, int, int) {}
