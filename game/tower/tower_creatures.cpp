// Creatures on the tower's slots (see velbin_tower.h): counting them, their poses, where one more
// may stand, the queue of creatures about to jump on, placing one, knocking them off, and the
// collapse that clears them all with the stacks.
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/strlist.h"
#include "engine/objects/physobj/physics_object_base.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_stats.h"
#include "game/tower/velbin_pibbet.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

namespace {

constexpr const char* kCreatureDefinition = "CharacterPibbetStatic.phys2";
// pibbetAllowedOnSlot refuses a sixth creature in a slot, and getMistakePibbetSpawnPos passes over
// the least crowded slot once that one holds five as well.
constexpr int kMaxPile = 5;
constexpr float kCreatureHeight = 7.3f;
// Equals two creature heights (2 x 7.3), so it has to be changed together with kCreatureHeight to
// keep that relation.
constexpr float kPathLeftFree = 14.6f;
constexpr int kKnockOffScore = 50;
constexpr int kRandomSlotTries = 10;
constexpr int kRandomPlaceTries = 100;
constexpr float kCreatureDegToRad = 0.017453292f;

// The creature in a debris pool entry, or null.
VelbinPibbet* creatureIn(VelbinPhysObject* obj) {
    return obj ? static_cast<VelbinPibbet*>(CEntity::cast(obj, VelbinPibbet::registryEntry.nameHash)) : nullptr;
}

} // namespace

// Scans the whole object pool on each call. A creature in another state than ePibbetOnPlatform is
// left out even while its platform and slot numbers still match.
int VelbinTower::getNumPibbetOnPos(int platformIdx, PlatformSlot slot) const {
    int n = 0;
    for (int i = 0; i < VelbinPhysicsObjectPool::kMaxObjects; ++i) {
        const VelbinPibbet* creature = creatureIn(mPhysicsObjectPool.get(i));
        if (creature && creature->mState == VelbinPibbet::ePibbetOnPlatform && creature->mPlatform == platformIdx &&
            creature->mSlot.val() == slot.val()) {
            ++n;
        }
    }
    return n;
}

void VelbinTower::getPibbetPosAndOrient(const VelbinPibbet* creature, CVector& pos, CQuat& orient) const {
    // Both outputs are filled before the checks, so a null creature, one that is not standing on a
    // platform, or a tower without slots still leaves the caller defined values. The slot count
    // check also guards the division further down.
    pos = CVector(0.0f, 0.0f, 0.0f);
    orient = CQuat(1.0f, 0.0f, 0.0f, 0.0f);
    const VelbinPlatform* platform = creature ? getPlatform(creature->mPlatform) : nullptr;
    if (!platform || creature->mState != VelbinPibbet::ePibbetOnPlatform || numSlots() <= 0) {
        return;
    }
    const PlatformSlot s = creature->mSlot;
    // The pile starts on top of the landed stack: with 10 units landed, the creature at mChainPos
    // 2 stands 10 + 2 x 7.3 = 24.6 along the platform's up axis.
    const float h = platform->getHeightOfLandedStack(s) + kCreatureHeight * float(creature->mChainPos);
    pos = platform->getCurPlatformSlotPos(s) + platform->getCurUp() * h;
    // The angle runs backwards with the slot number: with 8 slots, slot 2 gives 360 - 2 x 45 = 270
    // degrees. The division is on integers, so a slot count that does not divide 360 loses the
    // remainder.
    const int degrees = 360 - s.val() * (360 / numSlots());
    orient = platform->mCurOrientation * quatRotAxis(kCreatureDegToRad * float(degrees), platform->getCurUp());
}

