// Builds the shop tab of the home scene: header, the two tab buttons, a grid of skin sets and a
// grid of backgrounds, wired to Shop and its items.
#pragma once

#include "platform/ui/Sprite.h"

#include <string>
#include <utility>
#include <vector>

class Shop;

namespace platform
{
class GameObject;
}

namespace scenes
{

// An inactive shop under the home scene's root canvas, drawn at sortingOrder (below the bottom
// bar, which stays usable over it).
Shop* BuildShop(platform::GameObject* root, int sortingOrder);

// The sprites the shop draws (its glyphs with the canvas size each is drawn at, and its shapes
// with size 0), so the loading bar can have them drawn before the shop first opens.
std::vector<std::pair<platform::SpriteRef, float>> ShopGlyphs();

struct ShopLayout
{
    static constexpr float kSkinIconSize = 96.0f;
    static constexpr float kBgIconSizes[3] = {92.0f, 132.0f, 112.0f};
    static constexpr int kBgPreviewLevels[3] = {0, 4, 8}; // the pieces a background previews
};

} // namespace scenes
