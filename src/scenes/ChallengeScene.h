// The Challenge layout of the game scene: two jars one jar-step apart in the scrolling
// container, their floors, lids, backgrounds, effects and target panels, and the controller.
#pragma once

#include "scenes/SceneParts.h"

class ChallengeMode;

namespace platform
{
class GameObject;
class RectTransform;
} // namespace platform

namespace scenes
{

struct ChallengeScenery
{
    ChallengeMode* mode = nullptr;
    platform::GameObject* container = nullptr; // binhBIG: where the cat and the pieces go
};

// Builds under root (the GameChallenge object, which gets the controller). The cat and the
// piece container are added by the caller under `container`; then call WireChallengeCat.
ChallengeScenery BuildChallengeScenery(platform::GameObject* root, const JarFrame& jar,
                                       const PhysicsData& physics, int emojiLayer);
void WireChallengeCat(ChallengeMode& mode, platform::RectTransform* cat);

} // namespace scenes
