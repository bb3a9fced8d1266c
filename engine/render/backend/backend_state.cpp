// The back end's blend, fog, depth, culling, clipping, lighting and alpha-test entries and its
// screen-space sprites. Most entries only translate the engine's value into GX terms and store
// it; the render-state set-up sends what changed with the next draw. Culling, clipping and the
// alpha test go to GX at once.
#include "engine/render/backend/backend_state.h"

#include "engine/ground/diagnostics/fatal.h"
#include "engine/render/backend/backend_render_states.h"
#include "engine/render/backend/backend_submit.h"
#include "engine/render/backend/backend_view.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"

#include <algorithm>
#include <utility>

// Turns the engine's plain numbers into GX terms and keeps them in these globals, which carry the
// state from the setters to the set-up of the next draw, so a setter must run before the draw it
// is meant for. Fog and wrap changes also raise a flag, and both flags start raised. A sprite
// takes the other road: it is turned into four screen vertices from the stage-0 texture's size,
// the constant colour and the next 2D depth, then drawn at once through APIDLLpolyList.
bool enableLighting = true;
GXColor fogColor = {0, 0, 0, 0};
GXBlendFactor srcBlend = GX_BL_SRCALPHA;
GXBlendFactor destBlend = GX_BL_INVSRCALPHA;
GXBlendMode blendMode = GX_BM_BLEND;
GXCompare zCompare = GX_LEQUAL;
int alphaCompare = 0;
bool enableFog = true;
float fogMin = 0.0f, fogMax = 8192.0f;
bool fogModeChanged = true;
bool clampModeChanged = true;
int multiTextureBlendMode = 0;
float omniRadius = 0.0f;
float omniLightColorR = 0.0f, omniLightColorG = 0.0f, omniLightColorB = 0.0f;
int omniLightScaleFactor = 0;

namespace {

float clampUnit(float v) {
    return std::min(std::max(v, 0.0f), 1.0f);
}

} // namespace

int APIDLLsetOpacity(float opacity) {
    // The clamp comes before the cast, so the byte cannot wrap; the fraction is dropped, so 0.5
    // gives 127.
    constantColor.a = uint8_t(int(255.0f * clampUnit(opacity)));
    return 1;
}

int APIDLLenableCulling(int mode) {
    switch (mode) {
    case 0:
        GXSetCullMode(GX_CULL_BACK);
        break;
    case 1:
        GXSetCullMode(GX_CULL_FRONT);
        break;
    case 2:
        GXSetCullMode(GX_CULL_NONE);
        break;
    // An unknown mode leaves the culling as it was and still reports 1.
    default:
        break;
    }
    return 1;
}

int APIDLLenableClipping(int clipBits) {
    GXSetClipMode(clipBits ? GX_CLIP_ENABLE : GX_CLIP_DISABLE);
    return 1;
}

int APIDLLsetTextureClamp(int clampBits, int stage) {
    // The range tests must come first, as stage indexes the map table. A stage without a texture
    // map is refused with 0.
    if (stage < 0 || stage >= kTextureStages || textureStageMapID[stage] == kNoTextureMap) {
        return 0;
    }
    // Bit 1 clamps across and bit 2 clamps down, so a value of 1 clamps S and repeats T.
    const uint8_t s = uint8_t((clampBits & 1) ? GX_CLAMP : GX_REPEAT);
    const uint8_t t = uint8_t((clampBits & 2) ? GX_CLAMP : GX_REPEAT);
    // The flag is raised only on a real change, so repeated calls with the same bits cost the next
    // draw nothing.
    if (s != clampModeS[stage] || t != clampModeT[stage]) {
        clampModeS[stage] = s;
        clampModeT[stage] = t;
        clampModeChanged = true;
    }
    return 1;
}

int APIDLLsetFog(float r, float g, float b, float start, float end, float amount) {
    if (amount > 0.0f) {
        enableFog = true;
        // The components are not clamped here, so they must come in as 0 to 1.
        fogColor = GXColor{uint8_t(int(255.0f * r)), uint8_t(int(255.0f * g)), uint8_t(int(255.0f * b)), 255};
        fogMin = start;
        // A partial amount pushes the far end out: with start 0, end 1000 and amount 0.5 the range
        // ends at 2000, so fog is half complete at 1000. The test above keeps the divisor above
        // zero.
        fogMax = end / amount; // where linear fog would be complete
    } else {
        enableFog = false;
    }
    fogModeChanged = true;
    return 1;
}

int APIDLLenableLighting(int on) {
    enableLighting = on != 0;
    return 1;
}

int APIDLLsetOmniLight(float radius, float r, float g, float b) {
    // Colours above one are halved here and doubled again by the combiner.
    if (r > 1.0f || g > 1.0f || b > 1.0f) {
        // All three are halved even when just one is above one, which keeps their proportions:
        // (1.5, 0.5, 0) becomes (0.75, 0.25, 0) and is stored as 191.25, 63.75 and 0. Components
        // above two still end at 255 after the clamp.
        r *= 0.5f;
        g *= 0.5f;
        b *= 0.5f;
        omniLightScaleFactor = 1;
    } else {
        omniLightScaleFactor = 0;
    }
    omniRadius = radius;
    omniLightColorR = 255.0f * clampUnit(r);
    omniLightColorG = 255.0f * clampUnit(g);
    omniLightColorB = 255.0f * clampUnit(b);
    return 1;
}

int APIDLLsetMultiTextureBlend(int mode) {
    // Only the listed modes are accepted. Any other resets the stored mode to 0 and ends in GTFO,
    // which must not return, since that path has no return value.
    switch (mode) {
    case 0:
    case 2:
    case 4:
    case 23:
    case 46:
    case 50:
    case 66:
    case 67:
        multiTextureBlendMode = mode;
        return 1;
    default:
        multiTextureBlendMode = 0;
        GTFO("Unsupported multitexture blend mode: %d!", mode);
    }
}

