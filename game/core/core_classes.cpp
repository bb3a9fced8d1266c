// Start-up registration of the game core (see core_classes.h).
#include "game/core/core_classes.h"

#include "engine/script/kelvo_native.h"
#include "game/core/velbin_input.h"

namespace {

// Lets scripts switch the pointer model shown for a player. Each model proxy reads the player
// index as argument 0 of the call's block and forwards it to the matching input function, while
// the two spin-control proxies have empty bodies. initClass hands the whole table to the script
// engine in one call.
void VelbinInputGlobals_setHammerModel_proxy(void* block) {
    setInputModel(kelvoArgInt(block, 0), 1);
}

void VelbinInputGlobals_setNetModel_proxy(void* block) {
    setNetModel(kelvoArgInt(block, 0));
}

void VelbinInputGlobals_setNoModel_proxy(void* block) {
    setNoModel(kelvoArgInt(block, 0));
}

// The spin controls are never locked.
void VelbinInputGlobals_lockPlatformSpinControls_proxy(void*) {}
void VelbinInputGlobals_unlockPlatformSpinControls_proxy(void*) {}

// Each signature is paired with the proxy that unpacks it: a changed parameter list needs the same
// change in the kelvoArgInt indices.
const SKelvoNativeEntry kInputGlobalsNatives[] = {
    {"void setHammerModel(int playerIdx = 0)", VelbinInputGlobals_setHammerModel_proxy},
    {"void setNetModel(int playerIdx = 0)", VelbinInputGlobals_setNetModel_proxy},
    {"void setNoModel(int playerIdx = 0)", VelbinInputGlobals_setNoModel_proxy},
    {"void lockPlatformSpinControls(int playerIdx = -1)", VelbinInputGlobals_lockPlatformSpinControls_proxy},
    {"void unlockPlatformSpinControls(int playerIdx = -1)", VelbinInputGlobals_unlockPlatformSpinControls_proxy},
};

} // namespace

void VelbinInputGlobals::initClass() {
    kelvoExportNatives(nullptr, kInputGlobalsNatives);
}
