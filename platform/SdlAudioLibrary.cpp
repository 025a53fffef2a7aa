#include "platform/SdlAudioLibrary.h"

#include <dlfcn.h>

namespace korvel {

namespace {

// SDL 2's runtime library by its soname: the one the distribution's libsdl2 package installs.
constexpr const char* kLibraryName = "libSDL2-2.0.so.0";

template <typename Function>
bool Resolve(void* handle, const char* name, Function& function, std::string& error) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (function == nullptr) {
        error = std::string(kLibraryName) + " has no " + name;
        return false;
    }
    return true;
}

struct Loaded {
    SdlAudioLibrary library;
    std::string error; // empty when the library is usable
};

Loaded LoadLibrary() {
    Loaded loaded;
    // Never closed: SDL keeps threads and handlers of its own while audio is open.
    void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        loaded.error = reason ? reason : std::string(kLibraryName) + " could not be loaded";
        return loaded;
    }
    SdlAudioLibrary& s = loaded.library;
    std::string& e = loaded.error;
    // Each lookup sets the error when it fails; the first that fails ends the chain.
    (void)(Resolve(handle, "SDL_GetError", s.GetError, e) && Resolve(handle, "SDL_SetHint", s.SetHint, e) &&
           Resolve(handle, "SDL_Init", s.Init, e) && Resolve(handle, "SDL_Quit", s.Quit, e) &&
           Resolve(handle, "SDL_LogSetOutputFunction", s.LogSetOutputFunction, e) &&
           Resolve(handle, "SDL_RWFromConstMem", s.RWFromConstMem, e) &&
           Resolve(handle, "SDL_LoadWAV_RW", s.LoadWAV_RW, e) &&
           Resolve(handle, "SDL_FreeWAV", s.FreeWAV, e) &&
           Resolve(handle, "SDL_NewAudioStream", s.NewAudioStream, e) &&
           Resolve(handle, "SDL_AudioStreamPut", s.AudioStreamPut, e) &&
           Resolve(handle, "SDL_AudioStreamGet", s.AudioStreamGet, e) &&
           Resolve(handle, "SDL_AudioStreamFlush", s.AudioStreamFlush, e) &&
           Resolve(handle, "SDL_FreeAudioStream", s.FreeAudioStream, e) &&
           Resolve(handle, "SDL_OpenAudioDevice", s.OpenAudioDevice, e) &&
           Resolve(handle, "SDL_CloseAudioDevice", s.CloseAudioDevice, e) &&
           Resolve(handle, "SDL_PauseAudioDevice", s.PauseAudioDevice, e) &&
           Resolve(handle, "SDL_QueueAudio", s.QueueAudio, e) &&
           Resolve(handle, "SDL_ClearQueuedAudio", s.ClearQueuedAudio, e) &&
           Resolve(handle, "SDL_GetQueuedAudioSize", s.GetQueuedAudioSize, e));
    return loaded;
}

} // namespace

Result<const SdlAudioLibrary*, std::string> SdlAudioLibrary::Load() {
    static const Loaded loaded = LoadLibrary();
    if (!loaded.error.empty()) {
        return loaded.error;
    }
    return &loaded.library;
}

} // namespace korvel
