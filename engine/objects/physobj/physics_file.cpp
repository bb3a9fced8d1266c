// Physics definition files and their cache (see physics_file.h).
#include "engine/objects/physobj/physics_file.h"

#include "engine/collision/collision_mesh.h"
#include "engine/files/archive/asset_dependency_list.h"
#include "engine/files/stream/little_endian_read.h"
#include "engine/files/stream/set_reader.h"
#include "engine/files/stream/stream_file.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/xform.h"
#include "engine/ground/strings/path_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/debris_chunks.h"
#include "engine/render/model.h"
#include "engine/render/model_cache.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

// Reads physics definition files from a stream, checks them, ties them to their render models and
// keeps the results in one global cache. Data passes through two stages: loadBinary fills the
// tables and checks the indices that the file alone can settle, then cache loads the models,
// checks the part indices against them, and derives bounds, hull pointers and chunk lists. Loose
// files arrive through getPhysicsFile and package chunks through packageHandler_phy2; both put a
// file in the list only after both stages succeed. Pointers handed out, and the pointers between
// definitions, lead into arrays owned by the file, so they last until resetPhysicsManager deletes
// it.
CPhysicsFile* physicsFileCacheList[kMaxPhysicsFileCacheEntries];
int physicsFileCacheCount = 0;

namespace {

// Counts beyond these cannot come from a sound file; refusing them keeps a damaged count from
// asking for gigabytes before the data runs out. Each count is also held to what the bytes left
// can hold at its record's smallest size.
constexpr int kMaxFileCount = 4096;
// These sizes are what count() weighs against the bytes left, so each must stay in step with the
// function that reads its record. One set too high would refuse valid files.
constexpr int kModelRecordMinSize = 4;
constexpr int kGibSetRecordMinSize = 4;
constexpr int kGibRecordSize = 8;
// Name, properties index, four table counts, hit points, mass record and whole-gib mode: 4 + 4 +
// 16 + 4 + 80 + 4 = 112 bytes for a definition with empty tables. With 1000 bytes left, at most 8
// definitions fit.
constexpr int kDefinitionRecordMinSize = 4 + 4 + 4 * 4 + 4 + kPhysicsMassRecordSize + 4;
// Kind, an empty chunk name, then seven words that end with the neighbour count: 36 bytes. The
// neighbours themselves come on top of that.
constexpr int kComponentRecordMinSize = 4 + 4 + 7 * 4;
constexpr int kLogicalPartRecordSize = 3 * 4 + kPhysicsMassRecordSize;
constexpr int kRenderPartRecordSize = 3 * 4;
// Covers the three indices alone; the geometry that follows them has no fixed size here.
constexpr int kCollisionPartRecordMinSize = 3 * 4;
constexpr int kPropertiesRecordMinSize = 4;

// readBinary works on the raw stream and only returns false, so a short record is passed on to the
// reader through endOfData, unless the reader has failed already. Callers therefore need to test
// only the reader.
Mass readMass(CSetReader& in) {
    Mass m;
    if (!readBinary<Mass>(in.stream(), &m) && in.ok()) {
        in.endOfData();
    }
    return m;
}

// A count of 0 rejects every value, and -1 is always rejected, so fields where -1 means "none"
// must be tested for that before calling this.
bool inRange(int value, int count) {
    return value >= 0 && value < count;
}

// Needs def.file to be set and the definitions array to have its final size, because a chunk name
// is resolved at once to a pointer into that array.
bool readComponent(CSetReader& in, CPhysicsObjectDefinition& def, CPhysicsObjectComponent& c) {
    FastString chunkName;
    c.kind = in.i32();
    if (!in.string(chunkName, 0)) {
        return false;
    }
    // An empty name means the component has no chunk definition, and the pointer keeps the null
    // from the constructor. The test also keeps the search from matching definitions that are
    // still unread and so have empty names.
    if (!chunkName.isEmpty()) {
        const int found = def.file->findObjectByName(chunkName);
        // Only definitions already read can be found, so a chunk's block must come before the
        // block that refers to it. GTFO is fatal, which is why found can be used as an index below
        // without another test.
        if (found < 0) {
            GTFO("Can't find object def '%s' referenced by object '%s'", static_cast<const char*>(chunkName),
                 static_cast<const char*>(def.name));
        }
        c.chunkDefinition = &def.file->definitions[found];
    }
    c.anchorMode = in.i32();
    c.maxHitPoints = in.f32();
    c.propertiesIndex = in.i32();
    c.coverIndex = in.i32();
    c.damageLevels = in.i32();
    c.gibSetIndex = in.i32();
    // The limit is the size of the fixed neighbours array, 27 entries; a larger one would let the
    // loop write past its end.
    c.neighbourCount = in.count("component neighbour", kMaxComponentNeighbours, 4);
    for (int i = 0; i < c.neighbourCount; ++i) {
        c.neighbours[i] = in.i32();
    }
    return in.ok();
}

} // namespace

