// The game object (see velbin_game.h) and its one instance, which the engine's gGame points to
// from load time on.
#include "game/core/velbin_game.h"

#include "engine/game/front_end_text.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "game/core/asset_sets.h"
#include "game/core/level_table.h"
#include "game/core/velbin_actor.h"
#include "game/ui/language_str_map.h"

namespace {
VelbinGame ourGame;
}

// The address is a constant, so the pointer is set before constructors run, while the object
// itself is usable only once its own constructor has finished.
CGame* gGame = &ourGame;

VelbinGame::VelbinGame() {
    mCurrentLevelIndex = -1;
    Velbin::installLevelTableHooks();
    // The lambda captures nothing and reads Velbin::Text when called, not while this constructor
    // runs.
    setFrontEndTextHook([](int id) -> String { return Velbin::Text.translateSIDToLocalizedKAVString(id); });
    setGlobalAssetImageHook(VelbinGlobalAssets::getImage);
}

VelbinGame::~VelbinGame() = default;

bool VelbinGame::init() {
    if (!CGame::init()) {
        debugPrintf("CGame::Init Failure!\n");
        return false;
    }
    Velbin::LoadLevelProperties();
    clearAllDebugFlags();
    mPendingEnvironment = -1;
    return true;
}

void VelbinGame::unloadLevel() {
    // Raised before the engine's unload and lowered after it, so whatever that call runs sees
    // isUnloadingLevel() as true.
    mUnloadingLevel = true;
    CGame::unloadLevel();
    mUnloadingLevel = false;
}

void VelbinGame::aboutToRemoveActor(CActor* actor) {
    CGame::aboutToRemoveActor(actor);
    // The next actor is read after the callback returns, so a handler must not delete the actor
    // being told. The cast test has to come first, as static_cast checks nothing itself.
    for (CActor* a = getFirstActor(); a; a = a->getNextActorInSituation()) {
        if (CEntity::cast(a, VelbinActor::registryEntry.nameHash)) {
            static_cast<VelbinActor*>(a)->aboutToRemoveActor(actor);
        }
    }
}

bool VelbinGame::loadLevel(const char* name, String& error) {
    if (Velbin::GetIdxOfLevelWithFilename(name) == -1) {
        return false;
    }
    return CGameBase::loadLevel(name, error);
}

void BlockPointerActionsThisFrame() {
    // The cast yields null both for another kind of game object and for a null gGame.
    if (VelbinGame* game = dynamic_cast<VelbinGame*>(gGame)) {
        game->mPointerBlockedThisFrame = true;
    }
}

// Asking does not clear the byte, so repeated calls agree until something else changes it.
bool ArePointerActionsBlocked() {
    const VelbinGame* game = dynamic_cast<const VelbinGame*>(gGame);
    return game && game->mPointerBlockedThisFrame;
}
