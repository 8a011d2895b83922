/*
 * Loads SDL with dlopen on the first call of Sdl() and fills one SdlLibrary with a pointer to each
 * function it uses. The struct lives in a function-local static that a lambda initializes, so the
 * language runs the load once even when several threads call first, and every later call returns
 * the same object. If the library or any required symbol is missing, the struct comes back with
 * loaded false and whatever pointers were found. The handle is never closed, so the pointers stay
 * valid for the rest of the run.
 */
#include "sdl/sdl_library.h"

#include <dlfcn.h>

#include <type_traits>

namespace zemblox {

const SdlLibrary& Sdl() {
  static const SdlLibrary library = [] {
    SdlLibrary s;
    // RTLD_NOW resolves all of SDL's own symbols here, so a broken install fails at this call
    // rather than at some later SDL call; RTLD_LOCAL keeps SDL's symbols out of the lookup of
    // libraries opened afterwards.
    void* handle = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    // No library: every pointer stays null and loaded stays false.
    if (!handle) return s;
    bool all = true;
    // Casts the dlsym result to the field's own pointer type (remove_reference strips the
    // reference that auto& adds). A missing symbol clears all, but the remaining lookups still
    // run.
    const auto get = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(handle, name));
      all = all && fn != nullptr;
    };
    get(s.SetHint, "SDL_SetHint");
    get(s.WasInit, "SDL_WasInit");
    get(s.InitSubSystem, "SDL_InitSubSystem");
    get(s.QuitSubSystem, "SDL_QuitSubSystem");
    get(s.ClearError, "SDL_ClearError");
    get(s.GetError, "SDL_GetError");
    get(s.OpenAudioDevice, "SDL_OpenAudioDevice");
    get(s.CloseAudioDevice, "SDL_CloseAudioDevice");
    get(s.PauseAudioDevice, "SDL_PauseAudioDevice");
    get(s.LockAudioDevice, "SDL_LockAudioDevice");
    get(s.UnlockAudioDevice, "SDL_UnlockAudioDevice");
    get(s.MixAudioFormat, "SDL_MixAudioFormat");
    get(s.RWFromFile, "SDL_RWFromFile");
    get(s.LoadWAV_RW, "SDL_LoadWAV_RW");
    get(s.FreeWAV, "SDL_FreeWAV");
    get(s.BuildAudioCVT, "SDL_BuildAudioCVT");
    get(s.ConvertAudio, "SDL_ConvertAudio");
    get(s.PollEvent, "SDL_PollEvent");
    get(s.NumJoysticks, "SDL_NumJoysticks");
    get(s.JoystickInstanceID, "SDL_JoystickInstanceID");
    get(s.JoystickGetDeviceInstanceID, "SDL_JoystickGetDeviceInstanceID");
    get(s.IsGameController, "SDL_IsGameController");
    get(s.GameControllerOpen, "SDL_GameControllerOpen");
    get(s.GameControllerClose, "SDL_GameControllerClose");
    get(s.GameControllerName, "SDL_GameControllerName");
    get(s.GameControllerGetJoystick, "SDL_GameControllerGetJoystick");
    get(s.GameControllerGetButton, "SDL_GameControllerGetButton");
    get(s.GameControllerGetAxis, "SDL_GameControllerGetAxis");
    get(s.GameControllerRumble, "SDL_GameControllerRumble");
    get(s.GameControllerAddMappingsFromRW, "SDL_GameControllerAddMappingsFromRW");
    // Looked up outside get so that its absence leaves loaded alone; callers must test this
    // pointer for null themselves.
    s.GameControllerPath =
        reinterpret_cast<decltype(s.GameControllerPath)>(::dlsym(handle, "SDL_GameControllerPath"));
    s.loaded = all;
    return s;
  }();
  return library;
}

}  // namespace zemblox
