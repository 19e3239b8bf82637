// Rasterised pictures kept on disk between runs, so start-up need not draw them again (internal).
#pragma once

#include "platform/render/Bitmap.h"

#include <cstdint>
#include <string>

namespace platform::render
{

// One file per picture in a directory (the app's cache directory), named by a hash of its key.
// The key names everything the pixels depend on (the font file with its size and modification
// time, the glyphs, the size), so a changed font reads as a miss. A file is trusted only when its
// format, its full key, its dimensions and a checksum of all of it match; anything else is a miss
// and the caller builds the picture again and stores it over the bad file.
class PictureCache
{
public:
    // An empty directory disables the cache.
    explicit PictureCache(std::string dir) : m_dir(std::move(dir)) {}

    bool Enabled() const { return !m_dir.empty(); }
    // True and the picture in out when a sound entry for key exists.
    bool Load(const std::string& key, Bitmap* out);
    // Writes the entry (atomically: a temporary file renamed over the old one). Failures are
    // logged once and otherwise ignored: the cache only saves time.
    void Store(const std::string& key, const Bitmap& picture);
    std::string PathFor(const std::string& key) const;

    std::uint64_t Loaded() const { return m_loaded; }     // entries read and trusted
    std::uint64_t Rejected() const { return m_rejected; } // files found but not trusted

    // The font part of a key: path, size and modification time of the file.
    static std::string FileStamp(const std::string& path);

private:
    std::string m_dir;
    bool m_dirReady = false;
    bool m_warned = false;
    std::uint64_t m_loaded = 0;
    std::uint64_t m_rejected = 0;
};

} // namespace platform::render
