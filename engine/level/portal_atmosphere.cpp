// The set-wide atmosphere: distance fog with its ramp, the ambient light of rooms and its ramp,
// the moon light, the drifting sprites of volumetric fog, and visibility from a point.
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/vector.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/display_list.h"
#include "engine/scene/rate_limit.h"
#include "engine/visibility/portal_visibility.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// Keeps a set's fog and ambient light as pairs of current and target values. The setters write the
// targets, processAtmosphere moves the current values towards them each step, and applyFog hands
// the current fog to the renderer. The moon has no ramp: its setters store values that getMoon
// turns into a directional light for a display list. Volumetric fog is a separate pool of sprites
// that initVolFog must allocate before processVolFog can drift them or renderFog can draw them.
// The last method runs a visibility pass and publishes the result in the portal globals.
ProfileTag ourRenderFogTag("CPortalSet_renderFog");
SOnceASecond ourClampWarning;
constexpr int kMaxVolFogSprites = 4000;
constexpr int kFogQuadsPerBatch = 100;

// The current fog becomes the target at once.
void fogToTarget(CPortalSet& set) {
    for (int i = 0; i < 3; i++)
        set.mFogColor[i] = set.mFogTargetColor[i];
    set.mFogBegin = set.mFogTargetBegin;
    set.mFogEnd = set.mFogTargetEnd;
    set.mFogMax = set.mFogTargetMax;
    set.mFogRampTime = 0;
}

