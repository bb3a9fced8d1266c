// The game's asset sets: holders that each load one disc package and cache the assets its name
// table lists. Only their release at shut-down exists yet, and there is nothing to release; of
// the name tables, the sky-diving game type's models, sounds and animated models are here, and
// the game-type set answers for them as a set that is not loaded.
#pragma once

#include "engine/sound/sound_classes.h"

#include <cstdint>

class CModel;
class CVector;

// The sky-diving game type's tables: an entry's position is its identity, its name the file
// name without extension.
namespace SkydivingGameTypeAsset {
namespace Model {
enum EName : int32_t {
    SkyRing = 0,
    SkyHealthPickup = 1,
    SkyBulletShape = 2,
    SkyBomb = 3,
    SkyDoorStar = 4, // then triangle, square, circle, heart: 4 + shape
    SkyDoorTriangle = 5,
    SkyDoorSquare = 6,
    SkyDoorCircle = 7,
    SkyDoorHeart = 8,
    SkyShapeStar = 9, // then triangle, square, circle, heart: 9 + shape
    SkyShapeTriangle = 10,
    SkyShapeSquare = 11,
    SkyShapeCircle = 12,
    SkyShapeHeart = 13,
    CharacterPibbetSkydiver = 14,
    SkyBooster = 15,
    SkyObstacleMine = 16,
    Count = 17,
};
// Null outside the table.
const char* GetFileName(EName name);
} // namespace Model

namespace Sound {
enum EName : int32_t {
    SkydiveShootShape = 0,
    SkydivePickupShape = 1,
    SkydiveVelbinHurt = 2,
    SkydiveVelbinDies = 3,
    SkydivePibbetKilled = 4,
    SkydiveShapeDoorLockUnlocked = 5,
    SkydiveShapeDoorUnlocked = 6,
    SkydiveOutOfAmmo = 7,
    SkydivePibbetFormationFlyIn = 8,
    SkydivePibbetFormationFlyOut = 9,
    SkydivePibbetRocketeerJetEngine = 10,
    SkydivePibbetFallsPast = 11,
    SkydiveAmbientWind = 12,
    SkyBossZeppelinNonEffectiveHit = 13,
    SkyBossZeppelinEffectiveHit = 14,
    SkyComboMilestone1Achieved = 15,
    SkyComboMilestone2Achieved = 16,
    SkyBombDetonation = 17,
    jetPackHit = 18,
    JetPackHit2 = 19,
    JetPackFly = 20,
    Count = 21,
};
const char* GetFileName(EName name);
} // namespace Sound

namespace AnimatedModel {
enum EName : int32_t {
    CharacterPibbetSkydiver = 0,
    CharacterVelbinSkydiverPlayer1 = 1, // then players 2 to 4: 1 + controller
    CharacterVelbinSkydiverPlayer2 = 2,
    CharacterVelbinSkydiverPlayer3 = 3,
    CharacterVelbinSkydiverPlayer4 = 4,
    CharacterBossFokkerBomb = 5,
    VelbinRocket = 6,
    Count = 7,
};
const char* GetFileName(EName name);
} // namespace AnimatedModel
} // namespace SkydivingGameTypeAsset

class VelbinMainMenuAssets {
  public:
    static void releaseAssets();
};

struct textureStruct;
class HSound;

class VelbinGlobalAssets {
  public:
    static constexpr int kSoundCount = 14;

    static void releaseAssets();
    // The set's image table by number; null while the set is not loaded (it is not built yet).
    static textureStruct* getImage(int image);
    // The set's sound table by number (0 "MenuOkPressed" .. 13 "PickupHit"); its cues stay
    // uncached until the set loads them. Null outside the table.
    static HSound* getSound(int sound);
};

class VelbinGameTypeAssets {
  public:
    static void releaseAssets();
    // The model loaded into the slot; null while the set is not loaded (it is not built yet).
    static CModel* get(SkydivingGameTypeAsset::Model::EName name);
    // The slot's sound: its cue stays uncached until the set loads it (the slot outside the
    // table is an uncached sound of its own).
    static HSound& getSound(SkydivingGameTypeAsset::Sound::EName name);
    // Starts the slot's sound once, unpositioned or at a position: an uncached slot starts
    // nothing.
    static HSoundInstance playSound(SkydivingGameTypeAsset::Sound::EName name);
    static HSoundInstance playSound(SkydivingGameTypeAsset::Sound::EName name, const CVector& position);
};

class VelbinEnvironmentAssets {
  public:
    static void releaseAssets();
};
