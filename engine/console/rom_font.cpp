// The ROM font with button pictures, message records and the word-wrapper (see rom_font.h).
#include "engine/console/rom_font.h"

#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture_struct.h"
#include "engine/render/vertex_types.h"
#include "platform/os/os.h"
#include "platform/os/os_font.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

// Fatal stops of the console utilities name their source as the console build did.
#define GCUTIL_GTFO(...) (gtfoSourceFile = "gcutil", gtfoSourceLine = __LINE__, reallyGTFO(__VA_ARGS__))

// Draws and measures text in the console's ROM font, with tokens such as "{A}" replaced by
// pictures from a texture sheet. The drawing methods first convert UTF-8 to one byte per
// character, then drawConverted walks the result and sends one quad per glyph or picture to the
// back end. CMessage and wrapText draw nothing; they measure through the shared gROMFont. Its
// mScale, colours and shadow settings are shared state: widths depend on the current mScale, and
// code that changes these fields for a moment has to put them back. init must have run before
// anything reads mFont.
const char* const kWiiDPADUpButton = "{^}";
const char* const kWiiDPADDownButton = "{v}";
const char* const kWiiDPADLeftButton = "{<}";
const char* const kWiiDPADRightButton = "{>}";
const char* const kWiiAButton = "{A}";
const char* const kWiiBButton = "{B}";
const char* const kWii1Button = "{1}";
const char* const kWii2Button = "{2}";
const char* const kWiiPlusButton = "{+}";
const char* const kWiiMinusButton = "{-}";
const char* const kWiiCButton = "{C}";
const char* const kWiiZButton = "{Z}";
const char* const kWiiCCAButton = "{a}";
const char* const kWiiCCBButton = "{b}";
const char* const kWiiCCXButton = "{x}";
const char* const kWiiCCYButton = "{y}";
const char* const kWiiCCLButton = "{L}";
const char* const kWiiCCRButton = "{R}";
const char* const kWiiCCZLButton = "{ZL}";
const char* const kWiiCCZRButton = "{ZR}";
const char* const kWiiGCAButton = "{GA}";
const char* const kWiiGCBButton = "{GB}";
const char* const kWiiGCXButton = "{GX}";
const char* const kWiiGCYButton = "{GY}";
const char* const kWiiGCZButton = "{GZ}";
const char* const kWiiGCLButton = "{GL}";
const char* const kWiiGCRButton = "{GR}";

