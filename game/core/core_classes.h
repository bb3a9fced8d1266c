// The script groups and entity classes of the game core as the start-up registers them. Each
// name stands for its class until the class itself is built: a script group exports nothing
// yet (the script machine binds natives), an entity class only enters its name in the registry.
#pragma once

#include "engine/entity/entity_class_registry.h"

class VelbinGameTypeGlobals {
public:
    static void initClass();
};

class VelbinInputGlobals {
public:
    static void initClass();
};

class VelbinStatGlobals {
public:
    static void initClass();
};

class VelbinActor {
public:
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};

class VelbinGameType {
public:
    int getLocalPlayerIndex() const { return mLocalPlayerIndex; }
    void setLocalPlayerIndex(int index) { mLocalPlayerIndex = index; }

    int mLocalPlayerIndex = -1;
    static CEntityClassType registryEntry;
    static void initClass(CEntityClassTypeRegistry* registry);
};
