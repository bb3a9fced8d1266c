// Volumetric fog (see volfog.h).
#include "engine/environment/volfog.h"

#include "engine/actors/level_actors.h"
#include "engine/actors/property_rows.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/render/backend/backend_render_states.h"
#include "engine/render/frame_number.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/display_list.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <utility>

namespace {

// Simulates and draws a box of drifting fog quads. setup() scatters the pieces, fills the rotation
// tables and works out the inner box, so it has to run before the rest. process() advances the
// fade and moves the pieces; addToDisplayList() copies them with their faded colours into a record
// in the display list's memory. displayListCallback() later works from that record, sorting it in
// place and turning its entries into camera-facing quads. The fade state and timer are shared by
// process(), dissipateFog() and fadeFactor(), which makes one factor of them for opacity and
// colour.
ProfileTag tagProcess("CVolFog_process");
ProfileTag tagAddToDisplayList("CVolFog_addToDisplayList");
ProfileTag tagCallback("CVolFog_basicDisplayListCallback");

// A multiple of 4, so a full batch ends on a whole quad: 4095 pieces.
constexpr int kFogMaxBatch = 16380; // vertices handed over at once

// The node's per-frame record; the three arrays follow it in the same arena block.
struct SVolFogDrawData {
    CVolFog* owner;
    CMaterial* material;
    // Points at the actor's own fogTex, not a copy, so the actor must still exist when the
    // callback runs.
    textureStruct* texture;
    int pieceCount;
    float pieceSize;
    CVector* positions;
    int* words;
    unsigned* colours;
};

// void dissipateFog()
void CVolFog_dissipateFog_proxy(void* block) {
    CVolFog* self = kelvoArgPointer<CVolFog>(block, 0);
    if (!self) {
        KelvoVirtualMachine::nativeFunctionException("CVolFog::startDissipate - called on NULL object",
                                                     eKelvoNativeException);
        return;
    }
    self->dissipateFog();
}

void putVertex(SD3DLVertex* v, const CVector& p, unsigned colour, float u, float t) {
    *v = SD3DLVertex{p.x, p.y, p.z, 0, colour, 0, u, t};
}

} // namespace

float CVolFog::sinTable[32];
float CVolFog::cosTable[32];

int CVolFog::fileVersion = 6;
ENTITY_CLASS_RECORD(CVolFog, CActor, &CVolFog::CreateFunc, &CVolFog::fileVersion, 6, int(sizeof(CVolFog)));

CEntity* CVolFog::CreateFunc() {
    return new (std::nothrow) CVolFog;
}

void CVolFog::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    const SPropertyRow rows[] = {
        {P::eDataString, "Material (GEN3)", "materialName", ENTITY_MEMBER_OFFSET(CVolFog, materialName),
         int(sizeof(String))},
        {P::eDataTexture, "Texture (GEN2)", "fogTex", ENTITY_MEMBER_OFFSET(CVolFog, fogTex),
         int(sizeof(textureStruct))},
        {P::eDataInt, "Type", "type", ENTITY_MEMBER_OFFSET(CVolFog, type), 4},
        {P::eDataVector, "size", "size", ENTITY_MEMBER_OFFSET(CVolFog, size), int(sizeof(CVector))},
        {P::eDataInt, "Piece count", "pieceCount", ENTITY_MEMBER_OFFSET(CVolFog, pieceCount), 4},
        {P::eDataFloat, "Piece size", "pieceSize", ENTITY_MEMBER_OFFSET(CVolFog, pieceSize), 4},
        {P::eDataVector, "Piece velocity", "pieceVelocity", ENTITY_MEMBER_OFFSET(CVolFog, pieceVelocity),
         int(sizeof(CVector))},
        {P::eDataFloat, "Max opacity", "maxOpacity", ENTITY_MEMBER_OFFSET(CVolFog, maxOpacity), 4},
        {P::eDataInt, "Rolling fog (requires Y velocity)", "rollingFog", ENTITY_MEMBER_OFFSET(CVolFog, rollingFog), 4},
        {P::eDataFloat, "Fill time", "fillTime", ENTITY_MEMBER_OFFSET(CVolFog, fillTime), 4},
        {P::eDataFloat, "Empty time", "emptyTime", ENTITY_MEMBER_OFFSET(CVolFog, emptyTime), 4},
        {P::eDataUnsigned, "Color", "rgb", ENTITY_MEMBER_OFFSET(CVolFog, rgb), 4},
        {P::eDataBool, "Subtractive color", "useSubtractiveColor", ENTITY_MEMBER_OFFSET(CVolFog, useSubtractiveColor),
         1},
        {P::eDataFloat, "Ambient", "ambient", ENTITY_MEMBER_OFFSET(CVolFog, ambient), 4},
    };
    addPropertyRows(registryEntry, rows, int(sizeof(rows) / sizeof(rows[0])));
    // The lookup takes the form with class and object argument, the export the plain declaration.
    // It keeps a repeated initClass() from exporting the native twice.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("void CVolFog::dissipateFog{@CVolFog}()")) {
        KelvoVirtualMachine::exportNativeFunction("CVolFog", "void dissipateFog()", CVolFog_dissipateFog_proxy);
    }
}

