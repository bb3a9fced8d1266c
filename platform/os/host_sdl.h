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
    decltype(&SDL_CreateRenderer) CreateRenderer;
    decltype(&SDL_DestroyRenderer) DestroyRenderer;
    decltype(&SDL_CreateTexture) CreateTexture;
    decltype(&SDL_DestroyTexture) DestroyTexture;
    decltype(&SDL_UpdateTexture) UpdateTexture;
    decltype(&SDL_LockTexture) LockTexture;
    decltype(&SDL_UnlockTexture) UnlockTexture;
    decltype(&SDL_SetRenderDrawColor) SetRenderDrawColor;
    decltype(&SDL_RenderClear) RenderClear;
    decltype(&SDL_RenderCopy) RenderCopy;
    decltype(&SDL_RenderPresent) RenderPresent;
    decltype(&SDL_RenderReadPixels) RenderReadPixels;
    decltype(&SDL_GetRendererOutputSize) GetRendererOutputSize;
    decltype(&SDL_GetRendererInfo) GetRendererInfo;
    decltype(&SDL_GL_MakeCurrent) GL_MakeCurrent;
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
