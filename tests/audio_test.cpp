// Audio outputs, clips, fades and haptics: the silent backend the game runs on without a device,
// and the SDL_mixer backend on SDL's disk driver (no sound card needed).
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/Haptics.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/time/Time.h"
#include "support/Harness.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

using platform::AudioClip;
using platform::AudioClipRef;
using platform::AudioClipState;
using platform::AudioOutputKind;
using platform::AudioSource;
using platform::AudioSystem;
using platform::GameObject;
using platform::LogLevel;

using test::LogCapture;

namespace
{

// Writes the low byte first whatever the byte order of the host, as both WAV and Ogg need: 0x1234
// goes out as 34 12.
void Put16(std::ofstream& out, std::uint16_t v)
{
    out.put(char(v & 0xFF)).put(char(v >> 8));
}
void Put32(std::ofstream& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.put(char((v >> (8 * i)) & 0xFF));
}
void Put64(std::ofstream& out, std::uint64_t v)
{
    // The cast keeps the low 32 bits, which go first to keep the whole value little-endian.
    Put32(out, std::uint32_t(v));
    Put32(out, std::uint32_t(v >> 32));
}

// A mono 16-bit sine tone that SDL_mixer decodes.
void WriteWav(const std::string& path, float seconds, int rate = 22050)
{
    std::ofstream out(path, std::ios::binary);
    auto samples = static_cast<std::uint32_t>(seconds * rate);
    out.write("RIFF", 4);
    // The RIFF size counts what follows it: 4 bytes for "WAVE", 24 for the format chunk and 8 for
    // the data header make 36, plus two bytes per sample. Half a second at 22050 Hz is 11025
    // samples, so 22050 data bytes and a size of 22086.
    Put32(out, 36 + samples * 2);
    out.write("WAVEfmt ", 8);
    // Length of the format chunk. Its fields follow in fixed order: format, channels, sample rate,
    // bytes per second, bytes per sample frame, bits per sample. For mono 16-bit sound a frame is
    // 2 bytes, hence rate x 2. Changing the channels or the width means changing all of these
    // together.
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, 1);
    Put32(out, rate);
    Put32(out, rate * 2);
    Put16(out, 2);
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, samples * 2);
    // The peak of 8000 stays well inside the 16-bit range. Going through a signed value first
    // keeps the negative half of the wave as two's complement bits.
    for (std::uint32_t i = 0; i < samples; ++i)
        Put16(out, std::uint16_t(std::int16_t(8000 * std::sin(i * 0.06))));
}

// Writes one page holding one packet. The segment table has a single entry, and in Ogg an entry of
// 255 means the packet goes on, so a packet must stay below 255 bytes. The identification header
// built below is 30.
void OggPage(std::ofstream& out, std::uint64_t granule, std::uint32_t sequence, const std::string& packet)
{
    out.write("OggS", 4);
    out.put(0).put(sequence == 0 ? 2 : 4); // version, begin/end of stream
    Put64(out, granule);
    Put32(out, 0x1234);
    Put32(out, sequence);
    Put32(out, 0); // checksum: the length probe does not read it
    out.put(1).put(char(packet.size()));
    out.write(packet.data(), std::streamsize(packet.size()));
}

// The pages of an Ogg Vorbis stream that carry its length: the identification header with the
// sample rate, a page whose granule is unset, and the last page with the sample count.
void WriteOggHeaders(const std::string& path, int rate, std::uint64_t samples)
{
    // The length is given so that exactly the type byte and the six letters are taken. The zero
    // fields below use a count for a similar reason: a literal of zero bytes would append nothing.
    std::string id("\x01vorbis", 7);
    id += std::string(4, '\0'); // version
    id += '\x01';               // channels
    for (int i = 0; i < 4; ++i)
        id += char((rate >> (8 * i)) & 0xFF);
    id += std::string(12, '\0'); // bitrates
    id += "\xb8\x01";            // block sizes, framing
    std::ofstream out(path, std::ios::binary);
    OggPage(out, 0, 0, id);
    OggPage(out, samples, 1, "audio");
    // An all-ones granule means that no packet ends on the page. It comes after the page with the
    // sample count, so the very last page does not give the length and a reader has to use the one
    // before it.
    OggPage(out, ~std::uint64_t{0}, 2, "continued");
}