// The cheap refusals come first and the path measurement last. During eTowerStartup the answer is
// true before platform and slot are even checked, so a caller has to validate those itself, as
// placeCreature does.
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
    // A landed stack may fill at most half the distance to the neighbouring platform: with a
    // distance of 60, a height of 30 still passes and 31 is refused.
    const float landed = platform->getHeightOfLandedStack(slot);
    if (landed > 0.5f * platform->getDistToPlat(true)) {
        return false;
    }
    // mClosestStacks is indexed by radial position, not by platform slot, so the slot is converted
    // first and the result is range-checked before it is used as an index.
    const RadialPos rp = ConvertToRP(slot, platform);
    if (rp.val() >= 0 && rp.val() < VelbinPlatform::kMaxSlots && platform->mClosestStacks[rp.val()].mStack >= 0) {
        return false; // a stack falls onto it
    }
    if (platform->isMidAirStackPokingUpFromNextPlatform(slot)) {
        return false;
    }
    // With a path of 60, 10 units landed and two creatures standing, 60 - (10 + 14.6) = 35.4
    // remains, which is enough; a path of 39 would leave 14.4 and be refused.
    return platform->getShapePathLength(rp) - (landed + kCreatureHeight * float(pile)) >= kPathLeftFree;
}

// Walks the blocker list instead of the pool. The type test has to precede the cast to
// VelbinPibbetBlocker, and the highest mChainPos wins. Returns null when nobody stands in the
// slot.
VelbinPibbet* VelbinTower::getTopPibbet(int platformIdx, PlatformSlot slot) const {
    VelbinPibbet* top = nullptr;
    for (int i = 0; i < mNumBlockers && i < kMaxBlockers; ++i) {
        VelbinBlocker* blocker = mBlockers[i];
        if (!blocker || blocker->getType() != VelbinBlocker::eBlockerPibbet) {
            continue;
        }
        VelbinPibbet* creature = static_cast<VelbinPibbetBlocker*>(blocker)->mOwner;
        if (creature && creature->mState == VelbinPibbet::ePibbetOnPlatform && creature->mPlatform == platformIdx &&
            creature->mSlot.val() == slot.val() && (!top || creature->mChainPos > top->mChainPos)) {
            top = creature;
        }
    }
    return top;
}

// Widens the search step by step: the requested slot, an empty slot on the same platform, its
// least crowded slot, random slots on platformIdx + 1, then random places in the tower. If all
// fail, outPlatform stays -1 and outSlot carries no meaning.
void VelbinTower::getMistakePibbetSpawnPos(int& outPlatform, PlatformSlot& outSlot, int platformIdx,
                                           PlatformSlot slot) {
    outPlatform = -1;
    outSlot = PlatformSlot(5);
    const auto answer = [&outPlatform, &outSlot](int p, int s) {
        outPlatform = p;
        outSlot = PlatformSlot(s);
    };
    if (pibbetAllowedOnSlot(platformIdx, slot)) {
        answer(platformIdx, slot.val());
        return;
    }
    const int slots = numSlots();
    if (slots <= 0) {
        return;
    }
    int fewest = -1;
    int fewestCount = 0;
    for (int k = 0; k < slots; ++k) {
        const int n = getNumPibbetOnPos(platformIdx, PlatformSlot(k));
        if (n == 0 && pibbetAllowedOnSlot(platformIdx, PlatformSlot(k))) {
            answer(platformIdx, k);
            return;
        }
        if (fewest < 0 || n < fewestCount) {
            fewest = k;
            fewestCount = n;
        }
    }
    if (fewestCount < kMaxPile && pibbetAllowedOnSlot(platformIdx, PlatformSlot(fewest))) {
        answer(platformIdx, fewest);
        return;
    }
    for (int i = 0; i < kRandomSlotTries; ++i) {
        const int s = int(inlineRand() % unsigned(slots));
        if (pibbetAllowedOnSlot(platformIdx + 1, PlatformSlot(s))) {
            answer(platformIdx + 1, s);
            return;
        }
    }
    if (mNumPlatforms < 2) {
        return;
    }
    for (int i = 0; i < kRandomPlaceTries; ++i) {
        // Platform 0 is left out: with 10 platforms, the remainder of 9 plus 1 gives 1 to 9. The
        // check for fewer than two platforms above keeps the divisor from being zero.
        const int p = int(inlineRand() % unsigned(mNumPlatforms - 1)) + 1;
        const int s = int(inlineRand() % unsigned(slots));
        if (pibbetAllowedOnSlot(p, PlatformSlot(s))) {
            answer(p, s);
            return;
        }
    }
}

