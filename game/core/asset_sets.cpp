// The game's asset sets (see asset_sets.h).
#include "game/core/asset_sets.h"

#include "engine/sound/sound_classes.h"

void VelbinMainMenuAssets::releaseAssets() {}
void VelbinGlobalAssets::releaseAssets() {}
void VelbinGameTypeAssets::releaseAssets() {}
void VelbinEnvironmentAssets::releaseAssets() {}

textureStruct* VelbinGlobalAssets::getImage(int) {
    return nullptr;
}

HSound* VelbinGlobalAssets::getSound(int sound) {
    static HSound sounds[kSoundCount];
    return sound >= 0 && sound < kSoundCount ? &sounds[sound] : nullptr;
}
