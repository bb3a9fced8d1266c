// The particle-effects facade through which the game starts, moves and advances effects. Only
// the simulation step's calls and the chunk handler's registration exist yet; they do nothing
// until effects are built.
#pragma once

#include <cstdint>

class CVector;
class CEulerAngles;
class CMatrix;
class CStrList;
class String;

class CDisplayList;

class CParticleFx {
  public:
    // The running effects' nodes, and their debug overlay; no effect runs yet, so none.
    void addToDisplayList(CDisplayList& list);
    void addDebugToDisplayList(CDisplayList& list);

    static void setViewForProcess(const CVector& position, const CEulerAngles& angles);
    static void process(float dt, int group);
    static void addPackageLoadHandlers(); // tag "_qfx"
    static void resetEffectInstances();   // stops every running effect
    static void resetEffectCache();       // frees the loaded effect definitions

    // Least forms until effects are built: caching succeeds, starting gives no effect (-1), and
    // an effect that is not running ignores moves.
    static bool cacheEffect(const char* name, String& error, CStrList& warnings);
    static int startEffect(const char* name, int, bool);
    static void setEffectPosition(int handle, const CVector& position);
    static void setEffectOrientation(int handle, const CEulerAngles& angles);
    static void setEffectOrientation(int handle, const CMatrix& matrix);
    static int startedEffectCount; // start requests since start-up
    // Least forms of the handle operations: no effect runs yet, so none is active, and killing,
    // releasing, placing or timing one does nothing (false).
    static bool killEffect(int handle);
    static bool releaseEffect(int handle);
    static bool isEffectActive(int handle);
    static bool setEffectPositionAndOrientation(int handle, const CVector& position, const CEulerAngles& angles);
    static bool setEffectDuration(int handle, float seconds);
};

// The effects facade the views add the running effects through.
extern CParticleFx* gFx;

enum ERenderMode : int32_t;
// The render modes of a view's first pass: 0 and 3.
bool isFirstPass(ERenderMode mode);
