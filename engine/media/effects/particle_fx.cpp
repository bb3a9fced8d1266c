// The particle-effects facade (see particle_fx.h).
#include "engine/media/effects/particle_fx.h"

#include "engine/files/archive/package.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/media/effects/flarion.h"

namespace {

// Shared by the two timed methods, addToDisplayList and process; the other forwards run untimed.
ProfileTag profileTag_fxAddToDisplayList("CParticleFx_addToDisplayList");
ProfileTag profileTag_fxProcess("CParticleFx_process");

// The methods are static, so a call through gFx and one through the class name reach the same
// code. The object has no state and exists to give the pointer something to point at.
CParticleFx theParticleFx;

} // namespace

// An address constant, so the pointer is already set while other files' static constructors run.
// The manager behind gFlarion is a separate matter: it must be in place before any method that
// forwards to it is called.
CParticleFx* gFx = &theParticleFx;

void CParticleFx::resetEffectInstances() {
    gFlarion->resetEffectInstances();
}

void CParticleFx::resetEffectCache() {
    gFlarion->resetEffectCache();
}

void CParticleFx::addToDisplayList(CDisplayList& list) {
    // A local guard: it is destroyed after the manager's call has returned, so the scope spans the
    // whole forwarded call.
    ProfileScope scope(profileTag_fxAddToDisplayList);
    // The group is fixed here, while startEffect and process take theirs from the caller. An
    // effect started in group 1 is not asked for by this call.
    gFlarion->addToDisplayList(list, 0);
}

void CParticleFx::addDebugToDisplayList(CDisplayList& list) {
    gFlarion->addDebugToDisplayList(list);
}

void CParticleFx::setViewForProcess(const CVector& position, const CEulerAngles& angles) {
    gFlarion->setViewForProcess(position, angles);
}

void CParticleFx::process(float dt, int group) {
    ProfileScope scope(profileTag_fxProcess);
    // The time step goes on as given, with no clamping or scaling at this level.
    gFlarion->process(dt, group);
}

void CParticleFx::getMemoryUsageReport(COutStream& out, bool detailed) {
    gFlarion->getMemoryUsageReport(out, detailed);
}

bool CParticleFx::cacheEffect(const char* name, String& error, CStrList& messages) {
    return gFlarion->cacheEffect(name, error, messages);
}

int CParticleFx::startEffect(const char* name, int group, bool useEffectHeap) {
    // The facade keeps no record of the handle, so the caller must hold on to it to move, detach
    // or stop the effect later.
    return gFlarion->startEffect(name, group, useEffectHeap);
}

bool CParticleFx::killEffect(int handle) {
    return gFlarion->killEffect(handle);
}

bool CParticleFx::releaseEffect(int handle) {
    return gFlarion->releaseEffect(handle);
}

bool CParticleFx::isEffectActive(int handle) {
    return gFlarion->isEffectActive(handle);
}

bool CParticleFx::setEffectPosition(int handle, const CVector& position) {
    return gFlarion->setEffectPosition(handle, position);
}

bool CParticleFx::setEffectOrientation(int handle, const CEulerAngles& angles) {
    return gFlarion->setEffectOrientation(handle, angles);
}

bool CParticleFx::setEffectOrientation(int handle, const CMatrix& orientation) {
    // Overload resolution on the argument type picks the manager's matching version, so angles are
    // not converted to a matrix here.
    return gFlarion->setEffectOrientation(handle, orientation);
}

bool CParticleFx::setEffectPositionAndOrientation(int handle, const CVector& position, const CEulerAngles& angles) {
    return gFlarion->setEffectPositionAndOrientation(handle, position, angles);
}

bool CParticleFx::setEffectDuration(int handle, float seconds) {
    return gFlarion->setEffectDuration(handle, seconds);
}

bool CParticleFx::attachEffectPositionAndOrientation(int handle, const CVector* position, const CMatrix* orientation) {
    // The pointers themselves are handed on, null or not, and nothing is copied at this level; the
    // set calls take references instead.
    return gFlarion->attachEffectPositionAndOrientation(handle, position, orientation);
}

bool CParticleFx::attachEffectToDeformableModelTag(int handle, const CDeformableModelInstance* model,
                                                   const CVector* position, const CMatrix* orientation,
                                                   const char* tag) {
    return gFlarion->attachEffectToDeformableModelTag(handle, model, position, orientation, tag);
}

bool CParticleFx::attachEffectToDeformableModelBone(int handle, const CDeformableModelInstance* model,
                                                    const CVector* position, const CMatrix* orientation, int bone) {
    return gFlarion->attachEffectToDeformableModelBone(handle, model, position, orientation, bone);
}

bool CParticleFx::detachEffect(int handle) {
    return gFlarion->detachEffect(handle);
}

void CParticleFx::addPackageLoadHandlers() {
    // The one operation that does not go through gFlarion. Registration has to come before loading
    // a package whose "_qfx" chunks are wanted.
    addPackageLoadHandler("_qfx", packageHandler__qfx);
}
