// The SDL2 window that plays the TV (see vi_window.h).
#define GL_GLEXT_PROTOTYPES
#include "platform/vi/vi_window.h"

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
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace {

SDL_Window* ourWindow = nullptr;
class CPresenter;
CPresenter* ourPresenter = nullptr; // the real clock's presenting thread, while the window is open
bool ourFailed = false;             // said once: the run stays headless
pthread_t ourOwner;                 // the thread that opened the window: SDL's video calls stay on it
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

// The real clock's presents, on a thread of the window's own that holds the window's GL context
// from its creation to its deletion: the frame thread copies the shown frame's rows and returns,
// and the thread widens, uploads, blits and swaps, its swap waiting for the display's retrace.
// So the frame thread never switches GL contexts for the window (a round trip to the X server
// each way) and GX's context stays current on it. SDL allows a GL context's calls from another
// thread (SDL's X11 video starts Xlib's thread support for this); the window's own calls stay
// with its owner, which reads the drawable's size and the frame's place and hands them with the
// frame. A frame handed while another is still on its way replaces it: the newest wins, and no
// queue grows behind a present that waits for the display.
class CPresenter {
  public:
    // Starts the thread and waits until it has made the context and its vsync; false with the
    // reason when it cannot, and no thread is left.
    bool start(const SHostSdl& sdl, SDL_Window* window, std::string* why);
    // The frame (`xfb` as VIHostPresent's) for a picture of `w` x `h` with the frame in `r`.
    void hand(const uint16_t* xfb, int width, int height, int w, int h, const SDL_Rect& r);
    // Returns once every frame handed so far is on the window (or replaced by one that is).
    void finish();
    // The window's picture as presented last, RGB rows top first; false when its size differs.
    bool read(uint8_t* rgb, int width, int height);
    // Deletes the context and joins the thread; the window is the owner's to destroy after.
    void stop();

  private:
    struct SFrame {
        std::vector<uint16_t> rows; // the shown frame as handed; empty for black
        int width = 0, height = 0;  // the frame's
        int w = 0, h = 0;           // the window's picture's
        SDL_Rect rect{};            // the frame's place in the picture
        uint64_t number = 0;
    };

    void run();
    bool makeContext(std::string* why);
    void show(int slot);
    bool ensureTexture(int w, int h);
    void blitToWindow();
    void readBack();
    void deleteContext();

    const SHostSdl* mSdl = nullptr;
    SDL_Window* mWindow = nullptr;
    std::thread mThread;
    std::mutex mMutex;
    std::condition_variable mWake; // the thread's: a frame, a read or the stop
    std::condition_variable mDone; // the owner's: started, shown, read
    // A slot neither pending nor taken is the owner's to fill; the rest is under mMutex.
    SFrame mFrames[2];
    int mPending = -1;          // the slot handed and not yet taken
    int mTaken = -1;            // the slot the thread reads from
    uint64_t mHanded = 0;       // the number of the last frame handed
    uint64_t mShown = 0;        // of the last frame swapped to the window
    uint8_t* mReadTo = nullptr; // a read asked for, of mReadWidth x mReadHeight
    int mReadWidth = 0, mReadHeight = 0;
    bool mReadOk = false;
    bool mStarted = false, mRunning = false, mStop = false;
    std::string mWhy;
    // The thread's own.
    SDL_GLContext mContext = nullptr;
    GLuint mTexture = 0;     // the window's picture, window-sized
    GLuint mFramebuffer = 0; // reads the texture for the blit to the window
    int mTextureWidth = 0, mTextureHeight = 0;
    std::vector<uint32_t> mPicture; // the picture's XRGB pixels on their way to the texture
};

bool CPresenter::start(const SHostSdl& sdl, SDL_Window* window, std::string* why) {
    mSdl = &sdl;
    mWindow = window;
    mThread = std::thread([this] { run(); });
    std::unique_lock<std::mutex> lock(mMutex);
    mDone.wait(lock, [this] { return mStarted; });
    if (mRunning) {
        return true;
    }
    *why = mWhy;
    lock.unlock();
    mThread.join();
    return false;
}

// The rows copied on the frame thread: 0.03 ms of its time where widening them there took 0.2
// (0.07 ms against 0.5 of wall time); the thread widens them instead.
void CPresenter::hand(const uint16_t* xfb, int width, int height, int w, int h, const SDL_Rect& r) {
    int slot = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mPending = -1; // replaced
        slot = mTaken == 0 ? 1 : 0;
    }
    SFrame& f = mFrames[slot]; // neither pending nor taken: the thread leaves it alone
    f.width = width;
    f.height = height;
    f.w = w;
    f.h = h;
    f.rect = r;
    if (xfb) {
        f.rows.assign(xfb, xfb + size_t(width) * size_t(height));
    } else {
        f.rows.clear();
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        f.number = ++mHanded;
        mPending = slot;
    }
    mWake.notify_one();
}

