// The back end's per-draw render-state set-up and its vertex formats (see
// backend_render_states.h).
#include "engine/render/backend/backend_render_states.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/render/backend/backend_profile_tags.h"
#include "engine/render/backend/backend_state.h"
#include "engine/render/backend/backend_targets.h"
#include "engine/render/backend/backend_view.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/gc_packet_header.h"
#include "engine/render/mini3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

// Turns the wanted state (render flags, chosen textures, lights, blend mode, matrices) into GX
// calls before a draw, and leaves out many groups whose inputs match those of the previous set-up.
// setRenderStates drives the work in a fixed order: blend, fog and depth, texture stages, combiner
// program, lights, channels, colours, vertex format, matrices. Later steps use what earlier ones
// decide, and the last step records it all in memory for the next comparison. setupVertexDescs
// must run before the first draw with a fixed vertex type, because setVertexType sends the
// attribute lists it builds.
bool gUsePlanarReflectionUVMapping = true;

namespace {

// An offset of -1 marks a component the vertex does not have; 0 could not, because it is the real
// offset of the first component.
constexpr CVertexDesc::SComponent kNone = {-1, 0};

// One descriptor from its stride, flags and present components (slot, offset, kind).
struct SDescPart {
    int slot, offset, kind;
};
// Marks all slots absent, then fills the ones named in parts; a slot named twice would keep its
// last entry. Nothing here checks stride or flags against the parts. In kD3DL, for instance, slot
// 0 ends at byte 12 and slot 11 starts at 16, so the stride cannot be summed from the parts and
// has to be kept in step by hand.
template <int N> constexpr CVertexDesc makeDesc(int stride, int flags, const SDescPart (&parts)[N]) {
    CVertexDesc d{stride, flags, -1, {}};
    for (CVertexDesc::SComponent& c : d.components) {
        c = kNone;
    }
    for (const SDescPart& p : parts) {
        d.components[p.slot] = {p.offset, p.kind};
    }
    return d;
}

constexpr SDescPart kV[] = {{0, 0, 3}, {1, 12, 3}, {2, 24, 2}};
constexpr SDescPart kD3DL[] = {{0, 0, 3}, {2, 24, 2}, {11, 16, 9}};
constexpr SDescPart kBone[] = {{0, 4, 3},  {1, 32, 3},  {2, 52, 2},  {5, 60, 3}, {8, 72, 3},
                               {15, 0, 7}, {16, 44, 8}, {17, 16, 4}, {18, 84, 2}};
constexpr SDescPart kBoneEditor[] = {{0, 4, 3},  {1, 16, 3}, {2, 28, 2},  {3, 36, 2},  {4, 44, 2},  {5, 52, 3},
                                     {8, 64, 3}, {15, 0, 7}, {16, 76, 8}, {17, 84, 4}, {18, 100, 2}};
constexpr SDescPart kD3DTL[] = {{0, 0, 4}, {2, 24, 2}, {11, 16, 9}};
constexpr SDescPart kStencil[] = {{0, 0, 3}};
constexpr SDescPart kBasis[] = {{0, 0, 3}, {1, 12, 3}, {2, 24, 2}, {5, 32, 3}, {8, 44, 3}, {11, 64, 9}, {12, 56, 2}};
constexpr SDescPart kEditor[] = {{0, 0, 3},    {1, 12, 3},   {2, 24, 2},   {3, 32, 2},  {4, 40, 2},   {5, 48, 3},
                                 {6, 72, 3},   {7, 96, 3},   {8, 60, 3},   {9, 84, 3},  {10, 108, 3}, {11, 128, 9},
                                 {12, 120, 2}, {19, 132, 9}, {20, 136, 9}, {21, 140, 9}};

// The order matters: the descriptor pointers further down take entries by index, from kSVertexDesc
// at 0 to kSVertexEditorDesc at 7. Inserting an entry in the middle would shift the ones after it.
const CVertexDesc kVertexDescTable[8] = {
    makeDesc(32, 0x19, kV),       makeDesc(32, 0x811, kD3DL),
    makeDesc(92, 0x1C09A, kBone), makeDesc(108, 0x1C0FA, kBoneEditor),
    makeDesc(32, 0x814, kD3DTL),  makeDesc(12, 0x1, kStencil),
    makeDesc(68, 0xC99, kBasis),  makeDesc(148, 0x20FF9, kEditor),
};

// The fixed vertex data flags of types 0 to 2 and their descriptor lists.
constexpr uint32_t kFixedVertexFlags[3] = {0x19, 0x60011, 0x60019};
// Each list is closed by GX_VA_NULL, hence the extra element. Lists and flags must agree: types 0
// and 2 carry bit 0x8 and list a normal, types 1 and 2 carry 0x60000 and list a colour.
GXVtxDescList vtxDescList[4][GX_VA_MAX_ATTR + 1];
uint32_t vtxFlagList[4];

// What the previous set-up decided; -1 and the like never match a real value.
struct SMemory {
    // The flags as last acted on, so without the depth bits if forceZBufferOff removed them. A
    // negative value means nothing has been sent yet and is tested on its own, because -1 has
    // every flag bit set and would look like a real match.
    int flags = -1;
    int srcBlend = -1, destBlend = -1, blendMode = -1;
    int zCompare = -1;
    int multiTextureBlendMode = -1;
    int type = -1;
    uint32_t vertexFlags = 0xFFFFFFFF;
    int lighting = -1;
    int prelit = -1;
    int vertexAlpha = -1;
    int omniScale = -1;
    int lightMask = -1;
    int specular = -1, detail = -1;
    int foliage = -1;
    // The texture map each stage had at the last set-up, so that a stage dropping out is noticed
    // even though no texture load happens for it.
    uint8_t lastStageTexmap[kTextureStages];
    GXColor ambient0 = {1, 2, 3, 4}, ambient1 = {1, 2, 3, 4}, material = {1, 2, 3, 4};
    // setVertexType's own memory
    int vtType = -1, vtAttrType = -1, vtDirect = -1;
    uint32_t vtFlags = 0xFFFFFFFF;
    bool tevStale = true;
    SMemory() { std::fill(std::begin(lastStageTexmap), std::end(lastStageTexmap), uint8_t(254)); }
};
SMemory memory;
// Bits for the state groups sent since setRenderStates last started. A setVertexType call made on
// its own adds to them without clearing.
uint32_t sends = 0;

bool sameColor(GXColor a, GXColor b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Clamping comes first because converting an out-of-range float to uint8_t is undefined. The
// fraction is cut off: 12.5 becomes 12.
uint8_t toByte(float v) {
    return uint8_t(std::clamp(v, 0.0f, 255.0f));
}

// out = a x b for 4x4 row-major matrices.
void multiply4x4(float out[4][4], const float a[4][4], const float b[4][4]) {
    // out is written while a and b are still being read, so it must not be the same array as
    // either of them.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
        }
    }
}

// Builds the matrix that turns a position into planar reflection coordinates, loaded as GX_TEXMTX3
// for stage 33. It is worked out for row vectors and transposed at the end.
void buildPlanarReflectionMatrix() {
    const float(*t)[4] = CMini3D::vptr->viewMatrix;
    const float p[3] = {t[3][0], t[3][1], t[3][2]};
    float m[4][4] = {};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            m[r][c] = t[r][c];
        }
    }
    for (int c = 0; c < 3; ++c) {
        // Row 3 of viewMatrix is used as a position p: with this translation, m takes a row vector
        // v to (v - p) times the 3x3 part.
        m[3][c] = -(p[0] * t[0][c] + p[1] * t[1][c] + p[2] * t[2][c]);
    }
    m[3][3] = 1.0f;
    for (int r = 0; r < 4; ++r) {
        if (!gUsePlanarReflectionUVMapping) {
            m[r][0] = -m[r][0];
        }
        m[r][1] = -m[r][1];
        m[r][2] = -m[r][2];
    }
    // Gives x' = 0.5x + 0.5z, y' = -0.5y + 0.5z and z' = z, so the later division by z' maps -z..z
    // to 0..1. With x = z = 2, x' is 2 and 2 / 2 = 1; with x = -2 it is 0. The zero last row drops
    // w.
    static const float kBias[4][4] = {{0.5f, 0, 0, 0}, {0, -0.5f, 0, 0}, {0.5f, 0.5f, 1, 0}, {0, 0, 0, 0}};
    float product[4][4];
    multiply4x4(product, m, kBias);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            // GX multiplies column vectors by a 3x4 matrix, so the product is transposed; its
            // fourth column is all zero and is left out.
            planarTexMat3x4[r][c] = product[c][r];
        }
    }
}

