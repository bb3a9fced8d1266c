// A written sample disc's level table as the runs of the built game reach its levels: the row of
// a level file, its slot in its environment's level list, and the save memory of a console
// whose profile has played up to a row. For the sample runs and the benchmarks of the built game.
#pragma once

#include <map>
#include <string>

// The first row of the disc's level table (`disc` the disc's directory) that plays the level
// file; -1 when none does or the table does not read.
int discLevelIndex(const std::string& disc, const std::string& fileName);

// That row's slot in its environment's level list: the rows of its environment before it, race
// rows left out; -1 when no row plays the file.
int discLevelListSlot(const std::string& disc, const std::string& fileName);

// The save memory of a console whose one profile (picture 1) has finished every level of the
// table before `level` and last played `level`, the volumes where the game puts them; with
// `handheldUnlocked`, the handheld levels unlocked as well.
std::map<std::string, std::string> consolePlayedUpTo(int level, bool handheldUnlocked = false);

// The save file ("Velbin") of a console with four profiles, pictures 1 to 4, none of which has
// finished a level, whose last level is `level` (the map opens on its environment's page).
std::string fourNewProfiles(int level = 0);
