// Property rows an environment actor class appends to its table at registration, written as
// one table per class.
#pragma once

#include "engine/actors/entity_class_registry.h"

struct SPropertyRow {
    CEntityProperty::EDataType type;
    const char* label;
    const char* key;
    unsigned offset;
    int size;
};

// Appends the rows (flag true on each) unless the table already holds the first key: a class
// registered again keeps one copy.
void addPropertyRows(CEntityClassType& type, const SPropertyRow* rows, int count);
