// The identity of a piece: skin set and level, combo depth, and the spawn-rate record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class TYPEEMOJI : std::int32_t
{
    Emojis = 0,
    Animals = 1,
    Fruits = 2,
    Balls = 3,
    Christmas = 4,
    Memes = 5,
    Brainrot = 6,
    Brainrotv2 = 7,
};
constexpr int kSkinSetCount = 8;

enum class TYPEEINMOJI : std::int32_t
{
    ONE = 0,
    TWO = 1,
    THREE = 2,
    FOR = 3,
    FIVE = 4,
    SIX = 5,
    SEVEN = 6,
    EIGHT = 7,
    NIGHT = 8,
    TEN = 9,
    ELEVEN = 10,
    TWELVE = 11,
};
constexpr int kLevelCount = 12;

// Combo depth; starts at 1, not 0.
enum class ComboMerge : std::int32_t
{
    None = 1,
    Two = 2,
    Three = 3,
    For = 4,
    Five = 5,
    Six = 6,
    Seven = 7,
    Eight = 8,
    Nine = 9,
    Ten = 10,
    Eleven = 11,
};

struct TypeEmoji
{
    TYPEEMOJI typeEmoji = TYPEEMOJI::Emojis;
    TYPEEINMOJI typeInEmoji = TYPEEINMOJI::ONE;
};

// Spawn rates of levels ONE..SEVEN; also used as the seven accumulators of a draw.
struct RateEmoji
{
    float emoji1Rate = 0.0f;
    float emoji2Rate = 0.0f;
    float emoji3Rate = 0.0f;
    float emoji4Rate = 0.0f;
    float emoji5Rate = 0.0f;
    float emoji6Rate = 0.0f;
    float emoji7Rate = 0.0f;

    static constexpr int kCount = 7;
    float& At(int level);
    float At(int level) const;
};

// Names exactly as the enumerations spell them; stored keys use them.
const char* TypeEmojiName(TYPEEMOJI set);
const char* LevelName(TYPEEINMOJI level);
bool ParseTypeEmoji(std::string_view name, TYPEEMOJI* out);
bool ParseLevel(std::string_view name, TYPEEINMOJI* out);

inline int ToInt(TYPEEINMOJI level)
{
    return static_cast<int>(level);
}
inline int ToInt(TYPEEMOJI set)
{
    return static_cast<int>(set);
}
