// Prefixes and names of stored keys, held once so every reader and writer spells them alike.
#pragma once

// Holds the texts as compile-time constants, with no code of its own. Some are whole keys, such as
// TutDone and TutNewEmoji, which the tutorial saves as flags; RankPlayer is a prefix to which
// UserData adds a slot number, giving RankPlayer0 to RankPlayer4. Changing a text makes reads miss
// what is already stored under the old one.
struct UltillityString
{
    static constexpr const char* SkinEquiped = "SkinEquiped";
    static constexpr const char* SkinOwner = "SkinOwner";
    static constexpr const char* RankPlayer = "RankPlayer";
    static constexpr const char* BGOwner = "BGOwner";
    static constexpr const char* BGEquiped = "BGEquiped";
    static constexpr const char* TutDone = "TutDone";
    static constexpr const char* TutStore = "TutStore";
    static constexpr const char* TutChallenge = "TutChallenge";
    static constexpr const char* TutNewEmoji = "TutNewEmoji";
    static constexpr const char* LevelChallengeComplete = "LevelChallengeComplete";
    static constexpr const char* FirstNewSkin = "FirstNewSkin";
    static constexpr const char* TimesFreeGetEmojiNew = "TimesFreeGetEmojiNew";
    // An animator parameter, not a key.
    static constexpr const char* ClaimedSkinFreeAnim = "ClaimedSkinFree";
};

struct StringDailyReward
{
    static constexpr const char* DayReward = "DayReward";
};

struct SaveString
{
    static constexpr const char* ElementType = "ElementType";
    static constexpr const char* ElementPos = "ElementPos";
    static constexpr const char* AmountEmojiSaved = "AmountEmojiSaved";
};

// The text, not the member name, is the key: SOUND stands for "sound" in lower case.
struct PlayerPrefParameter
{
    static constexpr const char* SOUND = "sound";
    static constexpr const char* MUSIC = "music";
    static constexpr const char* VIBRATION = "vibration";
};