namespace {

// Base size of a picture, multiplied by the token's own size and mScale. At mScale 1 the A picture
// is 37.5 * 0.74 = 27.75 wide, and plus is 18 * 0.74 * 1.65, about 22.
constexpr float kButtonScale = 0.74f;
// Bounds the converted text, not the source bytes. Buffers passed to ConvertUTF8ToISO8859_1 need
// one byte more for the terminator.
constexpr int kMaxConvertedChars = 255;

// Atlas rectangles in pixels; left > right or top > bottom draws the picture flipped.
struct SButtonToken {
    const char* const* token;
    float left, top, right, bottom, size;
};
// Up and down share one rectangle with top and bottom swapped. Each token includes its closing
// brace, so "{Z}" cannot match the start of "{ZL}" and the order of the rows does not matter.
const SButtonToken kButtons[] = {
    {&kWiiDPADUpButton, 226, 50, 253, 73, 1},        {&kWiiDPADDownButton, 226, 73, 253, 50, 1},
    {&kWiiDPADLeftButton, 253, 81, 228, 107, 1},     {&kWiiDPADRightButton, 228, 81, 253, 107, 1},
    {&kWiiAButton, 0, 57, 37.5f, 93.5f, 1},          {&kWiiBButton, 38, 57, 72.5f, 98.5f, 1},
    {&kWii1Button, 91, 38, 118.5f, 65.5f, 1.2f},     {&kWii2Button, 119, 38, 146.5f, 65.5f, 1.2f},
    {&kWiiPlusButton, 72, 38, 90, 56, 1.65f},        {&kWiiMinusButton, 51, 38, 70.5f, 56.5f, 1.65f},
    {&kWiiCButton, 147, 38, 185.5f, 65.5f, 1},       {&kWiiZButton, 73, 66, 110.5f, 101.5f, 1},
    {&kWiiCCAButton, 149, 66, 186.5f, 103.5f, 1},    {&kWiiCCBButton, 111, 66, 148.5f, 103.5f, 1},
    {&kWiiCCXButton, 187, 38, 224.5f, 75.5f, 1},     {&kWiiCCYButton, 187, 76, 224.5f, 113.5f, 1},
    {&kWiiCCLButton, 81, 107, 131.5f, 124.5f, 1.2f}, {&kWiiCCRButton, 133, 107, 183.5f, 124.5f, 1.2f},
    {&kWiiCCZLButton, 0, 95, 38.5f, 122.5f, 1},      {&kWiiCCZRButton, 39, 99, 77.5f, 126.5f, 1},
    {&kWiiGCAButton, 0, 0, 37.5f, 37.5f, 1},         {&kWiiGCBButton, 38, 5, 65.5f, 32.5f, 1.15f},
    {&kWiiGCXButton, 66, 0, 89.5f, 37.5f, 1},        {&kWiiGCYButton, 90, 0, 124.5f, 23.5f, 1},
    {&kWiiGCZButton, 0, 38, 50.5f, 55.5f, 1},        {&kWiiGCLButton, 125, 4, 177.5f, 37.5f, 1},
    {&kWiiGCRButton, 178, 4, 230.5f, 37.5f, 1},
};

textureStruct buttons = {0, "ui\\controller_buttons.tga"};

// The font is usable before the entry point: the heaps come up first.
CROMFont* makeROMFont() {
    // init allocates the font buffer, so the heap has to exist first. The local static is
    // constructed at the first call, whatever order the program's files are initialised in.
    initPlatformHeap();
    static CROMFont myROMFont;
    myROMFont.init();
    return &myROMFont;
}

const char* closingBrace(const char* token) {
    // Both callers come here only after getButtonTex matched a whole token, so the brace is there
    // unless a token in the table lacks one.
    const char* close = std::strchr(token, '}');
    if (!close) {
        GTFO("No closing brace on confirmed button string? Impossible!");
    }
    return close;
}

// A textured quad with the index list 0, 1, 2, 0, 2, 3.
void drawQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, unsigned color) {
    static const unsigned short kIndices[6] = {0, 1, 2, 0, 2, 3};
    float z = CMini3D::getNext2DZ();
    // rhw is the reciprocal of the depth; a depth of 0 gives 0 instead of a division by zero.
    float rhw = z != 0.0f ? 1.0f / z : 0.0f;
    SD3DTLVertex v[4] = {
        {x0, y0, z, rhw, color, 0, u0, v0},
        {x1, y0, z, rhw, color, 0, u1, v0},
        {x1, y1, z, rhw, color, 0, u1, v1},
        {x0, y1, z, rhw, color, 0, u0, v1},
    };
    // Through the back end's table, as the renderer draws: nothing is drawn before the back end
    // is up. The last argument is the draw's render flags, composed as for any list.
    if (pAPIDLLpolyListD3DTL && APImode) {
        // Has to come before the draw call, which passes the gPolyFlag composed here.
        CMini3D::setupFlags();
        pAPIDLLpolyListD3DTL(v, 4, kIndices, 2, gPolyFlag);
    }
}