// ---- Little-endian fields --------------------------------------------------------------------

template <> bool readBinary<int>(CInStream& stream, int* out) {
    // Reading into a temporary leaves *out unchanged when the stream runs short.
    int32_t v = 0;
    if (!readLittleEndianInt(stream, &v)) {
        return false;
    }
    *out = v;
    return true;
}

template <> bool readBinary<float>(CInStream& stream, float* out) {
    return readLittleEndianFloat(stream, out);
}

template <> bool readBinary<Mass>(CInStream& stream, Mass* out) {
    // The record is 20 floats. All of them are read before anything is stored, so a short record
    // leaves *out untouched.
    float f[kPhysicsMassRecordSize / 4];
    for (float& v : f) {
        if (!readLittleEndianFloat(stream, &v)) {
            return false;
        }
    }
    // Words 1-3 and 7 are unused in the file: whatever they hold is not carried over.
    out->mass = f[0];
    out->pad[0] = out->pad[1] = out->pad[2] = 0.0f;
    // The centre sits in words 4 to 6, and the inertia block starts at word 8, which is byte 32 of
    // the 80.
    out->c[0] = f[4];
    out->c[1] = f[5];
    out->c[2] = f[6];
    out->c[3] = 0.0f;
    std::memcpy(out->I, f + 8, sizeof(out->I));
    return true;
}

// ---- Records ---------------------------------------------------------------------------------

CPhysicsObjectComponent::CPhysicsObjectComponent()
    : kind(0), chunkDefinition(nullptr), anchorMode(0), maxHitPoints(0.0f), propertiesIndex(-1), coverIndex(-1),
      gibSetIndex(-1), damageLevels(1), neighbourCount(0), neighbours{}, workState(0) {}

CPhysicsObjectLogicalPart::CPhysicsObjectLogicalPart() : kind(0), componentIndex(-1), damageStage(0), mass(), flags(0) {
    MassSetZero(&mass);
}

CPhysicsObjectDefinition::CPhysicsObjectDefinition() : file(nullptr) {
    clear();
}

// Leaves `file` alone: the constructor nulls it beforehand, and a definition that is cleared still
// belongs to its file.
void CPhysicsObjectDefinition::clear() {
    name.empty();
    propertiesIndex = -1;
    components.freeMemory();
    logicalParts.freeMemory();
    renderParts.freeMemory();
    collisionParts.freeMemory();
    bounds.empty();
    maxHitPoints = 0.0f;
    MassSetZero(&mass);
    wholeGibMode = -1;
}

// Gives null for a definition without a file as well as for an index outside the file's
// properties, so it can be called before loading has finished.
const CPhysicsObjectProperties* CPhysicsObjectDefinition::getProperties() const {
    return file && inRange(propertiesIndex, file->properties.mCount) ? &file->properties[propertiesIndex] : nullptr;
}

const CPhysicsObjectProperties* CPhysicsObjectDefinition::getComponentProperties(int component) const {
    if (!file || !inRange(component, components.mCount)) {
        return nullptr;
    }
    // An index of -1 fails the range test too, which is how "no properties" turns into null
    // without a case of its own.
    const int p = components[component].propertiesIndex;
    return inRange(p, file->properties.mCount) ? &file->properties[p] : nullptr;
}

// Wraps the raw stream in a reader of its own and turns that reader's failure into the caller's
// error text; the real parsing is in the overload below.
bool CPhysicsObjectDefinition::loadBinary(CInStream& stream, String& error) {
    CSetReader in(stream);
    if (!loadBinary(in)) {
        error = in.message();
        return false;
    }
    return true;
}

