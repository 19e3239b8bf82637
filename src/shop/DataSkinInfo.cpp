/*
 * Answers which skin sets are owned and which one is equipped, from values kept in the save store.
 * EquippedSkin uses the number from EquippedSkinSet as a position in skinList, so entries must
 * stand in skin set order.
 */
#include "shop/DataSkinInfo.h"

#include "platform/log/Log.h"
#include "platform/store/Stores.h"
#include "state/UltillityString.h"

void DataSkinInfo::LoadDatas()
{
    // A set with nothing stored reads as not owned; PopupGiveSkin::Claim writes the same key.
    for (Skin& skin : skinList)
        skin.IsOwnered = platform::Saves().Load<bool>(
            std::string(UltillityString::SkinOwner) + TypeEmojiName(skin.TypeEmoji), false);
}

Skin* DataSkinInfo::GetSkinCurrent(TYPEEMOJI type)
{
    for (Skin& skin : skinList)
        if (skin.TypeEmoji == type) return &skin;
    return nullptr;
}

Skin* DataSkinInfo::EquippedSkin()
{
    if (skinList.empty()) return nullptr;
    int index = static_cast<int>(EquippedSkinSet());
    // EquippedSkinSet already keeps the number below kSkinSetCount; this guards against a list
    // with fewer entries than that.
    if (index < 0 || index >= static_cast<int>(skinList.size()))
    {
        platform::LogError(
            platform::Str("Stored SkinEquiped ", index, " is not a skin set; using ", skinList[0].NameSkin));
        index = 0;
    }
    return &skinList[static_cast<size_t>(index)];
}

TYPEEMOJI EquippedSkinSet()
{
    platform::SaveStore& saves = platform::Saves();
    auto stored = saves.Load<TYPEEMOJI>(UltillityString::SkinEquiped, TYPEEMOJI::Emojis);
    int index = static_cast<int>(stored);
    if (index >= 0 && index < kSkinSetCount) return stored;
    // Repaired in the store too: every reader (piece templates, icons, popups) then agrees.
    platform::LogWarning(platform::Str("Stored SkinEquiped ", index, " is not a skin set; using ",
                                       TypeEmojiName(TYPEEMOJI::Emojis), " and storing it"));
    saves.Save<TYPEEMOJI>(UltillityString::SkinEquiped, TYPEEMOJI::Emojis);
    return TYPEEMOJI::Emojis;
}
