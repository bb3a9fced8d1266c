// Rigid part models: memory, the ".smb" reader, part animation and drawing (see model.h).
#include "engine/render/model.h"

#include "engine/collision/collision_mesh.h"
#include "engine/files/archive/asset_dependency_list.h"
#include "engine/files/stream/set_reader.h"
#include "engine/files/stream/stream.h"
#include "engine/files/stream/stream_file.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/byte_order.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/path_utils.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/material.h"
#include "engine/render/render_context.h"
#include "engine/render/render_packet.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Profiled by the ProfileScope in CModel::allocMemory, so the time covers releasing the old
// contents as well as the new allocations.
ProfileTag tagAllocMemory("CModel_allocMemory");

// The parts of one immediate draw.
CMesh* renderMeshList[kModelMaxParts];
CMaterial* renderMaterialList[kModelMaxParts];

// The debug indentation of a load, restored however it ends.
class CIndentScope {
  public:
    CIndentScope() { debugPrintIndent(1); }
    ~CIndentScope() { debugPrintIndent(-1); }
};

// The smallest bytes of the header's records, for the count checks of loadHeader.
constexpr int kMaterialRecordMinSize = 4;
// Counted on top of the 48-byte name that stands before each collision mesh, so one such record
// takes at least 64 bytes.
constexpr int kCollisionMeshRecordMinSize = 16;
// With the 48-byte name and the 4-byte material index, a part takes at least 48 + 4 + 56 = 108
// bytes of header.
constexpr int kMeshHeaderMinSize = 28 + 28;
// Seven 4-byte floats: four for the rotation quaternion, then three for the translation.
constexpr int kNodeTransformSize = 28;

// Returns raw memory: no constructor runs and nothing is zeroed, so callers clear pointer tables
// themselves where they need null entries. The size is computed in int, and callers test the
// result for null.
template <typename T> T* allocArray(int n) {
    return static_cast<T*>(ourMalloc(n * int(sizeof(T))));
}

// Transparency 0 and 1 count as opaque; 2 and above belong to the transparent group. partPasses
// uses this split to choose which render option applies.
bool isOpaqueGroup(const CMaterial* m) {
    return m->transparency < 2;
}

} // namespace

// The defaults draw both groups with the model's own palette.
void SModelRenderOptions::setDefaults() {
    renderOpaque = true;
    renderTransparent = true;
    materialOverride = nullptr;
}

// ---- Memory -----------------------------------------------------------------------------------

CModel::CModel() {
    names = nullptr;
    nameBlock = nullptr;
    materialPal = nullptr;
    partTree = nullptr;
    rotations = nullptr;
    translations = nullptr;
    collisionMeshes = nullptr;
    construct();
}

CModel::~CModel() {
    freeMemory();
}

// Only writes fields and frees nothing. On a model that owns memory the meshes and arrays would be
// lost, so freeMemory has to come first.
void CModel::construct() {
    std::memset(name, 0, sizeof(name));
    materialGeometryTypes = 1;
    materialCount = 0;
    materialPal = nullptr;
    parts.clear();
    names = nullptr;
    nameBlock = nullptr;
    frameCount = 1;
    frameRate = 30.0f;
    partTree = nullptr;
    rotations = nullptr;
    translations = nullptr;
    // An empty box has its minimum above its maximum, the state calcBoundingBox tests for.
    boundingBox.empty();
    collisionMeshCount = 0;
    collisionMeshes = nullptr;
    tagCount = 0;
    headerSize = 0;
    streaming = false;
    cacheSlot = -1;
    referenceCount = 0;
}

// Uses frameCount as the number of rows in both tables, so it must run while frameCount still has
// the value the tables were allocated with.
void CModel::freeAnimationMemory() {
    if (rotations) {
        for (int f = 0; f < frameCount; ++f) {
            ourFree(rotations[f]);
        }
        ourFree(rotations);
        rotations = nullptr;
    }
    if (translations) {
        for (int f = 0; f < frameCount; ++f) {
            ourFree(translations[f]);
        }
        ourFree(translations);
        translations = nullptr;
    }
    ourFree(partTree);
    partTree = nullptr;
}

