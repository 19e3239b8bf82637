// The game scene's whole frame, rendered through the app's render system, with 120 settled pieces
// in the jar, against a bare SDL loop that draws the same sprites: one texture per piece disc,
// shine and glyph at the game's texture sizes, places and angles, plus the scenery and the panel
// (a rounded rect in nine slices of a corner-sized texture, a label as one TTF texture) and the
// lines (one untextured strip each), all taken from the game's own draw list.
// "ratio", on the bare loop: the median game frame of the repetitions so far over the bare frame
// (target: at most 1.1). "calls" and "runs", on the game frame: its SDL draw calls and the runs of
// one texture they went in (the game groups them where paint order allows, the bare loop sends
// them in paint order; --no-batching makes the game send them in paint order too).
// Both renderers: the software renderer onto a 1080 x 1920 surface, always; the accelerated one
// in a 540 x 960 window when there is a display (e.g. Xvfb :77, DISPLAY=:77), skipped otherwise.
// BM_GameFrameUnrendered is the same frame with no renderer at all, the share of the game itself.
// Vsync is off and the sound device is the dummy one: what is measured is the frame's work.
//
// Run the game benchmark before its bare loop (the default order): the bare loop draws what the
// game's last frame drew. The settled pile is held as a finished game (isGameComplete), as in
// game_bench, so the piece count stays what is measured.

#include "core/CatController.h"
#include "core/EmojiControl.h"
#include "core/ModeCoreControll.h"
#include "core/UIGameManager.h"
#include "platform/app/App.h"
#include "platform/core/Engine.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/render/Bitmap.h"
#include "platform/render/LineStroke.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Viewport.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LineRenderer2D.h"
#include "platform/ui/Sprite.h"
#include "scenes/GameScene.h"
#include "scenes/GameScenes.h"
#include "state/GameEnums.h"
#include "state/UltillityString.h"
#include "support/Harness.h"

#include "JarPile.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

using namespace platform;

namespace
{

constexpr int kPieces = 120;
constexpr double kSettleGameSeconds = 25.0;
constexpr int kWindowHeight = 960;
constexpr float kFrameWidth = 1080.0f;
constexpr float kFrameHeight = 1920.0f;
constexpr const char* kEmojiFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
constexpr const char* kTextFont = "/usr/share/fonts/truetype/quicksand/Quicksand-Regular.ttf";
constexpr const char* kBoldFont = "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf";

enum class Kind
{
    Unrendered,
    Software,
    Accelerated,
};

bool DisplayAvailable()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) return false;
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

// --- what the game drew, kept past the app so the bare loop can draw it again

enum class ItemKind
{
    Circle,
    Emoji,
    RoundedRect,
    VerticalGradient,
    RadialGradient,
    Text,
    Line,
};

struct BareItem
{
    ItemKind kind = ItemKind::Circle;
    SpriteRef sprite; // images
    std::string text; // labels
    bool bold = false;
    int fontPx = 0;
    Vec2 centre;        // canvas pixels, y down
    float w = 0, h = 0; // canvas pixels, unrotated
    float angle = 0;    // degrees clockwise on screen
    bool mirrored = false;
    Vec2 pixelsPerUnit;
    Color color;
    std::vector<SDL_Vertex> strip; // lines: a triangle strip in canvas pixels, as the game builds it
};

struct Snapshot
{
    std::vector<BareItem> items;
    float outScale = 1.0f; // output pixels per canvas pixel
    size_t drawn = 0;      // what the render system counted in that frame
};

std::map<Kind, Snapshot> g_snapshots;
bool g_batching = true; // --no-batching: the game sends its draw calls one by one in paint order
std::map<Kind, std::vector<double>> g_gameSeconds; // seconds per frame, one entry per repetition

double Median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The quad as SdlRenderer reads it: the rect's corners, local y pointing down the screen.
void PlaceFromCorners(const std::array<Vec2, 4>& c, BareItem& item)
{
    Vec2 ux = c[1] - c[0], vy = c[3] - c[0];
    item.w = ux.Length();
    item.h = vy.Length();
    item.mirrored = ux.x * vy.y - ux.y * vy.x < 0.0f;
    item.angle = std::atan2(vy.y, vy.x) * kRad2Deg - 90.0f;
    item.centre = (c[0] + c[2]) * 0.5f;
}

