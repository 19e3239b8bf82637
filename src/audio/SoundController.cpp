/*
 * Plays effects through two outputs and music through a third, each gated by a switch kept in the
 * saves. OnCreated must have the outputs and the clip tables ready before Init applies the saved
 * switches to them. Play calls look the clip up in a table and do nothing when the output or the
 * clip is missing. Music started with a finish action is watched by a routine, which at the end
 * runs the action or cross-fades the same clip into a loop.
 */
#include "audio/SoundController.h"

#include "platform/audio/Haptics.h"
#include "platform/core/Singleton.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/store/Stores.h"
#include "state/UltillityString.h"

using namespace platform;

SoundController* SoundController::Ins()
{
    return Singleton<SoundController>::Ins();
}

void SoundController::OnCreated()
{
    Singleton<SoundController>::Register(this);
    // Outputs the scene did not provide are made here, so a controller made on demand works too.
    if (!soundSource) soundSource = MakeOutput("SoundSource", AudioOutputKind::Effects);
    if (!soundSourceInGame) soundSourceInGame = MakeOutput("SoundSourceInGame", AudioOutputKind::Effects);
    if (!musicSource)
    {
        musicSource = MakeOutput("MusicSource", AudioOutputKind::Music);
        musicSource->SetLoop(true);
    }
    // A table the scene already filled is kept; only an empty one is read from the index.
    if (musicData.soundCollection.empty()) musicData = SoundData::LoadMusic();
    if (effectSoundData.soundCollection.empty()) effectSoundData = SoundData::LoadEffects();
    // Last, because SetSoundOn and SetMusicOn skip an output that does not exist yet, and music
    // switched on is started right here.
    Init();
}

void SoundController::OnDestroyed()
{
    Singleton<SoundController>::Unregister(this);
}

// The output sits on a new child of this controller's object, so the caller gets a pointer it does
// not own.
AudioSource* SoundController::MakeOutput(const char* name, AudioOutputKind kind)
{
    GameObject* o = GameObject::Create(name, Owner());
    auto* source = o->AddComponent<AudioSource>();
    source->kind = kind;
    return source;
}

// Records and saves the switch without touching the outputs; SetSoundOn does both.
void SoundController::IsSoundOn(bool on)
{
    isSoundOn = on;
    Saves().Save<bool>(PlayerPrefParameter::SOUND, on);
}

void SoundController::IsMusicOn(bool on)
{
    isMusicOn = on;
    Saves().Save<bool>(PlayerPrefParameter::MUSIC, on);
}

void SoundController::IsVibrationOn(bool on)
{
    isVibrationOn = on;
    Saves().Save<bool>(PlayerPrefParameter::VIBRATION, on);
}

// A switch that was never saved counts as on. SetSoundOn and SetMusicOn write the loaded value
// straight back, while vibration is only read.
void SoundController::Init()
{
    isSoundOn = Saves().Load<bool>(PlayerPrefParameter::SOUND, true);
    isMusicOn = Saves().Load<bool>(PlayerPrefParameter::MUSIC, true);
    isVibrationOn = Saves().Load<bool>(PlayerPrefParameter::VIBRATION, true);
    SetSoundOn(isSoundOn);
    SetMusicOn(isMusicOn);
}

void SoundController::SetSoundOn(bool on)
{
    IsSoundOn(on);
    if (AudioSource* s = soundSource.Get()) s->SetEnabled(on);
    if (AudioSource* s = soundSourceInGame.Get()) s->SetEnabled(on);
}

void SoundController::SetMusicOn(bool on)
{
    // Saved before the output is looked up, so the choice is kept even without a music output.
    IsMusicOn(on);
    AudioSource* music = musicSource.Get();
    if (!music) return;
    music->SetEnabled(on);
    if (on)
        music->Play();
    else
        music->Pause();
}

void SoundController::SetVibrationOn(bool on)
{
    IsVibrationOn(on);
    LogDebug(std::string("Haptic ") + (on ? "True" : "False"));
}

void SoundController::PlayOneShot(SoundType type, float volumeScale)
{
    AudioSource* out = soundSource.Get();
    if (!out || !out->IsActiveAndEnabled() || !isSoundOn) return;
    // Comes after the sound check and before the clip lookup: with sound off a button gives no
    // haptic, but a missing clip does not suppress it.
    if (type == SoundType::SFXButton) PlayHaptic();
    if (AudioClipRef clip = effectSoundData.GetSound(type))
    {
        out->SetVolume(volumeScale);
        out->PlayOneShot(clip, volumeScale);
    }
}

void SoundController::PlayOneShotInGame(SoundType type, float volumeScale)
{
    AudioSource* out = soundSourceInGame.Get();
    if (!out || !out->IsActiveAndEnabled() || !isSoundOn) return;
    if (AudioClipRef clip = effectSoundData.GetSound(type))
    {
        out->SetVolume(volumeScale);
        out->PlayOneShot(clip, volumeScale);
    }
}

