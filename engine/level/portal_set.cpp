// The level set object and its file: defaults, the ".bst" reader, the passes that end a load,
// reset and unload (see portal_set.h). Every count read is checked against its table and every
// read against the end of the file: a damaged set fails with a message naming what was wrong.
#include "engine/level/portal_set.h"

#include "engine/actors/level_actors.h"
#include "engine/collision/bounding_volume.h"
#include "engine/files/archive/asset_dependency_list.h"
#include "engine/files/stream/set_reader.h"
#include "engine/files/stream/stream.h"
#include "engine/files/stream/stream_file.h"
#include "engine/files/text/language.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/breaker.h"
#include "engine/level/global_wind.h"
#include "engine/level/level_notices.h"
#include "engine/level/nav_mesh/nav_mesh.h"
#include "engine/level/room.h"
#include "engine/level/room_stream.h"
#include "engine/level/water.h"
#include "engine/level/world_classes.h"
#include "engine/physics/physics.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/render_packet.h"
#include "engine/scene/dynamic_light.h"
#include "engine/scene/scene_classes.h"
#include "engine/scene/skybox.h"
#include "engine/services/time/frame_time.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

namespace {

// Because this object has static storage its constructor runs before main, so that constructor
// sets plain values and must not lean on globals of other files having been built yet.
CPortalSet thePortalSet;

// Every set is opened from this directory; whatever directory the caller's path names is dropped
// by baseName.
const char* const kSetDirectory = "sets";
// This number is checked in loadNavBinary and not with the header words, because it stands at the
// start of the navigation section, deep inside the file.
constexpr int kNavigationVersion = 62;
// The set reader's one end-of-file message (set_reader.h).
const char* const kEndOfDataMessage = "Unexpected end of file";

// One header word: the exact value this build accepts, and the message for any other. The message
// must hold two %d, the value found first and the required one second.
struct SVersionWord {
    int required;
    const char* message;
};

// The table's order is the order of the words in the file, so entries can't be rearranged or
// dropped without changing the format. A first word of 126 gives "Wrong .BST version 126, current
// version is 127."; newer values are refused just as older ones are.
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
    const char* name = path;
    // The scan runs to the end so that the last separator wins. Slash, backslash and colon all
    // count, which lets "C:town.bst" and "a/b/town.bst" both start at "town".
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\' || *p == ':') {
            name = p + 1;
        }
    }
    int n = 0;
    // Copying stops at the first dot, not the last: "sets/harbor.night.bst" gives "harbor". Longer
    // names are cut to size - 1 characters to leave room for the terminator, so size must be at
    // least 1.
    while (name[n] && name[n] != '.' && n < size - 1) {
        out[n] = name[n];
        ++n;
    }
    out[n] = 0;
}

// Rebuilds the file name from the bare set name, so "levels/Town.set" opens "Town.bst" in the set
// directory. fileName is filled before the open is tried, and callers rely on that to name the
// file in their error when this returns false.
bool openSet(const char* path, CInStreamFile& file, char* fileName, int size) {
    char name[64];
    baseName(path, name, sizeof(name));
    std::snprintf(fileName, size_t(size), "%s.bst", name);
    return file.open(kSetDirectory, fileName, eFileModeBinary);
}

// Frees the array, then makes `wanted` elements (none for fewer than 1); a failure is a fatal
// stop with the allocator's message.
template <class T> void remakeArray(T*& array, int32_t& count, int wanted, const char* failure) {
    delete[] array;
    array = nullptr;
    count = 0;
    // Zero or a negative count leaves a null array with count 0, which is how the alloc methods
    // double as free methods when called with 0. New elements get no clearing beyond their own
    // constructors; the readers fill them.
    if (wanted >= 1) {
        array = new (std::nothrow) T[size_t(wanted)];
        if (!array) {
            GTFO("%s", failure);
        }
        count = wanted;
    }
}

} // namespace

// The rest of the engine reaches the set through this pointer. It is initialised with a constant
// address, so it is non-null even before the object's constructor has run.
CPortalSet* gPortalSet = &thePortalSet;

// Puts the object in the state of an empty set. The null pointers and cleared tables matter most:
// unload and the alloc methods delete whatever these members hold, and freeRoomMemory deletes
// every slot of mRooms, used or not.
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
    mDemandStreaming = true; // the first streaming pass of a level is a demand pass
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
    killVolFog();
    // Runs once the ambient, moon and fog values above have been given their defaults;
    // readSettings makes the same call after replacing them from a file.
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
    mExtraSettings = SExtraSettings();
    mLargeAllOutdoorSet = 0;
    mLastSetting = 0;
    mGlobalWaterVis = nullptr;
    resetBsp();
    resetChunks();
}

// Runs only at program exit, after the engine heaps may be gone: nothing is freed.
CPortalSet::~CPortalSet() = default;

void CPortalSet::init() {}

void CPortalSet::kill() {
    unload();
    // The heap goes last, because unload first stops the streaming and frees the rooms through
    // freeRoomMemory.
    killStreamingHeap();
}