// A line as the renderer strokes it (its own triangles are rebuilt each frame, as the game does).
std::vector<SDL_Vertex> LineStrip(const LineRenderer2D& line, const DrawItem& d)
{
    std::vector<SDL_Vertex> strip;
    std::vector<int> indices;
    render::StrokeLine(line, d.pixelsPerUnit, d.color.a, strip, indices);
    return strip;
}

Snapshot TakeSnapshot(const RenderSystem& render, float outScale)
{
    Snapshot s;
    s.outScale = outScale;
    s.drawn = render.Stats().drawn;
    for (const DrawItem& d : render.LastDrawList())
    {
        if (d.color.a <= 0.0f) continue;
        BareItem item;
        PlaceFromCorners(d.corners, item);
        item.pixelsPerUnit = d.pixelsPerUnit;
        item.color = d.color;
        if (d.image)
        {
            item.sprite = d.image->GetSprite();
            if (!item.sprite) continue;
            switch (item.sprite->kind)
            {
            case SpriteKind::Circle:
                item.kind = ItemKind::Circle;
                break;
            case SpriteKind::Emoji:
                item.kind = ItemKind::Emoji;
                break;
            case SpriteKind::RoundedRect:
                item.kind = ItemKind::RoundedRect;
                break;
            case SpriteKind::VerticalGradient:
                item.kind = ItemKind::VerticalGradient;
                break;
            case SpriteKind::RadialGradient:
                item.kind = ItemKind::RadialGradient;
                break;
            default:
                continue;
            }
            if (item.kind == ItemKind::Emoji && d.image->PreserveAspect())
                item.w = item.h = std::min(item.w, item.h);
        }
        else if (d.text)
        {
            if (d.text->GetText().empty() || d.text->FontSize() <= 0.0f) continue;
            item.kind = ItemKind::Text;
            item.text = d.text->GetText();
            item.bold = d.text->Style() == FontStyle::Bold;
            item.fontPx = static_cast<int>(std::lround(d.text->FontSize() * d.pixelsPerUnit.y * outScale));
        }
        else if (d.line)
        {
            item.kind = ItemKind::Line;
            item.strip = LineStrip(*d.line, d);
            if (item.strip.size() < 4) continue;
        }
        else
            continue; // particle effects: none in a settled jar
        s.items.push_back(std::move(item));
    }
    return s;
}

// --- the game

// A started game scene with kPieces pieces (levels ONE and TWO in turn) dropped into the jar in
// rows and left to settle, in an app whose renderer is the given kind.
class GameJar
{
public:
    explicit GameJar(Kind kind) : m_kind(kind)
    {
        std::vector<std::string> args = {"catjar", "--save-dir",  m_saveDir.Path(), "--seed",
                                         "12345",  "--log-level", "error"};
        if (kind == Kind::Accelerated)
            args.insert(args.end(), {"--renderer", "auto", "--window-height", std::to_string(kWindowHeight)});
        else
            args.insert(args.end(),
                        {"--headless", "--renderer", kind == Kind::Software ? "software" : "none"});
        std::vector<const char*> argv;
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        Options options;
        std::string error;
        if (!ParseOptions(static_cast<int>(argv.size()), argv.data(), &options, &error))
            throw std::runtime_error(error);
        m_app = std::make_unique<App>(options);
        scenes::RegisterGame(*m_app);
        m_render = m_app->GetEngine().GetSystem<RenderSystem>();
        if (kind != Kind::Unrendered &&
            (!Rendering() || (kind == Kind::Accelerated && !m_render->Accelerated())))
            return;

        Saves().Save<bool>(UltillityString::TutDone, true);
        m_app->GetEngine().LoadSceneNow(kSceneGame);
        Step(2);
        CatController* cat = Singleton<CatController>::Find();
        ModeCoreControll* game = Singleton<ModeCoreControll>::Find();
        if (!cat || !game) return;
        game->isGameComplete = true;
        FillJarWithPieces(*cat, kPieces);
        // Eight physics steps a frame (the engine's most) so a rendered settle takes seconds, not
        // minutes; the game clock may wait for the ad consent step before it runs.
        for (int frame = 0; frame < 3000 && Time::GameTime() < kSettleGameSeconds; ++frame)
        {
            m_app->Step(8.0f / 60.0f);
            Pump();
        }
        Step(60);
        m_pieces = 0;
        for (auto& handle : game->listEmojiActive)
            if (handle.Get()) ++m_pieces;
        m_render->SetBatching(g_batching);
        m_ready = true;
    }

