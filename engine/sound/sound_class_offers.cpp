// The start-up offers of the sound engine: every script group and entity class the folder
// registers (see engine/entity/script/class_offers.h; engine/runtime/class_registration.cpp
// orders them).
#include "engine/entity/script/class_offers.h"
#include "engine/sound/sound_classes.h"

void registerSoundClasses() {
    offerClass("SoundGlobals", &SoundGlobals::initClass);
    offerClass("HSound", &HSound::initClass);
    offerClass("HSoundInstance", &HSoundInstance::initClass);
    offerClass("SSfxInfo", &SSfxInfo::initClass);
}
