// The SDL2 window that plays the TV (see vi_window.h).
#include "platform/vi/vi_window.h"

#include "platform/os/host_sdl.h"
#include "platform/os/os.h"
#include "platform/os/os_alloc.h"
#include "platform/os/os_reset.h"
#include "platform/settings/settings.h"
#include "platform/vi/vi.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

SDL_Window* ourWindow = nullptr;
SDL_Renderer* ourRenderer = nullptr;
SDL_Texture* ourTexture = nullptr;
int ourTextureWidth = 0;
int ourTextureHeight = 0;
bool ourShowing = false; // the texture holds the last frame (else black)
bool ourFailed = false;  // said once: the run stays headless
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

bool open(const SHostSdl& sdl, int width, int height) {
    // Nor may the window's own framebuffer go through GL (SDL reads its hints from the environment).
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    if (sdl.InitSubSystem(SDL_INIT_VIDEO) != 0) {
        fail("SDL video", sdl.GetError());
        return false;
    }
    char title[96];
    windowTitle(title, sizeof title);
    ourWindow =
        sdl.CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, SDL_WINDOW_RESIZABLE);
    if (!ourWindow) {
        fail("window", sdl.GetError());
        sdl.QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // SDL's software renderer: its GL renderers would make their context current on the thread
    // that draws through our own EGL context, which X refuses. Pacing stays on the retrace.
    uint32_t flags = SDL_RENDERER_SOFTWARE;
    ourRenderer = sdl.CreateRenderer(ourWindow, -1, flags);
    if (!ourRenderer) {
        fail("renderer", sdl.GetError());
        VIHostCloseWindow();
        return false;
    }
    return true;
}

// The frame's place in the window: the largest rectangle of the aspect setting, centred.
SDL_Rect frameRect(const SHostSdl& sdl) {
    int w = 0, h = 0;
    sdl.GetRendererOutputSize(ourRenderer, &w, &h);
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
    sdl.SetRenderDrawColor(ourRenderer, 0, 0, 0, 255);
    sdl.RenderClear(ourRenderer);
    if (ourShowing && ourTexture) {
        SDL_Rect r = frameRect(sdl);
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
    OSHostAllocScope host; // SDL's allocations are the host's
    const SHostSdl* sdl = hostSdl();
    if (!sdl) {
        fail("SDL2", hostSdlLoadError());
        return;
    }
    if (!ourWindow && !open(*sdl, width, height)) {
        return;
    }
    if (!ourTexture || ourTextureWidth != width || ourTextureHeight != height) {
        if (ourTexture) {
            sdl->DestroyTexture(ourTexture);
        }
        ourTexture =
            sdl->CreateTexture(ourRenderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, width, height);
        ourTextureWidth = ourTexture ? width : 0;
        ourTextureHeight = ourTexture ? height : 0;
    }
    ourShowing = xfb && ourTexture && sdl->UpdateTexture(ourTexture, nullptr, xfb, width * 2) == 0;
    draw(*sdl);
    sdl->RenderPresent(ourRenderer);
    pumpEvents(*sdl);
}

bool VIHostWindowIsOpen() {
    return ourWindow != nullptr;
}

bool VIHostReadWindow(uint8_t* rgb, int width, int height) {
    const SHostSdl* sdl = hostSdlLoaded() ? hostSdl() : nullptr;
    if (!sdl || !ourRenderer) {
        return false;
    }
    int w = 0, h = 0;
    sdl->GetRendererOutputSize(ourRenderer, &w, &h);
    if (w != width || h != height) {
        return false;
    }
    // The back buffer is undefined after a present: draw the same picture again and read it.
    OSHostAllocScope host;
    draw(*sdl);
    return sdl->RenderReadPixels(ourRenderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb, width * 3) == 0;
}

void VIHostSetEventHandler(void (*handler)(const SDL_Event& event)) {
    ourEventHandler = handler;
}

bool VIHostFramePoint(int x, int y, float* fx, float* fy) {
    const SHostSdl* sdl = hostSdlLoaded() ? hostSdl() : nullptr;
    if (!sdl || !ourRenderer) {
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
    if (ourTexture) {
        sdl->DestroyTexture(ourTexture);
    }
    if (ourRenderer) {
        sdl->DestroyRenderer(ourRenderer);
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
}
