// Our blended copies and fills against SDL's own software renderer doing the same calls.
#include "platform/render/RenderSystem.h"
#include "platform/render/SoftBlend.h"
#include "platform/store/Stores.h"
#include "shop/Shop.h"
#include "state/GameEnums.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"
#include "support/Harness.h"
#include "ui/UIHomeManager.h"

#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace platform::render;

namespace
{
// Every surface, target rect and index-to-coordinate sum below shares this size, and the case
// rects are picked against it: one starting at (80, 70) with size 33 by 29 ends at (113, 99), past
// both edges.
constexpr int kW = 96, kH = 80;

// The standard fixes the output of mt19937, so the same count and seed give the same pixels on
// each run and a failure can be repeated.
std::vector<std::uint32_t> Noise(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint32_t> v(static_cast<size_t>(n));
    for (auto& p : v)
    {
        p = rng();
        // Pictures have opaque and clear runs as well as soft edges.
        if (rng() % 4 == 0) p |= 0xff000000u;
        // Runs after the opaque step, so a pixel picked by both ends up clear. Only the alpha byte
        // is wiped: the colour stays, and a filter that mixes in neighbouring clear texels will
        // show it.
        if (rng() % 6 == 0) p &= 0x00ffffffu;
    }
    return v;
}

// A software renderer over a noisy opaque surface, and a noisy texture for it.
struct Sdl
{
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // Kept beside the surface so that Reset can bring back the same background before the second
    // painter runs.
    std::vector<std::uint32_t> under = Noise(kW * kH, 1);
    std::vector<std::uint32_t> texels;
    int tw, th;