// Makes one rotation row and one translation row per frame, each with an entry for every node. The
// node count comes from parts, collisionMeshCount and tagCount, so those must be set before the
// call.
void CModel::allocAnimationMemory(int frames, bool force) {
    // The old rows must go before frameCount changes: with 10 old frames and 2 new ones, the
    // reverse order would free only 2 rows of each table.
    freeAnimationMemory();
    frameCount = frames;
    const int N = getNodeCount();
    if (N == 0) {
        return;
    }
    // A still model without tags gets no tables, since isAnimated() is false for it and the matrix
    // getters return identity. One tag is enough to need them, because a tag's position is kept
    // only there. With force the tables are made regardless.
    if (!(frames >= 2 || tagCount >= 1 || force)) {
        return;
    }
    partTree = allocArray<int16_t>(N);
    if (!partTree) {
        GTFO("CModel::allocAnimationMemory - Out of memory for part tree");
    }
    rotations = allocArray<CQuat*>(frames);
    translations = allocArray<CVector*>(frames);
    if (!rotations || !translations) {
        GTFO("CModel::allocAnimationMemory - Out of memory for partToWorld quats");
    }
    // Rows are filled in one at a time below, so the tables start out as null pointers rather than
    // leftover heap contents.
    std::memset(rotations, 0, sizeof(CQuat*) * size_t(frames));
    std::memset(translations, 0, sizeof(CVector*) * size_t(frames));
    for (int f = 0; f < frames; ++f) {
        rotations[f] = allocArray<CQuat>(N);
        if (!rotations[f]) {
            GTFO("CModel::allocAnimationMemory - Out of memory for partToWorld quats");
        }
        translations[f] = allocArray<CVector>(N);
        if (!translations[f]) {
            GTFO("CModel::allocAnimationMemory - Out of memory for partToWorld vectors");
        }
    }
}

// Drops whatever the model held, then sizes everything for P parts, C collision meshes, T tags, M
// materials and F frames. Meshes and collision meshes are created as empty objects, and the
// material slots stay null until loadHeaderRecords fills them.
void CModel::allocMemory(int P, int C, int T, int M, int F, int) {
    ProfileScope scope(tagAllocMemory);
    freeMemory();
    collisionMeshCount = C;
    tagCount = T;
    parts.resize(size_t(P));
    for (SPart& part : parts) {
        // The nothrow form returns null on failure, so running out of memory reaches GTFO instead
        // of throwing.
        part.mesh = new (std::nothrow) CMesh;
        if (!part.mesh) {
            GTFO("Out of memory");
        }
        part.materialIndex = -1;
    }
    if (C >= 1) {
        collisionMeshes = allocArray<CCollisionMesh*>(C);
        if (!collisionMeshes) {
            GTFO("CModel::allocMemory - Out of memory");
        }
    }
    // Nodes are numbered parts first, then collision meshes, then tags. With P = 3, C = 2 and T =
    // 1, the parts are 0 to 2, the collision meshes 3 and 4, and the tag is 5.
    const int N = P + C + T;
    if (N >= 1) {
        names = allocArray<char*>(N);
        nameBlock = static_cast<char*>(ourMalloc(N * kModelNameSize));
        if (!names || !nameBlock) {
            GTFO("CModel::allocMemory - Out of memory");
        }
        std::memset(nameBlock, 0, size_t(N) * kModelNameSize);
        for (int n = 0; n < N; ++n) {
            // All names share one block at a fixed stride, so node 2's name starts at byte 96.
            // Single entries are never freed on their own.
            names[n] = nameBlock + kModelNameSize * n;
        }
    }
    for (int c = 0; c < C; ++c) {
        collisionMeshes[c] = new (std::nothrow) CCollisionMesh;
        if (!collisionMeshes[c]) {
            GTFO("CModel::allocMemory - Out of it!");
        }
    }
    materialCount = M;
    if (M >= 1) {
        materialPal = allocArray<CMaterial*>(M);
        if (!materialPal) {
            GTFO("CModel::allocMemory - Out of memory for material palette");
        }
        std::memset(materialPal, 0, sizeof(CMaterial*) * size_t(M));
    }
    // Comes last because it needs the final node count.
    allocAnimationMemory(F, false);
}

