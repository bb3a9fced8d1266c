// Light records and the dynamic light queue (see dynamic_light.h).
#include "engine/scene/dynamic_light.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/geometry.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/mini3d.h"
#include "engine/render/render_packet.h"
#include "engine/render/texture_struct.h"
#include "engine/scene/rate_limit.h"
#include "engine/visibility/clip_volume.h"

#include <cstring>

namespace {
ProfileTag tagIsBoxVisible("CBasicLightInfo_isBoxVisible");

// The one queue instance, reached elsewhere through gDynamicLightQueue. Its construction gives
// every slot its defaults and a null ownTexture, so assigning a first light over a slot has
// nothing to release.
CDynamicLightQueue theDynamicLightQueue;

// Holds names only until cacheDefaultLightTextures passes the textures to the back end. Lights
// point straight at these members, which lie outside textureList, so resetTextureList leaves them
// alone.
struct SDefaultLightTextures {
    textureStruct spot, spotFalloff, omniFalloff, fakeSpot, fakeSpotFalloff;
    SDefaultLightTextures() {
        spot.setName("lights\\default_spot.tga");
        spotFalloff.setName("lights\\default_spot_falloff.tga");
        omniFalloff.setName("lights\\default_omni_falloff.tga");
        fakeSpot.setName("lights\\default_fake_spot.tga");
        fakeSpotFalloff.setName("lights\\default_fake_spot_falloff.tga");
    }
};
SDefaultLightTextures defaultTextures;

// The types whose volume is a box centred on the light's position. A directional light's box
// starts at its position instead and a spot is a pyramid, so neither belongs here.
bool isBoxType(int type) {
    return type == eLightOmni || type == eLightProjectedOmni || type == eLightFakeSpot;
}

// Interns a name: one name gets one slot, shared by all the lights that use it. A null or empty
// name gives null, which setRenderState takes as nothing to bind.
const textureStruct* findTexture(const char* name) {
    if (!name || !name[0]) {
        return nullptr;
    }
    // Slots must fill from the front without gaps. The first empty one ends the search and takes
    // the name, so a match behind a gap would be missed and stored twice.
    for (textureStruct& slot : CBasicLightInfo::textureList) {
        if (!slot.name[0]) {
            slot.setName(name);
            return &slot;
        }
        if (__kav_stricmp(slot.name, name) == 0) {
            return &slot;
        }
    }
    // A 129th different name ends up here. GTFO is relied on not to return, as no value follows
    // it.
    GTFO("CBasicLightInfo::findTexture - no free texture slots");
}

// One bit for each side of the box that the point lies beyond; a point exactly on a limit counts
// as inside. With hx = 4, a point at lx = 5 that is also past zHigh gives 1 | 16 = 17. Points that
// share a bit are all outside the same plane, which is what isBoxVisible looks for.
unsigned char outcode(float lx, float ly, float lz, float hx, float hy, float zLow, float zHigh) {
    return (lx > hx ? 1 : 0) | (lx < -hx ? 2 : 0) | (ly > hy ? 4 : 0) | (ly < -hy ? 8 : 0) | (lz > zHigh ? 16 : 0) |
           (lz < zLow ? 32 : 0);
}
} // namespace

CDynamicLightQueue* gDynamicLightQueue = &theDynamicLightQueue;
textureStruct CBasicLightInfo::textureList[CBasicLightInfo::kTextureSlots];

// ---- Record --------------------------------------------------------------------------------

CBasicLightInfo::CBasicLightInfo(const CBasicLightInfo& other)
    : ownTexture(nullptr), falloffTexture(nullptr), goboTexture(nullptr) {
    *this = other;
}

