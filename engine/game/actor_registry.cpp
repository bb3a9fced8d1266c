// The lists the frame works from: the set list, the drawn-always list, the character, water and
// wind lists and the process list with its table of the characters nearest to the heroes; the
// heroes, the current game types, the wind and the AI hooks of the game object.
#include "engine/actors/actor.h"
#include "engine/actors/entity.h"
#include "engine/actors/network.h"
#include "engine/characters/ai/ai_classes.h"
#include "engine/characters/character_classes.h"
#include "engine/environment/water_actor.h"
#include "engine/environment/wind.h"
#include "engine/game/game_base.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/scene/game_view.h"

#include <cstdlib>

// Derives the frame's working lists from the linked list of actors and runs the actors chosen for
// the frame. Enabled actors go into the set list, which is sorted by class into the character,
// water and wind lists; the process list is then picked from the set list by room distance, with a
// limited table for characters. Rebuilding the set lists empties the process list, so
// buildActorProcessList has to follow before processActorProcessList has work again. The game type
// actor supplies the point that room distances start from, while the hero list decides which
// characters count as near.
CActor* CurrentGameTypeActor = nullptr;
CActor* Current2ndPlayerGameTypeActor = nullptr;

namespace {
ProfileTag profileTag_CGameBase_buildActiveSetActorList("CGameBase_buildActiveSetActorList");
ProfileTag profileTag_CGameBase_buildCharacterList("CGameBase_buildCharacterList");
ProfileTag profileTag_CGameBase_buildActorProcessList("CGameBase_buildActorProcessList");
ProfileTag profileTag_CGameBase_buildActorProcessList_computeSimDistances(
    "CGameBase_buildActorProcessList_computeSimDistances");
ProfileTag profileTag_CGameBase_buildActorProcessList_sort("CGameBase_buildActorProcessList_sort");
ProfileTag profileTag_CGameBase_processActorProcessList("CGameBase_processActorProcessList");
ProfileTag profileTag_CGameBase_processNetworkSynchronization("CGameBase_processNetworkSynchronization");
// The water queries over the water list time themselves under these.
ProfileTag profileTag_CGameBase_getWaterHeight("CGameBase_getWaterHeight");
ProfileTag profileTag_CGameBase_checkIfInFluid("CGameBase_checkIfInFluid");

// The nearest float to 32,767 squared: farther than any hero can be.
constexpr float kFarAwaySq = 1073676288.0f;
// Larger than kFarAwaySq, so an empty slot reads as farther away than any character.
constexpr float kEmptyNearbySlotSq = 1e30f;

// Leaves out the square root, since the results are only compared with each other: points 3 and 4
// apart on two axes give 25.
float distanceSq(const CVector& a, const CVector& b) {
    const float x = a.x - b.x;
    const float y = a.y - b.y;
    const float z = a.z - b.z;
    return x * x + y * y + z * z;
}

// One room within the radius is enough, and a distance equal to the radius counts. An actor listed
// in no room is out of range.
bool isInSimRange(const CActor* actor) {
    for (int i = 0; i < actor->bspRoomCount; ++i) {
        if (gPortalSet->getRoomSimDistance(actor->bspRooms[i]) <= actor->processRadius) {
            return true;
        }
    }
    return false;
}

void startProcessingIfStopped(CActor* actor) {
    if (!(actor->actorFlags & kActorFlag_Processes)) {
        actor->startProcessing();
    }
}
} // namespace

// Puts lower priorities first. The array holds pointers, so qsort passes pointers to pointers.
// Equal priorities compare as 0, and qsort promises no order among them.
int actorSortByProcessPriority(const void* a, const void* b) {
    const CActor* left = *static_cast<CActor* const*>(a);
    const CActor* right = *static_cast<CActor* const*>(b);
    return left->processPriority < right->processPriority ? -1 : (left->processPriority > right->processPriority);
}

// ---- Set lists ---------------------------------------------------------------------------------

void CGameBase::addToSetList(CActor* actor, const char* fullMessage) {
    // Tested before the store, so the list can fill up completely and the stop comes on the first
    // actor beyond it.
    if (mSetActorCount == kMaxActorsInSet) {
        GTFO("%s", fullMessage);
    }
    mSetActorList[mSetActorCount++] = actor;
}

// Takes every actor, enabled or not, and puts each into the BSP. Raising mActorListChanged makes
// the next buildActiveSetActorList filter this list down to the enabled ones.
void CGameBase::buildSetActorList() {
    mSetActorCount = 0;
    for (CActor* a = mActorListHead; a; a = a->nextInList) {
        addToSetList(a, "CGameBase::buildSetActorList - Too many actors in current set!");
        a->insertIntoBsp();
    }
    buildCharacterList();
    mActorListChanged = true;
}

