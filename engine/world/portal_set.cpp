// The level set object and its file: defaults, the ".bst" reader, the passes that end a load,
// reset and unload (see portal_set.h). Every count read is checked against its table and every
// read against the end of the file: a damaged set fails with a message naming what was wrong.
#include "engine/world/portal_set.h"

#include "engine/ai/ai_classes.h"
#include "engine/envactors/water.h"
#include "engine/files/stream/stream_file.h"
#include "engine/files/strings/kstring.h"
#include "engine/files/strings/string_utils.h"
#include "engine/files/strings/strlist.h"
#include "engine/physics/physics.h"
#include "engine/render/material.h"
#include "engine/render/render_packet.h"
#include "engine/runtime/asset_dependency_list.h"
#include "engine/runtime/diagnostics/debug_print.h"
#include "engine/runtime/diagnostics/fatal.h"
#include "engine/runtime/game_base.h"
#include "engine/scene/dynamic_light.h"
#include "engine/scene/scene_classes.h"
#include "engine/scene/skybox.h"
#include "engine/world/bounding_volume.h"
#include "engine/world/breaker.h"
#include "engine/world/room.h"
#include "engine/world/set_reader.h"
#include "engine/world/world_classes.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

namespace {

// The one level set of the program, reached from elsewhere through gPortalSet. Its constructor
// runs during static initialisation, in no fixed order against globals of other source files, so
// work added there must not count on those.
CPortalSet thePortalSet;

const char* const kSetDirectory = "sets";
constexpr int kNavigationVersion = 62;

struct SVersionWord {
    int required;
    const char* message;
};

// The words stand in the order they lie in the file, and loadVersionHeaderBinary reads one for
// each row. Each message is a format that takes the found version first and the required one
// second, so a new row needs both %d in that order.
const SVersionWord kVersionWords[9] = {
    {127, "Wrong .BST version %d, current version is %d."},
    {7, "Wrong Texture version %d, current version is %d"},
    {25, "Wrong Material version %d, current version is %d"},
    {2, "Wrong mesh version %d, current version is %d"},
    {9, "Wrong render packet version %d, current version is %d"},
    {11, "Wrong breaker version %d, current version is %d"},
    {3, "Wrong breaker properties version %d, current version is %d"},
    {1, "Wrong event version %d, current version is %d"},
    {40, "Wrong light properties version %d, current version is %d"},
};

// The path's file name without directory and extension.
void baseName(const char* path, char* out, int size) {
    // The name restarts after each separator and stops at its first dot: "sets/foo.bar.bst" gives
    // "foo". A longer name is cut to size - 1 characters, and the result is terminated even when
    // it is empty, so size must be at least 1.
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\' || *p == ':') {
            name = p + 1;
        }
    }
    int n = 0;
    while (name[n] && name[n] != '.' && n < size - 1) {
        out[n] = name[n];
        ++n;
    }
    out[n] = 0;
}

// Any directory or extension in path is dropped, and the file is looked for in kSetDirectory.
// fileName is written before the open is tried, so callers can name the file in their message when
// it fails. At most 63 characters plus ".bst" and the terminator make 68 bytes, which fits the
// callers' 80.
bool openSet(const char* path, CInStreamFile& file, char* fileName, int size) {
    char name[64];
    baseName(path, name, sizeof(name));
    std::snprintf(fileName, size_t(size), "%s.bst", name);
    return file.open(kSetDirectory, fileName, eFileModeBinary);
}

} // namespace

// This is a constant address, so the pointer is already set before any constructor runs, though
// the object behind it may not be built yet.
CPortalSet* gPortalSet = &thePortalSet;

