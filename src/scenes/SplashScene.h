// The splash scene (build index 0): title, cat and a progress slider under FlashScene.
#pragma once

namespace platform
{
class App;
class Scene;
} // namespace platform

namespace scenes
{

void RegisterSplashScene(platform::App& app);
void BuildSplashScene(platform::Scene& scene);

} // namespace scenes
