// What exists before the first scene: GlobalConfig (skin catalogue, backgrounds, the daily
// calendar), the loading panel over every scene and the countdown timers, all kept for the run.
#pragma once

namespace platform
{
class App;
}

namespace scenes
{

// Creates them once (later calls do nothing). The loading panel starts hidden; the splash shows
// it and runs its first start when the app starts normally (no --scene).
void CreateRunObjects(platform::App& app);

// Canvas sorting order of the loading panel: above every scene, below the sandbox's test ads.
constexpr int kLoadingPanelSortingOrder = 1000;

} // namespace scenes
