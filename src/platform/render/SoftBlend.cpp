#include "platform/render/SoftBlend.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::render::soft
{

namespace
{
// Bilinear weights are 7-bit fractions of a texel, positions 16.16 fixed point (SDL's precision).
constexpr int kFracBits = 7;
constexpr int kFracOne = 1 << kFracBits;

// x / 255 for 0 <= x <= 255 * 255, without a division (exact over that range).
inline std::uint32_t Div255(std::uint32_t x)
{
    x += 1;
    return (x + (x >> 8)) >> 8;
}

inline std::uint32_t Channel(std::uint32_t p, int shift)
{
    return (p >> shift) & 0xffu;
}

// SDL blends with one of two formulas. Modulated copies and fills: the modulation, then straight
// alpha premultiplied, then source plus target times the rest, each product divided by 255 and
// truncated. Plain copies (no modulation): source times alpha plus target times the rest, each
// product shifted down by 8 (so an opaque target's alpha drops a little), with clear source
// pixels skipped and opaque ones copied.
enum class Formula
{
    Modulated,
    Plain,
};

inline std::uint32_t BlendModulated(std::uint32_t s, std::uint32_t d, Rgba m)
{
    const std::uint32_t sa = Div255(Channel(s, 24) * m.a);
    const std::uint32_t inv = 255 - sa;
    const std::uint32_t r = Div255(Div255(Channel(s, 16) * m.r) * sa);
    const std::uint32_t g = Div255(Div255(Channel(s, 8) * m.g) * sa);
    const std::uint32_t b = Div255(Div255(Channel(s, 0) * m.b) * sa);
    return (Div255(Channel(d, 24) * inv) + sa) << 24 | (Div255(Channel(d, 16) * inv) + r) << 16 |
           (Div255(Channel(d, 8) * inv) + g) << 8 | (Div255(Channel(d, 0) * inv) + b);
}

inline std::uint32_t BlendPlain(std::uint32_t s, std::uint32_t d)
{
    const std::uint32_t a = Channel(s, 24);
    if (a == 0) return d;
    if (a == 255) return s;
    const std::uint32_t inv = 255 - a;
    std::uint32_t out = ((255 * a) >> 8) + ((Channel(d, 24) * inv) >> 8);
    for (int shift = 16; shift >= 0; shift -= 8)
        out = out << 8 | (((Channel(s, shift) * a) >> 8) + ((Channel(d, shift) * inv) >> 8));
    return out;
}

#if defined(__SSE2__)
inline __m128i Div255(__m128i x)
{
    x = _mm_add_epi16(x, _mm_set1_epi16(1));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// Two pixels as eight 16-bit channels (b, g, r, a, b, g, r, a) over two target pixels.
inline __m128i BlendTwo(__m128i s, __m128i d, __m128i mod, Formula formula, bool modulated)
{
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i full = _mm_set1_epi16(255);
    if (formula == Formula::Modulated)
    {
        if (modulated) s = Div255(_mm_mullo_epi16(s, mod));
        const __m128i sa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
        // Colours times their alpha; the alpha itself times 255 / 255.
        s = Div255(_mm_mullo_epi16(
            s, _mm_or_si128(_mm_andnot_si128(alphaLanes, sa), _mm_and_si128(alphaLanes, full))));
        return _mm_add_epi16(Div255(_mm_mullo_epi16(d, _mm_sub_epi16(full, sa))), s);
    }
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    // The alpha lane takes 255 * a: its source is 255, not the alpha.
    const __m128i src = _mm_or_si128(_mm_andnot_si128(alphaLanes, s), _mm_and_si128(alphaLanes, full));
    __m128i out = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(src, a), 8),
                                _mm_srli_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(full, a)), 8));
    const __m128i opaque = _mm_cmpeq_epi16(a, full), clear = _mm_cmpeq_epi16(a, _mm_setzero_si128());
    out = _mm_or_si128(_mm_and_si128(opaque, s), _mm_andnot_si128(opaque, out));
    return _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, out));
}
#endif

#if defined(__SSE2__)
// Four source pixels over four target pixels.
template <Formula formula, bool modulated>
inline void BlendFour(std::uint32_t* dst, const std::uint32_t* src, __m128i mod)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    const __m128i lo =
        BlendTwo(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), mod, formula, modulated);
    const __m128i hi =
        BlendTwo(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), mod, formula, modulated);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(lo, hi));
}

template <Formula formula, bool modulated>
void BlendRowOf(std::uint32_t* dst, const std::uint32_t* src, int n, Rgba m)
{
    const __m128i mod = _mm_set_epi16(m.a, m.r, m.g, m.b, m.a, m.r, m.g, m.b);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        BlendFour<formula, modulated>(dst + i, src + i, mod);
    if (i == n) return;
    // The last one to three pixels go through the same code, in a copy.
    std::uint32_t s4[4] = {}, d4[4] = {};
    const size_t rest = static_cast<size_t>(n - i) * sizeof(std::uint32_t);
    std::memcpy(s4, src + i, rest);
    std::memcpy(d4, dst + i, rest);
    BlendFour<formula, modulated>(d4, s4, mod);
    std::memcpy(dst + i, d4, rest);
}
#endif

