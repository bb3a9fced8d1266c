// The sky bosses (see sky_boss_classes.h).
#include "game/skydiving/bosses/sky_boss_classes.h"

#include <new>

// No create function: a level places only the bosses themselves.
ENTITY_CLASS_RECORD(VelbinSkyBossBase, VelbinActor, nullptr, nullptr, 1, int(sizeof(VelbinSkyBossBase)));
ENTITY_CLASS_REGISTRATION(VelbinSkyBossBase);

// Names VelbinSkyBossBase as the parent, in step with the C++ inheritance. The size comes from
// sizeof, so it follows by itself when a member is added to the class.
ENTITY_CLASS_RECORD(VelbinSkyBossZeppelin, VelbinSkyBossBase, &VelbinSkyBossZeppelin::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinSkyBossZeppelin)));
ENTITY_CLASS_REGISTRATION(VelbinSkyBossZeppelin);

ENTITY_CLASS_RECORD(VelbinSkyBossAirplane, VelbinSkyBossBase, &VelbinSkyBossAirplane::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinSkyBossAirplane)));
ENTITY_CLASS_REGISTRATION(VelbinSkyBossAirplane);

ENTITY_CLASS_RECORD(VelbinSkyBossPrince, VelbinSkyBossBase, &VelbinSkyBossPrince::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinSkyBossPrince)));
ENTITY_CLASS_REGISTRATION(VelbinSkyBossPrince);

// With std::nothrow a failed allocation comes back as null and not as an exception, so a caller
// has to test the result. No copy of the pointer is kept here.
CEntity* VelbinSkyBossZeppelin::CreateFunc() {
    return new (std::nothrow) VelbinSkyBossZeppelin;
}

CEntity* VelbinSkyBossAirplane::CreateFunc() {
    return new (std::nothrow) VelbinSkyBossAirplane;
}

CEntity* VelbinSkyBossPrince::CreateFunc() {
    return new (std::nothrow) VelbinSkyBossPrince;
}
