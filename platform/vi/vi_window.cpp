// The SDL2 window that plays the TV (see vi_window.h).
#define GL_GLEXT_PROTOTYPES
#include "platform/vi/vi_window.h"

#include "platform/gx/gx.h"
#include "platform/os/host_sdl.h"
#include "platform/os/os.h"
#include "platform/os/os_alloc.h"
#include "platform/os/os_reset.h"
#include "platform/settings/settings.h"
#include "platform/vi/vi.h"
#include "platform/vi/vi_frame_pixels.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <vector>

namespace {

SDL_Window* ourWindow = nullptr;
SDL_GLContext ourWindowContext = nullptr; // the window's own GL context (real clock only)
GLuint ourTexture = 0;                    // the window's picture, window-sized, in that context
GLuint ourWindowFramebuffer = 0;          // reads the texture for the blit to the window
int ourTextureWidth = 0;
int ourTextureHeight = 0;
std::vector<uint32_t>* ourWindowPicture = nullptr; // the picture's XRGB pixels on their way to the texture
bool ourFailed = false;                            // said once: the run stays headless
bool ourAccelerated = false;                       // the window presents through its GL context
bool ourVsync = false;                             // its presents wait for the display's retrace
pthread_t ourOwner;                                // the thread that opened the window: SDL's video calls stay on it
void (*ourEventHandler)(const SDL_Event&) = nullptr;

// SDL2 draws through X11 (a Wayland desktop runs XWayland and sets DISPLAY too).
bool displayPresent() {
    const char* x = std::getenv("DISPLAY");
    return x && *x;
}

void fail(const char* what, const char* why) {
    OSReport("VI: no window (%s: %s); the run stays headless\n", what, why);
    ourFailed = true;
}

const char* formatName();

// The program is named after its region ("velbin_noe"): the title says both.
void windowTitle(char* title, size_t size) {
    const char* name = program_invocation_short_name;
    const char* region = std::strchr(name, '_');
    int n = std::snprintf(title, size, "Velbin");
    if (region && region[1]) {
        n += std::snprintf(title + n, size - size_t(n), " %s", region + 1);
        for (char* c = title + 7; *c; ++c) {
            *c = char(std::toupper(static_cast<unsigned char>(*c)));
        }
    }
    std::snprintf(title + n, size - size_t(n), " (%s)", formatName());
}

const char* formatName() {
    switch (VIGetTvFormat()) {
    case VI_PAL:
        return "PAL";
    case VI_MPAL:
        return "MPAL";
    case VI_EURGB60:
        return "EURGB60";
    default:
        return "NTSC";
    }
}

// The window's GL context is made current on the thread that draws GX: around the window's
// calls, this makes it current, then releases it and puts GX's back (when it was this thread's).
// The release tells SDL too: it skips making current the context it believes still is, and the
// window's calls would then draw into GX's.
class CWindowContextScope {
  public:
    explicit CWindowContextScope(const SHostSdl& sdl)
        : mSdl(sdl), mGXWasCurrent(ourAccelerated && GXHostContextIsCurrent()) {
        if (ourAccelerated && ourWindowContext) {
            mSdl.GL_MakeCurrent(ourWindow, ourWindowContext);
        }
    }
    ~CWindowContextScope() {
        if (ourAccelerated) {
            mSdl.GL_MakeCurrent(ourWindow, nullptr);
            if (mGXWasCurrent) {
                GXHostMakeContextCurrent();
            }
        }
    }
    CWindowContextScope(const CWindowContextScope&) = delete;
    CWindowContextScope& operator=(const CWindowContextScope&) = delete;

  private:
    const SHostSdl& mSdl;
    bool mGXWasCurrent;
};

SDL_Window* createWindow(const SHostSdl& sdl, int width, int height, uint32_t flags) {
    char title[96];
    windowTitle(title, sizeof title);
    return sdl.CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                            SDL_WINDOW_RESIZABLE | flags);
}

