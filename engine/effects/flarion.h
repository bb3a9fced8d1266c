// The effects manager. Only its start and stop exist yet; they do nothing until effects are
// built.
#pragma once

class CFlarion {
  public:
    void init();
    void kill();
    // Least form: no effect is cached yet, so there is nothing to remove (false).
    bool uncacheEffect(const char* name);
};

extern CFlarion* gFlarion;
