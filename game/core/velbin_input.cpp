// The game's remote input (see velbin_input.h).
#include "game/core/velbin_input.h"

namespace {
VelbinInput theVelbinInput;
}

VelbinInput* gVelbinInput = &theVelbinInput;

void VelbinInput::pollInput(float) {}
void VelbinInput::finalizeInit() {}
void VelbinInput::render() {}
