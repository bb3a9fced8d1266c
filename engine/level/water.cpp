// The level's water surface (see water.h).
#include "engine/level/water.h"

#include "engine/files/stream/little_endian_read.h"
#include "engine/files/stream/stream.h"
#include "engine/files/stream/stream_file.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/os/float_constants.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/render/hud_poly.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/display_list.h"
#include "engine/scene/render_switches.h"
#include "engine/scene/skybox.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

// Loads a looping table of wave heights, answers height queries from it, and draws the water as a
// block of patches around the camera inside a flat far mesh. loadBinary fills precomp and pcMult
// through readAnimation, then setupGeometry builds the index lists, the level distances and the
// far mesh, so nothing can be drawn before a load has succeeded. process steps the frame that
// sample reads, both for getDynamicHeight and for the drawn vertices. In a frame, renderReflection
// must come before render, because the water samples the render texture 0 that it fills. render
// then picks patches in selectPatches, draws them in renderWaterWii and ends with
// renderStillWater. The tables are static and shared, and a null precomp switches the drawing off.
int8_t* CWater::precomp = nullptr;
float CWater::pcMult = 0.0f;
SWaterPatch* CWater::pat[CWater::kLevels] = {};
float CWater::lodLevel[CWater::kLevels] = {};

CWater gWater;

namespace {

constexpr int kStillVerts = CWater::kStillSide * CWater::kStillSide; // 441
constexpr int kStillTriCapacity = 800;
constexpr int kPatchVertsMax = (CWater::kPatchCells + 1) * (CWater::kPatchCells + 1);
// The square of 1.333. Keeping the square saves a multiplication in fastFresnel, where the root's
// argument stays positive even at c = 0 (0.77689).
constexpr float kRefractiveIndexSquared = 1.77689f;
constexpr float kStillReach = 640.0f; // the far mesh's cell, and the distance its opacity looks at
// Feet a height step at most: the highest wave of 128 steps then stays within the world's 32767
// feet, and so do the normals and reflections worked out from it.
constexpr float kMaxHeightStep = 256.0f;

// Built once a frame for the patch being drawn; the water draws on the main thread only.
SVertexBasis ourPatchVerts[kPatchVertsMax];

// Unpolarised reflectance of a dielectric, with c the cosine of the view angle and g = sqrt(n² +
// c² - 1). Looking straight down, c = 1 and g = 1.333 give k = 1 and (0.333 / 2.333)², about 0.02.
// At a grazing c = 0 the two quotients become 1 and -1, so the result is exactly 1 whatever the
// error in g.
float fresnel(float c, float g) {
    const float gpc = g + c;
    const float gmc = g - c;
    const float k = (c * gpc - 1.0f) / (c * gmc + 1.0f);
    return gmc * gmc / (2.0f * gpc * gpc) * (1.0f + k * k);
}

// Reflectance at the cosine c, with the fast square root as the vertices use it.
float fastFresnel(float c) {
    return fresnel(c, waterFastSqrt(kRefractiveIndexSquared + c * c - 1.0f));
}

// The length is approximate, so the result is only nearly a unit vector. That is enough for
// shading but not for exact geometry.
CVector fastNormalised(const CVector& v) {
    const float length = waterFastSqrt(v * v);
    return length > 0.0f ? v * (1.0f / length) : v;
}

// Integer cell of a coordinate: truncated, one lower for a negative value (an exact negative
// multiple thus lands one cell lower).
int seaCellOf(float coordinate, float cellSize) {
    // With cellSize 4, 7 gives cell 1, -1 gives -1 and -8 gives -3. Callers that interpolate must
    // take the fraction from this same cell, so that -8 becomes the far end of cell -3 and not the
    // near end of -2.
    const int cell = int(coordinate / cellSize);
    return coordinate < 0.0f ? cell - 1 : cell;
}

// Patch of a cell index: the quotient toward zero, one lower for a negative index.
int patchOfCell(int cell) {
    // Cell -1 gives patch -1, since its quotient of 0 is lowered by one, while cell -kPatchCells
    // gives -2.
    const int patch = cell / CWater::kPatchCells;
    return cell < 0 ? patch - 1 : patch;
}

// Packs the set's three colour integers as opaque ARGB. The masks keep an out-of-range channel
// from spilling into its neighbour: 256 becomes 0 there instead of adding 1 to the next channel.
uint32_t waterColour() {
    const int32_t* c = gPortalSet->mStillWaterColor;
    return 0xFF000000u | (uint32_t(c[0] & 0xFF) << 16) | (uint32_t(c[1] & 0xFF) << 8) | uint32_t(c[2] & 0xFF);
}

// The index list writer of buildPatch: vertex (row, column) of an (n+1)-wide patch.
struct SPatchWriter {
    uint16_t* out;
    int columns;
    int count = 0;
    // Appends without a bounds check, so the buffer must have been sized by patchIndexBytes for
    // the same level.
    void tri(int r0, int k0, int r1, int k1, int r2, int k2) {
        out[3 * count + 0] = uint16_t(r0 * columns + k0);
        out[3 * count + 1] = uint16_t(r1 * columns + k1);
        out[3 * count + 2] = uint16_t(r2 * columns + k2);
        ++count;
    }
};

// One stitched edge: `along` runs over the border vertices 0..n, `depth` 0 on the border and 1
// one vertex in; map turns (along, depth) into (row, column).
template <typename Map>
void stitchEdge(SPatchWriter& w, int n, bool firstCornerShared, bool lastCornerShared, Map map) {
    // Border vertices are taken in pairs of cells, so the odd ones are left out and the edge
    // matches a neighbour with half as many. With n = 4 the border uses vertices 0, 2 and 4, and
    // the apexes one row in are 1 and 3.
    const int pairs = (n + 1) / 2;
    for (int m = 0; m < pairs; ++m) {
        int r[3], k[3];
        auto emit = [&](int a0, int d0, int a1, int d1, int a2, int d2) {
            map(a0, d0, &r[0], &k[0]);
            map(a1, d1, &r[1], &k[1]);
            map(a2, d2, &r[2], &k[2]);
            w.tri(r[0], k[0], r[1], k[1], r[2], k[2]);
        };
        // The wide triangle spans two border cells and skips the vertex between them. The two
        // narrower ones below fill the gaps left and right of its apex.
        emit(2 * m, 0, 2 * m + 2, 0, 2 * m + 1, 1);
        // Where two stitched edges meet, their wide triangles already share the corner's diagonal
        // and cover its cell together. A side triangle here would overlap the other edge's wide
        // one.
        if (!(m == 0 && firstCornerShared)) {
            emit(2 * m, 1, 2 * m, 0, 2 * m + 1, 1);
        }
        if (!(m == pairs - 1 && lastCornerShared)) {
            emit(2 * m + 2, 1, 2 * m + 2, 0, 2 * m + 1, 1);
        }
    }
}

// The sky layer group the reflection shows: the first visible room of the set that shows the
// sky, while the camera is above the water and the sky box has layers; -1 for none.
int reflectedSkyGroup(float cameraY, float waterHeight) {
    // A mirrored sky makes sense only from above, so an underwater camera gets the plain grey
    // clear in setupFakeReflectionRenderTexture instead.
    if (cameraY < waterHeight || gSkyBox.isEmpty()) {
        return -1;
    }
    for (int i = 0; i < gPortalSet->mNumVisibleRooms; ++i) {
        const int r = gPortalSet->mVisibleRooms[i];
        // An index outside the room table counts as no room and the search goes on to the next
        // visible one.
        const CRoom* room = r >= 0 && r < gPortalSet->mNumRooms ? gPortalSet->mRooms[r] : nullptr;
        if (room && room->mShowsSky) {
            return room->mSkyLayer;
        }
    }
    return -1;
}

// An unknown texture number reports a size of 0 by 0 rather than reading past the table.
void renderTextureSize(int n, int* width, int* height) {
    const bool known = n >= 0 && n < gSpecialTextures.mCount;
    *width = known ? gSpecialTextures.mWidth[n] : 0;
    *height = known ? gSpecialTextures.mHeight[n] : 0;
}

} // namespace