void CPortalSet::process() {
    // The frame time is read once, so that all the systems below advance by the same step.
    const float dt = getGameFrameTime();
    processAtmosphere(dt);
    processVolFog(dt);
    if (getWaterEnable()) {
        gWater.process(dt);
    }
    gWind.process(dt);
    processChunks(dt);
    gSkyBox.process(dt);
}

// Water counts as on when the set asks for it and the water object itself is enabled. Loading and
// caching test mWaterEnabled alone, while the per-frame step and the global water test come
// through here.
bool CPortalSet::getWaterEnable() const {
    return mWaterEnabled != 0 && gWater.mEnabled;
}

// Wraps loadBst with what belongs to the set's identity: a failure is reported with the path in
// front and leaves an empty set, and the names are filled in only after success. The message list
// is not used.
bool CPortalSet::load(const char* path, String& error, CStrList&) {
    unload();
    if (gGameBase) {
        updateLevelIndicator("Loading set geometry");
    }
    // The inner message is collected apart from the caller's string so it can be placed after the
    // path, as in "Error loading set x. Can't open x.bst."
    String local;
    if (!loadBst(path, local)) {
        error.printf("Error loading set %s. %s", path, static_cast<const char*>(local));
        unload();
        return false;
    }
    // Four bytes are kept for the ".pst" ending of the identity.
    baseName(path, mName, sizeof(mName) - 4);
    // At most 59 characters of the name are taken; with the four of ".pst" and the terminator that
    // makes 64 bytes.
    std::snprintf(mSetFileName, sizeof(mSetFileName), "%.59s.pst", mName);
    // This must follow loadBst, which reads the set's wanted streaming heap size; unload puts that
    // size back to 0.
    checkStreamingHeap();
    return true;
}

