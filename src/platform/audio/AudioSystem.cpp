/*
 * Plays the outputs' sounds on a fixed set of mixer channels plus one music stream, or simulates
 * them by counting down clip lengths when no device is open. Each effect that sounds is a voice,
 * and the channel owner table must agree with the voice list. An update runs queued loads, drops
 * finished sounds and then steps the fades, while a deferred device opens at the end of a frame.
 * Shutdown releases sounds, then decoded data, then the device, and later play requests are
 * refused.
 */
#include "platform/audio/AudioSystem.h"

#include "platform/audio/AudioBackend.h"
#include "platform/audio/Haptics.h"
#include "platform/log/Log.h"
#include "platform/math/Math.h"
#include "platform/time/Time.h"

#include <SDL.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <strings.h>

namespace platform
{

namespace
{
// Set for the lifetime of the one system. Outputs and clips reach it through Active and must
// expect null before and after.
AudioSystem* g_active = nullptr;

// Every channel and the music play at most this loud: SDL_mixer sums the channels and clips at full
// scale, and a burst of merges over the music stacks several loud clips at once.
constexpr float kHeadroom = 0.6f; // -4.4 dB

int MixerVolume(float volume)
{
    // MIX_MAX_VOLUME is 128, so full volume becomes 0.6 x 128 = 76.8, rounded to 77, and half
    // volume becomes 38.
    return static_cast<int>(std::lround(math::Clamp01(volume) * kHeadroom * MIX_MAX_VOLUME));
}
} // namespace

// The open SDL_mixer device; closing it halts every sound.
class AudioSystem::Device
{
public:
    // Returns null on failure, which leaves the system in its silent simulation. A failed device
    // open undoes the subsystem and mixer setup done before it. A missing OGG decoder is not
    // fatal, since other formats can still play.
    static std::unique_ptr<Device> Open(const AudioSystemDef& def)
    {
        if (!mix::Load()) return nullptr;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        {
            LogDebug(Str("AUDIO: no audio subsystem (", SDL_GetError(), "): sounds are silent"));
            return nullptr;
        }
        if ((mix::Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0)
            LogDebug(Str("AUDIO: no OGG decoder (", Mix_GetError(), "): OGG clips will fail to load"));
        // Two output channels and a buffer of 1024 sample frames, about 23 ms at 44100 Hz.
        if (mix::OpenAudio(def.frequency, MIX_DEFAULT_FORMAT, 2, 1024) != 0)
        {
            LogDebug(Str("AUDIO: no audio device (", Mix_GetError(), "): sounds are silent"));
            mix::Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return nullptr;
        }
        // Mixer channel numbers index the owner table directly, so both use the same count.
        mix::AllocateChannels(def.channels);
        LogDebug(
            Str("AUDIO: mixer open on ", SDL_GetCurrentAudioDriver(), " with ", def.channels, " channels"));
        return std::unique_ptr<Device>(new Device());
    }

    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    ~Device()
    {
        // Tears down in the reverse order of Open, after halting every sound.
        mix::HaltChannel(-1);
        mix::HaltMusic();
        mix::CloseAudio();
        mix::Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

private:
    Device() = default;
};

AudioSystem::AudioSystem(AudioSystemDef def) : m_def(def)
{
    assert(!g_active && "AudioSystem: only one may exist at a time");
    g_active = this;
    // Must come before the owner table is sized and the device is opened, because both use this
    // count.
    m_def.channels = std::max(1, m_def.channels);
    m_channelOwner.assign(static_cast<size_t>(m_def.channels), nullptr);
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    // The order matters: a headless run or the dummy driver rules out a device even when a
    // deferred open was asked for.
    if (!m_def.allowDevice)
        LogDebug("AUDIO: headless run: sounds are silent");
    else if (driver && ::strcasecmp(driver, "dummy") == 0)
        LogDebug("AUDIO: dummy audio driver: sounds are silent");
    else if (m_def.deferDevice)
        m_openPending = true;
    else
        m_device = Device::Open(m_def);
}

void AudioSystem::OnEndFrame()
{
    if (!m_openPending) return;
    // Cleared before the attempt, so a failed open is not repeated each frame and the system stays
    // silent.
    m_openPending = false;
    if (!m_shutDown) OpenDevice();
}

// Moves the simulated sounds onto the newly opened device. Voices keep the channel numbers they
// already had, and those that cannot be decoded or started are dropped. The loop runs backwards
// because dropping a voice shifts the ones after it.
void AudioSystem::OpenDevice()
{
    m_device = Device::Open(m_def);
    if (!m_device) return;
    // What started before is at most a frame old: it starts from the beginning on the device.
    for (size_t i = m_voices.size(); i-- > 0;)
    {
        Voice& v = m_voices[i];
        // A clip loaded while no device was open has only a length, so its data is decoded here.
        if (!v.clip->EnsureDecoded(false))
        {
            ReleaseVoice(i);
            continue;
        }
        mix::GroupChannel(v.channel, GroupOf(*v.owner));
        mix::Volume(v.channel, MixerVolume(EffectiveVolume(*v.owner, v.scale)));
        // For channels the last argument counts extra repeats, so 0 plays once. For music below it
        // counts plays, so 1 plays once. In both, -1 loops without end.
        if (mix::PlayChannel(v.channel, v.clip->GetDecoded()->chunk, v.loop ? -1 : 0) < 0)
        {
            LogWarning(Str("AUDIO: cannot play ", v.clip->Path(), ": ", Mix_GetError()));
            mix::GroupChannel(v.channel, -1);
            m_channelOwner[static_cast<size_t>(v.channel)] = nullptr;
            m_voices.erase(m_voices.begin() + static_cast<long>(i));
            continue;
        }
        // A sound held by its output or by the app pause must start held, otherwise it would be
        // heard until the next resume.
        if (v.paused || m_appPaused) mix::Pause(v.channel);
    }
    if (m_music.owner)
    {
        if (!m_music.clip->EnsureDecoded(true) ||
            mix::PlayMusic(m_music.clip->GetDecoded()->music, m_music.loop ? -1 : 1) != 0)
        {
            LogWarning(Str("AUDIO: cannot play music ", m_music.clip->Path(), ": ", Mix_GetError()));
            m_music = Music{};
            return;
        }
        mix::VolumeMusic(MixerVolume(EffectiveVolume(*m_music.owner, 1.0f)));
        if (m_music.paused || m_appPaused) mix::PauseMusic();
    }
}

AudioSystem::~AudioSystem()
{
    OnShutdown();
    // Cleared after shutdown, so clips and outputs that die later skip the system.
    g_active = nullptr;
}

AudioSystem* AudioSystem::Active()
{
    return g_active;
}

int AudioSystem::BusyChannels() const
{
    // Counts claimed channels, paused ones included, with or without a device.
    return static_cast<int>(
        std::count_if(m_channelOwner.begin(), m_channelOwner.end(), [](AudioSource* s) { return s; }));
}

bool AudioSystem::MusicPlaying() const
{
    return m_music.owner && !m_music.paused;
}

// ---------------------------------------------------------------------------------------------
// The frame

void AudioSystem::OnUpdate()
{
    if (m_shutDown) return;
    std::vector<AudioClip*> loads;
    // The queue is emptied before loading, so a request made meanwhile waits for the next update.
    // A clip that a play call has already loaded is no longer Loading and is skipped.
    loads.swap(m_pendingLoads);
    for (AudioClip* clip : loads)
        if (clip->LoadState() == AudioClipState::Loading) clip->Load();

    float realDelta = Time::RealDelta();
    ReapFinished(realDelta);
    // Fades stand still while the app is paused, so a fade-out does not run down unheard.
    if (!m_appPaused) StepOutputFades(realDelta);
}

void AudioSystem::OnAppPause(bool paused)
{
    if (m_appPaused == paused || m_shutDown) return;
    m_appPaused = paused;
    // Without a device the flag is enough, because it stops the clock in ReapFinished and the
    // fades.
    if (!m_device) return;
    // Sounds their own output paused stay paused on resume.
    for (const Voice& v : m_voices)
        if (!v.paused) paused ? mix::Pause(v.channel) : mix::Resume(v.channel);
    if (m_music.owner && !m_music.paused) paused ? mix::PauseMusic() : mix::ResumeMusic();
}

void AudioSystem::OnShutdown()
{
    if (m_shutDown) return;
    // Set first, so an output that calls Forget from here on returns at once.
    m_shutDown = true;
    if (m_device)
    {
        mix::HaltChannel(-1);
        mix::HaltMusic();
    }
    m_voices.clear();
    std::fill(m_channelOwner.begin(), m_channelOwner.end(), nullptr);
    m_music = Music{};
    m_fadingOutputs.clear();
    m_pendingLoads.clear();
    // Decoded data must go while the mixer is still open.
    AudioClip::UnloadAll();
    Haptics::Shutdown();
    m_device.reset();
}

// ---------------------------------------------------------------------------------------------
// Outputs

bool AudioSystem::ReadyToPlay(AudioSource& source, const AudioClipRef& clip, bool asStream)
{
    // Loads an unloaded or queued clip on the spot, so its first play waits for the file. A Failed
    // clip is not retried, which keeps repeated plays from logging the same warning. With a device
    // it also makes sure the form needed, effect or stream, is decoded.
    if (m_shutDown || !clip) return false;
    if (clip->LoadState() == AudioClipState::Unloaded || clip->LoadState() == AudioClipState::Loading)
        clip->Load();
    if (!clip->IsLoaded()) return false; // the failed load already logged its warning
    if (m_device && !clip->EnsureDecoded(asStream)) return false;
    return true;
}

int AudioSystem::GroupOf(AudioSource& source)
{
    // The tag is given once and kept by the output, so HaltGroup can silence its channels
    // together.
    if (source.m_group < 0) source.m_group = m_nextGroup++;
    return source.m_group;
}

float AudioSystem::EffectiveVolume(const AudioSource& source, float scale) const
{
    if (source.m_mute) return 0.0f;
    // Volume 0.8 halfway through a fade gives 0.8 x 0.5 = 0.4. A one-shot scale above 1 can lift a
    // quiet output, but the product stops at 1: 0.5 x 1 x 3 becomes 1.
    return math::Clamp01(source.m_volume * source.m_fadeLevel * scale);
}

// Returns a channel without claiming it; StartVoice does that once playback has begun. Returns -1
// when all channels are taken and this output has no one-shot to give up. Other outputs' sounds
// and this output's own clip are not cut off.
int AudioSystem::AcquireChannel(AudioSource& source)
{
    // A zero step collects sounds that have already ended without advancing the silent clock.
    ReapFinished(0.0f);
    for (size_t ch = 0; ch < m_channelOwner.size(); ++ch)
        if (!m_channelOwner[ch]) return static_cast<int>(ch);
    // Every channel is busy: the output's own oldest one-shot gives way.
    size_t oldest = m_voices.size();
    // An index equal to the list size means none found yet. Serials grow with each start, so
    // between one-shots 7 and 4 number 4 is the older and is replaced.
    for (size_t i = 0; i < m_voices.size(); ++i)
        if (m_voices[i].owner == &source && m_voices[i].oneShot &&
            (oldest == m_voices.size() || m_voices[i].serial < m_voices[oldest].serial))
            oldest = i;
    if (oldest == m_voices.size()) return -1;
    // Read before the release, which erases the voice.
    int channel = m_voices[oldest].channel;
    ReleaseVoice(oldest);
    return channel;
}

// Expects a clip that has passed ReadyToPlay, since the decoded chunk is used without a check.
void AudioSystem::StartVoice(AudioSource& source, const AudioClipRef& clip, float scale, bool oneShot,
                             bool loop)
{
    int channel = AcquireChannel(source);
    if (channel < 0)
    {
        LogDebug(Str("AUDIO: every channel is busy; ", clip->Name(), " is not played"));
        return;
    }
    if (m_device)
    {
        mix::GroupChannel(channel, GroupOf(source));
        mix::Volume(channel, MixerVolume(EffectiveVolume(source, scale)));
        if (mix::PlayChannel(channel, clip->GetDecoded()->chunk, loop ? -1 : 0) < 0)
        {
            LogWarning(Str("AUDIO: cannot play ", clip->Path(), ": ", Mix_GetError()));
            // The channel is not claimed yet, so taking it out of the group is all that has to be
            // undone.
            mix::GroupChannel(channel, -1);
            return;
        }
        if (m_appPaused) mix::Pause(channel);
    }
    else
        GroupOf(source);
    m_channelOwner[static_cast<size_t>(channel)] = &source;
    Voice v;
    v.owner = &source;
    v.clip = clip;
    v.channel = channel;
    v.scale = scale;
    v.oneShot = oneShot;
    v.loop = loop;
    // Counted down by the silent simulation. With a device the mixer decides when the sound ends.
    v.remaining = clip->Length();
    v.serial = m_nextSerial++;
    m_voices.push_back(std::move(v));
}

// Erasing shifts later voices down by one, so callers that release in a loop go from the end. The
// channel leaves its group so that a later HaltGroup for this output cannot stop another output's
// sound on it.
void AudioSystem::ReleaseVoice(size_t index)
{
    Voice& v = m_voices[index];
    if (m_device)
    {
        mix::HaltChannel(v.channel);
        mix::GroupChannel(v.channel, -1);
    }
    m_channelOwner[static_cast<size_t>(v.channel)] = nullptr;
    m_voices.erase(m_voices.begin() + static_cast<long>(index));
}

void AudioSystem::PlayMain(AudioSource& source)
{
    const AudioClipRef& clip = source.m_clip;
    if (source.kind == AudioOutputKind::Music)
    {
        // Checked before the current track is halted, so a clip that cannot load leaves the old
        // music playing.
        if (!ReadyToPlay(source, clip, true)) return;
        if (m_device)
        {
            // Mix_PlayMusic blocks while a track fades out; ours never do, but halt first anyway
            // so a replaced track can never hold the main thread.
            mix::HaltMusic();
            mix::VolumeMusic(MixerVolume(EffectiveVolume(source, 1.0f)));
            if (mix::PlayMusic(clip->GetDecoded()->music, source.m_loop ? -1 : 1) != 0)
            {
                LogWarning(Str("AUDIO: cannot play music ", clip->Path(), ": ", Mix_GetError()));
                // The previous track is already halted, so its record must go too.
                m_music = Music{};
                return;
            }
            if (m_appPaused) mix::PauseMusic();
        }
        // Overwriting the record takes the stream from the output that had it.
        m_music.owner = &source;
        m_music.clip = clip;
        m_music.loop = source.m_loop;
        m_music.paused = false;
        m_music.remaining = clip->Length();
        return;
    }
    if (!ReadyToPlay(source, clip, false)) return;
    // Runs after the load check, so a bad clip does not cut the old sound, and before the start,
    // so the freed channel can be used again.
    StopMain(source);
    StartVoice(source, clip, 1.0f, false, source.m_loop);
}

void AudioSystem::PlayOneShot(AudioSource& source, const AudioClipRef& clip, float scale)
{
    if (!ReadyToPlay(source, clip, false)) return;
    // Negative scales become silence, and a one-shot does not loop even when its output is set to.
    StartVoice(source, clip, std::max(0.0f, scale), true, false);
}

// Ends the output's own clip or music but leaves its one-shots, pause flag and fade as they are.
void AudioSystem::StopMain(AudioSource& source)
{
    for (size_t i = m_voices.size(); i-- > 0;)
        if (m_voices[i].owner == &source && !m_voices[i].oneShot) ReleaseVoice(i);
    if (m_music.owner == &source)
    {
        if (m_device) mix::HaltMusic();
        m_music = Music{};
    }
}

void AudioSystem::StopAll(AudioSource& source)
{
    // The group tag is negative until the output's first sound, and then there is nothing to halt.
    if (m_device && source.m_group >= 0) mix::HaltGroup(source.m_group);
    for (size_t i = m_voices.size(); i-- > 0;)
        if (m_voices[i].owner == &source) ReleaseVoice(i);
    StopMain(source);
    source.m_paused = false;
    // Comes last because it puts the fade level back to 1. Done earlier, a sound just faded to
    // silence would jump to full volume before it stopped.
    CancelOutputFade(source);
}

void AudioSystem::CancelOutputFade(AudioSource& source)
{
    source.m_fading = false;
    source.m_stopAfterFade = false;
    // Sounds that are still playing return to the output's full volume, and the next Play starts
    // there.
    source.m_fadeLevel = 1.0f;
    m_fadingOutputs.erase(std::remove(m_fadingOutputs.begin(), m_fadingOutputs.end(), &source),
                          m_fadingOutputs.end());
    ApplyVolume(source);
}

void AudioSystem::SetPaused(AudioSource& source, bool paused)
{
    // The flags are recorded even while the app is paused, but the mixer is left alone then. When
    // the app resumes, OnAppPause reads the flags and wakes the sounds that are not paused
    // themselves.
    source.m_paused = paused;
    // SDL_mixer has no group pause: the group's channels go one by one.
    for (Voice& v : m_voices)
    {
        if (v.owner != &source || v.paused == paused) continue;
        v.paused = paused;
        if (m_device && !m_appPaused) paused ? mix::Pause(v.channel) : mix::Resume(v.channel);
    }
    if (m_music.owner == &source && m_music.paused != paused)
    {
        m_music.paused = paused;
        if (m_device && !m_appPaused) paused ? mix::PauseMusic() : mix::ResumeMusic();
    }
}

void AudioSystem::ApplyVolume(AudioSource& source)
{
    if (!m_device) return; // the silent backend computes volumes when asked
    for (const Voice& v : m_voices)
        if (v.owner == &source) mix::Volume(v.channel, MixerVolume(EffectiveVolume(source, v.scale)));
    if (m_music.owner == &source) mix::VolumeMusic(MixerVolume(EffectiveVolume(source, 1.0f)));
}

void AudioSystem::StartOutputFade(AudioSource& source, float from, float to, float seconds, bool stopAfter)
{
    source.m_fadeFrom = math::Clamp01(from);
    source.m_fadeTo = math::Clamp01(to);
    source.m_fadeDuration = std::max(0.0f, seconds);
    source.m_fadeElapsed = 0.0f;
    source.m_fadeLevel = source.m_fadeFrom;
    source.m_fading = true;
    source.m_stopAfterFade = stopAfter;
    // An output is listed once, since a second entry would advance its fade twice per update. A
    // new fade simply overwrites the one in progress.
    if (std::find(m_fadingOutputs.begin(), m_fadingOutputs.end(), &source) == m_fadingOutputs.end())
        m_fadingOutputs.push_back(&source);
    ApplyVolume(source);
}

void AudioSystem::Forget(AudioSource& source)
{
    if (m_shutDown) return;
    StopAll(source);
}

bool AudioSystem::IsPlaying(const AudioSource& source) const
{
    for (const Voice& v : m_voices)
        if (v.owner == &source && !v.paused) return true;
    // The app pause is not considered here, so a sound it holds still counts as playing.
    return m_music.owner == &source && !m_music.paused;
}

int AudioSystem::ActiveOneShots(const AudioSource& source) const
{
    return static_cast<int>(std::count_if(m_voices.begin(), m_voices.end(),
                                          [&](const Voice& v) { return v.owner == &source && v.oneShot; }));
}

std::vector<AudioVoiceInfo> AudioSystem::VoicesOf(const AudioSource& source) const
{
    std::vector<AudioVoiceInfo> out;
    for (const Voice& v : m_voices)
        if (v.owner == &source)
            out.push_back({v.clip, EffectiveVolume(source, v.scale), v.oneShot, v.paused, false, v.channel});
    // Music comes after the effect voices, which are in the order they started.
    if (m_music.owner == &source)
        out.push_back({m_music.clip, EffectiveVolume(source, 1.0f), false, m_music.paused, true, -1});
    return out;
}

void AudioSystem::ReapFinished(float realDelta)
{
    // A zero step or an app pause stops the countdown, but sounds that have run out are still
    // removed.
    bool clockRuns = !m_appPaused && realDelta > 0.0f;
    for (size_t i = m_voices.size(); i-- > 0;)
    {
        Voice& v = m_voices[i];
        bool ended;
        if (m_device)
            ended = mix::Playing(v.channel) == 0;
        else
        {
            // A 0.5 s clip with updates of 0.2 s goes to 0.3, 0.1 and -0.1 and ends on the third.
            // Loops are not counted down and last until stopped.
            if (clockRuns && !v.paused && !v.loop) v.remaining -= realDelta;
            ended = !v.loop && v.remaining <= 0.0;
        }
        if (ended) ReleaseVoice(i);
    }
    if (!m_music.owner) return;
    bool musicEnded;
    if (m_device)
        musicEnded = mix::PlayingMusic() == 0;
    else
    {
        if (clockRuns && !m_music.paused && !m_music.loop) m_music.remaining -= realDelta;
        musicEnded = !m_music.loop && m_music.remaining <= 0.0;
    }
    if (musicEnded) m_music = Music{};
}

void AudioSystem::StepOutputFades(float realDelta)
{
    // Finished outputs are collected first, because StopAll removes entries from the list being
    // walked.
    std::vector<AudioSource*> done;
    for (AudioSource* s : m_fadingOutputs)
    {
        if (s->m_paused) continue;
        s->m_fadeElapsed += realDelta;
        // A 2 s fade from 0.8 to 0 is at t = 0.25 after 0.5 s, which gives level 0.6. A duration
        // of 0 finishes on the first step.
        float t = s->m_fadeDuration > 0.0f ? math::Clamp01(s->m_fadeElapsed / s->m_fadeDuration) : 1.0f;
        s->m_fadeLevel = math::Lerp(s->m_fadeFrom, s->m_fadeTo, t);
        ApplyVolume(*s);
        if (t >= 1.0f) done.push_back(s);
    }
    for (AudioSource* s : done)
    {
        m_fadingOutputs.erase(std::remove(m_fadingOutputs.begin(), m_fadingOutputs.end(), s),
                              m_fadingOutputs.end());
        s->m_fading = false;
        if (s->m_stopAfterFade) StopAll(*s);
    }
}

// ---------------------------------------------------------------------------------------------
// Clips

void AudioSystem::QueueLoad(AudioClip* clip)
{
    // A clip is queued once however often it is asked for. The pointer does not keep the clip
    // alive, so ForgetClip has to remove it before the clip dies.
    if (std::find(m_pendingLoads.begin(), m_pendingLoads.end(), clip) == m_pendingLoads.end())
        m_pendingLoads.push_back(clip);
}

void AudioSystem::ForgetClip(AudioClip* clip)
{
    m_pendingLoads.erase(std::remove(m_pendingLoads.begin(), m_pendingLoads.end(), clip),
                         m_pendingLoads.end());
    // Other outputs may share the clip, so voices are matched by clip and not by owner.
    for (size_t i = m_voices.size(); i-- > 0;)
        if (m_voices[i].clip.get() == clip) ReleaseVoice(i);
    if (m_music.clip.get() == clip)
    {
        if (m_device) mix::HaltMusic();
        m_music = Music{};
    }
}

// ---------------------------------------------------------------------------------------------

Tween DoFade(AudioSource* source, float endVolume, float duration)
{
    if (!source) return Tween{};
    // Each step goes through SetVolume, so it is clamped to 0..1 and reaches sounds already
    // playing. This changes the volume itself, while FadeIn and FadeOut move a separate level.
    return TweenFloat(
        source, [source] { return source->Volume(); }, [source](float v) { source->SetVolume(v); }, endVolume,
        duration);
}

} // namespace platform
