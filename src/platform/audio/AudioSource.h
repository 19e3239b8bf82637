// An audio output on an object: plays its clip, overlapping one-shots, or the music stream.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/object/Component.h"
#include "platform/tween/Tween.h"

#include <cstdint>
#include <vector>

namespace platform
{

enum class AudioOutputKind
{
    Effects, // its own channel group: Pause/Stop touch only this output's sounds
    Music,   // the one music stream; a music output that plays takes it from any other
};

// One sound of an output as the mixer has it (tests and tools read these).
struct AudioVoiceInfo
{
    AudioClipRef clip;
    float volume = 0.0f;  // effective 0..1: output volume x fade x one-shot scale (0 when muted)
    bool oneShot = false; // PlayOneShot, as opposed to the output's own clip
    bool paused = false;
    bool music = false; // the music stream
    int channel = -1;   // mixer channel (-1 for the music stream)
};

// Rules every backend keeps (with no device the same state is simulated on real time):
//  - a disabled output, or one on an inactive object, plays nothing; disabling stops it;
//  - Play restarts the output's clip (one-shots keep sounding); Stop silences everything;
//  - Pause holds every sound of the output until UnPause; one-shots asked for while it is
//    paused are dropped, Play unpauses;
//  - loop applies when playback starts; volume and mute apply at once to every sound.
class AudioSource : public Component
{
public:
    AudioOutputKind kind = AudioOutputKind::Effects; // set before the first play
    bool playOnAwake = false;                        // play the clip each time it is enabled

    AudioSource() = default;
    // A copy shares the settings, not the sounds or the channel group.
    AudioSource(const AudioSource& other);
    ~AudioSource() override;

    const AudioClipRef& Clip() const { return m_clip; }
    // Changing the clip stops the output's own sound (not its one-shots).
    void SetClip(AudioClipRef clip);
    float Volume() const { return m_volume; }
    void SetVolume(float volume); // clamped to 0..1
    bool Loop() const { return m_loop; }
    void SetLoop(bool loop) { m_loop = loop; }
    bool Mute() const { return m_mute; }
    void SetMute(bool mute);

    // A sound of this output is playing and not paused.
    bool IsPlaying() const;
    bool IsPaused() const { return m_paused; }

    void Play();
    void Pause();
    void UnPause();
    void Stop();
    // Plays clip once at volume x volumeScale on a channel of its own, mixed with the others.
    void PlayOneShot(const AudioClipRef& clip, float volumeScale = 1.0f);

    // Starts the clip and ramps the output from silence to its volume over seconds (real time).
    void FadeIn(float seconds);
    // Ramps to silence over seconds (real time), then stops.
    void FadeOut(float seconds);
    // The fade multiplier 0..1 the volume is scaled by (1 outside fades).
    float FadeLevel() const { return m_fadeLevel; }

    // One-shots of this output still sounding (paused ones included).
    int ActiveOneShots() const;
    std::vector<AudioVoiceInfo> Voices() const;

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    friend class AudioSystem;

    AudioClipRef m_clip;
    float m_volume = 1.0f;
    bool m_loop = false;
    bool m_mute = false;
    bool m_paused = false;
    int m_group = -1; // mixer channel group tag; -1 until the first sound
    // Output fade: level moves from m_fadeFrom to m_fadeTo over m_fadeDuration real seconds.
    float m_fadeLevel = 1.0f;
    float m_fadeFrom = 1.0f;
    float m_fadeTo = 1.0f;
    float m_fadeDuration = 0.0f;
    float m_fadeElapsed = 0.0f;
    bool m_fading = false;
    bool m_stopAfterFade = false;
};

// Tweens the output's volume to endVolume over duration seconds: a tween of the tween library
// like any other (game time unless SetUpdate(true), its default ease, OnComplete, Kill), whose
// target is the output, so Tweens::Kill(source) stops it and it ends quietly with the output.
Tween DoFade(AudioSource* source, float endVolume, float duration);

} // namespace platform
