// The effects manager (see flarion.h).
#include "engine/effects/flarion.h"

namespace {
CFlarion ourFlarion;
}

CFlarion* gFlarion = &ourFlarion;

void CFlarion::init() {}
void CFlarion::kill() {}

bool CFlarion::uncacheEffect(const char*) {
    return false;
}
