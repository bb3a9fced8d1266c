// Water volumes (see water_actor.h).
#include "engine/environment/water_actor.h"

#include "engine/actors/property_rows.h"
#include "engine/characters/character_classes.h"
#include "engine/collision/collide_main.h"
#include "engine/files/stream/stream.h"
#include "engine/files/text/value_text.h"
#include "engine/files/text/writer.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/physics/body.h"
#include "engine/physics/geom.h"
#include "engine/physics/physics.h"
#include "engine/render/frame_number.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/display_list.h"
#include "engine/scene/scene_classes.h"
#include "engine/services/time/frame_time.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

// Keeps a rectangle of water as a grid of heights, steps it as a wave equation and draws it in
// blocks. Set-up rounds the grid sides, allocates and fills the grids, then loads what the render
// mode needs. Each processed frame, bodies, wakes and noise disturb the newest heights first, then
// the waves step, then the volume rises or sinks. Drawing works from a copy of the grid placed in
// the display list node. The two height grids hold the newest and the previous heights, and their
// difference is each cell's velocity, so changing either one changes the motion.
float CWaterActorBase::ourNoise = 0.0f;
// Shared by all water volumes. initClass only names these textures; setup caches them, and only
// for a volume whose render mode is the animated one.
textureStruct CWaterActorBase::waterTex[CWaterActorBase::kWaterTextures];

namespace {

constexpr float kWakeRadius = 2.0f; // feet about the point ahead of a wading character

// The grid side set-up keeps for one asked for: clamped before rounding up to whole blocks, so
// no grid is empty or beyond what a frame can draw.
int keptGridSide(int asked) {
    // Adding 7 and masking the low three bits rounds up: within the limits, 17 becomes 24 and 24
    // stays 24. A side already kept comes back unchanged, and readPropertyText relies on that to
    // recognise one.
    return (std::clamp(asked, CWaterActorBase::kMinGrid, CWaterActorBase::kMaxGrid) + 7) & 0xFFF8;
}
// A block of 8 cells a side needs 9 vertices a side, because neighbouring cells share their
// corners.
constexpr int kBlockVerts = (CWaterActorBase::kBlockCells + 1) * (CWaterActorBase::kBlockCells + 1); // 81
constexpr int kBlockTris = 2 * CWaterActorBase::kBlockCells * CWaterActorBase::kBlockCells;          // 128

// The drawn state of one volume, followed in the node's block by the grid and the shadows.
struct SWaterDrawData {
    CVector position;
    CMatrix orientation;
    CVector size;
    int cellsX, cellsZ;
    float cellX, cellZ;
    float calmH;
    unsigned color;
    float opacity;
    int renderMode;
    int isReflective;
    int circleFlag;
    CMaterial* material;
    textureStruct reflectionMap;
    int animFrame;
    // Two float arrays follow the struct in the same allocation, heights first and then shadows,
    // each cellsX * cellsZ long. addToDisplayList must size and fill the node's block in exactly
    // this order.
    const float* grid() const { return reinterpret_cast<const float*>(this + 1); }
    const float* shadow() const { return grid() + cellsX * cellsZ; }
};

// One shared index list of an 8 x 8 block, built at its first use.
const unsigned short* blockIndices() {
    static unsigned short indices[3 * kBlockTris];
    // Counts cells, not triangles, and doubles as the "already built" flag. Each cell takes six
    // indices, so 64 cells fill the 384 entries.
    static int built = 0;
    if (!built) {
        const int side = CWaterActorBase::kBlockCells + 1;
        for (int j = 0; j < CWaterActorBase::kBlockCells; ++j) {
            for (int i = 0; i < CWaterActorBase::kBlockCells; ++i) {
                unsigned short* t = indices + 6 * built;
                // The cell's first corner in a 9-wide vertex block. Cell (0, 0) gives the
                // triangles 0, 9, 1 and 10, 1, 9, which share the edge from 1 to 9 and have the
                // same winding.
                const int a = j * side + i;
                t[0] = (unsigned short)a;
                t[1] = (unsigned short)(a + side);
                t[2] = (unsigned short)(a + 1);
                t[3] = (unsigned short)(a + side + 1);
                t[4] = (unsigned short)(a + 1);
                t[5] = (unsigned short)(a + side);
                ++built;
            }
        }
        if (built != kBlockTris / 2) {
            GTFO("CWater::drawWaterGrid - Bad face count");
        }
    }
    return indices;
}

// Where a pass takes the grid's texture coordinates from.
enum EGridPass { ePassBase, ePassRefraction, ePassReflection };

// Draws the grid in blocks of 8 x 8 cells, each culled against its box first.
void drawWaterGrid(const SWaterDrawData& d, EGridPass pass) {
    // The same 9-wide index table serves every block, also a narrower one at the far edge, because
    // vertices are stored with a stride of 9 whatever the block's real width.
    const unsigned short* indices = blockIndices();
    const float* grid = d.grid();
    const float* shadow = d.shadow();
    const int side = CWaterActorBase::kBlockCells + 1;
    SVertex verts[kBlockVerts];
    auto H = [&](int i, int j) { return grid[j * d.cellsX + i]; };
    for (int j0 = 0; j0 + 1 < d.cellsZ; j0 += CWaterActorBase::kBlockCells) {
        for (int i0 = 0; i0 + 1 < d.cellsX; i0 += CWaterActorBase::kBlockCells) {
            // Blocks share their border vertices, so no gap opens between them. With 16 grid
            // points a side, the blocks cover points 0 to 8 and 8 to 15, and the second has only 7
            // cells.
            const int i1 = std::min(i0 + CWaterActorBase::kBlockCells, d.cellsX - 1);
            const int j1 = std::min(j0 + CWaterActorBase::kBlockCells, d.cellsZ - 1);
            float lo = 1e30f, hi = -1e30f;
            for (int j = j0; j <= j1; ++j) {
                for (int i = i0; i <= i1; ++i) {
                    // Heights are taken relative to calmH, so calm water lies at local y = 0, the
                    // actor's own height. The culling box uses the block's real lowest and highest
                    // point, so that a tall wave is not clipped away with a flat box.
                    lo = std::min(lo, H(i, j) - d.calmH);
                    hi = std::max(hi, H(i, j) - d.calmH);
                }
            }
            const CVector boxMin(float(i0) * d.cellX - 0.5f * d.size.x, lo, float(j0) * d.cellZ - 0.5f * d.size.z);
            const CVector boxMax(float(i1) * d.cellX - 0.5f * d.size.x, hi, float(j1) * d.cellZ - 0.5f * d.size.z);
            if (!CMini3D::setClipping(boxMin, boxMax)) {
                continue;
            }
            int tris = 0;
            unsigned short list[3 * kBlockTris];
            for (int j = j0; j <= j1; ++j) {
                for (int i = i0; i <= i1; ++i) {
                    SVertex& v = verts[(j - j0) * side + (i - i0)];
                    v.x = float(i) * d.cellX - 0.5f * d.size.x;
                    v.y = H(i, j) - d.calmH;
                    v.z = float(j) * d.cellZ - 0.5f * d.size.z;
                    // Points on the grid's rim lack a neighbour on one side, so they keep a
                    // straight-up normal. Without the test below, the height differences would
                    // read outside the grid.
                    CVector n(0.0f, 1.0f, 0.0f);
                    if (i > 0 && j > 0 && i < d.cellsX - 1 && j < d.cellsZ - 1) {
                        n = CVector(H(i + 1, j) - H(i - 1, j), 0.5f * (d.cellX + d.cellZ), H(i, j + 1) - H(i, j - 1));
                        n.normalize();
                        // Scaling after normalizing makes the normal shorter than unit length
                        // where the shadow value is below 1, which weakens the lighting there. A
                        // value of 1 leaves it as it was.
                        n = n * shadow[j * d.cellsX + i];
                    }
                    v.nx = n.x;
                    v.ny = n.y;
                    v.nz = n.z;
                    if (pass == ePassBase) {
                        // An eighth per cell spreads the texture once over a full block.
                        // Coordinates restart at 0 in each block, so the texture has to tile for
                        // block borders not to show.
                        v.u = float(i - i0) * 0.125f;
                        v.v = float(j - j0) * 0.125f;
                    } else {
                        const float p[3] = {v.x, v.y, v.z};
                        STVertex t;
                        CMini3D::rotatePoint(p, &t);
                        // Keeps the projection below from dividing by zero or flipping sign for
                        // points close to the eye or behind it. With t.x = 2 and t.z = 4, u is 0.5
                        // + 0.5 * 2 / 4 = 0.75.
                        const float z = std::max(t.z, 1.0f);
                        v.u = 0.5f + 0.5f * t.x / z;
                        v.v = 0.5f - (pass == ePassRefraction ? 0.5f : 0.375f) * t.y / z;
                    }
                }
            }
            for (int j = j0; j < j1; ++j) {
                for (int i = i0; i < i1; ++i) {
                    if (d.circleFlag) {
                        // Only cells whose centre lies inside the ellipse inscribed in the box.
                        const float cx = ((float(i) + 0.5f) * d.cellX - 0.5f * d.size.x) / (0.5f * d.size.x);
                        const float cz = ((float(j) + 0.5f) * d.cellZ - 0.5f * d.size.z) / (0.5f * d.size.z);
                        if (cx * cx + cz * cz > 1.0f) {
                            continue;
                        }
                    }
                    // Looks up the cell by its place within the block, not within the grid. Cells
                    // are copied into a list of their own so that those outside the ellipse can be
                    // left out.
                    const unsigned short* t = indices + 6 * ((j - j0) * CWaterActorBase::kBlockCells + (i - i0));
                    std::memcpy(list + 3 * tris, t, 6 * sizeof(unsigned short));
                    tris += 2;
                }
            }
            // A block that lies wholly outside the ellipse ends up with no triangles and is not
            // submitted.
            if (tris > 0) {
                CMini3D::polyList(verts, side * side, list, tris);
            }
        }
    }
}

} // namespace

