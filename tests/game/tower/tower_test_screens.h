// A screen manager of a tower test's own, the game's while it lives: the screen and the overlay
// it shows are the test's to set (mCurScreen, mCurOverlay) and are never deleted by it.
#pragma once

#include "game/screens/screen_mgr.h"

#include <utility>
#include <vector>

class CTowerTestScreens : public VelbinScreenMgr {
  public:
    CTowerTestScreens() : mSaved(gVelbinScreenMgr) { gVelbinScreenMgr = this; }
    ~CTowerTestScreens() override {
        mCurScreen = nullptr;
        mCurOverlay = nullptr;
        kill();
        gVelbinScreenMgr = mSaved;
    }
    // The overlays asked for on the current screen so far, as (type, parameter).
    std::vector<std::pair<int, int>> overlays() const {
        std::vector<std::pair<int, int>> out;
        if (mNumContexts < 1) {
            return out;
        }
        const VelbinScreenContext& c = mContexts[mNumContexts - 1];
        for (int i = 0; i < c.mOverlayCount; ++i) {
            out.emplace_back(int(c.mOverlays[i].mType), int(c.mOverlays[i].mParam));
        }
        return out;
    }
    CTowerTestScreens(const CTowerTestScreens&) = delete;
    CTowerTestScreens& operator=(const CTowerTestScreens&) = delete;

  private:
    VelbinScreenMgr* mSaved;
};
