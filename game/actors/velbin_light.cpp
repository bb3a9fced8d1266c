// Level lights (see velbin_light.h).
#include "game/actors/velbin_light.h"

#include "engine/actors/property_rows.h"
#include "engine/render/model.h"
#include "engine/scene/display_list.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "game/actors/light_pool.h"

#include <cctype>
#include <cstddef>
#include <cstring>
#include <new>

namespace {

// Keeps a light record in step with its actor and offers it to the light pool while the light is
// on. setup rebuilds the record and prepares the fitting and the flicker letters; process eases
// the current scale toward a target, picks the next target from the letters, then refills the
// record and adds it to the pool. The pool is handed the address of lightInfo, so the record is
// removed from it before the actor goes. Scripts switch the light through activate, which also
// swaps the visible part of the fitting.
constexpr unsigned kLightFlagHasModel = 0x1;
constexpr unsigned kFlagDrawBox = 0x4;

} // namespace

// void activate(bool flag)
void VelbinLight_activate_proxy(void* block) {
    // The receiver is at offset 0 of the argument block and the flag at offset 4; with no receiver
    // the call does nothing.
    if (auto* light = static_cast<VelbinLight*>(
            kelvoArgReceiver(block, 0, int(sizeof(VelbinLight)), "VelbinLight", "activate"))) {
        light->activate(kelvoArgBool(block, 4));
    }
}

ENTITY_CLASS_RECORD(VelbinLight, VelbinActor, &VelbinLight::CreateFunc, nullptr, 1, int(sizeof(VelbinLight)));

void VelbinLight::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef VelbinLight C;
    // The record is a nested member, so the rows for its fields add the field's own offset to this
    // base.
    const unsigned info = ENTITY_MEMBER_OFFSET(C, lightInfo);
    const SPropertyRow rows[] = {
        {P::eDataInt, "Light set geometry", "lightInfo.lightSetFlag",
         info + unsigned(offsetof(CBasicLightInfo, lightSetFlag)), 4},
        {P::eDataInt, "Light actors", "lightInfo.lightActorFlag",
         info + unsigned(offsetof(CBasicLightInfo, lightActorFlag)), 4},
        {P::eDataUnsigned, "Color", "onRGB", ENTITY_MEMBER_OFFSET(C, onRGB), 4},
        {P::eDataFloat, "Intensity", "onIntensity", ENTITY_MEMBER_OFFSET(C, onIntensity), 4},
        {P::eDataBool, "Use Flicker", "mFlickers", ENTITY_MEMBER_OFFSET(C, mFlickers), 1},
        {P::eDataCharArray, "Reference", "mRefStr", ENTITY_MEMBER_OFFSET(C, mRefStr), kRefSize},
        {P::eDataCharArray, "Flicker", "mFlicker", ENTITY_MEMBER_OFFSET(C, mFlicker), kFlickerLetters + 1},
        {P::eDataFloat, "Flicker Duration", "mFlickerDur", ENTITY_MEMBER_OFFSET(C, mFlickerDur), 4},
        {P::eDataBool, "Is initially ON", "isOn", ENTITY_MEMBER_OFFSET(C, isOn), 1},
        {P::eDataModelInstance, "Model File", "modelInstance", ENTITY_MEMBER_OFFSET(C, modelInstance),
         int(sizeof(CModelInstance))},
    };
    addPropertyRows(registryEntry, rows, int(sizeof(rows) / sizeof(rows[0])));
    static const SKelvoNativeEntry kNatives[] = {
        {"void activate(bool flag)", VelbinLight_activate_proxy},
    };
    // Natives go into a running machine once; registering the class again adds no second copy.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("void VelbinLight::activate{@VelbinLight}(bool)")) {
        kelvoExportNatives("VelbinLight", kNatives);
    }
}

CEntity* VelbinLight::CreateFunc() {
    return new (std::nothrow) VelbinLight;
}

VelbinLight::VelbinLight() {
    lightInfo.setDefaults();
    std::strcpy(mRefStr, "abc.def.ghi.jkl.m|n.opq.rst.uvw.xyz");
    std::strcpy(mFlicker, "aaaaaaaaaaaaaaaa");
}

// The record leaves the pool before its memory is freed, so the pool is not left with the address
// of a dead record.
VelbinLight::~VelbinLight() {
    VelbinLightPool::remove(&lightInfo);
    lightInfo.freeMemory();
}

