// The skin catalogue: per skin set its names, pictures and the twelve piece templates.
#pragma once

#include "core/EmojiTypes.h"
#include "platform/core/Object.h"
#include "platform/ui/Sprite.h"

#include <string>
#include <vector>

class EmojiControl;

struct ISkin
{
    platform::SpriteRef emojisSprite;           // picture in panels and popups
    std::string nameInEmoji;                    // display name of the piece
    platform::Handle<EmojiControl> emojiPrefab; // template cloned into the game's pool
};

struct Skin
{
    std::string NameSkin;
    TYPEEMOJI TypeEmoji = TYPEEMOJI::Emojis;
    bool IsOwnered = false;     // refreshed from the store, never stored itself
    std::vector<ISkin> emojiIn; // twelve, in level order
};

// Entry i describes skin set i; readers index the list with the equipped value.
class DataSkinInfo
{
public:
    std::vector<Skin> skinList;

    // Refreshes IsOwnered of every set from "SkinOwner" + its name.
    void LoadDatas();
    // The first entry of that set, or null.
    Skin* GetSkinCurrent(TYPEEMOJI type);
    // The entry of the stored equipped set (an out-of-range value falls back to entry 0).
    Skin* EquippedSkin();
};

// The equipped skin set as stored ("SkinEquiped", default Emojis); a stored value that is no skin
// set is replaced by Emojis in the store, with a warning.
TYPEEMOJI EquippedSkinSet();
