// Rooms, parts and doorways (see room.h).
#include "engine/level/room.h"

#include "engine/actors/level_actors.h"
#include "engine/collision/bounding_volume.h"
#include "engine/files/stream/set_reader.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/language.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/geometry.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/level_notices.h"
#include "engine/level/portal_set.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture_format.h"
#include "engine/render/vertex_types.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

// Searches before it checks capacity, so true means the link is in the list, not that it was just
// added. With 30 links stored, adding one of those 30 again still returns true; only a new 31st is
// refused.
bool SSceneNode::addLink(int32_t link) {
    for (int i = 0; i < mNumSceneLinks; ++i) {
        if (mSceneLinks[i] == link) {
            return true;
        }
    }
    if (mNumSceneLinks >= kRoomMaxSceneLinks) {
        return false;
    }
    mSceneLinks[mNumSceneLinks++] = link;
    return true;
}

// The -1 values mark a material, room or brush instance that has not been set. Zero would not do
// for the instance, since computeBoundingBox() takes 0 as a valid index.
CRenderPart::CRenderPart()
    : mFlags(0), mLightingType(1), mMaterialIndex(-1), mRoomIndex(-1), mNameHash(0), mBrushInstance(-1),
      mXForm(nullptr) {}

CCollisionPart::CCollisionPart() : mPartId(0), mFlags(0), mBreaker(-1), mNameHash(0) {}

SDoorway::SDoorway() {
    // The cast limits the clear to the shared node header; the doorway's own fields follow
    // separately, because its room indices must start at -1 rather than 0.
    std::memset(static_cast<SSceneNode*>(this), 0, sizeof(SSceneNode));
    std::memset(mHullPoints, 0, sizeof(mHullPoints));
    mFrontRoom = -1;
    mBackRoom = -1;
    mVisWords[0] = mVisWords[1] = 0;
}

// The count lives in the node header shared with rooms, whose hull array holds 12 points against
// 11 here. A count of 12 therefore gives 11 and a count of -3 gives 0, which keeps the loops over
// mHullPoints inside the array.
int SDoorway::hullPointCount() const {
    return mNumHullPoints < 0 ? 0 : (mNumHullPoints > kDoorwayMaxHullPoints ? kDoorwayMaxHullPoints : mNumHullPoints);
}

void SDoorway::getBoundingBox(CBoundingBox3D* box, CMatrix* orientation) const {
    if (orientation) {
        findBestOrientedBoundingBox(hullPointCount(), mHullPoints, int(sizeof(CVector)), box, orientation);
        return;
    }
    // A doorway with no hull points leaves the box just as empty() makes it.
    box->empty();
    for (int i = 0; i < hullPointCount(); ++i) {
        box->add(mHullPoints[i]);
    }
}

void SDoorway::renderDebug(unsigned int colour) const {
    // Pixel offsets: the point itself, then the four diagonals at distance 1 and the four at
    // distance 2, which together draw a small X.
    static const int kOffsets[9][2] = {{0, 0}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}, {2, 2}, {-2, 2}, {2, -2}, {-2, -2}};
    for (int i = 0; i < hullPointCount(); ++i) {
        STVertex v;
        CMini3D::rotatePoint(&mHullPoints[i].x, &v);
        // Behind the near plane or outside the view: no projection to draw at.
        if (v.code != 0) {
            continue;
        }
        for (const int* o : kOffsets) {
            CMini3D::zdot(v.sx + float(o[0]), v.sy + float(o[1]), v.z, colour);
        }
    }
}

// Expects the box of a flat, upright or level opening: one thin axis and two wide ones. Sizes 4 x
// 8 x 0.1 give thin = 1 and false; 4 x 8 x 2 gives 0 and 0.1 x 0.1 x 8 gives 2, both true. A side
// of exactly 0.5 does not count as thin.
bool SDoorway::isDegenerate(const CBoundingBox3D& box) {
    CVector s = box.size();
    int thin = (s.x < 0.5f) + (s.y < 0.5f) + (s.z < 0.5f);
    return thin != 1;
}

