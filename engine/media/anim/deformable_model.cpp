// Skinned models: loading, skeleton binding, lookups, the frame pose, bounds and approximate
// queries (see deformable_model.h).
#include "engine/media/anim/deformable_model.h"

#include "engine/files/archive/asset_dependency_list.h"
#include "engine/files/stream/little_endian_read.h"
#include "engine/files/stream/set_reader.h"
#include "engine/files/stream/stream.h"
#include "engine/files/stream/stream_file.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/path_utils.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/render/bone_packet.h"
#include "engine/render/material.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

// Loads a skinned model and answers questions about its shape. load() opens the file, loadHeader()
// checks versions and counts, allocates through allocMemory() and fills the tables, and loadData()
// then reads the packets' contents, for which it needs the counts from the header. A skeleton has
// to be bound, by cache() or setSkeletonPtr(), before a pose, a bounding box or a ray or distance
// query is asked for, since those read its bones. The two approximate queries also leave results
// in the static members below, which are shared between models, so a caller must read them before
// the next query.
const char* const kDeformableModelDirectory = "skeletal";
int32_t CDeformableModel::intersectedPart = -1;
CVector CDeformableModel::intersectionNormal(0.0f, 0.0f, 0.0f);

namespace {

ProfileTag theCalcBoundingBoxTag("CDeformableModel_calcBoundingBox");

const char* const kDeformLoader = "CDeformableModel::loadHeader";
// The smallest bytes of each record of the header: a count the rest of the file cannot hold is
// damage, refused before anything is allocated for it.
constexpr int kLodRecordSize = 8;
// A name, a bone number and a box of six floats: 30 + 4 + 24 = 58 bytes. With 100 bytes left in
// the file, a count of 2 parts is therefore refused.
constexpr int kPartRecordSize = kDeformableModelPartNameSize + 4 + 24;
constexpr int kDeformTagRecordSize = 24 + 4 + 48;
constexpr int kMaterialRecordMinSize = 4; // a name's first word or the embedded record's zero
// Home origin, box, aux word and first child: 12 + 24 + 4 + 4 = 44 bytes. loadHeader() reads them
// as four separate runs over the bones, not bone by bone, but the sum per bone is the same.
constexpr int kBoneRecordSize = 12 + 24 + 4 + 4;
constexpr int kPaletteRecordMinSize = 4;
constexpr int kBonePacketMinSize = 20 + 28; // its own words and a render packet header
// Keeps size calculations well within an int: 65536 morph names of 64 bytes come to 4194304 bytes.
constexpr int kDeformTableLimit = 0x10000;

// The floats go through an array because C++ does not fix the order in which function arguments
// are evaluated: reads placed directly in the constructor calls could swap coordinates. The
// minimum corner comes first in the file.
CBoundingBox3D readBox(CSetReader& in) {
    float f[6];
    for (float& v : f) {
        v = in.f32();
    }
    return CBoundingBox3D(CVector(f[0], f[1], f[2]), CVector(f[3], f[4], f[5]));
}

} // namespace

// ---- Bone packets -----------------------------------------------------------------------------

void CBonePacket::loadHeader(CInStream& stream) {
    static const char* const kRecord = "CBonePacket::loadHeader";
    CSetReader in(stream);
    const int32_t version = in.i32();
    // A short read stops here, so the version compared below is one that was really read.
    in.stopIfFailed(kRecord, nullptr);
    if (version != kBonePacketVersion) {
        GTFO("CBonePacket::loadHeader - Bad version %d must be %d", version, kBonePacketVersion);
    }
    materialIndex = in.i32();
    bonePaletteIndex = in.i32();
    // Both part lists have the same form, a count and then 16-bit part numbers. The cap on the
    // count is the one thing that bounds the writes into parts. The numbers are not compared with
    // the model's part count; when drawing, partOn() treats an unknown part as off.
    auto readParts = [&](int32_t& count, int16_t* parts) {
        count = in.count("bone packet part", kBonePacketMaxPartRefs, 2);
        for (int i = 0; i < count; ++i) {
            parts[i] = in.i16();
        }
    };
    readParts(showCount, showParts);
    readParts(hideCount, hideParts);
    in.stopIfFailed(kRecord, nullptr);
    CRenderPacket::loadHeader(stream);
}

