// The game's class registration (see game_classes.h): the classes of the game core, the tower,
// sky-diving with its bosses, the tower's bosses and flocks, and the level actors, in the order
// the start-up places them.
#include "game/game_classes.h"

#include "engine/script/class_offers.h"
#include "game/actors/levelactor_classes.h"
#include "game/bosses/boss_classes.h"
#include "game/core/core_classes.h"
#include "game/skydiving/bosses/sky_boss_classes.h"
#include "game/skydiving/skydiving_classes.h"
#include "game/tower/tower_classes.h"

// Hands the engine a name and an initClass function for each script group and entity class of the
// game, without calling initClass itself. Both kinds go through offerClass: a script group such as
// VelbinStatGlobals exports functions to the scripts in its initClass, while an entity class such
// as VelbinCineCam adds its static registryEntry to the registry it is given. A new class needs
// its own line here to be offered along with the others.
void registerGameClasses() {
    // The string and the function pointer are separate arguments that the compiler does not
    // compare, so a copied line needs both changed.
    offerClass("VelbinGameTypeGlobals", &VelbinGameTypeGlobals::initClass);
    offerClass("VelbinInputGlobals", &VelbinInputGlobals::initClass);
    // This initClass takes no argument while that of VelbinCineCam takes the registry, so
    // offerClass has to accept both signatures. Running it makes kelvoGetStat callable from
    // scripts.
    offerClass("VelbinStatGlobals", &VelbinStatGlobals::initClass);
    offerClass("VelbinActor", &VelbinActor::initClass);
    offerClass("VelbinGameType", &VelbinGameType::initClass);
    offerClass("VelbinCineCam", &VelbinCineCam::initClass);
    offerClass("VelbinTower", &VelbinTower::initClass);
    offerClass("VelbinPlatform", &VelbinPlatform::initClass);
    offerClass("VelbinLight", &VelbinLight::initClass);
    offerClass("VelbinSkydivingGameType", &VelbinSkydivingGameType::initClass);
    offerClass("VelbinSkyFlyingEnemy", &VelbinSkyFlyingEnemy::initClass);
    offerClass("VelbinSkyRing", &VelbinSkyRing::initClass);
    offerClass("VelbinSpline", &VelbinSpline::initClass);
    offerClass("VelbinSwitch", &VelbinSwitch::initClass);
    offerClass("VelbinInputModels", &VelbinInputModels::initClass);
    offerClass("VelbinShape", &VelbinShape::initClass);
    offerClass("VelbinBlockingVolume", &VelbinBlockingVolume::initClass);
    offerClass("VelbinBlockingVolumeShooter", &VelbinBlockingVolumeShooter::initClass);
    offerClass("VelbinPivot", &VelbinPivot::initClass);
    offerClass("VelbinLinearActuator", &VelbinLinearActuator::initClass);
    offerClass("VelbinPibbetSpawn", &VelbinPibbetSpawn::initClass);
    offerClass("VelbinFlock", &VelbinFlock::initClass);
    offerClass("VelbinFlockManipulator", &VelbinFlockManipulator::initClass);
    offerClass("VelbinSquidBoss", &VelbinSquidBoss::initClass);
    offerClass("VelbinVampireMonster", &VelbinVampireMonster::initClass);
    offerClass("VelbinYeti", &VelbinYeti::initClass);
    offerClass("VelbinUnderwaterBubbles", &VelbinUnderwaterBubbles::initClass);
    offerClass("VelbinUnderwaterBubbleEmitter", &VelbinUnderwaterBubbleEmitter::initClass);
    offerClass("VelbinUnderwaterBubbleBV", &VelbinUnderwaterBubbleBV::initClass);
    offerClass("VelbinSkyBossBase", &VelbinSkyBossBase::initClass);
    offerClass("VelbinSkyBossZeppelin", &VelbinSkyBossZeppelin::initClass);
    offerClass("VelbinSkyBossAirplane", &VelbinSkyBossAirplane::initClass);
    offerClass("VelbinSkyBossPrince", &VelbinSkyBossPrince::initClass);
    offerClass("VelbinAnimatedTagAttachments", &VelbinAnimatedTagAttachments::initClass);
    // The registry entry of this game type is defined in levelactor_classes.cpp beside the props,
    // with the same string, so a change of name has to be made there as well.
    offerClass("VelbinPirateJoustingGameType", &VelbinPirateJoustingGameType::initClass);
    offerClass("VelbinPirateShip", &VelbinPirateShip::initClass);
    offerClass("VelbinClouds", &VelbinClouds::initClass);
    offerClass("VelbinLightSwitch", &VelbinLightSwitch::initClass);
    offerClass("VelbinHammerBlocker", &VelbinHammerBlocker::initClass);
    offerClass("VelbinModelEmitter", &VelbinModelEmitter::initClass);
    offerClass("VelbinRavoDevi", &VelbinRavoDevi::initClass);
    offerClass("VelbinRobotBoss", &VelbinRobotBoss::initClass);
    offerClass("VelbinPhysicsModel", &VelbinPhysicsModel::initClass);
    offerClass("VelbinShapePhys", &VelbinShapePhys::initClass);
    offerClass("VelbinPibbet", &VelbinPibbet::initClass);
    offerClass("VelbinProp", &VelbinProp::initClass);
    // Taking the address also ties this file to the class at link time: without a definition of
    // initClass the program does not link, rather than running without the class.
    offerClass("VelbinEnvironmentProp", &VelbinEnvironmentProp::initClass);
}
