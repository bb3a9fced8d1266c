// Appended property rows (see property_rows.h).
#include "engine/actors/property_rows.h"

// Adds a batch of rows or none at all; count is tested before rows[0] is read, so an empty table
// is allowed.
void addPropertyRows(CEntityClassType& type, const SPropertyRow* rows, int count) {
    if (count <= 0 || type.findProperty(rows[0].key)) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        type.add(rows[i].type, rows[i].label, rows[i].key, rows[i].offset, true, rows[i].size);
    }
}
