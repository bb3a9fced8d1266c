// Breakable glass (see glass.h).
#include "engine/environment/glass.h"

#include "engine/actors/level_actors.h"
#include "engine/actors/property_rows.h"
#include "engine/characters/character_classes.h"
#include "engine/collision/collide_main.h"
#include "engine/files/text/value_text.h"
#include "engine/files/text/writer.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/math/xform.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/media/effects/particle_fx.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/geom.h"
#include "engine/physics/geom_container.h"
#include "engine/physics/physics.h"
#include "engine/render/frame_number.h"
#include "engine/render/mini3d.h"
#include "engine/scene/display_list.h"
#include "engine/scene/scene_classes.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <strings.h>

namespace {

// Runs a glass pane from level load to its last falling shard. A hit or collision that passes the
// breakable condition leads to shatter, which cuts the pane into a web of polygons round the
// impact. From then on process moves the loose pieces and frees the rim pieces one at a time,
// while the render callback draws either the whole quad or the two piece lists. Pieces come from
// one static pool shared by the panes, where a set owner marks a slot as taken. Pane space has x
// from -W/2 to W/2 and y from 0 at the bottom edge to H.
constexpr float kThickness = 0.1f;
constexpr float kNoFloor = -999.9f;
constexpr float kFloorRayLength = 64.0f;
constexpr float kBurstDrop = 1.5f; // a piece landing after a longer fall bursts
constexpr unsigned kCollideBits = 0x10DF;
// Rim pieces use this up at the full rate and inner pieces at half of it, so once moving they last
// 2 and 4 seconds unless a burst ends them sooner.
constexpr float kPieceLife = 2.0f;

// A uniform draw in [0, 1) from the engine generator.
float unitDraw() {
    return fRand(0.0f, 1.0f);
}

// The node's per-frame record.
struct SGlassRenderData {
    CVector pos;
    CMatrix orient;
    // The textures and both piece lists are held by pointer, not by value, so the pane and its
    // pieces must still exist when the node is drawn.
    const textureStruct* glassTexture;
    const textureStruct* reflectionMap;
    const SPiece* activeList;
    const SPiece* waitingList;
    CVector glassSize;
    float opacity;
    bool broken;
};

// The floor height below a point: the last hit of a 64-ft ray straight down, or none.
float floorBelow(const CVector& from) {
    CCollisionInfo query;
    query.setupRay(from, from - CVector(0.0f, kFloorRayLength, 0.0f));
    if (!gPortalSet->collisionDetection(query) || query.resultCount <= 0) {
        return kNoFloor;
    }
    return query.resultList[std::max(query.resultCount - 1, 0)].point.y;
}

CEulerAngles scaled(const CEulerAngles& a, float k) {
    return CEulerAngles(a.pitch * k, a.heading * k, a.bank * k);
}

// The renderer's lighting as the pane takes it over, put back when the drawing ends.
class CGlassLightingScope {
  public:
    CGlassLightingScope() {
        CMini3D::getAmbientLight(&mAmbient[0], &mAmbient[1], &mAmbient[2]);
        for (int i = 0; i < 8; ++i) {
            mDir[i] = CMini3D::iLightDir[i];
            CMini3D::getLightColor(&mColour[i][0], &mColour[i][1], &mColour[i][2], i);
        }
        mLighting = CMini3D::useLighting;
        mBlend = CMini3D::blendFlag;
        mAlpha = CMini3D::constantColorA;
        mColourR = CMini3D::constantColorR;
        mColourG = CMini3D::constantColorG;
        mColourB = CMini3D::constantColorB;
        mColourWord = CMini3D::constantColorARGB;
    }
    ~CGlassLightingScope() {
        CMini3D::setAmbientLight(mAmbient[0], mAmbient[1], mAmbient[2]);
        for (int i = 0; i < 8; ++i) {
            CMini3D::setLightVector(mDir[i], i);
            CMini3D::setLightColor(mColour[i][0], mColour[i][1], mColour[i][2], i);
        }
        CMini3D::setLightEnable(mLighting);
        CMini3D::blendFlag = mBlend;
        CMini3D::setARGB(mAlpha, mColourR, mColourG, mColourB);
        // The packed word is written after setARGB so that it ends up exactly as it was read,
        // whatever setARGB does with it.
        CMini3D::constantColorARGB = mColourWord;
        // The clamp mode has no saved copy. The reflection pass leaves stage 0 at 3, so it is put
        // to 0 here rather than to an earlier value.
        CMini3D::setTextureClamp(0, ETextureStage(0));
    }
    CGlassLightingScope(const CGlassLightingScope&) = delete;
    CGlassLightingScope& operator=(const CGlassLightingScope&) = delete;

