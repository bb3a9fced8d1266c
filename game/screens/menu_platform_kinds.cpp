// The simple platform kinds (see menu_platform_kinds.h).
#include "game/screens/menu_platform_kinds.h"

#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "game/core/asset_sets.h"
#include "game/core/logical_control.h"
#include "game/screens/menu_ids.h"

namespace {

// Adds each kind's own rules to the base platform's per-frame step for the selected platform. The
// main platform counts turn presses for its unlock sequence, the game mode platform rebuilds its
// slots from the player count, and the main and difficulty platforms also reset the drop zones.
// Each calls the base step for the turning.
constexpr int kDropZoneNone = 5;

// Only the first `notches` labels are read; -1 fills the rest.
struct LayoutSlot {
    int notches;
    int labels[2];
};
// By layout: one player, two players, three or four.
constexpr LayoutSlot kGameModeLayouts[] = {{1, {248, -1}}, {2, {226, 228}}, {1, {226, -1}}};

} // namespace

void ResetMenuDropZones() {
    // The first field of a player entry holds the drop zone under that controller's pointer.
    for (int k = 0; k < kMenuPlayers; ++k) {
        gGame->getCurrentPlayerInfo(k).mState = kDropZoneNone;
    }
}

void MainMenuPlatform::updateWhenPlatformIsSelected(float dt) {
    ResetMenuDropZones();
    MenuPlatform::updateWhenPlatformIsSelected(dt);
    if (!mRail || mRail->mState != eRailAtPlatform) {
        return;
    }
    for (int k = 0; k < kMenuPlayers; ++k) {
        const SControlInstance* controls = gGame->getControlInstance(k);
        if (!controls) {
            continue;
        }
        const MenuTurnPresses presses = GetMenuTurnPresses(k);
        if (presses.left) {
            mUnlockCount = 0;
        }
        if (presses.right) {
            ++mUnlockCount;
        }
        // The right press is counted before this test, so the twelfth may come in the same frame
        // as down. All controllers share the count, and it must be exactly 12: a thirteenth press
        // misses until a left press restarts it.
        if (controls->justPressed(eControlActionDown) && mUnlockCount == kUnlockTurns) {
            VelbinGlobalAssets::playSound(VelbinGlobalAsset::Sound::MenuOkPressed);
            mUnlockCount = 0;
            // The flag can only be toggled, so without this test repeating the sequence would
            // switch it off.
            if (!gGame->isDebugFlagSet(eDebugFlagUnlockAllLevels)) {
                gGame->toggleDebugFlag(eDebugFlagUnlockAllLevels);
                // The 0.8 build's sequence unlocks the handheld levels as well.
                if (isEarlyRevision()) {
                    gGame->getSaveSettings().mHandheldUnlocked = 1;
                }
            }
        }
    }
}

void GameModePlatform::init(CVector pos, int notches, MenuCameraRail* rail, float railDistance, CVector camOffset) {
    MenuPlatform::init(pos, notches, rail, railDistance, camOffset);
    // The base init disabled every slot; forgetting the layout makes the next selected update fill
    // them again.
    mLayout = kLayoutNone;
}

void GameModePlatform::updateWhenPlatformIsSelected(float dt) {
    MenuPlatform::updateWhenPlatformIsSelected(dt);
    const int players = gGame->getNumPlayers();
    const int layout = players <= 1 ? 0 : players == 2 ? 1 : 2;
    // Without this return the slots and description would be reset every frame.
    if (layout == mLayout) {
        return;
    }
    mLayout = layout;
    const LayoutSlot& l = kGameModeLayouts[layout];
    // Calls the base version by name: this class's own init would set mLayout back to none and
    // force a new layout every frame.
    MenuPlatform::init(mPos, l.notches, mRail, mRailDistance, mCamOffset);
    for (int i = 0; i < l.notches; ++i) {
        mSlots[i].mLabelId = l.labels[i];
        mSlots[i].mDescId = -1;
        mSlots[i].mTarget = eMenuPlatformDifficulty;
        mSlots[i].mEnabled = true;
    }
}

void DifficultyPlatform::updateWhenPlatformIsSelected(float dt) {
    ResetMenuDropZones();
    MenuPlatform::updateWhenPlatformIsSelected(dt);
}