void VolFogGlobals::initClass() {
    KelvoVirtualMachine::exportEnum("EVolFogType");
    KelvoVirtualMachine::exportEnumValue("EVolFogType", "eVolFogBillboard", eVolFogBillboard);
    KelvoVirtualMachine::exportEnumValue("EVolFogType", "eVolFogPlanar", eVolFogPlanar);
    KelvoVirtualMachine::exportEnumValue("EVolFogType", "eVolFogTypeMax", eVolFogTypeMax);
}

CVolFog::CVolFog() {
    materialName = "volfog";
    fogTex.setName("volfog.tga");
    actorFlags |= kActorFlag_Draws;
}

CVolFog::~CVolFog() {
    if (material) {
        CMaterialCache::removeReference(material);
        material = nullptr;
    }
}

CEntityClassType* CVolFog::getClassType() const {
    return &registryEntry;
}

int CVolFog::getMemorySizeInBytes() const {
    return CEntity::getMemorySizeInBytes() + int(sizeof(CVolFog));
}

// ---- Set-up and processing ----------------------------------------------------------------

bool CVolFog::setup(String& error, CStrList& warnings) {
    if (!CActor::setup(error, warnings) || !CMini3D::cacheTexture(&fogTex, error, warnings)) {
        return false;
    }
    const int count = std::max(pieceCount, 0);
    piecePositions.n(count);
    pieceWords.n(count);
    for (int i = 0; i < count; ++i) {
        const float g1 = fRand(0.0f, 1.0f), g2 = fRand(0.0f, 1.0f), g3 = fRand(0.0f, 1.0f);
        piecePositions[i] = CVector(-size.x / 2.0f + size.x * g1, size.y * g2, -size.z / 2.0f + size.z * g3);
        // Random bits for the piece's look: bits 0 and 1 mirror it, bits 2 to 6 choose one of 32
        // rotations. They are stored, so a piece looks the same from frame to frame.
        pieceWords[i] = iRand(0, 65535);
    }
    for (int k = 0; k < 32; ++k) {
        const float a = float(k) * 2.0f * kPi / 32.0f;
        sinTable[k] = std::sin(a);
        cosTable[k] = std::cos(a);
    }
    setBoundingBox(CBoundingBox3D(CVector(-size.x / 2.0f, -0.1f, -size.z / 2.0f),
                                  CVector(size.x / 2.0f, size.y + 0.1f, size.z / 2.0f)));
    if (fillTime > 0.0f) {
        fadeState = 0;
        fadeTimer = fillTime;
    }
    // A band fades only where pieces wrap in, which a positive velocity component makes.
    auto band = [](float v) { return std::min(0.1f * v, 0.1f); };
    const float vx = pieceVelocity.x, vy = pieceVelocity.y, vz = pieceVelocity.z;
    // With size.x 20 and a velocity of 0.5 the band is 0.05 and hx is 10 * 0.95 = 9.5; from a
    // velocity of 1 up hx stays at 9. Without positive velocity hx lies 0.1 beyond the face, where
    // no wrapped piece gets, so the fade on that axis never applies.
    const float hx = vx > 0.0f ? size.x / 2.0f * (1.0f - band(vx)) : size.x / 2.0f + 0.1f;
    const float hz = vz > 0.0f ? size.z / 2.0f * (1.0f - band(vz)) : size.z / 2.0f + 0.1f;
    // Height differs from x and z: without upward velocity the bottom and top tenths still fade,
    // so a box 10 high gets the limits 1 and 9.
    const float ylo = vy > 0.0f ? size.y * band(vy) : 0.1f * size.y;
    const float yhi = vy > 0.0f ? size.y * (1.0f - band(vy)) : 0.9f * size.y;
    innerBox = CBoundingBox3D(CVector(-hx, ylo, -hz), CVector(hx, yhi, hz));
    actorFlags |= kActorFlag_ProcessCandidate;
    return true;
}

