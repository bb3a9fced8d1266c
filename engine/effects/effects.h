// The effects system as start-up and the simulation step reach it: the manager and the
// facade through which the game moves and advances effects.
#pragma once

class CVector;
class CEulerAngles;

class CFlarion {
  public:
    void init();
    void kill();
};
extern CFlarion* gFlarion;

class CParticleFx {
  public:
    static void setViewForProcess(const CVector& position, const CEulerAngles& angles);
    static void process(float dt, int group);
    static void addPackageLoadHandlers(); // tag "_qfx"
};
