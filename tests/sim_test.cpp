// The simulator: seeded bot games on the real game scene, the same game every time whatever the
// process or the number of jobs, the booster bot's purchases, its command line, and the lookahead
// bot's model of the jar.
#include "sim/LookaheadBot.h"
#include "sim/SimCommand.h"
#include "sim/SimGame.h"
#include "support/Harness.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

SimGameResult Play(const std::string& bot, std::uint64_t seed, double seconds, const std::string& ads = {})
{
    SimGameSpec spec;
    spec.bot = bot;
    spec.seed = seed;
    spec.maxSeconds = seconds;
    spec.ads = ads;
    spec.logLevel = platform::LogLevel::None;
    SimGameResult result;
    std::string error;
    EXPECT_TRUE(RunSimGame(spec, &result, &error)) << error;
    return result;
}

std::vector<std::string> GameLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.find("\"kind\":\"game\"") != std::string::npos) lines.push_back(line);
    return lines;
}

std::string Shell(const std::string& command)
{
    std::string text;
    if (std::FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

int SimMainWith(std::vector<std::string> args)
{
    args.insert(args.begin(), "sim");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    return SimMain(static_cast<int>(argv.size()), argv.data());
}

} // namespace

TEST(Sim, EveryBotPlaysTheSameGameTwiceForASeedAndAnotherForAnotherSeed)
{
    for (const char* bot : {"random", "greedy", "lookahead"})
    {
        SCOPED_TRACE(bot);
        SimGameResult a = Play(bot, 7, 40.0);
        SimGameResult b = Play(bot, 7, 40.0);
        SimGameResult other = Play(bot, 8, 40.0);
        EXPECT_GT(a.drops, 20);
        EXPECT_GT(a.merges, 0);
        EXPECT_EQ(a.end, SimEnd::TimeUp);
        EXPECT_EQ(a.ToJson().dump(), b.ToJson().dump());
        EXPECT_NE(a.boardHash, other.boardHash);
    }
}

TEST(Sim, AGamePlayedToTheEndStopsAtGameOverWithItsTallies)
{
    SimGameResult r = Play("random", 3, 900.0);
    ASSERT_EQ(r.end, SimEnd::GameOver);
    EXPECT_LT(r.gameSeconds, 900.0);
    EXPECT_GT(r.score, 0);
    EXPECT_GE(r.highestLevel, 6);
    EXPECT_GE(r.merges, r.combos);
    EXPECT_GE(r.deepestCombo, r.combos > 0 ? 2 : 0);
    EXPECT_GT(r.coins, 0);
    // Every drop adds one piece and every merge takes one away (two in, one out).
    EXPECT_GE(r.drops, r.merges);
}

TEST(Sim, AChallengeLevelEndsWonWithItsTargetsMetAndALevelOffTheLadderIsRefused)
{
    SimGameSpec spec;
    spec.mode = "challenge";
    spec.level = 1;
    spec.seed = 5;
    spec.maxSeconds = 300.0;
    spec.logLevel = platform::LogLevel::None;
    SimGameResult r;
    std::string error;
    ASSERT_TRUE(RunSimGame(spec, &r, &error)) << error;
    EXPECT_EQ(r.end, SimEnd::Won);
    ASSERT_FALSE(r.targets.empty());
    for (const auto& target : r.targets)
        EXPECT_EQ(target["made"], target["need"]) << target.dump();
    nlohmann::json line = nlohmann::json::parse(r.ToJson().dump());
    EXPECT_EQ(line["level"], 1);
    EXPECT_EQ(line["end"], "won");

    spec.level = 100000;
    EXPECT_FALSE(RunSimGame(spec, &r, &error));
    EXPECT_NE(error.find("not on the ladder"), std::string::npos) << error;
}

TEST(Sim, ProcessesAndJobsDoNotChangeTheGames)
{
    test::TempDir dir;
    const std::string exe = CATJAR_EXE;
    const std::string common = " sim --games 4 --seed 21 --bot greedy --max-seconds 30 --out ";
    const std::string one = dir.Path() + "/one.jsonl", three = dir.Path() + "/three.jsonl";
    Shell(exe + common + one + " --jobs 1 2>/dev/null");
    Shell(exe + common + three + " --jobs 3 2>/dev/null");
    std::vector<std::string> a = GameLines(one), b = GameLines(three);
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a, b);
    // And the same as this process plays it.
    EXPECT_EQ(a[2], Play("greedy", 23, 30.0).ToJson().dump());
    std::ifstream in(one);
    std::string last, line;
    while (std::getline(in, line))
        last = line;
    nlohmann::json summary = nlohmann::json::parse(last);
    EXPECT_EQ(summary["kind"], "summary");
    EXPECT_EQ(summary["games"], 4);
    EXPECT_EQ(summary["seedFirst"], 21);
    EXPECT_EQ(summary["seedLast"], 24);

    // The booster bot's taps and ads too (its boosters come late in a game).
    const std::string boosters = " sim --games 4 --seed 1 --bot greedy+boosters --max-seconds 240 --out ";
    Shell(exe + boosters + one + " --jobs 1 2>/dev/null");
    const std::string four = dir.Path() + "/four.jsonl";
    Shell(exe + boosters + four + " --jobs 4 2>/dev/null");
    a = GameLines(one);
    b = GameLines(four);
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a, b);
    int rewarded = 0;
    for (const std::string& game : a)
        rewarded += nlohmann::json::parse(game)["ads"]["rewarded"].get<int>();
    EXPECT_GT(rewarded, 0);
}