// ---- Models -----------------------------------------------------------------------------------

CDeformableModel::CDeformableModel()
    : mLodCount(0), mMaterialCount(0), mMaterials(nullptr), mPartCount(0), mBonePaletteCount(0), mBonePalettes(nullptr),
      mMorphNameCount(0), mMorphNames(nullptr), mTagCount(0), mTags(nullptr), mSkeletonName(), mSkeleton(nullptr),
      mName(), mDataPending(false), mBoneCount(0), mMorphNameBlock(nullptr) {
    for (SDeformableModelPart& part : mParts) {
        std::memset(part.name, 0, sizeof(part.name));
        part.bone = 0;
    }
    clearBoneArrays();
}

CDeformableModel::~CDeformableModel() {
    freeMemory();
}

// Puts the tables in the state of a model without bones. The boxes are inside out, minimum 1e37
// and maximum -1e37, so the first box merged into one replaces both corners. The zero home origins
// matter as well: setSkeletonPtr() walks the skeleton's bones, which may be more than the file
// describes.
void CDeformableModel::clearBoneArrays() {
    for (int i = 0; i < kMaxBones; ++i) {
        mBoneHome[i] = CVector(0.0f, 0.0f, 0.0f);
        mBoneCanonical[i] = CVector(0.0f, 0.0f, 0.0f);
        mBoneBoxes[i] = CBoundingBox3D(CVector(1e37f, 1e37f, 1e37f), CVector(-1e37f, -1e37f, -1e37f));
        mBoneAux[i] = 0;
        mBoneFirstChild[i] = 0;
    }
    mBoneCount = 0;
}

// False and an error text are returned only when the file cannot be opened. Damage found
// afterwards is a fatal stop in loadHeader(), so true means that header and data have both been
// read.
bool CDeformableModel::load(const char* name, String& error) {
    debugPrintf("CDeformableModel::load(%s)\n", name);
    char file[256];
    // Works on a copy because changeExtension() edits the buffer in place; the model itself is
    // given the caller's name.
    std::snprintf(file, sizeof(file), "%s", name);
    changeExtension(file, ".bfm");
    CInStreamFile stream;
    if (!stream.open(kDeformableModelDirectory, file, eFileModeBinary)) {
        error.printf("Can't open file '%s'", file);
        return false;
    }
    loadHeader(stream, name);
    loadData(stream);
    stream.close();
    return true;
}

// Reads up to four words, in the order model, material, render packet, bone packet, and stops at
// the first that differs, with the stream just past it. The platform affects the expected material
// version alone.
bool CDeformableModel::loadBinaryHeaderVersion(CInStream& stream, String& error, EPlatform platform) {
    const int32_t current[4] = {kDeformableModelVersion, getCurrentCMaterialVersionBinary(platform),
                                kRenderPacketVersion, kBonePacketVersion};
    static const char* const kMessages[4] = {"Incorrect .bfm version %d - current version is %d",
                                             "Incorrect .mtb version %d - current version is %d",
                                             "Incorrect render packet version %d - current version is %d",
                                             "Incorrect bone packet version %d - current version is %d"};
    for (int i = 0; i < 4; ++i) {
        int32_t found = 0;
        if (!readLittleEndianInt(stream, &found)) {
            error = "The file ends inside its version words";
            return false;
        }
        if (found != current[i]) {
            error.printf(kMessages[i], found, current[i]);
            return false;
        }
    }
    return true;
}

