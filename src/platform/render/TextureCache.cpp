#include "platform/render/TextureCache.h"

namespace platform::render
{

CachedTexture* TextureCache::Find(const std::string& key, std::uint64_t frame)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end()) return nullptr;
    ++m_hits;
    it->second.lastUse = frame;
    return &it->second;
}

CachedTexture* TextureCache::Insert(const std::string& key, CachedTexture entry, std::uint64_t frame)
{
    ++m_created;
    entry.lastUse = frame;
    auto [it, fresh] = m_entries.insert_or_assign(key, std::move(entry));
    (void)fresh;
    return &it->second;
}

void TextureCache::Sweep(std::uint64_t frame)
{
    for (auto it = m_entries.begin(); it != m_entries.end();)
    {
        if (frame > it->second.lastUse + m_evictAfter)
        {
            it = m_entries.erase(it);
            ++m_evicted;
        }
        else
            ++it;
    }
}

void TextureCache::Clear()
{
    m_evicted += m_entries.size();
    m_entries.clear();
}

TextureCacheStats TextureCache::Stats() const
{
    TextureCacheStats s;
    s.hits = m_hits;
    s.created = m_created;
    s.evicted = m_evicted;
    s.live = m_entries.size();
    return s;
}

} // namespace platform::render
