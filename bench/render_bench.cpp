// One rendered frame of 100 rotated glyph sprites and 30 labels through the render system, against
// a bare SDL loop that draws textures of the same glyphs and labels at the same places (the ratio
// is the render system's overhead). Software renderer onto a 1080 x 1920 surface always; the
// accelerated renderer in a 540 x 960 window when there is a display (e.g. Xvfb :99, DISPLAY=:99),
// skipped otherwise. Vsync is off for the measurement.
//
//   render_bench                      run the benchmarks
//   render_bench --demo [options]     run the app on a showcase scene of every kind of sprite and
//                                     label (any catjar option: --headless, --screenshot FILE,
//                                     --at S, --window-height PX, --renderer ...)

#include "platform/app/App.h"
#include "platform/core/Engine.h"
#include "platform/object/GameObject.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace platform;

namespace
{
// The counts, sizes and placing helpers below feed both the engine scene and the bare SDL loop, so
// a change here alters both sides together and keeps their times comparable.
constexpr int kSprites = 100;
constexpr int kTexts = 30;
constexpr float kSpriteSize = 130.0f; // canvas units
constexpr float kTextSize = 44.0f;
const char* const kGlyphs[] = {"🐱", "🍎", "🍊", "🍋", "🍉", "🍇", "🍓", "🍑", "🍍", "🥥", "🥝", "🍒"};
constexpr int kGlyphCount = static_cast<int>(std::size(kGlyphs));
// Load opens the fonts at these fixed paths; if either cannot be opened, the bare benchmark ends
// with an error instead of a time.
constexpr const char* kEmojiFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
constexpr const char* kTextFont = "/usr/share/fonts/truetype/quicksand/Quicksand-Regular.ttf";

// Where sprite i and label i sit, in canvas units from the centre (y up), and their angle.
Vec2 SpritePosition(int i)
{
    // Ten columns and ten rows for 100 sprites: i = 23 is column 3, row 2, so x = -486 + 324 =
    // -162 and y = 860 - 300 = 560. Columns are 108 apart while a sprite is 130 wide, so
    // neighbours in a row overlap.
    return {-486.0f + (i % 10) * 108.0f, 860.0f - (i / 10) * 150.0f};
}
Vec2 TextPosition(int i)
{
    // Three columns at -360, 0 and 360, and ten rows for 30 labels: i = 7 is column 1, row 2, at
    // (0, 500).
    return {-360.0f + (i % 3) * 360.0f, 880.0f - (i / 3) * 190.0f};
}
// Degrees: 37 between one sprite and the next, plus 3 per frame, so sprite 2 in frame 5 stands at
// 74 + 15 = 89. The angle is not wrapped at 360 and keeps growing with the frame number.
float SpriteAngle(int i, int frame)
{
    return static_cast<float>(i * 37 + frame * 3);
}
// Each label gets a different number, from 1000 up to 2073 for i = 29, so no two labels share a
// string, while all stay four digits long and about equally wide.
std::string TextString(int i)
{
    return "Score " + std::to_string(1000 + i * 37);
}

// Reuses a RectTransform the object already has and adds one only when Rect() gives null, so it
// can be called on either kind of object.
RectTransform* Place(GameObject* o, Vec2 position, Vec2 size)
{
    auto* rect = o->Rect() ? o->Rect() : o->AddComponent<RectTransform>();
    rect->SetSize(size);
    rect->SetAnchoredPosition(position);
    return rect;
}

GameObject* MakeCanvas(const std::string& name, int order)
{
    GameObject* o = GameObject::Create(name);
    o->AddComponent<Canvas>()->SetSortingOrder(order);
    return o;
}

Image* MakeImage(GameObject* parent, const std::string& name, Vec2 position, Vec2 size, SpriteRef sprite,
                 Color color = Color::White())
{
    GameObject* o = GameObject::Create(name, parent);
    Place(o, position, size);
    auto* image = o->AddComponent<Image>();
    image->SetSprite(std::move(sprite));
    image->SetColor(color);
    return image;
}

Text* MakeText(GameObject* parent, const std::string& name, Vec2 position, Vec2 size, const std::string& s,
               float fontSize, Color color = Color::White(), TextAlign align = TextAlign::Center)
{
    GameObject* o = GameObject::Create(name, parent);
    Place(o, position, size);
    auto* text = o->AddComponent<Text>();
    text->SetText(s);
    text->SetFontSize(fontSize);
    text->SetColor(color);
    text->SetAlignment(align);
    return text;
}

// Fills the list in index order, so that entry i is the object placed by SpritePosition(i) and can
// later be turned by SpriteAngle(i, frame). The glyphs repeat after twelve: sprite 12 shows the
// same one as sprite 0. Sprites are made before labels, the order in which the bare loop draws
// them.
void BuildBenchScene(std::vector<GameObject*>& sprites)
{
    GameObject* canvas = MakeCanvas("Canvas", 0);
    sprites.clear();
    for (int i = 0; i < kSprites; ++i)
        sprites.push_back(MakeImage(canvas, "glyph", SpritePosition(i), {kSpriteSize, kSpriteSize},
                                    Sprite::Emoji(kGlyphs[i % kGlyphCount]))
                              ->Owner());
    for (int i = 0; i < kTexts; ++i)
        MakeText(canvas, "label", TextPosition(i), {340, 80}, TextString(i), kTextSize);
}

// --- the app side

Options BenchOptions(bool window, const std::string& saveDir)
{
    // The fixed seed keeps runs alike. In window mode "auto" leaves the choice of renderer open,
    // which is why the caller still has to check that the one it got is accelerated.
    Options o;
    o.headless = !window;
    o.renderer = window ? "auto" : "software";
    o.windowHeight = 960;
    o.saveDir = saveDir;
    o.logLevel = LogLevel::Error;
    o.seed = 1;
    o.seedGiven = true;
    return o;
}

bool DisplayAvailable()
{
    // A dummy or offscreen video driver counts as no display even when DISPLAY is set. Otherwise
    // it is enough that one of the two variables exists; no connection is tried here, so creating
    // the window can still fail later.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) return false;
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

// Builds a whole App, adds the scene to it and times full app steps. A case that cannot run is
// marked with SkipWithError and returns before the timing loop, so it reports an error and not a
// misleading number.
void RunSystemFrames(benchmark::State& state, bool window)
{
    if (window && !DisplayAvailable())
    {
        state.SkipWithError("no display (run under Xvfb with DISPLAY set)");
        return;
    }
    std::string saveDir = std::filesystem::temp_directory_path() / "catjar-render-bench";
    App app(BenchOptions(window, saveDir));
    RenderSystem* render = app.GetEngine().GetSystem<RenderSystem>();
    if (!render || render->Backend() == RenderBackend::None || (window && !render->Accelerated()))
    {
        state.SkipWithError("no accelerated renderer");
        return;
    }
    std::vector<GameObject*> sprites;
    BuildBenchScene(sprites);
    int frame = 0;
    // Turns every sprite before each step, so no frame repeats the angles of the one before. The
    // counter runs on from the warm-up into the timed loop, as it does in the bare run.
    auto turn = [&]
    {
        for (int i = 0; i < kSprites; ++i)
            sprites[static_cast<size_t>(i)]->SetLocalEuler({0, 0, SpriteAngle(i, frame)});
        ++frame;
    };
    // These three frames come before the timed loop, so the cost of first use stays out of the
    // result; the bare run has the same number of untimed frames.
    for (int i = 0; i < 3; ++i) // build the caches
    {
        turn();
        app.Step();
    }
    // Setting the angles and pumping window events fall inside the measured time. The bare loop
    // likewise works out its angles and polls events while timed, so keep the two loop bodies
    // alike. Host() can be null, hence the test.
    for (auto _ : state)
    {
        turn();
        app.Step();
        if (app.Host()) app.Host()->PumpEvents(app.GetEngine());
    }
    state.counters["drawn"] = static_cast<double>(render->Stats().drawn);
    state.SetLabel(render->DriverName());
}

void BM_RenderSystemSoftware(benchmark::State& state)
{
    RunSystemFrames(state, false);
}
void BM_RenderSystemAccelerated(benchmark::State& state)
{
    RunSystemFrames(state, true);
}

// --- the bare SDL loop: the same glyph and label textures, drawn where the system draws them,
// at the sizes the system makes them for this output (glyphs cropped to their square and cut to
// the size class for the drawn size, labels rasterised at the output's pixel size): a bare loop
// with larger textures than the game's would be slower than it and bound nothing.

// The system's emoji size classes and label pixel sizes for a size in output pixels.
int GlyphClass(float px)
{
    // Picks the smallest class that is not below px, with 128 as the cap. At full scale a 130
    // pixel glyph is past the last class and gets 128; in the half-size window it needs 65 pixels
    // and gets 96.
    for (int c : {16, 24, 32, 48, 64, 96, 128})
        if (px <= static_cast<float>(c)) return c;
    return 128;
}
// Up to 24 pixels the size is just rounded up; above that it climbs in eighths of a doubling. For
// 44: log2(44 / 24) x 8 is about 6.996, so 7 steps, and 24 x 2^(7/8) is about 44.02, which becomes
// 45. For 22 the result is 22. The small subtractions stop a rounding error from pushing an exact
// size up to the next one.
int LabelPixels(float px)
{
    if (px <= 24.0f) return static_cast<int>(std::ceil(px - 1e-3f));
    double steps = std::ceil(std::log2(px / 24.0) * 8.0 - 1e-6);
    return static_cast<int>(std::ceil(24.0 * std::pow(2.0, steps / 8.0)));
}

// Owns the SDL objects of one bare run. Either window or surface is set, depending on the mode,
// and whatever was not created stays null, so a run that fails half way can still be torn down.
struct Bare
{
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::vector<SDL_Texture*> glyphs;
    std::vector<SDL_Texture*> texts;
    std::vector<SDL_FRect> textRects;

    // The order matters: textures belong to the renderer and go first, then the renderer, and only
    // then the window or surface it draws into.
    ~Bare()
    {
        for (SDL_Texture* t : glyphs)
            SDL_DestroyTexture(t);
        for (SDL_Texture* t : texts)
            SDL_DestroyTexture(t);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        if (surface) SDL_FreeSurface(surface);
    }

    // outScale: output pixels per canvas pixel (0.5 in the 540 x 960 window).
    bool Load(float outScale)
    {
        // The renderer must exist before Load is called, since the textures are created from it.
        TTF_Font* emoji = TTF_OpenFont(kEmojiFont, 109);
        const int labelPx = LabelPixels(kTextSize * outScale);
        TTF_Font* font = TTF_OpenFont(kTextFont, labelPx);
        if (!emoji || !font) return false;
        // Takes over the surface and frees it, so callers must read its width and height before
        // passing it in, as the label loop below does.
        auto texture = [&](SDL_Surface* s)
        {
            SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_FreeSurface(s);
            return t;
        };
        const int side = GlyphClass(std::ceil(kSpriteSize * outScale));
        for (const char* g : kGlyphs)
        {
            SDL_Surface* line = TTF_RenderUTF8_Blended(emoji, g, SDL_Color{255, 255, 255, 255});
            SDL_Surface* square = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888);
            SDL_Rect ink{(line->w - line->h) / 2, 0, line->h, line->h};
            // Without this the blit would blend the glyph onto the empty transparent square and
            // darken its soft edges; with blending off, colour and alpha are copied as they are.
            SDL_SetSurfaceBlendMode(line, SDL_BLENDMODE_NONE);
            SDL_BlitScaled(line, &ink, square, nullptr);
            SDL_FreeSurface(line);
            glyphs.push_back(texture(square));
        }
        // Brings texture pixels back to canvas units, so a label has nearly the same size on the
        // canvas whatever it was rasterised at: 44 / 45 at full scale, 44 / 22 = 2 in the
        // half-size window.
        const float toCanvas = static_cast<float>(kTextSize) / static_cast<float>(labelPx);
        for (int i = 0; i < kTexts; ++i)
        {
            SDL_Surface* s =
                TTF_RenderUTF8_Blended(font, TextString(i).c_str(), SDL_Color{255, 255, 255, 255});
            Vec2 p = TextPosition(i);
            const float w = s->w * toCanvas, h = s->h * toCanvas;
            // Canvas positions count from the centre with y up, SDL from the top left with y down.
            // Label 0 at (-360, 880) is therefore centred on (180, 80), and half its size is taken
            // off to get the corner.
            textRects.push_back({540 + p.x - w * 0.5f, 960 - p.y - h * 0.5f, w, h});
            texts.push_back(texture(s));
        }
        TTF_CloseFont(emoji);
        TTF_CloseFont(font);
        return true;
    }

    // Draws in 1080 x 1920 coordinates in both modes; in the window the renderer's logical size
    // scales them down.
    void Frame(int frame)
    {
        SDL_SetRenderDrawColor(renderer, 30, 32, 48, 255);
        SDL_RenderClear(renderer);
        for (int i = 0; i < kSprites; ++i)
        {
            Vec2 p = SpritePosition(i);
            SDL_FRect dst{540 + p.x - kSpriteSize * 0.5f, 960 - p.y - kSpriteSize * 0.5f, kSpriteSize,
                          kSpriteSize};
            // SDL turns clockwise for positive angles, so the sign is flipped to match the canvas.
            // The null centre makes it rotate about the middle of the rectangle.
            SDL_RenderCopyExF(renderer, glyphs[static_cast<size_t>(i % kGlyphCount)], nullptr, &dst,
                              -SpriteAngle(i, frame), nullptr, SDL_FLIP_NONE);
        }
        for (int i = 0; i < kTexts; ++i)
            SDL_RenderCopyF(renderer, texts[static_cast<size_t>(i)], nullptr,
                            &textRects[static_cast<size_t>(i)]);
        // A surface has nothing to present, but SDL may queue draw calls, so the flush makes the
        // drawing happen inside the frame that is being timed.
        if (window)
            SDL_RenderPresent(renderer);
        else
            SDL_RenderFlush(renderer);
    }
};

void RunBareFrames(benchmark::State& state, bool window)
{
    if (window && !DisplayAvailable())
    {
        state.SkipWithError("no display (run under Xvfb with DISPLAY set)");
        return;
    }
    // SDL reads this hint when a texture is created, so it has to be set before Load; setting it
    // later would leave those textures with the earlier filter.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    TTF_Init();
    // Declared outside the inner block because it is needed after Bare is gone. The block makes
    // Bare's destructor run before the video subsystem and SDL_ttf are shut down below.
    bool videoUp = false;
    {
        Bare bare;
        if (window)
        {
            // Each step runs only if the one before succeeded, so any failure ends as a null
            // renderer and is reported by the single check further down.
            videoUp = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
            bare.window =
                videoUp ? SDL_CreateWindow("bare", 0, 0, 540, 960, SDL_WINDOW_ALLOW_HIGHDPI) : nullptr;
            bare.renderer =
                bare.window ? SDL_CreateRenderer(bare.window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
            // Maps the 1080 x 1920 drawing coordinates onto the 540 x 960 window, the same factor
            // of 0.5 that is passed to Load for choosing texture sizes.
            if (bare.renderer) SDL_RenderSetLogicalSize(bare.renderer, 1080, 1920);
        }
        else
        {
            bare.surface = SDL_CreateRGBSurfaceWithFormat(0, 1080, 1920, 32, SDL_PIXELFORMAT_ARGB8888);
            bare.renderer = SDL_CreateSoftwareRenderer(bare.surface);
        }
        // The renderer is tested first, so Load never runs without one.
        if (!bare.renderer || !bare.Load(window ? 0.5f : 1.0f))
            state.SkipWithError("no renderer or fonts");
        else
        {
            SDL_RendererInfo info{};
            SDL_GetRendererInfo(bare.renderer, &info);
            state.SetLabel(info.name ? info.name : "");
            int frame = 0;
            for (int i = 0; i < 3; ++i)
                bare.Frame(frame++);
            for (auto _ : state)
            {
                bare.Frame(frame++);
                if (window)
                {
                    SDL_Event e;
                    while (SDL_PollEvent(&e))
                    {
                    }
                }
            }
        }
    }
    // Undoes only an initialisation that succeeded, since SDL counts the starts and stops of each
    // subsystem.
    if (videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    TTF_Quit();
}

void BM_BareSdlSoftware(benchmark::State& state)
{
    RunBareFrames(state, false);
}
void BM_BareSdlAccelerated(benchmark::State& state)
{
    RunBareFrames(state, true);
}

// Wall-clock time also counts waiting and work done on other threads or by the graphics driver,
// which the CPU time of this thread would miss. Each system run is followed by its bare
// counterpart; the ratio is not computed here but read from the two times.
BENCHMARK(BM_RenderSystemSoftware)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareSdlSoftware)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderSystemAccelerated)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareSdlAccelerated)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- the showcase: one of everything the renderer draws