// ---- The TEV program ---------------------------------------------------------------------------

struct SStageInput {
    // Filled by setRenderStates after all stages have been switched on and off, so the combiner
    // and channel set-up see one final answer.
    bool active[kTextureStages];
    uint32_t V;
    int type;
    // P: the vertices bring their own colour or light map (some blend modes override this). R: a
    // light texture is projected from the position. C: channel 0 is taken by the main lighting or
    // vertex colour. D: stage 12 or 20 is active. S: stage 6 is active. B: stage 1 is active. VA:
    // vertex alpha scales the output alpha.
    bool P, R, C, D, S, B, VA;
};

bool textured(int stage) {
    return desiredTexture[stage] != nullptr;
}

// False when either stage has no texture. GX scales a texture coordinate by the size of the
// texture it is used with, so only stages with equal sizes may share one.
bool sameSize(int a, int b) {
    const CTexture* x = desiredTexture[a];
    const CTexture* y = desiredTexture[b];
    return x && y && x->mWidth == y->mWidth && x->mHeight == y->mHeight;
}

// One combiner stage; defaults: add, no bias, scale 1, clamping, into PREV, alpha passes APREV.
struct STev {
    // A GX stage computes d + (1 - c) * a + c * b, or d minus that blend with GX_TEV_SUB, and then
    // applies the scale. Leaving a and d at zero therefore gives a plain product b * c, which many
    // stages below rely on.
    GXTevColorArg a = GX_CC_ZERO, b = GX_CC_ZERO, c = GX_CC_ZERO, d = GX_CC_ZERO;
    GXTevOp op = GX_TEV_ADD;
    GXTevScale scale = GX_CS_SCALE_1;
    bool clamp = true;
    GXTevRegID out = GX_TEVPREV;
    GXTevAlphaArg aa = GX_CA_ZERO, ab = GX_CA_ZERO, ac = GX_CA_ZERO, ad = GX_CA_APREV;
    GXTevRegID alphaOut = GX_TEVPREV;
    GXTexCoordID coord = GX_TEXCOORD_NULL;
    uint32_t map = GX_TEXMAP_NULL;
    GXChannelID chan = GX_COLOR_NULL;
    // -1 leaves the selector of that stage as it is; a stage that reads a constant or a swapped
    // raster colour has to set it.
    int kColor = -1, kAlpha = -1, rasSwap = -1;
};

// Hands out stage numbers in the order of the add calls. That order is part of the program,
// because stages read what earlier ones left in PREV and registers 0 to 2.
class CTevProgram {
  public:
    void add(const STev& s) {
        GXTevStageID id = GXTevStageID(mCount++);
        GXSetTevColorIn(id, s.a, s.b, s.c, s.d);
        GXSetTevColorOp(id, s.op, GX_TB_ZERO, s.scale, s.clamp, s.out);
        GXSetTevAlphaIn(id, s.aa, s.ab, s.ac, s.ad);
        GXSetTevAlphaOp(id, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, s.alphaOut);
        GXSetTevOrder(id, s.coord, s.map, s.chan);
        if (s.kColor >= 0) {
            GXSetTevKColorSel(id, GXTevKColorSel(s.kColor));
        }
        if (s.kAlpha >= 0) {
            GXSetTevKAlphaSel(id, GXTevKAlphaSel(s.kAlpha));
        }
        if (s.rasSwap >= 0) {
            GXSetTevSwapMode(id, GXTevSwapSel(s.rasSwap), GX_TEV_SWAP0);
        }
    }
    int count() const { return mCount; }

  private:
    int mCount = 0;
};

// Numbers texture coordinates from 0 in the order they are added, since GX is told only how many
// are in use.
class CTexGens {
  public:
    GXTexCoordID add(GXTexGenType type, GXTexGenSrc src, uint32_t mtx) {
        GXTexCoordID id = GXTexCoordID(mCount++);
        GXSetTexCoordGen2(id, type, src, mtx, false, GX_PTIDENTITY);
        return id;
    }
    GXTexCoordID add2x4(GXTexGenSrc src) { return add(GX_TG_MTX2x4, src, GX_TEXMTX0); }
    int count() const { return mCount; }

  private:
    int mCount = 0;
};

// Finds the vertex attribute for a layer's two-bit UV field. Present sets are packed without gaps
// after TEX0 in the order light map, set 1, set 2, so with a light map and both sets, field 1
// gives TEX2 and field 2 gives TEX3. Any other field value, or a set the vertex lacks, falls back
// to TEX0.
GXTexGenSrc layerSource(int field, uint32_t V) {
    int lightMap = (V & kVtxLightMap) ? 1 : 0;
    if (field == 1 && (V & kVtxTexCoord1)) {
        return GXTexGenSrc(GX_TG_TEX0 + 1 + lightMap);
    }
    if (field == 2 && (V & kVtxTexCoord2)) {
        return GXTexGenSrc(GX_TG_TEX0 + 1 + lightMap + ((V & kVtxTexCoord1) ? 1 : 0));
    }
    return GX_TG_TEX0;
}

