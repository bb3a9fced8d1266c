// The texture decal manager and the system font stubs (see texture_decal.h, os_font.h).
#include "engine/render/texture_decal.h"

#include "engine/render/os_font.h"

CTextureDecalManager ourTextureDecalManager = {};
CTextureDecalManager* gTextureDecalManager = &ourTextureDecalManager;

void CTextureDecalManager::kill(int handle) {
    int h = handle & 0xFFFF;
    // Handles index the list heads from 1; anything past the last head names no list.
    if (h == 0 || h > kListCount) {
        return;
    }
    STextureDecalNode* node = lists[h - 1];
    while (node) {
        STextureDecalNode* next = node->next;
        node->value = 0;
        node->next = nullptr;
        node = next;
    }
}

int COSFont::DrawText(const char*, int, int, unsigned, unsigned) {
    return 0;
}

void COSFont::flush() {}
