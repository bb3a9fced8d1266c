// The frame's queue of contact records and the history of recent attacks. Contacts found while
// the world steps are queued, then handed to each actor in one call after the actors have run;
// the history lets one attack damage an actor only once.
#pragma once

struct SCollisionNotify;
class CActor;

constexpr int kCollisionNotifyQueueSize = 512;
constexpr int kActorDamageHistorySize = 400;

struct SActorDamageHistoryEntry {
    CActor* actor;
    int attack;
};

extern SCollisionNotify* collisionNotifyQueueList; // kCollisionNotifyQueueSize records
extern int collisionNotifyQueueCount;
extern SActorDamageHistoryEntry actorDamageHistoryList[kActorDamageHistorySize];
extern int actorDamageHistoryPtr; // the next pair to write

// Sort order of the queue: the notified actor's address, ascending.
int compareCollisionNotifyByActor(const void* a, const void* b);
