// What the game's screens name by themselves, for the words check (disc_words.h): the string
// ids they draw and the pictures and sprites they load by a fixed name. The rest of what a
// reachable screen shows the game names through tables the check reads from the game or the
// disc (the asset sets' names, the level table's level names, the environments' names) and
// through the sprites' own captions and pictures. Screens no road reaches (the stand-alone title
// screen, the story level's pages, the developer's level list) are left out.
#pragma once

#include <vector>

struct SScreenWord {
    int id;
    const char* use; // where it shows, for the check's message
};

struct SScreenName {
    const char* name; // as the screen names it, without its extension ("ui\SSCircle")
    const char* use;
};

const std::vector<SScreenWord>& screenWords();
// Pictures: "art\<name>.tex" on the disc.
const std::vector<SScreenName>& screenPictures();
// Sprites: "data\<name>.sa" on the disc.
const std::vector<SScreenName>& screenSprites();
