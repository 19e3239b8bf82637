/*
 * Keeps map entries threaded on a recency list, so a lookup moves its entry to the newest end and
 * eviction takes from the oldest. Insert and Sweep both evict through Erase, which keeps list,
 * byte total and generation in step. Frame numbers passed in must not decrease, because both stop
 * at the first entry too recent to drop.
 */
#include "platform/render/TextureCache.h"

namespace platform::render
{

void TextureCache::Unlink(CachedTexture& e)
{
    (e.m_newer ? e.m_newer->m_older : m_newest) = e.m_older;
    (e.m_older ? e.m_older->m_newer : m_oldest) = e.m_newer;
    e.m_newer = e.m_older = nullptr;
}

void TextureCache::LinkNewest(CachedTexture& e)
{
    e.m_newer = nullptr;
    e.m_older = m_newest;
    (m_newest ? m_newest->m_newer : m_oldest) = &e;
    m_newest = &e;
}

void TextureCache::Erase(CachedTexture& e)
{
    Unlink(e);
    // Subtracts what Insert added, so an entry's width and height must stay unchanged while it is
    // cached.
    m_bytes -= e.Bytes();
    ++m_generation;
    // The key lives inside the node being erased, so it is looked up first and the erase goes by
    // iterator.
    m_entries.erase(m_entries.find(*e.m_key));
}

CachedTexture* TextureCache::Find(const std::string& key, std::uint64_t frame)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end()) return nullptr;
    Touch(it->second, frame);
    return &it->second;
}

void TextureCache::Touch(CachedTexture& entry, std::uint64_t frame)
{
    ++m_hits;
    entry.lastUse = frame;
    if (m_newest != &entry)
    {
        Unlink(entry);
        LinkNewest(entry);
    }
}

CachedTexture* TextureCache::Insert(const std::string& key, CachedTexture entry, std::uint64_t frame)
{
    ++m_created;
    // emplace would keep an existing entry, so the old one has to go first.
    if (auto old = m_entries.find(key); old != m_entries.end()) Erase(old->second);
    entry.lastUse = frame;
    auto [it, fresh] = m_entries.emplace(key, std::move(entry));
    (void)fresh;
    CachedTexture& e = it->second;
    // Map nodes stay put on rehash, so this pointer and the list links remain valid.
    e.m_key = &it->first;
    LinkNewest(e);
    m_bytes += e.Bytes();
    while (m_bytes > m_budget && m_oldest && m_oldest->lastUse != frame)
    {
        Erase(*m_oldest);
        ++m_evicted;
    }
    return &e;
}

// With m_evictAfter 60, an entry last used in frame 100 survives frame 160 and goes in frame 161.
void TextureCache::Sweep(std::uint64_t frame)
{
    // Oldest first: the walk stops at the first entry still in use.
    while (m_oldest && frame > m_oldest->lastUse + m_evictAfter)
    {
        Erase(*m_oldest);
        ++m_evicted;
    }
}

void TextureCache::Clear()
{
    m_evicted += m_entries.size();
    m_generation += m_entries.size();
    m_entries.clear();
    m_newest = m_oldest = nullptr;
    m_bytes = 0;
}

TextureCacheStats TextureCache::Stats() const
{
    TextureCacheStats s;
    s.hits = m_hits;
    s.created = m_created;
    s.evicted = m_evicted;
    s.live = m_entries.size();
    s.bytes = m_bytes;
    s.budget = m_budget;
    return s;
}

} // namespace platform::render
