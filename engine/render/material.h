// Materials and the material cache. Only the cache's start, stop and chunk handler exist yet,
// doing nothing until materials are built, and the material clock that animates them.
#pragma once

class CInStream;

class CMaterialCache {
  public:
    static void init();
    static void kill();
    static void packageHandler__mat(int size, const char* name, CInStream& stream);
};

class CMaterial {
  public:
    static float currentTime; // the material animation clock, seconds
};
