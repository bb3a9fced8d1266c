// Actor groups: a named, ordered list of at most 256 actors, used by the level loader (one group
// per group entry of a level file), by the game object's wildcard search, and by scripts, which
// declare groups as variables. A script variable has the group's console size, so the actors are
// kept as 32-bit engine-address words.
#pragma once

#include <cstdint>

class CActor;
class CVector;

class CActorGroup {
  public:
    static constexpr int kMaxActors = 256;
    static constexpr int kNameLength = 32;
    // The size scripts allocate for a group variable; the group must fit in it.
    static constexpr int kScriptSize = 1068;

    CActorGroup();
    ~CActorGroup();

    // The actor's index: its existing one when it is already in the group; -1 for null. A 257th
    // actor is a fatal stop.
    int add(CActor* actor);
    // Removes the actor keeping the order of the rest; false when it is not in the group.
    bool removeByPointer(CActor* actor);
    // Nearest first by squared distance of the actors' positions to `point`.
    void sortByDistanceToPoint(const CVector& point);
    // The index of the actor, or -1.
    int find(const CActor* actor) const;
    // No bounds check: callers keep 0 <= index < mCount.
    CActor* get(int index) const;
    void removeByIndex(int index);

    static void initClass();

    char mName[kNameLength];
    int32_t mSection; // level section whose file defined the group
    int32_t mCount;
    uint32_t mActors[kMaxActors]; // engine addresses of the actors, not owned
};

static_assert(sizeof(CActorGroup) <= CActorGroup::kScriptSize, "a script's group variable must hold a group");