CRoom::CRoom() : mCollisionParts(nullptr), mStreamingTextures(nullptr), mRenderParts(nullptr), mTriangleTree(nullptr) {
    reset();
}

CRoom::~CRoom() {
    freeMemory();
}

// Forgets pointers without deleting them, so a room that owns memory must go through freeMemory(),
// which deletes first and then calls this. Index arrays such as mPvsRooms keep old contents, but
// their zeroed counts put those out of use. The stream block, its lock frames and the streamed
// flag are not touched here.
void CRoom::reset() {
    mNumSceneLinks = 0;
    mNumHullPoints = 0;
    mNumCollisionParts = 0;
    mCollisionParts = nullptr;
    mName[0] = 0;
    mLightmap = SStreamingTexture{};
    mStreamingTextures = nullptr;
    mNumStreamingTextures = 0;
    mNumLightingProbes = 0;
    std::memset(mLightingProbeIndices, 0, sizeof(mLightingProbeIndices));
    mOutdoor = false;
    mUsePvsOnly = false;
    mInQueue = false;
    mRoomSetting1 = 0;
    mRoomSetting2 = 0;
    mSkyLayer = 0;
    mNumRenderParts = 0;
    mRenderParts = nullptr;
    mTriangleTree = nullptr;
    mBoundingBox.empty();
    mFloorPoint = CVector(0.0f, 0.0f, 0.0f);
    mSimDistance = 0.0f;
    mSimPoint = CVector(0.0f, 0.0f, 0.0f);
    mNumAdjacentDoorways = 0;
    mNumNearRooms = 0;
    mNumPvsRooms = 0;
    mNumLights = 0;
    // With a size of 0, isStreamingGeometryLoaded() answers true: a room that has nothing to
    // stream counts as loaded.
    mStreamOffset = -1;
    mStreamSize = 0;
    mKeepLoaded = false;
    mFlaggedPartTop = 9999.9f;
    mShowsSky = false;
    mNumProbeTableEntries = -1;
}

// Can be called repeatedly: the closing reset() nulls the pointers, and deleting null does
// nothing. The destructor uses it, and loadBinaryBasic() starts with it so that a room can be
// loaded again over old contents.
void CRoom::freeMemory() {
    // The level-wide tree points into this room's tree; cached lists may name its leaves.
    if (mTriangleTree) {
        CBoundingVolumeNode::freeSetBVT();
    }
    invalidateCollisionCache();
    // The parts and textures must let go of the heap block before they go.
    freeStreamingGeometry();
    delete[] mRenderParts;
    delete[] mCollisionParts;
    delete mTriangleTree;
    delete[] mStreamingTextures;
    reset();
}

// A count below 1 leaves its array null and its stored count 0, but the tree is created in either
// case, because loadBinaryBasic() calls into it without testing the pointer.
void CRoom::allocGeometryMemory(int renderParts, int collisionParts) {
    if (mTriangleTree) {
        CBoundingVolumeNode::freeSetBVT();
        invalidateCollisionCache();
    }
    delete[] mRenderParts;
    delete[] mCollisionParts;
    delete mTriangleTree;
    mRenderParts = nullptr;
    mCollisionParts = nullptr;
    mNumRenderParts = 0;
    mNumCollisionParts = 0;
    // Each count is stored after its array exists, so that loops bounded by the counts do not run
    // over a null pointer.
    if (renderParts >= 1) {
        mRenderParts = new (std::nothrow) CRenderPart[size_t(renderParts)];
        if (!mRenderParts) {
            GTFO("Out of memory");
        }
        mNumRenderParts = renderParts;
    }
    if (collisionParts >= 1) {
        mCollisionParts = new (std::nothrow) CCollisionPart[size_t(collisionParts)];
        if (!mCollisionParts) {
            GTFO("Out of memory");
        }
        mNumCollisionParts = collisionParts;
    }
    mTriangleTree = new (std::nothrow) CBoundingVolumeTree;
    if (!mTriangleTree) {
        GTFO("Out of memory");
    }
}

