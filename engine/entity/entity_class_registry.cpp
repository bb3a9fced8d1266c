// The entity class registry (see entity_class_registry.h).
#include "engine/entity/entity_class_registry.h"

#include <cstdint>
#include <cstring>

namespace {
// Keeps fixed-size tables of pointers to class records and finds records by a hash of the class
// name. A record computes its hash once, in its constructor, with the same function the name
// lookup uses, so both sides agree. Searches run in registration order.
constexpr int kActorClassCapacity = 256; // the game registers under 100 actor classes
constexpr int kCinematEventCapacity = 64;
constexpr int kMaxClassNameLength = 32;
} // namespace

CEntityClassTypeRegistry gActorClassRegistry(kActorClassCapacity);
CEntityClassTypeRegistry gCinematEventRegistry(kCinematEventCapacity);

CEntityClassType::CEntityClassType(const char* className, void* (*create)(), int* fileVersion, int latestVersion,
                                   CEntityClassType* base, int instanceSize)
    : mClassName(className), mNameHash(CEntityClassTypeRegistry::computeHash(className)), mCreate(create),
      mFileVersion(fileVersion), mLatestVersion(latestVersion), mBase(base), mInstanceSize(instanceSize) {}

CEntityClassTypeRegistry::CEntityClassTypeRegistry(int capacity)
    : mCapacity(capacity > 0 ? capacity : 0), mCount(0), mTypes(new CEntityClassType*[size_t(mCapacity)]) {}

// Frees only the pointer array; the records themselves are not owned by the table.
CEntityClassTypeRegistry::~CEntityClassTypeRegistry() { delete[] mTypes; }

void CEntityClassTypeRegistry::registerEntityClassType(CEntityClassType* type) {
    if (mCount < mCapacity) {
        mTypes[mCount++] = type;
    }
}

int CEntityClassTypeRegistry::computeHash(const char* name) {
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        unsigned c = *p;
        bool digit = c >= '0' && c <= '9';
        bool upper = c >= 'A' && c <= 'Z';
        bool lower = c >= 'a' && c <= 'z';
        if (!digit && !upper && !lower) {
            continue;
        }
        if (upper) {
            c += 'a' - 'A';
        }
        // Rotates the running hash left by 7 and adds the character at bit 0 and bit 17. "a" gives
        // 97 * 0x20001 = 0xC20061; "A" and "a_" give the same, as case is folded and the
        // underscore skipped.
        h = c * 0x20001u + ((h << 7) | (h >> 25));
    }
    return int(h);
}

CEntityClassType* CEntityClassTypeRegistry::findByHash(int hash) const {
    for (int i = 0; i < mCount; ++i) {
        // Names are not compared, so if two records share a hash the one registered first is
        // returned.
        if (mTypes[i]->mNameHash == hash) {
            return mTypes[i];
        }
    }
    return nullptr;
}

CEntityClassType* CEntityClassTypeRegistry::findByClassName(const char* name) const {
    if (std::strlen(name) > size_t(kMaxClassNameLength)) {
        return nullptr;
    }
    return findByHash(computeHash(name));
}

void CEntityClassTypeRegistry::goOriginalFileVersions() {
    for (int i = 0; i < mCount; ++i) {
        // Records without a version variable are passed over.
        if (mTypes[i]->mFileVersion) {
            *mTypes[i]->mFileVersion = 1;
        }
    }
}

CEntityClassType* CEntityClassTypeRegistry::getClassType(int index) const {
    return index >= 0 && index < mCount ? mTypes[index] : nullptr;
}
