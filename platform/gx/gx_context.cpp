// The host GX's context, EFB, FIFO, synchronisation, transforms and pixel-operation state:
// one EGL context on Mesa's surfaceless platform and a framebuffer object as the EFB.
#define EGL_EGLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES
#include "platform/gx/gx_internal.h"
#include "platform/os/os_alloc.h"
#include "platform/os/os_thread.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sched.h>
#include <string>
#include <unistd.h>

namespace gxhost {

SState gState;
bool gHasContext = false;
SHostGXCounts gCounts;
bool gFlatFills = false;
int gFlushEvery = 0;

namespace {

bool ourTriedContext = false;
bool ourCanFill = false; // a software rasteriser that clears parts of textures
EGLDisplay ourDisplay = EGL_NO_DISPLAY;
EGLContext ourContext = EGL_NO_CONTEXT;
GLuint ourFbo = 0, ourColor = 0, ourDepth = 0;

// The GL state last sent, so that only changes reach the driver.
struct SGLCache {
    bool valid;
    bool efbBound;    // GX's framebuffer is the bound one
    uint32_t enabled; // bits by capability index
    GLenum blendSrc, blendDst, blendEq, logicOp, depthFunc, cullFace;
    GLboolean depthMask, colorMask[4];
    int viewport[4], scissor[4];
    float depthRange[2];
};
SGLCache ourGL;

// FIFO and breakpoint
GXFifoObj ourDefaultFifo;
GXFifoObj* ourCPUFifo = nullptr;
GXFifoObj* ourGPFifo = nullptr;
GXBreakPtCallback ourBreakPtCallback = nullptr;
bool ourBreakPtArmed = false;
OSTime ourBreakPtDue = 0;
OSTime ourBreakPtDelay = 0;
uint16_t ourDrawSync = 0;

int capIndex(GLenum cap) {
    switch (cap) {
    case GL_BLEND:
        return 0;
    case GL_DEPTH_TEST:
        return 1;
    case GL_CULL_FACE:
        return 2;
    case GL_SCISSOR_TEST:
        return 3;
    case GL_COLOR_LOGIC_OP:
        return 4;
    default:
        return 5;
    }
}

void identity34(float* m) {
    std::memset(m, 0, 12 * sizeof(float));
    m[0] = m[5] = m[10] = 1.0f;
}

// llvmpipe starts a rasteriser thread for every processor of the machine, whatever the process
// may run on: held to fewer (a container's share, taskset) its threads took turns with the game's
// on them, and the race's busiest frames took half as long again. One thread for each processor
// the process may use, unless the environment already says.
void fitRasteriserThreads() {
    cpu_set_t usable;
    CPU_ZERO(&usable);
    if (std::getenv("LP_NUM_THREADS") || sched_getaffinity(0, sizeof usable, &usable) != 0) {
        return;
    }
    const int count = CPU_COUNT(&usable);
    if (count > 0 && count < sysconf(_SC_NPROCESSORS_ONLN)) {
        setenv("LP_NUM_THREADS", std::to_string(count).c_str(), 0);
    }
}

bool makeContext() {
    OSHostAllocScope host;
    fitRasteriserThreads();
    ourDisplay = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (ourDisplay == EGL_NO_DISPLAY || !eglInitialize(ourDisplay, &major, &minor) || !eglBindAPI(EGL_OPENGL_API)) {
        return false;
    }
    const EGLint attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    ourContext = eglCreateContext(ourDisplay, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (ourContext == EGL_NO_CONTEXT || !eglMakeCurrent(ourDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, ourContext)) {
        return false;
    }
    // Textures rather than renderbuffers, so that a rectangle of them can be filled.
    auto efbTexture = [](GLuint& id, GLint format, GLenum layout, GLenum type) {
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexImage2D(GL_TEXTURE_2D, 0, format, kEfbWidth, kEfbHeight, 0, layout, type, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    };
    efbTexture(ourColor, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE);
    // 24-bit depth; the stencil bits beside it are never used, but in this layout a fill takes
    // the depth bits as they are given.
    efbTexture(ourDepth, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &ourFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, ourFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, ourColor, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, ourDepth, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        return false;
    }
    // Fills pay off where every pixel costs processor time; a GPU draws the quad faster than
    // it would be stalled for the probed pixel.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    bool software = renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe"));
    GLint glMajor = 0, glMinor = 0, extensions = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &glMajor);
    glGetIntegerv(GL_MINOR_VERSION, &glMinor);
    bool clearTexture = glMajor > 4 || (glMajor == 4 && glMinor >= 4);
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions && !clearTexture; ++i) {
        const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        clearTexture = name && std::strcmp(name, "GL_ARB_clear_texture") == 0;
    }
    ourCanFill = software && clearTexture;
    if (software) {
        // The software rasteriser allocates and frees its buffers at every draw: the host
        // allocator gave the freed top of its heap back to the system each time and took it again
        // page by page, a quarter of a busy frame. It keeps what it freed, and serves blocks up
        // to 32 MB from the heap instead of fresh mappings.
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        // Its threads start on a frame's first draws while the rest are sent (see gFlushEvery);
        // drawing on the calling thread alone (LP_NUM_THREADS=0), a flush would only add the
        // tiles' load and store.
        const char* threads = std::getenv("LP_NUM_THREADS");
        gFlushEvery = threads && std::atoi(threads) == 0 ? 0 : 64;
    }
    // Clip-space y is flipped in the vertex programs, so GL row 0 is the EFB's top line and
    // the screen's clockwise triangles are GL's counter-clockwise ones.
    glFrontFace(GL_CCW);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return true;
}

void fireBreakPt() {
    ourBreakPtArmed = false;
    if (ourBreakPtCallback) {
        bool enabled = OSDisableInterrupts(); // the callback runs as an interrupt would
        ourBreakPtCallback();
        OSRestoreInterrupts(enabled);
    }
}

void timeHook() {
    GXHostPoll();
}

} // namespace

bool contextIsCurrent() {
    return gHasContext && eglGetCurrentContext() == ourContext;
}

bool ensureContext() {
    if (!ourTriedContext) {
        ourTriedContext = true;
        gHasContext = makeContext();
        gFlatFills = gHasContext && ourCanFill;
        if (!gHasContext) {
            OSReport("GX: no EGL display or OpenGL 3.3 context; nothing will be drawn\n");
        }
    }
    return gHasContext;
}

void bindEfb() {
    // Rebinding, even the same framebuffer, makes the driver revalidate it: bind only after
    // someone else may have bound another.
    if (!ourGL.efbBound) {
        glBindFramebuffer(GL_FRAMEBUFFER, ourFbo);
        ourGL.efbBound = true;
    }
}

unsigned efbColourTexture() {
    return ourColor;
}

void resetGLState() {
    ourGL.valid = false;
    ourGL.efbBound = false;
}

void setEnabled(unsigned cap, bool on) {
    uint32_t bit = 1u << capIndex(GLenum(cap));
    if (ourGL.valid && bool(ourGL.enabled & bit) == on) {
        return;
    }
    on ? glEnable(cap) : glDisable(cap);
    ourGL.enabled = on ? ourGL.enabled | bit : ourGL.enabled & ~bit;
}

namespace {

const GLenum kCompare[8] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
// The EFB keeps no alpha: destination alpha reads as one.
GLenum blendFactor(uint8_t f, bool source) {
    switch (f) {
    case GX_BL_ZERO:
        return GL_ZERO;
    case GX_BL_ONE:
        return GL_ONE;
    case GX_BL_SRCCLR:
        return source ? GL_DST_COLOR : GL_SRC_COLOR;
    case GX_BL_INVSRCCLR:
        return source ? GL_ONE_MINUS_DST_COLOR : GL_ONE_MINUS_SRC_COLOR;
    case GX_BL_SRCALPHA:
        return GL_SRC_ALPHA;
    case GX_BL_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case GX_BL_DSTALPHA:
        return GL_ONE;
    default:
        return GL_ZERO;
    }
}
const GLenum kLogic[16] = {GL_CLEAR,         GL_AND,         GL_AND_REVERSE, GL_COPY,  GL_AND_INVERTED, GL_NOOP,
                           GL_XOR,           GL_OR,          GL_NOR,         GL_EQUIV, GL_INVERT,       GL_OR_REVERSE,
                           GL_COPY_INVERTED, GL_OR_INVERTED, GL_NAND,        GL_SET};

void setViewportAndScissor() {
    const SState& s = gState;
    int vp[4];
    glViewportRect(vp);
    if (!ourGL.valid || std::memcmp(vp, ourGL.viewport, sizeof(vp)) != 0) {
        glViewport(vp[0], vp[1], vp[2], vp[3]);
        std::memcpy(ourGL.viewport, vp, sizeof(vp));
    }
    float range[2] = {s.viewport[4], s.viewport[5]};
    if (!ourGL.valid || std::memcmp(range, ourGL.depthRange, sizeof(range)) != 0) {
        glDepthRange(range[0], range[1]);
        std::memcpy(ourGL.depthRange, range, sizeof(range));
    }
    int sc[4];
    glScissorRect(sc);
    if (!ourGL.valid || std::memcmp(sc, ourGL.scissor, sizeof(sc)) != 0) {
        glScissor(sc[0], sc[1], sc[2], sc[3]);
        std::memcpy(ourGL.scissor, sc, sizeof(sc));
    }
    setEnabled(GL_SCISSOR_TEST, true);
}

} // namespace

void glViewportRect(int* rect) {
    const SState& s = gState;
    rect[0] = int(s.viewport[0]);
    rect[1] = int(s.viewport[1]);
    rect[2] = int(s.viewport[2]);
    rect[3] = int(s.viewport[3]);
}

void glScissorRect(int* rect) {
    const SState& s = gState;
    rect[0] = s.scissor[0] - s.scissorOffset[0];
    rect[1] = s.scissor[1] - s.scissorOffset[1];
    rect[2] = s.scissor[2];
    rect[3] = s.scissor[3];
}

void scissorToPixel(int x, int y) {
    glScissor(x, y, 1, 1);
    ourGL.scissor[2] = -1; // matches no rectangle: the next draw sends its own again
}

namespace {

// A fill of one EFB texture not yet written: a software rasteriser writes every byte of it and
// waits for its drawing first, so one covered by the next fill is better never written.
struct SHeldFill {
    bool held;
    int rect[4];
    uint8_t rgb[3];
    uint32_t depth;
};
SHeldFill ourHeldColour, ourHeldDepth;

bool rectCovers(const int* outer, const int* inner) {
    return inner[0] >= outer[0] && inner[1] >= outer[1] && inner[0] + inner[2] <= outer[0] + outer[2] &&
           inner[1] + inner[3] <= outer[1] + outer[3];
}

void landFill(SHeldFill& f, bool colour) {
    if (!f.held) {
        return;
    }
    f.held = false;
    const int* r = f.rect;
    if (colour) {
        glClearTexSubImage(ourColor, 0, r[0], r[1], 0, r[2], r[3], 1, GL_RGB, GL_UNSIGNED_BYTE, f.rgb);
    } else {
        glClearTexSubImage(ourDepth, 0, r[0], r[1], 0, r[2], r[3], 1, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, &f.depth);
    }
}

void holdFill(SHeldFill& f, bool colour, const int* rect) {
    if (f.held && !rectCovers(rect, f.rect)) {
        landFill(f, colour); // partly left showing: written first
    }
    f.held = true;
    std::memcpy(f.rect, rect, sizeof(f.rect));
}

} // namespace

void fillEfbRect(const int* rect, const uint8_t* rgb, const uint32_t* depth) {
    if (rgb) {
        holdFill(ourHeldColour, true, rect);
        std::memcpy(ourHeldColour.rgb, rgb, 3);
    }
    if (depth) {
        holdFill(ourHeldDepth, false, rect);
        ourHeldDepth.depth = *depth;
    }
}

void landFills() {
    submitDraws();
    landFill(ourHeldColour, true);
    landFill(ourHeldDepth, false);
}

void applyPixelState() {
    const SState& s = gState;
    setViewportAndScissor();
    // Depth
    // A test that always passes and writes nothing is no test: off, so that a rasteriser
    // neither reads nor writes the depth buffer for it.
    setEnabled(GL_DEPTH_TEST, (s.zEnable && s.zFunc != GX_ALWAYS) || s.zUpdate);
    GLenum func = s.zEnable ? kCompare[s.zFunc & 7] : GL_ALWAYS;
    if (!ourGL.valid || func != ourGL.depthFunc) {
        glDepthFunc(func);
        ourGL.depthFunc = func;
    }
    GLboolean depthMask = s.zUpdate ? GL_TRUE : GL_FALSE;
    if (!ourGL.valid || depthMask != ourGL.depthMask) {
        glDepthMask(depthMask);
        ourGL.depthMask = depthMask;
    }
    // Colour writes
    GLboolean c = s.colorUpdate ? GL_TRUE : GL_FALSE;
    GLboolean a = s.alphaUpdate ? GL_TRUE : GL_FALSE;
    if (!ourGL.valid || ourGL.colorMask[0] != c || ourGL.colorMask[3] != a) {
        glColorMask(c, c, c, a);
        ourGL.colorMask[0] = ourGL.colorMask[1] = ourGL.colorMask[2] = c;
        ourGL.colorMask[3] = a;
    }
    // Blending: subtract ignores the factors and takes destination minus source.
    bool blend = s.blendType == GX_BM_BLEND || s.blendType == GX_BM_SUBTRACT;
    setEnabled(GL_BLEND, blend);
    setEnabled(GL_COLOR_LOGIC_OP, s.blendType == GX_BM_LOGIC);
    if (blend) {
        GLenum src = s.blendType == GX_BM_SUBTRACT ? GL_ONE : blendFactor(s.blendSrc, true);
        GLenum dst = s.blendType == GX_BM_SUBTRACT ? GL_ONE : blendFactor(s.blendDst, false);
        GLenum eq = s.blendType == GX_BM_SUBTRACT ? GL_FUNC_REVERSE_SUBTRACT : GL_FUNC_ADD;
        if (!ourGL.valid || src != ourGL.blendSrc || dst != ourGL.blendDst) {
            glBlendFunc(src, dst);
            ourGL.blendSrc = src;
            ourGL.blendDst = dst;
        }
        if (!ourGL.valid || eq != ourGL.blendEq) {
            glBlendEquation(eq);
            ourGL.blendEq = eq;
        }
    } else if (s.blendType == GX_BM_LOGIC) {
        GLenum op = kLogic[s.logicOp & 15];
        if (!ourGL.valid || op != ourGL.logicOp) {
            glLogicOp(op);
            ourGL.logicOp = op;
        }
    }
    // Culling
    setEnabled(GL_CULL_FACE, s.cull != GX_CULL_NONE);
    if (s.cull != GX_CULL_NONE) {
        GLenum face = s.cull == GX_CULL_FRONT ? GL_FRONT : s.cull == GX_CULL_BACK ? GL_BACK : GL_FRONT_AND_BACK;
        if (!ourGL.valid || face != ourGL.cullFace) {
            glCullFace(face);
            ourGL.cullFace = face;
        }
    }
    ourGL.valid = true;
}

} // namespace gxhost

