// The level's actors as the game object keeps them, for the actors and the floors above them: the
// list (naming, lookup, enabling, the transient recycler), the frame's characters, the heroes,
// the attacks an actor has already taken and the contacts queued for the actors. The game object
// (engine/game/game_base.h) defines these calls (engine/game/game_object_calls.cpp); without a
// game object they change nothing and find nothing.
#pragma once

class CActor;
class CGameBase;
class CVector;
struct SCollisionNotify;

extern CGameBase* gGameBase; // null where the floors run without a game object
extern CActor* gHeroList[2]; // the heroes, null when empty; both are used in game mode 3
extern int gHeroCount;       // heroes listed, 0 to 2

// ---- The list ---------------------------------------------------------------------------------
// Appends the actor (naming a nameless one first); null is ignored.
void addActorToList(CActor* actor);
void removeActorFromList(CActor* actor);
// Names a nameless actor after its class without the leading "C": Spinner0, Spinner1, ...
void giveActorUniqueName(CActor* actor);
void makeUniqueActorName(char* out, const char* base);
// The listed actor of that name (ignoring case), or null: for code without the game object at
// hand.
CActor* findActorByName(const char* name);
CActor* getFirstActor();
// Enabled <-> disabled through CActorBase::onEnabled; nothing for null or a deleted actor.
void enableActor(CActor* actor, bool on);
// The game object's turn before an actor leaves: its groups and streamed cinematics let go of it.
void aboutToRemoveActor(CActor* actor);
// Transient actors are parked instead of deleted and handed out again by class.
void addActorToTransientRecycler(CActor* actor);
CActor* getActorFromTransientRecycler(const char* className);

// ---- The frame's characters ---------------------------------------------------------------------
int getCharacterCount();
CActor* getCharacter(int i);

// ---- Heroes -------------------------------------------------------------------------------------
bool isHero(const CActor* actor);
// The only hero, or the nearest one (squared distance below 32,767 squared); null for none.
CActor* getClosestHero(const CVector& pos);
void removeHero(CActor* actor);

// ---- Attacks, contacts and wind -----------------------------------------------------------------
// True the first time the pair is seen among the last 400.
bool actorDamagedByAttack(CActor* actor, int attack);
// Queued while the world steps; handed to the actors after they have run.
void queueCollisionNotify(const SCollisionNotify& notify);
// An actor going away: its queued records are delivered to nobody, the records of others no
// longer name it as the other side, and its attack pairs are forgotten (a later actor at the
// same address is a new one). Safe while the queue is being delivered.
void forgetCollisionNotifyActor(const CActor* actor);
// The first wind actor that knows the wind at `pos`, else the level's global wind.
bool getWindVel(const CVector& pos, CVector* vel);
