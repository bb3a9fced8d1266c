// The game object's global natives for level scripts (see runtime_classes.h): rumble, on-screen
// messages, the screen fade, flash lights, gravity, the HUD switch and the level requests.
#include "engine/actors/actor.h"
#include "engine/characters/character_classes.h"
#include "engine/console/controller_reading.h"
#include "engine/game/game.h"
#include "engine/game/game_hooks.h"
#include "engine/game/runtime_classes.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/vector.h"
#include "engine/physics/physics.h"
#include "engine/scene/tagged_text.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <algorithm>

namespace {

// Results screens own the remotes' motors.
constexpr int kScreenTowerResults = 13;
constexpr int kScreenSkydivingResults = 15;

// The logical controls by value, as scripts name them.
const char* const kLogicalControlNames[] = {
    "eControlFireWeapon",
    "eControlAltFireWeapon",
    "eControlPrecisionMode",
    "eControlStrafe",
    "eControlAction1",
    "eControlAction2",
    "eControlAction3",
    "eControlAction4",
    "eControlAction5",
    "eControlAction6",
    "eControlActionLeft",
    "eControlActionDown",
    "eControlActionRight",
    "eControlActionUp",
    "eRotPlatformLeft",
    "eRotPlatformRight",
    "eControlCenterView",
    "eControlStart",
    "eControlSelect",
    "eControlCharacterTurn",
    "eControlCharacterX",
    "eControlCharacterZ",
    "eControlCameraH",
    "eControlCameraP",
    "eControlCameraAimModeH",
    "eControlCameraAimModeP",
    "eControlDebug",
    "eControlOk",
    "eControlCancel",
    "eControlTag",
    "eControlOK2",
    "eControlOK3",
    "eControlReset",
    "eControlIncrease",
    "eControlDecrease",
    "eControlAxisMajor",
    "eControlAxisMinor",
    "eControlEvadeTop",
    "eControlEvadeRight",
    "eControlEvadeBottom",
    "eControlEvadeLeft",
    "eControlActionBtn",
    "eControlShootShape",
    "eControlAltAction",
    "kGameControlCount",
};

// A vector lies in the block as three floats, 12 bytes, so the argument after it starts at offset
// + 12.
CVector argVector(void* block, int offset) {
    float v[3];
    kelvoArgVector(block, offset, v);
    return CVector(v[0], v[1], v[2]);
}

// A colour channel from a script's 0-1 value. Out-of-range values are held to a byte, so they
// neither spill into the neighbouring channel nor convert a negative float to unsigned.
unsigned channelByte(float unit) {
    // 0.5 gives 127.5 and is cut to 127; 2.0 gives 510 and is held at 255. The test below is
    // written as a negated comparison because comparing a NaN is false, which sends it to 0 as
    // well.
    const float scaled = 255.0f * unit;
    if (!(scaled > 0.0f)) {
        return 0; // negative or not a number
    }
    return unsigned(std::min(scaled, 255.0f));
}

// A fade argument: 0 to 255 inclusive; a value that is not a number is out of range too.
bool isFadeByte(float value) {
    return value >= 0.0f && value <= 255.0f;
}

// Rumbles one player's controller, or with -1 that of every player record. On the two results
// screens, or with rumble switched off, the call is dropped without a word to the script.
void GameGlobals_rumble_proxy(void* block) {
    const int player = kelvoArgInt(block, 0);
    const float seconds = kelvoArgFloat(block, 4);
    const float strength = kelvoArgFloat(block, 8);
    const int screen = gGameHooks->getCurrentScreenType();
    if (screen == kScreenTowerResults || screen == kScreenSkydivingResults || !gIsRumbleEnabled) {
        return;
    }
    for (int i = 0; i < CGame::kPlayerCount; ++i) {
        const CGame::CurrentPlayerInfo& info = gGame->getCurrentPlayerInfo(i);
        // -1 asks every record, active or not; the manager ignores ports outside 0 to 7.
        if (player == -1 || (player == i && info.mIcon != 0)) {
            // The single strength from the script fills both strength parameters. A player number
            // that matches no record never gets here.
            gForceFeedback->toggle(info.mController, strength, strength, seconds);
        }
    }
}

// Adds one bit to the debug display mask and leaves the others, as goal, channels and team do.
// Calling animation and then goal on an empty mask gives 0x44. Of these natives only clearDebug
// takes bits away, and it removes all of them.
void GameGlobals_animation_proxy(void*) {
    gGame->setDebugDisplayMask(gGame->getDebugDisplayMask() | 0x40);
}

void GameGlobals_goal_proxy(void*) {
    gGame->setDebugDisplayMask(gGame->getDebugDisplayMask() | 0x04);
}

void GameGlobals_channels_proxy(void*) {
    gGame->setDebugDisplayMask(gGame->getDebugDisplayMask() | 0x20);
}

void GameGlobals_team_proxy(void*) {
    gGame->setDebugDisplayMask(gGame->getDebugDisplayMask() | 0x80);
}

void GameGlobals_clearDebug_proxy(void*) {
    gGame->setDebugDisplayMask(0);
}

// The script chooses the text, duration and slot; the rest is passed as fixed values, with the
// text centred. The setDisplay natives below change a message's look by the same slot number.
void GameGlobals_display_proxy(void* block) {
    gGame->displayMessage(kelvoArgString(block, 0), kelvoArgFloat(block, 4), kelvoArgInt(block, 8), -1, -1,
                          eTextAlignX_Center, false, 0xFFFFFFFFu, nullptr, 1.0f);
}

// Takes channels from 0 to 1, unlike fade, which takes 0 to 255. Red 1, green 0.5 and blue 0 give
// 0x00FF7F00. Adding the shifted channels works like joining bits, because channelByte never
// returns more than 255.
void GameGlobals_setDisplayColor_proxy(void* block) {
    // The alpha byte stays 0: the message drawing supplies its own.
    const unsigned colour = (channelByte(kelvoArgFloat(block, 4)) << 16) + (channelByte(kelvoArgFloat(block, 8)) << 8) +
                            channelByte(kelvoArgFloat(block, 12));
    gGame->setMessageColor(kelvoArgInt(block, 0), colour);
}

void GameGlobals_setDisplayPosition_proxy(void* block) {
    // The script's alignment arrives as a plain integer and is cast back, so the script's
    // ETextAlignX values must agree with the native enum.
    gGame->setMessagePosition(kelvoArgInt(block, 0), kelvoArgInt(block, 4), kelvoArgInt(block, 8),
                              ETextAlignX(kelvoArgInt(block, 12)));
}

void GameGlobals_setDisplaySize_proxy(void* block) {
    gGame->setMessageSize(kelvoArgInt(block, 0), kelvoArgFloat(block, 4));
}

void GameGlobals_setDisplayBoxed_proxy(void* block) {
    gGame->setMessageBoxed(kelvoArgInt(block, 0), kelvoArgBool(block, 4));
}

void GameGlobals_setDisplayMaxWidth_proxy(void* block) {
    gGame->setMessageMaxWidth(kelvoArgInt(block, 0), kelvoArgFloat(block, 4));
}

// Does nothing; the achievement number is not read.
void GameGlobals_awardAchievement_proxy(void*) {}

void GameGlobals_enableHUD_proxy(void* block) {
    // The sense is turned round: the script says whether the HUD shows, the game stores whether it
    // is hidden. Any flag other than 0 shows it.
    gGame->setHudHidden(kelvoArgInt(block, 0) == 0 ? 1 : 0);
}

// Empties the name of the level to load and sets the save number to -1. The proxy then returns to
// the script; it does not tear the level down itself.
void GameGlobals_quitLevel_proxy(void*) {
    gLevelToLoad[0] = 0;
    gSaveGameId = -1;
}

// Leaves gLevelToLoad as it is, unlike quitLevel, and sets the checkpoint number to -1 along with
// the save number.
void GameGlobals_restartLevel_proxy(void*) {
    gSaveGameId = -1;
    gCheckpointId = -1;
}

void GameGlobals_chainToLevel_proxy(void* block) {
    gSaveGameId = -1;
    debugPrintf("********* LEVEL CHANGING ********\n");
    debugPrintf("Level: %s\n", kelvoArgString(block, 0));
    debugPrintf("Level #: %i\n", gGame->getCurrentLevelIndex());
    debugPrintf("*********************************\n");
}

// Walks the game's actor list and queues a default-made walk order for each character.
void GameGlobals_cancelWalkToOnAllCharacters_proxy(void*) {
    for (CActor* actor = gGame->getFirstActor(); actor; actor = actor->getNextActorInSituation()) {
        // The list mixes actor types, so this test is what makes the cast to CCharacter below
        // valid.
        if (actor->isOfTypeHash(CCharacter::registryEntry.nameHash)) {
            SScriptWalkInfo stop;
            static_cast<CCharacter*>(actor)->queueScriptWalkInfo(stop, true);
        }
    }
}

void GameGlobals_addLight_proxy(void* block) {
    // The two vectors take 12 bytes each, which gives the offsets: position 0, radius 12, colour
    // 16, intensity 28, duration 32, then the two ramps at 36 and 40.
    addLight(argVector(block, 0), kelvoArgFloat(block, 12), argVector(block, 16), kelvoArgFloat(block, 28),
             kelvoArgFloat(block, 32), kelvoArgFloat(block, 36), kelvoArgFloat(block, 40));
}

// Replaces gravity for the whole physics system, not for one actor, until another call changes it.
void GameGlobals_setGravity_proxy(void* block) {
    gPhysics->setGravity(argVector(block, 0));
}

void GameGlobals_resetGravity_proxy(void*) {
    // Down is negative y. The value is fixed and not remembered from before setGravity, so a level
    // that began with another gravity does not get that one back.
    gPhysics->setGravity(CVector(0.0f, -32.0f, 0.0f)); // feet per second squared
}

// Fades the screen to a colour given in channels from 0 to 255, opacity included.
void GameGlobals_fade_proxy(void* block) {
    const float opacity = kelvoArgFloat(block, 0);
    const float r = kelvoArgFloat(block, 4);
    const float g = kelvoArgFloat(block, 8);
    const float b = kelvoArgFloat(block, 12);
    const float duration = kelvoArgFloat(block, 16);
    // All five values are checked before anything changes, so a bad call leaves a running fade
    // alone. The negated duration test also turns away NaN; a duration of 0 is accepted.
    if (!isFadeByte(opacity) || !isFadeByte(r) || !isFadeByte(g) || !isFadeByte(b) || !(duration >= 0.0f)) {
        debugPrintf("WARNING: Invalid parameters to fade()\n");
        return;
    }
    // Opacity goes in the top byte: fade(255, 0, 0, 0, 1) aims for 0xFF000000, opaque black.
    // Fractions are cut, so 127.9 counts as 127. The range check above keeps each channel within
    // its own byte.
    const unsigned to = (unsigned(opacity) << 24) + (unsigned(r) << 16) + (unsigned(g) << 8) + unsigned(b);
    // From what is on screen now, so a new fade never jumps.
    gGame->fadeFromTo(gGame->getFadeColor(), to, duration);
}

// Does nothing; neither the event function nor the key name is read.
void GameGlobals_addHotKeyEvent_proxy(void*) {}

// The controller the first player plays with: what a level script hands a character it wants
// that player to drive (CCharacter's setLocalPlayerIndex).
void GameGlobals_getFirstPlayerController_proxy(void* block) {
    kelvoSetInt(block, 0, gGame->getFirstPlayerController());
}

// Pairs a script declaration with its proxy; the parameter order and types in the text fix the
// offsets the proxy reads.
struct SGameNative {
    const char* prototype;
    KelvoNativeFunction proxy;
};

// Default values stand in the declarations, and the proxies read every offset without asking
// whether the script gave that argument. rumble, for instance, takes its strength from offset 8
// even when the script leaves it to the default of 1.0.
const SGameNative kGameGlobalsNatives[] = {
    {"void rumble(int playerIdx, float numberOfSeconds, float strength = 1.0f)", GameGlobals_rumble_proxy},
    {"void animation()", GameGlobals_animation_proxy},
    {"void goal()", GameGlobals_goal_proxy},
    {"void channels()", GameGlobals_channels_proxy},
    {"void team()", GameGlobals_team_proxy},
    {"void clearDebug()", GameGlobals_clearDebug_proxy},
    {"void display(string text, float duration = -1.0, int slot = 0)", GameGlobals_display_proxy},
    {"void setDisplayColor(int slot, float red, float green, float blue)", GameGlobals_setDisplayColor_proxy},
    {"void setDisplayPosition(int slot, int xPosition, int yPosition, ETextAlignX alignment)",
     GameGlobals_setDisplayPosition_proxy},
    {"void setDisplaySize(int slot, float size)", GameGlobals_setDisplaySize_proxy},
    {"void setDisplayBoxed(int slot, bool boxed = true)", GameGlobals_setDisplayBoxed_proxy},
    {"void setDisplayMaxWidth(int slot, float maxWidth = -1.0)", GameGlobals_setDisplayMaxWidth_proxy},
    {"void awardAchievement(int achievementId)", GameGlobals_awardAchievement_proxy},
    {"void enableHUD(int flag)", GameGlobals_enableHUD_proxy},
    {"void quitLevel()", GameGlobals_quitLevel_proxy},
    {"int getFirstPlayerController()", GameGlobals_getFirstPlayerController_proxy},
    {"void restartLevel()", GameGlobals_restartLevel_proxy},
    {"void chainToLevel(String levelName, String descriptionTag = \"description\")", GameGlobals_chainToLevel_proxy},
    {"void cancelWalkToOnAllCharacters()", GameGlobals_cancelWalkToOnAllCharacters_proxy},
    {"void addLight(vector pos, float radius, vector rgb, float intensity, float duration, float rampUp = 0.0, "
     "float rampDown = 0.0)",
     GameGlobals_addLight_proxy},
    {"void setGravity(vector v)", GameGlobals_setGravity_proxy},
    {"void resetGravity()", GameGlobals_resetGravity_proxy},
    {"void fade(float opacity, float r, float g, float b, float duration)", GameGlobals_fade_proxy},
    {"void addHotKeyEvent((void()) eventFunction, String keyName)", GameGlobals_addHotKeyEvent_proxy},
};

} // namespace

void GameGlobals::initClass() {
    initClass_IMPL();
}

void GameGlobals::initClass_IMPL() {
    KelvoVirtualMachine::exportEnum("ELogicalControl");
    // Values count up from 0 in list order, so a name's place must match its row in
    // kDefaultControls. The closing kGameControlCount gets 44, the number of names before it, and
    // must stay last.
    int value = 0;
    for (const char* name : kLogicalControlNames) {
        KelvoVirtualMachine::exportEnumValue("ELogicalControl", name, value++);
    }
    // Registered after the enum, in table order; each entry goes in with a null first argument, as
    // the game base's natives do.
    for (const SGameNative& native : kGameGlobalsNatives) {
        KelvoVirtualMachine::exportNativeFunction(nullptr, native.prototype, native.proxy);
    }
}
