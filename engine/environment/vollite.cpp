// Volumetric light shafts (see vollite.h).
#include "engine/environment/vollite.h"

#include "engine/actors/level_actors.h"
#include "engine/actors/property_rows.h"
#include "engine/files/text/value_text.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/render/mini3d.h"
#include "engine/scene/display_list.h"
#include "engine/scene/dynamic_light.h"
#include "engine/scene/skybox.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <cstddef>
#include <new>

namespace {

// Draws a light shaft as a beam of slices, optionally with a flare, moving dust and a dynamic spot
// light. init() turns the index-like properties into widths, lengths, spacings and colours for the
// shaft and dust beams; setup() runs it, then caches textures and sizes the bounding box from the
// result. process() drives strobe, fades, dust and lightning dimming while needsProcessing()
// holds, largely by setting the beams' alpha. addToDisplayList() copies beams and settings into a
// record, and displayListCallback() draws from that copy. The script calls set timers and switch
// processing on.
ProfileTag tagVolLiteAddToDisplayList("CVolLite_addToDisplayList");
ProfileTag tagVolLiteCallback("CVolLite_displayListCallback");

// The node's per-frame record: the first 48 bytes act as the shaft's CBeamEffect.
struct SVolLiteDrawData {
    CBeamEffect shaft;
    CBeamEffect dust;
    int type;
    int shaftShape;
    int useCustomFlareColor;
    int flareR, flareG, flareB;
    int strobeFlash;
    int dustActive;
    float dustAngle[2];
    float dustScroll[2];
    bool zero;
    textureStruct squareTex;
    textureStruct dustTex;
};
// The build also stops here if CBeamEffect changes its size, since dust directly follows the
// shaft.
static_assert(offsetof(SVolLiteDrawData, dust) == 48, "the shaft copy leads the record");

struct SColorPreset {
    // Matched by value, not by position in the table, so the numbers may have gaps; those without
    // a row get the default preset.
    int color;
    // isc starts the inner segment, osc and oec start and end the outer one, and light colours the
    // dynamic light.
    unsigned isc, osc, oec, light;
};
const SColorPreset kColors[] = {
    {2, 0xFF111111u, 0xFF280000u, 0, 0xFFFF0000u},
    {4, 0xFF111111u, 0xFF552814u, 0, 0xFFFF783Cu},
    {5, 0xFF111111u, 0xFF000028u, 0, 0xFF0000FFu},
    {7, 0xFF333333u, 0xFF0F0F0Au, 0xFF070704u, 0xFF404028u},
    {9, 0xFF111111u, 0xFF190D07u, 0, 0xFF4B2715u},
    {11, 0xFF111111u, 0xFF080809u, 0xFF070708u, 0xFF404080u},
    {12, 0xFF111111u, 0xFF080A08u, 0xFF070907u, 0xFF408040u},
    {13, 0xFF111111u, 0xFF040307u, 0xFF030307u, 0xFF404080u},
};
const SColorPreset kVolLiteDefaultColor = {8, 0xFF333333u, 0xFF060605u, 0xFF050504u, 0xFFFFFFFFu};

const SColorPreset& colorPreset(int color) {
    for (const SColorPreset& p : kColors) {
        if (p.color == color) {
            return p;
        }
    }
    return kVolLiteDefaultColor;
}

// After raising the script exception this still returns null, which is why each proxy tests the
// result before it calls.
CVolLite* volLiteSelf(void* block, const char* nullMessage) {
    CVolLite* self = kelvoArgPointer<CVolLite>(block, 0);
    if (!self) {
        KelvoVirtualMachine::nativeFunctionException(nullMessage, eKelvoNativeException);
    }
    return self;
}

// void stirDust(float rampUpTime, float sustainTime, float rampDownTime)
void CVolLite_stirDust_proxy(void* block) {
    if (CVolLite* self = volLiteSelf(block, "CVolLite::stirDust - called on NULL object")) {
        // The floats follow the object's 4-byte slot in declared order, so changing the signature
        // in initClass() means changing these offsets too.
        self->stirDust(kelvoArgFloat(block, 4), kelvoArgFloat(block, 8), kelvoArgFloat(block, 12));
    }
}

// void fadeIn(float duration)
void CVolLite_fadeIn_proxy(void* block) {
    if (CVolLite* self = volLiteSelf(block, "CVolLite::fadeIn - called on NULL object")) {
        self->fadeIn(kelvoArgFloat(block, 4));
    }
}

// void fadeOut(float duration)
void CVolLite_fadeOut_proxy(void* block) {
    if (CVolLite* self = volLiteSelf(block, "CVolLite::fadeOut - called on NULL object")) {
        self->fadeOut(kelvoArgFloat(block, 4));
    }
}

} // namespace