void VelbinTower::addToAttackQueue(int platformIdx, PlatformSlot slot) {
    if (mState == ePostGameLostWaitForCollapse) {
        return;
    }
    // The whole queue is searched for the same place before a free entry is taken, since a free
    // entry may lie ahead of the match and the place would then be queued twice. A repeated
    // request restarts the wait.
    for (PibbetAttackEntry& entry : mAttackQueue) {
        if (entry.mPlatform == platformIdx && entry.mSlot == slot.val()) {
            entry.mTimer = 0.0f;
            return;
        }
    }
    for (PibbetAttackEntry& entry : mAttackQueue) {
        if (entry.isFree()) {
            entry.mPlatform = platformIdx;
            entry.mSlot = slot.val();
            entry.mTimer = 0.0f;
            return;
        }
    }
    debugPrintf("VelbinTower: the creature queue is full; platform %d slot %d dropped\n", platformIdx, slot.val());
}

void VelbinTower::updatePibbet(float dt) {
    for (PibbetAttackEntry& entry : mAttackQueue) {
        if (entry.isFree()) {
            continue;
        }
        entry.mTimer += dt;
        if (entry.mTimer <= kAttackQueueDelay) {
            continue;
        }
        int platformIdx = -1;
        PlatformSlot slot(5);
        getMistakePibbetSpawnPos(platformIdx, slot, entry.mPlatform, PlatformSlot(entry.mSlot));
        if (platformIdx == -1) {
            // The timer is not reset, so the entry stays overdue and the search runs again on the
            // next update.
            continue; // asked again next frame
        }
        // Freed only after the search has read the entry's platform and slot, and before the event
        // goes out, so one request raises one event.
        entry = PibbetAttackEntry();
        const VelbinEvent ev = {eVelbinEventPlaceCreature, getLocalPlayerIndex(), platformIdx, slot.val(), 0, 3};
        gVelbinEvents.triggerEvent(ev, false);
    }
}

int VelbinTower::getLocalCoopPlayerIndex() const {
    return gGame ? gGame->getFirstPlayerController() : -1;
}

// The creature at pileIndex itself is included, along with those higher up. Each one scores
// separately, so three of them bring 3 x 50 = 150 points.
void VelbinTower::killPibbetsOnSlotAboveMe(int platformIdx, PlatformSlot slot, int pileIndex) {
    for (int i = 0; i < VelbinPhysicsObjectPool::kMaxObjects; ++i) {
        VelbinPibbet* creature = creatureIn(mPhysicsObjectPool.get(i));
        if (!creature || creature->mPlatform != platformIdx || creature->mSlot.val() != slot.val() ||
            creature->mChainPos < pileIndex) {
            continue;
        }
        creature->setAsKnockedOffPlatform();
        gVelbinStats.incStat(eStatScore, kKnockOffScore, getLocalCoopPlayerIndex());
        gVelbinStats.incStat(eStatCreaturesKnockedOff, 1, -1);
    }
}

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
    // Covers both a failed creation and an object that is not a VelbinPibbet.
    if (!creature) {
        debugPrintf("VelbinTower: can't place a creature on platform %d slot %d.  %s\n", ev.p0, ev.p1,
                    static_cast<const char*>(error));
        return;
    }
    creature->beStill();
    creature->maskCollideBits(-5, 0); // clears collide bit 2
    creature->finalizeInit(this);
    // getNumPibbetOnPos looks through this pool, so the creature can count towards a pile only
    // once it is inserted.
    mPhysicsObjectPool.insert(creature);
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

// Clears the standing creatures without touching the score or the knock-off count, unlike
// knockOffTopCreature and killPibbetsOnSlotAboveMe.
void VelbinTower::afterCollapse() {
    for (int i = 0; i < mNumBlockers && i < kMaxBlockers; ++i) {
        VelbinBlocker* blocker = mBlockers[i];
        if (!blocker || blocker->getType() != VelbinBlocker::eBlockerPibbet) {
            continue;
        }
        VelbinPibbet* creature = static_cast<VelbinPibbetBlocker*>(blocker)->mOwner;
        if (creature && creature->mState == VelbinPibbet::ePibbetOnPlatform) {
            creature->setAsKnockedOffPlatform();
        }
    }
    mStackMgr.blowUpAllAliveStacks();
}
