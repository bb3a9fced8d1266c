// The effects subsystem's script functions (see effects_classes.h).
#include "engine/media/effects/effects_classes.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/effects/effect.h"
#include "engine/media/effects/flarion.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <cstdio>

// A failure is only logged: the script goes on without the effect.
void ParticleFxGlobals_cacheEffect_proxy(void* block) {
    // The second argument of kelvoArgString is an offset into the block. A void function has no
    // result there, so its first argument is at 0.
    const char* name = kelvoArgString(block, 0);
    String error;
    CStrList messages;
    if (!gFlarion->cacheEffect(name, error, messages)) {
        debugPrintf("Couldn't cache '%s'.  %s\n", name, static_cast<const char*>(error));
    }
}

// Angles in radians: the orientation vector's x, y and z are pitch, heading and bank.
void ParticleFxGlobals_startEffect_proxy(void* block) {
    // The int result takes offset 0, which moves the arguments up: name at 4, position at 8, and
    // orientation at 20, after the position's three 4-byte floats.
    const char* name = kelvoArgString(block, 4);
    float position[3];
    float orientation[3];
    kelvoArgVector(block, 8, position);
    kelvoArgVector(block, 20, orientation);
    // Set before the lookup, so the result is already 0 when the exception path returns early.
    kelvoSetInt(block, 0, 0);
    if (!gFlarion->getEffect(name)) {
        char message[320];
        // snprintf cuts the text to fit, so a very long effect name shortens the message and does
        // not overrun the buffer.
        std::snprintf(message, sizeof(message), "Cannot find effect '%s', did you cache it?", name);
        KelvoVirtualMachine::nativeFunctionException(message, eKelvoNativeException);
        return;
    }
    // The effect starts first because placing it needs its handle.
    const int handle = gFlarion->startEffect(name, 0, true);
    gFlarion->setEffectPositionAndOrientation(handle, CVector(position[0], position[1], position[2]),
                                              CEulerAngles(orientation[0], orientation[1], orientation[2]));
    kelvoSetInt(block, 0, handle);
}

void ParticleFxGlobals_killEffect_proxy(void* block) {
    gFlarion->killEffect(kelvoArgInt(block, 0));
}

void ParticleFxGlobals::initClass() {
    // Each signature must agree with the offsets its proxy reads; adding or reordering a parameter
    // means changing both.
    static const SKelvoNativeEntry kNatives[] = {
        {"void cacheEffect(string effectName)", ParticleFxGlobals_cacheEffect_proxy},
        {"int startEffect(string effectName, vector position, vector orientation)",
         ParticleFxGlobals_startEffect_proxy},
        {"void killEffect(int handle)", ParticleFxGlobals_killEffect_proxy},
    };
    kelvoExportNatives(nullptr, kNatives);
}
