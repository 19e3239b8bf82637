#include "state/UserData.h"

#include "platform/store/Stores.h"
#include "state/UltillityString.h"

#include <string>

using platform::Saves;

int UserData::coinUser() const
{
    return Saves().Load<int>("Coin", 0);
}
void UserData::coinUser(int value)
{
    Saves().Save<int>("Coin", value);
}
int UserData::TotalLoginDays() const
{
    return Saves().Load<int>("Login", 0);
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
    coinUser(coinUser() + value);
}

void UserData::AddCoinPanelHome(int value)
{
    int old = coinUser();
    coinUser(old + value);
    if (homeCoinLabel) homeCoinLabel(old, old + value);
}

void UserData::AddCoinAnimPanelHome(int value)
{
    int old = coinUser();
    coinUser(old + value);
    if (homeCoinLabelAnim) homeCoinLabelAnim(old, old + value);
}

void UserData::AddCoinAnimShop(int value)
{
    int old = coinUser();
    coinUser(old + value);
    if (shopCoinLabelAnim) shopCoinLabelAnim(old, old + value);
    if (homeCoinLabel) homeCoinLabel(old, old + value);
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
        if (RankScore(i) >= score) continue;
        Saves().Batch(
            [&]
            {
                for (int b = kRankSlots - 1; b > i; --b)
                    Saves().Save<int>(key(b), RankScore(b - 1));
                Saves().Save<int>(key(i), score);
            });
        return;
    }
}