// The order of reads is the file format. The name comes first, so it is already available for the
// fatal message about a missing chunk definition. Indices are stored here as found and checked
// later by the file.
bool CPhysicsObjectDefinition::loadBinary(CSetReader& in) {
    if (!in.string(name, -4)) {
        return false;
    }
    propertiesIndex = in.i32();
    int count = in.count("component", kMaxFileCount, kComponentRecordMinSize);
    components.n(count);
    for (int i = 0; i < count; ++i) {
        if (!readComponent(in, *this, components[i])) {
            return false;
        }
    }
    count = in.count("logical part", kMaxFileCount, kLogicalPartRecordSize);
    logicalParts.n(count);
    for (int i = 0; i < count; ++i) {
        CPhysicsObjectLogicalPart& p = logicalParts[i];
        p.kind = in.i32();
        p.componentIndex = in.i32();
        p.damageStage = in.i32();
        p.mass = readMass(in);
    }
    count = in.count("render part", kMaxFileCount, kRenderPartRecordSize);
    renderParts.n(count);
    for (int i = 0; i < count; ++i) {
        CPhysicsObjectRenderPart& r = renderParts[i];
        r.logicalPartIndex = in.i32();
        r.modelIndex = in.i32();
        r.modelPartIndex = in.i32();
    }
    count = in.count("collision part", kMaxFileCount, kCollisionPartRecordMinSize);
    collisionParts.n(count);
    // The reader is tested on each pass because the geometry is read straight from the stream, and
    // nothing more should be parsed once one record has failed.
    for (int i = 0; i < count && in.ok(); ++i) {
        CPhysicsObjectCollisionPart& c = collisionParts[i];
        c.logicalPartIndex = in.i32();
        c.modelIndex = in.i32();
        c.modelCollisionPartIndex = in.i32();
        // The geometry loader reports only to its caller, so its failure is handed to the reader,
        // where the final in.ok() picks it up.
        if (in.ok() && !c.geom.loadBinary(in.stream())) {
            in.endOfData();
        }
    }
    maxHitPoints = in.f32();
    mass = readMass(in);
    wholeGibMode = in.i32();
    return in.ok();
}

// ---- CPhysicsFile ----------------------------------------------------------------------------

CPhysicsFile::CPhysicsFile() {}

CPhysicsFile::~CPhysicsFile() {
    freeMemory();
}

// Also runs for a file whose load or cache stopped halfway, so models that were never loaded pass
// null to removeReference. The chunk lists are owned here and deleted, while the models are shared
// and only lose one reference.
void CPhysicsFile::freeMemory() {
    for (int i = 0; i < models.mCount; ++i) {
        CModelCache::removeReference(models[i].model);
        models[i].model = nullptr;
        delete models[i].chunkList;
        models[i].chunkList = nullptr;
    }
    models.freeMemory();
    gibSets.freeMemory();
    definitions.freeMemory();
    properties.freeMemory();
}

// Ignores case and returns the lowest matching index. Since the array is filled from the end,
// during loading that is the match read most recently: with equal names at 1 and 2, definition 0
// gets 1. The definition being read already has its name, so it can find itself.
int CPhysicsFile::findObjectByName(const char* wanted) const {
    for (int i = 0; i < definitions.mCount; ++i) {
        if (strcasecmp(definitions[i].name, wanted) == 0) {
            return i;
        }
    }
    return -1;
}

bool CPhysicsFile::loadPhys(const char* requested, String& error, CStrList&) {
    char fileName[256];
    // Works on a copy because changeExtension edits its buffer in place. Requests longer than 255
    // characters are cut off.
    std::snprintf(fileName, sizeof(fileName), "%s", requested);
    changeExtension(fileName, ".phys2b");
    CInStreamFile in;
    if (!in.open("physics", fileName, eFileModeBinary)) {
        error.printf("Can't open '%s'", fileName);
        return false;
    }
    const bool ok = loadBinary(in, error);
    in.close();
    if (!ok) {
        return false;
    }
    // The name as requested is kept, not the one with the changed extension, because the cache
    // compares later requests with it. It is set only on success.
    name = requested;
    return true;
}

