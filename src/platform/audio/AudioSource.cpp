/*
 * Holds the settings, pause flag and fade state of one output and passes playback requests to the
 * active AudioSystem, which owns the actual sounds. With no active system the setters still store
 * their values, playback requests do nothing and queries report silence. Enabling the component
 * can start its clip, and disabling or destroying it stops everything it plays.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioSystem.h"
#include "platform/log/Log.h"
#include "platform/math/Math.h"

namespace platform
{

AudioSource::AudioSource(const AudioSource& other)
    : Component(other), kind(other.kind), playOnAwake(other.playOnAwake), m_clip(other.m_clip),
      m_volume(other.m_volume), m_loop(other.m_loop), m_mute(other.m_mute)
{
}

AudioSource::~AudioSource()
{
    // Sounds point at this output; none may outlive it, created or not.
    if (AudioSystem* system = AudioSystem::Active()) system->Forget(*this);
}

void AudioSource::SetClip(AudioClipRef clip)
{
    // Setting the clip already in use leaves it playing without a restart.
    if (clip == m_clip) return;
    if (AudioSystem* system = AudioSystem::Active()) system->StopMain(*this);
    m_clip = std::move(clip);
}

void AudioSource::SetVolume(float volume)
{
    m_volume = math::Clamp01(volume);
    if (AudioSystem* system = AudioSystem::Active()) system->ApplyVolume(*this);
}

void AudioSource::SetMute(bool mute)
{
    // The volume itself is kept, so unmuting brings back the old level.
    m_mute = mute;
    if (AudioSystem* system = AudioSystem::Active()) system->ApplyVolume(*this);
}

bool AudioSource::IsPlaying() const
{
    AudioSystem* system = AudioSystem::Active();
    return system && system->IsPlaying(*this);
}

void AudioSource::Play()
{
    AudioSystem* system = AudioSystem::Active();
    if (!system || !IsActiveAndEnabled()) return;
    // Unpausing also resumes one-shots that were held with the output.
    if (m_paused) system->SetPaused(*this, false);
    // A fade-out in progress would stop the new sound when it ends.
    if (m_stopAfterFade) system->CancelOutputFade(*this);
    system->PlayMain(*this);
}

void AudioSource::Pause()
{
    if (AudioSystem* system = AudioSystem::Active(); system && IsActiveAndEnabled())
        system->SetPaused(*this, true);
}

void AudioSource::UnPause()
{
    if (AudioSystem* system = AudioSystem::Active(); system && IsActiveAndEnabled())
        system->SetPaused(*this, false);
}

void AudioSource::Stop()
{
    if (AudioSystem* system = AudioSystem::Active()) system->StopAll(*this);
}

void AudioSource::PlayOneShot(const AudioClipRef& clip, float volumeScale)
{
    AudioSystem* system = AudioSystem::Active();
    if (!system || !clip || !IsActiveAndEnabled()) return;
    if (m_paused)
    {
        LogDebug(Str("AUDIO: output paused; one-shot ", clip->Name(), " dropped"));
        return;
    }
    system->PlayOneShot(*this, clip, volumeScale);
}

void AudioSource::FadeIn(float seconds)
{
    AudioSystem* system = AudioSystem::Active();
    if (!system || !IsActiveAndEnabled()) return;
    Play();
    // When the clip is missing or fails to load, nothing may be playing, and the fade is then not
    // started. A one-shot still sounding also counts as playing.
    if (IsPlaying()) system->StartOutputFade(*this, 0.0f, 1.0f, seconds, false);
}

void AudioSource::FadeOut(float seconds)
{
    AudioSystem* system = AudioSystem::Active();
    if (!system || !IsActiveAndEnabled() || (!IsPlaying() && !m_paused)) return;
    // Starts from the current level, so a fade-out called when a fade-in has reached 0.4 runs from
    // 0.4 to 0 without a jump. On a paused output the fade waits until it is unpaused.
    system->StartOutputFade(*this, m_fadeLevel, 0.0f, seconds, true);
}

int AudioSource::ActiveOneShots() const
{
    AudioSystem* system = AudioSystem::Active();
    return system ? system->ActiveOneShots(*this) : 0;
}

std::vector<AudioVoiceInfo> AudioSource::Voices() const
{
    AudioSystem* system = AudioSystem::Active();
    return system ? system->VoicesOf(*this) : std::vector<AudioVoiceInfo>{};
}

void AudioSource::OnEnabled()
{
    if (playOnAwake && m_clip) Play();
}

void AudioSource::OnDisabled()
{
    // A disabled output plays nothing; its DoFade tweens go on (they only set the volume).
    if (AudioSystem* system = AudioSystem::Active()) system->StopAll(*this);
}

void AudioSource::OnDestroyed()
{
    // The destructor calls Forget again. The second call finds no sounds left, so running both
    // does no harm.
    if (AudioSystem* system = AudioSystem::Active()) system->Forget(*this);
}

} // namespace platform
