// The skin catalogue and the piece templates: twelve EmojiControl templates per skin set, built
// from the designer data into the prefab scene the first time a game needs that set.
#pragma once

#include "core/EmojiTypes.h"

#include <memory>

class DataSkinInfo;

namespace scenes
{

// Physics layers of the game scene.
constexpr int kLayerEmoji = 8; // pieces
constexpr int kLayerCat = 9;   // the cat's touch area; collides with nothing

// Eight entries in TYPEEMOJI order with names and pictures; the templates are added by
// EnsurePiecePrefabs.
std::shared_ptr<DataSkinInfo> BuildSkinCatalogue();

// Builds the twelve templates of a set once per process (prefab scene) and stores them in the
// catalogue's emojiPrefab fields. Their disc colour and level number follow the accessibility
// settings (PieceLook).
void EnsurePiecePrefabs(DataSkinInfo& catalogue, TYPEEMOJI set);

} // namespace scenes
