// The game scene's tutorial layer: the pointing hands and the cat's speech bubble.
#pragma once

namespace platform
{
class GameObject;
}

namespace scenes
{

// catY: canvas y of the cat.
void BuildTutorial(platform::GameObject* root, float catY);

} // namespace scenes