// Pointers must be null and counts zero from the start: load() begins with unload(), which deletes
// and walks them before any set was read. A current room of -1 means none.
CPortalSet::CPortalSet() {
    mName[0] = 0;
    mSetFileName[0] = 0;
    mKeepGeometryHeap = false;
    mNumRooms = 0;
    std::memset(mRooms, 0, sizeof(mRooms));
    mNumDoorways = 0;
    mDoorways = nullptr;
    mNumLights = 0;
    mLights = nullptr;
    mNumMaterials = 0;
    std::memset(mMaterials, 0, sizeof(mMaterials));
    std::memset(mStreamedTextureMask, 0, sizeof(mStreamedTextureMask));
    mNumBreakers = 0;
    mBreakers = nullptr;
    mNumLightingProbes = 0;
    mLightingProbes = nullptr;
    mNumHardwareBrushMeshes = 0;
    mHardwareBrushMeshes = nullptr;
    mNumHardwareBrushInstances = 0;
    mHardwareBrushInstances = nullptr;
    mReservedSetting = 1;
    mCurrentRoom = -1;
    mNumVisibleRooms = 0;
    mSceneInitialised = false;
    mRestartStreaming = true; // the first streaming pass of a level is a demand pass
    mStreamingHeapSize = 0;
    mWantsOutdoorShadowMaps = false;
    for (int i = 0; i < 3; ++i) {
        mAmbient[i] = 0.0f;
        mMoonAmbient[i] = 0.0f;
        mFogColor[i] = 0;
    }
    mMoonEnabled = true;
    mMoonLightFlags = 0;
    mFogEnabled = 1;
    mFogBegin = 0.0f;
    mFogEnd = 255.0f;
    mFogMax = 1.0f;
    mVolFogEnabled = 0;
    mVolFogCount = 1000;
    mVolFogSize = 40.0f;
    mVolFogAlpha = 32.0f;
    mVolFogDrift = CVector(0.0f, 0.0f, 0.0f);
    // These two calls come after the fog fields above have their defaults; readSettings likewise
    // calls settleAtmosphere() only once the file's fog values are in.
    killVolFog();
    settleAtmosphere();
    mWaterEnabled = 0;
    mWaterHeight = 0.0f;
    mStillWaterColor[0] = 2;
    mStillWaterColor[1] = 136;
    mStillWaterColor[2] = 130;
    mWaterOverSkyLevel = 0.75f;
    mWaterTextureSetting = 0;
    mWaterTextureName[0] = 0;
    mWaterScale[0] = mWaterScale[1] = 8.0f;
    mExtraSetting0 = 0.3f;
    mExtraSetting1 = 1;
    mExtraSetting2 = 0;
    mLargeAllOutdoorSet = 0;
    mLastSetting = 0;
    mGlobalWaterVis = nullptr;
    resetBsp();
    resetChunks();
}

// Runs only at program exit, after the engine heaps may be gone: nothing is freed.
CPortalSet::~CPortalSet() = default;

void CPortalSet::init() {}

// The set goes first, because unload() resets streaming and frees the rooms; only then is the
// streaming heap taken down.
void CPortalSet::kill() {
    unload();
    killStreamingHeap();
}

void CPortalSet::process() {
    if (getWaterEnable()) {
        gWater.process(0.0f);
    }
    processChunks(float(videoDeltaT));
    processAtmosphere(float(videoDeltaT));
    processVolFog(float(videoDeltaT));
}

// The setting alone is not enough, as the water must also be present. loadBst and initScene test
// mWaterEnabled by itself instead, since they run while the water is being brought in.
bool CPortalSet::getWaterEnable() const {
    return mWaterEnabled != 0 && gWater.isPresent();
}

// The old set is dropped before the new file is opened, so a failed load leaves no set at all
// rather than the previous one. The name is written only after success; it is still empty while
// loadBst and finishedLoading run.
bool CPortalSet::load(const char* path, String& error, CStrList&) {
    unload();
    if (gGameBase) {
        gGameBase->updateLevelIndicator("Loading set geometry");
    }
    String local;
    // loadBst reports into its own string so that the path can be put in front of its message
    // here.
    if (!loadBst(path, local)) {
        error.printf("Error loading set %s. %s", path, static_cast<const char*>(local));
        unload();
        return false;
    }
    // Four bytes are kept for the ".pst" ending of the identity.
    baseName(path, mName, sizeof(mName) - 4);
    // The precision matches the room left above: 59 characters, four for ".pst" and the terminator
    // make 64 bytes.
    std::snprintf(mSetFileName, sizeof(mSetFileName), "%.59s.pst", mName);
    checkStreamingHeap();
    return true;
}

// Reads the words that open a set file and stops at the first that differs, so the message names
// the earliest mismatch. With a first word of 126 it reads "Wrong .BST version 126, current
// version is 127." On success the stream stands just behind the last word.
bool CPortalSet::loadVersionHeaderBinary(CInStream& stream, String& error) {
    CSetReader in(stream);
    for (const SVersionWord& w : kVersionWords) {
        int32_t found = in.i32();
        if (in.failed()) {
            error = in.message();
            return false;
        }
        if (found != w.required) {
            error.printf(w.message, int(found), w.required);
            return false;
        }
    }
    return true;
}

// Reads just far enough into the file to learn the heap size and the shadow map wish, without
// touching the loaded set. Both values are the first two that readSettings reads, so the two
// methods must change together. The outputs are written only on success.
bool CPortalSet::loadInitializationData(const char* path, int* heapSize, bool* outdoorShadowMaps, String& error) {
    CInStreamFile file;
    char fileName[80];
    if (!openSet(path, file, fileName, sizeof(fileName))) {
        error.printf("Can't open %s", fileName);
        return false;
    }
    if (!loadVersionHeaderBinary(file, error)) {
        return false;
    }
    // The dependency list lies between the version words and the settings; without this skip the
    // next two reads would take their values from it.
    skipAssetBuildDependencyList(file);
    CSetReader in(file);
    int32_t size = in.i32();
    bool flag = in.i32() != 0;
    if (in.failed()) {
        error = in.message();
        return false;
    }
    *heapSize = size;
    *outdoorShadowMaps = flag;
    return true;
}

