// The home-button menu around the platform's menu library: when it may open, the prohibition
// icon shown instead while it may not, its data files, its input, and the frozen menu loop with
// its results (back to the game, the console menu, reset).
#pragma once

#include "engine/render/texture_struct.h"

#include <cstdint>

struct HBMDataInfo;
struct HBMControllerData;
struct KPADStatus;

constexpr int kHomeMenuWorkSize = 0x80000;    // the library's work area
constexpr int kHomeMenuSoundBufSize = 100096; // its sound work buffer
constexpr uint16_t kHomeMenuMasterVolume = 0x6000;
constexpr int kHomeMenuSamples = 16;

extern bool isHomeMenuEnabled;                    // false while the menu is prohibited
extern bool isDisplayingNoHomeIcon;               // the prohibition icon is showing
extern unsigned noHomeIconDisplayFadeInStartTime; // engine clock; 0 when not in the first phase
extern unsigned noHomeIconDisplayStartTime;       // engine clock; 0 when not in the second phase
extern textureStruct homeiconTexture;             // "ui\NoHome.tga"
extern void* sIconTpl;
extern void* sbuf;
extern void* sdatabuf;
extern KPADStatus sKpads[4][kHomeMenuSamples];

void wiiProhibitHomeMenu();
void wiiEnableHomeMenu();
// Once per frame: opens the menu when `force` is set or a remote's Home latch is set; with
// `respectProhibition` a prohibited menu shows the icon instead. True when the menu ran and the
// game goes on.
bool wiiHandleHomeButton(bool force, bool respectProhibition);
void wiiHomeButtonInitInfo(HBMDataInfo* info);
void wiiHomeButtonInitGX();
void wiiHomeButtonProcessControllerData(HBMControllerData* data);
