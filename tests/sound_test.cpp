// Sound service: the three switches, one-shots on the right outputs, missing clips, haptics.
#include "audio/SoundController.h"
#include "platform/audio/Haptics.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/store/Stores.h"
#include "state/UltillityString.h"
#include "support/Harness.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace platform;

namespace
{
// Hands back a borrowed pointer to a component on a fresh object, and no caller deletes it. Tests
// build their Harness first, so the object is made and used only while that harness exists.
SoundController* MakeController()
{
    GameObject* o = GameObject::Create("SoundController");
    return o->AddComponent<SoundController>();
}

float OneShotVolume(AudioSource* source)
{
    for (const AudioVoiceInfo& v : source->Voices())
        if (v.oneShot) return v.volume;
    return -1.0f;
}
} // namespace

TEST(SoundController, SwitchesAreStoredAndApplied)
{
    test::Harness h;
    SoundController* sound = MakeController();
    EXPECT_TRUE(sound->IsSoundOn() && sound->IsMusicOn() && sound->IsVibrationOn()); // fresh install: all on

    sound->PlayMusic(SoundType::BGEmoji, 0.3f, [] {});
    h.RunFrames(1);
    EXPECT_TRUE(sound->musicSource->IsPlaying());
    // No frame runs between this call and the two checks after it, so switching music off has to
    // stop and disable the source at once. Switching it on again is given one frame, and PlayMusic
    // is not called a second time.
    sound->SetMusicOn(false);
    EXPECT_FALSE(sound->musicSource->IsPlaying());
    EXPECT_FALSE(sound->musicSource->IsEnabled());
    sound->SetMusicOn(true);
    h.RunFrames(1);
    EXPECT_TRUE(sound->musicSource->IsPlaying());

    sound->SetSoundOn(false);
    sound->SetVibrationOn(false);
    // The loads use the opposite of the expected value as their default, so a key that was never
    // written fails the check instead of agreeing with it by accident.
    EXPECT_FALSE(Saves().Load<bool>(PlayerPrefParameter::SOUND, true));
    EXPECT_FALSE(Saves().Load<bool>(PlayerPrefParameter::VIBRATION, true));
    EXPECT_TRUE(Saves().Load<bool>(PlayerPrefParameter::MUSIC, false));
}

TEST(SoundController, OneShotsAndTheButtonHaptic)
{
    test::Harness h;
    SoundController* sound = MakeController();
    h.RunFrames(1);

    // A scale below 1 acts twice: on the output's volume and on the one-shot.
    sound->PlayOneShot(SoundType::Merge, 0.5f);
    // 0.5 on the output times 0.5 on the one-shot gives 0.25; a scale applied only once would read
    // 0.5.
    EXPECT_NEAR(OneShotVolume(sound->soundSource.Get()), 0.25f, 1e-4f);
    sound->PlayOneShotInGame(SoundType::SFX_Tung_Tung_Sahur, 1.0f);
    EXPECT_EQ(sound->soundSourceInGame->ActiveOneShots(), 1);

    // Popups pause the in-game output alone.
    sound->PauseAllSoundInGameFx();
    EXPECT_FALSE(sound->soundSourceInGame->IsPlaying());
    // No frame has run since the Merge one-shot started, so it still counts as sounding here.
    EXPECT_TRUE(sound->soundSource->IsPlaying());
    sound->ResumeAllSoundFxInGame();
    EXPECT_TRUE(sound->soundSourceInGame->IsPlaying());

    // The counter is read through a static call and is not tied to this controller, so the checks
    // compare against a starting value, not against zero.
    int impacts = Haptics::ImpactCount();
    sound->PlayOneShot(SoundType::SFXButton);
    EXPECT_EQ(Haptics::ImpactCount(), impacts + 1);

    // Sound off: nothing plays and the button gives no tap, but other haptics still vibrate.
    sound->StopAllSoundFx();
    sound->SetSoundOn(false);
    sound->PlayOneShot(SoundType::SFXButton);
    sound->PlayOneShotInGame(SoundType::Merge);
    EXPECT_EQ(sound->soundSource->ActiveOneShots(), 0);
    EXPECT_EQ(sound->soundSourceInGame->ActiveOneShots(), 0);
    EXPECT_EQ(Haptics::ImpactCount(), impacts + 1);
    sound->PlayHaptic();
    EXPECT_EQ(Haptics::ImpactCount(), impacts + 2);
}

