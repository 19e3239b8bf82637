// Textures keyed by what they show, kept while they are drawn and dropped a while after (internal).
#pragma once

#include "platform/render/RenderSystem.h"
#include "platform/render/SdlOwners.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace platform::render
{

struct CachedTexture
{
    TexturePtr texture; // null: building it failed; remembered so it is not retried every frame
    int width = 0;
    int height = 0;
    int corner = 0; // nine-slice textures: texels of each corner square (0: a plain picture)
    std::uint64_t lastUse = 0;
};

class TextureCache
{
public:
    explicit TextureCache(std::uint64_t evictAfterFrames) : m_evictAfter(evictAfterFrames) {}

    // The entry for key, marked used in this frame; null when there is none.
    CachedTexture* Find(const std::string& key, std::uint64_t frame);
    CachedTexture* Insert(const std::string& key, CachedTexture entry, std::uint64_t frame);
    // Marks an entry found without its key (a caller's memo) used in this frame, as Find would.
    void Touch(CachedTexture& entry, std::uint64_t frame)
    {
        ++m_hits;
        entry.lastUse = frame;
    }
    // Drops entries not used for evictAfterFrames frames.
    void Sweep(std::uint64_t frame);
    void Clear();
    TextureCacheStats Stats() const;

private:
    std::unordered_map<std::string, CachedTexture> m_entries;
    std::uint64_t m_evictAfter;
    std::uint64_t m_hits = 0;
    std::uint64_t m_created = 0;
    std::uint64_t m_evicted = 0;
};

} // namespace platform::render