// ---- Registration ------------------------------------------------------------------------------

int CWaterActorBase::fileVersion = 21;
// The base class passes no create function, while CWaterActor below passes its own CreateFunc.
ENTITY_CLASS_RECORD(CWaterActorBase, CActor, nullptr, &CWaterActorBase::fileVersion, 21, int(sizeof(CWaterActorBase)));
int CWaterActor::fileVersion = 21;
ENTITY_CLASS_RECORD(CWaterActor, CWaterActorBase, &CWaterActor::CreateFunc, &CWaterActor::fileVersion, 21,
                    int(sizeof(CWaterActor)));

// Members are found by offset; the actor classes have no virtual bases.
void CWaterActorBase::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef CWaterActorBase C;
    const int cond = int(sizeof(CEventCondition));
    // Each row ties a text key to a member by offset and size, so a member whose type changes
    // needs its row changed too. The keys are what text files hold; renaming one would stop
    // existing text from matching.
    const SPropertyRow rows[] = {
        {P::eDataVector, "Size", "size", ENTITY_MEMBER_OFFSET(C, size), int(sizeof(CVector))},
        {P::eDataInt, "Size x (mult of 8)", "maxWaterX", ENTITY_MEMBER_OFFSET(C, maxWaterX), 4},
        {P::eDataInt, "Size z (mult of 8)", "maxWaterZ", ENTITY_MEMBER_OFFSET(C, maxWaterZ), 4},
        {P::eDataString, "Material", "materialName", ENTITY_MEMBER_OFFSET(C, materialName), int(sizeof(String))},
        {P::eDataInt, "Is a circle ?", "circleFlag", ENTITY_MEMBER_OFFSET(C, circleFlag), 4},
        {P::eDataInt, "Visible from underneath ?", "underneathFlag", ENTITY_MEMBER_OFFSET(C, underneathFlag), 4},
        {P::eDataInt, "Ground Type", "groundType", ENTITY_MEMBER_OFFSET(C, groundType), 4},
        {P::eDataFloat, "Wave frequency (waterV)", "waterV", ENTITY_MEMBER_OFFSET(C, waterV), 4},
        {P::eDataFloat, "Wave amplitude (initRandDH)", "initRandDH", ENTITY_MEMBER_OFFSET(C, initRandDH), 4},
        {P::eDataFloat, "Wave dampen", "dampen", ENTITY_MEMBER_OFFSET(C, dampen), 4},
        {P::eDataFloat, "Calm height (calmH)", "calmH", ENTITY_MEMBER_OFFSET(C, calmH), 4},
        {P::eDataFloat, "Speed water is flowing", "flowSpeed", ENTITY_MEMBER_OFFSET(C, flowSpeed), 4},
        {P::eDataFloat, "Headind of flow", "flowHeading", ENTITY_MEMBER_OFFSET(C, flowHeading), 4},
        {P::eDataInt, "Render mode", "basePassFlag", ENTITY_MEMBER_OFFSET(C, basePassFlag), 4},
        {P::eDataUnsigned, "Color", "color", ENTITY_MEMBER_OFFSET(C, color), 4},
        {P::eDataFloat, "Opacity", "opacity", ENTITY_MEMBER_OFFSET(C, opacity), 4},
        {P::eDataInt, "Is reflective?", "isReflective", ENTITY_MEMBER_OFFSET(C, isReflective), 4},
        {P::eDataTexture, "Reflection map", "reflectionMap", ENTITY_MEMBER_OFFSET(C, reflectionMap),
         int(sizeof(textureStruct))},
        {P::eDataInt, "Auto-generate reflection maps", "autogenEnvMaps", ENTITY_MEMBER_OFFSET(C, autogenEnvMaps), 4},
        {P::eDataInt, "State", "state", ENTITY_MEMBER_OFFSET(C, state), 4},
        {P::eDataFloat, "Height delta", "heightDelta", ENTITY_MEMBER_OFFSET(C, heightDelta), 4},
        {P::eDataFloat, "Time to move up", "timeToMoveUp", ENTITY_MEMBER_OFFSET(C, timeToMoveUp), 4},
        {P::eDataFloat, "Time to move down", "timeToMoveDown", ENTITY_MEMBER_OFFSET(C, timeToMoveDown), 4},
        {P::eDataEventCondition, "Move up condition", "moveUpCondition", ENTITY_MEMBER_OFFSET(C, moveUpCondition),
         cond},
        {P::eDataEventCondition, "Move down condition", "moveDownCondition", ENTITY_MEMBER_OFFSET(C, moveDownCondition),
         cond},
        {P::eDataFloat, "Raise sequence progress", "param", ENTITY_MEMBER_OFFSET(C, param), 4},
    };
    addPropertyRows(registryEntry, rows, int(sizeof(rows) / sizeof(rows[0])));
    for (int i = 0; i < kWaterTextures; ++i) {
        // Gives two-digit names counting from water00.tga, in the order in which the animation
        // steps through them.
        char name[32];
        std::snprintf(name, sizeof(name), "water\\water%02d.tga", i);
        waterTex[i].setName(name);
    }
}