// Writes the whole combiner program anew: first the texture coordinates, then the stages. Register
// 0 collects the merged base texture, register 1 the specular colour, register 2 the projected
// light or the bump sum. Lc, La and Lch name where later stages find the lighting colour, its
// alpha and the channel to bind.
void buildTevProgram(const SStageInput& in) {
    ProfileScope scope(profileTag_setRenderStates_tev);
    const bool* act = in.active;
    const uint32_t V = in.V;
    auto map = [](int stage) { return uint32_t(textureStageMapID[stage]); };
    const int mode = multiTextureBlendMode;

    // Texture coordinates: stages with textures of equal size share one.
    CTexGens gen;
    GXTexCoordID coord[kTextureStages];
    std::fill(std::begin(coord), std::end(coord), GX_TEXCOORD_NULL);
    // Only for two stages that use the same source attribute; the size test alone would not notice
    // a difference.
    auto reuseOr = [&](int stage, int earlier, GXTexGenSrc src) {
        coord[stage] = (act[earlier] && sameSize(stage, earlier)) ? coord[earlier] : gen.add2x4(src);
    };
    if (act[0]) {
        coord[0] = gen.add2x4(GX_TG_TEX0);
    }
    if (act[6]) {
        reuseOr(6, 0, GX_TG_TEX0);
    }
    const GXTexGenSrc L1 = layerSource((materialUVChannels >> 8) & 3, V);
    const GXTexGenSrc L2 = layerSource((materialUVChannels >> 14) & 3, V);
    if (act[12]) {
        // Layer 1 may read another UV set, so sharing with the base texture needs the same source
        // as well as the same size.
        coord[12] = (L1 == GX_TG_TEX0 && act[0] && sameSize(12, 0)) ? coord[0] : gen.add2x4(L1);
    }
    if (act[20]) {
        reuseOr(20, 12, L1);
    }
    if (act[21]) {
        coord[21] = (L2 == GX_TG_TEX0 && act[0] && sameSize(21, 0)) ? coord[0] : gen.add2x4(L2);
    }
    if (act[23]) {
        reuseOr(23, 21, L2);
    }
    if (act[3]) {
        // TEX1 is the light map set whenever the vertex has one, and stage 3 is activated only for
        // such vertices.
        coord[3] = gen.add2x4(GX_TG_TEX1);
    }
    if (act[10]) {
        reuseOr(10, 0, GX_TG_TEX0);
    }
    if (in.R && act[35]) {
        // The source is the position, sent through matrices that setRenderStates loads when it
        // activates these stages. The 3x4 form yields a third coordinate to divide by, which makes
        // the projection.
        coord[35] = gen.add(GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX1);
    }
    if (in.R && act[8]) {
        coord[8] = gen.add(GX_TG_MTX2x4, GX_TG_POS, GX_TEXMTX2);
    }
    if (act[33]) {
        coord[33] = gen.add(GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX3);
    }
    GXTexCoordID bump1 = GX_TEXCOORD_NULL;
    if (act[1]) {
        reuseOr(1, 0, GX_TG_TEX0);
        // Emboss bump mapping needs a second coordinate, which GX derives by shifting the first
        // one according to the light direction in the vertex's tangent frame.
        bump1 = gen.add(GX_TG_BUMP0, GXTexGenSrc(int(GX_TG_TEXCOORD0) + int(coord[1])), GX_IDENTITY);
    }
    if (act[13]) {
        reuseOr(13, 12, L1);
        gen.add(GX_TG_BUMP1, GXTexGenSrc(int(GX_TG_TEXCOORD0) + int(coord[13])), GX_IDENTITY);
    }
    GXSetNumTexGens(uint8_t(gen.count()));

    CTevProgram tev;
    // Has to follow setLightChannels: the specular light takes channel 1 when the main lighting
    // holds channel 0, and channel 0 otherwise.
    const GXChannelID Cs = in.C ? GX_COLOR1A1 : GX_COLOR0A0;
    GXTevColorArg Lc;
    GXTevAlphaArg La;
    GXChannelID Lch;
    auto kOf = [](GXTevColorArg arg) { return arg == GX_CC_KONST ? int(GX_TEV_KCSEL_K0) : -1; };
    auto kaOf = [](GXTevAlphaArg arg) { return arg == GX_CA_KONST ? int(GX_TEV_KASEL_K0_A) : -1; };

    // Lighting inputs.
    if (in.R) {
        GXTevColorArg lightArg = GX_CC_ONE;
        GXChannelID lightChan = GX_COLOR_NULL;
        GXTevScale lightScale = GX_CS_SCALE_1;
        // With no radius the projected texture is multiplied by ONE, that is, left at full
        // strength. With one, the light's channel dims it, and stage 8, if active, multiplies in
        // the falloff first.
        if (omniRadius > 0.0f) {
            lightArg = GX_CC_RASC;
            lightChan = in.C ? GX_COLOR1A1 : GX_COLOR0A0;
            lightScale = omniLightScaleFactor == 1 ? GX_CS_SCALE_2 : GX_CS_SCALE_1;
        }
        if (act[8]) {
            STev s;
            s.b = GX_CC_TEXC;
            s.c = lightArg;
            s.scale = lightScale;
            s.coord = coord[8];
            s.map = map(8);
            s.chan = lightChan;
            tev.add(s);
            lightArg = GX_CC_CPREV;
            lightScale = GX_CS_SCALE_1;
            lightChan = GX_COLOR_NULL;
        }
        STev s;
        s.b = GX_CC_TEXC;
        s.c = lightArg;
        s.scale = lightScale;
        // With a base texture the light waits in register 2 to be multiplied in later. Without one
        // it goes to PREV, the register the hardware outputs after the last stage.
        s.out = act[0] ? GX_TEVREG2 : GX_TEVPREV;
        s.ad = GX_CA_KONST;
        s.kAlpha = GX_TEV_KASEL_K0_A;
        s.coord = coord[35];
        s.map = map(35);
        s.chan = lightChan;
        tev.add(s);
        Lc = GX_CC_C2;
        La = GX_CA_KONST;
        Lch = GX_COLOR_NULL;
    } else if (act[3] || (!enableLighting && !in.P)) {
        // Neither lit nor coloured per vertex, or lit by the light map stage: constant 0, the
        // material colour, stands in for the lighting and no channel is needed.
        Lc = GX_CC_KONST;
        La = GX_CA_KONST;
        Lch = GX_COLOR_NULL;
    } else {
        Lc = GX_CC_RASC;
        Lch = GX_COLOR0A0;
        La = in.VA ? GX_CA_RASA : GX_CA_KONST;
    }

    // Layer 1 and the merge of the base texture with it.
    GXTevColorArg blendB = GX_CC_ZERO, blendC = GX_CC_ZERO;
    // Leaves the layer's colour in CPREV and its blend weight, texture alpha times vertex or
    // constant alpha, in APREV. The merge stage must come directly after, before PREV is
    // overwritten.
    if (act[12]) {
        STev s;
        s.d = GX_CC_TEXC;
        s.ab = GX_CA_TEXA;
        s.ac = (V & kVtxColor0Alpha) ? GX_CA_RASA : GX_CA_KONST;
        s.ad = GX_CA_ZERO;
        s.kAlpha = kaOf(s.ac);
        s.rasSwap = (V & kVtxLightMap) ? GX_TEV_SWAP1 : GX_TEV_SWAP0;
        s.coord = coord[12];
        s.map = map(12);
        s.chan = (V & kVtxColor0Alpha) ? GX_COLOR0A0 : GX_COLOR_NULL;
        tev.add(s);
        blendB = GX_CC_CPREV;
        blendC = GX_CC_APREV;
    }
    // Computes base * (1 - weight) + layer * weight into register 0: weight 0 keeps the base, 1
    // shows only the layer. With stage 12 off both blend inputs are zero, so the base texture is
    // copied unchanged.
    if (act[0] && (act[3] || in.D)) {
        STev s;
        s.a = GX_CC_TEXC;
        s.b = blendB;
        s.c = blendC;
        s.out = GX_TEVREG0;
        s.ab = GX_CA_TEXA;
        s.ac = La;
        s.ad = GX_CA_ZERO;
        s.kAlpha = kaOf(La);
        s.alphaOut = GX_TEVREG0;
        s.coord = coord[0];
        s.map = map(0);
        tev.add(s);
    }

    // Layer 2.
    if (act[21]) {
        STev s;
        s.d = GX_CC_TEXC;
        s.ab = GX_CA_TEXA;
        s.ac = (V & kVtxColor1) ? GX_CA_RASA : GX_CA_KONST;
        s.ad = GX_CA_ZERO;
        s.kAlpha = kaOf(s.ac);
        s.rasSwap = (V & kVtxLightMap) ? GX_TEV_SWAP2 : GX_TEV_SWAP0;
        // The weight comes from channel 1 normally. With a light map both layers' weights travel
        // through channel 0, told apart by swap table 1 for layer 1 and table 2 for layer 2.
        s.chan = !(V & kVtxColor1) ? GX_COLOR_NULL : (V & kVtxLightMap) ? GX_COLOR0A0 : GX_COLOR1A1;
        s.coord = coord[21];
        s.map = map(21);
        tev.add(s);
        // A second stage is needed because one stage samples only one texture: this one mixes the
        // layer just sampled into register 0, using the weight left in APREV.
        STev m;
        m.a = GX_CC_C0;
        m.b = GX_CC_CPREV;
        m.c = GX_CC_APREV;
        m.out = GX_TEVREG0;
        tev.add(m);
    }

    // Layer specular maps.
    if (act[20]) {
        // Register 1 starts as the base specular map, then moves towards the layer's map by the
        // same vertex weight the layer itself uses, or wholly when the vertex has none.
        STev s;
        s.d = GX_CC_TEXC;
        s.out = GX_TEVREG1;
        s.coord = coord[6];
        s.map = act[6] ? map(6) : uint32_t(GX_TEXMAP_NULL);
        tev.add(s);
        STev l;
        l.a = GX_CC_C1;
        l.b = GX_CC_TEXC;
        l.c = (V & kVtxColor0Alpha) ? GX_CC_RASA : GX_CC_ONE;
        l.out = GX_TEVREG1;
        l.rasSwap = (V & kVtxLightMap) ? GX_TEV_SWAP1 : GX_TEV_SWAP0;
        l.coord = coord[20];
        l.map = map(20);
        l.chan = (V & kVtxColor0Alpha) ? GX_COLOR0A0 : GX_COLOR_NULL;
        tev.add(l);
    }
    if (act[23]) {
        STev s;
        s.a = GX_CC_C1;
        s.b = GX_CC_TEXC;
        s.c = (V & kVtxColor1) ? GX_CC_RASA : GX_CC_ONE;
        s.out = GX_TEVREG1;
        s.rasSwap = (V & kVtxLightMap) ? GX_TEV_SWAP2 : GX_TEV_SWAP0;
        s.chan = !(V & kVtxColor1) ? GX_COLOR_NULL : (V & kVtxLightMap) ? GX_COLOR0A0 : GX_COLOR1A1;
        s.coord = coord[23];
        s.map = map(23);
        tev.add(s);
    }

    // In modes 66 and 67 the base stage doubles its whole sum, specular included, so the specular
    // stage must not double as well. A specular product of 0.25 ends up as 0.5 either way: 0.25 *
    // 2 added afterwards, or (0.25 + base) * 2.
    const bool preScaled = mode == 66 || mode == 67;
    const GXTevScale specularScale = preScaled ? GX_CS_SCALE_1 : GX_CS_SCALE_2;
    const GXTevScale baseScale = preScaled ? GX_CS_SCALE_2 : GX_CS_SCALE_1;

    GXTevColorArg e = GX_CC_ZERO;
    if (in.S) {
        STev s;
        // When stage 20 ran, the specular map is already blended in register 1, so no texture is
        // sampled here.
        s.b = act[20] ? GX_CC_C1 : GX_CC_TEXC;
        s.c = GX_CC_RASC;
        s.scale = specularScale;
        s.out = GX_TEVREG1;
        s.rasSwap = GX_TEV_SWAP0;
        s.coord = act[20] ? GX_TEXCOORD_NULL : coord[6];
        s.map = act[20] ? uint32_t(GX_TEXMAP_NULL) : map(6);
        s.chan = Cs;
        tev.add(s);
        e = GX_CC_C1;
    }

    if (mode == 4) {
        // Constant 1 is one sixteenth of the light colour, for example 200 * 0.0625 = 12.5, stored
        // as 12. The stage subtracts it from the lit channel, so light at or below that level
        // clamps to black.
        GXSetTevKColor(GX_KCOLOR1, GXColor{toByte(omniLightColorR * kOmniLightMinLightLevel),
                                           toByte(omniLightColorG * kOmniLightMinLightLevel),
                                           toByte(omniLightColorB * kOmniLightMinLightLevel), 255});
        STev s;
        s.op = GX_TEV_SUB;
        s.b = GX_CC_KONST;
        s.c = GX_CC_ONE;
        s.d = GX_CC_RASC;
        s.kColor = GX_TEV_KCSEL_K1;
        s.scale = omniLightScaleFactor == 1 ? GX_CS_SCALE_2 : GX_CS_SCALE_1;
        s.ad = GX_CA_KONST;
        s.kAlpha = GX_TEV_KASEL_K0_A;
        s.rasSwap = GX_TEV_SWAP0;
        s.chan = GX_COLOR1A1;
        tev.add(s);
        Lc = GX_CC_CPREV;
        La = GX_CA_KONST;
        Lch = GX_COLOR_NULL;
    }

    // The base stage.
    bool hasBase = true;
    STev base;
    base.scale = baseScale;
    // The cases are tried in order and the first match wins. A light map replaces the channel
    // lighting: it multiplies the merged texture in register 0, and the alpha kept there passes
    // through.
    if (act[3]) {
        base.b = GX_CC_TEXC;
        base.c = GX_CC_C0;
        base.d = e;
        base.ad = GX_CA_A0;
        base.coord = coord[3];
        base.map = map(3);
    } else if (in.D) {
        base.b = GX_CC_C0;
        base.c = Lc;
        base.d = e;
        base.kColor = kOf(Lc);
        base.ad = GX_CA_A0;
        base.rasSwap = GX_TEV_SWAP0;
        base.chan = Lch;
    } else if (act[0] && mode == 23) {
        // Fades from the raster colour to the texture instead of multiplying them. The weight is
        // the constant alpha, or the raster alpha when the vertices are prelit.
        base.a = GX_CC_RASC;
        base.b = GX_CC_TEXC;
        if (!in.P) {
            base.c = GX_CC_KONST;
            base.kColor = GX_TEV_KCSEL_K3;
            uint8_t a = constantColor.a;
            // Alpha is copied into red, green and blue because the colour selector reads those.
            // The glow stage also uses constant 3, but this branch needs mode 23 without prelit
            // colours, in which case stage 10 is never activated.
            GXSetTevKColor(GX_KCOLOR3, GXColor{a, a, a, a});
        } else {
            base.c = GX_CC_RASA;
        }
        base.d = e;
        base.ab = GX_CA_KONST;
        base.ac = GX_CA_KONST;
        base.ad = GX_CA_ZERO;
        base.kAlpha = GX_TEV_KASEL_K0_A;
        base.rasSwap = GX_TEV_SWAP0;
        base.coord = coord[0];
        base.map = map(0);
        base.chan = Lch;
    } else if (act[0]) {
        base.b = GX_CC_TEXC;
        base.c = Lc;
        base.d = e;
        base.kColor = kOf(Lc);
        base.ab = GX_CA_TEXA;
        base.ac = La;
        base.ad = GX_CA_ZERO;
        base.kAlpha = kaOf(La);
        base.rasSwap = GX_TEV_SWAP0;
        base.coord = coord[0];
        base.map = map(0);
        base.chan = Lch;
    } else {
        hasBase = false;
    }
    if (hasBase) {
        tev.add(base);
    }

    // Emboss bump in two stages: lit + lit * height, then minus lit * height at the shifted
    // coordinate. With lit 0.5 and heights 0.8 and 0.6 this gives 0.5 + 0.4 - 0.3 = 0.6, brighter
    // where the surface falls away in the shift direction.
    if (act[1]) {
        GXTevColorArg d = hasBase ? GX_CC_CPREV : Lc;
        STev s;
        s.b = GX_CC_TEXC;
        s.c = d;
        s.d = d;
        s.kColor = kOf(d);
        // The intermediate sum can go past 1.0, so it must not be clamped. The next stage reads it
        // through d, the input that keeps values outside 0 to 255.
        s.clamp = false;
        s.out = GX_TEVREG2;
        s.coord = coord[1];
        s.map = map(1);
        tev.add(s);
        STev sub;
        sub.op = GX_TEV_SUB;
        sub.b = GX_CC_TEXC;
        sub.c = GX_CC_CPREV;
        sub.d = GX_CC_C2;
        sub.coord = bump1;
        sub.map = map(1);
        tev.add(sub);
    }
    if (act[10]) {
        uint8_t g = uint8_t(std::clamp(glowStrength, 0, 255));
        GXSetTevKColor(GX_KCOLOR3, GXColor{g, g, g, 255});
        STev s;
        s.b = GX_CC_TEXC;
        s.c = GX_CC_KONST;
        s.kColor = GX_TEV_KCSEL_K3;
        // Glow is added on top of the finished colour; with no base stage it is added to white
        // instead.
        s.d = hasBase ? GX_CC_CPREV : GX_CC_ONE;
        s.coord = coord[10];
        s.map = map(10);
        tev.add(s);
    }
    if (act[33]) {
        STev s;
        s.b = GX_CC_TEXC;
        s.c = GX_CC_KONST;
        s.kColor = GX_TEV_KCSEL_K0;
        s.d = hasBase ? GX_CC_CPREV : GX_CC_ZERO;
        // With no base stage nothing has set the output alpha yet, so it is taken from the
        // material constant here.
        if (!hasBase) {
            s.ad = GX_CA_KONST;
            s.kAlpha = GX_TEV_KASEL_K0_A;
        }
        s.coord = coord[33];
        s.map = map(33);
        tev.add(s);
    }
    if (tev.count() == 0) {
        // Nothing textured: one stage passes the lighting result on, so that the draw does not
        // run the previous draw's stages.
        STev s;
        s.d = Lc;
        s.kColor = kOf(Lc);
        s.ad = La;
        s.kAlpha = kaOf(La);
        s.chan = Lch;
        tev.add(s);
    }
    GXSetNumTevStages(uint8_t(tev.count()));
}