using namespace gxhost;

// ---- Initialisation -----------------------------------------------------------------------------

GXFifoObj* GXInit(void* base, uint32_t size) {
    ensureContext();
    submitDraws(); // drawn under the state about to be reset
    // A GPU set up again keeps no texture copy that has not reached memory, and no list.
    forgetTextureCopies(nullptr, 0, false);
    forgetLists();
    OSHostAddTimeHook(timeHook);
    OSHostSetFlushHook(processorWrote);
    std::memset(&gState, 0, sizeof(gState));
    SState& s = gState;
    for (float* m : s.posMtx) {
        identity34(m);
    }
    for (float* m : s.texMtx) {
        identity34(m);
    }
    for (float* m : s.nrmMtx) {
        std::memset(m, 0, 9 * sizeof(float));
        m[0] = m[4] = m[8] = 1.0f;
    }
    s.proj[0] = s.proj[5] = s.proj[10] = s.proj[15] = 1.0f;
    s.viewport[2] = 640.0f;
    s.viewport[3] = 480.0f;
    s.viewport[5] = 1.0f;
    s.scissor[2] = 640;
    s.scissor[3] = 480;
    s.cull = GX_CULL_BACK;
    s.zEnable = 1;
    s.zFunc = GX_LEQUAL;
    s.zUpdate = 1;
    s.colorUpdate = s.alphaUpdate = 1;
    s.blendSrc = GX_BL_SRCALPHA;
    s.blendDst = GX_BL_INVSRCALPHA;
    s.logicOp = GX_LO_COPY;
    s.copyClearZ = 0xFFFFFF;
    s.yScale = 1.0f;
    s.key.numChans = 0;
    s.key.numTexGens = 1;
    s.key.numTevStages = 1;
    s.key.alphaComp0 = s.key.alphaComp1 = GX_ALWAYS;
    for (int i = 0; i < 4; ++i) {
        s.key.chans[i] = SChanCtrl{0, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE};
        for (int c = 0; c < 4; ++c) {
            s.key.swapTable[i][c] = uint8_t(c);
        }
    }
    for (int i = 0; i < 8; ++i) {
        s.key.texGens[i] = STexGen{GX_TG_MTX2x4, uint8_t(GX_TG_TEX0 + i), 0, GX_IDENTITY, GX_PTIDENTITY};
    }
    for (int i = 0; i < 16; ++i) {
        STevStage& t = s.key.tev[i];
        t = STevStage{};
        t.coord = uint8_t(i < 8 ? i : GX_TEXCOORD_NULL);
        t.map = uint8_t(i < 8 ? i : GX_TEXMAP_NULL);
        t.chan = GX_COLOR0A0;
        t.kcsel = GX_TEV_KCSEL_8_8;
        t.kasel = GX_TEV_KASEL_8_8;
        t.colorClamp = t.alphaClamp = 1;
        // Pass the rasterised colour: d = RASC.
        t.colorIn[0] = t.colorIn[1] = t.colorIn[2] = GX_CC_ZERO;
        t.colorIn[3] = i == 0 ? GX_CC_RASC : GX_CC_CPREV;
        t.alphaIn[0] = t.alphaIn[1] = t.alphaIn[2] = GX_CA_ZERO;
        t.alphaIn[3] = i == 0 ? GX_CA_RASA : GX_CA_APREV;
    }
    resetVertexState();
    resetGLState();
    forgetFlatColour();
    gCounts = SHostGXCounts{};
    GXInitFifoBase(&ourDefaultFifo, base, size);
    GXInitFifoPtrs(&ourDefaultFifo, base, base);
    ourCPUFifo = ourGPFifo = &ourDefaultFifo;
    ourBreakPtArmed = false;
    return &ourDefaultFifo;
}

