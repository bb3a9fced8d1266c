// VelbinPhysicsObjectPool: the tower's references to its short-lived rigid bodies (flying shapes,
// creatures, collapse pieces). It ages them out by their lifespan and, when full, evicts the
// oldest slot's object to make room. It owns nothing: it only flags an object (mDeleteMe) and
// forgets it; the object deletes itself in its own next process.
#pragma once

class VelbinPhysObject;

class VelbinPhysicsObjectPool {
  public:
    static constexpr int kMaxObjects = 128;

    // Preloads the definitions tower debris uses (so no definition loads during play; a missing
    // one is dropped silently), then frees every slot.
    void initialize();
    // Always takes the object (see findOpenSlot).
    bool insert(VelbinPhysObject* obj);
    // The lowest free slot; when every slot is taken, the object in slot 0 is flagged whatever
    // its age, and slot 0 is given out.
    int findOpenSlot();
    // Once a frame, paused or not: every object whose age has reached its lifespan is flagged
    // and forgotten.
    void update();

    // Slot i's object, null when free (the tower's hammer test walks them in order).
    VelbinPhysObject* get(int i) const { return mObjects[i]; }

    // The seven definitions, in the order they are preloaded.
    static const char* const kDefinitions[];
    static const int kDefinitionCount;

  private:
    VelbinPhysObject* mObjects[kMaxObjects] = {};
};
