// The tower's physics debris pool (see physics_object_pool.h).
#include "game/tower/physics_object_pool.h"

#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/objects/physobj/physics_file.h"
#include "game/tower/velbin_phys_object.h"

// Keeps a fixed table of raw pointers: insert fills a slot and update empties it once the object's
// age reaches its lifespan. Because update reads through each non-null pointer, an object must
// stay alive for as long as its slot refers to it.
const char* const VelbinPhysicsObjectPool::kDefinitions[] = {
    "ShapeSquareStatic.phys2", "ShapeCircleStatic.phys2",     "ShapeTriStatic.phys2", "ShapeStarStatic.phys2",
    "ShapeHeartStatic.phys2",  "CharacterPibbetStatic.phys2", "Platform.phys2",
};
const int VelbinPhysicsObjectPool::kDefinitionCount = int(sizeof(kDefinitions) / sizeof(kDefinitions[0]));

void VelbinPhysicsObjectPool::initialize() {
    CStrList dropped;
    for (const char* name : kDefinitions) {
        String error;
        getPhysicsObjectDefinition(name, error, dropped);
    }
    // Slots are cleared without flagging what they held, so those objects live on outside the
    // pool's control.
    for (VelbinPhysObject*& obj : mObjects) {
        obj = nullptr;
    }
}

bool VelbinPhysicsObjectPool::insert(VelbinPhysObject* obj) {
    mObjects[findOpenSlot()] = obj;
    return true;
}

int VelbinPhysicsObjectPool::findOpenSlot() {
    for (int i = 0; i < kMaxObjects; ++i) {
        if (!mObjects[i]) {
            return i;
        }
    }
    // Slot 0 still points to the flagged object on return; insert overwrites it at once.
    mObjects[0]->mDeleteMe = true;
    return 0;
}

void VelbinPhysicsObjectPool::update() {
    for (VelbinPhysObject*& obj : mObjects) {
        if (obj && obj->getMaxLifespan() <= obj->mAge) {
            obj->mDeleteMe = true;
            obj = nullptr;
        }
    }
}
