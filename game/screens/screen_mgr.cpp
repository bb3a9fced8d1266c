// Screen manager entry points (see screen_mgr.h).
#include "game/screens/screen_mgr.h"

#include "engine/runtime/console/home_button.h"

namespace {
VelbinScreenMgr ourScreenMgr;
}

VelbinScreenMgr* gVelbinScreenMgr = &ourScreenMgr;

void VelbinScreenMgr::init() {}
void VelbinScreenMgr::kill() {}
void VelbinScreenMgr::gotoNewScreen(EVelbinScreenType type, unsigned) {
    mRequestedScreen = type;
}
void VelbinScreenMgr::gotoNewOverlay(EVelbinScreenType type, unsigned param) {
    mRequestedOverlay = type;
    mRequestedOverlayParam = param;
}
void VelbinScreenMgr::processInput(float) {}
void VelbinScreenMgr::update(float) {}
void VelbinScreenMgr::render() {}
// The screens open the home-button menu unless it is prohibited.
void VelbinScreenMgr::handleHomeButton() {
    wiiHandleHomeButton(false, true);
}
void VelbinScreenMgr::checkControllersAndShowDialogIfNecessary() {}
bool VelbinScreenMgr::curScreenIsLoadingScreen() const {
    return false;
}
