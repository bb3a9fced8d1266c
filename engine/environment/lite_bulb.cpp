// Light bulbs (see lite_bulb.h).
#include "engine/environment/lite_bulb.h"

#include "engine/actors/property_rows.h"
#include "engine/environment/beam_effect.h"
#include "engine/files/text/value_text.h"
#include "engine/files/text/writer.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/mini3d.h"
#include "engine/render/model.h"
#include "engine/scene/display_list.h"
#include "engine/scene/skybox.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

namespace {

constexpr const char* kDefaultSpot = "lights\\default_spot.tga";
constexpr const char* kGoboPrefix = "spot_gobo_default.";

float liteBulbUnitDraw() {
    return fRand(0.0f, 1.0f);
}

// "goboList_<n>": n, else -1.
int goboKeyIndex(const char* key) {
    static const char kStem[] = "goboList_";
    const size_t stem = sizeof(kStem) - 1;
    if (strncasecmp(key, kStem, stem) != 0 || key[stem] == 0) {
        return -1;
    }
    // The size test runs before each further digit, which stops a long number from overflowing.
    // The result can still exceed the last gobo, so the caller has to check it against goboCount.
    int n = 0;
    for (const char* p = key + stem; *p; ++p) {
        if (*p < '0' || *p > '9' || n > CLiteBulb::kMaxGobos) {
            return -1;
        }
        n = 10 * n + (*p - '0');
    }
    return n;
}

// The receiver sits at offset 0 of the argument block. The proxies test the result for null and
// then do nothing.
CLiteBulb* liteBulbSelf(void* block, const char* method) {
    return static_cast<CLiteBulb*>(kelvoArgReceiver(block, 0, int(sizeof(CLiteBulb)), "CLiteBulb", method));
}

} // namespace

int CLiteBulb::fileVersion = 1;

CEntity* CLiteBulb::CreateFunc() {
    return new (std::nothrow) CLiteBulb;
}

// flickerOn starts true with a timer of zero, so the first processed frame with flicker enabled
// ends that phase and begins an off phase. A flickerPeriod of zero marks that no phase has been
// timed yet.
CLiteBulb::CLiteBulb()
    : onRGB(0x808080u), onIntensity(1.0f), isOn(true), goboCount(1), goboFPS(10.0f), connectToLightning(false),
      turnOffDuringLightning(false), goboTime(0.0f), collisionFlag(0), groundType(0), onPart(-1), offPart(-1),
      hasSwitchParts(false), useFlicker(false), offRGB(0), offIntensity(1.0f), interpolateFlicker(false),
      minFlickerOnTime(0.05f), maxFlickerOnTime(0.25f), minFlickerOffTime(0.05f), maxFlickerOffTime(0.25f),
      flickerOn(true), flickerPeriod(0.0f), flickerTimer(0.0f), heightOffset(50.0f), deltaMultiplier(10.0f),
      influenceCount(0), influences{}, influenceCentre(0.0f, 0.0f, 0.0f), baseAngles(0.0f, 0.0f, 0.0f) {
    // Defaults go in first, because they would overwrite the values set below.
    lightInfo.setDefaults();
    lightInfo.lightType = eLightOmni;
    lightInfo.color = 0x808080u;
    lightInfo.innerFalloff = 0.0f;
    lightInfo.fallOff = 22.0f;
    lightInfo.blendMode = 1;
    falloffTex.setName("lights\\default_omni_falloff.tga");
    goboList[0].setName(kDefaultSpot);
}

CLiteBulb::~CLiteBulb() {
    for (CEntityHandle<CActor>& h : hActor) {
        h = CEntityHandle<CActor>();
    }
    lightInfo.freeMemory();
}

// ---- Text ---------------------------------------------------------------------------------------