// Approximates the root by halving the float's bit pattern, which halves its exponent, and adding
// kSqrShift to put the exponent's bias back. x must not be negative, because the sign bit would
// shift down into the exponent.
float waterFastSqrt(float x) {
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    return std::bit_cast<float>((bits >> 1) + uint32_t(kSqrShift));
}

// Sets the view as seen from under the plane y = height: with height 10, a camera at y = 25 goes
// to -5. pos and orient are left unchanged. Turning over one coordinate changes the handedness, so
// triangles appear wound the other way and the caller must switch the cull mode while this view is
// active.
void setMirrorView(CVector& pos, CMatrix& orient, float height) {
    const CVector mirroredPos(pos.x, 2.0f * height - pos.y, pos.z);
    CMatrix mirrored = orient;
    // Each axis (a column) keeps x and z and turns its y over.
    mirrored.m3 = -orient.m3;
    mirrored.m4 = -orient.m4;
    mirrored.m5 = -orient.m5;
    CMini3D::setViewPosition(mirroredPos);
    CMini3D::setViewOrientation(mirrored);
}

// ---- Life cycle ---------------------------------------------------------------------------------

CWater::CWater()
    : mEnabled(true), mHeight(0.0f), mNumFrames(0), mSize(0), mCurFrame(0), mCameraCellX(0), mCameraCellZ(0),
      mPatchOriginX(0), mPatchOriginZ(0), mNumStillVerts(kStillVerts), mNumStillTris(kStillTriCapacity),
      mStillVerts(nullptr), mStillIndices(nullptr), mWaterMaterial(nullptr), mRefractMaskMaterial(nullptr) {}

// The one instance lives until exit, after the engine heaps may be gone: nothing is freed.
CWater::~CWater() = default;

// A cell takes two triangles of three 16-bit indices, which is 12 bytes, and a level has 4^level
// cells: level 4 needs 3072 bytes. The extra 100 cover level 0, where the stitched lists hold more
// than two triangles.
int CWater::patchIndexBytes(int level) {
    return 12 * (1 << (2 * level)) + 100;
}

// Allocates the buffers but leaves the heights, the far mesh and the index lists for readAnimation
// and setupGeometry to fill. The caller must have checked frames and size, since the product is
// not checked here.
void CWater::allocMemory(int frames, int size) {
    // Frees an earlier load first, so that loading another set does not leak its buffers. This
    // also clears the counts, which is why they are set at the end.
    freeMemory();
    precomp = new (std::nothrow) int8_t[size_t(frames) * size_t(size) * size_t(size)];
    if (!precomp) {
        GTFO("Out of memory");
    }
    mStillVerts = static_cast<SVertex*>(CMini3D::alloc32(kStillVerts));
    if (!mStillVerts) {
        GTFO("Out of memory");
    }
    mStillIndices = new (std::nothrow) uint16_t[kStillTriCapacity * 3];
    if (!mStillIndices) {
        GTFO("CWater::allocMemory - Out of it");
    }
    for (int level = 0; level < kLevels; ++level) {
        pat[level] = new (std::nothrow) SWaterPatch[kFlagSets];
        if (!pat[level]) {
            GTFO("Out of memory");
        }
        for (int f = 0; f < kFlagSets; ++f) {
            pat[level][f].mNumTris = 0;
            pat[level][f].mIndices = new (std::nothrow) uint16_t[size_t(patchIndexBytes(level)) / 2];
            if (!pat[level][f].mIndices) {
                GTFO("CWater::allocMemory - Couldn't allocate faceList!");
            }
        }
    }
    mSize = size;
    mNumFrames = frames;
    mCurFrame = 0;
}

// Can be called again or before any load: the pointers are nulled after being freed, and the level
// loop skips empty entries. The null precomp is what drawsInThisPass and getDynamicHeight test.
void CWater::freeMemory() {
    delete[] precomp;
    precomp = nullptr;
    CMini3D::free32(mStillVerts);
    mStillVerts = nullptr;
    delete[] mStillIndices;
    mStillIndices = nullptr;
    for (SWaterPatch*& level : pat) {
        if (level) {
            for (int f = 0; f < kFlagSets; ++f) {
                delete[] level[f].mIndices;
            }
            delete[] level;
            level = nullptr;
        }
    }
    // Without buffers there is no animation to step or sample.
    mNumFrames = 0;
    mSize = 0;
    mCurFrame = 0;
    mNumStillTris = kStillTriCapacity;
}