// Reads the leading words and stops at the first that differs. On success the stream stands just
// behind the ninth word, where both callers expect the asset dependency list.
bool CPortalSet::loadVersionHeaderBinary(CInStream& stream, String& error) {
    CSetReader in(stream);
    for (const SVersionWord& w : kVersionWords) {
        int32_t found = in.i32();
        // The read is checked before the value, so a file that is too short is reported as such
        // and not as a wrong version.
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

// Reads just the head of a set file, to learn the streaming heap size and the outdoor shadow map
// flag without loading the set. The two outputs are written only when everything was read, so on
// failure they keep the caller's values.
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
    skipAssetBuildDependencyList(file);
    CSetReader in(file);
    // These two reads repeat the first two of readSettings and must change together with them.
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

// Reads the settings block field by field in file order, so a field moved here shifts all that
// follow. False has two sources: the reader failed, and its message tells why, or the sky box
// failed, and error is set. loadBst tells them apart by asking the reader.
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
    // The sky box loads straight from the stream, past this reader's own record of failure, so a
    // file that has already run out must be caught first.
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
    // Called once the ambient, moon and fog values are all in from the file.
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
    mExtraSettings.mFirst = in.f32();
    mExtraSettings.mSecond = in.i32();
    mExtraSettings.mThird = in.i32();
    mLargeAllOutdoorSet = in.i32();
    mLastSetting = in.i32();
    // The reads since the sky box are not checked one by one; a failure in any of them shows here,
    // and loadBst then unloads the half-read settings.
    return in.ok();
}

// Starts from freeRoomMemory, which also drops the doorways and breakers. That is why rooms must
// be read before those two sections: calling this later would throw them away. The count must lie
// within kMaxSetRooms, which readRooms sees to.
void CPortalSet::allocRoomMemory(int count) {
    freeRoomMemory();
    for (int i = 0; i < count; ++i) {
        mRooms[i] = new (std::nothrow) CRoom;
        if (!mRooms[i]) {
            GTFO("CPortalSet::allocMemory - out of it");
        }
    }
    mNumRooms = count;
    // With no rooms one byte is still allocated, so the pointer is non-null for any loaded set and
    // null means that none is there.
    mGlobalWaterVis = new (std::nothrow) uint8_t[size_t(count > 0 ? count : 1)];
    if (!mGlobalWaterVis) {
        GTFO("Out of memory allocating globalWaterVis[]");
    }
    // Global water starts out allowed in each room; loadBst later replaces these bytes with the
    // ones from the file.
    std::memset(mGlobalWaterVis, 1, size_t(count > 0 ? count : 1));
}

void CPortalSet::allocLightMemory(int count) {
    delete[] mLights;
    // Unlike the tables made by remakeArray, this one keeps at least one element, so mLights is
    // non-null even for a set with 0 lights. Loops must go by mNumLights.
    mLights = new (std::nothrow) CPortalLight[size_t(count > 0 ? count : 1)];
    if (!mLights) {
        GTFO("CPortalSet::allocLightMemory - Out of memory");
    }
    mNumLights = count;
}

void CPortalSet::allocLightingProbeMemory(int count) {
    freeLightingProbes();
    remakeArray(mLightingProbes, mNumLightingProbes, count, "CPortalSet::allocLightingProbeMemory - Out of memory");
}

void CPortalSet::freeLightingProbes() {
    delete[] mLightingProbes;
    mLightingProbes = nullptr;
    mNumLightingProbes = 0;
}

// Also the way to free the doorways: freeRoomMemory calls it with 0.
void CPortalSet::allocDoorwayMemory(int count) {
    remakeArray(mDoorways, mNumDoorways, count, "CPortalSet::allocDoorwayMemory - Out of memory");
}

void CPortalSet::allocBreakerMemory(int count) {
    remakeArray(mBreakers, mNumBreakers, count, "CPortalSet::allocBreakerMemory - Out of memory");
}

// The two tables are remade together because instances refer to meshes by index. unload passes 0
// for both to free them.
void CPortalSet::allocHardwareBrushMemory(int meshes, int instances) {
    const char* const failure = "CPortalSet::allocHardwareBrushMemory - Out of memory";
    remakeArray(mHardwareBrushMeshes, mNumHardwareBrushMeshes, meshes, failure);
    remakeArray(mHardwareBrushInstances, mNumHardwareBrushInstances, instances, failure);
}

bool CPortalSet::readRooms(CSetReader& in) {
    // The count is held to the size of the fixed room table before anything is allocated; one that
    // is too large fails the reader and so the set.
    int n = in.count("room", kMaxSetRooms);
    if (in.failed()) {
        return false;
    }
    debugPrintf("Loading %d rooms\n", n);
    allocRoomMemory(n);
    // The loop ends at the first failed room, since later records can't be found once the position
    // is lost. The rooms already made stay in the table until loadBst unloads.
    for (int i = 0; i < n && in.ok(); ++i) {
        mRooms[i]->loadBinaryBasic(in);
    }
    return in.ok();
}

bool CPortalSet::readLights(CSetReader& in) {
    int n = in.count("light", kMaxSetLights);
    if (in.failed()) {
        return false;
    }
    // Allocation waits until the count has passed, so a damaged count can't ask for a huge block.
    allocLightMemory(n);
    debugPrintf("Loading %d lights\n", n);
    for (int i = 0; i < n && in.ok(); ++i) {
        mLights[i].loadBinary(in);
    }
    return in.ok();
}

bool CPortalSet::readProbes(CSetReader& in) {
    int n = in.count("lighting probe", kMaxSetProbes);
    if (in.failed()) {
        return false;
    }
    // For 0 probes this leaves a null table, and the loop below doesn't run.
    allocLightingProbeMemory(n);
    for (int i = 0; i < n && in.ok(); ++i) {
        mLightingProbes[i].loadBinary(in);
    }
    return in.ok();
}

bool CLightingProbe::loadBinary(CSetReader& in) {
    mPos = in.vec();
    mOrient = in.vec();
    mThirdVector = in.vec();
    // The two textures follow the three vectors in the file, cube first; swapping the calls would
    // exchange them.
    readStreamingTexture(in, mAmbientCube);
    readStreamingTexture(in, mEnvMap);
    return in.ok();
}

bool CPortalSet::readDoorways(CSetReader& in) {
    int n = in.count("doorway", kMaxSetDoorways);
    if (in.failed()) {
        return false;
    }
    allocDoorwayMemory(n);
    debugPrintf("Doorway count : %d\n", n);
    for (int i = 0; i < n && in.ok(); ++i) {
        SDoorway& d = mDoorways[i];
        // The stored link count and links are read only to move past them; computeSceneGraph
        // builds new ones from the two room numbers.
        d.mNumSceneLinks = in.i32();
        for (int32_t& l : d.mSceneLinks) {
            l = in.i32();
        }
        d.mNumHullPoints = in.i32();
        // A record holds the full array of hull points whatever its count says, so every slot is
        // read to keep the next field aligned.
        for (CVector& p : d.mHullPoints) {
            p = in.vec();
        }
        // This word is read and dropped; without the call the room numbers after it would be taken
        // from the wrong place.
        in.i32();
        d.mFrontRoom = in.i32();
        d.mBackRoom = in.i32();
        d.mVisWords[0] = in.i32();
        d.mVisWords[1] = in.i32();
        // Later code can loop up to mNumHullPoints without overrunning the array because of this
        // test. in.ok() comes first so that a value from a read that failed isn't reported as a
        // bad count.
        if (in.ok() && (d.mNumHullPoints < 0 || d.mNumHullPoints > kDoorwayMaxHullPoints)) {
            return in.fail("Bad doorway hull point count %d (limit %d)", int(d.mNumHullPoints), kDoorwayMaxHullPoints);
        }
        // The links are rebuilt when loading finishes.
        d.mNumSceneLinks = 0;
    }
    return in.ok();
}

bool CPortalSet::readBreakers(CSetReader& in) {
    int n = in.count("breaker", kMaxSetBreakers);
    if (in.failed()) {
        return false;
    }
    allocBreakerMemory(n);
    // Room and part references inside a breaker are not settled here; checkIndices looks at them
    // through checkLinks once the other sections are in.
    for (int i = 0; i < n && in.ok(); ++i) {
        mBreakers[i].loadBinary(in);
    }
    return in.ok();
}

bool CPortalSet::readHardwareBrushes(CSetReader& in) {
    // Both counts stand together ahead of the data, so they are read as a pair and checked once.
    int meshes = in.count("hardware brush mesh", kMaxSetBrushes);
    int instances = in.count("hardware brush instance", kMaxSetBrushes);
    if (in.failed()) {
        return false;
    }
    allocHardwareBrushMemory(meshes, instances);
    for (int i = 0; i < instances && in.ok(); ++i) {
        SHardwareBrushInstance& b = mHardwareBrushInstances[i];
        b.mMesh = in.i32();
        b.mPos = in.vec();
        for (float& m : b.mOrient) {
            m = in.f32();
        }
        // The instances come before the meshes in the file, so the index is checked against the
        // count already read. With 4 meshes, 0 to 3 pass and 4 fails.
        if (in.ok() && (b.mMesh < 0 || b.mMesh >= meshes)) {
            return in.fail("Hardware brush instance %d names mesh %d of %d", i, int(b.mMesh), meshes);
        }
    }
    for (int i = 0; i < meshes && in.ok(); ++i) {
        mHardwareBrushMeshes[i].loadHeader(in.stream());
        mHardwareBrushMeshes[i].loadData(in.stream());
    }
    return in.ok();
}

bool CPortalSet::readMaterials(CSetReader& in) {
    const int n = in.count("material", kMaxSetMaterials);
    for (int i = 0; i < n && in.ok(); ++i) {
        CMaterial* m = CMaterialCache::loadBinary(in.stream(), 4);
        if (!m) {
            return in.fail("Material %d of %d ends early", i, n);
        }
        mMaterials[i] = m;
        // The count grows with each material and is not set to n at the start, so releaseMaterials
        // gives back exactly the references taken. If material 3 of 10 fails, mNumMaterials is 3
        // and slots 0 to 2 are released.
        mNumMaterials = i + 1;
    }
    // The masks form a block of their own behind all the materials. Bit s of a mask marks texture
    // slot s as streamed, which cache uses to load no more than a header.
    for (int i = 0; i < n && in.ok(); ++i) {
        mStreamedTextureMask[i] = in.u16();
    }
    return in.ok();
}

void CPortalSet::releaseMaterials() {
    for (int i = 0; i < mNumMaterials; ++i) {
        if (mMaterials[i]) {
            // Materials belong to the cache; the set holds one reference for each table entry and
            // gives it back here, and doesn't delete the material itself.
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
        // -1 is allowed and means no room on that side; later passes skip negative sides.
        if (d.mFrontRoom < -1 || d.mFrontRoom >= mNumRooms || d.mBackRoom < -1 || d.mBackRoom >= mNumRooms) {
            return in.fail("Doorway %d names rooms %d and %d of %d", i, int(d.mFrontRoom), int(d.mBackRoom),
                           int(mNumRooms));
        }
    }
    for (int r = 0; r < mNumRooms; ++r) {
        const CRoom* room = mRooms[r];
        for (int i = 0; i < room->mNumRenderParts; ++i) {
            const CRenderPart& p = room->mRenderParts[i];
            // mBrushInstance is looked at only for parts that carry the flag; in others its value
            // doesn't matter here.
            if ((p.mFlags & kPartFlagBrushInstance) &&
                (p.mBrushInstance < 0 || p.mBrushInstance >= mNumHardwareBrushInstances)) {
                return in.fail("Room '%s' part %d names brush instance %d of %d", room->mName, i, int(p.mBrushInstance),
                               int(mNumHardwareBrushInstances));
            }
        }
        for (int i = 0; i < room->mNumNearRooms; ++i) {
            // Near rooms hold plain room numbers, so a negative value is an error here, unlike in
            // the visible list below.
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
    for (int b = 0; b < mNumBreakers; ++b) {
        if (!mBreakers[b].checkLinks(in)) {
            return false;
        }
    }
    return true;
}

// Reads the whole file in its fixed order, then the water file, and finishes with the derived
// tables. Every failure after the settings have begun to be read ends in unload, so the caller
// never sees a partly loaded set.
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
    // When the reader itself hasn't failed, error already holds the sky box's message and must not
    // be overwritten.
    if (!readSettings(in, error)) {
        if (in.failed()) {
            error = in.message();
        }
        unload();
        return false;
    }
    // The chain follows the section order of the file and stops at the first false. Its result is
    // dropped on purpose of the pattern used below: failure is remembered in the reader, and each
    // later step asks in.ok().
    readMaterials(in) && readRooms(in) && readLights(in) && readProbes(in) && readDoorways(in) && readBreakers(in) &&
        readHardwareBrushes(in);
    if (in.ok()) {
        // One byte per room, overwriting the ones set by allocRoomMemory; the buffer exists only
        // because the rooms were read first.
        in.bytes(mGlobalWaterVis, mNumRooms);
    }
    if (in.ok()) {
        loadBspBinary(in);
    }
    if (in.ok()) {
        // Navigation is the last section read from this file. It may fail without failing the set,
        // and then the stream position is unknown, so nothing may be read from the file after it.
        loadNavBinary(in);
    }
    if (in.ok()) {
        // This comes before the passes that follow indices, since those trust the numbers in the
        // tables.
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
    // The water has a file of its own, found by the set's base name. A set that asks for water
    // fails as a whole if that can't be loaded.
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

// Returns true only if the mesh was loaded, but false doesn't mean the set is bad: loadBst ignores
// the result and asks the outer reader, which is marked as failed only for a short file.
bool CPortalSet::loadNavBinary(CSetReader& in) {
    int32_t nav = in.i32();
    // A wrong version is a fatal stop here, not an error handed back. in.ok() keeps a file that
    // ends at this word from being taken for one with a wrong version.
    if (in.ok() && nav != kNavigationVersion) {
        GTFO("Bad Navigation data file version. Current version is %d", kNavigationVersion);
    }
    debugPrintf("LOADING: navigation mesh\n");
    if (!in.ok()) {
        return false;
    }
    // The block reads through a reader of its own: a damaged block or a mesh without memory
    // leaves the mesh empty and the level runs on without navigation. A file that ends inside
    // the block is short as a whole, and fails the set as any short file does.
    CSetReader block(in.stream());
    if (gNavMesh->loadBinary(block)) {
        return true;
    }
    // The reason is told by comparing message text, so kEndOfDataMessage must match the reader's
    // wording exactly; otherwise a short file would pass as a set without navigation.
    if (std::strcmp(block.message(), kEndOfDataMessage) == 0) {
        in.endOfData();
    } else {
        debugPrintf("LOADING: no navigation for this set: %s\n", block.message());
    }
    return false;
}

// One visible room whose byte is non-zero is enough. Entries of the visible list are tested
// against the room count before use, and with no visible rooms the answer is false.
bool CPortalSet::shouldRenderGlobalWater() const {
    if (!getWaterEnable() || !mGlobalWaterVis) {
        return false;
    }
    for (int i = 0; i < mNumVisibleRooms; ++i) {
        int room = mVisibleRooms[i];
        if (room >= 0 && room < mNumRooms && mGlobalWaterVis[room]) {
            return true;
        }
    }
    return false;
}

// Prepares a loaded set for running: clears what belongs to the last run, then works out per-room
// values from the parts. It needs the bounding boxes computed by finishedLoading, because probes
// are chosen by room centre.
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
    // Resetting the count is sound only together with the loop above, which has cleared every
    // part's pointer into that cache.
    mNumLightContextsUsed = 0;
    for (int r = 0; r < mNumRooms; ++r) {
        CRoom* room = mRooms[r];
        // The room's earlier value is kept and only ever raised: being outdoors, or having one
        // part of lighting type 5, turns it on.
        room->mShowsSky = room->mShowsSky || room->mOutdoor;
        // Starts high so that the loop can take the lowest top among the flagged parts. Tops of 12
        // and 7.5 give 7.5; a room without such parts keeps 9999.9.
        room->mFlaggedPartTop = 9999.9f;
        for (int i = 0; i < room->mNumRenderParts; ++i) {
            const CRenderPart& p = room->mRenderParts[i];
            if (p.mLightingType == 5) {
                room->mShowsSky = true;
            }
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

// Tries both events of every breaker even after a failure, so that one run lists all the bad ones,
// each with its breaker's name. The result is false if at least one failed.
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

// Builds everything derived from the tables just read: doorway lists, scene graph, boxes, bounding
// volumes and breaker links. Rooms and doorways must have passed checkIndices. resetState comes
// last, when the links are in place.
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
            // A doorway with the same room on both sides would otherwise be entered twice in that
            // room's list.
            bool listed = false;
            for (int k = 0; k < r->mNumAdjacentDoorways; ++k) {
                listed = listed || r->mAdjacentDoorways[k] == i;
            }
            if (listed) {
                continue;
            }
            // The list has a fixed size; running over it is a fatal stop, since the count isn't
            // known while the file is read.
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
        // A room with nothing in it has an inverted box, min above max. Adding those corners would
        // stretch the set's box far beyond the level, so such rooms are left out.
        if (!(b.min.x > b.max.x || b.min.y > b.max.y || b.min.z > b.max.z)) {
            mBoundingBox.add(b.min);
            mBoundingBox.add(b.max);
        }
    }
    if (mNumRooms == 0) {
        // Without rooms the box would stay inverted, so a large cube around the origin stands in
        // for it.
        mBoundingBox = CBoundingBox3D(CVector(-8191.75f, -8191.75f, -8191.75f), CVector(8191.75f, 8191.75f, 8191.75f));
    }
    mLargeAllOutdoorSet = 0;
    CBoundingVolumeNode::buildSetBVT();
    pointRoomPartsToBreakerParts();
    resetState();
}

// Links rooms and doorways as the nodes of one graph. All counts are cleared first, so the pass
// can be repeated without piling up links. It relies on the near room numbers having been checked.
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
        // Bit 31 tells a doorway from a room in a room's links: doorway 5 is stored as 0x80000005,
        // room 5 as plain 5. The value goes through unsigned so that setting the top bit is well
        // defined.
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
        // Outdoor rooms are also joined directly to their outdoor near rooms, with no doorway
        // between. The link is added from this room's side; the other direction depends on the
        // other room's own list.
        if (!room->mOutdoor) {
            continue;
        }
        for (int k = 0; k < room->mNumNearRooms; ++k) {
            int n = room->mNearRooms[k];
            if (mRooms[n]->mOutdoor) {
                room->addLink(n);
            }
        }
    }
}

void CPortalSet::pointRoomPartsToBreakerParts() {
    debugPrintf("CPortalSet: pointing room parts to breaker parts\n");
    for (int r = 0; r < mNumRooms; ++r) {
        for (int i = 0; i < mRooms[r]->mNumCollisionParts; ++i) {
            // Every part first loses its breaker, so that none keeps a stale index; -1 means the
            // part belongs to none.
            mRooms[r]->mCollisionParts[i].mBreaker = -1;
        }
    }
    for (int b = 0; b < mNumBreakers; ++b) {
        const CBreaker& breaker = mBreakers[b];
        for (int i = 0; i < breaker.numPartLinks; ++i) {
            const SBreakerPartLink& link = breaker.partLinks[i];
            // Bit 15 of partRef marks a collision part and the low 15 bits are its index: 0x8012
            // is collision part 18. References without the bit are passed over here.
            if (!(uint16_t(link.partRef) & 0x8000u)) {
                continue;
            }
            CRoom* room = mRooms[link.room];
            // The breaker's index is stored, not a pointer. If two breakers claim one part, the
            // later one in the table keeps it.
            room->mCollisionParts[uint16_t(link.partRef) & 0x7fffu].mBreaker = b;
        }
    }
}

// Puts rooms, cached geometry, breakers and chunks back to their starting state without reading
// anything again, so it can follow any successful load.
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

// Frees the rooms and everything that hangs on them. Streaming, physics, chunks, lights and the
// bounding volume tree are shut down first, while the rooms still exist. It works on an empty set
// too, and allocRoomMemory starts with it.
void CPortalSet::freeRoomMemory() {
    killVolFog();
    mSceneInitialised = false;
    // Streaming stops before the rooms whose blocks it reads go.
    resetStreamingGeometry(false);
    if (gPhysics) {
        gPhysics->killSet();
    }
    resetChunks();
    if (gDynamicLightQueue) {
        gDynamicLightQueue->mCount = 0;
    }
    CBoundingVolumeNode::freeSetBVT();
    // Goes over the whole table and not up to mNumRooms, which allocRoomMemory sets only after all
    // rooms are made. Unused slots are null, and deleting null does nothing.
    for (int r = 0; r < kMaxSetRooms; ++r) {
        delete mRooms[r];
        mRooms[r] = nullptr;
    }
    invalidateCollisionCache();
    mNumRooms = 0;
    mCurrentRoom = -1;
    delete[] mGlobalWaterVis;
    mGlobalWaterVis = nullptr;
    mNumVisibleRooms = 0;
    mNumPriorityRooms = 0;
    mNumVisibleLights = 0;
    // Doorways and breakers refer to rooms by index, so they can't outlive them.
    allocBreakerMemory(0);
    allocDoorwayMemory(0);
}

// Brings the set back to empty and may be called repeatedly: load, loadBst and the error paths all
// do so. Ambient, moon and fog settings are not reset here; they stay until the next load reads
// new ones.
void CPortalSet::unload() {
    mName[0] = 0;
    mSetFileName[0] = 0;
    mWaterEnabled = 0;
    freeRoomMemory();
    delete[] mLights;
    mLights = nullptr;
    mNumLights = 0;
    freeLightingProbes();
    allocHardwareBrushMemory(0, 0);
    // Takes its count from mNumMaterials, so after a load that broke off it gives back just the
    // materials obtained.
    releaseMaterials();
    resetBsp();
    gNavMesh->empty();
    gWater.kill();
    gSkyBox.freeMemory();
    mLargeAllOutdoorSet = 0;
    mStreamingHeapSize = 0;
    mCurrentRoom = -1;
    CBasicLightInfo::resetTextureList();
}

// Searches in table order, so the first of several breakers with equal names is found; -1 means
// none.
int CPortalSet::findBreakerByName(const char* name) const {
    for (int i = 0; i < mNumBreakers; ++i) {
        if (__kav_stricmp(mBreakers[i].name, name) == 0) {
            return i;
        }
    }
    return -1;
}

// Looks toRoom up in the list stored with fromRoom, so the answer needn't be the same the other
// way round. The range test comes before the equality test: -1 and -1 give false, while a valid
// room sees itself.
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

textureStruct CPortalSet::fogTex = {0, "volfog.tga"};

// Loads what the set needs to be drawn and carries on after a failure, so that errors gathers
// every problem in one run. False means that at least one step failed.
bool CPortalSet::cache(CStrList& errors, CStrList& warnings) {
    debugPrintf("CPortalSet::cache() {\n");
    debugPrintIndent(1);
    bool ok = true;
    for (int r = 0; r < mNumRooms; ++r) {
        // The call stands left of &&, so it runs even when ok is already false; the other way
        // round the rooms after a failure would be skipped.
        ok = mRooms[r]->cache(errors, warnings) && ok;
    }
    for (int m = 0; m < mNumMaterials; ++m) {
        CMaterial* material = mMaterials[m];
        if (!material) {
            continue;
        }
        for (int slot = 0; slot < kMaterialTextureSlots; ++slot) {
            // Used: named, and its switch (diffuse, specular or bump map) on.
            if (!material->isSlotUsed(slot)) {
                continue;
            }
            textureStruct* texture = material->slotTexture(slot);
            // Bit slot of the material's mask is tested: a mask of 5 means that slots 0 and 2 are
            // streamed.
            if (mStreamedTextureMask[m] & (1u << slot)) {
                // The texels come with the rooms' streamed blocks.
                CMini3D::cacheTextureHeader(texture);
                continue;
            }
            String error;
            if (!CMini3D::cacheTexture(texture, error, warnings)) {
                errors.add(error);
                ok = false;
            }
        }
    }
    for (int b = 0; b < mNumBreakers; ++b) {
        mBreakers[b].cache();
    }
    // Gives the single steps one way of reporting: a failed step adds its error and clears ok. The
    // lambdas passed in capture nothing, which is what lets them convert to the plain function
    // pointer taken here.
    auto step = [&](bool (*cacheOne)(String&, CStrList&)) {
        String error;
        if (!cacheOne(error, warnings)) {
            errors.add(error);
            ok = false;
        }
    };
    if (mWaterEnabled) {
        step([](String& error, CStrList& w) { return gWater.cache(error, w); });
    }
    step([](String& error, CStrList& w) { return gSkyBox.cache(error, w); });
    step([](String& error, CStrList& w) { return CMini3D::cacheTexture(&fogTex, error, w); });
    for (int p = 0; p < mNumLightingProbes; ++p) {
        ok = mLightingProbes[p].cache(errors, warnings) && ok;
    }
    debugPrintIndent(-1);
    debugPrintf("} CPortalSet::cache()\n");
    return ok;
}

namespace {

// Holds the formatted size in its own buffer, so a temporary can be used straight in a printf
// argument: it lives until that whole statement ends. 1536 bytes become "1.5K".
struct SKilobytes {
    explicit SKilobytes(int bytes) { std::snprintf(text, sizeof(text), "%.1fK", double(bytes) / 1024.0); }
    char text[32];
};

// One cell of the memory table, right-aligned to its column's width.
void printCell(COutStream& stream, int width, const char* format, ...) __attribute__((format(printf, 3, 4)));
void printCell(COutStream& stream, int width, const char* format, ...) {
    char cell[64];
    va_list args;
    va_start(args, format);
    // Text longer than 63 characters is cut to fit the cell.
    std::vsnprintf(cell, sizeof(cell), format, args);
    va_end(args);
    // A space goes before every cell, then padding up to the width. Wider text isn't shortened; it
    // pushes the rest of the line to the right.
    stream.printf(" %*s", width, cell);
}

// What the table shows of one room, or of the whole set.
struct SRoomMemory {
    int renderParts = 0;
    int collisionParts = 0;
    CRoom::SStats stats{};
    int pvsStreamed = 0;
    // Static is what stays in memory with the set, streamed is what comes with the rooms' blocks;
    // the two sums share no field, so nothing is counted twice.
    int staticBytes() const { return stats.mCollisionBytes + stats.mOverheadBytes; }
    int streamedBytes() const {
        return stats.mRenderBytes + stats.mLightmapBytes + stats.mProbeTextureBytes + stats.mStreamedTextureBytes;
    }
};

// The widths here must match those in the heading line of getMemoryUsageReport, or the columns no
// longer stand under their titles.
void printRoomLine(COutStream& stream, const char* name, const SRoomMemory& m) {
    auto k = [](int bytes) { return double(bytes) / 1024.0; };
    stream.printf("%-40s ", name);
    printCell(stream, 9, "%7.1fK", k(m.staticBytes()));
    printCell(stream, 9, "%7.1fK", k(m.streamedBytes()));
    printCell(stream, 13, "%7.1fK", k(m.pvsStreamed));
    printCell(stream, 20, "%3d/%6d/%7.1fK", m.collisionParts, m.stats.mCollisionPolys, k(m.stats.mCollisionBytes));
    printCell(stream, 10, "%7.1fK", k(m.stats.mOverheadBytes));
    printCell(stream, 20, "%3d/%6d/%7.1fK", m.renderParts, m.stats.mRenderPolys, k(m.stats.mRenderBytes));
    printCell(stream, 9, "%7.1fK", k(m.stats.mLightmapBytes));
    printCell(stream, 9, "%7.1fK", k(m.stats.mProbeTextureBytes));
    printCell(stream, 11, "%7.1fK", k(m.stats.mStreamedTextureBytes));
    stream.printf("\n");
}

// Console record sizes the report counts for the set's own arrays.
constexpr int kConsoleDoorwayBytes = 280;

} // namespace

// Prints one line per room, a total, and then a breakdown into resident and streamed data.
void CPortalSet::getMemoryUsageReport(COutStream& stream, bool) {
    stream.printf("%-40s  %9s %9s %13s %20s %10s %20s %9s %9s %11s\n", "Room", "Static", "Streamed", "PVS Streamed",
                  "Col #/poly/sz", "Overhead", "Ren #/poly/sz", "Lightmap", "Envmap", "Stream tex");
    std::vector<SRoomMemory> rooms(static_cast<size_t>(mNumRooms));
    // All rooms are measured before any line is printed, because a room's visible total adds the
    // streamed bytes of rooms that may come later in the table.
    for (int r = 0; r < mNumRooms; ++r) {
        SRoomMemory& m = rooms[size_t(r)];
        m.renderParts = mRooms[r]->mNumRenderParts;
        m.collisionParts = mRooms[r]->mNumCollisionParts;
        // Sizes are asked for the Wii, whatever machine the report is made on.
        mRooms[r]->getMemoryUsage(&m.stats, ePlatformWii);
    }
    SRoomMemory total;
    for (int r = 0; r < mNumRooms; ++r) {
        SRoomMemory& m = rooms[size_t(r)];
        // The room with every room its list says may be seen from it, as streaming needs them.
        m.pvsStreamed = m.streamedBytes();
        for (int i = 0; i < mRooms[r]->mNumPvsRooms; ++i) {
            const int other = mRooms[r]->mPvsRooms[i];
            // Doorway entries of the list are negative and are skipped. A room of 100K that lists
            // rooms of 50K and 30K shows 180K.
            if (other >= 0 && other < mNumRooms) {
                m.pvsStreamed += rooms[size_t(other)].streamedBytes();
            }
        }
        printRoomLine(stream, mRooms[r]->mName, m);
        total.renderParts += m.renderParts;
        total.collisionParts += m.collisionParts;
        total.stats.mRenderPolys += m.stats.mRenderPolys;
        total.stats.mRenderBytes += m.stats.mRenderBytes;
        total.stats.mCollisionPolys += m.stats.mCollisionPolys;
        total.stats.mCollisionBytes += m.stats.mCollisionBytes;
        total.stats.mLightmapBytes += m.stats.mLightmapBytes;
        total.stats.mProbeTextureBytes += m.stats.mProbeTextureBytes;
        total.stats.mStreamedTextureBytes += m.stats.mStreamedTextureBytes;
        total.stats.mOverheadBytes += m.stats.mOverheadBytes;
        // The total's column is the largest need: the rooms are never all wanted at once.
        total.pvsStreamed = m.pvsStreamed > total.pvsStreamed ? m.pvsStreamed : total.pvsStreamed;
    }
    printRoomLine(stream, "TOTAL", total);

    const int lightBytes = mNumLights * int(sizeof(CPortalLight));
    const int doorwayBytes = mNumDoorways * kConsoleDoorwayBytes;
    const int navMeshBytes = gNavMesh->getMemoryUsage();
    int breakerParts = 0;
    int breakerBytes = 0;
    for (int b = 0; b < mNumBreakers; ++b) {
        int breakerTotal = 0;
        mBreakers[b].getMemoryUsage(&breakerTotal);
        breakerParts += mBreakers[b].numLogicalParts;
        breakerBytes += breakerTotal;
    }
    const int materialBytes = mNumMaterials * int(sizeof(CMaterial));
    // The total's static bytes hold collision and overhead of all rooms; the set's own tables are
    // added on top.
    const int nonStreamed =
        total.staticBytes() + lightBytes + doorwayBytes + navMeshBytes + breakerBytes + materialBytes;
    stream.printf("Non-streamed data: %s\n", SKilobytes(nonStreamed).text);
    stream.printf("\tPart overhead for %d rooms and %d parts: %s\n", int(mNumRooms),
                  total.renderParts + total.collisionParts, SKilobytes(total.stats.mOverheadBytes).text);
    stream.printf("\tCollision geometry: %d parts, %d polys, %s\n", total.collisionParts, total.stats.mCollisionPolys,
                  SKilobytes(total.stats.mCollisionBytes).text);
    stream.printf("\t%d lights: %s\n", int(mNumLights), SKilobytes(lightBytes).text);
    stream.printf("\t%d doorways: %s\n", int(mNumDoorways), SKilobytes(doorwayBytes).text);
    stream.printf("\tNavMesh: %s\n", SKilobytes(navMeshBytes).text);
    stream.printf("\t%d breakers: %d parts, %.1fK overhead\n", int(mNumBreakers), breakerParts,
                  double(breakerBytes) / 1024.0);
    stream.printf("\t%d materials: %s\n", int(mNumMaterials), SKilobytes(materialBytes).text);
    stream.printf("Streamed data: %s\n", SKilobytes(total.streamedBytes()).text);
    stream.printf("\tRender geometry: %d parts, %d polys, %s\n", total.renderParts, total.stats.mRenderPolys,
                  SKilobytes(total.stats.mRenderBytes).text);
    stream.printf("\tLightmaps: %s\n", SKilobytes(total.stats.mLightmapBytes).text);
    // Printed apart from the sums above, to be compared with the largest visible total in the
    // TOTAL line.
    stream.printf("Streaming geometry heap: %s\n", SKilobytes(streamingHeapSizeForDebug()).text);
}
