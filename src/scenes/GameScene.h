// The game scene (build index 2): background, jar, cat, overflow line, pools, placeholders, and
// the in-game panel, wired to the game core's components.
#pragma once

#include "platform/ui/Sprite.h"

#include <string>

namespace platform
{
class App;
class Scene;
} // namespace platform

namespace scenes
{

// Registers the scene, creates the run's objects (GlobalConfig...) when none exist, and, headless, adds the
// JSON summary printed when the run ends.
void RegisterGameScene(platform::App& app);

void BuildGameScene(platform::Scene& scene);

// The gradient of background `index` of data/backgrounds.json (clamped to the list).
platform::SpriteRef BackgroundSpriteFor(int index);

// The headless summary of the current (or last) game scene as one JSON line.
std::string GameSummaryJson();
// Whether the summary's board hash follows every frame (on at each registration of the scene). A
// run that hashes its own final board and never prints this summary (a simulated game) turns it
// off: hashing the board each frame is a sizeable part of a headless frame.
void SetSummaryBoardHash(bool everyFrame);

// Canvas-unit layout of the scene, shared with tests and the benchmark.
struct GameLayout
{
    static constexpr float kJarFloorY = -800.0f; // top of the floor
    static constexpr float kJarInnerHalfWidth = 450.0f;
    static constexpr float kWallThickness = 30.0f;
    static constexpr float kCatLimit = 370.0f;       // |x| the cat may reach
    static constexpr float kNextSlotOffset = 112.0f; // the next piece's slot, left of the cat's centre
};

} // namespace scenes
