// The game's music cue names (see music_names.h).
#include "game/audio/music_names.h"

namespace {
// As the tower's table begins: "NULL", then a piece of four layers, so that a level that names
// no music (number 0) plays the piece's first three.
const char* const kMusicNames[] = {"NULL", "MusicSkyfallA", "MusicSkyfallB", "MusicSkyfallC", "MusicSkyfallD"};
} // namespace

namespace Velbin {
const char* const* MusicNames = kMusicNames;
int MusicNameCount = int(sizeof(kMusicNames) / sizeof(kMusicNames[0]));
} // namespace Velbin
