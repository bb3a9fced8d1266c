// The entity class registry, class records and their property tables (see
// entity_class_registry.h and entity_property.h).
#include "engine/actors/entity_class_registry.h"

#include "engine/actors/entity.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/script/kelvo.h"

#include <cctype>
#include <cstdint>
#include <cstring>

namespace {
constexpr int kActorClassCapacity = 170;
constexpr int kMaxClassNameLength = 32;

// Fixed ASCII ranges rather than the locale's idea of a letter, so a name hashes alike under every
// locale.
bool isAsciiLetterOrDigit(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// One character of the class-name hash: letters and digits only, case folded.
uint32_t hashStep(uint32_t h, unsigned char c) {
    if (!isAsciiLetterOrDigit(c)) {
        // Skipped characters leave the hash as it was, so "C_Actor" and "CActor" have the same
        // hash.
        return h;
    }
    if (c >= 'A' && c <= 'Z') {
        c = static_cast<unsigned char>(c + ('a' - 'A'));
    }
    // Rotates the hash left by 7 bits, then adds the character both at the bottom and 17 bits up.
    // The rotation makes order count. From zero, "a" and "A" both give 97 * 0x20001 = 12714081.
    return c * 0x20001u + ((h << 7) | (h >> 25));
}

void skipWhiteSpace(const char*& cursor) {
    // The cast matters: isspace is undefined for the negative values that a signed char can hold.
    while (*cursor && std::isspace(static_cast<unsigned char>(*cursor))) {
        ++cursor;
    }
}

int malformed(const char* rest) {
    debugPrintf("isOfTypeUnary has just encountered an undefined expression '%s'\n", rest);
    // -1 is kept apart from the truth values 0 and 1, and the callers pass it upward unchanged so
    // that one bad term spoils the whole expression.
    return -1;
}
} // namespace

CEntityClassTypeRegistry gActorClassRegistry(kActorClassCapacity);

// ---- Property rows ------------------------------------------------------------------------

void CEntityProperty::setDefaults() {
    type = EDataType(-1);
    size = -1;
    flags = 0;
    index = 0;
    key = nullptr;
    keyHash = 0;
    offset = 0;
    historyOffset = 0;
    interpFunction = nullptr;
    sendFunction = nullptr;
    receiveFunction = nullptr;
    reckoningFunction = nullptr;
}

void CEntityProperty::setFlag(EFlags flag, bool on) {
    if (on) {
        flags |= unsigned(flag);
    } else {
        flags &= ~unsigned(flag);
    }
}

void CEntityProperty::addNetworkData(unsigned history) {
    historyOffset = history;
    setFlag(eFlagNetworked, true);
}

void* CEntityProperty::getAs_void(const CEntity* entity) const {
    if (hasNoStorage()) {
        // All bits set is a marker for "no storage", not an address to read. It is not null, so a
        // null test will not catch it.
        return reinterpret_cast<void*>(~uintptr_t(0));
    }
    // For these rows the offset is itself the address and the entity is ignored. Member rows are
    // relative: offset 0x40 in an entity at 0x1000 gives 0x1040.
    if (type == eDataAbsolute || !hasFlag(eFlagMember)) {
        return reinterpret_cast<void*>(uintptr_t(offset));
    }
    return const_cast<char*>(reinterpret_cast<const char*>(entity)) + offset;
}

void* CEntityProperty::getAs_networkHistory(const CEntity* entity) const {
    if (type == eDataRPC) {
        // Here the answer for a row without history is null, unlike the all-ones marker of
        // getAs_void.
        return nullptr;
    }
    if (!hasFlag(eFlagMember)) {
        return reinterpret_cast<void*>(uintptr_t(historyOffset));
    }
    return const_cast<char*>(reinterpret_cast<const char*>(entity)) + historyOffset;
}

// ---- Class records ------------------------------------------------------------------------

CEntityClassType::CEntityClassType(const char* name, CreateFunc create, int* version, int latest,
                                   CEntityClassType* base, int size)
    : className(name), instanceSize(size), flags(0), createFunc(create),
      nameHash(CEntityClassTypeRegistry::computeHash(name)), baseType(base), numProperties(0),
      properties(0, 0, kMaxProperties), fileVersion(version), latestVersion(latest) {}

CEntityProperty* CEntityClassType::add(CEntityProperty::EDataType type, const char*, const char* key, unsigned offset,
                                       bool isMember, int size) {
    if (numProperties >= kMaxProperties) {
        GTFO("CEntityClassType::addMember - Too many entity properties!");
    }
    if (properties.mCount <= numProperties) {
        properties.n(numProperties + 1); // new rows start from setDefaults
    }
    // Taken only after the growth above, since the row may not exist before it.
    CEntityProperty& row = properties[numProperties];
    row.setDefaults();
    row.type = type;
    // Group markers carry no value of their own, so the caller's size is dropped for them.
    row.size = (type == CEntityProperty::eDataGroupStart || type == CEntityProperty::eDataGroupEnd) ? -1 : size;
    row.flags = isMember ? unsigned(CEntityProperty::eFlagMember) : 0u;
    // The index equals the row's place in the table. Inherited rows are copied to the same places,
    // so a base property keeps its index in every derived class.
    row.index = numProperties;
    row.key = key;
    row.keyHash = int(computeStringHashIgnoreCase(key, 0));
    row.offset = offset;
    ++numProperties;
    return &row;
}

CEntityProperty* CEntityClassType::getPropertyByIndex(int index) {
    if (index < 0 || index >= numProperties) {
        GTFO("%s Property Index %d Out of Bounds", className, index);
    }
    return &properties[index];
}

CEntityProperty* CEntityClassType::findProperty(const char* key) {
    // Compares without regard to case, and the first match wins. Inherited rows come first, so a
    // base row is found before a derived row with the same key.
    for (int i = 0; i < numProperties; ++i) {
        if (__kav_stricmp(properties[i].key, key) == 0) {
            return &properties[i];
        }
    }
    return nullptr;
}

void CEntityClassType::inheritFromBase() {
    if (!baseType) {
        return;
    }
    // Fills the table from row 0 and then sets the count, so it must run before the class adds its
    // own rows. After a base with 12 rows, the first own row gets index 12. The rows are copies:
    // one added to the base later does not reach this class.
    properties.n(baseType->numProperties);
    for (int i = 0; i < baseType->numProperties; ++i) {
        properties[i] = baseType->properties[i];
    }
    numProperties = baseType->numProperties;
    // Of the base's flags only the deprecated one passes down.
    flags |= baseType->flags & kFlagDeprecated;
}

void registerDerivedEntityClass(CEntityClassTypeRegistry* registry, CEntityClassType* type) {
    registry->registerEntityClassType(type);
    type->inheritFromBase();
    KelvoVirtualMachine::exportClass(type->className, type->baseType ? type->baseType->className : nullptr, -1);
}

// ---- The registry -------------------------------------------------------------------------

CEntityClassTypeRegistry::CEntityClassTypeRegistry(int size)
    : count(0), table(new CEntityClassType*[size_t(size > 0 ? size : 0)]), capacity(size > 0 ? size : 0) {}

CEntityClassTypeRegistry::~CEntityClassTypeRegistry() {
    // Only the array of pointers is owned; the class records themselves are left alone.
    delete[] table;
}

void CEntityClassTypeRegistry::registerEntityClassType(CEntityClassType* type) {
    // Once the table is full a further type is not entered, and the lookups by hash and name will
    // not find it.
    if (count < capacity) {
        table[count++] = type;
    }
}

int CEntityClassTypeRegistry::computeHash(const char* name) {
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        h = hashStep(h, *p);
    }
    return int(h);
}