// The order of the reads is the file format. Values with no use here still have to be read, or
// everything behind them shifts. A false return has two sources: the reader failed, or the sky did
// and error already holds its message.
bool CPortalSet::readSettings(CSetReader& in, String& error) {
    mStreamingHeapSize = in.i32();
    mWantsOutdoorShadowMaps = in.i32() != 0;
    for (float& a : mAmbient) {
        a = in.f32();
    }
    for (float& a : mMoonAmbient) {
        a = in.f32();
    }
    mMoonEnabled = in.i32() != 0;
    mReservedSetting = in.i32();
    // The sky box reads from the raw stream and not through this reader, so a failure so far has
    // to be caught before the stream is handed over.
    if (in.failed()) {
        return false;
    }
    String skyError;
    CStrList skyMessages;
    if (!gSkyBox.LoadBinary(in.stream(), skyError, skyMessages)) {
        error = skyError;
        return false;
    }
    mMoonLightFlags = in.u32BE();
    mFogEnabled = in.i32();
    for (int32_t& c : mFogColor) {
        c = in.i32();
    }
    mFogBegin = in.f32();
    mFogEnd = in.f32();
    mFogMax = in.f32();
    mVolFogEnabled = in.i32();
    mVolFogCount = in.i32();
    mVolFogSize = in.f32();
    mVolFogAlpha = in.f32();
    mVolFogDrift = in.vec();
    settleAtmosphere();
    mWaterEnabled = in.i32() != 0;
    mWaterHeight = in.f32();
    for (int32_t& c : mStillWaterColor) {
        c = in.i32();
    }
    mWaterOverSkyLevel = in.f32();
    mWaterTextureSetting = in.i32();
    in.paddedString(mWaterTextureName, sizeof(mWaterTextureName));
    mWaterScale[0] = in.f32();
    mWaterScale[1] = in.f32();
    mExtraSetting0 = in.f32();
    mExtraSetting1 = in.i32();
    mExtraSetting2 = in.i32();
    mLargeAllOutdoorSet = in.i32();
    mLastSetting = in.i32();
    return in.ok();
}

// Rooms are allocated one at a time into a table that the constructor or freeRoomMemory left all
// null. The count grows with each room, so it covers only slots that hold one, even when a later
// record fails.
bool CPortalSet::readRooms(CSetReader& in) {
    int n = in.count("room", kMaxSetRooms);
    debugPrintf("Loading %d rooms\n", n);
    for (int i = 0; i < n && in.ok(); ++i) {
        mRooms[i] = new (std::nothrow) CRoom;
        if (!mRooms[i]) {
            // The lines after an allocation check use the pointer at once, here and in the other
            // readers, so they rely on GTFO not returning.
            GTFO("CPortalSet::allocMemory - out of it");
        }
        mNumRooms = i + 1;
        mRooms[i]->loadBinaryBasic(in);
    }
    return in.ok();
}

// The array has at least one element, so mLights is not null after this even for a set with no
// lights. The other tables stay null when their count is zero.
bool CPortalSet::readLights(CSetReader& in) {
    int n = in.count("light", kMaxSetLights);
    mLights = new (std::nothrow) CPortalLight[size_t(n > 0 ? n : 1)];
    if (!mLights) {
        GTFO("CPortalSet::allocLightMemory - Out of memory");
    }
    mNumLights = n;
    debugPrintf("Loading %d lights\n", n);
    for (int i = 0; i < n && in.ok(); ++i) {
        mLights[i].loadBinary(in);
    }
    return in.ok();
}

bool CPortalSet::readProbes(CSetReader& in) {
    int n = in.count("lighting probe", kMaxSetProbes);
    if (n >= 1) {
        mLightingProbes = new (std::nothrow) CLightingProbe[size_t(n)];
        if (!mLightingProbes) {
            GTFO("CPortalSet::allocLightingProbeMemory - Out of memory");
        }
        mNumLightingProbes = n;
        // The pointers are cleared for the whole array before the first record is read. If a
        // record fails halfway, unload() still deletes mTextures of all the probes, including
        // those that were not reached.
        for (int i = 0; i < n; ++i) {
            mLightingProbes[i].mTextures = nullptr;
        }
    }
    for (int i = 0; i < n && in.ok(); ++i) {
        mLightingProbes[i].loadBinary(in);
    }
    return in.ok();
}

// Reads three vectors and then two textures. mTextures must be null or an array from new[] on
// entry, because the old one is deleted first; CPortalSet::unload() frees the new one.
bool CLightingProbe::loadBinary(CSetReader& in) {
    mPos = in.vec();
    mOrient = in.vec();
    mThird = in.vec();
    delete[] mTextures;
    mTextures = new (std::nothrow) SStreamingTexture[2];
    if (!mTextures) {
        GTFO("CPortalSet::allocLightingProbeMemory - Out of memory");
    }
    readStreamingTexture(in, mTextures[0]);
    readStreamingTexture(in, mTextures[1]);
    return in.ok();
}

