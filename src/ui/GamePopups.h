// Builds the game scene's popups (all inactive) under the scene's root canvas and registers them
// on the scene's UIGameManager; adds the keys that open the pause menu.
#pragma once

namespace platform
{
class GameObject;
}
class UIGameManager;

namespace popupui
{
void BuildGamePopups(platform::GameObject* canvasRoot, UIGameManager& registry);
// The settings popup, inactive, under parent; inGame adds Resume, Retry and Home.
platform::GameObject* BuildSetting(platform::GameObject* parent, bool inGame);
} // namespace popupui