void CDeformableModel::loadHeader(CInStream& stream, const char* name) {
    const int start = stream.tell();
    String error;
    if (!loadBinaryHeaderVersion(stream, error, EPlatform(0))) {
        GTFO("Error loading '%s'.  %s", name, (const char*)error);
    }
    skipAssetBuildDependencyList(stream);
    CSetReader in(stream);
    // The seven counts stand together ahead of the tables, so they are all checked before the
    // first allocation. Levels of detail and parts get no tight limit here; allocMemory() refuses
    // more than 1 and 200 of them.
    const int lods = in.count("LOD", 0x7FFFFFFF, kLodRecordSize);
    const int parts = in.count("part", 0x7FFFFFFF, kPartRecordSize);
    const int bones = in.count("bone", kMaxBones, kBoneRecordSize);
    const int materials = in.count("material", kDeformTableLimit, kMaterialRecordMinSize);
    const int tags = in.count("tag", kDeformTableLimit, kDeformTagRecordSize);
    const int palettes = in.count("bone palette", kDeformTableLimit, kPaletteRecordMinSize);
    const int morphNames = in.count("morph name", kDeformTableLimit, kMorphNameSize);
    in.stopIfFailed(kDeformLoader, name);
    // allocMemory() begins with freeMemory(), which drops the palettes and clears the bone count
    // and the name. The palettes, mBoneCount and mName are therefore set after this call; set
    // earlier, they would be lost.
    allocMemory(lods, materials, parts, tags, morphNames);
    if (palettes > 0) {
        mBonePalettes = new (std::nothrow) SBonePalette[palettes];
        if (!mBonePalettes) {
            GTFO("Out of memory");
        }
    }
    mBonePaletteCount = palettes;
    mBoneCount = bones;

    for (int i = 0; i < lods; ++i) {
        mLods[i].value0 = in.i32();
        mLods[i].value1 = in.i32();
    }
    in.name(mSkeletonName, 128);
    for (int i = 0; i < parts; ++i) {
        SDeformableModelPart& part = mParts[i];
        in.name(part.name, kDeformableModelPartNameSize);
        part.bone = in.i32();
        // Tested ahead of the range, so that a truncated file is reported as such and not as a bad
        // bone number.
        in.stopIfFailed(kDeformLoader, name);
        if (part.bone < 0 || part.bone >= bones) {
            GTFO("CDeformableModel::loadHeader - part %d of '%s' hangs on bone %d of %d", i, name, part.bone, bones);
        }
        part.box = readBox(in);
    }
    for (int i = 0; i < tags; ++i) {
        SDeformableModelTag& tag = mTags[i];
        in.name(tag.name, 24);
        tag.bone = in.i32();
        in.stopIfFailed(kDeformLoader, name);
        // Unlike a part, a tag may have a negative bone, so just the upper end is tested.
        if (tag.bone >= bones) {
            GTFO("CDeformableModel::loadHeader - tag %d of '%s' hangs on bone %d of %d", i, name, tag.bone, bones);
        }
        for (float& f : tag.offset.X) {
            f = in.f32();
        }
    }
    in.stopIfFailed(kDeformLoader, name);
    for (int i = 0; i < materials; ++i) {
        mMaterials[i] = CMaterialCache::loadBinary(stream, getMaterialGeometryTypes());
        if (!mMaterials[i]) {
            GTFO("CDeformableModel::loadHeader - '%s' ends inside material %d", name, i);
        }
    }
    for (int i = 0; i < bones; ++i) {
        mBoneHome[i] = in.vec();
    }
    for (int i = 0; i < bones; ++i) {
        mBoneBoxes[i] = readBox(in);
    }
    for (int i = 0; i < bones; ++i) {
        mBoneAux[i] = in.i32();
    }
    for (int i = 0; i < bones; ++i) {
        mBoneFirstChild[i] = in.i32();
        in.stopIfFailed(kDeformLoader, name);
        if (mBoneFirstChild[i] >= bones) {
            GTFO("CDeformableModel::loadHeader - bone %d of '%s' has child %d of %d", i, name, mBoneFirstChild[i],
                 bones);
        }
    }
    for (int p = 0; p < palettes; ++p) {
        SBonePalette& palette = mBonePalettes[p];
        palette.count = in.count("bone palette entry", kBonePaletteMaxBones, 4);
        for (int i = 0; i < palette.count; ++i) {
            palette.bone[i] = in.i32();
            in.stopIfFailed(kDeformLoader, name);
            if (palette.bone[i] < 0 || palette.bone[i] >= bones) {
                GTFO("CDeformableModel::loadHeader - palette %d of '%s' names bone %d of %d", p, name, palette.bone[i],
                     bones);
            }
        }
    }
    if (morphNames > 0) {
        in.bytes(mMorphNameBlock, morphNames * kMorphNameSize);
        // The names arrive as raw 64-byte blocks. The forced zero ends a name that fills its
        // block, cutting it to 63 characters.
        for (int i = 0; i < morphNames; ++i) {
            mMorphNames[i][kMorphNameSize - 1] = 0;
        }
    }
    in.stopIfFailed(kDeformLoader, name);
    for (int l = 0; l < lods; ++l) {
        const int packets = in.count("bone packet", kDeformTableLimit, kBonePacketMinSize);
        in.stopIfFailed(kDeformLoader, name);
        if (packets > 0) {
            mLods[l].bonePackets = new (std::nothrow) CBonePacket[packets];
            if (!mLods[l].bonePackets) {
                GTFO("CDeformableModel::loadHeader - Out of memory");
            }
        }
        mLods[l].bonePacketCount = packets;
        for (int i = 0; i < packets; ++i) {
            CBonePacket& packet = mLods[l].bonePackets[i];
            packet.loadHeader(stream);
            // selectPacket() indexes the material table without a test of its own and relies on
            // this one.
            if (packet.materialIndex < 0 || packet.materialIndex >= materials) {
                GTFO("CDeformableModel::loadHeader - bone packet %d of '%s' uses material %d of %d", i, name,
                     packet.materialIndex, materials);
            }
            // Palette -1 is let through: loadPalette() refuses it later, so such a packet is
            // loaded but not drawn.
            if (packet.bonePaletteIndex < -1 || packet.bonePaletteIndex >= palettes) {
                GTFO("CDeformableModel::loadHeader - bone packet %d of '%s' uses palette %d of %d", i, name,
                     packet.bonePaletteIndex, palettes);
            }
        }
    }
    std::snprintf(mName, sizeof(mName), "%s", name);
    // The data section starts 16-byte aligned from the first version word.
    while (start >= 0 && (stream.tell() - start) % 16 != 0) {
        // Counted from start, so a model inside a larger stream is padded correctly: start 100 and
        // position 1105 are 1005 bytes apart, 1005 % 16 is 13, and 3 bytes are skipped. The break
        // keeps the loop from running forever at the end of the stream.
        if (stream.getChar() < 0) {
            break;
        }
    }
}