void CGameBase::buildActiveSetActorList() {
    if (!mActorListChanged) {
        return;
    }
    ProfileScope scope(profileTag_CGameBase_buildActiveSetActorList);
    // Lowered before the walk, so a change flagged while the walk runs is kept for the next call.
    mActorListChanged = false;
    mSetActorCount = 0;
    mDrawnActorCount = 0;
    for (CActor* a = mActorListHead; a; a = a->nextInList) {
        if (a->isEnabled()) {
            addToSetList(a, "CGameBase::buildActiveSetActorList - Too many actors in current set!");
            if (a->actorFlags & kActorFlag_Draws) {
                mDrawnActorList[mDrawnActorCount++] = a; // no larger than the set list
            }
            // A negative bspNode means the actor is not in the tree. Testing it on both branches
            // means that only actors whose enabled state and place in the tree disagree are
            // inserted or removed.
            if (a->bspNode < 0) {
                a->insertIntoBsp();
            }
        } else if (a->bspNode >= 0) {
            a->removeFromBsp();
        }
    }
    buildCharacterList();
}

void CGameBase::buildCharacterList() {
    ProfileScope scope(profileTag_CGameBase_buildCharacterList);
    mCharacterCount = 0;
    mWaterActorCount = 0;
    mWindActorCount = 0;
    // The old process list may name actors that have left the set, so it is emptied here and stays
    // empty until buildActorProcessList fills it.
    mActorProcessCount = 0;
    for (int i = 0; i < mSetActorCount; ++i) {
        CActor* a = mSetActorList[i];
        // The tests form a chain, so an actor lands in the first list whose class matches and in
        // no other.
        if (CEntity::cast(a, CCharacter::registryEntry.nameHash)) {
            mCharacterList[mCharacterCount++] = a;
        } else if (CEntity::cast(a, CWaterActorBase::registryEntry.nameHash)) {
            if (mWaterActorCount == kMaxWaterActors) {
                GTFO("Too many water actors in the set.");
            }
            mWaterActorList[mWaterActorCount++] = a;
        } else if (CEntity::cast(a, CWindActor::registryEntry.nameHash)) {
            if (mWindActorCount == kMaxWindActors) {
                GTFO("Too many wind actors in the set.");
            }
            mWindActorList[mWindActorCount++] = a;
        }
    }
}

// ---- Process list --------------------------------------------------------------------------------

void CGameBase::offerNearbyCharacter(CActor* actor) {
    // Finds the squared distance to the nearest hero, then competes for a slot with it. With full
    // slots at 900, 2500 and 1600, a newcomer at 1000 takes the place of the one at 2500. Without
    // a hero the distance stays at kFarAwaySq.
    float nearest = kFarAwaySq;
    for (int h = 0; h < gHeroCount; ++h) {
        if (gHeroList[h]) {
            const float d = distanceSq(actor->pos, gHeroList[h]->pos);
            if (d < nearest) {
                nearest = d;
            }
        }
    }
    if (mNearbyCharacterCount < kNearbyCharacterSlots) {
        mNearbyCharacters[mNearbyCharacterCount++] = {actor, nearest};
        return;
    }
    // Replace the farthest of the entries farther than this one. Every slot takes part: a
    // search that skipped the first (one per hero) would keep a far character there forever.
    int worst = -1;
    for (int i = 0; i < kNearbyCharacterSlots; ++i) {
        // The comparison is strict, so at equal distances the character already in the table keeps
        // its slot.
        if (mNearbyCharacters[i].distanceSq > nearest &&
            (worst < 0 || mNearbyCharacters[i].distanceSq > mNearbyCharacters[worst].distanceSq)) {
            worst = i;
        }
    }
    if (worst < 0) {
        // Nothing farther: this character stays out of this frame.
        if (actor->actorFlags & kActorFlag_Processes) {
            actor->stopProcessing(eStopProcessingOutOfRange);
        }
        return;
    }
    CActor* dropped = mNearbyCharacters[worst].actor;
    // The dropped character may still be running from an earlier frame, and no later step of the
    // build would stop it. One that was only offered in this pass has not been started, because
    // starting waits until the table is final.
    if (dropped->actorFlags & kActorFlag_Processes) {
        dropped->stopProcessing(eStopProcessingOutOfRange);
    }
    mNearbyCharacters[worst] = {actor, nearest};
}