// The calls follow the order of fields in the file record, so they cannot be rearranged without
// misreading what comes after.
void readStreamingTexture(CSetReader& in, SStreamingTexture& t) {
    t.mHandleWord = in.u32BE();
    t.mSlotWord = in.u32BE();
    in.name(t.mName, sizeof(t.mName));
    for (int32_t& w : t.mFormat) {
        w = in.i32();
    }
}

namespace {

constexpr int kMeshHeaderFixedBytes = 56; // mesh version and box, then the packet's seven words
constexpr int kMorphHeaderBytes = 10;     // int16 index, int32 channel, int32 vertex count
// Offset of the last of the packet's seven words: 56 - 4 = 52.
constexpr int kMorphCountAt = 52;

// A part's mesh header, read whole through the checked reader before the mesh takes it: a
// header cut short fails the load with a message instead of stopping in the mesh reader.
void readPartMeshHeader(CSetReader& in, CRenderPart& part) {
    // The buffer starts with the fixed part and grows by 10 bytes for each morph target, so two
    // targets make 56 + 20 = 76 bytes. An early return leaves the part's mesh header unloaded, and
    // the failure stays in the reader, where the caller's loop sees it through in.ok().
    std::vector<unsigned char> header(kMeshHeaderFixedBytes);
    if (!in.bytes(header.data(), kMeshHeaderFixedBytes)) {
        return;
    }
    int32_t targets;
    // Copied rather than read through a cast pointer, since the bytes in the buffer are not an
    // int32_t object.
    std::memcpy(&targets, header.data() + kMorphCountAt, sizeof(targets));
    // A negative count is the mesh reader's to report; each target header is read as it comes,
    // so a huge count on a short file fails without a huge allocation.
    for (int32_t t = 0; t < targets; ++t) {
        // The write position is kept as an offset because resize() may move the buffer; data() has
        // to be asked for again afterwards.
        const size_t at = header.size();
        header.resize(at + kMorphHeaderBytes);
        if (!in.bytes(header.data() + at, kMorphHeaderBytes)) {
            return;
        }
    }
    CInStreamMemory stream(header.data(), int(header.size()));
    part.loadHeader(stream);
}

// A list of room-sized indices: count within its table, then the entries.
void readList(CSetReader& in, const char* what, int limit, int32_t* count, int32_t* out) {
    *count = in.count(what, limit);
    // Callers pass the capacity of the array behind out as the limit, so the check made in reading
    // the count is what bounds these writes.
    for (int i = 0; i < *count; ++i) {
        out[i] = in.i32();
    }
}

} // namespace

