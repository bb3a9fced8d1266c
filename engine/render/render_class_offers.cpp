// The start-up offers of the renderer: every script group and entity class the folder registers
// (see engine/script/class_offers.h; engine/game/class_registration.cpp orders them).
#include "engine/render/render_classes.h"
#include "engine/render/waveform.h"
#include "engine/script/class_offers.h"

void registerRenderClasses() {
    offerClass("WaveformControlGlobals", &WaveformControlGlobals::initClass);
    offerClass("SWaveformControl", &SWaveformControl::initClass);
    offerClass("CMaterialSystem", &CMaterialSystem::initClass);
}
