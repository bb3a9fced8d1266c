// Start-up registration of the level sets and portal world, and the static light record (see
// world_classes.h).
#include "engine/level/world_classes.h"

#include "engine/files/stream/set_reader.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/level/global_wind.h"
#include "engine/level/portal_set.h"
#include "engine/render/texture_struct.h"
#include "engine/scene/skybox.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <cstring>
#include <new>

// ---- The script classes "CRoom", "CPortalLight" and the globals "PortalGlobals" ------------

namespace {

// A class native called with no object raises the script error and does nothing else.
template <class T> T* scriptSelf(void* block, int offset, const char* className, const char* method) {
    // The block is the script call's argument memory, and offset is where the object pointer sits:
    // after the return value if there is one, otherwise at 0. After raising the exception this
    // still returns null, so each caller tests the result and leaves the return slot unwritten
    // when there is no object.
    T* self = kelvoArgPointer<T>(block, offset);
    if (!self) {
        String error;
        error.printf("%s::%s - called on NULL object", className, method);
        KelvoVirtualMachine::nativeFunctionException(error, eKelvoNativeException);
    }
    return self;
}

// string getName()
void CRoom_getName_proxy(void* block) {
    // The string result takes the four bytes at 0, which moves the object to offset 4. The void
    // natives below have no result slot and read their object from 0.
    if (CRoom* r = scriptSelf<CRoom>(block, 4, "CRoom", "getName")) {
        kelvoSetString(block, 0, r->mName);
    }
}

// int enablePart(string partName, bool flag)
void CRoom_enableParts_proxy(void* block) {
    if (CRoom* r = scriptSelf<CRoom>(block, 4, "CRoom", "enableParts")) {
        // Slots in order: int result at 0, object at 4, part name at 8, flag at 12. A change to
        // the prototype string in the table below has to be matched by these offsets.
        kelvoSetInt(block, 0, r->enableParts(kelvoArgString(block, 8), kelvoArgBool(block, 12) ? 1 : 0));
    }
}

// void enable(bool flag)
void CPortalLight_enable_proxy(void* block) {
    if (CPortalLight* l = scriptSelf<CPortalLight>(block, 0, "CPortalLight", "enable")) {
        l->mEnabled = kelvoArgBool(block, 4);
    }
}

// bool isEnabled()
void CPortalLight_isEnabled_proxy(void* block) {
    if (CPortalLight* l = scriptSelf<CPortalLight>(block, 4, "CPortalLight", "isEnabled")) {
        kelvoSetBool(block, 0, l->mEnabled);
    }
}

// void setColor(float r, float g, float b)
void CPortalLight_setColor_proxy(void* block) {
    if (CPortalLight* l = scriptSelf<CPortalLight>(block, 0, "CPortalLight", "setColor")) {
        int channel[3];
        for (int i = 0; i < 3; i++) {
            float c = kelvoArgFloat(block, 4 + 4 * i);
            // Out-of-range input is clamped rather than refused, so a channel can never spill into
            // its neighbour when the three are packed.
            c = c < 0.0f ? 0.0f : c > 1.0f ? 1.0f : c;
            // The cast truncates: 0.5 gives 127.5 and is stored as 127.
            channel[i] = static_cast<int>(c * 255.0f);
        }
        // Packed as 0xRRGGBB, so (1, 0.5, 0) becomes 0xFF7F00. The top byte is always zero after
        // this call, whatever the loaded record had there.
        l->color = static_cast<unsigned>(channel[0] << 16 | channel[1] << 8 | channel[2]);
    }
}

// vector getColor()
void CPortalLight_getColor_proxy(void* block) {
    // A vector result fills three floats, bytes 0 to 11, so the object comes at 12 here instead of
    // 4.
    if (CPortalLight* l = scriptSelf<CPortalLight>(block, 12, "CPortalLight", "getColor")) {
        // The inverse of the packing in setColor, less what truncation lost: a channel set to 0.5
        // reads back as 127 / 255, about 0.498.
        const float v[3] = {float((l->color >> 16) & 0xff) / 255.0f, float((l->color >> 8) & 0xff) / 255.0f,
                            float(l->color & 0xff) / 255.0f};
        kelvoSetVector(block, 0, v);
    }
}

// void setIntensity(float intensity)
void CPortalLight_setIntensity_proxy(void* block) {
    if (CPortalLight* l = scriptSelf<CPortalLight>(block, 0, "CPortalLight", "setIntensity")) {
        float i = kelvoArgFloat(block, 4);
        // Limits the value to -4 to 4. Negative intensities are accepted, so code using the field
        // must not assume it is positive.
        l->intensity = i < -4.0f ? -4.0f : i > 4.0f ? 4.0f : i;
    }
}

// float getIntensity()
void CPortalLight_getIntensity_proxy(void* block) {
    if (CPortalLight* l = scriptSelf<CPortalLight>(block, 4, "CPortalLight", "getIntensity")) {
        kelvoSetFloat(block, 0, l->intensity);
    }
}

// @CPortalLight findLightByName(string name): no light is ever found by name.
void PortalGlobals_findLightByName_proxy(void* block) {
    kelvoSetPointer(block, 0, static_cast<const CPortalLight*>(nullptr));
}

// void enableAllLights(bool flag)
void PortalGlobals_enableAllLights_proxy(void* block) {
    // A global native has no object, so its arguments start at 0 when it returns nothing. The loop
    // overwrites every light's own switch, and earlier individual settings are not remembered.
    // Like the other natives that use gPortalSet, it expects a set to be in place.
    bool on = kelvoArgBool(block, 0);
    for (int i = 0; i < gPortalSet->mNumLights; i++) {
        gPortalSet->mLights[i].mEnabled = on;
    }
}

// void resetBreakers()
void PortalGlobals_resetBreakers_proxy(void*) {
    for (int i = 0; i < gPortalSet->mNumBreakers; i++) {
        gPortalSet->mBreakers[i].resetState();
    }
    // The chunks belong to the set and not to one breaker, so they are reset once, after the loop.
    gPortalSet->resetChunks();
}

// @CBreaker findBreakerByName(string name)
void PortalGlobals_findBreakerByName_proxy(void* block) {
    int i = gPortalSet->findBreakerByName(kelvoArgString(block, 4));
    // The lookup gives an index, negative when no breaker has the name, and the script then
    // receives null. Otherwise it gets a pointer into the set's own array, which is good only as
    // long as that array exists.
    kelvoSetPointer(block, 0, i >= 0 ? &gPortalSet->mBreakers[i] : static_cast<const CBreaker*>(nullptr));
}

// @CRoom findRoomByName(string name)
void PortalGlobals_findRoomByName_proxy(void* block) {
    kelvoSetPointer(block, 0, gPortalSet->findRoomByName(kelvoArgString(block, 4)));
}

// @CRoom findRoomForPoint(vector wPos)
void PortalGlobals_findRoomForPoint_proxy(void* block) {
    float p[3];
    // The point is passed by value as three floats in bytes 4 to 15, behind the four-byte result.
    kelvoArgVector(block, 4, p);
    int room = gPortalSet->findRoomForPoint(CVector(p[0], p[1], p[2]));
    // The index is checked at both ends before it is used on mRooms. On failure the result slot is
    // still written with null, so the script does not pick up whatever the block held before.
    if (room < 0 || room >= gPortalSet->mNumRooms) {
        KelvoVirtualMachine::nativeFunctionException("WARNING: findRoomForPoint - failed?  There aren't any rooms!",
                                                     eKelvoNativeException);
        kelvoSetPointer(block, 0, static_cast<const CRoom*>(nullptr));
        return;
    }
    kelvoSetPointer(block, 0, static_cast<const CRoom*>(gPortalSet->mRooms[room]));
}

// Scripts give the sky box angles in degrees while setAngles is handed radians: 90 becomes about
// 1.5708.
constexpr float kDegreesToRadians = 0.0174533f;

// void setSkyboxAngle(float pitch, float bank, float heading, bool slam = false)
void PortalGlobals_setSkyboxAngle_proxy(void* block) {
    gSkyBox.setAngles(kDegreesToRadians * kelvoArgFloat(block, 0), kDegreesToRadians * kelvoArgFloat(block, 4),
                      kDegreesToRadians * kelvoArgFloat(block, 8), kelvoArgBool(block, 12));
}

// void setFog(int r, int g, int b, float beginDistance, float endDistance, float maxValue,
// float rampTime)
void PortalGlobals_setFog_proxy(void* block) {
    // Seven four-byte arguments at 0, 4, 8 and so on up to 24: three ints for the colour, then
    // four floats.
    gPortalSet->setFog(kelvoArgInt(block, 0), kelvoArgInt(block, 4), kelvoArgInt(block, 8), kelvoArgFloat(block, 12),
                       kelvoArgFloat(block, 16), kelvoArgFloat(block, 20), kelvoArgFloat(block, 24));
}

// void setGlobalWindHeading(float angle)
void PortalGlobals_setGlobalWindHeading_proxy(void* block) {
    gWind.setHeading(kelvoArgFloat(block, 0));
}

// void setGlobalWindPitch(float angle)
void PortalGlobals_setGlobalWindPitch_proxy(void* block) {
    gWind.setPitch(kelvoArgFloat(block, 0));
}

// void setGlobalWindMagnitudeMax(float mag)
void PortalGlobals_setGlobalWindMagnitudeMax_proxy(void* block) {
    gWind.setMagnitudeMax(kelvoArgFloat(block, 0));
}

// void setGlobalWindMagnitudeMin(float mag)
void PortalGlobals_setGlobalWindMagnitudeMin_proxy(void* block) {
    gWind.setMagnitudeMin(kelvoArgFloat(block, 0));
}

// One row of the export tables. The prototype is the text given to the script machine, and the
// proxy must read its block in the layout that text implies, because nothing here checks one
// against the other.
struct SWorldNative {
    const char* className; // null for a global
    const char* prototype;
    KelvoNativeFunction proxy;
};

const SWorldNative kRoomNatives[] = {
    {"CRoom", "string getName()", CRoom_getName_proxy},
    {"CRoom", "int enablePart(string partName, bool flag)", CRoom_enableParts_proxy},
};

const SWorldNative kLightNatives[] = {
    {"CPortalLight", "void enable(bool flag)", CPortalLight_enable_proxy},
    {"CPortalLight", "bool isEnabled()", CPortalLight_isEnabled_proxy},
    {"CPortalLight", "void setColor(float r, float g, float b)", CPortalLight_setColor_proxy},
    {"CPortalLight", "vector getColor()", CPortalLight_getColor_proxy},
    {"CPortalLight", "void setIntensity(float intensity)", CPortalLight_setIntensity_proxy},
    {"CPortalLight", "float getIntensity()", CPortalLight_getIntensity_proxy},
};

const SWorldNative kGlobalNatives[] = {
    {nullptr, "@CPortalLight findLightByName(string name)", PortalGlobals_findLightByName_proxy},
    {nullptr, "void enableAllLights(bool flag)", PortalGlobals_enableAllLights_proxy},
    {nullptr, "void resetBreakers()", PortalGlobals_resetBreakers_proxy},
    {nullptr, "@CBreaker findBreakerByName(string name)", PortalGlobals_findBreakerByName_proxy},
    {nullptr, "@CRoom findRoomByName(string name)", PortalGlobals_findRoomByName_proxy},
    {nullptr, "@CRoom findRoomForPoint(vector wPos)", PortalGlobals_findRoomForPoint_proxy},
    {nullptr, "void setSkyboxAngle(float pitch, float bank, float heading, bool slam = false)",
     PortalGlobals_setSkyboxAngle_proxy},
    {nullptr,
     "void setFog(int r, int g, int b, float beginDistance, float endDistance, float maxValue, float rampTime)",
     PortalGlobals_setFog_proxy},
    {nullptr, "void setGlobalWindHeading(float angle)", PortalGlobals_setGlobalWindHeading_proxy},
    {nullptr, "void setGlobalWindPitch(float angle)", PortalGlobals_setGlobalWindPitch_proxy},
    {nullptr, "void setGlobalWindMagnitudeMax(float mag)", PortalGlobals_setGlobalWindMagnitudeMax_proxy},
    {nullptr, "void setGlobalWindMagnitudeMin(float mag)", PortalGlobals_setGlobalWindMagnitudeMin_proxy},
};

// The array length is deduced from the table, so a new row is exported without any count to
// update.
template <size_t N> void exportNatives(const SWorldNative (&natives)[N]) {
    for (const SWorldNative& n : natives) {
        KelvoVirtualMachine::exportNativeFunction(n.className, n.prototype, n.proxy);
    }
}

} // namespace