bool CPhysicsFile::loadBinary(CInStream& stream, String& error) {
    CSetReader in(stream);
    int32_t version = in.i32();
    // Testing in.ok() first keeps a stream that ends early from being reported as a wrong version:
    // a short file returns false with the reader's message, while a real mismatch is fatal. The
    // two checks below follow the same pattern.
    if (in.ok() && version != kPhysicsFileVersion) {
        GTFO("Incorrect file version %d - current version is %d", version, kPhysicsFileVersion);
    }
    version = in.i32();
    if (in.ok() && version != kPhysPropsBaseBinaryVersion) {
        GTFO("Incorrect base properties file version %d - current version is %d", version, kPhysPropsBaseBinaryVersion);
    }
    version = in.i32();
    if (in.ok() && version != kPhysPropsBinaryVersion) {
        GTFO("Incorrect properties file version %d - current version is %d", version, kPhysPropsBinaryVersion);
    }
    // The dependency list lies between the versions and the tables and must be stepped over, or
    // the model count would be read from the wrong place.
    if (in.ok()) {
        skipAssetBuildDependencyList(stream);
    }
    // checkIndices runs only on complete tables and writes its own message, so the reader's
    // message replaces `error` only when the reader itself failed.
    if (!readTables(in) || !checkIndices(error)) {
        if (in.failed()) {
            error = in.message();
        }
        // Nothing half-read stays behind: the file is empty again.
        freeMemory();
        return false;
    }
    return true;
}

// Tables come in a fixed order: models, gib sets, definitions, properties. Properties are last, so
// the definitions' properties indices cannot be checked until the end of this function.
bool CPhysicsFile::readTables(CSetReader& in) {
    int count = in.count("model", kMaxFileCount, kModelRecordMinSize);
    models.n(count);
    for (int i = 0; i < count; ++i) {
        FastString modelName;
        if (!in.string(modelName, -4)) {
            return false;
        }
        models[i].name = modelName;
    }
    count = in.count("gib set", kMaxFileCount, kGibSetRecordMinSize);
    gibSets.n(count);
    for (int i = 0; i < count && in.ok(); ++i) {
        const int gibs = in.count("gib", kMaxFileCount, kGibRecordSize);
        gibSets[i].gibs.n(gibs);
        for (int j = 0; j < gibs; ++j) {
            SPhysicsObjectGib& g = gibSets[i].gibs[j];
            g.modelIndex = in.i32();
            g.modelPartIndex = in.i32();
        }
    }
    count = in.count("definition", kMaxFileCount, kDefinitionRecordMinSize);
    // Sized once: components point at earlier definitions while later ones are read.
    definitions.n(count);
    // Blocks fill the array from the back: with three definitions, the first block becomes entry 2
    // and the last becomes entry 0. Code that takes entry 0 as the main object depends on this.
    for (int i = count - 1; i >= 0; --i) {
        // Must be set before the block is read, since component chunk names are looked up through
        // it.
        definitions[i].file = this;
        if (!definitions[i].loadBinary(in)) {
            return false;
        }
    }
    count = in.count("properties", kMaxFileCount, kPropertiesRecordMinSize);
    properties.n(count);
    for (int i = 0; i < count && in.ok(); ++i) {
        if (!properties[i].loadBinary(in.stream())) {
            in.endOfData();
        }
    }
    if (in.failed()) {
        return false;
    }
    // Unlike a component, a definition may not use -1 for "none": each one needs valid properties,
    // and anything else is fatal.
    for (int i = 0; i < definitions.mCount; ++i) {
        if (!inRange(definitions[i].propertiesIndex, properties.mCount)) {
            GTFO("Invalid object def '%s' properties index '%d'", static_cast<const char*>(definitions[i].name),
                 definitions[i].propertiesIndex);
        }
    }
    return true;
}