ENTITY_CLASS_REGISTRATION(CWaterActor);

CEntity* CWaterActor::CreateFunc() {
    // The nothrow form yields null when memory runs out, so the caller has to check the result.
    return new (std::nothrow) CWaterActor;
}

CWaterActor::~CWaterActor() = default;

CEntityClassType* CWaterActor::getClassType() const {
    return &registryEntry;
}

// ---- Life cycle ---------------------------------------------------------------------------------

CWaterActorBase::CWaterActorBase()
    : moveUpCondition("bool <actor>_shouldMoveUp(@CWaterActorBase waterActor)", 8),
      moveDownCondition("bool <actor>_shouldMoveDown(@CWaterActorBase waterActor)", 8) {
    // Starting values for a newly made volume; the materialName and reflectionMap properties can
    // replace them before setup loads either one.
    materialName = "church_water";
    reflectionMap.setName("default_refmap.tga");
    actorFlags |= kActorFlag_Draws | kActorFlag_Collidable | kActorFlag_AlwaysVisible;
}

CWaterActorBase::~CWaterActorBase() {
    // Both calls accept a volume that was never set up: deleting null pointers does nothing, and
    // releaseMaterial tests its pointer.
    freeGrids();
    releaseMaterial();
}

CEntityClassType* CWaterActorBase::getClassType() const {
    return &registryEntry;
}

// Wraps once only, so the index must lie from -count to 2 * count - 1. With a count of 16, -1
// becomes 15 and 16 becomes 0, which makes a disturbance at one edge spill over to the opposite
// edge.
int CWaterActorBase::wrapIndex(int index, int count) {
    if (index >= count) {
        return index - count;
    }
    return index < 0 ? index + count : index;
}

void CWaterActorBase::freeGrids() {
    delete[] mCurGrid;
    delete[] mPrevGrid;
    delete[] waterShadow;
    // Nulling the pointers and zeroing the kept sizes makes a second call harmless and forces
    // allocMemory to allocate again.
    mCurGrid = mPrevGrid = waterShadow = nullptr;
    mAllocX = mAllocZ = 0;
}

void CWaterActorBase::releaseMaterial() {
    if (mMaterial) {
        // The cache counts references, so this hands back the one taken by loadByName in setup.
        // Clearing the pointer keeps it from being handed back twice.
        CMaterialCache::removeReference(mMaterial);
        mMaterial = nullptr;
    }
}

void CWaterActorBase::allocMemory() {
    // Keeping grids of the right size is what lets a shadow read from text survive:
    // readPropertyText allocates and fills it, and setup's later call then returns here instead of
    // resetting it to 1.
    if (mAllocX == maxWaterX && mAllocZ == maxWaterZ && mCurGrid) {
        return;
    }
    freeGrids();
    // A new allocation also drops the material, so this must run before the material is loaded, as
    // it does in setup.
    releaseMaterial();
    const size_t cells = size_t(maxWaterX) * size_t(maxWaterZ);
    mCurGrid = new (std::nothrow) float[cells];
    mPrevGrid = new (std::nothrow) float[cells];
    waterShadow = new (std::nothrow) float[cells];
    if (!mCurGrid || !mPrevGrid || !waterShadow) {
        GTFO("Out of memory allocating water");
    }
    // A shadow of 1 means unshadowed. The two height grids are left unfilled here, and setup must
    // fill them before anything reads them.
    std::fill(waterShadow, waterShadow + cells, 1.0f);
    mAllocX = maxWaterX;
    mAllocZ = maxWaterZ;
}

// ---- Text form ----------------------------------------------------------------------------------

