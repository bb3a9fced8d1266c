// Tagged text (see tagged_text.h).
#include "engine/scene/tagged_text.h"

#include "engine/files/text/message_table.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/render/font.h"
#include "engine/render/hud_poly.h"
#include "engine/services/fonts/engine_fonts.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

// Breaks text holding @@tag@@ marks into lines of text runs and controller glyphs, and draws them.
// parse walks the string, stepping back to the last break point when an item does not fit, and
// gives each element a line number and a size. position turns these into screen coordinates, and
// render draws from them. The calls need that order: elements start at 0, 0, and position relies
// on a line's elements being neighbours in the list. Font, colours and opacity are copied into
// each element as it is made, so they must be set before parse.
textureStruct controllerIconsTexture;

namespace {

struct STagLayoutInfo {
    const char* name;
    int id;
    float width, height;
    float u0, u1, v0, v1;
    // Non-zero entries ask for overlay arrows, in the order up, down, left, right.
    uint8_t arrows[4];
    const char* key; // when not empty the glyph shows this message instead
};

const STagLayoutInfo kTagAxisLayoutInfo[] = {
    {"AxisXLeft", 11, 64, 64, 0.5f, 0.75f, 0.25f, 0.5f, {0, 0, 0, 0}, ""},
    {"AxisYLeft", 12, 64, 64, 0.5f, 0.75f, 0.25f, 0.5f, {0, 0, 0, 0}, ""},
    {"AxisXRight", 8, 64, 64, 0.75f, 1.0f, 0.25f, 0.5f, {0, 0, 0, 0}, ""},
    {"AxisYRight", 9, 64, 64, 0.75f, 1.0f, 0.25f, 0.5f, {0, 0, 0, 0}, ""},
};
const STagLayoutInfo kTagButtonLayoutInfo[] = {
    {"???", -1, 64, 64, 0, 0, 0, 0, {0, 0, 0, 0}, ""},
};
// The overlay arrows, from the bottom quarter of the atlas.
const STagLayoutInfo kTagArrowUpLayoutInfo = {"ArrowUp", -1, 48, 48, 0.0f, 0.25f, 0.75f, 1.0f, {}, ""};
const STagLayoutInfo kTagArrowDownLayoutInfo = {"ArrowDown", -1, 48, 48, 0.25f, 0.5f, 0.75f, 1.0f, {}, ""};
const STagLayoutInfo kTagArrowLeftLayoutInfo = {"ArrowLeft", -1, 48, 48, 0.5f, 0.75f, 0.75f, 1.0f, {}, ""};
const STagLayoutInfo kTagArrowRightLayoutInfo = {"ArrowRight", -1, 48, 48, 0.75f, 1.0f, 0.75f, 1.0f, {}, ""};

// Where layout goes back to when something does not fit: a text position, the elements to
// keep, and the element whose text is cut there (-1 none) with its length.
struct SBreakPoint {
    const char* p;
    int elements;
    int cutElement;
    int cutLength;
};

// The cast matters: isspace is undefined for negative values, which a plain char can give for
// bytes above 127.
bool isSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

uint32_t scaledAlpha(uint32_t colour, float opacity) {
    float a = float(colour >> 24) / 255.0f;
    return (colour & 0x00FFFFFFu) | (uint32_t(255.0f * (a * opacity)) << 24);
}

void drawArrow(const CTaggedTextElement& e, const STagLayoutInfo& info, float x, float y, uint32_t colour,
               textureStruct* texture) {
    CHUDPoly poly;
    poly.x = x;
    poly.y = y;
    poly.width = info.width;
    poly.height = info.height;
    poly.uMin = info.u0;
    poly.uMax = info.u1;
    poly.vMin = info.v0;
    poly.vMax = info.v1;
    poly.colour = colour;
    poly.texture = texture;
    (void)e;
    poly.draw(ePolyBlendAlpha, EClampMode(3));
}

// A controller icon from the icon sheet, 30 pixels high at the font's scale.
void setIconElement(const STagLayoutInfo& info, float fontScale, CTaggedTextElement* e) {
    e->type = 1;
    e->texture = controllerIconsTexture;
    e->u0 = info.u0;
    e->u1 = info.u1;
    e->v0 = info.v0;
    e->v1 = info.v1;
    std::memcpy(e->arrows, info.arrows, sizeof e->arrows);
    // Width and height share one factor, so the icon keeps its shape: a 64 by 64 entry at font
    // scale 2 gets 0.9375 and comes out 60 by 60.
    float s = 30.0f / info.height * fontScale;
    e->width = int(info.width * s);
    e->height = int(info.height * s);
}

} // namespace