// Takes the packets in the order of their headers, so loadHeader() must have run and left the
// stream at the aligned start of the data.
void CDeformableModel::loadData(CInStream& stream) {
    for (int l = 0; l < mLodCount; ++l) {
        for (int i = 0; i < mLods[l].bonePacketCount; ++i) {
            mLods[l].bonePackets[i].loadData(stream);
        }
    }
}

// Releases the old contents first, so a model can be loaded again. Bone palettes are not covered
// here; loadHeader() allocates them itself.
void CDeformableModel::allocMemory(int lods, int materials, int parts, int tags, int morphNames) {
    freeMemory();
    // Packets need a material to refer to; a model with no level of detail may do without.
    if (lods > 0 && materials < 1) {
        GTFO("CDeformableModel::allocMemory - must have one texture");
    }
    if (parts > kDeformableModelMaxParts) {
        GTFO("Too many parts in CDeformableModel::allocMemory.  Max is %d, requested %d.", kDeformableModelMaxParts,
             parts);
    }
    if (lods > kDeformableModelMaxLods) {
        GTFO("Too many LODs in CDeformableModel::allocMemory.  Max is %d, requested %d.", kDeformableModelMaxLods,
             lods);
    }
    mPartCount = parts;
    mLodCount = lods;
    for (int i = 0; i < lods; ++i) {
        mLods[i] = SDeformableModelLod();
    }
    if (materials > 0) {
        // The trailing parentheses null the pointers, and freeMemory() skips null entries.
        mMaterials = new (std::nothrow) CMaterial*[materials]();
        if (!mMaterials) {
            GTFO("Out of memory");
        }
    }
    mMaterialCount = materials;
    if (tags > 0) {
        mTags = new (std::nothrow) SDeformableModelTag[tags];
        if (!mTags) {
            GTFO("CDeformableModel::allocMemory - Out of memory for %d tags", tags);
        }
        mTagCount = tags;
    }
    if (morphNames > 0) {
        mMorphNames = new (std::nothrow) char*[morphNames];
        if (!mMorphNames) {
            GTFO("CDeformableModel::allocMemory - Out of memory for %d morph names", morphNames);
        }
        // One block serves all names: 3 names take 192 bytes, with pointers to offsets 0, 64 and
        // 128. Hence freeMemory() deletes the block, not the single names.
        mMorphNameBlock = new (std::nothrow) char[morphNames * kMorphNameSize]();
        if (!mMorphNameBlock) {
            GTFO("CDeformableModel::allocMemory - Out of memory for morph names");
        }
        for (int i = 0; i < morphNames; ++i) {
            mMorphNames[i] = mMorphNameBlock + kMorphNameSize * i;
        }
        mMorphNameCount = morphNames;
    }
}

