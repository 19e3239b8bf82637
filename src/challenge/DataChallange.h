// The authored Challenge ladder (data/challenge.json): the levels with their coin bonus and
// targets, and the backgrounds of the challenge board. Plain records; play works on copies.
#pragma once

#include "platform/math/Math.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct RequireChallenge
{
    std::int32_t typeEmoji = 0; // TYPEEINMOJI value asked for
    std::int32_t amount = 0;    // pieces of that level still to be made

    RequireChallenge() = default;
    RequireChallenge(std::int32_t typeEmoji, std::int32_t amount) : typeEmoji(typeEmoji), amount(amount) {}
};

struct DataLevel
{
    std::int32_t idLvl = 0; // as authored; the list index is the id the game uses
    std::int32_t coinBonus = 0;
    std::vector<RequireChallenge> requireChallenges; // 1 to 4, in display order
};

// A gradient of the challenge board's background, top to bottom.
struct ChallengeBackground
{
    std::string name;
    std::vector<platform::Color> colors;
};

struct DataChallange
{
    std::vector<DataLevel> levels;
    std::vector<ChallengeBackground> backgrounds;

    static constexpr int kMaxTargets = 4;

    // Reads and checks a ladder file. On a bad file returns nullopt and sets error to a line
    // naming the file, the level and the field.
    static std::optional<DataChallange> Load(const std::string& path, std::string* error);
    // The installed ladder; on a bad file, logs why and gives a one-level ladder so the game runs.
    static std::shared_ptr<DataChallange> LoadInstalled();
};

// The run's ladder, held by GlobalConfig (loaded on first use).
const DataChallange& Ladder();
// Levels in the run's ladder (at least 1).
int LadderSize();
// The level with that id, clamped into the ladder.
const DataLevel& LadderLevel(int id);
