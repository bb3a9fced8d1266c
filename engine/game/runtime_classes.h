// The engine runtime's native groups for level scripts: the game object's globals (messages,
// fade, rumble, lights, gravity, HUD, level requests) and the game base's (actor lookups,
// cinematics, videos, tweak variables, material animation). The start-up registers both.
#pragma once

#include "engine/actors/level_actors.h"

// The game object's global natives for level scripts.
class GameGlobals {
  public:
    static void initClass();
    // Exports "ELogicalControl" and the natives, in their fixed order.
    static void initClass_IMPL();
};

// The game base's natives for level scripts.
class GameBaseGlobals {
  public:
    // Exports the global "CMaterialSystem gMaterialSystem", then the natives.
    static void initClass();
    static void initClass_IMPL();
};

// Loads the animation file of the first cached skeleton animation of that name and releases it
// again, so it stays cached until unused assets are freed. A name no skeleton knows, or a file
// that cannot be loaded, raises a script exception.
void cacheSkeletalAnimationByName(const char* name);
