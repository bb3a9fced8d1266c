// The game's asset sets (see asset_sets.h).
#include "game/core/asset_sets.h"

#include "engine/sound/sound_classes.h"

namespace {

template <int N> const char* tableName(const char* const (&table)[N], int index) {
    return index >= 0 && index < N ? table[index] : nullptr;
}

const char* const kSkyModels[SkydivingGameTypeAsset::Model::Count] = {
    "SkyRing",          "SkyHealthPickup", "SkyBulletShape", "SkyBomb",       "SkyDoorStar",
    "SkyDoorTriangle",  "SkyDoorSquare",   "SkyDoorCircle",  "SkyDoorHeart",  "SkyShapeStar",
    "SkyShapeTriangle", "SkyShapeSquare",  "SkyShapeCircle", "SkyShapeHeart", "CharacterPibbetSkydiver",
    "SkyBooster",       "SkyObstacleMine",
};

const char* const kSkySounds[SkydivingGameTypeAsset::Sound::Count] = {
    "SkydiveShootShape",
    "SkydivePickupShape",
    "SkydiveVelbinHurt",
    "SkydiveVelbinDies",
    "SkydivePibbetKilled",
    "SkydiveShapeDoorLockUnlocked",
    "SkydiveShapeDoorUnlocked",
    "SkydiveOutOfAmmo",
    "SkydivePibbetFormationFlyIn",
    "SkydivePibbetFormationFlyOut",
    "SkydivePibbetRocketeerJetEngine",
    "SkydivePibbetFallsPast",
    "SkydiveAmbientWind",
    "SkyBossZeppelinNonEffectiveHit",
    "SkyBossZeppelinEffectiveHit",
    "SkyComboMilestone1Achieved",
    "SkyComboMilestone2Achieved",
    "SkyBombDetonation",
    "jetPackHit",
    "JetPackHit2",
    "JetPackFly",
};

const char* const kSkyAnimatedModels[SkydivingGameTypeAsset::AnimatedModel::Count] = {
    "CharacterPibbetSkydiver",
    "CharacterVelbinSkydiverPlayer1",
    "CharacterVelbinSkydiverPlayer2",
    "CharacterVelbinSkydiverPlayer3",
    "CharacterVelbinSkydiverPlayer4",
    "CharacterBossFokkerBomb",
    "VelbinRocket",
};

} // namespace

const char* SkydivingGameTypeAsset::Model::GetFileName(EName name) {
    return tableName(kSkyModels, name);
}
const char* SkydivingGameTypeAsset::Sound::GetFileName(EName name) {
    return tableName(kSkySounds, name);
}
const char* SkydivingGameTypeAsset::AnimatedModel::GetFileName(EName name) {
    return tableName(kSkyAnimatedModels, name);
}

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

CModel* VelbinGameTypeAssets::get(SkydivingGameTypeAsset::Model::EName) {
    return nullptr;
}

HSound& VelbinGameTypeAssets::getSound(SkydivingGameTypeAsset::Sound::EName name) {
    static HSound sounds[SkydivingGameTypeAsset::Sound::Count];
    static HSound outside;
    if (name < 0 || name >= SkydivingGameTypeAsset::Sound::Count) {
        outside = HSound();
        return outside;
    }
    return sounds[name];
}

HSoundInstance VelbinGameTypeAssets::playSound(SkydivingGameTypeAsset::Sound::EName name) {
    HSound& sound = getSound(name);
    return sound ? sound.start(nullptr, nullptr, 0, false) : HSoundInstance();
}

HSoundInstance VelbinGameTypeAssets::playSound(SkydivingGameTypeAsset::Sound::EName name, const CVector& position) {
    HSound& sound = getSound(name);
    return sound ? sound.start(position, nullptr, nullptr, 0) : HSoundInstance();
}
