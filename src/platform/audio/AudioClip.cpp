/*
 * Turns sound files into clips that hold SDL_mixer data, or just a length when no audio device is
 * open. Clips come from a cache keyed by path and streaming flag, and each one also enters a list
 * of live clips so that UnloadAll can reach clips the cache does not hold. Loading runs at once
 * through Load or is queued on the active AudioSystem by RequestLoad. Before a clip frees its data
 * or dies, it tells that system to drop the sounds and queued loads that refer to it.
 */
#include "platform/audio/AudioClip.h"

#include "platform/app/App.h"
#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioSystem.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <vector>

namespace platform
{

namespace
{
// Every clip alive, so the audio system can free decoded data before it closes the device.
// Never freed: clips held by other statics (the cache) die at exit after a local static would.
std::vector<AudioClip*>& LiveClips()
{
    static auto* clips = new std::vector<AudioClip*>;
    return *clips;
}

// The streaming flag is part of the key, so one path can have two clips, one streamed and one not.
// The map owns a reference, which keeps a clip alive until ClearCache even when nobody else uses
// it.
std::map<std::pair<std::string, bool>, std::shared_ptr<AudioClip>>& Cache()
{
    static std::map<std::pair<std::string, bool>, std::shared_ptr<AudioClip>> cache;
    return cache;
}

// "sounds/fx/Merge.ogg" gives "Merge" and "a.b.ogg" gives "a.b". A leading dot does not count as
// an extension, so ".ogg" stays ".ogg" instead of becoming empty.
std::string StemOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = file.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

// An empty file is a success with an empty buffer, so callers must check the size themselves.
bool ReadFile(const std::string& path, std::vector<unsigned char>* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool FileExists(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return static_cast<bool>(in);
}

std::uint32_t Le32(const unsigned char* p)
{
    // The top byte is widened to unsigned before the shift, because a value of 128 or more shifted
    // by 24 does not fit a signed int. The bytes 44 AC 00 00 (hex) give 44100 on any host byte
    // order.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t Le16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint64_t Le64(const unsigned char* p)
{
    return Le32(p) | (std::uint64_t(Le32(p + 4)) << 32);
}

// Walks the RIFF chunks after the 12-byte file header and divides the declared data size by the
// byte rate: 352800 bytes at 176400 bytes per second is 2 s. The format chunk has to come before
// the data chunk, otherwise the rate is still 0 and the length is unknown.
float WavLength(const std::vector<unsigned char>& d)
{
    std::uint32_t byteRate = 0;
    size_t pos = 12;
    while (pos + 8 <= d.size())
    {
        std::uint32_t size = Le32(&d[pos + 4]);
        if (std::memcmp(&d[pos], "fmt ", 4) == 0 && pos + 20 <= d.size())
            byteRate = Le32(&d[pos + 16]);
        else if (std::memcmp(&d[pos], "data", 4) == 0)
            return byteRate > 0 ? static_cast<float>(size) / static_cast<float>(byteRate) : -1.0f;
        pos += 8 + size + (size & 1u); // chunks are padded to even sizes
    }
    return -1.0f;
}

// Ogg pages carry the stream's granule position: for Vorbis the sample count at the end of the
// page, for Opus the 48 kHz sample count including the pre-skip. The last page with a real
// granule gives the length.
float OggLength(const std::vector<unsigned char>& d)
{
    if (d.size() < 28) return -1.0f;
    // Byte 26 counts the entries of the segment table, and the first packet starts right after
    // that table. With one entry the packet is at byte 28 and a Vorbis sample rate at byte 40. The
    // 19-byte check below covers the furthest field read from either header.
    size_t segments = d[26];
    size_t packet = 27 + segments;
    if (packet + 19 > d.size()) return -1.0f;
    double rate = 0.0;
    double preSkip = 0.0;
    if (d[packet] == 0x01 && std::memcmp(&d[packet + 1], "vorbis", 6) == 0)
        rate = Le32(&d[packet + 12]);
    else if (std::memcmp(&d[packet], "OpusHead", 8) == 0)
    {
        rate = 48000.0;
        preSkip = Le16(&d[packet + 10]);
    }
    if (rate <= 0.0) return -1.0f;
    // Searches backwards so that the first match is the last page, starting where a full 27-byte
    // page header still fits. For Opus, a granule of 96312 with a pre-skip of 312 gives 96000 /
    // 48000 = 2 s. Position 0 is not tried, so a file with a single page has no known length.
    for (size_t pos = d.size() - 27; pos > 0; --pos)
    {
        if (std::memcmp(&d[pos], "OggS", 4) != 0) continue;
        std::uint64_t granule = Le64(&d[pos + 6]);
        if (granule == ~std::uint64_t{0}) // no packet ends on this page
            continue;
        return static_cast<float>((static_cast<double>(granule) - preSkip) / rate);
    }
    return -1.0f;
}
} // namespace

std::shared_ptr<AudioClip> AudioClip::FromAsset(const std::string& assetPath, bool streamed)
{
    // With no running app the path falls back to the data folder fixed at build time.
    std::string path = App::Current() ? App::Current()->GetPaths().Asset(assetPath)
                                      : std::string(CATJAR_DATA_DIR) + "/assets/" + assetPath;
    return FromFile(path, streamed);
}

std::shared_ptr<AudioClip> AudioClip::FromFile(const std::string& path, bool streamed)
{
    // The path is compared as text, so two spellings of one file give two clips. A clip that
    // failed to load stays in its slot and is handed out again.
    auto& slot = Cache()[{path, streamed}];
    if (!slot) slot = std::make_shared<AudioClip>(path, streamed);
    return slot;
}

void AudioClip::ClearCache()
{
    Cache().clear();
}

AudioClip::AudioClip(std::string path, bool streamed)
    : m_path(std::move(path)), m_name(StemOf(m_path)), m_streamed(streamed)
{
    LiveClips().push_back(this);
}

AudioClip::~AudioClip()
{
    // The load queue holds raw pointers, so this clip must leave it before its memory goes.
    if (AudioSystem* system = AudioSystem::Active()) system->ForgetClip(this);
    auto& clips = LiveClips();
    clips.erase(std::remove(clips.begin(), clips.end(), this), clips.end());
}

// A Failed clip is tried again here, since only Loaded returns early. Without a device the clip
// becomes Loaded with no decoded data, and EnsureDecoded fills that in if a device opens later.
bool AudioClip::Load()
{
    if (m_state == AudioClipState::Loaded) return true;
    m_state = AudioClipState::Loading;
    m_decoded.reset();
    m_length = 0.0f;
    AudioSystem* system = AudioSystem::Active();
    if (!system || !system->HasDevice())
    {
        if (!FileExists(m_path))
        {
            LogWarning(Str("AUDIO: cannot load clip ", m_path, ": file not found"));
            m_state = AudioClipState::Failed;
            return false;
        }
        float probed = ProbeLength(m_path);
        // The silent simulation ends a sound by its length, so an unknown length becomes 1 s.
        m_length = probed >= 0.0f ? probed : 1.0f;
        m_state = AudioClipState::Loaded;
        return true;
    }
    if (!EnsureDecoded(m_streamed))
    {
        m_state = AudioClipState::Failed;
        return false;
    }
    m_state = AudioClipState::Loaded;
    return true;
}

// Keeps the effect and music forms side by side and decodes just the missing one. It leaves the
// load state alone, but the form decoded last sets the length.
bool AudioClip::EnsureDecoded(bool asStream)
{
    if (!m_decoded) m_decoded = std::make_unique<Decoded>();
    if (asStream ? m_decoded->music != nullptr : m_decoded->chunk != nullptr) return true;
    if (asStream)
    {
        m_decoded->music = mix::LoadMUS(m_path.c_str());
        if (!m_decoded->music)
        {
            LogWarning(Str("AUDIO: cannot load clip ", m_path, ": ", Mix_GetError()));
            return false;
        }
        double seconds = mix::MusicDuration(m_decoded->music);
        if (seconds <= 0.0) seconds = ProbeLength(m_path);
        m_length = seconds > 0.0 ? static_cast<float>(seconds) : 1.0f;
        return true;
    }
    m_decoded->chunk = mix::LoadWAV(m_path.c_str());
    if (!m_decoded->chunk)
    {
        LogWarning(Str("AUDIO: cannot load clip ", m_path, ": ", Mix_GetError()));
        return false;
    }
    // The chunk is already converted to the device's format, so its byte count is divided by the
    // device's rate, not the file's. For 16-bit stereo at 44100 Hz a frame is 4 bytes, so 352800
    // bytes last 2 s.
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (mix::QuerySpec(&frequency, &format, &channels) && frequency > 0 && channels > 0)
    {
        int bytesPerFrame = (SDL_AUDIO_BITSIZE(format) / 8) * channels;
        m_length = static_cast<float>(m_decoded->chunk->alen) / static_cast<float>(bytesPerFrame * frequency);
    }
    else
        m_length = 1.0f;
    return true;
}

void AudioClip::RequestLoad()
{
    if (m_state == AudioClipState::Loaded || m_state == AudioClipState::Loading) return;
    AudioSystem* system = AudioSystem::Active();
    if (!system)
    {
        Load();
        return;
    }
    // The state changes before queueing because the system's update skips queued clips that are no
    // longer Loading.
    m_state = AudioClipState::Loading;
    system->QueueLoad(this);
}

void AudioClip::Unload()
{
    // Sounds using the data are released first, then the data itself.
    if (AudioSystem* system = AudioSystem::Active()) system->ForgetClip(this);
    m_decoded.reset();
    m_length = 0.0f;
    m_state = AudioClipState::Unloaded;
}

void AudioClip::UnloadAll()
{
    // Voices and music must be released before this walk: if Unload dropped the last reference to
    // a clip, its destructor would change the list being iterated.
    for (AudioClip* clip : LiveClips())
        clip->Unload();
}

// The leading bytes decide the format, not the file extension. The whole file is read, because the
// OGG length sits in its last page.
float AudioClip::ProbeLength(const std::string& path)
{
    std::vector<unsigned char> data;
    if (!ReadFile(path, &data) || data.size() < 12) return -1.0f;
    if (std::memcmp(data.data(), "OggS", 4) == 0) return OggLength(data);
    if (std::memcmp(data.data(), "RIFF", 4) == 0 && std::memcmp(&data[8], "WAVE", 4) == 0)
        return WavLength(data);
    return -1.0f;
}

} // namespace platform
