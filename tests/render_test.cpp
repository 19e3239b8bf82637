// Rendering: what lands where on the 1080 x 1920 frame, in which order, and what is cached.
// Headless: SDL's software renderer onto a surface, or SDL's dummy video driver for the window.
#include "platform/anim/ParticleEffect.h"
#include "platform/core/Engine.h"
#include "platform/object/GameObject.h"
#include "platform/render/Bitmap.h"
#include "platform/render/EmojiGlyphs.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/SdlHost.h"
#include "platform/render/TextureCache.h"
#include "platform/ui/DrawOrder.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LineRenderer2D.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "support/Harness.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace platform;

namespace
{
constexpr Color kClear = Color::Hex(0x102030);
constexpr const char* kEmojiFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

// Headless app drawing with the software renderer, on a known clear colour.
struct Stage
{
    Stage() : h(Config())
    {
        render = h.Engine().GetSystem<RenderSystem>();
        if (render) render->SetClearColor(kClear);
    }

    static test::HarnessConfig Config()
    {
        test::HarnessConfig c;
        c.args = {"--renderer", "software"};
        return c;
    }

    GameObject* Canvas(const std::string& name, int order, GameObject* parent = nullptr)
    {
        GameObject* o = GameObject::Create(name, parent);
        if (parent) Size(o, {1080, 1920}, {0, 0});
        auto* c = o->AddComponent<platform::Canvas>();
        c->SetSortingOrder(order);
        c->SetOverrideSorting(parent != nullptr);
        return o;
    }

    static RectTransform* Size(GameObject* o, Vec2 size, Vec2 pos)
    {
        auto* rect = o->Rect() ? o->Rect() : o->AddComponent<RectTransform>();
        rect->SetSize(size);
        rect->SetAnchoredPosition(pos);
        return rect;
    }

    // An image centred at pos (canvas units from the centre, y up) of the given size.
    Image* Picture(GameObject* parent, Vec2 pos, Vec2 size, SpriteRef sprite, Color color = Color::White())
    {
        GameObject* o = GameObject::Create("image", parent);
        Size(o, size, pos);
        auto* image = o->AddComponent<Image>();
        image->SetSprite(std::move(sprite));
        image->SetColor(color);
        return image;
    }

    Text* Label(GameObject* parent, Vec2 pos, Vec2 size, const std::string& s, float fontSize = 60)
    {
        GameObject* o = GameObject::Create("label", parent);
        Size(o, size, pos);
        auto* text = o->AddComponent<Text>();
        text->SetText(s);
        text->SetFontSize(fontSize);
        return text;
    }

    // An idle effect at a world position holding count motionless particles of one colour, size
    // (world diameter) and rotation.
    static ParticleEffect* Sparks(GameObject* parent, Vec2 world, SpriteRef sprite, Color color, float size,
                                  int count = 5, float rotation = 0.0f)
    {
        GameObject* o = GameObject::Create("sparks", parent);
        o->SetPosition({world.x, world.y, 0});
        auto* fx = o->AddComponent<ParticleEffect>();
        fx->playOnAwake = false;
        fx->shape = EmitShape::Point;
        fx->startSpeed = 0.0f;
        fx->startLifetime = 10.0f;
        fx->startSize = size;
        fx->startRotation = rotation;
        fx->startColor = color;
        fx->sprite = std::move(sprite);
        fx->Emit(count);
        return fx;
    }

    FrameCapture Capture() { return render->CaptureFrame(); }

