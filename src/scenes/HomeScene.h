// The home scene (build index 1, "Home"): the home screen with its three tabs, the shop, the
// level list and the daily gift, wired to their components.
#pragma once

namespace platform
{
class App;
class Scene;
} // namespace platform

namespace scenes
{

void RegisterHomeScene(platform::App& app);
void BuildHomeScene(platform::Scene& scene);

// Canvas-unit layout shared with tests.
struct HomeLayout
{
    static constexpr float kBottomBarHeight = 220.0f;
    static constexpr float kTopBarY = 860.0f; // centre of the coin, settings and daily row
};

} // namespace scenes
