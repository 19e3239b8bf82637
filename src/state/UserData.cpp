/*
 * Reads and writes coins, login days, hint flags and the best scores straight through the save
 * store. The two counts pass through LoadCount, which repairs damaged values. The coin adders
 * share one sum, held between 0 and the largest int, and differ in which on-screen labels they
 * call afterwards.
 */
#include "state/UserData.h"

#include "platform/log/Log.h"
#include "platform/math/Math.h"
#include "platform/store/Stores.h"
#include "state/UltillityString.h"

#include <algorithm>
#include <string>

using platform::Saves;

namespace
{
// More login days than a lifetime of play: the stored count is damaged.
constexpr int kMaxLoginDays = 100000;

// A stored count that is negative or above max is damaged: logged, repaired in the store, and read
// as the nearest sane value.
int LoadCount(const char* key, int max)
{
    int stored = Saves().Load<int>(key, 0);
    if (stored >= 0 && stored <= max) return stored;
    // With a max of 100000, a stored -3 becomes 0 and 100001 becomes 100000.
    int repaired = stored < 0 ? 0 : max;
    platform::LogWarning(platform::Str("Stored ", key, " ", stored, " is not a sane count; using ", repaired,
                                       " and storing it"));
    Saves().Save<int>(key, repaired);
    return repaired;
}
} // namespace

int UserData::coinUser() const
{
    return LoadCount("Coin", INT32_MAX);
}
void UserData::coinUser(int value)
{
    Saves().Save<int>("Coin", value);
}
int UserData::TotalLoginDays() const
{
    return LoadCount("Login", kMaxLoginDays);
}
void UserData::TotalLoginDays(int value)
{
    Saves().Save<int>("Login", value);
}
bool UserData::FirstSuggestLaser() const
{
    return Saves().Load<bool>("FirstSuggestLaser", false);
}
void UserData::FirstSuggestLaser(bool value)
{
    Saves().Save<bool>("FirstSuggestLaser", value);
}
bool UserData::FirstSuggestShuffle() const
{
    return Saves().Load<bool>("FirstSuggestShuffle", false);
}
void UserData::FirstSuggestShuffle(bool value)
{
    Saves().Save<bool>("FirstSuggestShuffle", value);
}

void UserData::AddCoin(int value)
{
    // A negative value spends coins: 50 with -80 gives -30, which is stored as 0. The saturating
    // sum keeps a large gain from wrapping to a negative balance.
    coinUser(std::max(0, platform::math::SaturatingAdd(coinUser(), value)));
}

void UserData::AddCoinPanelHome(int value)
{
    int old = coinUser();
    coinUser(std::max(0, platform::math::SaturatingAdd(old, value)));
    // The balance is read back so the label gets what was stored, not old + value. The label is
    // empty while no screen has set it.
    if (homeCoinLabel) homeCoinLabel(old, coinUser());
}

void UserData::AddCoinAnimPanelHome(int value)
{
    int old = coinUser();
    coinUser(std::max(0, platform::math::SaturatingAdd(old, value)));
    if (homeCoinLabelAnim) homeCoinLabelAnim(old, coinUser());
}

void UserData::AddCoinAnimShop(int value)
{
    int old = coinUser();
    coinUser(std::max(0, platform::math::SaturatingAdd(old, value)));
    if (shopCoinLabelAnim) shopCoinLabelAnim(old, coinUser());
    if (homeCoinLabel) homeCoinLabel(old, coinUser());
}

int UserData::RankScore(int slot) const
{
    return Saves().Load<int>(std::string(UltillityString::RankPlayer) + std::to_string(slot), 0);
}

void UserData::InsertRankScore(int score)
{
    auto key = [](int slot) { return std::string(UltillityString::RankPlayer) + std::to_string(slot); };
    for (int i = 0; i < kRankSlots; ++i)
    {
        // An equal score moves on to the next slot, so the older one keeps its place.
        if (RankScore(i) >= score) continue;
        Saves().Batch(
            [&]
            {
                // Runs from the bottom up so each score is copied before it is overwritten: 60 put
                // into 90 70 50 30 10 gives 90 70 60 50 30.
                for (int b = kRankSlots - 1; b > i; --b)
                    Saves().Save<int>(key(b), RankScore(b - 1));
                Saves().Save<int>(key(i), score);
            });
        return;
    }
}
