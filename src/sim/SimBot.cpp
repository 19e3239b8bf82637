#include "sim/SimBot.h"

#include "core/AutoPlayer.h"
#include "core/CatController.h"
#include "sim/LookaheadBot.h"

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
    static const std::vector<std::string> names = {"random", "greedy", "lookahead"};
    return names;
}

std::unique_ptr<SimBot> MakeSimBot(const std::string& name, std::uint64_t seed)
{
    if (name == "random") return std::make_unique<RandomBot>(seed);
    if (name == "greedy") return std::make_unique<GreedyBot>();
    if (name == "lookahead") return std::make_unique<LookaheadBot>();
    return nullptr;
}
