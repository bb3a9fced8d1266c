// The root of every object a level, a script or the network creates by class name: its class
// record, its handle slot, its replication state, and the generic readers and writers that
// move its properties to and from the text of level files.
#pragma once

#include "engine/actors/entity_class_registry.h"
#include "engine/actors/entity_handle.h"

#include <cstdint>

class CInStream;
class COutStream;
class CReader;
class CWriter;
class String;

class CEntity {
  public:
    CEntity();

    // ---- Virtual operations -------------------------------------------------
    virtual CEntityClassType* getClassType() const = 0;
    virtual int getMemorySizeInBytes() const;
    virtual void sync(float dt);       // replication: sends this frame's changed networked rows
    virtual void initNetworkHistory(); // replication: seeds the histories with current values
    // Reads one entity block of a level file; the reader stands inside the block.
    virtual bool readText(CReader& reader, String& error);
    // Writes every savable property.
    virtual bool writeText(CWriter& writer, String& error);
    // Parses the value text of one property; a key no row has is dropped silently.
    virtual bool readPropertyText(const char* key, CInStream& in, String& error);
    virtual bool writePropertyText(const char* key, COutStream& out, String& error);
    // A nested block inside the entity's block: skipped with a debug line.
    virtual bool readBlockText(const char* tag, CReader& reader, String& error);
    virtual ~CEntity() = 0; // releases the handle slot

    // ---- Non-virtual operations ------------------------------------------------------------
    const char* getClassName() const { return getClassType()->className; }
    // Class-type expression test; false for a null or malformed expression. (Callers holding a
    // possibly null entity go through cast, which answers null for null.)
    bool isOfType(const char* expression) const;
    // True when the class or one of its bases has the name hash.
    bool isOfTypeHash(int hash) const;
    // The entity when it is of the class with that name hash, else null; null in, null out.
    static CEntity* cast(CEntity* entity, int hash);
    static const CEntity* cast(const CEntity* entity, int hash);

    // Replication: row i is bit 31 - (i mod 32) of word i / 32.
    void setDirtyBit(int propertyIndex);
    void clearDirtyBit(int propertyIndex);
    bool isDirty(int propertyIndex) const;

    ENTITY_CLASS_MEMBERS();
    static int fileVersion;
    // Actors stay in the level's BSP while disabled (the level editor shows them).
    static bool editorMode;

    int isRemoteReplica; // created at another host's request; sends no property updates
    int createdByRemote;
    uint16_t handleSlot;
    uint16_t handleSerial;
    uint32_t dirtyBits[4];
};

// The one entity that stands for the game as a whole in network synchronisation. It is never
// created by name and enters no registry.
class CGlobalEntity : public CEntity {
  public:
    CEntityClassType* getClassType() const override;
    ~CGlobalEntity() override;

    ENTITY_CLASS_MEMBERS();
};

extern CGlobalEntity* gGlobalEntity;

// Copies an error text (which may quote level or script data of any length) into a caller's
// buffer of `size` bytes, cut to fit and always terminated; nothing for a null buffer.
void copyErrorText(char* buffer, int size, const char* text);

// ---- Inline bodies --------------------------------------------------------------------------

inline bool CEntity::isOfTypeHash(int hash) const {
    return CEntityClassTypeRegistry::isOfTypeHash(getClassType(), hash);
}

template <class T> T* CEntityHandle<T>::get() const {
    return static_cast<T*>(CEntity::cast(ptr(), T::registryEntry.nameHash));
}
