// The game's music cue names (see music_names.h).
#include "game/audio/music_names.h"

namespace {
// As the tower's table begins: "NULL", then a piece of four layers, so that a level that names
// no music (number 0) plays the piece's first three. Each piece after it takes four entries the
// same way, a "NULL" and its three layers: the sky course's from 5, the zeppelin's from 9, the
// bomber's from 13 and the prince's from 17.
const char* const kMusicNames[] = {
    "NULL",           "MusicSkyfallA",  "MusicSkyfallB",  "MusicSkyfallC", "MusicSkyfallD", "NULL",
    "MusicCloudhopA", "MusicCloudhopB", "MusicCloudhopC", "NULL",          "MusicAirshipA", "MusicAirshipB",
    "MusicAirshipC",  "NULL",           "MusicBomberA",   "MusicBomberB",  "MusicBomberC",  "NULL",
    "MusicPrinceA",   "MusicPrinceB",   "MusicPrinceC"};
} // namespace

namespace Velbin {
const char* const* MusicNames = kMusicNames;
int MusicNameCount = int(sizeof(kMusicNames) / sizeof(kMusicNames[0]));
} // namespace Velbin
