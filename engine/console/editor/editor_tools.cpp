// The editor tools (see editor_tools.h).
#include "engine/console/editor/editor_tools.h"

#include "engine/console/controller_reading.h"
#include "engine/console/logical_controls.h"
#include "engine/files/text/tweak_vars.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/font.h"
#include "engine/render/mini3d.h"
#include "engine/scene/display_list.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "engine/services/fonts/engine_fonts.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>

StaticArray<SQueuedRenderCall, CEditorTools::kQueueSize> CEditorTools::queuedRenderCalls;
int gBusyCounter = 0;
bool renderQueuedRenderCallsFlag = false;

unsigned int CEditorTools::windowBackgroundColor;
unsigned int CEditorTools::windowBorderLightColor;
unsigned int CEditorTools::windowBorderDarkColor;
unsigned int CEditorTools::windowTitleColor;
unsigned int CEditorTools::windowTitleBarColor;
unsigned int CEditorTools::messageTextColor;
unsigned int CEditorTools::warningTextColor;
unsigned int CEditorTools::errorTextColor;
unsigned int CEditorTools::inputStringHiliteColor;
unsigned int CEditorTools::inputStringTextColor;
unsigned int CEditorTools::inputStringCursorColor;
unsigned int CEditorTools::fullScreenStatusMessageTextColor;
unsigned int CEditorTools::statusWindowTextColor;
unsigned int CEditorTools::inputPromptColor;
unsigned int CEditorTools::inputConfirmedColor;
unsigned int CEditorTools::percentageBarBackgroundColor;
unsigned int CEditorTools::percentageBarColor;
unsigned int CEditorTools::percentageBarBorderLightColor;
unsigned int CEditorTools::percentageBarBorderDarkColor;
unsigned int CEditorTools::axisLabelColor;
unsigned int CEditorTools::pickListTextColor;
unsigned int CEditorTools::pickListDisabledTextColor;
unsigned int CEditorTools::pickListHiliteColor;
unsigned int CEditorTools::pickListConfirmedColor;
unsigned int CEditorTools::pickListColumSeparatorColor;
unsigned int CEditorTools::scrollBarTrackColor;
unsigned int CEditorTools::scrollBarTrackBorderColor;
unsigned int CEditorTools::buttonColor;
unsigned int CEditorTools::buttonTextColor;
unsigned int CEditorTools::buttonArrowColor;
unsigned int CEditorTools::buttonBorderLightColor;
unsigned int CEditorTools::buttonBorderDarkColor;

namespace {

// The colours are set by the program's static start-up.
struct CColorStartUp {
    CColorStartUp() { CEditorTools::defaultColors(); }
};
CColorStartUp ourColorStartUp;

alignas(4) CEditorTools mrEditToolsThingy;

// Copies text into a primitive's text field, cut to its room and always terminated.
void copyCut(char* dst, int room, const char* text) {
    int n = 0;
    if (text) {
        while (n < room - 1 && text[n]) {
            dst[n] = text[n];
            ++n;
        }
    }
    dst[n] = '\0';
}

} // namespace

CEditorTools* gEd = &mrEditToolsThingy;

void CEditorTools::defaultColors() {
    windowBackgroundColor = 0xFF000000;
    windowBorderLightColor = 0xFFC0C0C0;
    windowBorderDarkColor = 0xFFC0C0C0;
    windowTitleColor = 0xFFFFFF00;
    windowTitleBarColor = 0xFF000000;
    messageTextColor = 0xFFFFFFFF;
    warningTextColor = 0xFFFFFFFF;
    errorTextColor = 0xFFFFFFFF;
    inputStringHiliteColor = 0xFF000080;
    inputStringTextColor = 0xFFFFFFFF;
    inputStringCursorColor = 0xFFFFFFFF;
    fullScreenStatusMessageTextColor = 0xFFFFFFFF;
    statusWindowTextColor = 0xFFFFFFFF;
    inputPromptColor = 0xFFFFFFFF;
    inputConfirmedColor = 0xFF00FF00;
    percentageBarBackgroundColor = 0xFF000000;
    percentageBarColor = 0xFF000080;
    percentageBarBorderLightColor = 0xFFFFFFFF;
    percentageBarBorderDarkColor = 0xFFFFFFFF;
    axisLabelColor = 0xFFFFFFFF;
    pickListTextColor = 0xFFFFFFFF;
    pickListDisabledTextColor = 0xFF808080;
    pickListHiliteColor = 0xFF008000;
    pickListConfirmedColor = 0xFF00FF00;
    pickListColumSeparatorColor = 0xFFC0C0C0;
    scrollBarTrackColor = 0xFF000000;
    scrollBarTrackBorderColor = 0xFFC0C0C0;
    buttonColor = 0xFFC0C0C0;
    buttonTextColor = 0xFF000000;
    buttonArrowColor = 0xFF000000;
    buttonBorderLightColor = 0xFFFFFFFF;
    buttonBorderDarkColor = 0xFF808080;
}