void CPresenter::finish() {
    std::unique_lock<std::mutex> lock(mMutex);
    mDone.wait(lock, [this] { return mShown >= mHanded || !mRunning; });
}

bool CPresenter::read(uint8_t* rgb, int width, int height) {
    // The thread shows a frame handed before it takes a read: the read sees the last one.
    std::unique_lock<std::mutex> lock(mMutex);
    if (!mRunning) {
        return false;
    }
    mReadTo = rgb;
    mReadWidth = width;
    mReadHeight = height;
    mWake.notify_one();
    mDone.wait(lock, [this] { return !mReadTo; });
    return mReadOk;
}

void CPresenter::stop() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStop = true;
    }
    mWake.notify_one();
    mThread.join();
}

void CPresenter::run() {
    // Not a thread of the engine's: global new serves it from the host's allocator.
    std::string why;
    bool made = makeContext(&why);
    if (made) {
        // Named as tests and profilers find it, before the owner goes on; after the context,
        // whose driver threads would inherit the name.
        pthread_setname_np(pthread_self(), "vi-present");
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStarted = true;
        mRunning = made;
        mWhy = why;
    }
    mDone.notify_all();
    if (!made) {
        mSdl->TLSCleanup();
        return;
    }
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mWake.wait(lock, [this] { return mStop || mPending >= 0 || mReadTo; });
        if (mStop) {
            break;
        }
        if (mPending >= 0) {
            int slot = mTaken = mPending;
            mPending = -1;
            lock.unlock();
            show(slot);
            lock.lock();
        } else {
            lock.unlock();
            readBack();
            lock.lock();
            mReadTo = nullptr;
        }
        mDone.notify_all();
    }
    mRunning = false;
    lock.unlock();
    deleteContext();
    mSdl->TLSCleanup();
}

// Through EGL, as GX's own context is (GLX refuses a thread that has an EGL context current).
bool CPresenter::makeContext(std::string* why) {
    mContext = mSdl->GL_CreateContext(mWindow); // and makes it current on this thread
    if (!mContext) {
        *why = mSdl->GetError(); // SDL's errors are each thread's own
        return false;
    }
    if (mSdl->GL_SetSwapInterval(1) != 0) {
        *why = "the context cannot wait for the retrace";
        deleteContext();
        return false;
    }
    return true;
}

// The frame widened, scaled and framed into the window's picture on the processor (one pass,
// as for the window's surface), then to the texture and the window, which both only copy it.
void CPresenter::show(int slot) {
    const SFrame& f = mFrames[slot];
    const int w = f.w, h = f.h;
    const uint64_t number = f.number;
    bool drawn = w > 0 && h > 0 && ensureTexture(w, h);
    if (drawn) {
        mPicture.resize(size_t(w) * size_t(h));
        SVIPixelTarget target;
        target.pixels = mPicture.data();
        target.width = w;
        target.height = h;
        target.pitch = w * 4;
        VIFramePixels(f.rows.empty() ? nullptr : f.rows.data(), f.width, f.height, target, f.rect.x, f.rect.y, f.rect.w,
                      f.rect.h);
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mTaken = -1; // the frame thread may fill the slot again
    }
    if (drawn) {
        glBindTexture(GL_TEXTURE_2D, mTexture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, mPicture.data());
        blitToWindow();
        mSdl->GL_SwapWindow(mWindow);
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mShown = number;
}

// A texture of the window's size, kept until the window changes size. Unsized RGBA with BGRA
// bytes: Mesa then holds it as B8G8R8A8, the window's own layout, so that its upload and the
// blit both copy (a sized RGBA8 is held the other way round and converted pixel by pixel).
bool CPresenter::ensureTexture(int w, int h) {
    if (mTexture && mTextureWidth == w && mTextureHeight == h) {
        return true;
    }
    if (!mTexture) {
        glGenTextures(1, &mTexture);
        glGenFramebuffers(1, &mFramebuffer);
    }
    glBindTexture(GL_TEXTURE_2D, mTexture);
    // Only ever blitted from, never sampled: no filter or mipmap state is needed.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mTexture, 0);
    bool ok = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    mTextureWidth = ok ? w : 0;
    mTextureHeight = ok ? h : 0;
    return ok;
}

// The texture to the window's back buffer. Mesa keeps a window's rows top first, as the
// texture's are: a blit that turns the picture over is a straight copy of its memory, where
// one that keeps GL's orientation, or any draw, is a pass of llvmpipe's shaders over every
// pixel (more than a millisecond). So the picture is scaled and framed before, into the texture.
void CPresenter::blitToWindow() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, mTextureWidth, mTextureHeight, 0, mTextureHeight, mTextureWidth, 0, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
}

