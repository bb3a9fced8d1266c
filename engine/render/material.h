// Materials and the material cache. Only the cache's start, stop and chunk handler exist yet,
// doing nothing until materials are built, the material clock that animates them, and the part
// of a material that the graphics back end reads when it is selected.
#pragma once

class CInStream;

class CMaterialCache {
  public:
    static void init();
    static void kill();
    static void packageHandler__mat(int size, const char* name, CInStream& stream);
    // Caches the textures of the stock materials (none exist yet).
    static void cacheStockMaterials();
};

class CMaterial {
  public:
    static float currentTime; // the material animation clock, seconds
};

// A material's options that the back end's render-state set-up reads when it is selected.
class CMaterialGen2 {
  public:
    static constexpr int kFlagFoliageLighting = 0x10000;
    static constexpr int kFlagVertexAlpha = 0x80000;
    static constexpr int kFlagVertexColor = 0x100000;

    int flags = 0;
    float embossTexelOffset = 4.0f;
    int uvChannels = 0x29500; // texture-coordinate set of each texture layer

    // Sets the material's render states and textures up for drawing. Does nothing until
    // materials are built.
    static void select(CMaterial* material);
};
