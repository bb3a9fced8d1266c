// Sound engine placeholder (see sound_engine.h).
#include "engine/sound/sound_engine.h"

void killSoundImmediately() {}