void CGameBase::buildActorProcessList() {
    ProfileScope scope(profileTag_CGameBase_buildActorProcessList);
    for (SNearbyCharacter& slot : mNearbyCharacters) {
        slot = {nullptr, kEmptyNearbySlotSq};
    }
    mNearbyCharacterCount = 0;
    CActor* gameType = CurrentGameTypeActor;
    // Without a game type there is no point to measure from. The table of nearby characters is
    // already empty here, while mActorProcessCount is left as it was.
    if (!gameType) {
        debugPrintf("WARNING!  No local Towers!\n");
        return;
    }
    // The working list lives on the engine heap beside the process list, not on the stack.
    CActor** working = mActorProcessList + kNearbyCharacterSlots;
    int workingCount = 0;
    const bool twoHeroes = getCurrentGameMode() == 3;
    // These first entries go on the list without the candidate and range tests that the set actors
    // have to pass below.
    if (twoHeroes) {
        for (int h = 0; h < gHeroCount; ++h) {
            if (gHeroList[h]) {
                startProcessingIfStopped(gHeroList[h]);
                working[workingCount++] = gHeroList[h];
            }
        }
    } else {
        startProcessingIfStopped(gameType);
        working[workingCount++] = gameType;
    }
    {
        ProfileScope distances(profileTag_CGameBase_buildActorProcessList_computeSimDistances);
        gPortalSet->resetSimDistances();
        // Distances spread from the game type actor even when two heroes are listed. The visible
        // rooms are set to zero afterwards, so that zero is what isInSimRange reads.
        gPortalSet->updateSimDistancesFromPoint(gameType->pos);
        // What a game view saw last frame is simulated, however far it lies from the game type.
        for (const CGameView* view : gGameViewList) {
            for (int i = 0; view && i < view->mVisibleRoomCount; ++i) {
                const int room = view->mVisibleRooms[i];
                // Room numbers outside the portal set's range are skipped before they can index
                // mRooms.
                if (room >= 0 && room < gPortalSet->mNumRooms) {
                    gPortalSet->mRooms[room]->mSimDistance = 0.0f;
                }
            }
        }
    }
    for (int i = 0; i < mSetActorCount; ++i) {
        CActor* a = mSetActorList[i];
        // Actors without this flag are left alone: the build neither starts nor stops them.
        if (!(a->actorFlags & kActorFlag_ProcessCandidate)) {
            continue;
        }
        if (!isInSimRange(a)) {
            if (a->actorFlags & kActorFlag_Processes) {
                a->stopProcessing(eStopProcessingOutOfRange);
            }
            continue;
        }
        const bool hero = isHero(a);
        // Characters with a dead state below 2 compete for the nearby slots. From 2 on they fall
        // through to the working list like any other actor and take up no slot. Heroes are passed
        // over here.
        if (hero || (CEntity::cast(a, CCharacter::registryEntry.nameHash) && a->getDeadState() < 2)) {
            if (!hero) {
                offerNearbyCharacter(a);
            }
            continue;
        }
        // With a single hero the game type was put on the list before this loop, and a second
        // entry would process it twice in one frame.
        if (twoHeroes ? hero : a == gameType) {
            continue; // on the working list already
        }
        startProcessingIfStopped(a);
        working[workingCount++] = a;
    }
    {
        ProfileScope sort(profileTag_CGameBase_buildActorProcessList_sort);
        std::qsort(working, size_t(workingCount), sizeof(CActor*), actorSortByProcessPriority);
    }
    // The nearby characters go first, then the sorted working list closes up behind them.
    for (int i = 0; i < mNearbyCharacterCount; ++i) {
        startProcessingIfStopped(mNearbyCharacters[i].actor);
        mActorProcessList[i] = mNearbyCharacters[i].actor;
    }
    // The entries move towards the front or stay where they are, so copying upwards never
    // overwrites one that is still to be read. If the table had 8 slots and 3 were taken,
    // working[0] would move from index 8 to index 3.
    for (int i = 0; i < workingCount; ++i) {
        mActorProcessList[mNearbyCharacterCount + i] = working[i];
    }
    mActorProcessCount = mNearbyCharacterCount + workingCount;
}

void CGameBase::processActorProcessList() {
    ProfileScope scope(profileTag_CGameBase_processActorProcessList);
    for (int i = 0; i < mActorProcessCount; ++i) {
        CActor* a = mActorProcessList[i];
        gSimActor = a;
        // Tested again at the moment of the call, because an actor processed earlier in this loop
        // may have stopped this one. gSimActor names the running actor only for the length of its
        // turn.
        if (a->actorFlags & kActorFlag_Processes) {
            a->process(mGameFrameTime);
        }
        gSimActor = nullptr;
    }
}

void CGameBase::processNetworkSynchronization() {
    if (!gMultiplayer || mGameFrameTime <= 0.0f) {
        return;
    }
    ProfileScope scope(profileTag_CGameBase_processNetworkSynchronization);
    for (int i = 0; i < mActorProcessCount; ++i) {
        if (mActorProcessList[i]->actorFlags & kActorFlag_Processes) {
            mActorProcessList[i]->sync(mGameFrameTime);
        }
    }
    // The global entity is synchronized by this separate call, after the actors on the process
    // list.
    gGlobalEntity->sync(mGameFrameTime);
}

// ---- Game types and heroes -----------------------------------------------------------------------

