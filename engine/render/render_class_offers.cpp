// The start-up offers of the renderer: every script group and entity class the folder registers
// (see engine/entity/script/class_offers.h; engine/runtime/class_registration.cpp orders them).
#include "engine/entity/script/class_offers.h"
#include "engine/render/render_classes.h"
#include "engine/render/waveform.h"

void registerRenderClasses() {
    offerClass("WaveformControlGlobals", &WaveformControlGlobals::initClass);
    offerClass("SWaveformControl", &SWaveformControl::initClass);
    offerClass("CMaterialSystem", &CMaterialSystem::initClass);
}