// Walks converted text drawing cells and buttons; button pictures are only measured in the
// shadow pass. Returns the widest line that ended in a line break.
float drawConverted(CROMFont& font, float x, float y, const char* text, bool measureButtons) {
    float advance = 0.0f;
    float widest = 0.0f;
    for (const char* p = text; *p;) {
        float l, t, r, b, s;
        // Tokens are tried before ordinary characters. A "{" that starts no known token falls
        // through and is drawn as a glyph.
        if (font.getButtonTex(p, l, t, r, b, s)) {
            const char* close = closingBrace(p);
            if (!measureButtons) {
                // The font also draws the fatal stop's screen: a missing button sheet leaves the
                // pictures blank instead of stopping again. Before the cache exists (early
                // start-up) caching does nothing.
                String error;
                CStrList messages;
                if (CMini3D::cacheTexture(&buttons, error, messages) && CMini3D::isTextureInCache(&buttons)) {
                    CMini3D::texture(&buttons, ETextureStage{0});
                }
            }
            // The advance is added in the shadow pass too, so the glyphs after a picture land at
            // the same offsets in both passes.
            advance += font.drawButton(x + advance, y, l, t, r, b, s, measureButtons);
            p = close + 1;
            continue;
        }
        if (*p == '\n') {
            widest = std::max(widest, advance);
            advance = 0.0f;
            y += font.leading() * font.mScale;
            ++p;
            continue;
        }
        void* image = nullptr;
        int32_t cellX = 0;
        int32_t cellY = 0;
        int32_t width = 0;
        p = OSGetFontTexture(p, &image, &cellX, &cellY, &width);
        DCFlushRange(image, 1);
        // The sheet is selected for each character: image is whichever sheet holds this one, and a
        // picture drawn just before may have selected its own texture.
        selectSystemFont(image, font.mFont, GX_TEXMAP0);
        font.drawChar(x + advance, y, cellX, cellY);
        advance += float(width) * font.mScale;
    }
    return widest;
}

} // namespace

// Set during static initialisation, so initialisers in other source files cannot count on it being
// non-null yet.
CROMFont* gROMFont = makeROMFont();

// ---- CROMFont ----------------------------------------------------------------------------------

CROMFont::~CROMFont() {
    ourFree(mFont);
    mFont = nullptr;
    mInitialised = false;
}

void CROMFont::init() {
    // A repeated call must not allocate again, as the first buffer would be lost.
    if (mInitialised) {
        return;
    }
    // The buffer size depends on the console's font encoding, so the encoding is asked before
    // allocating. The OS needs the buffer aligned to 32 bytes.
    int size = int(OSGetFontEncode() == OS_FONT_ENCODE_SJIS ? OS_FONT_SIZE_SJIS : OS_FONT_SIZE_ANSI);
    mFont = static_cast<OSFontHeader*>(ourMemAlign(32, size));
    if (!mFont) {
        OSPanic(__FILE__, __LINE__, "Ins. memory to load ROM font.");
    }
    if (!OSInitFont(mFont)) {
        OSPanic(__FILE__, __LINE__, "ROM font is available in boot ROM ver 0.8 or later.");
    }
    mScale = 1.0f;
    mColor = 0xffffffffu;
    mShadowColor = 0;
    mAlphaFactor = 1.0f;
    mShadowOffsetX = 2.0f;
    mShadowOffsetY = 2.0f;
    mInitialised = true;
}

float CROMFont::leading() const {
    return float(mFont->leading);
}

// Height of a drawn line, which drawButton centres pictures on. The step from one line to the next
// is leading() instead.
float CROMFont::lineHeight() const {
    return float(mFont->ascent + mFont->descent);
}

// Turns the atlas pixels into texture coordinates by dividing by 255 and 127; drawButton
// multiplies by the same numbers to get pixels back, so the two must change together. `scale` is
// written even when the result is false.
bool CROMFont::getButtonTex(const char* text, float& left, float& top, float& right, float& bottom,
                            float& scale) const {
    scale = kButtonScale;
    for (const SButtonToken& b : kButtons) {
        const char* token = *b.token;
        if (std::strncmp(text, token, std::strlen(token)) == 0) {
            left = b.left / 255.0f;
            top = b.top / 127.0f;
            right = b.right / 255.0f;
            bottom = b.bottom / 127.0f;
            scale *= b.size;
            return true;
        }
    }
    return false;
}

