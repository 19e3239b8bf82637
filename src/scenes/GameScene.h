// The game scene (build index 2): background, jar, cat, overflow line, pools, placeholders, and
// the in-game panel, wired to the game core's components.
#pragma once

#include <string>

namespace platform
{
class App;
class Scene;
} // namespace platform

namespace scenes
{

// Registers the scene, creates the run's GlobalConfig (with the skin catalogue) when none
// exists, and, headless, adds the JSON summary printed when the run ends.
void RegisterGameScene(platform::App& app);

void BuildGameScene(platform::Scene& scene);

// The headless summary of the current (or last) game scene as one JSON line.
std::string GameSummaryJson();

// Canvas-unit layout of the scene, shared with tests and the benchmark.
struct GameLayout
{
    static constexpr float kJarFloorY = -800.0f; // top of the floor
    static constexpr float kJarInnerHalfWidth = 450.0f;
    static constexpr float kWallThickness = 30.0f;
    static constexpr float kCatLimit = 370.0f; // |x| the cat may reach
};

} // namespace scenes
