// Builds the laser (its manager and four beams from the cat's eye), the danger line with its red
// bar, and the shuffle line, for the game scene.
#pragma once

#include <cstdint>

namespace platform
{
class GameObject;
}
class CatController;
struct PhysicsData;

// lineRoot holds the lines, playRoot the beams; floorY and halfWidth in canvas units; emojiLayer
// is the pieces' layer mask.
void BuildBoosters(platform::GameObject* lineRoot, platform::GameObject* playRoot, CatController& cat,
                   float floorY, float halfWidth, const PhysicsData& physics, std::uint32_t emojiLayer);
