// The script groups of the engine runtime as the start-up registers them. Each name stands
// for its group until the group itself is built: it exports nothing yet (the script machine
// binds natives).
#pragma once

// The game object's global natives for level scripts.
class GameGlobals {
  public:
    static void initClass();
};

// The game base's natives for level scripts.
class GameBaseGlobals {
  public:
    static void initClass();
};