bool VelbinLight::setup(String& error, CStrList& warnings) {
    if (!VelbinActor::setup(error, warnings)) {
        return false;
    }
    // The record starts afresh, but the two flags are the level's: without them a light that
    // lights nothing would still enter the pool.
    const int lightSet = lightInfo.lightSetFlag;
    const int lightActors = lightInfo.lightActorFlag;
    lightInfo.freeMemory();
    lightInfo.setDefaults();
    lightInfo.lightSetFlag = lightSet;
    lightInfo.lightActorFlag = lightActors;
    lightInfo.lightType = eLightDirectional;
    std::strncpy(lightInfo.name, getName(), CBasicLightInfo::kNameSize - 1);
    // strncpy writes no terminator when the name fills the space, so the last byte is set by hand.
    lightInfo.name[CBasicLightInfo::kNameSize - 1] = '\0';
    mCurrentScale = mTargetScale = onIntensity;
    fillRecord();

    // Cleared first, so a repeated set-up without a fitting keeps no part numbers from the earlier
    // model.
    mOnPart = mOffPart = -1;
    mHasOnOffParts = false;
    if (hasModel()) {
        if (!modelInstance.cache(error, warnings, true)) {
            return false;
        }
        mOnPart = modelInstance.findPartByName("light_on");
        mOffPart = modelInstance.findPartByName("light_off");
        // Both parts must be found; a model with just one of them is drawn without any switching
        // of parts.
        mHasOnOffParts = mOnPart >= 0 && mOffPart >= 0;
        showParts();
        setBoundingBox(modelInstance.getBoundingBox());
        actorFlags |= kLightFlagHasModel;
    } else {
        actorFlags &= ~kLightFlagHasModel;
    }
    actorFlags &= ~kFlagDrawBox;

    // The level can fill the whole array, so the terminator is put back here. process relies on it
    // when its index reaches 16.
    mFlicker[kFlickerLetters] = '\0';
    for (int i = 0; i < kFlickerLetters; ++i) {
        // letterScale counts from the lower-case "a", and a capital would be held to 0 and read as
        // dark. The cast matters because tolower is undefined for negative char values.
        mFlicker[i] = char(std::tolower(static_cast<unsigned char>(mFlicker[i])));
    }
    mCurrentScale = mTargetScale = onIntensity;
    mScaleRate = kScaleRate;
    // Fills the top byte of the colour and leaves the other three alone. The record receives it
    // with the next fillRecord, in process.
    onRGB |= 0xFF000000u;
    return true;
}

// "a" gives 0, "m" gives 2 × 12 / 25 = 0.96 and "z" gives 2. Characters outside the range take the
// nearer end, so a terminator in a short pattern reads as dark.
float VelbinLight::letterScale(char letter) {
    int d = int(static_cast<unsigned char>(letter)) - 'a';
    d = d < 0 ? 0 : d > 25 ? 25 : d;
    return 2.0f * float(d) / 25.0f;
}

void VelbinLight::process(float dt) {
    if (!isOn || (lightInfo.lightActorFlag == 0 && lightInfo.lightSetFlag == 0)) {
        return;
    }
    if (mCurrentScale != mTargetScale) {
        // The scale covers a share of the remaining gap each frame: at rate 4 and dt 0.05 the
        // share is 0.2, so from 0 toward 2 it goes to 0.4, then 0.72. With dt above 0.25 the share
        // passes 1 and would overshoot, which the clamp below stops at the target.
        const float k = dt * mScaleRate;
        const float next = mCurrentScale * (1.0f - k) + mTargetScale * k;
        const bool rising = mTargetScale > mCurrentScale;
        mCurrentScale =
            rising ? (next > mTargetScale ? mTargetScale : next) : (next < mTargetScale ? mTargetScale : next);
    }
    mFlickerTime += dt;
    if (mFlickerTime > mFlickerDur) {
        mFlickerTime = 0.0f;
    }
    // A duration of 0 would divide by zero, so the target then stays as it was. With a duration of
    // 2 seconds each letter holds for 0.125 seconds: at 0.5 the fraction is 0.25, which selects
    // index 4.
    if (mFlickers && mFlickerDur > 0.0f) {
        float f = mFlickerTime / mFlickerDur;
        f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
        // Index 16, reached only at the duration exactly, reads the terminator: dark.
        mTargetScale = letterScale(mFlicker[int(16.0f * f)]);
    }
    fillRecord();
    VelbinLightPool::add(&lightInfo);
}

void VelbinLight::fillRecord() {
    lightInfo.position = pos;
    lightInfo.angles = orient;
    lightInfo.orientation = bodyMatrix;
    lightInfo.color = onRGB;
    // The scale counts for a flickering light alone: at intensity 1.5, a scale of 2 gives 3.
    lightInfo.intensity = mFlickers ? mCurrentScale * onIntensity : onIntensity;
}

void VelbinLight::setPos(const CVector* position, const CMatrix* orientation) {
    // The base call comes first because the lines below copy the pose it leaves in the actor.
    // Colour and intensity are not touched here; process refreshes them.
    VelbinActor::setPos(position, orientation);
    lightInfo.position = pos;
    lightInfo.angles = orient;
    lightInfo.orientation = bodyMatrix;
    lightInfo.precomputeStuff();
}

void* VelbinLight::getModelInstancePtr() {
    return hasModel() ? &modelInstance : nullptr;
}

void VelbinLight::aboutToRemoveActor(CActor* actor) {
    if (actor == this) {
        VelbinLightPool::remove(&lightInfo);
    }
}

// The flicker time and scale are kept while off, since process returns before changing them, so
// the pattern resumes where it stopped.
void VelbinLight::activate(bool on) {
    isOn = on;
    showParts();
}

void VelbinLight::showParts() {
    // Until set-up has found both parts this does nothing, so activate may come earlier; set-up
    // then shows the part that matches isOn.
    if (hasModel() && mHasOnOffParts && modelInstance.getModelPtr()) {
        modelInstance.setPartStatus(mOnPart, isOn);
        modelInstance.setPartStatus(mOffPart, !isOn);
    }
}

void VelbinLight::addToDisplayList(CDisplayList& list) {
    // Leaves before instance(list), so that call and the restore stay paired.
    if (!hasModel() || !modelInstance.getModelPtr()) {
        return;
    }
    instance(list);
    SModelRenderOptions options;
    options.setDefaults();
    modelInstance.addToDisplayList(list, options);
    list.instanceRestore();
}
