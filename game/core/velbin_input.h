// The game's remote input: the remotes polled once per frame into game events and cursors,
// bound to the level when play starts, and the cursors drawn at the end of the frame. Nothing
// is read or drawn yet.
#pragma once

class VelbinInput {
  public:
    void pollInput(float dt);
    void finalizeInit();
    void render(); // the remote cursors
};

extern VelbinInput* gVelbinInput;
