// The home scene's daily gift popup: a scrolling grid of the calendar's days and claim-all.
#pragma once

class DailyRewardPopUp;

namespace platform
{
class Canvas;
class GameObject;
} // namespace platform

namespace scenes
{

// Inactive, under the home scene's root canvas. coinCanvas holds the home coin counter (lifted
// over the popup while it is open); coinTarget is where the claimed coins fly.
DailyRewardPopUp* BuildDailyPopup(platform::GameObject* root, platform::Canvas* coinCanvas,
                                  platform::GameObject* coinTarget);

} // namespace scenes
