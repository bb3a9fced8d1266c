// HUD polygons (see hud_poly.h).
#include "engine/render/hud_poly.h"

#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/render/backend/backend_render_states.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"

#include <cmath>
#include <cstring>

namespace {

// Builds a rectangle's four corners from its anchor, size, alignment and rotation and sends them
// to CMini3D between setting and restoring render state. Control runs from draw through drawSlow
// to generateVertexList, a window test and drawUnderStates, which calls back to submit the quad.
// drawAll shares those steps but gathers many polygons into one indexed list. Corners are built at
// the start of CMini3D's scratch vertex buffer, so one polygon's corners last only until the next
// are generated.
ProfileTag profileTag_draw("CHUDPoly_draw");
ProfileTag profileTag_drawSlow("CHUDPoly_drawSlow");
ProfileTag profileTag_rotatePoly("CHUDPoly_rotatePoly");
ProfileTag profileTag_drawAll("CHUDPoly_drawAll");

// Two triangles, 0-1-2 and 0-2-3, sharing the diagonal from top-left to bottom-right.
const unsigned short kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

// The edge of the rectangle's span from the anchor by alignment.
float alignedStart(float anchor, float size, int align) {
    // With anchor 100 and size 40, alignment 1 starts at 100, 2 at 60 and 3 at 80.
    switch (align) {
    case 1:
        return anchor;
    case 2:
        return anchor - size;
    case 3:
        return anchor - 0.5f * size;
    default:
        GTFO("Invalid alignment in your CHUDPoly");
    }
}

} // namespace

CHUDPoly::CHUDPoly() : freeFormFlag(false), cornerPoints{} {
    // reset leaves alphaTest, freeFormFlag and cornerPoints alone, so the constructor sets them
    // itself, and a polygon reused after reset keeps whatever they held.
    reset();
    alphaTest = 1;
}

CHUDPoly::~CHUDPoly() = default;

void CHUDPoly::reset() {
    x = y = 0.0f;
    width = height = 0.0f;
    uMin = vMin = 0.0f;
    uMax = vMax = 1.0f;
    rotation = 0.0f;
    z = 1.0f;
    colour = 0xFFFFFFFFu;
    useCornerColours = false;
    for (uint32_t& c : cornerColours) {
        c = 0xFFFFFFFFu;
    }
    alignX = alignY = 1;
    texture = nullptr;
    secondTexture = nullptr;
    material = nullptr;
    rotateAboutCentre = 1;
    renderTexture = -1;
    renderTextureStage = ETextureStage(0);
    multiTextureBlend = EMultiTextureBlend(0);
}

SD3DTLVertex* CHUDPoly::generateVertexList() {
    float left = alignedStart(x, width, alignX);
    float top = alignedStart(y, height, alignY);
    // The single colour is written over the corner colours, so the vertices below have one source;
    // corner colours set while useCornerColours is off are lost at the next call.
    if (!useCornerColours) {
        for (uint32_t& c : cornerColours) {
            c = colour;
        }
    }
    SD3DTLVertex* v = static_cast<SD3DTLVertex*>(CMini3D::tempVertexBuffer);
    const float xs[4] = {left, left + width, left + width, left};
    const float ys[4] = {top, top, top + height, top + height};
    const float us[4] = {uMin, uMax, uMax, uMin};
    const float vs[4] = {vMin, vMin, vMax, vMax};
    for (int i = 0; i < 4; ++i) {
        v[i] = SD3DTLVertex{xs[i], ys[i], z, 1.0f / z, cornerColours[i], 0, us[i], vs[i]};
    }
    // Turning off rotateAboutCentre makes the anchor the pivot. Screen y grows downwards, so a
    // positive angle turns clockwise: at a quarter turn a corner 10 pixels right of the pivot
    // lands 10 pixels below it.
    if (rotation != 0.0f) {
        float px = rotateAboutCentre ? left + 0.5f * width : x;
        float py = rotateAboutCentre ? top + 0.5f * height : y;
        float c = std::cos(rotation), s = std::sin(rotation);
        for (int i = 0; i < 4; ++i) {
            float dx = v[i].sx - px, dy = v[i].sy - py;
            v[i].sx = px + dx * c - dy * s;
            v[i].sy = py + dx * s + dy * c;
        }
    }
    return v;
}