void CVolFog::process(float dt) {
    ProfileScope profile(tagProcess);
    // Drift and fade both stand still while this test fails, so filling and emptying only use up
    // time in frames that get past it.
    if (!wasVisible(1)) {
        return;
    }
    if (fadeState == 0) {
        fadeTimer -= dt;
        if (fadeTimer <= 0.0f) {
            fadeTimer = 0.0f;
            fadeState = 1;
        }
    } else if (fadeState == 2) {
        fadeTimer -= dt;
        if (fadeTimer <= 0.0f) {
            fadeTimer = 0.0f;
            // The emptied fog is made ready for its next use before it is disabled: back to
            // filling with a full timer, or straight to full when there is no fill time.
            if (fillTime > 0.0f) {
                fadeState = 0;
                fadeTimer = fillTime;
            } else {
                fadeState = 1;
            }
            if (gGameBase) {
                enableActor(this, false);
            }
            return;
        }
    }
    const CVector step = pieceVelocity * dt;
    for (int i = 0; i < piecePositions.mCount; ++i) {
        CVector& p = piecePositions[i];
        p += step;
        // Wrapping shifts by a whole box length instead of setting the opposite face, which keeps
        // the overshoot and so the spacing between pieces: with size.x 20, 10.3 becomes -9.7. One
        // shift is enough as long as a frame's step is shorter than the box.
        if (p.x > size.x / 2.0f) {
            p.x -= size.x;
        } else if (p.x < -size.x / 2.0f) {
            p.x += size.x;
        }
        if (p.y > size.y) {
            p.y -= size.y;
        } else if (p.y < 0.0f) {
            p.y += size.y;
        }
        if (p.z > size.z / 2.0f) {
            p.z -= size.z;
        } else if (p.z < -size.z / 2.0f) {
            p.z += size.z;
        }
    }
}

void CVolFog::dissipateFog() {
    if (emptyTime > 0.0f) {
        fadeTimer = emptyTime;
        fadeState = 2;
    }
}

// The timer counts down in both states, hence the opposite forms: 1 s left of a 4 s fill gives
// 0.75, 1 s left of a 4 s emptying gives 0.25.
float CVolFog::fadeFactor() const {
    if (fadeState == 0 && fillTime > 0.0f) {
        return 1.0f - fadeTimer / fillTime;
    }
    if (fadeState == 2 && emptyTime > 0.0f) {
        return fadeTimer / emptyTime;
    }
    return 1.0f;
}

// ---- Drawing ------------------------------------------------------------------------------