// Reads one record strictly in file order, so each read must match the record even where its value
// is not wanted. A false return can leave the room partly filled; the next load or the destructor
// frees what was allocated. The packet data of the parts is not read here, only its offset and
// size.
bool CRoom::loadBinaryBasic(CSetReader& in) {
    freeMemory();
    in.name(mName, sizeof(mName));
    mOutdoor = in.i32() != 0;
    mUsePvsOnly = in.i32() != 0;
    mShowsSky = in.i32() != 0;
    mRoomSetting1 = in.i32();
    mRoomSetting2 = in.i32();
    // This word is read and dropped to keep the following fields in step.
    in.i32();
    mSkyLayer = in.i32();
    readStreamingTexture(in, mLightmap);
    // The light map's slot word from the file is replaced here, whereas the streamed textures
    // below keep the one they were read with.
    mLightmap.mSlotWord = 0xffffffffu;
    int n = in.count("room streamed texture", 4096);
    if (n >= 1) {
        mStreamingTextures = new (std::nothrow) SStreamingTexture[size_t(n)];
        if (!mStreamingTextures) {
            GTFO("Out of memory");
        }
        mNumStreamingTextures = n;
        for (int i = 0; i < n; ++i) {
            readStreamingTexture(in, mStreamingTextures[i]);
        }
    }
    readList(in, "room probe", kRoomMaxProbes, &mNumLightingProbes, mLightingProbeIndices);
    int renderParts = in.count("room render part", 65535);
    int collisionParts = in.count("room collision part", kRoomMaxCollisionParts);
    // Tested before the two part counts are used to size the arrays.
    if (in.failed()) {
        return false;
    }
    allocGeometryMemory(renderParts, collisionParts);
    for (int i = 0; i < renderParts && in.ok(); ++i) {
        CRenderPart& p = mRenderParts[i];
        p.mMaterialIndex = in.i16();
        char partName[32];
        in.name(partName, sizeof(partName));
        // The name itself is not kept. enableParts() finds parts by this hash, so both must use
        // the same function and the same seed of 0; letter case makes no difference.
        p.mNameHash = computeStringHashIgnoreCase(partName, 0);
        p.mFlags = in.i32();
        p.mLightingType = in.i32();
        // The flag also decides what follows in the file: an instance index for an instanced part,
        // otherwise a whole mesh header. Taking the wrong branch would shift every later read.
        if (p.mFlags & kPartFlagBrushInstance) {
            p.mBrushInstance = in.i32();
        } else if (in.ok()) {
            // The header only: the packet data comes with the room's streamed block.
            readPartMeshHeader(in, p);
        }
    }
    for (int i = 0; i < collisionParts; ++i) {
        CCollisionPart& p = mCollisionParts[i];
        char partName[32];
        in.name(partName, sizeof(partName));
        p.mNameHash = computeStringHashIgnoreCase(partName, 0);
        p.mPartId = in.i32();
        p.mFlags = in.i32();
        p.mBox = in.box();
    }
    // Has to come before the tree, which reads from the underlying stream directly instead of
    // through this reader.
    if (in.failed()) {
        return false;
    }
    String treeError;
    if (!mTriangleTree->loadBinary(in.stream(), this, &treeError)) {
        return in.fail("Room '%s' triangle tree: %s", mName, static_cast<const char*>(treeError));
    }
    readList(in, "room potential visibility", kRoomMaxPvsRooms, &mNumPvsRooms, mPvsRooms);
    readList(in, "room light", kRoomMaxLights, &mNumLights, mLightIndices);
    readList(in, "room near room", kRoomMaxNearRooms, &mNumNearRooms, mNearRooms);
    mStreamOffset = in.i32();
    mStreamSize = in.i32();
    mBoundingBox = in.box();
    // Clears the hidden flag that parts may carry in the file, so a freshly loaded room starts
    // with its parts shown.
    resetState();
    return in.ok();
}

// Undoes any hiding done by enableParts(), whatever the part's name. Collision parts may become
// solid again, which is why the cached collision results are dropped. Unlike enableParts(), it
// sends no notice to actors or the game.
void CRoom::resetState() {
    for (int i = 0; i < mNumRenderParts; ++i) {
        mRenderParts[i].mFlags &= ~kPartFlagHidden;
    }
    for (int i = 0; i < mNumCollisionParts; ++i) {
        mCollisionParts[i].mFlags &= ~kPartFlagHidden;
    }
    invalidateCollisionCache();
    mSimDistance = 0.0f;
    mKeepLoaded = false;
}