// Releases all that the model owns and returns its counts to those of an empty model. The name,
// the box, the frame rate and headerSize stay as they were.
void CModel::freeMemory() {
    // Must precede the reset of frameCount at the end, which would otherwise hide all rows but the
    // first.
    freeAnimationMemory();
    for (SPart& part : parts) {
        delete part.mesh;
    }
    parts.clear();
    ourFree(names);
    ourFree(nameBlock);
    names = nullptr;
    nameBlock = nullptr;
    if (collisionMeshes) {
        for (int c = 0; c < collisionMeshCount; ++c) {
            delete collisionMeshes[c];
        }
        ourFree(collisionMeshes);
        collisionMeshes = nullptr;
    }
    collisionMeshCount = 0;
    if (materialPal) {
        for (int m = 0; m < materialCount; ++m) {
            // Materials are shared through the cache, so the model gives back its reference
            // instead of deleting them.
            CMaterialCache::removeReference(materialPal[m]);
        }
        ourFree(materialPal);
        materialPal = nullptr;
    }
    materialCount = 0;
    tagCount = 0;
    frameCount = 1;
}

// An estimate built from fixed record sizes, not from sizeof, so it does not follow the host's
// pointer width. Materials count only as palette slots; what they hold is left out. With
// headersOnly, the mesh data is left out but collision meshes are still counted in full.
int CModel::getMemoryUsage(int arg, bool headersOnly) const {
    int bytes = 160;
    for (const SPart& part : parts) {
        int header = 0, data = 0;
        part.mesh->getMemoryUsage(&header, &data, arg);
        bytes += header + (headersOnly ? 0 : data);
    }
    for (int c = 0; c < collisionMeshCount; ++c) {
        bytes += 52 + 12 * collisionMeshes[c]->vertexCount + 7 * collisionMeshes[c]->triangleCount;
    }
    const int N = getNodeCount(), F = frameCount;
    bytes += 4 * materialCount;
    if (partTree) {
        bytes += 2 * N;
    }
    if (rotations) {
        // For 2 frames of 3 nodes this is 4 * 2 + 16 * 2 * 3 = 104 bytes; the translations below
        // add 8 + 72 = 80.
        bytes += 4 * F + 16 * F * N;
    }
    if (translations) {
        bytes += 4 * F + 12 * F * N;
    }
    if (names) {
        // A 4-byte pointer and a 48-byte name for each node.
        bytes += 52 * N;
    }
    return bytes;
}

// ---- The file ---------------------------------------------------------------------------------

bool CModel::load(const char* modelName) {
    String error;
    CStrList warnings;
    // The messages end with this call; the caller learns only whether the load worked.
    return load(modelName, error, warnings);
}

bool CModel::load(const char* modelName, String& error, CStrList&) {
    debugText(DEBUG_CHANNEL_MODEL, "MODEL: Loading '%s'\n", modelName);
    CIndentScope indent;
    const int length = int(std::strlen(modelName));
    // A 47-character name still fits with its terminator; 48 characters are refused rather than
    // cut, since a shortened name would open a different file.
    if (length >= kModelNameSize) {
        error.printf("Name %s is %d characters long. Max is %d", modelName, length, kModelNameSize - 1);
        return false;
    }
    // Set before the header is read, because the header's error messages quote it.
    std::snprintf(name, sizeof(name), "%s", modelName);
    char file[256];
    std::snprintf(file, sizeof(file), "%s", modelName);
    changeExtension(file, ".smb");
    CInStreamFile stream;
    if (!stream.open("models", file, eFileModeBinary)) {
        error.printf("Can't open file %s\\%s", "models", file);
        return false;
    }
    if (!loadHeader(stream, error)) {
        stream.close();
        return false;
    }
    // The mesh data follows the padded header in the same stream, so it can be read only after
    // loadHeader has succeeded and left the stream there.
    loadMeshData(stream);
    stream.close();
    return true;
}

void CModel::loadMeshData(CInStream& stream) {
    // The data has no index of its own here: the meshes are read in part order, each starting
    // where the one before stopped.
    for (SPart& part : parts) {
        part.mesh->loadData(stream);
    }
}

