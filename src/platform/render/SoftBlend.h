// Blended, colour-modulated and linearly stretched texture copies and blended fills straight into a
// 32-bit ARGB surface (internal to platform/render). They give, pixel for pixel, what SDL's
// software renderer gives for the same calls: its linear stretch, then its blend (one formula for
// plain copies, another for modulated copies and fills). SDL takes a per-pixel path with
// temporary surfaces for every modulated or stretched copy, which is most of a fading popup's
// frame; these run on SSE2 where there is one and in plain integer code otherwise.
#pragma once

#include <SDL_rect.h>

#include <cstdint>
#include <vector>

namespace platform::render::soft
{

// ARGB8888 pixels; the pitch is in pixels, not bytes.
struct Target
{
    std::uint32_t* pixels = nullptr;
    int width = 0, height = 0, pitch = 0;
};
struct Source
{
    const std::uint32_t* pixels = nullptr;
    int width = 0, height = 0, pitch = 0;
};

// A copy's colour and alpha modulation, or a fill's colour; straight (not premultiplied) alpha.
struct Rgba
{
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
};

// Working rows of a stretch, kept between copies so that they allocate once.
struct Scratch
{
    std::vector<std::uint32_t> row;
    std::vector<std::uint16_t> mixed;
    std::vector<int> cols;
};

// Copies src of the source stretched over dst as SDL_RenderCopy does with linear scaling and
// blending on: src is first cut to the source (dst is kept), then dst is painted within clip,
// itself cut to the target. Unlike SDL, a dst partly outside clip samples the texels it would
// have unclipped (SDL re-fits its source to the clipped part, shifting it by up to half a texel).
void BlendCopy(const Target& target, const SDL_Rect& clip, const Source& source, SDL_Rect src,
               const SDL_Rect& dst, Rgba mod, Scratch& scratch);

// Blends color over rect (cut to the target), as SDL_RenderFillRect with blending on.
void BlendFill(const Target& target, const SDL_Rect& rect, Rgba color);

} // namespace platform::render::soft