bool CLiteBulb::readPropertyText(const char* key, CInStream& in, String& error) {
    if (strcasecmp(key, "goboCount") == 0) {
        if (!CRWBase::readText_int(in, &goboCount, error)) {
            return false;
        }
        // Clamped to 0..kMaxGobos, since the count later bounds loops and indices over goboList.
        goboCount = goboCount < 0 ? 0 : goboCount > kMaxGobos ? kMaxGobos : goboCount;
        return true;
    }
    const int gobo = goboKeyIndex(key);
    // goboCount has to be read before the gobo entries: with a count of 2, goboList_1 is taken
    // here but goboList_2 falls through to the base. writeText writes them in that order.
    if (gobo >= 0 && gobo < goboCount) {
        return CRWBase::readText_textureStruct(in, &goboList[gobo], error);
    }
    if (strcasecmp(key, "lightInfo.lightMode") == 0) {
        // Only the five light types have a shape: any other would stop the light's set-up.
        int mode = 0;
        if (!CRWBase::readText_int(in, &mode, error)) {
            return false;
        }
        // The value is checked in a local first, so a rejected mode leaves the light's type as it
        // was. The test relies on the valid types being consecutive from eLightSpot to
        // eLightFakeSpot.
        if (mode < eLightSpot || mode > eLightFakeSpot) {
            error.printf("Invalid light mode %d", mode);
            return false;
        }
        lightInfo.lightType = mode;
        return true;
    }
    // The two arrays are matched by index, so a new entry goes in the same place in both. These
    // four values have no row in initClass and are therefore read here and written by writeText.
    float* const floats[] = {&lightInfo.innerFalloff, &lightInfo.fallOff, &lightInfo.focalLength, &lightInfo.nearClip};
    const char* const names[] = {"lightInfo.innerFalloff", "lightInfo.fallOff", "lightInfo.focalLength",
                                 "lightInfo.nearClip"};
    for (int i = 0; i < 4; ++i) {
        if (strcasecmp(key, names[i]) == 0) {
            return CRWBase::readText_float(in, floats[i], error);
        }
    }
    return CActor::readPropertyText(key, in, error);
}

// The count goes out ahead of the entries because readPropertyText accepts only indices below the
// count it already holds. Writing stops at the first failure.
bool CLiteBulb::writeText(CWriter& writer, String& error) {
    if (!CActor::writeText(writer, error) || !writer.write_int("goboCount", &goboCount, error)) {
        return false;
    }
    for (int i = 0; i < goboCount; ++i) {
        // The stem takes 9 characters and an int at most 11, so 24 bytes hold any index with its
        // terminator.
        char key[24];
        std::snprintf(key, sizeof(key), "goboList_%d", i);
        if (!writer.write_textureStruct(key, &goboList[i], error)) {
            return false;
        }
    }
    return writer.write_float("lightInfo.innerFalloff", &lightInfo.innerFalloff, error) &&
           writer.write_float("lightInfo.fallOff", &lightInfo.fallOff, error) &&
           writer.write_float("lightInfo.focalLength", &lightInfo.focalLength, error) &&
           writer.write_float("lightInfo.nearClip", &lightInfo.nearClip, error);
}

// ---- Set-up -------------------------------------------------------------------------------------

void CLiteBulb::copyPoseToLight() {
    lightInfo.position = pos;
    lightInfo.angles = orient;
    lightInfo.orientation = bodyMatrix;
    // Runs last, once position, angles and matrix all hold the new pose.
    lightInfo.precomputeStuff();
}

void CLiteBulb::setPos(const CVector* newPos, const CMatrix* matrix) {
    // The base goes first, because copyPoseToLight reads the actor's own pose members.
    CActor::setPos(newPos, matrix);
    copyPoseToLight();
}

// Shows one of the two parts and hides the other. Both indices must be valid, so callers check
// hasSwitchParts first.
void CLiteBulb::showSwitchParts(bool on) {
    modelInstance.setPartStatus(onPart, on);
    modelInstance.setPartStatus(offPart, !on);
}

