// A console played before, for the runs and benchmarks of the built game that start from a
// saved profile: the save file the writer makes and the sample disc's level table read back.
#pragma once

#include <filesystem>
#include <string>

// The save file of a console played up to `level`: one profile (picture 1) that finished every
// level before it, that level its last one, the volumes where the game puts them.
std::string savedUpToLevel(int level);

// The row of the level table in `disc` (data/levelprops.dat) that plays the level file
// `fileName`; -1 when none does (or the table does not read).
int levelTableRow(const std::filesystem::path& disc, const std::string& fileName);
