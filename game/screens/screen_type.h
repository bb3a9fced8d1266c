// The screen and overlay types the screen manager builds, numbered as the stack stores them,
// with their names for the stack listing.
#pragma once

enum EVelbinScreenType : int {
    eScrNull = 0,
    eScrBase = 1, // abstract: never pushed
    eScrGameLoading = 2,
    eScrGameUnloading = 3,
    eScrSplash = 4,
    eScrTitle = 5,
    eScrMainMenu = 6,
    eScrGameBase = 7, // abstract: never pushed
    eScrTowerGame = 8,
    eScrMiniGame = 9,
    eScrLMPRGame = 10,
    eScrSkydivingGame = 11,
    eScrPause = 12,
    eScrTowerResults = 13,
    eScrTowerTryAgain = 14,
    eScrSkydivingResults = 15,
    eScrEnvironmentSelect = 16,
    eScrLevelSelectOverlay = 17,
    eScrDevLevelSelect = 18,
    eScrLMPRLevelSelect = 19,
    eScrMinigameSelect = 20,
    eScrTowerHUD = 21,
    eScrDSUnlock = 22,
    eScrLMPRResults = 23,
    eScrLMPRHud = 24,
    eScrAttract = 25,
    eScrCredits = 26,
    eScrControls = 27,
    eScrCutscene = 28,
    eScrProfileCreation = 29,
    eScrSaveDataNotification = 30,
    eScrPlatformPause = 31,
    eScrEnding = 32,
    eScrCount = 33, // also "any type" for gotoPrevOverlay
};

// The type's name; null for 23, 24, 31 and anything outside the table.
const char* getScreenTypeStr(int type);
