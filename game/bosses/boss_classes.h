// The entity classes of the tower's bosses and flocks as the start-up registers them. Each name
// stands for its class until the class itself is built: an entity class only enters its name in
// the registry.
#pragma once

#include "engine/entity/entity_class_registry.h"
#include "game/bosses/velbin_flock.h"
#include "game/core/velbin_actor.h"

class VelbinBlocker;

// The squid boss's side that the tower reads: its four head weak points block falling stacks.
// Least form until the boss comes: no weak point (a level cannot make the boss yet).
class VelbinSquidBoss : public VelbinActor {
  public:
    static constexpr int kNumWeakPoints = 4;

    CEntityClassType* getClassType() const override { return &registryEntry; }
    // Head weak point i (0..3); null when there is none.
    virtual VelbinBlocker* getWeakPoint(int i);

    ENTITY_CLASS_MEMBERS();
};

class VelbinVampireMonster {
  public:
    ENTITY_CLASS_MEMBERS();
};

class VelbinYeti {
  public:
    ENTITY_CLASS_MEMBERS();
};

class VelbinRavoDevi {
  public:
    ENTITY_CLASS_MEMBERS();
};

class VelbinRobotBoss {
  public:
    ENTITY_CLASS_MEMBERS();
};