// Gives back the references taken in cache. Nulling the pointers keeps a second call from giving
// them back twice.
void CWater::releaseMaterials() {
    if (mWaterMaterial) {
        CMaterialCache::removeReference(mWaterMaterial);
        mWaterMaterial = nullptr;
    }
    if (mRefractMaskMaterial) {
        CMaterialCache::removeReference(mRefractMaskMaterial);
        mRefractMaskMaterial = nullptr;
    }
}

void CWater::kill() {
    freeMemory();
    releaseMaterials();
}

bool CWater::cache(String& error, CStrList& warnings) {
    // Caching again must not keep the former references, so they go first, even when the new set
    // turns out to have no water texture.
    releaseMaterials();
    if (!gPortalSet->mWaterTextureSetting) {
        // A set without a water texture is a success, with both materials left null.
        return true;
    }
    mWaterMaterial = CMaterialCache::loadByName(gPortalSet->mWaterTextureName, 1, error);
    if (!mWaterMaterial) {
        return false;
    }
    mRefractMaskMaterial = CMaterialCache::loadByName("water_refract_mask", 1, error);
    if (!mRefractMaskMaterial) {
        return false;
    }
    // Both calls run before their results are combined. Writing them straight into the && would
    // skip the mask's caching, and its warnings, whenever the water's failed.
    const bool water = mWaterMaterial->cache(error, warnings);
    const bool mask = mRefractMaskMaterial->cache(error, warnings);
    return water && mask;
}

// ---- The animation file ------------------------------------------------------------------------

bool CWater::loadBinary(const char* setName, String& error) {
    char name[96];
    std::snprintf(name, sizeof(name), "%s.wdf", setName);
    CInStreamFile file;
    if (!file.open("sets", name, eFileModeBinary)) {
        error.printf("Can't open %s.", name);
        return false;
    }
    return loadBinary(file, error);
}

bool CWater::loadBinary(CInStream& stream, String& error) {
    // A failure at any stage drops all buffers, including water loaded earlier, so a half-read
    // table is never sampled or drawn.
    if (!readAnimation(stream, error)) {
        freeMemory();
        return false;
    }
    setupGeometry();
    return true;
}

bool CWater::readAnimation(CInStream& stream, String& error) {
    // The fifth byte stays zero, so the four characters read are terminated for both strcmp and
    // the error text.
    char magic[5] = {};
    int32_t fps = 0, seconds = 0, frames = 0, size = 0;
    float multiplier = 0.0f;
    if (stream.read(magic, 4) != 4 || std::strcmp(magic, "WDF2") != 0) {
        error.printf("CWater::loadBinary - Invalid WDF file.  %s != WDF2\n", magic);
        return false;
    }
    // The header order is fixed: fps, seconds, frames, size, multiplier. fps and seconds are only
    // logged, while the other three shape the animation.
    if (!readLittleEndianInt(stream, &fps) || !readLittleEndianInt(stream, &seconds) ||
        !readLittleEndianInt(stream, &frames) || !readLittleEndianInt(stream, &size) ||
        !readLittleEndianFloat(stream, &multiplier)) {
        error = "CWater::loadBinary - Unexpected end of WDF file";
        return false;
    }
    debugPrintf("LOADING global water...\n");
    debugPrintIndent(1);
    debugPrintf("FPS: %d\n", int(fps));
    debugPrintf("Length: %d seconds\n", int(seconds));
    debugPrintf("Frames: %d\n", int(frames));
    debugPrintIndent(-1);
    if (size > kMaxSize) {
        error.printf("Precomputed water cannot be converted from size(%i) to Gen2 size(%i)", int(size), kMaxSize);
        return false;
    }
    // No frame, or a grid that is not a power of two, leaves nothing to animate or wrap over; a
    // table beyond 32 bits of bytes could not be allocated as asked (worked out for a size known
    // to be a grid's, so that the product holds).
    if (frames < 1 || size < 1 || (size & (size - 1)) != 0 || (long long)frames * size * size > INT_MAX) {
        error.printf("CWater::loadBinary - Invalid WDF file.  %d frames of size %d", int(frames), int(size));
        return false;
    }
    // Written as a negated comparison so that a NaN multiplier is refused too; a plain "greater
    // than" test would let it through.
    if (!(std::fabs(multiplier) <= kMaxHeightStep)) {
        error.printf("CWater::loadBinary - Invalid WDF file.  Height multiplier %g", double(multiplier));
        return false;
    }
    // Frames the file cannot hold are not asked for: the table is sized by the count alone.
    const int length = stream.length();
    const int position = stream.tell();
    // A stream that reports a negative length or position skips this test. The read loop below
    // still catches a short file, but only after the allocation.
    if (length >= 0 && position >= 0 && (long long)frames * size * size > length - position) {
        error = "CWater::loadBinary - Unexpected end of WDF file";
        return false;
    }
    allocMemory(frames, size);
    // Set after allocMemory, once the header has passed its checks. A height byte times this
    // multiplier is the wave's offset from mHeight.
    pcMult = multiplier;
    const int frameBytes = size * size;
    for (int f = 0; f < frames; ++f) {
        if (stream.read(precomp + size_t(f) * size_t(frameBytes), frameBytes) != frameBytes) {
            error = "CWater::loadBinary - Unexpected end of WDF file";
            return false;
        }
    }
    return true;
}

// ---- Geometry ------------------------------------------------------------------------------------

