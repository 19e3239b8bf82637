/*
 * Turns a string of emoji into one square picture by splitting it into clusters, rendering each
 * cluster at the font's single strike, composing the squares and scaling the result down to a size
 * class. Picture looks in memory first, then on disk, and calls Compose only when neither has the
 * picture; Compose takes its squares from Native, which keeps its own cache. Both memory caches
 * are emptied whole once over budget, so a reference into either lasts only until a later call
 * clears it.
 */
#include "platform/render/EmojiGlyphs.h"

#include <algorithm>
#include <array>

namespace platform::render
{

namespace
{
// Pixel bytes each picture cache keeps at most: the pictures are uploaded as textures, so these
// only spare rebuilding a texture the renderer dropped. A 128 px picture is 64 KiB.
constexpr size_t kNativeBudget = 2u << 20;
constexpr size_t kSizedBudget = 2u << 20;
// Must stay in ascending order: SizeClass takes the first entry that fits and SmallerClass the
// last one below.
constexpr std::array<int, 7> kSizeClasses{16, 24, 32, 48, 64, 96, 128};

bool IsRegionalIndicator(std::uint32_t cp)
{
    return cp >= 0x1F1E6 && cp <= 0x1F1FF;
}

void AppendUtf8(std::string& out, const std::string& src, size_t from, size_t to)
{
    out.append(src, from, to - from);
}
} // namespace

bool IsEmojiJoiner(std::uint32_t cp)
{
    return cp == 0x200D || cp == 0xFE0E || cp == 0xFE0F || cp == 0x20E3 || (cp >= 0x1F3FB && cp <= 0x1F3FF) ||
           (cp >= 0xE0020 && cp <= 0xE007F);
}

std::vector<std::string> SplitEmojiClusters(const std::string& utf8)
{
    std::vector<std::string> clusters;
    bool joinNext = false; // the previous code point was a zero-width joiner
    bool openFlag = false; // the last cluster is a lone regional indicator
    for (size_t i = 0; i < utf8.size();)
    {
        size_t start = i;
        std::uint32_t cp = NextCodepoint(utf8, i);
        // A joiner with nothing before it starts a cluster of its own, since there is no cluster
        // to extend.
        bool attach =
            !clusters.empty() && (joinNext || IsEmojiJoiner(cp) || (openFlag && IsRegionalIndicator(cp)));
        if (attach)
        {
            AppendUtf8(clusters.back(), utf8, start, i);
            // Closing the flag after its second half keeps adjacent flags apart: four regional
            // indicators in a row give two clusters of two, not one of four.
            openFlag = false;
        }
        else
        {
            clusters.emplace_back(utf8, start, i - start);
            openFlag = IsRegionalIndicator(cp);
        }
        joinNext = cp == 0x200D;
    }
    return clusters;
}

int EmojiGlyphs::SizeClass(int px)
{
    for (int c : kSizeClasses)
        if (px <= c) return c;
    return kSizeClasses.back();
}

int EmojiGlyphs::SmallerClass(int cls)
{
    int below = 0;
    for (int c : kSizeClasses)
        if (c < cls) below = c;
    return below;
}

const Bitmap& EmojiGlyphs::Native(const std::string& cluster)
{
    auto it = m_native.find(cluster);
    if (it != m_native.end()) return it->second;
    // Tested before the new picture is added, so the total may pass the budget by one picture and
    // the reference returned below is not cleared by its own call. At 64 KiB each, 32 pictures
    // fill 2 MiB and the next miss empties the cache.
    if (m_nativeBytes >= kNativeBudget)
    {
        m_native.clear();
        m_nativeBytes = 0;
    }
    Bitmap glyph = m_fonts.RenderText(Face::Emoji, kEmojiStrikeSize, 0, cluster, Color::White());
    Bitmap square;
    if (!glyph.Empty())
    {
        // A 136 x 128 glyph gives 680 <= 768 and is cropped from x = 4; two glyphs side by side,
        // 272 wide, give 1360 > 768 and are fitted instead.
        if (glyph.width >= glyph.height && glyph.width * 5 <= glyph.height * 6)
        {
            // One glyph: its ink spans the middle 128 of the 136-pixel advance.
            square = Crop(glyph, (glyph.width - glyph.height) / 2, 0, glyph.height, glyph.height);
        }
        else
        {
            // A sequence the font has no single glyph for: fit the whole line into the square.
            int side = std::max(glyph.width, glyph.height);
            square = Bitmap(side, side);
            DrawOver(square, glyph, (side - glyph.width) / 2, (side - glyph.height) / 2);
        }
        square = Resample(square, kEmojiGlyphPixels, kEmojiGlyphPixels);
        Bleed(square);
    }
    m_nativeBytes += square.pixels.size() * sizeof(square.pixels[0]);
    // A cluster that rendered to nothing is remembered too, as an empty bitmap of zero bytes, so
    // it is not rendered again on each request.
    return m_native.emplace(cluster, std::move(square)).first->second;
}

Bitmap EmojiGlyphs::Compose(const std::string& glyphs)
{
    std::vector<std::string> clusters = SplitEmojiClusters(glyphs);
    const int full = kEmojiGlyphPixels;
    if (clusters.empty()) return {};
    if (clusters.size() == 1) return Native(clusters[0]);
    Bitmap out(full, full);
    if (clusters.size() == 2)
    {
        // Copied rather than held by reference, because the second Native call may clear the cache
        // that owns it.
        Bitmap first = Native(clusters[0]);
        // With full = 128 the badge is 70 pixels wide and its corner lies at 58, 58.
        int badge = full * 55 / 100;
        Bitmap second = Resample(Native(clusters[1]), badge, badge);
        DrawOver(out, first, 0, 0);
        DrawOver(out, second, full - badge, full - badge);
    }
    else
    {
        int n = static_cast<int>(clusters.size());
        // Integer division leaves a remainder that is split between the sides: three clusters get
        // 42-pixel cells, starting at x = 1 and y = 43.
        int cell = full / n;
        for (int i = 0; i < n; ++i)
            DrawOver(out, Resample(Native(clusters[static_cast<size_t>(i)]), cell, cell),
                     (full - cell * n) / 2 + i * cell, (full - cell) / 2);
    }
    Bleed(out);
    return out;
}

const Bitmap& EmojiGlyphs::Picture(const std::string& glyphs, int sizeClass)
{
    if (!m_fonts.HasFace(Face::Emoji)) return m_empty;
    std::string key = glyphs + '|' + std::to_string(sizeClass);
    auto it = m_sized.find(key);
    if (it != m_sized.end()) return it->second;
    if (m_sizedBytes >= kSizedBudget)
    {
        m_sized.clear();
        m_sizedBytes = 0;
    }
    // Composing reads the font's strike and resamples it, the costly part of start-up's first frame.
    std::string diskKey;
    Bitmap composed;
    if (m_disk.Enabled())
    {
        // The stamp is taken once, on the first miss with the disk cache enabled, and leads the
        // key so that pictures made from different font stamps do not share an entry.
        if (m_fontStamp.empty()) m_fontStamp = PictureCache::FileStamp(m_fonts.File(Face::Emoji));
        diskKey = m_fontStamp + "|" + key;
    }
    if (diskKey.empty() || !m_disk.Load(diskKey, &composed))
    {
        composed = Compose(glyphs);
        // Only ever scales down; class 128 keeps the composed picture as it is.
        if (!composed.Empty() && sizeClass < composed.width)
            composed = Resample(composed, sizeClass, sizeClass);
        if (!diskKey.empty()) m_disk.Store(diskKey, composed);
    }
    // Counts pictures loaded from disk as well as composed ones, and counts a picture again if it
    // returns after the cache was cleared.
    ++m_built;
    m_sizedBytes += composed.pixels.size() * sizeof(composed.pixels[0]);
    return m_sized.emplace(std::move(key), std::move(composed)).first->second;
}

} // namespace platform::render