// Doorway records have a fixed size: all link slots and all hull points are in the file whatever
// the two counts say, so the loops run over the whole arrays and the counts only tell how many
// entries are meant.
bool CPortalSet::readDoorways(CSetReader& in) {
    int n = in.count("doorway", kMaxSetDoorways);
    if (n >= 1) {
        mDoorways = new (std::nothrow) SDoorway[size_t(n)];
        if (!mDoorways) {
            GTFO("CPortalSet::allocDoorwayMemory - Out of memory");
        }
        mNumDoorways = n;
    }
    debugPrintf("Doorway count : %d\n", n);
    for (int i = 0; i < n && in.ok(); ++i) {
        SDoorway& d = mDoorways[i];
        d.mNumSceneLinks = in.i32();
        for (int32_t& l : d.mSceneLinks) {
            l = in.i32();
        }
        d.mNumHullPoints = in.i32();
        for (CVector& p : d.mHullPoints) {
            p = in.vec();
        }
        // This word is read and dropped to keep the room numbers behind it in place.
        in.i32();
        d.mFrontRoom = in.i32();
        d.mBackRoom = in.i32();
        d.mVisWords[0] = in.i32();
        d.mVisWords[1] = in.i32();
        // Testing in.ok() first keeps the message of a read that ran out, instead of replacing it
        // with one about a count that was not really read.
        if (in.ok() && (d.mNumHullPoints < 0 || d.mNumHullPoints > kDoorwayMaxHullPoints)) {
            return in.fail("Bad doorway hull point count %d (limit %d)", int(d.mNumHullPoints), kDoorwayMaxHullPoints);
        }
        // The links are rebuilt when loading finishes.
        d.mNumSceneLinks = 0;
    }
    return in.ok();
}

// The links from breakers to rooms are not checked here but in checkIndices, once all the sections
// are in memory.
bool CPortalSet::readBreakers(CSetReader& in) {
    int n = in.count("breaker", kMaxSetBreakers);
    if (n >= 1) {
        mBreakers = new (std::nothrow) CBreaker[size_t(n)];
        if (!mBreakers) {
            GTFO("CPortalSet::allocBreakerMemory - Out of memory");
        }
        mNumBreakers = n;
    }
    for (int i = 0; i < n && in.ok(); ++i) {
        mBreakers[i].loadBinary(in);
    }
    return in.ok();
}

// Both counts come first, then all instances, then all meshes. That lets each instance's mesh
// number be checked against the count before any mesh exists. With 4 meshes the numbers 0 to 3
// pass and 4 fails the load.
bool CPortalSet::readHardwareBrushes(CSetReader& in) {
    int meshes = in.count("hardware brush mesh", kMaxSetBrushes);
    int instances = in.count("hardware brush instance", kMaxSetBrushes);
    if (in.failed()) {
        return false;
    }
    if (instances >= 1) {
        mHardwareBrushInstances = new (std::nothrow) SHardwareBrushInstance[size_t(instances)];
        if (!mHardwareBrushInstances) {
            GTFO("CPortalSet::allocHardwareBrushMemory - Out of memory");
        }
        mNumHardwareBrushInstances = instances;
    }
    for (int i = 0; i < instances && in.ok(); ++i) {
        SHardwareBrushInstance& b = mHardwareBrushInstances[i];
        b.mMesh = in.i32();
        b.mPos = in.vec();
        for (float& m : b.mOrient) {
            m = in.f32();
        }
        if (in.ok() && (b.mMesh < 0 || b.mMesh >= meshes)) {
            return in.fail("Hardware brush instance %d names mesh %d of %d", i, int(b.mMesh), meshes);
        }
    }
    if (meshes >= 1 && in.ok()) {
        mHardwareBrushMeshes = new (std::nothrow) CMesh[size_t(meshes)];
        if (!mHardwareBrushMeshes) {
            GTFO("CPortalSet::allocHardwareBrushMemory - Out of memory");
        }
        mNumHardwareBrushMeshes = meshes;
    }
    for (int i = 0; i < meshes && in.ok(); ++i) {
        mHardwareBrushMeshes[i].loadHeader(in.stream());
        mHardwareBrushMeshes[i].loadData(in.stream());
    }
    return in.ok();
}

// Each material from the cache carries a reference that releaseMaterials gives back. The count
// rises with each one stored, so after a failure exactly those obtained are released.
bool CPortalSet::readMaterials(CSetReader& in) {
    const int n = in.count("material", kMaxSetMaterials);
    for (int i = 0; i < n && in.ok(); ++i) {
        CMaterial* m = CMaterialCache::loadBinary(in.stream(), 4);
        if (!m) {
            return in.fail("Material %d of %d ends early", i, n);
        }
        mMaterials[i] = m;
        mNumMaterials = i + 1;
    }
    // The texture masks follow as a block behind the last material, not beside each one, so they
    // need a loop of their own.
    for (int i = 0; i < n && in.ok(); ++i) {
        mStreamedTextureMask[i] = in.u16();
    }
    return in.ok();
}