float CROMFont::drawButton(float x, float y, float left, float top, float right, float bottom, float scale,
                           bool measureOnly) const {
    // fabs because flipped pictures have left > right or top > bottom. Measuring and drawing share
    // this formula, so getTextWidth agrees with what is drawn.
    float w = scale * mScale * 255.0f * std::fabs(right - left);
    float h = scale * mScale * 127.0f * std::fabs(bottom - top);
    if (measureOnly) {
        return w;
    }
    float line = mScale * lineHeight();
    float y0 = y + (line - h) / 2.0f;
    float y1 = y + line - (line - h) / 2.0f;
    // Only the alpha of mColor is used; the colour is white, so pictures are not tinted by the
    // text colour. Alpha 0x80 with factor 0.5 gives 0x40. The mask wraps instead of clamping, so
    // mAlphaFactor should stay between 0 and 1.
    unsigned alpha = unsigned(float(mColor >> 24) * mAlphaFactor) & 0xff;
    drawQuad(x, y0, x + w, y1, left, top, right, bottom, alpha << 24 | 0xffffffu);
    const_cast<CROMFont*>(this)->mButtonsDrawn++;
    return w;
}

void CROMFont::drawChar(float x, float y, int cellX, int cellY) {
    float sheetW = float(mFont->sheetWidth);
    float sheetH = float(mFont->sheetHeight);
    unsigned alpha = unsigned(float(mColor >> 24) * mAlphaFactor) & 0xff;
    // The quad covers the whole cell, while the caller advances by the character's own width, so
    // neighbouring quads may overlap.
    drawQuad(x, y, x + mScale * float(mFont->cellWidth), y + mScale * lineHeight(), float(cellX) / sheetW,
             float(cellY) / sheetH, float(cellX + mFont->cellWidth) / sheetW, float(cellY + mFont->cellHeight) / sheetH,
             alpha << 24 | (mColor & 0xffffffu));
    ++mCellsDrawn;
}

float CROMFont::getTextWidth(const char* text) const {
    float widest = 0.0f;
    float line = 0.0f;
    for (const char* p = text; p && *p;) {
        float l, t, r, b, s;
        if (getButtonTex(p, l, t, r, b, s)) {
            p = closingBrace(p) + 1;
            line += drawButton(0.0f, 0.0f, l, t, r, b, s, true);
            continue;
        }
        if (*p == '\n') {
            widest = std::max(widest, line);
            line = 0.0f;
        }
        int32_t width = 0;
        p = OSGetFontWidth(p, &width);
        line += float(width) * mScale;
    }
    // The last line counts here even without a line break after it, unlike in drawConverted. Null
    // or empty text gives 0.
    return std::max(widest, line);
}

float CROMFont::drawString(float x, float y, const char* text) {
    char converted[kMaxConvertedChars + 1];
    ConvertUTF8ToISO8859_1(text, converted);
    // A shadow colour of 0 means no shadow. The shadow is drawn first so that the text lies over
    // it, with mColor swapped because drawChar takes its colour from there.
    if (mShadowColor != 0) {
        unsigned color = mColor;
        unsigned shadow = mShadowColor;
        mColor = shadow;
        mShadowColor = 0;
        drawConverted(*this, x + mShadowOffsetX, y + mShadowOffsetY, converted, true);
        mColor = color;
        mShadowColor = shadow;
    }
    unsigned savedColor = CMini3D::constantColorARGB;
    int savedBlend = CMini3D::blendFlag;
    CMini3D::setARGB(0xffffffffu);
    CMini3D::blendFlag = 1;
    float widest = drawConverted(*this, x, y, converted, false);
    // The blend factors are set to 0, not to their earlier values; only blendFlag and the constant
    // colour are restored. A caller relying on other factors has to set them again.
    CMini3D::setDestBlend(0);
    CMini3D::setSrcBlend(ESourceBlend{0});
    CMini3D::blendFlag = savedBlend;
    CMini3D::setARGB(savedColor);
    return widest;
}

