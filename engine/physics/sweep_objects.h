// The sweep-and-prune broad phase over the world's moving geoms. Only its start-up exists yet;
// it does nothing until the broad phase is built.
#pragma once

class CSweepObjects {
  public:
    void init();
};

extern CSweepObjects* gSweepObjects;