TEST(SoundController, MissingClipLogsItsLineAndPlaysNothing)
{
    test::Harness h;
    SoundController* sound = MakeController();
    sound->effectSoundData.soundCollection.erase(SoundType::Crown);
    std::vector<std::string> errors;
    int listener = AddLogListener(
        [&](LogLevel level, std::string_view line)
        {
            if (level == LogLevel::Error) errors.emplace_back(line);
        });
    sound->PlayOneShot(SoundType::Crown);
    RemoveLogListener(listener);
    EXPECT_EQ(errors, std::vector<std::string>{"SoundCollection does not have Crown"});
    EXPECT_EQ(sound->soundSource->ActiveOneShots(), 0);
}

TEST(SoundController, EveryEffectAndMusicHasAClip)
{
    test::Harness h;
    SoundController* sound = MakeController();
    for (int i = 0; i < kSoundTypeCount; ++i)
    {
        auto type = static_cast<SoundType>(i);
        if (type == SoundType::None) continue;
        // Splits the enum by position: values up to and including BGEmoji are looked up in the
        // music table, later ones among the effects. A new music type therefore has to sit at or
        // before BGEmoji.
        bool music = i <= static_cast<int>(SoundType::BGEmoji);
        const SoundData& table = music ? sound->musicData : sound->effectSoundData;
        auto it = table.soundCollection.find(type);
        // Has to be an assert, as the next line dereferences the iterator.
        ASSERT_NE(it, table.soundCollection.end()) << SoundTypeName(type);
        EXPECT_TRUE(it->second->Load()) << SoundTypeName(type);
    }
}

TEST(SoundData, ABadIndexEntryIsSkippedWithItsFileEntryAndField)
{
    struct Case
    {
        const char* entry;
        const char* field; // expected in the warning; empty: the entry is good
    };
    const Case kCases[] = {
        {R"({"name": "Crown", "file": "crown.ogg", "kind": 3})", "field 'kind'"},
        {R"({"name": "Crown", "file": "crown.ogg", "kind": null})", "field 'kind'"},
        {R"({"name": 9, "file": "crown.ogg"})", "field 'name'"},
        {R"({"name": "Crown", "file": ["a"]})", "field 'file'"},
        {R"("Crown")", "not an object"},
        {R"({"name": "Crown", "file": "crown.ogg", "kind": "effect"})", ""},
    };
    test::TempDir dir;
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.entry);
        std::string path = dir.Path() + "/index.json";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // it is loaded. The tested entry comes second, hence index 1 in the expected warning.
        std::ofstream(path) << R"({"soundTypes": [{"name": "Merge", "file": "merge.ogg"}, )" << c.entry
                            << "]}";
        test::LogCapture log;
        SoundData effects = SoundData::LoadIndex(path, false);
        // Both loads run under one LogCapture, so the single warning expected below covers the two
        // together. Merge has no kind and must count as an effect.
        SoundData music = SoundData::LoadIndex(path, true);
        EXPECT_EQ(effects.soundCollection.count(SoundType::Merge), 1u) << "the good entry still loads";
        EXPECT_TRUE(music.soundCollection.empty());
        if (*c.field)
        {
            EXPECT_TRUE(log.Has(LogLevel::Warning, {path, "soundTypes[1]", c.field})) << log.Text();
            EXPECT_EQ(log.Count(LogLevel::Warning, "soundTypes[1]"), 1) << "one line per bad entry";
            EXPECT_EQ(effects.soundCollection.count(SoundType::Crown), 0u);
        }
        else
            EXPECT_EQ(effects.soundCollection.count(SoundType::Crown), 1u);
    }
}