float CROMFont::drawStringC(float x, float y, const char* text) {
    char converted[kMaxConvertedChars + 1];
    ConvertUTF8ToISO8859_1(text, converted);
    float last = 0.0f;
    const char* p = converted;
    while (*p) {
        // A line ends at a run of line breaks or after 255 characters.
        char line[kMaxConvertedChars + 1];
        int n = 0;
        while (*p && *p != '\n' && n < kMaxConvertedChars) {
            line[n++] = *p++;
        }
        line[n] = 0;
        // A run of breaks counts as one, so "A\n\nB" puts B directly under A, where drawString
        // would leave an empty line. A leading break still moves the text down one line.
        while (*p == '\n') {
            ++p;
        }
        last = getTextWidth(line);
        unsigned savedColor = CMini3D::constantColorARGB;
        int savedBlend = CMini3D::blendFlag;
        CMini3D::setARGB(0xffffffffu);
        CMini3D::blendFlag = 1;
        if (mShadowColor != 0) {
            unsigned color = mColor;
            mColor = mShadowColor;
            drawConverted(*this, x - last / 2.0f + mShadowOffsetX, y + mShadowOffsetY, line, true);
            mColor = color;
        }
        drawConverted(*this, x - last / 2.0f, y, line, false);
        CMini3D::setDestBlend(0);
        CMini3D::setSrcBlend(ESourceBlend{0});
        CMini3D::blendFlag = savedBlend;
        CMini3D::setARGB(savedColor);
        y += leading() * mScale;
    }
    return last;
}

// ---- CMessage ----------------------------------------------------------------------------------

CMessage::~CMessage() {
    // Frees the text through the empty case of setText.
    setText(nullptr);
}

void CMessage::setText(const char* text) {
    bool newEmpty = !text || !*text;
    bool oldEmpty = !mText || !*mText;
    // Unchanged text returns before anything is freed, which keeps the measured size and makes
    // passing mText itself harmless. Other pointers into mText must not be passed, since the old
    // buffer is freed before the new text is copied.
    if ((newEmpty && oldEmpty) || (!newEmpty && !oldEmpty && std::strcmp(text, mText) == 0)) {
        return;
    }
    mWidth = 0.0f;
    mHeight = 0.0f;
    ourFree(mText);
    mText = nullptr;
    if (newEmpty) {
        return;
    }
    size_t length = std::strlen(text);
    mText = static_cast<char*>(ourMalloc(int(length + 1)));
    if (!mText) {
        GCUTIL_GTFO("Out of memory");
    }
    std::memcpy(mText, text, length + 1);
    float scale = gROMFont->mScale;
    // Measured at scale 1, so the stored size does not depend on the scale in use at the time; the
    // old value is put back below.
    gROMFont->mScale = 1.0f;
    mWidth = gROMFont->getTextWidth(mText);
    int breaks = 0;
    for (const char* p = mText; *p; ++p) {
        breaks += *p == '\n';
    }
    // Each '\n' adds a line, even at the end: with a leading of 24, "A\nB" is 48 high.
    mHeight = float(1 + breaks) * gROMFont->leading();
    gROMFont->mScale = scale;
}

// ---- Conversion and wrapping -------------------------------------------------------------------

void ConvertUTF8ToISO8859_1(const char* src, char* dst) {
    int n = 0;
    const char* p = src;
    // The limit counts characters written: a two-byte "é" takes one place. Null text gives an
    // empty result.
    while (p && *p && n < kMaxConvertedChars) {
        uint32_t c = 0;
        const char* next = OSUTF8to32(p, &c);
        if (!next) {
            // A malformed sequence is one character the font cannot show.
            dst[n++] = '?';
            // Skips a single byte, so decoding picks up again at the next valid sequence.
            ++p;
            continue;
        }
        char ansi = OSUTF32toANSI(c);
        dst[n++] = ansi ? ansi : '?'; // a character without a glyph must not end the text
        p = next;
    }
    dst[n] = 0;
}

