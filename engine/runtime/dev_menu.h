// The developer menu: the menu controller that owns the menu's frame and items and tells the
// main loop whether a developer menu is open. Nothing opens one, so none ever is.
#pragma once

class CMenuController {
  public:
    bool isMenuActive() const { return false; }
};

extern CMenuController* gMenuController;