    bool Ready() const { return m_ready; }
    bool Rendering() const { return m_render && m_render->Backend() != RenderBackend::None; }
    Kind GetKind() const { return m_kind; }
    int Pieces() const { return m_pieces; }
    RenderSystem* Render() const { return m_render; }

    void Frame()
    {
        m_app->Step(1.0f / 60.0f);
        Pump();
    }
    void Step(int frames)
    {
        for (int i = 0; i < frames; ++i)
            Frame();
    }

    float OutScale() const
    {
        Viewport v = m_render->GetViewport();
        return v.pixelWidth > 0 ? std::min(v.pixelWidth / kFrameWidth, v.pixelHeight / kFrameHeight) : 1.0f;
    }

private:
    void Pump()
    {
        if (m_app->Host()) m_app->Host()->PumpEvents(m_app->GetEngine());
    }

    Kind m_kind;
    test::TempDir m_saveDir;
    std::unique_ptr<App> m_app;
    RenderSystem* m_render = nullptr;
    int m_pieces = 0;
    bool m_ready = false;
};

// One app at a time: a jar lives while the benchmarks of its kind run and goes for another kind
// or for a bare loop (whose window should not share the display with the game's).
std::unique_ptr<GameJar> g_jar;

GameJar* JarOf(Kind kind)
{
    if (g_jar && g_jar->GetKind() != kind) g_jar.reset();
    if (!g_jar) g_jar = std::make_unique<GameJar>(kind);
    return g_jar.get();
}

void RunGameFrames(benchmark::State& state, Kind kind)
{
    if (kind == Kind::Accelerated && !DisplayAvailable())
    {
        state.SkipWithError("no display (run under Xvfb with DISPLAY set)");
        return;
    }
    GameJar* jar = JarOf(kind);
    if (kind == Kind::Accelerated && (!jar->Rendering() || !jar->Render()->Accelerated()))
    {
        state.SkipWithError("no accelerated renderer");
        return;
    }
    if (!jar->Ready())
    {
        state.SkipWithError("the game scene did not start");
        return;
    }
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        jar->Frame();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0)
        g_gameSeconds[kind].push_back(seconds / static_cast<double>(state.iterations()));
    state.counters["pieces"] = jar->Pieces();
    if (jar->Rendering())
    {
        g_snapshots[kind] = TakeSnapshot(*jar->Render(), jar->OutScale());
        const RenderStats stats = jar->Render()->Stats();
        state.counters["drawn"] = static_cast<double>(stats.drawn);
        state.counters["calls"] = static_cast<double>(stats.calls);
        state.counters["runs"] = static_cast<double>(stats.runs);
        state.SetLabel(jar->Render()->DriverName());
    }
}