bool CWaterActorBase::readPropertyText(const char* key, CInStream& in, String& error) {
    // The grid sides say how many floats follow, so both must have been read before this key.
    if (__kav_stricmp(key, "waterShadow") == 0) {
        // Set-up makes the grids afresh for a size it does not keep, so a shadow of such a grid
        // is not the level's; nor is a size the file may give any number a size to allocate.
        if (keptGridSide(maxWaterX) != maxWaterX || keptGridSide(maxWaterZ) != maxWaterZ) {
            debugPrintf("Ignoring the water shadow of a %d x %d grid\n", maxWaterX, maxWaterZ);
            return true;
        }
        // The size has passed the test above, so setup will not round it to something else and
        // throw this shadow away.
        allocMemory();
        const int cells = maxWaterX * maxWaterZ;
        for (int i = 0; i < cells; ++i) {
            if (!CRWBase::readText_float(in, &waterShadow[i], error)) {
                return false;
            }
        }
        return true;
    }
    // Three separate keys each set one byte of the packed colour and leave the other bytes, the
    // top one included, alone.
    static const char* const kColourKeys[3] = {"waterR", "waterG", "waterB"};
    for (int c = 0; c < 3; ++c) {
        if (__kav_stricmp(key, kColourKeys[c]) == 0) {
            int value;
            if (!CRWBase::readText_int(in, &value, error)) {
                return false;
            }
            // Red goes to bits 16 to 23, green to 8 to 15 and blue to 0 to 7. Reading waterG 64
            // into 0xFF102030 gives 0xFF104030. Values are cut to eight bits, so 300 is stored as
            // 44.
            const int shift = 16 - 8 * c;
            color = (color & ~(0xFFu << shift)) | (unsigned(value) & 0xFFu) << shift;
            return true;
        }
    }
    return CActor::readPropertyText(key, in, error);
}

bool CWaterActorBase::writeText(CWriter& writer, String& error) {
    // The shadow goes out after the inherited properties, since reading it back needs the grid
    // sides to be set already.
    if (!CActor::writeText(writer, error)) {
        return false;
    }
    COutStream* out = writer.beginProperty("waterShadow", error);
    if (!out) {
        return false;
    }
    // A volume whose grids were never made writes the property with no values in it.
    const int cells = waterShadow ? maxWaterX * maxWaterZ : 0;
    for (int i = 0; i < cells; ++i) {
        if (!CRWBase::writeText_float(*out, &waterShadow[i], error)) {
            return false; // left open: the writer refuses everything after
        }
        out->printf("\n");
    }
    return writer.endProperty(error);
}

// ---- Set-up -------------------------------------------------------------------------------------

bool CWaterActorBase::setup(String& error, CStrList& warnings) {
    // Rounding comes before everything that uses the sides. Allocation, cell sizes and the block
    // drawing all have to see the same final numbers.
    maxWaterX = keptGridSide(maxWaterX);
    maxWaterZ = keptGridSide(maxWaterZ);
    if (!CActor::setup(error, warnings)) {
        return false;
    }
    // Finds the height at param = 0 from wherever the actor was placed. Placed at y = 10 with
    // heightDelta 4 and param 0.5, the base is 8, and process then puts it back at 8 + 4 * 0.5 =
    // 10.
    mBaseY = pos.y - heightDelta * param;
    allocMemory();
    const int cells = maxWaterX * maxWaterZ;
    std::fill(mCurGrid, mCurGrid + cells, calmH);
    std::fill(mPrevGrid, mPrevGrid + cells, calmH);
    // The two grids get separate random heights, so the water starts with motion as well as shape.
    // The loops leave the outermost ring at calmH, since stepWaves does not compute those cells.
    if (initRandDH != 0.0f) {
        for (int j = 1; j < maxWaterZ - 1; ++j) {
            for (int i = 1; i < maxWaterX - 1; ++i) {
                mCurGrid[j * maxWaterX + i] = fRand(calmH - initRandDH, calmH + initRandDH);
            }
        }
        for (int j = 1; j < maxWaterZ - 1; ++j) {
            for (int i = 1; i < maxWaterX - 1; ++i) {
                mPrevGrid[j * maxWaterX + i] = fRand(calmH - initRandDH, calmH + initRandDH);
            }
        }
    }
    mCellX = size.x / float(maxWaterX);
    mCellZ = size.z / float(maxWaterZ);
    // The box must be tall enough to hold the random waves even when size.y is small: with
    // initRandDH 1 and size.y 1 the half height is 1, not 0.5. The body and height tests use this
    // box.
    const float h = std::max(initRandDH, 0.5f * size.y);
    setBoundingBox(
        CBoundingBox3D(CVector(-0.5f * size.x, -h, -0.5f * size.z), CVector(0.5f * size.x, h, 0.5f * size.z)));
    if (!moveUpCondition.setup(error) || !moveDownCondition.setup(error)) {
        return false;
    }
    if (basePassFlag == eRenderAnimatedTexture) {
        for (textureStruct& t : waterTex) {
            if (!CMini3D::cacheTexture(&t, error, warnings)) {
                return false;
            }
        }
    }
    if (isReflective && !CMini3D::cacheTexture(&reflectionMap, error, warnings)) {
        return false;
    }
    if ((basePassFlag == eRenderMaterial || basePassFlag == eRenderMaterialOpaque) && !materialName.isEmpty()) {
        // Setting up again at the same size keeps the grids, and the material with them. Releasing
        // here first prevents the earlier reference from being lost when the pointer is
        // overwritten.
        releaseMaterial();
        mMaterial = CMaterialCache::loadByName(materialName, 1, error);
        if (!mMaterial || !mMaterial->cache(error, warnings)) {
            return false;
        }
    }
    mAnimFrame = 0;
    return true;
}

// ---- The frame ----------------------------------------------------------------------------------

void CWaterActorBase::process(float dt) {
    // Runs through 0 to 30, one step per call whatever dt is, and also while the water is out of
    // sight. Drawing halves it to pick a texture.
    if (++mAnimFrame > 30) {
        mAnimFrame = 0;
    }
    // Past this point unseen water stands still: no waves, no raising or lowering, and no forces
    // on bodies in it.
    if (!wasVisible(1)) {
        return;
    }
    // Bodies must come before the waves. They disturb mCurGrid while it still holds the newest
    // heights, and stepWaves then spreads those disturbances in the same frame.
    simPhysicsBodiesOnWater(dt);
    stepWaves(dt);
    stepRaiseAndLower(dt);
    // The height is worked out afresh from mBaseY each time rather than added to, so rounding
    // errors do not build up over many rises and falls.
    const CVector moved(pos.x, mBaseY + heightDelta * param, pos.z);
    setPos(&moved, nullptr);
    // Kept for the next stepWaves, which needs to know how much time lay between the two stored
    // grids.
    mPrevDt = dt;
}

