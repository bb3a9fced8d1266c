// Thrown hammers against level props (see thrown_hammer_hits.h).
#include "game/actors/thrown_hammer_hits.h"

#include "engine/game/game_base.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/matrix.h"

VelbinTower* currentTowerInPlay() {
    return static_cast<VelbinTower*>(
        CEntity::cast(gGameBase->getCurrentGameTypeActor(), VelbinTower::registryEntry.nameHash));
}

VelbinTower::ThrowingHammer* firstThrownHammerInBox(VelbinTower& tower, const CBoundingBox3D& box,
                                                    const CVector& origin, const CMatrix& orientation) {
    const float radius = tower.getThrownHammerRadius();
    for (int i = 0; i < tower.mThrownHammers.mCount; ++i) {
        VelbinTower::ThrowingHammer& hammer = tower.mThrownHammers[i];
        // A hammer destroyed earlier this frame waits for the tower to remove it.
        if (!hammer.mDestroyed && box.intersectsSphere(orientation.xformI2B(hammer.mPos - origin), radius)) {
            return &hammer;
        }
    }
    return nullptr;
}
