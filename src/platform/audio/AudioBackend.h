// Inside the audio layer only: the SDL_mixer data behind a clip.
#pragma once

#include "platform/audio/AudioClip.h"

#include <SDL_mixer.h>

namespace platform
{

struct AudioClip::Decoded
{
    Mix_Chunk* chunk = nullptr; // effects: decoded whole
    Mix_Music* music = nullptr; // music: streamed while it plays

    Decoded() = default;
    Decoded(const Decoded&) = delete;
    Decoded& operator=(const Decoded&) = delete;
    ~Decoded()
    {
        // Both free calls halt whatever still plays the data.
        if (music) Mix_FreeMusic(music);
        if (chunk) Mix_FreeChunk(chunk);
    }
};

} // namespace platform
