// The game's table of music cue names, which levels index: a level's music is four consecutive
// entries (its layers), and "NULL" marks an entry without a cue. The cue names come with the
// game's sound tables; until then the table holds one level's worth of empty entries, so every
// level plays without music. A reader checks an index against the count before it reads.
#pragma once

namespace Velbin {
extern const char* const* MusicNames;
extern int MusicNameCount;
} // namespace Velbin