// ---- Script class ---------------------------------------------------------------------------

namespace {

constexpr int kScriptNameSize = 256;

unsigned int scriptColour(void* block, int offset) {
    const unsigned a = unsigned(kelvoArgInt(block, offset));
    const unsigned b = unsigned(kelvoArgInt(block, offset + 4));
    const unsigned r = unsigned(kelvoArgInt(block, offset + 8));
    const unsigned g = unsigned(kelvoArgInt(block, offset + 12));
    return (a << 24) | (r << 16) | (g << 8) | b;
}

void scriptName(void* block, int offset, char* out) {
    std::snprintf(out, kScriptNameSize, "%s from script", kelvoArgString(block, offset));
}

// The object of a member native; null, with the script exception raised, when there is none.
CEditorTools* scriptObject(void* block, const char* nullMessage) {
    CEditorTools* self = kelvoArgPointer<CEditorTools>(block, 0);
    if (!self) {
        KelvoVirtualMachine::nativeFunctionException(nullMessage, eKelvoNativeException);
    }
    return self;
}

// Member natives: the object first, then the parameters (vectors 12 bytes, the rest 4).
// void queueSphere(Vector point, float radius, String name, int howManyFrames, int a, int b, int r, int g)
void CEditorTools_kelvo_queueSphere_proxy(void* block) {
    CEditorTools* self = scriptObject(block, "CEditorTools::kelvo_queueSphere - called on NULL object");
    if (!self) {
        return;
    }
    CVector point;
    kelvoArgVector(block, 4, &point.x);
    char name[kScriptNameSize];
    scriptName(block, 20, name);
    self->queueSphere(point, kelvoArgFloat(block, 16), 0, scriptColour(block, 28), kelvoArgInt(block, 24), name);
}

// void queueLine(Vector point1, Vector point2, String name, int howManyFrames, int a, int b, int r, int g)
void CEditorTools_kelvo_queueLine_proxy(void* block) {
    CEditorTools* self = scriptObject(block, "CEditorTools::kelvo_queueLine - called on NULL object");
    if (!self) {
        return;
    }
    CVector a, b;
    kelvoArgVector(block, 4, &a.x);
    kelvoArgVector(block, 16, &b.x);
    char name[kScriptNameSize];
    scriptName(block, 28, name);
    self->queueLine(a, b, scriptColour(block, 36), kelvoArgInt(block, 32), name);
}

// void queueText3D(String text, Vector worldPosition, String name, int howManyFrames, int a, int b, int r, int g)
void CEditorTools_kelvo_queueText3D_proxy(void* block) {
    CEditorTools* self = scriptObject(block, "CEditorTools::kelvo_queueText3D - called on NULL object");
    if (!self) {
        return;
    }
    CVector position;
    kelvoArgVector(block, 8, &position.x);
    char name[kScriptNameSize];
    scriptName(block, 20, name);
    self->queueText3D(kelvoArgString(block, 4), position, scriptColour(block, 28), kelvoArgInt(block, 24), name);
}

// The fatal stop shows its report in the error box.
void showFatalError(const char* format, const char* report, const char* file, int line) {
    CEditorTools::error(format, report, file, line);
}

} // namespace