// The same jar with the result popup open over it (dim backdrop, card, twelve rows, the moving
// arrow); "vsGame" is its frame over the plain game frame of the same renderer measured before.
void RunResultPopupFrames(benchmark::State& state, Kind kind)
{
    if (kind == Kind::Accelerated && !DisplayAvailable())
    {
        state.SkipWithError("no display (run under Xvfb with DISPLAY set)");
        return;
    }
    GameJar* jar = JarOf(kind);
    ModeCoreControll* game = Singleton<ModeCoreControll>::Find();
    UIGameManager* ui = game ? game->uIManager.Get() : nullptr;
    if (!jar->Ready() || !jar->Rendering() || !ui || !ui->popupComplete)
    {
        state.SkipWithError("the game scene did not start with a renderer");
        return;
    }
    if (!ui->popupComplete->ActiveSelf())
    {
        ui->popupComplete->SetActive(true);
        jar->Step(60); // past the intro and the counters
    }
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        jar->Frame();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto plain = g_gameSeconds.find(kind);
    if (state.iterations() > 0 && plain != g_gameSeconds.end() && !plain->second.empty())
        state.counters["vsGame"] = seconds / static_cast<double>(state.iterations()) / plain->second.back();
    const RenderStats stats = jar->Render()->Stats();
    state.counters["drawn"] = static_cast<double>(stats.drawn);
    state.counters["runs"] = static_cast<double>(stats.runs);
}

void BM_ResultPopupFrameSoftware(benchmark::State& state)
{
    RunResultPopupFrames(state, Kind::Software);
}
void BM_ResultPopupFrameAccelerated(benchmark::State& state)
{
    RunResultPopupFrames(state, Kind::Accelerated);
}

void BM_GameFrameUnrendered(benchmark::State& state)
{
    RunGameFrames(state, Kind::Unrendered);
}
void BM_GameFrameSoftware(benchmark::State& state)
{
    RunGameFrames(state, Kind::Software);
}
void BM_GameFrameAccelerated(benchmark::State& state)
{
    RunGameFrames(state, Kind::Accelerated);
}

// --- the bare SDL loop

int ShapeClass(float px)
{
    // The render system's size classes for drawn shapes, so both draw textures of one size.
    for (int c : {16, 24, 32, 48, 64, 96, 128, 192, 256, 384, 512, 768, 1024})
        if (px <= static_cast<float>(c)) return c;
    return 1024;
}

int CornerClass(float px)
{
    // The render system's classes for nine-slice corners.
    for (int c : {2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256})
        if (px <= static_cast<float>(c)) return c;
    return 256;
}

int EmojiClass(float px)
{
    for (int c : {16, 24, 32, 48, 64, 96, 128})
        if (std::ceil(px) <= static_cast<float>(c)) return c;
    return 128;
}

render::Bitmap FromSurface(SDL_Surface* surface)
{
    render::Bitmap out;
    SDL_Surface* argb = surface ? SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (surface) SDL_FreeSurface(surface);
    if (!argb) return out;
    out = render::Bitmap(argb->w, argb->h);
    for (int y = 0; y < argb->h; ++y)
        std::memcpy(&out.pixels[static_cast<size_t>(y) * argb->w],
                    static_cast<const std::uint8_t*>(argb->pixels) + static_cast<size_t>(y) * argb->pitch,
                    static_cast<size_t>(argb->w) * 4);
    SDL_FreeSurface(argb);
    return out;
}

struct BareTexture
{
    SDL_Texture* texture = nullptr;
    float w = 0, h = 0; // canvas pixels it covers (labels; images take their item's size)
    int corner = 0;     // nine-slice: texels of each corner square, as the render system makes them
};

