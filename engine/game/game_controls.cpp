// The game object's players' controls: the logical-control table with its default mappings,
// the per-player instances and the lookups by parser tag.
#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/ground/strings/string_utils.h"

#include <cctype>
#include <cstring>

namespace {

// One row gives a logical control its names and its default mapping. The index counts buttons or
// axes depending on the type, and is -1 for an unmapped control. An invertGroup of -1 means none;
// only the two aim axes carry another value, 1 and 0.
struct SDefaultControl {
    const char* displayName;
    const char* parserTag;
    int type; // EControlMappingType
    int index;
    int invertGroup;
};

constexpr int B = eControlButton;
constexpr int A = eControlAxis;
constexpr int U = eControlUnmapped;

// A row's position is the control's number, so rows must keep the order of kLogicalControlNames in
// game_natives.cpp: row 0 is eControlFireWeapon, row 17 "Start" is eControlStart. Inserting a row
// in one list alone shifts the later controls apart. One physical button may serve several rows,
// as button 7 does for Precision Mode, Action6 and Rotate Platform Left.
const SDefaultControl kDefaultControls[CGame::kLogicalControlCount] = {
    {"Fire Weapon", "FireWeaponButtonName", B, 1, -1},
    {"Alt Fire Weapon", "AltFireWeaponButtonName", B, 0, -1},
    {"Precision Mode", "PrecisionModeButtonName", B, 7, -1},
    {"Strafe", "StrafeButtonName", U, -1, -1},
    {"Action1", "Action1ButtonName", B, 2, -1},
    {"Action2", "Action2ButtonName", B, 3, -1},
    {"Action3", "Action3ButtonName", U, -1, -1},
    {"Action4", "Action4ButtonName", B, 11, -1},
    {"Action5", "Action5ButtonName", B, 8, -1},
    {"Action6", "Action6ButtonName", B, 7, -1},
    {"Left Action", "LeftActionButtonName", B, 9, -1},
    {"Down Action", "DownActionButtonName", B, 12, -1},
    {"Right Action", "RightActionButtonName", B, 10, -1},
    {"Up Action", "UpActionButtonName", B, 11, -1},
    {"Rotate Platform Left", "RotPlatformLeftActionButtonName", B, 7, -1},
    {"Rotate Platform Right", "RotPlatformRightActionButtonName", B, 1, -1},
    {"Center View", "CenterViewButtonName", U, -1, -1},
    {"Start", "StartButtonName", B, 4, -1},
    {"Select", "SelectButtonName", B, 5, -1},
    {"Axis Turn", "TurnAxisName", A, 8, -1},
    {"Axis Move", "MoveAxisName", A, 11, -1},
    {"Axis Strafe", "StrafeAxisName", A, 12, -1},
    {"Axis Camera H", "CameraHAxisName", A, 8, -1},
    {"Axis Camera P", "CameraPAxisName", A, 9, -1},
    {"Axis Aim H", "AimHAxisName", A, 11, 1},
    {"Axis Aim P", "AimPAxisName", A, 12, 0},
    {"Debug Button", "Dummy8ButtonName", U, -1, -1},
    {"OK", "OkButtonName", B, 28, -1},
    {"Cancel", "CancelButtonName", B, 31, -1},
    {"Tag", "TagButtonName", B, 5, -1},
    {"OK2", "Ok2ButtonName", B, 29, -1},
    {"OK3", "Ok3ButtonName", B, 30, -1},
    {"Reset", "ResetButtonName", B, 2, -1},
    {"Increase", "IncreaseButtonName", B, 4, -1},
    {"Decrease", "DecreaseButtonName", B, 5, -1},
    {"Axis Major", "AxisMajorButtonName", A, 2, -1},
    {"Axis Minor", "AxisMinorButtonName", A, 11, -1},
    {"Evade", "EvadeTopButtonName", B, 11, -1},
    {"Evade", "EvadeRightButtonName", B, 10, -1},
    {"Evade", "EvadeBottomButtonName", B, 12, -1},
    {"Evade", "EvadeLeftButtonName", B, 9, -1},
    {"Primary Action", "PrimaryActionName", B, 0, -1},
    {"Shoot Shape", "ShootShapeName", B, 0, -1},
    {"Alt Action", "AltActionName", B, 1, -1},
};

// Counts the closing zero, so a name keeps at most 127 characters.
constexpr int kTagNameSize = 128;

// The name a tag stands for: "@@Name@@" gives Name (up to the closing "@@" or the first white
// space), a tag starting with a single "@" gives the empty name, any other tag itself.
void unwrapTag(const char* tag, char* name) {
    // Set first so that the early return for a single "@" leaves an empty name, which
    // findLogicalControlByTag turns into -1.
    name[0] = 0;
    if (tag[0] != '@') {
        std::strncpy(name, tag, kTagNameSize - 1);
        // strncpy writes no closing zero when the tag fills the space, so it is set by hand.
        name[kTagNameSize - 1] = 0;
        return;
    }
    if (tag[1] != '@') {
        return;
    }
    int n = 0;
    for (const char* p = tag + 2; *p && n < kTagNameSize - 1; ++p) {
        // Looking at p[1] stays inside the string, because p[0] is not the closing zero.
        // "@@StartButtonName@@ to begin" gives "StartButtonName", while "@@Start Button@@" stops
        // at the space and gives "Start". The cast matters because isspace is undefined for
        // negative characters.
        if ((p[0] == '@' && p[1] == '@') || std::isspace(static_cast<unsigned char>(*p))) {
            break;
        }
        name[n++] = *p;
    }
    name[n] = 0;
}

// The player's mapping index for the control named by `tag` when it has the given type.
int mappingOfType(const CGame& game, const SControlInstance* controls, const char* tag, int player, int type) {
    int control = game.findLogicalControlByTag(tag);
    // A null, empty or unknown tag has already become -1 here. The player is tested before it
    // indexes the array on the next line.
    if (control < 0 || player < 0 || player >= CGame::kPlayerCount) {
        return -1;
    }
    const SControlInstance& p = controls[player];
    // The count test covers a player whose mappings have not been filled yet. With the defaults,
    // "TurnAxisName" asked for as an axis gives 8, and asked for as a button gives -1.
    if (control >= p.mMappings.mCount || p.mMappings[control].type != type) {
        return -1;
    }
    return p.mMappings[control].index;
}

} // namespace

