// The Challenge ladder's balance: the committed table of tools/challenge_balance.py belongs to
// the committed ladder and passes (every level won in 3 of 5 bot runs, block medians rising), and
// the bot still clears the first level from an empty jar in this build.
#include "challenge/ChallengeBot.h"
#include "challenge/DataChallange.h"
#include "core/EmojiTypes.h"
#include "platform/app/Paths.h"
#include "platform/data/Json.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "state/GameEnums.h"
#include "state/UltillityString.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

using namespace platform;

namespace
{

// Reduces the ladder to 16 hex digits by writing each level as text and hashing that text. The
// text holds coin bonuses, emoji names and amounts in ladder order, so reordering levels or
// requirements changes the result as surely as editing a number. The committed table's ladderHash
// must be made from the same text, byte for byte.
std::string LadderHash(const DataChallange& ladder)
{
    std::string text;
    for (const DataLevel& level : ladder.levels)
    {
        text += std::to_string(level.coinBonus) + ":";
        for (size_t i = 0; i < level.requireChallenges.size(); ++i)
        {
            const RequireChallenge& r = level.requireChallenges[i];
            // A level with bonus 50 that asks for 3 of A and 2 of B becomes "50:A*3,B*2;".
            text += (i ? "," : "") + std::string(LevelName(static_cast<TYPEEINMOJI>(r.typeEmoji))) + "*" +
                    std::to_string(r.amount);
        }
        text += ";";
    }
    // 64-bit FNV-1a: xor the byte in first, then multiply, with unsigned overflow wrapping. The
    // unsigned char keeps bytes above 0x7F from sign-extending into the high bits.
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char c : text)
    {
        h ^= c;
        h *= 0x100000001B3ull;
    }
    // Sixteen digits plus the terminator; %016llx keeps leading zeros, so the length is fixed.
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

TEST(Balance, CommittedTableBelongsToTheLadderAndPasses)
{
    const Paths paths = Paths::Resolve();
    std::string error;
    auto ladder = DataChallange::Load(paths.Data("challenge.json"), &error);
    ASSERT_TRUE(ladder) << error;
    auto table = LoadJsonFile(paths.Data("challenge_balance.json"), &error);
    ASSERT_TRUE(table) << error;
    EXPECT_EQ((*table)["ladderHash"].get<std::string>(), LadderHash(*ladder))
        << "the ladder changed: run tools/challenge_balance.py and commit its table";
    const double maxSeconds = (*table)["maxSeconds"].get<double>();
    const Json& levels = (*table)["levels"];
    ASSERT_EQ(levels.size(), ladder->levels.size());
    for (const Json& row : levels)
    {
        int wins = 0;
        // A null entry counts as a run without a win: 31.5, null, 40, null, 52 gives 3 wins, just
        // enough.
        for (const Json& t : row["clearSeconds"])
            if (!t.is_null())
            {
                ++wins;
                EXPECT_LE(t.get<double>(), maxSeconds);
            }
        EXPECT_GE(wins, 3) << "level " << row["level"];
    }
    const Json& blocks = (*table)["blockMedians"];
    // Five levels to a block, rounded up, so 12 levels need 3 medians and the last covers only two
    // levels.
    ASSERT_EQ(blocks.size(), (ladder->levels.size() + 4) / 5);
    // Strictly rising: two equal neighbouring medians fail too.
    for (size_t i = 1; i < blocks.size(); ++i)
        EXPECT_GT(blocks[i].get<double>(), blocks[i - 1].get<double>()) << "block " << i + 1;
    EXPECT_LT(blocks[0].get<double>(), 60.0); // the first levels clear within a minute
}

TEST(Balance, TheBotClearsTheFirstLevelFromAnEmptyJar)
{
    test::Harness h(test::HarnessConfig{.seed = 1, .game = true, .args = {"--challenge", "1", "--autoplay"}});
    Saves().Save<bool>(UltillityString::TutDone, true);
    ASSERT_TRUE(h.Engine().LoadSceneNow(kSceneGame));
    // The wait allows more than the 60 checked next, so a clear at 75 fails on its time rather
    // than as a timeout. ASSERT ends the test here if nothing was cleared, before front() is read.
    ASSERT_TRUE(h.RunUntil([] { return !ChallengeRecord::Get().cleared.empty(); }, 180.0));
    EXPECT_LT(ChallengeRecord::Get().clearSeconds.front(), 60.0);
    EXPECT_FALSE(ChallengeRecord::Get().lost);
}

} // namespace
