// The SDL2 window that plays the TV (see vi_window.h).
#include "platform/vi/vi_window.h"

#include "platform/gx/gx.h"
#include "platform/os/host_sdl.h"
#include "platform/os/os.h"
#include "platform/os/os_alloc.h"
#include "platform/os/os_reset.h"
#include "platform/settings/settings.h"
#include "platform/vi/vi.h"
#include "platform/vi/vi_frame_pixels.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <vector>

namespace {

SDL_Window* ourWindow = nullptr;
SDL_Renderer* ourRenderer = nullptr;
SDL_Texture* ourTexture = nullptr;
int ourTextureWidth = 0;
int ourTextureHeight = 0;
bool ourShowing = false;     // the texture holds the last frame (else black); GL only
bool ourFailed = false;      // said once: the run stays headless
bool ourAccelerated = false; // the renderer draws with a GL context of its own
bool ourVsync = false;       // its presents wait for the display's retrace
pthread_t ourOwner;          // the thread that opened the window: SDL's video calls stay on it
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

// SDL's GL renderer makes its own context current on the thread that draws: around its calls,
// this puts GX's back (when it was this thread's) and leaves SDL's released, so that SDL makes
// it current again at its next call instead of drawing into GX's.
class CWindowContextScope {
  public:
    explicit CWindowContextScope(const SHostSdl& sdl)
        : mSdl(sdl), mGXWasCurrent(ourAccelerated && GXHostContextIsCurrent()) {}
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

// On the real clock, a GL renderer whose presents wait for the display's retrace, so that a
// frame is never torn; through EGL, as GX's own context is (GLX refuses a thread that has an
// EGL context current). On the virtual clock frames run as fast as they come: no vsync, and no
// renderer either: the frame goes straight into the window's surface (shared memory with the X
// server), which needs no context and no pass but the one that widens the frame's pixels.
bool openVsync(const SHostSdl& sdl, int width, int height) {
    ourWindow = createWindow(sdl, width, height, SDL_WINDOW_OPENGL);
    if (!ourWindow) {
        return false;
    }
    ourAccelerated = true; // the scope puts GX's context back, even when creation fails half-way
    {
        CWindowContextScope scope(sdl);
        ourRenderer = sdl.CreateRenderer(ourWindow, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    }
    SDL_RendererInfo info{};
    if (ourRenderer && sdl.GetRendererInfo(ourRenderer, &info) == 0 && (info.flags & SDL_RENDERER_ACCELERATED) &&
        (info.flags & SDL_RENDERER_PRESENTVSYNC)) {
        ourVsync = true;
        return true;
    }
    OSReport("VI: no vsync (%s); the window shows frames without it\n",
             ourRenderer ? "the renderer cannot wait for the retrace" : sdl.GetError());
    if (ourRenderer) {
        CWindowContextScope scope(sdl);
        sdl.DestroyRenderer(ourRenderer);
    }
    ourRenderer = nullptr;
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

// The window's picture size: the renderer's output, or the window surface's.
void outputSize(const SHostSdl& sdl, int* w, int* h) {
    *w = *h = 0;
    if (ourRenderer) {
        sdl.GetRendererOutputSize(ourRenderer, w, h);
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

void draw(const SHostSdl& sdl) {
    SDL_Rect r = frameRect(sdl);
    int w = 0, h = 0;
    sdl.GetRendererOutputSize(ourRenderer, &w, &h);
    // Black bars only where the frame leaves some: a clear of the whole window costs the
    // software renderer about as much as the copy.
    if (!ourShowing || !ourTexture || r.w != w || r.h != h) {
        sdl.SetRenderDrawColor(ourRenderer, 0, 0, 0, 255);
        sdl.RenderClear(ourRenderer);
    }
    if (ourShowing && ourTexture) {
        sdl.RenderCopy(ourRenderer, ourTexture, nullptr, &r);
    }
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

// The frame into the texture. The texture has the window's own pixel format (XRGB, as X's
// depth 24 and GL's textures are): SDL then copies it to the window as it stands, where from
// RGB565 its general converter took most of a present's time.
bool updateTexture(const SHostSdl& sdl, const void* xfb, int width, int height) {
    void* pixels = nullptr;
    int pitch = 0;
    if (sdl.LockTexture(ourTexture, nullptr, &pixels, &pitch) != 0) {
        return false;
    }
    SVIPixelTarget target;
    target.pixels = pixels;
    target.width = width;
    target.height = height;
    target.pitch = pitch;
    VIFramePixels(static_cast<const uint16_t*>(xfb), width, height, target, 0, 0, width, height);
    sdl.UnlockTexture(ourTexture);
    return true;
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

void present(const SHostSdl& sdl, const void* xfb, int width, int height) {
    if (!ourRenderer) {
        presentSurface(sdl, xfb, width, height);
        return;
    }
    CWindowContextScope scope(sdl);
    if (!ourTexture || ourTextureWidth != width || ourTextureHeight != height) {
        if (ourTexture) {
            sdl.DestroyTexture(ourTexture);
        }
        ourTexture = sdl.CreateTexture(ourRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
        ourTextureWidth = ourTexture ? width : 0;
        ourTextureHeight = ourTexture ? height : 0;
    }
    ourShowing = xfb && ourTexture && updateTexture(sdl, xfb, width, height);
    draw(sdl);
    sdl.RenderPresent(ourRenderer);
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
    if (!ourRenderer) {
        // The surface holds what was sent to the server.
        SDL_Surface* surface = sdl->GetWindowSurface(ourWindow);
        SVIPixelTarget target;
        if (!surface || !surfaceTarget(surface, &target)) {
            return false;
        }
        VIPixelsToRgb(target, rgb);
        return true;
    }
    // The back buffer is undefined after a present: draw the same picture again and read it.
    OSHostAllocScope host;
    CWindowContextScope scope(*sdl);
    draw(*sdl);
    return sdl->RenderReadPixels(ourRenderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb, width * 3) == 0;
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
    {
        CWindowContextScope scope(*sdl);
        if (ourTexture) {
            sdl->DestroyTexture(ourTexture);
        }
        if (ourRenderer) {
            sdl->DestroyRenderer(ourRenderer);
        }
    }
    if (ourWindow) {
        sdl->DestroyWindow(ourWindow);
        sdl->QuitSubSystem(SDL_INIT_VIDEO);
    }
    ourTexture = nullptr;
    ourRenderer = nullptr;
    ourWindow = nullptr;
    ourTextureWidth = ourTextureHeight = 0;
    ourShowing = false;
    ourAccelerated = ourVsync = false;
}

bool VIHostWindowHasVsync() {
    return ourVsync;
}
