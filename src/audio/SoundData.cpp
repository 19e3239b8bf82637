/*
 * Turns the JSON index of sounds into a map from SoundType to clip. LoadMusic and LoadEffects each
 * read the whole index through LoadIndex and keep the entries of their own kind. GetSound then
 * answers from the finished map. Bad data costs entries, not the load: an unusable index gives an
 * empty table and an error line.
 */
#include "audio/SoundData.h"

#include "platform/app/Paths.h"
#include "platform/data/Json.h"
#include "platform/log/Log.h"

namespace
{
std::string IndexPath()
{
    return platform::Paths::Resolve().Asset("sounds/index.json");
}
} // namespace

SoundData SoundData::LoadIndex(const std::string& indexPath, bool music)
{
    SoundData data;
    std::string error;
    auto index = platform::LoadJsonFile(indexPath, &error);
    if (!index || !index->contains("soundTypes") || !(*index)["soundTypes"].is_array())
    {
        // error is empty when the file parsed but has no soundTypes array, so that case gets its
        // own text.
        platform::LogError("SOUND: " + (error.empty() ? indexPath + ": no soundTypes list" : error));
        return data;
    }
    const auto& list = (*index)["soundTypes"];
    for (size_t i = 0; i < list.size(); ++i)
    {
        const auto& entry = list[i];
        std::string where = indexPath + ": soundTypes[" + std::to_string(i) + "]";
        // A null file is an entry without a clip (SoundType None).
        if (entry.is_object() && entry.contains("file") && entry["file"].is_null()) continue;
        // Three outcomes: null for an entry that is not an object, the name of the first bad
        // field, or an empty string for a good entry. For example, an entry with only a name gives
        // "file". The object test must come first, since the others look up keys.
        const char* badField = !entry.is_object()                                      ? nullptr
                               : !entry.contains("name") || !entry["name"].is_string() ? "name"
                               : !entry.contains("file") || !entry["file"].is_string() ? "file"
                               : entry.contains("kind") && !entry["kind"].is_string()  ? "kind"
                                                                                       : "";
        if (!badField || *badField)
        {
            // One bad entry costs one clip, never the start of the game.
            if (!music)
                platform::LogWarning("SOUND: " + where +
                                     (badField
                                          ? ": field '" + std::string(badField) + "' is missing or not a text"
                                          : std::string(": not an object")) +
                                     "; entry skipped");
            continue;
        }
        SoundType type;
        // type has no value until this succeeds, so the failing branch has to leave the entry.
        if (!ParseSoundType(entry["name"].get<std::string>(), &type))
        {
            if (!music)
                platform::LogWarning("SOUND: " + where + ": unknown sound " +
                                     entry["name"].get<std::string>());
            continue;
        }
        // A missing kind means an effect, and so does any text other than "music".
        bool isMusic = entry.contains("kind") && entry["kind"].get<std::string>() == "music";
        if (isMusic != music) continue;
        // A later entry with the same name replaces the earlier one. Only music is streamed.
        data.soundCollection[type] = platform::AudioClip::FromAsset(
            "sounds/" + entry["file"].get<std::string>(), /*streamed=*/isMusic);
    }
    return data;
}

platform::AudioClipRef SoundData::GetSound(SoundType type) const
{
    auto it = soundCollection.find(type);
    // An entry whose clip reference is null is treated like a missing one, so callers need only
    // test the result.
    if (it == soundCollection.end() || !it->second)
    {
        platform::LogError(std::string("SoundCollection does not have ") + SoundTypeName(type));
        return nullptr;
    }
    return it->second;
}

SoundData SoundData::LoadMusic()
{
    return LoadIndex(IndexPath(), true);
}
SoundData SoundData::LoadEffects()
{
    return LoadIndex(IndexPath(), false);
}