// Gives back one reference for each entry, so a material listed twice is released twice. The cache
// decides what becomes of the material itself.
void CPortalSet::releaseMaterials() {
    for (int i = 0; i < mNumMaterials; ++i) {
        if (mMaterials[i]) {
            CMaterialCache::removeReference(mMaterials[i]);
            mMaterials[i] = nullptr;
        }
    }
    std::memset(mStreamedTextureMask, 0, sizeof(mStreamedTextureMask));
    mNumMaterials = 0;
}

// Indices between sections: rooms of doorways, BSP leaves and breakers, instances of parts.
bool CPortalSet::checkIndices(CSetReader& in) {
    for (int i = 0; i < mNumDoorways; ++i) {
        const SDoorway& d = mDoorways[i];
        // A side of -1 stands for no room and is allowed. With 5 rooms, -1 to 4 pass. The passes
        // that follow skip negative sides and index mRooms with the rest without a further test.
        if (d.mFrontRoom < -1 || d.mFrontRoom >= mNumRooms || d.mBackRoom < -1 || d.mBackRoom >= mNumRooms) {
            return in.fail("Doorway %d names rooms %d and %d of %d", i, int(d.mFrontRoom), int(d.mBackRoom),
                           int(mNumRooms));
        }
    }
    for (int r = 0; r < mNumRooms; ++r) {
        const CRoom* room = mRooms[r];
        for (int i = 0; i < room->mNumRenderParts; ++i) {
            const CRenderPart& p = room->mRenderParts[i];
            // The instance number has a meaning only when the flag is set, so parts without it may
            // hold any value there.
            if ((p.mFlags & kPartFlagBrushInstance) &&
                (p.mBrushInstance < 0 || p.mBrushInstance >= mNumHardwareBrushInstances)) {
                return in.fail("Room '%s' part %d names brush instance %d of %d", room->mName, i, int(p.mBrushInstance),
                               int(mNumHardwareBrushInstances));
            }
        }
        // Unlike doorway sides, near rooms may not be negative, because computeSceneGraph uses
        // them directly as an index into mRooms.
        for (int i = 0; i < room->mNumNearRooms; ++i) {
            if (room->mNearRooms[i] < 0 || room->mNearRooms[i] >= mNumRooms) {
                return in.fail("Room '%s' names near room %d of %d", room->mName, int(room->mNearRooms[i]),
                               int(mNumRooms));
            }
        }
        for (int i = 0; i < room->mNumPvsRooms; ++i) {
            // Doorway entries carry bit 31 and read as negative.
            if (room->mPvsRooms[i] >= mNumRooms) {
                return in.fail("Room '%s' names visible room %d of %d", room->mName, int(room->mPvsRooms[i]),
                               int(mNumRooms));
            }
        }
    }
    // Runs last, with the rooms already loaded. pointRoomPartsToBreakerParts later follows the
    // links with no test of its own, so whatever passes here is used as an index.
    for (int b = 0; b < mNumBreakers; ++b) {
        if (!mBreakers[b].checkLinks(in)) {
            return false;
        }
    }
    return true;
}

// Reads the file section by section in its fixed order, checks the indices between sections, loads
// the water and then builds the derived tables. The early returns before readSettings need no
// unload(), since nothing has been filled since the one at the top.
bool CPortalSet::loadBst(const char* path, String& error) {
    debugPrintf("CPortalSet::load(%s)\n", path);
    unload();
    CInStreamFile file;
    char fileName[80];
    if (!openSet(path, file, fileName, sizeof(fileName))) {
        error.printf("Can't open %s.", fileName);
        return false;
    }
    if (!loadVersionHeaderBinary(file, error)) {
        return false;
    }
    skipAssetBuildDependencyList(file);
    CSetReader in(file);
    if (!readSettings(in, error)) {
        // A reader failure has its message in the reader, while a sky failure has already put its
        // own into error. Copying only in the first case keeps the sky's text.
        if (in.failed()) {
            error = in.message();
        }
        unload();
        return false;
    }
    // The chain stops at the first section that fails. Its result is not needed, because the
    // reader remembers the failure and the tests below ask it.
    readMaterials(in) && readRooms(in) && readLights(in) && readProbes(in) && readDoorways(in) && readBreakers(in) &&
        readHardwareBrushes(in);
    if (in.ok()) {
        // One byte for each room, and at least one byte so that the pointer is not null for an
        // empty set. Rooms start as seeing the water, and the file's bytes then replace that.
        mGlobalWaterVis = new (std::nothrow) uint8_t[size_t(mNumRooms > 0 ? mNumRooms : 1)];
        if (!mGlobalWaterVis) {
            GTFO("Out of memory allocating globalWaterVis[]");
        }
        std::memset(mGlobalWaterVis, 1, size_t(mNumRooms > 0 ? mNumRooms : 1));
        in.bytes(mGlobalWaterVis, mNumRooms);
    }
    if (in.ok()) {
        loadBspBinary(in);
    }
    if (in.ok()) {
        loadNavBinary(in);
    }
    // The check needs all sections loaded and must come before finishedLoading, which follows
    // these numbers without testing them.
    if (in.ok()) {
        checkIndices(in);
    }
    if (in.ok()) {
        buildProbeTables();
    }
    if (in.failed()) {
        error = in.message();
        unload();
        return false;
    }
    // The water comes from a load of its own under the set's base name. It is left until the set's
    // data has passed its checks, and a failure here still throws away the whole set.
    if (mWaterEnabled) {
        char name[64];
        baseName(path, name, sizeof(name));
        String waterError;
        if (!gWater.loadBinary(name, waterError)) {
            error = waterError;
            unload();
            return false;
        }
    }
    finishedLoading(true);
    return true;
}

