// The script groups and entity classes of the renderer and its materials as the start-up registers them. Each
// name stands for its class until the class itself is built: a script group exports nothing
// yet (the script machine binds natives), an entity class only enters its name in the registry.
#pragma once

class WaveformControlGlobals {
  public:
    static void initClass();
};

class SWaveformControl {
  public:
    static void initClass();
};

class CMaterialSystem {
  public:
    static void initClass();
};
