// The game object's answers to the calls the floors below it declare, each in its own floor's
// header: what they read of the game object and what they tell it. Each forwards to gGameBase;
// without a game object it changes nothing and answers nothing, no time, off, or the values a new
// game object starts with.
#include "engine/actors/level_actors.h"
#include "engine/characters/ai/ai_cheats.h"
#include "engine/characters/character_settings.h"
#include "engine/console/logical_controls.h"
#include "engine/game/game_base.h"
#include "engine/game/tools/debug_actor_names.h"
#include "engine/level/level_notices.h"
#include "engine/objects/physobj/physics_switches.h"
#include "engine/scene/overlay.h"
#include "engine/scene/tagged_text.h"
#include "engine/services/time/frame_time.h"

// ---- The frame clock and the loop (engine/services/time/frame_time.h) --------------------------

float getGameFrameTime() {
    // Zero is a real answer here, not an error mark: code that multiplies by the frame time simply
    // stands still, but code that divides by it must test for zero first.
    return gGameBase ? gGameBase->getGameFrameTime() : 0.0f;
}

// With no game object the clock is not started and nothing remembers the request, so the call has
// to be made again once gGameBase is set.
void initFrameTime() {
    if (gGameBase) {
        gGameBase->initFrameTime();
    }
}

// The pointer is tested first and && stops there when it is null, so a caller gets a plain false
// and needs no test of its own.
bool isInGameLoop() {
    return gGameBase && gGameBase->isInGameLoop();
}

bool isLevelLoaded() {
    return gGameBase && gGameBase->isLevelLoaded();
}

// ---- The level's actors (engine/actors/level_actors.h) ------------------------------------------

void addActorToList(CActor* actor) {
    // Without a game object the actor ends up on no list and the caller is not told, since nothing
    // is returned.
    if (gGameBase) {
        gGameBase->addActorToList(actor);
    }
}

void removeActorFromList(CActor* actor) {
    if (gGameBase) {
        gGameBase->removeActorFromList(actor);
    }
}

void giveActorUniqueName(CActor* actor) {
    if (gGameBase) {
        gGameBase->giveActorUniqueName(actor);
    }
}

// The function writes to out only through the game object. With none, the buffer keeps what it
// held, so a caller that reads it afterwards should fill it beforehand. No size is passed, so the
// buffer's length is the caller's duty.
void makeUniqueActorName(char* out, const char* base) {
    if (gGameBase) {
        gGameBase->makeUniqueActorName(out, base);
    }
}

CActor* getFirstActor() {
    return gGameBase ? gGameBase->getFirstActor() : nullptr;
}

void enableActor(CActor* actor, bool on) {
    if (gGameBase) {
        gGameBase->enableActor(actor, on);
    }
}

void aboutToRemoveActor(CActor* actor) {
    if (gGameBase) {
        gGameBase->aboutToRemoveActor(actor);
    }
}

void addActorToTransientRecycler(CActor* actor) {
    if (gGameBase) {
        gGameBase->addActorToTransientRecycler(actor);
    }
}

CActor* getActorFromTransientRecycler(const char* className) {
    return gGameBase ? gGameBase->getActorFromTransientRecycler(className) : nullptr;
}

// The count of 0 agrees with the null that getCharacter gives in the same state, so a loop from 0
// up to the count does not run at all.
int getCharacterCount() {
    return gGameBase ? gGameBase->getCharacterCount() : 0;
}

CActor* getCharacter(int i) {
    return gGameBase ? gGameBase->getCharacter(i) : nullptr;
}

bool isHero(const CActor* actor) {
    return gGameBase && gGameBase->isHero(actor);
}

CActor* getClosestHero(const CVector& pos) {
    return gGameBase ? gGameBase->getClosestHero(pos) : nullptr;
}

void removeHero(CActor* actor) {
    if (gGameBase) {
        gGameBase->removeHero(actor);
    }
}

bool actorDamagedByAttack(CActor* actor, int attack) {
    return gGameBase && gGameBase->actorDamagedByAttack(actor, attack);
}

// A notification that arrives while gGameBase is null is dropped; nothing here holds it for later.
void queueCollisionNotify(const SCollisionNotify& notify) {
    if (gGameBase) {
        gGameBase->queueCollisionNotify(notify);
    }
}

// Without a game object the result is false and vel is not written, so test the result before
// reading the vector.
bool getWindVel(const CVector& pos, CVector* vel) {
    return gGameBase && gGameBase->getWindVel(pos, vel);
}

// ---- Switches and settings of the floors below -------------------------------------------------

SControlInstance* getControlInstance(int player) {
    return gGameBase ? gGameBase->getControlInstance(player) : nullptr;
}

int getHudHidden() {
    return gGameBase ? gGameBase->getHudHidden() : 0;
}

// The fallback is -1, not the 0 used by the integer switches above and below, so a caller must
// check for a negative result before using it as an index.
int getAxisMappingForLogicalControl(const char* tag, int player) {
    return gGameBase ? gGameBase->getAxisMappingForLogicalControl(tag, player) : -1;
}

int getButtonMappingForLogicalControl(const char* tag, int player) {
    return gGameBase ? gGameBase->getButtonMappingForLogicalControl(tag, player) : -1;
}

int getPhysicsDebugDraw() {
    return gGameBase ? gGameBase->getPhysicsDebugDraw() : 0;
}

bool arePhysicsObjectsHidden() {
    return gGameBase && gGameBase->arePhysicsObjectsHidden();
}

bool getDebugActorNames() {
    return gGameBase && gGameBase->getDebugActorNames();
}

void addDebugActorName3DToDisplayList(CDisplayList& list) {
    if (gGameBase) {
        gGameBase->addDebugActorName3DToDisplayList(list);
    }
}

bool isAiFrozen() {
    return gGameBase && gGameBase->isAiFrozen();
}

// Without a game object, the values a new one starts with.
float getCharacterGravity() {
    // The literal is a second copy of a value that the game object also holds. Change the two
    // together, or gravity differs between the time before and after gGameBase is set.
    return gGameBase ? gGameBase->getCharacterGravity() : 32.0f;
}

// Kept far below zero, so that a height compared with it before the game object exists counts as
// fallen out only when it lies under -999.9.
float getFallOutHeight() {
    return gGameBase ? gGameBase->getFallOutHeight() : -999.9f;
}

bool areHeroControlsAllowed() {
    return gGameBase && gGameBase->areHeroControlsAllowed();
}

// The text is not stored when there is no game object, so an early subtitle is lost rather than
// delayed.
void setSubtitle(const char* text, float seconds) {
    if (gGameBase) {
        gGameBase->setSubtitle(text, seconds);
    }
}

void updateLevelIndicator(const char* text) {
    if (gGameBase) {
        gGameBase->updateLevelIndicator(text);
    }
}

void notifySetGeometryPartStatusChanged(CRoom* room, bool renderChanged, bool collisionChanged) {
    if (gGameBase) {
        gGameBase->notifySetGeometryPartStatusChanged(room, renderChanged, collisionChanged);
    }
}