bool GXHostHasContext() {
    return gHasContext;
}

bool GXHostContextIsCurrent() {
    // Another output's context may have changed the thread's bound API.
    return gHasContext && eglQueryAPI() == EGL_OPENGL_API && gxhost::contextIsCurrent();
}

void GXHostMakeContextCurrent() {
    using namespace gxhost;
    if (gHasContext) {
        eglBindAPI(EGL_OPENGL_API);
        eglMakeCurrent(ourDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, ourContext);
    }
}

SHostGXCounts GXHostCounts() {
    return gxhost::gCounts;
}

bool GXHostSetFlatFills(bool on) {
    using namespace gxhost;
    ensureContext();
    bool was = gFlatFills;
    gFlatFills = on && ourCanFill;
    return was;
}

int GXHostEFBWidth() {
    return kEfbWidth;
}
int GXHostEFBHeight() {
    return kEfbHeight;
}

void GXHostReadEFB(uint8_t* rgb, int x, int y, int width, int height) {
    std::memset(rgb, 0, size_t(width) * size_t(height) * 3);
    if (!gHasContext) {
        return;
    }
    OSHostAllocScope host;
    flushDraw();
    submitDraws();
    bindEfb();
    landFills();
    glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    ++gCounts.readBacks;
}

uint32_t GXHostReadDepth(int x, int y) {
    if (!gHasContext) {
        return 0;
    }
    OSHostAllocScope host;
    flushDraw();
    submitDraws();
    bindEfb();
    landFills();
    GLuint depth = 0;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, &depth);
    ++gCounts.readBacks;
    return depth >> 8;
}

