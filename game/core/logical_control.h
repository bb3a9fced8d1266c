// The logical controls the game's screens and menus read through the players' control
// instances, by the number the engine's control table gives them.
#pragma once

enum ELogicalControl : int {
    eControlAction1 = 4,
    eControlAction2 = 5,
    eControlAction5 = 8,
    eControlAction6 = 9,
    eControlActionLeft = 10,
    eControlActionDown = 11,
    eControlActionRight = 12,
    eControlActionUp = 13,
    eRotPlatformLeft = 14,
    eRotPlatformRight = 15,
    eControlStart = 17,
    eControlSelect = 18,
    eControlActionBtn = 41,
    eControlAltAction = 43,
};
