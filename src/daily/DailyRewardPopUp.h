// The login calendar popup: one view per day, claim-all, the coin flight to the home counter and
// the grants.
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"

class DailyRewardPopUp : public platform::Component
{
public:
    // Some entry of the run's calendar is Unlock.
    static bool HadPrizzDaily();
};