void CWater::buildPatch(SWaterPatch* patch, int level, int flags) {
    const int n = 1 << level;
    SPatchWriter w{patch->mIndices, n + 1};
    const int rowFirst = flags & kWaterEdgeFirstRow ? 1 : 0;
    const int rowLast = n - 1 - (flags & kWaterEdgeLastRow ? 1 : 0);
    const int colFirst = flags & kWaterEdgeFirstColumn ? 1 : 0;
    const int colLast = n - 1 - (flags & kWaterEdgeLastColumn ? 1 : 0);
    for (int r = rowFirst; r <= rowLast; ++r) {
        for (int k = colFirst; k <= colLast; ++k) {
            // The two triangles of a cell wind opposite ways, and the strips of opposite edges
            // mirror each other as well. Culling by winding would therefore drop part of the
            // surface.
            w.tri(r, k, r + 1, k, r, k + 1);
            w.tri(r + 1, k + 1, r + 1, k, r, k + 1);
        }
    }
    const bool first = flags & kWaterEdgeFirstRow, last = flags & kWaterEdgeLastRow;
    const bool left = flags & kWaterEdgeFirstColumn, right = flags & kWaterEdgeLastColumn;
    if (left) { // column 0, along the rows
        stitchEdge(w, n, first, last, [](int a, int d, int* r, int* k) { *r = a, *k = d; });
    }
    if (right) { // column n
        stitchEdge(w, n, first, last, [n](int a, int d, int* r, int* k) { *r = a, *k = n - d; });
    }
    if (first) { // row 0, along the columns
        stitchEdge(w, n, left, right, [](int a, int d, int* r, int* k) { *r = d, *k = a; });
    }
    if (last) { // row n
        stitchEdge(w, n, left, right, [n](int a, int d, int* r, int* k) { *r = n - d, *k = a; });
    }
    patch->mNumTris = w.count;
}

// Needs the buffers of allocMemory. The result does not depend on the height table or the camera,
// so once per load is enough.
void CWater::setupGeometry() {
    debugPrintf("CWater: Building geometry...\n");
    for (int level = 0; level < kLevels; ++level) {
        for (int f = 0; f < kFlagSets; ++f) {
            buildPatch(&pat[level][f], level, f);
        }
    }
    for (int i = 0; i < kLevels; ++i) {
        // The reach grows fourfold for each coarser level: 30 for level 4, then 120, 480, 1920 and
        // 7680. Squares are stored so that selectPatches can compare squared distances without a
        // root.
        const float reach = 30.0f * float(1 << (2 * (4 - i)));
        lodLevel[i] = reach * reach;
    }
    for (int j = 0; j < kStillSide; ++j) {
        for (int k = 0; k < kStillSide; ++k) {
            SVertex& v = mStillVerts[j * kStillSide + k];
            // Columns up to the tenth are shifted by one patch, so the hole in the middle runs
            // from kPatchSize - 640 to 640. It is off centre because the mesh is placed at the low
            // corner of the camera's patch, not at its middle.
            v.x = kStillReach * float(k - 10) + (k <= 10 ? kPatchSize : 0.0f);
            v.y = 0.0f;
            v.z = kStillReach * float(j - 10) + (j <= 10 ? kPatchSize : 0.0f);
            v.nx = 0.0f;
            v.ny = 1.0f;
            v.nz = 0.0f;
            v.u = 0.5f;
            v.v = 0.5f;
        }
    }
    int tris = 0;
    auto index = [](int row, int col) { return uint16_t(row * kStillSide + col); };
    for (int j = 0; j < kStillSide - 1; ++j) {
        for (int k = 0; k < kStillSide - 1; ++k) {
            // Leaves out 4 of the 400 cells, so 396 cells give 792 triangles, within the capacity
            // of 800.
            if ((j == 9 || j == 10) && (k == 9 || k == 10)) {
                continue; // the patch block fills the centre
            }
            uint16_t* t = mStillIndices + 3 * tris;
            t[0] = index(j + 1, k + 1);
            t[1] = index(j, k + 1);
            t[2] = index(j, k);
            t[3] = index(j + 1, k);
            t[4] = index(j + 1, k + 1);
            t[5] = index(j, k);
            tris += 2;
        }
    }
    mNumStillTris = tris;
}

// ---- The animation and heights -----------------------------------------------------------------

void CWater::process(float) {
    // Advances one frame per call whatever time has passed. With nothing loaded mNumFrames is 0,
    // and the frame stays at 0.
    if (++mCurFrame >= mNumFrames) {
        mCurFrame = 0;
    }
}

// Takes effect at once; the second argument is ignored.
void CWater::setHeight(float height, float) {
    mHeight = height;
}

// Returns the raw signed height step of a world cell in the current frame. The mask repeats the
// grid without end in both directions, negative cells included: with size 64, cell -1 reads column
// 63. precomp must not be null, as it is not tested here.
int CWater::sample(int cx, int cz) const {
    const int mask = mSize - 1;
    return precomp[size_t(mCurFrame) * size_t(mSize * mSize) + size_t((cz & mask) * mSize + (cx & mask))];
}

bool CWater::getHeight(const CVector& point, float* out) const {
    if (!gPortalSet->getWaterEnable()) {
        return false;
    }
    // out may be null when the caller only wants to know whether there is water.
    if (out) {
        *out = gWater.getDynamicHeight(&point);
    }
    return true;
}

float CWater::getDynamicHeight(const CVector* point) const {
    if (!gPortalSet->getWaterEnable() || !precomp) {
        // Without water or a loaded table the answer is the bottom of the set's bounding box,
        // which no point inside the box lies below.
        return gPortalSet->mBoundingBox.min.y;
    }
    const int cx = seaCellOf(point->x, kCellSize);
    const int cz = seaCellOf(point->z, kCellSize);
    // u and w are measured from the cell chosen above. At an exact negative multiple they come out
    // as 1, which puts the full weight on the next cell, and so on the right sample.
    const float u = (point->x - kCellSize * float(cx)) / kCellSize;
    const float w = (point->z - kCellSize * float(cz)) / kCellSize;
    // Blends the four surrounding samples by area. With u = 0.25 and w = 0, samples 10 and 20 give
    // 12.5, which a multiplier of 0.1 turns into 1.25 above mHeight.
    const float b = float(sample(cx, cz)) * (1.0f - u) * (1.0f - w) + float(sample(cx + 1, cz)) * u * (1.0f - w) +
                    float(sample(cx, cz + 1)) * (1.0f - u) * w + float(sample(cx + 1, cz + 1)) * u * w;
    return mHeight + pcMult * b;
}

// ---- Drawing ------------------------------------------------------------------------------------