void CDeformableModel::freeBonePackets() {
    // Walks the whole fixed array and not mLodCount entries. An unused level has a count of 0 and
    // a null pointer, on which delete[] does nothing.
    for (int l = 0; l < kDeformableModelMaxLods; ++l) {
        for (int i = 0; i < mLods[l].bonePacketCount; ++i) {
            mLods[l].bonePackets[i].freeMemory();
        }
        delete[] mLods[l].bonePackets;
        mLods[l].bonePackets = nullptr;
        mLods[l].bonePacketCount = 0;
    }
    delete[] mBonePalettes;
    mBonePalettes = nullptr;
    mBonePaletteCount = 0;
}

// Serves the destructor and is the first step of allocMemory(). Pointers and counts are reset as
// they are released, so a second call finds nothing to give back. Materials and the skeleton are
// shared: the model gives up its reference and does not delete them.
void CDeformableModel::freeMemory() {
    freeBonePackets();
    for (int i = 0; i < mMaterialCount; ++i) {
        if (mMaterials[i]) {
            CMaterialCache::removeReference(mMaterials[i]);
        }
    }
    delete[] mMaterials;
    mMaterials = nullptr;
    mMaterialCount = 0;
    delete[] mMorphNameBlock;
    delete[] mMorphNames;
    mMorphNameBlock = nullptr;
    mMorphNames = nullptr;
    mPartCount = 0;
    mLodCount = 0;
    mName[0] = 0;
    mSkeletonName[0] = 0;
    if (mSkeleton) {
        mSkeleton->removeRef();
        mSkeleton = nullptr;
    }
    delete[] mTags;
    mTags = nullptr;
    mTagCount = 0;
    mMorphNameCount = 0;
    clearBoneArrays();
}

// A skeleton that is already bound is kept, so a call repeated after a material failed does not
// load it again. The bool has no effect.
bool CDeformableModel::cache(bool, String& error, CStrList& messages) {
    if (!mSkeleton) {
        String loadError;
        CSkeleton* skeleton = CSkeletonCache::load(mSkeletonName, loadError, messages);
        if (!skeleton) {
            error.printf("Can't cache skeleton %s.  %s", mSkeletonName, (const char*)loadError);
            return false;
        }
        const bool bound = setSkeletonPtr(skeleton, error);
        // setSkeletonPtr() takes a reference of its own, so the one from the load is dropped here
        // whether or not the binding worked.
        skeleton->removeRef();
        if (!bound) {
            return false;
        }
    }
    for (int i = 0; i < mMaterialCount; ++i) {
        if (mMaterials[i] && !mMaterials[i]->cache(error, messages)) {
            return false;
        }
    }
    return mSkeleton->cache(error, messages);
}

