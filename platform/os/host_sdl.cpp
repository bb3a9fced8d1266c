// SDL2 loaded on first use (see host_sdl.h).
#include "platform/os/host_sdl.h"

#include "platform/os/os_alloc.h"

#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>

namespace {

// Loads SDL2 at run time and hands out a table of its functions. The first hostSdl() call runs
// load() under a once flag; load() opens the library, fills ourCalls entry by entry and publishes
// its address through ourLoaded only when every lookup succeeded. Callers therefore get either a
// complete table or null, and after a failed load ourError holds the reason.
SHostSdl ourCalls;
// Stays null until the table is complete, so hostSdlLoaded() can ask without starting a load.
std::atomic<const SHostSdl*> ourLoaded{nullptr};
char ourError[256] = "";
std::once_flag ourOnce;

template <typename T> bool resolve(void* library, const char* name, T& call) {
    call = reinterpret_cast<T>(dlsym(library, name));
    if (!call) {
        std::snprintf(ourError, sizeof ourError, "SDL2 has no %s", name);
    }
    return call != nullptr;
}

void load() {
    // The loader's and SDL's allocations are the host's, not the engine heaps'.
    OSHostAllocScope host;
    // RTLD_NOW reports unresolved symbols here rather than at a later call. The handle is not
    // closed after a successful load, because the table's pointers are valid only while the
    // library stays mapped.
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        std::snprintf(ourError, sizeof ourError, "%s", why ? why : "libSDL2-2.0.so.0 cannot be loaded");
        return;
    }
    // The chain stops at the first missing name, so the error names that one. Entries filled
    // before it stay unpublished.
    if (resolve(library, "SDL_InitSubSystem", ourCalls.InitSubSystem) &&
        resolve(library, "SDL_QuitSubSystem", ourCalls.QuitSubSystem) &&
        resolve(library, "SDL_GetError", ourCalls.GetError) &&
        resolve(library, "SDL_OpenAudioDevice", ourCalls.OpenAudioDevice) &&
        resolve(library, "SDL_PauseAudioDevice", ourCalls.PauseAudioDevice) &&
        resolve(library, "SDL_CloseAudioDevice", ourCalls.CloseAudioDevice) &&
        resolve(library, "SDL_CreateWindow", ourCalls.CreateWindow) &&
        resolve(library, "SDL_DestroyWindow", ourCalls.DestroyWindow) &&
        resolve(library, "SDL_GL_SetAttribute", ourCalls.GL_SetAttribute) &&
        resolve(library, "SDL_GL_CreateContext", ourCalls.GL_CreateContext) &&
        resolve(library, "SDL_GL_DeleteContext", ourCalls.GL_DeleteContext) &&
        resolve(library, "SDL_GL_MakeCurrent", ourCalls.GL_MakeCurrent) &&
        resolve(library, "SDL_GL_SetSwapInterval", ourCalls.GL_SetSwapInterval) &&
        resolve(library, "SDL_GL_SwapWindow", ourCalls.GL_SwapWindow) &&
        resolve(library, "SDL_GL_GetDrawableSize", ourCalls.GL_GetDrawableSize) &&
        resolve(library, "SDL_TLSCleanup", ourCalls.TLSCleanup) &&
        resolve(library, "SDL_GetWindowSurface", ourCalls.GetWindowSurface) &&
        resolve(library, "SDL_UpdateWindowSurface", ourCalls.UpdateWindowSurface) &&
        resolve(library, "SDL_ConvertPixels", ourCalls.ConvertPixels) &&
        resolve(library, "SDL_PollEvent", ourCalls.PollEvent) &&
        resolve(library, "SDL_PushEvent", ourCalls.PushEvent) &&
        resolve(library, "SDL_GameControllerOpen", ourCalls.GameControllerOpen) &&
        resolve(library, "SDL_GameControllerClose", ourCalls.GameControllerClose) &&
        resolve(library, "SDL_GameControllerGetJoystick", ourCalls.GameControllerGetJoystick) &&
        resolve(library, "SDL_JoystickInstanceID", ourCalls.JoystickInstanceID)) {
        ourLoaded = &ourCalls;
    }
}

} // namespace

const SHostSdl* hostSdl() {
    // A failed load() also returns normally and so uses up the flag: later calls return null
    // without trying again.
    std::call_once(ourOnce, load);
    return ourLoaded.load();
}

const char* hostSdlLoadError() {
    return ourError;
}

bool hostSdlLoaded() {
    return ourLoaded.load() != nullptr;
}