// Every index the objects follow later must name something of this file.
bool CPhysicsFile::checkIndices(String& error) const {
    // Only the model index can be judged here; the part within the model waits for
    // checkModelIndices, which relies on this check when it indexes models.
    for (int s = 0; s < gibSets.mCount; ++s) {
        for (int g = 0; g < gibSets[s].gibs.mCount; ++g) {
            if (!inRange(gibSets[s].gibs[g].modelIndex, models.mCount)) {
                error.printf("Invalid gib model index %d", gibSets[s].gibs[g].modelIndex);
                return false;
            }
        }
    }
    for (int d = 0; d < definitions.mCount; ++d) {
        const CPhysicsObjectDefinition& def = definitions[d];
        const int C = def.components.mCount;
        const int L = def.logicalParts.mCount;
        for (int i = 0; i < C; ++i) {
            const CPhysicsObjectComponent& c = def.components[i];
            // For properties and gib sets -1 means none and passes; any other value outside the
            // table is refused.
            if (c.propertiesIndex != -1 && !inRange(c.propertiesIndex, properties.mCount)) {
                error.printf("Invalid component properties index %d", c.propertiesIndex);
                return false;
            }
            if (c.gibSetIndex != -1 && !inRange(c.gibSetIndex, gibSets.mCount)) {
                error.printf("Invalid component gib set index %d", c.gibSetIndex);
                return false;
            }
            // Neighbours are indices into the same definition's components, so they are held to C
            // and not to any table of the file.
            for (int n = 0; n < c.neighbourCount; ++n) {
                if (!inRange(c.neighbours[n], C)) {
                    error.printf("Invalid component neighbour %d", c.neighbours[n]);
                    return false;
                }
            }
        }
        for (int i = 0; i < L; ++i) {
            const CPhysicsObjectLogicalPart& p = def.logicalParts[i];
            // Parts of kind 5 belong to no component, so their index may hold anything.
            // computeBoundingBoxes makes the same exception before it uses the index.
            if (p.kind != kLogicalPartNoComponent && !inRange(p.componentIndex, C)) {
                error.printf("Invalid logical part component index %d", p.componentIndex);
                return false;
            }
        }
        for (int i = 0; i < def.renderParts.mCount; ++i) {
            const CPhysicsObjectRenderPart& r = def.renderParts[i];
            if (!inRange(r.logicalPartIndex, L)) {
                error.printf("Invalid render part logical part index %d", r.logicalPartIndex);
                return false;
            }
            if (!inRange(r.modelIndex, models.mCount)) {
                error.printf("Invalid render part model index %d", r.modelIndex);
                return false;
            }
        }
        for (int i = 0; i < def.collisionParts.mCount; ++i) {
            const CPhysicsObjectCollisionPart& c = def.collisionParts[i];
            if (!inRange(c.logicalPartIndex, L)) {
                error.printf("Invalid collision part logical part index %d", c.logicalPartIndex);
                return false;
            }
            if (!inRange(c.modelIndex, models.mCount)) {
                error.printf("Invalid model index '%d' for model '%s'.", c.modelIndex,
                             static_cast<const char*>(def.name));
                return false;
            }
        }
    }
    return true;
}

// Model part indices can only be checked once the models are loaded.
bool CPhysicsFile::checkModelIndices(String& error) const {
    for (int s = 0; s < gibSets.mCount; ++s) {
        for (int g = 0; g < gibSets[s].gibs.mCount; ++g) {
            const SPhysicsObjectGib& gib = gibSets[s].gibs[g];
            if (!inRange(gib.modelPartIndex, models[gib.modelIndex].model->getPartCount())) {
                error.printf("Invalid gib model part index %d", gib.modelPartIndex);
                return false;
            }
        }
    }
    for (int d = 0; d < definitions.mCount; ++d) {
        const CPhysicsObjectDefinition& def = definitions[d];
        for (int i = 0; i < def.renderParts.mCount; ++i) {
            const CPhysicsObjectRenderPart& r = def.renderParts[i];
            if (!inRange(r.modelPartIndex, models[r.modelIndex].model->getPartCount())) {
                error.printf("Invalid render part model part index %d", r.modelPartIndex);
                return false;
            }
        }
        for (int i = 0; i < def.collisionParts.mCount; ++i) {
            const CPhysicsObjectCollisionPart& c = def.collisionParts[i];
            const CModel* m = models[c.modelIndex].model;
            // Collision part handles are numbered on from the render parts. A model with 5 parts
            // and 2 collision meshes accepts 5 and 6; 4 is still a render part and 7 is past the
            // end.
            const int first = m->getPartCount();
            if (c.modelCollisionPartIndex < first || c.modelCollisionPartIndex >= first + m->collisionMeshCount) {
                error.printf("Invalid collision part handle %d for part", c.modelCollisionPartIndex);
                return false;
            }
        }
    }
    return true;
}