CTaggedTextElement::CTaggedTextElement()
    : x(0), y(0), width(0), height(0), line(0), type(0), colour(0xFFFFFFFFu), opacity(1.0f), font(nullptr),
      shadowColour(0xFF000000u), text{}, texture(), u0(0), v0(0), u1(0), v1(0), arrows{} {}

void CTaggedTextElement::render() const {
    uint32_t c = scaledAlpha(colour, opacity);
    uint32_t shadow = shadowColour ? scaledAlpha(shadowColour, opacity) : 0;
    // A text element without a font draws nothing.
    if (type == 0) {
        if (font) {
            font->drawText(x, y, c, shadow, text);
        }
        return;
    }
    // The atlas is never loaded: its unnamed texture draws as plain colour instead of being
    // selected uncached.
    textureStruct atlas = texture;
    textureStruct* t = atlas.name[0] ? &atlas : nullptr;
    CHUDPoly poly;
    poly.x = float(x);
    poly.y = float(y);
    poly.width = float(width);
    poly.height = float(height);
    poly.texture = t;
    poly.uMin = u0;
    poly.vMin = v0;
    poly.uMax = u1;
    poly.vMax = v1;
    poly.colour = c;
    poly.draw(ePolyBlendAlpha, EClampMode(3));
    float w = float(width), h = float(height);
    // For an icon x is the left edge and y the middle of its height, as position sets them. The up
    // and down arrows therefore sit half a height either side of y, and the left and right ones at
    // the two ends of the width.
    if (arrows[0]) {
        drawArrow(*this, kTagArrowUpLayoutInfo, float(x) + w / 2, float(y) - h / 2, c, t);
    }
    if (arrows[1]) {
        drawArrow(*this, kTagArrowDownLayoutInfo, float(x) + w / 2, float(y) + h / 2, c, t);
    }
    if (arrows[2]) {
        drawArrow(*this, kTagArrowLeftLayoutInfo, float(x), float(y), c, t);
    }
    if (arrows[3]) {
        drawArrow(*this, kTagArrowRightLayoutInfo, float(x) + w, float(y), c, t);
    }
}

// gTitleFont is read once, here; a parser made before that font is set keeps the old value until
// its font member is assigned.
CTaggedTextParser::CTaggedTextParser()
    : font(gTitleFont), opacity(1.0f), colour(0xFFFFFFFFu), shadowColour(0xFF000000u) {
    elements.n(0);
}

CTaggedTextElement& CTaggedTextParser::newElement() {
    CTaggedTextElement& e = elements.add();
    e = CTaggedTextElement();
    e.colour = colour;
    e.opacity = opacity;
    e.font = font;
    e.shadowColour = shadowColour;
    return e;
}

// A text element holding `text`, cut to the element's characters.
void CTaggedTextParser::setText(CTaggedTextElement& e, const char* text) {
    e.type = 0;
    e.font = font;
    e.shadowColour = shadowColour;
    // Null text becomes an empty string, and text longer than the array is cut. The width is
    // measured from the cut copy, so it matches what is drawn.
    std::snprintf(e.text, sizeof e.text, "%s", text ? text : "");
    e.width = font ? font->getTextWidth(e.text) : 0;
    e.height = font ? font->lineHeight : 0;
}

bool CTaggedTextParser::fillInPhysicalButtonElement(int button, CTaggedTextElement* e) {
    const STagLayoutInfo* info = nullptr;
    for (const STagLayoutInfo& r : kTagButtonLayoutInfo) {
        info = r.id == button ? &r : info;
    }
    if (!info) {
        setText(*e, "???");
    } else if (info->key[0]) {
        setText(*e, messageLookup(info->key));
    } else {
        setIconElement(*info, font ? font->scale : 1.0f, e);
    }
    return true;
}

bool CTaggedTextParser::fillInPhysicalAxisElement(int axis, CTaggedTextElement* e) {
    const STagLayoutInfo* info = nullptr;
    for (const STagLayoutInfo& r : kTagAxisLayoutInfo) {
        // The first row with a matching id wins.
        if (!info && r.id == axis) {
            info = &r;
        }
    }
    if (!info) {
        setText(*e, "???");
    } else if (info->key[0]) {
        setText(*e, messageLookup(info->key));
    } else {
        setIconElement(*info, font ? font->scale : 1.0f, e);
    }
    return true;
}