// ---- Light constants and channels ------------------------------------------------------------

float kOmniMagicMaxLightInverse = 0.0f;

// Loads the lights this draw needs and returns their bit mask, which setLightChannels passes to
// the hardware. A projected light or mode 4 uses light 0 alone as a point light; otherwise the
// active directional lights are sent, each only when its change bit is set.
int setLightConstants(bool projected, bool foliage) {
    ProfileScope scope(profileTag_setRenderStates_setLightConstants);
    const int mode = multiTextureBlendMode;
    if (projected || mode == 4) {
        GXLightObj& l = light[0];
        GXInitLightColor(&l,
                         GXColor{uint8_t(omniLightColorR), uint8_t(omniLightColorG), uint8_t(omniLightColorB), 255});
        const CVector* o = CMini3D::getOmniPosObjectSpace();
        const Mtx& m = posMatrix[0];
        // GX lights live in view space, so the object-space position goes through the model-view
        // matrix first.
        GXInitLightPos(&l, m[0][0] * o->x + m[0][1] * o->y + m[0][2] * o->z + m[0][3],
                       m[1][0] * o->x + m[1][1] * o->y + m[1][2] * o->z + m[1][3],
                       m[2][0] * o->x + m[2][1] * o->y + m[2][2] * o->z + m[2][3]);
        GXInitLightDir(&l, 0.0f, -1.0f, 0.0f);
        GXInitLightSpot(&l, 0.0f, GX_SP_OFF);
        if (mode == 4 && omniRadius > 0.0f) {
            // Zero means not yet worked out; the first use fills in 1 - 0.0625 = 0.9375.
            if (kOmniMagicMaxLightInverse == 0.0f) {
                kOmniMagicMaxLightInverse = 1.0f - kOmniLightMinLightLevel;
            }
            float r = 0.5f * omniRadius;
            GXInitLightAttn(&l, 1.0f, 0.0f, 0.0f, kOmniMagicMaxLightInverse, -1.0f / r, 2.0f / (r * r));
        } else {
            GXInitLightDistAttn(&l, 0.0f, 0.0f, GX_DA_OFF);
        }
        GXLoadLightObjImm(&l, GX_LIGHT0);
        // Hardware light 0 now holds the point light, so directional light 0 is marked and will be
        // sent again when the directional path next needs it.
        directionalLightsChanged |= 1;
        sends |= eSentLights;
        return 1;
    }
    if (!enableLighting) {
        // The change bits are left as they are, so changes made while lighting is off are still
        // pending when it comes back on.
        return 0;
    }
    if (int(foliage) != memory.foliage) {
        // Foliage scales the light colours differently, so colours already sent are out of date
        // once the setting flips.
        directionalLightsChanged |= 0xF;
    }
    int mask = 0;
    for (int i = 0; i < 8; ++i) {
        if (!CMini3D::isLightActive(i)) {
            continue;
        }
        mask |= 1 << i;
        CVector v = CMini3D::getLightVector(i);
        float* last = directionalLightVector[i];
        // The vector is the only input compared here. A new light colour, shininess or
        // posMatrix[0] reaches the hardware only if its bit in directionalLightsChanged has been
        // set.
        if (forceStateChanges || v.x != last[0] || v.y != last[1] || v.z != last[2]) {
            last[0] = v.x;
            last[1] = v.y;
            last[2] = v.z;
            directionalLightsChanged |= 1 << i;
        }
        if (!(directionalLightsChanged & (1 << i))) {
            continue;
        }
        float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        // Avoids dividing by zero: a zero vector keeps a zero direction and counts as length 1 for
        // the brightness.
        if (length == 0.0f) {
            length = 1.0f;
        }
        float n[3] = {v.x / length, v.y / length, v.z / length};
        const Mtx& m = posMatrix[0];
        float d[3];
        for (int r = 0; r < 3; ++r) {
            d[r] = m[r][0] * n[0] + m[r][1] * n[1] + m[r][2] * n[2];
        }
        if (d[0] == 0.0f && d[1] == 0.0f && d[2] == 1.0f) {
            // A direction straight down the view axis has no half-angle vector to speak of.
            float k = 1.0f / std::sqrt(0.01f * 0.01f + 0.99f * 0.99f);
            // GX takes the half-angle as the normalised sum of the negated direction and (0, 0,
            // 1), which is zero for exactly this direction. The tilt, about (0, 0.0101, 0.9999),
            // keeps it defined.
            d[1] = 0.01f * k;
            d[2] = 0.99f * k;
        }
        // The vector's length is the light's brightness. With length 0.5 and a component of 1.0
        // the byte is 127 normally and 64 for foliage.
        float scale = (foliage ? 128.0f : 255.0f) * length;
        GXColor c{uint8_t(std::clamp(scale * lightR[i], 0.0f, 255.0f)),
                  uint8_t(std::clamp(scale * lightG[i], 0.0f, 255.0f)),
                  uint8_t(std::clamp(scale * lightB[i], 0.0f, 255.0f)), 255};
        directionalLightColor[i] = c;
        GXLightObj& l = light[i];
        GXInitLightColor(&l, c);
        // A light set up this way serves both uses: the specular channel takes its half-angle, and
        // the diffuse channel sees it as a very distant light.
        GXInitSpecularDir(&l, d[0], d[1], d[2]);
        GXInitLightAttn(&l, 0.0f, 0.0f, 1.0f, specularShininess / 2.0f, 0.0f, 1.0f - specularShininess / 2.0f);
        GXLoadLightObjImm(&l, GXLightID(GX_LIGHT0 << i));
        sends |= eSentLights;
    }
    directionalLightsChanged = 0;
    return mask;
}