float clamp01(float v) {
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Fog.

void CPortalSet::setFog(int r, int g, int b, float begin, float end, float maxValue, float rampTime) {
    const int colour[3] = {r, g, b};
    for (int i = 0; i < 3; i++)
        if (colour[i] >= 0)
            mFogTargetColor[i] = colour[i];
    if (begin >= 0)
        mFogTargetBegin = begin;
    if (end >= 0)
        mFogTargetEnd = end;
    if (maxValue > 1.0f) {
        // The limiter only holds back the message; the value is clamped on every call.
        if (ourClampWarning.due(true))
            debugPrintf("CPortalSet::setFog - Clamping maxValue of %f to 1.0\n", double(maxValue));
        maxValue = 1.0f;
    }
    if (maxValue >= 0)
        mFogTargetMax = maxValue;
    // Without a ramp all the targets are copied, including any left over from a ramp still under
    // way. With one, the new time replaces whatever was left of the old.
    if (rampTime <= 0) {
        fogToTarget(*this);
    } else {
        mFogRampTime = rampTime;
    }
}

void CPortalSet::getFog(int* r, int* g, int* b, float* start, float* end, float* maximum) const {
    *r = mFogColor[0];
    *g = mFogColor[1];
    *b = mFogColor[2];
    *start = mFogBegin;
    *end = mFogEnd;
    *maximum = mFogMax;
}

void CPortalSet::applyFog() {
    // Both flags must be set for fog to show. Otherwise the distances are pushed out to 1e20 and
    // beyond with a maximum of 0, as well as fog being switched off.
    if (mFogEnabled && mFogAllowed) {
        CMini3D::setFog(mFogColor[0], mFogColor[1], mFogColor[2], mFogBegin, mFogEnd, mFogMax);
        CMini3D::setFogEnable(1);
    } else {
        CMini3D::setFog(mFogColor[0], mFogColor[1], mFogColor[2], 1e20f, 1e30f, 0.0f);
        CMini3D::setFogEnable(0);
    }
}

// ---------------------------------------------------------------------------------------------
// Ambient light and the moon.

void CPortalSet::setAmbientLight(float r, float g, float b, float rampTime) {
    const float colour[3] = {r, g, b};
    for (int i = 0; i < 3; i++)
        if (colour[i] >= 0)
            mAmbientTarget[i] = colour[i];
    if (rampTime <= 0) {
        for (int i = 0; i < 3; i++)
            mAmbient[i] = mAmbientTarget[i];
        mAmbientRampTime = 0;
    } else {
        mAmbientRampTime = rampTime;
    }
}

void CPortalSet::getAmbientForRoom(int room, float* r, float* g, float* b) const {
    // An index out of range or an empty room slot gives black, so callers need not check the room
    // first.
    if (room < 0 || room >= mNumRooms || !mRooms[room]) {
        *r = *g = *b = 0.0f;
        return;
    }
    // Outdoor rooms take the moon's ambient, which changes at once; only indoor rooms follow the
    // ramp.
    const float* a = mRooms[room]->mOutdoor ? mMoonAmbient : mAmbient;
    *r = a[0];
    *g = a[1];
    *b = a[2];
}

void CPortalSet::setMoonAmbient(float r, float g, float b) {
    mMoonAmbient[0] = r;
    mMoonAmbient[1] = g;
    mMoonAmbient[2] = b;
}

void CPortalSet::setMoonColor(int r, int g, int b) {
    mMoonColor[0] = r;
    mMoonColor[1] = g;
    mMoonColor[2] = b;
}

void CPortalSet::setMoonDir(const CVector& dir) {
    const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    // A zero vector has no direction to scale to, so it is stored unchanged instead of being
    // divided by zero.
    mMoonDir = length > 0.0f ? CVector(dir.x / length, dir.y / length, dir.z / length) : dir;
}

void CPortalSet::getMoon(CDisplayList& list) {
    CActiveLightInfo& moon = list.moonLight;
    std::memset(moon.name, 0, sizeof(moon.name));
    std::strcpy(moon.name, "moon");
    moon.lightType = eLightDirectional;
    moon.lightSetFlag = 0;
    moon.lightActorFlag = static_cast<int>(mMoonLightFlags);
    moon.castActorShadows = 1;
    moon.castSetShadows = 0;

    // The moon colour is split into a unit-length colour and an intensity. White (255, 255, 255)
    // has length about 441.7, so intensity is about 1.73 and each packed channel is int(255 *
    // 0.577) = 147. Black gives zero for both, without a division by zero.
    CVector c{float(mMoonColor[0]), float(mMoonColor[1]), float(mMoonColor[2])};
    float length = c.length();
    CVector n = length > 0 ? c * (1.0f / length) : CVector(0, 0, 0);
    moon.intensity = length / 255.0f;
    moon.color = static_cast<unsigned>(int(255 * n.x) << 16 | int(255 * n.y) << 8 | int(255 * n.z));

    moon.angles = delta2Orient(mMoonDir);
    moon.orientation.genMatrix(moon.angles);

    // Steps from the centre of the box against the light direction, far past its edge, then clamps
    // each axis back to the box. With direction (0, 0, -1) the light ends at max.z, with x and y
    // still central.
    CVector p = mBoundingBox.center() - mMoonDir * 32767.0f;
    p.x = p.x < mBoundingBox.min.x ? mBoundingBox.min.x : p.x > mBoundingBox.max.x ? mBoundingBox.max.x : p.x;
    p.y = p.y < mBoundingBox.min.y ? mBoundingBox.min.y : p.y > mBoundingBox.max.y ? mBoundingBox.max.y : p.y;
    p.z = p.z < mBoundingBox.min.z ? mBoundingBox.min.z : p.z > mBoundingBox.max.z ? mBoundingBox.max.z : p.z;
    moon.position = p;
    moon.size = CVector(32767, 32767, 32767);
    moon.fallOff = 32767;
    moon.focalLength = 18.0f;
    moon.aspect = 1.0f;
}

// ---------------------------------------------------------------------------------------------
// Ramps.

void CPortalSet::settleAtmosphere() {
    for (int i = 0; i < 3; i++) {
        mFogTargetColor[i] = mFogColor[i];
        mAmbientTarget[i] = mAmbient[i];
    }
    mFogTargetBegin = mFogBegin;
    mFogTargetEnd = mFogEnd;
    mFogTargetMax = mFogMax;
    mFogRampTime = 0;
    mAmbientRampTime = 0;
}

void CPortalSet::processAtmosphere(float dt) {
    if (mFogRampTime > dt) {
        // The fraction is taken of the time still left, before that time is reduced, which keeps
        // the ramp linear. With 2 left and dt 0.5, t is 1/4; next, with 1.5 left, t is 1/3 of the
        // remaining three quarters, again a quarter of the whole.
        float t = dt / mFogRampTime;
        mFogRampTime -= dt;
        // The colour step is truncated to an integer: a difference of 3 at t = 0.25 adds nothing.
        // The copy in the other branch makes the ramp end exactly on the target.
        for (int i = 0; i < 3; i++)
            mFogColor[i] += static_cast<int>(t * float(mFogTargetColor[i] - mFogColor[i]));
        mFogBegin += t * (mFogTargetBegin - mFogBegin);
        mFogEnd += t * (mFogTargetEnd - mFogEnd);
        mFogMax += t * (mFogTargetMax - mFogMax);
    } else {
        fogToTarget(*this);
    }
    if (dt < mAmbientRampTime) {
        float t = dt / mAmbientRampTime;
        for (int i = 0; i < 3; i++)
            mAmbient[i] += t * (mAmbientTarget[i] - mAmbient[i]);
        mAmbientRampTime -= dt;
    } else {
        for (int i = 0; i < 3; i++)
            mAmbient[i] = mAmbientTarget[i];
        mAmbientRampTime = 0;
    }
    // The targets are stored unclamped, so these limits are applied to the current values after
    // every step, ramp or not. The begin is fixed before the end, because the end is compared with
    // it.
    for (float& a : mAmbient)
        a = clamp01(a);
    if (mFogBegin < 0)
        mFogBegin = 0;
    if (mFogEnd < mFogBegin)
        mFogEnd = mFogBegin;
    for (int32_t& c : mFogColor)
        c = c < 0 ? 0 : c > 255 ? 255 : c;
}

// ---------------------------------------------------------------------------------------------
// Volumetric fog sprites.

void CPortalSet::initVolFog() {
    // Frees earlier arrays first, so this can be called again after the count or the bounding box
    // changes. If it returns early the position pointer stays null, which the other fog methods
    // test.
    killVolFog();
    if (!mVolFogEnabled)
        return;
    // The clamp is written back to the member because the later loops use it as the array length.
    if (mVolFogCount > kMaxVolFogSprites)
        mVolFogCount = kMaxVolFogSprites;
    if (mVolFogCount <= 0)
        return;
    // The non-throwing form returns null on failure, so the check below can report it.
    mVolFogPos = new (std::nothrow) CVector[size_t(mVolFogCount)];
    mVolFogVel = new (std::nothrow) float[size_t(mVolFogCount)];
    if (!mVolFogPos || !mVolFogVel)
        GTFO("Out of memory for volumetric fog");
    // Scales a random number by 1 / 2^31: a draw of 1073741824 becomes 0.5, the middle of the box
    // on that axis. Separate statements keep the draws in x, y, z order, which constructor
    // arguments would not guarantee.
    const float kScale = 1.0f / 2147483648.0f;
    CVector extent = mBoundingBox.max - mBoundingBox.min;
    for (int i = 0; i < mVolFogCount; i++) {
        float x = mBoundingBox.min.x + extent.x * float(unsigned(inlineRand())) * kScale;
        float y = mBoundingBox.min.y + extent.y * float(unsigned(inlineRand())) * kScale;
        float z = mBoundingBox.min.z + extent.z * float(unsigned(inlineRand())) * kScale;
        mVolFogPos[i] = CVector(x, y, z);
        mVolFogVel[i] = -0.75f + 2.0f * float(unsigned(inlineRand())) * kScale;
    }
}

void CPortalSet::killVolFog() {
    delete[] mVolFogPos;
    delete[] mVolFogVel;
    // Cleared pointers make a repeated call harmless, as deleting null does nothing, and stop the
    // drift and drawing methods at their first test.
    mVolFogPos = nullptr;
    mVolFogVel = nullptr;
}

void CPortalSet::processVolFog(float dt) {
    if (!mVolFogEnabled || !mVolFogPos)
        return;
    // The loop indexes x, y and z through a float pointer, so it depends on CVector holding them
    // as three consecutive floats.
    const float* lo = &mBoundingBox.min.x;
    const float* hi = &mBoundingBox.max.x;
    for (int i = 0; i < mVolFogCount; i++) {
        float* p = &mVolFogPos[i].x;
        const float* v = &mVolFogDrift.x;
        for (int k = 0; k < 3; k++) {
            // In a box from 0 to 100, a sprite at 99 moving by 3 reaches 102 and is put back at 2,
            // keeping its overshoot.
            p[k] += dt * v[k];
            // Sprites leaving the box come back in on the other side.
            if (p[k] > hi[k])
                p[k] -= hi[k] - lo[k];
            else if (p[k] < lo[k])
                p[k] += hi[k] - lo[k];
        }
    }
}

void CPortalSet::renderFog() {
    ProfileScope scope(ourRenderFogTag);
    if (!mVolFogEnabled || !mFogEnabled || !mFogAllowed || !mVolFogPos)
        return;
    CSaveDestBlend saveDest;
    CSaveFogEnable saveFog;
    // These two are saved by hand and must be put back at the end; the returns above come before
    // any state is changed.
    int savedBlend = CMini3D::blendFlag;
    int savedPoly = CMini3D::polyFlag;
    CMini3D::texture(&fogTex, ETextureStage(0));
    CMini3D::setTextureClamp(3, ETextureStage(0));
    CMini3D::setDestBlend(1);
    CMini3D::setFogEnable(0);
    CMini3D::blendFlag = 1;

    CVector eye = CMini3D::getViewPosition();
    CMatrix view;
    CMini3D::getViewOrientation(&view);
    // The view axes are read from every third matrix element and scaled by the sprite size, so
    // each quad lies parallel to the view plane with sides of twice mVolFogSize.
    CVector right = CVector(view.m0, view.m3, view.m6) * mVolFogSize;
    CVector up = CVector(view.m1, view.m4, view.m7) * mVolFogSize;
    CVector forward(view.m2, view.m5, view.m8);
    float fogDistance = CMini3D::fogMax;
    // 1.414 times the size is the half diagonal of a quad, from its centre to a corner.
    float reach = fogDistance + 1.414f * mVolFogSize;

    SD3DLVertex verts[kFogQuadsPerBatch * 4];
    unsigned short indices[kFogQuadsPerBatch * 6];
    // The index pattern is the same for every batch, so it is built once. Quad 1 uses vertices 4
    // to 7 as triangles 4, 5, 6 and 4, 6, 7.
    for (int q = 0; q < kFogQuadsPerBatch; q++) {
        const unsigned short base = static_cast<unsigned short>(q * 4);
        const unsigned short tri[6] = {
            base, static_cast<unsigned short>(base + 1), static_cast<unsigned short>(base + 2),
            base, static_cast<unsigned short>(base + 2), static_cast<unsigned short>(base + 3)};
        std::memcpy(&indices[q * 6], tri, sizeof(tri));
    }
    int quads = 0;
    for (int i = 0; i < mVolFogCount; i++) {
        const CVector& p = mVolFogPos[i];
        CVector off = p - eye;
        // A cheap test per axis that drops distant sprites before the square root below.
        if (std::fabs(off.x) > reach || std::fabs(off.y) > reach || std::fabs(off.z) > reach)
            continue;
        float d = off.length() / fogDistance;
        // Written as a negated test so that a NaN, from a zero offset over a zero fog distance, is
        // rejected too. The dot product drops sprites less than one unit in front of the eye.
        if (!(d > 0 && d < 1) || off * forward < 1.0f)
            continue;
        // Opacity rises from 0 at the eye to mVolFogAlpha at half the fog distance and falls to 0
        // at the full distance, so sprites do not pop in or out. At d = 0.25 or 0.75 it is half of
        // mVolFogAlpha. The result must fit in 8 bits, as it is shifted into the top byte.
        int alpha = static_cast<int>((d < 0.5f ? 2 * d : 2 * (1 - d)) * mVolFogAlpha);
        uint32_t colour = static_cast<uint32_t>(alpha) << 24 | 0xffffffu;
        const CVector corners[4] = {p - right - up, p + right - up, p + right + up, p - right + up};
        const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (int k = 0; k < 4; k++) {
            SD3DLVertex& v = verts[quads * 4 + k];
            v.x = corners[k].x;
            v.y = corners[k].y;
            v.z = corners[k].z;
            v.reserved = 0;
            v.color = colour;
            v.specular = 0;
            v.u = uv[k][0];
            v.v = uv[k][1];
        }
        // Drawing as soon as the batch is full keeps writes inside the vertex array. With 250
        // visible sprites, two batches of 100 go out here and the last 50 after the loop.
        if (++quads == kFogQuadsPerBatch) {
            CMini3D::polyList(verts, quads * 4, indices, quads * 2);
            quads = 0;
        }
    }
    if (quads > 0)
        CMini3D::polyList(verts, quads * 4, indices, quads * 2);
    CMini3D::blendFlag = savedBlend;
    CMini3D::polyFlag = savedPoly;
}

// ---------------------------------------------------------------------------------------------
// Visibility from a point.

void CPortalSet::computeVisibleRoomList(const CVector* point, int) {
    // One visibility object for the whole run: the arrays are too large for the stack.
    static CPortalVisibility* theVisibility = nullptr;
    if (!theVisibility) {
        theVisibility = new CPortalVisibility;
        theVisibility->mNumVisibleRooms = 0;
        theVisibility->mNumPvsRooms = 0;
    }
    // The camera, clip region and position are set anew on each call because the object is shared,
    // and all must be in place before the computation. Callers read the result from the portal
    // globals, which the next call writes again.
    theVisibility->setCameraFromMini3D();
    theVisibility->setDefaultClipRegion2D();
    if (point)
        theVisibility->setVisPos(*point);
    else
        theVisibility->setDefaultVisPos();
    theVisibility->computeVisibility();
    theVisibility->copyToPortalGlobals();
}
