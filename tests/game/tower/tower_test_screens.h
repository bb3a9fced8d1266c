// Screen managers of the tower tests' own, the game's while they live. CTowerTestScreens: the
// screen and the overlay it shows are the test's to set (mCurScreen, mCurOverlay) and are never
// deleted by it.
#pragma once

#include "game/screens/screen_mgr.h"
#include "game/screens/tower_game_screen.h"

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

// The screens as play builds them: the tower game screen at the bottom of the stack, and every
// overlay the tower opens on it built and updated by the manager's own update. The test steps
// the world itself, so the game screen stands in quietly: it neither starts the game loop nor
// runs its frames.
class CTowerPlayScreens : public CTowerTestScreens {
  public:
    CTowerPlayScreens() { gotoNewScreen(eScrTowerGame, 0); }
    // What it built goes before the base lets go of its pointers.
    ~CTowerPlayScreens() override { kill(); }

  protected:
    VelbinBaseScreen* createScreen(EVelbinScreenType type) override {
        return type == eScrTowerGame ? new CQuietGameScreen : VelbinScreenMgr::createScreen(type);
    }

  private:
    class CQuietGameScreen : public VelbinTowerGameScreen {
      public:
        bool init(unsigned) override { return true; }
        bool kill() override { return true; }
        void update(float, bool) override {}
    };
};
