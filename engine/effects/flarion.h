// The effects manager. Only its start and stop exist yet; they do nothing until effects are
// built.
#pragma once

class CFlarion {
  public:
    void init();
    void kill();
};

extern CFlarion* gFlarion;
