// The level table "levelprops.dat" in the "data" directory of the disc. Only its presence is
// checked so far; its rows are read when the game's language map exists, so the table the
// profiles walk is empty until then.
#pragma once

#include "engine/files/strings/kvarray.h"

namespace Velbin {

// One level of the table as the profiles read it.
struct LevelProperty {
    int mNameStringId = 0;
    int mEnvironment = 0;    // 0 to 10
    unsigned char mFlag = 0; // set: skipped by environment access and handheld-level tests
};

extern Array<LevelProperty> LevelProperties;

// Opens the table; false (with a debug line) when the disc has none.
bool LoadLevelProperties();

// Hands the table and the boss levels to the engine's profiles.
void installLevelTableHooks();

} // namespace Velbin

// True when the level is a boss level (none while the table is empty).
bool isLevelABossLevel(int level);
