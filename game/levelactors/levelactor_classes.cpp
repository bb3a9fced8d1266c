// Start-up registration of the tower bosses, flocks and level props (see levelactor_classes.h).
#include "game/levelactors/levelactor_classes.h"

// Gives bosses, flocks, props and similar classes their entries in the entity class registry. A
// class has a pair of definitions here: a static CEntityClassType built with the class's name, and
// an initClass that passes the entry's address to the registry. The two act at different times, as
// the entry is a static object and the registration happens when initClass is called. The entries
// must be built before those calls, so initClass does not belong in another file's static
// constructor, whose order against this file is not fixed.
CEntityClassType VelbinCineCam::registryEntry("VelbinCineCam");

// The registry gets a pointer to the entry. As a static member the entry lasts until the program
// ends, so the pointer stays valid after this call. The registry argument is used without a null
// test and must point to a registry.
void VelbinCineCam::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinLight::registryEntry("VelbinLight");

// Inside the member function, registryEntry names this class's own entry, which is why the bodies
// can share the same text. In a class that declared no entry of its own, the name would find a
// base class's entry and register that instead.
void VelbinLight::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinSwitch::registryEntry("VelbinSwitch");

void VelbinSwitch::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinBlockingVolume::registryEntry("VelbinBlockingVolume");

void VelbinBlockingVolume::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinPivot::registryEntry("VelbinPivot");

void VelbinPivot::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinLinearActuator::registryEntry("VelbinLinearActuator");

void VelbinLinearActuator::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinFlock::registryEntry("VelbinFlock");

void VelbinFlock::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

// A new pair needs the class name in three places: the two definitions and the string. The
// compiler does not compare the string with the class, so a stale copy such as "VelbinFlock" here
// would still build.
CEntityClassType VelbinFlockManipulator::registryEntry("VelbinFlockManipulator");

void VelbinFlockManipulator::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinSquidBoss::registryEntry("VelbinSquidBoss");

void VelbinSquidBoss::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinVampireMonster::registryEntry("VelbinVampireMonster");

void VelbinVampireMonster::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinYeti::registryEntry("VelbinYeti");

void VelbinYeti::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinUnderwaterBubbles::registryEntry("VelbinUnderwaterBubbles");

void VelbinUnderwaterBubbles::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinUnderwaterBubbleEmitter::registryEntry("VelbinUnderwaterBubbleEmitter");

void VelbinUnderwaterBubbleEmitter::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinUnderwaterBubbleBV::registryEntry("VelbinUnderwaterBubbleBV");

void VelbinUnderwaterBubbleBV::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinAnimatedTagAttachments::registryEntry("VelbinAnimatedTagAttachments");

void VelbinAnimatedTagAttachments::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

// A game type registers just as a prop does, since the game type in play is an actor too: the
// cursor code gets it through getCurrentGameTypeActor.
CEntityClassType VelbinPirateJoustingGameType::registryEntry("VelbinPirateJoustingGameType");

void VelbinPirateJoustingGameType::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinPirateShip::registryEntry("VelbinPirateShip");

void VelbinPirateShip::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinClouds::registryEntry("VelbinClouds");

void VelbinClouds::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinLightSwitch::registryEntry("VelbinLightSwitch");

void VelbinLightSwitch::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinModelEmitter::registryEntry("VelbinModelEmitter");

void VelbinModelEmitter::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinRavoDevi::registryEntry("VelbinRavoDevi");

void VelbinRavoDevi::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinRobotBoss::registryEntry("VelbinRobotBoss");

void VelbinRobotBoss::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinProp::registryEntry("VelbinProp");

void VelbinProp::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

CEntityClassType VelbinEnvironmentProp::registryEntry("VelbinEnvironmentProp");

void VelbinEnvironmentProp::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }

// registerGameClasses has no line for this class, unlike those above, so changes to that list do
// not affect it. Building the entry registers nothing by itself.
CEntityClassType CCinematicSkeletonModel::registryEntry("CCinematicSkeletonModel");

void CCinematicSkeletonModel::initClass(CEntityClassTypeRegistry* registry) { registry->registerEntityClassType(&registryEntry); }