// ---- FIFO and synchronisation ---------------------------------------------------------------------

void GXInitFifoBase(GXFifoObj* fifo, void* base, uint32_t size) {
    std::memset(fifo, 0, sizeof(*fifo));
    fifo->base = static_cast<uint8_t*>(base);
    fifo->size = size;
    fifo->readPtr = fifo->writePtr = fifo->base;
}
void GXInitFifoPtrs(GXFifoObj* fifo, void* readPtr, void* writePtr) {
    fifo->readPtr = static_cast<uint8_t*>(readPtr);
    fifo->writePtr = static_cast<uint8_t*>(writePtr);
}
void GXInitFifoLimits(GXFifoObj* fifo, uint32_t hiWater, uint32_t loWater) {
    fifo->hiWater = hiWater;
    fifo->loWater = loWater;
}
void GXSetCPUFifo(GXFifoObj* fifo) {
    ourCPUFifo = fifo;
}
void GXSetGPFifo(GXFifoObj* fifo) {
    ourGPFifo = fifo;
}
bool GXGetCPUFifo(GXFifoObj* fifo) {
    if (!ourCPUFifo) {
        return false;
    }
    *fifo = *ourCPUFifo;
    return true;
}
void GXGetFifoPtrs(GXFifoObj* fifo, void** readPtr, void** writePtr) {
    *readPtr = fifo->readPtr;
    *writePtr = fifo->writePtr;
}

