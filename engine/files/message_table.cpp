// The translated message table (see message_table.h). No table is loaded yet, so every
// key stands for itself.
#include "engine/files/message_table.h"

const char* messageLookup(const char* key) {
    return key;
}