// Reads five 32-bit words and demands an exact match for each, so older files are refused as well
// as newer ones. The first mismatch in the order of kWhat is the one reported.
bool CModel::loadBinaryHeaderVersion(CInStream& stream, String& error, EPlatform platform) {
    int32_t found[5];
    for (int32_t& v : found) {
        if (stream.read(&v, 4) != 4) {
            error = "CModel - The file ends inside its version block";
            return false;
        }
        SwapBytes(v);
    }
    // Same order as the words in the file and as the labels in kWhat; the three must change
    // together.
    const int32_t current[5] = {kModelFileVersion, getCurrentCMaterialVersionBinary(platform), kMeshVersion,
                                kRenderPacketVersion, kCollisionMeshVersion};
    static const char* const kWhat[5] = {".SMB file", "material file", "mesh file", "render packet file",
                                         "collision mesh file"};
    for (int i = 0; i < 5; ++i) {
        if (found[i] != current[i]) {
            error.printf("CModel - Incorrect %s version %d - current version is %d", kWhat[i], found[i], current[i]);
            return false;
        }
    }
    return true;
}

bool CModel::loadHeader(CInStream& stream, String& error) {
    // Must be taken before the records are read, since reading them fills parts and a fresh model
    // would then look like one being completed.
    const bool completing = !parts.empty();
    if (loadHeaderRecords(stream, error)) {
        return true;
    }
    // A refused header leaves no half-read model behind (a model being completed keeps what
    // it had).
    if (!completing) {
        freeMemory();
    }
    return false;
}

