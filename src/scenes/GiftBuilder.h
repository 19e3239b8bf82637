// The game scene's skin gift popup.
#pragma once

namespace platform
{
class GameObject;
}

namespace scenes
{

// Inactive, under the game scene's root canvas; returns its root.
platform::GameObject* BuildPopupGiveSkin(platform::GameObject* root);

} // namespace scenes