// Accepts any port and does nothing.
void CGame::installController(int) {}

// Puts the table's names and mappings in place for every player, whether or not anyone is playing,
// and turns both inversions off.
void CGame::defaultControls() {
    for (int i = 0; i < kLogicalControlCount; ++i) {
        mLogicalControls[i] = {kDefaultControls[i].displayName, kDefaultControls[i].parserTag};
    }
    for (SControlInstance& player : mControls) {
        player.mMappings.n(0);
        // Mappings go in by table order, so control i sits at position i. mappingOfType relies on
        // this when it indexes mMappings with the number found by tag.
        for (const SDefaultControl& d : kDefaultControls) {
            player.mMappings.add(SControlMapping{d.index, d.type, d.invertGroup});
        }
        player.mInvert[0] = player.mInvert[1] = false;
    }
}

// With playersOnly false the latched state of all controllers is wiped first, including those no
// player holds. The players' own debouncing follows in both cases.
void CGame::debounceControls(bool playersOnly) {
    if (!playersOnly) {
        for (SController& c : gController) {
            std::memset(c.mLatched, 0, sizeof(c.mLatched));
        }
    }
    // Both limits are needed: gHeroCount says how many are in play, and kPlayerCount is as many as
    // mControls may be indexed for.
    for (int i = 0; i < gHeroCount && i < kPlayerCount; ++i) {
        mControls[i].debounceAll();
    }
}

void CGame::resetControls() {
    for (int i = 0; i < gHeroCount && i < kPlayerCount; ++i) {
        // A player without a physical controller gives null here and is passed over.
        if (SController* c = mControls[i].getPhysicalController()) {
            c->resetState();
        }
    }
}

// An unknown player gives -1; the setter below quietly ignores one.
int CGame::getPlayerPhysicalControllerPort(int player) {
    return player >= 0 && player < kPlayerCount ? mControls[player].mPort : -1;
}

void CGame::setPlayerPhysicalControllerPort(int player, int port) {
    if (player >= 0 && player < kPlayerCount) {
        mControls[player].mPort = port;
    }
}

// The player number is not used: one controller type holds for the whole game.
int CGame::getPlayerControllerType(int) const {
    return mControllerType;
}

int CGame::getLogicalControlCount() const {
    return kLogicalControlCount;
}

// A number outside the table gives the text "Unknown" and never null, so the result can be printed
// without a test. The parser tag lookup does the same.
const char* CGame::getLogicalControlDisplayName(int control) {
    return control >= 0 && control < kLogicalControlCount ? mLogicalControls[control].mDisplayName : "Unknown";
}

const char* CGame::getLogicalControlParserTag(int control) {
    return control >= 0 && control < kLogicalControlCount ? mLogicalControls[control].mParserTag : "Unknown";
}

SControlInstance* CGame::getControlInstance(int player) {
    return player >= 0 && player < kPlayerCount ? &mControls[player] : nullptr;
}

// Returns the control's number, its row in the table, or -1. It has to search by tag because
// display names repeat: four rows are called "Evade". For example, "@@OkButtonName@@" gives 27.
int CGame::findLogicalControlByTag(const char* tag) const {
    if (!tag) {
        return -1;
    }
    char name[kTagNameSize];
    unwrapTag(tag, name);
    if (name[0] == 0) {
        return -1;
    }
    for (int i = 0; i < kLogicalControlCount; ++i) {
        if (__kav_stricmp(name, mLogicalControls[i].mParserTag) == 0) {
            return i;
        }
    }
    return -1;
}

int CGame::getButtonMappingForLogicalControl(const char* tag, int player) const {
    return mappingOfType(*this, mControls, tag, player, eControlButton);
}

int CGame::getAxisMappingForLogicalControl(const char* tag, int player) const {
    return mappingOfType(*this, mControls, tag, player, eControlAxis);
}

// No default row is of the key type, so with the default mappings this gives -1 for every tag.
int CGame::getKeyMappingForLogicalControl(const char* tag, int player) const {
    return mappingOfType(*this, mControls, tag, player, eControlKey);
}
