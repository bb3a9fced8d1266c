// The game types' base (see velbin_game_type.h).
#include "game/core/velbin_game_type.h"

#include "engine/game/game.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "game/screens/stat_counters.h"

namespace {

constexpr int kPartyPlayMode = 2;

// The script function takes no arguments, so slot 0 of the block is used only for the returned
// bool.
void VelbinGameTypeGlobals_isPartyPlay_proxy(void* block) {
    kelvoSetBool(block, 0, VelbinGameTypeGlobals::isPartyPlay());
}

} // namespace

// No create function: a level makes only the concrete game types.
ENTITY_CLASS_RECORD(VelbinGameType, VelbinActor, nullptr, nullptr, 1, int(sizeof(VelbinGameType)));
ENTITY_CLASS_REGISTRATION(VelbinGameType);

VelbinGameType::~VelbinGameType() = default;

void VelbinGameType::renderLast() {}

void VelbinGameType::resetVars() {
    mLocalPlayerIndex = -1;
    mPlayTime = 0.0f;
    mResetWords[0] = 0;
    mResetWords[1] = 0;
    // The counter collection is one global object, so resetting a second game type also drops the
    // counters added since the first was reset.
    gVelbinStatCounterCollection.resetVars();
}

void VelbinGameTypeGlobals::initClass() {
    KelvoVirtualMachine::exportNativeFunction(nullptr, "bool isPartyPlay()", VelbinGameTypeGlobals_isPartyPlay_proxy);
}

bool VelbinGameTypeGlobals::isPartyPlay() {
    // Reads gGame directly, so the game object must exist before a script asks.
    return gGame->getGameMode() == kPartyPlayMode;
}
