// Entities and the global entity (see entity.h). The property text forms live in
// entity_text.cpp.
#include "engine/actors/entity.h"

#include "engine/actors/replication.h"
#include "engine/ground/memory/address_word.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_access.h"

#include <cstring>

// The null creator marks the class as abstract: createByClassName finds the record but answers
// with an error instead of an object.
ENTITY_CLASS_RECORD(CEntity, CNoBaseEntityClass, nullptr, &CEntity::fileVersion, 1, int(sizeof(CEntity)));
int CEntity::fileVersion = 1;
bool CEntity::editorMode = false;

ENTITY_CLASS_RECORD(CGlobalEntity, CEntity, nullptr, nullptr, 1, int(sizeof(CGlobalEntity)));

namespace {
CGlobalEntity ourGlobalEntity;
}
CGlobalEntity* gGlobalEntity = &ourGlobalEntity;

CEntity::CEntity() : isRemoteReplica(0), createdByRemote(0), handleSlot(0), handleSerial(0), dirtyBits{0, 0, 0, 0} {
    CEntityHandleBase::registerEntity(this);
}

CEntity::~CEntity() {
    CEntityHandleBase::releaseEntity(this);
}

int CEntity::getMemorySizeInBytes() const {
    // Asks the virtual class record, so a derived class reports its own size without overriding
    // this.
    return getClassType()->instanceSize;
}

bool CEntity::isOfType(const char* expression) const {
    if (!expression) {
        return false;
    }
    const char* cursor = expression;
    // The parser answers 1, 0 or -1 for a malformed expression; testing for more than zero turns
    // the error into false.
    return CEntityClassTypeRegistry::isOfTypeExp(getClassType(), cursor) > 0;
}

CEntity* CEntity::cast(CEntity* entity, int hash) {
    return entity && entity->isOfTypeHash(hash) ? entity : nullptr;
}

const CEntity* CEntity::cast(const CEntity* entity, int hash) {
    return entity && entity->isOfTypeHash(hash) ? entity : nullptr;
}

void CEntity::setDirtyBit(int index) {
    // Rows count from the top bit down: row 37 lies in word 1 at bit 31 - 5 = 26. The mask keeps
    // the word index inside the four words, so rows 0 to 127 have a bit each. All three dirty-bit
    // methods must use this same mapping.
    dirtyBits[(index >> 5) & 3] |= 1u << (31 - (index & 31));
}

void CEntity::clearDirtyBit(int index) {
    dirtyBits[(index >> 5) & 3] &= ~(1u << (31 - (index & 31)));
}

bool CEntity::isDirty(int index) const {
    return (dirtyBits[(index >> 5) & 3] & (1u << (31 - (index & 31)))) != 0;
}

void CEntity::initClass(CEntityClassTypeRegistry* registry) {
    // Registered directly because there is no base to inherit rows from; derived classes can go
    // through registerDerivedEntityClass.
    registry->registerEntityClassType(&registryEntry);
    registerPacketType(&CPacket_CEntityProperty::typeInfo);
    KelvoVirtualMachine::exportClass("CEntity", nullptr, -1);
    // The interpreter's class tests of entity arguments.
    // A script can make any word look like an entity: only objects handed to scripts are read.
    KelvoVirtualMachine::typeTestHook = [](void* entity, int hash) {
        return kelvoHandedObject(addressToWord(entity), int(sizeof(CEntity))) &&
               static_cast<CEntity*>(entity)->isOfTypeHash(hash);
    };
}

CEntityClassType* CGlobalEntity::getClassType() const {
    return &registryEntry;
}

CGlobalEntity::~CGlobalEntity() = default;

void CGlobalEntity::initClass(CEntityClassTypeRegistry*) {
    // Never created by name: the class stays out of every registry.
}

void copyErrorText(char* buffer, int size, const char* text) {
    if (!buffer || size <= 0) {
        return;
    }
    const size_t length = text ? std::strlen(text) : 0;
    // One byte is kept for the terminator: a 10-character text in an 8-byte buffer copies 7 and
    // ends at index 7. Null text leaves an empty string.
    const size_t n = length < size_t(size - 1) ? length : size_t(size - 1);
    if (n) {
        std::memcpy(buffer, text, n);
    }
    buffer[n] = 0;
}