int CVolLite::fileVersion = 5;
ENTITY_CLASS_RECORD(CVolLite, CActor, &CVolLite::CreateFunc, &CVolLite::fileVersion, 5, int(sizeof(CVolLite)));

CEntity* CVolLite::CreateFunc() {
    return new (std::nothrow) CVolLite;
}

void CVolLite::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    const SPropertyRow rows[] = {
        {P::eDataInt, "Color", "color", ENTITY_MEMBER_OFFSET(CVolLite, color), 4},
        {P::eDataInt, "Diameter", "diameter", ENTITY_MEMBER_OFFSET(CVolLite, diameter), 4},
        {P::eDataInt, "Length", "length", ENTITY_MEMBER_OFFSET(CVolLite, length), 4},
        {P::eDataInt, "Add Dynamic light (!Expensive!)", "addDynamicLightFlag",
         ENTITY_MEMBER_OFFSET(CVolLite, addDynamicLightFlag), 4},
        {P::eDataInt, "Type", "type", ENTITY_MEMBER_OFFSET(CVolLite, type), 4},
        {P::eDataInt, "Shaft Thickness", "shaftThickness", ENTITY_MEMBER_OFFSET(CVolLite, shaftThickness), 4},
        {P::eDataInt, "Shaft Shape", "shaftShape", ENTITY_MEMBER_OFFSET(CVolLite, shaftShape), 4},
        {P::eDataTexture, "Square texture", "squareTex", ENTITY_MEMBER_OFFSET(CVolLite, squareTex),
         int(sizeof(textureStruct))},
        {P::eDataInt, "Dust Type", "dustType", ENTITY_MEMBER_OFFSET(CVolLite, dustType), 4},
        {P::eDataTexture, "Dust texture", "dustTex", ENTITY_MEMBER_OFFSET(CVolLite, dustTex),
         int(sizeof(textureStruct))},
        {P::eDataInt, "Intensity", "intensity", ENTITY_MEMBER_OFFSET(CVolLite, intensity), 4},
        {P::eDataBool, "Fade during lightning", "fadeDuringLightning",
         ENTITY_MEMBER_OFFSET(CVolLite, fadeDuringLightning), 1},
        {P::eDataInt, "Strobe flash flare", "strobeFlash", ENTITY_MEMBER_OFFSET(CVolLite, strobeFlash), 4},
        {P::eDataFloat, "Min strobe OFF time", "minOffTime", ENTITY_MEMBER_OFFSET(CVolLite, minOffTime), 4},
        {P::eDataFloat, "Max strobe OFF time", "maxOffTime", ENTITY_MEMBER_OFFSET(CVolLite, maxOffTime), 4},
        {P::eDataFloat, "Min strobe ON time", "minOnTime", ENTITY_MEMBER_OFFSET(CVolLite, minOnTime), 4},
        {P::eDataFloat, "Max strobe ON time", "maxOnTime", ENTITY_MEMBER_OFFSET(CVolLite, maxOnTime), 4},
        {P::eDataInt, "Use custom flare color", "useCustomFlareColor",
         ENTITY_MEMBER_OFFSET(CVolLite, useCustomFlareColor), 4},
        {P::eDataInt, "Flare color - R", "flareR", ENTITY_MEMBER_OFFSET(CVolLite, flareR), 4},
        {P::eDataInt, "Flare color - G", "flareG", ENTITY_MEMBER_OFFSET(CVolLite, flareG), 4},
        {P::eDataInt, "Flare color - B", "flareB", ENTITY_MEMBER_OFFSET(CVolLite, flareB), 4},
    };
    addPropertyRows(registryEntry, rows, int(sizeof(rows) / sizeof(rows[0])));
    // Natives go into a running machine once; registering the class again adds no second copy.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("void CVolLite::fadeIn{@CVolLite}(float)")) {
        KelvoVirtualMachine::exportNativeFunction(
            "CVolLite", "void stirDust(float rampUpTime, float sustainTime, float rampDownTime)",
            CVolLite_stirDust_proxy);
        KelvoVirtualMachine::exportNativeFunction("CVolLite", "void fadeIn(float duration)", CVolLite_fadeIn_proxy);
        KelvoVirtualMachine::exportNativeFunction("CVolLite", "void fadeOut(float duration)", CVolLite_fadeOut_proxy);
    }
}