// The back buffer is undefined after a swap: blit the same picture again and read it (GL's
// rows bottom first).
void CPresenter::readBack() {
    const int width = mReadWidth, height = mReadHeight;
    mReadOk = false;
    if (!mTexture || mTextureWidth != width || mTextureHeight != height) {
        return;
    }
    blitToWindow();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> rows(size_t(width) * size_t(height) * 3);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    const size_t row = size_t(width) * 3;
    for (int y = 0; y < height; ++y) {
        std::memcpy(mReadTo + size_t(y) * row, rows.data() + size_t(height - 1 - y) * row, row);
    }
    mReadOk = glGetError() == GL_NO_ERROR;
}

void CPresenter::deleteContext() {
    if (mTexture) {
        glDeleteFramebuffers(1, &mFramebuffer);
        glDeleteTextures(1, &mTexture);
    }
    mTexture = mFramebuffer = 0;
    mTextureWidth = mTextureHeight = 0;
    mSdl->GL_MakeCurrent(mWindow, nullptr);
    mSdl->GL_DeleteContext(mContext);
    mContext = nullptr;
}

// A run that ends with the window open stops the thread before the libraries below it go.
void stopPresenterAtExit() {
    if (ourPresenter) {
        ourPresenter->stop();
        delete ourPresenter;
        ourPresenter = nullptr;
    }
}

SDL_Window* createWindow(const SHostSdl& sdl, int width, int height, uint32_t flags) {
    char title[96];
    windowTitle(title, sizeof title);
    return sdl.CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                            SDL_WINDOW_RESIZABLE | flags);
}

// On the real clock, a window with GL whose presenting thread swaps in step with the display's
// retrace, so that a frame is never torn. On the virtual clock frames run as fast as they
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
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(stopPresenterAtExit);
    }
    std::string why;
    CPresenter* presenter = new CPresenter;
    if (presenter->start(sdl, ourWindow, &why)) {
        ourPresenter = presenter;
        return true;
    }
    delete presenter;
    OSReport("VI: no vsync (%s); the window shows frames without it\n", why.c_str());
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
    if (ourPresenter) {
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

void present(const SHostSdl& sdl, const void* xfb, int width, int height) {
    if (ourPresenter) {
        int w = 0, h = 0;
        outputSize(sdl, &w, &h);
        ourPresenter->hand(static_cast<const uint16_t*>(xfb), width, height, w, h, frameRect(sdl));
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
    if (ourPresenter) {
        return ourPresenter->read(rgb, width, height); // after the frames handed before
    }
    // The surface holds what was sent to the server.
    SDL_Surface* surface = sdl->GetWindowSurface(ourWindow);
    SVIPixelTarget target;
    if (!surface || !surfaceTarget(surface, &target)) {
        return false;
    }
    VIPixelsToRgb(target, rgb);
    return true;
}

void VIHostFinishPresents() {
    if (ourPresenter) {
        ourPresenter->finish();
    }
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
    if (ourPresenter) {
        ourPresenter->stop(); // the context goes with the thread, before the window
        delete ourPresenter;
        ourPresenter = nullptr;
    }
    if (ourWindow) {
        sdl->DestroyWindow(ourWindow);
        sdl->QuitSubSystem(SDL_INIT_VIDEO);
    }
    ourWindow = nullptr;
}

bool VIHostWindowHasVsync() {
    return ourPresenter != nullptr;
}
