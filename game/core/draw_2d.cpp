// The game's 2D drawing and text helpers (see draw_2d.h).
#include "game/core/draw_2d.h"

#include "engine/files/text/language.h"
#include "engine/game/game_base.h"
#include "engine/ground/math/vector.h"
#include "engine/render/font.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture_struct.h"
#include "engine/render/vertex_types.h"
#include "game/ui/language_str_map.h"
#include "game/ui/saved_font_state.h"

#include <cstdio>
#include <vector>

namespace {

// Turns draw requests into HUD polygons and bitmap font calls. The textured quad functions share
// fillQuad, then add rotation or texture coordinates and draw at once, while DrawQuads collects
// its quads in buffers that persist between calls. Text functions look up the font and translation
// of a string id, set the font's size, and only then measure or draw, because widths depend on the
// current size. The drawing and fitting functions hold the old size in a SavedFontState while they
// work. The rest is arithmetic on colours, points and numbers.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kSmallestFitSize = 2.5f;
constexpr float kTextBoxFontSize = 6.0f;

// A quad of the family: the texture's own size for a negative width or height, the rest as
// given.
void fillQuad(CHUDPoly& quad, const textureStruct& texture, float x, float y, float width, float height,
              unsigned colour, EHAlignment hAlign, EVAlignment vAlign) {
    textureStruct* tex = const_cast<textureStruct*>(&texture);
    // Each dimension is replaced on its own: for a 64 x 32 texture, width -1 with height 100 gives
    // 64 x 100. Zero is not negative and stays zero.
    if (width < 0.0f || height < 0.0f) {
        int w = 0, h = 0;
        CMini3D::getTextureWH(tex, w, h);
        width = width < 0.0f ? float(w) : width;
        height = height < 0.0f ? float(h) : height;
    }
    quad.texture = tex;
    quad.x = x;
    quad.y = y;
    quad.width = width;
    quad.height = height;
    quad.colour = colour;
    quad.alignX = hAlign;
    quad.alignY = vAlign;
}

// The HUD polygon with its four corners placed where the caller put them.
class CornerPoly : public CHUDPoly {
  public:
    SD3DTLVertex* generateVertexList() override {
        // The base class builds the complete vertices first; only the screen positions are then
        // overwritten, so whatever else it put in them is kept. Even entries of cornerPoints are
        // x, odd ones y.
        SD3DTLVertex* v = CHUDPoly::generateVertexList();
        for (int i = 0; i < 4; ++i) {
            v[i].sx = cornerPoints[2 * i];
            v[i].sy = cornerPoints[2 * i + 1];
        }
        return v;
    }
};

bool isEnglish(ELanguage language) {
    return language == eLanguageEnglish || language == eLanguageEnglishUS || language == eLanguageEnglishUK;
}

} // namespace

void DrawQuadWithOtherBlends(const textureStruct& texture, float x, float y, float width, float height, unsigned colour,
                             EHAlignment hAlign, EVAlignment vAlign, float rotationDegrees, EPolyBlend blend) {
    CHUDPoly quad;
    fillQuad(quad, texture, x, y, width, height, colour, hAlign, vAlign);
    // Callers give degrees, the polygon takes radians: 90 becomes about 1.5708.
    quad.rotation = rotationDegrees * kDegreesToRadians;
    quad.draw(blend, EClampMode(3));
}

void DrawQuads(const textureStruct& texture, const SQuadOfMany* quads, int count, EHAlignment hAlign,
               EVAlignment vAlign, bool blend) {
    // Kept from call to call: a screen of frost draws a thousand a frame.
    static std::vector<CHUDPoly> polys;
    // These pointers aim into polys, which moves its elements when it grows, so the loop below
    // writes them anew on every call.
    static std::vector<CHUDPoly*> order;
    // The buffers only grow. After a call with 1000 quads, one with 10 reuses the first ten
    // entries, and count tells drawAll where to stop. Being static, they are shared by all
    // callers, so calls must not overlap across threads.
    if (polys.size() < size_t(count)) {
        polys.resize(size_t(count));
        order.resize(size_t(count));
    }
    for (int i = 0; i < count; ++i) {
        const SQuadOfMany& q = quads[i];
        CHUDPoly& quad = polys[size_t(i)];
        // A reused polygon still holds values from an earlier call. The reset has to come before
        // fillQuad, or it would wipe the new ones.
        quad.reset();
        fillQuad(quad, texture, q.x, q.y, q.width, q.height, q.colour, hAlign, vAlign);
        quad.rotation = q.rotationDegrees * kDegreesToRadians;
        order[size_t(i)] = &quad;
    }
    CHUDPoly::drawAll(order.data(), count, blend ? ePolyBlendAlpha : ePolyBlendOpaque, EClampMode(3));
}