// The engine flushes after every primitive; a held run goes on taking primitives (whatever
// reads what was drawn sends it first).
void GXFlush() {
    if (gHasContext) {
        OSHostAllocScope host;
        flushDraw();
    }
}

void GXDrawDone() {
    GXFlush();
    // As on the console, display copies are in memory once drawing is done. Texture copies are
    // drawn from on the GPU and land when their memory is read (gx_texture_copy.cpp).
    if (gHasContext) {
        OSHostAllocScope host;
        submitDraws();
        finishDisplayCopies(nullptr, 0);
    }
    GXHostPoll();
}
void GXPixModeSync() {}
void GXSetDrawSync(uint16_t token) {
    ourDrawSync = token;
}
uint16_t GXReadDrawSync() {
    return ourDrawSync;
}

GXBreakPtCallback GXSetBreakPtCallback(GXBreakPtCallback callback) {
    GXBreakPtCallback old = ourBreakPtCallback;
    ourBreakPtCallback = callback;
    return old;
}

void GXEnableBreakPt(void*) {
    // Commands run as they are issued, so the breakpoint is reached as soon as it is armed,
    // unless a test holds the processor back.
    ourBreakPtArmed = true;
    ourBreakPtDue = OSGetTime() + ourBreakPtDelay;
    if (ourBreakPtDelay == 0) {
        fireBreakPt();
    }
}

