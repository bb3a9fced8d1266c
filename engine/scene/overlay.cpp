// The engine HUD overlay (see overlay.h).
#include "engine/scene/overlay.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/render/font.h"
#include "engine/render/mini3d.h"
#include "engine/render/model_instance.h"
#include "engine/scene/scene_classes.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "engine/services/fonts/engine_fonts.h"
#include "engine/services/time/frame_time.h"

namespace {
COverlay ourOverlay;
ProfileTag tagProcess("COverlay_process");
ProfileTag tagRender("COverlay_render");
} // namespace

COverlay* gOverlay = &ourOverlay;

// ---- Elements ----------------------------------------------------------------------------

CHudElement::CHudElement() : mState(eActive), mStateTime(0.0f), mStateDuration(0.0f), mParent(nullptr) {}

CHudElement::~CHudElement() {
    mChildren.n(0);
}

// Children are reset while the list still holds them, then dropped. The element ends up active,
// with no parent and no fade, so an owner that wants its children back must add them again.
void CHudElement::reset() {
    for (int i = 0; i < mChildren.mCount; ++i) {
        mChildren[i]->reset();
    }
    mChildren.n(0);
    mParent = nullptr;
    mState = eActive;
    mStateTime = 0.0f;
    mStateDuration = 0.0f;
}

int CHudElement::addChild(CHudElement* child) {
    child->mParent = this;
    return mChildren.add(child);
}

// Empty hooks for the state changes. They are called before mState is assigned, so mState still
// holds the old state inside them.
void CHudElement::enter(EState, float) {}
void CHudElement::leave(EState, float) {}

void CHudElement::activate(float time) {
    transition(eInactive, eDeactivating, eActivating, eActive, time);
}

void CHudElement::deactivate(float time) {
    transition(eActive, eActivating, eDeactivating, eInactive, time);
}

// Shared by both directions. From the opposite resting state it starts a full fade, from the
// opposite fade it turns back, and in any other state it does nothing. A time of zero or less
// skips the fade and goes straight to the end state.
void CHudElement::transition(EState from, EState reversing, EState moving, EState to, float time) {
    if (mState == from) {
        leave(from, time);
        if (time > 0.0f) {
            enter(moving, time);
            mState = moving;
            mStateTime = mStateDuration = time;
            return;
        }
    } else if (mState == reversing) {
        leave(reversing, time);
        // The new fade lasts only as long as the old one had progressed. If a 2 second fade-out
        // has 0.5 left, it is three quarters done, so activate(1) sets 1 * (1 - 0.5 / 2) = 0.75
        // seconds. The duration is tested because it is the divisor.
        if (time > 0.0f && mStateDuration > 0.0f) {
            // Turn back from where the opposite fade has got to.
            mStateTime = time * (1.0f - mStateTime / mStateDuration);
            // Must follow the line above, which still divides by the old duration.
            mStateDuration = time;
            enter(moving, time);
            mState = moving;
            return;
        }
    } else {
        return; // already moving that way, or there
    }
    enter(to, time);
    mState = to;
    mStateTime = mStateDuration = 0.0f;
}

// An inactive element stops its whole subtree. The timer is tested before it is reduced, so a fade
// ends on the call after it reaches zero: 0.5 seconds at a dt of 0.25 gives 0.25, then 0, and the
// third call changes the state.
void CHudElement::process(float dt) {
    if (mState == eInactive) {
        return;
    }
    for (int i = 0; i < mChildren.mCount; ++i) {
        mChildren[i]->process(dt);
    }
    if (mState == eDeactivating && mStateTime <= 0.0f) {
        enter(eInactive, 0.0f);
        mState = eInactive;
    }
    if (mState == eActivating && mStateTime <= 0.0f) {
        enter(eActive, 0.0f);
        mState = eActive;
    }
    mStateTime = mStateTime - dt < 0.0f ? 0.0f : mStateTime - dt;
}

// Only the inactive state hides the subtree; an element that is still fading draws its children.
void CHudElement::render() {
    if (mState == eInactive) {
        return;
    }
    for (int i = 0; i < mChildren.mCount; ++i) {
        mChildren[i]->render();
    }
}

// mModel is set here because reset() doesn't touch it, which also means that a chosen model
// survives a later reset.
CHudModel::CHudModel() : mModel(nullptr) {
    CHudModel::reset();
}

void CHudModel::reset() {
    CHudElement::reset();
    mDisplayTime = 0.0f;
    for (int i = 0; i < kLights; ++i) {
        mLightDir[i] = CVector(0.0f, 0.0f, 1.0f);
        mLightColor[i][0] = mLightColor[i][1] = mLightColor[i][2] = 1.0f;
    }
    mAmbient[0] = mAmbient[1] = mAmbient[2] = 1.0f;
    mWindowX1 = 0.0f;
    mWindowX2 = 1.0f;
    mWindowY1 = 0.0f;
    mWindowY2 = 1.0f;
}

