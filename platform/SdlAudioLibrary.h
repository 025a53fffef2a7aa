#pragma once

#include <string>

#include <SDL.h>

#include "platform/Result.h"

namespace korvel {

/// The part of SDL that the sound player uses, loaded with dlopen the first time a sound is
/// played, so that a program that never plays one (the tool's other commands, a start of the
/// desktop program) neither loads SDL nor the audio libraries behind it. SDL's headers give the
/// types; the functions are looked up by name in SDL's runtime library. Once loaded it stays
/// loaded for the life of the process.
struct SdlAudioLibrary {
    /// The loaded library, or why it cannot be had (no SDL installed, a function missing).
    /// Loads it on the first call; safe to call from any thread.
    static Result<const SdlAudioLibrary*, std::string> Load();

    decltype(&SDL_GetError) GetError = nullptr;
    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_Init) Init = nullptr;
    decltype(&SDL_Quit) Quit = nullptr;
    decltype(&SDL_LogSetOutputFunction) LogSetOutputFunction = nullptr;
    decltype(&SDL_RWFromConstMem) RWFromConstMem = nullptr;
    decltype(&SDL_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&SDL_FreeWAV) FreeWAV = nullptr;
    decltype(&SDL_NewAudioStream) NewAudioStream = nullptr;
    decltype(&SDL_AudioStreamPut) AudioStreamPut = nullptr;
    decltype(&SDL_AudioStreamGet) AudioStreamGet = nullptr;
    decltype(&SDL_AudioStreamFlush) AudioStreamFlush = nullptr;
    decltype(&SDL_FreeAudioStream) FreeAudioStream = nullptr;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&SDL_QueueAudio) QueueAudio = nullptr;
    decltype(&SDL_ClearQueuedAudio) ClearQueuedAudio = nullptr;
    decltype(&SDL_GetQueuedAudioSize) GetQueuedAudioSize = nullptr;
};

} // namespace korvel