void GXDisableBreakPt() {
    ourBreakPtArmed = false;
}

void GXHostSetBreakPtDelay(OSTime ticks) {
    ourBreakPtDelay = ticks < 0 ? 0 : ticks;
}

void GXHostPoll() {
    if (ourBreakPtArmed && OSGetTime() >= ourBreakPtDue) {
        fireBreakPt();
    }
}

// ---- Transforms, viewport, culling -------------------------------------------------------------

void GXSetProjection(const Mtx44 mtx, GXProjectionType type) {
    flushDraw();
    std::memcpy(gState.proj, mtx, sizeof(gState.proj));
    gState.projType = type;
}
void GXLoadPosMtxImm(const Mtx mtx, uint32_t id) {
    if (id / 3 < 10) {
        flushDraw();
        std::memcpy(gState.posMtx[id / 3], mtx, 12 * sizeof(float));
    }
}
void GXLoadNrmMtxImm(const Mtx mtx, uint32_t id) {
    if (id / 3 < 10) {
        flushDraw();
        float* n = gState.nrmMtx[id / 3];
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                n[r * 3 + c] = mtx[r][c];
            }
        }
    }
}
void GXLoadTexMtxImm(const Mtx mtx, uint32_t id, GXTexMtxType type) {
    int slot = id >= GX_PTTEXMTX0 ? 10 + int(id - GX_PTTEXMTX0) / 3 : int(id - GX_TEXMTX0) / 3;
    if (id < GX_TEXMTX0 || slot < 0 || slot >= 20) {
        return;
    }
    flushDraw();
    float* m = gState.texMtx[slot];
    std::memcpy(m, mtx, 12 * sizeof(float));
    if (type == GX_MTX2x4) {
        m[8] = m[9] = m[10] = 0.0f;
        m[11] = 1.0f;
    }
}
void GXSetCurrentMtx(uint32_t id) {
    flushDraw();
    gState.currentMtx = id / 3 < 10 ? id / 3 : 0;
}
void GXSetViewport(float x, float y, float width, float height, float nearZ, float farZ) {
    flushDraw();
    float v[6] = {x, y, width, height, nearZ, farZ};
    std::memcpy(gState.viewport, v, sizeof(v));
}
void GXSetViewportJitter(float x, float y, float width, float height, float nearZ, float farZ, uint32_t) {
    GXSetViewport(x, y, width, height, nearZ, farZ);
}
void GXSetScissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
    flushDraw();
    gState.scissor[0] = int(left);
    gState.scissor[1] = int(top);
    gState.scissor[2] = int(width);
    gState.scissor[3] = int(height);
}
void GXSetScissorBoxOffset(int32_t x, int32_t y) {
    flushDraw();
    gState.scissorOffset[0] = x;
    gState.scissorOffset[1] = y;
}
void GXSetCullMode(GXCullMode mode) {
    flushDraw();
    gState.cull = uint8_t(mode);
}
void GXSetClipMode(GXClipMode) {}

