// Recording screens (see screen_test_screens.h).
#include "tests/game/screens/screen_test_screens.h"

// Screens write one text line per call into a log they share with their manager, so a test can
// compare the order of calls. The manager installs itself as the global one, builds these screens
// on request and hands each the hooks set for its type. The log is held by reference and must
// outlive the screens.
CRecordingScreen::CRecordingScreen(EVelbinScreenType type, std::vector<std::string>& log, Hook onInit, Hook onUpdate)
    : mType(type), mLog(log), mOnInit(std::move(onInit)), mOnUpdate(std::move(onUpdate)) {}

CRecordingScreen::~CRecordingScreen() {
    mLog.push_back("delete " + std::to_string(mType));
}

bool CRecordingScreen::init(unsigned param) {
    mParam = param;
    mLog.push_back("init " + std::to_string(mType) + " " + std::to_string(param));
    // Without a hook init succeeds; a hook's own log entries come after the init line.
    return mOnInit ? mOnInit(*this, param) : true;
}

bool CRecordingScreen::kill() {
    mLog.push_back("kill " + std::to_string(mType));
    return true;
}

void CRecordingScreen::update(float, bool covered) {
    mLog.push_back("update " + std::to_string(mType) + (covered ? " covered" : ""));
    if (mOnUpdate) {
        mOnUpdate(*this, 0);
    }
}

void CRecordingScreen::processInput(float, bool focused) {
    mLog.push_back("input " + std::to_string(mType) + (focused ? " focused" : ""));
}

void CRecordingScreen::okPressed(int controller) {
    mLog.push_back("ok " + std::to_string(mType) + " " + std::to_string(controller));
}

void CRecordingScreen::backPressed(int controller) {
    mLog.push_back("back " + std::to_string(mType) + " " + std::to_string(controller));
}

void CRecordingScreen::leftConfirmationButtonPressed(int controller) {
    mLog.push_back("confirm-left " + std::to_string(mType) + " " + std::to_string(controller));
}

CRecordingMgr::CRecordingMgr() : mSaved(gVelbinScreenMgr) {
    gVelbinScreenMgr = this;
}

CRecordingMgr::~CRecordingMgr() {
    // Must run while mLog exists, since deleted screens still write to it and members go before
    // the base destructor runs.
    kill();
    gVelbinScreenMgr = mSaved;
}

VelbinBaseScreen* CRecordingMgr::createScreen(EVelbinScreenType type) {
    if (type == eScrBase || type == eScrGameBase) {
        return nullptr;
    }
    ++mBuilt;
    // Types outside the hook arrays share slot 0's hooks but keep their own type in the log.
    const int slot = type >= 0 && type < eScrCount + 8 ? int(type) : 0;
    return new CRecordingScreen(type, mLog, mOnInit[slot], mOnUpdate[slot]);
}

std::vector<int> ScreenStackTypes(const VelbinScreenMgr& mgr) {
    std::vector<int> types;
    for (int i = 0; i < mgr.mNumContexts; ++i) {
        types.push_back(int(mgr.mContexts[i].mType));
    }
    return types;
}