// An outdated navigation version ends the program through GTFO, unlike the versions in the header,
// which only fail the load. The mesh reads from the raw stream, so its false result is turned into
// a reader failure for loadBst to see.
bool CPortalSet::loadNavBinary(CSetReader& in) {
    int32_t nav = in.i32();
    if (in.ok() && nav != kNavigationVersion) {
        GTFO("Bad Navigation data file version. Current version is %d", kNavigationVersion);
    }
    debugPrintf("LOADING: navigation mesh\n");
    if (in.ok() && !gNavMesh->loadBinary(in.stream())) {
        in.fail("Bad navigation mesh record");
    }
    return in.ok();
}

bool CPortalSet::shouldRenderGlobalWater() const {
    if (!getWaterEnable() || !mGlobalWaterVis) {
        return false;
    }
    // One visible room marked in the table is enough. An entry outside the room range is passed
    // over before it is used as an index.
    for (int i = 0; i < mNumVisibleRooms; ++i) {
        int room = mVisibleRooms[i];
        if (room >= 0 && room < mNumRooms && mGlobalWaterVis[room]) {
            return true;
        }
    }
    return false;
}

// Prepares a loaded set for play. It relies on the room boxes that finishedLoading computed, and
// on the probe tables that loadBst built.
bool CPortalSet::initScene(String&) {
    debugText("PORTAL", "PORTAL: initScene() {\n");
    debugPrintIndent(1);
    mNumVisibleRooms = 0;
    if (mWaterEnabled) {
        gWater.setHeight(mWaterHeight, 0.0f);
    }
    if (gPhysics) {
        gPhysics->initSet();
    }
    gDynamicLightQueue->mCount = 0;
    for (int r = 0; r < mNumRooms; ++r) {
        CRoom* room = mRooms[r];
        // Every part is lit through the probe nearest its room's centre; light contexts are
        // handed out again from an empty cache.
        const CVector centre = room->mBoundingBox.center();
        CLightingProbe* probe = findLightingProbeForPoint(centre, -1);
        for (int i = 0; i < room->mNumRenderParts; ++i) {
            room->mRenderParts[i].mLightingProbe = probe;
            room->mRenderParts[i].mLightContext = nullptr;
        }
    }
    // Zeroing the count goes together with the null contexts set above; a part that kept its old
    // context would point at an entry that is handed out again.
    mNumLightContextsUsed = 0;
    for (int r = 0; r < mNumRooms; ++r) {
        CRoom* room = mRooms[r];
        // Sky is only ever switched on in this pass: by the room's own flag, by its being
        // outdoors, or by a part of lighting type 5.
        room->mShowsSky = room->mShowsSky || room->mOutdoor;
        room->mFlaggedPartTop = 9999.9f;
        for (int i = 0; i < room->mNumRenderParts; ++i) {
            const CRenderPart& p = room->mRenderParts[i];
            if (p.mLightingType == 5) {
                room->mShowsSky = true;
            }
            // Keeps the lowest top among the flagged parts. Tops of 12 and 7.5 leave 7.5, and a
            // room without such parts keeps 9999.9.
            if ((p.mFlags & kPartFlagTopCounts) && p.mWorldBox.max.y < room->mFlaggedPartTop) {
                room->mFlaggedPartTop = p.mWorldBox.max.y;
            }
        }
    }
    mSceneInitialised = true;
    debugPrintIndent(-1);
    debugText("PORTAL", "} PORTAL: initScene() OK\n");
    return true;
}

// A failing event does not stop the loop, so one call gathers all the messages. Each entry is the
// breaker's name, a tab and the event's message.
bool CPortalSet::setupEvents(CStrList& errors) {
    bool ok = true;
    for (int b = 0; b < mNumBreakers; ++b) {
        CBreakerProperties& p = mBreakers[b].properties;
        for (CEventCommand* event : {&p.onBroken, &p.onGetHurt}) {
            String message;
            if (!event->setup(message)) {
                errors.addf("%s\t%s", mBreakers[b].name, static_cast<const char*>(message));
                ok = false;
            }
        }
    }
    return ok;
}

