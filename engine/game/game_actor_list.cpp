// The game object's list of level actors: adding and removing, unique names, the sorted name
// index with exact and wildcard search, enabling, and the transient recycler.
#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/characters/ai/actor_group.h"
#include "engine/characters/streaming_cinemat.h"
#include "engine/game/game_base.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/strings/path_utils.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/render/frame_number.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// With the 32-byte name limit, 30 prefix characters leave room for one digit and the terminator;
// longer numbers shorten the prefix further.
constexpr int kMaxUniquePrefix = 30;

ProfileTag profileTag_CGameBase_findActorByName("CGameBase_findActorByName");
ProfileTag profileTag_CGameBase_findActorsByWildcard("CGameBase_findActorsByWildcard");

// The sort hands over pointers to the index's entries, hence the double indirection. The order
// ignores case and must stay the same as in both name searches, which rely on it. The pointer test
// keeps an entry compared with itself from being reported as a duplicate.
int compareActorNames(const void* a, const void* b) {
    const CActor* left = *static_cast<CActor* const*>(a);
    const CActor* right = *static_cast<CActor* const*>(b);
    const int order = __kav_stricmp(left->name, right->name);
    if (order == 0 && left != right) {
        debugPrintf("**WARNING** Duplicate actor name: %s\n", left->name);
    }
    return order;
}
} // namespace

CActor* gHeroList[2] = {nullptr, nullptr};
int gHeroCount = 0;

void CGameBase::addActorToList(CActor* actor) {
    if (!actor) {
        return;
    }
    if (actor->name[0] == 0) {
        giveActorUniqueName(actor);
    }
    actor->addToEndOfList(&mActorListHead);
    mActorListChanged = true;
    // A count of -1 makes the next search rebuild the index. This has to follow the naming, whose
    // own search may rebuild the index before this actor is linked.
    mNameIndexCount = -1;
}

// Only unlinks: the actor is not destroyed, and groups keep their pointers to it until
// aboutToRemoveActor runs. Dropping the index stops name searches from returning it.
void CGameBase::removeActorFromList(CActor* actor) {
    if (!actor) {
        return;
    }
    actor->detachFromList();
    mActorListChanged = true;
    mNameIndexCount = -1;
}

void CGameBase::giveActorUniqueName(CActor* actor) {
    if (!actor) {
        return;
    }
    // With its name emptied, an actor already in the list doesn't count its own old number in the
    // scan.
    actor->name[0] = 0;
    const char* base = actor->getClassName();
    if (base[0] == 'C') {
        ++base;
    }
    makeUniqueActorName(actor->name, base);
}

// Starts from one above the highest number found after the prefix, ignoring case: with "Tower0"
// and "Tower7" in the list, base "Tower" gives "Tower8". Names with no number after the prefix
// don't count, and with none at all the result ends in 0. `out` must hold 32 bytes.
void CGameBase::makeUniqueActorName(char* out, const char* base) {
    int prefix = int(std::strlen(base));
    if (prefix > kMaxUniquePrefix) {
        prefix = kMaxUniquePrefix;
    }
    int n = 0;
    for (CActor* a = mActorListHead; a; a = a->nextInList) {
        if (__kav_strnicmp(a->name, base, prefix) == 0) {
            const char* digits = a->name + prefix;
            char* end = nullptr;
            const long number = std::strtol(digits, &end, 10);
            if (end != digits && number >= n) {
                n = int(number) + 1;
            }
        }
    }
    // The caller may have just emptied a name in place, which breaks the sorted order, so the
    // search below needs a fresh index.
    mNameIndexCount = -1;
    char candidate[64];
    for (;;) {
        int length = prefix;
        for (;;) {
            // A 30-character prefix with number 10 makes 32 characters, one too many, so the
            // prefix drops to 29.
            std::snprintf(candidate, sizeof(candidate), "%.*s%d", length, base, n);
            if (int(std::strlen(candidate)) < CActorBase::kNameLength || length == 0) {
                break;
            }
            --length; // the number and the prefix together must stay below 32 characters
        }
        // A shortened prefix can produce a name the scan never considered, so each candidate is
        // looked up before it is accepted.
        if (!findActorByName(candidate)) {
            break;
        }
        ++n;
    }
    std::memcpy(out, candidate, std::strlen(candidate) + 1); // shorter than 32 by construction
}

void CGameBase::rebuildNameIndex() {
    int count = 0;
    for (CActor* a = mActorListHead; a; a = a->nextInList) {
        // Tested before the store, so a list of exactly kMaxActorsInSet actors still fits.
        if (count == kMaxActorsInSet) {
            GTFO("Too many actors in situation (max is %d)", kMaxActorsInSet);
        }
        mNameIndex[count++] = a;
    }
    std::qsort(mNameIndex, size_t(count), sizeof(CActor*), compareActorNames);
    mNameIndexCount = count;
}