    Sdl(int texW, int texH) : texels(Noise(texW * texH, 2)), tw(texW), th(texH)
    {
        // SDL reads this hint when a texture is created, so it has to be set before
        // SDL_CreateTexture for stretched copies to be filtered linearly.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(surface);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, texW, texH);
        // SDL takes the row length in bytes, hence the 4; the soft:: structs in this file are
        // given theirs in pixels.
        SDL_UpdateTexture(texture, nullptr, texels.data(), texW * 4);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        // Has to come before Reset, which copies these pixels to the surface.
        for (auto& p : under)
            p |= 0xff000000u;
        Reset();
    }
    ~Sdl()
    {
        // Destroying a renderer also frees its textures, so the texture goes first; the surface
        // goes last because the renderer draws into it.
        SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    // Writes behind the renderer's back, so call Pixels first to flush what SDL still has queued,
    // or it could land on the fresh background. The single memcpy relies on rows without padding:
    // 96 * 4 = 384 bytes each.
    void Reset() { std::memcpy(surface->pixels, under.data(), under.size() * 4); }
    std::vector<std::uint32_t> Pixels()
    {
        // SDL may batch its draw calls; without the flush the surface could still lack the copy or
        // fill just asked for.
        SDL_RenderFlush(renderer);
        const auto* p = static_cast<const std::uint32_t*>(surface->pixels);
        return {p, p + kW * kH};
    }
    soft::Source Texels() const { return {texels.data(), tw, th, tw}; }
};

// The first differing pixel, for the failure message.
std::string FirstDifference(const std::vector<std::uint32_t>& ours, const std::vector<std::uint32_t>& sdl)
{
    // Both vectors must be the same length, as two results of Pixels are. Index 500 is reported as
    // (20, 5), since 500 = 5 * 96 + 20.
    for (size_t i = 0; i < ours.size(); ++i)
        if (ours[i] != sdl[i])
        {
            char buf[96];
            std::snprintf(buf, sizeof buf, "at (%zu, %zu): ours %08x, SDL's %08x", i % kW, i / kW, ours[i],
                          sdl[i]);
            return buf;
        }
    return "none";
}
} // namespace

TEST(SoftBlend, CopiesGiveWhatSdlsSoftwareRendererGives)
{
    // The mod is applied twice over: as texture state for SDL, and as an argument for BlendCopy.
    struct Case
    {
        const char* name;
        int texW, texH;
        SDL_Rect src, dst;
        soft::Rgba mod;
    };
    const Case cases[] = {
        {"one to one, faded", 24, 20, {0, 0, 24, 20}, {5, 7, 24, 20}, {255, 255, 255, 128}},
        {"one to one, tinted and faded", 24, 20, {0, 0, 24, 20}, {5, 7, 24, 20}, {200, 90, 40, 200}},
        {"a little smaller", 40, 36, {0, 0, 40, 36}, {9, 4, 38, 35}, {255, 255, 255, 77}},
        {"a little larger", 40, 36, {0, 0, 40, 36}, {9, 4, 41, 37}, {255, 255, 255, 250}},
        {"much larger, odd sizes", 13, 11, {0, 0, 13, 11}, {3, 2, 87, 71}, {120, 255, 255, 140}},
        {"much smaller", 64, 64, {0, 0, 64, 64}, {20, 20, 9, 13}, {255, 255, 255, 3}},
        {"stretched one way only", 30, 30, {0, 0, 30, 30}, {1, 1, 30, 70}, {255, 255, 255, 180}},
        {"a slice of a panel", 34, 34, {16, 0, 2, 16}, {12, 30, 61, 16}, {255, 240, 220, 200}},
        {"one texel wide and tall", 8, 8, {3, 3, 1, 1}, {40, 10, 25, 30}, {255, 255, 255, 100}},
        {"a glyph of an atlas", 64, 32, {17, 5, 9, 14}, {50, 50, 8, 13}, {30, 30, 30, 220}},
        {"source past the texture's edge", 20, 20, {10, 10, 20, 20}, {10, 10, 30, 30}, {255, 255, 255, 128}},
        {"off the left and top", 30, 30, {0, 0, 30, 30}, {-11, -7, 33, 29}, {255, 255, 255, 128}},
        {"off the right and bottom", 30, 30, {0, 0, 30, 30}, {80, 70, 33, 29}, {255, 255, 255, 128}},
        {"tinted, opaque, stretched", 30, 30, {0, 0, 30, 30}, {10, 10, 29, 29}, {200, 200, 200, 255}},
        {"plain, one to one", 24, 20, {0, 0, 24, 20}, {5, 7, 24, 20}, {255, 255, 255, 255}},
        {"plain, stretched", 40, 36, {0, 0, 40, 36}, {9, 4, 37, 41}, {255, 255, 255, 255}},
        {"plain, off the edges", 30, 30, {0, 0, 30, 30}, {-9, 60, 47, 29}, {255, 255, 255, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so no colour or alpha mod carries over from the one before.
        Sdl sdl(c.texW, c.texH);
        SDL_SetTextureColorMod(sdl.texture, c.mod.r, c.mod.g, c.mod.b);
        SDL_SetTextureAlphaMod(sdl.texture, c.mod.a);
        SDL_RenderCopy(sdl.renderer, sdl.texture, &c.src, &c.dst);
        // Pixels returns a copy, so the expected picture survives the Reset that clears the
        // surface for our turn.
        const std::vector<std::uint32_t> want = sdl.Pixels();

        sdl.Reset();
        soft::Scratch scratch;
        soft::BlendCopy({static_cast<std::uint32_t*>(sdl.surface->pixels), kW, kH, kW}, {0, 0, kW, kH},
                        sdl.Texels(), c.src, c.dst, c.mod, scratch);
        const std::vector<std::uint32_t> got = sdl.Pixels();
        // Compared with == inside EXPECT_TRUE so that a failure names one pixel instead of
        // printing two vectors of 7680.
        EXPECT_TRUE(got == want) << FirstDifference(got, want);
    }
}

// A clip rect cuts the painted pixels out of the unclipped copy: SDL's own clipped stretch re-fits
// its source and may sample a little beside it, ours paints exactly those pixels.
TEST(SoftBlend, AClippedCopyIsTheUnclippedOneCut)
{
    // The first clip lies inside both destinations and the second leaves just columns 10 and 11 of
    // them. The third starts at x = 60, right of both, and the last has no width, so under these
    // two nothing may be painted.
    const SDL_Rect clips[] = {{20, 15, 30, 25}, {0, 0, 12, 80}, {60, 40, 40, 40}, {30, 30, 0, 10}};
    for (const SDL_Rect& clip : clips)
    {
        // One stretched copy and one at the texture's own size of 40 by 40.
        for (const SDL_Rect dst : {SDL_Rect{10, 8, 47, 43}, SDL_Rect{10, 8, 40, 40}})
        {
            SCOPED_TRACE(std::to_string(clip.x) + "," + std::to_string(clip.y) + " " + std::to_string(dst.w));
            Sdl sdl(40, 40);
            SDL_SetTextureAlphaMod(sdl.texture, 150);
            const SDL_Rect src{0, 0, 40, 40};
            SDL_RenderCopy(sdl.renderer, sdl.texture, &src, &dst);
            std::vector<std::uint32_t> want = sdl.Pixels();
            // Builds the expected picture from SDL's unclipped one by putting the background back
            // outside the clip. The right and bottom edges are exclusive, so a clip of zero width
            // restores every pixel.
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    if (x < clip.x || y < clip.y || x >= clip.x + clip.w || y >= clip.y + clip.h)
                        want[static_cast<size_t>(y * kW + x)] = sdl.under[static_cast<size_t>(y * kW + x)];

            sdl.Reset();
            soft::Scratch scratch;
            soft::BlendCopy({static_cast<std::uint32_t*>(sdl.surface->pixels), kW, kH, kW}, clip,
                            sdl.Texels(), src, dst, {255, 255, 255, 150}, scratch);
            const std::vector<std::uint32_t> got = sdl.Pixels();
            EXPECT_TRUE(got == want) << FirstDifference(got, want);
        }
    }
}

TEST(SoftBlend, FillsGiveWhatSdlsSoftwareRendererGives)
{
    struct Case
    {
        SDL_Rect rect;
        soft::Rgba color;
    };
    // Alphas 1 and 254 sit next to the ends of the range, where rounding slips show. The third
    // rect spans x from -5 to 195 and y from 60 to 110, so it must be cut on three sides.
    const Case cases[] = {{{3, 4, 50, 30}, {255, 244, 230, 128}},
                          {{0, 0, kW, kH}, {10, 20, 30, 1}},
                          {{-5, 60, 200, 50}, {90, 200, 255, 254}},
                          {{7, 7, 3, 1}, {0, 0, 0, 77}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.color.a);
        // Fills read no texture, so a tiny one will do.
        Sdl sdl(4, 4);
        SDL_SetRenderDrawColor(sdl.renderer, c.color.r, c.color.g, c.color.b, c.color.a);
        SDL_RenderFillRect(sdl.renderer, &c.rect);
        const std::vector<std::uint32_t> want = sdl.Pixels();

        sdl.Reset();
        soft::BlendFill({static_cast<std::uint32_t*>(sdl.surface->pixels), kW, kH, kW}, c.rect, c.color);
        const std::vector<std::uint32_t> got = sdl.Pixels();
        EXPECT_TRUE(got == want) << FirstDifference(got, want);
    }
}

// The shop fading and zooming in over the home screen, painted by our blend and by SDL's: the
// same pixels but where the scroll view's mask cuts a stretched picture (SDL's re-fit).
TEST(SoftBlend, TheShopsIntroLooksAsSdlPaintsIt)
{
    test::HarnessConfig config{.game = true};
    config.args = {"--renderer", "software"};
    test::Harness h(config);
    platform::Saves().Save<bool>(UltillityString::TutDone, true);
    GlobalConfig::Ins()->isDayNew(false);
    h.Engine().LoadSceneNow(kSceneHome);
    h.RunFrames(30);
    auto* render = h.Engine().GetSystem<platform::RenderSystem>();
    UIHomeManager::Ins()->shop->Owner()->SetActive(true);
    int shown = 0;
    for (int frame : {1, 3, 6, 14}) // 14: settled
    {
        SCOPED_TRACE(frame);
        // The listed frames are counted from the shop's opening, so only the difference is run: 1,
        // 2, 3, then 8 frames.
        h.RunFrames(frame - shown);
        shown = frame;
        // No frame runs between the two captures, so both painters get the same moment of the
        // animation.
        render->SetOwnBlend(false);
        const platform::FrameCapture sdl = render->CaptureFrame();
        render->SetOwnBlend(true);
        const platform::FrameCapture ours = render->CaptureFrame();
        ASSERT_EQ(ours.rgba.size(), sdl.rgba.size());
        // The pictures a mask cuts.
        std::vector<SDL_Rect> cut;
        for (const platform::DrawItem& item : render->LastDrawList())
        {
            if (!item.clipped) continue;
            // Starts inside out so that the first corner sets all four bounds; taking the min and
            // max also boxes a rotated picture.
            float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
            for (const platform::Vec2& c : item.corners)
            {
                x0 = std::min(x0, c.x), y0 = std::min(y0, c.y), x1 = std::max(x1, c.x),
                y1 = std::max(y1, c.y);
            }
            const platform::Rect& m = item.clipRect;
            // A clipped picture lying wholly within its mask loses nothing, so it gets no
            // allowance and must match exactly. The box is widened to whole pixels: x from 10.6 to
            // 20.2 gives left 9 and width 12, covering columns 9 to 20.
            if (x0 < m.x || y0 < m.y || x1 > m.x + m.width || y1 > m.y + m.height)
                cut.push_back({static_cast<int>(x0) - 1, static_cast<int>(y0) - 1,
                               static_cast<int>(x1 - x0) + 3, static_cast<int>(y1 - y0) + 3});
        }
        size_t same = 0, elsewhere = 0;
        for (size_t i = 0; i < ours.rgba.size(); i += 4)
        {
            if (std::memcmp(&ours.rgba[i], &sdl.rgba[i], 4) == 0)
            {
                ++same;
                continue;
            }
            // Four bytes make a pixel and a row has 1080 of them, so byte 8640 is pixel 2160, at
            // (0, 2).
            const SDL_Point p{static_cast<int>(i / 4 % 1080), static_cast<int>(i / 4 / 1080)};
            // Adds one when no cut box holds the pixel; with no boxes, every differing pixel
            // counts.
            elsewhere += std::none_of(cut.begin(), cut.end(),
                                      [&](const SDL_Rect& r) { return SDL_PointInRect(&p, &r); });
        }
        EXPECT_EQ(elsewhere, 0u) << "pixels differ outside the pictures a mask cuts";
        // Keeps the check above from passing merely because the cut boxes cover much of the
        // screen: over 99% of all pixels must match, wherever they lie. Empty captures fail here
        // too, as 0 is not greater than 0.
        EXPECT_GT(same, ours.rgba.size() / 4 * 99 / 100);
    }
}