// Copies the record so that each side owns its own ownTexture. Without this, two records would
// hold the same allocation and freeMemory would release it twice.
CBasicLightInfo& CBasicLightInfo::operator=(const CBasicLightInfo& other) {
    if (this == &other) {
        return *this;
    }
    // Must come before the copy, or the texture this record already owns would leak. The copy
    // constructor nulls the pointers first so that this call never sees an unset one.
    freeMemory();
    std::memcpy(name, other.name, sizeof(name));
    lightType = other.lightType;
    position = other.position;
    innerFalloff = other.innerFalloff;
    fallOff = other.fallOff;
    size = other.size;
    color = other.color;
    intensity = other.intensity;
    lightSetFlag = other.lightSetFlag;
    storedFlag = other.storedFlag;
    lightActorFlag = other.lightActorFlag;
    castActorShadows = other.castActorShadows;
    castSetShadows = other.castSetShadows;
    precomputed = other.precomputed;
    angles = other.angles;
    focalLength = other.focalLength;
    aspect = other.aspect;
    nearClip = other.nearClip;
    cheapShadow = other.cheapShadow;
    orientation = other.orientation;
    worldToLight = other.worldToLight;
    std::memcpy(projection, other.projection, sizeof(projection));
    halfSize = other.halfSize;
    worldBounds = other.worldBounds;
    ownerKey = other.ownerKey;
    // These two are borrowed pointers, so copying the address is enough; the textures must outlive
    // every light that refers to them.
    falloffTexture = other.falloffTexture;
    goboTexture = other.goboTexture;
    // freeMemory has left ownTexture null, so a source without one leaves this record without one
    // too.
    if (other.ownTexture) {
        ownTexture = static_cast<textureStruct*>(ourMalloc(int(sizeof(textureStruct))));
        if (!ownTexture) {
            GTFO("CBasicLightInfo::operator= - Out of memory");
        }
        *ownTexture = *other.ownTexture;
    }
    return *this;
}

// Sets the inputs only. The matrices, halfSize and worldBounds stay as they were until
// computeWorldToLightMatrix runs, and ownTexture is neither freed nor cleared. The defaults agree
// with each other: a range of 16 goes with a box of 32 on each side.
void CBasicLightInfo::setDefaults() {
    lightType = eLightOmni;
    position = CVector(0.0f, 0.0f, 0.0f);
    innerFalloff = 0.0f;
    fallOff = 16.0f;
    size = CVector(32.0f, 32.0f, 32.0f);
    color = 0x00FFFFFF;
    intensity = 1.0f;
    lightSetFlag = 1;
    storedFlag = 1;
    lightActorFlag = 1;
    castActorShadows = 0;
    castSetShadows = 0;
    precomputed = 1;
    angles = CEulerAngles(0.0f, 0.0f, 0.0f);
    focalLength = 28.0f;
    aspect = 1.0f;
    nearClip = 1.0f;
    cheapShadow = 0;
    ownerKey = nullptr;
    falloffTexture = nullptr;
    goboTexture = nullptr;
}

// Drops the borrowed pointers and frees the owned texture. Nulling ownTexture makes a second call
// harmless, which matters because ~CDynamicLightInfo calls this again after the queue methods have
// done so.
void CBasicLightInfo::freeMemory() {
    falloffTexture = nullptr;
    goboTexture = nullptr;
    if (ownTexture) {
        ourFree(ownTexture);
        ownTexture = nullptr;
    }
}

// Not virtual: it hides the base version, so calling it through a CBasicLightInfo would leave
// blendMode alone and precomputed at 1.
void CDynamicLightInfo::setDefaults() {
    CBasicLightInfo::setDefaults();
    castActorShadows = 0;
    castSetShadows = 0;
    // A light queued at run time can't be part of the baked lighting, unlike the base default.
    precomputed = 0;
    blendMode = 2;
}

// ---- Derived data --------------------------------------------------------------------------