// Appends elements for text, breaking lines at width pixels. Returns false with a message in error
// for a malformed tag, an unknown tag or text that cannot fit; elements finished before the
// failure stay in the list. Null text succeeds and adds nothing. The list is not emptied here, so
// elements from an earlier call remain.
bool CTaggedTextParser::parse(const char* text, int width, char* error, int errorSize) {
    if (!text) {
        return true;
    }
    const char* p = text;
    int advance = 0, line = 0;
    bool lineEmpty = true;
    SBreakPoint brk = {p, elements.mCount, -1, 0};
    auto newLine = [&]() {
        // Only the number goes up; no element is added. Two newline tags in a row therefore leave
        // a gap in the numbering but no blank space, since position measures only lines that have
        // elements.
        ++line;
        advance = 0;
        lineEmpty = true;
    };
    // Back to the break point: later elements go, the element cut there keeps what lies
    // before it (so no text is laid out twice), and a new line starts there.
    auto backToBreak = [&]() {
        if (elements.mCount > brk.elements) {
            elements.remove(brk.elements, elements.mCount - brk.elements);
        }
        if (brk.cutElement >= 0 && brk.cutElement < elements.mCount) {
            CTaggedTextElement& e = elements[brk.cutElement];
            e.text[brk.cutLength] = 0;
            // The cut comes just after a space, so trailing spaces are taken off before measuring;
            // otherwise they would shift centred and right-aligned lines.
            for (int n = brk.cutLength; n > 0 && isSpace(e.text[n - 1]); --n) {
                e.text[n - 1] = 0;
            }
            e.width = e.font ? e.font->getTextWidth(e.text) : 0;
        }
        p = brk.p;
        newLine();
    };
    const char* lineStart = p;
    for (;;) {
        // Spaces at the start of a line are dropped, and the break point moves to its first real
        // character. Keeping lineStart equal to brk.p lets the tag code below see that no break
        // has come since.
        if (lineEmpty) {
            while (isSpace(*p)) {
                ++p;
            }
            brk = {p, elements.mCount, -1, 0};
            lineStart = p;
        }
        if (*p == 0) {
            return true;
        }
        if (p[0] == '@' && p[1] == '@') {
            const char* q = p + 2;
            while (*q && *q != '@') {
                ++q;
            }
            // The first @ after the opening pair must begin the closing pair, so a name cannot
            // hold a single @. The length test also protects the copy into name below.
            if (*q != '@' || q[1] != '@' || q - (p + 2) > kTaggedTextMaxTagName) {
                std::snprintf(error, size_t(errorSize), "Syntax error starting at '%20s'", p);
                return false;
            }
            char name[kTaggedTextMaxTagName + 1];
            std::memcpy(name, p + 2, size_t(q - (p + 2)));
            name[q - (p + 2)] = 0;
            trimSpace(name);
            const char* after = q + 2;
            if (!strcasecmp(name, "newline") || !strcasecmp(name, "nl")) {
                p = after;
                newLine();
                continue;
            }
            if (!strcasecmp(name, "doubleNewLine")) {
                if (elements.mCount > 0) {
                    // position takes the tallest element as the line's height, so doubling the
                    // last one leaves extra room without adding a line.
                    elements[elements.mCount - 1].height *= 2;
                } else {
                    debugPrintf("**** PARSE WARNING **** @@doubleNewLine@@ tag has no effect at start of line\n");
                }
                p = after;
                newLine();
                continue;
            }
            // Added before the tag is known, because the fill functions need an element to write
            // to. Each path that rejects or moves the tag must remove it again.
            CTaggedTextElement& e = newElement();
            e.line = line;
            if (!strcasecmp(name, "startButtonName")) {
                fillInPhysicalButtonElement(4, &e);
            } else if (!strcasecmp(name, "selectButtonName")) {
                setText(e, messageLookup("BACK"));
            } else {
                char wrapped[kTaggedTextMaxTagName + 5];
                std::snprintf(wrapped, sizeof wrapped, "@@%s@@", name);
                int axis = getAxisMappingForLogicalControl(wrapped, 0);
                int button = -1;
                // An axis mapping is tried first, so a control mapped to both shows its axis
                // glyph.
                if (axis >= 0) {
                    fillInPhysicalAxisElement(axis, &e);
                } else if ((button = getButtonMappingForLogicalControl(wrapped, 0)) >= 0) {
                    fillInPhysicalButtonElement(button, &e);
                } else {
                    elements.remove(elements.mCount - 1, 1);
                    std::snprintf(error, size_t(errorSize), "Unknown tag '%s'", name);
                    return false;
                }
            }
            // Keeps 10 pixels spare after a glyph: with width 200 and 165 used, a 30 pixel icon
            // gives 205 and moves to the next line.
            if (advance + e.width + 10 > width) {
                if (!lineEmpty) {
                    elements.remove(elements.mCount - 1, 1);
                    if (brk.p == lineStart) {
                        // No break point since the line began: going back would lay the same
                        // line out again. The glyph starts the next line instead.
                        newLine();
                    } else {
                        backToBreak();
                    }
                    continue;
                }
                p = after; // alone on its line: it stays, and the next item starts a new line
                newLine();
                continue;
            }
            advance += e.width;
            lineEmpty = false;
            p = after;
            // A line may break right after a glyph even without a space. There is no element to
            // cut, hence the -1.
            brk = {p, elements.mCount, -1, 0};
            continue;
        }

        // A text run up to the next tag or the end.
        const int index = elements.mCount;
        newElement().line = line;
        // The pointer is used only while no element is added or removed; backToBreak may drop this
        // element, and the loop then starts afresh.
        CTaggedTextElement* e = &elements[index];
        e->height = font ? font->lineHeight : 0;
        int len = 0;
        bool overflow = false;
        while (*p && !(p[0] == '@' && p[1] == '@')) {
            // A full element is handled like a full line: the layout goes back to the last break
            // point, even if there is still width left.
            if (len + 1 > kTaggedTextMaxChars) {
                overflow = true;
                break;
            }
            e->text[len] = *p;
            e->text[len + 1] = 0;
            // The whole run is measured again for each character, so the limit is tested on the
            // width of the string as it will be drawn.
            int w = font ? font->getTextWidth(e->text) : 0;
            if (advance + w > width) {
                e->text[len] = 0;
                overflow = true;
                break;
            }
            ++len;
            ++p;
            if (isSpace(p[-1])) {
                // Keeps this element and its first len characters, the space included. If "hello
                // world" overflows inside "world", the element is cut to 6 characters, trimmed to
                // "hello", and the next line starts at the w.
                brk = {p, index + 1, index, len};
            }
        }
        if (overflow) {
            // Going back must make progress. With no break since the start of the text, or an
            // empty line whose run has had no space yet, the same characters would overflow again
            // for ever, so the parse fails instead.
            if (brk.p <= text || (lineEmpty && brk.elements <= index)) {
                std::snprintf(error, size_t(errorSize), "Width of %d could not fit text '%s'", width, text);
                elements.remove(index, 1);
                return false;
            }
            backToBreak();
            continue;
        }
        e->width = font ? font->getTextWidth(e->text) : 0;
        advance += e->width;
        lineEmpty = false;
    }
}