    test::Harness h;
    RenderSystem* render = nullptr;
};

// Canvas pixel of a canvas-unit position (centre origin, y up).
struct Px
{
    int x, y;
};
Px At(Vec2 canvas)
{
    return {static_cast<int>(540 + canvas.x), static_cast<int>(960 - canvas.y)};
}

bool Near(Color a, Color b, float tolerance = 0.06f)
{
    return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance &&
           std::fabs(a.b - b.b) <= tolerance;
}

::testing::AssertionResult ColorAt(const FrameCapture& f, Vec2 canvas, Color want)
{
    Px p = At(canvas);
    Color got = f.At(p.x, p.y);
    if (Near(got, want)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << p.x << ", " << p.y << ") is " << got.r << "," << got.g << "," << got.b << ", want "
           << want.r << "," << want.g << "," << want.b;
}

// Bounding box of pixels that differ from the clear colour inside a canvas-pixel region.
struct Ink
{
    int count = 0, coloured = 0;
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
Ink InkIn(const FrameCapture& f, int left, int top, int right, int bottom)
{
    Ink ink;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
        {
            Color c = f.At(x, y);
            if (Near(c, kClear, 0.03f)) continue;
            ++ink.count;
            float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
            ink.coloured += hi - lo > 0.3f;
            ink.x0 = std::min(ink.x0, x), ink.y0 = std::min(ink.y0, y);
            ink.x1 = std::max(ink.x1, x), ink.y1 = std::max(ink.y1, y);
        }
    return ink;
}

bool HaveEmojiFont()
{
    return std::filesystem::exists(kEmojiFont);
}
} // namespace

TEST(Render, FilledCircleLandsWhereItsRectIs)
{
    Stage s;
    ASSERT_EQ(s.render->Backend(), RenderBackend::Offscreen);
    GameObject* canvas = s.Canvas("canvas", 0);
    s.Picture(canvas, {-200, 300}, {200, 200}, Sprite::Circle(Color::Red()));
    FrameCapture f = s.Capture();
    ASSERT_EQ(f.width, 1080);
    ASSERT_EQ(f.height, 1920);
    EXPECT_TRUE(ColorAt(f, {-200, 300}, Color::Red()));
    EXPECT_TRUE(ColorAt(f, {-200 + 90, 300}, Color::Red()));
    EXPECT_TRUE(ColorAt(f, {-200, 300 - 90}, Color::Red()));
    // Outside the rect, and in its corner outside the disc.
    EXPECT_TRUE(ColorAt(f, {-200 + 130, 300}, kClear));
    EXPECT_TRUE(ColorAt(f, {-200 + 90, 300 + 90}, kClear));
    EXPECT_TRUE(ColorAt(f, {300, -500}, kClear));
}

TEST(Render, ScreenshotOptionWritesThatFrameAndEndsTheRun)
{
    test::TempDir dir;
    std::string path = dir.Path() + "/shot.png";
    test::HarnessConfig config;
    config.args = {"--screenshot", path, "--at", "0.5"};
    test::Harness h(config);
    RenderSystem* render = h.Engine().GetSystem<RenderSystem>();
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(render->Backend(), RenderBackend::Offscreen); // headless with a screenshot
    render->SetClearColor(kClear);
    GameObject* canvas = GameObject::Create("canvas");
    canvas->AddComponent<Canvas>();
    GameObject* dot = GameObject::Create("dot", canvas);
    Stage::Size(dot, {300, 300}, {0, 0});
    auto* image = dot->AddComponent<Image>();
    image->SetSprite(Sprite::Circle(Color::White()));
    image->SetColor(Color::Green()); // the image colour tints the sprite

    h.RunFrames(29);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(h.Engine().QuitRequested());
    h.RunFrames(1); // 30 frames = 0.5 s
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(h.Engine().QuitRequested()) << "--at without --frames or --seconds ends the run";

    SDL_Surface* png = IMG_Load(path.c_str());
    ASSERT_NE(png, nullptr);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_RGBA32, 0);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->w, 1080);
    EXPECT_EQ(rgba->h, 1920);
    auto pixel = [&](int x, int y)
    {
        const Uint8* p = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4;
        return Color{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
    };
    EXPECT_TRUE(Near(pixel(540, 960), Color::Green()));
    EXPECT_TRUE(Near(pixel(540 + 200, 960), kClear));
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(png);
}

TEST(Render, EmojiGlyphsDrawInColourAndTwoGlyphsComposeAsOne)
{
    if (!HaveEmojiFont()) GTEST_SKIP() << "fonts-noto-color-emoji is not installed";
    Stage s;
    GameObject* canvas = s.Canvas("canvas", 0);
    Image* glyph = s.Picture(canvas, {0, 0}, {300, 300}, Sprite::Emoji("\xF0\x9F\x90\xB1")); // cat
    FrameCapture single = s.Capture();
    Ink ink = InkIn(single, 390, 810, 690, 1110);
    EXPECT_GT(ink.count, 300 * 300 / 2);
    EXPECT_GT(ink.coloured, ink.count / 2) << "colour glyphs, not a mask";
    EXPECT_GE(ink.x0, 390);
    EXPECT_LE(ink.x1, 690);
    EXPECT_EQ(InkIn(single, 0, 0, 1080, 800).count, 0);

    // Cat with a star badge: the top-left stays the cat, the bottom-right corner changes.
    glyph->SetSprite(Sprite::Emoji("\xF0\x9F\x90\xB1\xE2\xAD\x90"));
    FrameCapture pair = s.Capture();
    int topLeftDiff = 0, badgeDiff = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
        {
            bool differs = !Near(single.At(390 + x, 810 + y), pair.At(390 + x, 810 + y), 0.1f);
            if (x < 120 && y < 120) topLeftDiff += differs;
            if (x > 200 && y > 200) badgeDiff += differs;
        }
    EXPECT_EQ(topLeftDiff, 0);
    EXPECT_GT(badgeDiff, 100 * 100 / 4);
    EXPECT_EQ(InkIn(pair, 0, 0, 1080, 800).count, 0) << "still one square character";
}

TEST(Render, DrawOrderFollowsSortingOrderThenHierarchy)
{
    struct Case
    {
        const char* name;
        std::function<void(Stage&)> build; // builds red and blue overlapping at the centre
        Color top;
    };
    const SpriteRef square = Sprite::RoundedRect(Color::White(), 0);
    auto red = [&](Stage& s, GameObject* parent) {
        return s.Picture(parent, {0, 0}, {300, 300}, square, Color::Red());
    };
    auto blue = [&](Stage& s, GameObject* parent) {
        return s.Picture(parent, {50, 50}, {300, 300}, square, Color{0, 0, 1, 1});
    };
    const Case cases[] = {
        {"higher sorting order wins though made first",
         [&](Stage& s)
         {
             blue(s, s.Canvas("five", 5));
             red(s, s.Canvas("zero", 0));
         },
         {0, 0, 1, 1}},
        {"equal orders keep scene order",
         [&](Stage& s)
         {
             blue(s, s.Canvas("a", 3));
             red(s, s.Canvas("b", 3));
         },
         Color::Red()},
        {"later sibling over earlier",
         [&](Stage& s)
         {
             GameObject* c = s.Canvas("c", 0);
             red(s, c);
             blue(s, c);
         },
         {0, 0, 1, 1}},
        {"child over parent",
         [&](Stage& s)
         {
             GameObject* c = s.Canvas("c", 0);
             Image* parent = blue(s, c);
             red(s, parent->Owner())->Owner()->Rect()->SetAnchoredPosition({-50, -50});
         },
         Color::Red()},
        {"nested override canvas draws at its own order",
         [&](Stage& s)
         {
             GameObject* low = s.Canvas("low", 0);
             red(s, s.Canvas("nested", 9, low));
             blue(s, s.Canvas("high", 5));
         },
         Color::Red()},
        {"nested canvas without override stays in its parent's order",
         [&](Stage& s)
         {
             GameObject* low = s.Canvas("low", 0);
             GameObject* nested = s.Canvas("nested", 9, low);
             nested->GetComponent<Canvas>()->SetOverrideSorting(false);
             red(s, nested);
             blue(s, s.Canvas("high", 5));
         },
         {0, 0, 1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Stage s;
        c.build(s);
        FrameCapture f = s.Capture();
        EXPECT_TRUE(ColorAt(f, {25, 25}, c.top));
        EXPECT_TRUE(ColorAt(f, {-120, -120}, Color::Red()));
        EXPECT_TRUE(ColorAt(f, {170, 170}, {0, 0, 1, 1}));
    }
}

TEST(Render, PaintOrderIsTheHitTestOrder)
{
    // What is drawn on top must be what takes the tap: the draw list follows ui/DrawOrder.
    Stage s;
    const SpriteRef square = Sprite::RoundedRect(Color::White(), 0);
    GameObject* top = s.Canvas("top", 7);
    s.Picture(top, {0, 0}, {100, 100}, square);
    DontDestroyOnLoad(top); // the persistent scene paints after the active one at equal orders
    GameObject* back = s.Canvas("back", -3);
    Image* panel = s.Picture(back, {0, 0}, {400, 400}, square);
    // Effects take no taps: they paint between the graphics without reordering them.
    ParticleEffect* sparks = Stage::Sparks(panel->Owner(), {0, 0}, nullptr, Color::White(), 0.5f);
    s.Picture(panel->Owner(), {10, 0}, {100, 100}, square);
    GameObject* nested = s.Canvas("nested", 7, panel->Owner());
    s.Picture(nested, {20, 0}, {100, 100}, square);
    GameObject* flat = s.Canvas("inline", 50, back);
    flat->GetComponent<Canvas>()->SetOverrideSorting(false);
    s.Picture(flat, {30, 0}, {100, 100}, square);
    GameObject* hidden = s.Canvas("hidden", 1, back);
    s.Picture(hidden, {40, 0}, {100, 100}, square);
    hidden->GetComponent<Canvas>()->SetEnabled(false);
    GameObject* same = s.Canvas("same", 7);
    s.Picture(same, {50, 0}, {100, 100}, square);
    ParticleEffect* glow = Stage::Sparks(nullptr, {0, 0}, nullptr, Color::White(), 0.5f);
    glow->sortingOrder = 7;
    s.h.RunFrames(1);

    std::vector<const GameObject*> painted, paintedGraphics;
    for (const DrawItem& item : s.render->LastDrawList())
    {
        const GameObject* owner = item.image ? item.image->Owner() : item.effect->Owner();
        painted.push_back(owner);
        if (item.image) paintedGraphics.push_back(owner);
    }
    std::vector<const GameObject*> hitOrder;
    for (const CanvasBatch& batch : CollectCanvasBatches())
        for (GameObject* o : batch.objects)
            if (o->GetComponent<Image>()) hitOrder.push_back(o);
    EXPECT_EQ(paintedGraphics.size(), 6u);
    EXPECT_EQ(paintedGraphics, hitOrder);
    // The panel's sparks paint after everything of their canvas, though the panel's later
    // children come after them in the hierarchy; the canvas-free glow at 7 sorts among the
    // canvases of 7 in walk order (after the active scene's, before the persistent one).
    std::vector<const GameObject*> expected = hitOrder;
    expected.insert(expected.begin() + 3, sparks->Owner());
    expected.insert(expected.end() - 1, glow->Owner());
    EXPECT_EQ(painted, expected);
}

TEST(Render, HiddenThingsDrawNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(Image&)> hide;
    };
    const Case cases[] = {
        {"canvas group alpha 0 on a parent",
         [](Image& i) { i.Owner()->Parent()->AddComponent<CanvasGroup>()->SetAlpha(0.0f); }},
        {"inactive object", [](Image& i) { i.Owner()->SetActive(false); }},
        {"disabled image", [](Image& i) { i.SetEnabled(false); }},
        {"disabled canvas",
         [](Image& i) { i.Owner()->Parent()->Parent()->GetComponent<Canvas>()->SetEnabled(false); }},
        {"transparent colour", [](Image& i) { i.SetColor(Color::Clear()); }},
        {"outside every canvas", [](Image& i) { i.Owner()->Parent()->SetParent(nullptr); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Stage s;
        GameObject* group = GameObject::Create("group", s.Canvas("canvas", 0));
        Stage::Size(group, {1080, 1920}, {0, 0});
        Image* image = s.Picture(group, {0, 0}, {400, 400}, nullptr, Color::Red());
        ASSERT_TRUE(ColorAt(s.Capture(), {0, 0}, Color::Red()));
        c.hide(*image);
        EXPECT_TRUE(ColorAt(s.Capture(), {0, 0}, kClear));
    }
}

TEST(Render, CanvasGroupAlphasMultiply)
{
    Stage s;
    GameObject* outer = GameObject::Create("outer", s.Canvas("canvas", 0));
    Stage::Size(outer, {1080, 1920}, {0, 0});
    outer->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
    GameObject* inner = GameObject::Create("inner", outer);
    Stage::Size(inner, {1080, 1920}, {0, 0});
    inner->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
    s.Picture(inner, {0, 0}, {400, 400}, nullptr, Color::White());
    Color got = s.Capture().At(540, 960);
    Color want = Color::Lerp(kClear, Color::White(), 0.25f);
    EXPECT_TRUE(Near(got, want, 0.02f)) << got.r << " " << got.g << " " << got.b;
}

TEST(Render, RotationTurnsCounterClockwiseAndFillsClipFromTheirOrigin)
{
    struct Case
    {
        const char* name;
        FillMethod method;
        int origin;
        float rotation;
        std::vector<Vec2> filled, empty; // canvas units from the rect's centre
    };
    // A 400 x 100 bar, half filled.
    const Case cases[] = {
        {"horizontal from the left", FillMethod::Horizontal, 0, 0, {{-150, 0}}, {{150, 0}}},
        {"horizontal from the right", FillMethod::Horizontal, 1, 0, {{150, 0}}, {{-150, 0}}},
        {"turned a quarter counter-clockwise the left end points down",
         FillMethod::Horizontal,
         0,
         90,
         {{0, -150}},
         {{0, 150}, {-150, 0}}},
        {"vertical from the bottom", FillMethod::Vertical, 0, 0, {{0, -30}}, {{0, 30}}},
        {"vertical from the top", FillMethod::Vertical, 1, 0, {{0, 30}}, {{0, -30}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Stage s;
        Image* bar = s.Picture(s.Canvas("canvas", 0), {0, 0}, {400, 100}, nullptr, Color::Red());
        bar->SetFilled(true);
        bar->SetFillMethod(c.method);
        bar->SetFillOrigin(c.origin);
        bar->SetFillAmount(0.5f);
        bar->Owner()->SetLocalEuler({0, 0, c.rotation});
        FrameCapture f = s.Capture();
        for (Vec2 p : c.filled)
            EXPECT_TRUE(ColorAt(f, p, Color::Red()));
        for (Vec2 p : c.empty)
            EXPECT_TRUE(ColorAt(f, p, kClear));
    }
}

// A rounded bar filling up (the loading bar): its stretched middle, cut to less than one of its
// texels, once drew white.
TEST(Render, ARoundedBarFilledALittleIsItsColourAllAlong)
{
    const Color pink = Color::Hex(0xFF6F91);
    const float kAmounts[] = {0.03f, 0.06f, 0.1f, 0.2f, 0.5f, 0.97f};
    for (FillMethod method : {FillMethod::Horizontal, FillMethod::Vertical})
        for (int origin : {0, 1})
            for (float amount : kAmounts)
            {
                SCOPED_TRACE(std::string(method == FillMethod::Horizontal ? "horizontal" : "vertical") +
                             " from " + std::to_string(origin) + ", " + std::to_string(amount));
                Stage s;
                const Vec2 size = method == FillMethod::Horizontal ? Vec2{760, 40} : Vec2{40, 760};
                Image* bar = s.Picture(s.Canvas("canvas", 0), {0, 0}, size, Sprite::RoundedRect(pink, 20));
                bar->SetFilled(true);
                bar->SetFillMethod(method);
                bar->SetFillOrigin(origin);
                bar->SetFillAmount(amount);
                FrameCapture f = s.Capture();
                // Along the bar's middle line, from past its round end to just short of the fill's edge.
                const int filled = static_cast<int>(760 * amount);
                int wrong = 0;
                for (int i = 22; i < filled - 2; ++i)
                {
                    const int along = origin == 0 ? -380 + i : 380 - i;
                    Vec2 at =
                        method == FillMethod::Horizontal ? Vec2{float(along), 0} : Vec2{0, float(-along)};
                    if (method == FillMethod::Vertical && origin == 1) at.y = float(380 - i);
                    if (method == FillMethod::Vertical && origin == 0) at.y = float(-380 + i);
                    wrong += !ColorAt(f, at, pink);
                }
                EXPECT_EQ(wrong, 0);
                EXPECT_TRUE(ColorAt(f,
                                    method == FillMethod::Horizontal
                                        ? Vec2{origin == 0 ? 375.0f : -375.0f, 0}
                                        : Vec2{0, origin == 0 ? 375.0f : -375.0f},
                                    kClear))
                    << "the far end is empty";
            }
}

TEST(Render, RadialFillCutsAPieClockwiseFromTheTop)
{
    Stage s;
    Image* dial = s.Picture(s.Canvas("canvas", 0), {0, 0}, {400, 400}, nullptr, Color::Red());
    dial->SetFilled(true);
    dial->SetFillMethod(FillMethod::Radial360);
    dial->SetFillAmount(0.25f);
    FrameCapture f = s.Capture();
    EXPECT_TRUE(ColorAt(f, {100, 100}, Color::Red())); // top-right quarter
    EXPECT_TRUE(ColorAt(f, {-100, 100}, kClear));
    EXPECT_TRUE(ColorAt(f, {100, -100}, kClear));
    dial->SetFillClockwise(false);
    f = s.Capture();
    EXPECT_TRUE(ColorAt(f, {-100, 100}, Color::Red()));
    EXPECT_TRUE(ColorAt(f, {100, 100}, kClear));
}

TEST(Render, RectMaskClipsItsDescendants)
{
    Stage s;
    GameObject* viewport = GameObject::Create("viewport", s.Canvas("canvas", 0));
    Stage::Size(viewport, {200, 200}, {0, 0});
    viewport->AddComponent<RectMask2D>();
    s.Picture(viewport, {0, 0}, {600, 600}, nullptr, Color::Red());
    FrameCapture f = s.Capture();
    EXPECT_TRUE(ColorAt(f, {0, 0}, Color::Red()));
    EXPECT_TRUE(ColorAt(f, {90, -90}, Color::Red()));
    EXPECT_TRUE(ColorAt(f, {150, 0}, kClear));
    EXPECT_TRUE(ColorAt(f, {0, -250}, kClear));
    viewport->GetComponent<RectMask2D>()->SetEnabled(false);
    EXPECT_TRUE(ColorAt(s.Capture(), {250, 0}, Color::Red()));
}

TEST(Render, PngSpritesLoadOnceAndKeepTheirAspectWhenAsked)
{
    // A 200 x 100 picture: red left half, blue right half.
    test::TempDir dir;
    std::string path = dir.Path() + "/halves.png";
    SDL_Surface* png = SDL_CreateRGBSurfaceWithFormat(0, 200, 100, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Rect left{0, 0, 100, 100}, right{100, 0, 100, 100};
    SDL_FillRect(png, &left, SDL_MapRGBA(png->format, 255, 0, 0, 255));
    SDL_FillRect(png, &right, SDL_MapRGBA(png->format, 0, 0, 255, 255));
    ASSERT_EQ(IMG_SavePNG(png, path.c_str()), 0);
    SDL_FreeSurface(png);

    Stage s;
    GameObject* canvas = s.Canvas("canvas", 0);
    s.Picture(canvas, {-270, 0}, {400, 400}, Sprite::File(path, {200, 100}));
    Image* fitted = s.Picture(canvas, {270, 0}, {400, 400}, Sprite::File(path, {200, 100}));
    fitted->SetPreserveAspect(true);
    FrameCapture f = s.Capture();
    EXPECT_TRUE(ColorAt(f, {-270 - 100, 150}, Color::Red()));
    EXPECT_TRUE(ColorAt(f, {-270 + 100, -150}, {0, 0, 1, 1}));
    EXPECT_TRUE(ColorAt(f, {270 - 100, 0}, Color::Red()));
    EXPECT_TRUE(ColorAt(f, {270 + 100, 0}, {0, 0, 1, 1}));
    EXPECT_TRUE(ColorAt(f, {270, 150}, kClear)) << "fitted 400 x 200 inside the 400 x 400 rect";
    EXPECT_EQ(s.render->Stats().sprites.created, 1u) << "one texture for one file";
}

TEST(Render, MissingPngDrawsNothingAndIsNotRetried)
{
    Stage s;
    s.Picture(s.Canvas("canvas", 0), {0, 0}, {300, 300}, Sprite::File("no/such/file.png", {100, 100}));
    s.h.RunFrames(5);
    EXPECT_TRUE(ColorAt(s.Capture(), {0, 0}, kClear));
    EXPECT_EQ(s.render->Stats().sprites.created, 1u);
}

TEST(Render, LinesDrawAtTheirWidthWithTheirCanvasOrOnTheirOwn)
{
    Stage s;
    // A white panel on a canvas of order 2, and a red world-space line across it.
    s.Picture(s.Canvas("panel", 2), {0, 0}, {600, 600}, nullptr, Color::White());
    auto* line = GameObject::Create("guide")->AddComponent<LineRenderer2D>();
    line->SetPositions({{-2, 0, 0}, {2, 1, 0}});
    line->SetWidth(0.2f); // 20 canvas pixels
    line->SetColor(Color::Red());
    line->sortingOrder = 3;
    FrameCapture f = s.Capture();
    EXPECT_TRUE(ColorAt(f, {0, 50}, Color::Red()));
    EXPECT_TRUE(ColorAt(f, {0, 50 + 7}, Color::Red()));
    EXPECT_TRUE(ColorAt(f, {0, 50 + 14}, Color::White()));
    EXPECT_TRUE(ColorAt(f, {-100, 25}, Color::Red()));

    line->sortingOrder = 1; // now under the panel's canvas
    EXPECT_TRUE(ColorAt(s.Capture(), {0, 50}, Color::White()));

    // In local space under a canvas it draws with that canvas, in hierarchy order.
    GameObject* marker = GameObject::Create("marker", s.Canvas("top", 5));
    Stage::Size(marker, {100, 100}, {0, 0});
    auto* local = marker->AddComponent<LineRenderer2D>();
    local->useWorldSpace = false;
    local->SetPositions({{0, -200, 0}, {0, 200, 0}});
    local->SetWidth(30);
    local->SetColor(Color{0, 0, 1, 1});
    f = s.Capture();
    EXPECT_TRUE(ColorAt(f, {0, 150}, {0, 0, 1, 1}));
    EXPECT_TRUE(ColorAt(f, {25, 150}, Color::White()));
}

TEST(Render, ParticlesDrawTheirSpriteTintedWhereTheyAreAtTheirSize)
{
    struct Case
    {
        const char* name;
        SpriteRef sprite;
        float rotation;
        std::vector<Vec2> red, clear; // canvas units from the particle's centre
    };
    // A picture whose left half is opaque and right half clear shows which way a particle turns.
    test::TempDir dir;
    const std::string half = dir.Path() + "/half.png";
    SDL_Surface* png = SDL_CreateRGBSurfaceWithFormat(0, 100, 100, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Rect left{0, 0, 50, 100};
    SDL_FillRect(png, nullptr, SDL_MapRGBA(png->format, 255, 255, 255, 0));
    SDL_FillRect(png, &left, SDL_MapRGBA(png->format, 255, 255, 255, 255));
    ASSERT_EQ(IMG_SavePNG(png, half.c_str()), 0);
    SDL_FreeSurface(png);

    // Red particles one world unit (100 canvas pixels) across at world (1, 2).
    const Case cases[] = {
        {"disc: round, its transparent corners stay clear",
         Sprite::Circle(Color::White()),
         0,
         {{0, 0}, {40, 0}, {0, -40}},
         {{60, 0}, {0, 60}, {40, 40}}},
        {"half picture upright", Sprite::File(half, {100, 100}), 0, {{-30, 0}}, {{30, 0}}},
        {"half picture turned a quarter counter-clockwise: its left half at the bottom",
         Sprite::File(half, {100, 100}),
         90,
         {{0, -30}, {30, -30}},
         {{0, 30}, {-30, 30}}},
        {"square turned 45 degrees stands on a corner",
         Sprite::RoundedRect(Color::White(), 0),
         45,
         {{0, 62}, {62, 0}, {-62, 0}},
         {{42, 42}, {-42, -42}}},
        {"the default soft disc", nullptr, 0, {{0, 0}}, {{0, 60}, {40, 40}}},
    };
    const Vec2 centre{100, 200};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Stage s;
        Stage::Sparks(nullptr, {1, 2}, c.sprite, Color::Red(), 1.0f, 5, c.rotation);
        FrameCapture f = s.Capture();
        for (Vec2 p : c.red)
            EXPECT_TRUE(ColorAt(f, centre + p, Color::Red()));
        for (Vec2 p : c.clear)
            EXPECT_TRUE(ColorAt(f, centre + p, kClear));
        EXPECT_EQ(InkIn(f, 0, 0, 1080, 600).count, 0);
    }

    // Oldest first: the particle born last shows on top.
    Stage s;
    ParticleEffect* fx =
        Stage::Sparks(nullptr, {0, 0}, Sprite::Circle(Color::White()), Color::Red(), 1.0f, 3);
    fx->startColor = Color{0, 0, 1, 1};
    fx->Emit(1);
    EXPECT_TRUE(ColorAt(s.Capture(), {0, 0}, {0, 0, 1, 1}));
}

TEST(Render, ParticlesPaintOverTheirCanvasAndSortByTheHigherOfTheirOrders)
{
    struct Case
    {
        const char* name;
        std::function<void(Stage&)> build; // a red image and blue particles over the centre
        Color top;
    };
    const SpriteRef square = Sprite::RoundedRect(Color::White(), 0);
    const Color blue{0, 0, 1, 1};
    auto red = [&](Stage& s, GameObject* parent) {
        s.Picture(parent, {0, 0}, {300, 300}, square, Color::Red());
    };
    auto sparks = [&](GameObject* parent, int order) {
        Stage::Sparks(parent, {0, 0}, square, blue, 2.0f)->sortingOrder = order;
    };
    const Case cases[] = {
        {"on a canvas above another canvas's image",
         [&](Stage& s)
         {
             red(s, s.Canvas("low", 2));
             sparks(s.Canvas("high", 5), 0);
         },
         blue},
        {"over its own canvas's content met after it",
         [&](Stage& s)
         {
             GameObject* piece = s.Canvas("piece", 2);
             sparks(piece, 0);
             red(s, piece);
         },
         blue},
        {"its own order lifts it over a higher canvas",
         [&](Stage& s)
         {
             sparks(s.Canvas("low", 0), 5);
             red(s, s.Canvas("high", 3));
         },
         blue},
        {"else under a higher canvas",
         [&](Stage& s)
         {
             sparks(s.Canvas("low", 0), 0);
             red(s, s.Canvas("high", 3));
         },
         Color::Red()},
        {"a later canvas of the same order paints over it",
         [&](Stage& s)
         {
             sparks(s.Canvas("a", 2), 0);
             red(s, s.Canvas("b", 2));
         },
         Color::Red()},
        {"outside any canvas above by its own order",
         [&](Stage& s)
         {
             red(s, s.Canvas("canvas", 3));
             sparks(nullptr, 4);
         },
         blue},
        {"outside any canvas below by its own order",
         [&](Stage& s)
         {
             sparks(nullptr, 2);
             red(s, s.Canvas("canvas", 3));
         },
         Color::Red()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Stage s;
        c.build(s);
        FrameCapture f = s.Capture();
        EXPECT_TRUE(ColorAt(f, {0, 0}, c.top));
        EXPECT_TRUE(ColorAt(f, {130, 0}, Color::Red()));
        EXPECT_TRUE(ColorAt(f, {0, 170}, kClear));
    }
}

TEST(Render, ParticleAlphaIsTheirColoursTimesTheirCanvasGroups)
{
    struct Case
    {
        float colour, group;
    };
    const Case cases[] = {{0, 1}, {1, 0}, {0.5f, 1}, {1, 0.5f}, {0.5f, 0.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "colour alpha " << c.colour << ", group alpha " << c.group);
        Stage s;
        GameObject* group = GameObject::Create("group", s.Canvas("canvas", 0));
        Stage::Size(group, {1080, 1920}, {0, 0});
        group->AddComponent<CanvasGroup>()->SetAlpha(c.group);
        Stage::Sparks(group, {0, 0}, Sprite::RoundedRect(Color::White(), 0), Color{1, 0, 0, c.colour}, 2.0f,
                      1);
        FrameCapture f = s.Capture();
        const float alpha = c.colour * c.group;
        if (alpha == 0)
        {
            EXPECT_EQ(InkIn(f, 0, 0, 1080, 1920).count, 0) << "nothing drawn, not even a dark square";
        }
        Color got = f.At(540, 960);
        EXPECT_TRUE(Near(got, Color::Lerp(kClear, Color::Red(), alpha), 0.02f))
            << got.r << " " << got.g << " " << got.b;
    }
}

TEST(Render, AnEffectIsOneDrawWithOneTexture)
{
    // Sizes across a range share the texture of the largest; the sprite cache serves the frames after.
    Stage s;
    ParticleEffect* fx =
        Stage::Sparks(s.Canvas("canvas", 0), {0, 0}, Sprite::Circle(Color::White()), Color::Red(), 0.3f, 0);
    fx->startSize = FloatRange{0.2f, 0.4f};
    fx->shape = EmitShape::Circle;
    fx->shapeRadius = 3.0f;
    fx->Emit(60);
    s.h.RunFrames(3);
    RenderStats stats = s.render->Stats();
    EXPECT_EQ(stats.drawn, 1u);
    EXPECT_EQ(stats.sprites.created, 1u);
    EXPECT_GE(stats.sprites.hits, 2u);
}

TEST(Render, TextsAlignInTheirRect)
{
    struct Case
    {
        TextAlign align;
        int column, row; // 0 start, 1 middle, 2 end
    };
    const Case cases[] = {
        {TextAlign::TopLeft, 0, 0},
        {TextAlign::Center, 1, 1},
        {TextAlign::BottomRight, 2, 2},
    };
    // The rect spans canvas pixels 240..840 x 660..1260.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.align));
        Stage s;
        Text* text = s.Label(s.Canvas("canvas", 0), {0, 0}, {600, 600}, "Hi", 80);
        text->SetAlignment(c.align);
        Ink ink = InkIn(s.Capture(), 0, 0, 1080, 1920);
        ASSERT_GT(ink.count, 200);
        EXPECT_GE(ink.x0, 240);
        EXPECT_LE(ink.x1, 840);
        EXPECT_GE(ink.y0, 660);
        EXPECT_LE(ink.y1, 1260);
        float cx = (ink.x0 + ink.x1) * 0.5f, cy = (ink.y0 + ink.y1) * 0.5f;
        const float thirds[3] = {240 + 100, 540, 840 - 100};
        const float rows[3] = {660 + 100, 960, 1260 - 100};
        EXPECT_NEAR(cx, thirds[c.column], 100);
        EXPECT_NEAR(cy, rows[c.row], 100);
    }
}

TEST(Render, LongTextsWrapInsideTheRectWidth)
{
    Stage s;
    Text* text = s.Label(s.Canvas("canvas", 0), {0, 0}, {500, 800}, "one two three four five six seven", 60);
    Ink wrapped = InkIn(s.Capture(), 0, 0, 1080, 1920);
    EXPECT_GE(wrapped.x0, 290);
    EXPECT_LE(wrapped.x1, 790);
    text->SetWrap(false);
    Ink line = InkIn(s.Capture(), 0, 0, 1080, 1920);
    EXPECT_GT(line.x1 - line.x0, 500) << "one line overflows the rect";
    EXPECT_GT(wrapped.y1 - wrapped.y0, (line.y1 - line.y0) * 3 / 2) << "wrapped onto more lines";
}

TEST(Render, TextSizeGrowsLabelsAsFarAsTheirRectsHoldThem)
{
    // The ink of a label at 100 % and at 150 % text size: it grows by the whole factor where its rect
    // has room, as far as the rect holds it where not, and never past the rect's ends.
    struct Case
    {
        const char* name;
        const char* text;
        Vec2 rect;
        bool wrap;
        float minGrowth, maxGrowth; // ink height at 150 % over ink height at 100 %
    };
    const Case kCases[] = {
        {"room to spare", "Settings", {900, 300}, false, 1.35f, 1.6f},
        {"a tight rect", "Settings", {260, 300}, false, 1.0f, 1.15f},
        {"too short for a taller line", "Settings", {900, 80}, false, 1.0f, 1.15f},
        {"wrapped onto more lines", "one two three four five six", {500, 800}, true, 1.8f, 3.5f},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        Stage s;
        Text* text = s.Label(s.Canvas("canvas", 0), {0, 0}, c.rect, c.text, 60);
        text->SetWrap(c.wrap);
        Ink base = InkIn(s.Capture(), 0, 0, 1080, 1920);
        ASSERT_GT(base.count, 100);
        Text::SetSizeScale(1.5f);
        Ink grown = InkIn(s.Capture(), 0, 0, 1080, 1920);
        Text::SetSizeScale(1.0f);
        const float growth = static_cast<float>(grown.y1 - grown.y0) / static_cast<float>(base.y1 - base.y0);
        EXPECT_GE(growth, c.minGrowth);
        EXPECT_LE(growth, c.maxGrowth);
        EXPECT_GE(grown.x0, 540 - c.rect.x / 2) << "inside its rect";
        EXPECT_LE(grown.x1, 540 + c.rect.x / 2);
        Ink again = InkIn(s.Capture(), 0, 0, 1080, 1920);
        EXPECT_EQ(again.y1 - again.y0, base.y1 - base.y0) << "back to 100 % at once";
    }
}

TEST(Render, RichTextColoursItsRuns)
{
    Stage s;
    Text* text =
        s.Label(s.Canvas("canvas", 0), {0, 0}, {1000, 200}, "<color=#FF0000>RRRR</color> <b>WWWW</b>", 90);
    text->SetRich(true);
    FrameCapture f = s.Capture();
    int red = 0, white = 0;
    for (int y = 860; y < 1060; ++y)
        for (int x = 40; x < 1040; ++x)
        {
            Color c = f.At(x, y);
            red += c.r > 0.9f && c.g < 0.2f && c.b < 0.2f;
            white += c.r > 0.9f && c.g > 0.9f && c.b > 0.9f;
        }
    EXPECT_GT(red, 500);
    EXPECT_GT(white, 500);
}

TEST(Render, EmojiInsideTextsComeFromTheEmojiFont)
{
    if (!HaveEmojiFont()) GTEST_SKIP() << "fonts-noto-color-emoji is not installed";
    Stage s;
    Text* text = s.Label(s.Canvas("canvas", 0), {0, 0}, {800, 200}, "Merge", 90);
    EXPECT_EQ(InkIn(s.Capture(), 0, 760, 1080, 1160).coloured, 0);
    text->SetText("Merge \xF0\x9F\x8D\x8E"); // red apple
    Ink ink = InkIn(s.Capture(), 0, 760, 1080, 1160);
    EXPECT_GT(ink.coloured, 1000);
}

TEST(Render, TextTexturesAreReusedUntilTheTextChanges)
{
    Stage s;
    Text* text = s.Label(s.Canvas("canvas", 0), {0, 0}, {600, 200}, "Score 10");
    s.h.RunFrames(1);
    TextureCacheStats first = s.render->Stats().text;
    EXPECT_EQ(first.created, 1u);
    s.h.RunFrames(5);
    TextureCacheStats same = s.render->Stats().text;
    EXPECT_EQ(same.created, 1u);
    EXPECT_EQ(same.hits, first.hits + 5);

    text->SetText("Score 20");
    s.h.RunFrames(1);
    EXPECT_EQ(s.render->Stats().text.created, 2u);
    text->SetFontSize(90);
    s.h.RunFrames(1);
    EXPECT_EQ(s.render->Stats().text.created, 3u);
    // A fading label keeps its texture: alpha is applied when drawing.
    text->SetAlpha(0.5f);
    s.h.RunFrames(1);
    EXPECT_EQ(s.render->Stats().text.created, 3u);

    // Unused textures go after a while.
    text->Owner()->SetActive(false);
    s.h.RunFrames(600);
    EXPECT_EQ(s.render->Stats().text.live, 0u);
    EXPECT_GE(s.render->Stats().text.evicted, 3u);
}

// Pixels of a region that differ by more than a quarter in some channel from the other frame's
// pixels at the same place and up to slack pixels around it: a glyph that far off is no
// difference, a missing, wrong or misplaced one is.
int DiffAllowingShift(const FrameCapture& a, const FrameCapture& b, int left, int top, int right, int bottom,
                      int slack)
{
    auto far = [](Color p, Color q) {
        return std::max({std::fabs(p.r - q.r), std::fabs(p.g - q.g), std::fabs(p.b - q.b)}) > 0.25f;
    };
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
        {
            bool differs = true;
            for (int dy = -slack; dy <= slack && differs; ++dy)
                for (int dx = -slack; dx <= slack && differs; ++dx)
                    differs = far(a.At(x, y), b.At(x + dx, y + dy));
            count += differs;
        }
    return count;
}

// Numbers drawn glyph by glyph from an atlas land where their own texture would, and look the same:
// the same ink box, each glyph at most a pixel along from where SDL_ttf puts it in the string.
TEST(Render, NumberLabelsFromGlyphAtlasesLookLikeTheirOwnTextures)
{
    struct Case
    {
        const char* text;
        float fontSize;
        bool bold;
        float outline; // canvas units, 0 for none
        TextAlign align;
        float angle;
        bool fromAtlas;
        int slack; // pixels a glyph may be off
    };
    // 24, 48 and 96 are drawn at their raster size, 60 and 72 scaled down from the next one up (the
    // software renderer cuts each glyph's scaled rectangle to whole pixels apart).
    const Case cases[] = {
        {"1234567890", 48, false, 0, TextAlign::Center, 0, true, 1},
        {"+1,250", 96, true, 5, TextAlign::Center, 0, true, 1},
        {"99:59", 24, true, 0, TextAlign::Left, 0, true, 1},
        {"x12  7.5%", 48, false, 3, TextAlign::Right, 0, true, 1},
        {"-45/100", 72, true, 4, TextAlign::Center, 20, true, 2},
        {"+7", 60, true, 3, TextAlign::Center, 0, true, 2},
        {"7", 17, false, 0, TextAlign::Center, 0, true, 1},
        // Not a number, or too large: a texture of its own either way.
        {"Score 10", 60, false, 0, TextAlign::Center, 0, false, 0},
        {"12345", 300, true, 0, TextAlign::Center, 0, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Stage s;
        Text* text = s.Label(s.Canvas("canvas", 0), {0, 0}, {900, 400}, c.text, c.fontSize);
        text->SetStyle(c.bold ? FontStyle::Bold : FontStyle::Regular);
        text->SetAlignment(c.align);
        text->SetColor(Color::Hex(0xFFD43B));
        if (c.outline > 0) text->SetOutline(Color::Hex(0x3E1E5A), c.outline);
        text->Owner()->SetLocalEuler(Vec3{0, 0, c.angle});

        const FrameCapture atlas = s.Capture();
        const RenderStats stats = s.render->Stats();
        EXPECT_EQ(stats.glyphs.created, c.fromAtlas ? 1u : 0u);
        EXPECT_EQ(stats.text.created, c.fromAtlas ? 0u : 1u);
        s.render->SetGlyphAtlas(false);
        const FrameCapture own = s.Capture();
        EXPECT_EQ(s.render->Stats().text.created, 1u);

        const Ink a = InkIn(atlas, 0, 0, 1080, 1920), b = InkIn(own, 0, 0, 1080, 1920);
        ASSERT_GT(b.count, 20);
        EXPECT_NEAR(a.x0, b.x0, c.slack);
        EXPECT_NEAR(a.x1, b.x1, c.slack);
        EXPECT_NEAR(a.y0, b.y0, c.slack);
        EXPECT_NEAR(a.y1, b.y1, c.slack);
        EXPECT_NEAR(a.count, b.count, b.count / 50 + 2);
        const int x0 = b.x0 - 2, y0 = b.y0 - 2, x1 = b.x1 + 3, y1 = b.y1 + 3;
        EXPECT_LE(DiffAllowingShift(atlas, own, x0, y0, x1, y1, c.slack), b.count / 50);
        EXPECT_LE(DiffAllowingShift(own, atlas, x0, y0, x1, y1, c.slack), b.count / 50);
    }
}

// A counter that counts and pulses, like the score, draws every value and size from a few atlases
// and never makes a label texture; an outlined one fading out goes back to its own texture.
TEST(Render, CountersShareTheirAtlasAcrossValuesAndFrames)
{
    Stage s;
    Text* counter = s.Label(s.Canvas("canvas", 0), {0, 0}, {900, 300}, "0", 80);
    counter->SetOutline(Color::Black(), 4);
    for (int i = 0; i < 40; ++i)
    {
        counter->SetText(std::to_string(i * 137));
        counter->Owner()->SetLocalScale(Vec3{1.0f + (i % 4) * 0.02f, 1.0f + (i % 4) * 0.02f, 1.0f});
        s.h.RunFrames(1);
    }
    RenderStats stats = s.render->Stats();
    EXPECT_EQ(stats.text.created, 0u);
    EXPECT_GE(stats.glyphs.created, 1u);
    EXPECT_LE(stats.glyphs.created, 2u) << "one atlas per quantised size";
    EXPECT_GT(stats.glyphs.hits, 30u);

    counter->SetAlpha(0.5f);
    s.h.RunFrames(1);
    EXPECT_EQ(s.render->Stats().text.created, 1u);
}

// An atlas pushed out of its budget by others is built again the same: the counter draws the
// same pixels.
TEST(Render, EvictedGlyphAtlasesAreRebuiltAsTheyWere)
{
    Stage s;
    GameObject* canvas = s.Canvas("canvas", 0);
    Text* counter = s.Label(canvas, {0, 600}, {1000, 300}, "+12,345", 70);
    counter->SetOutline(Color::Hex(0x22304A), 5);
    const FrameCapture before = s.Capture();
    const RenderStats first = s.render->Stats();
    ASSERT_EQ(first.glyphs.created, 1u);
    counter->Owner()->SetActive(false);

    Text* big = s.Label(canvas, {0, -300}, {1080, 600}, "0", 60);
    big->SetOutline(Color::White(), 6);
    for (int px = 72; px <= 128 && s.render->Stats().glyphs.evicted == first.glyphs.evicted; px += 4)
    {
        // A new ring each time: a size a step off alone would be drawn from the atlas it has.
        big->SetFontSize(static_cast<float>(px));
        big->SetOutline(Color::White(), static_cast<float>(4 + px / 4 % 4));
        s.h.RunFrames(1);
        EXPECT_LE(s.render->Stats().glyphs.bytes, s.render->Stats().glyphs.budget + 4'000'000u);
    }
    ASSERT_GT(s.render->Stats().glyphs.evicted, first.glyphs.evicted);

    big->Owner()->SetActive(false);
    counter->Owner()->SetActive(true);
    const RenderStats pushed = s.render->Stats();
    const FrameCapture after = s.Capture();
    EXPECT_EQ(s.render->Stats().glyphs.created, pushed.glyphs.created + 1) << "the atlas was rebuilt";
    ASSERT_EQ(after.rgba.size(), before.rgba.size());
    EXPECT_TRUE(after.rgba == before.rgba) << "the rebuilt atlas draws the same pixels";
}

// Emoji pictures kept on disk come back as they were built; a damaged or foreign file is never
// trusted: the picture is built again, the same, and the file is written anew.
TEST(Render, PictureCacheFilesAreTrustedOnlyWhenSound)
{
    if (!HaveEmojiFont()) GTEST_SKIP() << "fonts-noto-color-emoji is not installed";
    test::TempDir dir;
    render::Fonts fonts;
    const std::string apple = "\xF0\x9F\x8D\x8E";
    auto picture = [&](std::uint64_t* loaded, std::uint64_t* rejected)
    {
        render::EmojiGlyphs glyphs(fonts);
        glyphs.SetCacheDir(dir.Path());
        render::Bitmap b = glyphs.Picture(apple, 64);
        *loaded = glyphs.DiskCache().Loaded();
        *rejected = glyphs.DiskCache().Rejected();
        return b;
    };
    std::uint64_t loaded = 0, rejected = 0;
    const render::Bitmap built = picture(&loaded, &rejected);
    ASSERT_EQ(built.width, 64);
    EXPECT_EQ(loaded, 0u);
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u) << "one file for the one picture";
    const std::filesystem::path file = files[0];
    auto read = [&]
    {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string sound = read();

    EXPECT_TRUE(picture(&loaded, &rejected).pixels == built.pixels);
    EXPECT_EQ(loaded, 1u) << "read back, not built";

    struct Damage
    {
        const char* what;
        std::function<void(std::string&)> apply;
    };
    const std::vector<Damage> damages = {
        {"cut short", [](std::string& b) { b.resize(b.size() - 10); }},
        {"empty", [](std::string& b) { b.clear(); }},
        {"a pixel changed", [](std::string& b) { b[b.size() - 100] ^= 0x40; }},
        {"the checksum changed", [](std::string& b) { b.back() ^= 0x01; }},
        {"another format", [](std::string& b) { b[7] = '9'; }},
        {"a huge size", [](std::string& b) { b[13] = static_cast<char>(0x7f); }},
        {"padded", [](std::string& b) { b += "more"; }},
    };
    for (const Damage& d : damages)
    {
        SCOPED_TRACE(d.what);
        std::string bytes = sound;
        d.apply(bytes);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_TRUE(picture(&loaded, &rejected).pixels == built.pixels) << "built again, the same";
        EXPECT_EQ(loaded, 0u);
        EXPECT_EQ(rejected, 1u);
        EXPECT_EQ(read(), sound) << "the file is written anew";
    }
}

// Least recently used out first, but never what the current frame has used: its pointers are in
// use until the frame ends, and a frame that needs more than the budget still gets it all.
TEST(Render, TextureCacheEvictsTheLeastRecentlyUsedOfEarlierFrames)
{
    using render::CachedTexture;
    auto entry = [](int side)
    {
        CachedTexture e;
        e.width = e.height = side; // 4 x 4: 64 bytes
        return e;
    };
    render::TextureCache cache(1000, 3 * 64);
    cache.Insert("a", entry(4), 1);
    cache.Insert("b", entry(4), 2);
    cache.Insert("c", entry(4), 3);
    ASSERT_NE(cache.Find("a", 4), nullptr); // a is now the most recent
    cache.Insert("d", entry(4), 5);
    EXPECT_EQ(cache.Find("b", 5), nullptr) << "b was the least recently used";
    for (const char* kept : {"a", "c", "d"})
        EXPECT_NE(cache.Find(kept, 5), nullptr) << kept;
    EXPECT_EQ(cache.Stats().bytes, 3u * 64);

    // Frame 5 used a, c and d: a texture too big for the budget goes over it rather than evict them.
    CachedTexture* big = cache.Insert("big", entry(8), 5);
    EXPECT_EQ(cache.Stats().live, 4u);
    EXPECT_EQ(cache.Stats().bytes, 3u * 64 + 256);
    // The next insert, a frame later, makes room from the oldest on, down to the budget.
    cache.Insert("e", entry(4), 6);
    EXPECT_EQ(cache.Stats().live, 1u);
    EXPECT_NE(cache.Find("e", 6), nullptr);
    EXPECT_EQ(cache.Stats().evicted, 5u);
    (void)big;

    // Sweeping by age and replacing an entry keep the byte count right.
    cache.Insert("e", entry(2), 7);
    EXPECT_EQ(cache.Stats().bytes, 16u);
    cache.Sweep(7 + 1001);
    EXPECT_EQ(cache.Stats().live, 0u);
    EXPECT_EQ(cache.Stats().bytes, 0u);
}

// Large labels that change every frame (a count-up) and large discs of many colours push a label
// and a picture out of their caches; drawn again, each is rebuilt exactly as it was.
TEST(Render, EvictedTexturesAreRebuiltAsTheyWere)
{
    Stage s;
    GameObject* canvas = s.Canvas("canvas", 0);
    Text* label = s.Label(canvas, {0, 700}, {1000, 200}, "Best 12,345", 90);
    Image* picture = s.Picture(canvas, {0, -700}, {300, 300},
                               HaveEmojiFont() ? Sprite::Emoji("\xF0\x9F\x8D\x8E")
                                               : Sprite::Circle(Color::Red(), Color::White(), 8));
    const FrameCapture before = s.Capture();
    const RenderStats first = s.render->Stats();
    label->Owner()->SetActive(false);
    picture->Owner()->SetActive(false);

    Text* counter = s.Label(canvas, {0, 0}, {1080, 1900}, "", 400);
    Image* disc = s.Picture(canvas, {0, 0}, {1000, 1000}, nullptr);
    for (int i = 0; i < 12; ++i)
    {
        counter->SetText(std::to_string(1000000 + i * 1111));
        disc->SetSprite(Sprite::Circle(Color{i / 12.0f, 0.5f, 1.0f - i / 12.0f, 1.0f}));
        s.h.RunFrames(1);
        const RenderStats now = s.render->Stats();
        // Beyond what the frame itself draws, nothing stays over the budget.
        EXPECT_LE(now.text.bytes, now.text.budget + 2'000'000u) << "frame " << i;
        EXPECT_LE(now.sprites.bytes, now.sprites.budget + 4'200'000u) << "frame " << i;
    }
    const RenderStats pushed = s.render->Stats();
    ASSERT_GT(pushed.text.evicted, first.text.evicted);
    ASSERT_GT(pushed.sprites.evicted, first.sprites.evicted);

    counter->Owner()->SetActive(false);
    disc->Owner()->SetActive(false);
    label->Owner()->SetActive(true);
    picture->Owner()->SetActive(true);
    const FrameCapture after = s.Capture();
    const RenderStats again = s.render->Stats();
    EXPECT_EQ(again.text.created, pushed.text.created + 1) << "the label was rebuilt";
    EXPECT_EQ(again.sprites.created, pushed.sprites.created + 1) << "the picture was rebuilt";
    ASSERT_EQ(after.rgba.size(), before.rgba.size());
    EXPECT_TRUE(after.rgba == before.rgba) << "the rebuilt textures draw the same pixels";
}

TEST(Render, ShapeTexturesAreSharedAcrossImagesAndFrames)
{
    Stage s;
    GameObject* canvas = s.Canvas("canvas", 0);
    SpriteRef disc = Sprite::Circle(Color::Red(), Color::White(), 6);
    for (int i = 0; i < 5; ++i)
        s.Picture(canvas, {-400.0f + i * 200, 0}, {150, 150}, disc);
    s.h.RunFrames(3);
    RenderStats stats = s.render->Stats();
    EXPECT_EQ(stats.sprites.created, 1u);
    EXPECT_EQ(stats.drawn, 5u);
}

TEST(Render, NoneBackendDrawsNothingAndRuns)
{
    test::Harness h; // headless without a screenshot: no renderer
    RenderSystem* render = h.Engine().GetSystem<RenderSystem>();
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(render->Backend(), RenderBackend::None);
    GameObject* canvas = GameObject::Create("canvas");
    canvas->AddComponent<Canvas>();
    GameObject::Create("dot", canvas)->AddComponent<Image>();
    h.RunFrames(10);
    EXPECT_TRUE(render->CaptureFrame().Empty());
    EXPECT_FALSE(render->SaveScreenshot("/nonexistent/never.png"));
    EXPECT_EQ(render->Stats().frames, 0u);
    EXPECT_EQ(h.App().Host(), nullptr);
}

// A windowed run on SDL's dummy driver (a window without a display; its only renderer is
// software), a 640-pixel-high window and a scratch save; the video driver is put back after.
struct DummyWindowRun
{
    DummyWindowRun()
    {
        if (const char* previous = std::getenv("SDL_VIDEODRIVER")) saved = previous;
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        options.saveDir = dir.Path();
        options.logLevel = LogLevel::Error;
        options.windowHeight = 640;
    }
    ~DummyWindowRun()
    {
        if (saved)
            setenv("SDL_VIDEODRIVER", saved->c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }
    std::optional<std::string> saved;
    test::TempDir dir;
    Options options;
};

TEST(Render, WindowBackendOpensOnTheDummyDriverWithAHost)
{
    // SDL's dummy driver gives a window without a display; its only renderer is software.
    DummyWindowRun run;
    Options& options = run.options;
    {
        App app(options);
        RenderSystem* render = app.GetEngine().GetSystem<RenderSystem>();
        ASSERT_NE(render, nullptr);
        ASSERT_EQ(render->Backend(), RenderBackend::Window);
        EXPECT_FALSE(render->Accelerated());
        ASSERT_NE(render->Host(), nullptr);
        EXPECT_EQ(app.Host(), render->Host());
        EXPECT_FALSE(app.GetEngine().VSync())
            << "the software renderer cannot wait for vsync: the loop paces itself";

        Viewport v = render->GetViewport();
        EXPECT_EQ(v.windowHeight, 640);
        EXPECT_EQ(v.windowWidth, 360);
        EXPECT_NEAR(v.scale, 1.0f / 3.0f, 1e-4f);
        Vec2 centre = v.WindowToCanvas({180, 320});
        EXPECT_NEAR(centre.x, 540, 0.5f);
        EXPECT_NEAR(centre.y, 960, 0.5f);

        render->SetClearColor(kClear);
        GameObject* canvas = GameObject::Create("canvas");
        canvas->AddComponent<Canvas>();
        GameObject* dot = GameObject::Create("dot", canvas);
        Stage::Size(dot, {300, 300}, {100, 0});
        dot->AddComponent<Image>()->SetSprite(Sprite::Circle(Color::Red()));
        app.Step();
        EXPECT_EQ(render->Stats().drawn, 1u);
        // Captures read the full-size frame, not the 360 x 640 window.
        FrameCapture f = render->CaptureFrame();
        ASSERT_EQ(f.width, 1080);
        EXPECT_TRUE(ColorAt(f, {100, 0}, Color::Red()));
        EXPECT_TRUE(ColorAt(f, {-100, 0}, kClear));
    }
}

TEST(SdlHost, RaisingTheWindowShowsAHiddenOneAndTheGameComesBack)
{
    DummyWindowRun run;
    Options& options = run.options;
    {
        App app(options);
        ASSERT_NE(app.Host(), nullptr);
        SDL_Window* window = nullptr;
        for (Uint32 id = 1; id < 64 && !window; ++id)
            window = SDL_GetWindowFromID(id);
        ASSERT_NE(window, nullptr);
        SDL_HideWindow(window);
        app.Host()->PumpEvents(app.GetEngine());
        ASSERT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
        EXPECT_TRUE(app.GetEngine().AppPaused()) << "a hidden window is the app in the background";

        app.Host()->RaiseWindow(); // what a click on a reminder does
        app.Host()->PumpEvents(app.GetEngine());
        EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN);
        EXPECT_FALSE(app.GetEngine().AppPaused());
    }
}

TEST(SdlHost, WindowStateIsTheAppsPauseAndEveryEventReachesListeners)
{
    test::Harness h;
    SdlHost host(nullptr);
    std::vector<Uint32> seen;
    int id = host.AddEventListener([&](const SDL_Event& e) { seen.push_back(e.type); });
    auto window = [](Uint8 what)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    };
    struct Step
    {
        Uint8 event;
        bool paused;
    };
    const Step steps[] = {
        {SDL_WINDOWEVENT_FOCUS_LOST, true}, {SDL_WINDOWEVENT_FOCUS_GAINED, false},
        {SDL_WINDOWEVENT_MINIMIZED, true},  {SDL_WINDOWEVENT_FOCUS_GAINED, true}, // still minimised
        {SDL_WINDOWEVENT_RESTORED, false},  {SDL_WINDOWEVENT_HIDDEN, true},
        {SDL_WINDOWEVENT_SHOWN, false},     {SDL_WINDOWEVENT_MOVED, false},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(static_cast<int>(step.event));
        EXPECT_TRUE(host.HandleEvent(h.Engine(), window(step.event)));
        EXPECT_EQ(h.Engine().AppPaused(), step.paused);
    }
    EXPECT_EQ(seen.size(), std::size(steps));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(host.HandleEvent(h.Engine(), quit));
    host.RemoveEventListener(id);
    host.HandleEvent(h.Engine(), window(SDL_WINDOWEVENT_MOVED));
    EXPECT_EQ(seen.size(), std::size(steps) + 1);
}

TEST(SdlHost, BackgroundWaitEndsWhenTheWindowComesBack)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    {
        test::Harness h;
        SdlHost host(nullptr);
        SDL_Event lost{};
        lost.type = SDL_WINDOWEVENT;
        lost.window.event = SDL_WINDOWEVENT_MINIMIZED;
        host.HandleEvent(h.Engine(), lost);
        ASSERT_TRUE(h.Engine().AppPaused());

        SDL_Event back = lost;
        back.window.event = SDL_WINDOWEVENT_RESTORED;
        SDL_PushEvent(&back);
        host.WaitWhileBackground(h.Engine());
        EXPECT_FALSE(h.Engine().AppPaused());

        host.HandleEvent(h.Engine(), lost);
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        host.WaitWhileBackground(h.Engine());
        EXPECT_TRUE(h.Engine().QuitRequested()) << "closing a minimised window ends the run";
    }
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// A pump decides the pause from the window's state once its queue is empty: SDL hides and shows
// its window again when it makes it anew for OpenGL, and that start is no trip to the background.
// A host told so leaves the pause alone.
TEST(SdlHost, APumpPausesOnlyForWhereTheWindowEndsUp)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    {
        struct Watcher : Component
        {
            std::vector<bool>* seen = nullptr;
            void OnAppPause(bool paused) override { seen->push_back(paused); }
        };
        test::Harness h;
        SdlHost host(nullptr);
        std::vector<bool> seen;
        GameObject::Create("watcher")->AddComponent<Watcher>()->seen = &seen;
        h.RunFrames(1);
        auto push = [](Uint32 type, Uint8 what = 0)
        {
            SDL_Event e{};
            e.type = type;
            e.window.event = what;
            SDL_PushEvent(&e);
        };
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

        push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_SHOWN);
        push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_HIDDEN);
        push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_SHOWN);
        push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
        EXPECT_TRUE(host.PumpEvents(h.Engine()));
        EXPECT_FALSE(h.Engine().AppPaused());
        EXPECT_TRUE(seen.empty()) << "hidden and shown again within one pump";

        push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
        push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_MOVED);
        host.PumpEvents(h.Engine());
        EXPECT_EQ(seen, std::vector<bool>{true}) << "a focus loss that lasts pauses, once";
        push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
        host.PumpEvents(h.Engine());
        EXPECT_EQ(seen, (std::vector<bool>{true, false}));

        // A pause someone else holds (an ad, a replay) is not the window's to end: a pump with no
        // window event leaves it.
        h.Pause();
        push(SDL_KEYDOWN);
        host.PumpEvents(h.Engine());
        EXPECT_TRUE(h.Engine().AppPaused());
        h.Resume();

        // A replay watched in a window: the recording's pauses are the ones that happened.
        seen.clear();
        host.SetWindowPausesApp(false);
        push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
        push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED);
        host.PumpEvents(h.Engine());
        EXPECT_FALSE(h.Engine().AppPaused());
        EXPECT_TRUE(seen.empty());
    }
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST(Render, RoundedShapesHaveNoSeamsBetweenTheirSlices)
{
    // A see-through pill at fractional places: a row or column drawn twice, or left out, between two
    // slices shows as a line of another shade across the middle.
    const Vec2 kPlaces[] = {{0.0f, 0.0f}, {0.37f, 0.61f}, {0.5f, 0.5f}, {-0.73f, 0.29f}};
    for (Vec2 at : kPlaces)
    {
        SCOPED_TRACE(std::to_string(at.x) + ", " + std::to_string(at.y));
        Stage s;
        GameObject* canvas = s.Canvas("canvas", 0);
        s.Picture(canvas, at, {400.3f, 76.4f}, Sprite::RoundedRect(Color{1, 1, 1, 0.55f}, 38.0f),
                  Color::White());
        FrameCapture f = s.Capture();
        const Color inside = f.At(540 + 120, 960);
        EXPECT_FALSE(Near(inside, kClear, 0.03f)) << "the pill is drawn";
        for (int y = 960 - 30; y <= 960 + 30; ++y)
            EXPECT_TRUE(Near(f.At(540 + 120, y), inside, 0.02f)) << "row " << y;
        for (int x = 540 - 150; x <= 540 + 150; ++x)
            EXPECT_TRUE(Near(f.At(x, 960), inside, 0.02f)) << "column " << x;
    }
}

TEST(Render, GradientsRunFromTopToBottomColourOverWhatIsUnder)
{
    const Color top = Color::Hex(0x2060E0), bottom = Color::Hex(0xF0C040);
    struct Case
    {
        const char* name;
        Vec2 pos, size;
        float alpha; // the gradient image's colour alpha: under 1 the clear colour shows through
    };
    const Case cases[] = {
        {"the whole frame", {0, 0}, {1080, 1920}, 1.0f},
        {"a panel at fractional places", {100.4f, -200.6f}, {600.3f, 800.7f}, 1.0f},
        {"see-through", {0, 0}, {600, 800}, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Stage s;
        s.Picture(s.Canvas("canvas", 0), c.pos, c.size, Sprite::VerticalGradient(top, bottom),
                  Color{1, 1, 1, c.alpha});
        FrameCapture f = s.Capture();
        auto want = [&](float t) { return Color::Lerp(kClear, Color::Lerp(top, bottom, t), c.alpha); };
        const float x = c.pos.x, y0 = c.pos.y + c.size.y * 0.5f, h = c.size.y;
        EXPECT_TRUE(ColorAt(f, {x, y0 - 2}, want(0.0f)));
        EXPECT_TRUE(ColorAt(f, {x, y0 - h * 0.25f}, want(0.25f)));
        EXPECT_TRUE(ColorAt(f, {x, y0 - h * 0.5f}, want(0.5f)));
        EXPECT_TRUE(ColorAt(f, {x, y0 - h + 2}, want(1.0f)));
        // No row left out or painted twice between runs of one colour: rows change by a step at most.
        Px p = At({x, 0});
        const int first = std::max(0, At({x, y0}).y), last = std::min(1919, At({x, y0 - h}).y - 1);
        for (int y = first + 1; y <= last; ++y)
            ASSERT_TRUE(Near(f.At(p.x, y), f.At(p.x, y - 1), 0.012f)) << "row " << y;
        if (c.size.x < 1080)
        {
            EXPECT_TRUE(ColorAt(f, {c.pos.x - c.size.x * 0.5f - 3, c.pos.y}, kClear)) << "nothing beside it";
        }
    }
}

// A page over the whole frame hides what is under it, which then costs no painting but keeps its
// textures, so the screen under a page shows again at once. Anything that lets the screen show
// through is no such cover.
TEST(Render, OnlyAnOpaqueUprightPictureOverTheWholeFrameCoversWhatIsUnder)
{
    struct Case
    {
        const char* name;
        std::function<void(Image&)> make; // the cover, an opaque white frame before this
        bool covers;
    };
    const Case cases[] = {
        {"opaque colour", [](Image&) {}, true},
        {"opaque gradient",
         [](Image& i) { i.SetSprite(Sprite::VerticalGradient(Color::White(), Color::Hex(0xEEEEEE))); }, true},
        {"square opaque panel", [](Image& i) { i.SetSprite(Sprite::RoundedRect(Color::White(), 0.0f)); },
         true},
        {"translucent colour",
         [](Image& i) {
             i.SetColor(Color{1, 1, 1, 0.9f});
         },
         false},
        {"fading with its group", [](Image& i) { i.Owner()->AddComponent<CanvasGroup>()->SetAlpha(0.9f); },
         false},
        {"gradient to a clear bottom",
         [](Image& i) {
             i.SetSprite(Sprite::VerticalGradient(Color::White(), Color{1, 1, 1, 0.0f}));
         },
         false},
        {"rounded corners", [](Image& i) { i.SetSprite(Sprite::RoundedRect(Color::White(), 60.0f)); }, false},
        {"smaller than the frame",
         [](Image& i) {
             i.Owner()->Rect()->SetSize({1080, 1800});
         },
         false},
        {"scaled down",
         [](Image& i) {
             i.Owner()->SetLocalScale({0.95f, 0.95f, 1.0f});
         },
         false},
        {"turned",
         [](Image& i) {
             i.Owner()->SetLocalEuler({0.0f, 0.0f, 3.0f});
         },
         false},
        {"half filled",
         [](Image& i)
         {
             i.SetFilled(true);
             i.SetFillMethod(FillMethod::Horizontal);
             i.SetFillAmount(0.5f);
         },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Stage s;
        GameObject* canvas = s.Canvas("canvas", 0);
        s.Picture(canvas, {0, 0}, {1080, 1920}, nullptr, Color::Red());
        Text* label = s.Label(canvas, {0, 700}, {600, 200}, "Under");
        Image* cover = s.Picture(s.Canvas("page", 5), {0, 0}, {1080, 1920}, nullptr, Color::White());
        c.make(*cover);
        FrameCapture f = s.Capture();
        // The red under it shows through somewhere (corners, edges, a cut fill) unless it is covered.
        bool redShows = false;
        for (Px p : {Px{3, 3}, Px{1076, 3}, Px{3, 960}, Px{1000, 960}, Px{540, 1100}, Px{1076, 1916}})
            redShows = redShows || f.At(p.x, p.y).r - f.At(p.x, p.y).g > 0.05f;
        EXPECT_EQ(redShows, !c.covers);
        if (!c.covers) continue;
        EXPECT_TRUE(ColorAt(f, {0, 0}, Color::White()));
        // The label under the page keeps its texture past the time an unused one goes.
        const std::uint64_t built = s.render->Stats().text.created;
        s.h.RunFrames(700);
        cover->Owner()->SetActive(false);
        EXPECT_TRUE(ColorAt(s.Capture(), {0, 0}, Color::Red()));
        EXPECT_EQ(s.render->Stats().text.created, built) << "shown again without building it";
        EXPECT_EQ(s.render->Stats().text.evicted, 0u);
        EXPECT_NE(label, nullptr);
    }
}

// A popup's intro overshoots its size by a few percent and settles: its labels, glyphs and panels
// keep the textures they have rather than building a size up for those frames; a real change of
// size builds.
TEST(Render, ScalingALittleReusesTexturesAndScalingALotBuildsNewOnes)
{
    if (!HaveEmojiFont()) GTEST_SKIP() << "no emoji font";
    struct Case
    {
        float scale;
        bool builds;
    };
    for (Case c :
         {Case{0.93f, false}, Case{1.04f, false}, Case{1.08f, false}, Case{1.5f, true}, Case{0.6f, true}})
    {
        SCOPED_TRACE(c.scale);
        Stage s;
        GameObject* group = GameObject::Create("group", s.Canvas("canvas", 0));
        Stage::Size(group, {1080, 1920}, {0, 0});
        // 96 canvas pixels is exactly an emoji size class, and 32 a panel corner class; 60 px text
        // sits inside a size step.
        s.Picture(group, {-200, 0}, {96, 96}, Sprite::Emoji("🐱"));
        s.Label(group, {200, 0}, {400, 120}, "Buy", 60);
        s.Label(group, {200, 300}, {400, 120}, "1200", 60); // from a glyph atlas
        s.Picture(group, {0, -400}, {400, 200},
                  Sprite::RoundedRect(Color::White(), 32, Color::Hex(0x884422), 4));
        s.h.RunFrames(1);
        const RenderStats before = s.render->Stats();
        group->SetLocalScale({c.scale, c.scale, 1.0f});
        s.h.RunFrames(2);
        const RenderStats after = s.render->Stats();
        EXPECT_EQ(after.sprites.created - before.sprites.created, c.builds ? 2u : 0u) << "glyph and panel";
        EXPECT_EQ(after.text.created > before.text.created, c.builds) << "label";
        EXPECT_EQ(after.glyphs.created > before.glyphs.created, c.builds) << "number label";
        FrameCapture f = s.Capture();
        const int x = static_cast<int>(540 - 200 * c.scale);
        EXPECT_GT(InkIn(f, x - 40, 960 - 40, x + 40, 960 + 40).coloured, 500) << "the glyph shows";
    }
}

// Clear pixels next to ink take its colour (alpha stays 0), two pixels deep, so linear filtering
// pulls no dark fringe into edges; between two inks they take the mean of those they touch.
TEST(Render, BleedGivesClearPixelsTheColourOfTheInkNearThem)
{
    using render::Bitmap;
    Bitmap b(12, 9);
    b.At(0, 0) = 0xFFFF0000;  // red in a corner
    b.At(8, 4) = 0xFF0000FF;  // blue
    b.At(10, 4) = 0xFF00FF00; // green, one pixel from the blue
    render::Bleed(b);
    EXPECT_EQ(b.At(1, 1), 0x00FF0000u);
    EXPECT_EQ(b.At(2, 2), 0x00FF0000u) << "two deep";
    EXPECT_EQ(b.At(3, 3), 0u) << "not three";
    EXPECT_EQ(b.At(9, 4), 0x00007F7Fu) << "between blue and green: their mean";
    EXPECT_EQ(b.At(6, 4), 0x000000FFu);
    EXPECT_EQ(b.At(5, 4), 0u);
    EXPECT_EQ(b.At(8, 4), 0xFF0000FFu) << "ink is untouched";
    EXPECT_EQ(b.At(11, 8), 0u);
}

// A page prepared while hidden has its textures built a few a frame after the frames are drawn,
// keeps them however long it stays hidden, and opens without building any; the screen shown
// meanwhile draws as it did.
TEST(Render, APreparedHiddenPageOpensWithItsTexturesBuiltAndKeepsThem)
{
    Stage s;
    s.Picture(s.Canvas("screen", 0), {0, 0}, {400, 400}, nullptr, Color::Red());
    GameObject* page = s.Canvas("page", 5);
    GameObject* panel = GameObject::Create("panel", page);
    Stage::Size(panel, {1080, 1920}, {0, 0});
    for (int i = 0; i < 8; ++i)
        s.Label(panel, {0, -700.0f + i * 200}, {800, 150}, "Item " + std::to_string(i), 60);
    s.Picture(panel, {0, 800}, {300, 120}, Sprite::RoundedRect(Color::White(), 40, Color::Hex(0x884422), 6));
    GameObject* closed = GameObject::Create("closed", panel);
    closed->SetActive(false);
    Stage::Size(closed, {1080, 1920}, {0, 0});
    s.Label(closed, {0, 0}, {800, 150}, "Never shown", 60);
    page->SetActive(false);
    s.render->Prepare(page);

    s.h.RunFrames(1);
    EXPECT_LE(s.render->Stats().text.created, 3u) << "a few a frame";
    EXPECT_TRUE(ColorAt(s.Capture(), {0, 0}, Color::Red())) << "the screen is not covered by it";
    s.h.RunFrames(5);
    EXPECT_EQ(s.render->Stats().text.created, 8u) << "every label shown, not the inactive one";
    EXPECT_EQ(s.render->Stats().sprites.created, 1u) << "the panel's";

    s.h.RunFrames(1000); // past the time unused textures go
    const RenderStats before = s.render->Stats();
    EXPECT_EQ(before.text.evicted, 0u);
    page->SetActive(true);
    FrameCapture f = s.Capture();
    EXPECT_EQ(s.render->Stats().text.created, before.text.created);
    EXPECT_EQ(s.render->Stats().sprites.created, before.sprites.created);
    EXPECT_GT(InkIn(f, 140, 960 + 700 - 75, 940, 960 + 700 + 75).count, 200) << "the labels draw";

    page->SetActive(false);
    Destroy(page); // let go of: the frames after it run on
    s.h.RunFrames(300);
    EXPECT_TRUE(ColorAt(s.Capture(), {0, 0}, Color::Red()));
}

// An outlined number label is drawn from its glyph atlas, but from a texture of its own while it
// fades (its ring would show through its glyphs): a prepared page has both before it opens.
TEST(Render, APreparedPageFadesInWithNothingToBuild)
{
    Stage s;
    GameObject* page = s.Canvas("page", 5);
    GameObject* panel = GameObject::Create("panel", page);
    Stage::Size(panel, {1080, 1920}, {0, 0});
    CanvasGroup* group = panel->AddComponent<CanvasGroup>();
    Text* price = s.Label(panel, {0, 300}, {400, 120}, "1200", 54);
    price->SetOutline(Color::Hex(0x3E8E3A), 4);
    s.Label(panel, {0, -300}, {400, 120}, "Equip", 54);
    page->SetActive(false);
    s.render->Prepare(page);
    s.h.RunFrames(10);

    const RenderStats before = s.render->Stats();
    page->SetActive(true);
    for (float alpha : {0.1f, 0.6f, 1.0f})
    {
        SCOPED_TRACE(alpha);
        group->SetAlpha(alpha);
        const FrameCapture f = s.Capture();
        EXPECT_GT(InkIn(f, 340, 960 - 360, 740, 960 - 240).count, 100) << "the price shows";
        const RenderStats now = s.render->Stats();
        EXPECT_EQ(now.text.created, before.text.created);
        EXPECT_EQ(now.glyphs.created, before.glyphs.created);
    }
}
