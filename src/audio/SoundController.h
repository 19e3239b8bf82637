// The one service for sound effects, music and haptics, and the three player switches.
#pragma once

#include "audio/SoundData.h"
#include "audio/SoundType.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Object.h"
#include "platform/object/Component.h"

#include <functional>

// Each switch has two setters: the IsX(bool) form only stores and saves the value, the SetX form
// calls it and then acts on the outputs where there are any. Use SetX for a change the player
// should hear.
class SoundController : public platform::Component
{
public:
    platform::Handle<platform::AudioSource> soundSource;       // interface effects
    platform::Handle<platform::AudioSource> soundSourceInGame; // in-game effects, paused by popups
    // Gets its loop flag in OnCreated only when it is made there; a scene's own output keeps its
    // setting until a track changes it.
    platform::Handle<platform::AudioSource> musicSource;
    SoundData musicData;
    SoundData effectSoundData;
    float waitToChangeMusic = 0.0f;
    // The three flags mirror the saves and are overwritten by Init.
    bool isSoundOn = true;
    bool isMusicOn = true;
    bool isVibrationOn = true;

    static SoundController* Ins();

    bool IsSoundOn() const { return isSoundOn; }
    void IsSoundOn(bool on);
    bool IsMusicOn() const { return isMusicOn; }
    void IsMusicOn(bool on);
    bool IsVibrationOn() const { return isVibrationOn; }
    void IsVibrationOn(bool on);

    void Init();
    void SetSoundOn(bool on);
    void SetMusicOn(bool on);
    void SetVibrationOn(bool on);
    void PlayOneShot(SoundType type, float volumeScale = 1.0f);
    void PlayOneShotInGame(SoundType type, float volumeScale = 1.0f);
    void StopIfPlaying(SoundType type);
    void StopAllSoundFx();
    void PauseAllSoundInGameFx();
    void ResumeAllSoundFxInGame();
    // Only the light-impact preset exists.
    void PlayHaptic(int type = 0);
    // An empty finishedAction makes the track cross-fade into a loop of itself when it ends, with
    // volume as the level to reach.
    void PlayMusic(SoundType type, float volume, std::function<void()> finishedAction);
    void PlayMusic(SoundType type, float volume);
    void ChangeBackgroundMusic(const platform::AudioClipRef& audio, float volume, bool isLoop);

protected:
    void OnCreated() override;
    void OnDestroyed() override;

private:
    platform::Routine WaitMusicEnd(std::function<void()> finishedAction, float volume);
    platform::Routine CrossFade(platform::AudioClipRef clip, float volume, bool loop);
    platform::AudioSource* MakeOutput(const char* name, platform::AudioOutputKind kind);
    platform::AudioSource* PrepareMusic(SoundType type);

    // The last clip that got past PrepareMusic's enabled check; WaitMusicEnd repeats it.
    platform::AudioClipRef m_currentMusic;
    // The latest WaitMusicEnd, kept so that the next track can stop it.
    platform::RoutineId m_musicRoutine = 0;
};