CVolLite::CVolLite() {
    squareTex.setName("vollite_square.tga");
    dustTex.setName("fx\\dust_vollite.tga");
    processPriority = 40;
}

CVolLite::~CVolLite() = default;

CEntityClassType* CVolLite::getClassType() const {
    return &registryEntry;
}

bool CVolLite::readPropertyText(const char* key, CInStream& in, String& error) {
    // Data up to version 4 carries a boolean addDust instead of dustType: true becomes 1, steady
    // dust, and false becomes 0. A value that cannot be read fails the read instead of counting as
    // no dust.
    if (fileVersion <= 4 && __kav_stricmp(key, "addDust") == 0) {
        bool addDust = false;
        if (!CRWBase::readText_bool(in, &addDust, error)) {
            return false;
        }
        dustType = addDust ? 1 : 0;
        return true;
    }
    return CActor::readPropertyText(key, in, error);
}

// ---- Script operations --------------------------------------------------------------------

void CVolLite::stirDust(float rampUpTime, float sustainTime, float rampDownTime) {
    // The timer runs down through the three phases. stirDust(1, 3, 2) starts it at 6: the dust
    // builds up until 5, holds until 2 and settles until 0. Only a dustType of 2 reacts to it.
    stirRampUp = rampUpTime;
    stirSustain = sustainTime;
    stirRampDown = rampDownTime;
    stirTimer = rampDownTime + (rampUpTime + sustainTime);
    actorFlags |= kActorFlag_ProcessCandidate;
}

// A duration of zero or less is ignored, which keeps the division by fadeDuration in processFade()
// defined. A new fade replaces a running one.
void CVolLite::fadeIn(float duration) {
    if (duration > 0.0f) {
        actorFlags |= kActorFlag_ProcessCandidate;
        fadeDuration = fadeTimer = duration;
        fadeMode = 1;
    }
}

void CVolLite::fadeOut(float duration) {
    if (duration > 0.0f) {
        actorFlags |= kActorFlag_ProcessCandidate;
        fadeDuration = fadeTimer = duration;
        fadeMode = 2;
    }
}

// ---- Set-up -------------------------------------------------------------------------------

bool CVolLite::dustActive() const {
    return dustType == 1 || (dustType == 2 && stirTimer > 0.0f);
}

// process() drops its own flag as soon as this turns false, so a new time-driven feature has to be
// added here or it stops after one frame.
bool CVolLite::needsProcessing() const {
    return (type == 1 && strobeFlash) || fadeDuringLightning || addDynamicLightFlag || dustActive() || fadeMode != 0;
}

unsigned CVolLite::lightColor() const {
    return colorPreset(color).light;
}

