// Screens that record what the screen manager does with them, built by a manager of the test's
// own that stands in for the game's one while the test runs.
#pragma once

#include "game/screens/screen_mgr.h"
#include "game/screens/velbin_menu.h"

#include <functional>
#include <string>
#include <vector>

class CRecordingScreen : public VelbinBaseScreen {
  public:
    using Hook = std::function<bool(CRecordingScreen&, unsigned)>;

    CRecordingScreen(EVelbinScreenType type, std::vector<std::string>& log, Hook onInit, Hook onUpdate);
    ~CRecordingScreen() override;
    bool init(unsigned param) override;
    bool kill() override;
    void update(float dt, bool covered) override;
    void processInput(float dt, bool focused) override;
    EVelbinScreenType getType() const override { return mType; }
    void okPressed(int controller) override;
    void backPressed(int controller) override;
    void leftConfirmationButtonPressed(int controller) override;

    EVelbinScreenType mType;
    std::vector<std::string>& mLog;
    Hook mOnInit, mOnUpdate;
    unsigned mParam = 0;
    VelbinMenu mOwnMenu; // handed to the manager when the test wants it driven
};

class CRecordingMgr : public VelbinScreenMgr {
  public:
    CRecordingMgr();
    ~CRecordingMgr() override;

    // What the screens of a type do in init and in update (return init's answer).
    CRecordingScreen::Hook mOnInit[eScrCount + 8];
    CRecordingScreen::Hook mOnUpdate[eScrCount + 8];
    std::vector<std::string> mLog;
    int mBuilt = 0;

  protected:
    VelbinBaseScreen* createScreen(EVelbinScreenType type) override;

  private:
    VelbinScreenMgr* mSaved;
};

// The types of a manager's screen contexts, bottom first (for checking a whole stack at once).
std::vector<int> ScreenStackTypes(const VelbinScreenMgr& mgr);
