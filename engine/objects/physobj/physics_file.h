// Physics definition files (".phys2b" in "physics", or "phy2" package chunks): the models a
// breakable object draws, its components with hit points and neighbours, its logical parts with
// masses, the render and collision parts that give them shape, gib sets and properties records.
// The manager caches at most 256 loaded files until the level unloads; objects keep pointers into
// them.
#pragma once

#include "engine/ground/math/bbox.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/kvarray.h"
#include "engine/objects/physobj/physics_object_properties.h"
#include "engine/physics/geom_container.h"
#include "engine/physics/mass.h"

#include <cstdint>

class CChunkList;
class CInStream;
class CModel;
class CPhysicsFile;
class CSetReader;
class CStrList;

constexpr int kPhysicsFileVersion = 6;
constexpr int kMaxPhysicsFileCacheEntries = 256;
constexpr int kMaxComponentNeighbours = 27;
constexpr int kPhysicsMassRecordSize = 80;

// Flags of a logical part (computed from its parts).
constexpr uint32_t kLogicalPartHasRender = 0x1;
constexpr uint32_t kLogicalPartHasCollision = 0x2;

// Logical part kinds.
constexpr int kLogicalPartNoComponent = 5;

struct SPhysicsObjectGib {
    int32_t modelIndex;
    int32_t modelPartIndex;
};

class CPhysicsObjectGibSet {
  public:
    Array<SPhysicsObjectGib> gibs;
};

class CPhysicsObjectDefinition;

class CPhysicsObjectComponent {
  public:
    CPhysicsObjectComponent();

    int32_t kind; // 0 none, 1 destructible in place, 2 breakable chunk, 3 debris chunk
    CPhysicsObjectDefinition* chunkDefinition;
    int32_t anchorMode; // 0 free, 1 always, 2 while the object has hit points, 3 while undamaged
    CBoundingBox3D bounds;
    float maxHitPoints;
    int32_t propertiesIndex; // -1 none
    int32_t coverIndex;      // 0 or more: kind 1 and 2 parts stay hidden while undamaged
    int32_t gibSetIndex;     // -1 none
    int32_t damageLevels;
    int32_t neighbourCount;
    int32_t neighbours[kMaxComponentNeighbours];
    int32_t workState; // of the damage pass; not in the file
};

class CPhysicsObjectLogicalPart {
  public:
    CPhysicsObjectLogicalPart();

    int32_t kind;           // 1 to 5
    int32_t componentIndex; // unused for kind 5
    int32_t damageStage;    // kinds 3 and 4: the component damage level at which the part shows
    CBoundingBox3D bounds;
    Mass mass;
    uint32_t flags;
};

struct CPhysicsObjectRenderPart {
    int32_t logicalPartIndex;
    int32_t modelIndex;
    int32_t modelPartIndex;
};

struct CPhysicsObjectCollisionPart {
    SGeomInfo geom;
    int32_t logicalPartIndex;
    int32_t modelIndex;
    int32_t modelCollisionPartIndex;
};

class CPhysicsObjectDefinition {
  public:
    CPhysicsObjectDefinition();
    void clear();
    // One definition block; false with the reader's message in `error`.
    bool loadBinary(CInStream& stream, String& error);
    bool loadBinary(CSetReader& in);
    // The component's properties, or null when it names none.
    const CPhysicsObjectProperties* getComponentProperties(int component) const;
    const CPhysicsObjectProperties* getProperties() const;

    FastString name;
    int32_t propertiesIndex;
    Array<CPhysicsObjectComponent> components;
    Array<CPhysicsObjectLogicalPart> logicalParts;
    Array<CPhysicsObjectRenderPart> renderParts;
    Array<CPhysicsObjectCollisionPart> collisionParts;
    CPhysicsFile* file;
    CBoundingBox3D bounds;
    float maxHitPoints;
    Mass mass;
    int32_t wholeGibMode; // 0 or more: spawned as a chunk it may gib entirely
};

class CPhysicsFile {
  public:
    struct Model {
        String name;
        CModel* model = nullptr;
        CChunkList* chunkList = nullptr; // only for models that gibs use; owned
    };

    CPhysicsFile();
    ~CPhysicsFile();
    CPhysicsFile(const CPhysicsFile&) = delete;
    CPhysicsFile& operator=(const CPhysicsFile&) = delete;

    bool loadPhys(const char* name, String& error, CStrList& warnings);
    // The whole format; wrong versions, unknown chunk definitions and properties indices out of
    // range are fatal, every other damage returns false with the message (the reader's, or the
    // index check's naming the field and value) and leaves the file empty.
    bool loadBinary(CInStream& stream, String& error);
    bool cache(String& error, CStrList& warnings);
    void computeBoundingBoxes();
    bool setupCollisionParts(String& error, CStrList& warnings);
    int findObjectByName(const char* name) const;
    // Releases the models and chunk lists and empties every array.
    void freeMemory();

    FastString name;
    Array<Model> models;
    Array<CPhysicsObjectGibSet> gibSets;
    Array<CPhysicsObjectDefinition> definitions;
    Array<CPhysicsObjectProperties> properties;

  private:
    bool readTables(CSetReader& in);
    bool checkIndices(String& error) const;
    bool checkModelIndices(String& error) const;
};

template <class T> bool readBinary(CInStream& stream, T* out);
template <> bool readBinary<int>(CInStream& stream, int* out);
template <> bool readBinary<float>(CInStream& stream, float* out);
// The 80-byte record; its unused words are zeroed.
template <> bool readBinary<Mass>(CInStream& stream, Mass* out);

extern CPhysicsFile* physicsFileCacheList[kMaxPhysicsFileCacheEntries];
extern int physicsFileCacheCount;

CPhysicsFile* getPhysicsFile(const char* name, String& error, CStrList& warnings);
// Entry 0 of the file: its last definition block.
const CPhysicsObjectDefinition* getPhysicsObjectDefinition(const char* name, String& error, CStrList& warnings);
bool packageHandler_phy2(int size, const char* name, CInStream& stream, String& error);
void resetPhysicsManager();
