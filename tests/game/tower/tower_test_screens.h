// A screen manager of a tower test's own, the game's while it lives: the screen and the overlay
// it shows are the test's to set (mCurScreen, mCurOverlay) and are never deleted by it.
#pragma once

#include "game/screens/screen_mgr.h"

class CTowerTestScreens : public VelbinScreenMgr {
  public:
    CTowerTestScreens() : mSaved(gVelbinScreenMgr) { gVelbinScreenMgr = this; }
    ~CTowerTestScreens() override {
        mCurScreen = nullptr;
        mCurOverlay = nullptr;
        kill();
        gVelbinScreenMgr = mSaved;
    }
    CTowerTestScreens(const CTowerTestScreens&) = delete;
    CTowerTestScreens& operator=(const CTowerTestScreens&) = delete;

  private:
    VelbinScreenMgr* mSaved;
};