CEntityClassType* CEntityClassTypeRegistry::findByHash(int hash) const {
    for (int i = 0; i < count; ++i) {
        // Only hashes are compared, so if two registered names share one, the type registered
        // first is returned.
        if (table[i]->nameHash == hash) {
            return table[i];
        }
    }
    return nullptr;
}

CEntityClassType* CEntityClassTypeRegistry::findByClassName(const char* name) const {
    // Longer names are turned away before hashing. The name must not be null, because its length
    // is taken at once.
    if (std::strlen(name) > size_t(kMaxClassNameLength)) {
        return nullptr;
    }
    return findByHash(computeHash(name));
}

CEntity* CEntityClassTypeRegistry::createByClassName(const char* name, String& error) const {
    // Each of the three failures, unknown name, abstract class and failed creation, returns null
    // with its own message; on success the error text is not touched.
    CEntityClassType* type = findByClassName(name);
    if (!type) {
        error.printf("Can't create entity of unknown class type: %s", name);
        return nullptr;
    }
    if (!type->createFunc) {
        error.printf("Can't create instance of abstract type %s", type->className);
        return nullptr;
    }
    CEntity* entity = type->createFunc();
    if (!entity) {
        error.printf("Not enough memory to create an instance of %s", type->className);
    }
    return entity;
}

