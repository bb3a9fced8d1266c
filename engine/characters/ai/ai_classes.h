// The script groups and entity classes of AI and navigation as the start-up registers them. Each
// name stands for its class until the class itself is built: a script group exports nothing
// yet (the script machine binds natives), an entity class only enters its name in the registry.
// The interaction nodes, the navigation mesh (with STerrainTypeInfo) and the obstacle avoidance,
// which the start-up, the game object's AI step and the level set drive, come with this header.
#pragma once

#include "engine/actors/entity_class_registry.h"
#include "engine/characters/ai/ai_node.h"
#include "engine/characters/ai/obstacle_avoidance.h"
#include "engine/level/nav_mesh/nav_mesh.h"

// The AI's script enumerations, "ECommandPosture" and "EMood", and the AI's debug switches.
class AIGlobals {
  public:
    static void initClass();
};
