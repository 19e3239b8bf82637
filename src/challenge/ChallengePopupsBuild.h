// Builds the Challenge result popups of the game scene (all inactive) and registers them on the
// scene's UIGameManager: level complete, level failed and the give-up offer.
#pragma once

namespace platform
{
class GameObject;
}
class ChallengeMode;
class UIGameManager;

namespace challengeui
{
void BuildChallengePopups(platform::GameObject* canvasRoot, UIGameManager& registry, ChallengeMode* mode);
}
