// The particle-effects facade: the narrow door through which engine and game code cache, start,
// move, attach, release and kill effects by handle, and through which the engine drives them
// each frame. It holds no state: every operation forwards to the effects manager (flarion.h)
// with the same arguments and returns its result. Handle 0 names no instance; a handle whose
// instance has died is refused (false, nothing done).
#pragma once

#include <cstdint>

class CDeformableModelInstance;
class CDisplayList;
class CEulerAngles;
class CMatrix;
class COutStream;
class CStrList;
class CVector;
class String;

class CParticleFx {
  public:
    static void resetEffectInstances();
    static void resetEffectCache();
    // Draws group 0.
    static void addToDisplayList(CDisplayList& list);
    static void addDebugToDisplayList(CDisplayList& list);
    static void setViewForProcess(const CVector& position, const CEulerAngles& angles);
    static void process(float dt, int group);
    static void getMemoryUsageReport(COutStream& out, bool detailed);
    static bool cacheEffect(const char* name, String& error, CStrList& messages);
    static int startEffect(const char* name, int group, bool useEffectHeap);
    static bool killEffect(int handle);
    static bool releaseEffect(int handle);
    static bool isEffectActive(int handle);
    static bool setEffectPosition(int handle, const CVector& position);
    static bool setEffectOrientation(int handle, const CEulerAngles& angles);
    static bool setEffectOrientation(int handle, const CMatrix& orientation);
    static bool setEffectPositionAndOrientation(int handle, const CVector& position, const CEulerAngles& angles);
    static bool setEffectDuration(int handle, float seconds);
    static bool attachEffectPositionAndOrientation(int handle, const CVector* position, const CMatrix* orientation);
    static bool attachEffectToDeformableModelTag(int handle, const CDeformableModelInstance* model,
                                                 const CVector* position, const CMatrix* orientation, const char* tag);
    static bool attachEffectToDeformableModelBone(int handle, const CDeformableModelInstance* model,
                                                  const CVector* position, const CMatrix* orientation, int bone);
    static bool detachEffect(int handle);
    // Registers the handler of "_qfx" chunks with the package loader.
    static void addPackageLoadHandlers();
};

// The one facade object, for the views and actors that call through a pointer.
extern CParticleFx* gFx;