class AudioTest : public ::testing::Test
{
protected:
    // The clip cache outlives a test, so it is emptied here. This body runs before the members are
    // destroyed, while the engine and the temporary directory still exist.
    ~AudioTest() override { AudioClip::ClearCache(); }

    // Writes the file and returns its clip still unloaded, so a test can follow the load itself or
    // leave it to the first play.
    AudioClipRef Wav(const std::string& name, float seconds)
    {
        std::string path = dir.Path() + "/" + name + ".wav";
        WriteWav(path, seconds);
        return AudioClip::FromFile(path);
    }
    AudioSource* Output(const std::string& name, AudioOutputKind kind = AudioOutputKind::Effects)
    {
        // The object is created active and can play at once. The game object keeps the component;
        // callers hold a plain pointer.
        auto* source = GameObject::Create(name)->AddComponent<AudioSource>();
        source->kind = kind;
        return source;
    }
    AudioSystem& Audio() { return *h.Engine().GetSystem<AudioSystem>(); }

    test::Harness h;
    test::TempDir dir;
};

TEST_F(AudioTest, HeadlessRunsTheSilentBackend)
{
    // Fatal, because Audio() dereferences this pointer without checking it.
    ASSERT_NE(h.Engine().GetSystem<AudioSystem>(), nullptr);
    EXPECT_FALSE(Audio().HasDevice());
    EXPECT_EQ(Audio().ChannelCount(), 32);
}

