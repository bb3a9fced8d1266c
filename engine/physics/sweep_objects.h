// The sweep-and-prune broad phase over the world's moving geoms. Only its start-up and the two
// calls of island wake-ups exist yet; they register and wake nothing until the broad phase is
// built.
#pragma once

class dxGeom;

class CSweepObjects {
  public:
    void init();
    // Registers the geom at once; 1 on success.
    int addObject(dxGeom* g);
    // Wakes the bodies reachable from a slot through the broad phase's overlapping pairs.
    void activateIslandRecursive(int id, bool checkSet);
};

extern CSweepObjects* gSweepObjects;
