// The animations' effects (engine/media/anim/anim_effects.h), cached through the facade.
#include "engine/media/anim/anim_effects.h"

#include "engine/media/effects/particle_fx.h"

bool cacheAnimationEffect(const char* name, String& error, CStrList& messages) {
    return CParticleFx::cacheEffect(name, error, messages);
}
