// Start-up registration of the sound engine (see sound_classes.h).
#include "engine/sound/sound_classes.h"

void SoundGlobals::initClass() {}

void HSound::initClass() {}

void HSoundInstance::initClass() {}

void SSfxInfo::initClass() {}
