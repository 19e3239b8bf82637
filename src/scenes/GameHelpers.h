// The game screen's helpers (idle pause panel, touch sparkle, arrange tool) and the developer
// build's tool panels, built into a screen's root canvas.
#pragma once

namespace platform
{
class GameObject;
}

namespace scenes
{

void BuildGameHelpers(platform::GameObject* canvasRoot, platform::GameObject* uiGo);
void BuildHomeCheat(platform::GameObject* canvasRoot, platform::GameObject* playButton);
// The rating prompt, hidden (its canvas off) until shown; returns its object.
platform::GameObject* BuildRatePopup(platform::GameObject* canvasRoot);
// The star panel (inactive) and the in-app review it asks through; returns the panel's object.
platform::GameObject* BuildPanelRating(platform::GameObject* canvasRoot);

} // namespace scenes
