/*
 * Converts skin sets and levels to and from their stored names, and gives access by level to the
 * separate rate fields.
 */
#include "core/EmojiTypes.h"

#include <cassert>

namespace
{
// Position is the enum value, so both tables must keep the order of their enums. Changing a
// spelling, even FOR or NIGHT, would stop stored names from matching.
constexpr const char* kSetNames[kSkinSetCount] = {"Emojis",    "Animals", "Fruits",   "Balls",
                                                  "Christmas", "Memes",   "Brainrot", "Brainrotv2"};
constexpr const char* kLevelNames[kLevelCount] = {"ONE",   "TWO",   "THREE", "FOR", "FIVE",   "SIX",
                                                  "SEVEN", "EIGHT", "NIGHT", "TEN", "ELEVEN", "TWELVE"};
} // namespace

float& RateEmoji::At(int level)
{
    // The range is checked only in builds with assertions; callers must pass 0 to 6.
    assert(level >= 0 && level < kCount && "RateEmoji: level out of range");
    float* fields[kCount] = {&emoji1Rate, &emoji2Rate, &emoji3Rate, &emoji4Rate,
                             &emoji5Rate, &emoji6Rate, &emoji7Rate};
    return *fields[level];
}

float RateEmoji::At(int level) const
{
    // Casting const away is harmless here, as the value is only read.
    return const_cast<RateEmoji*>(this)->At(level);
}

const char* TypeEmojiName(TYPEEMOJI set)
{
    int i = static_cast<int>(set);
    return i >= 0 && i < kSkinSetCount ? kSetNames[i] : "";
}

const char* LevelName(TYPEEINMOJI level)
{
    int i = static_cast<int>(level);
    return i >= 0 && i < kLevelCount ? kLevelNames[i] : "";
}

// Needs an exact match, case included; on failure *out is left untouched.
bool ParseTypeEmoji(std::string_view name, TYPEEMOJI* out)
{
    for (int i = 0; i < kSkinSetCount; ++i)
        if (name == kSetNames[i])
        {
            *out = static_cast<TYPEEMOJI>(i);
            return true;
        }
    return false;
}

bool ParseLevel(std::string_view name, TYPEEINMOJI* out)
{
    for (int i = 0; i < kLevelCount; ++i)
        if (name == kLevelNames[i])
        {
            *out = static_cast<TYPEEINMOJI>(i);
            return true;
        }
    return false;
}
