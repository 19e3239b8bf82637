// The run's vocabulary shared by screens and game: mode, scene, popup slot, daily-gift state.
#pragma once

#include <cstdint>

enum class ModePlay : std::int32_t
{
    Core = 0,
    Challenge = 1,
};

enum class SceneGame : std::int32_t
{
    None = 0,
    Init = 1,
    Home = 2,
    Game = 3,
};

// Which blocking popup owns the screen; None when free.
enum class PopupOpening : std::int32_t
{
    None = 0,
    Pause = 1,
    NewEmoji = 2,
    Docs = 3,
    LimitReached = 4,
    Setting = 5,
    Shop = 6,
    Result = 7,
    Rank = 8,
    Suggest = 9,
    Option = 10,
    Rating = 11,
    Tut = 12,
};

enum class StatsGiftDailyDay : std::int32_t
{
    Locked = 0,
    Unlock = 1,
    Claimed = 2,
};

// Build indices of the scenes.
constexpr int kSceneSplash = 0;
constexpr int kSceneHome = 1;
constexpr int kSceneGame = 2;
