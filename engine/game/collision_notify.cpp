// The collision-notify queue and the attack history of the game object (see collision_notify.h).
#include "engine/game/collision_notify.h"

#include "engine/actors/actor.h"
#include "engine/actors/level_actors.h"
#include "engine/collision/collide_main.h"
#include "engine/game/game_base.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/physics/body.h"
#include "engine/physics/geom.h"

#include <cstdint>
#include <cstdlib>

namespace {
ProfileTag profileTag_CGameBase_processCollisionNotify("CGameBase_processCollisionNotify");
SCollisionNotify ourCollisionNotifyQueue[kCollisionNotifyQueueSize];

CActor* notifiedActor(const SCollisionNotify& record) {
    return record.result.context.actor;
}
} // namespace

SCollisionNotify* collisionNotifyQueueList = ourCollisionNotifyQueue;
int collisionNotifyQueueCount = 0;
SActorDamageHistoryEntry actorDamageHistoryList[kActorDamageHistorySize];
int actorDamageHistoryPtr = 0;

void forgetCollisionNotifyActor(const CActor* actor) {
    if (!actor) {
        return;
    }
    // Cleared in place: a delivery under way walks the same records and skips those of nobody.
    for (int i = 0; i < collisionNotifyQueueCount; ++i) {
        SCollisionNotify& record = collisionNotifyQueueList[i];
        if (record.result.context.actor == actor) {
            record.result.context.actor = nullptr;
        }
        if (record.other.actor == actor) {
            record.other.actor = nullptr;
        }
    }
    for (SActorDamageHistoryEntry& entry : actorDamageHistoryList) {
        if (entry.actor == actor) {
            entry = {nullptr, 0};
        }
    }
}

int compareCollisionNotifyByActor(const void* a, const void* b) {
    const uintptr_t left = reinterpret_cast<uintptr_t>(notifiedActor(*static_cast<const SCollisionNotify*>(a)));
    const uintptr_t right = reinterpret_cast<uintptr_t>(notifiedActor(*static_cast<const SCollisionNotify*>(b)));
    return left < right ? -1 : (left > right);
}

void CGameBase::queueCollisionNotify(const SCollisionNotify& notify) {
    if (!notifiedActor(notify) || collisionNotifyQueueCount >= kCollisionNotifyQueueSize) {
        return; // nobody to tell, or the frame's queue is full: the actor hears of fewer contacts
    }
    SCollisionNotify& record = collisionNotifyQueueList[collisionNotifyQueueCount++];
    record = notify;
    dxGeom* geom = record.result.context.geom;
    dxBody* body = geom ? GeomGetBody(geom) : nullptr;
    if (body) {
        float velocity[3];
        BodyGetLastPointVel(body, record.result.point.x, record.result.point.y, record.result.point.z, velocity);
        record.otherVelocity = CVector(velocity[0], velocity[1], velocity[2]);
    } else {
        record.otherVelocity = CVector(0.0f, 0.0f, 0.0f);
    }
}

void CGameBase::processCollisionNotify() {
    ProfileScope scope(profileTag_CGameBase_processCollisionNotify);
    std::qsort(collisionNotifyQueueList, size_t(collisionNotifyQueueCount), sizeof(SCollisionNotify),
               compareCollisionNotifyByActor);
    // The count is read afresh for every run: records an actor queues while it is told of its
    // own contacts are delivered in this pass, after the sorted part.
    int first = 0;
    while (first < collisionNotifyQueueCount) {
        CActor* actor = notifiedActor(collisionNotifyQueueList[first]);
        int end = first + 1;
        while (end < collisionNotifyQueueCount && notifiedActor(collisionNotifyQueueList[end]) == actor) {
            ++end;
        }
        if (actor) { // null: the actor went away after its records were queued
            actor->collisionNotify(end - first, &collisionNotifyQueueList[first]);
        }
        first = end;
    }
    resetCollisionNotifyQueue();
}

void CGameBase::resetCollisionNotifyQueue() {
    collisionNotifyQueueCount = 0;
}

bool CGameBase::actorDamagedByAttack(CActor* actor, int attack) {
    for (const SActorDamageHistoryEntry& entry : actorDamageHistoryList) {
        if (entry.actor == actor && entry.attack == attack) {
            return false;
        }
    }
    actorDamageHistoryList[actorDamageHistoryPtr] = {actor, attack};
    actorDamageHistoryPtr = (actorDamageHistoryPtr + 1) % kActorDamageHistorySize;
    return true;
}

void CGameBase::resetActorAttackHistory() {
    for (SActorDamageHistoryEntry& entry : actorDamageHistoryList) {
        entry = {nullptr, 0};
    }
    actorDamageHistoryPtr = 0;
}