  private:
    CSaveCullMode mCull;
    CSaveDestBlend mDest;
    CSaveMultiTextureBlend mMtb;
    float mAmbient[3];
    CVector mDir[8];
    float mColour[8][3];
    int mLighting;
    int mBlend;
    float mAlpha, mColourR, mColourG, mColourB;
    uint32_t mColourWord;
};

// Lights 0 to 2 fold into the ambient by how squarely they face the pane, then every light
// goes dark: the pane reads as evenly lit from both sides.
void flattenLighting() {
    float a[3];
    CMini3D::getAmbientLight(&a[0], &a[1], &a[2]);
    for (int i = 0; i < 3; ++i) {
        if (!CMini3D::isLightActive(i)) {
            continue;
        }
        float c[3];
        CMini3D::getLightColor(&c[0], &c[1], &c[2], i);
        // The absolute value makes a light behind the pane count as much as one in front. A colour
        // channel of 0.6 with a z of -0.5 adds 0.3 to the ambient.
        const float z = std::fabs(CMini3D::getLightVector(i).z);
        for (int k = 0; k < 3; ++k) {
            a[k] += c[k] * z;
        }
        CMini3D::setLightColor(0.0f, 0.0f, 0.0f, i);
    }
    CMini3D::setAmbientLight(std::min(a[0], 1.0f), std::min(a[1], 1.0f), std::min(a[2], 1.0f));
    // All eight directions are zeroed, while colours are cleared only for active lights among the
    // first three. CGlassLightingScope must have saved both before this runs, or the zeros would
    // be what it puts back.
    for (int i = 0; i < 8; ++i) {
        CMini3D::setLightVector(CVector(0.0f, 0.0f, 0.0f), i);
    }
}

// The whole pane: one quad of two triangles, corners and texture coordinates in a fixed order.
void paneQuad(const CVector& size, SVertex* v) {
    const float w = 0.5f * size.x, h = size.y;
    const float corner[4][4] = {{w, h, 1, 0}, {-w, h, 0, 0}, {-w, 0, 0, 1}, {w, 0, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        v[i] = SVertex{corner[i][0], corner[i][1], 0.0f, 0.0f, 0.0f, 1.0f, corner[i][2], corner[i][3]};
    }
}

// Both triangles share the diagonal from corner 2 (bottom left) to corner 0 (top right), so these
// indices depend on the corner order in paneQuad.
const unsigned short kPaneIndices[6] = {2, 1, 0, 2, 0, 3};

void renderPieces(const SPiece* list, float opacity) {
    for (const SPiece* p = list; p; p = p->next) {
        p->render(opacity);
    }
}

CGlass* glassSelf(void* block, int offset, const char* method) {
    return static_cast<CGlass*>(kelvoArgReceiver(block, offset, int(sizeof(CGlass)), "CGlass", method));
}

} // namespace

// ---- The pool -------------------------------------------------------------------------------

SPiece CGlass::pieceList[CGlass::kPoolSize];
// The next slot to hand out. It runs round the pool without looking for a free slot, so when the
// pool is full the slot it meets holds the oldest piece.
int CGlass::nextPiece = 0;
// Scratch space for spider, refilled on each break and shared by all panes. Nothing in it is
// needed once the pieces are made.
CVector CGlass::spiderVertex[CGlass::kRings][CGlass::kSpokes];
// Burst effects and their sounds are shared by all panes, so at most kBurstSlots of these effects
// run at once.
int CGlass::partEffectArray[CGlass::kBurstSlots];
HSoundInstance CGlass::soundEffectArray[CGlass::kBurstSlots];
const char* const CGlass::kBreakSoundName = "glass/break";
// Counts the constructed panes, so that the pool is wiped only when no pane can still hold
// pointers into it.
int CGlass::livePanes = 0;

void CGlass::resetPiecePool() {
    // Zeroed memory gives each slot a null owner, which is what marks it as free. Wiping while a
    // pane still has pieces would cut its lists short, so the callers do this only for the first
    // and the last pane.
    std::memset(static_cast<void*>(pieceList), 0, sizeof(pieceList));
    nextPiece = 0;
}

// ---- Polygons and pieces ----------------------------------------------------------------------

namespace {

// One Sutherland-Hodgman pass; `axis` 0 clips x, 1 clips y; `keepBelow` keeps coordinates at or
// below the limit.
void clipAgainst(SGlassPolygon& dst, const SGlassPolygon& src, float limit, int axis, bool keepBelow) {
    // The target is emptied before the source is read, so the two must be different polygons.
    dst.numVerts = 0;
    // The mark is carried from pass to pass: a piece cut by an earlier side stays a rim piece even
    // if the later passes leave it alone.
    dst.edge = src.edge;
    auto coord = [axis](const CVector& p) { return axis == 0 ? p.x : p.y; };
    auto inside = [&](const CVector& p) { return keepBelow ? coord(p) <= limit : coord(p) >= limit; };
    auto emit = [&dst](const CVector& p) {
        // Each pass adds at most one corner to a convex polygon, so 8 holds four passes over a
        // quad; the guard keeps a degenerate input inside the record.
        if (dst.numVerts < SGlassPolygon::kMaxVerts) {
            dst.verts[dst.numVerts++] = p;
        }
    };
    for (int i = 0; i < src.numVerts; ++i) {
        const CVector& c = src.verts[i];
        const CVector& d = src.verts[(i + 1) % src.numVerts];
        const bool cIn = inside(c), dIn = inside(d);
        if (cIn) {
            emit(c);
        }
        if (cIn != dIn) {
            // The two ends lie on different sides of the limit, so the divisor cannot be zero.
            // With a limit of 2 and an edge from x = 1 to x = 3, t is 0.5 and the new corner lies
            // halfway.
            const float t = (limit - coord(c)) / (coord(d) - coord(c));
            emit(c + (d - c) * t);
            // Only a real crossing marks the piece as touching the frame. A corner exactly on the
            // limit counts as inside and by itself marks nothing.
            dst.edge = 1;
        }
    }
}

} // namespace

void SGlassPolygon::clipRight(const SGlassPolygon& src, float limit) {
    clipAgainst(*this, src, limit, 0, true);
}

void SGlassPolygon::clipLeft(const SGlassPolygon& src, float limit) {
    clipAgainst(*this, src, limit, 0, false);
}

void SGlassPolygon::clipTop(const SGlassPolygon& src, float limit) {
    clipAgainst(*this, src, limit, 1, true);
}

void SGlassPolygon::clipBot(const SGlassPolygon& src, float limit) {
    clipAgainst(*this, src, limit, 1, false);
}

// Takes over the clipped outline and puts the piece at rest at the mean of its corners. The
// polygon needs at least one corner, since the sum is divided by the count; spider passes on only
// those with three or more. The world position kept here is the height from which the later fall
// is measured.
void SPiece::push(const SGlassPolygon& src, const CGlass* pane) {
    numVerts = src.numVerts;
    edge = src.edge;
    CVector sum(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < numVerts; ++i) {
        verts[i] = src.verts[i];
        sum += verts[i];
    }
    pos = sum / float(numVerts);
    startWorldPos = pane->pos + pane->bodyMatrix.xformB2I(pos);
    orient = CEulerAngles(0.0f, 0.0f, 0.0f);
    vel = CVector(0.0f, 0.0f, 0.0f);
    angVel = CEulerAngles(0.0f, 0.0f, 0.0f);
    accel = CVector(0.0f, 0.0f, 0.0f);
}

// Builds the drawing vertices relative to the piece's centre, so that the piece can spin about it.
// The first numVerts entries face one way and the next numVerts repeat them with the normal
// reversed. It relies on push having set the corners and pos.
void SPiece::computeVertexList(const CVector& size) {
    const CVector& a = verts[0];
    const CVector& b = verts[1];
    const CVector& c = verts[2];
    CVector n = (b - a).crossProduct(c - b);
    // Three corners in one line give a zero cross product, which cannot be normalized, so such a
    // piece keeps a zero normal.
    if (n.length() > 0.0f) {
        n.normalize();
    } else {
        n = CVector(0.0f, 0.0f, 0.0f);
    }
    for (int i = 0; i < numVerts; ++i) {
        const CVector p = verts[i] - pos;
        // Texture coordinates come from the place in the whole pane, so the pieces together still
        // show the picture paneQuad drew. On a 4 by 4 pane the corner (1, 3) gets u = 0.75 and v =
        // 0.25.
        const float u = (0.5f * size.x + verts[i].x) / size.x;
        const float v = 1.0f - verts[i].y / size.y;
        // The host's basis vertex carries a colour word the lit faces take as white.
        vertexList[i] = SVertexBasis{p.x, p.y, p.z, n.x, n.y, n.z, u, v, 1, 0, 0, 0, 1, 0, 0, 0, 0xFFFFFFFFu};
        vertexList[numVerts + i] =
            SVertexBasis{p.x, p.y, p.z, -n.x, -n.y, -n.z, u, v, -1, 0, 0, 0, -1, 0, 0, 0, 0xFFFFFFFFu};
    }
}

// Moves one piece by a time step and returns false once it may be unlinked. A burst only sets life
// to 0 and still returns true, so the piece leaves its list on the following call. Only pieces on
// the active list come here; those waiting in the frame neither move nor age.
bool SPiece::process(float dt, float clock) {
    if (startDist > clock) {
        return true; // the crack front has not reached it yet
    }
    if (life <= 0.0f) {
        return false;
    }
    life -= edge ? dt : 0.5f * dt;
    // Velocity, position and acceleration are all in pane space. Spider has already turned gravity
    // into that space, so a tilted pane still drops its pieces straight down in the world.
    vel += accel * dt;
    pos += vel * dt;
    orient = CEulerAngles(orient.pitch + angVel.pitch * dt, orient.heading + angVel.heading * dt,
                          orient.bank + angVel.bank * dt);

    CGlass* pane = owner;
    CXForm local, paneToWorld;
    local.setupLocalToParent(pos, orient);
    paneToWorld.setupLocalToParent(pane->pos, pane->bodyMatrix);
    // The order matters: the piece's own turn and offset apply first, then the pane's placement in
    // the world.
    const CXForm world = local * paneToWorld;
    CVector centre = pane->pos + pane->bodyMatrix.xformB2I(pos);
    float lowest = 1e6f;
    for (int i = 0; i < numVerts; ++i) {
        const CVector p = CVector(vertexList[i].x, vertexList[i].y, vertexList[i].z) * world;
        lowest = std::min(lowest, p.y);
    }
    // The lowest corner is tested, not the centre, so a tilted piece rests on its tip. The centre
    // is lifted by the overlap in world space and then turned back into pane space, because pos is
    // stored there.
    if (lowest < pane->floorHeight) {
        centre.y += pane->floorHeight - lowest;
        pos = pane->bodyMatrix.xformI2B(centre - pane->pos);
        // A piece that started at y = 3 and lands with its centre at 0.1 has fallen 2.9 and
        // bursts; one that started at 1.2 has fallen 1.1 and bounces.
        if (startWorldPos.y - centre.y > kBurstDrop) {
            if (!pane->shardFxName.isEmpty()) {
                // The first slot whose effect has ended is reused. If all are busy, the piece
                // vanishes with neither effect nor sound, since the sound is started only along
                // with an effect.
                for (int& slot : CGlass::partEffectArray) {
                    if (CParticleFx::isEffectActive(slot)) {
                        continue;
                    }
                    slot = CParticleFx::startEffect(pane->shardFxName, 0, true);
                    CParticleFx::setEffectPosition(slot, centre);
                    CParticleFx::setEffectOrientation(slot, CEulerAngles(0.0f, 0.0f, 0.0f));
                    CParticleFx::setEffectDuration(slot, 0.1f);
                    for (HSoundInstance& sound : CGlass::soundEffectArray) {
                        if (!sound.isActive()) {
                            sound = pane->landSound.start(pane->pos, this, nullptr, 0);
                            break;
                        }
                    }
                    break;
                }
            }
            life = 0.0f;
        } else {
            // The whole velocity is reversed and halved, sideways motion included, and the spin is
            // reversed at three quarters of its speed.
            vel *= -0.5f;
            angVel = scaled(angVel, -0.75f);
        }
    }
    return true;
}

void SPiece::render(float opacity) const {
    // The index array below is sized for kMaxVerts corners, so a larger count would write past its
    // end, and fewer than three corners form no triangle.
    if (numVerts < 3 || numVerts > kMaxVerts) {
        GTFO("CPiece::render - Can't render %d sides", numVerts);
    }
    const int n = numVerts;
    unsigned short indices[3 * (2 * kMaxVerts - 4)];
    int k = 0;
    for (int i = 1; i <= n - 2; ++i) {
        indices[k++] = 0;
        indices[k++] = (unsigned short)i;
        indices[k++] = (unsigned short)(i + 1);
    }
    // The back fan runs through the second half of the vertices in the opposite direction, so its
    // triangles face the other way. With n = 4 the front is 0 1 2 and 0 2 3, the back 7 6 4 and 6
    // 5 4.
    for (int j = 0; j <= n - 3; ++j) {
        indices[k++] = (unsigned short)(2 * n - 1 - j);
        indices[k++] = (unsigned short)(2 * n - 2 - j);
        indices[k++] = (unsigned short)n;
    }
    // Life starts at 2, so a fresh piece is drawn with twice the given opacity, and the value
    // falls evenly to 0 as life runs out.
    CMini3D::setOpacity(opacity * life);
    CMini3D::instance(orient, pos);
    // The two fans are 2n - 4 triangles: a count of 2n - 2 would send two triangles of
    // indices never written.
    CMini3D::polyList(vertexList, 2 * n, indices, k / 3);
    CMini3D::instanceRestore();
}

// ---- The pane -------------------------------------------------------------------------------

int CGlass::fileVersion = 1;

CEntity* CGlass::CreateFunc() {
    return new (std::nothrow) CGlass;
}

CGlass::CGlass()
    : glassSize(4.0f, 4.0f, kThickness), opacity(0.5f), shattered(0), mirrorFlag(0),
      breakableCondition("bool <actor>_testIsBreakable(@CGlass glass)", 8),
      eventToRaiseWhenBroken("void <actor>_onBroken(@CGlass glass)", 4), reflectInEditor(0), activeList(nullptr),
      waitingList(nullptr), breakOnCharCollision(0), floorHeight(0.0f), shatterClock(0.0f), releaseTimer(0.0f),
      geom(nullptr), obsType(0) {
    if (livePanes++ == 0) {
        resetPiecePool(); // the first pane of a level
    }
    materialName = "Glass";
    glassTexture.setName("REDSPARK.tga");
    reflectionMap.setName("reflect.tga");
    breakableCondition.setData("true");
}

CGlass::~CGlass() {
    // The pieces must go back before the pane dies. A slot that kept its owner would make a later
    // break in another pane call removePiece on a destroyed object.
    releasePieces();
    CGlass::freeMemory();
    if (--livePanes == 0) {
        resetPiecePool(); // the level's last pane is gone
    }
}

// Hands back every piece of both lists by clearing its owner. The next pointer is read before it
// is cleared, or the walk would stop at the first piece.
void CGlass::releasePieces() {
    for (SPiece* list : {activeList, waitingList}) {
        for (SPiece* p = list; p;) {
            SPiece* next = p->next;
            p->owner = nullptr;
            p->next = nullptr;
            p = next;
        }
    }
    activeList = waitingList = nullptr;
}

void CGlass::freeMemory() {
    if (geom) {
        GeomDestroy(geom);
        geom = nullptr;
    }
}

// The pane size has no row in the property table, so it is read here and written in writeText; the
// two must use the same key. The thickness read with it does not last, because setup overwrites z.
bool CGlass::readPropertyText(const char* key, CInStream& in, String& error) {
    if (strcasecmp(key, "glassSize") == 0) {
        return CRWBase::readText_CVector(in, &glassSize, error);
    }
    return CActor::readPropertyText(key, in, error);
}

bool CGlass::writeText(CWriter& writer, String& error) {
    return CActor::writeText(writer, error) && writer.write_CVector("glassSize", &glassSize, error);
}

void CGlass::onEnabled(bool on) {
    CActor::onEnabled(on);
    if (geom) {
        on ? GeomEnable(geom) : GeomDisable(geom);
    }
}

void CGlass::setPos(const CVector* newPos, const CMatrix* matrix) {
    CActor::setPos(newPos, matrix);
    placeGeom();
}

void CGlass::placeGeom() {
    if (!geom) {
        return;
    }
    // The pane's origin is the middle of its bottom edge, while the physics box is placed by its
    // centre, hence the shift by half the height along the pane's own y axis. A pane 4 high has
    // its box centre 2 above pos.
    const CVector c = pos + bodyMatrix.getBodyYAxisInInertialSpace() * (0.5f * glassSize.y);
    GeomSetPosition(geom, c.x, c.y, c.z);
    float R[12];
    matrixToRotation(bodyMatrix, R);
    GeomSetRotation(geom, R);
}

// Prepares the pane for play and can be run again, since old pieces and the old physics box are
// released first. A failing shard effect, script event or texture makes it return false; a missing
// sound only adds a warning, and an empty break sound name adds none.
bool CGlass::setup(String& error, CStrList& warnings) {
    glassSize.z = kThickness;
    if (!CActor::setup(error, warnings)) {
        return false;
    }
    const float W = glassSize.x, H = glassSize.y, T = glassSize.z;
    setBoundingBox(CBoundingBox3D(CVector(-0.5f * W, 0.0f, -0.5f * T), CVector(0.5f * W, H, 0.5f * T)));
    // Only this pane's own pieces go back: other panes' pieces may still be falling.
    releasePieces();
    if (!shardFxName.isEmpty() && !CParticleFx::cacheEffect(shardFxName, error, warnings)) {
        return false;
    }
    for (int i = 0; i < kBurstSlots; ++i) {
        partEffectArray[i] = 0;
        soundEffectArray[i] = HSoundInstance();
    }
    timeFactor.reset();
    timeFactor.setObjType(eTimeFactorObjectTypeGame);

    // The old box has to be destroyed before the pointer is overwritten, or a second setup would
    // leave it behind in the physics space.
    freeMemory();
    geom = CreateBox(gPhysics->mSpace, W + 0.01f, H + 0.01f, T + 0.01f);
    GeomSetMaterial(geom, eGeomMaterialGlass);
    GeomSetCategoryBits(geom, 4);
    GeomSetCollideBits(geom, kCollideBits);
    GeomSetGroundType(geom, 12);
    GeomEnable(geom);
    GeomSetActor(geom, this);
    // The pane is the context for the contact callback, so the box must not outlive it; the
    // destructor destroys the box through freeMemory.
    GeomSetNotifyContext(geom, this);
    GeomSetNotifyContactCallback(geom, &CActorBase::standardActorODEContactNotify);
    GeomSetNotifyContactThreshold(geom, 0.0f);
    placeGeom();

    if (!breakableCondition.setup(error) || !eventToRaiseWhenBroken.setup(error)) {
        return false;
    }
    String soundError;
    if (!breakSound.cache(breakWavName, soundError, warnings, true) && !breakWavName.isEmpty()) {
        warnings.addf("%s", static_cast<const char*>(soundError));
    }
    if (!landSound.cache(kBreakSoundName, soundError, warnings, true)) {
        warnings.addf("%s", static_cast<const char*>(soundError));
    }
    // A pane that names this texture gets the constructor's default instead. The swap has to come
    // before the caching below, which works on the name.
    if (strcasecmp(glassTexture.name, "HEADLITE.RAW") == 0) {
        glassTexture.setName("REDSPARK.tga");
    }
    if (!CMini3D::cacheTexture(&glassTexture, error, warnings) ||
        !CMini3D::cacheTexture(&reflectionMap, error, warnings)) {
        return false;
    }
    actorFlags |= kActorFlag_Draws | kActorFlag_Collidable;
    // An unbroken pane has no work per frame, so it stays off the processing candidates until
    // shatter sets the flag.
    actorFlags &= ~kActorFlag_ProcessCandidate;
    return true;
}

// ---- Breaking -------------------------------------------------------------------------------

bool CGlass::getHurt(SDamageInfo& damage) {
    // The hit counts as taken even when the condition forbids breaking or the pane is already
    // broken.
    damage.hitTaken = true;
    if (!shattered && callEventConditionPassingThis(breakableCondition)) {
        shatter(&damage.collision.result.point);
    }
    return true;
}

// The condition is asked once for the whole batch of contacts. Contacts with characters are passed
// over unless breakOnCharCollision is set, and the first contact left breaks the pane at its
// point. Returns true only if the pane broke during this call.
bool CGlass::convertCollisionToDamage(int count, SCollisionNotify* reports) {
    if (shattered || !callEventConditionPassingThis(breakableCondition)) {
        return false;
    }
    for (int i = 0; i < count && !shattered; ++i) {
        CActor* other = reports[i].other.actor;
        if (other && CEntity::cast(other, CCharacter::registryEntry.nameHash) && !breakOnCharCollision) {
            continue;
        }
        shatter(&reports[i].result.point);
    }
    return shattered != 0;
}

bool CGlass::isAIObstacle(CActor*) {
    return obsType == 3;
}

void CGlass::shatter(const CVector* wPos) {
    if (shattered) {
        return;
    }
    callEventCommandPassingThis(eventToRaiseWhenBroken);
    const CVector forward = bodyMatrix.getBodyZAxisInInertialSpace() * 2.0f;
    // The rays start 2 units to either side of the pane, and the lower floor wins. If one side has
    // no floor within reach the result is -999.9, so pieces on both sides fall without landing
    // until their life runs out.
    floorHeight = std::min(floorBelow(pos + forward), floorBelow(pos - forward));

    shattered = 1;
    if (geom) {
        gPhysics->activateIsland(geom);
        GeomSetCollideBits(geom, 0);
        GeomDisable(geom);
    }
    // Spider works in pane space, so the world point is made relative to the pane's origin and
    // turned into its axes.
    CVector impact = bodyMatrix.xformI2B(*wPos - pos);
    actorFlags &= ~kActorFlag_Collidable;
    actorFlags |= kActorFlag_ProcessCandidate;
    // This ends the pane's part as an obstacle: isAIObstacle tests for 3 and the purpose 12 query
    // for 1.
    obsType = 0;
    spider(&impact);
    breakSoundInstance = breakSound.start(pos, this, nullptr, 0);
    // The first rim piece is freed about 1.5 seconds after the break; process sets the shorter
    // gaps that follow.
    releaseTimer = 1.5f;

    SRestingOnActorNotify note;
    note.reset();
    note.kind = 0;
    note.oldSupportPos = note.newPos = pos;
    // The old and new support poses are equal, so the riders are told of no movement of the pane
    // itself.
    note.oldSupportMatrix = note.newMatrix = bodyMatrix;
    CActor* next = nullptr;
    for (CActor* a = firstRestingOnMe; a; a = next) {
        next = a->nextRestingOnSame; // the rider may leave the list while it is told
        a->restingOnActorNotify(note);
    }
}

void CGlass::spider(CVector* localImpact) {
    const CVector impact = *localImpact;
    const float W = glassSize.x, H = glassSize.y, T = glassSize.z;
    // Distances scale with the pane's diagonal, so large and small panes crack into similar
    // patterns. A 4 by 4 pane has D of about 5.66, which puts the first ring near 0.35 from the
    // impact.
    const float D = std::sqrt(W * W + H * H + T * T);

    for (int r = 0; r < kRings; ++r) {
        for (int s = 0; s < kSpokes; ++s) {
            const float u1 = unitDraw();
            const float u2 = unitDraw();
            // Spokes are 15 degrees apart and shifted by at most 7.5 either way, so neighbours do
            // not cross. Each ring is also turned 1 degree further than the one inside it. Rings
            // are D/16 apart with a shift of at most D/128, so they stay in order too.
            const float angle =
                float(r) * (kPi / 180.0f) + float(s) * (kPi / 12.0f) + (-kPi / 24.0f + (kPi / 12.0f) * u1);
            const float radius = D * float(r + 1) / 16.0f + (-D / 128.0f + (D / 64.0f) * u2);
            spiderVertex[r][s] =
                CVector(impact.x + radius * std::cos(angle), impact.y + radius * std::sin(angle), 0.0f);
        }
    }

    const CMatrix& M = bodyMatrix;
    for (int r = 0; r < kRings; ++r) {
        for (int s = 0; s < kSpokes; ++s) {
            // The last spoke joins up with the first, which closes the ring.
            const int s1 = (s + 1) % kSpokes;
            SGlassPolygon candidate;
            std::memset(static_cast<void*>(&candidate), 0, sizeof(candidate));
            // The innermost ring consists of triangles that meet at the impact; farther out each
            // cell is a quad between two rings. Both list their corners in the same turning
            // direction, which computeVertexList needs for normals that agree.
            if (r == 0) {
                candidate.verts[0] = CVector(impact.x, impact.y, 0.0f);
                candidate.verts[1] = spiderVertex[0][s];
                candidate.verts[2] = spiderVertex[0][s1];
                candidate.numVerts = 3;
            } else {
                candidate.verts[0] = spiderVertex[r - 1][s];
                candidate.verts[1] = spiderVertex[r][s];
                candidate.verts[2] = spiderVertex[r][s1];
                candidate.verts[3] = spiderVertex[r - 1][s1];
                candidate.numVerts = 4;
            }
            SGlassPolygon a, b;
            // The two polygons take turns as source and target, because a pass cannot write into
            // its own input. After four passes the result is in b.
            a.clipRight(candidate, 0.5f * W);
            b.clipTop(a, H);
            a.clipLeft(b, -0.5f * W);
            b.clipBot(a, 0.0f);
            if (b.numVerts < 3 || b.numVerts > SPiece::kMaxVerts) {
                continue; // outside the pane, or cut into more corners than a piece keeps
            }

            SPiece made;
            std::memset(static_cast<void*>(&made), 0, sizeof(made));
            made.push(b, this);
            made.computeVertexList(glassSize);
            // The crack front covers 20 units of distance per second, so a piece 3 units from the
            // impact starts to move after 0.15 seconds.
            made.startDist = (impact - made.pos).length();
            const float u3 = unitDraw();
            made.angVel = scaled(delta2Orient(impact - made.pos), 2.0f + 2.0f * u3);
            // The fixed z of 1 sends each piece out along the pane's positive z axis as well as
            // away from the impact.
            CVector dir(made.pos.x - impact.x, made.pos.y - impact.y, 1.0f);
            if (dir.length() > 0.0f) {
                dir.normalize();
            } else {
                dir = CVector(0.0f, 0.0f, 0.0f);
            }
            const float u4 = unitDraw();
            made.vel = dir * (4.0f + 4.0f * u4);
            const float u5 = unitDraw();
            made.accel = M.xformI2B(CVector(0.0f, -(31.0f + 2.0f * u5), 0.0f));
            made.life = kPieceLife;

            SPiece* slot = &pieceList[nextPiece];
            nextPiece = (nextPiece + 1) % kPoolSize;
            // The slot must leave its owner's list before it is overwritten, as the copy replaces
            // its next pointer. The owner may be another pane or this one.
            if (slot->owner) {
                slot->owner->removePiece(slot); // the oldest piece makes way
            }
            *slot = made;
            slot->owner = this;
            // Pieces cut by the pane's border wait in the frame; the others are free to move as
            // soon as the crack front reaches them.
            SPiece*& head = made.edge ? waitingList : activeList;
            slot->next = head;
            head = slot;
        }
    }
}

// Takes a piece out of whichever list holds it. Not finding it is fatal, so the owner may be set
// only while the piece is in one of that pane's lists; each place that unlinks a piece for good
// clears the owner too.
void CGlass::removePiece(SPiece* piece) {
    for (SPiece** link : {&activeList, &waitingList}) {
        for (SPiece** at = link; *at; at = &(*at)->next) {
            if (*at == piece) {
                *at = piece->next;
                piece->next = nullptr;
                piece->owner = nullptr;
                return;
            }
        }
    }
    GTFO("CGlass::removePiece - Can't find it and shouldn't get here");
}

// ---- The frame ------------------------------------------------------------------------------

void CGlass::process(float) {
    if (!shattered) {
        return;
    }
    // The step comes from the pane's own time factor, and the argument is ignored.
    const float dt = timeFactor.getDt();
    if (shatterClock < 1000.0f) {
        shatterClock += 20.0f * dt;
    }
    const float W = glassSize.x, H = glassSize.y, T = glassSize.z;
    // The box starts from the full pane, which covers the waiting pieces, and grows to take in the
    // centres of the active ones. Without that, shards outside the old outline would lie outside
    // the box given to the display list.
    CBoundingBox3D box(CVector(-0.5f * W, 0.0f, -0.5f * T), CVector(0.5f * W, H, 0.5f * T));
    for (SPiece** at = &activeList; *at;) {
        SPiece* p = *at;
        box.add(p->pos);
        if (p->process(dt, shatterClock)) {
            at = &p->next;
            continue;
        }
        *at = p->next; // careful: unlinked while the list is walked
        // Clearing the owner returns the slot to the pool, so the next break can take it without
        // calling removePiece.
        p->next = nullptr;
        p->owner = nullptr;
    }
    setBoundingBox(box);

    releaseTimer -= dt;
    if (releaseTimer < 0.0f) {
        // Further rim pieces follow at random gaps of 0.1 to 0.25 seconds.
        releaseTimer = 0.1f + 0.15f * unitDraw();
        if (SPiece* p = waitingList) {
            // The head is the piece pushed last, and spider works outwards from the impact, so
            // pieces of the outer rings drop first.
            waitingList = p->next;
            p->next = activeList;
            activeList = p;
            // The outward push is cancelled within the pane's plane so that the piece drops from
            // the frame; its z speed stays. Its only spin is about the bank axis, up to one full
            // turn per second either way.
            p->vel.x = p->vel.y = 0.0f;
            p->angVel.pitch = p->angVel.heading = 0.0f;
            p->angVel.bank = -2.0f * kPi + 4.0f * kPi * unitDraw();
        }
    }
    // Once both lists are empty there is nothing left to move or draw, and the pane switches
    // itself off.
    if (!activeList && !waitingList && gGameBase) {
        enableActor(this, false);
    }
}

void CGlass::stopProcessing(EStopProcessingReason reason) {
    CActor::stopProcessing(reason);
}

// ---- Queries ----------------------------------------------------------------------------------

bool CGlass::collideWithMe(CCollisionInfo& query) {
    if (shattered) {
        return false;
    }
    switch (query.purpose) {
    case 1:
        return false;
    case 4:
        return collideWithMyBoundingBox(query);
    case 12:
        if (obsType != 1) {
            return false;
        }
        break;
    default:
        break;
    }
    // The ground type is set only for the box test and then put back to 0, because the query
    // belongs to the caller and would carry the value on.
    query.context.groundType = 12;
    const bool hit = collideWithMyBoundingBox(query);
    query.context.groundType = 0;
    return hit;
}

// ---- Drawing ----------------------------------------------------------------------------------

void CGlass::addToDisplayList(CDisplayList& list) {
    if (shattered && !activeList && !waitingList) {
        return;
    }
    instance(list);
    SGlassRenderData data;
    data.pos = pos;
    data.orient = bodyMatrix;
    data.glassTexture = &glassTexture;
    data.reflectionMap = &reflectionMap;
    data.activeList = activeList;
    data.waitingList = waitingList;
    data.glassSize = glassSize;
    data.opacity = opacity;
    data.broken = shattered != 0;
    // The frame number is noted only if the list accepted the node.
    if (list.addNode(boundingBox, glassRenderCallbackGen2, kNodeTransparent | kNodeOwnTransform | kNodeUnlit,
                     int(sizeof(data)), &data)) {
        lastVisibleFrame = gFrameNumber;
    }
    list.instanceRestore();
}

void CGlass::glassRenderCallbackGen2(SDisplayListCallbackInfo* info) {
    if (info->scene && info->scene->kind == kSceneMirror) {
        return; // panes add nothing to a mirror's picture
    }
    const auto* data = static_cast<const SGlassRenderData*>(info->node->userData);
    // This must come before any change of render state, since it saves the state on construction
    // and puts it back when the callback returns.
    CGlassLightingScope restore;
    CMini3D::setOriginAndInstance(data->pos, data->orient);
    flattenLighting();

    CMini3D::setARGB(0xFFFFFFFFu);
    CMini3D::setTextureTransform(nullptr, 0);
    CMini3D::setCullMode(2);
    CMini3D::blendFlag = 1;
    CMini3D::setLightEnable(1);
    CMini3D::setDestBlend(0);
    CMini3D::setMultiTextureBlend(EMultiTextureBlend(0));

    SVertex quad[4];
    paneQuad(data->glassSize, quad);
    CMini3D::texture(const_cast<textureStruct*>(data->glassTexture), ETextureStage(0));
    CMini3D::setTextureClamp(0, ETextureStage(0));
    if (data->broken) {
        renderPieces(data->activeList, data->opacity);
        renderPieces(data->waitingList, data->opacity);
    } else {
        CMini3D::setOpacity(data->opacity);
        CMini3D::polyList(quad, 4, kPaneIndices, 2);
    }

    // The reflection: the corners as the camera sees them give the map's coordinates.
    const float(*m)[4] = CMini3D::vptr->viewMatrix;
    // The quad is used again with new texture coordinates. A corner at x = 2 and depth 4 from the
    // camera gets u = 0.75. Depth is held at 1 or more, so a corner beside or behind the camera
    // neither divides by zero nor flips the picture.
    for (SVertex& v : quad) {
        const float x = v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + m[3][0];
        const float y = v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + m[3][1];
        const float z = std::max(v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + m[3][2], 1.0f);
        v.u = 0.5f + 0.5f * x / z;
        v.v = 0.5f - 0.5f * y / z;
    }
    CMini3D::setLightEnable(0);
    CMini3D::setDestBlend(1);
    CMini3D::texture(const_cast<textureStruct*>(data->reflectionMap), ETextureStage(0));
    CMini3D::setTextureClamp(3, ETextureStage(0));
    if (data->broken) {
        // Broken glass keeps the pieces' own texture coordinates for the reflection; the ones just
        // computed serve only the whole quad.
        renderPieces(data->activeList, 0.5f);
        renderPieces(data->waitingList, 0.5f);
    } else {
        CMini3D::setOpacity(0.5f);
        CMini3D::polyList(quad, 4, kPaneIndices, 2);
    }
    CMini3D::instanceRestore();
}

// ---- Script and registration ------------------------------------------------------------------

// void shatter(Vector wShatterPos)
void CGlass_kelvo_shatter_proxy(void* block) {
    // With no return value the receiver is at offset 0 and the vector follows at 4. In isBroken
    // the result takes offset 0, which moves the receiver to 4.
    if (CGlass* self = glassSelf(block, 0, "kelvo_shatter")) {
        CVector at;
        kelvoArgVector(block, 4, &at.x);
        self->shatter(&at);
    }
}

// bool isBroken()
void CGlass_isBroken_proxy(void* block) {
    if (CGlass* self = glassSelf(block, 4, "isBroken")) {
        kelvoSetBool(block, 0, self->isBroken());
    }
}

ENTITY_CLASS_RECORD(CGlass, CActor, &CGlass::CreateFunc, &CGlass::fileVersion, 1, int(sizeof(CGlass)));

// Members are found by offset; the actor classes have no virtual bases.
void CGlass::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    const int str = int(sizeof(String));
    const int tex = int(sizeof(textureStruct));
    const SPropertyRow rows[] = {
        {P::eDataString, "Material (GEN3)", "materialName", ENTITY_MEMBER_OFFSET(CGlass, materialName), str},
        {P::eDataTexture, "Texture (GEN2)", "glassTexture", ENTITY_MEMBER_OFFSET(CGlass, glassTexture), tex},
        {P::eDataTexture, "Reflection map (GEN2)", "reflectionMap", ENTITY_MEMBER_OFFSET(CGlass, reflectionMap), tex},
        {P::eDataFloat, "Opacity (GEN2)", "opacity", ENTITY_MEMBER_OFFSET(CGlass, opacity), 4},
        {P::eDataInt, "Shattered ?", "shattered", ENTITY_MEMBER_OFFSET(CGlass, shattered), 4},
        {P::eDataInt, "Am I a mirror", "mirrorFlag", ENTITY_MEMBER_OFFSET(CGlass, mirrorFlag), 4},
        {P::eDataEventCondition, "Allow shatter condition", "breakableCondition",
         ENTITY_MEMBER_OFFSET(CGlass, breakableCondition), int(sizeof(CEventCondition))},
        {P::eDataEventCommand, "Event to raise when broken", "eventToRaiseWhenBroken",
         ENTITY_MEMBER_OFFSET(CGlass, eventToRaiseWhenBroken), int(sizeof(CEventCommand))},
        {P::eDataInt, "Reflect in editor", "reflectInEditor", ENTITY_MEMBER_OFFSET(CGlass, reflectInEditor), 4},
        {P::eDataString, "Shard break effect", "shardFxName", ENTITY_MEMBER_OFFSET(CGlass, shardFxName), str},
        {P::eDataString, "Break sound", "breakWavName", ENTITY_MEMBER_OFFSET(CGlass, breakWavName), str},
        {P::eDataInt, "Characters break me while moving", "breakOnCharCollision",
         ENTITY_MEMBER_OFFSET(CGlass, breakOnCharCollision), 4},
        {P::eDataInt, "Obstacle Type", "obsType", ENTITY_MEMBER_OFFSET(CGlass, obsType), 4},
    };
    addPropertyRows(registryEntry, rows, int(sizeof(rows) / sizeof(rows[0])));
    static const SKelvoNativeEntry kNatives[] = {
        {"void shatter(Vector wShatterPos)", CGlass_kelvo_shatter_proxy},
        {"bool isBroken()", CGlass_isBroken_proxy},
    };
    // Natives go into a running machine once; registering the class again adds no second copy.
    if (KelvoVirtualMachine::isInitialized() && !KelvoVirtualMachine::findExport("bool CGlass::isBroken{@CGlass}()")) {
        kelvoExportNatives("CGlass", kNatives);
    }
}