namespace {

// One greedy pass at `width`. False when a single word is wider than the line.
bool wrapPass(char* text, float width, CStrList& lines, float& shortest, const char** tooWide) {
    lines.removeAll();
    shortest = FLT_MAX;
    // Ends the line in place for measuring and adding, then puts the character back, as the scan
    // and later passes still need it. Empty lines do not count towards `shortest`.
    auto addLine = [&](int start, int end) {
        char saved = text[end];
        text[end] = 0;
        float w = gROMFont->getTextWidth(text + start);
        lines.add(text + start);
        text[end] = saved;
        if (w > 0.0f && w < shortest) {
            shortest = w;
        }
    };
    int lineStart = 0;
    int lastBreak = -1;
    for (int i = 0;; ++i) {
        char c = text[i];
        // Lines can break only at these characters. The button tokens contain none of them, so a
        // picture is never split.
        if (c != ' ' && c != '\n' && c != 0) {
            continue;
        }
        text[i] = 0;
        float w = gROMFont->getTextWidth(text + lineStart);
        text[i] = c;
        if (w > width) {
            if (lastBreak < 0) {
                *tooWide = text + lineStart;
                text[i] = 0; // names the word; the caller stops
                return false;
            }
            // The line ends at the last space that fitted, and that space is dropped. With room
            // for five equal characters, "AA BB CC" overflows at the end of the text, adds "AA BB"
            // and goes on from "CC".
            addLine(lineStart, lastBreak);
            lineStart = lastBreak + 1;
            lastBreak = -1;
            // The loop's ++i lands on the new line's first character, so the word that overflowed
            // is measured again on its own line.
            i = lineStart - 1;
            continue;
        }
        if (c == '\n') {
            addLine(lineStart, i);
            lineStart = i + 1;
            lastBreak = -1;
        } else if (c == 0) {
            addLine(lineStart, i);
            return true;
        } else {
            lastBreak = i;
        }
    }
}

} // namespace

// Wraps at `width`, then tries narrower widths while some line is very short, to even out the
// result. `width` is in the units of getTextWidth at the current mScale. Empty text gives one
// empty line.
void wrapText(const char* text, CStrList& lines, float width) {
    size_t length = std::strlen(text);
    char* copy = static_cast<char*>(ourMalloc(int(length + 1)));
    if (!copy) {
        GCUTIL_GTFO("Out of memory");
    }
    // wrapPass writes terminators into its text, so it works on a copy.
    std::memcpy(copy, text, length + 1);
    CStrList narrower;
    for (int pass = 0; pass < 5; ++pass) {
        float shortest = FLT_MAX;
        const char* tooWide = nullptr;
        // Later passes fill a separate list, so `lines` still holds the last complete wrap when
        // one of them fails.
        CStrList& target = pass == 0 ? lines : narrower;
        if (!wrapPass(copy, width, target, shortest, &tooWide)) {
            if (pass == 0) {
                GTFO("wrapText message string too long: \"%s\"", tooWide);
            }
            // A narrower pass that cannot fit a word keeps the last good wrap.
            break;
        }
        if (pass > 0) {
            lines.removeAll();
            for (int i = 0; i < narrower.count(); ++i) {
                lines.add(narrower.get(i));
            }
        }
        width *= 0.9f;
        // The limit uses the width already reduced: from 400, the next pass runs at 360 if the
        // shortest line is under 72. The fifth and last pass would run at about 262, and its
        // result is kept even if a short line remains. With only empty lines, `shortest` is
        // FLT_MAX and the loop ends.
        if (!(shortest < 0.2f * width)) {
            break;
        }
    }
    ourFree(copy);
}