// Builds what the file does not hold: doorway lists, scene links, bounding boxes, the triangle
// tree and breaker links. Room and doorway indices must already be checked. resetState() comes
// last, when everything it resets exists.
void CPortalSet::finishedLoading(bool) {
    debugPrintf("CPortalSet: finding adjacent doorways\n");
    for (int r = 0; r < mNumRooms; ++r) {
        mRooms[r]->mNumAdjacentDoorways = 0;
    }
    for (int i = 0; i < mNumDoorways; ++i) {
        const int sides[2] = {mDoorways[i].mFrontRoom, mDoorways[i].mBackRoom};
        for (int room : sides) {
            if (room < 0) {
                continue;
            }
            CRoom* r = mRooms[room];
            bool listed = false;
            // A doorway with the same room on both sides, say front 4 and back 4, would otherwise
            // be listed twice in that room.
            for (int k = 0; k < r->mNumAdjacentDoorways; ++k) {
                listed = listed || r->mAdjacentDoorways[k] == i;
            }
            if (listed) {
                continue;
            }
            if (r->mNumAdjacentDoorways >= kRoomMaxAdjacentDoorways) {
                GTFO("Too many adjacent doorways in room %s", r->mName);
            }
            r->mAdjacentDoorways[r->mNumAdjacentDoorways++] = i;
        }
    }
    computeSceneGraph();
    mBoundingBox.empty();
    for (int r = 0; r < mNumRooms; ++r) {
        CRoom* room = mRooms[r];
        room->computeBoundingBox();
        const CBoundingBox3D& b = room->mBoundingBox;
        // A room whose box is inverted, with a minimum above its maximum, has no extent. Adding
        // its corners would stretch the set's box to meaningless values.
        if (!(b.min.x > b.max.x || b.min.y > b.max.y || b.min.z > b.max.z)) {
            mBoundingBox.add(b.min);
            mBoundingBox.add(b.max);
        }
    }
    // With no rooms nothing was added to the box, so it gets a wide fixed one in place of an empty
    // one.
    if (mNumRooms == 0) {
        mBoundingBox = CBoundingBox3D(CVector(-8191.75f, -8191.75f, -8191.75f), CVector(8191.75f, 8191.75f, 8191.75f));
    }
    mLargeAllOutdoorSet = 0;
    CBoundingVolumeNode::buildSetBVT();
    pointRoomPartsToBreakerParts();
    resetState();
}

// Rebuilds the links between rooms and doorways from zero, so it can run again without doubling
// them. Doorways link to the rooms on their sides, rooms to their doorways and, outdoors, to other
// rooms.
void CPortalSet::computeSceneGraph() {
    debugPrintf("CPortalSet: computing scene graph\n");
    for (int i = 0; i < mNumDoorways; ++i) {
        mDoorways[i].mNumSceneLinks = 0;
    }
    for (int r = 0; r < mNumRooms; ++r) {
        mRooms[r]->mNumSceneLinks = 0;
    }
    for (int i = 0; i < mNumDoorways; ++i) {
        mDoorways[i].addLink(mDoorways[i].mFrontRoom);
        mDoorways[i].addLink(mDoorways[i].mBackRoom);
    }
    for (int i = 0; i < mNumDoorways; ++i) {
        // Bit 31 marks a link as a doorway, since a room's list also holds plain room numbers.
        // Doorway 3 becomes 0x80000003, which reads as a negative number; room 3 stays 3.
        const int32_t link = int32_t(uint32_t(i) | 0x80000000u);
        const int sides[2] = {mDoorways[i].mFrontRoom, mDoorways[i].mBackRoom};
        for (int room : sides) {
            if (room >= 0) {
                mRooms[room]->addLink(link);
            }
        }
    }
    for (int r = 0; r < mNumRooms; ++r) {
        CRoom* room = mRooms[r];
        if (!room->mOutdoor) {
            continue;
        }
        // Outdoor rooms link straight to near outdoor rooms with no doorway between. The link is
        // added to this room only; the other gets one back only if it lists this room as near.
        for (int k = 0; k < room->mNumNearRooms; ++k) {
            int n = room->mNearRooms[k];
            if (mRooms[n]->mOutdoor) {
                room->addLink(n);
            }
        }
    }
}