namespace {

// The renderer states the water's drawing changes, put back when it is done.
struct SWaterDrawStates {
    // Captures the states when constructed and puts them back when destroyed, so it has to be a
    // named local that lives until the drawing ends. The poly type is not among them; code that
    // changes it must restore it itself.
    SWaterDrawStates()
        : fill(CMini3D::fillMode), lighting(CMini3D::useLighting), fog(CMini3D::fogFlag), blend(CMini3D::blendFlag),
          destBlend(CMini3D::destBlendFlag), srcBlend(CMini3D::srcBlend), cull(CMini3D::cullMode),
          colour(CMini3D::constantColorARGB), mtb(CMini3D::mtb) {}
    ~SWaterDrawStates() {
        CMini3D::setFillMode(fill);
        CMini3D::setLightEnable(lighting);
        CMini3D::setFogEnable(fog);
        CMini3D::blendFlag = blend;
        CMini3D::setDestBlend(destBlend);
        CMini3D::setSrcBlend(srcBlend);
        CMini3D::setCullMode(cull);
        CMini3D::setARGB(colour);
        CMini3D::setMultiTextureBlend(mtb);
    }

    EFillMode fill;
    int lighting, fog, blend, destBlend;
    ESourceBlend srcBlend;
    int cull;
    uint32_t colour;
    EMultiTextureBlend mtb;
};

} // namespace

bool CWater::drawsInThisPass() const {
    return gRenderGlobalWater && !CMini3D::renderToTextureFlag && !CMini3D::inCubeMapRender &&
           !CMini3D::inShadowCubeRender && !CMini3D::inShadowMapRender && precomp;
}

void CWater::renderReflection(CDisplayList& dl, CDisplayListScene* scene) {
    if (!drawsInThisPass()) {
        return;
    }
    // Also covers the blend flag, cull mode and colour that setupFakeReflectionRenderTexture
    // leaves changed.
    const SWaterDrawStates saved;
    CMini3D::setDefaultMaterialStates();
    setupFakeReflectionRenderTexture(dl, scene);
    // The reflection ended the scene the view had begun.
    CMini3D::beginScene();
}

void CWater::render(CDisplayList&, CDisplayListScene* scene) {
    if (!drawsInThisPass()) {
        return;
    }
    const SWaterDrawStates saved;
    CMini3D::setDefaultMaterialStates();
    const CVector camera = scene->visibility.mPos;
    // Kept in members because renderWaterWii is not handed the scene.
    mCameraX = camera.x;
    mCameraY = camera.y;
    mCameraZ = camera.z;
    // Patch corners and vertices are in world coordinates, so the origin must be zero before
    // either is used.
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
    SPatchInfo* infos = new (std::nothrow) SPatchInfo[kBlockPatches * kBlockPatches];
    // If the allocation fails, the water is left out for this frame.
    if (infos) {
        selectPatches(infos, camera);
        renderWaterWii(infos);
        delete[] infos;
    }
}

void CWater::selectPatches(SPatchInfo* infos, const CVector& camera) {
    mCameraCellX = seaCellOf(camera.x, kCellSize);
    mCameraCellZ = seaCellOf(camera.z, kCellSize);
    // Places the camera's own patch at index kBlockPatches / 2 in both directions. The origin
    // moves in whole patches, so vertices keep their world cells and the waves do not slide along
    // with the camera.
    mPatchOriginX = patchOfCell(mCameraCellX) - kBlockPatches / 2;
    mPatchOriginZ = patchOfCell(mCameraCellZ) - kBlockPatches / 2;
    for (int r = 0; r < kBlockPatches; ++r) {
        for (int k = 0; k < kBlockPatches; ++k) {
            SPatchInfo& info = infos[r * kBlockPatches + k];
            const float x0 = kPatchSize * float(mPatchOriginX + k);
            const float z0 = kPatchSize * float(mPatchOriginZ + r);
            const float corners[4][3] = {{x0, mHeight, z0},
                                         {x0 + kPatchSize, mHeight, z0},
                                         {x0, mHeight, z0 + kPatchSize},
                                         {x0 + kPatchSize, mHeight, z0 + kPatchSize}};
            unsigned common = 0xFF;
            for (const float* c : corners) {
                // A bit left in common means that all four corners lie outside the same view
                // plane, so the patch cannot be seen. Codes 5, 4, 6 and 4 share bit 4 and hide it;
                // codes 1 and 2 share nothing and keep it. The corners use the level height,
                // without the waves.
                common &= CMini3D::returnCode(c);
            }
            // Cleared before the neighbours are compared, because patches visited later may add
            // flags to this one.
            info.mFlags = 0;
            if (common) {
                info.mVisible = 0;
                // Level 4 is the finest, so a visible patch visited later never finds this hidden
                // one coarser and is not stitched down to it.
                info.mLod = 4;
                continue;
            }
            info.mVisible = 1;
            const float dx = x0 + 0.5f * kPatchSize - camera.x;
            const float dy = mHeight - camera.y;
            const float dz = z0 + 0.5f * kPatchSize - camera.z;
            const float d2 = dx * dx + dy * dy + dz * dz;
            // Tests the shortest reach first. At a distance of 100 the square 10000 is beyond 900
            // but below 14400, which gives level 3.
            info.mLod = d2 < lodLevel[4] ? 4 : d2 < lodLevel[3] ? 3 : d2 < lodLevel[2] ? 2 : d2 < lodLevel[1] ? 1 : 0;
            // A side that borders a coarser patch is stitched down to it.
            if (r > 0) {
                // Comparing with the patches before it in row and column meets each shared side
                // once. The flag goes to the finer patch, whose border has the vertices to drop.
                SPatchInfo& before = infos[(r - 1) * kBlockPatches + k];
                if (before.mLod > info.mLod) {
                    before.mFlags |= kWaterEdgeLastRow;
                } else if (before.mLod < info.mLod) {
                    info.mFlags |= kWaterEdgeFirstRow;
                }
            }
            if (k > 0) {
                SPatchInfo& before = infos[r * kBlockPatches + k - 1];
                if (before.mLod > info.mLod) {
                    before.mFlags |= kWaterEdgeLastColumn;
                } else if (before.mLod < info.mLod) {
                    info.mFlags |= kWaterEdgeFirstColumn;
                }
            }
        }
    }
}

