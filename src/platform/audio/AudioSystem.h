// The mixer: channels and channel groups for effect outputs, the music stream, fades, app pause.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/EngineSystem.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform
{

struct AudioSystemDef
{
    bool allowDevice = true; // false (headless): the silent backend, whatever the machine has
    // Open the device at the end of the first frame instead of at once: finding a sound card (or
    // finding there is none) can take a tenth of a second, and the window need not wait for it.
    // Until then the silent backend keeps the sounds, and they move to the device when it opens.
    bool deferDevice = false;
    int channels = 32;     // mixer channels shared by all effect outputs
    int frequency = 44100; // Hz, stereo
};

// Opens SDL_mixer when allowed and a device opens (SDL_AUDIODRIVER=dummy counts as none);
// otherwise runs the silent backend: the same voices, groups and state, timed by each clip's
// length on real time. Only one exists at a time; AudioSource and AudioClip reach it by Active().
class AudioSystem : public EngineSystem
{
public:
    explicit AudioSystem(AudioSystemDef def = {});
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;
    ~AudioSystem() override;

    static AudioSystem* Active();

    bool HasDevice() const { return m_device != nullptr; }
    int ChannelCount() const { return m_def.channels; }
    // Channels holding a sound (playing or paused).
    int BusyChannels() const;
    bool MusicPlaying() const;
    // Every output's sounds are held while the app is in the background.
    bool AppPaused() const { return m_appPaused; }

    void OnUpdate() override;
    void OnEndFrame() override;
    void OnAppPause(bool paused) override;
    void OnShutdown() override;

private:
    friend class AudioSource;
    friend class AudioClip;

    struct Voice
    {
        AudioSource* owner = nullptr;
        AudioClipRef clip;
        int channel = -1;
        float scale = 1.0f; // one-shot volume scale
        bool oneShot = false;
        bool loop = false;
        bool paused = false;
        double remaining = 0.0;   // silent backend: real seconds left (ignored when looping)
        std::uint64_t serial = 0; // start order, for stealing the oldest
    };
    struct Music
    {
        AudioSource* owner = nullptr;
        AudioClipRef clip;
        bool loop = false;
        bool paused = false;
        double remaining = 0.0;
    };
    class Device;

    // --- called by AudioSource
    void PlayMain(AudioSource& source);
    void PlayOneShot(AudioSource& source, const AudioClipRef& clip, float scale);
    void StopMain(AudioSource& source);
    void StopAll(AudioSource& source);
    void SetPaused(AudioSource& source, bool paused);
    void ApplyVolume(AudioSource& source);
    void StartOutputFade(AudioSource& source, float from, float to, float seconds, bool stopAfter);
    // Back to full level, no fade running.
    void CancelOutputFade(AudioSource& source);
    void Forget(AudioSource& source); // destroyed: no sound or output fade left
    bool IsPlaying(const AudioSource& source) const;
    int ActiveOneShots(const AudioSource& source) const;
    std::vector<AudioVoiceInfo> VoicesOf(const AudioSource& source) const;

    // --- called by AudioClip
    void QueueLoad(AudioClip* clip);
    void ForgetClip(AudioClip* clip);

    bool ReadyToPlay(AudioSource& source, const AudioClipRef& clip, bool asStream);
    int AcquireChannel(AudioSource& source);
    void StartVoice(AudioSource& source, const AudioClipRef& clip, float scale, bool oneShot, bool loop);
    void ReleaseVoice(size_t index);
    void ReapFinished(float realDelta);
    void StepOutputFades(float realDelta);
    float EffectiveVolume(const AudioSource& source, float scale) const;
    int GroupOf(AudioSource& source);
    // Opens the device and starts on it what the silent backend holds.
    void OpenDevice();

    AudioSystemDef m_def;
    std::unique_ptr<Device> m_device; // null: silent backend
    std::vector<Voice> m_voices;
    std::vector<AudioSource*> m_channelOwner; // per channel; null = free
    Music m_music;
    std::vector<AudioSource*> m_fadingOutputs;
    std::vector<AudioClip*> m_pendingLoads;
    std::uint64_t m_nextSerial = 1;
    int m_nextGroup = 1;
    bool m_appPaused = false;
    bool m_shutDown = false;
    bool m_openPending = false; // deferDevice: the device opens at the end of the frame
};

} // namespace platform