// Assigns the hardware's two channels in order. k is both the number claimed and the next free
// one, and the combiner program must expect the same placement (see Cs and the projected light's
// channel there).
void setLightChannels(const SStageInput& in, int mask, bool projected, bool foliage) {
    ProfileScope scope(profileTag_setRenderStates_lightChannels);
    const uint32_t V = in.V;
    const GXDiffuseFn diffuse = foliage ? GX_DF_NONE : GX_DF_CLAMP;
    int k = 0;
    if (in.C) {
        if (enableLighting && (!in.P || in.type == 2)) {
            GXSetChanCtrl(GX_COLOR0, true, GX_SRC_REG, in.type == 2 ? GX_SRC_VTX : GX_SRC_REG, uint32_t(mask), diffuse,
                          GX_AF_NONE);
        } else if (in.P && !(V & kVtxLightMap)) {
            // An enabled channel with no lights outputs ambient times material. Taking the vertex
            // colour as ambient thus multiplies it by the constant colour, which a disabled
            // channel, passing its material alone, could not do.
            GXSetChanCtrl(GX_COLOR0, true, GX_SRC_VTX, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
        } else {
            GXSetChanCtrl(GX_COLOR0, false, GX_SRC_REG, (V & kVtxLightMap) ? GX_SRC_VTX : GX_SRC_REG, 0, GX_DF_NONE,
                          GX_AF_NONE);
        }
        if (in.VA) {
            // The same trick for alpha: vertex alpha 128 with constant alpha 128 gives about 64.
            // The other branch passes a layer's blend weight through unscaled, since scaling it
            // would change the mix.
            GXSetChanCtrl(GX_ALPHA0, true, GX_SRC_VTX, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
        } else {
            GXSetChanCtrl(GX_ALPHA0, false, GX_SRC_REG, in.D ? GX_SRC_VTX : GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
        }
        k = 1;
    }
    if ((projected || multiTextureBlendMode == 4) && omniRadius > 0.0f) {
        GXSetChanCtrl(k == 0 ? GX_COLOR0 : GX_COLOR1, true, GX_SRC_REG, GX_SRC_REG, uint32_t(mask),
                      (V & kVtxNormal) ? GX_DF_CLAMP : GX_DF_NONE, GX_AF_NONE);
        ++k;
    } else if (in.S || in.B) {
        GXSetChanCtrl(k == 0 ? GX_COLOR0 : GX_COLOR1, true, GX_SRC_REG, GX_SRC_REG, uint32_t(mask), GX_DF_NONE,
                      GX_AF_SPEC);
        ++k;
    }
    // Layer 2's weight travels in alpha 1. A channel is counted as a colour and alpha pair, so if
    // no light has claimed colour 1 it is given a passive setting and the count is raised to 2.
    if (in.D && (V & kVtxColor1) && !(V & kVtxLightMap)) {
        GXSetChanCtrl(GX_ALPHA1, false, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
        if (k < 2) {
            GXSetChanCtrl(GX_COLOR1, false, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
            k = 2;
        }
    }
    if (k < 1) {
        GXSetChanCtrl(GX_COLOR0A0, false, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
    }
    // Channels not claimed are switched off, so that they do not keep lights from an earlier draw.
    if (k < 2) {
        GXSetChanCtrl(GX_COLOR1A1, false, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
    }
    GXSetNumChans(uint8_t(k));
    sends |= eSentChannels;
}

// Format 7 has no fixed scaling: the fraction bits come from the packet's own header. With 7
// fraction bits, a stored 128 means 1.0.
void setVertexFormat7(const SGCPacketHeader& h) {
    uint32_t V = h.vertexFlags();
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_POS, GX_POS_XYZ, GX_S16, h.positionFraction());
    if (V & kVtxNBT) {
        GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_NBT, GX_NRM_NBT, GX_S8, 6);
    } else {
        GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_NRM, GX_NRM_XYZ, GX_S8, 6);
    }
    // The colour encoding must match how the packet data was written: colour with alpha is 32
    // bits, colour alone or two layer weights beside a light map are 565, and a single weight is 4
    // bits per component.
    bool c17 = V & kVtxColor, c18 = V & kVtxColor0Alpha, lm = V & kVtxLightMap;
    if (c17 && c18) {
        GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    } else if ((c17 && !c18) || (lm && c18)) {
        GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_CLR0, GX_CLR_RGB, GX_RGB565, 0);
    } else {
        GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA4, 0);
    }
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA4, 0);
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_TEX0, GX_TEX_ST, GX_S16, h.texCoordFraction());
    // Texture sets take consecutive attributes, absent ones leaving no gap. setVertexType and
    // layerSource count in the same order, and the three must be changed together.
    int attr = GX_VA_TEX1;
    if (V & kVtxLightMap) {
        GXSetVtxAttrFmt(GX_VTXFMT7, GXAttr(attr++), GX_TEX_ST, GX_S16, h.lightMapFraction());
    }
    if (V & kVtxTexCoord1) {
        GXSetVtxAttrFmt(GX_VTXFMT7, GXAttr(attr++), GX_TEX_ST, GX_S16, h.texCoord1Fraction());
    }
    if (V & kVtxTexCoord2) {
        GXSetVtxAttrFmt(GX_VTXFMT7, GXAttr(attr), GX_TEX_ST, GX_S16, h.texCoord2Fraction());
    }
}

} // namespace

