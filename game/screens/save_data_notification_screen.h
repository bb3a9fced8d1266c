// The save data notification screen. Only its type exists yet: it draws and does nothing.
#pragma once

#include "game/screens/base_screen.h"

class VelbinSaveDataNotificationScreen : public VelbinBaseScreen {
  public:
    EVelbinScreenType getType() const override { return eScrSaveDataNotification; }
};
