// The home scene's guided tours (TutStore): dimming layers, hands, highlights and the lifts.
#pragma once

class PanelHome;
class Shop;

namespace platform
{
class GameObject;
}

namespace scenes
{

void BuildTours(platform::GameObject* root, Shop* shop, PanelHome* home);

} // namespace scenes