void CPortalLight::initClass() {
    // The class goes in before its natives, which refer to it by name.
    KelvoVirtualMachine::exportClass("CPortalLight", nullptr, int(sizeof(CPortalLight)));
    exportNatives(kLightNatives);
}

void CRoom::initClass() {
    KelvoVirtualMachine::exportClass("CRoom", nullptr, int(sizeof(CRoom)));
    exportNatives(kRoomNatives);
}

void PortalGlobals::initClass() {
    // The prototype of findBreakerByName mentions CBreaker, whose own registration is a separate
    // one, so the name is declared before the natives are exported.
    KelvoVirtualMachine::forwardDeclareClass("CBreaker");
    exportNatives(kGlobalNatives);
}

CRoom* CPortalSet::findRoomByName(const char* name) const {
    for (int i = 0; i < mNumRooms; ++i) {
        // Room slots may be null and are skipped. The comparison ignores case, and the first match
        // wins when two rooms share a name.
        if (mRooms[i] && __kav_stricmp(mRooms[i]->mName, name) == 0) {
            return mRooms[i];
        }
    }
    return nullptr;
}

CPortalLight::CPortalLight() {
    setDefaults();
    name[0] = 0;
}

CPortalLight::~CPortalLight() {
    freeMemory();
}

bool CPortalLight::loadBinary(CSetReader& in) {
    // Clears the state of an earlier load first, so the same object can be read again. The room
    // count is zeroed here as well, in case the reading stops early.
    setDefaults();
    freeMemory();
    std::memset(name, 0, sizeof(name));
    mNumLitRooms = 0;
    mEnabled = true;
    in.name(name, sizeof(name));
    // From here the reads follow the record's order exactly. Adding, removing or moving one shifts
    // every field after it.
    position = in.vec();
    CVector a = in.vec();
    angles = CEulerAngles(a.x, a.y, a.z);
    focalLength = in.f32();
    lightType = in.i32();
    color = static_cast<unsigned>(in.i32());
    innerFalloff = in.f32();
    fallOff = in.f32();
    // The six flags are consecutive ints in the record, so the order of this list is part of the
    // format.
    int32_t* switches[6] = {&lightSetFlag,     &storedFlag,     &lightActorFlag,
                            &castActorShadows, &castSetShadows, &precomputed};
    for (int32_t* s : switches) {
        *s = in.i32();
    }
    nearClip = in.f32();
    size = in.vec();
    intensity = in.f32();
    // The limit handed to the reader is the length of mLitRoomIndices, which keeps the loop below
    // inside the array.
    mNumLitRooms = in.count("light room", kMaxRooms);
    for (int i = 0; i < mNumLitRooms; ++i) {
        mLitRoomIndices[i] = in.i32();
    }
    // One buffer serves three names in turn: falloff texture, gobo texture and the light's own
    // texture. Each has to be used before the next read overwrites it.
    char texture[64];
    in.name(texture, sizeof(texture));
    setFalloffTexture(texture);
    in.name(texture, sizeof(texture));
    setGoboTexture(texture);
    in.name(texture, sizeof(texture));
    // An empty third name means the light has no texture of its own, and nothing is allocated.
    if (texture[0]) {
        ownTexture = static_cast<textureStruct*>(ourMalloc(int(sizeof(textureStruct))));
        if (!ownTexture) {
            GTFO("CPortalLight::loadBinary - Out of memory");
        }
        // The memory comes raw from ourMalloc, so the object is constructed in place. For the same
        // reason it must not be released with a plain delete.
        new (ownTexture) textureStruct;
        ownTexture->setName(texture);
    }
    // The reader's state is tested once, after the last read, so no value from a failed record
    // gets as far as the type check or the derived values.
    if (!in.ok()) {
        return false;
    }
    // Only the four known kinds reach the derived values: anything else is a damaged record.
    if (lightType < eLightSpot || lightType > eLightFakeSpot) {
        return in.fail("Light '%s' has unknown type %d", name, int(lightType));
    }
    // Runs last because it works from the fields just loaded; changing those fields later does not
    // repeat it.
    precomputeStuff();
    return true;
}