// All parts are first set to -1, meaning no breaker, so links from an earlier pass do not linger.
// If two breakers name the same part, the one with the higher index wins.
void CPortalSet::pointRoomPartsToBreakerParts() {
    debugPrintf("CPortalSet: pointing room parts to breaker parts\n");
    for (int r = 0; r < mNumRooms; ++r) {
        for (int i = 0; i < mRooms[r]->mNumCollisionParts; ++i) {
            mRooms[r]->mCollisionParts[i].mBreaker = -1;
        }
    }
    for (int b = 0; b < mNumBreakers; ++b) {
        const CBreaker& breaker = mBreakers[b];
        for (int i = 0; i < breaker.numPartLinks; ++i) {
            const SBreakerPartLink& link = breaker.partLinks[i];
            // Bit 15 marks a collision part and the low 15 bits are its index: 0x8005 is collision
            // part 5. References without the bit are skipped. The cast to 16 bits keeps a negative
            // value from spreading its sign into the index.
            if (!(uint16_t(link.partRef) & 0x8000u)) {
                continue;
            }
            CRoom* room = mRooms[link.room];
            room->mCollisionParts[uint16_t(link.partRef) & 0x7fffu].mBreaker = b;
        }
    }
}

// Brings the loaded set back to its starting state without reading the file again; finishedLoading
// uses it for the first start too.
void CPortalSet::resetState() {
    debugPrintf("CPortalSet: resetting state\n");
    for (int r = 0; r < mNumRooms; ++r) {
        mRooms[r]->resetState();
    }
    CBoundingVolumeNode::resetGeomCache();
    for (int b = 0; b < mNumBreakers; ++b) {
        mBreakers[b].resetState();
    }
    resetChunks();
}

// Physics, chunks and the triangle tree are let go before the rooms are deleted.
void CPortalSet::freeRoomMemory() {
    mSceneInitialised = false;
    if (gPhysics) {
        gPhysics->killSet();
    }
    resetChunks();
    CBoundingVolumeNode::freeSetBVT();
    // Walks all the slots and not just mNumRooms. Unused ones are null, and deleting null does
    // nothing.
    for (int r = 0; r < kMaxSetRooms; ++r) {
        delete mRooms[r];
        mRooms[r] = nullptr;
    }
    invalidateCollisionCache();
    mNumRooms = 0;
    mCurrentRoom = -1;
    mNumVisibleRooms = 0;
    delete[] mGlobalWaterVis;
    mGlobalWaterVis = nullptr;
}

// Works on a full set, a partly read one or none, and may run twice in a row, because each table
// is left null with a count of zero. The failure paths of load and loadBst depend on this.
void CPortalSet::unload() {
    // Streaming stops before the rooms whose blocks it reads go.
    resetStreamingGeometry(false);
    mName[0] = 0;
    mSetFileName[0] = 0;
    mWaterEnabled = 0;
    freeRoomMemory();
    killVolFog();
    delete[] mLights;
    mLights = nullptr;
    CBasicLightInfo::resetTextureList();
    mNumLights = 0;
    // The textures go before the array that holds their pointers, and the count is cleared only
    // after this loop has used it.
    for (int i = 0; i < mNumLightingProbes; ++i) {
        delete[] mLightingProbes[i].mTextures;
    }
    delete[] mLightingProbes;
    mLightingProbes = nullptr;
    mNumLightingProbes = 0;
    delete[] mHardwareBrushInstances;
    mHardwareBrushInstances = nullptr;
    mNumHardwareBrushInstances = 0;
    delete[] mHardwareBrushMeshes;
    mHardwareBrushMeshes = nullptr;
    mNumHardwareBrushMeshes = 0;
    releaseMaterials();
    resetBsp();
    gNavMesh->empty();
    gWater.kill();
    mLargeAllOutdoorSet = 0;
    mStreamingHeapSize = 0;
    mCurrentRoom = -1;
    delete[] mBreakers;
    mBreakers = nullptr;
    mNumBreakers = 0;
    delete[] mDoorways;
    mDoorways = nullptr;
    mNumDoorways = 0;
}

// Gives the index of the first match, or -1 when no breaker has the name.
int CPortalSet::findBreakerByName(const char* name) const {
    for (int i = 0; i < mNumBreakers; ++i) {
        if (__kav_stricmp(mBreakers[i].name, name) == 0) {
            return i;
        }
    }
    return -1;
}

// Looks toRoom up in the room's list of visible rooms. A fromRoom out of range gives false even
// when both numbers are equal, so -1 against -1 is false, while a valid room sees itself without
// being listed.
bool CPortalSet::canPossiblySeeRoomFromOtherRoom(int fromRoom, int toRoom) const {
    if (fromRoom < 0 || fromRoom >= mNumRooms) {
        return false;
    }
    if (fromRoom == toRoom) {
        return true;
    }
    const CRoom* r = mRooms[fromRoom];
    for (int i = 0; i < r->mNumPvsRooms; ++i) {
        if (r->mPvsRooms[i] == toRoom) {
            return true;
        }
    }
    return false;
}

// ---- Least of the set's asset caching, until it is built ----

bool CPortalSet::cache(CStrList&, CStrList&) {
    // Only the breakers are asked to cache. The two lists are left untouched and the result is
    // true whatever happens.
    for (int i = 0; i < mNumBreakers; ++i) {
        mBreakers[i].cache();
    }
    return true;
}
// ---- end of the least ----