class Bare
{
public:
    ~Bare()
    {
        for (auto& [key, t] : m_textures)
            SDL_DestroyTexture(t.texture);
        for (auto& [px, font] : m_fonts)
            TTF_CloseFont(font);
        if (m_emoji) TTF_CloseFont(m_emoji);
        if (m_renderer) SDL_DestroyRenderer(m_renderer);
        if (m_window) SDL_DestroyWindow(m_window);
        if (m_surface) SDL_FreeSurface(m_surface);
        if (m_videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (m_ttfUp) TTF_Quit();
    }

    bool Open(bool window)
    {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        m_ttfUp = TTF_Init() == 0;
        if (window)
        {
            m_videoUp = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
            m_window = m_videoUp
                           ? SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                              kWindowHeight * 9 / 16, kWindowHeight, SDL_WINDOW_ALLOW_HIGHDPI)
                           : nullptr;
            m_renderer = m_window ? SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
            if (m_renderer)
                SDL_RenderSetLogicalSize(m_renderer, static_cast<int>(kFrameWidth),
                                         static_cast<int>(kFrameHeight));
        }
        else
        {
            m_surface =
                SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(kFrameWidth),
                                               static_cast<int>(kFrameHeight), 32, SDL_PIXELFORMAT_ARGB8888);
            m_renderer = m_surface ? SDL_CreateSoftwareRenderer(m_surface) : nullptr;
        }
        if (m_renderer) SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
        m_emoji = m_ttfUp ? TTF_OpenFont(kEmojiFont, 109) : nullptr; // the font's one bitmap strike
        return m_renderer && m_emoji;
    }

    std::string DriverName() const
    {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(m_renderer, &info);
        return info.name ? info.name : "";
    }

    // Builds the textures: those the game shares between pieces are shared here too.
    bool Load(const Snapshot& snapshot)
    {
        m_outScale = snapshot.outScale;
        for (const BareItem& item : snapshot.items)
        {
            if (item.kind == ItemKind::Line)
            {
                m_draws.push_back({&item, BareTexture{}, 0.0f});
                continue;
            }
            const BareTexture* t = TextureFor(item);
            if (t && t->texture) m_draws.push_back({&item, *t, Slice(item)});
        }
        return !m_draws.empty();
    }

    size_t Draws() const { return m_draws.size(); }

    void Frame()
    {
        SDL_SetRenderDrawColor(m_renderer, 30, 32, 48, 255);
        SDL_RenderClear(m_renderer);
        for (const Draw& d : m_draws)
        {
            const BareItem& item = *d.item;
            if (item.kind == ItemKind::Line)
            {
                // Two triangles per segment of the strip, untextured.
                m_lineIndices.clear();
                for (int k = 0; k + 3 < static_cast<int>(item.strip.size()); k += 2)
                    m_lineIndices.insert(m_lineIndices.end(), {k, k + 1, k + 3, k, k + 3, k + 2});
                SDL_RenderGeometry(m_renderer, nullptr, item.strip.data(),
                                   static_cast<int>(item.strip.size()), m_lineIndices.data(),
                                   static_cast<int>(m_lineIndices.size()));
                continue;
            }
            SDL_Texture* t = d.texture.texture;
            SDL_SetTextureColorMod(t, Byte(item.color.r), Byte(item.color.g), Byte(item.color.b));
            SDL_SetTextureAlphaMod(t, Byte(item.color.a));
            float w = item.kind == ItemKind::Text ? d.texture.w : item.w;
            float h = item.kind == ItemKind::Text ? d.texture.h : item.h;
            SDL_FRect dst{item.centre.x - w * 0.5f, item.centre.y - h * 0.5f, w, h};
            if (d.texture.corner > 0 && !item.mirrored && std::fabs(item.angle) < 0.01f)
            {
                // Nine slices, as the render system draws a rounded panel.
                const float c = static_cast<float>(d.texture.corner);
                const float xs[4] = {dst.x, dst.x + d.slice, dst.x + dst.w - d.slice, dst.x + dst.w};
                const float ys[4] = {dst.y, dst.y + d.slice, dst.y + dst.h - d.slice, dst.y + dst.h};
                const int ss[4] = {0, static_cast<int>(c), static_cast<int>(c) + 2,
                                   2 * static_cast<int>(c) + 2};
                for (int row = 0; row < 3; ++row)
                    for (int col = 0; col < 3; ++col)
                    {
                        SDL_Rect src{ss[col], ss[row], ss[col + 1] - ss[col], ss[row + 1] - ss[row]};
                        SDL_FRect piece{xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]};
                        if (piece.w > 0 && piece.h > 0) SDL_RenderCopyF(m_renderer, t, &src, &piece);
                    }
                continue;
            }
            if (!item.mirrored && std::fabs(item.angle) < 0.01f)
                SDL_RenderCopyF(m_renderer, t, nullptr, &dst);
            else
                SDL_RenderCopyExF(m_renderer, t, nullptr, &dst, item.angle, nullptr,
                                  item.mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
        }
        if (m_window)
            SDL_RenderPresent(m_renderer);
        else
            SDL_RenderFlush(m_renderer);
    }

    void Pump()
    {
        SDL_Event e;
        if (m_window)
            while (SDL_PollEvent(&e))
            {
            }
    }

