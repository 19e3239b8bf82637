// The rating prompt: five stars slide up; five send the player to the store's review, fewer open a
// feedback step. Whether it was ever called unlocks interstitials, the MREC zone and the ad break.
#pragma once

#include "platform/object/Component.h"

#include <functional>

namespace Zeph::Rate
{

class RateManager : public platform::Component
{
public:
    static constexpr const char* kIsCallShowRate = "RateManager_IsCallShowRate";
    static constexpr const char* kIsRated = "RateManager_IsRated";

    // Settings store, true when not 0; writing flushes at once.
    static bool IsCallShowRate();
    static void IsCallShowRate(bool value);
    static bool IsRated();
    static void IsRated(bool value);
};

} // namespace Zeph::Rate
