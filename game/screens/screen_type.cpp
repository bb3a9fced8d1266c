// Screen type names (see screen_type.h).
#include "game/screens/screen_type.h"

namespace {

// Indexed directly by the enum value, so the order must follow EVelbinScreenType; a type added in
// the middle needs its entry at the same place, or later names shift.
const char* const kScreenTypeNames[eScrCount] = {
    "eScrNull",
    "eScrBase",
    "eScrGameLoading",
    "eScrGameUnloading",
    "eScrSplash",
    "eScrTitle",
    "eScrMainMenu",
    "eScrGameBase",
    "eScrTowerGame",
    "eScrMiniGame",
    "eScrLMPRGame",
    "eScrSkydivingGame",
    "eScrPause",
    "eScrTowerResults",
    "eScrTowerTryAgain",
    "eScrSkydivingResults",
    "eScrEnvironmentSelect",
    "eScrLevelSelectOverlay",
    "eScrDevLevelSelect",
    "eScrLMPRLevelSelect",
    "eScrMinigameSelect",
    "eScrTowerHUD",
    "eScrDSUnlock",
    nullptr, // the race results
    nullptr, // the race HUD
    "eScrAttract",
    "eScrCredits",
    "eScrControls",
    "eScrCutscene",
    "eScrProfileCreation",
    "eScrSaveDataNotification",
    nullptr, // the platform pause
    "eScrEnding",
};

} // namespace

// Negative values and eScrCount itself give null, as do the unnamed types, so callers must test
// the result before printing it.
const char* getScreenTypeStr(int type) {
    return type >= 0 && type < eScrCount ? kScreenTypeNames[type] : nullptr;
}
