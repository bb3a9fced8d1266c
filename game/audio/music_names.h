// The game's table of music cue names, which the sky-diving levels index: a level's music is
// four consecutive entries (its layers, which the evolving music brings in one after another as
// the player comes down the course), and "NULL" marks an entry without a cue. The tower levels
// keep a table of their own (VelbinTower::LevelMusicNames). A reader checks an index against the
// count before it reads; tests may point the table elsewhere.
#pragma once

namespace Velbin {
extern const char* const* MusicNames;
extern int MusicNameCount;
} // namespace Velbin
