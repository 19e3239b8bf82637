#include "shop/DataSkinInfo.h"

#include "platform/log/Log.h"
#include "platform/store/Stores.h"
#include "state/UltillityString.h"

void DataSkinInfo::LoadDatas()
{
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
    return platform::Saves().Load<TYPEEMOJI>(UltillityString::SkinEquiped, TYPEEMOJI::Emojis);
}