// Prepares the light from the authored values, then the model, bounds, textures and influences.
// Returns false as soon as the base, the model or a texture fails, leaving the later steps undone.
bool CLiteBulb::setup(String& error, CStrList& warnings) {
    if (!CActor::setup(error, warnings)) {
        return false;
    }
    std::strncpy(lightInfo.name, name, sizeof(lightInfo.name) - 1);
    // strncpy adds no terminator when the name fills the buffer, so the last byte is set by hand.
    lightInfo.name[sizeof(lightInfo.name) - 1] = 0;
    lightInfo.color = onRGB;
    lightInfo.intensity = onIntensity;
    copyPoseToLight();

    // Cleared before the search, so a repeated setup with another model or none does not keep old
    // part indices.
    onPart = offPart = -1;
    hasSwitchParts = false;
    if (hasModel()) {
        if (!modelInstance.cache(error, warnings, false)) {
            return false;
        }
        onPart = modelInstance.findPartByName("light_on");
        offPart = modelInstance.findPartByName("light_off");
        // A model with only one of the two named parts is treated as having no switch, and its
        // parts are left alone.
        if (onPart >= 0 && offPart >= 0) {
            hasSwitchParts = true;
            showSwitchParts(isOn);
        }
    }

    const float L = lightInfo.fallOff;
    const CVector& s = lightInfo.size;
    CBoundingBox3D box;
    if (lightInfo.lightType == eLightSpot) {
        // The spot's box starts at the light and runs L along z. Its half-width grows with the
        // focal length: L 22 and focalLength 9 give 22 * 9 / 18 = 11.
        const float r = L * lightInfo.focalLength / 18.0f;
        box = CBoundingBox3D(CVector(-r, -r, 0.0f), CVector(r, r, L));
    } else if (lightInfo.lightType == eLightDirectional) {
        // A directional light also starts at the actor and extends forward by the full depth,
        // whereas the remaining types below are centred on it.
        box = CBoundingBox3D(CVector(-0.5f * s.x, -0.5f * s.y, 0.0f), CVector(0.5f * s.x, 0.5f * s.y, s.z));
    } else {
        box = CBoundingBox3D(s * -0.5f, s * 0.5f);
    }
    if (hasModel()) {
        // The model may stick out of the light's volume, so the bounds must cover both.
        box.add(modelInstance.getBoundingBox());
    }
    setBoundingBox(box);

    for (int i = 0; i < goboCount; ++i) {
        // Any name that begins with this prefix, whatever its ending and case, is swapped for the
        // default spot. This has to happen before the textures are cached, or the old name would
        // be loaded.
        if (strncasecmp(goboList[i].name, kGoboPrefix, std::strlen(kGoboPrefix)) == 0) {
            goboList[i].setName(kDefaultSpot);
        }
    }
    if (!CMini3D::cacheTexture(&falloffTex, error, warnings)) {
        return false;
    }
    for (int i = 0; i < goboCount; ++i) {
        if (!CMini3D::cacheTexture(&goboList[i], error, warnings)) {
            return false;
        }
    }

    // Both flags are cleared first, so a repeated setup after the model was removed does not leave
    // them on. A bulb without a model is never marked to draw or collide, even with collisionFlag
    // set.
    actorFlags &= ~(kActorFlag_Draws | kActorFlag_Collidable);
    if (hasModel()) {
        actorFlags |= kActorFlag_Draws;
        if (collisionFlag) {
            actorFlags |= kActorFlag_Collidable;
        }
    }

    // Influences that do not resolve now are skipped for good.
    influenceCount = 0;
    CVector sum(0.0f, 0.0f, 0.0f);
    for (const CEntityHandle<CActor>& h : hActor) {
        CActor* a = h.get();
        // An actor that is not enabled at this moment is left out too, even though its handle
        // resolves.
        if (a && a->createStatus == kCreateStatusEnabled) {
            influences[influenceCount++] = a;
            sum += a->wBoundsCenter;
        }
    }
    // This is the rest point from which process measures movement. Without influences it is the
    // bulb's own position, which the lightning jitter then uses as its centre.
    influenceCentre = influenceCount ? sum / float(influenceCount) : pos;
    // Kept apart from orient, which process overwrites; the swing is added to these angles each
    // frame.
    baseAngles = orient;
    // Comes after the textures are cached, as it hands them to the light.
    updateLightInfo();
    return true;
}

