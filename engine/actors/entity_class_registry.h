// The entity class registry: every entity class describes itself once in a static record (name,
// hash, base, factory, property table, file version) and enters it at start-up, base before
// derived, so that level files, scripts and the network can create entities by class name and
// test them against class-type expressions such as "CActor & !CTrigger".
#pragma once

#include "engine/actors/entity_property.h"
#include "engine/ground/strings/kvarray.h"

#include <cstddef>

class CEntity;
class String;

class CEntityClassType {
  public:
    typedef CEntity* (*CreateFunc)();

    static constexpr int kMaxProperties = 128;
    static constexpr unsigned kFlagDeprecated = 0x1;

    // A null factory marks an abstract class; a class without stored versions passes no
    // fileVersion.
    CEntityClassType(const char* className, CreateFunc create, int* fileVersion, int latestVersion,
                     CEntityClassType* base, int instanceSize);

    // Appends a row (the editor label is not kept) and returns it for flags and hooks. A 129th
    // row is fatal.
    CEntityProperty* add(CEntityProperty::EDataType type, const char* label, const char* key, unsigned offset,
                         bool isMember, int size);
    // Fatal outside 0 .. numProperties - 1.
    CEntityProperty* getPropertyByIndex(int index);
    // The first row whose key equals `key` ignoring case, or null.
    CEntityProperty* findProperty(const char* key);

    // Registration step 2: the base's rows copied verbatim and its deprecated bit inherited.
    void inheritFromBase();

    const char* className;
    int instanceSize;
    unsigned flags; // bit 0: deprecated
    CreateFunc createFunc;
    int nameHash;
    CEntityClassType* baseType; // null only for CEntity
    int numProperties;
    Array<CEntityProperty> properties;
    int* fileVersion; // the version in which the level being read stores the class; may be null
    int latestVersion;
};

class CEntityClassTypeRegistry {
  public:
    explicit CEntityClassTypeRegistry(int capacity);
    ~CEntityClassTypeRegistry();
    CEntityClassTypeRegistry(const CEntityClassTypeRegistry&) = delete;
    CEntityClassTypeRegistry& operator=(const CEntityClassTypeRegistry&) = delete;

    // Appends while there is room; a full table drops the class without a message.
    void registerEntityClassType(CEntityClassType* type);
    // Hash over the name's ASCII letters and digits, case-insensitive.
    static int computeHash(const char* name);
    CEntityClassType* findByHash(int hash) const;
    // Null for an unknown name or one longer than 32 characters.
    CEntityClassType* findByClassName(const char* name) const;
    // Only constructs: no properties are read and no set-up runs. Null with `error` set for an
    // unknown or abstract class or a failed allocation.
    CEntity* createByClassName(const char* name, String& error) const;
    void goOriginalFileVersions();

    // Type expressions, evaluated from the cursor (advanced): 1 true, 0 false, -1 malformed.
    static int isOfTypeExp(const CEntityClassType* type, const char*& cursor);
    static int isOfTypeUnary(const CEntityClassType* type, const char*& cursor);
    static bool isValidClassTypeExp(const char* expression);
    // True when `type` or one of its bases has the name hash.
    static bool isOfTypeHash(const CEntityClassType* type, int hash);

    int getCount() const { return count; }
    // The record at a registration index, or null outside 0 .. count - 1.
    CEntityClassType* getClassType(int index) const;
    // Test support: forget every registration.
    void clear() { count = 0; }

    int count;
    CEntityClassType** table;
    int capacity;
};

// Every actor class, engine and game alike (capacity 170).
extern CEntityClassTypeRegistry gActorClassRegistry;

// Start-up registration of a class that adds nothing to its base's table yet: the record
// entered, the base's rows copied, the class declared to the script machine.
void registerDerivedEntityClass(CEntityClassTypeRegistry* registry, CEntityClassType* type);

// ---- Declaring an entity class: the one way ----------------------------------------------------
// In the class body, its record and its start-up registration:
//     class CSpinner : public CActor {
//         ENTITY_CLASS_MEMBERS();
// In its source file, the record (the class's name is its record's), and either a start-up
// registration that only registers or an initClass of its own that adds rows and natives:
//     ENTITY_CLASS_RECORD(CSpinner, CActor, &CSpinner::CreateFunc, &CSpinner::fileVersion, 9,
//                         int(sizeof(CSpinner)));
//     ENTITY_CLASS_REGISTRATION(CSpinner);
// A class that so far only enters its name (abstract, no stored versions, version 1, no size):
//     ENTITY_STAND_IN_CLASS(VelbinTower, VelbinActor);
// A row's offset within its class: ENTITY_MEMBER_OFFSET(CSpinner, rpm). The entity classes are
// not standard-layout (virtual functions), which the compiler warns of for offsetof; they have no
// virtual bases, so the offsets are fixed, and this is the one place that says so.

// The base of CEntity, which has none.
struct CNoBaseEntityClass;

template <class Base> CEntityClassType* entityClassRecordOf() {
    return &Base::registryEntry;
}
template <> inline CEntityClassType* entityClassRecordOf<CNoBaseEntityClass>() {
    return nullptr;
}

#define ENTITY_CLASS_MEMBERS()                                                                                         \
    static CEntityClassType registryEntry;                                                                             \
    static void initClass(CEntityClassTypeRegistry* registry)

#define ENTITY_CLASS_RECORD(T, Base, create, fileVersion, latestVersion, instanceSize)                                 \
    CEntityClassType T::registryEntry(#T, create, fileVersion, latestVersion, entityClassRecordOf<Base>(), instanceSize)

#define ENTITY_CLASS_REGISTRATION(T)                                                                                   \
    void T::initClass(CEntityClassTypeRegistry* registry) {                                                            \
        registerDerivedEntityClass(registry, &registryEntry);                                                          \
    }                                                                                                                  \
    static_assert(true, "")

#define ENTITY_STAND_IN_CLASS(T, Base)                                                                                 \
    ENTITY_CLASS_RECORD(T, Base, nullptr, nullptr, 1, 0);                                                              \
    ENTITY_CLASS_REGISTRATION(T)

#define ENTITY_MEMBER_OFFSET(T, member)                                                                                \
    (__extension__({                                                                                                   \
        _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") unsigned offset_ =     \
            unsigned(offsetof(T, member));                                                                             \
        _Pragma("GCC diagnostic pop") offset_;                                                                         \
    }))
