// Colour emoji as square pictures: one glyph, or a few glyphs composed into one (internal).
#pragma once

#include "platform/render/Bitmap.h"
#include "platform/render/Fonts.h"
#include "platform/render/PictureCache.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace platform::render
{

// Splits UTF-8 into emoji clusters: a base code point with its variation selectors, skin-tone
// modifiers, keycap mark and tag characters, zero-width-joined sequences and flag pairs.
std::vector<std::string> SplitEmojiClusters(const std::string& utf8);
// Characters that belong to the cluster before them.
bool IsEmojiJoiner(std::uint32_t cp);

// Pictures are square. A glyph string of one cluster is that glyph. Two clusters are read as one
// character: the first fills the square, the second sits over its bottom-right corner at 55 %
// of the size (a badge). Three or more stand side by side, each 1/n of the width, centred.
class EmojiGlyphs
{
public:
    explicit EmojiGlyphs(Fonts& fonts) : m_fonts(fonts) {}

    // Keeps pictures in dir across runs (empty: no disk cache).
    void SetCacheDir(const std::string& dir) { m_disk = PictureCache(dir); }
    const PictureCache& DiskCache() const { return m_disk; }

    // The smallest size class >= px (16 ... 128); above 128 the 128 picture is scaled up.
    static int SizeClass(int px);
    // The size class below cls (0: none).
    static int SmallerClass(int cls);
    // The glyph string at a size class; empty when the emoji font is missing. The reference stays
    // valid until the next call.
    const Bitmap& Picture(const std::string& glyphs, int sizeClass);
    // Number of distinct pictures built so far (composition and resampling are the costly part).
    size_t BuiltCount() const { return m_built; }

private:
    const Bitmap& Native(const std::string& cluster);
    Bitmap Compose(const std::string& glyphs);

    Fonts& m_fonts;
    PictureCache m_disk{""};
    std::string m_fontStamp; // the emoji font file as the disk cache keys it
    std::unordered_map<std::string, Bitmap> m_native;
    std::unordered_map<std::string, Bitmap> m_sized;
    size_t m_nativeBytes = 0;
    size_t m_sizedBytes = 0;
    Bitmap m_empty;
    size_t m_built = 0;
};

} // namespace platform::render
