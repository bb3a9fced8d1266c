// The live tower readings (see tower_readings.h).
#include "game/screens/tower_readings.h"

#include "engine/game/game.h"
#include "game/tower/velbin_tower.h"

#include <algorithm>

// Looks the tower up afresh on each call and caches nothing, so a reading never uses a pointer
// kept from an earlier level. Null when no game exists or the chosen actor does not cast to a
// tower.
VelbinTower* VelbinTowerReadings::towerFor(int controller) {
    if (!gGame) {
        return nullptr;
    }
    const bool second = gGame->getGameMode() == 3 && controller != gGame->getFirstPlayerController();
    CActor* actor = second ? gGame->getCurrent2ndPlayerGameTypeActor() : gGame->getCurrentGameTypeActor();
    // The static_cast makes no run-time check of its own. The type test rests on CEntity::cast and
    // the tower's name hash.
    return static_cast<VelbinTower*>(CEntity::cast(actor, VelbinTower::registryEntry.nameHash));
}

const VelbinTowerReadings& VelbinTowerReadings::live() {
    // One shared object is enough: the class has no data members, and the static is built on the
    // first call.
    static const VelbinTowerReadings readings;
    return readings;
}

bool VelbinTowerReadings::hasTower(int controller) const {
    return towerFor(controller) != nullptr;
}

int VelbinTowerReadings::getState(int controller) const {
    const VelbinTower* t = towerFor(controller);
    // 0 is also the start-up state, so the state alone cannot tell a missing tower from one that
    // is starting; hasTower can.
    return t ? int(t->getState()) : 0;
}

float VelbinTowerReadings::getStateTime(int controller) const {
    const VelbinTower* t = towerFor(controller);
    return t ? t->mStateTimer : 0.0f;
}

bool VelbinTowerReadings::isActivePlayState(int controller) const {
    const VelbinTower* t = towerFor(controller);
    return t && t->curStateisActivePlayState();
}

float VelbinTowerReadings::getLoseMeter(int controller) const {
    const VelbinTower* t = towerFor(controller);
    return t ? t->getLoseMeterPercentFull() : 0.0f;
}

float VelbinTowerReadings::getNettedLoseMeter(int controller) const {
    const VelbinTower* t = towerFor(controller);
    return t ? t->getLostMeterNettedShapesPercentFull() : 0.0f;
}

float VelbinTowerReadings::getParTime(int controller) const {
    const VelbinTower* t = towerFor(controller);
    return t ? t->mStage.mParTime : 0.0f;
}

float VelbinTowerReadings::getActualPlayTime(int controller) const {
    const VelbinTower* t = towerFor(controller);
    return t ? t->getActualPlayTime() : 0.0f;
}

int VelbinTowerReadings::getHUDType(int controller) const {
    const VelbinTower* t = towerFor(controller);
    return t ? t->mAlternateHUDType : 0;
}

bool VelbinTowerReadings::hasBonusLevel(int controller) const {
    const VelbinTower* t = towerFor(controller);
    return t && t->hasBonusLevel();
}

int VelbinTowerReadings::getResultSeconds(int controller) const {
    const VelbinTower* t = towerFor(controller);
    // The result times are indexed by controller, not by player slot, and only 0 to 3 are
    // accepted. A time of 2 minutes 5 seconds returns 125.
    if (!t || controller < 0 || controller > 3) {
        return 0;
    }
    return t->mResultTime[controller].mMinutes * 60 + t->mResultTime[controller].mSeconds;
}

void VelbinTowerReadings::pauseGameplay(int controller) const {
    if (VelbinTower* t = towerFor(controller)) {
        t->pauseGameplay();
    }
}

// With a distance of 200, a state time of 0.25 gives 150. Without a tower both readings are 0, so
// the widget stays the full distance away.
float towerStartupSlide(const VelbinTowerReadings& readings, int controller, float distance) {
    if (readings.getState(controller) != 0) {
        return 0.0f;
    }
    // The clamp keeps the widget at rest, rather than sliding past it, when start-up lasts longer
    // than a second.
    const float t = std::clamp(readings.getStateTime(controller), 0.0f, 1.0f);
    return distance * (1.0f - t);
}
