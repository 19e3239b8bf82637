// A table of clips by SoundType, filled from assets/sounds/index.json.
#pragma once

#include "audio/SoundType.h"
#include "platform/audio/AudioClip.h"

#include <map>
#include <string>

class SoundData
{
public:
    std::map<SoundType, platform::AudioClipRef> soundCollection;

    // The clip for type, or none with the error line "SoundCollection does not have <name>".
    platform::AudioClipRef GetSound(SoundType type) const;

    // The music table (kind "music") and the effect table (effects and voices) of the index.
    static SoundData LoadMusic();
    static SoundData LoadEffects();
    // One table of the index at indexPath. A bad entry is skipped with a warning naming the file,
    // the entry and the field (written once, by the effect table's pass).
    static SoundData LoadIndex(const std::string& indexPath, bool music);
};
