// The home scene's guided tours (TutStore): dimming layers, hands, highlights and the lifts.
#pragma once

class PanelHome;
class Shop;
class UIHomeManager;

namespace platform
{
class GameObject;
}

namespace scenes
{

// directory: the scene's UIHomeManager (not registered yet while the scene is being built).
void BuildTours(platform::GameObject* root, Shop* shop, PanelHome* home, UIHomeManager& directory);

} // namespace scenes
