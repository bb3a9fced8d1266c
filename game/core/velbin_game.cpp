// The game object (see velbin_game.h) and its one instance, which the engine's gGame points to
// from load time on.
#include "game/core/velbin_game.h"

#include "engine/runtime/diagnostics/debug_print.h"
#include "engine/runtime/front_end_text.h"
#include "game/core/asset_sets.h"
#include "game/core/level_table.h"
#include "game/core/velbin_actor.h"
#include "game/ui/language_str_map.h"
#include "platform/settings/settings.h"

namespace {
VelbinGame ourGame;
const char* const kComputerPlayerSetting = "computer-player";
} // namespace

CGame* gGame = &ourGame;

VelbinGame::VelbinGame() {
    mCurrentLevelIndex = -1;
    Velbin::installLevelTableHooks();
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
    restartComputerPlayerSkills();
    if (PlatformGetSettingNumber(kComputerPlayerSetting, 0, -1) >= 0) {
        toggleDebugFlag(eDebugFlagUseAIPlayer);
    }
    return true;
}

int VelbinGame::takeComputerPlayerSkill() {
    long long skill = PlatformGetSettingNumber(kComputerPlayerSetting, mComputerPlayerTowers, -1);
    if (skill < 0 && mComputerPlayerTowers > 0) {
        skill = PlatformGetSettingNumber(kComputerPlayerSetting, mComputerPlayerTowers - 1, -1);
    } else if (skill >= 0) {
        ++mComputerPlayerTowers;
    }
    return skill < 0 ? kDebugComputerPlayerSkill : int(skill);
}

void VelbinGame::unloadLevel() {
    mUnloadingLevel = true;
    CGame::unloadLevel();
    mUnloadingLevel = false;
}

void VelbinGame::aboutToRemoveActor(CActor* actor) {
    CGame::aboutToRemoveActor(actor);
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
    if (VelbinGame* game = dynamic_cast<VelbinGame*>(gGame)) {
        game->mPointerBlockedThisFrame = true;
    }
}

bool ArePointerActionsBlocked() {
    const VelbinGame* game = dynamic_cast<const VelbinGame*>(gGame);
    return game && game->mPointerBlockedThisFrame;
}