TEST(Sim, TheBoosterBotBuysBothBoostersWithRewardedAdsTheSameWayForASeed)
{
    // Every ad that shows runs to its reward, so each one is exactly one booster bought.
    const std::string ads = "early_close=0,display_failure=0";
    int lasers = 0, shuffles = 0;
    for (std::uint64_t seed : {1, 2, 3})
    {
        SCOPED_TRACE(seed);
        SimGameResult r = Play("greedy+boosters", seed, 300.0, ads);
        EXPECT_EQ(r.boostersUsed, r.lasersUsed + r.shufflesUsed);
        // What the ads did not pay for were the free suggestions: one of each at most.
        const int paid = r.ads["rewarded"].get<int>();
        EXPECT_GE(paid, 1);
        EXPECT_LE(paid, r.boostersUsed);
        EXPECT_LE(r.boostersUsed - paid, 2);
        lasers += r.lasersUsed;
        shuffles += r.shufflesUsed;
        if (seed == 1)
        {
            EXPECT_EQ(r.ToJson().dump(), Play("greedy+boosters", seed, 300.0, ads).ToJson().dump());
        }
    }
    EXPECT_GT(lasers, 3);
    EXPECT_GT(shuffles, 3);
}

TEST(Sim, WithNoAdToWatchTheBoosterBotCancelsTheOfferAndPlaysOn)
{
    // This game asks for a booster several times before it overflows.
    SimGameResult r = Play("greedy+boosters", 2, 400.0, "fill=0");
    // A dialog left open holds the physics and every drop while game time runs on.
    EXPECT_GT(r.gameSeconds, 200.0);
    EXPECT_GT(r.drops, r.gameSeconds) << "a drop every 0.7 s of play";
    EXPECT_EQ(r.ads["rewarded"], 0);
    EXPECT_LE(r.boostersUsed, 2) << "the free suggestions only";
}

TEST(Sim, BadCommandLinesAreRefusedWithoutPlaying)
{
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--bot", "clever"},
                                               {"--bot", "clever+boosters"},
                                               {"--bot", "greedy+boosters+boosters"},
                                               {"--games", "0"},
                                               {"--jobs", "-2"},
                                               {"--max-seconds", "nan"},
                                               {"--levels", "5-3"},
                                               {"--mode", "arcade"},
                                               {"--frobnicate"},
                                               {"--games"},
                                               {"--ad-policy", "--compare"},
                                               {"--ad-policy", "--take-rewarded", "1.5"},
                                               {"--ad-policy", "--compare", "/nonexistent/remote.json"}})
    {
        SCOPED_TRACE(args.front());
        EXPECT_EQ(SimMainWith(args), 2);
    }
    std::string help = Shell(std::string(CATJAR_EXE) + " sim --help");
    EXPECT_NE(help.find("--bot NAME"), std::string::npos);
    std::string refused = Shell(std::string(CATJAR_EXE) + " sim --bot clever 2>&1");
    EXPECT_NE(refused.find("lookahead"), std::string::npos) << refused;
}

// --- the lookahead bot's model

class LookaheadModel : public ::testing::Test
{
protected:
    LookaheadBot::Jar jar;
    void SetUp() override
    {
        for (int level = 0; level < 12; ++level)
        {
            jar.radius.push_back(0.45f + 0.2f * level);
            jar.score.push_back((level + 1) * (level + 2) / 2);
        }
    }
    float Floor(int level) const { return jar.floorY + jar.radius[static_cast<size_t>(level)]; }
};

TEST_F(LookaheadModel, DropsRestOnTheFloorRollOffAndMergeInChains)
{
    float restY = 0.0f;
    // An empty jar: on the floor where it was dropped.
    std::vector<LookaheadBot::Disc> board;
    EXPECT_EQ(LookaheadBot::Drop(jar, board, 2, 1.0f, &restY), 0);
    ASSERT_EQ(board.size(), 1u);
    EXPECT_FLOAT_EQ(board[0].y, Floor(2));

    // Dropped off-centre on a bigger disc: rolls off to that side, down to the floor.
    board = {{0.0f, Floor(5), 5}};
    EXPECT_EQ(LookaheadBot::Drop(jar, board, 1, 0.3f, &restY), 0);
    ASSERT_EQ(board.size(), 2u);
    EXPECT_GT(board[1].x, jar.radius[5]);
    EXPECT_FLOAT_EQ(board[1].y, Floor(1));

    // On an equal disc beside a disc one level up: the merge makes a level 3 that merges again.
    board = {{-2.0f, Floor(2), 2}, {-2.0f + jar.radius[2] + jar.radius[3] + 0.01f, Floor(3), 3}};
    int points = LookaheadBot::Drop(jar, board, 2, -2.0f, &restY);
    EXPECT_EQ(points, jar.score[3] + jar.score[4] * 2);
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].level, 4);
}

TEST_F(LookaheadModel, ChoosesTheDropThatMergesOverOneThatPilesUp)
{
    // A level-1 disc sits in the far left corner under nothing; everything else is big and high.
    std::vector<LookaheadBot::Disc> board = {{jar.left, Floor(1), 1}, {1.5f, Floor(8), 8}};
    float x = LookaheadBot().Choose(jar, board, 1, 0);
    EXPECT_NEAR(x, jar.left, 0.3f);
}