void CEditorTools::initClass() {
    // Script objects are whole words; the tools keep no state of their own.
    KelvoVirtualMachine::exportClass("CEditorTools", nullptr, (int(sizeof(CEditorTools)) + 3) & ~3);
    gGVars->insertBool("Debug", "Render Queued Render Calls", &renderQueuedRenderCallsFlag);
    // No error buffer: a refused export of the engine's own object is a fatal stop.
    KelvoVirtualMachine::exportGlobalVariable("CEditorTools editorTools", gEd, nullptr, nullptr);
    KelvoVirtualMachine::exportNativeFunction("CEditorTools",
                                              "void queueSphere(Vector point, float radius, String name, int "
                                              "howManyFrames = 60, int a = 255, int b = 255, int r = 255, int g = 255)",
                                              CEditorTools_kelvo_queueSphere_proxy);
    KelvoVirtualMachine::exportNativeFunction("CEditorTools",
                                              "void queueLine(Vector point1, Vector point2, String name, int "
                                              "howManyFrames = 60, int a = 255, int b = 255, int r = 255, int g = 255)",
                                              CEditorTools_kelvo_queueLine_proxy);
    KelvoVirtualMachine::exportNativeFunction("CEditorTools",
                                              "void queueText3D(String text, Vector worldPosition, String name, int "
                                              "howManyFrames = 60, int a = 255, int b = 255, int r = 255, int g = 255)",
                                              CEditorTools_kelvo_queueText3D_proxy);
    setGTFOErrorDisplayHook(showFatalError);
}

// ---- Messages -------------------------------------------------------------------------------

namespace {

constexpr int kMessageLines = 12;
constexpr int kMessageLineSize = 160;
// The message shrinks its font until it fits, but not below this: smaller would not be read.
constexpr float kSmallestMessageScale = 0.25f;

// The font's height at its scale: its tallest glyph's, from the top of the line. (The line height
// the scale sets assumes the engine's 12-pixel base size, which the disc's fonts outgrow.)
int fontLineHeight(const CBitFont& font) {
    int tallest = 0;
    for (uint32_t i = 0; i < font.glyphCount; ++i) {
        tallest = std::max(tallest, int(font.glyphs[i].yOffset) + int(font.glyphs[i].height));
    }
    return int(std::ceil(float(tallest) * font.scale));
}

// The font's scale as the message found it, put back when the message is done: the screens
// below size it for their own text.
struct SFontScale {
    explicit SFontScale(CBitFont& font)
        : mFont(font), mScale(font.scale), mLineHeight(font.lineHeight), mLineGap(font.lineGap) {}
    ~SFontScale() {
        mFont.scale = mScale;
        mFont.lineHeight = mLineHeight;
        mFont.lineGap = mLineGap;
    }
    CBitFont& mFont;
    float mScale;
    int32_t mLineHeight, mLineGap;
};

// Lays the message out for the box from (left, top) to (right, bottom): the largest scale up to
// the font's own size at which the title, a blank line and every wrapped line stand one below
// the other inside it (at the smallest scale, what fits). Leaves the font at that scale and the
// lines in `lines`; answers their count.
int layOutMessage(CBitFont& font, const char* text, char (&lines)[kMessageLines][kMessageLineSize], int width,
                  int height, int& lineHeight) {
    // One row more than a message holds tells a text that does not fit.
    static char trial[kMessageLines + 1][kMessageLineSize];
    for (float scale = 1.0f;; scale *= 0.9f) {
        font.setScale(scale);
        lineHeight = fontLineHeight(font);
        const int count = font.wrapText(text, &trial[0][0], kMessageLines + 1, kMessageLineSize, width);
        if ((count <= kMessageLines && (2 + count) * lineHeight <= height) || scale * 0.9f < kSmallestMessageScale) {
            break;
        }
    }
    return font.wrapText(text, &lines[0][0], kMessageLines, kMessageLineSize, width);
}

// Ends the scene and any render pass in progress, so that the message owns the screen.
void closeOpenRendering() {
    CMini3D::lockMutex();
    CMini3D::endScene();
    if (CMini3D::renderToTextureFlag) {
        CMini3D::endRenderToTexture();
    }
    if (CMini3D::inCubeMapRender) {
        CMini3D::endCubeMapRender();
    }
    if (CMini3D::inShadowMapRender) {
        CMini3D::endShadowMapRender();
    }
    if (CMini3D::inShadowCubeRender) {
        CMini3D::endShadowCubeRender();
    }
    CMini3D::unlockMutex();
}

} // namespace