// On the real clock, a GL context of the window's own whose swaps wait for the display's
// retrace, so that a frame is never torn; through EGL, as GX's own context is (GLX refuses a
// thread that has an EGL context current). On the virtual clock frames run as fast as they
// come: no vsync, and no context either: the frame goes straight into the window's surface
// (shared memory with the X server), which needs no pass but the one that widens its pixels.
bool openVsync(const SHostSdl& sdl, int width, int height) {
    sdl.GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    sdl.GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    sdl.GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    sdl.GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    sdl.GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0); // only ever blitted into
    ourWindow = createWindow(sdl, width, height, SDL_WINDOW_OPENGL);
    if (!ourWindow) {
        return false;
    }
    ourAccelerated = true; // the scope puts GX's context back, even when creation fails half-way
    const char* why = nullptr;
    {
        CWindowContextScope scope(sdl);
        ourWindowContext = sdl.GL_CreateContext(ourWindow); // and makes it current
        if (!ourWindowContext) {
            why = sdl.GetError();
        } else if (sdl.GL_SetSwapInterval(1) != 0) {
            why = "the context cannot wait for the retrace";
        }
    }
    if (!why) {
        ourVsync = true;
        return true;
    }
    OSReport("VI: no vsync (%s); the window shows frames without it\n", why);
    if (ourWindowContext) {
        sdl.GL_DeleteContext(ourWindowContext);
    }
    ourWindowContext = nullptr;
    ourAccelerated = false;
    sdl.DestroyWindow(ourWindow);
    ourWindow = nullptr;
    return false;
}

bool open(const SHostSdl& sdl, int width, int height) {
    // Nor may the window's own framebuffer go through GL (SDL reads its hints from the environment).
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    // GL through EGL (SDL's X11 video reads it as it starts).
    setenv("SDL_VIDEO_X11_FORCE_EGL", "1", 0);
    if (sdl.InitSubSystem(SDL_INIT_VIDEO) != 0) {
        fail("SDL video", sdl.GetError());
        return false;
    }
    ourOwner = pthread_self();
    if (!OSIsVirtualTime() && openVsync(sdl, width, height)) {
        return true;
    }
    ourWindow = createWindow(sdl, width, height, 0);
    if (!ourWindow) {
        fail("window", sdl.GetError());
        sdl.QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    if (!sdl.GetWindowSurface(ourWindow)) {
        fail("window surface", sdl.GetError());
        VIHostCloseWindow();
        return false;
    }
    return true;
}

// The window's picture size: its GL drawable's, or the window surface's.
void outputSize(const SHostSdl& sdl, int* w, int* h) {
    *w = *h = 0;
    if (ourWindowContext) {
        sdl.GL_GetDrawableSize(ourWindow, w, h);
    } else if (SDL_Surface* surface = ourWindow ? sdl.GetWindowSurface(ourWindow) : nullptr) {
        *w = surface->w;
        *h = surface->h;
    }
}

// The frame's place in the window: the largest rectangle of the aspect setting, centred.
SDL_Rect frameRect(const SHostSdl& sdl) {
    int w = 0, h = 0;
    outputSize(sdl, &w, &h);
    bool wide = PlatformGetSettingInt("aspect", 0) == 1;
    int num = wide ? 16 : 4, den = wide ? 9 : 3;
    SDL_Rect r{0, 0, w, h};
    if (int64_t(w) * den > int64_t(h) * num) {
        r.w = int(int64_t(h) * num / den);
        r.x = (w - r.w) / 2;
    } else {
        r.h = int(int64_t(w) * den / num);
        r.y = (h - r.h) / 2;
    }
    return r;
}

// The texture to the window's back buffer. Mesa keeps a window's rows top first, as the
// texture's are: a blit that turns the picture over is a straight copy of its memory, where
// one that keeps GL's orientation, or any draw, is a pass of llvmpipe's shaders over every
// pixel (more than a millisecond). So the picture is scaled and framed before, into the texture.
void blitToWindow() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, ourWindowFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, ourTextureWidth, ourTextureHeight, 0, ourTextureHeight, ourTextureWidth, 0,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// A texture of the window's size, kept until the window changes size. Unsized RGBA with BGRA
// bytes: Mesa then holds it as B8G8R8A8, the window's own layout, so that its upload and the
// blit both copy (a sized RGBA8 is held the other way round and converted pixel by pixel).
bool ensureTexture(int w, int h) {
    if (ourTexture && ourTextureWidth == w && ourTextureHeight == h) {
        return true;
    }
    if (!ourTexture) {
        glGenTextures(1, &ourTexture);
        glGenFramebuffers(1, &ourWindowFramebuffer);
    }
    glBindTexture(GL_TEXTURE_2D, ourTexture);
    // Only ever blitted from, never sampled: no filter or mipmap state is needed.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, ourWindowFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, ourTexture, 0);
    bool ok = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    ourTextureWidth = ok ? w : 0;
    ourTextureHeight = ok ? h : 0;
    return ok;
}

void pumpEvents(const SHostSdl& sdl) {
    SDL_Event event;
    while (sdl.PollEvent(&event)) {
        bool closed =
            event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE);
        if (closed) {
            PlatformPressPowerButton(); // the console's power button, as the host's signal is
        } else if (ourEventHandler) {
            ourEventHandler(event);
        }
    }
}