// The steps build on each other: widths by diameter, lengths and spacings by length, then the
// intensity and thickness adjustments, and last the dust, taken from the finished outer segment.
// Diameter and length are table indices, not measures.
void CVolLite::init() {
    SBeam shaft;
    SBeamSegment& in = shaft.segment[0];
    SBeamSegment& out = shaft.segment[1];
    const SColorPreset& c = colorPreset(color);
    in.color0 = c.isc;
    in.color1 = 0;
    out.color0 = c.osc;
    out.color1 = c.oec;

    const int L = length;
    // The indices are not in order of size: by outer end width they run 6, 5, 0, 1, 2, 3, 4, from
    // 1.25 up to 24. Index 2 and unknown numbers take the default.
    switch (diameter) {
    case 0:
        in.width0 = L == 2 ? 0.5f : 0.45f;
        in.width1 = 2.0f;
        out.width0 = 0.5f;
        out.width1 = 5.0f;
        break;
    case 1:
        in.width0 = 0.7f;
        in.width1 = 3.0f;
        out.width0 = 1.25f;
        out.width1 = 6.0f;
        break;
    case 3:
        // Equal start and end widths make a straight shaft; the other diameters widen along the
        // beam.
        in.width0 = in.width1 = 9.0f;
        out.width0 = out.width1 = 18.0f;
        break;
    case 4:
        in.width0 = in.width1 = 12.0f;
        out.width0 = out.width1 = 24.0f;
        break;
    case 5:
        in.width0 = L == 2 ? 0.25f : 0.225f;
        in.width1 = 1.0f;
        out.width0 = 0.25f;
        out.width1 = 2.5f;
        break;
    case 6:
        in.width0 = L == 2 ? 0.125f : 0.1125f;
        in.width1 = 0.5f;
        out.width0 = 0.125f;
        out.width1 = 1.25f;
        break;
    default:
        in.width0 = (L == 2 || L == 3) ? 0.85f : 0.5f;
        in.width1 = L == 3 ? 7.0f : 4.0f;
        out.width0 = L == 3 ? 3.0f : 1.85f;
        out.width1 = L == 3 ? 11.0f : 8.0f;
        break;
    }

    const int D = diameter;
    // Not in order of size either: 5, 4, 0, 1, 2, 3 give outer lengths of 3, 6, 12, 20, 40 and 60.
    // Spacing grows along with them, so at diameter 2 the outer segment comes to roughly 24 to 33
    // slices whatever the length.
    switch (L) {
    case 0:
        in.length = 7.0f, out.length = 12.0f, in.spacing = 0.25f, out.spacing = 0.5f;
        break;
    case 1:
        in.length = 10.0f, out.length = 20.0f, in.spacing = 0.35f, out.spacing = 0.6f;
        break;
    case 3:
        in.length = 50.0f, out.length = 60.0f;
        in.spacing = D == 0 ? 0.25f : D == 1 ? 0.55f : 0.85f;
        out.spacing = D == 0 ? 0.8f : D == 1 ? 1.0f : 1.8f;
        break;
    case 4:
        in.length = 3.5f, out.length = 6.0f, in.spacing = 0.125f, out.spacing = 0.25f;
        break;
    case 5:
        in.length = 1.75f, out.length = 3.0f, in.spacing = 0.0625f, out.spacing = 0.125f;
        break;
    default:
        in.length = 15.0f, out.length = 40.0f;
        in.spacing = D == 0 ? 0.25f : D == 1 ? 0.55f : 0.7f;
        out.spacing = D == 0 ? 0.8f : D == 1 ? 1.0f : 1.7f;
        break;
    }

    // Fewer slices make a fainter shaft.
    if (intensity == 1 || intensity == 2) {
        // At length 2 and diameter 2 an intensity of 2 turns the outer spacing of 1.7 into 5.1, so
        // 40 units get about 8 slices in place of 24.
        const float k = intensity == 1 ? 2.0f : 3.0f;
        in.spacing *= k;
        out.spacing *= k;
    }
    // Has to follow the switches, because the start widths derive from the end widths: 4 and 8
    // give 2 and 5.6. The spacing factors multiply with those of the intensity, so the inner
    // spacing can grow by 2 * 1.75 = 3.5. The preset's inner start colour is replaced.
    if (shaftThickness == 1) {
        in.width0 = 0.5f * in.width1;
        out.width0 = 0.7f * out.width1;
        in.spacing *= 1.75f;
        out.spacing *= 1.25f;
        in.color0 = 0xFF111111u;
    }
    shaftBeam.setBeamInfo(&shaft);

    // Both dust segments span the whole outer length but end narrower than it, which keeps the
    // dust inside the shaft: an outer end width of 8 gives 6.4 and 6.8.
    if (dustType != 0) {
        SBeam dust;
        dust.segment[0] =
            SBeamSegment{out.length, 0.85f * out.width0, 0.8f * out.width1, 1.75f * out.spacing, 0xFF404040u, 0};
        dust.segment[1] =
            SBeamSegment{out.length, 0.9f * out.width0, 0.85f * out.width1, 1.5f * out.spacing, 0xFF303030u, 0};
        dustBeam.setBeamInfo(&dust);
    }
}