void BuildShowcase()
{
    // The three canvases use sorting orders -1, 0 and 5, which put the background, the game and
    // the overlay in separate layers.
    GameObject* back = MakeCanvas("Background", -1);
    MakeImage(back, "sky", {0, 0}, {1080, 1920},
              Sprite::VerticalGradient(Color::Hex(0xFFE7BA), Color::Hex(0xFF9EB0)));
    MakeImage(back, "glow", {0, 80}, {1000, 1000},
              Sprite::RadialGradient(Color{1, 1, 1, 0.85f}, Color{1, 1, 1, 0}));

    GameObject* game = MakeCanvas("Game", 0);
    Text* title = MakeText(game, "title", {0, 820}, {1000, 160}, "CatJar", 130, Color::Hex(0xFFFFFF));
    title->SetStyle(FontStyle::Bold);
    title->SetOutline(Color::Hex(0x7A3E9D), 8);
    Text* score = MakeText(game, "score", {0, 700}, {1000, 90}, "<b>Score</b> <color=#E0245E>12 480</color>",
                           64, Color::Hex(0x3B2A4A));
    // The score string carries bold and colour tags, so it needs rich text switched on.
    score->SetRich(true);

    // The jar: a translucent rounded panel with a border, pieces inside.
    MakeImage(game, "jar", {0, -180}, {900, 1100},
              Sprite::RoundedRect(Color{1, 1, 1, 0.35f}, 90, Color::Hex(0x6FA8DC), 14));
    struct Piece
    {
        const char* glyph;
        unsigned tint;
        float size, x, y, angle;
    };
    const Piece pieces[] = {
        {"🍒", 0xFFD6D6, 110, -330, -640, 10},   {"🍓", 0xFFC2CC, 140, -190, -650, -25},
        {"🍇", 0xE3D0FF, 170, -10, -630, 40},    {"🍋", 0xFFF5B8, 200, 200, -610, -60},
        {"🍊", 0xFFDDB0, 230, -250, -450, 80},   {"🍎", 0xFFC9C9, 260, 40, -420, 150},
        {"🍑", 0xFFD9C2, 280, 300, -380, -15},   {"🍍", 0xFFF0B0, 310, -170, -170, 200},
        {"🥥", 0xE8D8C8, 320, 190, -120, 30}, {"🍉", 0xCFF5CF, 360, -10, 140, -45},
    };
    for (const Piece& p : pieces)
    {
        // The glyph is a child of the disc, so (0, 0) is the disc's centre and the disc's angle
        // applies to both. At 0.72 of the disc, a piece of size 200 gets a glyph of 144.
        Image* disc = MakeImage(game, "piece", {p.x, p.y}, {p.size, p.size},
                                Sprite::Circle(Color::Hex(p.tint), Color::Hex(0xFFFFFF), 6));
        disc->Owner()->SetLocalEuler({0, 0, p.angle});
        MakeImage(disc->Owner(), "glyph", {0, 0}, {p.size * 0.72f, p.size * 0.72f}, Sprite::Emoji(p.glyph));
    }

    // The cat holding the next piece, with a two-glyph badge character beside it.
    MakeImage(game, "cat", {0, 520}, {220, 220}, Sprite::Emoji("🐱"));
    MakeImage(game, "badge", {-380, 540}, {150, 150}, Sprite::Emoji("🐱⭐"));
    MakeImage(game, "next", {380, 540}, {150, 150}, Sprite::Emoji("🍎🍊🍋"));

    // Bars and dials: a pill filled from the left, a timer filled clockwise from the top.
    GameObject* ui = MakeCanvas("Overlay", 5);
    MakeImage(ui, "bar back", {-120, -860}, {600, 60}, Sprite::RoundedRect(Color::Hex(0x3B2A4A), 30));
    // Same centre and size as the bar behind it, so the two line up; an amount of 0.62 fills 372
    // of the 600 units.
    Image* fill = MakeImage(ui, "bar fill", {-120, -860}, {600, 60},
                            Sprite::RoundedRect(Color::Hex(0x7BD389), 30, Color::Hex(0xFFFFFF), 4));
    fill->SetFilled(true);
    fill->SetFillMethod(FillMethod::Horizontal);
    fill->SetFillAmount(0.62f);
    MakeImage(ui, "dial back", {330, -860}, {130, 130}, Sprite::Circle(Color{0, 0, 0, 0.25f}));
    Image* dial = MakeImage(ui, "dial", {330, -860}, {130, 130}, Sprite::Circle(Color::Hex(0xFFB347)));
    dial->SetFilled(true);
    dial->SetFillMethod(FillMethod::Radial360);
    // 0.7 of a full turn is 252 degrees.
    dial->SetFillAmount(0.7f);
    MakeText(ui, "hint", {-360, 300}, {320, 260}, "Merge two 🍎 to make a 🍊! Wrapped text, left aligned.", 36,
             Color::Hex(0x3B2A4A), TextAlign::TopLeft);
    Image* button = MakeImage(ui, "button", {360, 330}, {300, 110},
                              Sprite::RoundedRect(Color::Hex(0x7A3E9D), 40, Color::Hex(0xFFFFFF), 6));
    button->Owner()->SetLocalEuler({0, 0, -8});
    // As a child of the button the label shares its tilt of -8 degrees and needs no angle of its
    // own.
    MakeText(button->Owner(), "label", {0, 0}, {300, 110}, "Play ▶", 52, Color::White());
}

