// The words check: what the screens a player reaches show is on the disc. Every string id a
// screen draws (screen_words.h), every level's name in the level table, every environment's
// name and every caption of the sprites the screens and the levels' prompts play has a text in
// every language's string table; every picture a screen, an asset set or such a sprite names is
// on the disc. A game that lacks them draws an empty box, a blank button or nothing at all, and
// says nothing.
#pragma once

#include "tools/mkdisc/disc_check.h"

#include <string>

// `files` counts the names checked; each failure is "WHAT: WHY", in the order checked.
SDiscCheckResult checkDiscWords(const std::string& discDir);

// The caption names of a sprite file's frames (".sa", in the order they come), read as far as
// the file holds whole clips; names the sprite reader would refuse are left out.
std::vector<std::string> spriteCaptionNames(const std::string& bytes);