void CVolFog::addToDisplayList(CDisplayList& list) {
    ProfileScope profile(tagAddToDisplayList);
    // Must stay paired with instanceRestore(), which each way out below calls.
    instance(list);
    const int flags = list.checkBox(boundingBox, kNodeTransparent | kNodeUnlit);
    if (!(flags & kNodeTransparent)) {
        list.instanceRestore();
        return;
    }
    lastVisibleFrame = gFrameNumber;
    const int n = piecePositions.mCount;
    // One block holds the header and the arrays. The pointers set below walk through it in the
    // same order, so a new array needs a term here as well.
    const int bytes = int(sizeof(SVolFogDrawData)) + n * int(sizeof(CVector) + sizeof(int) + sizeof(unsigned));
    void* block = list.allocUserData(bytes);
    if (!block) {
        list.instanceRestore();
        return;
    }
    CDisplayListNode* node = list.addNodeNoTrivialReject(boundingBox, displayListCallback, flags, 0, nullptr);
    if (!node) {
        list.instanceRestore();
        return;
    }
    auto* data = static_cast<SVolFogDrawData*>(block);
    node->userData = data;
    node->sortBias = 1000.0f;
    data->owner = this;
    const bool useMaterial = list.renderOptions.lightingPath == 3;
    data->material = useMaterial ? material : nullptr;
    data->texture = useMaterial ? nullptr : &fogTex;
    data->pieceCount = n;
    data->pieceSize = pieceSize;
    data->positions = reinterpret_cast<CVector*>(data + 1);
    data->words = reinterpret_cast<int*>(data->positions + n);
    data->colours = reinterpret_cast<unsigned*>(data->words + n);

    const float F = fadeFactor();
    const float a0 = maxOpacity * F;
    const unsigned r = unsigned(int(F * float((rgb >> 16) & 0xFF)));
    const unsigned g = unsigned(int(F * float((rgb >> 8) & 0xFF)));
    const unsigned b = unsigned(int(F * float(rgb & 0xFF)));
    const CVector& lo = innerBox.min;
    const CVector& hi = innerBox.max;
    for (int i = 0; i < n; ++i) {
        const CVector& p = piecePositions[i];
        data->positions[i] = p;
        data->words[i] = pieceWords[i];
        float a = a0;
        // Outside the inner box alpha drops linearly to 0 at the face: with lo.x -9.5 and the face
        // at -10, a piece at -9.75 keeps 1 - (-0.25 / -0.5) = 0.5. The axes multiply, so a piece
        // in a corner is dimmed by up to three factors.
        if (p.x < lo.x) {
            a *= 1.0f - (p.x - lo.x) / (-size.x / 2.0f - lo.x);
        } else if (p.x > hi.x) {
            a *= 1.0f - (p.x - hi.x) / (size.x / 2.0f - hi.x);
        }
        if (p.y < lo.y) {
            a *= p.y / lo.y;
        } else if (p.y > hi.y) {
            a *= 1.0f - (p.y - hi.y) / (size.y - hi.y);
        }
        if (p.z < lo.z) {
            a *= 1.0f - (p.z - lo.z) / (-size.z / 2.0f - lo.z);
        } else if (p.z > hi.z) {
            a *= 1.0f - (p.z - hi.z) / (size.z / 2.0f - hi.z);
        }
        // Packed as ARGB. At the default opacity of 0.05 the alpha is 12.75, cut to 12. The factor
        // a has to stay within 0 to 1, since a larger product would lose its high bits in the
        // shift.
        data->colours[i] = unsigned(255.0f * a) << 24 | r << 16 | g << 8 | b;
    }
    list.instanceRestore();
}

