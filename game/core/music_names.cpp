// The game's music cue names (see music_names.h).
#include "game/core/music_names.h"

namespace {
const char* const kMusicNames[] = {"NULL", "NULL", "NULL", "NULL"};
}

namespace Velbin {
const char* const* MusicNames = kMusicNames;
int MusicNameCount = int(sizeof(kMusicNames) / sizeof(kMusicNames[0]));
} // namespace Velbin