void CWater::renderWaterWii(SPatchInfo* infos) {
    const CVector moon = gPortalSet->mMoonDir;
    CMini3D::setLightColor(1.0f, 1.0f, 1.0f, 0);
    CMini3D::setLightVector(moon, 0);
    for (int light = 1; light < 8; ++light) {
        CMini3D::setLightColor(0.0f, 0.0f, 0.0f, light);
    }
    CMini3D::setAmbientLight(0.0f);
    CMini3D::setLightEnable(1);
    CMini3D::setSrcBlend(ESourceBlend(0));
    CMini3D::setDestBlend(0);
    const int savedBlend = CMini3D::blendFlag;
    const int savedCull = CMini3D::cullMode;
    // SWaterDrawStates does not hold the poly flag, so the restore at the end of this method is
    // what puts it back.
    const int savedPoly = CMini3D::polyFlag;
    const uint32_t savedColour = CMini3D::constantColorARGB;
    CMini3D::blendFlag = 1;
    CMini3D::setCullMode(2);
    CMini3D::setPolyType(0xC0);
    CMini3D::setARGB(0xFFFFFFFFu);
    CMini3D::setOpacity(gPortalSet->mWaterOverSkyLevel);
    CMini3D::setFogEnable(1);
    gPortalSet->applyFog();
    CMini3D::beginScene();
    CMini3D::selectRenderTexture(0, ETextureStage(0));
    CMini3D::setTextureClamp(3, ETextureStage(0));
    const EMultiTextureBlend savedMtb = CMini3D::mtb;
    CMini3D::setMultiTextureBlend(EMultiTextureBlend(0x17));
    // The alpha is left out here because each vertex adds its own reflectance there.
    const uint32_t colour = waterColour() & 0x00FFFFFFu;
    const CVector camera(mCameraX, mCameraY, mCameraZ);
    const float(*view)[4] = CMini3D::vptr->viewMatrix;
    const float reflectionHeight = mHeight + 2.0f;
    // The share of the way from the reflected point to the camera by which the texture lookup is
    // moved. A camera 18 above the water gives 2 / 20 = 0.1, and the share shrinks as the camera
    // climbs.
    const float towardCamera = 2.0f / (camera.y - mHeight + 2.0f);
    const int last = kBlockPatches - 1;

    for (int r = 0; r < kBlockPatches; ++r) {
        for (int k = 0; k < kBlockPatches; ++k) {
            const SPatchInfo& info = infos[r * kBlockPatches + k];
            if (!info.mVisible) {
                continue;
            }
            const SWaterPatch& list = pat[info.mLod][info.mFlags & 15];
            if (list.mNumTris <= 0) {
                continue;
            }
            const int outer = (r == 0 ? kWaterEdgeFirstRow : 0) | (r == last ? kWaterEdgeLastRow : 0) |
                              (k == 0 ? kWaterEdgeFirstColumn : 0) | (k == last ? kWaterEdgeLastColumn : 0);
            const int px = mPatchOriginX + k, pz = mPatchOriginZ + r;
            // Coarser levels take wider steps over the same cells, so a patch covers the same area
            // at any level. Vertices of neighbouring patches that share a cell read the same
            // sample and get the same height.
            const int step = kPatchCells >> info.mLod;
            const int side = (1 << info.mLod) + 1;
            for (int j = 0; j < side; ++j) {
                for (int i = 0; i < side; ++i) {
                    const int cx = kPatchCells * px + i * step;
                    const int cz = kPatchCells * pz + j * step;
                    SVertexBasis& v = ourPatchVerts[j * side + i];
                    std::memset(&v, 0, sizeof(v));
                    const CVector position(kCellSize * float(cx), mHeight + pcMult * float(sample(cx, cz)),
                                           kCellSize * float(cz));
                    CVector n(0.0f, 1.0f, 0.0f);
                    const float fx = float(cx - mCameraCellX) / 256.0f;
                    const float fz = float(cz - mCameraCellZ) / 256.0f;
                    const float q = fx * fx + fz * fz;
                    if (q <= 1.0f) {
                        // Fades the slope out with distance from the camera: at 128 cells q is
                        // 0.25 and t is 0.75, and from 256 cells on the normal points straight up.
                        // This keeps far waves from shimmering and meets the flat far mesh.
                        const float t = 1.0f - q;
                        // The slope comes from the cells on either side, one cell away at any
                        // level, so a change of level does not alter the normal at a vertex.
                        n = fastNormalised(CVector(t * pcMult * float(sample(cx - 1, cz) - sample(cx + 1, cz)), 5.0f,
                                                   t * pcMult * float(sample(cx, cz - 1) - sample(cx, cz + 1))));
                    }
                    const CVector toCamera = fastNormalised(camera - position);
                    const float c = std::fabs(n * toCamera);
                    const float F = fastFresnel(c);
                    CVector R = n * (2.0f * c) - toCamera;
                    // The next step divides by R.y, so a reflection that runs level or downward is
                    // turned very slightly upward.
                    if (R.y <= 0.0f) {
                        R.y = 1e-5f;
                    }
                    // Follows the reflected ray to the plane 2 above the water. The point found
                    // there is pulled toward the camera, set to the water level and projected to
                    // find the texture coordinate.
                    const CVector Q = position + R * ((reflectionHeight - position.y) / R.y);
                    CVector P = Q + (camera - Q) * towardCamera;
                    P.y = mHeight;
                    const float x = P.x * view[0][0] + P.y * view[1][0] + P.z * view[2][0] + view[3][0];
                    const float y = P.x * view[0][1] + P.y * view[1][1] + P.z * view[2][1] + view[3][1];
                    // At least 1, so that points beside or behind the camera neither divide by
                    // zero nor flip to the other side of the image.
                    const float z = std::max(P.x * view[0][2] + P.y * view[1][2] + P.z * view[2][2] + view[3][2], 1.0f);
                    v.x = position.x;
                    v.y = position.y;
                    v.z = position.z;
                    v.nx = n.x;
                    v.ny = n.y;
                    v.nz = n.z;
                    // The view's centre maps to 0.5, 0.5. x = z reaches u = 1, and y = 4z / 3
                    // reaches v = 0, as 0.375 is three quarters of 0.5.
                    v.u = 0.5f + 0.5f * x / z;
                    v.v = 0.5f - 0.375f * y / z;
                    // The reflectance becomes the vertex alpha: 0.02 gives 5, and 1 gives 255.
                    v.color = colour | uint32_t(int(255.0f * F)) << 24;
                }
            }
            // The block's outer sides lie flat where they meet the far mesh.
            if (outer & (kWaterEdgeFirstRow | kWaterEdgeLastRow)) {
                const int j = outer & kWaterEdgeFirstRow ? 0 : side - 1;
                for (int i = 0; i < side; ++i) {
                    // Changes the height alone; the normal, colour and texture coordinates keep
                    // the values worked out for the wave.
                    ourPatchVerts[j * side + i].y = mHeight;
                }
            }
            if (outer & (kWaterEdgeFirstColumn | kWaterEdgeLastColumn)) {
                const int i = outer & kWaterEdgeLastColumn ? side - 1 : 0;
                for (int j = 0; j < side; ++j) {
                    ourPatchVerts[j * side + i].y = mHeight;
                }
            }
            CMini3D::polyList(ourPatchVerts, side * side, list.mIndices, list.mNumTris);
        }
    }
    CMini3D::setMultiTextureBlend(savedMtb);
    // The far mesh is moved away from the camera by as much as the camera is off the water, up to
    // 20. A camera 5 above puts it 5 below the level, and one 100 above puts it 20 below.
    CVector centre(kPatchSize * float(mPatchOriginX + kBlockPatches / 2),
                   mHeight + std::clamp(mHeight - camera.y, -20.0f, 20.0f),
                   kPatchSize * float(mPatchOriginZ + kBlockPatches / 2));
    renderStillWater(&centre);
    CMini3D::setARGB(savedColour); // the opacity with it
    CMini3D::setPolyType(savedPoly);
    CMini3D::setCullMode(savedCull);
    CMini3D::blendFlag = savedBlend;
}

