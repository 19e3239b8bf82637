// The player's lasting numbers. Keeps nothing in memory: every read and write goes to the store.
#pragma once

#include <functional>

class UserData
{
public:
    int coinUser() const;
    void coinUser(int value);
    int TotalLoginDays() const;
    void TotalLoginDays(int value);
    bool FirstSuggestLaser() const;
    void FirstSuggestLaser(bool value);
    bool FirstSuggestShuffle() const;
    void FirstSuggestShuffle(bool value);

    void AddCoin(int value);
    void AddCoinPanelHome(int value);
    void AddCoinAnimPanelHome(int value);
    void AddCoinAnimShop(int value);

    // The five best Core scores, best first; an unwritten slot reads 0.
    static constexpr int kRankSlots = 5;
    int RankScore(int slot) const;
    // Inserts a finished score: the first slot holding less takes it, the rest move down one and
    // the lowest falls off. Equal scores never displace a stored one; 0 never enters.
    void InsertRankScore(int score);

    // Coin labels on screen, set by the screens that show them while they exist.
    // (oldBalance, newBalance); the animated variants count from old to new.
    static inline std::function<void(int, int)> homeCoinLabel;
    static inline std::function<void(int, int)> homeCoinLabelAnim;
    static inline std::function<void(int, int)> shopCoinLabelAnim;
};
