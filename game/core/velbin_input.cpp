// The game's remote input (see velbin_input.h).
#include "game/core/velbin_input.h"

#include "engine/runtime/console/logical_controls.h"
#include "engine/runtime/game.h"
#include "game/core/logical_control.h"

namespace {
VelbinInput theVelbinInput;

// The logical control of each menu button; -1 for the numbers no button has.
int menuControl(int button) {
    switch (button) {
    case VelbinInput::eMenuConfirm:
        return eControlActionBtn;
    case VelbinInput::eMenuBack:
        return eControlAltAction;
    case VelbinInput::eMenuUp:
        return eControlActionUp;
    case VelbinInput::eMenuDown:
        return eControlActionDown;
    case VelbinInput::eMenuPause:
        return eControlStart;
    default:
        return -1;
    }
}

const SControlInstance* controlsOf(int controller) {
    return controller >= 0 && controller < VelbinInput::kPlayers ? gGame->getControlInstance(controller) : nullptr;
}

} // namespace

VelbinInput* gVelbinInput = &theVelbinInput;

void VelbinInput::pollInput(float) {}
void VelbinInput::finalizeInit() {}
void VelbinInput::render() {}
void VelbinInput::setPointerRay() {}

bool VelbinInput::isJustPressed(int button, int controller) const {
    const SControlInstance* controls = controlsOf(controller);
    const int control = menuControl(button);
    return controls && control >= 0 && controls->justPressed(control);
}

bool VelbinInput::isJustReleased(int button, int controller) const {
    const SControlInstance* controls = controlsOf(controller);
    const int control = menuControl(button);
    // The pause button counts only as it goes down.
    return controls && control >= 0 && button != eMenuPause && controls->justReleased(control);
}

void VelbinInput::setUICursor(int player, EUICursorState state) {
    if (!mConnected[player]) {
        mUICursorState[player] = eUICursorHidden;
        mCursorX[player] = mCursorY[player] = 0.0f;
        return;
    }
    mUICursorState[player] = state;
}
