// The engine's structured level text (a level's ".lvl" or a section's ".sec" under world/) read
// through the engine's own reader item by item, as the level loader walks it, so a line the
// game would stop at is found on the tool's side with its line number.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct SLevelTextWalk {
    bool ok = false;
    int line = 0;                                      // where the fault is (1 for the first line)
    std::string expected;                              // what was expected there
    std::string setName;                               // the top level's "set-filename", empty when it names none
    int setLine = 0;                                   // its line
    std::vector<std::pair<std::string, int>> sections; // the "section-list" block's names and lines
};

// The level loader's versions: older and newer files are refused.
inline constexpr int kLevelTextOldestVersion = 9;
inline constexpr int kLevelTextLatestVersion = 19;

SLevelTextWalk walkLevelText(const std::string& text);
