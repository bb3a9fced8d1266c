// The screen factory: the class of each screen type (see screen_mgr.h).
#include "game/screens/controls_screen.h"
#include "game/screens/credits_screen.h"
#include "game/screens/cutscene_screen.h"
#include "game/screens/dev_level_select_screen.h"
#include "game/screens/ds_unlock_screen.h"
#include "game/screens/ending_screen.h"
#include "game/screens/environment_selection_screen.h"
#include "game/screens/game_loading_screen.h"
#include "game/screens/game_screen_base.h"
#include "game/screens/level_select_screen_overlay.h"
#include "game/screens/lmpr_game_screen.h"
#include "game/screens/lmpr_hud_screen.h"
#include "game/screens/lmpr_level_select_screen.h"
#include "game/screens/lmpr_results_screen.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/mini_game_game_screen.h"
#include "game/screens/minigame_select_screen.h"
#include "game/screens/platform_pause_screen.h"
#include "game/screens/profile_creation_screen.h"
#include "game/screens/save_data_notification_screen.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/splash_screen.h"
#include "game/screens/tower_game_screen.h"
#include "game/screens/tower_hud_screen.h"
#include "game/screens/tower_results_screen.h"
#include "game/screens/tower_try_again_screen.h"
#include "game/skydiving/skydiving_game_screen.h"
#include "game/skydiving/skydiving_results_screen.h"

#include <new>

// Maps a screen type to a newly allocated object of its class; VelbinScreenMgr::build asks for one
// through createScreen when the top of the stack needs a live object. The object is not ready for
// use yet: build sets its owner and game, then the manager runs init with the stack entry's
// parameter. The caller owns it and frees it with delete in drop. The allocations do not throw, so
// running out of memory gives null, just as the types without a class do, and callers have to test
// for it.
VelbinBaseScreen* CreateVelbinScreen(int type) {
    switch (type) {
    case eScrBase:
    case eScrGameBase:
        // Null counts as a failed switch in switchToNewScreenAsNeeded: for a screen the stack
        // unwinds to its bottom entry, for an overlay the top screen's overlays are cleared.
        return nullptr; // abstract
    case eScrGameLoading:
        // The class chosen in a case has to report that same type from getType, because the
        // manager compares the live object's type with the stack's when it jumps to a screen or
        // saves a menu selection.
        return new (std::nothrow) VelbinGameLoadingScreen;
    case eScrGameUnloading:
        return new (std::nothrow) VelbinGameUnloadingScreen;
    case eScrSplash:
        return new (std::nothrow) VelbinSplashScreen;
    case eScrTitle:
        return new (std::nothrow) VelbinTitleScreen;
    case eScrPause:
        return new (std::nothrow) VelbinPauseScreen;
    case eScrAttract:
        return new (std::nothrow) VelbinAttractScreen;
    case eScrMainMenu:
        return new (std::nothrow) VelbinMainMenuScreen;
    case eScrTowerGame:
        return new (std::nothrow) VelbinTowerGameScreen;
    case eScrMiniGame:
        return new (std::nothrow) VelbinMiniGameGameScreen;
    case eScrLMPRGame:
        return new (std::nothrow) VelbinLMPRGameScreen;
    case eScrSkydivingGame:
        return new (std::nothrow) VelbinSkydivingGameScreen;
    case eScrTowerResults:
        return new (std::nothrow) VelbinTowerResultsScreen;
    case eScrTowerTryAgain:
        return new (std::nothrow) VelbinTowerTryAgainScreen;
    case eScrSkydivingResults:
        return new (std::nothrow) VelbinSkydivingResultsScreen;
    case eScrEnvironmentSelect:
        return new (std::nothrow) VelbinEnvironmentSelectionScreen;
    case eScrLevelSelectOverlay:
        return new (std::nothrow) VelbinLevelSelectScreenOverlay;
    case eScrDevLevelSelect:
        return new (std::nothrow) VelbinDevLevelSelectScreen;
    case eScrLMPRLevelSelect:
        return new (std::nothrow) VelbinLMPRLevelSelectScreen;
    case eScrMinigameSelect:
        return new (std::nothrow) VelbinMinigameSelectScreen;
    case eScrTowerHUD:
        return new (std::nothrow) VelbinTowerHudScreen;
    case eScrDSUnlock:
        return new (std::nothrow) VelbinDSUnlockScreen;
    case eScrLMPRResults:
        return new (std::nothrow) VelbinLMPRResultsScreen;
    case eScrLMPRHud:
        return new (std::nothrow) VelbinLMPRHudScreen;
    case eScrCredits:
        return new (std::nothrow) VelbinCreditsScreen;
    case eScrControls:
        return new (std::nothrow) VelbinControlsScreen;
    case eScrCutscene:
        return new (std::nothrow) VelbinCutsceneScreen;
    case eScrProfileCreation:
        return new (std::nothrow) VelbinProfileCreationScreen;
    case eScrSaveDataNotification:
        return new (std::nothrow) VelbinSaveDataNotificationScreen;
    case eScrPlatformPause:
        return new (std::nothrow) VelbinPlatformPauseScreen;
    case eScrEnding:
        return new (std::nothrow) VelbinEndingScreen;
    default:
        // A type with no case gets a plain base screen instead of null. A type added to the enum
        // but not here therefore does not fail at creation; it runs with the base class's
        // behaviour.
        return new (std::nothrow) VelbinBaseScreen;
    }
}