void CBasicLightInfo::precomputeStuff() {
    // Here size is the master and the lens values follow from it; deriveSize goes the other way.
    // For spots and projected omnis x and y are divisors, so they must not be zero.
    const float x = size.x, y = size.y, z = size.z;
    switch (lightType) {
    case eLightOmni:
    case eLightFakeSpot: {
        // The range is half the smallest side, so the sphere stays inside the box: 40 by 30 by 20
        // gives 10.
        const float m = x < y ? x : y;
        fallOff = 0.5f * (m < z ? m : z);
        break;
    }
    case eLightDirectional:
        fallOff = z;
        break;
    case eLightSpot:
        fallOff = z;
        aspect = x / y;
        // Inverse of deriveSize's spot case. A spot 20 wide, 10 high and 40 deep gets aspect 2 and
        // focal length 72; going back, k = 4 gives 80 / 4 = 20 wide and 80 / 8 = 10 high.
        focalLength = 36.0f * z / x;
        break;
    case eLightProjectedOmni:
        fallOff = z / 2.0f;
        aspect = x / y;
        // The light sits in the middle of its box, so the lens covers half the depth: this is 36 *
        // (z / 2) / x.
        focalLength = 18.0f * z / x;
        break;
    default:
        GTFO("CBasicLightInfo::deriveSize - Shouldn't have type here %d", lightType);
    }
    // Comes last because the bounds use the new fallOff. Passing null rebuilds the orientation
    // from the angles, replacing any matrix given earlier.
    computeWorldToLightMatrix(nullptr);
}

void CBasicLightInfo::deriveSize() {
    // Half the frame width is 18 mm, so k is distance over half width: a focal length of 36 gives
    // k = 2, and at distance f the half width is f / 2. Only size is written; halfSize and the
    // matrices need computeWorldToLightMatrix afterwards.
    const float k = focalLength / 18.0f;
    const float f = fallOff;
    switch (lightType) {
    case eLightOmni:
    case eLightProjectedOmni:
    case eLightFakeSpot:
        size = CVector(2.0f * f, 2.0f * f, 2.0f * f);
        break;
    case eLightSpot:
        size = CVector(2.0f * f / k, 2.0f * f / (k * aspect), f);
        break;
    case eLightDirectional:
        // Width and height don't grow with distance here, so the range sets the depth alone. The 2
        // / k width goes with the zoom of k that setMini3dCamera applies.
        size = CVector(2.0f / k, 2.0f / (k * aspect), f);
        break;
    default:
        GTFO("CBasicLightInfo::deriveSize - Shouldn't have type here %d", lightType);
    }
}