CActor* CGameBase::getCurrentGameTypeActor() {
    return CurrentGameTypeActor;
}

CActor* CGameBase::getCurrent2ndPlayerGameTypeActor() {
    return Current2ndPlayerGameTypeActor;
}

bool CGameBase::enableCurrentGameType(CActor* gameType) {
    // Fills the first free slot. With both taken nothing changes, and the result is still true.
    if (!CurrentGameTypeActor) {
        CurrentGameTypeActor = gameType;
    } else if (!Current2ndPlayerGameTypeActor) {
        Current2ndPlayerGameTypeActor = gameType;
    }
    return true;
}

bool CGameBase::disableCurrentGameType(CActor* gameType) {
    // Clearing the first slot does not move the second one up, so the next game type enabled goes
    // into the gap.
    if (CurrentGameTypeActor == gameType) {
        CurrentGameTypeActor = nullptr;
    }
    if (Current2ndPlayerGameTypeActor == gameType) {
        Current2ndPlayerGameTypeActor = nullptr;
    }
    return true;
}

bool CGameBase::setHero(CActor* actor, int index) {
    // An actor already listed is taken out first, so it moves instead of appearing twice. With
    // heroes A and B, setHero(A, 1) first leaves B in slot 0, then puts A in slot 1.
    if (actor && isHero(actor)) {
        removeHero(actor);
    }
    // Two heroes listed: both slots hold one. A slot left empty by a level that names hero 1
    // alone stays open for hero 0.
    if (gHeroCount == 2 && gHeroList[0] && gHeroList[1]) {
        return false;
    }
    if (index > 1) {
        return false; // the list has two slots
    }
    // A negative index means the next free place: the end of the list, or the empty slot when the
    // count is already 2. With an index given, a null actor clears that slot.
    if (index < 0) {
        index = gHeroCount < 2 ? gHeroCount : (gHeroList[0] ? 1 : 0);
    } else if (!actor) {
        if (gHeroList[index]) {
            removeHero(gHeroList[index]);
        }
        return true;
    }
    gHeroList[index] = actor;
    // Naming hero 1 alone raises the count to 2 with slot 0 still null, which is why the loops
    // over gHeroList test each entry.
    if (gHeroCount < index + 1) {
        gHeroCount = index + 1;
    }
    return true;
}

// Closes the list up as it removes, gaps included, so a remaining hero moves to slot 0 and its
// index may change.
void CGameBase::removeHero(CActor* actor) {
    int kept = 0;
    for (int i = 0; i < gHeroCount; ++i) {
        if (gHeroList[i] && gHeroList[i] != actor) {
            gHeroList[kept++] = gHeroList[i];
        }
    }
    // isHero looks at both slots whatever the count is, so an old pointer left behind here would
    // still pass as a hero.
    for (int i = kept; i < 2; ++i) {
        gHeroList[i] = nullptr;
    }
    gHeroCount = kept;
}

bool CGameBase::isHero(const CActor* actor) {
    // The null test comes first because an empty slot holds null and would match a null actor.
    return actor && (gHeroList[0] == actor || gHeroList[1] == actor);
}

CActor* CGameBase::getClosestHero(const CVector& pos) {
    // A single hero is returned whatever its distance. Otherwise the nearest wins, with the lower
    // slot taking a tie, and the result is null when no listed hero is closer than kFarAwaySq.
    if (gHeroCount == 1) {
        return gHeroList[0];
    }
    CActor* closest = nullptr;
    float best = kFarAwaySq;
    for (int i = 0; i < gHeroCount; ++i) {
        if (gHeroList[i]) {
            const float d = distanceSq(pos, gHeroList[i]->pos);
            if (d < best) {
                best = d;
                closest = gHeroList[i];
            }
        }
    }
    return closest;
}

bool CGameBase::getWindVel(const CVector& pos, CVector* vel) {
    // The first wind actor that answers decides, so the order of the set list matters where winds
    // overlap. The global wind is asked only when none of them answers. The cast relies on
    // buildCharacterList admitting only wind actors to this list.
    for (int i = 0; i < mWindActorCount; ++i) {
        if (static_cast<CWindActor*>(mWindActorList[i])->getWindVel(pos, vel)) {
            return true;
        }
    }
    return gWind.getWindVel(pos, vel);
}

// ---- AI hooks ------------------------------------------------------------------------------------

void CGameBase::setupAI() {
    gObstacleAvoidance->reset();
    gNavMesh->reset();
}

void CGameBase::resetAI() {
    gObstacleAvoidance->reset();
    gNavMesh->reset();
}

void CGameBase::processAI() {
    // Only obstacle avoidance is advanced with the frame time here; the navigation mesh is touched
    // by the two resets alone.
    gObstacleAvoidance->process(mGameFrameTime);
}

void CGameBase::debugAI() {}
