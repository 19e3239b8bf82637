// Textures keyed by what they show, kept within a byte budget, least recently used out first,
// and dropped a while after their last use (internal).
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
    int corner = 0;     // nine-slice textures: texels of each corner square (0: a plain picture)
    bool round = false; // every texel with ink lies in the ellipse the texture holds (discs, most glyphs)
    std::uint64_t lastUse = 0;

    size_t Bytes() const { return static_cast<size_t>(width) * static_cast<size_t>(height) * 4; }

private:
    friend class TextureCache;
    // The cache's recency list, most recent first.
    CachedTexture* m_newer = nullptr;
    CachedTexture* m_older = nullptr;
    const std::string* m_key = nullptr;
};

// Entries used in the current frame are never evicted: the pointers handed out in a frame stay
// valid through it, and a frame that needs more than the budget is still drawn whole.
class TextureCache
{
public:
    TextureCache(std::uint64_t evictAfterFrames, size_t byteBudget)
        : m_evictAfter(evictAfterFrames), m_budget(byteBudget)
    {
    }
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The entry for key, marked used in this frame; null when there is none.
    CachedTexture* Find(const std::string& key, std::uint64_t frame);
    // Adds (or replaces) the entry, then evicts the least recently used ones of earlier frames
    // while the cache holds more than its budget.
    CachedTexture* Insert(const std::string& key, CachedTexture entry, std::uint64_t frame);
    bool Contains(const std::string& key) const { return m_entries.count(key) != 0; }
    // Marks an entry found without its key (a caller's memo) used in this frame, as Find would.
    void Touch(CachedTexture& entry, std::uint64_t frame);
    // Drops entries not used for evictAfterFrames frames.
    void Sweep(std::uint64_t frame);
    void Clear();
    TextureCacheStats Stats() const;
    // Counts every entry that went (evicted, swept, replaced or cleared): pointers kept by a
    // caller across frames are stale once it moves.
    std::uint64_t Generation() const { return m_generation; }

private:
    void Unlink(CachedTexture& e);
    void LinkNewest(CachedTexture& e);
    void Erase(CachedTexture& e);

    std::unordered_map<std::string, CachedTexture> m_entries;
    CachedTexture* m_newest = nullptr;
    CachedTexture* m_oldest = nullptr;
    std::uint64_t m_evictAfter;
    size_t m_budget;
    size_t m_bytes = 0;
    std::uint64_t m_generation = 0;
    std::uint64_t m_hits = 0;
    std::uint64_t m_created = 0;
    std::uint64_t m_evicted = 0;
};

} // namespace platform::render