// The window surface's 32-bit pixels as a target; false when its pixels are not 32-bit.
bool surfaceTarget(SDL_Surface* surface, SVIPixelTarget* target) {
    const SDL_PixelFormat* f = surface->format;
    if (f->BytesPerPixel != 4) {
        return false;
    }
    target->pixels = surface->pixels;
    target->width = surface->w;
    target->height = surface->h;
    target->pitch = surface->pitch;
    target->shifts.red = f->Rshift;
    target->shifts.green = f->Gshift;
    target->shifts.blue = f->Bshift;
    return true;
}

// The frame straight into the window's surface, then to the server. A surface of another depth
// (a 16-bit X server) takes XRGB pixels through SDL's converter.
void presentSurface(const SHostSdl& sdl, const void* xfb, int width, int height) {
    SDL_Surface* surface = sdl.GetWindowSurface(ourWindow);
    if (!surface) {
        return;
    }
    SDL_Rect r = frameRect(sdl);
    const uint16_t* frame = static_cast<const uint16_t*>(xfb);
    SVIPixelTarget target;
    if (surfaceTarget(surface, &target)) {
        VIFramePixels(frame, width, height, target, r.x, r.y, r.w, r.h);
    } else {
        std::vector<uint32_t> xrgb(size_t(surface->w) * size_t(surface->h));
        target.pixels = xrgb.data();
        target.width = surface->w;
        target.height = surface->h;
        target.pitch = surface->w * 4;
        VIFramePixels(frame, width, height, target, r.x, r.y, r.w, r.h);
        sdl.ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_RGB888, xrgb.data(), target.pitch,
                          surface->format->format, surface->pixels, surface->pitch);
    }
    sdl.UpdateWindowSurface(ourWindow);
}

// The frame widened, scaled and framed into the window's picture on the processor (one pass,
// as for the window's surface), then to the texture and the window, which both only copy it.
void presentGL(const SHostSdl& sdl, const void* xfb, int width, int height) {
    CWindowContextScope scope(sdl);
    int w = 0, h = 0;
    outputSize(sdl, &w, &h);
    if (w <= 0 || h <= 0 || !ensureTexture(w, h)) {
        return;
    }
    if (!ourWindowPicture) {
        ourWindowPicture = new std::vector<uint32_t>;
    }
    ourWindowPicture->resize(size_t(w) * size_t(h));
    SVIPixelTarget target;
    target.pixels = ourWindowPicture->data();
    target.width = w;
    target.height = h;
    target.pitch = w * 4;
    SDL_Rect r = frameRect(sdl);
    VIFramePixels(static_cast<const uint16_t*>(xfb), width, height, target, r.x, r.y, r.w, r.h);
    glBindTexture(GL_TEXTURE_2D, ourTexture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, ourWindowPicture->data());
    blitToWindow();
    sdl.GL_SwapWindow(ourWindow);
}

void present(const SHostSdl& sdl, const void* xfb, int width, int height) {
    if (ourWindowContext) {
        presentGL(sdl, xfb, width, height);
    } else {
        presentSurface(sdl, xfb, width, height);
    }
}

} // namespace