const CVertexDesc* gVertexDescList = kVertexDescTable;
const CVertexDesc* kSVertexDesc = &kVertexDescTable[0];
const CVertexDesc* kSD3DLVertexDesc = &kVertexDescTable[1];
const CVertexDesc* kSBoneVertexDesc = &kVertexDescTable[2];
const CVertexDesc* kSBoneVertexEditorDesc = &kVertexDescTable[3];
const CVertexDesc* kSD3DTLVertexDesc = &kVertexDescTable[4];
const CVertexDesc* kSVertexStencilDesc = &kVertexDescTable[5];
const CVertexDesc* kSVertexBasisDesc = &kVertexDescTable[6];
const CVertexDesc* kSVertexEditorDesc = &kVertexDescTable[7];

bool materialUseVertexAlpha = true;
bool materialUseFoliageLighting = false;
// In texels: setRenderStates divides it by the bump texture's width to get a coordinate offset.
float materialEmbossTexelOffset = 4.0f;
// Bits 8 and 9 choose the UV set of layer 1, bits 14 and 15 that of layer 2.
int materialUVChannels = 0;

GXLightObj light[8];
float directionalLightVector[8][3];
GXColor directionalLightColor[8];
const float kOmniLightMinLightLevel = 0.0625f;
Mtx texMat3x4;
float falloffTexMat2x4[2][4];
Mtx planarTexMat3x4;
bool forceStateChanges = false;
bool directSkeletalPosNormMode = false;

uint32_t lastRenderStateSends() {
    return sends;
}

// For changes the rebuild test in setRenderStates does not compare, such as materialUVChannels or
// glowStrength; the next set-up then rebuilds the program.
void invalidateTevProgram() {
    memory.tevStale = true;
}

// Forgets what was sent, so the comparisons against memory fail at the next set-up and those
// groups go out again. All light change bits are set too, since they are kept outside memory.
void resetRenderStateMemory() {
    memory = SMemory();
    directionalLightsChanged = -1;
    directSkeletalPosNormMode = false;
}

void initVertexDescs() {
    debugPrint("initVertexDescs() - skipping for non GEN3\n");
}

// Defines vertex formats 0 to 6 and the attribute lists for the three fixed types. It uses the
// live GX descriptor as scratch space, so it must not run between a draw's set-up and the draw.
void setupVertexDescs() {
    struct SFormat {
        GXCompType posType;
        uint8_t posFrac;
        GXCompType nrmType;
        uint8_t nrmFrac;
        GXCompType clr0, clr1;
        GXCompType texType;
        uint8_t texFrac;
    };
    // Fraction bits set the fixed-point scale: in format 1 a position of 128 means 1.0 (7 bits), a
    // normal byte of 64 means 1.0 (6 bits) and a texture coordinate of 1024 means 1.0 (10 bits).
    static const SFormat kFormats[7] = {
        {GX_F32, 0, GX_F32, 0, GX_RGBA8, GX_RGBA8, GX_F32, 0},  {GX_S16, 7, GX_S8, 6, GX_RGB565, GX_RGBA4, GX_S16, 10},
        {GX_S16, 7, GX_S8, 6, GX_RGBA8, GX_RGBA4, GX_S16, 10},  {GX_S16, 5, GX_S8, 6, GX_RGB565, GX_RGBA4, GX_S16, 10},
        {GX_S16, 3, GX_S8, 6, GX_RGB565, GX_RGBA4, GX_S16, 10}, {GX_S16, 3, GX_S8, 6, GX_RGBA8, GX_RGBA4, GX_S16, 10},
        {GX_F32, 0, GX_F32, 0, GX_RGBA4, GX_RGBA4, GX_S16, 10},
    };
    for (int f = 0; f < 7; ++f) {
        const SFormat& s = kFormats[f];
        GXVtxFmt fmt = GXVtxFmt(f);
        GXSetVtxAttrFmt(fmt, GX_VA_POS, GX_POS_XYZ, s.posType, s.posFrac);
        GXSetVtxAttrFmt(fmt, GX_VA_NRM, GX_NRM_XYZ, s.nrmType, s.nrmFrac);
        GXSetVtxAttrFmt(fmt, GX_VA_CLR0, s.clr0 == GX_RGB565 ? GX_CLR_RGB : GX_CLR_RGBA, s.clr0, 0);
        GXSetVtxAttrFmt(fmt, GX_VA_CLR1, GX_CLR_RGBA, s.clr1, 0);
        for (int t = GX_VA_TEX0; t <= GX_VA_TEX7; ++t) {
            GXSetVtxAttrFmt(fmt, GXAttr(t), GX_TEX_ST, s.texType, s.texFrac);
        }
    }
    static const GXAttr kLists[3][3] = {
        {GX_VA_NRM, GX_VA_NULL, GX_VA_NULL}, {GX_VA_CLR0, GX_VA_NULL, GX_VA_NULL}, {GX_VA_NRM, GX_VA_CLR0, GX_VA_NULL}};
    for (int l = 0; l < 3; ++l) {
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        for (GXAttr a : kLists[l]) {
            if (a != GX_VA_NULL) {
                GXSetVtxDesc(a, GX_DIRECT);
            }
        }
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXVtxDescList present[GX_VA_MAX_ATTR + 1];
        GXGetVtxDescv(present);
        // Every attribute is named, absent ones as GX_NONE, so that setting the list also
        // clears what an earlier descriptor had on.
        int n = 0;
        for (int a = GX_VA_PNMTXIDX; a <= GX_VA_TEX7; ++a) {
            GXAttrType t = GX_NONE;
            for (const GXVtxDescList* d = present; d->attr != GX_VA_NULL; ++d) {
                if (d->attr == a) {
                    t = d->type;
                }
            }
            vtxDescList[l][n++] = GXVtxDescList{GXAttr(a), t};
        }
        vtxDescList[l][n] = GXVtxDescList{GX_VA_NULL, GX_NONE};
        vtxFlagList[l] = kFixedVertexFlags[l];
    }
    // The loop leaves the last list active in GX, so the remembered type no longer holds and the
    // next setVertexType must send its own.
    memory.vtType = -1;
}

