// Logical controls (see logical_controls.h).
#include "engine/runtime/logical_controls.h"

namespace {
CKey ourKey;
}

// Points at a static object from the start, so it needs no set-up call.
CKey* gKey = &ourKey;

void clearInput() {}
void resetIdleControlTimers() {}
void setMenuControlMode(int) {}
void CKey::allowExtendedKeys(bool) {}
void CKey::clear() {}
