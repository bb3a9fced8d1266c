// The game's asset sets (see asset_sets.h).
#include "game/core/asset_sets.h"

void VelbinMainMenuAssets::releaseAssets() {}
void VelbinGlobalAssets::releaseAssets() {}
void VelbinGameTypeAssets::releaseAssets() {}
void VelbinEnvironmentAssets::releaseAssets() {}

textureStruct* VelbinGlobalAssets::getImage(int) {
    return nullptr;
}
