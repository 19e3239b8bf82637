/*
 * Keeps finished bitmaps in one file each, so a later run can read the pixels back in place of
 * drawing them. Store lays out a magic tag, three little-endian integers (key length, width,
 * height), the key, the raw pixels and a checksum of all that comes before it. Load walks the same
 * layout and accepts a file only when each part agrees, so the two must change together. Both find
 * the file through PathFor, which hashes the key. A bad file reads as a miss, and a failed write
 * costs one warning.
 */
#include "platform/render/PictureCache.h"

#include "platform/log/Log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace platform::render
{

namespace
{
constexpr char kMagic[8] = {'C', 'J', 'P', 'I', 'C', '0', '0', '1'};
constexpr std::uint32_t kMaxSide = 4096;
constexpr size_t kHeaderBytes = sizeof kMagic + 3 * sizeof(std::uint32_t);

std::uint64_t Fnv1a(const unsigned char* data, size_t size, std::uint64_t h = 1469598103934665603ull)
{
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

void PutU32(std::vector<unsigned char>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

std::uint32_t GetU32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
} // namespace

// A missing file gets a stamp of its own, so a key can be built without it and changes once the
// file appears.
std::string PictureCache::FileStamp(const std::string& path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0) return path + "|missing";
    // Nanoseconds tell apart two writes of the same size within one second, where the file system
    // records them.
    return Str(path, "|", static_cast<long long>(st.st_size), "|", static_cast<long long>(st.st_mtim.tv_sec),
               ".", static_cast<long long>(st.st_mtim.tv_nsec));
}

std::string PictureCache::PathFor(const std::string& key) const
{
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.pic",
                  static_cast<unsigned long long>(
                      Fnv1a(reinterpret_cast<const unsigned char*>(key.data()), key.size())));
    return m_dir + "/" + name;
}

bool PictureCache::Load(const std::string& key, Bitmap* out)
{
    if (!Enabled()) return false;
    const std::string path = PathFor(key);
    std::ifstream in(path, std::ios::binary);
    if (!in) return false; // not built yet: an ordinary miss
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto reject = [&](const char* why)
    {
        ++m_rejected;
        LogDebug(Str("Render: picture cache file ", path, " ", why, "; building the picture again"));
        return false;
    };
    // The length test comes first: 20 header bytes and 8 of checksum must be there before the
    // fixed offsets below are read.
    if (data.size() < kHeaderBytes + sizeof(std::uint64_t) ||
        std::memcmp(data.data(), kMagic, sizeof kMagic) != 0)
        return reject("is not a picture of this version");
    const std::uint32_t keyLength = GetU32(&data[8]), width = GetU32(&data[12]), height = GetU32(&data[16]);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return reject("has impossible dimensions");
    // The side limit keeps this at 4096 * 4096 * 4 bytes, or 64 MiB, at most.
    const size_t pixelBytes = static_cast<size_t>(width) * height * 4;
    // Only an exact length passes, which keeps the reads below inside the data: a 40-byte key with
    // a 64 x 64 picture needs 20 + 40 + 16384 + 8 = 16452 bytes.
    if (data.size() != kHeaderBytes + keyLength + pixelBytes + sizeof(std::uint64_t))
        return reject("has the wrong length");
    const size_t body = data.size() - sizeof(std::uint64_t);
    std::uint64_t stored = 0;
    std::memcpy(&stored, &data[body], sizeof stored);
    if (Fnv1a(data.data(), body) != stored) return reject("fails its checksum");
    // Two keys can hash to one file name, so the full key decides.
    if (keyLength != key.size() || std::memcmp(&data[kHeaderBytes], key.data(), key.size()) != 0)
        return reject("holds another picture");
    // out is written only after this point, so a miss leaves the caller's bitmap as it was.
    Bitmap picture(static_cast<int>(width), static_cast<int>(height));
    std::memcpy(picture.pixels.data(), &data[kHeaderBytes + keyLength], pixelBytes);
    *out = std::move(picture);
    ++m_loaded;
    return true;
}

void PictureCache::Store(const std::string& key, const Bitmap& picture)
{
    if (!Enabled() || picture.Empty()) return;
    std::error_code ec;
    if (!m_dirReady)
    {
        std::filesystem::create_directories(m_dir, ec);
        // After a failure the next Store tries to make the directory again.
        m_dirReady = !ec;
    }
    std::vector<unsigned char> data(kMagic, kMagic + sizeof kMagic);
    PutU32(data, static_cast<std::uint32_t>(key.size()));
    PutU32(data, static_cast<std::uint32_t>(picture.width));
    PutU32(data, static_cast<std::uint32_t>(picture.height));
    data.insert(data.end(), key.begin(), key.end());
    const auto* pixels = reinterpret_cast<const unsigned char*>(picture.pixels.data());
    data.insert(data.end(), pixels, pixels + picture.pixels.size() * sizeof(picture.pixels[0]));
    const std::uint64_t sum = Fnv1a(data.data(), data.size());
    const auto* sumBytes = reinterpret_cast<const unsigned char*>(&sum);
    data.insert(data.end(), sumBytes, sumBytes + sizeof sum);

    const std::string path = PathFor(key);
    // The process id keeps two running copies from writing into one temporary file.
    const std::string temp = Str(path, ".", static_cast<long long>(::getpid()), ".tmp");
    bool ok = false;
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        ok = file && file.write(reinterpret_cast<const char*>(data.data()),
                                static_cast<std::streamsize>(data.size()));
    }
    // The stream is closed by now, and the rename stays within one directory, so a reader finds
    // the old file or the new one, not a mix.
    if (ok) std::filesystem::rename(temp, path, ec);
    if (!ok || ec)
    {
        std::filesystem::remove(temp, ec);
        if (!m_warned)
            LogWarning(Str("Render: cannot write the picture cache in ", m_dir,
                           "; pictures are drawn anew each run"));
        m_warned = true;
    }
}

} // namespace platform::render