// Draws the mesh of setupGeometry around centre. The origin stays at centre afterwards, so later
// drawing has to set its own.
void CWater::renderStillWater(CVector* centre) {
    CMini3D::setOrigin(*centre);
    const uint32_t savedColour = CMini3D::constantColorARGB;
    const EMultiTextureBlend savedMtb = CMini3D::mtb;
    CMini3D::setARGB(waterColour());
    CMini3D::setMultiTextureBlend(EMultiTextureBlend(0x17));
    // The reflection texture is projected from the camera onto the mesh.
    const CVector camera = CMini3D::getViewPosition();
    CMatrix orient;
    CMini3D::getViewOrientation(&orient);
    const CVector right = orient.getBodyXAxisInInertialSpace() * CMini3D::zoomX;
    const CVector up = orient.getBodyYAxisInInertialSpace() * CMini3D::zoomX;
    const CVector forward = orient.getBodyZAxisInInertialSpace();
    // Laid out for row vectors: the columns are the camera's axes, and the last row moves the
    // camera to zero. Points then come out in the camera's own frame.
    float worldToLight[16] = {
        right.x, up.x, forward.x, 0.0f, right.y,           up.y,           forward.y,           0.0f,
        right.z, up.z, forward.z, 0.0f, -(camera * right), -(camera * up), -(camera * forward), 1.0f};
    CMini3D::setWorldToLightMatrix(worldToLight, nullptr, 1.0f, 1024.0f);
    CMini3D::setOmniLight(CVector(0.0f, 0.0f, 0.0f), 0.0f, 0xFFFFFFFFu);
    const float d = std::fabs(camera.y - mHeight);
    // The cosine of the view angle at a point 640 away along the water. A camera 480 above gives
    // 480 / 800 = 0.6, and one level with the surface gives 0, which makes the mesh fully
    // reflective. The whole mesh shares this single opacity.
    const float c = d / std::sqrt(d * d + kStillReach * kStillReach);
    CMini3D::setOpacity(fastFresnel(c));
    CMini3D::selectRenderTexture(0, ETextureStage(0));
    CMini3D::setPolyType(0x4C0);
    CMini3D::polyList(mStillVerts, mNumStillVerts, mStillIndices, mNumStillTris);
    CMini3D::setPolyType(0xC0);
    CMini3D::setMultiTextureBlend(savedMtb);
    CMini3D::setARGB(savedColour);
}

void CWater::setupFakeReflectionRenderTexture(CDisplayList&, CDisplayListScene* scene) {
    float window[4];
    // Read before the target changes, because the smear below needs the view's window, not the
    // texture's.
    CMini3D::getWindow(&window[0], &window[1], &window[2], &window[3]);
    CVector cameraPos = scene->visibility.mPos;
    CMatrix cameraOrient = scene->visibility.mOrient;
    const int sky = reflectedSkyGroup(cameraPos.y, mHeight);
    int width, height;
    renderTextureSize(0, &width, &height);

    // The view's scene has to end before the target can change. This method leaves no scene open,
    // so the caller begins it again.
    CMini3D::endScene();
    CMini3D::beginRenderToTexture(0, 0);
    CMini3D::setWindow(0.0f, 0.0f, float(width), float(height));
    CMini3D::beginScene();
    if (sky >= 0) {
        // The mirrored view reverses the winding, so the cull mode is switched for the sky and set
        // to 0 after it.
        CMini3D::setCullMode(1);
        setMirrorView(cameraPos, cameraOrient, mHeight);
        CMini3D::setARGB(0xFF000000u);
        CMini3D::clear(0x19);
        CMini3D::setARGB(0xFFFFFFFFu);
        gSkyBox.draw(sky);
        CMini3D::setCullMode(0);
    } else {
        CMini3D::setARGB(0xFF7F7F7Fu);
        CMini3D::clear(0x19);
    }
    CMini3D::endScene();
    CMini3D::endRenderToTexture();

    // Smear: the sky image blurred down the texture, which hides its seams.
    CMini3D::beginRenderToTexture(0, 2);
    CMini3D::setWindow(0.0f, 0.0f, float(width), float(height));
    const int savedPoly = CMini3D::polyFlag;
    CMini3D::blendFlag = 1;
    CMini3D::setPolyType(0);
    CHUDPoly smear;
    smear.width = float(width);
    smear.height = float(height);
    smear.renderTexture = 2;
    smear.renderTextureStage = ETextureStage(0);
    // Turns window pixels into texture coordinates on a 640 by 480 basis: 320 across becomes 0.5.
    smear.uMin = window[0] / 640.0f;
    smear.vMin = window[1] / 480.0f;
    smear.uMax = window[2] / 640.0f;
    smear.vMax = window[3] / 480.0f;
    smear.colour = 0x7F555555u;
    smear.draw(ePolyBlendAlpha, EClampMode(3));
    smear.colour = 0xFF151515u;
    // Eight additive copies, each 7 lower than the last, from 0 to 49. Their tints of 0x15 add up
    // to 168 of 255.
    for (int i = 0; i < 8; ++i) {
        smear.y = float(7 * i);
        smear.draw(ePolyBlendAdd, EClampMode(3));
    }
    CMini3D::endRenderToTexture();
    CMini3D::setPolyType(savedPoly);
    // The mirrored view may still be set at this point, so the scene's own camera has to be put
    // back before anything else is drawn.
    scene->visibility.setCameraToMini3D();
}