// Reads the header in file order: versions, dependency list, counts and frame rate, materials,
// collision meshes, tags, box, parts, animation, padding. It may return false half-way with the
// model partly filled; loadHeader does the cleaning up.
bool CModel::loadHeaderRecords(CInStream& stream, String& error) {
    // The padding at the end is measured from here, not from the start of the stream, so a header
    // that begins inside a larger stream keeps its own alignment.
    const int start = stream.tell();
    if (!loadBinaryHeaderVersion(stream, error, EPlatform(0))) {
        return false;
    }
    skipAssetBuildDependencyList(stream);
    // Treats a short read as an error and sets the message, so callers only have to return false.
    auto readBytes = [&](void* out, int bytes) {
        if (stream.read(out, bytes) != bytes) {
            error.printf("CModel::loadHeader - The file ends inside the header of %s", name);
            return false;
        }
        return true;
    };
    int32_t counts[5];
    float rate;
    if (!readBytes(counts, 20) || !readBytes(&rate, 4)) {
        return false;
    }
    for (int32_t& c : counts) {
        SwapBytes(c);
    }
    SwapBytes(rate);
    const int P = counts[0], C = counts[1], T = counts[2], M = counts[3], F = counts[4];
    // The part limit matches the fixed draw lists, and at least one frame is required, so that
    // frameCount - 1 is a valid frame.
    if (P < 0 || C < 0 || T < 0 || M < 0 || F < 1 || P > kModelMaxParts || C > 0xFFFF || T > 0xFFFF || M > 0xFFFF ||
        F > 0xFFFF) {
        error.printf("CModel::loadHeader - Bad counts %d parts, %d collision meshes, %d tags, %d materials, %d "
                     "frames",
                     P, C, T, M, F);
        return false;
    }
    // What the counts describe must fit in the bytes left before anything is sized for them:
    // each record at its smallest (a material's first word, a collision mesh's counts, a part's
    // mesh and packet headers), and an animated model's tree and F frames of N transforms.
    CSetReader in(stream);
    in.checkCount("material", M, 0xFFFF, kMaterialRecordMinSize);
    in.checkCount("collision mesh", C, 0xFFFF, kModelNameSize + kCollisionMeshRecordMinSize);
    in.checkCount("tag", T, 0xFFFF, kModelNameSize);
    // Ten parts, for example, need at least 10 * 108 = 1080 more bytes.
    in.checkCount("part", P, kModelMaxParts, kModelNameSize + 4 + kMeshHeaderMinSize);
    const int N = P + C + T;
    // Transforms are in the file only under the condition isAnimated() tests, so a one-frame model
    // without tags must not be asked for them. The model's own counts are not set yet, which is
    // why the test uses F and T.
    if (in.ok() && (F >= 2 || T >= 1) && N > 0) {
        in.checkCount("animation frame", F, 0xFFFF, kNodeTransformSize * N);
    }
    if (in.failed()) {
        error.printf("CModel::loadHeader - '%s': %s", name, in.message());
        return false;
    }
    const bool completing = !parts.empty();
    if (!completing) {
        allocMemory(P, C, T, M, F, 0);
    } else if (P != getPartCount()) {
        // A model being completed keeps its existing arrays, so a different part count would index
        // them wrongly.
        GTFO("CModel::loadHeader - Streaming, but part counts do not match");
    }
    frameRate = rate;
    for (int m = 0; m < M; ++m) {
        // Each material record is read even for a model being completed, because the collision
        // meshes come after it in the stream.
        CMaterial* material = CMaterialCache::loadBinary(stream, materialGeometryTypes);
        if (completing) {
            // The palette already holds its reference from the first load, so this extra one is
            // given back.
            CMaterialCache::removeReference(material);
        } else {
            materialPal[m] = material;
        }
    }
    auto readName = [&](int node) {
        if (!readBytes(names[node], kModelNameSize)) {
            return false;
        }
        // The file may fill all 48 bytes, so the last one is forced to zero to keep the name a
        // terminated string.
        names[node][kModelNameSize - 1] = 0;
        return true;
    };
    for (int c = 0; c < C; ++c) {
        // The file stores collision and tag names before those of the parts, while node numbers
        // put parts first; hence the offsets P and P + C.
        if (!readName(P + c)) {
            return false;
        }
        collisionMeshes[c]->loadBinary(stream);
    }
    for (int t = 0; t < T; ++t) {
        if (!readName(P + C + t)) {
            return false;
        }
    }
    float box[6];
    if (!readBytes(box, 24)) {
        return false;
    }
    for (float& f : box) {
        SwapBytes(f);
    }
    // The first three floats are the minimum corner, the last three the maximum.
    boundingBox = CBoundingBox3D(CVector(box[0], box[1], box[2]), CVector(box[3], box[4], box[5]));
    for (int p = 0; p < P; ++p) {
        int32_t index;
        if (!readName(p) || !readBytes(&index, 4)) {
            return false;
        }
        SwapBytes(index);
        // -1 is a part without a material; anything else must name one of the palette.
        if (index < -1 || index >= M) {
            error.printf("CModel::loadHeader - Part %d of %s has material %d of %d", p, name, index, M);
            return false;
        }
        parts[size_t(p)].materialIndex = index;
        // Reads only the mesh's header; its data comes later, through loadMeshData.
        parts[size_t(p)].mesh->loadHeader(stream);
    }
    if (isAnimated()) {
        const int N = getNodeCount();
        // One 16-bit entry per node, read as a block and then swapped one by one.
        if (!readBytes(partTree, 2 * N)) {
            return false;
        }
        for (int n = 0; n < N; ++n) {
            SwapBytes(partTree[n]);
        }
        // Whole frames follow each other, each holding all nodes in node order, which matches the
        // [frame][node] layout of the tables.
        for (int f = 0; f < F; ++f) {
            for (int n = 0; n < N; ++n) {
                float v[7];
                if (!readBytes(v, 28)) {
                    return false;
                }
                for (float& x : v) {
                    SwapBytes(x);
                }
                rotations[f][n] = CQuat(v[0], v[1], v[2], v[3]);
                translations[f][n] = CVector(v[4], v[5], v[6]);
            }
        }
    }
    int position = stream.tell();
    // A negative position means the stream cannot tell where it is; the padding is then not read
    // and headerSize keeps its value.
    if (start >= 0 && position >= 0) {
        uint8_t pad[16];
        // Rounds the header up to a multiple of 16. After 100 bytes, 100 % 16 = 4 gives 12 bytes
        // of padding; after 96, the outer % 16 turns 16 into 0.
        const int padding = (16 - (position - start) % 16) % 16;
        if (padding > 0 && !readBytes(pad, padding)) {
            return false;
        }
        position += padding;
        headerSize = position - start;
    }
    return true;
}

