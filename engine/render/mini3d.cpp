// The renderer's state, frame and scene calls, clear, the state reset and the simple render-state
// setters (see mini3d.h).
#include "engine/render/mini3d.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/os/console_turns.h"
#include "engine/ground/os/os_services.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/backend_render_states.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/font.h"
#include "engine/render/frame_number.h"
#include "engine/render/mini3d_profile.h"
#include "engine/render/texture_cache.h"

// Holds the renderer's shared state and passes changes of it to the graphics backend through a
// table of function pointers. The constructor only fills in defaults; init() creates the mutex and
// scratch buffer, and setAcceleration() starts the accelerator, raises APImode and pushes a
// complete default state. Setters that keep a value store it before calling the backend, so the
// stored state stays current even when the entry is null or, where it is tested, APImode is 0. A
// frame is drawn between beginScene() and endScene(), and toggle() shows it and resets the
// per-frame counters.
int CMini3D::polyFlag = 0xc0;
int CMini3D::basePolyFlag = 0x205;
int CMini3D::destBlendFlag = 0;
ESourceBlend CMini3D::srcBlend{0};
int CMini3D::blendFlag = 0;
int CMini3D::fogFlag = 0;
int CMini3D::alphaRef = 0;
EZCmpFunc CMini3D::zCmpFunc{1};
EFillMode CMini3D::fillMode{2};
float CMini3D::winX1 = 0.0f, CMini3D::winY1 = 0.0f, CMini3D::winX2 = 640.0f, CMini3D::winY2 = 480.0f;
float CMini3D::screenSizeX, CMini3D::screenSizeY, CMini3D::screenCenterX, CMini3D::screenCenterY;
float CMini3D::im1, CMini3D::im2, CMini3D::im3, CMini3D::im4, CMini3D::im5, CMini3D::im6, CMini3D::im7, CMini3D::im8,
    CMini3D::im9;
float CMini3D::vx, CMini3D::vy, CMini3D::vz;
float CMini3D::vp, CMini3D::vb, CMini3D::vh;
float CMini3D::vm1, CMini3D::vm2, CMini3D::vm3, CMini3D::vm4, CMini3D::vm5, CMini3D::vm6, CMini3D::vm7, CMini3D::vm8,
    CMini3D::vm9;
float CMini3D::zoomX = 1.0f, CMini3D::zoomY = 1.0f;
float CMini3D::invAspect1 = 1.0f, CMini3D::invAspect2 = 1.0f;
float CMini3D::nearClip = 1.0f, CMini3D::farClip = 1600.0f;
float CMini3D::scale2D = 1.0f;
int CMini3D::projectionMode = 0;
CVector CMini3D::iLightDir[8];
// The initialiser names only element 0, so light 0 starts white and lights 1 to 7 start black.
float CMini3D::lightRed[8] = {1.0f}, CMini3D::lightGreen[8] = {1.0f}, CMini3D::lightBlue[8] = {1.0f};
float CMini3D::worldToLightWithProjection4x4[4][4];
float CMini3D::objectToWorld4x4[4][4], CMini3D::worldToObject4x4[4][4], CMini3D::objectToLightWithProjection4x4[4][4];
int CMini3D::matricesValid = 0;
CVector CMini3D::wOmniPos, CMini3D::bOmniPos;
float CMini3D::ambientRed = 0.5f, CMini3D::ambientGreen = 0.5f, CMini3D::ambientBlue = 0.5f;
float CMini3D::fogRed, CMini3D::fogGreen, CMini3D::fogBlue;
float CMini3D::fogMin = 0.0f, CMini3D::fogMax = 1600.0f, CMini3D::fogMaxValue = 1.0f;
int CMini3D::useLighting = 1;
int CMini3D::cullMode = 0;
SInstanceFrame CMini3D::viewStack[10];
// Points at the base frame of the view stack; setValidStates() writes the eye position through it.
SInstanceFrame* CMini3D::vptr = &CMini3D::viewStack[0];
int CMini3D::iptr = 0;
// The block that kill() hands back to the heap. vertexList is only cleared there, so it must not
// be the sole pointer to an allocation.
void* CMini3D::vertexListAlloc = nullptr;
void* CMini3D::vertexList = nullptr;
int CMini3D::clipFlag = 0;
float CMini3D::z2d = 3.0f;
float CMini3D::constantColorA = 1.0f, CMini3D::constantColorR = 1.0f, CMini3D::constantColorG = 1.0f,
      CMini3D::constantColorB = 1.0f;