void DrawQuad(const textureStruct& texture, float x, float y, float width, float height, unsigned colour,
              EHAlignment hAlign, EVAlignment vAlign, float rotationDegrees, bool blend) {
    DrawQuadWithOtherBlends(texture, x, y, width, height, colour, hAlign, vAlign, rotationDegrees,
                            blend ? ePolyBlendAlpha : ePolyBlendOpaque);
}

void DrawQuadUV(const textureStruct& texture, float x, float y, float width, float height, unsigned colour,
                EHAlignment hAlign, EVAlignment vAlign, float uMin, float vMin, float uMax, float vMax) {
    CHUDPoly quad;
    fillQuad(quad, texture, x, y, width, height, colour, hAlign, vAlign);
    quad.uMin = uMin;
    quad.vMin = vMin;
    quad.uMax = uMax;
    quad.vMax = vMax;
    quad.draw(ePolyBlendAlpha, EClampMode(3));
}

void DrawQuadMirror(const textureStruct& texture, float x, float y, float width, float height, unsigned colour,
                    EHAlignment hAlign, EVAlignment vAlign, float rotationDegrees, bool blend) {
    CHUDPoly quad;
    fillQuad(quad, texture, x, y, width, height, colour, hAlign, vAlign);
    quad.rotation = rotationDegrees * kDegreesToRadians;
    // u runs from 1 down to 0 while v keeps its usual direction, so the left edge shows the
    // texture's right edge.
    quad.uMin = 1.0f;
    quad.vMin = 0.0f;
    quad.uMax = 0.0f;
    quad.vMax = 1.0f;
    quad.draw(blend ? ePolyBlendAlpha : ePolyBlendOpaque, EClampMode(3));
}

void DrawPoly(const textureStruct& texture, float x0, float y0, float x1, float y1, float x2, float y2, float x3,
              float y3, unsigned colour, EPolyBlend blend) {
    CornerPoly poly;
    poly.texture = const_cast<textureStruct*>(&texture);
    poly.freeFormFlag = true;
    const float corners[8] = {x0, y0, x1, y1, x2, y2, x3, y3};
    // The bounds start at the first corner and widen over all four. Corners (10,5), (50,0),
    // (60,40), (0,30) give position (0,0) and size 60 x 40. The bounds only supply a size; the
    // drawn shape comes from cornerPoints.
    float minX = x0, maxX = x0, minY = y0, maxY = y0;
    for (int i = 0; i < 4; ++i) {
        poly.cornerPoints[2 * i] = corners[2 * i];
        poly.cornerPoints[2 * i + 1] = corners[2 * i + 1];
        minX = corners[2 * i] < minX ? corners[2 * i] : minX;
        maxX = corners[2 * i] > maxX ? corners[2 * i] : maxX;
        minY = corners[2 * i + 1] < minY ? corners[2 * i + 1] : minY;
        maxY = corners[2 * i + 1] > maxY ? corners[2 * i + 1] : maxY;
    }
    // The polygon draws only with a size: its corners' bounds.
    poly.x = minX;
    poly.y = minY;
    poly.width = maxX - minX;
    poly.height = maxY - minY;
    poly.colour = colour;
    poly.draw(blend, EClampMode(3));
}

void DrawWallpaper(textureStruct* texture, float, float y, float width, float height) {
    if (!texture) {
        return;
    }
    int w = 0, h = 0;
    CMini3D::getTextureWH(texture, w, h);
    // Guards the division below against a texture without width.
    if (w <= 0) {
        return;
    }
    // Truncation drops the partial tile: width 600 with a 128 pixel texture gives 4 tiles and
    // leaves 88 pixels empty. A negative width gives no tiles, as the loop does not run.
    const int tiles = int(width / float(w));
    for (int i = 0; i < tiles; ++i) {
        DrawQuad(*texture, float(i * w), y, float(w), height, 0xFFFFFFFFu, eHAlignLeft, eVAlignTop, 0.0f, true);
    }
}