// Draws a square 2560 wide that follows the camera, at yOffset from the water level. The blend,
// cull and poly states are the caller's, and only the colour is put back here.
void CWater::renderPlane(unsigned int argb, float yOffset, float uvScale) {
    const uint32_t savedColour = CMini3D::constantColorARGB;
    CMini3D::setARGB(0xFFFFFFFFu);
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
    // The square reaches behind the camera on all sides, so it needs clipping.
    CMini3D::enableClipping();
    const CVector camera = CMini3D::getViewPosition();
    constexpr float kReach = 1280.0f;
    const float y = mHeight + yOffset;
    const float x0 = camera.x - kReach, x1 = camera.x + kReach;
    const float z0 = camera.z - kReach, z1 = camera.z + kReach;
    // uvScale is the distance one texture repeat covers: 20 gives 128 repeats across. It must not
    // be zero.
    const float u = (x1 - x0) / uvScale, v = (z1 - z0) / uvScale;
    // Wound to face up, so that the back-face cull keeps it seen from above.
    SD3DLVertex quad[4] = {{x0, y, z0, 0u, argb, 0u, 0.0f, 0.0f},
                           {x0, y, z1, 0u, argb, 0u, 0.0f, v},
                           {x1, y, z1, 0u, argb, 0u, u, v},
                           {x1, y, z0, 0u, argb, 0u, u, 0.0f}};
    static const unsigned short kTris[6] = {0, 1, 2, 0, 2, 3};
    CMini3D::polyList(quad, 4, kTris, 2);
    CMini3D::setARGB(savedColour);
}

void CWater::renderOverSkyBox() {
    if (!gRenderGlobalWater) {
        return;
    }
    int r, g, b;
    float fogBegin, fogEnd, fogMax;
    gPortalSet->getFog(&r, &g, &b, &fogBegin, &fogEnd, &fogMax);
    const uint32_t fog = 0xFF000000u | (uint32_t(r & 0xFF) << 16) | (uint32_t(g & 0xFF) << 8) | uint32_t(b & 0xFF);
    const uint32_t savedColour = CMini3D::constantColorARGB;
    const int savedPoly = CMini3D::polyFlag;
    const int savedBlend = CMini3D::blendFlag;
    const int savedDestBlend = CMini3D::destBlendFlag;
    const int savedCull = CMini3D::cullMode;
    CMini3D::selectWhiteTexture(ETextureStage(0));
    CMini3D::setARGB(0xFFFFFFFFu);
    const CVector camera = CMini3D::getViewPosition();
    // Half the shift that the far mesh gets, in the same direction: a camera 10 above puts the
    // plane 5 below the level, and the shift never exceeds 10.
    const float offset = 0.5f * std::clamp(mHeight - camera.y, -20.0f, 20.0f);
    // From above, a plane in the fog colour is enough. A camera exactly at the water level takes
    // the underwater branch.
    if (camera.y > mHeight) {
        CMini3D::setPolyType(0);
        renderPlane(fog, offset, 20.0f);
    } else {
        CMini3D::blendFlag = 1;
        CMini3D::setDestBlend(1);
        CMini3D::setPolyType(0x80);
        CMini3D::setCullMode(2);
        renderPlane(0xFF000000u, offset, 20.0f);
        CMini3D::setCullMode(savedCull);
        CMini3D::setPolyType(savedPoly);
        CMini3D::setDestBlend(savedDestBlend);
        // The fog colour as a wall at the fog's end, so that looking out under water shows fog.
        float d = fogEnd;
        // A fog end beyond the far clip would put the wall where it is cut away. With the fog end
        // at 3000, a far clip of 2000 gives a distance of 1024, and one of 800 gives 800.
        if (d > CMini3D::farClip) {
            d = CMini3D::farClip > 1024.0f ? 1024.0f : CMini3D::farClip;
        }
        const float x = d * CMini3D::invAspect1, y = d * CMini3D::invAspect2;
        // Wound to face the camera.
        SD3DLVertex wall[4] = {{-x, -y, d, 0u, fog, 0u, 0.0f, 1.0f},
                               {x, -y, d, 0u, fog, 0u, 1.0f, 1.0f},
                               {x, y, d, 0u, fog, 0u, 1.0f, 0.0f},
                               {-x, y, d, 0u, fog, 0u, 0.0f, 0.0f}};
        static const unsigned short kTris[6] = {3, 2, 1, 3, 1, 0};
        CMatrix orient;
        CMini3D::getViewOrientation(&orient);
        CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
        // Placing the wall with the camera's own orientation and position lets its corners be
        // written in view space, with z = d straight ahead. instanceRestore must follow before
        // anything else is drawn.
        CMini3D::instance(orient, camera);
        CMini3D::setPolyType(0x40);
        CMini3D::polyList(wall, 4, kTris, 2);
        CMini3D::instanceRestore();
        CMini3D::clear(2);
    }
    CMini3D::setPolyType(savedPoly);
    CMini3D::blendFlag = savedBlend;
    CMini3D::setDestBlend(savedDestBlend);
    CMini3D::setCullMode(savedCull);
    CMini3D::setARGB(savedColour);
}