bool CVolLite::setup(String& error, CStrList& warnings) {
    if (!CActor::setup(error, warnings)) {
        return false;
    }
    actorFlags |= kActorFlag_Draws;
    if (needsProcessing()) {
        actorFlags |= kActorFlag_ProcessCandidate;
    } else {
        actorFlags &= ~kActorFlag_ProcessCandidate;
    }
    actorFlags &= ~kActorFlag_Collidable;
    // Comes before the caching and the bounding box, which work on the beam data it sets.
    init();
    if (!shaftBeam.cache(error, warnings)) {
        return false;
    }
    // Textures are cached only for the shape and dust type in force now, so switching either one
    // on later needs another setup().
    if (shaftShape == 1 && !CMini3D::cacheTexture(&squareTex, error, warnings)) {
        return false;
    }
    if (dustType != 0 && !CMini3D::cacheTexture(&dustTex, error, warnings)) {
        return false;
    }
    // The shaft runs along local +z and the outer segment sets its extent: length 40 and end width
    // 8 give a box 16 by 16 across and 40 + 2 + 8 = 50 long.
    const float L = shaftBeam.beam.segment[1].length;
    const float w = shaftBeam.beam.segment[1].width1;
    setBoundingBox(CBoundingBox3D(CVector(-w, -w, 0.0f), CVector(w, w, L + 2.0f + w)));
    // Kept as the full-strength value that fades and lightning scale, since setAlpha() changes the
    // beam itself. The presets' outer start colours have 0xFF on top, so this is 255.
    baseAlpha = shaftBeam.beam.segment[1].color0 >> 24;
    fadeDuration = fadeTimer = 0.0f;
    return true;
}

// ---- Processing ---------------------------------------------------------------------------

void CVolLite::process(float dt) {
    if (strobeFlash) {
        strobeTimer = std::max(strobeTimer - dt, 0.0f);
        if (strobeTimer <= 0.0f) {
            // The next phase's length comes from the range of the state about to begin, so it is
            // drawn before the flip: a lit strobe picks an off time. Limits of 0.1 and 0.5 with r
            // = 0.25 give 0.2.
            const float r = fRand(0.0f, 1.0f);
            strobeTimer =
                strobeState ? minOffTime + (maxOffTime - minOffTime) * r : minOnTime + (maxOnTime - minOnTime) * r;
            strobeState = !strobeState;
        }
    }
    if (fadeMode != 0) {
        processFade(dt);
    }
    if (dustType != 0) {
        processDust(dt);
    }
    if (fadeDuringLightning) {
        // Computed from baseAlpha each time, so the dimming does not build up over frames: an
        // intensity of 0.4 leaves 255 * 0.6 = 153.
        shaftBeam.setAlpha(unsigned(float(baseAlpha) * (1.0f - gSkyBox.mLightningIntensity)));
    }
    // The light is queued for the next frame only, so it has to be added again in each processed
    // frame; it goes out with the strobe.
    if (strobeState && addDynamicLightFlag) {
        addDynamicLight();
    }
    if (!needsProcessing()) {
        actorFlags &= ~kActorFlag_ProcessCandidate;
    }
}

