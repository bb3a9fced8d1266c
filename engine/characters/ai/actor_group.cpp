// Actor groups (see actor_group.h).
#include "engine/characters/ai/actor_group.h"

#include "engine/actors/actor.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/address_word.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <cstring>

// Keeps an ordered list of distinct actors as 32-bit address words and exposes it to scripts.
// Slots below mCount are in use and whatever lies above is ignored, so emptying a group only means
// zeroing the count. Adding and removing by pointer both go through find(), which compares words,
// and only sorting looks inside the actors. The native wrappers further down unpack a script's
// argument block, check receiver and index, and then call the same methods; initClass() registers
// them with the script machine.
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

CActor* CActorGroup::get(int index) const {
    return wordToPointer<CActor>(mActors[index]);
}

// An actor is stored at most once, so adding it again returns its old index and leaves the order
// alone. The duplicate test comes before the capacity test, so re-adding a member of a full group
// is not fatal.
int CActorGroup::add(CActor* actor) {
    if (!actor) {
        return -1;
    }
    const int existing = find(actor);
    if (existing >= 0) {
        return existing;
    }
    if (mCount >= kMaxActors) {
        GTFO("CActorGroup::add - actor group '%s' is full (%d actors) - can't add actor %s", mName, mCount,
             actor->getName());
    }
    mActors[mCount] = addressToWord(actor);
    return mCount++;
}

// Closes the gap so that order is kept. With 5 actors and index 1, three words move from slots 2
// to 4 down to slots 1 to 3, and the count becomes 4. The ranges overlap, hence memmove. The index
// is not checked; it must be below mCount.
void CActorGroup::removeByIndex(int index) {
    std::memmove(&mActors[index], &mActors[index + 1], sizeof(mActors[0]) * size_t(mCount - index - 1));
    --mCount;
}

bool CActorGroup::removeByPointer(CActor* actor) {
    // A null actor is treated as not found without searching.
    const int index = actor ? find(actor) : -1;
    if (index < 0) {
        return false;
    }
    removeByIndex(index);
    return true;
}

// Distances are computed once and then swapped together with the actors, so distance[i] always
// belongs to mActors[i]. Distances 9, 4, 1 become 1, 9, 4 after the first outer pass and 1, 4, 9
// after the second. Each actor's position is read, so the stored addresses must still point to
// living actors.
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
                const float d = distance[i];
                distance[i] = distance[j];
                distance[j] = d;
            }
        }
    }
}

// ---- Script natives ----------------------------------------------------------------------

namespace {

// Raises a script error for a null receiver and returns null, so each wrapper must test the result
// before using it.
CActorGroup* scriptGroup(void* block, int offset, const char* method) {
    // Groups are script variables as often as engine objects.
    CActorGroup* self = static_cast<CActorGroup*>(kelvoArgVariable(block, offset, CActorGroup::kScriptSize));
    if (!self) {
        kelvoRaiseNullReceiver("CActorGroup", method);
    }
    return self;
}

CActor* argActor(void* block, int offset) {
    return static_cast<CActor*>(kelvoArgObject(block, offset, int(sizeof(CActor))));
}

// get() and removeByIndex() do no checking of their own, so script indices pass through here
// first. A bad one is only logged, and the script carries on.
bool validIndex(const CActorGroup& group, int index, const char* method) {
    if (index >= 0 && index < group.mCount) {
        return true;
    }
    debugPrintf("CActorGroup::%s - invalid index %d used on actor group '%s', which contains %d actors", method, index,
                group.mName, group.mCount);
    return false;
}

} // namespace

// The script's constructor runs on raw variable memory, so it sets every field it relies on.
void CActorGroup_constructor_proxy(void* block) {
    if (CActorGroup* g = static_cast<CActorGroup*>(kelvoArgVariable(block, 0, CActorGroup::kScriptSize))) {
        g->mCount = 0;
        g->mName[0] = 0;
        g->mSection = 0;
    }
}

