// Our own small home-button menu (see hbm.h).
#include "platform/hbm/hbm.h"

#include "platform/gx/gx.h"
#include "platform/mtx/mtx.h"
#include "platform/os/os_font.h"
#include "platform/os/os_font_glyphs.h"

#include <cstring>

namespace {

constexpr int kEntries = 3;
// Entry k covers pointer y from kTop + k * kPitch to kTop + (k + 1) * kPitch, x within
// +-kHalfWidth (pointer units, -1..1 across the screen, y down).
constexpr float kTop = -0.6f;
constexpr float kPitch = 0.4f;
constexpr float kGap = 0.03f;
constexpr float kHalfWidth = 0.6f;
// The overlay's projection spans x -304..304 and y 228 (top) .. -228.
constexpr float kHalfScreenX = 304.0f;
constexpr float kHalfScreenY = 228.0f;

// The entries' words (README.md): the configuration's lines "<language> <entry> <text>".
constexpr int kLanguages = 7;
constexpr int kEnglish = 1; // where a language gives an entry no words
const char* const kEntryKeys[kEntries] = {"back", "menu", "reset"};
// A label is drawn in the ROM font's glyphs, each lit cell a square of this many units; the
// letters that fit the box are kept.
constexpr float kLabelCell = 3.0f;
constexpr int kLabelAdvance = 6; // cells: the glyph's five and a gap
constexpr int kLongestLabel = int(2.0f * kHalfWidth * kHalfScreenX / (kLabelAdvance * kLabelCell));
constexpr int kLongestLine = 255;

bool ourCreated = false;
bool ourHasSound = false;
bool ourBlackOut = false;
HBMDataInfo ourInfo;
int ourCursor = HBM_SELECT_BACK;
int ourSelected = HBM_SELECT_NULL;
char ourLabels[kEntries][kLongestLabel + 1]; // ISO 8859-1, as the ROM font draws them

void quad(float x0, float y0, float x1, float y1, uint8_t r, uint8_t g, uint8_t b) {
    GXPosition2f32(x0, y0);
    GXColor3u8(r, g, b);
    GXPosition2f32(x1, y0);
    GXColor3u8(r, g, b);
    GXPosition2f32(x1, y1);
    GXColor3u8(r, g, b);
    GXPosition2f32(x0, y1);
    GXColor3u8(r, g, b);
}

// The UTF-8 text as ISO 8859-1, cut to a label's length; a character the font lacks shows as '?'.
void setLabel(char (&label)[kLongestLabel + 1], const char* utf8) {
    int n = 0;
    for (const char* p = utf8; *p && n < kLongestLabel;) {
        uint32_t c = 0;
        const char* next = OSUTF8to32(p, &c);
        const char ansi = next ? OSUTF32toANSI(c) : 0;
        label[n++] = ansi >= 0x20 || ansi < 0 ? ansi : '?';
        p = next ? next : p + 1;
    }
    label[n] = 0;
}

// One line of the configuration (terminated): the words of an entry in a language, or nothing.
void readLabelLine(const char* line, char (&found)[kLanguages][kEntries][kLongestLabel + 1]) {
    if (line[0] < '0' || line[0] >= '0' + kLanguages || line[1] != ' ') {
        return; // comments, blank lines and anything else say nothing
    }
    const int language = line[0] - '0';
    const char* key = line + 2;
    for (int k = 0; k < kEntries; ++k) {
        const size_t length = std::strlen(kEntryKeys[k]);
        if (std::strncmp(key, kEntryKeys[k], length) == 0 && key[length] == ' ') {
            setLabel(found[language][k], key + length + 1);
        }
    }
}

// The labels of the record's language from its configuration: never read past the size the
// record gives, nor past a zero byte.
void readLabels(const HBMDataInfo& info) {
    std::memset(ourLabels, 0, sizeof(ourLabels));
    static char found[kLanguages][kEntries][kLongestLabel + 1];
    std::memset(found, 0, sizeof(found));
    const char* text = static_cast<const char*>(info.configBuf);
    const uint32_t size = text ? info.configBufSize : 0;
    char line[kLongestLine + 1];
    int length = 0;
    for (uint32_t i = 0; i <= size; ++i) {
        const char c = i < size ? text[i] : 0;
        if (c == '\n' || c == 0) {
            line[length] = 0;
            readLabelLine(line, found);
            length = 0;
            if (c == 0) {
                break;
            }
        } else if (c != '\r' && length < kLongestLine) {
            line[length++] = c;
        }
    }
    const int language = info.language >= 0 && info.language < kLanguages ? info.language : kEnglish;
    for (int k = 0; k < kEntries; ++k) {
        std::memcpy(ourLabels[k], found[language][k][0] ? found[language][k] : found[kEnglish][k],
                    sizeof(ourLabels[k]));
    }
}

// The lit cells of a label's glyphs: a quad each.
int labelCells(const char* label) {
    int cells = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(label); *p; ++p) {
        if (*p < kROMFontFirstChar) {
            continue;
        }
        for (int row = 0; row < kROMFontGlyphRows; ++row) {
            for (unsigned bits = kROMFontGlyphs[*p - kROMFontFirstChar][row]; bits; bits &= bits - 1) {
                ++cells;
            }
        }
    }
    return cells;
}

