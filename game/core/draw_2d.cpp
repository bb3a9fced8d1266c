// The game's 2D drawing and text helpers (see draw_2d.h).
#include "game/core/draw_2d.h"

#include "engine/math/vector.h"
#include "engine/render/font.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture_struct.h"
#include "game/ui/language_str_map.h"
#include "game/ui/saved_font_state.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kSmallestFitSize = 2.5f;

} // namespace

void DrawQuad(const textureStruct& texture, float x, float y, float width, float height, unsigned colour,
              EHAlignment hAlign, EVAlignment vAlign, float rotationDegrees, bool blend) {
    textureStruct* tex = const_cast<textureStruct*>(&texture);
    if (width < 0.0f || height < 0.0f) {
        int w = 0, h = 0;
        CMini3D::getTextureWH(tex, w, h);
        width = width < 0.0f ? float(w) : width;
        height = height < 0.0f ? float(h) : height;
    }
    CHUDPoly quad;
    quad.texture = tex;
    quad.x = x;
    quad.y = y;
    quad.width = width;
    quad.height = height;
    quad.colour = colour;
    quad.alignX = hAlign;
    quad.alignY = vAlign;
    quad.rotation = rotationDegrees * kDegreesToRadians;
    quad.draw(blend ? ePolyBlendAlpha : ePolyBlendOpaque, EClampMode(3));
}

bool PointInQuad(float px, float py, float left, float top, float right, float bottom) {
    return left <= px && px <= right && top <= py && py <= bottom;
}

void DrawUnlocalizedTextWithShadow(CBitFont* font, const char* text, float x, float y, unsigned colour,
                                   unsigned shadowColour, float size, EAnchorPoint anchor, int shadowDist) {
    if (!font || !text) {
        return;
    }
    SavedFontState saved(font);
    font->setFontSize(size);
    if (anchor != eAnchorTopLeft) {
        const float w = float(font->getTextWidth(text));
        const float lh = float(font->lineHeight);
        if (!(anchor & eAnchorLeft)) {
            x -= (anchor & eAnchorRight) ? w : (anchor & eAnchorHCenter) ? w / 2.0f : 0.0f;
        }
        if (!(anchor & eAnchorTop)) {
            y -= (anchor & eAnchorBottom) ? lh : (anchor & eAnchorVCenter) ? lh / 2.0f : 0.0f;
        }
    }
    const int ix = int(x), iy = int(y), d = shadowDist;
    if (shadowColour != 0) {
        // Right, lower right, below, lower left, left, upper left, above, upper right.
        const int offsets[8][2] = {{d, 0}, {d, d}, {0, d}, {-d, d}, {-d, 0}, {-d, -d}, {0, -d}, {d, -d}};
        for (const auto& o : offsets) {
            font->drawText(text, ix + o[0], iy + o[1], shadowColour, 0);
        }
    }
    font->drawText(text, ix, iy, colour, 0);
    font->flush();
}

void DrawTextWithShadow(int stringId, float x, float y, unsigned colour, unsigned shadowColour, float size,
                        EAnchorPoint anchor, int shadowDist) {
    FastString text = Velbin::Text.translateSIDToLocalizedKAVString(stringId);
    DrawUnlocalizedTextWithShadow(Velbin::Text.getFont(stringId), text, x, y, colour, shadowColour, size, anchor,
                                  shadowDist);
}

float getFontSizeToFitStringIntoWidth(int stringId, float size, float maxWidth) {
    CBitFont* font = Velbin::Text.getFont(stringId);
    if (!font) {
        return size < kSmallestFitSize ? kSmallestFitSize : size;
    }
    FastString text = Velbin::Text.translateSIDToLocalizedKAVString(stringId);
    SavedFontState saved(font);
    auto fits = [&](float s) {
        font->setFontSize(s);
        return float(font->getTextWidth(text)) <= maxWidth;
    };
    float result = size - 4.0f;
    for (int step = 0; step < 4; ++step) {
        const float s = size - float(step);
        if (fits(s)) {
            result = fits(s + 0.5f) ? s + 0.5f : s;
            break;
        }
    }
    return result < kSmallestFitSize ? kSmallestFitSize : result;
}

void DrawWallpaper(textureStruct* texture, float, float y, float width, float height) {
    if (!texture) {
        return;
    }
    int w = 0, h = 0;
    CMini3D::getTextureWH(texture, w, h);
    if (w <= 0) {
        return;
    }
    const int tiles = int(width / float(w));
    for (int i = 0; i < tiles; ++i) {
        DrawQuad(*texture, float(i * w), y, float(w), height, 0xFFFFFFFFu, eHAlignLeft, eVAlignTop, 0.0f, true);
    }
}

unsigned AlphaColor(float alpha, unsigned colour) {
    const float scaled = 255.0f * alpha;
    const unsigned a = scaled >= 255.0f ? 255u : scaled > 0.0f ? unsigned(scaled) : 0u;
    return (colour & 0x00FFFFFFu) | (a << 24);
}

bool PointInPoly(float px, float py, const CVector2D* points, int count) {
    bool inside = false;
    for (int i = 0, j = count - 1; i < count; j = i++) {
        const CVector2D& a = points[i];
        const CVector2D& b = points[j];
        if (((a.y <= py && py < b.y) || (b.y <= py && py < a.y)) && px < a.x + (b.x - a.x) * (py - a.y) / (b.y - a.y)) {
            inside = !inside;
        }
    }
    return inside;
}

void DrawTextWithShadowToFit(int stringId, float x, float y, unsigned colour, unsigned shadowColour, float size,
                             EAnchorPoint anchor, float maxWidth, int shadowDist) {
    DrawTextWithShadow(stringId, x, y, colour, shadowColour, getFontSizeToFitStringIntoWidth(stringId, size, maxWidth),
                       anchor, shadowDist);
}

void DrawRect(float x, float y, float width, float height, unsigned colour, EPolyBlend blend) {
    CHUDPoly poly;
    poly.x = x;
    poly.y = y;
    poly.width = width;
    poly.height = height;
    poly.colour = colour;
    poly.alignX = poly.alignY = 1;
    poly.draw(blend, EClampMode(3));
}