// Only the count and the name are cleared; the actors are not owned, so nothing is released.
void CActorGroup_destructor_proxy(void* block) {
    if (CActorGroup* g = static_cast<CActorGroup*>(kelvoArgVariable(block, 0, CActorGroup::kScriptSize))) {
        g->mCount = 0;
        g->mName[0] = 0;
    }
}

// Methods with a result have it at offset 0 of the block, the receiver at 4 and arguments from 8.
// Methods without one have the receiver at 0 and arguments from 4.
void CActorGroup_n_proxy(void* block) {
    if (CActorGroup* g = scriptGroup(block, 4, "n")) {
        kelvoSetInt(block, 0, g->mCount);
    }
}

void CActorGroup_kelvo_get_proxy(void* block) {
    if (CActorGroup* g = scriptGroup(block, 4, "kelvo_get")) {
        const int index = kelvoArgInt(block, 8);
        // An invalid index gives the script a null actor.
        kelvoSetPointer(block, 0, static_cast<const void*>(validIndex(*g, index, "get") ? g->get(index) : nullptr));
    }
}

void CActorGroup_find_proxy(void* block) {
    if (CActorGroup* g = scriptGroup(block, 4, "find")) {
        kelvoSetInt(block, 0, g->find(argActor(block, 8)));
    }
}

void CActorGroup_add_proxy(void* block) {
    if (CActorGroup* g = scriptGroup(block, 4, "add")) {
        kelvoSetInt(block, 0, g->add(argActor(block, 8)));
    }
}

void CActorGroup_kelvo_removeByIndex_proxy(void* block) {
    if (CActorGroup* g = scriptGroup(block, 0, "kelvo_removeByIndex")) {
        const int index = kelvoArgInt(block, 4);
        if (validIndex(*g, index, "removeByIndex")) {
            g->removeByIndex(index);
        }
    }
}

void CActorGroup_removeByPointer_proxy(void* block) {
    if (CActorGroup* g = scriptGroup(block, 4, "removeByPointer")) {
        kelvoSetBool(block, 0, g->removeByPointer(argActor(block, 8)));
    }
}

void CActorGroup_removeAll_proxy(void* block) {
    if (CActorGroup* g = scriptGroup(block, 0, "removeAll")) {
        // The old address words stay in the array but are out of reach once the count is zero.
        g->mCount = 0;
    }
}

void CActorGroup_sortByDistanceToPoint_proxy(void* block) {
    if (CActorGroup* g = scriptGroup(block, 0, "sortByDistanceToPoint")) {
        float p[3];
        kelvoArgVector(block, 4, p);
        g->sortByDistanceToPoint(CVector(p[0], p[1], p[2]));
    }
}

// Scripts allocate kScriptSize bytes for a group variable. The fields need 32 + 4 + 4 + 256 * 4 =
// 1064 bytes, which fits in 1068. Each signature must agree with the offsets its wrapper reads and
// writes.
void CActorGroup::initClass() {
    KelvoVirtualMachine::exportClass("CActorGroup", nullptr, kScriptSize);
    static const SKelvoNativeEntry natives[] = {
        {"void constructor()", CActorGroup_constructor_proxy},
        {"void destructor()", CActorGroup_destructor_proxy},
        {"int n()", CActorGroup_n_proxy},
        {"@CActor get(int index)", CActorGroup_kelvo_get_proxy},
        {"int find(@CActor actor)", CActorGroup_find_proxy},
        {"int add(@CActor actor)", CActorGroup_add_proxy},
        {"void removeByIndex(int index)", CActorGroup_kelvo_removeByIndex_proxy},
        {"bool removeByPointer(@CActor actor)", CActorGroup_removeByPointer_proxy},
        {"void removeAll()", CActorGroup_removeAll_proxy},
        {"void sortByDistanceToPoint(vector point)", CActorGroup_sortByDistanceToPoint_proxy},
    };
    kelvoExportNatives("CActorGroup", natives);
}