// Binary search ignoring case, rebuilding the index first if it was dropped. Among duplicate names
// it returns whichever entry the halving meets first, not necessarily the oldest.
CActor* CGameBase::findActorByName(const char* name) {
    ProfileScope scope(profileTag_CGameBase_findActorByName);
    if (mNameIndexCount < 0) {
        rebuildNameIndex();
    }
    int low = 0;
    int high = mNameIndexCount - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int order = __kav_stricmp(name, mNameIndex[mid]->name);
        if (order == 0) {
            return mNameIndex[mid];
        }
        if (order < 0) {
            high = mid - 1;
        } else {
            low = mid + 1;
        }
    }
    return nullptr;
}

// Adds the matching actors to the group and returns how many matched. The literal text before the
// first wildcard narrows the search: "Tower*3" visits only names starting with "Tower", then tests
// each against the whole pattern. A pattern starting with a wildcard has no such text and is
// refused.
int CGameBase::findActorsByWildcard(CActorGroup* group, const char* pattern) {
    ProfileScope scope(profileTag_CGameBase_findActorsByWildcard);
    char name[kPathBufferSize];
    char ext[kPathBufferSize];
    splitFilename(pattern, nullptr, nullptr, name, ext);
    char file[2 * kPathBufferSize];
    std::snprintf(file, sizeof(file), "%s%s", name, ext);
    if (!file[0]) {
        return 0;
    }
    const int n = int(std::strcspn(file, "?*"));
    if (n == 0) {
        debugPrintf("**ERROR** An actor name wildcard can't begin with a wildcard: '%s'\n", file);
        return 0;
    }
    if (mNameIndexCount < 0) {
        rebuildNameIndex();
    }
    // The first entry whose first n characters are not below the pattern's.
    int low = 0;
    // One past the last entry, so `low` ends at the count when every name sorts below the pattern,
    // and the loop after it adds nothing.
    int high = mNameIndexCount;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (__kav_strnicmp(mNameIndex[mid]->name, file, n) < 0) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    int added = 0;
    // Sorting puts names with the same prefix side by side, so the first mismatch ends the run.
    for (int i = low; i < mNameIndexCount && __kav_strnicmp(mNameIndex[i]->name, file, n) == 0; ++i) {
        if (simplePatternMatch(file, mNameIndex[i]->name, false)) {
            group->add(mNameIndex[i]);
            ++added;
        }
    }
    return added;
}

// Acts only on actors that are enabled or disabled; any other creation status is left alone.
// Enabling an already enabled actor just renews its frame stamp, without another onEnabled call.
void CGameBase::enableActor(CActor* actor, bool on) {
    if (!actor) {
        return;
    }
    if (actor->createStatus == kCreateStatusEnabled) {
        if (on) {
            actor->enabledFrame = gFrameNumber;
        } else {
            actor->onEnabled(false);
            mActorListChanged = true;
        }
    } else if (actor->createStatus == kCreateStatusDisabled && on) {
        actor->enabledFrame = gFrameNumber;
        actor->onEnabled(true);
        mActorListChanged = true;
    }
}

void CGameBase::enableActorsInLevelSection(const char* section, bool enable) {
    int index = 0;
    for (int k = 0; k < kLevelSectionCount; ++k) {
        if (__kav_stricmp(levelSections[k], section) == 0) {
            // Actors store their section counting from 1, so 0 here means the name was not found,
            // and no actor is touched.
            index = k + 1;
            break;
        }
    }
    int count = 0;
    if (index > 0) {
        for (CActor* a = mActorListHead; a; a = a->nextInList) {
            if (a->levelSection == index) {
                // The loop reads nextInList after this call, so enabling or disabling must not
                // unlink the actor.
                a->enable(enable);
                ++count;
            }
        }
    }
    debugPrintf("%d\n", count);
}

// Clears the actor out of the groups and the streaming cinemat records, but leaves it in the actor
// list.
void CGameBase::aboutToRemoveActor(CActor* actor) {
    for (int i = 0; i < mActorGroups.mCount; ++i) {
        mActorGroups[i].removeByPointer(actor);
    }
    forgetStreamingCinematActor(actor);
}

// Takes only actors flagged transient. The level list and the recycler share the same link field,
// so the actor must leave the first before it joins the second.
void CGameBase::addActorToTransientRecycler(CActor* actor) {
    if (!actor || !(actor->actorFlags & kActorFlag_Transient)) {
        return;
    }
    aboutToRemoveActor(actor);
    removeActorFromList(actor);
    if (actor->name[0] == 0) {
        giveActorUniqueName(actor);
    }
    actor->addToEndOfList(&mRecyclerHead);
}

// Returns the first waiting actor of exactly that class, already back in the level list, or null
// when the class is unknown or none is waiting. Additions go to the end, so the one parked longest
// is reused first.
CActor* CGameBase::getActorFromTransientRecycler(const char* className) {
    const CEntityClassType* type = gActorClassRegistry.findByClassName(className);
    if (!type) {
        return nullptr;
    }
    for (CActor* a = mRecyclerHead; a; a = a->nextInList) {
        if (a->getClassType()->nameHash == type->nameHash) {
            a->detachFromList();
            if (a->name[0] == 0) {
                giveActorUniqueName(a);
            }
            addActorToList(a);
            return a;
        }
    }
    return nullptr;
}