void CVolLite::processFade(float dt) {
    fadeTimer -= dt;
    // With 0.5 s left of a 2 s fade-out the alpha is 255 * 0.25, cut to 63. The end of the fade
    // disables the actor, and fadeIn() does not enable it again.
    if (fadeMode == 2) {
        if (fadeTimer > 0.0f) {
            shaftBeam.setAlpha(unsigned(float(baseAlpha) * fadeTimer / fadeDuration));
        } else {
            fadeMode = 0;
            fadeTimer = 0.0f;
            if (gGameBase) {
                enableActor(this, false);
            }
        }
    } else if (fadeMode == 1) {
        if (fadeTimer > 0.0f) {
            shaftBeam.setAlpha(unsigned(float(baseAlpha) * (1.0f - fadeTimer / fadeDuration)));
        } else {
            fadeMode = 0;
            fadeTimer = 0.0f;
            // Sets the exact full value, which the last step before the timer ran out had not
            // reached.
            shaftBeam.setAlpha(baseAlpha);
        }
    }
}

void CVolLite::processDust(float dt) {
    // Taken before the timer moves, so the frame in which a stir ends still sets the dust's alpha,
    // to 0.
    const bool stirring = dustType == 2 && stirTimer > 0.0f;
    const float total = stirRampUp + stirSustain + stirRampDown;
    if (stirring) {
        stirTimer = std::max(stirTimer - dt, 0.0f);
        float level = 1.0f;
        // With phases of 1, 3 and 2 a timer of 5.5 gives (6 - 5.5) / 1 = 0.5, and a timer of 0.5
        // gives 0.5 / 2 = 0.25. A ramp of length 0 is never entered, so neither division meets a
        // zero.
        if (stirTimer > stirSustain + stirRampDown) {
            level = (total - stirTimer) / stirRampUp;
        } else if (stirTimer < stirRampDown) {
            level = stirTimer / stirRampDown;
        }
        if (fadeDuringLightning) {
            level *= 1.0f - gSkyBox.mLightningIntensity;
        }
        dustBeam.setAlpha(unsigned(255.0f * level));
        if (stirTimer <= 0.0f) {
            // Settled dust alone does not stop processing: a fade, strobe or light may still
            // need it, so the whole test decides.
            if (needsProcessing()) {
                actorFlags |= kActorFlag_ProcessCandidate;
            } else {
                actorFlags &= ~kActorFlag_ProcessCandidate;
            }
        }
    }
    if (dustActive()) {
        // Steady dust turns at speed 1. Stirred dust goes from 1 toward 2 as the timer runs down,
        // passing 1.5 halfway.
        const float speed = stirring && total > 0.0f ? 2.0f - stirTimer / total : 1.0f;
        // The two layers turn in opposite directions, at 22.5 and 1.35 degrees a second for speed
        // 1, so they never move as one sheet.
        dustAngle[0] = wrap2Pi(dustAngle[0] - (kPi / 8.0f) * speed * dt);
        dustAngle[1] = wrap2Pi(dustAngle[1] + 0.0075f * kPi * speed * dt);
        dustScroll[0] += 0.25f * dt;
        // Subtracting 1 keeps the remainder, so the scroll stays even across the wrap; at 0.25 a
        // second it wraps every 4 s.
        if (dustScroll[0] >= 1.0f) {
            dustScroll[0] -= 1.0f;
        }
        dustScroll[1] += 0.3f * dt;
        if (dustScroll[1] >= 1.0f) {
            dustScroll[1] -= 1.0f;
        }
    }
}