int RunDemo(int argc, char** argv)
{
    // Rebuilds the argument list without "--demo", which the app's parser is not meant to see:
    // "render_bench --demo --headless" becomes "render_bench --headless". The entries point into
    // argv, which lives as long as main.
    std::vector<const char*> args{"render_bench"};
    for (int i = 2; i < argc; ++i)
        args.push_back(argv[i]);
    Options options;
    std::string error;
    if (!ParseOptions(static_cast<int>(args.size()), args.data(), &options, &error))
    {
        std::fprintf(stderr, "render_bench --demo: %s\n", error.c_str());
        return 2;
    }
    App app(options);
    // The scene has to be registered before Run is called.
    app.GetEngine().RegisterScene(0, "Showcase", [](Scene&) { BuildShowcase(); });
    return app.Run();
}
} // namespace

int main(int argc, char** argv)
{
    // Recognised only as the first argument, and handled before the vsync setting below, so the
    // demo keeps its own vsync behaviour.
    if (argc > 1 && std::strcmp(argv[1], "--demo") == 0) return RunDemo(argc, argv);
    // Measure the drawing, not the wait for the display's refresh.
    setenv("SDL_RENDER_VSYNC", "0", 1);
    // The variable above must be set before any benchmark creates a renderer, because SDL looks it
    // up at that moment; the final 1 replaces a value already in the environment.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
