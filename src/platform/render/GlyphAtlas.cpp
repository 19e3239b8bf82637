/*
 * Packs the number characters of one face, size and outline into a single picture and describes
 * labels as rectangles cut from it. Build comes first, since it fills the slots, lone widths and
 * line metrics that layout reads. Layout splits a label into words, LayWord places each glyph by
 * measuring, and Clip trims it to the label. Layout does not read the picture's pixels but still
 * measures through Fonts. Finished runs are kept by text, and pointers to them last until Build or
 * a full cache discards them.
 */
#include "platform/render/GlyphAtlas.h"

#include <algorithm>

namespace platform::render
{

namespace
{
constexpr int kGap = 2; // transparent texels between glyphs, so linear filtering never mixes two
constexpr size_t kMaxRuns = 256;

// Clips a placed glyph to the label's bitmap, as compositing into that bitmap would.
bool Clip(GlyphAtlas::Placed& p, int width, int height)
{
    int x0 = std::max(p.x, 0), y0 = std::max(p.y, 0);
    int x1 = std::min(p.x + p.w, width), y1 = std::min(p.y + p.h, height);
    if (x1 <= x0 || y1 <= y0) return false;
    // The source moves by the amount cut off, so this must come before p.x and p.y are
    // overwritten. A glyph 10 wide at x = -2 ends at x = 0 with width 8 and srcX two further on.
    p.srcX += x0 - p.x;
    p.srcY += y0 - p.y;
    p.x = x0, p.y = y0, p.w = x1 - x0, p.h = y1 - y0;
    return true;
}
} // namespace

int GlyphAtlas::Index(char c)
{
    size_t i = kAtlasCharacters.find(c);
    return i == std::string_view::npos ? -1 : static_cast<int>(i);
}

bool GlyphAtlas::Covers(std::string_view text)
{
    bool glyph = false;
    for (char c : text)
    {
        if (c == ' ') continue;
        if (Index(c) < 0) return false;
        glyph = true;
    }
    return glyph;
}

bool GlyphAtlas::Build(Fonts& fonts, Face face, int px, int outlinePx)
{
    m_face = face, m_px = px, m_outlinePx = std::max(outlinePx, 0);
    // Remembered runs hold rectangles of the previous picture and would point at the wrong texels
    // in the new one.
    m_runs.clear();
    m_pixels = {};
    TTF_Font* font = fonts.Get(face, px);
    if (!font) return false;
    // SDL_ttf reports the descent as a negative number, so it is negated to be added as a height.
    const int ascent = TTF_FontAscent(font), descent = -TTF_FontDescent(font);
    m_lineHeight = std::max(TTF_FontLineSkip(font), ascent + descent);
    m_spaceWidth = fonts.MeasureText(face, px, " ");

    std::array<Bitmap, kAtlasCharacters.size()> fill, ring;
    int fillWidth = 0, ringWidth = 0, fillHeight = 0, ringHeight = 0;
    for (size_t i = 0; i < kAtlasCharacters.size(); ++i)
    {
        const std::string c(1, kAtlasCharacters[i]);
        // Checked separately because SDL_ttf draws a placeholder box for a missing character
        // instead of failing.
        if (!TTF_GlyphIsProvided32(font, static_cast<Uint32>(kAtlasCharacters[i]))) return false;
        m_aloneWidth[i] = fonts.MeasureText(face, px, c, m_outlinePx);
        fill[i] = fonts.RenderText(face, px, 0, c, Color::White());
        if (fill[i].Empty()) return false;
        fillWidth += fill[i].width + kGap;
        fillHeight = std::max(fillHeight, fill[i].height);
        if (m_outlinePx > 0)
        {
            ring[i] = fonts.RenderText(face, px, m_outlinePx, c, Color::White());
            if (ring[i].Empty()) return false;
            ringWidth += ring[i].width + kGap;
            ringHeight = std::max(ringHeight, ring[i].height);
        }
    }

    // With fills 20 pixels high the rings start at row 22, so the gap separates the two rows as
    // well as neighbours within a row.
    const int ringTop = fillHeight + kGap;
    // The background is transparent white, not black, so linear filtering at a glyph's edge fades
    // its alpha without darkening its colour.
    Bitmap pixels(std::max(fillWidth, ringWidth), m_outlinePx > 0 ? ringTop + ringHeight : fillHeight,
                  0x00FFFFFFu);
    auto put = [&](const Bitmap& glyph, int x, int y, Slot& slot)
    {
        slot = {x, y, glyph.width, glyph.height};
        for (int row = 0; row < glyph.height; ++row)
            for (int col = 0; col < glyph.width; ++col)
                pixels.At(x + col, y + row) = (glyph.At(col, row) & 0xFF000000u) | 0x00FFFFFFu;
    };
    for (int i = 0, fx = 0, rx = 0; i < static_cast<int>(kAtlasCharacters.size()); ++i)
    {
        put(fill[i], fx, 0, m_fill[i]);
        fx += fill[i].width + kGap;
        if (m_outlinePx == 0) continue;
        put(ring[i], rx, ringTop, m_ring[i]);
        rx += ring[i].width + kGap;
    }
    // Assigned only once every glyph has been packed, so an early return leaves the picture empty.
    m_pixels = std::move(pixels);
    return true;
}

// A word is one run of SDL_ttf's: each glyph ends where the run's prefix ending in it ends, so
// kerning and fractional advances come out as SDL_ttf lays them, within a pixel.
bool GlyphAtlas::LayWord(Fonts& fonts, std::string_view word, int x, Run* run)
{
    const int pad = m_outlinePx;
    std::string prefix;
    for (char c : word)
    {
        prefix += c;
        const int i = Index(c);
        if (i < 0) return false;
        // Both widths include the outline, so it cancels out. If "12" measures 23 and "2" alone
        // 12, the "2" starts at 11.
        const int pen = fonts.MeasureText(m_face, m_px, prefix, m_outlinePx) - m_aloneWidth[i];
        const Slot& f = m_fill[i];
        // The fill sits pad pixels in from the ring on both axes, because the ring's bitmap
        // extends that far beyond the glyph on each side.
        Placed glyph{f.x, f.y, f.w, f.h, pad + x + pen, pad};
        if (Clip(glyph, run->width, run->height)) run->glyphs.push_back(glyph);
        if (m_outlinePx == 0) continue;
        const Slot& r = m_ring[i];
        Placed ring{r.x, r.y, r.w, r.h, x + pen, 0};
        if (Clip(ring, run->width, run->height)) run->rings.push_back(ring);
    }
    return true;
}

const GlyphAtlas::Run* GlyphAtlas::Layout(Fonts& fonts, const std::string& text, int wrapWidth)
{
    // The line height is zero until Build has opened a font, so there is nothing to lay out with.
    if (m_lineHeight == 0) return nullptr;
    auto found = m_runs.find(text);
    if (found != m_runs.end()) return &found->second;

    // Words and spaces advance as LayoutText's atoms do: each by its own measured width.
    // Spaces after the last word take no room.
    std::vector<std::pair<std::string_view, int>> words; // word, x
    int x = 0, width = 0;
    std::string_view rest = text;
    while (!rest.empty())
    {
        if (rest.front() == ' ')
        {
            x += m_spaceWidth;
            rest.remove_prefix(1);
            continue;
        }
        size_t end = std::min(rest.find(' '), rest.size());
        std::string_view word = rest.substr(0, end);
        words.emplace_back(word, x);
        x += fonts.MeasureText(m_face, m_px, std::string(word));
        // Updated after words only, which is how trailing spaces drop out; leading and inner
        // spaces still count through x.
        width = x;
        rest.remove_prefix(end);
    }
    // A single word wider than wrapWidth still gets a run, since it has no space to break at.
    if (width <= 0 || (wrapWidth > 0 && width > wrapWidth && words.size() > 1)) return nullptr;

    // Emptied before the insert, so the pointer returned below stays good, while those from
    // earlier calls do not survive it.
    if (m_runs.size() >= kMaxRuns) m_runs.clear();
    Run run;
    // The outline adds to both sides: a text 40 wide with a 2-pixel outline needs 44.
    run.width = width + 2 * m_outlinePx;
    run.height = m_lineHeight + 2 * m_outlinePx;
    for (auto [word, at] : words)
        if (!LayWord(fonts, word, at, &run)) return nullptr;
    return &m_runs.emplace(text, std::move(run)).first->second;
}

} // namespace platform::render
