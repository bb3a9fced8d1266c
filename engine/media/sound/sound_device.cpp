// The sound device's shared parts (see sound_device.h): the reverb table, listeners and the
// debug drawing helpers every device uses.
#include "engine/media/sound/sound_device.h"

#include "engine/ground/strings/string_utils.h"
#include "engine/render/font.h"
#include "engine/render/mini3d.h"
#include "engine/scene/display_list.h"
#include "engine/scene/display_list_prims.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>

namespace {

// Fills the reverb name table during static initialisation, resets listeners and draws debug text,
// gauges and boxes. The drawing helpers take one of two routes: with a display list they queue a
// filled-in record at this layer, without one they draw at once. The immediate gauge and box
// change CMini3D's shared colour, so they save it first and put it back at the end.
constexpr int kDebugLayer = 10000;

struct SReverbTableFiller {
    SReverbTableFiller() {
        // The index doubles as the value, so the names must stay in EReverbType order: row 1 pairs
        // "Lobby" with 1.
        for (int i = 0; i < 2; ++i) {
            kReverbTypeEnum[i].mName = reverbTypeNames[i];
            kReverbTypeEnum[i].mValue = i;
        }
    }
};

} // namespace

const char* const reverbTypeNames[2] = {"None", "Lobby"};
SReverbTypeEntry kReverbTypeEnum[2];
// The names are constant-initialised and so ready before this constructor runs. Static
// constructors in other source files can't count on finding the table filled.
static SReverbTableFiller theReverbTableFiller;

CSampleBuffer::~CSampleBuffer() = default;
CVoice::~CVoice() = default;
CSoundDevice::~CSoundDevice() = default;

void SSoundListener::reset(bool enabled) {
    mEnabled = enabled;
    mPosition = CVector(0.0f, 0.0f, 0.0f);
    mVelocity = CVector(0.0f, 0.0f, 0.0f);
    mOrientation.identity();
}

// Formats into a stack buffer, which is why the list route copies the text into its record.
// `flags` reaches the immediate route alone; with neither list nor font nothing is drawn.
void CSoundDevice::renderText(CDisplayList* list, int x, int y, CBitFont* font, unsigned colour, unsigned flags,
                              const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::__kav_vsprintf(text, sizeof text, format, args);
    va_end(args);
    if (list) {
        CDisplayListPrim_Text2D prim;
        prim.mKind = CDisplayListPrim_Text2D::kKind;
        prim.setDefaults();
        prim.mFont = font;
        prim.mColor = colour;
        prim.mX = x;
        prim.mY = y;
        // The record holds a line's worth; longer text is cut.
        size_t length = std::min(std::strlen(text), sizeof prim.mText - 1);
        std::memcpy(prim.mText, text, length);
        prim.mText[length] = '\0';
        list->addPrim2D(prim, kDebugLayer);
    } else if (font) {
        font->drawText(x, y, colour, flags, text);
    }
}

void CSoundDevice::renderGauge(CDisplayList* list, int x0, int y0, int x1, int y1, float fraction, unsigned colour) {
    if (list) {
        CDisplayListPrim_Gauge2D prim;
        prim.mKind = CDisplayListPrim_Gauge2D::kKind;
        prim.setDefaults();
        prim.mX1 = x0;
        prim.mY1 = y0;
        prim.mX2 = x1;
        prim.mY2 = y1;
        // The record takes the fraction as given; the clamp below serves the immediate route.
        prim.mValue = fraction;
        prim.mFillColor = colour;
        list->addPrim2D(prim, kDebugLayer);
        return;
    }
    const uint32_t saved = CMini3D::constantColorARGB;
    CMini3D::setARGB(0xFFFFFFFFu);
    CMini3D::boxFill(x0, y0, x1, y1);
    CMini3D::setARGB(0xFF000000u);
    CMini3D::boxFill(x0 + 1, y0 + 1, x1 - 1, y1 - 1);
    float f = std::clamp(fraction, 0.0f, 1.0f);
    if (f > 0.0f) {
        // Rounds to the nearest pixel inside the one-pixel frame: corners 0 and 101 leave 99, so
        // 0.5 gives floor(0.5 + 49.5) = 50.
        int width = int(std::floor(0.5f + f * float(x1 - x0 - 2)));
        CMini3D::setARGB(colour);
        CMini3D::boxFill(x0 + 1, y0 + 1, x0 + 1 + width, y1 - 1);
    }
    CMini3D::setARGB(saved);
}

void CSoundDevice::renderBox(CDisplayList* list, int x0, int y0, int x1, int y1, unsigned colour) {
    if (list) {
        CDisplayListPrim_BoxOutline2D prim;
        prim.mKind = CDisplayListPrim_BoxOutline2D::kKind;
        prim.setDefaults();
        prim.mX1 = x0;
        prim.mY1 = y0;
        prim.mX2 = x1;
        prim.mY2 = y1;
        prim.mColor = colour;
        list->addPrim2D(prim, kDebugLayer);
        return;
    }
    const uint32_t saved = CMini3D::constantColorARGB;
    CMini3D::setARGB(colour);
    CMini3D::boxOutline(x0, y0, x1, y1);
    CMini3D::setARGB(saved);
}