// Needs the type, position, size, fallOff and nearClip to be final, since all the derived data is
// built from them; changing one later means calling this again.
void CBasicLightInfo::computeWorldToLightMatrix(const CMatrix* given) {
    if (given) {
        orientation = *given;
    } else {
        orientation.genMatrix(angles);
    }
    const float x = size.x, y = size.y, z = size.z, n = nearClip, f = fallOff;
    // Scales x and y so that the side planes of a spot become |lx| = lz. For a spot 20 wide and 40
    // deep, s = 4, and the edge at depth 40, 10 units out, lands on 40.
    const float s = (lightType == eLightSpot || lightType == eLightProjectedOmni) ? 2.0f * z / x : 1.0f;
    const CVector right = orientation.getBodyXAxisInInertialSpace();
    const CVector up = orientation.getBodyYAxisInInertialSpace();
    const CVector forward = orientation.getBodyZAxisInInertialSpace();
    const CVector& p = position;
    float* w = worldToLight.X;
    // Laid out for a row vector times the matrix, as isBoxVisible uses it: the axes run down the
    // columns, and the last row moves the light's position to the origin.
    const float rows[16] = {s * right.x,      s * up.x,      forward.x,      0.0f,     s * right.y, s * up.y,
                            forward.y,        0.0f,          s * right.z,    s * up.z, forward.z,   0.0f,
                            -s * (p * right), -s * (p * up), -(p * forward), 1.0f};
    std::memcpy(w, rows, sizeof(rows));
    switch (lightType) {
    case eLightSpot: {
        // The third output runs from 0 at nearClip to 1 at the full depth, before any division by
        // w, which carries the light-space depth. The depth must differ from nearClip.
        const float d = 1.0f / (z - n);
        const float m[16] = {0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0.5f, 0.5f, d, 1.0f, 0, 0, -d * n, 0};
        std::memcpy(projection, m, sizeof(m));
        break;
    }
    case eLightOmni:
    case eLightFakeSpot: {
        // Maps the centred box to 0..1 on each axis, with y flipped; the centre lands on 0.5 and w
        // stays 1, so there is no perspective.
        const float m[16] = {1.0f / x, 0, 0, 0, 0, -1.0f / y, 0, 0, 0, 0, 1.0f / z, 0, 0.5f, 0.5f, 0.5f, 1.0f};
        std::memcpy(projection, m, sizeof(m));
        break;
    }
    case eLightDirectional: {
        const float d = 1.0f / (z - n);
        // Like the omni case in x and y, but depth is measured from nearClip instead of from the
        // middle of the box.
        const float m[16] = {1.0f / x, 0, 0, 0, 0, -1.0f / y, 0, 0, 0, 0, d, 0, 0.5f, 0.5f, -d * n, 1.0f};
        std::memcpy(projection, m, sizeof(m));
        break;
    }
    case eLightProjectedOmni: {
        // Perspective in x and y like a spot, while depth is offset by 0.5 because the volume
        // reaches equally far in front of and behind the light.
        const float m[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0.5f, 0.5f, 1.0f / z, 1.0f, 0, 0, 0.5f, 0};
        std::memcpy(projection, m, sizeof(m));
        break;
    }
    default:
        GTFO("CBasicLightInfo::computeWorldToLightMatrix - Don't know light of %d type", lightType);
    }
    // isVisible, isBoxVisible and the clip methods read halfSize, so it must be refreshed whenever
    // size changes.
    halfSize = size * 0.5f;
    const CVector& h = halfSize;
    CVector corners[8];
    if (lightType == eLightSpot) {
        // The pyramid's half width and half height at depth d: each from its own extent, so a
        // tall spot's bounds reach as high as it lights.
        const float sx = x / (2.0f * z), sy = y / (2.0f * z);
        const float signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
        for (int i = 0; i < 8; ++i) {
            // The first four corners form the near rectangle and the last four the far one, at the
            // light's range.
            const float d = i < 4 ? n : f;
            corners[i] = CVector(signs[i & 3][0] * d * sx, signs[i & 3][1] * d * sy, d);
        }
    } else {
        for (int i = 0; i < 8; ++i) {
            // A directional box runs from 0 to z in front of the position; the other boxes reach
            // h.z both ways.
            const float cz = lightType == eLightDirectional ? (i & 4 ? z : 0.0f) : (i & 4 ? h.z : -h.z);
            corners[i] = CVector(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, cz);
        }
    }
    // Without emptying first, the bounds would keep growing around every place the light has been.
    worldBounds.empty();
    for (const CVector& c : corners) {
        worldBounds.add(p + right * c.x + up * c.y + forward * c.z);
    }
}

// A fake spot shines from the middle of its box's top face, along its own up axis: with size.y =
// 32 that is 16 units from position. The volume itself stays centred on position.
CVector CBasicLightInfo::getLightPos() const {
    if (lightType == eLightFakeSpot) {
        return position + orientation.getBodyYAxisInInertialSpace() * (size.y * 0.5f);
    }
    return position;
}

bool CBasicLightInfo::useCubeShadow() const {
    return isBoxType(lightType);
}

// Applies derived data without building it, so computeWorldToLightMatrix must have run since the
// light last changed.
void CBasicLightInfo::setRenderState() {
    CMini3D::setWorldToLightMatrix(worldToLight.X, projection, nearClip, fallOff);
    // Unpacks 0x00RRGGBB to 0..1 and scales by intensity, without clamping: 0x00FF0000 at
    // intensity 2 gives r = 2. The top byte is ignored.
    const float r = float((color >> 16) & 0xFF) * intensity / 255.0f;
    const float g = float((color >> 8) & 0xFF) * intensity / 255.0f;
    const float b = float(color & 0xFF) * intensity / 255.0f;
    CMini3D::setLightColor(r, g, b, 0);
    CMini3D::setLightVector(orientation.getBodyZAxisInInertialSpace(), 0);
    // A null texture isn't bound, so this method leaves the stage as the previous user set it.
    if (falloffTexture) {
        CMini3D::texture(const_cast<textureStruct*>(falloffTexture), ETextureStage(8));
    }
    if (goboTexture) {
        CMini3D::texture(const_cast<textureStruct*>(goboTexture), ETextureStage(35));
    }
    CMini3D::setTextureClamp(3, ETextureStage(8));
    CMini3D::setTextureClamp(3, ETextureStage(35));
    CMini3D::setOmniLight(getLightPos(), fallOff, r, g, b);
}

