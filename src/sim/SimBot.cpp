/*
 * Turns a bot name into a player and plugs it into the autoplayer. MakeSimBot builds the bot, and
 * SimBotSeat hands the autoplayer and the static popup hook lambdas that hold plain pointers, so
 * the bot must outlive the seat and the attached autoplayers' use of it. Destroying the seat
 * clears the popup hook but leaves aim and act set.
 */
#include "sim/SimBot.h"

#include "core/AutoPlayer.h"
#include "core/CatController.h"
#include "sim/BoosterBot.h"
#include "sim/LookaheadBot.h"
#include "ui/PopupAutoAnswer.h"

#include <random>

namespace
{
// Anywhere the cat reaches, uniformly, from its own seeded source.
class RandomBot : public SimBot
{
public:
    explicit RandomBot(std::uint64_t seed) : m_rng(seed ^ 0x5DEECE66Dull) {}
    float ChooseX(AutoPlayer&) override
    {
        CatController* cat = CatController::Ins();
        return std::uniform_real_distribution<float>(cat->LimitLeft(), cat->LimitRight())(m_rng);
    }

private:
    std::mt19937_64 m_rng;
};

// The autoplayer's own aim: the highest equal piece open from above, else a random x.
class GreedyBot : public SimBot
{
public:
    float ChooseX(AutoPlayer& player) override { return player.ChooseTarget(); }
};
} // namespace

const std::vector<std::string>& SimBotNames()
{
    static const std::vector<std::string> names = {
        "random", "greedy", "lookahead", "random+boosters", "greedy+boosters", "lookahead+boosters"};
    return names;
}

SimBotSeat::SimBotSeat(SimBot& bot) : m_bot(bot)
{
    SimBot* b = &m_bot;
    // One slot serves the whole process, so seating a second bot replaces the first.
    PopupAutoAnswer::answeredElsewhere = [b](const PopupBase& popup) { return b->Answers(popup); };
}

SimBotSeat::~SimBotSeat()
{
    PopupAutoAnswer::answeredElsewhere = nullptr;
}

void SimBotSeat::Attach(AutoPlayer& player)
{
    SimBot* b = &m_bot;
    AutoPlayer* p = &player;
    player.aim = [b, p] { return b->ChooseX(*p); };
    player.act = [b, p] { return b->Act(*p); };
}

std::unique_ptr<SimBot> MakeSimBot(const std::string& name, std::uint64_t seed)
{
    static const std::string kBoosters = "+boosters";
    // "lookahead+boosters" builds "lookahead" and wraps it; a bare "+boosters" fails the size test
    // and ends as null.
    if (name.size() > kBoosters.size() && name.ends_with(kBoosters))
    {
        std::unique_ptr<SimBot> aim = MakeSimBot(name.substr(0, name.size() - kBoosters.size()), seed);
        // Allows one layer only: "greedy+boosters+boosters" yields a BoosterBot here and gives
        // null.
        if (!aim || dynamic_cast<BoosterBot*>(aim.get())) return nullptr;
        return std::make_unique<BoosterBot>(std::move(aim));
    }
    if (name == "random") return std::make_unique<RandomBot>(seed);
    if (name == "greedy") return std::make_unique<GreedyBot>();
    if (name == "lookahead") return std::make_unique<LookaheadBot>();
    return nullptr;
}