// Stops at the first material that fails; those before it stay cached.
bool CModel::cache(String& error, CStrList& warnings) {
    for (int m = 0; m < materialCount; ++m) {
        if (!materialPal[m]) {
            error.printf("materialPal[%d] == NULL, materialCount = %d", m, materialCount);
            return false;
        }
        if (!materialPal[m]->cache(error, warnings)) {
            return false;
        }
    }
    return true;
}

// ---- Queries ----------------------------------------------------------------------------------

CBoundingBox3D CModel::getPartBoundingBox(int node) const {
    const int P = getPartCount();
    if (node < P) {
        return parts[size_t(node)].mesh->box;
    }
    return collisionMeshes[node - P]->box;
}

// Joins the boxes of all enabled parts and collision meshes. Both arrays are indexed by node and
// may be null, meaning no movement and everything enabled; otherwise they need an entry for each
// part and collision mesh.
void CModel::calcBoundingBox(CBoundingBox3D* out, const CXForm* nodeTransforms, const bool* nodeEnabled) const {
    out->empty();
    const int last = getPartCount() + collisionMeshCount;
    for (int n = 0; n < last; ++n) {
        if (nodeEnabled && !nodeEnabled[n]) {
            continue;
        }
        CBoundingBox3D box = getPartBoundingBox(n);
        if (box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z) {
            continue; // an empty mesh adds nothing
        }
        if (nodeTransforms) {
            CBoundingBox3D moved;
            moved.setToTransformedBox(box, nodeTransforms[n]);
            box = moved;
        }
        out->add(box);
    }
    // If nothing was added the box is still inverted, so callers get a cube of side 2 around the
    // origin instead.
    if (out->min.x > out->max.x || out->min.y > out->max.y || out->min.z > out->max.z) {
        *out = CBoundingBox3D(CVector(-1.0f, -1.0f, -1.0f), CVector(1.0f, 1.0f, 1.0f));
    }
}

CXForm CModel::transformAt(int node, int frame) const {
    CXForm x = quat2xform(rotations[frame][node]);
    x.setTrans(translations[frame][node]);
    return x;
}

// A negative node stands for the model itself and gives identity. Any other bad node or frame is
// fatal, but only in an animated model, as the others return before the checks.
CXForm CModel::getPartToWorldMatrix(int node, int frame) const {
    if (node < 0 || !isAnimated()) {
        return kXFormIdentity;
    }
    if (node >= getNodeCount()) {
        GTFO("CModel::getPartToWorldMatrix - invalid partIndex %d", node);
    }
    if (frame < 0 || frame >= frameCount) {
        GTFO("CModel::getPartToWorldMatrix - invalid frameNumber %d", frame);
    }
    return transformAt(node, frame);
}

// Blends the two stored frames around a fractional one and clamps frames outside the range. Unlike
// the integer version, it treats a negative node in an animated model as fatal.
CXForm CModel::getPartToWorldMatrix(int node, float frame) const {
    if (!isAnimated()) {
        return kXFormIdentity;
    }
    if (node < 0 || node >= getNodeCount()) {
        GTFO("CModel::getPartToWorldMatrix - invalid partIndex %d", node);
    }
    const float last = float(frameCount - 1);
    frame = frame < 0.0f ? 0.0f : (frame > last ? last : frame);
    const int i = int(std::floor(frame));
    if (frame < 0.0001f) {
        return transformAt(node, 0);
    }
    // The last frame has no successor, so it must not reach the blend, which reads row i + 1. With
    // 5 frames, a request for 7 is clamped to 4 and ends here.
    if (i >= frameCount - 1) {
        return transformAt(node, frameCount - 1);
    }
    // For frame 2.25, i is 2 and t is 0.25: the translation is 0.75 of frame 2 plus 0.25 of frame
    // 3, and the rotation is slerped by the same t.
    const float t = frame - float(i);
    CXForm x;
    x.identity();
    x.setRotationFromQuat(slerp(rotations[i][node], rotations[i + 1][node], t));
    x.setTrans(translations[i][node] * (1.0f - t) + translations[i + 1][node] * t);
    return x;
}

// Searches only the tag nodes, so a part with the same name is not found. The first match wins,
// and out is left untouched when there is none. A model with a tag counts as animated, so its
// transform is available even with a single frame.
bool CModel::getTagToBodyMatrix(const char* tag, CXForm* out, float frame) const {
    const int first = getPartCount() + collisionMeshCount;
    for (int n = first; n < getNodeCount(); ++n) {
        if (__kav_stricmp(names[n], tag) == 0) {
            *out = getPartToWorldMatrix(n, frame);
            return true;
        }
    }
    return false;
}

