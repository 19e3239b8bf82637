// CPU images the renderer builds textures from: drawn shapes, gradients, composed glyphs and texts.
#pragma once

#include "platform/math/Math.h"

#include <cstdint>
#include <vector>

namespace platform::render
{

// Straight (not premultiplied) alpha, one 0xAARRGGBB word per pixel, rows top to bottom.
// Pixels with zero alpha carry the colour of their nearest visible neighbour (see Bleed), so
// linear filtering never pulls dark fringes into edges.
struct Bitmap
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    Bitmap() = default;
    Bitmap(int w, int h, std::uint32_t fill = 0)
        : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill)
    {
    }

    bool Empty() const { return width <= 0 || height <= 0; }
    std::uint32_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

std::uint32_t PackColor(Color c);

// Alpha-composites src over dst with src's top-left at (x, y); parts outside dst are dropped.
void DrawOver(Bitmap& dst, const Bitmap& src, int x, int y);
// Resamples to w x h by area averaging in premultiplied space (sharp downscales, no ringing).
Bitmap Resample(const Bitmap& src, int w, int h);
// Copies a sub-rectangle (clamped to the source).
Bitmap Crop(const Bitmap& src, int x, int y, int w, int h);
// Gives fully transparent pixels the colour of a visible neighbour, a few pixels deep.
void Bleed(Bitmap& bitmap, int passes = 2);

// --- drawn shapes, antialiased by signed distance

// An ellipse filling w x h, its outline borderPx thick on the inside.
Bitmap RasterCircle(int w, int h, Color fill, Color border, float borderPx);
// A rounded rectangle filling w x h with corner radius and an inner border, all in pixels.
Bitmap RasterRoundedRect(int w, int h, float radiusPx, Color fill, Color border, float borderPx);
// Top colour at the first row, bottom colour at the last.
Bitmap RasterVerticalGradient(int w, int h, Color top, Color bottom);
// Centre colour in the middle, edge colour on the inscribed ellipse and beyond.
Bitmap RasterRadialGradient(int w, int h, Color centre, Color edge);

} // namespace platform::render
