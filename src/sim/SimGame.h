// One simulated game: the real game scene, headless, on a fresh save, played by a bot until the
// game is over, won, or the game-time limit is reached.
#pragma once

#include "platform/log/Log.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

struct SimGameSpec
{
    std::uint64_t seed = 1;
    std::string mode = "core"; // core | challenge
    int level = 0;             // Challenge level (1-based)
    std::string bot = "greedy";
    double maxSeconds = 600.0; // game seconds
    std::string remoteConfig;  // as --remote-config
    std::string ads;           // as --ads
    platform::LogLevel logLevel = platform::LogLevel::Error;
};

// How the game ended.
enum class SimEnd
{
    GameOver, // the jar overflowed
    Won,      // a Challenge level's targets were met
    TimeUp,   // maxSeconds of game time passed
    Stuck,    // game time stopped (a popup nobody answers) for as long as the game could have lasted
};
const char* SimEndName(SimEnd end);

struct SimGameResult
{
    SimGameSpec spec;
    SimEnd end = SimEnd::TimeUp;
    int score = 0;
    int highestLevel = 0; // 1..12
    int merges = 0;
    int combos = 0;
    int deepestCombo = 0; // ComboMerge units; 0 without any combo
    int drops = 0;
    double gameSeconds = 0.0;
    int coins = 0;
    int boostersUsed = 0; // every booster run, free suggestions included
    int lasersUsed = 0;   // of those, lasers
    int shufflesUsed = 0; // and shuffles
    nlohmann::ordered_json ads = nlohmann::ordered_json::object();    // impressions by format
    nlohmann::ordered_json targets = nlohmann::ordered_json::array(); // Challenge: {level, need, made}
    std::string boardHash;
    long frames = 0;

    // The per-game JSON line (no wall-clock figures: the same game gives the same line).
    nlohmann::ordered_json ToJson() const;
};

// Plays the game; false with a reason when it cannot start (unknown bot or mode).
bool RunSimGame(const SimGameSpec& spec, SimGameResult* out, std::string* error);
