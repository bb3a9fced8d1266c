// The level table: the game knows its levels from "levelprops.dat" in the disc's "data"
// directory, read once at start-up. From then on a level is named by its index in the table
// everywhere (level lists, loading, saved progress, asset loading), and the game object refuses
// a level file the table does not list. Also the game types, environments and shape kinds the
// table and most game code use, with the shapes' colours.
//
// The file, all bytes and characters: the level count N (at most 255); per level 179 bytes: the
// file name (48, NUL-padded), the display-name string key (128, NUL-padded), the game type, the
// environment and the LMPR flag (0 no, anything else yes); then one more byte, read and ignored.
#pragma once

#include "engine/ground/strings/kvarray.h"

#include <cstdint>

namespace Velbin {

enum EGameType : int32_t {
    eGameTypeTower = 0,     // package "TowerGameType"
    eGameTypeSkydiving = 1, // package "SkydivingGameType"
    eGameTypeMiniGame = 2,  // no package; started from the mini-game selection
};

enum EEnvironmentType : int32_t {
    eEnvGrass = 0,
    eEnvCavern = 1,
    eEnvIce = 2,
    eEnvAboveWater = 3,
    eEnvUnderwater = 4,
    eEnvWhale = 5,
    eEnvLava = 6,
    eEnvCity = 7,
    eEnvMoonbase = 8,
    eEnvVortex = 9,
    eEnvSpinningTower = 10,
};

// The shape kinds of stacks and slots; platform slot k carries kind k.
enum EShape : int32_t {
    eShapeStar = 0,
    eShapeTriangle = 1,
    eShapeSquare = 2,
    eShapeCircle = 3,
    eShapeHeart = 4,
    eShapeNone = 5,
};

// ARGB; white for none and anything outside the kinds.
uint32_t GetShapeColor(EShape shape);

// One row; the row's index is the level's.
struct LevelProperty {
    char mFileName[48];       // as the level loader takes it
    char mNameStringKey[128]; // the display name's key in the language map
    int32_t mNameStringID;    // its id there; 5 when the key is unknown
    EGameType mGameType;
    EEnvironmentType mEnvType;
    bool mIsLMPRLevel; // only in the LMPR level select; a tower level then plays on its screen
};

extern Array<LevelProperty> LevelProperties;

// Empties the table and reads "data\levelprops.dat"; a missing file leaves it empty. Reading
// stops at the end of the file keeping the rows read whole.
void LoadLevelProperties();
// The first row whose file name equals `name` ignoring case; -1 when none.
int GetIdxOfLevelWithFilename(const char* name);
// The first row of the game type; -1 when none.
int GetIdxOfFirstLevelOfGameType(EGameType type);

// Hands the table's rows and the boss levels to the engine's profiles.
void installLevelTableHooks();

} // namespace Velbin

// True when the level is a boss level (none while the table is empty).
bool isLevelABossLevel(int level);