// Blends n source pixels over n target pixels.
void BlendRow(std::uint32_t* dst, const std::uint32_t* src, int n, Rgba m, Formula formula)
{
#if defined(__SSE2__)
    if (formula == Formula::Plain)
        BlendRowOf<Formula::Plain, false>(dst, src, n, m);
    else if (m.r != 255 || m.g != 255 || m.b != 255 || m.a != 255)
        BlendRowOf<Formula::Modulated, true>(dst, src, n, m);
    else
        BlendRowOf<Formula::Modulated, false>(dst, src, n, m);
#else
    if (formula == Formula::Plain)
        for (int i = 0; i < n; ++i)
            dst[i] = BlendPlain(src[i], dst[i]);
    else
        for (int i = 0; i < n; ++i)
            dst[i] = BlendModulated(src[i], dst[i], m);
#endif
}

// Where a stretch of src texels over dst pixels samples, as SDL's linear stretch does: pixel
// centres map onto texel centres, and pixels whose sample falls before the first texel or past
// the next to last one are padded with the edge texel.
struct Axis
{
    int start = 0, step = 0;
    int leftPad = 0, rightPad = 0;
    int srcCount = 0, dstCount = 0;

    Axis(int src, int dst) : srcCount(src), dstCount(dst)
    {
        step = (src << 16) / dst;
        start = static_cast<int>((static_cast<std::int64_t>(step) * 0x8000 + 0x8000) >> 16) - 0x8000;
        for (int i = 0, fp = start; i < dst; ++i, fp += step)
        {
            if (fp < 0)
                ++leftPad;
            else if ((fp >> 16) > src - 2)
                ++rightPad;
        }
    }
    // The two texels pixel i mixes and the weight of the second (0 to kFracOne).
    void Sample(int i, int& first, int& second, int& frac) const
    {
        if (i < leftPad)
        {
            first = 0;
            frac = 0;
        }
        else if (i >= dstCount - rightPad)
        {
            first = srcCount - 2;
            frac = kFracOne;
        }
        else
        {
            const int fp = start + i * step;
            first = fp >> 16;
            frac = (fp >> (16 - kFracBits)) & (kFracOne - 1);
        }
        second = std::min(first + 1, srcCount - 1);
        first = std::max(first, 0); // one texel wide: both are texel 0, whatever the weight
    }
};

// A stretch mixes per channel: the two rows by fh, then the two columns by fw, and drops the 14
// bits of weight once at the end (SDL's SSE2 stretch; its plain C one drops them after each mix).
// The rows: n texels of r0 and r1 into n times four 16-bit channels.
void MixRows(std::uint16_t* out, const std::uint32_t* r0, const std::uint32_t* r1, int n, int fh)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i wTop = _mm_set1_epi16(static_cast<short>(kFracOne - fh));
    const __m128i wBottom = _mm_set1_epi16(static_cast<short>(fh));
    for (; i + 4 <= n; i += 4)
    {
        const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + i));
        const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + i));
        const __m128i a = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(top, zero), wTop),
                                        _mm_mullo_epi16(_mm_unpacklo_epi8(bottom, zero), wBottom));
        const __m128i b = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(top, zero), wTop),
                                        _mm_mullo_epi16(_mm_unpackhi_epi8(bottom, zero), wBottom));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i + 8), b);
    }
#endif
    for (; i < n; ++i)
        for (int k = 0; k < 4; ++k)
            out[4 * i + k] = static_cast<std::uint16_t>(Channel(r0[i], 8 * k) * (kFracOne - fh) +
                                                        Channel(r1[i], 8 * k) * fh);
}

// The columns: pixel x mixes texel cols[2x] and the next, weighed (1 - fw, fw) as cols[2x + 1]
// holds them: fw << 16 | (kFracOne - fw).
void MixColumns(std::uint32_t* out, const std::uint16_t* mixed, const int* cols, int n)
{
    int x = 0;
#if defined(__SSE2__)
    // (first b, second b, first g, second g, ...) times the weights, summed in pairs
    auto mix = [&](int i)
    {
        const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mixed + 4 * cols[2 * i]));
        return _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(pair, _mm_srli_si128(pair, 8)),
                                             _mm_set1_epi32(cols[2 * i + 1])),
                              2 * kFracBits);
    };
    for (; x + 2 <= n; x += 2)
    {
        const __m128i two = _mm_packs_epi32(mix(x), mix(x + 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(two, two));
    }
    if (x < n)
    {
        const __m128i one = _mm_packs_epi32(mix(x), mix(x));
        out[x] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(one, one)));
    }
#else
    for (; x < n; ++x)
    {
        const std::uint16_t* a = mixed + 4 * cols[2 * x];
        const int fw = cols[2 * x + 1] >> 16;
        std::uint32_t p = 0;
        for (int k = 0; k < 4; ++k)
            p |= static_cast<std::uint32_t>((a[k] * (kFracOne - fw) + a[k + 4] * fw) >> (2 * kFracBits))
                 << (8 * k);
        out[x] = p;
    }