TEST_F(AudioTest, ClipLoadStatesAndLengths)
{
    std::string ogg = dir.Path() + "/tone.ogg";
    // 110250 samples at 44100 Hz are 2.5 s. The sample count is not a whole number of seconds, so
    // a length rounded to seconds would show.
    WriteOggHeaders(ogg, 44100, 44100 * 2 + 22050);
    std::string junk = dir.Path() + "/junk.ogg";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // clip is opened.
    std::ofstream(junk) << "not a sound";
    WriteWav(dir.Path() + "/half.wav", 0.5f);

    struct Case
    {
        const char* name;
        std::string path;
        AudioClipState state;
        float length;
    };
    const Case cases[] = {
        {"wav header", dir.Path() + "/half.wav", AudioClipState::Loaded, 0.5f},
        {"ogg granule", ogg, AudioClipState::Loaded, 2.5f},
        {"unreadable header counts as one second", junk, AudioClipState::Loaded, 1.0f},
        {"missing file", dir.Path() + "/nope.ogg", AudioClipState::Failed, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        AudioClipRef clip = AudioClip::FromFile(c.path);
        // FromFile only makes the handle. The file is not judged until Load, so even the missing
        // one starts as Unloaded.
        EXPECT_EQ(clip->LoadState(), AudioClipState::Unloaded);
        EXPECT_EQ(clip->Load(), c.state == AudioClipState::Loaded);
        EXPECT_EQ(clip->LoadState(), c.state);
        EXPECT_NEAR(clip->Length(), c.length, 1e-3f);
        EXPECT_EQ(log.Count(LogLevel::Warning, c.path), c.state == AudioClipState::Failed ? 1 : 0);
    }
}

TEST_F(AudioTest, ClipsAreSharedAndRequestedLoadsFinishOnTheNextUpdate)
{
    AudioClipRef clip = Wav("shared", 0.2f);
    EXPECT_EQ(AudioClip::FromFile(clip->Path()), clip);
    // The cache tells clips apart by path and by streaming, so one file can have a clip of each
    // sort at the same time.
    EXPECT_NE(AudioClip::FromFile(clip->Path(), true), clip) << "a streamed clip is its own clip";
    EXPECT_EQ(clip->Name(), "shared");

    // The request only marks the clip as Loading; the work is done by the next frame. Code that
    // needs the length at once has to call Load.
    clip->RequestLoad();
    EXPECT_EQ(clip->LoadState(), AudioClipState::Loading);
    h.RunFrames(1);
    EXPECT_EQ(clip->LoadState(), AudioClipState::Loaded);

    clip->Unload();
    EXPECT_EQ(clip->LoadState(), AudioClipState::Unloaded);
    EXPECT_EQ(clip->Length(), 0.0f);
}

TEST_F(AudioTest, PlayPauseStopStateMachine)
{
    AudioSource* out = Output("fx");
    out->SetClip(Wav("half", 0.5f));
    EXPECT_FALSE(out->IsPlaying());

    out->Play();
    EXPECT_TRUE(out->IsPlaying());
    EXPECT_EQ(out->Clip()->LoadState(), AudioClipState::Loaded) << "playing loads an unloaded clip";
    // Half of the 0.5 s clip is spent here. The 2 s pause adds nothing, 0.15 s more makes 0.4 s,
    // and a further 0.2 s passes the end.
    h.RunSeconds(0.25);
    out->Pause();
    EXPECT_FALSE(out->IsPlaying());
    EXPECT_TRUE(out->IsPaused());
    h.RunSeconds(2.0);
    ASSERT_EQ(out->Voices().size(), 1u) << "a paused sound waits, its time does not run";
    EXPECT_TRUE(out->Voices()[0].paused);

    out->UnPause();
    EXPECT_TRUE(out->IsPlaying());
    h.RunSeconds(0.15);
    EXPECT_TRUE(out->IsPlaying());
    h.RunSeconds(0.2);
    EXPECT_FALSE(out->IsPlaying()) << "the clip ends 0.25 s after it was unpaused";

    out->Play();
    // No frame runs between Play and Stop, so the voice and its channel have to be given back
    // inside Stop.
    out->Stop();
    EXPECT_FALSE(out->IsPlaying());
    EXPECT_TRUE(out->Voices().empty());
    EXPECT_EQ(Audio().BusyChannels(), 0);

    out->Play();
    out->Pause();
    // Play, unlike UnPause, starts the clip afresh. It must clear the paused state as well, or the
    // new sound would stay silent.
    out->Play();
    EXPECT_TRUE(out->IsPlaying()) << "Play on a paused output restarts it";
    EXPECT_FALSE(out->IsPaused());
}

TEST_F(AudioTest, LoopedOutputKeepsPlaying)
{
    AudioSource* out = Output("loop");
    out->SetClip(Wav("short", 0.1f));
    out->SetLoop(true);
    out->Play();
    // Ten times the length of the clip, so only looping can keep it playing.
    h.RunSeconds(1.0);
    EXPECT_TRUE(out->IsPlaying());
    out->SetLoop(false);
    h.RunSeconds(1.0);
    EXPECT_TRUE(out->IsPlaying()) << "loop is taken when playback starts";
    // Starting again takes up the changed loop setting, and the 0.1 s clip is over within the 0.2
    // s that follow.
    out->Play();
    h.RunSeconds(0.2);
    EXPECT_FALSE(out->IsPlaying());
}

TEST_F(AudioTest, OneShotsOverlapOnTheirOwnChannels)
{
    AudioSource* out = Output("ui");
    AudioClipRef clip = Wav("pop", 0.3f);
    out->SetVolume(0.5f);
    out->PlayOneShot(clip, 0.5f);
    h.RunSeconds(0.1);
    out->PlayOneShot(clip);
    out->PlayOneShot(clip, 2.0f);
    EXPECT_EQ(out->ActiveOneShots(), 3);
    EXPECT_TRUE(out->IsPlaying());

    // A set drops duplicates, so a size of 3 means that no two sounds share a channel.
    std::set<int> channels;
    std::vector<float> volumes;
    for (auto& v : out->Voices())
    {
        EXPECT_TRUE(v.oneShot);
        channels.insert(v.channel);
        volumes.push_back(v.volume);
    }
    EXPECT_EQ(channels.size(), 3u);
    // The voices are listed in the order they started: 0.5 x 0.5, then 0.5 x 1, then 0.5 x 2.
    EXPECT_EQ(volumes, (std::vector<float>{0.25f, 0.5f, 1.0f})) << "volume x scale, clamped to 1";

    out->SetVolume(0.2f);
    // Each voice keeps its own scale, so a new output volume is multiplied in again: 0.2 x 0.5 =
    // 0.1. Writing the plain output volume to the voices would lose the 0.5.
    EXPECT_FLOAT_EQ(out->Voices()[0].volume, 0.1f) << "volume changes reach sounds already playing";
    out->SetMute(true);
    EXPECT_EQ(out->Voices()[1].volume, 0.0f);
    EXPECT_TRUE(out->IsPlaying()) << "muted is still playing";

    // The first sound has now run 0.35 s of its 0.3 s and is gone, while the two started 0.1 s
    // later are at 0.25 s. The next 0.1 s ends those too.
    h.RunSeconds(0.25);
    EXPECT_EQ(out->ActiveOneShots(), 2) << "the first one ended on its own";
    h.RunSeconds(0.1);
    EXPECT_EQ(out->ActiveOneShots(), 0);
    EXPECT_FALSE(out->IsPlaying());
}

TEST_F(AudioTest, PausingOneOutputLeavesAnotherPlaying)
{
    AudioSource* ui = Output("ui");
    AudioSource* game = Output("game");
    AudioClipRef clip = Wav("long", 2.0f);
    ui->PlayOneShot(clip);
    game->PlayOneShot(clip);
    game->PlayOneShot(clip);

    game->Pause();
    EXPECT_TRUE(ui->IsPlaying());
    EXPECT_FALSE(game->IsPlaying());
    for (auto& v : game->Voices())
        EXPECT_TRUE(v.paused);
    // The sound is dropped, not queued: the count stays at 2 even after time has passed.
    game->PlayOneShot(clip);
    EXPECT_EQ(game->ActiveOneShots(), 2) << "a paused output takes no new one-shot";

    // Just over the 2 s length of the clip. The other output's sound runs out, and the paused ones
    // keep all the time they had left.
    h.RunSeconds(2.1);
    EXPECT_FALSE(ui->IsPlaying());
    EXPECT_EQ(game->ActiveOneShots(), 2) << "paused sounds wait";
    game->UnPause();
    EXPECT_TRUE(game->IsPlaying());
    game->Stop();
    EXPECT_EQ(game->ActiveOneShots(), 0);
}

TEST_F(AudioTest, DisabledOutputPlaysNothing)
{
    AudioClipRef clip = Wav("tick", 1.0f);
    struct Case
    {
        const char* name;
        bool componentEnabled;
        bool objectActive;
    };
    // An output can be silenced by its own switch or by its object's. Each case turns off just
    // one, so both have to be honoured on their own.
    const Case cases[] = {
        {"component disabled", false, true},
        {"object inactive", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AudioSource* out = Output(c.name);
        out->SetClip(clip);
        out->SetEnabled(c.componentEnabled);
        out->Owner()->SetActive(c.objectActive);
        // All three ways to start a sound are tried, since each has to refuse by itself. The busy
        // channel check after the loop shows that none of them kept a channel.
        out->Play();
        out->PlayOneShot(clip);
        out->FadeIn(0.5f);
        EXPECT_FALSE(out->IsPlaying());
        EXPECT_TRUE(out->Voices().empty());
    }
    EXPECT_EQ(Audio().BusyChannels(), 0);

    AudioSource* out = Output("playing");
    out->SetClip(clip);
    out->Play();
    // Both kinds of voice are running, the clip and a one-shot, so disabling has to end the two
    // together.
    out->PlayOneShot(clip);
    out->SetEnabled(false);
    EXPECT_FALSE(out->IsPlaying()) << "disabling an output stops it";
    EXPECT_EQ(Audio().BusyChannels(), 0);
    out->SetEnabled(true);
    EXPECT_FALSE(out->IsPlaying()) << "enabling does not resume (playOnAwake is off)";

    out->playOnAwake = true;
    // Here the object is toggled and not the component; becoming active again counts as an enable
    // and triggers playOnAwake.
    out->Owner()->SetActive(false);
    out->Owner()->SetActive(true);
    EXPECT_TRUE(out->IsPlaying()) << "playOnAwake plays on every enable";
}

TEST_F(AudioTest, MissingClipFailsOnceAndPlaysNothing)
{
    LogCapture log;
    std::string path = dir.Path() + "/sounds/fx/Missing.ogg";
    AudioClipRef clip = AudioClip::FromFile(path);
    AudioSource* out = Output("fx");
    out->SetClip(clip);
    out->Play();
    // The Failed state is remembered. Later plays see it and give up without trying the file
    // again, which keeps a missing sound from filling the log.
    out->PlayOneShot(clip);
    out->PlayOneShot(clip);
    EXPECT_EQ(clip->LoadState(), AudioClipState::Failed);
    EXPECT_FALSE(out->IsPlaying());
    EXPECT_TRUE(out->Voices().empty());
    EXPECT_EQ(log.Count(LogLevel::Warning, path), 1) << "one warning, not one per play";
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);

    std::string relative = "sounds/fx/NoSuchClip.ogg";
    // An asset clip is found by its relative path and shared like a file clip. A missing one fails
    // in the same way, with that path in its warning.
    AudioClipRef asset = AudioClip::FromAsset(relative);
    EXPECT_EQ(asset, AudioClip::FromAsset(relative));
    out->PlayOneShot(asset);
    EXPECT_EQ(asset->LoadState(), AudioClipState::Failed);
    EXPECT_EQ(log.Count(LogLevel::Warning, relative), 1);
}

TEST_F(AudioTest, AppPauseHoldsEverySoundAndResumeLetsThemGoOn)
{
    AudioSource* ui = Output("ui");
    AudioSource* game = Output("game");
    AudioSource* music = Output("music", AudioOutputKind::Music);
    AudioClipRef clip = Wav("half", 0.5f);
    ui->PlayOneShot(clip);
    game->PlayOneShot(clip);
    // Paused by its own output before the app goes away. The two kinds of pause are kept apart, so
    // resuming the app must not wake this sound.
    game->Pause();
    music->SetClip(Wav("track", 0.5f));
    music->Play();
    h.RunSeconds(0.25);

    h.Pause();
    EXPECT_TRUE(Audio().AppPaused());
    h.RunSeconds(3.0);
    EXPECT_EQ(ui->ActiveOneShots(), 1) << "nothing runs out while the app is away";
    // An app pause leaves IsPlaying true, unlike Pause on the output, so game code that polls it
    // does not take the track for finished.
    EXPECT_TRUE(music->IsPlaying());

    h.Resume();
    EXPECT_FALSE(Audio().AppPaused());
    EXPECT_TRUE(game->IsPaused()) << "an output paused before stays paused";
    EXPECT_FALSE(game->IsPlaying());
    // The 0.5 s clip had played 0.25 s before the pause. This makes 0.45 s, still running, and the
    // next 0.1 s ends it; the 3 s away count for nothing.
    h.RunSeconds(0.2);
    EXPECT_EQ(ui->ActiveOneShots(), 1);
    h.RunSeconds(0.1);
    EXPECT_EQ(ui->ActiveOneShots(), 0);
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_EQ(game->ActiveOneShots(), 1);
}

TEST_F(AudioTest, OneMusicStreamWithFades)
{
    AudioSource* home = Output("home", AudioOutputKind::Music);
    AudioSource* game = Output("game", AudioOutputKind::Music);
    home->SetClip(Wav("home", 5.0f));
    game->SetClip(Wav("game", 5.0f));
    home->SetLoop(true);

    home->FadeIn(1.0f);
    EXPECT_TRUE(Audio().MusicPlaying());
    EXPECT_EQ(home->FadeLevel(), 0.0f);
    // Halfway through a 1 s fade, so the level is 0.5, and the voice volume has to follow it.
    // After 0.6 s more the fade is past its end and the level rests at exactly 1.
    h.RunSeconds(0.5);
    EXPECT_NEAR(home->FadeLevel(), 0.5f, 0.02f);
    ASSERT_EQ(home->Voices().size(), 1u);
    EXPECT_TRUE(home->Voices()[0].music);
    EXPECT_NEAR(home->Voices()[0].volume, 0.5f, 0.02f);
    h.RunSeconds(0.6);
    EXPECT_EQ(home->FadeLevel(), 1.0f);

    // The first track loops and cannot end by itself, so it can only stop because the second one
    // took the stream.
    game->Play();
    EXPECT_TRUE(game->IsPlaying());
    EXPECT_FALSE(home->IsPlaying()) << "one music stream: the new track takes it";

    game->FadeOut(0.5f);
    h.RunSeconds(0.25);
    EXPECT_TRUE(game->IsPlaying());
    h.RunSeconds(0.3);
    EXPECT_FALSE(game->IsPlaying());
    // The level goes back to 1 when the fade-out stops the track. If it stayed at 0, the next
    // plain Play would be silent.
    EXPECT_EQ(game->FadeLevel(), 1.0f) << "the next play starts at full volume";
    EXPECT_FALSE(Audio().MusicPlaying());

    game->Play();
    game->FadeOut(1.0f);
    h.RunSeconds(0.5);
    // Play comes halfway through the 1 s fade-out. The second that follows runs past the point
    // where the fade would have stopped the track, so playing on shows that it was dropped.
    game->Play();
    h.RunSeconds(1.0);
    EXPECT_TRUE(game->IsPlaying()) << "Play cancels a fade-out in progress";
    EXPECT_EQ(game->FadeLevel(), 1.0f);
}

TEST_F(AudioTest, DoFadeTweensTheVolumeOfAPlayingOutput)
{
    AudioSource* music = Output("music", AudioOutputKind::Music);
    music->SetClip(Wav("track", 10.0f));
    music->Play();

    int completed = 0;
    // The tween starts from the present volume, here 1, and goes to 0.3 over a second. At 0.5 s it
    // has to be between the two; 0.55 s later it is complete.
    platform::Tween fade = platform::DoFade(music, 0.3f, 1.0f).OnComplete([&] { ++completed; });
    h.RunSeconds(0.5);
    EXPECT_GT(music->Volume(), 0.3f);
    EXPECT_LT(music->Volume(), 1.0f);
    EXPECT_FLOAT_EQ(music->Voices()[0].volume, music->Volume()) << "the stream follows the fade";
    h.RunSeconds(0.55);
    EXPECT_FLOAT_EQ(music->Volume(), 0.3f);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(fade.IsActive());

    platform::Time::SetScale(0.0f);
    platform::Tween scaled = platform::DoFade(music, 1.0f, 0.5f);
    h.RunSeconds(1.0);
    EXPECT_FLOAT_EQ(music->Volume(), 0.3f) << "game time stands still";
    // Killed before the next fade starts. Otherwise two tweens would write the same volume as soon
    // as game time runs again.
    scaled.Kill();
    platform::DoFade(music, 0.0f, 0.5f).SetUpdate(true);
    h.RunSeconds(0.6);
    EXPECT_FLOAT_EQ(music->Volume(), 0.0f) << "an unscaled fade runs on real time";
    platform::Time::SetScale(1.0f);

    platform::Tween orphan = platform::DoFade(music, 1.0f, 1.0f);
    h.RunFrames(1);
    // The tween refers to an output that is going away. It must be dropped with it, or a later
    // update would write to a destroyed component.
    platform::Destroy(music->Owner());
    h.RunFrames(2);
    EXPECT_FALSE(orphan.IsActive()) << "a fade ends with its output";
}

TEST_F(AudioTest, BusyChannelsGiveWayToTheSameOutputOnly)
{
    AudioSource* busy = Output("busy");
    AudioSource* other = Output("other");
    AudioClipRef clip = Wav("long", 5.0f);
    // Fills every channel, giving each sound its own volume from 0.00 to 0.31 so that the voices
    // can be told apart afterwards. The next one-shot replaces the oldest, at 0.00, which leaves
    // 0.01 in front and 0.9 at the back.
    for (int i = 0; i < Audio().ChannelCount(); ++i)
        busy->PlayOneShot(clip, 0.01f * float(i));
    EXPECT_EQ(Audio().BusyChannels(), 32);

    busy->PlayOneShot(clip, 0.9f);
    EXPECT_EQ(busy->ActiveOneShots(), 32);
    auto voices = busy->Voices();
    EXPECT_EQ(voices.back().volume, 0.9f);
    EXPECT_FLOAT_EQ(voices.front().volume, 0.01f) << "the oldest one-shot made room";

    // Capturing starts only here, so the single line counted below belongs to the refused sound
    // and not to the replacement before it.
    LogCapture log;
    other->PlayOneShot(clip);
    EXPECT_EQ(other->ActiveOneShots(), 0) << "another output's sounds are not cut";
    EXPECT_EQ(log.Count(LogLevel::Debug, "every channel is busy"), 1);
}

TEST_F(AudioTest, LightImpactWithoutControllerWritesItsLine)
{
    LogCapture log;
    // The count belongs to the whole process and other tests may have raised it, so only the
    // difference is checked.
    int before = platform::Haptics::ImpactCount();
    platform::Haptics::LightImpact();
    EXPECT_EQ(platform::Haptics::ImpactCount(), before + 1);
    EXPECT_EQ(log.Count(LogLevel::Debug, "Haptics: light impact"), 1);
}

// The SDL_mixer backend on SDL's disk driver: real channels, groups and decoding, written to
// /dev/null instead of a sound card.
class MixerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        // Copied into a string, because the pointer from getenv may no longer be valid once setenv
        // changes the variable.
        m_savedDriver = driver ? driver : "";
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        engine = std::make_unique<platform::Engine>(7);
        // The driver variables have to be set before this line: without a deferral the system
        // opens its device as it is added.
        audio = &engine->AddSystem<AudioSystem>(platform::AudioSystemDef{});
        // Skipping in SetUp leaves out the test body, while TearDown still runs and puts the
        // environment back.
        if (!audio->HasDevice()) GTEST_SKIP() << "SDL has no disk audio driver here";
    }
    void TearDown() override
    {
        // The engine goes first, so the sounds playing on it are gone before the cache lets go of
        // their clips. The driver setting is restored last, when no device uses it.
        engine.reset();
        AudioClip::ClearCache();
        if (m_savedDriver.empty())
            ::unsetenv("SDL_AUDIODRIVER");
        else
            ::setenv("SDL_AUDIODRIVER", m_savedDriver.c_str(), 1);
    }
    AudioSource* Output(const std::string& name)
    {
        return GameObject::Create(name)->AddComponent<AudioSource>();
    }
    // Frames until pred holds, waiting on the wall clock because the device plays in real time.
    template <class Pred> bool FramesUntil(Pred pred, double wallSeconds = 5.0)
    {
        // Each pass advances the engine by 1/60 s but sleeps only 5 ms, so engine time can run
        // ahead of the device. Use it for things the device decides, such as a sound ending. The
        // condition is asked once more on return, so it should stay true once it holds.
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (!pred() && std::chrono::steady_clock::now() < end)
        {
            engine->Frame(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return pred();
    }

    test::TempDir dir;
    std::unique_ptr<platform::Engine> engine;
    AudioSystem* audio = nullptr;

private:
    std::string m_savedDriver;
};

TEST_F(MixerTest, DecodesClipsAndPausesOneGroupAlone)
{
    WriteWav(dir.Path() + "/tone.wav", 0.5f);
    AudioClipRef clip = AudioClip::FromFile(dir.Path() + "/tone.wav");
    ASSERT_TRUE(clip->Load());
    EXPECT_NEAR(clip->Length(), 0.5f, 0.01f) << "length from the decoded data";

    AudioSource* ui = Output("ui");
    AudioSource* game = Output("game");
    ui->SetClip(clip);
    ui->SetLoop(true);
    ui->Play();
    game->PlayOneShot(clip);
    game->PlayOneShot(clip);
    // One looped sound and two one-shots, each on a channel of its own.
    EXPECT_EQ(audio->BusyChannels(), 3);

    game->Pause();
    // A frame runs while the sounds are paused: the engine must not take the held channels for
    // finished ones and free them.
    engine->Frame(1.0f / 60.0f);
    EXPECT_TRUE(ui->IsPlaying());
    EXPECT_FALSE(game->IsPlaying());
    EXPECT_EQ(game->ActiveOneShots(), 2);

    game->UnPause();
    EXPECT_TRUE(FramesUntil([&] { return game->ActiveOneShots() == 0; })) << "one-shots end on the device";
    EXPECT_TRUE(ui->IsPlaying()) << "the looped sound goes on";
    ui->Stop();
    EXPECT_EQ(audio->BusyChannels(), 0);

    std::string bad = dir.Path() + "/bad.wav";
    // A broken file fails to load here, whereas the silent backend accepts one with an unreadable
    // header and gives it a length of one second.
    std::ofstream(bad) << "RIFF but not really";
    LogCapture log;
    EXPECT_FALSE(AudioClip::FromFile(bad)->Load());
    EXPECT_EQ(log.Count(LogLevel::Warning, bad), 1) << "an undecodable file fails with its name";
}

// The window's first frame does not wait for the device: it opens at the end of that frame, and
// what was started before (music, a looped sound, a paused one) carries on there.
TEST_F(MixerTest, DeferredDeviceTakesOverWhatTheFirstFrameStarted)
{
    // SetUp already built an engine with an open device. Plain assignment would create the new
    // engine before destroying the old one, so the old one is released first.
    engine.reset();
    engine = std::make_unique<platform::Engine>(7);
    audio = &engine->AddSystem<AudioSystem>(platform::AudioSystemDef{.deferDevice = true});
    EXPECT_FALSE(audio->HasDevice());

    WriteWav(dir.Path() + "/tone.wav", 0.5f);
    AudioSource* music = Output("music");
    music->kind = platform::AudioOutputKind::Music;
    // Three states have to survive the handover: a music stream, a looping sound and a paused one.
    // All of them loop, so none can run out during the test and be mistaken for one that was lost.
    music->SetClip(AudioClip::FromFile(dir.Path() + "/tone.wav", true));
    music->SetLoop(true);
    music->Play();
    AudioSource* loop = Output("loop");
    loop->SetClip(AudioClip::FromFile(dir.Path() + "/tone.wav"));
    loop->SetLoop(true);
    loop->Play();
    AudioSource* held = Output("held");
    held->SetClip(AudioClip::FromFile(dir.Path() + "/tone.wav"));
    held->SetLoop(true);
    held->Play();
    held->Pause();
    EXPECT_FALSE(audio->HasDevice()) << "nothing opens it before the frame ends";

    engine->Frame(1.0f / 60.0f);
    ASSERT_TRUE(audio->HasDevice());
    // The next frames ask the device what still plays: a sound not started on it would be gone.
    for (int i = 0; i < 10; ++i)
        engine->Frame(1.0f / 60.0f);
    EXPECT_TRUE(audio->MusicPlaying());
    EXPECT_TRUE(loop->IsPlaying());
    // The looping sound and the paused one. Music has a stream of its own and takes none of these
    // channels.
    EXPECT_EQ(audio->BusyChannels(), 2) << "the paused sound keeps its channel";
    held->UnPause();
    EXPECT_TRUE(held->IsPlaying());
}

TEST_F(MixerTest, HeaderLengthOfTheGamesOggClipsMatchesTheDecodedOne)
{
    // What the silent backend reads from the header is what the device decodes.
    for (const char* asset : {"sounds/fx/Merge.ogg", "sounds/music/BGHome.ogg"})
    {
        SCOPED_TRACE(asset);
        AudioClipRef effect = AudioClip::FromAsset(asset);
        // The same file as a separate streamed clip, since a decoded sound and a stream get their
        // length in different ways and both have to agree with the header.
        AudioClipRef stream = AudioClip::FromAsset(asset, true);
        ASSERT_TRUE(effect->Load());
        ASSERT_TRUE(stream->Load());
        float probed = AudioClip::ProbeLength(effect->Path());
        // Rules out a probe that finds nothing and returns zero.
        EXPECT_GT(probed, 0.1f);
        EXPECT_NEAR(effect->Length(), probed, 0.01f);
        EXPECT_NEAR(stream->Length(), probed, 0.01f);
    }
}

TEST_F(MixerTest, MusicStreamPlaysAndReplacesItself)
{
    WriteWav(dir.Path() + "/a.wav", 0.3f);
    WriteWav(dir.Path() + "/b.wav", 2.0f);
    AudioSource* a = Output("a");
    AudioSource* b = Output("b");
    a->kind = b->kind = AudioOutputKind::Music;
    // The true asks for a streamed clip, which is what the music output plays in this test.
    a->SetClip(AudioClip::FromFile(dir.Path() + "/a.wav", true));
    b->SetClip(AudioClip::FromFile(dir.Path() + "/b.wav", true));
    a->Play();
    EXPECT_TRUE(audio->MusicPlaying());
    EXPECT_NEAR(a->Clip()->Length(), 0.3f, 0.02f);
    EXPECT_TRUE(FramesUntil([&] { return !a->IsPlaying(); })) << "the track ends on the device";

    a->Play();
    // The new track takes the stream as the fade begins, not when it ends, so the first one stops
    // at once.
    b->FadeIn(0.2f);
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_TRUE(b->IsPlaying());
    engine->SetAppPaused(true);
    // A frame runs while the app is paused; the halted stream must not be taken for a track that
    // has ended.
    engine->Frame(1.0f / 60.0f);
    EXPECT_TRUE(b->IsPlaying());
    engine->SetAppPaused(false);
    b->Stop();
    EXPECT_FALSE(audio->MusicPlaying());
}

} // namespace
