// The editor tools: the developer interface's colours, the queue of timed debug primitives
// that code and scripts fill and the views add to their display lists, the memory-size text
// and the busy counter.
#pragma once

#include "engine/ground/strings/kvarray.h"
#include "engine/scene/display_list_prims.h"

class CBitFont;
class CBoundingBox3D;
class C3DCubicSpline;
class CDisplayList;
class CVector;

// One queued debug primitive, its channel name (not terminated when all 32 characters are
// used) and the frames it has left.
struct SQueuedRenderCall {
    static constexpr int kNameSize = 32;
    SDisplayListPrimStore mPrim;
    char mName[kNameSize];
    int mFramesLeft;
};

class CEditorTools {
  public:
    static constexpr int kQueueSize = 250;

    static void defaultColors();
    static void initClass();

    // A named call replaces the queued call of the same name (compared without regard to case
    // over 32 characters); any other call takes a new slot, and is dropped when all are used.
    void queueSphere(const CVector& position, float radius, int detail, unsigned int colour, int frames,
                     const char* name);
    void queueLine(const CVector& a, const CVector& b, unsigned int colour, int frames, const char* name);
    void queueText2D(const char* text, int x, int y, unsigned int colour, int frames, const char* name);
    void queueText3D(const char* text, const CVector& position, unsigned int colour, int frames, const char* name);
    // Ages the queue by one frame: a call queued for n frames goes at the n-th processing.
    void processQueuedRenderCalls();
    void addQueuedRenderCallsToDisplayList(CDisplayList& list);
    void clearQueuedRenderCalls();

    // ---- Immediate shapes, in the renderer's current transform ----
    void drawLine(const CVector& a, const CVector& b, unsigned int colour);
    void draw3DCross(const CVector& centre, float size, unsigned int colour);
    // At each corner three lines a fifth of the way toward its neighbours, in the renderer's
    // current colour.
    void drawBoxCorners(const CVector& min, const CVector& max);
    void drawBoxCorners(const CBoundingBox3D& box);
    void drawBoxSolid(const CVector& min, const CVector& max);
    void drawBoxSolid(const CBoundingBox3D& box);
    // A detail below 2 takes the segments from the shape's height on screen.
    void drawSphere(float radius, int detail);
    void drawEllipsoid(float rx, float ry, float rz, int detail);
    void drawEllipticalCone(const CVector& a, const CVector& b, const CVector& axisUA, const CVector& axisVA,
                            const CVector& axisUB, const CVector& axisVB, bool capA, bool capB, int segments, bool lit);
    void drawElliptalCylinder(const CVector& a, const CVector& b, const CVector& axisU, const CVector& axisV, bool capA,
                              bool capB, int segments, bool lit);
    void drawCylinder(const CVector& a, const CVector& b, float radius, bool capA, bool capB, int segments, bool lit);
    void drawCone(const CVector& a, const CVector& b, float radiusA, float radiusB, bool capA, bool capB, int segments,
                  bool lit);
    // Lines, split until each piece lies within `tolerance` pixels (at least 0.5) of the curve.
    void drawSpline(const C3DCubicSpline& spline, float tolerance);
    void drawEllipse(const CVector& centre, const CVector& axisA, const CVector& axisB, float tolerance);
    void drawCircle(const CVector& centre, const CVector& normal, float radius, float tolerance);
    void drawAxis(float size);
    void drawColoredAxis(float size);
    void drawAnX(int x, int y, int size);
    void drawAnX3D(const CVector& position, int size);

    // ---- Messages ----
    // Shows the title and text full screen until A or B (keys enter and escape) is pressed.
    void messageUI(const char* title, const char* text, unsigned int titleColour);
    // Logs the formatted message and shows it with messageUI.
    static void error(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // The memory summary line; `out` holds at least 64 characters.
    void getMemUsageInfo(char* out);
    // A short text of a byte count ("0", "1023b", "1.50KB", ...); `out` holds 16 characters.
    static void formatMemorySizeStringApprox(double bytes, char* out);
    static void beginBusy();
    static void endBusy();

    static StaticArray<SQueuedRenderCall, kQueueSize> queuedRenderCalls;

    static unsigned int windowBackgroundColor;
    static unsigned int windowBorderLightColor;
    static unsigned int windowBorderDarkColor;
    static unsigned int windowTitleColor;
    static unsigned int windowTitleBarColor;
    static unsigned int messageTextColor;
    static unsigned int warningTextColor;
    static unsigned int errorTextColor;
    static unsigned int inputStringHiliteColor;
    static unsigned int inputStringTextColor;
    static unsigned int inputStringCursorColor;
    static unsigned int fullScreenStatusMessageTextColor;
    static unsigned int statusWindowTextColor;
    static unsigned int inputPromptColor;
    static unsigned int inputConfirmedColor;
    static unsigned int percentageBarBackgroundColor;
    static unsigned int percentageBarColor;
    static unsigned int percentageBarBorderLightColor;
    static unsigned int percentageBarBorderDarkColor;
    static unsigned int axisLabelColor;
    static unsigned int pickListTextColor;
    static unsigned int pickListDisabledTextColor;
    static unsigned int pickListHiliteColor;
    static unsigned int pickListConfirmedColor;
    static unsigned int pickListColumSeparatorColor;
    static unsigned int scrollBarTrackColor;
    static unsigned int scrollBarTrackBorderColor;
    static unsigned int buttonColor;
    static unsigned int buttonTextColor;
    static unsigned int buttonArrowColor;
    static unsigned int buttonBorderLightColor;
    static unsigned int buttonBorderDarkColor;

  private:
    // The slot for a call of this name (reused or new, name and lifetime stored); null when
    // the queue is full.
    SQueuedRenderCall* takeSlot(const char* name, int frames);
};

extern CEditorTools* gEd;
// gEdFont, the font of messages and debug text, is one of the engine fonts (engine_fonts.h).
extern int gBusyCounter;
extern bool renderQueuedRenderCallsFlag;
