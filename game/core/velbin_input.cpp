// The game's remote input (see velbin_input.h).
#include "game/core/velbin_input.h"

namespace {
VelbinInput theVelbinInput;
}

VelbinInput* gVelbinInput = &theVelbinInput;

void VelbinInput::pollInput(float) {}
void VelbinInput::finalizeInit() {}
void VelbinInput::render() {}

void VelbinInput::setUICursor(int player, EUICursorState state) {
    if (!mConnected[player]) {
        mUICursorState[player] = eUICursorHidden;
        mCursorX[player] = mCursorY[player] = 0.0f;
        return;
    }
    mUICursorState[player] = state;
}