// Chooses which attributes the following vertices carry. The fixed types use a prepared list;
// packets get a descriptor built from their header, sent again only when something about it
// changed. A packet without a header changes nothing but still uses up the direct mode.
void setVertexType(EWiiVertexType type, const SGCPacketHeader* header) {
    ProfileScope scope(profileTag_setRenderStates_setVertexFormat);
    const bool direct = directSkeletalPosNormMode;
    // The direct mode belongs to the one draw that asked for it.
    directSkeletalPosNormMode = false;
    if (type != eWiiVertexPacket) {
        if (type != memory.vtType || forceStateChanges) {
            ProfileScope descv(profileTag_setVertexType_setVtxDescv);
            GXSetVtxDescv(vtxDescList[type]);
            memory.vtType = type;
            sends |= eSentVertexFormat;
        }
        return;
    }
    if (!header) {
        return;
    }
    const SGCPacketHeader& h = *header;
    const uint32_t V = h.vertexFlags();
    // The header says whether vertices hold 8-bit indices, 16-bit indices or the data itself; any
    // other value counts as direct.
    const GXAttrType attrType = h.indexKind() == 1 ? GX_INDEX8 : h.indexKind() == 2 ? GX_INDEX16 : GX_DIRECT;
    const uint8_t kind = h.formatKind();
    if (type != memory.vtType || attrType != memory.vtAttrType || V != memory.vtFlags ||
        int(direct) != memory.vtDirect || kind == 6 || kind == 7 || forceStateChanges) {
        ProfileScope variableDesc(profileTag_setVertexType_setVariableDesc);
        GXClearVtxDesc();
        // In direct mode position and normal are written into the vertex stream while the other
        // attributes keep the packet's own indexing.
        const GXAttrType posNrm = direct ? GX_DIRECT : attrType;
        GXSetVtxDesc(GX_VA_POS, posNrm);
        GXSetVtxDesc((V & kVtxNBT) ? GX_VA_NBT : GX_VA_NRM, posNrm);
        if (V & kVtxColor) {
            GXSetVtxDesc(GX_VA_CLR0, attrType);
            if (V & kVtxColor1) {
                GXSetVtxDesc(GX_VA_CLR1, attrType);
            }
        } else if ((V & kVtxColor0Alpha) && (V & kVtxLightMap)) {
            // With a light map both layers' weights share colour 0, so no colour 1 is declared
            // even if kVtxColor1 is set; an undeclared or extra attribute would make the hardware
            // misread the stream.
            GXSetVtxDesc(GX_VA_CLR0, attrType);
        } else if (V & kVtxColor0Alpha) {
            GXSetVtxDesc(GX_VA_CLR0, attrType);
            if (V & kVtxColor1) {
                GXSetVtxDesc(GX_VA_CLR1, attrType);
            }
        }
        GXSetVtxDesc(GX_VA_TEX0, attrType);
        int attr = GX_VA_TEX1;
        for (uint32_t bit : {kVtxLightMap, kVtxTexCoord1, kVtxTexCoord2}) {
            if (V & bit) {
                GXSetVtxDesc(GXAttr(attr++), attrType);
            }
        }
        memory.vtAttrType = attrType;
        memory.vtFlags = V;
        memory.vtDirect = direct;
        sends |= eSentVertexFormat;
    }
    if (kind == 7) {
        ProfileScope variableFormat(profileTag_setVertexType_setVariableFormat);
        // Sent for each such packet, because two packets with equal flags can still differ in
        // their fraction bits.
        setVertexFormat7(h);
    }
    memory.vtType = type;
}