// Does not work out mBoundingBox, which comes from the file. From it this derives the floor point
// and the hull points, and it also fills the world box of each render part. Instanced parts look
// up gPortalSet, so the set's brush instances and meshes must be in place first.
void CRoom::computeBoundingBox() {
    for (int i = 0; i < mNumRenderParts; ++i) {
        CRenderPart& p = mRenderParts[i];
        if (p.mFlags & kPartFlagBrushInstance) {
            const SHardwareBrushInstance* inst = nullptr;
            if (p.mBrushInstance >= 0 && p.mBrushInstance < gPortalSet->mNumHardwareBrushInstances) {
                inst = &gPortalSet->mHardwareBrushInstances[p.mBrushInstance];
            }
            const CMesh* mesh = nullptr;
            if (inst && inst->mMesh >= 0 && inst->mMesh < gPortalSet->mNumHardwareBrushMeshes) {
                mesh = &gPortalSet->mHardwareBrushMeshes[inst->mMesh];
            }
            // An instance or mesh index out of range leaves the part with an empty world box
            // instead of stopping the pass.
            p.mWorldBox.empty();
            if (mesh) {
                // All eight corners are turned and moved, since a rotation can make any of them
                // the extreme one. The result encloses the mesh but may be loose: a box from -1 to
                // 1 turned 45 degrees about y reaches about 1.41 in x and z.
                for (int c = 0; c < 8; ++c) {
                    CVector v = mesh->box.corner(c);
                    const float* m = inst->mOrient;
                    CVector w(m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                              m[6] * v.x + m[7] * v.y + m[8] * v.z);
                    p.mWorldBox.add(w + inst->mPos);
                }
            }
        } else {
            // The part's own box is taken without a transform, so its mesh is already in world
            // coordinates.
            p.mWorldBox = p.box;
        }
    }
    const CBoundingBox3D& b = mBoundingBox;
    // One inverted axis is enough to call the box empty. The room then gets no hull points and a
    // floor point at the origin.
    if (b.min.x > b.max.x || b.min.y > b.max.y || b.min.z > b.max.z) {
        debugPrintf("WARNING: Empty bounding box for room '%s'\n", mName);
        mFloorPoint = CVector(0.0f, 0.0f, 0.0f);
        mNumHullPoints = 0;
        return;
    }
    CVector c = b.center();
    // The point stands half the room's height above the bottom, but at most 5 units, and is then
    // rounded to whole units. A room from y = 0 to 8 gives 4; one from y = 10 to 30 gives 10 + 5 =
    // 15.
    float h = std::fmin(0.5f * b.ySize(), 5.0f);
    mFloorPoint = CVector(std::floor(c.x + 0.5f), std::floor(b.min.y + h + 0.5f), std::floor(c.z + 0.5f));
    mNumHullPoints = 8;
    for (int i = 0; i < 8; ++i) {
        mHullPoints[i] = b.corner(i);
    }
}

// Only parts with kPartFlagByName take part, and several may share a name. The result counts
// matches among render and collision parts, including those already in the wanted state. A flag
// other than 0 or 1 changes nothing, which makes the call a plain count.
int CRoom::enableParts(const char* name, int flag) {
    unsigned hash = computeStringHashIgnoreCase(name, 0);
    int count = 0;
    bool renderChanged = false;
    bool collisionChanged = false;
    auto apply = [&](int32_t& flags) {
        int32_t before = flags;
        if (flag == 1) {
            flags &= ~kPartFlagHidden;
        } else if (flag == 0) {
            flags |= kPartFlagHidden;
        }
        return before != flags;
    };
    for (int i = 0; i < mNumRenderParts; ++i) {
        CRenderPart& p = mRenderParts[i];
        if ((p.mFlags & kPartFlagByName) && p.mNameHash == hash) {
            ++count;
            // apply() must stand on the left: with renderChanged first, the short circuit would
            // skip every matching part after the first one that changed.
            renderChanged = apply(p.mFlags) || renderChanged;
        }
    }
    for (int i = 0; i < mNumCollisionParts; ++i) {
        CCollisionPart& p = mCollisionParts[i];
        if ((p.mFlags & kPartFlagByName) && p.mNameHash == hash) {
            ++count;
            // Actors are told only about parts whose flag really changed, each with a sphere
            // around the part's box.
            if (apply(p.mFlags)) {
                collisionChanged = true;
                gPortalSet->notifyActorsGeometryChanged(p.mBox.center(),
                                                        p.mBox.computeBoundingSphereRadiusFromCenter());
            }
        }
    }
    if (renderChanged || collisionChanged) {
        // Without a game object the notice is skipped, but the collision cache below must still be
        // dropped.
        if (gGameBase) {
            notifySetGeometryPartStatusChanged(this, renderChanged, collisionChanged);
        }
        if (collisionChanged) {
            invalidateCollisionCache();
        }
    }
    return count;
}

