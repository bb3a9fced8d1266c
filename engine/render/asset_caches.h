// The renderer's asset caches as start-up and shut-down drive them: models, materials and
// fonts, with the package chunk handlers of models and materials, and the material clock.
#pragma once

class CInStream;

class CModelCache {
  public:
    static void init();
    static void kill();
    static void packageHandler__smf(int size, const char* name, CInStream& stream);
    static void packageHandler__ssmf(int size, const char* name, CInStream& stream);
};

class CMaterialCache {
  public:
    static void init();
    static void kill();
    static void packageHandler__mat(int size, const char* name, CInStream& stream);
};

class CFontCache {
  public:
    static void init();
    static void kill();
};

class CMaterial {
  public:
    static float currentTime; // the material animation clock, seconds
};