unsigned AlphaColor(float alpha, unsigned colour) {
    // The conversion truncates, so 0.5 gives 127, not 128. Clamping comes before the shift, since
    // 1.2 gives 306 and would spill out of the byte. The colour's old alpha is discarded: 0.5 with
    // 0xFF102030 returns 0x7F102030.
    int a = int(255.0f * alpha);
    a = a < 0 ? 0 : a > 255 ? 255 : a;
    return (colour & 0x00FFFFFFu) | (unsigned(a) << 24);
}

bool PointInPoly(float px, float py, const CVector2D* points, int count) {
    bool inside = false;
    // j trails i by one and starts at the last point, so the closing edge is tested too.
    for (int i = 0, j = count - 1; i < count; j = i++) {
        const float xi = points[i].x, yi = points[i].y;
        const float xj = points[j].x, yj = points[j].y;
        // Counts edges crossed by a ray going right from the point. The half-open y ranges count a
        // corner shared by two rising edges once, and they reject horizontal edges, which would
        // divide by zero. In the square (0,0) to (10,10), point (5,5) crosses only the edge at x =
        // 10, so one toggle leaves it inside.
        if (((yi <= py && py < yj) || (yj <= py && py < yi)) && px < xi + (xj - xi) * (py - yi) / (yj - yi)) {
            inside = !inside;
        }
    }
    return inside;
}

void getSafeFrameCoordinates(float& left, float& top, float& right, float& bottom) {
    // The window's edges must be read before they are moved. Each border comes off both sides: 0
    // to 640 with a border of 32 becomes 32 to 608.
    CMini3D::getWindow(&left, &top, &right, &bottom);
    left += float(CGameBase::getSafeAreaBorderX());
    right -= float(CGameBase::getSafeAreaBorderX());
    top += float(CGameBase::getSafeAreaBorderY());
    bottom -= float(CGameBase::getSafeAreaBorderY());
}

// The longest 32-bit result is -2,147,483,648, so the caller's buffer needs 15 characters with the
// terminator.
void addCommasToNumber(char* out, int value) {
    if (!isEnglish(getCurrentLanguage())) {
        std::sprintf(out, "%i", value);
        return;
    }
    char digits[16];
    const int length = std::snprintf(digits, sizeof(digits), "%i", value);
    const int sign = digits[0] == '-' ? 1 : 0;
    int o = 0;
    for (int i = 0; i < length; ++i) {
        out[o++] = digits[i];
        const int left = length - 1 - i; // digits still to come
        // A comma follows a digit when a multiple of three digits remains, but never the last one.
        // For -123456 the minus sign has six digits after it and would qualify; the sign check
        // prevents that, and the result is -123,456.
        if (i >= sign && left > 0 && left % 3 == 0) {
            out[o++] = ',';
        }
    }
    out[o] = 0;
}

bool PointInQuad(float px, float py, float left, float top, float right, float bottom) {
    // All four edges count as inside, so rectangles that touch both contain a point on their
    // common edge.
    return left <= px && px <= right && top <= py && py <= bottom;
}

void DrawUnlocalizedTextWithShadow(CBitFont* font, const char* text, float x, float y, unsigned colour,
                                   unsigned shadowColour, float size, EAnchorPoint anchor, int shadowDist) {
    if (!font || !text) {
        return;
    }
    // The state has to be saved before the size changes.
    SavedFontState saved(font);
    font->setFontSize(size);
    if (anchor != eAnchorTopLeft) {
        // The vertical shift uses one line height, whatever the text holds. With eAnchorCentre, a
        // width of 100 and a line height of 20, the point (320,240) becomes (270,230). A missing
        // horizontal or vertical flag leaves that coordinate as given.
        const float w = float(font->getTextWidth(text));
        const float lh = float(font->lineHeight);
        if (!(anchor & eAnchorLeft)) {
            x -= (anchor & eAnchorRight) ? w : (anchor & eAnchorHCenter) ? w / 2.0f : 0.0f;
        }
        if (!(anchor & eAnchorTop)) {
            y -= (anchor & eAnchorBottom) ? lh : (anchor & eAnchorVCenter) ? lh / 2.0f : 0.0f;
        }
    }
    // Truncated to whole pixels only after anchoring, so text and shadow copies share one origin.
    const int ix = int(x), iy = int(y), d = shadowDist;
    if (shadowColour != 0) {
        // Right, lower right, below, lower left, left, upper left, above, upper right.
        const int offsets[8][2] = {{d, 0}, {d, d}, {0, d}, {-d, d}, {-d, 0}, {-d, -d}, {0, -d}, {d, -d}};
        // The copies go first so that the text, drawn last, covers them.
        for (const auto& o : offsets) {
            font->drawText(text, ix + o[0], iy + o[1], shadowColour, 0);
        }
    }
    font->drawText(text, ix, iy, colour, 0);
    // Flushed while the requested size is still set; the saved state ends with the function.
    font->flush();
}