SAPITextureFormat SStreamingTexture::format() const {
    SAPITextureFormat format;
    static_assert(sizeof(format) == sizeof(mFormat), "the record's format words are the texture format");
    // A byte copy turns the stored words into the format structure without aliasing them; the
    // assertion above keeps the two sizes equal.
    std::memcpy(&format, mFormat, sizeof(format));
    return format;
}

bool cacheStreamingTextureHeader(SStreamingTexture& t, String& error, CStrList& messages) {
    // The name is set only when it differs, so caching the same record again leaves the texture's
    // name alone.
    if (std::strcmp(t.mTexture.name, t.mName) != 0) {
        t.mTexture.setName(t.mName);
    }
    // The call gets a local copy, so the format words of the record stay as they were read.
    SAPITextureFormat format = t.format();
    return CMini3D::cacheTextureHeader(&format, &t.mTexture, error, messages);
}

// One failed header does not end the pass: the rest are still tried, and errors collects a message
// for each failure.
bool CRoom::cache(CStrList& errors, CStrList& warnings) {
    bool ok = true;
    auto header = [&](SStreamingTexture& t) {
        String error;
        if (!cacheStreamingTextureHeader(t, error, warnings)) {
            errors.add(error);
            ok = false;
        }
    };
    if (mLightmap.isPresent()) {
        header(mLightmap);
    }
    for (int i = 0; i < mNumStreamingTextures; ++i) {
        if (mStreamingTextures[i].isPresent()) {
            header(mStreamingTextures[i]);
        }
    }
    return ok;
}

namespace {

// Record sizes of the console's 32-bit layout (pointers and bools padded to 4 bytes): the
// memory report gives what the console holds, whatever the host's layout.
constexpr int kConsoleWord = 4;
constexpr int kConsoleBox = 24;
constexpr int kConsoleVector = 12;
constexpr int kConsoleStreamingTexture = 100; // as its file record
// A link count, a hull point count and 30 links: 4 * 32 = 128 bytes.
constexpr int kConsoleSceneNode = kConsoleWord * (2 + kRoomMaxSceneLinks);
// Six packet words, the morph-target, data and index pointers, the box.
constexpr int kConsoleMesh = kConsoleWord * 9 + kConsoleBox;
// Flags, lighting type, material and room index, name hash, world box, instance, then the
// transform, list link, stream data, probe and light context pointers.
constexpr int kConsoleRenderPart =
    kConsoleMesh + kConsoleWord * 2 + 4 + kConsoleWord + kConsoleBox + kConsoleWord + kConsoleWord * 5;
constexpr int kConsoleCollisionPart = kConsoleWord * 4 + kConsoleBox;
// Comes to 2376 bytes with the present limits. A changed kRoomMax constant carries through by
// itself, but a field added to the console's record needs its own term here.
constexpr int kConsoleRoom =
    kConsoleSceneNode + kRoomMaxHullPoints * kConsoleVector + kConsoleWord * 2 /* collision parts */ + 64 /* name */ +
    kConsoleStreamingTexture + kConsoleWord * 2 /* streamed textures */ +
    kConsoleWord * (2 + kRoomMaxProbes) /* probes and their table */ + kConsoleWord /* three flags */ +
    kConsoleWord * 3 /* settings, sky layer */ + kConsoleWord * 3 /* render parts, tree */ + kConsoleBox +
    kConsoleVector * 2 + kConsoleWord /* floor point, simulation point and distance */ +
    kConsoleWord * (4 + kRoomMaxAdjacentDoorways + kRoomMaxNearRooms + kRoomMaxPvsRooms + kRoomMaxLights) +
    kConsoleWord * 5 /* stream offset, size, block, lock frames, two flags */ +
    kConsoleWord * 2 /* flagged top, shows sky */;
// A render part's share of the drawing's per-frame lists.
constexpr int kRenderPartExtra = 64;

int presentTextureBytes(const SStreamingTexture& t) {
    return t.isPresent() ? t.format().getMemorySizeInBytes() : 0;
}

// The light map's size on a platform. The consoles hold it in the format the record gives;
// elsewhere it is reckoned as 32-bit texels over the same levels.
int estimateLightmapBytes(const SStreamingTexture& lightmap, int platform) {
    // Works on a copy, so replacing the type below does not alter the light map's record.
    SAPITextureFormat format = lightmap.format();
    if (format.type <= 0 || format.type >= kTextureTypeCount || format.width <= 0 || format.height <= 0) {
        debugPrintf("**WARNING** Unable to get texture format for %s.\n", lightmap.mName);
        return 0;
    }
    if (platform != ePlatformWii && platform != ePlatformGameCube) {
        format.type = eTextureType32Bit;
    }
    return format.getMemorySizeInBytes();
}

// Adds up the faces leaf by leaf; a missing child or a leaf without data adds nothing. A face
// stored in two leaves would count twice.
int countTreeFaces(const CBoundingVolumeNode* node) {
    if (!node) {
        return 0;
    }
    if (node->isLeafNode()) {
        return node->leaf() ? node->leaf()->mNumFaces : 0;
    }
    return countTreeFaces(node->mFirstChild) + countTreeFaces(node->second());
}

} // namespace

