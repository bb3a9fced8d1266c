// The tower's blocker table (see velbin_tower.h): once a frame, before the stacks move, every
// active blocker of this tower's side of the level, in the actor list's order, handed to the
// platforms' airspaces.
#include "engine/actors/actor.h"
#include "engine/game/game_base.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/os/revision.h"
#include "game/actors/levelactor_classes.h"
#include "game/bosses/boss_classes.h"
#include "game/tower/velbin_blocker.h"
#include "game/tower/velbin_pibbet.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

#include <cstring>

namespace {

// The race's second tower and everything of its side carry the prefix "MP".
bool blockersOnSameSide(const char* a, const char* b) {
    return (std::strncmp(a, "MP", 2) == 0) == (std::strncmp(b, "MP", 2) == 0);
}

// Appends to the table; a full table drops the blocker and says so once a scan. Play goes on:
// the dropped blocker only fails to stop stacks this frame.
void appendBlocker(VelbinBlocker** table, int& count, VelbinBlocker* blocker, bool& warned) {
    if (count >= VelbinTower::kMaxBlockers) {
        if (!warned) {
            debugPrintf("VelbinTower: Out of blocker slots!  Blockers past %d are left out this frame.\n",
                        VelbinTower::kMaxBlockers);
            warned = true;
        }
        return;
    }
    table[count++] = blocker;
}

} // namespace

void VelbinTower::scanForBlockersAndAssignToAirspaces() {
    for (int i = 0; i < mNumPlatforms; ++i) {
        if (mPlatforms[i]) {
            mPlatforms[i]->removeBlockersFromAllAirspaces();
        }
    }
    mNumBlockers = 0;
    for (VelbinBlocker*& blocker : mBlockers) {
        blocker = nullptr;
    }
    bool warned = false;
    for (CActor* actor = gGameBase ? gGameBase->getFirstActor() : nullptr; actor;
         actor = actor->getNextActorInSituation()) {
        // The early build does not split the level between the race's towers: each takes all.
        const bool sameSide = isEarlyRevision() || blockersOnSameSide(name, actor->getName());
        VelbinBlocker* offered = nullptr;
        VelbinPlatform* platform =
            static_cast<VelbinPlatform*>(CEntity::cast(actor, VelbinPlatform::registryEntry.nameHash));
        if (platform && sameSide) {
            offered = platform->getBlocker();
        } else if (sameSide && CEntity::cast(actor, VelbinBlockingVolume::registryEntry.nameHash)) {
            // Every blocking volume is a game actor: it offers its blocker through the actor base.
            offered = static_cast<VelbinActorBase*>(actor)->getBlocker();
        } else if (VelbinPibbet* creature =
                       static_cast<VelbinPibbet*>(CEntity::cast(actor, VelbinPibbet::registryEntry.nameHash))) {
            if (creature->mTower == this) {
                offered = creature->getBlocker();
            }
        }
        if (platform && sameSide && platform->isDrillable()) {
            for (VelbinDrillableBlocker& cap : platform->mDrillableBlockers) {
                if (cap.mDrillState != VelbinDrillableBlocker::eDrilledThrough) {
                    appendBlocker(mBlockers, mNumBlockers, &cap, warned);
                }
            }
        }
        if (platform && sameSide && platform->hasActiveAirMine()) {
            appendBlocker(mBlockers, mNumBlockers, &platform->mAirMineBlocker, warned);
        }
        // The squid reaches over both towers of the race: no side is asked.
        if (VelbinSquidBoss* squid =
                static_cast<VelbinSquidBoss*>(CEntity::cast(actor, VelbinSquidBoss::registryEntry.nameHash))) {
            for (int i = 0; i < VelbinSquidBoss::kNumWeakPoints; ++i) {
                VelbinBlocker* weak = squid->getWeakPoint(i);
                if (weak && weak->isActive()) {
                    appendBlocker(mBlockers, mNumBlockers, weak, warned);
                }
            }
        }
        if (offered && offered->isActive()) {
            appendBlocker(mBlockers, mNumBlockers, offered, warned);
        }
    }
    for (int i = 0; i < mNumBlockers; ++i) {
        for (int p = 0; p < mNumPlatforms; ++p) {
            if (mPlatforms[p]) {
                mPlatforms[p]->addBlockerToAirspace(i, mBlockers[i]);
            }
        }
    }
}
