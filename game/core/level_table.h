// The level table "levelprops.dat" in the "data" directory of the disc. Only its presence is
// checked so far; its rows are read when the game's language map exists.
#pragma once

namespace Velbin {

// Opens the table; false (with a debug line) when the disc has none.
bool LoadLevelProperties();

} // namespace Velbin
