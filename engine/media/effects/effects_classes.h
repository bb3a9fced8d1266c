// The script functions of the effects subsystem, which level scripts use to cache, start and
// kill effects.
#pragma once

class ParticleFxGlobals {
  public:
    // Exports the global functions "void cacheEffect(string effectName)", "int
    // startEffect(string effectName, vector position, vector orientation)" and "void
    // killEffect(int handle)".
    static void initClass();
};