// The constant colour packed with alpha in the top byte, then red, green and blue. It has to
// change together with the four floats above, since clear() reads this copy.
uint32_t CMini3D::constantColorARGB = 0xffffffff;
void* CMini3D::tempVertexBuffer = nullptr;
float CMini3D::invFogMaxMin = 0.0f;
EMultiTextureBlend CMini3D::mtb{0};
int CMini3D::inCubeMapRender = 0, CMini3D::renderToTextureFlag = 0, CMini3D::inShadowMapRender = 0,
    CMini3D::inShadowCubeRender = 0;
int CMini3D::wideScreenFlag = 0;
int CMini3D::newMatrixFlag = 1;
SRenderStats CMini3D::stats;
void* CMini3D::mutex = nullptr;
uint8_t CMini3D::threadSafeMode = 0;
uint8_t CMini3D::textureTransformActive = 1;
void (*CMini3D::toggleCallback)() = nullptr;
// Room for 150 bones of three rows by four columns, 48 bytes each with 4-byte floats.
float CMini3D::theBoneList[150][3][4];
int CMini3D::theBoneCount = 0;
int CMini3D::boneCacheID = 0;
uint8_t CMini3D::idleCheckOnToggle = 1;
int CMini3D::allowMaterialRenderStateChanges = 0;
int CMini3D::saveLightEnable = 1, CMini3D::savePolyType = 0, CMini3D::saveCullMode = 0;
// The thread allowed to render now, and the one that gets the right back when the last lock is
// released.
void* CMini3D::currentOwnerThread = nullptr;
void* CMini3D::defaultOwnerThread = nullptr;

