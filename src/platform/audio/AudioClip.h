// A sound file the audio outputs play: shared, loaded once, with an observable load state.
#pragma once

#include <memory>
#include <string>

namespace platform
{

enum class AudioClipState
{
    Unloaded,
    Loading, // requested with RequestLoad; completes on the next audio update
    Loaded,
    Failed, // missing or undecodable file; stays failed until Load is asked again
};

class AudioClip
{
public:
    // The clip of a file under assets/ ("sounds/fx/Merge.ogg"), shared through a cache so every
    // caller gets the same clip. streamed: decoded while it plays (music) instead of up front.
    static std::shared_ptr<AudioClip> FromAsset(const std::string& assetPath, bool streamed = false);
    // The clip of any file path (tests, tools); cached like FromAsset.
    static std::shared_ptr<AudioClip> FromFile(const std::string& path, bool streamed = false);
    // Drops the cache's references; clips still held elsewhere live on.
    static void ClearCache();

    AudioClip(std::string path, bool streamed);
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;
    ~AudioClip();

    // File name without folder and extension ("Merge").
    const std::string& Name() const { return m_name; }
    const std::string& Path() const { return m_path; }
    bool Streamed() const { return m_streamed; }

    AudioClipState LoadState() const { return m_state; }
    bool IsLoaded() const { return m_state == AudioClipState::Loaded; }
    // Loads now (nothing to do when loaded): Loaded, or Failed with a warning naming the file.
    // Returns IsLoaded().
    // Without an audio device the file is not decoded: it loads when it exists.
    bool Load();
    // Marks the clip Loading; the audio system loads it on its next update.
    void RequestLoad();
    // Frees the decoded data (outputs playing it stop) and returns to Unloaded.
    void Unload();

    // Seconds of sound; 0 until loaded. Without a device it is read from the OGG or WAV header,
    // and 1 s when the header says nothing.
    float Length() const { return m_length; }

    // Reads the length in seconds from an OGG Vorbis or RIFF WAV header; negative when unknown.
    static float ProbeLength(const std::string& path);

    // Backend data; only the audio system looks inside.
    struct Decoded;
    Decoded* GetDecoded() const { return m_decoded.get(); }

private:
    friend class AudioSystem;
    // Frees every live clip's decoded data; the audio system calls it before closing the device.
    static void UnloadAll();
    // Loads the other representation (a music clip played as an effect, or the reverse).
    bool EnsureDecoded(bool asStream);

    std::string m_path;
    std::string m_name;
    bool m_streamed = false;
    AudioClipState m_state = AudioClipState::Unloaded;
    float m_length = 0.0f;
    std::unique_ptr<Decoded> m_decoded;
};

using AudioClipRef = std::shared_ptr<AudioClip>;

} // namespace platform
