// Actor groups (see actor_group.h).
#include "engine/ai/actor_group.h"

#include "engine/entity/actor.h"
#include "engine/runtime/diagnostics/fatal.h"
#include "engine/runtime/memory/address_word.h"

#include <cstring>

// Keeps a list of distinct actors as 32-bit address words, packed in the first mCount entries of
// mActors. Adding and removing by pointer both look the actor up by address first, and get turns a
// stored word back into a pointer. The group never deletes its actors. Removal closes the gap and
// sorting reorders the list, so an index stays good only until the next such call.
CActorGroup::CActorGroup() : mSection(0), mCount(0) {
    mName[0] = 0;
}

CActorGroup::~CActorGroup() {
    mCount = 0;
    mName[0] = 0;
}

int CActorGroup::find(const CActor* actor) const {
    const uint32_t word = addressToWord(actor);
    for (int i = 0; i < mCount; ++i) {
        if (mActors[i] == word) {
            return i;
        }
    }
    return -1;
}

// The index must lie in 0 to mCount - 1; it is not checked here.
CActor* CActorGroup::get(int index) const {
    return wordToPointer<CActor>(mActors[index]);
}

int CActorGroup::add(CActor* actor) {
    if (!actor) {
        return -1;
    }
    const int existing = find(actor);
    if (existing >= 0) {
        return existing;
    }
    // Tested after the lookup, so adding a member again to a full group still returns its index.
    if (mCount >= kMaxActors) {
        GTFO("CActorGroup::add - actor group '%s' is full (%d actors) - can't add actor %s", mName, mCount,
             actor->getName());
    }
    mActors[mCount] = addressToWord(actor);
    return mCount++;
}

void CActorGroup::removeByIndex(int index) {
    // With 5 actors and index 1, the 3 words at 2 to 4 move down one; for the last index nothing
    // moves.
    std::memmove(&mActors[index], &mActors[index + 1], sizeof(mActors[0]) * size_t(mCount - index - 1));
    --mCount;
}

bool CActorGroup::removeByPointer(CActor* actor) {
    const int index = actor ? find(actor) : -1;
    if (index < 0) {
        return false;
    }
    removeByIndex(index);
    return true;
}

// Compares squared distances, which order the same as true ones. Reads each actor's position, so
// every listed actor must still exist.
void CActorGroup::sortByDistanceToPoint(const CVector& point) {
    float distance[kMaxActors];
    for (int i = 0; i < mCount; ++i) {
        const CVector d = get(i)->pos - point;
        distance[i] = d.x * d.x + d.y * d.y + d.z * d.z;
    }
    // An exchange sort: equal distances are never swapped at the step that compares them.
    for (int i = 0; i < mCount - 1; ++i) {
        for (int j = i + 1; j < mCount; ++j) {
            if (distance[j] < distance[i]) {
                const uint32_t actor = mActors[i];
                mActors[i] = mActors[j];
                mActors[j] = actor;
                // The distances must move with their actors or later comparisons would use the
                // wrong ones: 9, 4, 1 becomes 4, 9, 1, then 1, 9, 4, then 1, 4, 9.
                const float d = distance[i];
                distance[i] = distance[j];
                distance[j] = d;
            }
        }
    }
}

// The script natives are bound with the AI's script globals.
void CActorGroup::initClass() {}