bool CDeformableModel::setSkeletonPtr(CSkeleton* skeleton, String& error) {
    if (!skeleton) {
        GTFO("Tried to do something with the skeleton, but skeleton ptr not set!");
    }
    // Parts and tags index the skeleton's bones: a skeleton with fewer bones than the model
    // describes would be read past its table.
    if (skeleton->mNumBones < mBoneCount) {
        error.printf("Skeleton %s has %d bones, model %s needs %d", skeleton->mName, skeleton->mNumBones, mName,
                     mBoneCount);
        return false;
    }
    // Added before the old reference is dropped: when the same skeleton is bound again, the other
    // order could take its count to zero while it is still needed.
    skeleton->addRef();
    if (mSkeleton) {
        mSkeleton->removeRef();
    }
    mSkeleton = skeleton;
    // Sums the home origins down the tree: a root at (0, 10, 0) with a child at (0, 5, 0) gives
    // the child (0, 15, 0). Parents must be stored before their children, because
    // mBoneCanonical[parent] has to be final when it is read.
    for (int b = 0; b < skeleton->mNumBones; ++b) {
        const int parent = skeleton->mBones[b].mParent;
        mBoneCanonical[b] = parent >= 0 ? mBoneHome[b] + mBoneCanonical[parent] : mBoneHome[b];
    }
    return true;
}

CSkeleton* CDeformableModel::getSkeletonPtr() const {
    if (!mSkeleton) {
        GTFO("Tried to do something with the skeleton, but skeleton ptr not set!");
    }
    return mSkeleton;
}

// The first match wins, so a later part with the same name cannot be found. On a miss the text is
// written if the caller gave a buffer, and errorSize must then be that buffer's size.
int CDeformableModel::findPartByName(const char* name, char* errorText, int errorSize) const {
    for (int i = 0; i < mPartCount; ++i) {
        if (__kav_stricmp(mParts[i].name, name) == 0) {
            return i;
        }
    }
    if (errorText) {
        std::snprintf(errorText, size_t(errorSize), "Can't find part %s in model %s", name, mName);
    }
    return -1;
}

int CDeformableModel::findTagByName(const char* name) const {
    for (int i = 0; i < mTagCount; ++i) {
        if (__kav_stricmp(mTags[i].name, name) == 0) {
            return i;
        }
    }
    return -1;
}

void CDeformableModel::getPoseFrame(const SGetPoseInfo& info) const {
    const CSkeleton* skeleton = mSkeleton;
    if (!skeleton) {
        GTFO("CDeformableModelInstance::getSkeletonPtr - Invalid skeleton pointer");
    }
    // The skeleton's pose comes first and the home origins are added on top, for the bones in
    // mBoneSet or, when that is null, for the skeleton's mAllBones.
    skeleton->getPoseFrame(info);
    addDefaultBoneOrgToPose(info.mPose, mBoneHome, info.mBoneSet ? info.mBoneSet : &skeleton->mAllBones);
}

int CDeformableModel::getMemoryUsage(int, bool headersOnly) const {
    // The console's size of the model object, so reports match across hosts.
    int bytes = 20684 + 60 * mPartCount;
    // With 10 parts and 2 packets the fixed share is 20684 + 600 + 200 = 21484 bytes; the packets'
    // own header and data sizes come on top.
    for (int l = 0; l < mLodCount; ++l) {
        for (int i = 0; i < mLods[l].bonePacketCount; ++i) {
            int header = 0, data = 0;
            mLods[l].bonePackets[i].getMemoryUsage(&header, &data, 0);
            bytes += 100 + header + (headersOnly ? 0 : data);
        }
    }
    return bytes;
}

// ---- Bounds and approximate queries -----------------------------------------------------------

