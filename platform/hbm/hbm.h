// Our own small home-button menu behind the console's menu calls: three entries (back to the
// game, the console menu, reset) stacked down the screen and labelled in the console's language,
// chosen with the pointer or the cross pad and A; Home or B go back. Its data files and what it
// reads of them (the labels, from the configuration) are described in README.md beside this
// file; it runs without them, unlabelled.
#pragma once

#include "platform/pad/kpad.h"

#include <cstdint>

typedef int (*HBMSoundCallback)(int event, int number);

// The set-up record, in field order: the four data buffers (null when a file is missing), the
// work area, the sound callback, four integer switches, the configuration's size, the work
// area's size, three float settings, an allocator (null: the work area is used) and the
// language (0 to 6).
struct HBMDataInfo {
    void* layoutBuf;
    void* spkSeBuf;
    void* msgBuf;
    void* configBuf;
    void* mem;
    HBMSoundCallback sound_callback;
    int backFlag;    // 0: "back" is an entry of its own
    int cursor;      // 1: the pointer cursor is drawn
    int adjustFlag;  // 1: the menu is squeezed for a 16:9 screen by adjust.x
    int messageFlag; // 0: no start-up message
    uint32_t configBufSize;
    uint32_t memSize;
    float frameDelta; // menu steps per frame
    Vec2 adjust;      // horizontal and vertical squeeze used with adjustFlag
    void* pAllocator;
    int language;
};

// One remote's input for a menu frame: its newest sample (null when the remote is absent), the
// position to use for a Classic Controller, and the device type the menu should assume (0).
struct HBMKPadData {
    KPADStatus* kpad;
    Vec2 pos;
    uint32_t use_devtype;
};

struct HBMControllerData {
    HBMKPadData wiiCon[4];
};

enum {
    HBM_SELECT_NULL = -1, // still choosing
    HBM_SELECT_BACK = 0,
    HBM_SELECT_MENU = 1, // the console menu
    HBM_SELECT_RESET = 2,
};

void HBMCreate(const HBMDataInfo* info);
// Starts a menu session: cursor on "back", nothing chosen.
void HBMInit();
// One menu step: HBM_SELECT_NULL while choosing, else the entry chosen.
int HBMCalc(const HBMControllerData* data);
// Draws the overlay with the vertex format 4 (position x, y as floats, colour RGB8) and the
// projection the caller set up; position matrix 3 is the menu's own.
void HBMDraw();
void HBMCreateSound(void* soundData, void* buffer, uint32_t bufferSize);
void HBMUpdateSound();
void HBMDeleteSound();
void HBMDelete();
int HBMGetSelectBtnNum();          // the entry last chosen, HBM_SELECT_NULL before
bool HBMIsReassignedControllers(); // remotes are never re-paired here: false
void HBMStartBlackOut();           // the menu draws black from now on

// Binds a texture palette file in place (offsets to addresses). The menu's icon file is ours to
// define and our menu draws no icons from it, so there is nothing to bind: the file is left as
// it is. Null is ignored.
void TPLBind(void* palette);

// Host queries for tests.
bool PlatformHBMIsCreated();
bool PlatformHBMHasSound();
int PlatformHBMCursor();
bool PlatformHBMIsBlackedOut();
const HBMDataInfo* PlatformHBMDataInfo(); // the record given to HBMCreate, null after HBMDelete
// The entry under a pointer position (-1..1, y down), or HBM_SELECT_NULL.
int PlatformHBMEntryAt(float x, float y);
// The words the entry is labelled with, in ISO 8859-1; "" for none (and outside 0..2).
const char* PlatformHBMEntryLabel(int entry);
