// The texture decal manager: a fixed pool of decal nodes threaded into numbered lists. Only
// releasing a list exists; nothing creates decals, so every list stays empty.
#pragma once

#include <cstdint>

struct STextureDecalNode {
    uint32_t data[12];
    uint32_t value;          // per-node value
    STextureDecalNode* next; // the next node of its list
};

class CTextureDecalManager {
  public:
    static constexpr int kNodeCount = 256;
    static constexpr int kListCount = 256;

    // Unlinks every node of the list of `handle` (1 to 256, low 16 bits); 0 and handles
    // beyond the list heads do nothing.
    void kill(int handle);

    STextureDecalNode nodes[kNodeCount];
    int32_t nodeCounter;
    STextureDecalNode* lists[kListCount];
    int32_t listCounter;
};

extern CTextureDecalManager ourTextureDecalManager;
extern CTextureDecalManager* gTextureDecalManager;
