// Post effects (see post_process_fx.h).
#include "engine/scene/post_process_fx.h"

#include "engine/files/text/tweak_vars.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {
// The settings are static members, so this one object mainly serves as the receiver that scripts
// call through.
CPostProcessFx thePostProcessFx;
ProfileTag tagPostProcess("CPostProcessFx_process");
// reset calls initDebugInfo each time; this keeps the variables from being registered again.
bool ourDebugInfoDone = false;
} // namespace

CPostProcessFx* gPostProcessFx = &thePostProcessFx;

bool CPostProcessFx::enableDOF = false;
// Both sets of planes stay zero until the first reset loads kDefaultPlanes.
SDOFPlanes CPostProcessFx::dofPlanes = {0.0f, 0.0f, 0.0f, 0.0f};
SDOFPlanes CPostProcessFx::desiredDofPlanes = {0.0f, 0.0f, 0.0f, 0.0f};
bool CPostProcessFx::enableHDR = true;
bool CPostProcessFx::enableFilmGrain = false;
float CPostProcessFx::grainSize = 1.2f;
float CPostProcessFx::grainValue = 0.2f;
float CPostProcessFx::blurAmount = 0.0f;
// reset writes the same values again, so a changed default has to be changed in both places.
SPostProcessGen2Settings CPostProcessFx::gen2Settings = {220, 0.7f, 500, 100, 31};
// The weight of the old values in the running blend: 1 when a setter has just stored a target, 0
// at rest. All blended settings share it.
float CPostProcessFx::lerpTimer = 0.0f;

// Each blended setting with its start value: the value, where its blend starts, its target.
#define BLENDED(name, Name, start)                                                                                     \
    float CPostProcessFx::name = start;                                                                                \
    float CPostProcessFx::last##Name = start;                                                                          \
    float CPostProcessFx::desired##Name = start;
// These starts equal the reset values in theBlended except for exposure, which starts at 1.0 and
// is 0.9 after a reset.
BLENDED(exposure, Exposure, 1.0f)
BLENDED(emissive, Emissive, 1.0f)
BLENDED(saturation, Saturation, 1.0f)
BLENDED(brightThreshold, BrightThreshold, 1.0f)
BLENDED(bloomIntensity, BloomIntensity, 2.0f)
BLENDED(bloomMultiplier, BloomMultiplier, 1.0f)
BLENDED(bloomSize, BloomSize, 1.0f)
BLENDED(contrast, Contrast, 1.0f)
BLENDED(brightness, Brightness, 0.0f)
BLENDED(redMin, RedMin, 0.0f)
BLENDED(greenMin, GreenMin, 0.0f)
BLENDED(blueMin, BlueMin, 0.0f)
BLENDED(redScale, RedScale, 1.0f)
BLENDED(greenScale, GreenScale, 1.0f)
BLENDED(blueScale, BlueScale, 1.0f)
BLENDED(redMax, RedMax, 255.0f)
BLENDED(greenMax, GreenMax, 255.0f)
BLENDED(blueMax, BlueMax, 255.0f)
#undef BLENDED

