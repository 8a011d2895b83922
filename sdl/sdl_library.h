// SDL, opened at run time. Linked to the executable it would bring its forty-odd libraries
// (sound servers and their codecs, Wayland, DRM) into every start-up, before the window can show;
// the sound and the pads open it once the menu is on screen instead. Whoever needs it first
// loads it, and it stays for the rest of the run.
#pragma once

#include <SDL.h>

namespace zemblox {

struct SdlLibrary {
  // Common
  decltype(&::SDL_SetHint) SetHint = nullptr;
  decltype(&::SDL_WasInit) WasInit = nullptr;
  decltype(&::SDL_InitSubSystem) InitSubSystem = nullptr;
  decltype(&::SDL_QuitSubSystem) QuitSubSystem = nullptr;
  decltype(&::SDL_ClearError) ClearError = nullptr;
  decltype(&::SDL_GetError) GetError = nullptr;
  // Sound
  decltype(&::SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
  decltype(&::SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
  decltype(&::SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
  decltype(&::SDL_LockAudioDevice) LockAudioDevice = nullptr;
  decltype(&::SDL_UnlockAudioDevice) UnlockAudioDevice = nullptr;
  decltype(&::SDL_MixAudioFormat) MixAudioFormat = nullptr;
  decltype(&::SDL_RWFromFile) RWFromFile = nullptr;
  decltype(&::SDL_LoadWAV_RW) LoadWAV_RW = nullptr;
  decltype(&::SDL_FreeWAV) FreeWAV = nullptr;
  decltype(&::SDL_BuildAudioCVT) BuildAudioCVT = nullptr;
  decltype(&::SDL_ConvertAudio) ConvertAudio = nullptr;
  // Pads
  decltype(&::SDL_PollEvent) PollEvent = nullptr;
  decltype(&::SDL_NumJoysticks) NumJoysticks = nullptr;
  decltype(&::SDL_JoystickInstanceID) JoystickInstanceID = nullptr;
  decltype(&::SDL_JoystickGetDeviceInstanceID) JoystickGetDeviceInstanceID = nullptr;
  decltype(&::SDL_IsGameController) IsGameController = nullptr;
  decltype(&::SDL_GameControllerOpen) GameControllerOpen = nullptr;
  decltype(&::SDL_GameControllerClose) GameControllerClose = nullptr;
  decltype(&::SDL_GameControllerName) GameControllerName = nullptr;
  decltype(&::SDL_GameControllerGetJoystick) GameControllerGetJoystick = nullptr;
  decltype(&::SDL_GameControllerGetButton) GameControllerGetButton = nullptr;
  decltype(&::SDL_GameControllerGetAxis) GameControllerGetAxis = nullptr;
  decltype(&::SDL_GameControllerRumble) GameControllerRumble = nullptr;
  decltype(&::SDL_GameControllerAddMappingsFromRW) GameControllerAddMappingsFromRW = nullptr;
  // Newer than the rest (SDL 2.24): may be missing, and nothing else depends on it.
  decltype(&::SDL_GameControllerPath) GameControllerPath = nullptr;

  // Every function above was found. When not, none may be called: no sound and no pads, as on a
  // machine without SDL.
  bool loaded = false;
};

// Loads the library on the first call (thread-safe), later calls only look.
const SdlLibrary& Sdl();

}  // namespace zemblox
