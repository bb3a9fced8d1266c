// The game's HUD overlay: its queued polygons are emptied at shut-down.
#pragma once

class CHUDPoly;

class CVelbinOverlay {
  public:
    void init();
    void render();

    int mPolyCount = 0;
    int mPolyCapacity = 0;
    CHUDPoly* mPolys = nullptr; // storage from the engine heap
};

extern CVelbinOverlay* gVelbinOverlay;