private:
    struct Draw
    {
        const BareItem* item;
        BareTexture texture;
        float slice = 0; // nine-slice: canvas pixels of each corner
    };

    static Uint8 Byte(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

    BareTexture Upload(const render::Bitmap& bitmap)
    {
        BareTexture t;
        if (bitmap.Empty()) return t;
        t.texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                      bitmap.width, bitmap.height);
        if (!t.texture) return t;
        SDL_UpdateTexture(t.texture, nullptr, bitmap.pixels.data(), bitmap.width * 4);
        SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
        t.w = bitmap.width / m_outScale;
        t.h = bitmap.height / m_outScale;
        return t;
    }

    // The corner size of a rounded panel in canvas pixels; 0 for a plain rectangle.
    static float Slice(const BareItem& item)
    {
        if (item.kind != ItemKind::RoundedRect || !item.sprite) return 0.0f;
        const float k = std::max(item.sprite->cornerRadius, item.sprite->borderWidth);
        if (k <= 0.0f) return 0.0f;
        const float unitPx = std::min(item.pixelsPerUnit.x, item.pixelsPerUnit.y);
        return std::min({k * unitPx, item.w * 0.5f, item.h * 0.5f});
    }

    render::Bitmap EmojiPicture(const std::string& glyphs, int size)
    {
        render::Bitmap line =
            FromSurface(TTF_RenderUTF8_Blended(m_emoji, glyphs.c_str(), SDL_Color{255, 255, 255, 255}));
        if (line.Empty()) return line;
        int side = std::max(line.width, line.height);
        render::Bitmap square(side, side);
        render::DrawOver(square, line, (side - line.width) / 2, (side - line.height) / 2);
        return render::Resample(square, size, size);
    }

    TTF_Font* Font(int px, bool bold)
    {
        int key = bold ? -px : px;
        auto it = m_fonts.find(key);
        if (it != m_fonts.end()) return it->second;
        TTF_Font* font = TTF_OpenFont(bold ? kBoldFont : kTextFont, px);
        m_fonts[key] = font;
        return font;
    }

    const BareTexture* TextureFor(const BareItem& item)
    {
        if (item.kind == ItemKind::Line) return nullptr; // untextured
        const float outW = item.w * m_outScale, outH = item.h * m_outScale;
        const Sprite* s = item.sprite.get();
        std::string key;
        int size = 0;
        switch (item.kind)
        {
        case ItemKind::Circle:
            size = ShapeClass(std::max(outW, outH));
            key = "C|" + s->Key() + "|" + std::to_string(size);
            break;
        case ItemKind::Emoji:
            size = EmojiClass(std::max(outW, outH));
            key = "E|" + s->text + "|" + std::to_string(size);
            break;
        case ItemKind::RoundedRect:
            if (Slice(item) > 0)
            {
                size = CornerClass(Slice(item) * m_outScale);
                key = "R|" + s->Key() + "|" + std::to_string(size);
            }
            else
                key = "S|" + s->Key();
            break;
        case ItemKind::VerticalGradient:
        case ItemKind::RadialGradient:
            key = "G|" + s->Key();
            break;
        case ItemKind::Text:
            key = "T|" + std::to_string(item.bold) + "|" + std::to_string(item.fontPx) + "|" + item.text;
            break;
        case ItemKind::Line:
            break;
        }
        auto it = m_textures.find(key);
        if (it != m_textures.end()) return &it->second;

        render::Bitmap bitmap;
        switch (item.kind)
        {
        case ItemKind::Circle:
        {
            float units = std::max(item.w / item.pixelsPerUnit.x, item.h / item.pixelsPerUnit.y);
            bitmap = render::RasterCircle(size, size, s->fill, s->border,
                                          units > 0 ? s->borderWidth * size / units : 0.0f);
            break;
        }
        case ItemKind::Emoji:
            bitmap = EmojiPicture(s->text, size);
            break;
        case ItemKind::RoundedRect:
        {
            // What the render system makes: a square of two corners and a two-texel band, or a
            // small solid texture for a plain rectangle.
            if (size == 0)
            {
                bitmap = render::Bitmap(4, 4, render::PackColor(s->fill));
                break;
            }
            const float k = std::max(s->cornerRadius, s->borderWidth);
            const float scale = static_cast<float>(size) / k;
            bitmap = render::RasterRoundedRect(2 * size + 2, 2 * size + 2, s->cornerRadius * scale, s->fill,
                                               s->border, s->borderWidth * scale);
            break;
        }
        case ItemKind::VerticalGradient:
            bitmap = render::RasterVerticalGradient(4, 256, s->fill, s->fill2);
            break;
        case ItemKind::RadialGradient:
            bitmap = render::RasterRadialGradient(256, 256, s->fill, s->fill2);
            break;
        case ItemKind::Text:
            if (TTF_Font* font = Font(std::max(1, item.fontPx), item.bold))
                bitmap = FromSurface(
                    TTF_RenderUTF8_Blended(font, item.text.c_str(), SDL_Color{255, 255, 255, 255}));
            break;
        case ItemKind::Line:
            break;
        }
        BareTexture t = Upload(bitmap);
        if (item.kind != ItemKind::Text) t.w = t.h = 0; // images are drawn at their item's size
        if (item.kind == ItemKind::RoundedRect) t.corner = size;
        return &m_textures.emplace(key, t).first->second;
    }

    SDL_Window* m_window = nullptr;
    SDL_Surface* m_surface = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    TTF_Font* m_emoji = nullptr;
    std::map<int, TTF_Font*> m_fonts;
    std::unordered_map<std::string, BareTexture> m_textures;
    std::vector<Draw> m_draws;
    std::vector<int> m_lineIndices;
    float m_outScale = 1.0f;
    bool m_videoUp = false;
    bool m_ttfUp = false;
};