// The order matters: models first, then the index check that lets the later steps address model
// parts, then bounds, hulls, chunk lists and properties. On failure it returns with the work half
// done, and the loading functions here do not keep such a file.
bool CPhysicsFile::cache(String& error, CStrList& warnings) {
    for (int i = 0; i < models.mCount; ++i) {
        CModel* previous = models[i].model;
        models[i].model = CModelCache::load(models[i].name, error, warnings);
        // The old reference is dropped only after the new one is taken, so caching again does not
        // release a model between the two steps. On the first run the old pointer is null.
        CModelCache::removeReference(previous);
        if (!models[i].model) {
            return false;
        }
    }
    if (!checkModelIndices(error)) {
        return false;
    }
    computeBoundingBoxes();
    if (!setupCollisionParts(error, warnings)) {
        return false;
    }
    for (int s = 0; s < gibSets.mCount; ++s) {
        for (int g = 0; g < gibSets[s].gibs.mCount; ++g) {
            Model& m = models[gibSets[s].gibs[g].modelIndex];
            // Several gibs can share a model, so the list is built for the first one and reused by
            // the rest, and by a later call to cache.
            if (!m.chunkList) {
                m.chunkList = new CChunkList;
                m.chunkList->setup(m.model);
            }
        }
    }
    for (int i = 0; i < properties.mCount; ++i) {
        if (!properties[i].cache(error, warnings)) {
            return false;
        }
    }
    return true;
}

// Empties every box and flag before adding, so a second run gives the same result instead of
// growing the old bounds. Needs loaded models and checked indices.
void CPhysicsFile::computeBoundingBoxes() {
    for (int d = 0; d < definitions.mCount; ++d) {
        CPhysicsObjectDefinition& def = definitions[d];
        def.bounds.empty();
        for (int i = 0; i < def.components.mCount; ++i) {
            def.components[i].bounds.empty();
        }
        for (int i = 0; i < def.logicalParts.mCount; ++i) {
            def.logicalParts[i].bounds.empty();
            def.logicalParts[i].flags = 0;
        }
        // Each box widens up to three bounds: the logical part's, its component's and the whole
        // definition's. A part of kind 5 skips the component but still counts towards the
        // definition.
        auto addBox = [&def](int logical, const CBoundingBox3D& box, uint32_t flag) {
            CPhysicsObjectLogicalPart& p = def.logicalParts[logical];
            p.bounds.add(box);
            p.flags |= flag;
            if (p.kind != kLogicalPartNoComponent) {
                def.components[p.componentIndex].bounds.add(box);
            }
            def.bounds.add(box);
        };
        for (int i = 0; i < def.renderParts.mCount; ++i) {
            const CPhysicsObjectRenderPart& r = def.renderParts[i];
            addBox(r.logicalPartIndex, models[r.modelIndex].model->getPartBoundingBox(r.modelPartIndex),
                   kLogicalPartHasRender);
        }
        for (int i = 0; i < def.collisionParts.mCount; ++i) {
            const SGeomInfo& g = def.collisionParts[i].geom;
            // The geometry stores full sizes around a centre. A size of (2, 4, 6) gives a local
            // box from (-1, -2, -3) to (1, 2, 3), which is then rotated and moved into the
            // definition's space before it is added.
            const CVector half = g.size * 0.5f;
            CXForm x;
            x.setupLocalToParent(g.centre, g.rotation);
            CBoundingBox3D box;
            box.setToTransformedBox(CBoundingBox3D(-half, half), x);
            addBox(def.collisionParts[i].logicalPartIndex, box, kLogicalPartHasCollision);
        }
    }
}

