// Builds the shop tab of the home scene: header, the two tab buttons, a grid of skin sets and a
// grid of backgrounds, wired to Shop and its items.
#pragma once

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

// The piece glyphs the shop draws and the canvas size each is drawn at, so the loading bar can
// build their pictures before the shop first opens.
std::vector<std::pair<std::string, float>> ShopGlyphs();

struct ShopLayout
{
    static constexpr float kSkinIconSize = 96.0f;
    static constexpr float kBgIconSizes[3] = {92.0f, 132.0f, 112.0f};
    static constexpr int kBgPreviewLevels[3] = {0, 4, 8}; // the pieces a background previews
};

} // namespace scenes