void CHUDPoly::drawQuad(const SD3DTLVertex* vertices, const unsigned short* indices) const {
    // Both forms take the same four corners; the indices are used only for a turned polygon.
    if (rotation == 0.0f) {
        CMini3D::quadList(kSD3DTLVertexDesc, vertices, 4);
    } else {
        CMini3D::polyList(vertices, 4, indices, 2);
    }
}

namespace {

// Whether a polygon of these corners reaches the window.
bool onScreen(const SD3DTLVertex* v) {
    // The test uses the corners' bounding box, so a turned polygon whose box overlaps the window
    // while its shape does not is still drawn. Touching the window's edge counts as on screen.
    float minX = 9999.9f, minY = 9999.9f, maxX = -9999.9f, maxY = -9999.9f;
    for (int i = 0; i < 4; ++i) {
        minX = std::fmin(minX, v[i].sx);
        maxX = std::fmax(maxX, v[i].sx);
        minY = std::fmin(minY, v[i].sy);
        maxY = std::fmax(maxY, v[i].sy);
    }
    float wx1, wy1, wx2, wy2;
    CMini3D::getWindow(&wx1, &wy1, &wx2, &wy2);
    return !(maxX < wx1 || maxY < wy1 || minX > wx2 || minY > wy2);
}

// Runs `drawQuads` under the polygon's material or textures and the blend, then puts back every
// render state it set.
template <class F> void drawUnderStates(const CHUDPoly& poly, EPolyBlend blend, EClampMode clamp, F drawQuads) {
    if (poly.material) {
        if (poly.renderTexture != -1) {
            CMini3D::selectRenderTexture(poly.renderTexture, poly.renderTextureStage);
        }
        poly.material->select();
    } else {
        CMini3D::setDefaultMaterialStates();
        CMini3D::setTextureClamp(clamp, ETextureStage(0));
        // Without a material, a render texture takes precedence over the ordinary texture, and
        // with neither the white texture lets the vertex colours show unchanged.
        if (poly.renderTexture != -1) {
            CMini3D::selectRenderTexture(poly.renderTexture, poly.renderTextureStage);
        } else if (poly.texture) {
            CMini3D::texture(poly.texture, ETextureStage(0));
            if (poly.alphaTest && CMini3D::getTextureTransparency(poly.texture) == 1) {
                // The alpha reference follows the constant alpha, so a faded picture isn't cut
                // away by its own test: 248 at full alpha, 124 at half.
                CMini3D::setAlphaRef(int(248.0f * CMini3D::constantColorA));
            }
        } else {
            CMini3D::selectWhiteTexture(ETextureStage(0));
        }
        // Stage 12 is also where a material puts its second diffuse map.
        if (poly.secondTexture) {
            CMini3D::texture(poly.secondTexture, ETextureStage(12));
        }
    }
    EMultiTextureBlend savedMtb = CMini3D::mtb;
    CMini3D::setMultiTextureBlend(poly.multiTextureBlend);

    // Indexed by blend mode, so the callers must reject anything outside 0 to 4 first.
    // Subtractive, mode 3, takes source 1 and destination 5.
    static const int kSrc[5] = {0, 0, 1, 1, 2};
    static const int kDest[5] = {0, 0, 1, 5, 2};
    // Read after the material's select, which may turn blending on itself; the mode asked for here
    // overrides that while the quads are drawn.
    int savedBlend = CMini3D::blendFlag;
    if (blend == ePolyBlendOpaque) {
        CMini3D::blendFlag = 0;
        drawQuads();
        CMini3D::blendFlag = savedBlend;
    } else {
        ESourceBlend savedSrc = CMini3D::srcBlend;
        int savedDest = CMini3D::destBlendFlag;
        CMini3D::blendFlag = 1;
        CMini3D::setSrcBlend(ESourceBlend(kSrc[blend]));
        CMini3D::setDestBlend(kDest[blend]);
        drawQuads();
        CMini3D::setSrcBlend(savedSrc);
        CMini3D::setDestBlend(savedDest);
        CMini3D::blendFlag = savedBlend;
    }

    if (poly.material) {
        CMini3D::setAlphaRef(0);
    }
    CMini3D::setMultiTextureBlend(savedMtb);
}

// The most quads drawn as one list: their corners after the four the polygons build theirs in,
// within the scratch vertex buffer (512 KiB of 32-byte corners).
constexpr int kMostQuadsAtOnce = 2048;

} // namespace

