// The script groups and entity classes of the effects subsystem as the start-up registers them. Each
// name stands for its class until the class itself is built: a script group exports nothing
// yet (the script machine binds natives), an entity class only enters its name in the registry.
#pragma once

class ParticleFxGlobals {
  public:
    static void initClass();
};