// x is the left edge, middle or right edge of the area, depending on alignX; y is likewise the
// top, middle or bottom of the whole block. The first loop places elements within their lines, and
// the last one adds each line's top. Both coordinates are assigned afresh, so it can be called
// again with other values.
void CTaggedTextParser::position(int x, int y, int width, ETextAlignX alignX, ETextAlignY alignY) {
    int left = x, right = x + width;
    if (alignX == eTextAlignX_Center) {
        left = x - width / 2;
        right = x + width / 2;
    } else if (alignX == eTextAlignX_Right) {
        left = x - width;
        right = x;
    }
    std::vector<int> lineHeights;
    int blockHeight = 0;
    for (int i = 0; i < elements.mCount;) {
        int j = i, lineWidth = 0, lineHeight = 0;
        for (; j < elements.mCount && elements[j].line == elements[i].line; ++j) {
            lineWidth += elements[j].width;
            lineHeight = elements[j].height > lineHeight ? elements[j].height : lineHeight;
        }
        int cx = alignX == eTextAlignX_Center  ? (left + right - lineWidth) / 2
                 : alignX == eTextAlignX_Right ? right - lineWidth
                                               : left;
        for (int k = i; k < j; ++k) {
            CTaggedTextElement& e = elements[k];
            e.x = cx;
            cx += e.width;
            // Still relative to the line's top: text stands on the bottom of the line, while an
            // icon gets the line's middle, as its y marks its centre.
            e.y = e.type == 0 ? lineHeight - e.height : lineHeight / 2;
        }
        lineHeights.push_back(lineHeight);
        blockHeight += lineHeight;
        i = j;
    }
    int top = alignY == eTextAlignY_Center ? y - blockHeight / 2 : alignY == eTextAlignY_Bottom ? y - blockHeight : y;
    int running = top, lineNo = 0;
    for (int i = 0; i < elements.mCount; ++i) {
        if (i > 0 && elements[i].line != elements[i - 1].line) {
            // lineNo counts the groups found above and not the elements' line values, which may
            // skip numbers where a line was left empty.
            running += lineHeights[size_t(lineNo++)];
        }
        elements[i].y += running;
    }
}

// Draws in list order, so where elements overlap the later one lies on top.
void CTaggedTextParser::render() {
    for (int i = 0; i < elements.mCount; ++i) {
        elements[i].render();
    }
}