CXForm CDeformableModel::partFrame(int part, const CXForm* matrices) const {
    const int bone = mParts[part].bone;
    CXForm canonical;
    canonical.setupLocalToParent(CVector(0.0f, 0.0f, 0.0f), getSkeletonPtr()->mBones[bone].mAnimAxes);
    return canonical * matrices[bone];
}

void CDeformableModel::calcBoundingBox(CBoundingBox3D* out, const CXForm* matrices, const bool* parts) const {
    ProfileScope scope(theCalcBoundingBoxTag);
    *out = CBoundingBox3D(CVector(1e37f, 1e37f, 1e37f), CVector(-1e37f, -1e37f, -1e37f));
    for (int p = 0; p < mPartCount; ++p) {
        if (!parts[p]) {
            continue;
        }
        CBoundingBox3D b;
        b.setToTransformedBox(mParts[p].box, partFrame(p, matrices));
        out->min = CVector(std::min(out->min.x, b.min.x), std::min(out->min.y, b.min.y), std::min(out->min.z, b.min.z));
        out->max = CVector(std::max(out->max.x, b.max.x), std::max(out->max.y, b.max.y), std::max(out->max.z, b.max.z));
    }
    // With no part on, the minimum is still 1e37 and the maximum -1e37. The caller then gets a
    // cube from -1 to 1 instead of an inside-out box.
    if (out->min.x > out->max.x || out->min.y > out->max.y || out->min.z > out->max.z) {
        *out = CBoundingBox3D(CVector(-1.0f, -1.0f, -1.0f), CVector(1.0f, 1.0f, 1.0f));
    }
}

// dir is the whole segment, not a unit direction, and the result is the fraction along it: 0.5 is
// a hit halfway. A miss returns 1.01. The static members are written on a hit alone, so test the
// result against 1 before reading them.
float CDeformableModel::approxRayTrace(const CVector* start, const CVector* dir, const CXForm* matrices,
                                       const bool* parts) const {
    const CVector end = *start + *dir;
    float best = 1.01f;
    for (int p = 0; p < mPartCount; ++p) {
        if (!parts[p]) {
            continue;
        }
        const CXForm frame = partFrame(p, matrices);
        const CXForm toPart = inverse(frame);
        // Both ends are moved into the part's frame. Such a transform keeps fractions along a
        // segment, so t values from different parts can be compared directly.
        const CVector s = *start * toPart, e = end * toPart;
        CVector normal(0.0f, 0.0f, 0.0f);
        const float t = mParts[p].box.rayIntersect(s, e - s, &normal);
        if (t > 0.0f && t < best && t <= 1.0f) {
            best = t;
            CVector n = frame.rotate(normal);
            n.normalize();
            intersectionNormal = n;
            intersectedPart = p;
        }
    }
    return best;
}

// Returns the distance to the nearest box of the parts that are on. When no part is on, the result
// is the root of 1e30, that is 1e15, intersectedPart stays -1 and nearest is not written.
float CDeformableModel::approxFindDistanceToPoint(const CVector& point, const CXForm* matrices, const bool* parts,
                                                  CVector* nearest) const {
    intersectedPart = -1;
    float best = 1e30f;
    for (int p = 0; p < mPartCount; ++p) {
        if (!parts[p]) {
            continue;
        }
        const CXForm frame = partFrame(p, matrices);
        const CVector q = point * inverse(frame);
        const CBoundingBox3D& box = mParts[p].box;
        // Clamping gives the box point closest to q: x = 7 against a range of 0 to 5 becomes 5. A
        // point inside the box is unchanged, so its distance is 0.
        const CVector c(std::min(std::max(q.x, box.min.x), box.max.x), std::min(std::max(q.y, box.min.y), box.max.y),
                        std::min(std::max(q.z, box.min.z), box.max.z));
        const float d = (q - c).lengthSq();
        if (d < best) {
            best = d;
            if (nearest) {
                *nearest = c * frame;
            }
            intersectedPart = p;
        }
    }
    return std::sqrt(best);
}
