// Creatures on the tower's slots (see velbin_tower.h): where one more may stand, placing one,
// knocking the top one off, and the collapse that clears them all with the stacks.
#include "engine/files/strings/strlist.h"
#include "engine/math/matrix.h"
#include "engine/physobj/physics_object_base.h"
#include "engine/runtime/diagnostics/debug_print.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_stats.h"
#include "game/tower/velbin_pibbet.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

namespace {

constexpr const char* kCreatureDefinition = "CharacterPibbetStatic.phys2";
constexpr int kMaxPile = 5;
constexpr float kCreatureHeight = 7.3f;
constexpr float kPathLeftFree = 14.6f;
constexpr int kKnockOffScore = 50;

} // namespace

bool VelbinTower::pibbetAllowedOnSlot(int platformIdx, PlatformSlot slot) const {
    if (mState == eTowerStartup) {
        return true; // the level's starting creatures
    }
    if (mState == ePostGameLostWaitForCollapse) {
        return false;
    }
    const VelbinPlatform* platform = getPlatform(platformIdx);
    if (!platform || slot.val() < 0 || slot.val() >= numSlots() || slot.val() >= VelbinPlatform::kMaxSlots) {
        return false;
    }
    const int type = platform->getType();
    if (type == VelbinPlatform::eChute || type == VelbinPlatform::eTerminal || platform->doesFlip() ||
        type == VelbinPlatform::eClamshell) {
        return false;
    }
    const int pile = getNumPibbetOnPos(platformIdx, slot);
    if (pile >= kMaxPile) {
        return false;
    }
    const float landed = platform->getHeightOfLandedStack(slot);
    if (landed > 0.5f * platform->getDistToPlat(true)) {
        return false;
    }
    const RadialPos rp = ConvertToRP(slot, platform);
    if (rp.val() >= 0 && rp.val() < VelbinPlatform::kMaxSlots && platform->mClosestStacks[rp.val()].mStack >= 0) {
        return false; // a stack falls onto it
    }
    if (platform->isMidAirStackPokingUpFromNextPlatform(slot)) {
        return false;
    }
    return platform->getShapePathLength(rp) - (landed + kCreatureHeight * float(pile)) >= kPathLeftFree;
}

VelbinPibbet* VelbinTower::getTopPibbet(int, PlatformSlot) const {
    return nullptr;
}

void VelbinTower::addToAttackQueue(int, PlatformSlot) {}

void VelbinTower::placeCreature(const VelbinEvent& ev) {
    // Allowed during the count-in without looking at the slot: a slot outside the tower places
    // nothing.
    if (!getPlatform(ev.p0) || ev.p1 < 0 || ev.p1 >= numSlots()) {
        debugPrintf("VelbinTower: no slot %d on platform %d for a creature\n", ev.p1, ev.p0);
        return;
    }
    String error;
    CStrList warnings;
    CPhysicsObjectBase* object =
        CPhysicsObjectBase::createTransient(kCreatureDefinition, CVector(0.0f, 0.0f, 0.0f), kMatrixIdentity,
                                            VelbinPibbet::registryEntry.className, error, warnings);
    VelbinPibbet* creature =
        object ? static_cast<VelbinPibbet*>(CEntity::cast(object, VelbinPibbet::registryEntry.nameHash)) : nullptr;
    if (!creature) {
        debugPrintf("VelbinTower: can't place a creature on platform %d slot %d.  %s\n", ev.p0, ev.p1,
                    static_cast<const char*>(error));
        return;
    }
    creature->beStill();
    creature->maskCollideBits(-5, 0); // clears collide bit 2
    creature->finalizeInit(this);
    creature->setAsOnPlatform(ev.p0, PlatformSlot(ev.p1));
}

void VelbinTower::knockOffTopCreature(const VelbinEvent& ev) {
    VelbinPibbet* top = getTopPibbet(ev.p0, PlatformSlot(ev.p1));
    if (!top) {
        return;
    }
    gVelbinStats.incStat(eStatScore, kKnockOffScore, getLocalPlayerIndex());
    gVelbinStats.incStat(eStatCreaturesKnockedOff, 1, -1);
    top->setAsKnockedOffPlatform();
}

void VelbinTower::towerCollapse() {}

void VelbinTower::afterCollapse() {
    // The creatures' blockers come with the creatures: until then the table holds none.
    mStackMgr.blowUpAllAliveStacks();
}