void DrawTextWithShadow(int stringId, float x, float y, unsigned colour, unsigned shadowColour, float size,
                        EAnchorPoint anchor, int shadowDist) {
    // This local keeps the translated characters alive for the whole drawing call.
    FastString text = Velbin::Text.translateSIDToLocalizedKAVString(stringId);
    DrawUnlocalizedTextWithShadow(Velbin::Text.getFont(stringId), text, x, y, colour, shadowColour, size, anchor,
                                  shadowDist);
}

void DrawTextWithShadowToFit(int stringId, float x, float y, unsigned colour, unsigned shadowColour, float size,
                             EAnchorPoint anchor, float maxWidth, int shadowDist) {
    DrawTextWithShadow(stringId, x, y, colour, shadowColour, getFontSizeToFitStringIntoWidth(stringId, size, maxWidth),
                       anchor, shadowDist);
}

float getFontSizeToFitStringIntoWidth(int stringId, float size, float maxWidth) {
    CBitFont* font = Velbin::Text.getFont(stringId);
    if (!font) {
        return size < kSmallestFitSize ? kSmallestFitSize : size;
    }
    FastString text = Velbin::Text.translateSIDToLocalizedKAVString(stringId);
    SavedFontState saved(font);
    // Testing a size changes the font's size as a side effect, which is why the state is saved
    // above.
    auto fits = [&](float s) {
        font->setFontSize(s);
        return float(font->getTextWidth(text)) <= maxWidth;
    };
    // Fallback when none of the four sizes fits; it is not measured itself.
    float result = size - 4.0f;
    for (int step = 0; step < 4; ++step) {
        const float s = size - float(step);
        if (fits(s)) {
            // Sizes are tried downwards and the first fit ends the search. From 10, if 10 is too
            // wide and 9 fits, 9.5 is tried as well and wins if it fits. When the requested size
            // fits at once, the half step can return slightly more than was asked: 10.5.
            result = fits(s + 0.5f) ? s + 0.5f : s;
            break;
        }
    }
    // The lower limit outranks the width: from size 6 with no fit, the fallback of 2 is raised to
    // 2.5, and the text may be wider than maxWidth.
    return result < kSmallestFitSize ? kSmallestFitSize : result;
}

void getTextBoxCoordinates(float& left, float& top, float& right, float& bottom, unsigned stringId, EAnchorPoint anchor,
                           CVector2D pos, float margin) {
    // Without a font the text counts as 0 x 0, leaving a box around pos made of the margin alone.
    float w = 0.0f, h = 0.0f;
    if (CBitFont* font = Velbin::Text.getFont(int(stringId))) {
        FastString text = Velbin::Text.translateSIDToLocalizedKAVString(int(stringId));
        font->setFontSize(kTextBoxFontSize);
        w = float(font->getTextWidth(text));
        h = float(font->getTextHeight(text));
    }
    // Right is checked before centre, and anything else counts as left. With eAnchorCentre at
    // (320,240), a 100 x 20 text and margin 4, the box is first 270 to 370 by 230 to 250, then 266
    // to 374 by 226 to 254.
    left = (anchor & eAnchorRight) ? pos.x - w : (anchor & eAnchorHCenter) ? pos.x - w / 2.0f : pos.x;
    top = (anchor & eAnchorBottom) ? pos.y - h : (anchor & eAnchorVCenter) ? pos.y - h / 2.0f : pos.y;
    right = left + w;
    bottom = top + h;
    // The margin is applied last because right and bottom are derived from left and top; moving
    // those earlier would shift the far edges.
    left -= margin;
    top -= margin;
    right += margin;
    bottom += margin;
}

void DrawRect(float x, float y, float width, float height, unsigned colour, EPolyBlend blend) {
    CHUDPoly poly;
    poly.x = x;
    poly.y = y;
    poly.width = width;
    poly.height = height;
    poly.colour = colour;
    // Value 1 means left and top, so x and y are the rectangle's corner.
    poly.alignX = poly.alignY = 1;
    poly.draw(blend, EClampMode(3));
}