// The second argument is ignored. The display time is stored even when the element is already
// active and the base call changes nothing.
void CHudModel::activate(float time, float, float displayTime) {
    mDisplayTime = displayTime;
    CHudElement::activate(time);
}

// Without a model the timers stand still as well, so a fade doesn't advance until a model is set.
void CHudModel::process(float dt) {
    if (!mModel) {
        return;
    }
    CHudElement::process(dt);
}

void CHudModel::render() {
    if (!mModel) {
        return;
    }
    CHudElement::render();
}

void CHudModel::setupLight(CVector dir, float r, float g, float b, int index) {
    // Scripts name the light: only the three the element holds are taken.
    if (index < 0 || index >= kLights) {
        debugPrintf("setHudModelLight - light index %d is not 0, 1 or 2\n", index);
        return;
    }
    mLightDir[index] = dir;
    mLightColor[index][0] = r;
    mLightColor[index][1] = g;
    mLightColor[index][2] = b;
}

bool CHudModel::setHudModelWindowPosition(float x1, float y1, float x2, float y2) {
    if (x1 < 0.0f || x1 >= x2) {
        debugPrintf("**ERROR**: setHudModelWindowPosition.  Invalid x1: %f.  Must be greater than or equal to zero and "
                    "less than x2.",
                    x1);
        return false;
    }
    if (x2 > 1.0f) {
        debugPrintf("**ERROR**: setHudModelWindowPosition.  Invalid x2: %f.  Must be less than or equal to 1.0f.", x2);
        return false;
    }
    if (y1 < 0.0f || y1 >= y2) {
        debugPrintf("**ERROR**: setHudModelWindowPosition.  Invalid y1: %f.  Must be greater than or equal to zero and "
                    "less than y2.",
                    y1);
        return false;
    }
    if (y2 > 1.0f) {
        debugPrintf("**ERROR**: setHudModelWindowPosition.  Invalid y2: %f.  Must be less than or equal to 1.0f.", y2);
        return false;
    }
    mWindowX1 = x1;
    mWindowX2 = x2;
    mWindowY1 = y1;
    mWindowY2 = y2;
    return true;
}

// The base reset empties the child list, so the model element is added again each time. Its own
// reset leaves it active, hence the instant deactivate, which keeps it hidden until a script shows
// a model.
void CHudRootElement::reset() {
    CHudElement::reset();
    mHudModel.reset();
    mHudModel.deactivate(0.0f);
    addChild(&mHudModel);
}

// ---- The overlay -------------------------------------------------------------------------

COverlay::COverlay() : mEnabled(true), mNumHudModels(eHudModelItem_Max), mHudModels{nullptr, nullptr} {}

COverlay::~COverlay() {
    kill();
}

void COverlay::init() {
    mRoot.reset();
    mRoot.activate(0.0f);
}

// The overlay owns these instances. Clearing each slot after the delete lets kill() run again, as
// it does from the destructor.
void COverlay::kill() {
    for (CModelInstance*& model : mHudModels) {
        delete model;
        model = nullptr;
    }
}

void COverlay::process(float dt) {
    // Outside the game loop the fades freeze and later go on from where they were.
    if (!isInGameLoop()) {
        return;
    }
    ProfileScope scope(tagProcess);
    mRoot.process(dt);
}

bool COverlay::isShown() const {
    return isInGameLoop() && getHudHidden() == 0;
}

void COverlay::render() {
    if (!isShown()) {
        return;
    }
    ProfileScope scope(tagRender);
    CMini3D::clear(2);
    // Flushed before any state changes, so text queued earlier isn't drawn with the HUD's
    // settings. The flush after mRoot.render() does the same for the HUD's own text before the old
    // state returns.
    flushAllFonts();
    // Each setting changed below is saved here and put back at the end; a new one added for the
    // HUD needs both halves, or it leaks into later drawing.
    const float opacity = CMini3D::constantColorA;
    const ESourceBlend srcBlend = CMini3D::srcBlend;
    const int destBlend = CMini3D::destBlendFlag;
    const int blend = CMini3D::blendFlag;
    const int poly = CMini3D::polyFlag;
    const int fog = CMini3D::fogFlag;
    const EMultiTextureBlend mtb = CMini3D::mtb;
    CMini3D::setOpacity(1.0f);
    CMini3D::setSrcBlend(ESourceBlend(0));
    CMini3D::setDestBlend(0);
    CMini3D::blendFlag = 1;
    CMini3D::setPolyType(0);
    CMini3D::setFogEnable(0);
    CMini3D::setMultiTextureBlend(EMultiTextureBlend(0));
    const float fontScale = gHudFont ? gHudFont->scale : 1.0f;
    if (gHudFont) {
        gHudFont->setScale(1.0f);
    }
    mRoot.render();
    flushAllFonts();
    if (gHudFont) {
        gHudFont->setScale(fontScale);
    }
    CMini3D::setOpacity(opacity);
    CMini3D::setSrcBlend(srcBlend);
    CMini3D::setDestBlend(destBlend);
    CMini3D::blendFlag = blend;
    CMini3D::setPolyType(poly);
    CMini3D::setFogEnable(fog);
    CMini3D::setMultiTextureBlend(mtb);
}