bool CPhysicsFile::setupCollisionParts(String& error, CStrList&) {
    for (int d = 0; d < definitions.mCount; ++d) {
        CPhysicsObjectDefinition& def = definitions[d];
        for (int i = 0; i < def.collisionParts.mCount; ++i) {
            CPhysicsObjectCollisionPart& c = def.collisionParts[i];
            // Only convex geometry takes its shape from a model's collision mesh; the other types
            // are left as they were read.
            if (c.geom.type != EGeomType::eGeomConvex) {
                continue;
            }
            if (!inRange(c.modelIndex, models.mCount)) {
                error.printf("Invalid model index '%d' for model '%s'.", c.modelIndex,
                             static_cast<const char*>(def.name));
                return false;
            }
            const CModel* m = models[c.modelIndex].model;
            if (!m) {
                error = "Can't find model";
                return false;
            }
            const CCollisionMesh* mesh = m->getCollisionPart(c.modelCollisionPartIndex);
            if (c.modelCollisionPartIndex < m->getPartCount() ||
                c.modelCollisionPartIndex >= m->getPartCount() + m->collisionMeshCount || !mesh) {
                error.printf("Invalid collision part handle %d for part", c.modelCollisionPartIndex);
                return false;
            }
            // The hull pointers lead into the model's own mesh and nothing is copied, so they hold
            // only while this file keeps its reference to the model.
            c.geom.hullVertexCount = mesh->vertexCount;
            // A mesh without vertices gets null, as there is no first element whose address could
            // be taken.
            c.geom.hullVertices = mesh->vertexCount > 0 ? &mesh->vertices[0].x : nullptr;
            c.geom.hullTriangleCount = mesh->triangleCount;
            c.geom.hullTriangles = mesh->triangles;
        }
    }
    return true;
}

// ---- The cache -------------------------------------------------------------------------------

namespace {
// Compares names without regard to case and looks only at the first physicsFileCacheCount entries,
// the part of the list that is filled.
int findCachedFile(const char* name) {
    for (int i = 0; i < physicsFileCacheCount; ++i) {
        if (strcasecmp(physicsFileCacheList[i]->name, name) == 0) {
            return i;
        }
    }
    return -1;
}
} // namespace

// The lookup comes before the test for a full cache, so files already loaded stay available when
// all 256 slots are taken. A failed load is deleted and not remembered, so asking again tries
// again. The cache owns the result; callers must not delete it.
CPhysicsFile* getPhysicsFile(const char* name, String& error, CStrList& warnings) {
    const int found = findCachedFile(name);
    if (found >= 0) {
        return physicsFileCacheList[found];
    }
    if (physicsFileCacheCount >= kMaxPhysicsFileCacheEntries) {
        error.printf("Physics object definition cache is full. (%d definitions).", physicsFileCacheCount);
        return nullptr;
    }
    CPhysicsFile* file = new CPhysicsFile;
    if (!file->loadPhys(name, error, warnings) || !file->cache(error, warnings)) {
        delete file;
        return nullptr;
    }
    physicsFileCacheList[physicsFileCacheCount++] = file;
    return file;
}

const CPhysicsObjectDefinition* getPhysicsObjectDefinition(const char* name, String& error, CStrList& warnings) {
    CPhysicsFile* file = getPhysicsFile(name, error, warnings);
    if (!file) {
        return nullptr;
    }
    // A definition count of 0 passes loadBinary, so this has to be ruled out before entry 0 is
    // taken.
    if (file->definitions.mCount < 1) {
        error.printf("Physics file '%s' has no definitions", name);
        return nullptr;
    }
    return &file->definitions[0];
}

// Takes the file from a package stream instead of opening it. Where getPhysicsFile returns null
// with a message, a full cache or a failed load is fatal here.
bool packageHandler_phy2(int, const char* name, CInStream& stream, String&) {
    // A name that is already cached counts as success and leaves the stream unread; the copy in
    // the cache stays, since objects may point into it.
    if (findCachedFile(name) >= 0) {
        return true;
    }
    if (physicsFileCacheCount >= kMaxPhysicsFileCacheEntries) {
        GTFO("Physics object definition cache is full. (%d definitions).", physicsFileCacheCount);
    }
    CPhysicsFile* file = new CPhysicsFile;
    if (!file) {
        GTFO("Physics object out of memory");
    }
    String error;
    CStrList warnings;
    if (!file->loadBinary(stream, error) || !file->cache(error, warnings)) {
        GTFO("Can't cache physics object %s: %s", name, static_cast<const char*>(error));
    }
    // loadBinary does not set the name, so it must be given here, or later lookups would not find
    // the entry.
    file->name = name;
    physicsFileCacheList[physicsFileCacheCount++] = file;
    return true;
}

// Deleting a file releases its models and chunk lists through the destructor. Every definition
// pointer handed out becomes invalid, so objects that use one must be gone before this call.
void resetPhysicsManager() {
    for (int i = 0; i < physicsFileCacheCount; ++i) {
        delete physicsFileCacheList[i];
        physicsFileCacheList[i] = nullptr;
    }
    physicsFileCacheCount = 0;
}