// Clears stats first, so the caller need not prepare it. The platform affects only the render part
// bytes and the light map estimate; the overhead uses the console sizes for every platform.
// gPortalSet must exist if the room has probes.
void CRoom::getMemoryUsage(SStats* stats, int platform) const {
    *stats = SStats{};
    for (int i = 0; i < mNumRenderParts; ++i) {
        const CRenderPart& p = mRenderParts[i];
        // An instanced part draws the set's shared mesh and has no geometry of its own.
        if (!(p.mFlags & kPartFlagBrushInstance)) {
            // The header size is required by the call but left out of the sum, because
            // kConsoleRenderPart already includes the mesh header.
            int headerBytes = 0;
            int dataBytes = 0;
            p.getMemoryUsage(&headerBytes, &dataBytes, platform);
            stats->mRenderPolys += p.triangleCount;
            stats->mRenderBytes += dataBytes;
        }
    }
    if (mTriangleTree) {
        stats->mCollisionPolys = countTreeFaces(mTriangleTree->getTree());
        stats->mCollisionBytes = mTriangleTree->getMemoryUsage();
    }
    if (mLightmap.isPresent()) {
        stats->mLightmapBytes = estimateLightmapBytes(mLightmap, platform);
    }
    const CPortalSet* set = gPortalSet;
    for (int i = 0; i < mNumLightingProbes && i < kRoomMaxProbes; ++i) {
        if (const CLightingProbe* probe = set->roomProbeWithTextures(*this, i)) {
            stats->mProbeTextureBytes += presentTextureBytes(probe->mAmbientCube) + presentTextureBytes(probe->mEnvMap);
        }
    }
    for (int i = 0; i < mNumStreamingTextures; ++i) {
        stats->mStreamedTextureBytes += presentTextureBytes(mStreamingTextures[i]);
    }
    // Ten render parts and four collision parts, for example, give 2376 + 10 * (124 + 64) + 4 * 40
    // = 4416 bytes.
    stats->mOverheadBytes = kConsoleRoom + mNumRenderParts * (kConsoleRenderPart + kRenderPartExtra) +
                            mNumCollisionParts * kConsoleCollisionPart;
}