// ---- Pixel operations ------------------------------------------------------------------------------

void GXSetAlphaCompare(GXCompare comp0, uint8_t ref0, GXAlphaOp op, GXCompare comp1, uint8_t ref1) {
    flushDraw();
    gState.key.alphaComp0 = uint8_t(comp0);
    gState.key.alphaComp1 = uint8_t(comp1);
    gState.key.alphaOp = uint8_t(op);
    gState.alphaRef0 = ref0;
    gState.alphaRef1 = ref1;
}
void GXSetZMode(bool compare, GXCompare func, bool update) {
    flushDraw();
    gState.zEnable = compare;
    gState.zFunc = uint8_t(func);
    gState.zUpdate = update;
}
void GXSetZCompLoc(bool) {}
void GXSetBlendMode(GXBlendMode type, GXBlendFactor src, GXBlendFactor dst, GXLogicOp op) {
    flushDraw();
    gState.blendType = uint8_t(type);
    gState.blendSrc = uint8_t(src);
    gState.blendDst = uint8_t(dst);
    gState.logicOp = uint8_t(op);
}
void GXSetColorUpdate(bool update) {
    flushDraw();
    gState.colorUpdate = update;
}
void GXSetAlphaUpdate(bool update) {
    flushDraw();
    gState.alphaUpdate = update;
}
void GXSetDither(bool) {}
void GXSetPixelFmt(GXPixelFmt, GXZFmt16) {}
void GXSetFog(GXFogType type, float startZ, float endZ, float nearZ, float farZ, GXColor color) {
    flushDraw();
    gState.key.fogType = uint8_t(type);
    gState.fogStart = startZ;
    gState.fogEnd = endZ;
    gState.fogNear = nearZ;
    gState.fogFar = farZ;
    gState.fogColor = color;
}

