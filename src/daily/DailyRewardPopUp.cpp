#include "daily/DailyRewardPopUp.h"

#include "state/GlobalConfig.h"

bool DailyRewardPopUp::HadPrizzDaily()
{
    GlobalConfig* config = GlobalConfig::Ins();
    if (!config) return false;
    for (const DailyData& day : config->dailyToday)
        if (day.statsGiftDailyDay == StatsGiftDailyDay::Unlock) return true;
    return false;
}