#endif
}

SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b)
{
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}
} // namespace

void BlendCopy(const Target& target, const SDL_Rect& clip, const Source& source, SDL_Rect src,
               const SDL_Rect& dst, Rgba mod, Scratch& scratch)
{
    src = Intersect(src, {0, 0, source.width, source.height});
    const SDL_Rect out = Intersect(Intersect(dst, clip), {0, 0, target.width, target.height});
    if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0 || out.w <= 0 || out.h <= 0) return;
    const std::uint32_t* texels = source.pixels + static_cast<std::ptrdiff_t>(src.y) * source.pitch + src.x;
    const int firstCol = out.x - dst.x, firstRow = out.y - dst.y;
    const Formula formula =
        mod.r == 255 && mod.g == 255 && mod.b == 255 && mod.a == 255 ? Formula::Plain : Formula::Modulated;

    if (src.w == dst.w && src.h == dst.h)
    {
        for (int y = 0; y < out.h; ++y)
            BlendRow(target.pixels + static_cast<std::ptrdiff_t>(out.y + y) * target.pitch + out.x,
                     texels + static_cast<std::ptrdiff_t>(firstRow + y) * source.pitch + firstCol, out.w, mod,
                     formula);
        return;
    }

    const Axis across(src.w, dst.w), down(src.h, dst.h);
    // Columns are the same for every row: the first of the two texels each mixes (from the first
    // texel any of them reads) and the second's weight; a column on one texel weighs it alone.
    std::vector<int>& cols = scratch.cols;
    cols.resize(static_cast<size_t>(out.w) * 2);
    int lo = source.width, hi = 0;
    for (int x = 0; x < out.w; ++x)
    {
        int c0 = 0, c1 = 0, fw = 0;
        across.Sample(firstCol + x, c0, c1, fw);
        if (c1 == c0) fw = 0;
        cols[2 * x] = c0;
        cols[2 * x + 1] = fw << 16 | (kFracOne - fw);
        lo = std::min(lo, c0);
        hi = std::max(hi, c1);
    }
    for (int x = 0; x < out.w; ++x)
        cols[2 * x] -= lo;
    const int span = hi - lo + 1;
    // One spare texel: the last column reads its pair's second with no weight.
    std::vector<std::uint16_t>& mixed = scratch.mixed;
    mixed.assign(static_cast<size_t>(span + 1) * 4, 0);
    std::vector<std::uint32_t>& row = scratch.row;
    row.resize(static_cast<size_t>(out.w));
    for (int y = 0; y < out.h; ++y)
    {
        int first = 0, second = 0, fh = 0;
        down.Sample(firstRow + y, first, second, fh);
        MixRows(mixed.data(), texels + static_cast<std::ptrdiff_t>(first) * source.pitch + lo,
                texels + static_cast<std::ptrdiff_t>(second) * source.pitch + lo, span, fh);
        MixColumns(row.data(), mixed.data(), cols.data(), out.w);
        BlendRow(target.pixels + static_cast<std::ptrdiff_t>(out.y + y) * target.pitch + out.x, row.data(),
                 out.w, mod, formula);
    }
}

void BlendFill(const Target& target, const SDL_Rect& rect, Rgba color)
{
    const SDL_Rect out = Intersect(rect, {0, 0, target.width, target.height});
    if (out.w <= 0 || out.h <= 0 || color.a == 0) return;
    // A modulated blend of one source pixel: its colour premultiplied once, then per pixel the
    // target times the rest plus that.
    const std::uint32_t a = color.a, inv = 255 - a;
    const std::uint32_t r = Div255(color.r * a), g = Div255(color.g * a), b = Div255(color.b * a);
    for (int y = 0; y < out.h; ++y)
    {
        std::uint32_t* d = target.pixels + static_cast<std::ptrdiff_t>(out.y + y) * target.pitch + out.x;
        int x = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i add = _mm_set_epi16(static_cast<short>(a), static_cast<short>(r), static_cast<short>(g),
                                          static_cast<short>(b), static_cast<short>(a), static_cast<short>(r),
                                          static_cast<short>(g), static_cast<short>(b));
        const __m128i rest = _mm_set1_epi16(static_cast<short>(inv));
        for (; x + 4 <= out.w; x += 4)
        {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
            const __m128i lo = _mm_add_epi16(Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), rest)), add);
            const __m128i hi = _mm_add_epi16(Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), rest)), add);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(lo, hi));
        }
#endif
        for (; x < out.w; ++x)
        {
            const std::uint32_t p = d[x];
            d[x] = (Div255(Channel(p, 24) * inv) + a) << 24 | (Div255(Channel(p, 16) * inv) + r) << 16 |
                   (Div255(Channel(p, 8) * inv) + g) << 8 | (Div255(Channel(p, 0) * inv) + b);
        }
    }
}

} // namespace platform::render::soft
