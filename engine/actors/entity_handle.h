// Weak references to entities: a slot in one global table plus a serial number that the slot's
// entity must carry, so a handle to a deleted entity resolves to null rather than to whatever
// reuses its slot, and a handle has the same bits on every host of a networked game.
#pragma once

#include <cstdint>

class CEntity;

constexpr int kMaxEntitySlotEntries = 8000;

class CEntityHandleBase {
  public:
    CEntityHandleBase() : slot(0), serial(0) {}
    // The entity's slot and serial, or the null handle for a null entity.
    explicit CEntityHandleBase(const CEntity* entity);
    CEntityHandleBase(uint16_t aSlot, uint16_t aSerial) : slot(aSlot), serial(aSerial) {}

    // Null for the null handle, a slot out of range, a free slot or a different serial.
    CEntity* ptr() const;
    bool operator==(const CEntityHandleBase& o) const { return slot == o.slot && serial == o.serial; }

    // Called by the entity constructor: hands out the next free slot and serial. Running out of
    // slots is fatal.
    static void registerEntity(CEntity* entity);
    // Called by the entity destructor: the slot goes to the front of the free list.
    static void releaseEntity(CEntity* entity);
    // Walks the table: every used slot holds an entity that names it, the free list ends and
    // covers every free slot exactly once.
    static bool validate();
    // Makes the next registration take exactly this slot and serial (the network object factory
    // recreates a sender's handle this way). False, changing nothing, for slot 0, a slot out of
    // range or in use, or serial 0.
    static bool reserveNext(uint16_t slot, uint16_t serial);

    uint16_t slot;   // 0: no entity
    uint16_t serial; // 0: no entity

    // An entity pointer (even) or, for a free slot, (next free slot << 1) | 1; -1 ends the list.
    static uint32_t sCollSlotEntries[kMaxEntitySlotEntries];
    // Set directly by the network object factory to recreate a sender's slot and serial.
    static uint16_t sNextAvailableSlot;
    static uint16_t sNextAvailableUniqueId;

  private:
    static void buildTable();
    static bool sTableBuilt;
};

// The typed handle; T provides its class record as T::registryEntry.
template <class T> class CEntityHandle : public CEntityHandleBase {
  public:
    CEntityHandle() = default;
    explicit CEntityHandle(const T* entity) : CEntityHandleBase(entity) {}
    CEntityHandle(const CEntityHandle&) = default;
    CEntityHandle& operator=(const CEntityHandle&) = default;
    ~CEntityHandle() { slot = serial = 0; }

    // The entity when the handle resolves and it is a T, else null.
    T* get() const;
};
