// The simulator's players: each one chooses where the next drop goes, for the autoplayer that
// presses and releases like a finger. Chosen by name on the command line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AutoPlayer;

class SimBot
{
public:
    virtual ~SimBot() = default;
    // The world x of the next drop, for the board as it stands. Called on the main thread from the
    // autoplayer's frame, only when the cat can drop.
    virtual float ChooseX(AutoPlayer& player) = 0;
};

// "random", "greedy" or "lookahead"; null for any other name. seed drives the bot's own choices
// (the random bot's x), never the game's random source.
std::unique_ptr<SimBot> MakeSimBot(const std::string& name, std::uint64_t seed);
const std::vector<std::string>& SimBotNames();