// The combined polygon flags, rebuilt by setupFlags(); a change to polyFlag, basePolyFlag, fogFlag
// or blendFlag does not show here until that runs.
int gPolyFlag = 0;
int gOpacity = 0;
uint32_t theFogColor32 = 0;
// Separate from the float class members of the same names. Inside CMini3D methods the plain names
// mean the members, so these need the :: prefix there.
int winX1 = 0, winY1 = 0, winX2 = 0, winY2 = 0;
int lockCount = 0;
// Faces come in opposite pairs, so index ^ 1 gives the face looking the other way: 2 is +y and 3
// is -y.
CVector cubeFaceDirectionTable[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

// Indexed by the eTag constants, so the order here must follow that enumeration; an entry put in
// the wrong place books time under another name.
ProfileTag mini3DProfileTags[eMini3DProfileTagCount] = {
    ProfileTag("APIDLLsetViewport"),
    ProfileTag("APIDLLsetTransform"),
    ProfileTag("APIDLLpolyListD3DL"),
    ProfileTag("APIDLLpolyListD3DL2"),
    ProfileTag("APIDLLpolyListD3DTL"),
    ProfileTag("APIDLLpolyListV"),
    ProfileTag("APIDLLpolyListBasis"),
    ProfileTag("APIDLLpolyListEditor"),
    ProfileTag("APIDLLpolyListBone"),
    ProfileTag("APIDLLpolyListStencil"),
    ProfileTag("APIDLLpolyListMesh"),
    ProfileTag("mini3DpolyListV"),
    ProfileTag("mini3DpolyListBone"),
    ProfileTag("mini3DpolyListMesh"),
    ProfileTag("mini3DpolyListD3DL"),
    ProfileTag("mini3DpolyListD3DL2"),
    ProfileTag("mini3DpolyListD3DTL"),
    ProfileTag("mini3DpolyListBasis"),
    ProfileTag("mini3DpolyListEditor"),
    ProfileTag("mini3DpolyListStencil"),
    ProfileTag("mini3DquadList"),
    ProfileTag("mini3DtriList"),
    ProfileTag("mini3Dtoggle"),
    ProfileTag("mini3DclearZBuffer"),
    ProfileTag("mini3DclipTL"),
    ProfileTag("mini3DshadowClip"),
    ProfileTag("mini3Dclear"),
    ProfileTag("mini3DlockFrame"),
    ProfileTag("mini3DunlockFrame"),
    ProfileTag("mini3DbeginScene"),
    ProfileTag("mini3DendScene"),
    ProfileTag("mini3Dinstance"),
    ProfileTag("mini3DsetViewOrientation"),
    ProfileTag("mini3Dgen4x4"),
    ProfileTag("mini3DsetClipping"),
    ProfileTag("mini3DsetClippingWithFog"),
    ProfileTag("mini3DBlendVertices"),
    ProfileTag("mini3dSetBoneMatrixPalette"),
    ProfileTag("APIDLLsetBoneMatrixPalette"),
    ProfileTag("APIDLLpolyList"),
    ProfileTag("APIDLLquadList"),
    ProfileTag("APIDLLtriList"),
    ProfileTag("mini3D_lockMutex"),
    ProfileTag("mini3D_unlockMutex"),
    ProfileTag("CMini3D_setOriginAndInstance"),
};

// Defined below the static members because dynamic initialisation within a file runs from top to
// bottom: the constructor then writes to vectors and statistics that are already built.
CMini3D our3D;

namespace {

// 524,288 bytes, allocated once by init() and freed by kill().
constexpr int kTempVertexBufferSize = 0x80000;

// A colour component as a byte: out-of-range values are held at the ends instead of spilling
// into the neighbouring channel of a packed word.
uint32_t colourByte(int value) {
    return uint32_t(value < 0 ? 0 : value > 255 ? 255 : value);
}

} // namespace

CMini3D::CMini3D() {
    // The state set here is static, so constructing a second CMini3D would reset the renderer for
    // everyone. No backend call is made, since none can be assumed ready during static
    // initialisation.
    polyFlag = 0xc0;
    basePolyFlag = 0x205;
    destBlendFlag = 0;
    srcBlend = ESourceBlend{0};
    blendFlag = fogFlag = alphaRef = 0;
    winX1 = winY1 = 0.0f;
    winX2 = 640.0f;
    winY2 = 480.0f;
    zoomX = zoomY = invAspect1 = invAspect2 = 1.0f;
    nearClip = 1.0f;
    farClip = 1600.0f;
    scale2D = 1.0f;
    projectionMode = 0;
    for (int i = 0; i < 8; ++i) {
        iLightDir[i] = CVector(0.0f, 0.0f, 0.0f);
        lightRed[i] = lightGreen[i] = lightBlue[i] = i == 0 ? 1.0f : 0.0f;
    }
    matricesValid = 0;
    ambientRed = ambientGreen = ambientBlue = 0.5f;
    fogMin = 0.0f;
    fogMax = 1600.0f;
    fogMaxValue = 1.0f;
    useLighting = 1;
    cullMode = 0;
    vptr = &viewStack[0];
    iptr = 0;
    clipFlag = 0;
    constantColorA = constantColorR = constantColorG = constantColorB = 1.0f;
    constantColorARGB = 0xffffffff;
    mtb = EMultiTextureBlend{0};
    wideScreenFlag = 0;
    stats.reset();
}

// ---- Frame and scene ----------------------------------------------------------------------------

bool CMini3D::init() {
    debugPrint("CMini3D::init\n");
    // The calling thread becomes the default owner, so init() has to run on the thread that will
    // render; isOkToRender() is false on others unless they hold the lock.
    currentOwnerThread = defaultOwnerThread = getCurrentThread();
    // Created even while threadSafeMode is 0, so the mode can be switched on later without further
    // setup.
    mutex = createMutex();
    tempVertexBuffer = ourMemAlign(32, kTempVertexBufferSize);
    initVertexDescs();
    return true;
}

void CMini3D::kill() {
    debugPrintf("MINI3D: Shutting down...\n");
    free32(tempVertexBuffer);
    // Cleared pointers make a repeated kill() free nothing: free32() ignores null and the vertex
    // list is tested first.
    tempVertexBuffer = nullptr;
    if (vertexListAlloc) {
        ourFree(vertexListAlloc);
    }
    vertexListAlloc = nullptr;
    vertexList = nullptr;
}

bool CMini3D::setAcceleration(String& error) {
    // On failure APImode keeps its value and neither the default state nor the texture heap is set
    // up.
    if (!initAccelerator(nullptr, error)) {
        return false;
    }
    // Must be raised before setValidStates(), because many of the backend calls made there are
    // skipped while APImode is 0.
    APImode = 1;
    setValidStates();
    initTextureHeap();
    return true;
}

void CMini3D::restoreVideoMode() {
    // Lowered before the shutdown, so that calls which test APImode no longer reach the
    // accelerator while it is being taken down.
    APImode = 0;
    killAccelerator();
}

bool CMini3D::isOkToRender() {
    // During a lock the owner is the locking thread, so the default render thread gets false until
    // the lock is released.
    return getCurrentThread() == currentOwnerThread;
}

void CMini3D::toggle() {
    ProfileScope profile(mini3DProfileTags[eTagMini3Dtoggle]);
    // Runs before the display copy and before the counters move on, so the callback still sees the
    // finished frame's number and statistics.
    if (toggleCallback) {
        toggleCallback();
    }
    if (pAPIDLLtoggle && APImode) {
        pAPIDLLtoggle(); // queue, display copy, retrace wait and the polled buttons
    } else {
        debugPrint("CMini3D::toggle - Trying to use software renderer to toggle\n");
    }
    if (idleCheckOnToggle) {
        idleCheck();
    }
    // Both counters advance whether or not a backend showed the frame, so code that compares frame
    // numbers keeps working without an accelerator.
    ++gFrameNumber;
    ++gTextureFrame;
    // The 2D depth and the statistics start afresh for the next frame; anything that wants the old
    // statistics must read them before this point.
    z2d = 3.0f;
    stats.reset();
}

void CMini3D::finishDMA() {
    // Flushed before the backend is asked to finish, so that whatever the fonts still have to draw
    // is included in the wait.
    flushAllFonts();
    if (pAPIDLLfinishDMA && APImode) {
        pAPIDLLfinishDMA();
    }
}

void CMini3D::beginScene() {
    ProfileScope profile(mini3DProfileTags[eTagMini3DbeginScene]);
    if (pAPIDLLbeginScene && APImode) {
        pAPIDLLbeginScene();
    }
}

void CMini3D::endScene() {
    ProfileScope profile(mini3DProfileTags[eTagMini3DendScene]);
    // The font flush may draw, so it has to come before the backend closes the scene.
    flushAllFonts();
    if (pAPIDLLendScene && APImode) {
        pAPIDLLendScene();
    }
}

void CMini3D::clear(int flags) {
    ProfileScope profile(mini3DProfileTags[eTagMini3Dclear]);
    // The low three bits choose what is cleared and 0x10 or 0x20 chooses the colour. Flags of 0x20
    // return here, while 0x21 goes on with the fog colour.
    if (!(flags & 7)) {
        return; // no plane named: a colour source alone clears nothing
    }
    uint32_t colour = 0;
    // The constant colour wins when both source bits are set, and with neither the colour is 0.
    // Only the constant colour carries alpha; fog of 1.0, 0.5, 0.0 packs to 0x00ff7f00.
    if (flags & 0x10) {
        colour = constantColorARGB;
    } else if (flags & 0x20) {
        colour = colourByte(int(255.0f * fogRed)) << 16 | colourByte(int(255.0f * fogGreen)) << 8 |
                 colourByte(int(255.0f * fogBlue));
    }
    if (APImode) {
        if (pAPIDLLclear) {
            pAPIDLLclear(flags, colour);
        }
        return;
    }
    if (bitsPerPixel != 32) {
        GTFO("Only 32-bit rendering supported!");
    }
}

void CMini3D::setValidStates() {
    // Resets the stored state and the backend together, so that neither keeps a value the other
    // has lost. It is not a repeat of the constructor: the far plane becomes 2550 here against
    // 1600 there, and the window takes the real screen size instead of 640 by 480.
    projectionMode = 0;
    nearClip = 1.0f;
    farClip = 2550.0f;
    setWindow(0.0f, 0.0f, float(PIXX), float(PIXY));
    setZoom(1.0f, eZoomAuto);

    ambientRed = ambientGreen = ambientBlue = 0.5f;
    if (pAPIDLLsetAmbientLightColor && APImode) {
        pAPIDLLsetAmbientLightColor(0.5f, 0.5f, 0.5f);
    }

    // The camera at the world origin looking along +z; the base frame draws in world
    // coordinates. The instance depth stays as it is.
    vx = vy = vz = 0.0f;
    CMatrix orientation;
    orientation.genMatrix(CEulerAngles(0.0f, 0.0f, 0.0f));
    setViewOrientation(orientation);
    vptr->eye = CVector(vx, vy, vz);
    setOrigin(CVector(0.0f, 0.0f, 0.0f));
    // Raised with matricesValid cleared because the view has just changed, so matrices derived
    // from the old one no longer hold.
    newMatrixFlag = 1;
    matricesValid = 0;

    // Normalising divides by the square root of 3, giving about (-0.577, -0.577, 0.577). Only the
    // direction of light 0 is reset; its colour stays as it was, while lights 1 to 7 are turned
    // black.
    iLightDir[0] = CVector(-1.0f, -1.0f, 1.0f);
    iLightDir[0].normalize();
    for (int light = 1; light < 8; ++light) {
        lightRed[light] = lightGreen[light] = lightBlue[light] = 0.0f;
        if (pAPIDLLsetLightColor) {
            pAPIDLLsetLightColor(light, 0.0f, 0.0f, 0.0f);
        }
        iLightDir[light] = CVector(0.0f, 0.0f, 0.0f);
    }

    // Gives fog usable distances without switching it on: fogFlag is cleared further down, and
    // setupFlags() adds the fog bit only when that is set.
    setFog(0, 0, 0, 100.0f, 1000.0f, 1.0f);

    constantColorA = 1.0f;
    if (pAPIDLLsetOpacity && APImode) {
        pAPIDLLsetOpacity(1.0f);
    }
    // Keeps the integer opacity and the packed alpha in step with constantColorA, as setOpacity()
    // does.
    gOpacity = 255;
    constantColorARGB |= 0xff000000;

    alphaRef = 0;
    if (pAPIDLLsetAlphaRef) {
        pAPIDLLsetAlphaRef(0);
    }
    destBlendFlag = 0;
    if (pAPIDLLsetDestBlend) {
        pAPIDLLsetDestBlend(0);
    }
    srcBlend = ESourceBlend{0};
    if (pAPIDLLsetSrcBlend) {
        pAPIDLLsetSrcBlend(0);
    }
    blendFlag = 0;
    setMultiTextureBlend(EMultiTextureBlend{0});
    fogFlag = 0;

    // The backend is told only when the stored mode differs, the same rule as in setFillMode().
    if (fillMode != 2) {
        fillMode = EFillMode{2};
        if (pAPIDLLsetFillMode) {
            pAPIDLLsetFillMode(2);
        }
    }

    cullMode = 0;
    if (pAPIDLLenableCulling && APImode) {
        pAPIDLLenableCulling(0);
    }

    setTextureClamp(0, ETextureStage{0});
    setTextureTransform(nullptr, -1);

    zCmpFunc = EZCmpFunc{1};
    if (pAPIDLLsetZCmpFunc) {
        pAPIDLLsetZCmpFunc(1);
    }

    // White at full opacity, written to the floats, the backend, the packed word and gOpacity,
    // because each is a separate copy that drawing code may read.
    constantColorA = constantColorR = constantColorG = constantColorB = 1.0f;
    if (pAPIDLLsetConstantColor && APImode) {
        pAPIDLLsetConstantColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
    constantColorARGB = 0xffffffff;
    gOpacity = 255;
}

// ---- Owner-thread lock --------------------------------------------------------------------------

bool CMini3D::lockMutex() {
    // With threadSafeMode off nothing is locked and the result is false. The mode must not change
    // between a lock and its unlock, or the two calls would no longer match.
    if (!threadSafeMode) {
        return false;
    }
    ProfileScope profile(mini3DProfileTags[eTagMini3D_lockMutex]);
    ::lockMutex(mutex);
    // lockCount is touched only while the mutex is held. The outermost lock takes ownership;
    // nested ones just raise the count, so two locks need two unlocks before the default owner
    // returns.
    if (lockCount == 0) {
        currentOwnerThread = getCurrentThread();
    }
    ++lockCount;
    return true;
}

void CMini3D::unlockMutex() {
    if (!threadSafeMode) {
        return;
    }
    ProfileScope profile(mini3DProfileTags[eTagMini3D_unlockMutex]);
    // Ownership goes back before the mutex is released. The other way round, a thread that took
    // the mutex at once could have its own ownership overwritten.
    if (--lockCount == 0) {
        currentOwnerThread = defaultOwnerThread;
    }
    ::unlockMutex(mutex);
}

void* CMini3D::alloc32(int count) {
    // The count is in units of 32 bytes, not bytes: alloc32(3) returns 96 bytes on a 32-byte
    // boundary. Release the block with free32().
    return ourMemAlign(32, count * 32);
}

void CMini3D::free32(void* p) {
    if (p) {
        ourFree(p);
    }
}

// ---- Render state -------------------------------------------------------------------------------

void CMini3D::setSrcBlend(ESourceBlend b) {
    srcBlend = b;
    if (pAPIDLLsetSrcBlend) {
        pAPIDLLsetSrcBlend(b);
    }
}

void CMini3D::setDestBlend(int b) {
    destBlendFlag = b;
    if (pAPIDLLsetDestBlend) {
        pAPIDLLsetDestBlend(b);
    }
}

void CMini3D::setAlphaRef(int r) {
    alphaRef = r;
    if (pAPIDLLsetAlphaRef) {
        pAPIDLLsetAlphaRef(r);
    }
}

void CMini3D::setZCmpFunc(EZCmpFunc f) {
    zCmpFunc = f;
    if (pAPIDLLsetZCmpFunc) {
        pAPIDLLsetZCmpFunc(f);
    }
}

void CMini3D::setFillMode(EFillMode m) {
    // A repeated mode costs no backend call. The stored mode must therefore match the backend's,
    // since a mismatch would not be repaired by setting the same mode again.
    if (m == fillMode) {
        return;
    }
    fillMode = m;
    if (pAPIDLLsetFillMode) {
        pAPIDLLsetFillMode(m);
    }
}

void CMini3D::setCullMode(int m) {
    cullMode = m;
    if (pAPIDLLenableCulling && APImode) {
        pAPIDLLenableCulling(m);
    }
}

void CMini3D::setOpacity(float a) {
    if (!(a > 0.0f)) {
        a = 0.0f; // below 0, or not a number
    } else if (a >= 1.0f) {
        a = 1.0f;
    }
    constantColorA = a;
    if (pAPIDLLsetOpacity && APImode) {
        pAPIDLLsetOpacity(a);
    }
    // The fraction is cut, not rounded: 0.5 gives 127, which turns a packed colour of 0xffffffff
    // into 0x7fffffff. The clamp above keeps the value within 0 to 255, so the shift cannot
    // disturb the colour bytes.
    gOpacity = int(255.0f * a);
    constantColorARGB = (constantColorARGB & 0x00ffffff) | uint32_t(gOpacity) << 24;
}

void CMini3D::setFog(int r, int g, int b, float start, float end, float amount) {
    fogMin = start;
    fogMax = end;
    fogMaxValue = amount;
    // The float components are not clamped, unlike the packed colour below: a red of 300 is stored
    // as about 1.18 here but as 255 in theFogColor32.
    fogRed = float(r) / 255.0f;
    fogGreen = float(g) / 255.0f;
    fogBlue = float(b) / 255.0f;
    theFogColor32 = colourByte(r) << 16 | colourByte(g) << 8 | colourByte(b);
    if (pAPIDLLsetFog && APImode) {
        pAPIDLLsetFog(fogRed, fogGreen, fogBlue, start, end, amount);
    }
    newMatrixFlag = 1;
    // The fog gained per unit of depth: start 100, end 1000 and amount 1 give 1/900, about 0.0011.
    invFogMaxMin = amount / (end - start); // equal ends give an infinity (or NaN); nothing reads it then
}

unsigned CMini3D::getFogColor() {
    return theFogColor32;
}

void CMini3D::setMaxSpecularPower(float p) {
    // Nothing is stored for this setting, so without a backend entry the value is dropped.
    if (pAPIDLLsetMaxSpecularPower) {
        pAPIDLLsetMaxSpecularPower(p);
    }
}

void CMini3D::setShaderGPRAllocation(int n) {
    if (pAPIDLLsetShaderGPRAllocation) {
        pAPIDLLsetShaderGPRAllocation(n);
    }
}

void CMini3D::enableClipping() {
    // Sets the five low bits; the stored flag and the backend receive the same mask.
    clipFlag = 0x1f;
    if (pAPIDLLenableClipping && APImode) {
        pAPIDLLenableClipping(0x1f);
    }
}

void CMini3D::disableClipping() {
    clipFlag = 0;
    if (pAPIDLLenableClipping && APImode) {
        pAPIDLLenableClipping(0);
    }
}

int CMini3D::getClipEnable() {
    return clipFlag;
}

void CMini3D::setupFlags() {
    // Built afresh on each call, so bits from an earlier fog or blend setting do not linger. The
    // defaults 0xc0 and 0x205 give 0x2c5; fog makes that 0x2cd, blending 0x3e7, and both together
    // 0x3ef.
    gPolyFlag = polyFlag | basePolyFlag;
    if (fogFlag) {
        gPolyFlag |= 8;
    }
    if (blendFlag) {
        gPolyFlag |= 0x122;
    }
}
