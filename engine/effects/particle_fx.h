// The particle-effects facade through which the game starts, moves and advances effects. Only
// the simulation step's calls and the chunk handler's registration exist yet; they do nothing
// until effects are built.
#pragma once

#include <cstdint>

class CVector;
class CEulerAngles;

class CParticleFx {
  public:
    static void setViewForProcess(const CVector& position, const CEulerAngles& angles);
    static void process(float dt, int group);
    static void addPackageLoadHandlers(); // tag "_qfx"
    static void resetEffectInstances();   // stops every running effect
    static void resetEffectCache();       // frees the loaded effect definitions
};

enum ERenderMode : int32_t;
// The render modes of a view's first pass: 0 and 3.
bool isFirstPass(ERenderMode mode);