// ---- The frame ------------------------------------------------------------------------------------

void CLiteBulb::process(float dt) {
    if (influenceCount > 0) {
        CVector sum(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < influenceCount; ++i) {
            sum += influences[i]->wBoundsCenter;
        }
        const CVector c = sum / float(influenceCount);
        // Displacement from the rest point, not from the last frame, so the motion does not drift
        // and returns to rest when the influences do.
        const CVector d = c - influenceCentre;
        CEulerAngles angles(0.0f, 0.0f, 0.0f);
        if (heightOffset > 0.0f) {
            // The pivot lies heightOffset above the rest point, and h is the height of the
            // influences relative to it, negative while they hang below. With offset 50, level
            // movement and d.z 5, h is -50 and the pitch is atan(-0.1), about -0.1 radians.
            const float h = c.y - (influenceCentre.y + heightOffset);
            angles.pitch = std::atan(d.z / h);
            angles.bank = std::atan(d.x / h);
        }
        // Heading is never changed by the swing; it comes from baseAngles alone.
        angles = CEulerAngles(angles.pitch + baseAngles.pitch, angles.heading + baseAngles.heading,
                              angles.bank + baseAngles.bank);
        CMatrix m;
        m.genMatrix(angles);
        // Enlarges the movement: with a multiplier of 10, influences that shift by 0.5 move the
        // light by 5. The result is anchored at the influences' rest centre, not where the bulb
        // was placed.
        const CVector at = influenceCentre + d * deltaMultiplier;
        setPos(&at, &m);
    }

    // The flicker clock stands still while the bulb is off and goes on from the same point when it
    // is switched on again.
    if (useFlicker && isOn) {
        flickerTimer -= dt;
        if (flickerTimer <= 0.0f) {
            const float u = liteBulbUnitDraw();
            flickerOn = !flickerOn;
            // The length is drawn for the phase that is now beginning. With off times 0.05 to 0.25
            // and u 0.5, an off phase lasts 0.15 seconds. The timer is replaced, not added to, so
            // time overrun is dropped and there is at most one change per frame.
            flickerTimer = flickerOn ? minFlickerOnTime + (maxFlickerOnTime - minFlickerOnTime) * u
                                     : minFlickerOffTime + (maxFlickerOffTime - minFlickerOffTime) * u;
            if (hasSwitchParts) {
                showSwitchParts(flickerOn);
            }
            // Remembers the full length, from which updateLightInfo works out how far the phase
            // has run.
            flickerPeriod = flickerTimer;
        }
    }

    // With one gobo or none there is nothing to animate, and index 0 is kept.
    if (goboCount < 2) {
        goboTime = 0.0f;
    } else {
        goboTime += dt * goboFPS;
        // Wraps the time into the frame range, even after a long step. With 4 gobos and a time of
        // 9.5, floor(2.375) * 4 = 8 is taken off and 1.5 remains, which selects frame 1.
        goboTime -= std::floor(goboTime / float(goboCount)) * float(goboCount);
    }

    if (connectToLightning) {
        // Lightning overrides the switch on every frame, so a value set through activate lasts
        // only until this line runs.
        isOn = gSkyBox.mLightningIntensity > 0.0f;
        if (isOn) {
            // Drawn in separate statements to keep the x, y, z order of the random sequence fixed.
            const float u1 = liteBulbUnitDraw();
            const float u2 = liteBulbUnitDraw();
            const float u3 = liteBulbUnitDraw();
            // Moves the light by up to 0.1 on each axis around the fixed centre, so the jitter
            // does not add up over frames. It replaces any position set from the influences above.
            const CVector at = influenceCentre + CVector(-0.1f + 0.2f * u1, -0.1f + 0.2f * u2, -0.1f + 0.2f * u3);
            setPos(&at, nullptr);
        }
    }

    updateLightInfo();
    // Colour zero is the mark updateLightInfo leaves for a dark light. Such a light is not queued,
    // nor is one that lights neither actors nor the set.
    if (lightInfo.color != 0 && (lightInfo.lightActorFlag || lightInfo.lightSetFlag)) {
        if (bspRoomCount >= kMaxBspRooms) {
            reinsertIntoBsp();
        }
        gDynamicLightQueue->addDynamicLightNextFrame(lightInfo);
    }
}