void RunBareFrames(benchmark::State& state, Kind kind)
{
    const bool window = kind == Kind::Accelerated;
    if (window && !DisplayAvailable())
    {
        state.SkipWithError("no display (run under Xvfb with DISPLAY set)");
        return;
    }
    auto snapshot = g_snapshots.find(kind);
    if (snapshot == g_snapshots.end())
    {
        state.SkipWithError("run the game frame of this renderer first: the bare loop draws what it drew");
        return;
    }
    g_jar.reset();
    {
        Bare bare;
        if (!bare.Open(window) || !bare.Load(snapshot->second))
        {
            state.SkipWithError("no renderer or fonts");
            return;
        }
        state.SetLabel(bare.DriverName());
        for (int i = 0; i < 3; ++i)
            bare.Frame();
        auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
        {
            bare.Frame();
            bare.Pump();
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        double perFrame = state.iterations() > 0 ? seconds / static_cast<double>(state.iterations()) : 0.0;
        state.counters["drawn"] = static_cast<double>(bare.Draws());
        auto game = g_gameSeconds.find(kind);
        if (game != g_gameSeconds.end() && perFrame > 0.0)
            state.counters["ratio"] = Median(game->second) / perFrame;
    }
}

void BM_BareSdlSoftware(benchmark::State& state)
{
    RunBareFrames(state, Kind::Software);
}
void BM_BareSdlAccelerated(benchmark::State& state)
{
    RunBareFrames(state, Kind::Accelerated);
}

} // namespace

BENCHMARK(BM_GameFrameUnrendered)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GameFrameSoftware)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResultPopupFrameSoftware)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareSdlSoftware)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GameFrameAccelerated)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResultPopupFrameAccelerated)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareSdlAccelerated)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // Measure the drawing, not the wait for the display's refresh nor a sound device.
    setenv("SDL_RENDER_VSYNC", "0", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // No allocator options of its own: the game's App sets glibc's thresholds, and as they are the
    // process's, the bare loop that runs after it draws under the same ones. Single runs swing
    // with the machine's load; compare medians of repetitions (--benchmark_repetitions).
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--no-batching") == 0)
        {
            g_batching = false;
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            --i;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_jar.reset();
    return 0;
}
