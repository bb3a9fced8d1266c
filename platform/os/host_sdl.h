// SDL2, loaded the first time a host output asks for it instead of linked into every program:
// loading SDL and the fifty libraries it pulls in costs each process about a tenth of a second
// of start-up, which every test process paid though almost none of them opens a device.
#pragma once

#include <SDL2/SDL.h>

// The SDL calls the host outputs use, resolved from the loaded library.
struct SHostSdl {
    decltype(&SDL_InitSubSystem) InitSubSystem;
    decltype(&SDL_QuitSubSystem) QuitSubSystem;
    decltype(&SDL_GetError) GetError;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice;
    // The window (platform/vi).
    decltype(&SDL_CreateWindow) CreateWindow;
    decltype(&SDL_DestroyWindow) DestroyWindow;
    decltype(&SDL_GL_SetAttribute) GL_SetAttribute;
    decltype(&SDL_GL_CreateContext) GL_CreateContext;
    decltype(&SDL_GL_DeleteContext) GL_DeleteContext;
    decltype(&SDL_GL_MakeCurrent) GL_MakeCurrent;
    decltype(&SDL_GL_SetSwapInterval) GL_SetSwapInterval;
    decltype(&SDL_GL_SwapWindow) GL_SwapWindow;
    decltype(&SDL_GL_GetDrawableSize) GL_GetDrawableSize;
    decltype(&SDL_TLSCleanup) TLSCleanup; // a thread SDL did not start frees SDL's data of it
    decltype(&SDL_GetWindowSurface) GetWindowSurface;
    decltype(&SDL_UpdateWindowSurface) UpdateWindowSurface;
    decltype(&SDL_ConvertPixels) ConvertPixels;
    // Events.
    decltype(&SDL_PollEvent) PollEvent;
    decltype(&SDL_PushEvent) PushEvent;
    // Game controllers (platform/pad).
    decltype(&SDL_GameControllerOpen) GameControllerOpen;
    decltype(&SDL_GameControllerClose) GameControllerClose;
    decltype(&SDL_GameControllerGetJoystick) GameControllerGetJoystick;
    decltype(&SDL_JoystickInstanceID) JoystickInstanceID;
};

// The loaded calls, or null when SDL2 or one of its calls is missing (`hostSdlLoadError` says
// what). Loads on the first call only; safe from any thread.
const SHostSdl* hostSdl();
const char* hostSdlLoadError();
// Whether SDL2 has been loaded into this process.
bool hostSdlLoaded();