void COverlay::onGameLoopStart() {}
void COverlay::onGameLoopStop() {}

// Empty slots are skipped, and the first model that fails ends the loop with its message in error.
bool COverlay::cache(String& error, CStrList& warnings) {
    for (CModelInstance* model : mHudModels) {
        if (model && !model->cache(error, warnings, true)) {
            return false;
        }
    }
    return true;
}

void COverlay::releaseAssets() {}

void COverlay::displayMessage(EHudMessage, const char*, float) {}

// ---- Script globals ----------------------------------------------------------------------

// void displayHudModel(EHudModel itemId, float duration)
void OverlayGlobals_displayHudModel_proxy(void* block) {
    CHudModel& element = gOverlay->mRoot.mHudModel;
    const int item = kelvoArgInt(block, 0);
    // An unknown item clears the model, which also hides whatever was showing, since the element
    // neither processes nor draws without one.
    if (item != eHudModelItem_Test1 && item != eHudModelItem_Test2) {
        element.mModel = nullptr;
        debugPrintf("Unknown item id\n");
        return;
    }
    element.mModel = gOverlay->mHudModels[item];
    float duration = kelvoArgFloat(block, 4);
    // A negative duration selects the default of 10 seconds; zero is passed on as it is.
    if (duration < 0.0f) {
        duration = 10.0f;
    }
    element.activate(0.2f, 0.2f, duration);
}

// void setHudModelLight(vector dir, float r, float g, float b, int index)
void OverlayGlobals_setHudModelLight_proxy(void* block) {
    float dir[3];
    // Arguments are read by byte offset: the vector fills the first 12 bytes, so r, g and b are at
    // 12, 16 and 20 and the index at 24.
    kelvoArgVector(block, 0, dir);
    gOverlay->mRoot.mHudModel.setupLight(CVector(dir[0], dir[1], dir[2]), kelvoArgFloat(block, 12),
                                         kelvoArgFloat(block, 16), kelvoArgFloat(block, 20), kelvoArgInt(block, 24));
}

// void setHudModelAmbient(float r, float g, float b)
void OverlayGlobals_setHudModelAmbient_proxy(void* block) {
    float* ambient = gOverlay->mRoot.mHudModel.mAmbient;
    ambient[0] = kelvoArgFloat(block, 0);
    ambient[1] = kelvoArgFloat(block, 4);
    ambient[2] = kelvoArgFloat(block, 8);
}

// void setHudModelWindowPosition(float x1, float y1, float x2, float y2)
void OverlayGlobals_setHudModelWindowPosition_proxy(void* block) {
    // The order is x1, y1, x2, y2. The native returns void, so a script learns of a refused window
    // only from the debug output.
    gOverlay->mRoot.mHudModel.setHudModelWindowPosition(kelvoArgFloat(block, 0), kelvoArgFloat(block, 4),
                                                        kelvoArgFloat(block, 8), kelvoArgFloat(block, 12));
}

void OverlayGlobals::initClass() {
    KelvoVirtualMachine::forwardDeclareClass("CDialogDatabaseEntry");
    // Exported before the natives because the first signature names this enum.
    KelvoVirtualMachine::exportEnum("EHudModel");
    KelvoVirtualMachine::exportEnumValue("EHudModel", "eHudModelItem_Test1", eHudModelItem_Test1);
    KelvoVirtualMachine::exportEnumValue("EHudModel", "eHudModelItem_Test2", eHudModelItem_Test2);
    KelvoVirtualMachine::exportEnumValue("EHudModel", "eHudModelItem_Max", eHudModelItem_Max);
    // Each signature has to agree with the offsets its proxy reads; changing a parameter means
    // changing both.
    static const SKelvoNativeEntry natives[] = {
        {"void displayHudModel(EHudModel itemId, float duration)", OverlayGlobals_displayHudModel_proxy},
        {"void setHudModelLight(vector dir, float r, float g, float b, int index)",
         OverlayGlobals_setHudModelLight_proxy},
        {"void setHudModelAmbient(float r, float g, float b)", OverlayGlobals_setHudModelAmbient_proxy},
        {"void setHudModelWindowPosition(float x1, float y1, float x2, float y2)",
         OverlayGlobals_setHudModelWindowPosition_proxy},
    };
    kelvoExportNatives(nullptr, natives);
}
