// Inside the audio layer only: SDL_mixer, opened when the sound device first opens. Linked at
// start, it brings fourteen more libraries (its decoders, FluidSynth and theirs) into every run:
// a third of a headless one-frame run's work went to loading and linking them.
#pragma once

#include <SDL_mixer.h>

namespace platform::mix
{

// Opens the library the first time; false when it cannot be opened (the reason is logged once).
// Until it is open every function below does nothing and returns 0 or null.
bool Load();

#define CATJAR_MIX_FUNCTIONS(X)                                                                              \
    X(Init)                                                                                                  \
    X(Quit)                                                                                                  \
    X(OpenAudio)                                                                                             \
    X(CloseAudio)                                                                                            \
    X(QuerySpec)                                                                                             \
    X(AllocateChannels)                                                                                      \
    X(LoadWAV)                                                                                               \
    X(LoadMUS)                                                                                               \
    X(FreeChunk)                                                                                             \
    X(FreeMusic)                                                                                             \
    X(MusicDuration)                                                                                         \
    X(GroupChannel)                                                                                          \
    X(HaltGroup)                                                                                             \
    X(Volume)                                                                                                \
    X(VolumeMusic)                                                                                           \
    X(PlayChannel)                                                                                           \
    X(PlayMusic)                                                                                             \
    X(HaltChannel)                                                                                           \
    X(HaltMusic)                                                                                             \
    X(Pause)                                                                                                 \
    X(Resume)                                                                                                \
    X(PauseMusic)                                                                                            \
    X(ResumeMusic)                                                                                           \
    X(Playing)                                                                                               \
    X(PlayingMusic)

#define CATJAR_MIX_DECLARE(name) extern decltype(&::Mix_##name) name;
CATJAR_MIX_FUNCTIONS(CATJAR_MIX_DECLARE)
#undef CATJAR_MIX_DECLARE

} // namespace platform::mix