int APIDLLsetAlphaRef(int reference) {
    alphaCompare = reference;
    if (reference > 0) {
        // Only alpha strictly above the reference passes; the second compare always passes, so the
        // AND leaves the first to decide. The reference is cut to eight bits here, while
        // alphaCompare keeps it whole.
        GXSetAlphaCompare(GX_GREATER, uint8_t(reference), GX_AOP_AND, GX_ALWAYS, 0);
        GXSetZCompLoc(false); // texels that fail the alpha test must write no depth
    } else {
        GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
        // With no alpha test no texel can be rejected, so depth may be compared before texturing.
        GXSetZCompLoc(true);
    }
    return 1;
}

int APIDLLsetSrcBlend(int factor) {
    switch (factor) {
    case 1:
        srcBlend = GX_BL_ONE;
        break;
    case 2:
        srcBlend = GX_BL_ZERO;
        break;
    // Any other factor falls back to source alpha, so the previous factor never lingers.
    default:
        srcBlend = GX_BL_SRCALPHA;
        break;
    }
    return 1;
}

int APIDLLsetDestBlend(int factor) {
    // Reset first, because case 5 is the one that changes the equation; without this a subtracting
    // draw would leave later ones subtracting.
    blendMode = GX_BM_BLEND;
    switch (factor) {
    case 1:
        destBlend = GX_BL_ONE;
        break;
    case 2:
        destBlend = GX_BL_SRCCLR;
        break;
    case 3:
        destBlend = GX_BL_INVSRCCLR;
        break;
    case 4:
        destBlend = GX_BL_ZERO;
        break;
    case 5:
        destBlend = GX_BL_ONE;
        blendMode = GX_BM_SUBTRACT;
        break;
    default:
        destBlend = GX_BL_INVSRCALPHA;
        break;
    }
    return 1;
}

int APIDLLsetZCmpFunc(int function) {
    switch (function) {
    case 0:
        zCompare = GX_LESS;
        break;
    case 1:
        zCompare = GX_LEQUAL;
        break;
    case 3:
        zCompare = GX_GEQUAL;
        break;
    // Values without a case, 2 among them, keep the compare set before.
    default:
        break;
    }
    return -1;
}

void APIDLLdrawSprite(const int source[4], const int screen[4], int flags) {
    const float s[4] = {float(source[0]), float(source[1]), float(source[2]), float(source[3])};
    const float d[4] = {float(screen[0]), float(screen[1]), float(screen[2]), float(screen[3])};
    APIDLLdrawSpriteFloat(s, d, flags);
}

void APIDLLdrawSpriteFloat(const float source[4], const float screen[4], int flags) {
    float w = 128.0f, h = 128.0f;
    // The size turns texels into 0..1 coordinates, so the texture must be selected before the
    // sprite is drawn. A zero width or height also falls back to 128, which avoids a division by
    // zero.
    if (const CTexture* t = desiredTexture[0]; t && t->mWidth && t->mHeight) {
        w = float(t->mWidth);
        h = float(t->mHeight);
    }
    float s0 = source[0] / w, t0 = source[1] / h;
    float s1 = (source[0] + source[2]) / w, t1 = (source[1] + source[3]) / h;
    // Mirrors are applied before any turn, so they act along the texture's own axes.
    if (flags & 1) {
        std::swap(s0, s1);
    }
    if (flags & 2) {
        std::swap(t0, t1);
    }
    const bool quarterTurn = (flags & (4 | 16)) != 0;
    if (flags & 4) {
        const float a = s0, b = t0, c = s1, d = t1;
        // Together with the exchange of u and v below, this puts the texture's right edge along
        // the top of the screen rectangle, a quarter turn anticlockwise. Flag 4 wins when 16 or 8
        // is set as well.
        s0 = b, t0 = c, s1 = d, t1 = a;
    } else if (flags & 16) {
        const float a = s0, b = t0, c = s1, d = t1;
        // The opposite turn: the top-left corner gets (old s0, old t1), so the texture's left edge
        // runs along the top, a quarter turn clockwise.
        s0 = d, t0 = a, s1 = b, t1 = c;
    } else if (flags & 8) {
        std::swap(s0, s1);
        std::swap(t0, t1);
    }
    // Fetched once, so that all four corners share one depth. It must not be zero, as rhw is its
    // reciprocal.
    const float z = CMini3D::getNext2DZ();
    const float rhw = 1.0f / z;
    const float x0 = screen[0], y0 = screen[1], x1 = screen[0] + screen[2], y1 = screen[1] + screen[3];
    // Corners run around the rectangle from the top left, which lets the two triangles in kIndices
    // share the diagonal from corner 0 to corner 2.
    const float corner[4][4] = {{x0, y0, s0, t0}, {x1, y0, s1, t0}, {x1, y1, s1, t1}, {x0, y1, s0, t1}};
    SD3DTLVertex v[4];
    for (int i = 0; i < 4; ++i) {
        v[i].sx = corner[i][0];
        v[i].sy = corner[i][1];
        v[i].sz = z;
        v[i].rhw = rhw;
        v[i].color = CMini3D::constantColorARGB;
        v[i].specular = 0;
        // With a quarter turn the coordinates trade places in every vertex as well.
        v[i].u = quarterTurn ? corner[i][3] : corner[i][2];
        v[i].v = quarterTurn ? corner[i][2] : corner[i][3];
    }
    static const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    APIDLLpolyList(kSD3DTLVertexDesc, v, 4, kIndices, 2, kRenderBlend);
}