// Views the scene from the light, using the same lens figures that size is derived from. The
// orientation is read as stored, so it must be up to date.
void CBasicLightInfo::setMini3dCamera(CDisplayList&) {
    if (lightType == eLightDirectional) {
        CMini3D::setProjectionMode(1);
        CMini3D::setZoom(focalLength / 18.0f, EZoomMethod(0));
    } else {
        CMini3D::setProjectionMode(0);
        CMini3D::setFocalLength(focalLength, EZoomMethod(0));
    }
    CMini3D::setViewPosition(position);
    CMini3D::setViewOrientation(orientation);
}

// ---- Visibility ----------------------------------------------------------------------------

bool CBasicLightInfo::isVisible() const {
    // The corners below are world coordinates, so the origin is put back to zero before they are
    // classified.
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
    const CVector right = orientation.getBodyXAxisInInertialSpace();
    const CVector up = orientation.getBodyYAxisInInertialSpace();
    const CVector forward = orientation.getBodyZAxisInInertialSpace();
    const CVector& h = halfSize;
    const float x = size.x, y = size.y, z = size.z;
    // Starts with all bits set and is ANDed with each corner's code, leaving only the bits that
    // all eight corners share.
    unsigned char code = 0xFF;
    for (int i = 0; i < 8; ++i) {
        CVector c;
        switch (lightType) {
        case eLightSpot: {
            const float signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
            const float d = i < 4 ? nearClip : fallOff;
            c = CVector(signs[i & 3][0] * (x / z) * d, signs[i & 3][1] * (y / z) * d, d);
            break;
        }
        case eLightOmni:
        case eLightProjectedOmni:
        case eLightFakeSpot:
            c = CVector(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
            break;
        case eLightDirectional:
            c = CVector(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? z : 0.0f);
            break;
        default:
            GTFO("CBasicLightInfo::isVisible - Don't know how to handle light of type %d", lightType);
        }
        const CVector world = position + right * c.x + up * c.y + forward * c.z;
        code &= CMini3D::returnCode(&world.x);
    }
    // A shared bit means the whole volume lies beyond one plane. Zero doesn't prove overlap: a
    // volume passing diagonally by a corner of the view still counts as visible.
    return code == 0;
}

// Moves the box's corners into light space and tests them against the light's volume. False means
// the box is entirely beyond one side; true can also be returned for a box that only comes near.
bool CBasicLightInfo::isBoxVisible(const CBoundingBox3D& box) const {
    ProfileScope scope(tagIsBoxVisible);
    if (lightType < eLightSpot || lightType > eLightFakeSpot) {
        GTFO("CBasicLightInfo::isBoxVisible - Unknown light type %d", lightType);
    }
    // A spot's light-space x is scaled so the cone's side is |lx| = lz; its y keeps the same
    // scale, so the cone's top is |ly| = lz times height over width.
    const float spotY = size.y / size.x;
    unsigned char all = 0xFF;
    for (int i = 0; i < 8; ++i) {
        const CVector l = box.corner(i) * worldToLight;
        unsigned char code;
        switch (lightType) {
        case eLightSpot: {
            // Behind the light lz is negative, and a negative half width would set both side bits
            // for a point on the axis. With the absolute value such corners are told apart by
            // side, and the near limit still marks them as outside.
            const float a = l.z < 0.0f ? -l.z : l.z;
            code = outcode(l.x, l.y, l.z, a, a * spotY, nearClip, fallOff);
            break;
        }
        case eLightDirectional:
            code = outcode(l.x, l.y, l.z, halfSize.x, halfSize.y, 0.0f, size.z);
            break;
        default:
            code = outcode(l.x, l.y, l.z, halfSize.x, halfSize.y, -halfSize.z, halfSize.z);
            break;
        }
        all &= code;
        // ANDing can only clear bits, so once none is left the remaining corners can't change the
        // answer.
        if (all == 0) {
            return true;
        }
    }
    return false;
}

// Despite its name, returns a score based on distance rather than an area: 100 over the depth of
// the bounds' centre plus their radius.
float CBasicLightInfo::getScreenArea() const {
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
    const CVector c = worldBounds.center();
    const float r = (worldBounds.max - worldBounds.min).length() * 0.5f;
    const float d = CMini3D::rotateZ(&c.x) + r;
    if (d > 1.0f) {
        // At d = 50 the score is 2, or -198 with cheapShadow. Since d is above 1 the first term
        // stays under 100, so a cheapShadow light always scores below -100, under every light
        // without the flag.
        return 100.0f / d - (cheapShadow ? 200.0f : 0.0f);
    }
    return 0.0f;
}

// Both arrays need room for six entries. Spots order their sides left, top, right, bottom, while
// boxes go left, right, bottom, top, so an index means a different side depending on the type.
int CBasicLightInfo::getWorldSpaceClipPlanes(CVector* normals, float* distances) const {
    const CVector right = orientation.getBodyXAxisInInertialSpace();
    const CVector up = orientation.getBodyYAxisInInertialSpace();
    const CVector forward = orientation.getBodyZAxisInInertialSpace();
    const CVector& p = position;
    const CVector& h = halfSize;
    const float z = size.z;
    auto set = [&](int i, const CVector& m, float d) {
        normals[i] = m;
        distances[i] = d;
    };
    auto sides = [&]() {
        set(0, -right, h.x - p * right);
        set(1, right, h.x + p * right);
        set(2, -up, h.y - p * up);
        set(3, up, h.y + p * up);
    };
    switch (lightType) {
    case eLightOmni:
    case eLightProjectedOmni:
    case eLightFakeSpot:
        sides();
        set(4, -forward, h.z - p * forward);
        set(5, forward, h.z + p * forward);
        return 6;
    case eLightDirectional:
        sides();
        set(4, -forward, -(p * forward));
        set(5, forward, z + p * forward);
        return 6;
    // Each side plane passes through the apex at position and two neighbouring corners of the far
    // rectangle.
    case eLightSpot: {
        const CVector far = p + forward * z;
        const CVector c0 = far + right * h.x + up * h.y, c1 = far - right * h.x + up * h.y;
        const CVector c2 = far + right * h.x - up * h.y, c3 = far - right * h.x - up * h.y;
        const CVector pairs[4][2] = {{c3, c1}, {c1, c0}, {c0, c2}, {c2, c3}};
        for (int i = 0; i < 4; ++i) {
            // The order of each pair decides which way the normal points, and it must point
            // outward for the inside test to hold. Since position lies on all four planes, m * p
            // gives the distance.
            const CVector m = computeNormal(p, pairs[i][0], pairs[i][1]);
            set(i, m, m * p);
        }
        set(4, -forward, -(p * forward) - nearClip);
        set(5, forward, z + p * forward);
        return 6;
    }
    default:
        // An unknown type yields no planes and leaves the arrays unwritten, so callers must use
        // the returned count.
        return 0;
    }
}

// Describes the volume as slabs, each an axis with the lowest and highest dot product inside it.
// An unknown type leaves the volume untouched.
void CBasicLightInfo::getWorldSpaceClipVolume(CClipVolume* volume) const {
    const CVector right = orientation.getBodyXAxisInInertialSpace();
    const CVector up = orientation.getBodyYAxisInInertialSpace();
    const CVector forward = orientation.getBodyZAxisInInertialSpace();
    const CVector& p = position;
    const CVector& h = halfSize;
    switch (lightType) {
    case eLightOmni:
    case eLightProjectedOmni:
    case eLightFakeSpot:
    case eLightDirectional: {
        volume->numSlabs = 3;
        // Two opposite faces share one slab, so a box needs three: a light at 10 along its right
        // axis with a half width of 4 covers 6 to 14.
        volume->slabs[0] = {right, p * right - h.x, p * right + h.x};
        volume->slabs[1] = {up, p * up - h.y, p * up + h.y};
        if (lightType == eLightDirectional) {
            volume->slabs[2] = {forward, p * forward, p * forward + size.z};
        } else {
            volume->slabs[2] = {forward, p * forward - h.z, p * forward + h.z};
        }
        return;
    }
    case eLightSpot: {
        CVector normals[6];
        float distances[6];
        getWorldSpaceClipPlanes(normals, distances);
        const CVector far = p + forward * size.z;
        const CVector c0 = far + right * h.x + up * h.y, c1 = far - right * h.x + up * h.y;
        const CVector c2 = far + right * h.x - up * h.y, c3 = far - right * h.x - up * h.y;
        // For each side plane, a far corner on the opposite side, in the order of the planes:
        // left, top, right, bottom. It must stay in step with the pairs in
        // getWorldSpaceClipPlanes.
        const CVector next[4] = {c0, c2, c3, c1};
        volume->numSlabs = 5;
        for (int i = 0; i < 4; ++i) {
            // The normal points outward, so the plane itself, through position, is the upper
            // limit. The opposite far corner has the lowest dot product in the pyramid and gives
            // the lower one.
            volume->slabs[i] = {normals[i], normals[i] * next[i], normals[i] * p};
        }
        volume->slabs[4] = {forward, p * forward + nearClip, p * forward + fallOff};
        return;
    }
    default:
        return;
    }
}

// ---- Textures ------------------------------------------------------------------------------

void CBasicLightInfo::setFalloffTexture(const char* textureName) {
    falloffTexture = findTexture(textureName);
}

void CBasicLightInfo::setGoboTexture(const char* textureName) {
    goboTexture = findTexture(textureName);
}

// The results point to shared textures that callers must not free. Types without a case of their
// own, such as directional and projected omni, get the spot pair.
void CBasicLightInfo::getDefaultLightTextures(ELightType type, textureStruct** gobo, textureStruct** falloff) {
    switch (type) {
    case eLightOmni:
        *gobo = &defaultTextures.spot;
        *falloff = &defaultTextures.omniFalloff;
        break;
    case eLightFakeSpot:
        *gobo = &defaultTextures.fakeSpot;
        *falloff = &defaultTextures.fakeSpotFalloff;
        break;
    default:
        *gobo = &defaultTextures.spot;
        *falloff = &defaultTextures.spotFalloff;
        break;
    }
}

void CBasicLightInfo::setDefaultFalloffTexture() {
    textureStruct *gobo, *falloff;
    getDefaultLightTextures(ELightType(lightType), &gobo, &falloff);
    falloffTexture = falloff;
}

void CBasicLightInfo::setDefaultGoboTexture() {
    textureStruct *gobo, *falloff;
    getDefaultLightTextures(ELightType(lightType), &gobo, &falloff);
    goboTexture = gobo;
}

bool CBasicLightInfo::cacheDefaultLightTextures(CStrList& errors, CStrList& warnings) {
    textureStruct* order[5] = {&defaultTextures.spot, &defaultTextures.spotFalloff, &defaultTextures.omniFalloff,
                               &defaultTextures.fakeSpot, &defaultTextures.fakeSpotFalloff};
    bool ok = true;
    // Carries on after a failure, so one call reports every default texture that can't be cached;
    // a single failure still makes the result false.
    for (textureStruct* texture : order) {
        String error;
        if (!CMini3D::cacheTexture(texture, error, warnings)) {
            errors.add(error);
            ok = false;
        }
    }
    return ok;
}

// Empties the slots for reuse without touching the lights. A pointer handed out earlier still
// refers to its slot, which will carry whatever name is stored there next, so lights must have
// their textures set again.
void CBasicLightInfo::resetTextureList() {
    for (textureStruct& slot : textureList) {
        slot.name[0] = '\0';
        slot.slot = 0;
    }
}

// ---- Dynamic light queue -------------------------------------------------------------------

void CDynamicLightQueue::addDynamicLightNextFrame(const CDynamicLightInfo& light) {
    // A light with almost no range would add nothing visible. This also drops glows of zero
    // radius, whose projection has divided by zero.
    if (light.fallOff < 0.01f) {
        return;
    }
    // When all 256 slots are taken the new light is dropped and the queued ones stay; the static
    // limiter keeps the warning from printing on every call.
    if (mCount >= kCapacity) {
        static SOnceASecond warning;
        if (warning.due(true)) {
            debugPrint("**WARNING** Too many dynamic lights\n");
        }
        return;
    }
    // Assignment copies an owned texture, so the caller may free its light straight away. Any
    // texture left in the slot by an earlier light is released first.
    mLights[mCount++] = light;
}

void CDynamicLightQueue::addGlowNextFrame(const CVector* position, float radius, unsigned int colour, int lights,
                                          int castShadows, int blend) {
    CDynamicLightInfo light;
    light.lightType = eLightOmni;
    light.position = *position;
    light.innerFalloff = 0.0f;
    light.fallOff = radius;
    // Set by hand as a cube around the sphere, because computeWorldToLightMatrix below reads size:
    // a radius of 10 gives 20 on each side.
    light.size = CVector(2.0f * radius, 2.0f * radius, 2.0f * radius);
    light.color = colour;
    light.setDefaultGoboTexture();
    light.setDefaultFalloffTexture();
    light.lightSetFlag = lights == 2 ? 0 : 1;
    light.lightActorFlag = lights == 1 ? 0 : 1;
    light.blendMode = blend ? 1 : 2;
    // Shadows are limited to what the light reaches, so a glow for the set alone never casts actor
    // shadows. This depends on the two flags being set first.
    light.castActorShadows = castShadows && light.lightActorFlag;
    light.castSetShadows = castShadows && light.lightSetFlag;
    light.precomputed = 0;
    light.computeWorldToLightMatrix(nullptr);
    addDynamicLightNextFrame(light);
    light.freeMemory();
}

void CDynamicLightQueue::addSpotNextFrame(const CVector* position, const CEulerAngles* angles, float focalLength,
                                          float range, unsigned int colour, textureStruct* gobo, int blend, bool) {
    CDynamicLightInfo light;
    light.lightType = eLightSpot;
    light.position = *position;
    light.angles = *angles;
    light.orientation.genMatrix(*angles);
    light.focalLength = focalLength;
    light.innerFalloff = 0.0f;
    light.fallOff = range;
    light.color = colour;
    light.nearClip = 1.0f;
    // Needs the type, range and focal length set above. The aspect is still the default 1, so the
    // spot is square: a focal length of 36 and a range of 100 give 100 by 100 by 100.
    light.deriveSize();
    light.setDefaultFalloffTexture();
    // Only the pointer is kept, so the texture must stay alive until the queued light has been
    // drawn. Null means no gobo is bound.
    light.setGoboTexturePtr(gobo);
    light.blendMode = blend ? 1 : 0;
    addDynamicLightNextFrame(light);
    light.freeMemory();
}

void CDynamicLightQueue::addSpotNextFrame(const CVector* position, const CEulerAngles* angles, float focalLength,
                                          textureStruct* gobo, int blend, CActor*) {
    // White with a fixed range of 255; the actor isn't used.
    addSpotNextFrame(position, angles, focalLength, 255.0f, 0xFFFFFFFF, gobo, blend, false);
}

// Releases the back end's texture and the packet memory, but not the textureStruct itself, whose
// pointer is only cleared.
CDynamicLightProbe::~CDynamicLightProbe() {
    if (texture) {
        // The back end's entry points may be null, so each is checked separately. Unregistering
        // comes before freeing, while the slot still refers to a live texture.
        if (pAPIDLLunregisterTexture) {
            pAPIDLLunregisterTexture(texture->slot);
        }
        if (pAPIDLLfreeTexture) {
            pAPIDLLfreeTexture(texture->slot);
        }
        texture = nullptr;
    }
    for (unsigned char*& block : packetMemory) {
        if (block) {
            CRenderPacket::freePacketMemory(block);
            block = nullptr;
        }
    }
}
