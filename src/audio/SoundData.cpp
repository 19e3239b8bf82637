#include "audio/SoundData.h"

#include "platform/app/Paths.h"
#include "platform/data/Json.h"
#include "platform/log/Log.h"

namespace
{
SoundData LoadKinds(bool music)
{
    SoundData data;
    platform::Paths paths = platform::Paths::Resolve();
    std::string indexPath = paths.Asset("sounds/index.json");
    std::string error;
    auto index = platform::LoadJsonFile(indexPath, &error);
    if (!index || !index->contains("soundTypes") || !(*index)["soundTypes"].is_array())
    {
        platform::LogError("SOUND: " + (error.empty() ? indexPath + ": no soundTypes list" : error));
        return data;
    }
    for (const auto& entry : (*index)["soundTypes"])
    {
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() ||
            !entry.contains("file") || !entry["file"].is_string())
            continue;
        SoundType type;
        if (!ParseSoundType(entry["name"].get<std::string>(), &type))
        {
            platform::LogWarning("SOUND: " + indexPath + ": unknown sound " +
                                 entry["name"].get<std::string>());
            continue;
        }
        bool isMusic = entry.value("kind", std::string()) == "music";
        if (isMusic != music) continue;
        data.soundCollection[type] = platform::AudioClip::FromAsset(
            "sounds/" + entry["file"].get<std::string>(), /*streamed=*/isMusic);
    }
    return data;
}
} // namespace

platform::AudioClipRef SoundData::GetSound(SoundType type) const
{
    auto it = soundCollection.find(type);
    if (it == soundCollection.end() || !it->second)
    {
        platform::LogError(std::string("SoundCollection does not have ") + SoundTypeName(type));
        return nullptr;
    }
    return it->second;
}

SoundData SoundData::LoadMusic()
{
    return LoadKinds(true);
}
SoundData SoundData::LoadEffects()
{
    return LoadKinds(false);
}