void CVolFog::displayListCallback(SDisplayListCallbackInfo* info) {
    ProfileScope profile(tagCallback);
    if (info->scene && info->scene->mirror) {
        return; // fog is not drawn in reflections
    }
    auto* data = static_cast<SVolFogDrawData*>(const_cast<void*>(info->node->userData));
    const int n = data->pieceCount;
    const float(*m)[4] = CMini3D::vptr->viewMatrix;
    auto column = [m](int c) {
        CVector v(m[0][c], m[1][c], m[2][c]);
        v.normalize();
        return v;
    };
    // These columns are the view's right and up axes in the space of the piece positions, so quads
    // built from them face the camera. Normalizing takes out any scale, leaving pieceSize alone to
    // set the size.
    const CVector R = column(0), U = column(1);

    // Farthest first, so that the blended pieces cover each other properly.
    if (n > 1) {
        auto* depth = static_cast<float*>(pushScratchMemoryFunction(n * int(sizeof(float)), __FILE__, __LINE__));
        for (int i = 0; i < n; ++i) {
            const CVector& p = data->positions[i];
            depth[i] = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
        }
        // An exchange sort by falling view depth: 50 pieces take 50 * 49 / 2 = 1225 comparisons,
        // and the cost grows with the square of the count. The parallel arrays have to be swapped
        // together, or a piece would take on another's rotation or fade.
        for (int i = 0; i < n - 1; ++i) {
            for (int j = i + 1; j < n; ++j) {
                if (depth[i] < depth[j]) {
                    std::swap(depth[i], depth[j]);
                    std::swap(data->positions[i], data->positions[j]);
                    std::swap(data->words[i], data->words[j]);
                    std::swap(data->colours[i], data->colours[j]);
                }
            }
        }
        popScratchMemoryFunction(n * int(sizeof(float)), __FILE__, __LINE__);
    }

    // These guards put their states back when the function ends. blendFlag is a plain value
    // restored by hand on the last line, so no return may come in between.
    CSavePolyType savedPoly;
    CSaveMultiTextureBlend savedBlendMode;
    CSaveDestBlend savedDest;
    const int savedBlend = CMini3D::blendFlag;
    CSaveFogEnable savedFog;
    CSaveCullMode savedCull;
    if (data->material) {
        data->material->select();
    } else {
        CMini3D::setDefaultMaterialStates();
        CMini3D::texture(data->texture, ETextureStage(0));
        CMini3D::setMultiTextureBlend(EMultiTextureBlend(0));
        CMini3D::setTextureTransform(nullptr, -1);
        // Corner coordinates reach from -0.5 to 1.5 depending on the rotation; without clamping
        // the texture would repeat along the edges of a piece.
        CMini3D::setTextureClamp(3, ETextureStage(0));
        CMini3D::setAlphaRef(0);
    }
    CMini3D::blendFlag = 1;
    CMini3D::setDestBlend(0);
    CMini3D::setFogEnable(0);
    CMini3D::setCullMode(2);
    CMini3D::setPolyType(0x40);

    SD3DLVertex local[256];
    SD3DLVertex* room = CMini3D::tempVertexBuffer ? static_cast<SD3DLVertex*>(CMini3D::tempVertexBuffer) : local;
    const int batch = CMini3D::tempVertexBuffer ? kFogMaxBatch : 256;
    int used = 0;
    const float s = data->pieceSize;
    for (int i = 0; i < n; ++i) {
        const CVector& P = data->positions[i];
        const int k = data->words[i];
        const unsigned colour = data->colours[i];
        // Word 22 (binary 10110) as an example: bit 0 clear gives a = s, bit 1 set gives b = -s,
        // and (22 >> 2) & 31 = 5 picks 5 * 11.25 = 56.25 degrees. With exactly one mirror bit set
        // the corners run the other way round.
        const float a = (k & 1) ? -s : s;
        const float b = (k & 2) ? -s : s;
        const int j = (k >> 2) & 31;
        const float c = cosTable[j], sn = sinTable[j];
        const CVector aR = R * a, bU = U * b;
        SD3DLVertex* v = room + used;
        // The factor 0.707 makes the quad cover 1.414 texture widths: at angle 0 both coordinates
        // run from -0.207 to 1.207. That leaves room for the texture square to turn to any angle
        // without losing a corner.
        putVertex(v + 0, P + aR - bU, colour, 0.5f + 0.707f * (sn + c), 0.5f + 0.707f * (sn - c));
        putVertex(v + 1, P - aR - bU, colour, 0.5f + 0.707f * (sn - c), 0.5f - 0.707f * (sn + c));
        putVertex(v + 2, P - aR + bU, colour, 0.5f - 0.707f * (c + sn), 0.5f + 0.707f * (c - sn));
        putVertex(v + 3, P + aR + bU, colour, 0.5f + 0.707f * (c - sn), 0.5f + 0.707f * (sn + c));
        used += 4;
        // Hands over when four more vertices would not fit, or at the last piece: 100 pieces in
        // the 256 vertex array go as 256 and 144.
        if (used + 4 > batch || i == n - 1) {
            CMini3D::quadList(kSD3DLVertexDesc, room, used);
            used = 0;
        }
    }
    CMini3D::blendFlag = savedBlend;
}
