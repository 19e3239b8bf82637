// One entry of the login calendar.
#pragma once

#include "state/GameEnums.h"

enum class TypeGift : int
{
    None = 0,
    Coin = 1,
    BGTheme = 2,
    EmojiSkin = 3,
};

struct DailyData
{
    int idDay = 0;
    TypeGift typeGiftFirst = TypeGift::Coin;
    TypeGift typeGiftSecond = TypeGift::None;
    // Not part of the calendar file: LoadDailyCalendar leaves it Locked.
    StatsGiftDailyDay statsGiftDailyDay = StatsGiftDailyDay::Locked;
    // Coins, background index or skin set number, depending on the gift's type.
    int valueFirst = 0;
    int valueSecond = 0;
};
