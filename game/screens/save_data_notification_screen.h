// The save data notification screen: an empty screen, nothing to show or do.
#pragma once

#include "game/screens/base_screen.h"

class VelbinSaveDataNotificationScreen : public VelbinBaseScreen {
  public:
    EVelbinScreenType getType() const override { return eScrSaveDataNotification; }
};