// The label centred on the screen's middle line and on y (the projection's y runs up).
void drawLabel(const char* label, float centreY, uint8_t shade) {
    const float width = float(int(std::strlen(label)) * kLabelAdvance - 1) * kLabelCell;
    const float left = -width / 2.0f, top = centreY + float(kROMFontGlyphRows) * kLabelCell / 2.0f;
    int i = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(label); *p; ++p, ++i) {
        if (*p < kROMFontFirstChar) {
            continue;
        }
        for (int row = 0; row < kROMFontGlyphRows; ++row) {
            const unsigned bits = kROMFontGlyphs[*p - kROMFontFirstChar][row];
            for (int column = 0; column < kROMFontGlyphColumns; ++column) {
                if (bits >> (kROMFontGlyphColumns - 1 - column) & 1) {
                    const float x = left + float(i * kLabelAdvance + column) * kLabelCell;
                    const float y = top - float(row) * kLabelCell;
                    quad(x, y, x + kLabelCell, y - kLabelCell, shade, shade, shade);
                }
            }
        }
    }
}

} // namespace

void HBMCreate(const HBMDataInfo* info) {
    ourInfo = *info;
    ourCreated = true;
    ourBlackOut = false;
    ourSelected = HBM_SELECT_NULL;
    readLabels(ourInfo);
}

void HBMInit() {
    ourCursor = HBM_SELECT_BACK;
    ourSelected = HBM_SELECT_NULL;
}

int PlatformHBMEntryAt(float x, float y) {
    if (x < -kHalfWidth || x > kHalfWidth) {
        return HBM_SELECT_NULL;
    }
    for (int k = 0; k < kEntries; ++k) {
        float top = kTop + float(k) * kPitch;
        if (y >= top && y < top + kPitch) {
            return k;
        }
    }
    return HBM_SELECT_NULL;
}

int HBMCalc(const HBMControllerData* data) {
    if (!ourCreated) {
        return HBM_SELECT_BACK;
    }
    int choice = HBM_SELECT_NULL;
    for (int i = 0; i < 4 && choice == HBM_SELECT_NULL; ++i) {
        const HBMKPadData& con = data->wiiCon[i];
        if (!con.kpad) {
            continue;
        }
        const KPADStatus& s = *con.kpad;
        // Presses only: the Home press that opened the menu lies in an earlier sample.
        uint32_t pressed = s.trig;
        if (s.dpd_valid_fg > 0) {
            Vec2 at = s.dev_type == 2 ? con.pos : s.pos;
            int entry = PlatformHBMEntryAt(at.x, at.y);
            if (entry != HBM_SELECT_NULL) {
                ourCursor = entry;
            }
        }
        if ((pressed & KPAD_BUTTON_UP) && ourCursor > 0) {
            --ourCursor;
        }
        if ((pressed & KPAD_BUTTON_DOWN) && ourCursor < kEntries - 1) {
            ++ourCursor;
        }
        if (pressed & (KPAD_BUTTON_HOME | KPAD_BUTTON_B)) {
            choice = HBM_SELECT_BACK;
        } else if (pressed & KPAD_BUTTON_A) {
            choice = ourCursor;
        }
    }
    if (choice != HBM_SELECT_NULL) {
        ourSelected = choice;
    }
    return choice;
}

void HBMDraw() {
    if (!ourCreated) {
        return;
    }
    Mtx m;
    PSMTXIdentity(m);
    m[2][3] = -1.0f; // just inside the near plane of the caller's projection
    GXLoadPosMtxImm(m, GX_PNMTX3);
    GXSetCurrentMtx(GX_PNMTX3);
    GXSetCullMode(GX_CULL_NONE);
    int quads = ourBlackOut ? 1 : 1 + kEntries;
    for (int k = 0; k < kEntries && !ourBlackOut; ++k) {
        quads += labelCells(ourLabels[k]);
    }
    GXBegin(GX_QUADS, GX_VTXFMT4, uint16_t(4 * quads));
    if (ourBlackOut) {
        quad(-kHalfScreenX, kHalfScreenY, kHalfScreenX, -kHalfScreenY, 0, 0, 0);
    } else {
        quad(-kHalfScreenX, kHalfScreenY, kHalfScreenX, -kHalfScreenY, 0x20, 0x20, 0x40);
        for (int k = 0; k < kEntries; ++k) {
            float top = -(kTop + float(k) * kPitch + kGap) * kHalfScreenY;
            float bottom = -(kTop + float(k + 1) * kPitch - kGap) * kHalfScreenY;
            uint8_t shade = k == ourCursor ? 0xE0 : 0x60;
            quad(-kHalfWidth * kHalfScreenX, top, kHalfWidth * kHalfScreenX, bottom, shade, shade, shade);
        }
        // The words after the boxes, over them: dark on the light box, white on the grey ones.
        for (int k = 0; k < kEntries; ++k) {
            drawLabel(ourLabels[k], -(kTop + (float(k) + 0.5f) * kPitch) * kHalfScreenY, k == ourCursor ? 0x20 : 0xFF);
        }
    }
    GXEnd();
}

void HBMCreateSound(void*, void*, uint32_t) {
    ourHasSound = true;
}

void HBMUpdateSound() {}

void HBMDeleteSound() {
    ourHasSound = false;
}

void HBMDelete() {
    ourCreated = false;
    ourInfo = HBMDataInfo{};
    std::memset(ourLabels, 0, sizeof(ourLabels));
}

int HBMGetSelectBtnNum() {
    return ourSelected;
}

bool HBMIsReassignedControllers() {
    return false;
}

void HBMStartBlackOut() {
    ourBlackOut = true;
}

void TPLBind(void*) {}

bool PlatformHBMIsCreated() {
    return ourCreated;
}

bool PlatformHBMHasSound() {
    return ourHasSound;
}

int PlatformHBMCursor() {
    return ourCursor;
}

bool PlatformHBMIsBlackedOut() {
    return ourBlackOut;
}

const HBMDataInfo* PlatformHBMDataInfo() {
    return ourCreated ? &ourInfo : nullptr;
}

const char* PlatformHBMEntryLabel(int entry) {
    return ourCreated && entry >= 0 && entry < kEntries ? ourLabels[entry] : "";
}