namespace {

// Points at the static members of one setting, so that reset and process can treat all the blended
// settings in a single loop.
struct SBlended {
    float* value;
    float* last;
    float* desired;
    float resetValue;
    bool resetKeepsBlend; // the blend ends of emissive and saturation survive a reset
};

#define ROW(name, Name, r, keep)                                                                                       \
    { &CPostProcessFx::name, &CPostProcessFx::last##Name, &CPostProcessFx::desired##Name, r, keep }
// Every blended setting needs a row here, since reset and process reach the settings only through
// this table. With fewer rows than kBlendedCount the remaining entries would hold null pointers,
// which both loops would dereference.
const SBlended theBlended[CPostProcessFx::kBlendedCount] = {
    ROW(exposure, Exposure, 0.9f, false),
    ROW(emissive, Emissive, 1.0f, true),
    ROW(saturation, Saturation, 1.0f, true),
    ROW(brightThreshold, BrightThreshold, 1.0f, false),
    ROW(bloomIntensity, BloomIntensity, 2.0f, false),
    ROW(bloomMultiplier, BloomMultiplier, 1.0f, false),
    ROW(bloomSize, BloomSize, 1.0f, false),
    ROW(contrast, Contrast, 1.0f, false),
    ROW(brightness, Brightness, 0.0f, false),
    ROW(redMin, RedMin, 0.0f, false),
    ROW(greenMin, GreenMin, 0.0f, false),
    ROW(blueMin, BlueMin, 0.0f, false),
    ROW(redScale, RedScale, 1.0f, false),
    ROW(greenScale, GreenScale, 1.0f, false),
    ROW(blueScale, BlueScale, 1.0f, false),
    ROW(redMax, RedMax, 255.0f, false),
    ROW(greenMax, GreenMax, 255.0f, false),
    ROW(blueMax, BlueMax, 255.0f, false),
};
#undef ROW

// The initialisers are matched to the struct's fields by position, so their order has to follow
// the declaration of SDOFPlanes.
constexpr SDOFPlanes kDefaultPlanes = {
    CPostProcessFx::kDefaultDOFNearStartDepth, CPostProcessFx::kDefaultDOFNearEndDepth,
    CPostProcessFx::kDefaultDOFFarStartDepth, CPostProcessFx::kDefaultDOFFarEndDepth};

} // namespace

void CPostProcessFx::setupSpecialTextures() {}
void CPostProcessFx::beginMainScene() {}
void CPostProcessFx::endMainScene() {}

// Holds at once: the blur amount is not in theBlended, and reset leaves it as it is.
void CPostProcessFx::setBlurAmount(float amount) {
    blurAmount = amount;
}

// Stores the target only; the visible value moves in the process calls that follow. Because the
// timer is shared, targets set in the same frame blend together and arrive together. `desired` has
// to be one of the desired members listed in theBlended, or no blend will read it.
void CPostProcessFx::setBlended(float& desired, float value) {
    desired = value;
    lerpTimer = 1.0f;
}

// Puts the depth planes, the blended settings, the grain and the gen2 settings back to their
// defaults without a blend. enableDOF, enableHDR and blurAmount keep their values.
void CPostProcessFx::reset() {
    dofPlanes = kDefaultPlanes;
    desiredDofPlanes = kDefaultPlanes;
    for (const SBlended& b : theBlended) {
        *b.value = b.resetValue;
        // Emissive and saturation get their value back, but their last and desired stay. The next
        // process call at rest overwrites both with the value, so the kept ends matter only if a
        // setter restarts the timer before that call: the blend then starts from the kept last.
        if (!b.resetKeepsBlend) {
            *b.last = b.resetValue;
            *b.desired = b.resetValue;
        }
    }
    enableFilmGrain = false;
    grainSize = 1.2f;
    grainValue = 0.2f;
    gen2Settings = {220, 0.7f, 500, 100, 31};
    // Stops a running blend. If the timer went on, the next process call would mix the kept ends
    // of emissive and saturation and write over the values just reset.
    lerpTimer = 0.0f;
    // Tried at every reset, because the tweak variables may not have existed at an earlier one.
    initDebugInfo();
}

// Has two modes: at rest it makes both blend ends follow the value, and during a blend it computes
// the value from the two ends. A setter relies on the first mode, which has left the current value
// in last as the start of the new blend.
void CPostProcessFx::process(float dt) {
    ProfileScope scope(tagPostProcess);
    if (lerpTimer <= 0.0f) {
        // A value written directly, such as exposure through its tweak variable, is adopted here
        // and stays. Written during a blend, it is replaced by the next mix instead.
        for (const SBlended& b : theBlended) {
            *b.last = *b.value;
            *b.desired = *b.value;
        }
        return;
    }
    // Stopping at 0 makes the last step land exactly on the target, even when dt is larger than
    // what is left.
    lerpTimer = std::max(0.0f, lerpTimer - dt);
    // The mix is linear and lasts until the dt values add up to 1. Contrast going from 1.0 to 2.0
    // with a first dt of 0.25 has the timer at 0.75 and the value 0.25 * 2.0 + 0.75 * 1.0 = 1.25.
    for (const SBlended& b : theBlended) {
        *b.value = (1.0f - lerpTimer) * *b.desired + lerpTimer * *b.last;
    }
}

void CPostProcessFx::initDebugInfo() {
    // Without gGVars it returns before setting the flag, so a later reset can still register the
    // variables.
    if (ourDebugInfoDone || !gGVars) {
        return;
    }
    ourDebugInfoDone = true;
    const char* group = "PostProcessFx";
    // The tweak variables are given the addresses of the settings themselves, which as static
    // members last as long as the program. A change made through them does not pass through
    // setBlended or the checks in the script natives.
    gGVars->insertBool(group, "DOF Enable", &enableDOF);
    gGVars->insertBool(group, "enableHDR", &enableHDR);
    gGVars->insertFloat(group, "exposure", &exposure, 0.0f, 1.0f, 0.01f);
    gGVars->insertInt(group, "gen2_streakAlpha", &gen2Settings.streakAlpha, 0, 255, 1);
    gGVars->insertFloat(group, "gen2_streakColorScalar", &gen2Settings.streakColorScalar, 0.0f, 1.0f, 0.025f);
    gGVars->insertInt(group, "gen2_dofStart", &gen2Settings.dofStart, 0, 2000, 10);
    gGVars->insertInt(group, "gen2_dofStep", &gen2Settings.dofStep, 1, 500, 1);
    gGVars->insertInt(group, "gen2_dofAlpha", &gen2Settings.dofAlpha, 0, 255, 1);
    gGVars->insertFloat(group, "blurAmount", &blurAmount, 0.0f, 1.0f, 0.05f);
}

// ---- Script class -------------------------------------------------------------------------------

namespace {

// The object of a "postProcessFx" native; false after raising the null-object exception.
bool haveReceiver(void* block, const char* method) {
    // The receiver sits at offset 0 of the argument block, which is why the natives read their own
    // arguments from offset 4 on. The pointer is only tested: the natives then work on
    // gPostProcessFx or the static members.
    return kelvoArgReceiver(block, 0, int(sizeof(CPostProcessFx)), "CPostProcessFx", method) != nullptr;
}

} // namespace

void SDOFPlanes_constructor_proxy(void* block) {
    // A new script object starts as a copy of the planes now in use, so a script can change one
    // distance and hand the rest back unchanged through setDOFPlanes.
    if (void* planes = kelvoArgVariable(block, 0, int(sizeof(SDOFPlanes)))) {
        std::memcpy(planes, &CPostProcessFx::dofPlanes, sizeof(SDOFPlanes));
    }
}

void SDOFPlanes_destructor_proxy(void*) {}

void CPostProcessFx_reset_proxy(void* block) {
    if (haveReceiver(block, "reset")) {
        gPostProcessFx->reset();
    }
}

void CPostProcessFx_kelvo_enableDOF_proxy(void* block) {
    if (haveReceiver(block, "kelvo_enableDOF")) {
        CPostProcessFx::enableDOF = kelvoArgBool(block, 4);
    }
}

void CPostProcessFx_kelvo_enableHDR_proxy(void* block) {
    if (haveReceiver(block, "kelvo_enableHDR")) {
        CPostProcessFx::enableHDR = kelvoArgBool(block, 4);
    }
}

void CPostProcessFx_setDOFPlanes_proxy(void* block) {
    if (!haveReceiver(block, "setDOFPlanes")) {
        return;
    }
    // A null object leaves the planes as they are and only prints a message; no script exception
    // is raised for it here.
    const void* info = kelvoArgVariable(block, 4, int(sizeof(SDOFPlanes)));
    if (!info) {
        debugPrintf("info is null! (postProcessFX_reset)\n");
        return;
    }
    std::memcpy(&CPostProcessFx::dofPlanes, info, sizeof(SDOFPlanes));
    // Both sets get the new planes, and process does not touch either, so the change is immediate
    // and not blended.
    CPostProcessFx::desiredDofPlanes = CPostProcessFx::dofPlanes;
}

void CPostProcessFx_setDOFSettings_Gen2_proxy(void* block) {
    if (!haveReceiver(block, "setDOFSettings_Gen2")) {
        return;
    }
    // Each int takes four bytes of the block, in the order of the signature exported in initClass.
    const int start = kelvoArgInt(block, 4), step = kelvoArgInt(block, 8), opacity = kelvoArgInt(block, 12);
    // Only the first broken rule is reported: a step of 501 with an opacity of 300 names the step.
    // Nothing is stored until all three values have passed, so a refused call leaves the settings
    // as they were.
    const char* problem = nullptr;
    if (start <= 0) {
        problem = "CPostProcessFx::setDOFSettings_Gen2 - startDistance must be greater than 0";
    } else if (step < 1 || step > 500) {
        problem = "CPostProcessFx::setDOFSettings_Gen2 - step must be greater than 0 and less than 501";
    } else if (opacity < 0 || opacity > 255) {
        problem = "CPostProcessFx::setDOFSettings_Gen2 - opacity must be >= 0 and <= 255";
    }
    if (problem) {
        KelvoVirtualMachine::nativeFunctionException(problem, eKelvoNativeException);
        return;
    }
    CPostProcessFx::gen2Settings.dofStart = start;
    CPostProcessFx::gen2Settings.dofStep = step;
    CPostProcessFx::gen2Settings.dofAlpha = opacity;
}

void CPostProcessFx_setBrightThreshold_proxy(void* block) {
    if (!haveReceiver(block, "setBrightThreshold")) {
        return;
    }
    const float threshold = kelvoArgFloat(block, 4);
    // Zero and negative thresholds raise a script exception and keep the old target, whereas
    // contrast and brightness are quietly clamped.
    if (threshold <= 0.0f) {
        KelvoVirtualMachine::nativeFunctionException(
            "CPostProcessFx::setBrightThreshold - threshold must be greater than 0", eKelvoNativeException);
        return;
    }
    CPostProcessFx::setBlended(CPostProcessFx::desiredBrightThreshold, threshold);
}

void CPostProcessFx_setContrast_proxy(void* block) {
    if (haveReceiver(block, "setContrast")) {
        // Out-of-range values are pulled to the nearest limit: 3.5 is stored as 2.0, and -1 as 0.
        CPostProcessFx::setBlended(CPostProcessFx::desiredContrast, std::clamp(kelvoArgFloat(block, 4), 0.0f, 2.0f));
    }
}

void CPostProcessFx_setBrightness_proxy(void* block) {
    if (haveReceiver(block, "setBrightness")) {
        // Brightness may go either way from its reset value of 0, so the lower limit is negative.
        CPostProcessFx::setBlended(CPostProcessFx::desiredBrightness, std::clamp(kelvoArgFloat(block, 4), -1.0f, 1.0f));
    }
}

// The setters that only store a target: one wrapper each, named as scripts see them.
#define TARGET_SETTER(method, target)                                                                                  \
    void CPostProcessFx_##method##_proxy(void* block) {                                                                \
        if (haveReceiver(block, #method)) {                                                                            \
            CPostProcessFx::setBlended(CPostProcessFx::target, kelvoArgFloat(block, 4));                               \
        }                                                                                                              \
    }
// These store the script's value as it comes, with no range check. The first macro argument gives
// both the proxy's name and the method name passed to haveReceiver, so it should match the script
// method exported in initClass.
TARGET_SETTER(setBloomIntensity, desiredBloomIntensity)
TARGET_SETTER(setExposure, desiredExposure)
TARGET_SETTER(setEmissive, desiredEmissive)
TARGET_SETTER(setSaturation, desiredSaturation)
TARGET_SETTER(setRedMin, desiredRedMin)
TARGET_SETTER(setGreenMin, desiredGreenMin)
TARGET_SETTER(setBlueMin, desiredBlueMin)
TARGET_SETTER(setRedScale, desiredRedScale)
TARGET_SETTER(setGreenScale, desiredGreenScale)
TARGET_SETTER(setBlueScale, desiredBlueScale)
TARGET_SETTER(setRedMax, desiredRedMax)
TARGET_SETTER(setGreenMax, desiredGreenMax)
TARGET_SETTER(setBlueMax, desiredBlueMax)
#undef TARGET_SETTER

void CPostProcessFx_setGrainEnable_proxy(void* block) {
    if (haveReceiver(block, "setGrainEnable")) {
        CPostProcessFx::enableFilmGrain = kelvoArgBool(block, 4);
        // The grain settings are not in theBlended, so the new value holds at once. Restarting the
        // timer does not move blended settings that are at rest, because their last and desired
        // are equal.
        CPostProcessFx::lerpTimer = 1.0f;
    }
}

void CPostProcessFx_setGrainSize_proxy(void* block) {
    if (haveReceiver(block, "setGrainSize")) {
        // Stored without a range check; reset brings back 1.2.
        CPostProcessFx::grainSize = kelvoArgFloat(block, 4);
        CPostProcessFx::lerpTimer = 1.0f;
    }
}

void CPostProcessFx_setGrainValue_proxy(void* block) {
    if (haveReceiver(block, "setGrainValue")) {
        CPostProcessFx::grainValue = kelvoArgFloat(block, 4);
        CPostProcessFx::lerpTimer = 1.0f;
    }
}

// The size and offsets come from the C++ struct, so the script's view follows a change of layout.
// The field names in the strings do not: a renamed or added field needs its line here edited by
// hand.
void SDOFPlanes::initClass() {
    KelvoVirtualMachine::exportClass("SDOFPlanes", nullptr, int(sizeof(SDOFPlanes)));
    KelvoVirtualMachine::exportNativeFunction("SDOFPlanes", "void constructor()", SDOFPlanes_constructor_proxy);
    KelvoVirtualMachine::exportNativeFunction("SDOFPlanes", "void destructor()", SDOFPlanes_destructor_proxy);
    KelvoVirtualMachine::exportMemberVariable("SDOFPlanes", "float nearStartDepth",
                                              int(offsetof(SDOFPlanes, nearStartDepth)));
    KelvoVirtualMachine::exportMemberVariable("SDOFPlanes", "float nearEndDepth",
                                              int(offsetof(SDOFPlanes, nearEndDepth)));
    KelvoVirtualMachine::exportMemberVariable("SDOFPlanes", "float farStartDepth",
                                              int(offsetof(SDOFPlanes, farStartDepth)));
    KelvoVirtualMachine::exportMemberVariable("SDOFPlanes", "float farEndDepth",
                                              int(offsetof(SDOFPlanes, farEndDepth)));
}

void CPostProcessFx::initClass() {
    KelvoVirtualMachine::exportClass("CPostProcessFx", nullptr, 0);
    // Scripts reach the effects through this global, which is bound to the object gPostProcessFx
    // points at.
    KelvoVirtualMachine::exportGlobalVariable("CPostProcessFx postProcessFx", gPostProcessFx, nullptr, nullptr);
    // Each signature has to agree with the offsets its proxy reads: the three ints of
    // setDOFSettings_Gen2 are read at 4, 8 and 12. The name in the string is the one scripts use,
    // so enableDOF leads to the proxy called kelvo_enableDOF. The table is passed on without a
    // count, so a new native needs only its row.
    static const SKelvoNativeEntry natives[] = {
        {"void reset()", CPostProcessFx_reset_proxy},
        {"void enableDOF(bool flag)", CPostProcessFx_kelvo_enableDOF_proxy},
        {"void setDOFPlanes(@SDOFPlanes info)", CPostProcessFx_setDOFPlanes_proxy},
        {"void enableHDR(bool flag)", CPostProcessFx_kelvo_enableHDR_proxy},
        {"void setBloomIntensity(float intensity)", CPostProcessFx_setBloomIntensity_proxy},
        {"void setExposure(float exp)", CPostProcessFx_setExposure_proxy},
        {"void setEmissive(float v)", CPostProcessFx_setEmissive_proxy},
        {"void setSaturation(float v)", CPostProcessFx_setSaturation_proxy},
        {"void setContrast(float contrast)", CPostProcessFx_setContrast_proxy},
        {"void setBrightness(float brightness)", CPostProcessFx_setBrightness_proxy},
        {"void setBrightThreshold(float threshold)", CPostProcessFx_setBrightThreshold_proxy},
        {"void setDOFSettings_Gen2(int startDistance, int step, int opacity)",
         CPostProcessFx_setDOFSettings_Gen2_proxy},
        {"void setRedMin(float value)", CPostProcessFx_setRedMin_proxy},
        {"void setGreenMin(float value)", CPostProcessFx_setGreenMin_proxy},
        {"void setBlueMin(float value)", CPostProcessFx_setBlueMin_proxy},
        {"void setRedScale(float value)", CPostProcessFx_setRedScale_proxy},
        {"void setGreenScale(float value)", CPostProcessFx_setGreenScale_proxy},
        {"void setBlueScale(float value)", CPostProcessFx_setBlueScale_proxy},
        {"void setRedMax(float value)", CPostProcessFx_setRedMax_proxy},
        {"void setGreenMax(float value)", CPostProcessFx_setGreenMax_proxy},
        {"void setBlueMax(float value)", CPostProcessFx_setBlueMax_proxy},
        {"void setGrainEnable(bool value)", CPostProcessFx_setGrainEnable_proxy},
        {"void setGrainSize(float value)", CPostProcessFx_setGrainSize_proxy},
        {"void setGrainValue(float value)", CPostProcessFx_setGrainValue_proxy},
    };
    kelvoExportNatives("CPostProcessFx", natives);
}