bool CHUDPoly::drawsAnything() const {
    // Written as a negated comparison so that a size that is not a number is refused along with
    // zero and negative ones.
    if (!(width > 0.0f) || !(height > 0.0f)) {
        return false;
    }
    if (useCornerColours) {
        // Alpha is the top byte, and one corner with any alpha is enough, since the others fade
        // towards it.
        for (uint32_t c : cornerColours) {
            if ((c >> 24) != 0) {
                return true;
            }
        }
        return false;
    }
    return (colour >> 24) != 0;
}

void CHUDPoly::draw(EPolyBlend blend, EClampMode clamp) {
    ProfileScope profile(profileTag_draw);
    if (drawsAnything()) {
        drawSlow(blend, clamp);
    }
}

void CHUDPoly::drawSlow(EPolyBlend blend, EClampMode clamp) {
    ProfileScope profile(profileTag_drawSlow);
    // The corners come first because the window test needs them after alignment and rotation. Size
    // and transparency are not tested here; draw does that.
    SD3DTLVertex* v = generateVertexList();
    if (!onScreen(v)) {
        return;
    }
    if (blend < ePolyBlendOpaque || blend > ePolyBlendMultiply) {
        return; // no blend mode: nothing to draw, no state to change
    }
    drawUnderStates(*this, blend, clamp, [&] { drawQuad(v, kQuadIndices); });
}

void CHUDPoly::drawAll(CHUDPoly* const* polys, int count, EPolyBlend blend, EClampMode clamp) {
    ProfileScope profile(profileTag_drawAll);
    if (count <= 0 || blend < ePolyBlendOpaque || blend > ePolyBlendMultiply) {
        return;
    }
    // Built on first use and kept for later calls. Quad 1 gets 4, 5, 6, 4, 6, 7; the highest
    // index, 4 * 2047 + 3 = 8191, fits an unsigned short.
    static unsigned short* indices = nullptr;
    if (!indices) {
        indices = new unsigned short[6 * kMostQuadsAtOnce];
        for (int q = 0; q < kMostQuadsAtOnce; ++q) {
            for (int i = 0; i < 6; ++i) {
                indices[6 * q + i] = static_cast<unsigned short>(4 * q + kQuadIndices[i]);
            }
        }
    }
    // The first four vertices stay free because generateVertexList writes there for each polygon;
    // its result is then copied to the list's end.
    SD3DTLVertex* list = static_cast<SD3DTLVertex*>(CMini3D::tempVertexBuffer) + 4;
    const CHUDPoly* first = nullptr;
    int held = 0;
    auto send = [&] {
        // An empty list touches no render state, so nothing happens when every polygon was left
        // out, or when the last full batch has just gone.
        if (held > 0) {
            drawUnderStates(*first, blend, clamp, [&] { CMini3D::polyList(list, 4 * held, indices, 2 * held); });
        }
        held = 0;
    };
    for (int i = 0; i < count; ++i) {
        CHUDPoly& poly = *polys[i];
        if (!poly.drawsAnything()) {
            continue;
        }
        const SD3DTLVertex* v = poly.generateVertexList();
        if (!onScreen(v)) {
            continue;
        }
        // Stays the same after a full batch is sent, so every batch is drawn under the first
        // visible polygon's states.
        first = first ? first : &poly;
        std::memcpy(static_cast<void*>(list + 4 * held), v, 4 * sizeof(SD3DTLVertex));
        if (++held == kMostQuadsAtOnce) {
            send();
        }
    }
    send();
}