void CEditorTools::messageUI(const char* title, const char* text, unsigned int titleColour) {
    clearInput();
    // Without a renderer there is no screen to show the message on; when the host's input has
    // nothing more to give, nobody can confirm it and the wait would never end.
    if (!APImode || !controllerInputCanArrive()) {
        return;
    }
    closeOpenRendering();
    const int savedMode = getMenuControlMode();
    setMenuControlMode(1); // A and B arrive as enter and escape

    const int margin = PIXX / 10;
    const int top = PIXY / 4;
    // The frame may be shorter than the virtual screen (448 lines in NTSC): what lies below it is
    // never seen.
    const float frameHeight = screenSizeY > 0.0f ? std::min(float(PIXY), screenSizeY) : float(PIXY);
    const int bottom = int(frameHeight) - PIXY / 20;
    static char lines[kMessageLines][kMessageLineSize];
    int lineHeight = 0, lineCount = 0;
    std::optional<SFontScale> restoreScale; // no allocation: the stop may be for want of memory
    if (gEdFont) {
        restoreScale.emplace(*gEdFont);
        lineCount = layOutMessage(*gEdFont, text, lines, PIXX - 2 * margin, bottom - top, lineHeight);
    }
    for (;;) {
        CMini3D::lockMutex();
        CMini3D::beginScene();
        CMini3D::setValidStates();
        CMini3D::clear(3);
        CMini3D::setWindow(0.0f, 0.0f, float(PIXX), float(PIXY));
        if (gEdFont) {
            gEdFont->drawText(margin, top, titleColour, 0, title);
            for (int i = 0; i < lineCount && top + (3 + i) * lineHeight <= bottom; ++i) {
                gEdFont->drawText(margin, top + (2 + i) * lineHeight, 0xFFFFFFFFu, 0, lines[i]);
            }
        }
        flushAllFonts();
        CMini3D::endScene();
        CMini3D::unlockMutex();
        CMini3D::toggle(); // the idle step polls the controllers and makes the menu keys
        if (gKey->debounce(kKeyEnter) || gKey->debounce(kKeyEscape)) {
            break;
        }
        if (!controllerInputCanArrive()) {
            break; // shown; no press can come any more
        }
    }
    setMenuControlMode(savedMode);
    clearInput();
}