// Turns the switch, lightning and flicker state into the colour and intensity for this frame. It
// changes none of that state, so setup can call it as well as process.
void CLiteBulb::updateLightInfo() {
    if (!isOn || (turnOffDuringLightning && gSkyBox.mLightningIntensity > 0.0f)) {
        // Only the colour is cleared; intensity and textures keep their last values, which do not
        // matter while the colour is zero.
        lightInfo.color = 0;
        return;
    }
    uint32_t colour = onRGB;
    float intensity = onIntensity;
    if (useFlicker) {
        // An off phase with no colour is dark at once, even with interpolation on. The following
        // on phase can still fade up from zero.
        if (!flickerOn && offRGB == 0) {
            lightInfo.color = 0;
            return;
        }
        if (interpolateFlicker) {
            // A phase of no length counts as complete.
            const float f = flickerPeriod != 0.0f ? 1.0f - flickerTimer / flickerPeriod : 1.0f;
            // Each phase fades towards its own colour from that of the phase before, so the end of
            // one meets the start of the next.
            const uint32_t from = flickerOn ? offRGB : onRGB, to = flickerOn ? onRGB : offRGB;
            const float iFrom = flickerOn ? offIntensity : onIntensity, iTo = flickerOn ? onIntensity : offIntensity;
            colour = lerpARGB(from, to, f);
            intensity = iFrom + f * (iTo - iFrom);
        } else if (!flickerOn) {
            colour = offRGB;
            intensity = offIntensity;
        }
    }
    lightInfo.color = colour;
    lightInfo.intensity = intensity;
    if (goboCount > 0) {
        // The fraction is cut off, so a goboTime of 2.7 shows frame 2. The light is given the
        // address of this object's own entry.
        lightInfo.setGoboTexturePtr(&goboList[int(goboTime)]);
    }
    lightInfo.setFalloffTexturePtr(&falloffTex);
}

// Changes the switch and the visible model part at once; the light's colour follows at the next
// updateLightInfo.
void CLiteBulb::activate(bool on) {
    isOn = on;
    if (hasSwitchParts) {
        showSwitchParts(on);
    }
}

// ---- Drawing and queries ----------------------------------------------------------------------------

void CLiteBulb::addToDisplayList(CDisplayList& list) {
    // Only the model is drawn here. The light itself goes through the dynamic light queue in
    // process.
    instance(list);
    if (hasModel()) {
        SModelRenderOptions options;
        options.setDefaults();
        modelInstance.addToDisplayList(list, options);
    }
    list.instanceRestore();
}

// Queries never hit a bulb through this method, whatever collisionFlag says.
bool CLiteBulb::collideWithMe(CCollisionInfo&) {
    return false;
}

void* CLiteBulb::getModelInstancePtr() {
    return hasModel() ? &modelInstance : nullptr;
}

// ---- Script and registration ------------------------------------------------------------------------

// void activate(bool flag)
void CLiteBulb_activate_proxy(void* block) {
    if (CLiteBulb* self = liteBulbSelf(block, "activate")) {
        // The flag follows the receiver, at offset 4 of the argument block.
        self->activate(kelvoArgBool(block, 4));
    }
}

// void activateFlicker(bool flag)
void CLiteBulb_activateFlicker_proxy(void* block) {
    if (CLiteBulb* self = liteBulbSelf(block, "activateFlicker")) {
        self->activateFlicker(kelvoArgBool(block, 4));
    }
}

ENTITY_CLASS_RECORD(CLiteBulb, CActor, &CLiteBulb::CreateFunc, &CLiteBulb::fileVersion, 1, int(sizeof(CLiteBulb)));

