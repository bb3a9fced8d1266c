// The start-up's offers of script groups and entity classes. Each folder of the engine offers
// its own (its register…Classes(), below), the title offers its own from its registerClasses
// hook, and the game object then registers every offer in the one order start-up fixes
// (engine/game/class_registration.cpp). An offer names the class as the order does.
#pragma once

class CEntityClassTypeRegistry;

using ScriptGroupInit = void (*)();
using EntityClassInit = void (*)(CEntityClassTypeRegistry* registry);

// Each folder of the engine offers its own classes with one of these, defined in the folder
// (<folder>_class_offers.cpp).
void registerAIClasses();
void registerAnimClasses();
void registerCharacterClasses();
void registerEffectsClasses();
void registerEntityClasses();
void registerEnvActorClasses();
void registerPhysObjClasses();
void registerRenderClasses();
void registerRuntimeClasses();
void registerSceneClasses();
void registerSoundClasses();
void registerWorldClasses();

// A second offer under a name already offered is a fatal stop, as is a full offer table.
void offerClass(const char* name, ScriptGroupInit init);
void offerClass(const char* name, EntityClassInit init);

// One offer: exactly one of the two initialisers is set.
struct SClassOffer {
    const char* name;
    ScriptGroupInit group;
    EntityClassInit entity;
};

// The offers made since the last clear, in the order they were made.
int getClassOfferCount();
const SClassOffer& getClassOffer(int index);
// The offer of that name, or null.
const SClassOffer* findClassOffer(const char* name);
void clearClassOffers();