void CEditorTools::error(const char* format, ...) {
    static char message[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    debugPrintf("**ERROR**: %s\n", message);
    gEd->messageUI("Error", message, errorTextColor);
}

SQueuedRenderCall* CEditorTools::takeSlot(const char* name, int frames) {
    SQueuedRenderCall* slot = nullptr;
    if (name && *name) {
        for (int i = 0; i < queuedRenderCalls.mCount && !slot; ++i) {
            if (__kav_strnicmp(queuedRenderCalls[i].mName, name, SQueuedRenderCall::kNameSize) == 0) {
                slot = &queuedRenderCalls[i];
            }
        }
    }
    if (!slot) {
        slot = queuedRenderCalls.add();
        if (!slot) {
            return nullptr;
        }
    }
    // The name may fill all 32 characters without a terminator.
    std::memset(slot->mName, 0, sizeof(slot->mName));
    if (name) {
        std::strncpy(slot->mName, name, sizeof(slot->mName));
    }
    slot->mFramesLeft = frames;
    return slot;
}

void CEditorTools::queueSphere(const CVector& position, float radius, int detail, unsigned int colour, int frames,
                               const char* name) {
    SQueuedRenderCall* slot = takeSlot(name, frames);
    if (!slot) {
        return;
    }
    CDisplayListPrim_Sphere& prim = slot->mPrim.mSphere;
    prim.mKind = CDisplayListPrim_Sphere::kKind;
    prim.setDefaults();
    prim.mPosition = position;
    prim.mRadius = radius;
    prim.mDetail = detail;
    prim.mColor = colour;
    prim.mUnlit = true;
}

void CEditorTools::queueLine(const CVector& a, const CVector& b, unsigned int colour, int frames, const char* name) {
    SQueuedRenderCall* slot = takeSlot(name, frames);
    if (!slot) {
        return;
    }
    CDisplayListPrim_Line3D& prim = slot->mPrim.mLine3D;
    prim.mKind = CDisplayListPrim_Line3D::kKind;
    prim.setDefaults();
    prim.mA = a;
    prim.mB = b;
    prim.mColor = colour;
}

void CEditorTools::queueText2D(const char* text, int x, int y, unsigned int colour, int frames, const char* name) {
    SQueuedRenderCall* slot = takeSlot(name, frames);
    if (!slot) {
        return;
    }
    CDisplayListPrim_Text2D& prim = slot->mPrim.mText2D;
    prim.mKind = CDisplayListPrim_Text2D::kKind;
    prim.setDefaults();
    prim.mX = x;
    prim.mY = y;
    prim.mColor = colour;
    copyCut(prim.mText, CDisplayListPrim_Text2D::kTextSize, text);
}

void CEditorTools::queueText3D(const char* text, const CVector& position, unsigned int colour, int frames,
                               const char* name) {
    SQueuedRenderCall* slot = takeSlot(name, frames);
    if (!slot) {
        return;
    }
    CDisplayListPrim_Text3DPos& prim = slot->mPrim.mText3DPos;
    prim.mKind = CDisplayListPrim_Text3DPos::kKind;
    prim.setDefaults();
    prim.mPosition = position;
    prim.mColor = colour;
    copyCut(prim.mText, CDisplayListPrim_Text3DPos::kTextSize, text);
}

void CEditorTools::processQueuedRenderCalls() {
    int i = 0;
    while (i < queuedRenderCalls.mCount) {
        if (--queuedRenderCalls[i].mFramesLeft > 0) {
            ++i;
            continue;
        }
        // Later slots move up; the one moving into this place is looked at next.
        for (int j = i + 1; j < queuedRenderCalls.mCount; ++j) {
            queuedRenderCalls[j - 1] = queuedRenderCalls[j];
        }
        --queuedRenderCalls.mCount;
    }
}

void CEditorTools::addQueuedRenderCallsToDisplayList(CDisplayList& list) {
    for (int i = 0; i < queuedRenderCalls.mCount; ++i) {
        list.addPrim(queuedRenderCalls[i].mPrim.head());
    }
}

void CEditorTools::clearQueuedRenderCalls() {
    queuedRenderCalls.mCount = 0;
}

void CEditorTools::getMemUsageInfo(char* out) {
    // The heaps keep no per-allocation debug records in this build.
    std::strcpy(out, "No memory debug info available for this compiler.");
}

void CEditorTools::formatMemorySizeStringApprox(double bytes, char* out) {
    const double kb = 1024.0;
    const double mb = 1048576.0;
    const double gb = 1073741824.0;
    const int size = 16;
    if (bytes < 1.0) {
        std::__kav_sprintf(out, size, "0");
    } else if (bytes < kb) {
        std::__kav_sprintf(out, size, "%db", int(bytes));
    } else if (bytes < 10.0 * kb) {
        std::__kav_sprintf(out, size, "%1.2fKB", bytes / kb);
    } else if (bytes < 100.0 * kb) {
        std::__kav_sprintf(out, size, "%2.lfKB", bytes / kb);
    } else if (bytes < mb) {
        std::__kav_sprintf(out, size, "%3.0fKB", bytes / kb);
    } else if (bytes < 10.0 * mb) {
        std::__kav_sprintf(out, size, "%1.2fMB", bytes / mb);
    } else if (bytes < 100.0 * mb) {
        std::__kav_sprintf(out, size, "%2.lfMB", bytes / mb);
    } else if (bytes < gb) {
        std::__kav_sprintf(out, size, "%3.0fMB", bytes / mb);
    } else {
        std::__kav_sprintf(out, size, "%1.2fGB", bytes / gb);
    }
}

void CEditorTools::beginBusy() {
    ++gBusyCounter;
}

void CEditorTools::endBusy() {
    --gBusyCounter;
}