// Brings the hardware to the state one draw needs. The steps must keep their order: stage
// selection feeds the combiner program, the light mask feeds the channels, and memory and the
// one-shot flags are updated only after all of them have been read.
void setRenderStates(int flags, EWiiVertexType type, const SGCPacketHeader* header) {
    ProfileScope scope(profileTag_setRenderStates);
    sends = 0;
    const bool force = forceStateChanges;
    const int mode = multiTextureBlendMode;

    // 1, 2: vertex data flags and the prelit decision.
    const uint32_t V = (type == eWiiVertexPacket && header) ? header->vertexFlags()
                       : type < eWiiVertexPacket            ? kFixedVertexFlags[type]
                                                            : 0;
    bool P;
    if (mode == 66 || mode == 67) {
        P = true;
    } else {
        P = (V & (kVtxColor | kVtxLightMap)) != 0;
        // In this mode vertices that have normals are lit, even if they also carry colours.
        if (mode == 50 && (V & kVtxNormal)) {
            P = false;
        }
    }

    // 3: blend.
    const bool blend = flags & kRenderBlend;
    if (force || blend != bool(memory.flags >= 0 && (memory.flags & kRenderBlend)) || memory.flags < 0 ||
        (blend && (srcBlend != memory.srcBlend || destBlend != memory.destBlend || blendMode != memory.blendMode))) {
        // The factors are compared only while blending is on; with it off they have no effect, and
        // switching it on sends them anyway.
        GXSetBlendMode(blend ? blendMode : GX_BM_NONE, srcBlend, destBlend, GX_LO_COPY);
        memory.srcBlend = srcBlend;
        memory.destBlend = destBlend;
        memory.blendMode = blendMode;
        sends |= eSentBlend;
    }

    // 4: fog.
    const bool fog = flags & kRenderFog;
    if (force || memory.flags < 0 || fog != bool(memory.flags & kRenderFog) || (fogModeChanged && fog)) {
        // A change of fog settings stays pending while draws without fog go by, and is sent with
        // the next one that uses it.
        GXSetFog((fog && enableFog) ? GX_FOG_PERSP_LIN : GX_FOG_NONE, fogMin, fogMax, zMin, zMax, fogColor);
        fogModeChanged = false;
        sends |= eSentFog;
    }

    // 5: depth.
    int depthBits = flags & (kRenderDepthTest | kRenderDepthWrite);
    if (forceZBufferOff) {
        depthBits = 0;
        // Removed from flags too, so that memory records what the hardware was really told and the
        // depth state is sent again once forceZBufferOff is cleared.
        flags &= ~(kRenderDepthTest | kRenderDepthWrite);
    }
    if (force || memory.flags < 0 || depthBits != (memory.flags & (kRenderDepthTest | kRenderDepthWrite)) ||
        zCompare != memory.zCompare) {
        const bool test = depthBits & kRenderDepthTest, write = depthBits & kRenderDepthWrite;
        if (test) {
            GXSetZMode(true, zCompare, write);
        } else if (write) {
            // GX writes depth only while the depth unit is enabled, so writing without testing
            // needs a comparison that always passes.
            GXSetZMode(true, GX_ALWAYS, true);
        } else {
            GXSetZMode(false, GX_ALWAYS, false);
        }
        memory.zCompare = zCompare;
        sends |= eSentDepth;
    }

    // 6: stage selection.
    SStageInput in{};
    in.V = V;
    in.type = type;
    in.P = P;
    uint8_t A[kTextureStages];
    std::fill(std::begin(A), std::end(A), kNoTextureMap);
    // A stage with no texture map assigned stays inactive even after this call, because its map
    // number is kNoTextureMap.
    auto activate = [&](int s) { A[s] = textureStageMapID[s]; };
    auto deactivate = [&](int s) { A[s] = kNoTextureMap; };
    auto isActive = [&](int s) { return A[s] != kNoTextureMap && A[s] == textureStageMapID[s]; };
    for (int s : {0, 12, 21}) {
        if (textured(s)) {
            activate(s);
        }
    }
    const bool R = mode == 2 || mode == 46 || (mode == 23 && !P);
    in.R = R;
    if (R) {
        if (!textured(35) && textured(0)) {
            // With no light texture of its own, the draw projects its base texture instead, and
            // the ordinary base stage is switched off so it is not applied twice.
            desiredTexture[35] = desiredTexture[0];
            deactivate(0);
        }
        float* m = CMini3D::getObjectToLightMatrixWithProjection();
        for (int c = 0; c < 4; ++c) {
            texMat3x4[0][c] = m[c * 4 + 0];
            texMat3x4[1][c] = m[c * 4 + 1];
            // m stores row vectors, so its columns become texture matrix rows. Column 3 (w) is
            // taken in place of z, which makes the hardware's division by the third coordinate the
            // perspective division.
            texMat3x4[2][c] = m[c * 4 + 3];
        }
        GXLoadTexMtxImm(texMat3x4, GX_TEXMTX1, GX_MTX3x4);
        activate(35);
        if (textured(8)) {
            for (int c = 0; c < 4; ++c) {
                falloffTexMat2x4[0][c] = m[c * 4 + 2];
            }
            falloffTexMat2x4[1][0] = falloffTexMat2x4[1][1] = falloffTexMat2x4[1][2] = 0.0f;
            // s follows the depth in the light's space while t stays at 0.5, so the falloff
            // texture is read as a strip along its middle.
            falloffTexMat2x4[1][3] = 0.5f;
            GXLoadTexMtxImm(falloffTexMat2x4, GX_TEXMTX2, GX_MTX2x4);
            activate(8);
        }
    } else if (mode != 4) {
        if (enableLighting && CMini3D::isLightActive(0)) {
            for (int s : {6, 20, 23}) {
                if (textured(s)) {
                    activate(s);
                }
            }
            // Bump mapping needs the tangent frame, not just a normal, to shift its coordinates.
            if (V & kVtxNBT) {
                for (int s : {1, 13}) {
                    if (textured(s)) {
                        activate(s);
                    }
                }
            }
        }
        if (textured(10) && glowStrength >= 1) {
            activate(10);
        }
        if (textured(3) && mode == 66 && (V & kVtxLightMap)) {
            activate(3);
        }
        if (textured(33)) {
            buildPlanarReflectionMatrix();
            GXLoadTexMtxImm(planarTexMat3x4, GX_TEXMTX3, GX_MTX3x4);
            activate(33);
            // Runs after the activations above, so a planar reflection overrides stages 23 and 13
            // even when their textures are set.
            deactivate(23);
            deactivate(13);
        }
    }
    if (isActive(1)) {
        // Stages 1 and 21 never run together, nor do 13 and 23; the bump stage wins in both pairs.
        deactivate(21);
    }
    if (isActive(13)) {
        deactivate(23);
    }
    for (int s = 0; s < kTextureStages; ++s) {
        in.active[s] = isActive(s);
    }
    // Read only after the last deactivation, as these values decide the program and the channels.
    in.D = in.active[12] || in.active[20];
    in.S = in.active[6];
    in.B = in.active[1];
    in.VA = !in.D && (V & kVtxColor0Alpha) && (type == 1 || type == 2 || materialUseVertexAlpha);
    in.C = !((mode == 66 || (!enableLighting && !P)) && !in.D);

    // 7: texture loads.
    bool changed = false;
    for (int s = 0; s < kTextureStages; ++s) {
        if (textureStageMapID[s] == kNoTextureMap) {
            continue;
        }
        CTexture* t = desiredTexture[s];
        if (A[s] != kNoTextureMap && t) {
            // lastTexture is indexed by texture map, not by stage, so stages that use the same map
            // compare against what is really loaded there.
            if (lastTexture[A[s]] != t || !t->mTexObj || clampModeChanged || force) {
                t->load(GXTexMapID(A[s]), GXTlut(A[s]), GXTexWrapMode(clampModeS[s]), GXTexWrapMode(clampModeT[s]));
                lastTexture[A[s]] = t;
                // A new texture also forces a new program, since its size decides which stages can
                // share a coordinate.
                changed = true;
                sends |= eSentTextures;
            }
        } else if (A[s] != memory.lastStageTexmap[s]) {
            changed = true;
        }
        memory.lastStageTexmap[s] = A[s];
    }

    // 8: the combiner program.
    if (changed || force || memory.tevStale || int(P) != memory.prelit || mode != memory.multiTextureBlendMode ||
        int(enableLighting) != memory.lighting || int(type) != memory.type || V != memory.vertexFlags ||
        int(in.VA) != memory.vertexAlpha || omniLightScaleFactor != memory.omniScale) {
        buildTevProgram(in);
        memory.tevStale = false;
        sends |= eSentTev;
    }

    // 9: light constants.
    const bool foliage = mode == 0 && materialUseFoliageLighting;
    // Runs on each draw, before the channels, because the mask it returns is one of their inputs;
    // it does its own checks for changes.
    const int mask = setLightConstants(R, foliage);

    // 10: light channels.
    if (force || int(P) != memory.prelit || int(enableLighting) != memory.lighting || mask != memory.lightMask ||
        int(in.S) != memory.specular || int(in.D) != memory.detail || mode != memory.multiTextureBlendMode ||
        int(type) != memory.type || V != memory.vertexFlags || int(foliage) != memory.foliage) {
        setLightChannels(in, mask, R, foliage);
    }

    // 11: colours.
    const GXColor ambient0 = in.C ? ambientLightColor : GXColor{0, 0, 0, 255};
    const GXColor ambient1 = {0, 0, 0, 255};
    if (force || !sameColor(ambient0, memory.ambient0)) {
        GXSetChanAmbColor(GX_COLOR0A0, ambient0);
        memory.ambient0 = ambient0;
        sends |= eSentColours;
    }
    if (force || !sameColor(ambient1, memory.ambient1)) {
        GXSetChanAmbColor(GX_COLOR1A1, ambient1);
        memory.ambient1 = ambient1;
        sends |= eSentColours;
    }
    GXColor material = constantColor;
    if (blend && blendMode == GX_BM_SUBTRACT) {
        // Subtractive blending ignores the blend factors, so alpha is multiplied in beforehand:
        // red 200 at alpha 128 becomes 200 * 128 / 255 = 100.
        material.r = uint8_t(material.r * material.a / 255);
        material.g = uint8_t(material.g * material.a / 255);
        material.b = uint8_t(material.b * material.a / 255);
    }
    if (force || !sameColor(material, memory.material)) {
        GXSetChanMatColor(GX_COLOR0A0, material);
        // Channel 1 carries specular and point light and keeps a white material, so the constant
        // colour does not tint it.
        GXSetChanMatColor(GX_COLOR1A1, GXColor{255, 255, 255, 255});
        GXSetTevKColor(GX_KCOLOR0, material);
        memory.material = material;
        sends |= eSentColours;
    }

    // 12: the vertex format.
    setVertexType(type, header);

    // 13: matrices, every draw.
    Mtx normal;
    // A copy, so that the bump scaling below does not build up in nrmMatrix[0] from draw to draw.
    std::memcpy(normal, nrmMatrix[0], sizeof(Mtx));
    if (in.B && desiredTexture[1] && desiredTexture[1]->mWidth) {
        // The length of the scaled tangent vectors sets how far the emboss coordinate shifts:
        // offset 4 on a 256-wide texture gives 4 / 256 = 0.015625, or four texels.
        float k = materialEmbossTexelOffset / float(desiredTexture[1]->mWidth);
        for (auto& row : normal) {
            for (float& v : row) {
                v *= k;
            }
        }
    }
    GXLoadPosMtxImm(posMatrix[0], GX_PNMTX0);
    GXLoadNrmMtxImm(normal, GX_PNMTX0);
    GXLoadPosMtxImm(posMatrix[1], GX_PNMTX1);
    GXLoadNrmMtxImm(nrmMatrix[1], GX_PNMTX1);
    GXLoadTexMtxImm(texMat2x4[0], GX_TEXMTX0, GX_MTX2x4);
    sends |= eSentMatrices;

    // 14: remember.
    memory.flags = flags;
    memory.multiTextureBlendMode = mode;
    memory.type = type;
    memory.vertexFlags = V;
    memory.lighting = enableLighting;
    memory.prelit = P;
    memory.vertexAlpha = in.VA;
    memory.omniScale = omniLightScaleFactor;
    memory.lightMask = mask;
    memory.specular = in.S;
    memory.detail = in.D;
    memory.foliage = foliage;
    clampModeChanged = false;
    // Cleared last because setLightConstants and setVertexType read the flag themselves; clearing
    // it earlier would let them skip a forced resend.
    forceStateChanges = false;
}