void CEntityClassTypeRegistry::goOriginalFileVersions() {
    for (int i = 0; i < count; ++i) {
        // The record holds a pointer to the class's version variable, so this changes that
        // variable itself. Records without one are skipped.
        if (table[i]->fileVersion) {
            *table[i]->fileVersion = 1;
        }
    }
}

CEntityClassType* CEntityClassTypeRegistry::getClassType(int index) const {
    return index >= 0 && index < count ? table[index] : nullptr;
}

// ---- Type expressions ---------------------------------------------------------------------

bool CEntityClassTypeRegistry::isOfTypeHash(const CEntityClassType* type, int hash) {
    // Starts with the class itself and climbs to the root, so a class counts as its own type; a
    // null type gives false.
    for (; type; type = type->baseType) {
        if (type->nameHash == hash) {
            return true;
        }
    }
    return false;
}

int CEntityClassTypeRegistry::isOfTypeExp(const CEntityClassType* type, const char*& cursor) {
    // Terms combine strictly from left to right, with no precedence of AND over OR: "A | B & C"
    // means (A | B) & C, which is false for a plain A. Starting at 0 makes the first term count as
    // it is when joined by OR, and an empty expression false.
    int value = 0;
    for (;;) {
        skipWhiteSpace(cursor);
        if (*cursor == 0 || *cursor == ')') {
            return value; // a ")" belongs to the caller
        }
        bool isAnd = false;
        if (*cursor == '&') {
            isAnd = true;
            cursor += cursor[1] == '&' ? 2 : 1;
        } else if (*cursor == '|') {
            cursor += cursor[1] == '|' ? 2 : 1;
        }
        // Any other character starts a term that combines by OR: "CProp CBoxActor".
        int term = isOfTypeUnary(type, cursor);
        if (term < 0) {
            return -1;
        }
        // The term was parsed before this line even if the value was already settled, because the
        // cursor has to move past it for the next round.
        value = isAnd ? (value && term) : (value || term);
    }
}

int CEntityClassTypeRegistry::isOfTypeUnary(const CEntityClassType* type, const char*& cursor) {
    skipWhiteSpace(cursor);
    const unsigned char c = static_cast<unsigned char>(*cursor);
    if (c == '!' || c == '~') {
        ++cursor;
        int term = isOfTypeUnary(type, cursor);
        // An error is passed on as it is, since negating -1 would give 0 and hide it. The sign
        // covers just the next term: "!A B" means (!A) or B.
        return term < 0 ? term : !term;
    }
    if (c == '(') {
        ++cursor;
        int inner = isOfTypeExp(type, cursor);
        if (inner < 0) {
            return inner;
        }
        skipWhiteSpace(cursor);
        // The inner expression stops either at a closing bracket or at the end of the text; the
        // second means the bracket was never closed.
        if (*cursor != ')') {
            return malformed(cursor);
        }
        ++cursor;
        return inner;
    }
    if (c == '*') {
        ++cursor;
        return 1;
    }
    if (c == '_' || isAsciiLetterOrDigit(c)) {
        // The class-name hash of the token, computed as it is scanned.
        uint32_t h = 0;
        do {
            h = hashStep(h, static_cast<unsigned char>(*cursor));
            ++cursor;
        } while (isAsciiLetterOrDigit(static_cast<unsigned char>(*cursor)));
        // The hash is compared with the type's own chain and not looked up in the registry, so an
        // unknown class name is simply false, not an error.
        return isOfTypeHash(type, int(h)) ? 1 : 0;
    }
    return malformed(cursor);
}

bool CEntityClassTypeRegistry::isValidClassTypeExp(const char* expression) {
    if (!expression || !*expression) {
        return false;
    }
    // A stand-alone record without a base gives the parser something to test against. Only the
    // syntax is judged, so a well-formed expression naming an unknown class is still valid.
    CEntityClassType dummy("dummy", nullptr, nullptr, 1, nullptr, 0);
    const char* cursor = expression;
    return isOfTypeExp(&dummy, cursor) != -1;
}
