// Inside the audio layer only: the SDL_mixer data behind a clip.
#pragma once

#include "platform/audio/AudioClip.h"

#include "platform/audio/Mixer.h"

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
        if (music) mix::FreeMusic(music);
        if (chunk) mix::FreeChunk(chunk);
    }
};

} // namespace platform
