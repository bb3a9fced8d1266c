// The start-up offers of the sound engine: every script group and entity class the folder
// registers (see engine/script/class_offers.h; engine/game/class_registration.cpp
// orders them).
#include "engine/media/sound/sound_classes.h"
#include "engine/script/class_offers.h"

void registerSoundClasses() {
    offerClass("SoundGlobals", &SoundGlobals::initClass);
    offerClass("HSound", &HSound::initClass);
    offerClass("HSoundInstance", &HSoundInstance::initClass);
    offerClass("SSfxInfo", &SSfxInfo::initClass);
}