CCollisionMesh* CModel::getCollisionPart(int node) {
    // The cast only removes the const that was added to reach the other overload.
    return const_cast<CCollisionMesh*>(static_cast<const CModel*>(this)->getCollisionPart(node));
}

// Takes a node number, not an index: with 3 parts, node 4 is collisionMeshes[1]. Passing -1 gives
// the first mesh, and a model without collision meshes gives null for any node.
const CCollisionMesh* CModel::getCollisionPart(int node) const {
    if (collisionMeshCount == 0) {
        return nullptr;
    }
    if (node == -1) {
        return collisionMeshes[0];
    }
    return collisionMeshes[node - getPartCount()];
}

// ---- Drawing ----------------------------------------------------------------------------------

bool CModel::partPasses(int p, const bool* enabled, CMaterial* const* palette, bool nullPasses,
                        const SModelRenderOptions& options) const {
    // A null array enables every part.
    if (enabled && !enabled[p]) {
        return false;
    }
    const int index = parts[size_t(p)].materialIndex;
    const CMaterial* m = index >= 0 && palette ? palette[index] : nullptr;
    // Without a material there is no transparency to test, so the caller decides through
    // nullPasses and the two group options do not apply.
    if (!m) {
        return nullPasses;
    }
    return isOpaqueGroup(m) ? options.renderOpaque : options.renderTransparent;
}

// Gathers the parts that pass into dense lists and draws them with one call. nodeTransforms is
// indexed by part, or null to draw without per-part transforms.
void CModel::render(const bool* partEnabled, const CXForm* nodeTransforms, const SRenderContext& context,
                    const SModelRenderOptions& options) const {
    const int P = getPartCount();
    CXForm* scratch = nullptr;
    const int scratchBytes = P * int(sizeof(CXForm));
    if (nodeTransforms) {
        scratch = static_cast<CXForm*>(pushScratchMemoryFunction(scratchBytes, __FILE__, __LINE__));
    }
    int count = 0;
    for (int p = 0; p < P; ++p) {
        // The opaque or transparent choice is made on the model's own material, even when
        // materialOverride supplies the one that is drawn.
        if (!partPasses(p, partEnabled, materialPal, true, options)) {
            continue;
        }
        const int index = parts[size_t(p)].materialIndex;
        CMaterial* const* palette = options.materialOverride ? options.materialOverride : materialPal;
        renderMeshList[count] = parts[size_t(p)].mesh;
        renderMaterialList[count] = index >= 0 && palette ? palette[index] : nullptr;
        if (scratch) {
            // Packed like the mesh list, so slots and parts differ once a part is skipped: if only
            // parts 0 and 2 pass, slot 1 takes nodeTransforms[2].
            scratch[count] = nodeTransforms[p];
        }
        ++count;
    }
    context.renderMesh(renderMeshList, renderMaterialList, count, scratch);
    if (nodeTransforms) {
        // Must give back the same size that was pushed, and under the same condition.
        popScratchMemoryFunction(scratchBytes, __FILE__, __LINE__);
    }
}

// Draws the model with default options, posed at frame 0 if it has several frames. A one-frame
// model is drawn without transforms, even if it has tags and therefore stored ones.
void CModel::render(const bool* partEnabled) const {
    SRenderContext context;
    context.reset();
    const SModelRenderOptions options;
    if (frameCount < 2) {
        render(partEnabled, nullptr, context, options);
        return;
    }
    const int N = getNodeCount();
    const int bytes = N * int(sizeof(CXForm));
    CXForm* transforms = static_cast<CXForm*>(pushScratchMemoryFunction(bytes, __FILE__, __LINE__));
    for (int n = 0; n < N; ++n) {
        transforms[n] = getPartToWorldMatrix(n, 0.0f);
    }
    render(partEnabled, transforms, context, options);
    // Released after the draw, which reads the transforms and pushes and pops its own scratch
    // block on top of this one.
    popScratchMemoryFunction(bytes, __FILE__, __LINE__);
}