void CWaterActorBase::stepWaves(float dt) {
    // The new heights overwrite the older grid in place. That works because a cell needs only its
    // own older height, read before it is written, while its neighbours come from the newest grid.
    std::swap(mCurGrid, mPrevGrid); // mPrevGrid now holds the newest heights
    const float* H = mPrevGrid;
    const float* P = mCurGrid;
    // Scales the last step's movement to this step's length. A cell that rose 0.1 in 0.02 s
    // carries on by 0.2 over a step of 0.04 s, so an uneven frame rate does not change its speed.
    const float carry = dt / mPrevDt;
    // Strength of the pull towards the neighbours: dt 0.02, waterV 10 and calmH 2 give 0.1
    // squared, or 0.01. calmH is a divisor and must not be zero. An undamped explicit scheme like
    // this one stays stable only while k is at most 0.5, so raise waterV or lower calmH with care.
    const float k = dt * dt * waterV * waterV / (calmH * calmH);
    const int w = maxWaterX;
    for (int j = 1; j < maxWaterZ - 1; ++j) {
        for (int i = 1; i < maxWaterX - 1; ++i) {
            const int c = j * w + i;
            float h = H[c] + (H[c] - P[c]) * carry + k * (H[c + 1] + H[c - 1] + H[c + w] + H[c - w] - 4.0f * H[c]);
            // Only heights beyond the starting amplitude are damped, so splashes die down while
            // the gentle background waves go on. With calmH 2, initRandDH 0.1, dampen 1 and dt
            // 0.02, a height of 2.5 becomes 2.49.
            if (std::fabs(h - calmH) > initRandDH) {
                h -= (h - calmH) * dampen * dt;
            }
            mCurGrid[c] = h;
        }
    }
}

void CWaterActorBase::stepRaiseAndLower(float dt) {
    // The conditions override whatever state the volume is in. The lowering one is asked second,
    // so it wins when both are true. If the raising one stays true at the top, the state turns to
    // rising and settles back to up within the same call.
    if (callEventConditionPassingThis(moveUpCondition)) {
        state = eStateRising;
    }
    if (callEventConditionPassingThis(moveDownCondition)) {
        state = eStateLowering;
    }
    switch (state) {
    case eStateDown:
        // The resting states pin param, so a value set by other means lasts only while the volume
        // is rising or lowering.
        param = 0.0f;
        break;
    case eStateRising:
        // param runs from 0 to 1 over timeToMoveUp: with 4 seconds and dt 0.1 it gains 0.025.
        // Clamping at the end stops the volume from overshooting heightDelta.
        param += dt / timeToMoveUp;
        if (param > 1.0f) {
            param = 1.0f;
            state = eStateUp;
        }
        break;
    case eStateUp:
        param = 1.0f;
        break;
    case eStateLowering:
        param -= dt / timeToMoveDown;
        if (param < 0.0f) {
            param = 0.0f;
            state = eStateDown;
        }
        break;
    default:
        // The state can be loaded as a plain number, so a value outside the four known states ends
        // up here.
        GTFO("CWaterActorBase::process - Bad state");
    }
}

// ---- Bodies in the water -------------------------------------------------------------------------

