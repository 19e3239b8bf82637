// The simulator's players: each one chooses where the next drop goes, for the autoplayer that
// presses and releases like a finger. Chosen by name on the command line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AutoPlayer;
class PopupBase;

class SimBot
{
public:
    virtual ~SimBot() = default;
    // The world x of the next drop, for the board as it stands. Called on the main thread from the
    // autoplayer's frame, only when the cat can drop.
    virtual float ChooseX(AutoPlayer& player) = 0;
    // Runs every frame the autoplayer's finger is up, popups open or not: the bot's own taps (its
    // boosters). True when it used the frame, and the autoplayer drops nothing in it.
    virtual bool Act(AutoPlayer&) { return false; }
    // A popup the bot answers itself: the autoplayer's answerer leaves it alone.
    virtual bool Answers(const PopupBase&) const { return false; }
};

// Seats a bot at the game's autoplayer: its drops, its taps and the popups it answers. Attach to
// each new autoplayer (each game scene has its own); the answerer's hook goes with the seat.
class SimBotSeat
{
public:
    explicit SimBotSeat(SimBot& bot);
    ~SimBotSeat();
    SimBotSeat(const SimBotSeat&) = delete;
    SimBotSeat& operator=(const SimBotSeat&) = delete;
    void Attach(AutoPlayer& player);

private:
    SimBot& m_bot;
};

// "random", "greedy" or "lookahead", or one of those with "+boosters" (BoosterBot: the same drops,
// and the boosters used when the jar is in trouble); null for any other name. seed drives the
// bot's own choices (the random bot's x), never the game's random source.
std::unique_ptr<SimBot> MakeSimBot(const std::string& name, std::uint64_t seed);
const std::vector<std::string>& SimBotNames();
