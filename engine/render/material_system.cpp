// The material system's script class (see render_classes.h).
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/strings/kstring.h"
#include "engine/render/material.h"
#include "engine/render/render_classes.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

// Lets scripts read and replace one controller of a material's texture transform, naming the
// material by string. Both script functions take the same path: a shared helper checks the object
// and loads the material, which adds a reference, then setTransformSlot() or getTransformSlot()
// copies the waveform, and the proxy gives the reference back. The material comes from the shared
// cache, so a change is seen by whatever else uses that entry.
CMaterialSystem gMaterialSystem;

namespace {

bool isTransformSlot(E2DTransformControllerSlot slot) {
    // The unsigned compare rejects negative slots as well: -1 becomes 4294967295, far above the
    // controller count.
    if (unsigned(slot) < unsigned(C2DTransform::kControllers)) {
        return true;
    }
    debugPrintf("setMaterialAnimation(): Unknown transform controller %d\n", int(slot));
    return false;
}

// The method's material by name, or null after the method's complaint. Called on no object,
// the script is stopped instead.
CMaterial* loadScriptMaterial(void* block, const char* method, const char* errorFormat) {
    if (kelvoArgInt(block, 0) == 0) {
        String text;
        text.printf("CMaterialSystem::%s - called on NULL object", method);
        KelvoVirtualMachine::nativeFunctionException(text, eKelvoNativeException);
        return nullptr;
    }
    String error;
    // Success adds a reference, so each caller must pair a non-null result with removeReference().
    CMaterial* material = CMaterialCache::loadByName(kelvoArgString(block, 4), 0, error);
    if (!material) {
        debugPrintf(errorFormat, static_cast<const char*>(error));
    }
    return material;
}

// void setMaterialAnimation(string name, E2DTransformControllerSlot transformSlot, @SWaveformControl wave)
void CMaterialSystem_setMaterialAnimation_proxy(void* block) {
    CMaterial* material = loadScriptMaterial(block, "setMaterialAnimation", "ERROR: setMaterialAnimationWave: %s\n");
    if (!material) {
        return;
    }
    const auto* wave = static_cast<const SWaveformControl*>(kelvoArgVariable(block, 12, sizeof(SWaveformControl)));
    // A null wave skips only the copy; control still reaches the release below, so the reference
    // count stays balanced.
    if (wave) {
        setTransformSlot(&material->transform, E2DTransformControllerSlot(kelvoArgInt(block, 8)), wave);
    }
    CMaterialCache::removeReference(material);
}

// void getMaterialAnimation(string name, E2DTransformControllerSlot transformSlot, @SWaveformControl wave)
void CMaterialSystem_getMaterialAnimation_proxy(void* block) {
    CMaterial* material = loadScriptMaterial(block, "getMaterialAnimation", "ERROR: getMaterialAnimationWave: %s\n");
    if (!material) {
        return;
    }
    auto* wave = static_cast<SWaveformControl*>(kelvoArgVariable(block, 12, sizeof(SWaveformControl)));
    if (wave) {
        getTransformSlot(&material->transform, E2DTransformControllerSlot(kelvoArgInt(block, 8)), wave);
    }
    CMaterialCache::removeReference(material);
}

} // namespace

void setTransformSlot(C2DTransform* transform, E2DTransformControllerSlot slot, const SWaveformControl* wave) {
    if (isTransformSlot(slot)) {
        wave->copyTo(transform->controllers[slot]);
    }
    // Comes after the copy, so that it works on the new controller values.
    transform->slam();
}

void getTransformSlot(const C2DTransform* transform, E2DTransformControllerSlot slot, SWaveformControl* wave) {
    // An unknown slot leaves the caller's waveform as it was.
    if (isTransformSlot(slot)) {
        *wave = transform->controllers[slot];
    }
}

void CMaterialSystem::initClass() {
    // No size: scripts never make one of their own, they use the global.
    KelvoVirtualMachine::exportClass("CMaterialSystem", nullptr, -1);
    // The declared parameters fix the offsets the proxy reads: object at 0, name at 4, slot at 8,
    // wave at 12. Change the text and the proxy together.
    KelvoVirtualMachine::exportNativeFunction(
        "CMaterialSystem",
        "void setMaterialAnimation(string name, E2DTransformControllerSlot transformSlot, @SWaveformControl wave)",
        CMaterialSystem_setMaterialAnimation_proxy);
    KelvoVirtualMachine::exportNativeFunction(
        "CMaterialSystem",
        "void getMaterialAnimation(string name, E2DTransformControllerSlot transformSlot, @SWaveformControl wave)",
        CMaterialSystem_getMaterialAnimation_proxy);
}