void SoundController::StopIfPlaying(SoundType type)
{
    AudioSource* out = soundSource.Get();
    if (!out || !out->IsPlaying()) return;
    // Searched directly and not through GetSound, which would log an error for a type without a
    // clip.
    auto it = effectSoundData.soundCollection.find(type);
    if (it != effectSoundData.soundCollection.end() && out->Clip() == it->second) out->Stop();
}

void SoundController::StopAllSoundFx()
{
    if (AudioSource* s = soundSource.Get()) s->Stop();
    if (AudioSource* s = soundSourceInGame.Get()) s->Stop();
}

// Only the in-game output is paused, so interface effects can still be heard while the game is
// held.
void SoundController::PauseAllSoundInGameFx()
{
    if (AudioSource* s = soundSourceInGame.Get(); s && s->IsPlaying()) s->Pause();
}

void SoundController::ResumeAllSoundFxInGame()
{
    if (AudioSource* s = soundSourceInGame.Get()) s->UnPause();
    LogDebug("Choi lai sound");
}

void SoundController::PlayHaptic(int)
{
    if (!isVibrationOn) return;
    Haptics::LightImpact();
    LogDebug("PlayHaptic");
}

// The shared first steps of both PlayMusic forms: the clip becomes the output's; returns the
// output when playing should go on (enabled, a clip, music on).
AudioSource* SoundController::PrepareMusic(SoundType type)
{
    AudioSource* music = musicSource.Get();
    AudioClipRef clip = musicData.GetSound(type);
    // Set before the enabled check, so a track asked for while the output is disabled is the one
    // SetMusicOn(true) later starts. An unknown type leaves the old clip in place.
    if (music && clip) music->SetClip(clip);
    if (!music || !music->IsActiveAndEnabled() || !clip) return nullptr;
    m_currentMusic = clip;
    // Reached when the switch is off but the output is still enabled, as after IsMusicOn(false)
    // alone.
    if (!isMusicOn)
    {
        music->SetLoop(true);
        return nullptr;
    }
    return music;
}

void SoundController::PlayMusic(SoundType type, float volume, std::function<void()> finishedAction)
{
    AudioSource* music = PrepareMusic(type);
    if (!music) return;
    // Must come before the routine starts: WaitMusicEnd takes an output that is not playing as
    // finished.
    music->Play();
    // Ends the wait for the previous track, whose finish action would otherwise fire when this one
    // stops.
    StopRoutine(m_musicRoutine);
    m_musicRoutine = StartRoutine(WaitMusicEnd(std::move(finishedAction), volume));
}

void SoundController::PlayMusic(SoundType type, float volume)
{
    AudioSource* music = PrepareMusic(type);
    if (!music) return;
    music->SetVolume(volume);
    music->Play();
}

// The action is taken by value so that it lives in the coroutine's frame; a reference could dangle
// across the wait. A destroyed output also counts as ended, and the action still runs.
Routine SoundController::WaitMusicEnd(std::function<void()> finishedAction, float volume)
{
    Handle<AudioSource> music = musicSource;
    // Named, not a temporary inside the co_await: g++ 12 destroys such temporaries twice.
    std::function<bool()> ended = [music] { return !music || !music->IsPlaying(); };
    co_await WaitUntil(ended);
    if (finishedAction)
        finishedAction();
    else
        ChangeBackgroundMusic(m_currentMusic, volume, false);
}

void SoundController::ChangeBackgroundMusic(const AudioClipRef& audio, float volume, bool)
{
    AudioSource* music = musicSource.Get();
    if (!music || !music->IsActiveAndEnabled() || !audio) return;
    // A failed clip gets another load attempt each time it is asked for.
    if (audio->LoadState() == AudioClipState::Unloaded || audio->LoadState() == AudioClipState::Failed)
        audio->RequestLoad();
    StartRoutine(CrossFade(audio, volume, true));
}

// The clip is taken by value because the caller's reference may be to m_currentMusic, which can
// change while this waits. The volume goes down to 0.1, the clip is swapped, and the volume then
// rises to the requested level.
Routine SoundController::CrossFade(AudioClipRef clip, float volume, bool loop)
{
    // Unloaded keeps waiting too, as a requested load may not have begun. Failed ends the wait, so
    // a broken file cannot hold the routine forever.
    std::function<bool()> loaded = [clip]
    { return clip->LoadState() != AudioClipState::Loading && clip->LoadState() != AudioClipState::Unloaded; };
    co_await WaitUntil(loaded);
    // Looked up only after the wait, since the output may have been destroyed meanwhile; the
    // fade's callback checks its handle for the same reason.
    AudioSource* music = musicSource.Get();
    if (!music) co_return;
    music->SetLoop(loop);
    Handle<AudioSource> handle(music);
    DoFade(music, 0.1f, 1.0f)
        .OnComplete(
            [handle, clip, volume]
            {
                if (AudioSource* m = handle.Get())
                {
                    m->SetClip(clip);
                    m->Play();
                    DoFade(m, volume, 1.0f);
                }
            });
}