void CVolLite::addDynamicLight() {
    CDynamicLightInfo light;
    light.lightType = eLightSpot;
    light.position = pos;
    light.angles = orient;
    light.orientation = bodyMatrix;
    float w = 5.0f;
    if (diameter == 1) {
        w = 6.0f;
    } else if (diameter == 2) {
        w = length == 3 ? 11.0f : 8.0f;
    }
    // Repeats the outer lengths from init() in the same index order, and the widths above repeat
    // its outer end widths for diameters 0 to 2, so a change there belongs here too. Width 8 and
    // length 40 make a light of 24 by 24 by 44.
    static const float kLengths[6] = {12.0f, 20.0f, 40.0f, 60.0f, 6.0f, 3.0f};
    const float l = length >= 0 && length < 6 ? kLengths[length] : 10.0f;
    light.size = CVector(3.0f * w, 3.0f * w, 1.1f * l);
    light.color = lightColor();
    light.intensity = 4.0f;
    light.blendMode = 1;
    light.setDefaultGoboTexture();
    light.setDefaultFalloffTexture();
    light.precomputeStuff();
    if (gDynamicLightQueue) {
        gDynamicLightQueue->addDynamicLightNextFrame(light);
    }
}

// ---- Drawing ------------------------------------------------------------------------------

void CVolLite::addToDisplayList(CDisplayList& list) {
    ProfileScope profile(tagVolLiteAddToDisplayList);
    // In its dark phase a strobe draws nothing at all, shaft and flare included, but the editor
    // still shows it.
    if (!strobeState && !CEntity::editorMode) {
        return;
    }
    list.instance(pos, bodyMatrix);
    const int flags = list.checkBox(boundingBox, kNodeTransparent | kNodeUnlit);
    if (flags & kNodeTransparent) {
        if (void* block = list.allocUserData(int(sizeof(SVolLiteDrawData)))) {
            auto* data = new (block) SVolLiteDrawData;
            // Beams, angles and textures are copied by value, so changes process() makes later do
            // not reach a node already in the list.
            data->shaft = shaftBeam;
            data->dust = dustBeam;
            data->type = type;
            data->shaftShape = shaftShape;
            data->useCustomFlareColor = useCustomFlareColor;
            data->flareR = flareR;
            data->flareG = flareG;
            data->flareB = flareB;
            data->strobeFlash = strobeFlash;
            data->dustActive = dustActive() ? 1 : 0;
            for (int i = 0; i < 2; ++i) {
                data->dustAngle[i] = dustAngle[i];
                data->dustScroll[i] = dustScroll[i];
            }
            data->zero = false;
            data->squareTex = squareTex;
            data->dustTex = dustTex;
            if (CDisplayListNode* node =
                    list.addNodeNoTrivialReject(boundingBox, displayListCallback, flags, 0, data)) {
                node->sortBias = 2.0f * boundingBox.computeBoundingSphereRadiusFromCenter();
            }
        }
    }
    list.instanceRestore();
}

void CVolLite::displayListCallback(SDisplayListCallbackInfo* info) {
    ProfileScope profile(tagVolLiteCallback);
    auto* data = static_cast<SVolLiteDrawData*>(const_cast<void*>(info->node->userData));
    CMini3D::setDefaultMaterialStates();
    // Type 2 has no flare, type 1 has nothing but the flare, and other types draw both.
    if (data->type != 2) {
        // 0 stands for no custom colour. The forced 0xFF on top keeps a custom black, 0xFF000000,
        // apart from it; 255, 128, 0 becomes 0xFFFF8000.
        const unsigned colour = data->useCustomFlareColor
                                    ? 0xFF000000u | unsigned(data->flareR & 0xFF) << 16 |
                                          unsigned(data->flareG & 0xFF) << 8 | unsigned(data->flareB & 0xFF)
                                    : 0u;
        data->shaft.renderFlare(colour, 1.0f);
    }
    CMini3D::setDefaultMaterialStates();
    if (data->type == 1) {
        return;
    }
    // The square shape returns before the dust, so it never shows any.
    if (data->shaftShape == 1) {
        data->shaft.render(&data->squareTex, 1, false, 0.0f, 0.0f);
        return;
    }
    data->shaft.render(nullptr, -1, true, 0.0f, 0.0f);
    if (data->dustActive) {
        // The same dust beam is drawn twice, each pass with its own angle and scroll, which gives
        // two layers sliding over each other.
        data->dust.render(&data->dustTex, 0, true, data->dustAngle[0], data->dustScroll[0]);
        data->dust.render(&data->dustTex, 1, true, data->dustAngle[1], data->dustScroll[1]);
    }
}