// Members are found by offset; the actor classes have no virtual bases.
void CLiteBulb::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef CLiteBulb C;
    // Light values live inside the nested lightInfo, so their rows add the member's offset within
    // it to this base.
    const unsigned light = unsigned(ENTITY_MEMBER_OFFSET(C, lightInfo));
    const int tex = int(sizeof(textureStruct));
    const SPropertyRow head[] = {
        {P::eDataInt, "Type", "lightInfo.lightType", light + unsigned(ENTITY_MEMBER_OFFSET(CBasicLightInfo, lightType)),
         4},
        {P::eDataVector, "Size", "lightInfo.size", light + unsigned(ENTITY_MEMBER_OFFSET(CBasicLightInfo, size)),
         int(sizeof(CVector))},
        {P::eDataTexture, "Falloff texture", "falloffTex", ENTITY_MEMBER_OFFSET(C, falloffTex), tex},
        {P::eDataInt, "Light set geometry", "lightInfo.lightSetFlag",
         light + unsigned(ENTITY_MEMBER_OFFSET(CBasicLightInfo, lightSetFlag)), 4},
        {P::eDataInt, "Dynamic set shadows", "lightInfo.castSetShadows",
         light + unsigned(ENTITY_MEMBER_OFFSET(CBasicLightInfo, castSetShadows)), 4},
        {P::eDataInt, "Light actors", "lightInfo.lightActorFlag",
         light + unsigned(ENTITY_MEMBER_OFFSET(CBasicLightInfo, lightActorFlag)), 4},
        {P::eDataInt, "Cast dynamic actor shadows", "lightInfo.castActorShadows",
         light + unsigned(ENTITY_MEMBER_OFFSET(CBasicLightInfo, castActorShadows)), 4},
        {P::eDataInt, "Blend mode", "lightInfo.blendMode",
         light + unsigned(ENTITY_MEMBER_OFFSET(CDynamicLightInfo, blendMode)), 4},
        {P::eDataUnsigned, "Color", "onRGB", ENTITY_MEMBER_OFFSET(C, onRGB), 4},
        {P::eDataFloat, "Intensity", "onIntensity", ENTITY_MEMBER_OFFSET(C, onIntensity), 4},
        {P::eDataBool, "Is initially ON", "isOn", ENTITY_MEMBER_OFFSET(C, isOn), 1},
        {P::eDataFloat, "Gobo FPS", "goboFPS", ENTITY_MEMBER_OFFSET(C, goboFPS), 4},
    };
    // The gobo rows' keys and labels live as long as the table.
    static char goboKeys[kMaxGobos][16];
    // Static for the same reason as the keys: the rows hold pointers into these buffers.
    static char goboLabels[kMaxGobos][16];
    SPropertyRow gobos[kMaxGobos];
    for (int i = 0; i < kMaxGobos; ++i) {
        // The table's key has brackets, goboList[3], while the text format uses goboList_3, the
        // only form goboKeyIndex recognises.
        std::snprintf(goboKeys[i], sizeof(goboKeys[i]), "goboList[%d]", i);
        std::snprintf(goboLabels[i], sizeof(goboLabels[i]), "Frame %d", i);
        // Each row points at one element of the array, found by stepping a whole textureStruct
        // from the start of goboList.
        gobos[i] = {P::eDataTexture, goboLabels[i], goboKeys[i],
                    unsigned(ENTITY_MEMBER_OFFSET(C, goboList) + size_t(i) * tex), tex};
    }
    const SPropertyRow tail[] = {
        {P::eDataBool, "Connect switch to lightning", "connectToLightning", ENTITY_MEMBER_OFFSET(C, connectToLightning),
         1},
        {P::eDataBool, "Turn off light during lightning", "turnOffDuringLightning",
         ENTITY_MEMBER_OFFSET(C, turnOffDuringLightning), 1},
        {P::eDataModelInstance, "Model File", "modelInstance", ENTITY_MEMBER_OFFSET(C, modelInstance),
         int(sizeof(CModelInstance))},
        {P::eDataInt, "Should collide", "collisionFlag", ENTITY_MEMBER_OFFSET(C, collisionFlag), 4},
        {P::eDataInt, "Ground Type", "groundType", ENTITY_MEMBER_OFFSET(C, groundType), 4},
        {P::eDataBool, "Should Flicker", "useFlicker", ENTITY_MEMBER_OFFSET(C, useFlicker), 1},
        {P::eDataUnsigned, "Flicker OFF color", "offRGB", ENTITY_MEMBER_OFFSET(C, offRGB), 4},
        {P::eDataFloat, "Flicker OFF intensity", "offIntensity", ENTITY_MEMBER_OFFSET(C, offIntensity), 4},
        {P::eDataBool, "Interpolate flicker", "interpolateFlicker", ENTITY_MEMBER_OFFSET(C, interpolateFlicker), 1},
        {P::eDataFloat, "Min flicker ON time", "minFlickerOnTime", ENTITY_MEMBER_OFFSET(C, minFlickerOnTime), 4},
        {P::eDataFloat, "Max flicker ON time", "maxFlickerOnTime", ENTITY_MEMBER_OFFSET(C, maxFlickerOnTime), 4},
        {P::eDataFloat, "Min flicker OFF time", "minFlickerOffTime", ENTITY_MEMBER_OFFSET(C, minFlickerOffTime), 4},
        {P::eDataFloat, "Max flicker OFF time", "maxFlickerOffTime", ENTITY_MEMBER_OFFSET(C, maxFlickerOffTime), 4},
        {P::eDataFloat, "Height offset", "heightOffset", ENTITY_MEMBER_OFFSET(C, heightOffset), 4},
        {P::eDataFloat, "Multiplier on position offset", "deltaMultiplier", ENTITY_MEMBER_OFFSET(C, deltaMultiplier),
         4},
    };
    static const char* const kInfluenceKeys[kMaxInfluences] = {"hActor0", "hActor1", "hActor2", "hActor3", "hActor4",
                                                               "hActor5", "hActor6", "hActor7", "hActor8", "hActor9"};
    static const char* const kInfluenceLabels[kMaxInfluences] = {
        "Influence 1", "Influence 2", "Influence 3", "Influence 4", "Influence 5",
        "Influence 6", "Influence 7", "Influence 8", "Influence 9", "Influence 10"};
    const int handle = int(sizeof(CEntityHandle<CActor>));
    SPropertyRow actors[kMaxInfluences];
    for (int i = 0; i < kMaxInfluences; ++i) {
        // Keys count from 0 but labels from 1, so hActor0 appears as Influence 1.
        actors[i] = {P::eDataActorHandle, kInfluenceLabels[i], kInfluenceKeys[i],
                     unsigned(ENTITY_MEMBER_OFFSET(C, hActor) + size_t(i) * size_t(handle)), handle};
    }
    // One table in the editor's order; a class registered twice keeps one copy.
    if (!registryEntry.findProperty(head[0].key)) {
        addPropertyRows(registryEntry, head, int(sizeof(head) / sizeof(head[0])));
        addPropertyRows(registryEntry, gobos, kMaxGobos);
        addPropertyRows(registryEntry, tail, int(sizeof(tail) / sizeof(tail[0])));
        addPropertyRows(registryEntry, actors, kMaxInfluences);
    }
    static const SKelvoNativeEntry kNatives[] = {
        {"void activate(bool flag)", CLiteBulb_activate_proxy},
        {"void activateFlicker(bool flag)", CLiteBulb_activateFlicker_proxy},
    };
    // Natives are exported only when the script machine is running. The search for activate stands
    // for both entries, so a repeated registration exports neither again; its text must stay in
    // step with the signature in kNatives.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("void CLiteBulb::activate{@CLiteBulb}(bool)")) {
        kelvoExportNatives("CLiteBulb", kNatives);
    }
}
