/*
 * Draws shapes and gradients, and blends, resizes and crops 32-bit images stored as straight
 * alpha, with alpha in the top byte, then red, green and blue. Mixing is done on premultiplied
 * floats, so that clear pixels add no tint, and the result is divided by alpha when packed. Shapes
 * turn a pixel's signed distance to the edge into coverage, then into fill and border shares.
 * Pixels with zero alpha still carry a colour, because filtering may blend it into visible
 * neighbours; Bleed and the clear colour given to Pack supply it.
 */
#include "platform/render/Bitmap.h"

#include <algorithm>
#include <cmath>

namespace platform::render
{

namespace
{
// Colour already multiplied by alpha: red at half opacity is (0.5, 0, 0, 0.5).
struct Premul
{
    float r = 0, g = 0, b = 0, a = 0;
};

Premul Unpack(std::uint32_t p)
{
    float a = static_cast<float>(p >> 24) / 255.0f;
    return {static_cast<float>((p >> 16) & 0xFF) / 255.0f * a,
            static_cast<float>((p >> 8) & 0xFF) / 255.0f * a, static_cast<float>(p & 0xFF) / 255.0f * a, a};
}

std::uint32_t ToByte(float v)
{
    // Clamping comes first because a value above 1 would spill into the next byte once shifted,
    // and dividing by alpha can overshoot slightly. 0.5 becomes 127.5 and rounds to 128.
    return static_cast<std::uint32_t>(std::lround(math::Clamp01(v) * 255.0f));
}

// Zero alpha keeps the given colour so edges stay clean under filtering.
std::uint32_t Pack(Premul p, Color whenClear)
{
    // Half a byte step is where alpha would round to 0. Stopping here also keeps the divisions
    // below away from zero.
    if (p.a <= 0.5f / 255.0f)
        return (ToByte(whenClear.r) << 16) | (ToByte(whenClear.g) << 8) | ToByte(whenClear.b);
    return (ToByte(p.a) << 24) | (ToByte(p.r / p.a) << 16) | (ToByte(p.g / p.a) << 8) | ToByte(p.b / p.a);
}

std::uint32_t PackPremul(Premul p)
{
    // Unlike Pack, a clear result loses its colour; Resample restores one with Bleed.
    if (p.a <= 0.5f / 255.0f) return 0;
    return (ToByte(p.a) << 24) | (ToByte(p.r / p.a) << 16) | (ToByte(p.g / p.a) << 8) | ToByte(p.b / p.a);
}

Premul FromColor(Color c, float coverage)
{
    float a = c.a * coverage;
    return {c.r * a, c.g * a, c.b * a, a};
}

float Coverage(float signedDistance)
{
    // A ramp one pixel wide across the edge: a distance of -0.5 or less is full, 0 is half, and
    // 0.5 or more is none.
    return math::Clamp01(0.5f - signedDistance);
}

// Distance to a rounded box centred at the origin with half extents (hw, hh); negative inside.
float RoundedBoxDistance(float px, float py, float hw, float hh, float radius)
{
    // The radius cannot exceed the shorter half extent: a 40 x 20 box asked for 30 gets 10.
    float r = std::min({radius, hw, hh});
    // Symmetry folds the point into one quadrant and measures it from the box shrunk by r. With
    // half extents 20 and 10 and r = 4, point (19, 9) gives q = (3, 3) and 4.24 - 4 = 0.24, just
    // outside. At the centre, q = (-16, -6) gives -6 - 4 = -10.
    float qx = std::fabs(px) - (hw - r);
    float qy = std::fabs(py) - (hh - r);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// First-order distance to an ellipse with semi-axes (a, b); exact for circles.
float EllipseDistance(float px, float py, float a, float b)
{
    // A border as wide as the semi-axis leaves no inner ellipse. The huge distance gives zero
    // coverage, so the border colour reaches the centre.
    if (a <= 0.0f || b <= 0.0f) return 1e9f;
    float nx = px / a, ny = py / b;
    float len = std::sqrt(nx * nx + ny * ny);
    // The gradient vanishes at the centre, so the nearest edge, along the shorter axis, is used
    // instead.
    if (len < 1e-6f) return -std::min(a, b);
    // Dividing by the gradient turns the scaled distance into pixels. For a circle of radius 10
    // and point (13, 0), len is 1.3 and grad 0.1, so the result is 0.3 / 0.1 = 3.
    float gx = nx / a, gy = ny / b;
    float grad = std::sqrt(gx * gx + gy * gy) / len;
    return (len - 1.0f) / std::max(grad, 1e-6f);
}

// Fill inside the inner edge, border between the inner and outer edges.
std::uint32_t ShadePixel(float outerDistance, float innerDistance, Color fill, Color border, bool hasBorder)
{
    float outer = Coverage(outerDistance);
    // Without a border the fill takes the whole shape. With one, the two shares add up to the
    // outer coverage, so no gap shows at the seam: outer 1 and inner 0.25 give 0.25 fill and 0.75
    // border.
    float inner = hasBorder ? Coverage(innerDistance) : outer;
    Premul f = FromColor(fill, inner);
    Premul b = hasBorder ? FromColor(border, std::max(outer - inner, 0.0f)) : Premul{};
    Premul sum{f.r + b.r, f.g + b.g, f.b + b.b, f.a + b.a};
    // Clear pixels outside the shape take the colour of whatever touches its outer edge.
    Color clear = hasBorder && border.a > 0.0f ? border : fill;
    return Pack(sum, clear);
}

// A transparent end adds no colour of its own: halfway from opaque red to clear blue is still red,
// at half alpha.
Premul LerpPremul(Color x, Color y, float t)
{
    Premul a = FromColor(x, 1.0f), b = FromColor(y, 1.0f);
    return {math::Lerp(a.r, b.r, t), math::Lerp(a.g, b.g, t), math::Lerp(a.b, b.b, t),
            math::Lerp(a.a, b.a, t)};
}

// One axis of an area resample: for every destination cell, the source cells it covers and how much.
struct Tap
{
    // weights[k] belongs to source cell first + k.
    int first = 0;
    std::vector<float> weights;
};

// Destination cell i covers the source span from i * ratio to (i + 1) * ratio. From 3 cells to 2
// the ratio is 1.5: cell 0 takes source cells 0 and 1 with overlaps 1 and 0.5, normalised to 2/3
// and 1/3. Both sizes must be positive, which Resample checks.
std::vector<Tap> AreaTaps(int srcSize, int dstSize)
{
    std::vector<Tap> taps(static_cast<size_t>(dstSize));
    double ratio = static_cast<double>(srcSize) / dstSize;
    for (int i = 0; i < dstSize; ++i)
    {
        double start = i * ratio, end = (i + 1) * ratio;
        int first = static_cast<int>(std::floor(start));
        // The - 1 leaves out a cell that merely starts where the span ends, and the min stops
        // rounding from stepping past the last source cell.
        int last = std::min(static_cast<int>(std::ceil(end)) - 1, srcSize - 1);
        Tap& tap = taps[static_cast<size_t>(i)];
        tap.first = first;
        double total = 0.0;
        for (int s = first; s <= last; ++s)
        {
            double w = std::min<double>(end, s + 1) - std::max<double>(start, s);
            tap.weights.push_back(static_cast<float>(std::max(w, 0.0)));
            total += std::max(w, 0.0);
        }
        // Weights that sum to 1 keep a flat area at its original value.
        for (float& w : tap.weights)
            w = static_cast<float>(w / (total > 0 ? total : 1.0));
    }
    return taps;
}
} // namespace

std::uint32_t PackColor(Color c)
{
    return (ToByte(c.a) << 24) | (ToByte(c.r) << 16) | (ToByte(c.g) << 8) | ToByte(c.b);
}

void DrawOver(Bitmap& dst, const Bitmap& src, int x, int y)
{
    // Clipping to the destination: with x = -3, drawing starts at column 0 and reads source column
    // 3. When nothing overlaps, the loops do not run.
    int x0 = std::max(0, x), y0 = std::max(0, y);
    int x1 = std::min(dst.width, x + src.width), y1 = std::min(dst.height, y + src.height);
    for (int dy = y0; dy < y1; ++dy)
        for (int dx = x0; dx < x1; ++dx)
        {
            std::uint32_t s = src.At(dx - x, dy - y);
            std::uint32_t sa = s >> 24;
            if (sa == 0) continue;
            std::uint32_t& d = dst.At(dx, dy);
            // Blending would change nothing in these two cases, so the source pixel is copied
            // exactly, without rounding.
            if (sa == 255 || (d >> 24) == 0)
            {
                d = s;
                continue;
            }
            Premul ps = Unpack(s), pd = Unpack(d);
            // The source hides its own alpha's share of what lies below: alpha 128 over alpha 128
            // gives 0.502 + 0.502 * 0.498 = 0.752, stored as 192.
            float k = 1.0f - ps.a;
            d = PackPremul({ps.r + pd.r * k, ps.g + pd.g * k, ps.b + pd.b * k, ps.a + pd.a * k});
        }
}

Bitmap Resample(const Bitmap& src, int w, int h)
{
    if (src.Empty() || w <= 0 || h <= 0) return {};
    // An unchanged size returns a plain copy, with the colours under clear pixels left as they
    // were.
    if (w == src.width && h == src.height) return src;
    std::vector<Tap> tx = AreaTaps(src.width, w), ty = AreaTaps(src.height, h);
    std::vector<Premul> pre(src.pixels.size());
    for (size_t i = 0; i < pre.size(); ++i)
        pre[i] = Unpack(src.pixels[i]);
    // Horizontal pass into w x src.height, then vertical into w x h.
    std::vector<Premul> mid(static_cast<size_t>(w) * src.height);
    // Splitting the axes makes the cost the sum of the two tap lengths, not their product:
    // shrinking by 8 both ways reads 16 values per result instead of 64.
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < w; ++x)
        {
            const Tap& t = tx[static_cast<size_t>(x)];
            Premul acc;
            for (size_t k = 0; k < t.weights.size(); ++k)
            {
                const Premul& p = pre[static_cast<size_t>(y) * src.width + t.first + static_cast<int>(k)];
                float wgt = t.weights[k];
                acc.r += p.r * wgt, acc.g += p.g * wgt, acc.b += p.b * wgt, acc.a += p.a * wgt;
            }
            mid[static_cast<size_t>(y) * w + x] = acc;
        }
    Bitmap out(w, h);
    for (int y = 0; y < h; ++y)
    {
        const Tap& t = ty[static_cast<size_t>(y)];
        for (int x = 0; x < w; ++x)
        {
            Premul acc;
            for (size_t k = 0; k < t.weights.size(); ++k)
            {
                const Premul& p = mid[static_cast<size_t>(t.first + static_cast<int>(k)) * w + x];
                float wgt = t.weights[k];
                acc.r += p.r * wgt, acc.g += p.g * wgt, acc.b += p.b * wgt, acc.a += p.a * wgt;
            }
            out.At(x, y) = PackPremul(acc);
        }
    }
    // PackPremul left clear pixels black, which would darken edges under filtering.
    Bleed(out);
    return out;
}

Bitmap Crop(const Bitmap& src, int x, int y, int w, int h)
{
    // The origin is clamped first because the size limits depend on it: in a source 10 wide, x = 8
    // and w = 5 leave w = 2.
    x = std::clamp(x, 0, src.width);
    y = std::clamp(y, 0, src.height);
    w = std::clamp(w, 0, src.width - x);
    h = std::clamp(h, 0, src.height - y);
    Bitmap out(w, h);
    for (int row = 0; row < h; ++row)
        std::copy_n(&src.pixels[static_cast<size_t>(y + row) * src.width + x], w,
                    &out.pixels[static_cast<size_t>(row) * w]);
    return out;
}

// Spreads colour from visible pixels into clear ones, one pixel further in each pass, diagonals
// included. Alpha stays 0, so the picture looks the same.
void Bleed(Bitmap& bitmap, int passes)
{
    const int w = bitmap.width, h = bitmap.height;
    if (w <= 0 || h <= 0) return;
    const size_t n = bitmap.pixels.size();
    std::vector<unsigned char> known(n), next(n), across(n);
    for (size_t i = 0; i < n; ++i)
        known[i] = (bitmap.pixels[i] >> 24) != 0;
    for (int pass = 0; pass < passes; ++pass)
    {
        // Most clear pixels of a label or glyph are far from any ink: find the few next to it first
        // (a known pixel in the 3 x 3 around), one row sweep and one column sweep of flags.
        for (int y = 0; y < h; ++y)
        {
            const unsigned char* k = &known[static_cast<size_t>(y) * w];
            unsigned char* a = &across[static_cast<size_t>(y) * w];
            for (int x = 0; x < w; ++x)
                a[x] = k[x] | (x > 0 ? k[x - 1] : 0) | (x + 1 < w ? k[x + 1] : 0);
        }
        // A pass reads known and marks next, so a pixel filled now is not a source until the
        // following pass; otherwise colour would smear along the scan direction.
        next = known;
        bool changed = false;
        for (int y = 0; y < h; ++y)
        {
            const unsigned char* up = y > 0 ? &across[static_cast<size_t>(y - 1) * w] : nullptr;
            const unsigned char* mid = &across[static_cast<size_t>(y) * w];
            const unsigned char* down = y + 1 < h ? &across[static_cast<size_t>(y + 1) * w] : nullptr;
            for (int x = 0; x < w; ++x)
            {
                const size_t i = static_cast<size_t>(y) * w + x;
                // Or-ing three rows of across covers the 3 x 3 block. Passing this test means at
                // least one neighbour is known, so count below cannot be zero.
                if (known[i] || !(mid[x] | (up ? up[x] : 0) | (down ? down[x] : 0))) continue;
                std::uint32_t r = 0, g = 0, b = 0, count = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                    {
                        int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                        size_t j = static_cast<size_t>(ny) * w + nx;
                        if (!known[j]) continue;
                        std::uint32_t p = bitmap.pixels[j];
                        r += (p >> 16) & 0xFF, g += (p >> 8) & 0xFF, b += p & 0xFF, ++count;
                    }
                bitmap.pixels[i] = ((r / count) << 16) | ((g / count) << 8) | (b / count);
                next[i] = 1;
                changed = true;
            }
        }
        known.swap(next);
        // A pass that fills nothing leaves the flags unchanged, so further passes would fill
        // nothing either.
        if (!changed) break;
    }
}

Bitmap RasterCircle(int w, int h, Color fill, Color border, float borderPx)
{
    Bitmap out(std::max(w, 1), std::max(h, 1));
    const float a = out.width * 0.5f, b = out.height * 0.5f;
    const bool hasBorder = borderPx > 0.0f && border.a > 0.0f;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
        {
            // Sampling at pixel centres keeps the shape symmetric: across a width of 4, the first
            // and last columns lie at -1.5 and 1.5.
            float px = x + 0.5f - a, py = y + 0.5f - b;
            float outer = EllipseDistance(px, py, a, b);
            float inner = hasBorder ? EllipseDistance(px, py, a - borderPx, b - borderPx) : outer;
            out.At(x, y) = ShadePixel(outer, inner, fill, border, hasBorder);
        }
    return out;
}

Bitmap RasterRoundedRect(int w, int h, float radiusPx, Color fill, Color border, float borderPx)
{
    Bitmap out(std::max(w, 1), std::max(h, 1));
    const float hw = out.width * 0.5f, hh = out.height * 0.5f;
    const bool hasBorder = borderPx > 0.0f && border.a > 0.0f;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
        {
            float px = x + 0.5f - hw, py = y + 0.5f - hh;
            float outer = RoundedBoxDistance(px, py, hw, hh, radiusPx);
            // Moving inwards by the border width is a plain addition to the distance. With a
            // border of 2, a pixel 1 inside has inner distance 1 and is all border; one 3 inside
            // has -1 and is all fill.
            out.At(x, y) = ShadePixel(outer, outer + borderPx, fill, border, hasBorder);
        }
    return out;
}

Bitmap RasterVerticalGradient(int w, int h, Color top, Color bottom)
{
    Bitmap out(std::max(w, 1), std::max(h, 1));
    for (int y = 0; y < out.height; ++y)
    {
        // Dividing by height - 1 makes the first and last rows hit the end colours exactly; a
        // single row takes the top colour and avoids dividing by zero.
        float t = out.height > 1 ? static_cast<float>(y) / (out.height - 1) : 0.0f;
        // The straight blend is used only where the row is clear, so that it still has a sensible
        // colour for filtering.
        std::uint32_t p = Pack(LerpPremul(top, bottom, t), Color::Lerp(top, bottom, t));
        std::fill_n(&out.pixels[static_cast<size_t>(y) * out.width], out.width, p);
    }
    return out;
}

Bitmap RasterRadialGradient(int w, int h, Color centre, Color edge)
{
    Bitmap out(std::max(w, 1), std::max(h, 1));
    const float a = out.width * 0.5f, b = out.height * 0.5f;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
        {
            // Scaling by the half sizes puts t = 1 on the ellipse that touches the sides. Corners
            // lie beyond it and clamp to the edge colour: in a 4 x 4 bitmap, pixel (0, 0) measures
            // 1.06.
            float nx = (x + 0.5f - a) / a, ny = (y + 0.5f - b) / b;
            float t = math::Clamp01(std::sqrt(nx * nx + ny * ny));
            out.At(x, y) = Pack(LerpPremul(centre, edge, t), Color::Lerp(centre, edge, t));
        }
    return out;
}

} // namespace platform::render
