#include "platform/render/SdlRenderer.h"

#include "platform/anim/ParticleEffect.h"
#include "platform/log/Log.h"
#include "platform/render/LineStroke.h"
#include "platform/render/TextLayout.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LineRenderer2D.h"

#include <SDL_image.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace platform::render
{

namespace
{
constexpr int kFrameWidth = static_cast<int>(Canvas::kReferenceWidth);
constexpr int kFrameHeight = static_cast<int>(Canvas::kReferenceHeight);
constexpr std::uint64_t kSweepEveryFrames = 60;
constexpr std::uint64_t kTrimEveryFrames = 600;
constexpr int kVsyncProbeFrames = 60;
// Larger number labels are few (titles, the ad break's count) and keep a texture per string.
constexpr int kMaxAtlasPx = 128;

// Shape textures come in size classes (about half an octave apart) so that a tweened size or
// scale reuses a few textures instead of rasterising one per frame.
constexpr std::array<int, 13> kShapeClasses{16, 24, 32, 48, 64, 96, 128, 192, 256, 384, 512, 768, 1024};
constexpr std::array<int, 15> kCornerClasses{2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256};

template <size_t N> int ClassFor(const std::array<int, N>& classes, float px)
{
    for (int c : classes)
        if (px <= static_cast<float>(c)) return c;
    return classes.back();
}

// The class below cls (0: none).
template <size_t N> int SmallerClass(const std::array<int, N>& classes, int cls)
{
    int below = 0;
    for (int c : classes)
        if (c < cls) below = c;
    return below;
}

// Whole pixels up to 24, then eight steps per octave: a label that scales reuses textures and
// is never drawn more than 9 % below its raster size.
int QuantizeFontPx(float px)
{
    if (px < 1.0f) return 0;
    if (px <= 24.0f) return static_cast<int>(std::ceil(px - 1e-3f));
    double steps = std::ceil(std::log2(px / 24.0) * 8.0 - 1e-6);
    return std::min(512, static_cast<int>(std::ceil(24.0 * std::pow(2.0, steps / 8.0))));
}

// The quantised size delta steps from px (itself quantised); 0 below one pixel.
int FontStep(int px, int delta)
{
    if (px < 24 || (px == 24 && delta < 0)) return std::max(px + delta, 0);
    const int k = static_cast<int>(std::lround(std::log2(px / 24.0) * 8.0)) + delta;
    if (k <= 0) return 24 + k;
    return std::min(512, static_cast<int>(std::ceil(24.0 * std::pow(2.0, k / 8.0))));
}

// A texture a size step smaller is drawn up to this much larger than it was made, rather than
// building another while a popup overshoots or a label pulses.
constexpr float kReuseSmallerUpTo = 1.1f;

std::string Hex(Color c)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", PackColor(c));
    return buf;
}

Uint8 ToByte(float v)
{
    return static_cast<Uint8>(math::Clamp01(v) * 255.0f + 0.5f);
}

int AlignColumn(TextAlign a)
{
    switch (a)
    {
    case TextAlign::TopLeft:
    case TextAlign::Left:
    case TextAlign::BottomLeft:
        return 0;
    case TextAlign::TopRight:
    case TextAlign::Right:
    case TextAlign::BottomRight:
        return 2;
    default:
        return 1;
    }
}

int AlignRow(TextAlign a)
{
    switch (a)
    {
    case TextAlign::TopLeft:
    case TextAlign::Top:
    case TextAlign::TopRight:
        return 0;
    case TextAlign::BottomLeft:
    case TextAlign::Bottom:
    case TextAlign::BottomRight:
        return 2;
    default:
        return 1;
    }
}

bool IsIntegral(float v)
{
    return std::fabs(v - std::round(v)) < 1e-3f;
}

// Clips a piece to a rectangle of the quad's local space, moving its source edges in step.
bool ClipPiece(const Rect& clip, SDL_FRect& src, Rect& dst)
{
    float x0 = std::max(dst.x, clip.x), y0 = std::max(dst.y, clip.y);
    float x1 = std::min(dst.x + dst.width, clip.x + clip.width),
          y1 = std::min(dst.y + dst.height, clip.y + clip.height);
    if (x1 <= x0 || y1 <= y0) return false;
    float sx = src.w / dst.width, sy = src.h / dst.height;
    src = {src.x + (x0 - dst.x) * sx, src.y + (y0 - dst.y) * sy, (x1 - x0) * sx, (y1 - y0) * sy};
    dst = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

void ApplyIfUnset(const char* name, const char* value)
{
    if (!std::getenv(name)) setenv(name, value, 0);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Opening and closing

bool SdlRenderer::InitCommon()
{
    m_imageInit = (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0;
    if (!m_imageInit) LogWarning(Str("Render: SDL_image has no PNG support: ", IMG_GetError()));
    m_fonts = std::make_unique<Fonts>();
    m_emoji = std::make_unique<EmojiGlyphs>(*m_fonts);
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(m_renderer.get(), &info) == 0)
    {
        m_driver = info.name ? info.name : "";
        m_accelerated = (info.flags & SDL_RENDERER_ACCELERATED) != 0 && m_driver != "software";
        // SDL's software renderer reports vsync whether or not it waits; the app paces it instead.
        m_vsync = m_window && m_accelerated && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    }
    SDL_SetRenderDrawBlendMode(m_renderer.get(), SDL_BLENDMODE_BLEND);
    return true;
}

std::unique_ptr<SdlRenderer> SdlRenderer::OpenWindow(const WindowDef& def)
{
    // The window class and Wayland app id match catjar.desktop, so desktops pair them.
    ApplyIfUnset("SDL_VIDEO_X11_WMCLASS", "catjar");
    ApplyIfUnset("SDL_VIDEO_WAYLAND_WMCLASS", "catjar");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, "CatJar");

    std::unique_ptr<SdlRenderer> r(new SdlRenderer());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        LogError(Str("Render: no video device (", SDL_GetError(),
                     "); run with --headless to play without a window"));
        return nullptr;
    }
    r->m_videoInit = true;

    int height = def.height;
    SDL_Rect usable{0, 0, 1080, 1920};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    if (height <= 0)
    {
        // The tallest 9:16 window that fits the usable area with a margin for decorations.
        int margin = std::max(32, usable.h / 20);
        height = usable.h - 2 * margin;
        int maxWidth = usable.w - 2 * margin;
        if (height * 9 / 16 > maxWidth) height = maxWidth * 16 / 9;
        height = std::max(height, 320);
    }
    int width = std::max(1, static_cast<int>(std::lround(height * 9.0 / 16.0)));
    r->m_window.reset(SDL_CreateWindow("CatJar", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                       height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!r->m_window)
    {
        LogError(Str("Render: cannot open the window: ", SDL_GetError()));
        return nullptr;
    }
    SDL_SetWindowMinimumSize(r->m_window.get(), 180, 320);
    r->m_iconPath = def.iconPath; // set after the first present: no one sees it before that

    if (!def.softwareOnly)
    {
        if (def.openGl) SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        r->m_renderer.reset(SDL_CreateRenderer(r->m_window.get(), -1,
                                               SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC |
                                                   SDL_RENDERER_TARGETTEXTURE));
        if (!r->m_renderer)
            LogWarning(Str("Render: no accelerated renderer (", SDL_GetError(),
                           "); falling back to the software renderer, which rotates sprites on the CPU"));
    }
    if (!r->m_renderer)
        r->m_renderer.reset(
            SDL_CreateRenderer(r->m_window.get(), -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE));
    if (!r->m_renderer)
    {
        LogError(Str("Render: no renderer for the window: ", SDL_GetError()));
        return nullptr;
    }
    SDL_RenderSetLogicalSize(r->m_renderer.get(), kFrameWidth, kFrameHeight);
    r->InitCommon();
    LogDebug(Str("Render: window ", width, "x", height, ", renderer ", r->m_driver,
                 r->m_vsync ? " with vsync" : ""));
    return r;
}

std::unique_ptr<SdlRenderer> SdlRenderer::OpenOffscreen()
{
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    std::unique_ptr<SdlRenderer> r(new SdlRenderer());
    r->m_surface.reset(
        SDL_CreateRGBSurfaceWithFormat(0, kFrameWidth, kFrameHeight, 32, SDL_PIXELFORMAT_ARGB8888));
    if (r->m_surface) r->m_renderer.reset(SDL_CreateSoftwareRenderer(r->m_surface.get()));
    if (!r->m_renderer)
    {
        LogError(Str("Render: cannot make the offscreen renderer: ", SDL_GetError()));
        return nullptr;
    }
    r->m_ownBlend = true;
    r->InitCommon();
    return r;
}

SdlRenderer::~SdlRenderer()
{
    // Textures before their renderer, the renderer before its window or surface.
    m_text.Clear();
    m_glyphs.Clear();
    m_spriteMemo.clear();
    m_sprites.Clear();
    m_target.reset();
    m_renderer.reset();
    m_window.reset();
    m_surface.reset();
    m_emoji.reset();
    m_fonts.reset();
    if (m_imageInit) IMG_Quit();
    if (m_videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Viewport SdlRenderer::GetViewport() const
{
    Viewport v;
    if (!m_window)
    {
        v.windowWidth = v.pixelWidth = kFrameWidth;
        v.windowHeight = v.pixelHeight = kFrameHeight;
        return v;
    }
    SDL_GetWindowSize(m_window.get(), &v.windowWidth, &v.windowHeight);
    SDL_GetRendererOutputSize(m_renderer.get(), &v.pixelWidth, &v.pixelHeight);
    if (v.windowWidth <= 0 || v.windowHeight <= 0) return v;
    v.scale = std::min(v.windowWidth / Canvas::kReferenceWidth, v.windowHeight / Canvas::kReferenceHeight);
    float w = Canvas::kReferenceWidth * v.scale, h = Canvas::kReferenceHeight * v.scale;
    v.canvas = {(v.windowWidth - w) * 0.5f, (v.windowHeight - h) * 0.5f, w, h};
    return v;
}

// ---------------------------------------------------------------------------------------------
// The frame

void SdlRenderer::Draw(const std::vector<DrawItem>& items, Color clear, bool intoTarget)
{
    SDL_Renderer* r = m_renderer.get();
    ++m_frame;
    m_fonts->SetFrame(m_frame);
    m_paintedTarget = false;
    m_outScale = 1.0f;
    if (m_window && intoTarget)
    {
        if (!m_target)
        {
            m_target.reset(SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                             kFrameWidth, kFrameHeight));
            if (!m_target) LogWarning(Str("Render: no render target for screenshots: ", SDL_GetError()));
        }
        m_paintedTarget = m_target && SDL_SetRenderTarget(r, m_target.get()) == 0;
    }
    if (m_window && !m_paintedTarget)
    {
        SDL_SetRenderTarget(r, nullptr);
        float sx = 1.0f, sy = 1.0f;
        SDL_RenderGetScale(r, &sx, &sy);
        m_outScale = std::max(std::min(sx, sy), 0.05f);
        // Letterbox bars black, the canvas in the clear colour. A window of the canvas's own
        // shape has no bars: one clear does, without a second pass over every pixel.
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(r, &ow, &oh);
        if (static_cast<long long>(ow) * kFrameHeight == static_cast<long long>(oh) * kFrameWidth)
        {
            SDL_SetRenderDrawColor(r, ToByte(clear.r), ToByte(clear.g), ToByte(clear.b), ToByte(clear.a));
            SDL_RenderClear(r);
        }
        else
        {
            SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
            SDL_RenderClear(r);
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(r, ToByte(clear.r), ToByte(clear.g), ToByte(clear.b), ToByte(clear.a));
            SDL_RenderFillRect(r, nullptr);
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        }
    }
    else
    {
        SDL_SetRenderDrawColor(r, ToByte(clear.r), ToByte(clear.g), ToByte(clear.b), ToByte(clear.a));
        SDL_RenderClear(r);
    }
    m_queue.Begin(r, kFrameWidth, kFrameHeight, 1.0f / m_outScale);
    m_queue.SetPainter(m_ownBlend ? this : nullptr);

    m_drawn = 0;
    bool clipping = false;
    m_clip = {0, 0, kFrameWidth, kFrameHeight};
    // A full-screen page paints over everything before it: those items only keep their textures
    // warm, so closing the page shows them again at once.
    size_t firstPainted = 0;
    for (size_t i = items.size(); i-- > 0;)
        if (CoversFrame(items[i]))
        {
            firstPainted = i;
            break;
        }
    for (size_t index = 0; index < items.size(); ++index)
    {
        const DrawItem& item = items[index];
        m_covered = index < firstPainted;
        if (item.color.a <= 0.0f) continue;
        if (item.clipped)
        {
            SDL_Rect want{static_cast<int>(std::lround(item.clipRect.x)),
                          static_cast<int>(std::lround(item.clipRect.y)),
                          static_cast<int>(std::lround(item.clipRect.width)),
                          static_cast<int>(std::lround(item.clipRect.height))};
            if (want.w <= 0 || want.h <= 0) continue;
            if (!clipping || !SDL_RectEquals(&want, &m_clip))
                m_queue.SetClip(&want); // sends what was queued under the clip before
            clipping = true;
            m_clip = want;
        }
        else if (clipping)
        {
            m_queue.SetClip(nullptr);
            clipping = false;
            m_clip = {0, 0, kFrameWidth, kFrameHeight};
        }
        if (item.image)
            DrawImage(item);
        else if (item.text)
            DrawText(item);
        else if (m_covered)
            continue;
        else if (item.line)
            DrawLine(item);
        else if (item.effect)
            DrawParticles(item);
    }
    m_covered = false;
    if (clipping) m_queue.SetClip(nullptr);
    // Before the sweeps: the queue holds textures of this frame until it is sent.
    m_queue.Flush();
    m_calls = m_queue.Calls();
    m_runs = m_queue.Runs();

    if (m_frame % kSweepEveryFrames == 0)
    {
        m_text.Sweep(m_frame);
        m_sprites.Sweep(m_frame);
        m_glyphs.Sweep(m_frame);
        std::erase_if(m_atlases, [&](const auto& entry) { return !m_glyphs.Contains(entry.first); });
        if (m_sprites.Generation() != m_memoGeneration)
        {
            m_spriteMemo.clear();
            m_memoGeneration = m_sprites.Generation();
        }
        m_fonts->Sweep(m_frame);
    }
#ifdef __GLIBC__
    // Dropped textures and pictures leave free pages inside the heap (Mesa's software GL keeps
    // texture memory there too), and the app keeps glibc from trimming on its own: hand them
    // back now and then so the memory of a long game stays flat.
    if (m_frame % kTrimEveryFrames == 0) malloc_trim(0);
#endif
}

void SdlRenderer::RaiseWindow()
{
    SDL_Window* w = m_window.get();
    if (!w) return;
    const Uint32 flags = SDL_GetWindowFlags(w);
    if (flags & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(w);
    if (flags & SDL_WINDOW_HIDDEN) SDL_ShowWindow(w);
    SDL_RaiseWindow(w);
}

void SdlRenderer::SetWindowIcon()
{
    if (m_iconPath.empty() || !m_window) return;
    if (SurfacePtr icon{IMG_Load(m_iconPath.c_str())}) SDL_SetWindowIcon(m_window.get(), icon.get());
    m_iconPath.clear();
}

void SdlRenderer::Present()
{
    if (!m_window) return;
    SDL_Renderer* r = m_renderer.get();
    if (m_paintedTarget)
    {
        SDL_SetRenderTarget(r, nullptr);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        SDL_RenderCopy(r, m_target.get(), nullptr, nullptr);
    }
    SDL_RenderPresent(r);

    // Some drivers accept a swap interval and never wait. If most of the first presents come
    // back at once, stop trusting vsync so the app loop paces itself.
    if (m_vsync && m_presents < kVsyncProbeFrames)
    {
        Uint64 now = SDL_GetPerformanceCounter();
        if (m_lastPresent != 0 &&
            static_cast<double>(now - m_lastPresent) / SDL_GetPerformanceFrequency() < 0.004)
            ++m_fastPresents;
        m_lastPresent = now;
        if (++m_presents == kVsyncProbeFrames && m_fastPresents > kVsyncProbeFrames * 3 / 4)
        {
            LogDebug("Render: presents do not wait for vsync; pacing frames in the loop");
            m_vsync = false;
        }
    }
}

bool SdlRenderer::ReadFrame(FrameCapture* out)
{
    SDL_Renderer* r = m_renderer.get();
    if (m_window && (!m_paintedTarget || SDL_SetRenderTarget(r, m_target.get()) != 0)) return false;
    out->width = kFrameWidth;
    out->height = kFrameHeight;
    out->rgba.assign(static_cast<size_t>(kFrameWidth) * kFrameHeight * 4, 0);
    bool ok =
        SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, out->rgba.data(), kFrameWidth * 4) == 0;
    if (!ok) LogWarning(Str("Render: cannot read the frame back: ", SDL_GetError()));
    if (m_window) SDL_SetRenderTarget(r, nullptr);
    if (!ok) *out = {};
    return ok;
}

size_t SdlRenderer::Prepare(const std::vector<DrawItem>& items, size_t from, int& builds)
{
    m_covered = m_preparing = true;
    size_t i = from;
    for (; i < items.size() && builds > 0; ++i)
    {
        const DrawItem& item = items[i];
        if (item.clipped && (item.clipRect.width < 0.5f || item.clipRect.height < 0.5f)) continue;
        const std::uint64_t before =
            m_text.Stats().created + m_sprites.Stats().created + m_glyphs.Stats().created;
        if (item.image)
            DrawImage(item);
        else if (item.text)
            DrawText(item);
        builds -= static_cast<int>(m_text.Stats().created + m_sprites.Stats().created +
                                   m_glyphs.Stats().created - before);
    }
    m_covered = m_preparing = false;
    return i;
}

void SdlRenderer::InvalidateTextures()
{
    m_text.Clear();
    m_glyphs.Clear();
    m_atlases.clear();
    m_spriteMemo.clear();
    m_sprites.Clear();
    m_target.reset();
    m_paintedTarget = false;
}

// ---------------------------------------------------------------------------------------------
// Geometry

SdlRenderer::LabelBox SdlRenderer::PlaceLabel(const DrawItem& item, float w, float h)
{
    LabelBox box{MakeQuad(item.corners)};
    if (box.q.w < 0.01f || box.q.h < 0.01f)
    {
        // A zero-size rect: the label is laid out around its position, unrotated.
        box.q = Quad{};
        box.q.tl = box.q.centre = (item.corners[0] + item.corners[2]) * 0.5f;
        box.q.axisAligned = true;
    }
    const TextAlign align = item.text->Alignment();
    const int col = AlignColumn(align), row = AlignRow(align);
    box.x = col == 0 ? 0.0f : col == 2 ? box.q.w - w : (box.q.w - w) * 0.5f;
    box.y = row == 0 ? 0.0f : row == 2 ? box.q.h - h : (box.q.h - h) * 0.5f;
    return box;
}

SdlRenderer::Quad SdlRenderer::MakeQuad(const std::array<Vec2, 4>& c)
{
    Quad q;
    q.tl = c[0], q.tr = c[1], q.br = c[2], q.bl = c[3];
    Vec2 ux = q.tr - q.tl, vy = q.bl - q.tl;
    q.w = ux.Length();
    q.h = vy.Length();
    q.mirrored = ux.x * vy.y - ux.y * vy.x < 0.0f;
    // The local y axis points down the screen at angle 0; SDL turns clockwise.
    q.angle = std::atan2(vy.y, vy.x) * kRad2Deg - 90.0f;
    if (q.angle <= -180.0f) q.angle += 360.0f;
    q.centre = (q.tl + q.br) * 0.5f;
    q.axisAligned = !q.mirrored && std::fabs(q.angle) < 0.01f;
    return q;
}

void SdlRenderer::DrawPieces(const CachedTexture& tex, const std::vector<Piece>& pieces, const Quad& q,
                             Color color, bool separate)
{
    SDL_Texture* t = tex.texture.get();
    const SDL_Color mod{ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
    auto visible = [](const Piece& p)
    { return p.dst.width > 0.0f && p.dst.height > 0.0f && p.src.w > 0.0f && p.src.h > 0.0f; };
    // Geometry takes exact texel sources (a clipped fill) and draws the slices of a turned panel
    // as one mesh; turned one by one they would each get an antialiased rim, and seams.
    m_vertices.clear();
    m_indices.clear();
    auto addQuad = [&](const Piece& p)
    {
        auto map = [&](float u, float v)
        {
            Vec2 p2 = q.tl + (q.tr - q.tl) * (u / q.w) + (q.bl - q.tl) * (v / q.h);
            return SDL_FPoint{p2.x, p2.y};
        };
        float u0 = p.src.x / tex.width, v0 = p.src.y / tex.height;
        float u1 = (p.src.x + p.src.w) / tex.width, v1 = (p.src.y + p.src.h) / tex.height;
        int base = static_cast<int>(m_vertices.size());
        m_vertices.push_back({map(p.dst.x, p.dst.y), mod, {u0, v0}});
        m_vertices.push_back({map(p.dst.x + p.dst.width, p.dst.y), mod, {u1, v0}});
        m_vertices.push_back({map(p.dst.x + p.dst.width, p.dst.y + p.dst.height), mod, {u1, v1}});
        m_vertices.push_back({map(p.dst.x, p.dst.y + p.dst.height), mod, {u0, v1}});
        m_indices.insert(m_indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    };
    const bool mesh = !q.axisAligned && pieces.size() > 1 && !separate;
    for (const Piece& p : pieces)
    {
        if (!visible(p)) continue;
        bool wholeTexels =
            IsIntegral(p.src.x) && IsIntegral(p.src.y) && IsIntegral(p.src.w) && IsIntegral(p.src.h);
        if (mesh || !wholeTexels)
        {
            addQuad(p);
            continue;
        }
        SDL_Rect src{static_cast<int>(std::lround(p.src.x)), static_cast<int>(std::lround(p.src.y)),
                     static_cast<int>(std::lround(p.src.w)), static_cast<int>(std::lround(p.src.h))};
        if (q.axisAligned && pieces.size() > 1 && !separate)
        {
            // Slices of one shape meet on whole pixels: each edge is rounded once, so neighbours share
            // it. Float rects are cut to pixels one by one (the software renderer truncates x and w
            // apart), which left gaps and double-drawn rows between slices: seams.
            int x0 = static_cast<int>(std::lround(q.tl.x + p.dst.x));
            int y0 = static_cast<int>(std::lround(q.tl.y + p.dst.y));
            int x1 = static_cast<int>(std::lround(q.tl.x + p.dst.x + p.dst.width));
            int y1 = static_cast<int>(std::lround(q.tl.y + p.dst.y + p.dst.height));
            if (x1 <= x0 || y1 <= y0) continue;
            SDL_Rect dst{x0, y0, x1 - x0, y1 - y0};
            m_queue.Copy(t, mod, src, dst);
            continue;
        }
        if (q.axisAligned)
        {
            SDL_FRect dst{q.tl.x + p.dst.x, q.tl.y + p.dst.y, p.dst.width, p.dst.height};
            m_queue.CopyF(t, mod, src, dst);
            continue;
        }
        // Unrotated, the quad spans centre +- size / 2; a mirrored quad runs its x axis backwards.
        float x0 = q.mirrored ? q.w - (p.dst.x + p.dst.width) : p.dst.x;
        SDL_FRect dst{q.centre.x - q.w * 0.5f + x0, q.centre.y - q.h * 0.5f + p.dst.y, p.dst.width,
                      p.dst.height};
        SDL_FPoint pivot{q.centre.x - dst.x, q.centre.y - dst.y};
        const bool whole = src.x == 0 && src.y == 0 && src.w == tex.width && src.h == tex.height;
        m_queue.CopyEx(t, mod, src, dst, q.angle, pivot, q.mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE,
                       whole && tex.round);
    }
    if (!m_vertices.empty())
        m_queue.Geometry(t, m_vertices.data(), static_cast<int>(m_vertices.size()), m_indices.data(),
                         static_cast<int>(m_indices.size()));
}

void SdlRenderer::DrawPie(const CachedTexture& tex, Rect content, float amount, int origin, bool clockwise,
                          const Quad& q, Color color)
{
    // Angles run clockwise from the top of the local frame; the pie is cut in the unit square and
    // stretched over the content, as a filled sprite is.
    const float start = 90.0f * static_cast<float>(((origin % 4) + 4) % 4);
    const float sweep = 360.0f * math::Clamp01(amount) * (clockwise ? 1.0f : -1.0f);
    auto edgePoint = [](float degrees)
    {
        float rad = degrees * kDeg2Rad;
        Vec2 d{std::sin(rad), -std::cos(rad)};
        float t = 1.0f / std::max(std::fabs(d.x), std::fabs(d.y));
        return d * t;
    };
    std::vector<float> angles{start};
    // The square's corners sit at 45 + 90k degrees; the outline bends only there.
    float lo = std::min(start, start + sweep), hi = std::max(start, start + sweep);
    for (float corner = 45.0f - 720.0f; corner < hi; corner += 90.0f)
        if (corner > lo && corner < hi) angles.push_back(corner);
    angles.push_back(start + sweep);
    if (sweep < 0) std::sort(angles.begin() + 1, angles.end() - 1, std::greater<float>());

    const SDL_Color mod{ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
    auto vertexAt = [&](Vec2 unit)
    {
        float u = content.x + (unit.x * 0.5f + 0.5f) * content.width;
        float v = content.y + (unit.y * 0.5f + 0.5f) * content.height;
        Vec2 p = q.tl + (q.tr - q.tl) * (u / q.w) + (q.bl - q.tl) * (v / q.h);
        return SDL_Vertex{{p.x, p.y}, mod, {unit.x * 0.5f + 0.5f, unit.y * 0.5f + 0.5f}};
    };
    m_vertices.clear();
    m_indices.clear();
    m_vertices.push_back(vertexAt({0, 0}));
    for (float a : angles)
        m_vertices.push_back(vertexAt(edgePoint(a)));
    for (int i = 1; i + 1 < static_cast<int>(m_vertices.size()); ++i)
        m_indices.insert(m_indices.end(), {0, i, i + 1});
    m_queue.Geometry(tex.texture.get(), m_vertices.data(), static_cast<int>(m_vertices.size()),
                     m_indices.data(), static_cast<int>(m_indices.size()));
}

// ---------------------------------------------------------------------------------------------
// Textures

namespace
{
// Whether every texel with any alpha has its centre in the ellipse inscribed in the bitmap grown
// by a texel (an antialiased rim): turned, such a picture paints no more than that ellipse does.
bool InkIsRound(const Bitmap& bitmap)
{
    const int w = bitmap.width, h = bitmap.height;
    if (w < 2 || h < 2) return false;
    const float a = 0.5f * static_cast<float>(w) + 1.0f, b = 0.5f * static_cast<float>(h) + 1.0f;
    for (int y = 0; y < h; ++y)
    {
        // Texels in0..in1 of the row have their centres inside; those around them must be clear.
        const float v = (static_cast<float>(y) + 0.5f - 0.5f * static_cast<float>(h)) / b;
        int in0 = w, in1 = w - 1;
        if (v * v < 1.0f)
        {
            const float reach = a * std::sqrt(1.0f - v * v); // texels from the centre
            in0 = std::max(0, static_cast<int>(std::ceil(0.5f * static_cast<float>(w) - reach - 0.5f)));
            in1 = std::min(w - 1, static_cast<int>(std::floor(0.5f * static_cast<float>(w) + reach - 0.5f)));
        }
        const std::uint32_t* row = &bitmap.pixels[static_cast<size_t>(y) * static_cast<size_t>(w)];
        for (int x = 0; x < in0; ++x)
            if ((row[x] >> 24) != 0) return false;
        for (int x = std::max(in1 + 1, in0); x < w; ++x)
            if ((row[x] >> 24) != 0) return false;
    }
    return true;
}
} // namespace

CachedTexture SdlRenderer::Upload(const Bitmap& bitmap, int corner)
{
    CachedTexture entry;
    if (bitmap.Empty()) return entry;
    // Our own blend reads the texels of streaming textures (the software renderer lends them).
    entry.texture.reset(SDL_CreateTexture(m_renderer.get(), SDL_PIXELFORMAT_ARGB8888,
                                          m_surface ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC,
                                          bitmap.width, bitmap.height));
    if (!entry.texture)
    {
        LogWarning(
            Str("Render: cannot make a ", bitmap.width, "x", bitmap.height, " texture: ", SDL_GetError()));
        return entry;
    }
    SDL_UpdateTexture(entry.texture.get(), nullptr, bitmap.pixels.data(), bitmap.width * 4);
    SDL_SetTextureBlendMode(entry.texture.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(entry.texture.get(), SDL_ScaleModeLinear);
    entry.width = bitmap.width;
    entry.height = bitmap.height;
    entry.corner = corner;
    entry.round = InkIsRound(bitmap);
    return entry;
}

CachedTexture SdlRenderer::LoadFile(const std::string& assetPath)
{
    CachedTexture entry;
    // Relative to assets/; an absolute path (tools, tests) is taken as it is.
    std::string path = !assetPath.empty() && assetPath[0] == '/' ? assetPath : m_assetDir + "/" + assetPath;
    SurfacePtr surface(IMG_Load(path.c_str()));
    if (!surface)
    {
        LogWarning(Str("Render: cannot load sprite file ", path, ": ", IMG_GetError()));
        return entry;
    }
    entry.texture.reset(SDL_CreateTextureFromSurface(m_renderer.get(), surface.get()));
    if (entry.texture)
    {
        SDL_SetTextureBlendMode(entry.texture.get(), SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(entry.texture.get(), SDL_ScaleModeLinear);
        entry.width = surface->w;
        entry.height = surface->h;
    }
    return entry;
}

template <class Build> CachedTexture* SdlRenderer::SpriteTexture(const std::string& key, Build&& build)
{
    if (CachedTexture* hit = m_sprites.Find(key, m_frame)) return hit;
    CachedTexture* made = m_sprites.Insert(key, build(), m_frame);
    // The memo may point at what the insert evicted.
    if (m_sprites.Generation() != m_memoGeneration)
    {
        m_spriteMemo.clear();
        m_memoGeneration = m_sprites.Generation();
    }
    return made;
}

template <class Lookup>
CachedTexture* SdlRenderer::MemoSprite(const std::shared_ptr<const Sprite>& sprite, SpriteMemoKey key,
                                       Lookup&& lookup)
{
    key.sprite = sprite.get();
    if (auto it = m_spriteMemo.find(key); it != m_spriteMemo.end())
    {
        m_sprites.Touch(*it->second.second, m_frame);
        return it->second.second;
    }
    CachedTexture* tex = lookup();
    if (tex) m_spriteMemo.emplace(key, std::make_pair(sprite, tex));
    return tex;
}

const std::string& SdlRenderer::SpriteKey(const std::shared_ptr<const Sprite>& sprite)
{
    // Sprites are immutable, so their key is computed once per sprite object.
    if (m_spriteKeys.size() > 4096)
        std::erase_if(m_spriteKeys, [](const auto& e) { return e.second.first.expired(); });
    auto& slot = m_spriteKeys[sprite.get()];
    if (slot.first.lock() != sprite)
    {
        slot.first = sprite;
        slot.second = sprite->Key();
    }
    return slot.second;
}

// ---------------------------------------------------------------------------------------------
// Images

void SdlRenderer::DrawImage(const DrawItem& item)
{
    const Image& image = *item.image;
    Quad q = MakeQuad(item.corners);
    if (q.w < 0.01f || q.h < 0.01f || item.pixelsPerUnit.x <= 0.0f || item.pixelsPerUnit.y <= 0.0f) return;
    float minX = std::min({q.tl.x, q.tr.x, q.br.x, q.bl.x}),
          maxX = std::max({q.tl.x, q.tr.x, q.br.x, q.bl.x});
    float minY = std::min({q.tl.y, q.tr.y, q.br.y, q.bl.y}),
          maxY = std::max({q.tl.y, q.tr.y, q.br.y, q.bl.y});
    if (maxX < 0 || maxY < 0 || minX > kFrameWidth || minY > kFrameHeight) return;

    std::shared_ptr<const Sprite> sprite = image.GetSprite();
    SpriteKind kind = sprite ? sprite->kind : SpriteKind::None;
    const bool radial = image.Filled() && image.GetFillMethod() == FillMethod::Radial360;
    if (image.Filled() && image.FillAmount() <= 0.0f) return;

    // A plain colour over an upright rectangle (a popup's full-screen dim) is one blended fill:
    // the software renderer blends a fill far faster than a texture stretched over the screen.
    const bool plain =
        kind == SpriteKind::None ||
        (kind == SpriteKind::RoundedRect && sprite->cornerRadius <= 0.0f && sprite->borderWidth <= 0.0f);
    if (plain && q.axisAligned && !image.Filled())
    {
        if (m_covered) return;
        Color c = sprite ? sprite->fill : Color::White();
        c = Color{c.r * item.color.r, c.g * item.color.g, c.b * item.color.b, c.a * item.color.a};
        const Uint8 alpha = static_cast<Uint8>(std::lround(math::Clamp01(c.a) * 255.0f));
        const SDL_Color rgba{static_cast<Uint8>(std::lround(math::Clamp01(c.r) * 255.0f)),
                             static_cast<Uint8>(std::lround(math::Clamp01(c.g) * 255.0f)),
                             static_cast<Uint8>(std::lround(math::Clamp01(c.b) * 255.0f)), alpha};
        m_queue.FillF({q.tl.x, q.tl.y, q.w, q.h}, rgba,
                      alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        ++m_drawn;
        return;
    }
    // A screen's gradient backdrop: a texture stretched over the screen costs the software
    // renderer several times what a few dozen fills do, and gives the same colours.
    if (kind == SpriteKind::VerticalGradient && q.axisAligned && !image.Filled())
    {
        if (m_covered) return;
        DrawGradientBands(q, sprite->fill, sprite->fill2, item.color);
        ++m_drawn;
        return;
    }

    // Content rectangle: the whole quad, or the sprite's aspect fitted inside it.
    Rect content{0, 0, q.w, q.h};
    auto fitAspect = [&](float aspect)
    {
        if (!image.PreserveAspect() || aspect <= 0.0f) return;
        if (aspect > q.w / q.h)
            content = {0, (q.h - q.w / aspect) * 0.5f, q.w, q.w / aspect};
        else
            content = {(q.w - q.h * aspect) * 0.5f, 0, q.h * aspect, q.h};
    };
    const float unitPx = std::min(item.pixelsPerUnit.x, item.pixelsPerUnit.y);

    CachedTexture* tex = nullptr;
    m_pieces.clear();
    auto whole = [&] {
        m_pieces.push_back(
            {{0, 0, static_cast<float>(tex->width), static_cast<float>(tex->height)}, content});
    };
    auto solid = [&](Color fill)
    { return SpriteTexture("S|" + Hex(fill), [&] { return Upload(Bitmap(4, 4, PackColor(fill))); }); };

    switch (kind)
    {
    case SpriteKind::None:
        tex = solid(Color::White());
        break;
    case SpriteKind::Emoji:
    {
        fitAspect(1.0f);
        const float want = std::max(content.width, content.height) * m_outScale;
        int cls = EmojiGlyphs::SizeClass(static_cast<int>(std::ceil(want)));
        auto emojiKey = [&](int c) { return "E|" + sprite->text + "|" + std::to_string(c); };
        // A picture grown a little past its class (a popup's overshoot, a pulse) keeps the picture it
        // has: every glyph of a popup crossing a class would be rasterised again for a few frames.
        if (const int below = EmojiGlyphs::SmallerClass(cls);
            below > 0 && want <= below * kReuseSmallerUpTo &&
            (m_spriteMemo.contains({sprite.get(), 1, below, 0, 0, 0}) ||
             m_sprites.Find(emojiKey(below), m_frame)))
            cls = below;
        tex = MemoSprite(sprite, {nullptr, 1, cls, 0, 0, 0},
                         [&] {
                             return SpriteTexture(emojiKey(cls), [&]
                                                  { return Upload(m_emoji->Picture(sprite->text, cls)); });
                         });
        break;
    }
    case SpriteKind::Circle:
    {
        fitAspect(sprite->nativeSize.y > 0 ? sprite->nativeSize.x / sprite->nativeSize.y : 1.0f);
        int size = ClassFor(kShapeClasses, std::max(content.width, content.height) * m_outScale);
        float units = std::max(content.width / item.pixelsPerUnit.x, content.height / item.pixelsPerUnit.y);
        float borderTex = units > 0 ? sprite->borderWidth * size / units : 0.0f;
        int borderKey = static_cast<int>(std::lround(borderTex * 4.0f));
        tex = MemoSprite(sprite, {nullptr, 2, size, borderKey, 0, 0},
                         [&]
                         {
                             return SpriteTexture("C|" + SpriteKey(sprite) + "|" + std::to_string(size) +
                                                      "|" + std::to_string(borderKey),
                                                  [&] {
                                                      return Upload(RasterCircle(size, size, sprite->fill,
                                                                                 sprite->border,
                                                                                 borderKey / 4.0f));
                                                  });
                         });
        break;
    }
    case SpriteKind::RoundedRect:
    {
        fitAspect(sprite->nativeSize.y > 0 ? sprite->nativeSize.x / sprite->nativeSize.y : 1.0f);
        float k = std::max(sprite->cornerRadius, sprite->borderWidth);
        if (k <= 0.0f)
        {
            tex = solid(sprite->fill);
            break;
        }
        if (radial)
        {
            // A pie needs one picture of the whole shape.
            int w = ClassFor(kShapeClasses, content.width * m_outScale);
            int h = ClassFor(kShapeClasses, content.height * m_outScale);
            float texPerUnit = std::min(w / (content.width / item.pixelsPerUnit.x),
                                        h / (content.height / item.pixelsPerUnit.y));
            int radius = static_cast<int>(std::lround(sprite->cornerRadius * texPerUnit));
            int border = static_cast<int>(std::lround(sprite->borderWidth * texPerUnit));
            tex = MemoSprite(
                sprite, {nullptr, 3, w, h, radius, border},
                [&]
                {
                    return SpriteTexture(
                        "RS|" + SpriteKey(sprite) + "|" + std::to_string(w) + "x" + std::to_string(h) + "|" +
                            std::to_string(radius) + "|" + std::to_string(border),
                        [&]
                        {
                            return Upload(RasterRoundedRect(w, h, static_cast<float>(radius), sprite->fill,
                                                            sprite->border, static_cast<float>(border)));
                        });
                });
            break;
        }
        // Nine slices: corners drawn square at their size, edges and middle stretched from a
        // two-texel band that is the same all along.
        float d = std::min({k * unitPx, content.width * 0.5f, content.height * 0.5f});
        int c = ClassFor(kCornerClasses, d * m_outScale);
        auto panelKey = [&](int corner) { return "R|" + SpriteKey(sprite) + "|" + std::to_string(corner); };
        // As for glyphs: a panel grown a little past its corner class keeps the corners it has.
        if (const int below = SmallerClass(kCornerClasses, c);
            below > 0 && d * m_outScale <= below * kReuseSmallerUpTo &&
            (m_spriteMemo.contains({sprite.get(), 4, below, 0, 0, 0}) ||
             m_sprites.Find(panelKey(below), m_frame)))
            c = below;
        tex = MemoSprite(sprite, {nullptr, 4, c, 0, 0, 0},
                         [&]
                         {
                             return SpriteTexture(
                                 panelKey(c),
                                 [&]
                                 {
                                     int side = 2 * c + 2;
                                     float scale = c / k;
                                     return Upload(RasterRoundedRect(side, side, sprite->cornerRadius * scale,
                                                                     sprite->fill, sprite->border,
                                                                     sprite->borderWidth * scale),
                                                   c);
                                 });
                         });
        break;
    }
    case SpriteKind::VerticalGradient:
        tex = MemoSprite(
            sprite, {nullptr, 5, 0, 0, 0, 0},
            [&]
            {
                return SpriteTexture(
                    "VG|" + SpriteKey(sprite),
                    [&] { return Upload(RasterVerticalGradient(4, 256, sprite->fill, sprite->fill2)); });
            });
        break;
    case SpriteKind::RadialGradient:
        tex = MemoSprite(
            sprite, {nullptr, 6, 0, 0, 0, 0},
            [&]
            {
                return SpriteTexture(
                    "RG|" + SpriteKey(sprite),
                    [&] { return Upload(RasterRadialGradient(256, 256, sprite->fill, sprite->fill2)); });
            });
        break;
    case SpriteKind::File:
    {
        tex = MemoSprite(
            sprite, {nullptr, 7, 0, 0, 0, 0},
            [&] { return SpriteTexture("F|" + sprite->text, [&] { return LoadFile(sprite->text); }); });
        if (tex && tex->height > 0) fitAspect(static_cast<float>(tex->width) / tex->height);
        break;
    }
    }
    if (!tex || !tex->texture || m_covered) return;

    if (radial && image.FillAmount() < 1.0f)
    {
        DrawPie(*tex, content, image.FillAmount(), image.FillOrigin(), image.FillClockwise(), q, item.color);
        ++m_drawn;
        return;
    }

    if (tex->corner > 0)
    {
        float d = std::min({std::max(sprite->cornerRadius, sprite->borderWidth) * unitPx,
                            content.width * 0.5f, content.height * 0.5f});
        const float c = static_cast<float>(tex->corner);
        const float xs[4] = {content.x, content.x + d, content.x + content.width - d,
                             content.x + content.width};
        const float ys[4] = {content.y, content.y + d, content.y + content.height - d,
                             content.y + content.height};
        const float ss[4] = {0, c, c + 2, 2 * c + 2};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                m_pieces.push_back({{ss[col], ss[row], ss[col + 1] - ss[col], ss[row + 1] - ss[row]},
                                    {xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]}});
    }
    else
        whole();

    if (image.Filled() && !radial && image.FillAmount() < 1.0f)
    {
        float f = image.FillAmount();
        Rect clip = content;
        const bool horizontal = image.GetFillMethod() == FillMethod::Horizontal;
        if (horizontal)
        {
            clip.width = content.width * f;
            if (image.FillOrigin() == 1) clip.x = content.x + content.width - clip.width;
        }
        else
        {
            clip.height = content.height * f;
            if (image.FillOrigin() != 1) // bottom first
                clip.y = content.y + content.height - clip.height;
        }
        const bool sliced = tex->corner > 0 && m_pieces.size() == 9;
        for (size_t i = 0; i < m_pieces.size(); ++i)
        {
            Piece& p = m_pieces[i];
            const SDL_FRect uncut = p.src;
            if (!ClipPiece(clip, p.src, p.dst))
            {
                p.dst.width = 0.0f; // dropped below
                continue;
            }
            // A middle slice is one colour along its stretch: cut, it keeps its whole source. Cut
            // in proportion, its two texels became less than one on a barely filled bar, which
            // drew white.
            if (sliced && horizontal && i % 3 == 1)
            {
                p.src.x = uncut.x;
                p.src.w = uncut.w;
            }
            else if (sliced && !horizontal && i / 3 == 1)
            {
                p.src.y = uncut.y;
                p.src.h = uncut.h;
            }
        }
        std::erase_if(m_pieces, [](const Piece& p) { return p.dst.width <= 0.0f; });
    }
    // The middle of an upright nine-slice panel is its plain fill colour: filled, not stretched
    // from two texels, on the same whole-pixel edges as the slices around it.
    if (tex->corner > 0 && q.axisAligned && !image.Filled() && m_pieces.size() == 9)
    {
        const Rect middle = m_pieces[4].dst;
        m_pieces.erase(m_pieces.begin() + 4);
        int x0 = static_cast<int>(std::lround(q.tl.x + middle.x));
        int y0 = static_cast<int>(std::lround(q.tl.y + middle.y));
        int x1 = static_cast<int>(std::lround(q.tl.x + middle.x + middle.width));
        int y1 = static_cast<int>(std::lround(q.tl.y + middle.y + middle.height));
        const Color f = sprite->fill;
        if (x1 > x0 && y1 > y0)
            Fill({x0, y0, x1 - x0, y1 - y0},
                 {f.r * item.color.r, f.g * item.color.g, f.b * item.color.b, f.a * item.color.a});
    }
    DrawPieces(*tex, m_pieces, q, item.color);
    ++m_drawn;
}

soft::Target SdlRenderer::SurfaceTarget() const
{
    SDL_Surface* s = m_surface.get();
    return {static_cast<std::uint32_t*>(s->pixels), s->w, s->h, s->pitch / 4};
}

bool SdlRenderer::PaintCopy(SDL_Texture* t, const SDL_Rect& src, const SDL_Rect& dst, SDL_Color mod)
{
    // Ours must read the texels, which the software renderer's streaming textures lend (its
    // textures are plain surfaces).
    if (!m_ownBlend) return false;
    SDL_Renderer* r = m_renderer.get();
    void* texels = nullptr;
    int pitch = 0, w = 0, h = 0;
    if (SDL_QueryTexture(t, nullptr, nullptr, &w, &h) != 0 ||
        SDL_LockTexture(t, nullptr, &texels, &pitch) != 0)
        return false;
    // What SDL has queued is painted first: ours goes over it.
    SDL_RenderFlush(r);
    soft::BlendCopy(SurfaceTarget(), m_clip, {static_cast<const std::uint32_t*>(texels), w, h, pitch / 4},
                    src, dst, {mod.r, mod.g, mod.b, mod.a}, m_blendScratch);
    SDL_UnlockTexture(t);
    return true;
}

bool SdlRenderer::PaintCopyF(SDL_Texture* texture, const SDL_Rect& src, const SDL_FRect& dst, SDL_Color mod)
{
    // The software renderer cuts a float rect to whole pixels by truncating each field.
    const SDL_Rect whole{static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w),
                         static_cast<int>(dst.h)};
    return PaintCopy(texture, src, whole, mod);
}

bool SdlRenderer::PaintFill(const SDL_Rect& rect, SDL_Color color, SDL_BlendMode blend)
{
    if (!m_ownBlend || blend != SDL_BLENDMODE_BLEND || color.a == 255) return false;
    SDL_RenderFlush(m_renderer.get());
    SDL_Rect cut;
    if (SDL_IntersectRect(&rect, &m_clip, &cut))
        soft::BlendFill(SurfaceTarget(), cut, {color.r, color.g, color.b, color.a});
    return true;
}

void SdlRenderer::Fill(const SDL_Rect& rect, Color color)
{
    const Uint8 alpha = ToByte(color.a);
    if (alpha == 0) return;
    m_queue.Fill(rect, {ToByte(color.r), ToByte(color.g), ToByte(color.b), alpha},
                 alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
}

void SdlRenderer::DrawGradientBands(const Quad& q, Color top, Color bottom, Color tint)
{
    const int x0 = std::max(0, static_cast<int>(std::lround(q.tl.x)));
    const int x1 = std::min(kFrameWidth, static_cast<int>(std::lround(q.tl.x + q.w)));
    const int y0 = std::max(0, static_cast<int>(std::lround(q.tl.y)));
    const int y1 = std::min(kFrameHeight, static_cast<int>(std::lround(q.tl.y + q.h)));
    if (x1 <= x0 || y1 <= y0) return;
    // Mixed with premultiplied alpha, as the texture's texels were; each row takes its centre's colour.
    auto rowColour = [&](int y)
    {
        const float t = math::Clamp01((static_cast<float>(y) + 0.5f - q.tl.y) / q.h);
        const float a = math::Lerp(top.a, bottom.a, t);
        Color c{0, 0, 0, a * tint.a};
        if (a > 0.0f)
        {
            c.r = math::Lerp(top.r * top.a, bottom.r * bottom.a, t) / a * tint.r;
            c.g = math::Lerp(top.g * top.a, bottom.g * bottom.a, t) / a * tint.g;
            c.b = math::Lerp(top.b * top.a, bottom.b * bottom.a, t) / a * tint.b;
        }
        return c;
    };
    auto bytes = [](Color c)
    {
        return static_cast<Uint32>(ToByte(c.a)) << 24 | static_cast<Uint32>(ToByte(c.r)) << 16 |
               static_cast<Uint32>(ToByte(c.g)) << 8 | ToByte(c.b);
    };
    int bandStart = y0;
    Color band = rowColour(y0);
    Uint32 bandBytes = bytes(band);
    for (int y = y0 + 1; y <= y1; ++y)
    {
        Color c = y < y1 ? rowColour(y) : Color{};
        Uint32 b = y < y1 ? bytes(c) : ~bandBytes;
        if (b == bandBytes) continue;
        Fill({x0, bandStart, x1 - x0, y - bandStart}, band);
        bandStart = y;
        band = c;
        bandBytes = b;
    }
}

bool SdlRenderer::CoversFrame(const DrawItem& item)
{
    if (!item.image || item.clipped || ToByte(item.color.a) != 255 || item.image->Filled()) return false;
    const std::shared_ptr<const Sprite> sprite = item.image->GetSprite();
    auto opaque = [](Color c) { return ToByte(c.a) == 255; };
    bool solid = false;
    switch (sprite ? sprite->kind : SpriteKind::None)
    {
    case SpriteKind::None:
        solid = true;
        break;
    case SpriteKind::RoundedRect:
        solid = sprite->cornerRadius <= 0.0f && sprite->borderWidth <= 0.0f && opaque(sprite->fill);
        break;
    case SpriteKind::VerticalGradient:
        solid = opaque(sprite->fill) && opaque(sprite->fill2);
        break;
    default:
        break;
    }
    if (!solid) return false;
    const Quad q = MakeQuad(item.corners);
    return q.axisAligned && q.tl.x <= 0.5f && q.tl.y <= 0.5f && q.tl.x + q.w >= kFrameWidth - 0.5f &&
           q.tl.y + q.h >= kFrameHeight - 0.5f;
}

// ---------------------------------------------------------------------------------------------
// Texts

namespace
{
constexpr float kGrownWidthShare = 0.92f; // of its rect's width a grown label may fill

// Sets the pixel size, wrap width and outline of a label drawn at fontSize canvas units; returns the
// texture pixels per canvas unit.
float SizeLabel(TextLayoutDef& def, const Text& text, const DrawItem& item, float fontSize, float outScale)
{
    def.px = QuantizeFontPx(fontSize * item.pixelsPerUnit.y * outScale);
    const float unitsToTex = static_cast<float>(def.px) / fontSize;
    const float width = item.size.x * (fontSize > text.FontSize() ? kGrownWidthShare : 1.0f);
    def.wrapWidth = text.Wrap() && width > 0 ? static_cast<int>(std::lround(width * unitsToTex)) : 0;
    def.outlinePx = text.OutlineWidth() > 0 && text.OutlineColor().a > 0
                        ? std::max(1, static_cast<int>(std::lround(text.OutlineWidth() * unitsToTex)))
                        : 0;
    return unitsToTex;
}
} // namespace

// The player's text size, stepped back by 5 % at a time until the label fits its rect again (never
// below its own size). Measured once per label, rect and size, then remembered.
float SdlRenderer::TextGrowth(const Text& text, const DrawItem& item, TextLayoutDef def)
{
    const float grow = Text::SizeScale();
    if (grow <= 1.0f) return 1.0f;
    if (item.size.x <= 0.0f || item.size.y <= 0.0f) return grow; // laid out around a point
    std::string key = text.Font() + "|" + std::to_string(def.bold) + "|" + std::to_string(text.Wrap()) + "|" +
                      std::to_string(def.rich) + "|" + std::to_string(text.FontSize()) + "|" +
                      std::to_string(text.OutlineWidth()) + "|" + std::to_string(std::lround(item.size.x)) +
                      "x" + std::to_string(std::lround(item.size.y)) + "|" + std::to_string(grow) + "|" +
                      std::to_string(item.pixelsPerUnit.y * m_outScale) + "|" + text.GetText();
    if (auto it = m_textGrowth.find(key); it != m_textGrowth.end()) return it->second;
    if (m_textGrowth.size() > 4096) m_textGrowth.clear();
    float chosen = 1.0f;
    for (float g = grow; g > 1.0f + 1e-3f; g -= 0.05f)
    {
        const float unitsToTex = SizeLabel(def, text, item, text.FontSize() * g, m_outScale);
        if (def.px <= 0) break;
        TextExtent e = MeasureText(*m_fonts, text.GetText(), def);
        // A grown label keeps a little air at the ends of its rect (a button's label off its rim).
        if (e.width <= item.size.x * kGrownWidthShare * unitsToTex + 1.0f &&
            e.height <= item.size.y * unitsToTex + 1.0f)
        {
            chosen = g;
            break;
        }
    }
    m_textGrowth.emplace(std::move(key), chosen);
    return chosen;
}

void SdlRenderer::DrawText(const DrawItem& item)
{
    const Text& text = *item.text;
    if (text.GetText().empty() || text.FontSize() <= 0.0f || item.pixelsPerUnit.y <= 0.0f) return;
    if (text.Font() != "Emoji" && text.Font() != "Quicksand" && m_unknownFonts.insert(text.Font()).second)
        LogWarning(Str("Render: unknown font '", text.Font(), "'; drawing it in Quicksand"));
    // The player's text size, as far as the label's rect holds it.
    TextLayoutDef measure;
    measure.emojiFont = text.Font() == "Emoji";
    measure.bold = text.Style() == FontStyle::Bold;
    measure.rich = text.Rich();
    measure.outline = text.OutlineColor();
    const float fontSize = text.FontSize() * TextGrowth(text, item, measure);
    const float wrapUnits = item.size.x * (fontSize > text.FontSize() ? kGrownWidthShare : 1.0f);
    const float rawPx = fontSize * item.pixelsPerUnit.y * m_outScale;
    const int exactPx = QuantizeFontPx(rawPx);
    if (exactPx <= 0) return;

    TextLayoutDef def;
    std::string key;
    float unitsToTex = 1.0f;
    auto describe = [&](int px)
    {
        unitsToTex = static_cast<float>(px) / fontSize;
        def = TextLayoutDef{};
        def.emojiFont = text.Font() == "Emoji";
        def.bold = text.Style() == FontStyle::Bold;
        def.px = px;
        def.wrapWidth =
            text.Wrap() && wrapUnits > 0 ? static_cast<int>(std::lround(wrapUnits * unitsToTex)) : 0;
        def.align = AlignColumn(text.Alignment());
        def.rich = text.Rich();
        def.color = text.GetColor();
        def.outline = text.OutlineColor();
        def.outlinePx = text.OutlineWidth() > 0 && text.OutlineColor().a > 0
                            ? std::max(1, static_cast<int>(std::lround(text.OutlineWidth() * unitsToTex)))
                            : 0;
        def.tint = !NeedsBakedColor(*m_fonts, text.GetText(), def);
        key = "T|" + text.Font() + "|" + std::to_string(def.bold) + "|" + std::to_string(px) + "|" +
              std::to_string(def.wrapWidth) + "|" + std::to_string(def.align) + "|" +
              std::to_string(def.rich) + "|" +
              (def.tint ? std::string("tint") : Hex({def.color.r, def.color.g, def.color.b, 1})) + "|" +
              Hex(def.outline) + std::to_string(def.outlinePx) + "|" + text.GetText();
    };
    describe(exactPx);
    // Only labels the atlas can draw at all look for one (most text is not all digits).
    if (m_glyphAtlas && !def.emojiFont && GlyphAtlas::Covers(text.GetText()))
    {
        // As for label textures below: the atlas a step off serves a label scaling a little.
        if (!m_glyphs.Contains(AtlasKey(def)))
            for (int px : {FontStep(exactPx, 1), FontStep(exactPx, -1)})
            {
                if (px <= 0 || px == exactPx || (px < exactPx && rawPx > px * kReuseSmallerUpTo)) continue;
                describe(px);
                if (m_glyphs.Contains(AtlasKey(def))) break;
                describe(exactPx);
            }
        // A hidden page's outlined labels also get the texture they are drawn from while fading.
        if (DrawFromAtlas(item, def, unitsToTex) && !(m_preparing && def.outlinePx > 0)) return;
        if (def.px != exactPx) describe(exactPx);
    }
    CachedTexture* tex = m_text.Find(key, m_frame);
    if (!tex)
    {
        // A label scaling a little (a popup's intro and overshoot, a pulse) draws the texture a step
        // larger or smaller it already has instead of being laid out again every few frames.
        for (int px : {FontStep(exactPx, 1), FontStep(exactPx, -1)})
        {
            if (px <= 0 || px == exactPx || (px < exactPx && rawPx > px * kReuseSmallerUpTo)) continue;
            describe(px);
            if ((tex = m_text.Find(key, m_frame))) break;
        }
        if (!tex)
        {
            describe(exactPx);
            tex = m_text.Insert(key, Upload(LayoutText(*m_fonts, *m_emoji, text.GetText(), def)), m_frame);
        }
    }
    if (!tex->texture || m_covered) return;

    // The texture back in canvas pixels, placed in the rect by the alignment.
    const float w = tex->width / unitsToTex * item.pixelsPerUnit.x;
    const float h = tex->height / unitsToTex * item.pixelsPerUnit.y;
    const LabelBox box = PlaceLabel(item, w, h);
    m_pieces.clear();
    m_pieces.push_back(
        {{0, 0, static_cast<float>(tex->width), static_cast<float>(tex->height)}, {box.x, box.y, w, h}});
    DrawPieces(*tex, m_pieces, box.q, def.tint ? item.color : Color{1, 1, 1, item.color.a});
    ++m_drawn;
}

std::string SdlRenderer::AtlasKey(const TextLayoutDef& def)
{
    const Face face = def.bold ? Face::Bold : Face::Regular;
    return "A|" + std::to_string(static_cast<int>(face)) + "|" + std::to_string(def.px) + "|" +
           std::to_string(def.outlinePx);
}

bool SdlRenderer::DrawFromAtlas(const DrawItem& item, const TextLayoutDef& def, float unitsToTex)
{
    const Text& text = *item.text;
    if (def.emojiFont || def.px > kMaxAtlasPx) return false;
    // A ring drawn apart from its glyphs would show through them while the label fades.
    if (def.outlinePx > 0 && item.color.a < 0.999f) return false;
    if (!GlyphAtlas::Covers(text.GetText())) return false;
    const Face face = def.bold ? Face::Bold : Face::Regular;
    const std::string key = AtlasKey(def);
    GlyphAtlas& atlas = m_atlases[key];
    CachedTexture* tex = m_glyphs.Find(key, m_frame);
    if (!tex)
    {
        // A failed build is remembered as an entry without a texture: those labels keep theirs.
        tex = m_glyphs.Insert(key,
                              atlas.Build(*m_fonts, face, def.px, def.outlinePx) ? Upload(atlas.Pixels())
                                                                                 : CachedTexture{},
                              m_frame);
        atlas.ReleasePixels();
    }
    if (!tex->texture) return false;
    const GlyphAtlas::Run* run = atlas.Layout(*m_fonts, text.GetText(), def.wrapWidth);
    if (!run) return false;
    if (m_covered) return true;

    // Placed as the label's own texture would be (see DrawText), each glyph at its texels in it.
    const float w = run->width / unitsToTex * item.pixelsPerUnit.x;
    const float h = run->height / unitsToTex * item.pixelsPerUnit.y;
    const LabelBox box = PlaceLabel(item, w, h);
    const Quad& q = box.q;
    const float x = box.x, y = box.y;
    const float sx = w / run->width, sy = h / run->height;
    auto draw = [&](const std::vector<GlyphAtlas::Placed>& placed, Color color)
    {
        m_pieces.clear();
        for (const GlyphAtlas::Placed& p : placed)
            m_pieces.push_back({{static_cast<float>(p.srcX), static_cast<float>(p.srcY),
                                 static_cast<float>(p.w), static_cast<float>(p.h)},
                                {x + p.x * sx, y + p.y * sy, p.w * sx, p.h * sy}});
        if (!m_pieces.empty()) DrawPieces(*tex, m_pieces, q, color, true);
    };
    const Color ring = def.outline;
    draw(run->rings, Color{ring.r, ring.g, ring.b, ring.a * item.color.a});
    draw(run->glyphs, def.tint ? item.color : Color{def.color.r, def.color.g, def.color.b, item.color.a});
    ++m_drawn;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Lines

void SdlRenderer::DrawLine(const DrawItem& item)
{
    StrokeLine(*item.line, item.pixelsPerUnit, item.color.a, m_vertices, m_indices);
    if (m_vertices.empty()) return;
    m_queue.Geometry(nullptr, m_vertices.data(), static_cast<int>(m_vertices.size()), m_indices.data(),
                     static_cast<int>(m_indices.size()));
    ++m_drawn;
}

// ---------------------------------------------------------------------------------------------
// Particles

CachedTexture* SdlRenderer::WholeSpriteTexture(const std::shared_ptr<const Sprite>& sprite, float px)
{
    // The same keys as images use for the same pictures, so a glyph shown as a piece and as a
    // sparkle is one texture.
    auto solid = [&](Color fill)
    { return SpriteTexture("S|" + Hex(fill), [&] { return Upload(Bitmap(4, 4, PackColor(fill))); }); };
    const float out = std::max(px * m_outScale, 1.0f);
    switch (sprite ? sprite->kind : SpriteKind::None)
    {
    case SpriteKind::None:
        return solid(Color::White());
    case SpriteKind::Emoji:
    {
        int cls = EmojiGlyphs::SizeClass(static_cast<int>(std::ceil(out)));
        return SpriteTexture("E|" + sprite->text + "|" + std::to_string(cls),
                             [&] { return Upload(m_emoji->Picture(sprite->text, cls)); });
    }
    case SpriteKind::Circle:
    {
        int size = ClassFor(kShapeClasses, out);
        int borderKey = static_cast<int>(std::lround(sprite->borderWidth * size / px * 4.0f));
        return SpriteTexture(
            "C|" + SpriteKey(sprite) + "|" + std::to_string(size) + "|" + std::to_string(borderKey),
            [&] { return Upload(RasterCircle(size, size, sprite->fill, sprite->border, borderKey / 4.0f)); });
    }
    case SpriteKind::RoundedRect:
    {
        if (std::max(sprite->cornerRadius, sprite->borderWidth) <= 0.0f) return solid(sprite->fill);
        int size = ClassFor(kShapeClasses, out);
        int radius = static_cast<int>(std::lround(sprite->cornerRadius * size / px));
        int border = static_cast<int>(std::lround(sprite->borderWidth * size / px));
        return SpriteTexture(
            "RS|" + SpriteKey(sprite) + "|" + std::to_string(size) + "x" + std::to_string(size) + "|" +
                std::to_string(radius) + "|" + std::to_string(border),
            [&]
            {
                return Upload(RasterRoundedRect(size, size, static_cast<float>(radius), sprite->fill,
                                                sprite->border, static_cast<float>(border)));
            });
    }
    case SpriteKind::VerticalGradient:
        return SpriteTexture("VG|" + SpriteKey(sprite), [&]
                             { return Upload(RasterVerticalGradient(4, 256, sprite->fill, sprite->fill2)); });
    case SpriteKind::RadialGradient:
        return SpriteTexture("RG|" + SpriteKey(sprite), [&]
                             { return Upload(RasterRadialGradient(256, 256, sprite->fill, sprite->fill2)); });
    case SpriteKind::File:
        return SpriteTexture("F|" + sprite->text, [&] { return LoadFile(sprite->text); });
    }
    return nullptr;
}

void SdlRenderer::DrawParticles(const DrawItem& item)
{
    const std::span<const Particle> particles = item.effect->Particles();
    float largest = 0.0f;
    for (const Particle& p : particles)
        largest = std::max(largest, p.size);
    const float largestPx = largest * kCanvasUnitsPerWorldUnit;
    if (largestPx < 0.25f) return;
    // One texture for the whole effect, sized for its largest particle, so the effect is one
    // geometry call; a size class above the smaller ones costs little for sprites this small.
    CachedTexture* tex = WholeSpriteTexture(item.effect->GetSprite(), largestPx);
    if (!tex || !tex->texture || tex->width <= 0 || tex->height <= 0) return;
    // A picture file keeps its aspect inside the particle's diameter; shapes and glyphs are square.
    const float aspect = static_cast<float>(tex->width) / static_cast<float>(tex->height);
    const float fx = aspect >= 1.0f ? 0.5f : 0.5f * aspect;
    const float fy = aspect >= 1.0f ? 0.5f / aspect : 0.5f;

    m_vertices.clear();
    m_indices.clear();
    for (const Particle& p : particles)
    {
        const Uint8 alpha = ToByte(p.color.a * item.color.a);
        const float d = p.size * kCanvasUnitsPerWorldUnit;
        if (alpha == 0 || d < 0.25f) continue;
        const Vec2 c = WorldToCanvasPixels(p.position.XY());
        const float hx = d * fx, hy = d * fy, reach = std::max(hx, hy) * 1.415f;
        if (c.x + reach < 0 || c.y + reach < 0 || c.x - reach > kFrameWidth || c.y - reach > kFrameHeight)
            continue;
        // The particle's own axes, turned counter-clockwise in the world (y up) and put on the
        // screen (y down): x -> (cos, -sin), up -> (-sin, -cos).
        const float cs = std::cos(p.rotation * kDeg2Rad), sn = std::sin(p.rotation * kDeg2Rad);
        const Vec2 ax{cs * hx, -sn * hx}, up{-sn * hy, -cs * hy};
        const SDL_Color rgba{ToByte(p.color.r), ToByte(p.color.g), ToByte(p.color.b), alpha};
        const Vec2 tl = c - ax + up, tr = c + ax + up, br = c + ax - up, bl = c - ax - up;
        const int base = static_cast<int>(m_vertices.size());
        m_vertices.push_back({{tl.x, tl.y}, rgba, {0, 0}});
        m_vertices.push_back({{tr.x, tr.y}, rgba, {1, 0}});
        m_vertices.push_back({{br.x, br.y}, rgba, {1, 1}});
        m_vertices.push_back({{bl.x, bl.y}, rgba, {0, 1}});
        m_indices.insert(m_indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    if (m_vertices.empty()) return;
    m_queue.Geometry(tex->texture.get(), m_vertices.data(), static_cast<int>(m_vertices.size()),
                     m_indices.data(), static_cast<int>(m_indices.size()));
    ++m_drawn;
}

} // namespace platform::render