void CWaterActorBase::simPhysicsBodiesOnWater(float dt) {
    const float r = fRand(-0.04f, 0.04f);
    // A random walk pulled back towards zero, so it wanders without growing. At dt = 1/30 the new
    // value is 0.85 of the old plus 0.15 of the random number. It is shared, so every volume that
    // is processed moves it on.
    ourNoise += 0.15f * (r - 30.0f * dt * ourNoise);
    if (!gPhysics || !gPhysics->mWorld) {
        return;
    }
    dxWorld* world = gPhysics->mWorld;
    int floating = 0; // bodies found in the water so far in this walk
    const float halfX = 0.5f * size.x, halfZ = 0.5f * size.z;
    // Must be matched by the decrement after the loop. The loop leaves bodies with continue only;
    // a return added inside it would keep the world locked.
    world->lockDepth++;
    for (dxBody* b = world->firstBody; b; b = b->next) {
        if ((b->flags & kBodyDisabled) || !b->firstGeom) {
            continue;
        }
        float bottom = 1e30f;
        for (dxGeom* g = b->firstGeom; g; g = GeomGetBodyNext(g)) {
            // Entry 2 of the bounds is the lowest y, as the order is min and max for x, then y,
            // then z. A body touches the water with its lowest geom, not with its centre.
            bottom = std::min(bottom, GeomGetAABB(g)[2]);
        }
        // The world offset is turned into the water's own axes, so the box test also holds for a
        // rotated volume. There is no lower limit here; getWaterHeight applies one of its own.
        const CVector low = bodyMatrix.xformI2B(CVector(b->pos[0], bottom, b->pos[2]) - pos);
        if (low.x < boundingBox.min.x || low.x > boundingBox.max.x || low.z < boundingBox.min.z ||
            low.z > boundingBox.max.z || low.y > boundingBox.max.y) {
            continue;
        }
        const int ci = int((low.x + halfX) / mCellX);
        const int cj = int((low.z + halfZ) / mCellZ);
        // Characters get no buoyancy or drag from this walk. They only disturb the surface: a wake
        // while moving, a slight ripple while standing.
        if (b->actor && CEntity::cast(b->actor, CCharacter::registryEntry.nameHash)) {
            CVector v = bodyMatrix.xformI2B(CVector(b->lvel[0], b->lvel[1], b->lvel[2]));
            v.y = 0.0f;
            // The threshold also guarantees that pushWake, which divides by the speed, does not
            // get a zero vector.
            if (v.length() > 0.1f) {
                // pushWake expects positions measured from the grid's corner, hence the half sizes
                // added to the centred coordinates.
                pushWake(CVector(low.x + halfX, low.y, low.z + halfZ), v, dt);
            } else {
                const int diagonal[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
                for (const int* d : diagonal) {
                    mCurGrid[wrapIndex(cj + d[1], maxWaterZ) * maxWaterX + wrapIndex(ci + d[0], maxWaterX)] += ourNoise;
                }
            }
            continue;
        }
        // The body's volume from its first geom.
        dxGeom* g = b->firstGeom;
        // Stands for geom classes not listed below, whose density then equals their mass. Only the
        // first geom counts, so a body made of several is judged by that one alone.
        float volume = 1.0f;
        switch (GeomGetClass(g)) {
        case eGeomSphere: {
            const float radius = GeomSphereGetRadius(g);
            volume = 4.0f * kPi / 3.0f * radius * radius * radius;
            break;
        }
        case eGeomBox: {
            float sides[3];
            GeomBoxGetLengths(g, sides);
            volume = sides[0] * sides[1] * sides[2];
            break;
        }
        case eGeomCapsule: {
            float radius, length;
            GeomCapsuleGetParams(g, &radius, &length);
            volume = kPi * radius * radius * (4.0f / 3.0f * radius + length);
            break;
        }
        case eGeomCylinder: {
            float radius, length;
            dxGeom* other;
            GeomCylinderGetParams(g, &radius, &length, &other);
            volume = kPi * radius * radius * length;
            break;
        }
        case eGeomConvex: {
            const float* box = GeomGetAABB(g);
            // An estimate: seven tenths of the world-aligned bounds. Those bounds change as the
            // body turns, and the density worked out from them changes too.
            volume = 0.7f * (box[1] - box[0]) * (box[3] - box[2]) * (box[5] - box[4]);
            break;
        }
        default:
            break;
        }
        const float mass = b->mass.mass;
        // Guards against dividing by a volume near zero.
        const float density = volume > 1e-6f ? mass / volume : mass;
        // A body floats if it is light for its size or very light outright: mass 0.01 in a volume
        // of 200 has density 0.00005 and floats. Once the count is over the limit, further bodies
        // still get drag but no lift.
        const bool floats = floating <= kMaxFloatingBodies && (density < 0.0001f || mass < 0.002f);
        CVector force, torque;
        if (makeBodyFloat(b, 1.0f, 0.55f, force, torque, floats, dt, 0.0f, 0.0f)) {
            ++floating;
            // makeBodyFloat also returns true with zero force and torque for a body at rest, and
            // then nothing is applied to it.
            if (!(force == CVector(0.0f, 0.0f, 0.0f)) || !(torque == CVector(0.0f, 0.0f, 0.0f))) {
                BodyAddExternalForce(b, force.x, force.y, force.z);
                BodyAddExternalTorque(b, torque.x, torque.y, torque.z);
            }
        }
        // A fast fall into the water pushes its cell down.
        const float* centre = GeomGetPosition(g);
        const CVector localCentre = bodyMatrix.xformI2B(CVector(centre[0], centre[1], centre[2]) - pos);
        // The lowest point is already inside the box while the first geom's centre is still above
        // it, so this picks out bodies that are just breaking the surface.
        if (b->lvel[1] < -8.0f && localCentre.y > boundingBox.max.y) {
            const int c = wrapIndex(cj, maxWaterZ) * maxWaterX + wrapIndex(ci, maxWaterX);
            const float cellVelocity = (mCurGrid[c] - mPrevGrid[c]) / dt;
            if (cellVelocity > -2.0f) {
                // Raising the previous height makes the cell seem to be falling, since velocity is
                // newest minus previous. A body falling at 10 takes 4 off the cell's velocity, and
                // the change is capped at 7. The test above skips cells that already sink at 2 or
                // faster.
                mPrevGrid[c] -= dt * std::max(0.4f * b->lvel[1], -7.0f);
            }
        }
    }
    world->lockDepth--;
}

void CWaterActorBase::pushWake(const CVector& low, const CVector& localVelocity, float dt) {
    const float s = localVelocity.length();
    const CVector d = localVelocity * (1.0f / s);
    // Centres the wake half a foot ahead of the character, along its heading.
    const float px = low.x + 0.5f * d.x, pz = low.z + 0.5f * d.z;
    const int ci = int(px / mCellX), cj = int(pz / mCellZ);
    const int reachX = int(kWakeRadius / mCellX) + 1, reachZ = int(kWakeRadius / mCellZ) + 1;
    auto weightOf = [&](int i, int j, float* along) {
        const float cx = float(i) * mCellX - px, cz = float(j) * mCellZ - pz;
        const float r = std::sqrt(cx * cx + cz * cz);
        *along = cx * d.x + cz * d.z;
        // The weight is zero on the line across the heading and at kWakeRadius, and full within
        // 0.75 feet of the centre once half a foot ahead of or behind that line. At one foot
        // straight ahead it is 0.8.
        return std::min(2.0f * std::fabs(*along), 1.0f) * std::clamp(0.8f * (kWakeRadius - r), 0.0f, 1.0f);
    };
    // The first pass only sums the weights, so that the second can share out a fixed total however
    // the grid points happen to fall around the centre.
    float aheadSum = 0.0f, behindSum = 0.0f;
    for (int j = cj - reachZ; j <= cj + reachZ; ++j) {
        for (int i = ci - reachX; i <= ci + reachX; ++i) {
            float along;
            const float w = weightOf(i, j, &along);
            (along > 0.0f ? aheadSum : behindSum) += w;
        }
    }
    // Water raised ahead equals water lowered behind, so the wake adds none overall. At speed 5
    // and dt 0.02, 0.04 is spread over the cells ahead and taken from those behind. A side with no
    // weight gets nothing, which avoids dividing by zero.
    const float ahead = aheadSum != 0.0f ? 0.4f * s * dt / aheadSum : 0.0f;
    const float behind = behindSum != 0.0f ? -0.4f * s * dt / behindSum : 0.0f;
    for (int j = cj - reachZ; j <= cj + reachZ; ++j) {
        for (int i = ci - reachX; i <= ci + reachX; ++i) {
            float along;
            const float w = weightOf(i, j, &along);
            mCurGrid[wrapIndex(j, maxWaterZ) * maxWaterX + wrapIndex(i, maxWaterX)] +=
                w * (along > 0.0f ? ahead : behind);
        }
    }
}

bool CWaterActorBase::makeBodyFloat(dxBody* body, float, float lift, CVector& force, CVector& torque, bool floats,
                                    float, float flowX, float flowZ) {
    // Cleared first, so every early return leaves both results at zero.
    force = CVector(0.0f, 0.0f, 0.0f);
    torque = CVector(0.0f, 0.0f, 0.0f);
    const CVector at(body->pos[0], body->pos[1], body->pos[2]);
    float h;
    if (!getWaterHeight(at, &h)) {
        return false;
    }
    // lift lets a body count as immersed while its centre is still a little above the surface:
    // surface at 10, centre at 10.3 and lift 0.55 give a depth of 0.25.
    float depth = lift + (h - at.y);
    if (depth <= 0.0f) {
        return false;
    }
    // Must come after the test above. A body too heavy to float is still in the water: it loses
    // its lift but keeps its drag and is still reported as immersed.
    if (!floats) {
        depth = 0.0f;
    }
    const float m = body->mass.mass;
    const CVector v(body->lvel[0], body->lvel[1], body->lvel[2]);
    const CVector w(body->avel[0], body->avel[1], body->avel[2]);
    CVector drag = v * (-0.01f * m * v.length());
    depth = std::min(depth, 1.0f);
    // Replaces the vertical drag with lift plus strong damping, which stops floating bodies from
    // bobbing for ever. At depth 0.25 and no vertical speed the force is 16 times the mass; depth
    // is capped at 1, so lift stops at 64 times.
    drag.y = m * (64.0f * depth - 8.0f * v.y);
    const float rx = v.x - flowX, rz = v.z - flowZ;
    if (rx * rx + rz * rz > 1.1f) {
        const float s = std::sqrt(rx * rx + rz * rz);
        // Extra drag against horizontal movement relative to the flow. At relative speed 3 it is
        // 0.2 * 8 = 1.6 times the mass. It starts close to zero at the threshold, so there is no
        // sudden jerk, and the second term limits it at extreme speeds.
        const float pull = m * std::min(0.2f * (s * s - 1.0f), 30.0f * s);
        drag.x -= rx / s * pull;
        drag.z -= rz / s * pull;
    }
    const float spin2 = w * w;
    float k = 0.05f;
    if (spin2 > 4.2f) {
        // Fast spin is damped harder: a squared spin of 5 gives k = 0.05 + 0.01 = 0.06. Here too
        // the extra part starts close to zero at its threshold.
        k += std::min(0.01f * (spin2 - 4.0f), 10.0f * std::sqrt(spin2));
    }
    CVector local = bodyMatrix.xformI2B(w);
    local = CVector(local.x * body->mass.I[0], local.y * body->mass.I[5], local.z * body->mass.I[10]);
    const CVector damping = bodyMatrix.xformB2I(local) * k;
    // A body at rest stays asleep unless something struck it this frame.
    if (body->autoDisableTimer != 1.0f && drag * drag <= m * m && spin2 <= 0.1f) {
        // True because the body is in the water, so the caller still counts it towards the
        // floating limit.
        return true;
    }
    force = drag;
    torque = damping * -1.0f;
    return true;
}

bool CWaterActorBase::getWaterHeight(const CVector& point, float* out) {
    const CVector local = bodyMatrix.xformI2B(point - pos);
    const float gx = local.x + 0.5f * size.x, gz = local.z + 0.5f * size.z;
    // The upper bounds are exclusive so that the division below gives an index inside the grid.
    // Written as a negated test, it also rejects a NaN coordinate.
    if (!(gx >= 0.0f && gx < size.x && gz >= 0.0f && gz < size.z)) {
        return false;
    }
    // Accepts points from 5 above the box to 20 below it, so a deeply sunk body still finds its
    // surface while one far overhead does not.
    if (local.y > boundingBox.max.y + 5.0f || local.y < boundingBox.min.y - 20.0f) {
        return false;
    }
    // A null out asks only whether the point is within the water. Otherwise the height is that of
    // the one cell under the point, not blended: pos.y 10, calmH 2 and a cell at 2.3 give 10.3.
    if (out) {
        const int i = wrapIndex(int(gx / mCellX), maxWaterX), j = wrapIndex(int(gz / mCellZ), maxWaterZ);
        *out = pos.y + mCurGrid[j * maxWaterX + i] - calmH;
    }
    return true;
}

// ---- Queries and damage ---------------------------------------------------------------------------

bool CWaterActorBase::collideWithMe(CCollisionInfo& info) {
    // Set before the purpose is checked, so the ground type is written even when this returns
    // false.
    info.context.groundType = groundType;
    if (info.purpose == 4 || info.purpose == 5 || info.purpose == 7) {
        return collideWithMyBoundingBox(info);
    }
    return false;
}

bool CWaterActorBase::getHurt(SDamageInfo& damage) {
    damage.hitTaken = true;
    if (!CActor::getHurt(damage)) {
        return false;
    }
    const CVector local = bodyMatrix.xformI2B(damage.collisionPoint - pos);
    const float gx = local.x + 0.5f * size.x, gz = local.z + 0.5f * size.z;
    // Here the far edge is included, so a hit exactly on it gives an index equal to the side,
    // which wrapIndex turns to 0. A volume without grids takes no ripple.
    if (!(gx > 0.0f && gx <= size.x && gz > 0.0f && gz <= size.z) || !mCurGrid) {
        return false;
    }
    // A single hit is capped at strength 20, or 6 here, while continuous damage is added without a
    // cap. Strength 10 alone gives 3.
    const float A = 0.3f * std::min(damage.strength, 20.0f) + damage.continuousStrength;
    const float u1 = fRand(0.0f, 1.0f);
    const float u2 = fRand(0.0f, 1.0f);
    const float t = getGameFrameTime();
    if (t <= 0.0f) {
        return true; // no time passes: the ripple's amounts are all zero
    }
    const int ci = int(gx / mCellX), cj = int(gz / mCellZ);
    auto at = [&](int di, int dj) -> float& {
        return mCurGrid[wrapIndex(cj + dj, maxWaterZ) * maxWaterX + wrapIndex(ci + di, maxWaterX)];
    };
    const int c = wrapIndex(cj, maxWaterZ) * maxWaterX + wrapIndex(ci, maxWaterX);
    const float v = (mCurGrid[c] - mPrevGrid[c]) / t;
    // An upward speed between A and 2A, cut so that the cell's present speed plus this does not
    // pass 2A. With A = 3, u1 = 0.5 and v = 4, 4.5 would make 8.5, so it becomes 2. Repeated hits
    // on one spot therefore do not pile up.
    float centre = A * (1.0f + u1);
    if (centre + v > 2.0f * A) {
        centre = 2.0f * A - v;
    }
    const float edge = A * (u2 - 0.5f);
    // Only the newest grid is raised. The previous one stays as it was, so the cell gains height
    // now and upward velocity in the next wave step.
    at(0, 0) += (centre + edge) * t;
    const int edges[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const int* e : edges) {
        at(e[0], e[1]) += edge * t;
    }
    const int diagonals[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (const int* e : diagonals) {
        // The diagonal cells follow the centre at half strength, while the four direct neighbours
        // get only the random part, which can raise or lower them.
        at(e[0], e[1]) += (centre + edge) * t * 0.5f;
    }
    return true;
}

// ---- Drawing ------------------------------------------------------------------------------------

void CWaterActorBase::addToDisplayList(CDisplayList& list) {
    // Before set-up there is nothing to draw, and the water is left out of mirror scenes.
    if (!mCurGrid || (list.numScenes > 0 && list.scenes && list.scenes[0].kind == kSceneMirror)) {
        return;
    }
    const CVector camera =
        list.numScenes > 0 && list.scenes ? list.scenes[0].visibility.mPos : CMini3D::getViewPosition();
    // Without the underneath flag, the surface is dropped once the camera is lower than the
    // deepest trough of the starting waves.
    if (underneathFlag == 0 && camera.y <= pos.y - initRandDH) {
        return;
    }
    const int cells = maxWaterX * maxWaterZ;
    // Room for the struct and both arrays behind it: a 16 x 16 grid adds 2 * 256 * 4 = 2048 bytes.
    const int bytes = int(sizeof(SWaterDrawData)) + 2 * cells * int(sizeof(float));
    instance(list);
    CDisplayListNode* node = list.addNode(boundingBox, displayListCallback, kNodeTransparent, bytes, nullptr);
    // Restored before the null test, so the instance state is undone even when no node could be
    // added.
    list.instanceRestore();
    if (!node) {
        return;
    }
    SWaterDrawData* d = static_cast<SWaterDrawData*>(const_cast<void*>(node->userData));
    d->position = pos;
    d->orientation = bodyMatrix;
    d->size = size;
    d->cellsX = maxWaterX;
    d->cellsZ = maxWaterZ;
    d->cellX = mCellX;
    d->cellZ = mCellZ;
    d->calmH = calmH;
    d->color = color;
    d->opacity = opacity;
    d->renderMode = basePassFlag;
    d->isReflective = isReflective;
    d->circleFlag = circleFlag;
    d->material = mMaterial;
    d->reflectionMap = reflectionMap;
    d->animFrame = mAnimFrame;
    float* copy = const_cast<float*>(d->grid());
    // The callback draws from this copy, so it does not depend on the grids being left alone after
    // this call.
    std::memcpy(copy, mCurGrid, size_t(cells) * sizeof(float));
    std::memcpy(copy + cells, waterShadow, size_t(cells) * sizeof(float));
    // Reached only when a node was added, so a volume skipped above is not marked as seen this
    // frame.
    lastVisibleFrame = gFrameNumber;
}

void CWaterActorBase::displayListCallback(SDisplayListCallbackInfo* info) {
    // These passes are left at once, before any render state is changed, so there is nothing to
    // restore.
    if (CMini3D::renderToTextureFlag || CMini3D::inCubeMapRender || CMini3D::inShadowMapRender ||
        CMini3D::inShadowCubeRender) {
        return;
    }
    const SWaterDrawData& d = *static_cast<const SWaterDrawData*>(info->node->userData);
    CVector light(-0.5f, -1.0f, -0.5f);
    light.normalize();
    CMini3D::setLightVector(light, 0);
    CMini3D::setLightColor(0.5f, 0.5f, 0.5f, 0);
    // Turns off the other lights, so the surface looks the same whatever was lit before it was
    // drawn.
    for (int i = 1; i < 8; ++i) {
        CMini3D::setLightColor(0.0f, 0.0f, 0.0f, i);
    }
    CMini3D::setAmbientLight(0.5f);
    // The drawing below changes all five of these, and they are put back at the end. A return
    // added in between would leak the water's settings into whatever is drawn next.
    const uint32_t savedColour = CMini3D::constantColorARGB;
    const int savedBlend = CMini3D::blendFlag;
    const int savedDestBlend = CMini3D::destBlendFlag;
    const int savedCull = CMini3D::cullMode;
    const int savedPoly = CMini3D::polyFlag;
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
    CMini3D::instance(d.orientation, d.position);
    CMini3D::setCullMode(2);
    CMini3D::setPolyType(0xC0);

    if (d.renderMode != eRenderMaterialOpaque) {
        // Refraction: the screen behind, tinted by the colour, seen through the surface.
        if (d.opacity != 1.0f) {
            CMini3D::copyBackBufferToRenderTexture(0, 0.0f, 0.0f, 0.0f, 0.0f, EMultiTextureBlend(0));
        }
        CMini3D::beginRenderToTexture(0, 2);
        CMini3D::selectWhiteTexture(ETextureStage(0));
        // The opacity becomes the alpha byte, cut down to a whole number: 0.5 gives 127. At full
        // opacity the tint hides the screen entirely, which is why the copy above can be skipped.
        CMini3D::setARGB((d.color & 0x00FFFFFFu) | uint32_t(int(d.opacity * 255.0f)) << 24);
        CMini3D::blendFlag = 1;
        const bool known = gSpecialTextures.mCount > 0;
        CMini3D::boxFill(0, 0, known ? gSpecialTextures.mWidth[0] : 0, known ? gSpecialTextures.mHeight[0] : 0);
        CMini3D::endRenderToTexture();
        // Blending goes off for the grid itself, since the render texture already holds the screen
        // mixed with the tint.
        CMini3D::blendFlag = 0;
        CMini3D::setARGB(0xFFFFFFFFu);
        CMini3D::selectRenderTexture(0, ETextureStage(1));
        drawWaterGrid(d, ePassRefraction);
        // Stage 1 must be freed again, or the base pass that follows would still have the
        // refraction texture bound there.
        CMini3D::disableTextureStage(ETextureStage(1));
    }
    switch (d.renderMode) {
    case eRenderAnimatedTexture:
        CMini3D::blendFlag = 1;
        CMini3D::setOpacity(0.125f);
        // Each texture shows for two counts of mAnimFrame: counts 6 and 7 both pick number 3. The
        // clamp keeps the index inside the array.
        CMini3D::texture(&waterTex[std::clamp(d.animFrame / 2, 0, kWaterTextures - 1)], ETextureStage(0));
        drawWaterGrid(d, ePassBase);
        break;
    case eRenderMaterial:
    case eRenderMaterialOpaque:
        if (d.material) {
            CMini3D::blendFlag = 1;
            // Over the refraction the material is only a faint layer; in the opaque mode there is
            // no refraction beneath, so the volume's own opacity is used.
            CMini3D::setOpacity(d.renderMode == eRenderMaterial ? 0.125f : d.opacity);
            d.material->select();
            drawWaterGrid(d, ePassBase);
        }
        break;
    default:
        break;
    }
    if (d.isReflective) {
        CMini3D::blendFlag = 1;
        CMini3D::setDestBlend(1);
        CMini3D::setOpacity(0.25f);
        // A local copy, because the node's data is read as const here and the texture call takes a
        // pointer it may write through.
        textureStruct reflection = d.reflectionMap;
        CMini3D::texture(&reflection, ETextureStage(1));
        drawWaterGrid(d, ePassReflection);
        CMini3D::disableTextureStage(ETextureStage(1));
    }
    CMini3D::instanceRestore();
    CMini3D::setARGB(savedColour);
    CMini3D::blendFlag = savedBlend;
    CMini3D::setDestBlend(savedDestBlend);
    CMini3D::setCullMode(savedCull);
    CMini3D::setPolyType(savedPoly);
}
