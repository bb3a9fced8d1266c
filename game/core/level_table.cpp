// The level table (see level_table.h).
#include "game/core/level_table.h"

#include "engine/runtime/diagnostics/debug_print.h"
#include "engine/runtime/game.h"
#include "platform/settings/settings.h"

#include <cstdio>

namespace Velbin {

Array<LevelProperty> LevelProperties;

namespace {
int tableCount() {
    return LevelProperties.mCount;
}
SLevelTableRow tableRow(int level) {
    const LevelProperty& p = LevelProperties[level];
    return SLevelTableRow{p.mNameStringId, p.mEnvironment, p.mFlag};
}
} // namespace

void installLevelTableHooks() {
    SLevelTableHooks hooks;
    hooks.count = tableCount;
    hooks.row = tableRow;
    hooks.isBossLevel = isLevelABossLevel;
    setLevelTableHooks(hooks);
}

bool LoadLevelProperties() {
    // The disc is the host directory of the setting "disc"; the name is fixed, so no outside
    // text reaches the path but the directory the user chose.
    const char* disc = PlatformGetSetting("disc");
    char path[4096];
    std::snprintf(path, sizeof(path), "%s/data/levelprops.dat", disc ? disc : ".");
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        debugPrintf("Can't open the level table data\\levelprops.dat\n");
        return false;
    }
    std::fclose(f);
    return true;
}

} // namespace Velbin

bool isLevelABossLevel(int) {
    return false;
}