// ---- Copies ----------------------------------------------------------------------------------------

void GXSetCopyClear(GXColor color, uint32_t z) {
    gState.copyClear = color;
    gState.copyClearZ = z & 0xFFFFFF;
}
void GXSetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
    uint16_t v[4] = {left, top, width, height};
    std::memcpy(gState.dispSrc, v, sizeof(v));
}
void GXSetDispCopyDst(uint16_t width, uint16_t height) {
    gState.dispDst[0] = width;
    gState.dispDst[1] = height;
}
float GXSetDispCopyYScale(float scale) {
    gState.yScale = scale;
    return float(gState.dispSrc[3]) * scale;
}
void GXSetDispCopyGamma(GXGamma) {}
void GXSetCopyFilter(bool, const uint8_t[12][2], bool, const uint8_t[7]) {}
void GXSetTexCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
    uint16_t v[4] = {left, top, width, height};
    std::memcpy(gState.texSrc, v, sizeof(v));
}
void GXSetTexCopyDst(uint16_t width, uint16_t height, GXTexFmt format, bool mipmap) {
    gState.texDst[0] = width;
    gState.texDst[1] = height;
    gState.texCopyFmt = uint8_t(format);
    gState.texCopyMip = mipmap;
}
void GXCopyDisp(void* dest, bool clear) {
    copyDisplay(dest, clear);
}
void GXCopyTex(void* dest, bool clear) {
    copyTexture(dest, clear);
}

namespace gxhost {

// Reads the source rectangle, writes it in the destination's encoding, then clears it when
// asked (to the copy-clear colour and depth, whatever the update masks say).
void clearEfbRect(int x, int y, int width, int height) {
    const SState& s = gState;
    int rect[4] = {x, y, width, height};
    const int efb[4] = {0, 0, kEfbWidth, kEfbHeight};
    submitDraws();
    // A scissored clear is a quad drawn over the rectangle: on a software rasteriser one pixel
    // of it is cleared and the rectangle filled with what it became.
    const bool fill = gFlatFills && clipRect(rect, efb);
    if (fill) {
        glScissor(rect[0], rect[1], 1, 1);
    } else {
        landFills();
        glScissor(x, y, width, height);
    }
    setEnabled(GL_SCISSOR_TEST, true);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(s.copyClear.r / 255.0f, s.copyClear.g / 255.0f, s.copyClear.b / 255.0f, 1.0f);
    glClearDepth(double(s.copyClearZ) / double(0xFFFFFF));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    resetGLState(); // the masks and scissor changed behind the cache
    forgetFlatColour();
    if (fill) {
        uint8_t rgb[3] = {};
        GLuint depth = 0;
        glReadPixels(rect[0], rect[1], 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        glReadPixels(rect[0], rect[1], 1, 1, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, &depth);
        gCounts.readBacks += 2;
        ++gCounts.fills;
        depth = depth >> 8 << 8;
        fillEfbRect(rect, rgb, &depth);
        noteFlatColour(rect, rgb);
    }
}

} // namespace gxhost

bool GXHostBeginDirectGL() {
    using namespace gxhost;
    flushDraw();
    submitDraws();
    if (!ensureContext() || !eglMakeCurrent(ourDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, ourContext)) {
        return false;
    }
    bindEfb();
    landFills();
    forgetFlatColour();
    return true;
}

void GXHostEndDirectGL() {
    using namespace gxhost;
    resetGLState();
    forgetCurrentProgram();
    forgetVertexArray();
}
