// Numbers that change every few frames (count-ups, floating scores, coin labels, timers) drawn
// glyph by glyph from one picture per font size, instead of a texture per string (internal).
#pragma once

#include "platform/render/Bitmap.h"
#include "platform/render/Fonts.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::render
{

// What a number label is made of. Spaces are laid out but have no glyph.
constexpr std::string_view kAtlasCharacters = "0123456789+-.,:/%x";

// The glyphs of kAtlasCharacters for one face, pixel size and outline, each rendered alone by
// SDL_ttf and packed in one row (the outline rings in a second row). The picture is white: the
// colour comes from the draw.
class GlyphAtlas
{
public:
    // A glyph's rectangle in the picture and where it lands in the label's bitmap.
    struct Placed
    {
        int srcX = 0, srcY = 0, w = 0, h = 0;
        int x = 0, y = 0;
    };
    // A label as LayoutText would rasterise it: the bitmap's size, the rings (drawn first, in the
    // outline colour) and the glyphs.
    struct Run
    {
        int width = 0;
        int height = 0;
        std::vector<Placed> rings;
        std::vector<Placed> glyphs;
    };

    // Whether every character of text is in the set (spaces too) and there is at least one glyph.
    static bool Covers(std::string_view text);

    // Renders the set; false (the atlas stays empty) when the face misses a glyph or cannot open.
    bool Build(Fonts& fonts, Face face, int px, int outlinePx);
    const Bitmap& Pixels() const { return m_pixels; }
    void ReleasePixels() { m_pixels = {}; }

    // The run for text (Covers(text) must hold); null when it would wrap in wrapWidth (0: never).
    // Runs are remembered: a counter that comes back to a value costs no layout.
    const Run* Layout(Fonts& fonts, const std::string& text, int wrapWidth);

private:
    struct Slot
    {
        int x = 0, y = 0, w = 0, h = 0;
    };
    bool LayWord(Fonts& fonts, std::string_view word, int x, Run* run);
    static int Index(char c);

    Face m_face = Face::Regular;
    int m_px = 0;
    int m_outlinePx = 0;
    Bitmap m_pixels;
    std::array<Slot, kAtlasCharacters.size()> m_fill{};
    std::array<Slot, kAtlasCharacters.size()> m_ring{};
    std::array<int, kAtlasCharacters.size()> m_aloneWidth{}; // each glyph's run alone, outline included
    int m_lineHeight = 0;
    int m_spaceWidth = 0;
    std::unordered_map<std::string, Run> m_runs;
};

} // namespace platform::render