bool VIHostWantsWindow() {
    if (PlatformSettingIs("video", "window")) {
        return true;
    }
    return PlatformSettingIs("video", "auto") && displayPresent();
}

void VIHostPresent(const void* xfb, int width, int height) {
    if (ourFailed || width <= 0 || height <= 0) {
        return;
    }
    if (ourWindow && !pthread_equal(ourOwner, pthread_self())) {
        return; // a retrace run by another thread's sleep: the owner presents the next one
    }
    OSHostAllocScope host; // SDL's allocations are the host's
    const SHostSdl* sdl = hostSdl();
    if (!sdl) {
        fail("SDL2", hostSdlLoadError());
        return;
    }
    if (!ourWindow && !open(*sdl, width, height)) {
        return;
    }
    present(*sdl, xfb, width, height);
    pumpEvents(*sdl);
}

bool VIHostWindowIsOpen() {
    return ourWindow != nullptr;
}

bool VIHostReadWindow(uint8_t* rgb, int width, int height) {
    const SHostSdl* sdl = hostSdlLoaded() ? hostSdl() : nullptr;
    if (!sdl || !ourWindow) {
        return false;
    }
    int w = 0, h = 0;
    outputSize(*sdl, &w, &h);
    if (w != width || h != height) {
        return false;
    }
    if (!ourWindowContext) {
        // The surface holds what was sent to the server.
        SDL_Surface* surface = sdl->GetWindowSurface(ourWindow);
        SVIPixelTarget target;
        if (!surface || !surfaceTarget(surface, &target)) {
            return false;
        }
        VIPixelsToRgb(target, rgb);
        return true;
    }
    // The back buffer is undefined after a swap: blit the same picture again and read it (GL's
    // rows bottom first).
    OSHostAllocScope host;
    CWindowContextScope scope(*sdl);
    if (!ourTexture || ourTextureWidth != width || ourTextureHeight != height) {
        return false;
    }
    blitToWindow();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> rows(size_t(width) * size_t(height) * 3);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    const size_t row = size_t(width) * 3;
    for (int y = 0; y < height; ++y) {
        std::memcpy(rgb + size_t(y) * row, rows.data() + size_t(height - 1 - y) * row, row);
    }
    return glGetError() == GL_NO_ERROR;
}

void VIHostSetEventHandler(void (*handler)(const SDL_Event& event)) {
    ourEventHandler = handler;
}

bool VIHostFramePoint(int x, int y, float* fx, float* fy) {
    const SHostSdl* sdl = hostSdlLoaded() ? hostSdl() : nullptr;
    if (!sdl || !ourWindow) {
        return false;
    }
    SDL_Rect r = frameRect(*sdl);
    if (r.w <= 0 || r.h <= 0) {
        return false;
    }
    *fx = 2.0f * (float(x) - float(r.x)) / float(r.w) - 1.0f;
    *fy = 2.0f * (float(y) - float(r.y)) / float(r.h) - 1.0f;
    return true;
}

void VIHostCloseWindow() {
    const SHostSdl* sdl = hostSdlLoaded() ? hostSdl() : nullptr;
    if (!sdl) {
        return;
    }
    OSHostAllocScope host;
    if (ourWindowContext) {
        {
            CWindowContextScope scope(*sdl);
            if (ourTexture) {
                glDeleteFramebuffers(1, &ourWindowFramebuffer);
                glDeleteTextures(1, &ourTexture);
            }
        }
        sdl->GL_DeleteContext(ourWindowContext);
    }
    if (ourWindow) {
        sdl->DestroyWindow(ourWindow);
        sdl->QuitSubSystem(SDL_INIT_VIDEO);
    }
    ourTexture = ourWindowFramebuffer = 0;
    ourWindowContext = nullptr;
    ourWindow = nullptr;
    ourTextureWidth = ourTextureHeight = 0;
    if (ourWindowPicture) {
        delete ourWindowPicture;
        ourWindowPicture = nullptr;
    }
    ourAccelerated = ourVsync = false;
}

bool VIHostWindowHasVsync() {
    return ourVsync;
}
