// The entity handle table (see entity_handle.h).
#include "engine/actors/entity_handle.h"

#include "engine/actors/entity.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/address_word.h"

namespace {
constexpr uint32_t kEndOfFreeList = 0xFFFFFFFFu; // -1: its shift gives 65535, out of range

uint32_t freeWord(int next) {
    return (uint32_t(next) << 1) | 1u;
}
// Arithmetic shift of the signed word, so the end marker stays all ones.
uint16_t nextFreeSlot(uint32_t word) {
    return uint16_t(int32_t(word) >> 1);
}
} // namespace

uint32_t CEntityHandleBase::sCollSlotEntries[kMaxEntitySlotEntries];
uint16_t CEntityHandleBase::sNextAvailableSlot = 1;
uint16_t CEntityHandleBase::sNextAvailableUniqueId = 1;
bool CEntityHandleBase::sTableBuilt = false;

CEntityHandleBase::CEntityHandleBase(const CEntity* entity)
    : slot(entity ? entity->handleSlot : 0), serial(entity ? entity->handleSerial : 0) {}

void CEntityHandleBase::buildTable() {
    // Slot 0 is the null handle and is never handed out.
    sCollSlotEntries[0] = kEndOfFreeList;
    for (int i = 1; i < kMaxEntitySlotEntries - 1; ++i) {
        sCollSlotEntries[i] = freeWord(i + 1);
    }
    sCollSlotEntries[kMaxEntitySlotEntries - 1] = kEndOfFreeList;
    sNextAvailableSlot = 1;
    sNextAvailableUniqueId = 1;
    sTableBuilt = true;
}

void CEntityHandleBase::registerEntity(CEntity* entity) {
    if (!sTableBuilt) {
        buildTable();
    }
    if (sNextAvailableSlot >= kMaxEntitySlotEntries) {
        GTFO("Out of handle slots - increase kMaxEntitySlotEntries");
    }
    const uint16_t slot = sNextAvailableSlot;
    entity->handleSlot = slot;
    entity->handleSerial = sNextAvailableUniqueId;
    if (++sNextAvailableUniqueId == 0) {
        ++sNextAvailableUniqueId; // serials are never 0
    }
    sNextAvailableSlot = nextFreeSlot(sCollSlotEntries[slot]);
    sCollSlotEntries[slot] = addressToWord(entity);
}

void CEntityHandleBase::releaseEntity(CEntity* entity) {
    const uint16_t slot = entity->handleSlot;
    // Only a slot that really holds this entity goes back: a second release must not put the
    // slot on the free list twice.
    if (slot == 0 || slot >= kMaxEntitySlotEntries || sCollSlotEntries[slot] != addressToWord(entity)) {
        entity->handleSlot = entity->handleSerial = 0;
        return;
    }
    sCollSlotEntries[slot] = freeWord(sNextAvailableSlot);
    sNextAvailableSlot = slot;
    entity->handleSlot = 0;
    entity->handleSerial = 0;
}

CEntity* CEntityHandleBase::ptr() const {
    if (slot == 0 || slot >= kMaxEntitySlotEntries || serial == 0) {
        return nullptr;
    }
    const uint32_t word = sCollSlotEntries[slot];
    if (word == 0 || (word & 1u)) {
        return nullptr; // never built, or free
    }
    CEntity* entity = wordToPointer<CEntity>(word);
    return entity->handleSerial == serial ? entity : nullptr;
}

bool CEntityHandleBase::validate() {
    if (!sTableBuilt) {
        return true;
    }
    if (sCollSlotEntries[0] != kEndOfFreeList) {
        return false;
    }
    int freeSlots = 0;
    for (int i = 1; i < kMaxEntitySlotEntries; ++i) {
        const uint32_t word = sCollSlotEntries[i];
        if (word & 1u) {
            ++freeSlots;
        } else if (word == 0 || wordToPointer<CEntity>(word)->handleSlot != i) {
            return false;
        }
    }
    // The free list from its head must visit exactly the free slots, each once.
    int walked = 0;
    for (int s = sNextAvailableSlot; s < kMaxEntitySlotEntries; s = nextFreeSlot(sCollSlotEntries[s])) {
        if (s == 0 || !(sCollSlotEntries[s] & 1u) || ++walked > freeSlots) {
            return false;
        }
    }
    return walked == freeSlots;
}

bool CEntityHandleBase::reserveNext(uint16_t slot, uint16_t serial) {
    if (!sTableBuilt) {
        buildTable();
    }
    if (slot == 0 || slot >= kMaxEntitySlotEntries || serial == 0 || !(sCollSlotEntries[slot] & 1u)) {
        return false;
    }
    // Unlink the slot from the free list and put it at the head, so the list stays whole.
    if (sNextAvailableSlot != slot) {
        uint16_t previous = sNextAvailableSlot;
        while (previous < kMaxEntitySlotEntries && nextFreeSlot(sCollSlotEntries[previous]) != slot) {
            previous = nextFreeSlot(sCollSlotEntries[previous]);
        }
        if (previous >= kMaxEntitySlotEntries) {
            return false; // free-marked but not on the list: leave the table alone
        }
        sCollSlotEntries[previous] = sCollSlotEntries[slot];
        sCollSlotEntries[slot] = freeWord(sNextAvailableSlot);
        sNextAvailableSlot = slot;
    }
    sNextAvailableUniqueId = serial;
    return true;
}
