/*
 * Turns the options into a renderer, then builds a draw list from the engine's state each frame,
 * draws it and presents it. Install comes first: it adds the system to the engine and, for a
 * window, ties an SdlHost to it and to the input system. OnRender then drives the frames, picks
 * the one that becomes the screenshot and afterwards builds a few textures for hidden pages.
 * Captures go through the same DrawFrame, so they replace m_items and count in m_frames too. Host
 * and system point at each other, and whichever goes first clears the other's pointer.
 */
#include "platform/render/RenderSystem.h"

#include "platform/app/App.h"
#include "platform/input/InputSystem.h"
#include "platform/log/Log.h"
#include "platform/render/SdlHost.h"
#include "platform/render/SdlRenderer.h"
#include "platform/time/Time.h"

#include <SDL_image.h>

namespace platform
{

// The renderer choice "none" wins over headless, and a headless run ignores the other renderer
// names.
RenderConfig RenderConfig::FromOptions(const Options& options, const std::string& installDir)
{
    RenderConfig c;
    c.installDir = installDir;
    if (options.renderer == "none")
        c.backend = RenderBackend::None;
    else if (options.headless)
        c.backend = RenderBackend::Offscreen;
    else
    {
        c.backend = RenderBackend::Window;
        c.softwareOnly = options.renderer == "software";
        c.openGl = options.renderer == "gl";
    }
    c.windowHeight = options.windowHeight;
    c.screenshot = options.screenshot;
    c.screenshotAt = options.at;
    // A negative value means the option was not given: --at 2 alone ends the run after the
    // picture, while --at 2 with --frames 300 leaves the end to the frame count.
    c.quitAfterScreenshot =
        !options.screenshot.empty() && options.at >= 0 && options.frames < 0 && options.seconds < 0;
    return c;
}

Color FrameCapture::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height || rgba.empty()) return Color::Clear();
    // Four bytes a pixel, row by row: (10, 2) in a frame 1080 wide starts at (2 * 1080 + 10) * 4 =
    // 8680.
    const std::uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

RenderSystem::RenderSystem(RenderConfig config) : m_config(std::move(config))
{
    switch (m_config.backend)
    {
    case RenderBackend::None:
        break;
    case RenderBackend::Window:
    {
        render::WindowDef def;
        def.height = m_config.windowHeight;
        def.softwareOnly = m_config.softwareOnly;
        def.openGl = m_config.openGl;
        def.iconPath = m_config.installDir.empty() ? std::string() : m_config.installDir + "/dist/catjar.png";
        m_renderer = render::SdlRenderer::OpenWindow(def);
        break;
    }
    case RenderBackend::Offscreen:
        m_renderer = render::SdlRenderer::OpenOffscreen();
        break;
    }
    // A renderer that could not be opened leaves None here, while m_config.backend still holds
    // what was asked for. Install recognises a failed window by this.
    m_backend = m_renderer ? m_config.backend : RenderBackend::None;
    if (m_renderer) m_renderer->SetAssetDir(m_config.installDir + "/assets");
    if (m_renderer && !m_config.cacheDir.empty())
        m_renderer->SetPictureCacheDir(m_config.cacheDir + "/pictures");
    if (!m_config.screenshot.empty() && !m_renderer)
        LogWarning(Str("Render: no renderer, so no screenshot is written to ", m_config.screenshot));
}

RenderSystem::~RenderSystem()
{
    // Does nothing more when the system has already been shut down, since both pointers are null
    // by then.
    OnShutdown();
}

RenderSystem& RenderSystem::Install(App& app)
{
    Engine& engine = app.GetEngine();
    RenderConfig config = RenderConfig::FromOptions(app.GetOptions(), app.GetPaths().installDir);
    config.cacheDir = app.GetPaths().cacheDir;
    // Read now because config is moved from in the next statement.
    const bool wantsWindow = config.backend == RenderBackend::Window;
    RenderSystem& system = engine.AddSystem<RenderSystem>(std::move(config));
    if (wantsWindow)
    {
        if (system.Backend() != RenderBackend::Window)
        {
            // No host is installed in this case, and the caller still gets a system, one that
            // draws nothing.
            engine.RequestQuit();
            return system;
        }
        auto host = std::make_unique<SdlHost>(&system);
        // A plain pointer, taken before the move below hands ownership to the app.
        system.m_host = host.get();
        // The input system (registered before) gets every event and the letterbox; the host only
        // pumps while the engine, and so the input system, is alive.
        if (InputSystem* input = engine.GetSystem<InputSystem>())
        {
            host->AddEventListener([input](const SDL_Event& e) { input->HandleEvent(e); });
            host->AddViewportListener([input](const Viewport& v)
                                      { input->SetViewport(v.windowWidth, v.windowHeight, v.canvas); });
            input->OpenControllers();
        }
        engine.SetVSync(system.m_renderer->VSync());
        app.SetHost(std::move(host));
    }
    return system;
}

bool RenderSystem::Accelerated() const
{
    return m_renderer && m_renderer->Accelerated();
}

std::string RenderSystem::DriverName() const
{
    return m_renderer ? m_renderer->DriverName() : std::string();
}

Viewport RenderSystem::GetViewport() const
{
    return m_renderer ? m_renderer->GetViewport() : Viewport{};
}

RenderStats RenderSystem::Stats() const
{
    RenderStats s;
    // The frame count outlives the renderer; the other numbers read zero once it is gone.
    s.frames = m_frames;
    if (m_renderer)
    {
        s.drawn = m_renderer->LastDrawn();
        s.calls = m_renderer->LastCalls();
        s.runs = m_renderer->LastRuns();
        s.text = m_renderer->TextStats();
        s.sprites = m_renderer->SpriteStats();
        s.glyphs = m_renderer->GlyphStats();
    }
    return s;
}

void RenderSystem::SetGlyphAtlas(bool on)
{
    if (m_renderer) m_renderer->SetGlyphAtlas(on);
}

void RenderSystem::SetOwnBlend(bool on)
{
    if (m_renderer) m_renderer->SetOwnBlend(on);
}

void RenderSystem::SetBatching(bool on)
{
    if (m_renderer) m_renderer->SetBatching(on);
}

void RenderSystem::InvalidateTextures()
{
    if (m_renderer) m_renderer->InvalidateTextures();
}

void RenderSystem::DrawFrame(bool intoTarget)
{
    m_builder.Build(Engine::Current(), m_items);
    // m_renderer must not be null here, so callers test it first.
    m_renderer->Draw(m_items, m_config.clearColor, intoTarget);
    ++m_frames;
}

void RenderSystem::OnRender()
{
    if (!m_renderer) return;
    const bool pending = !m_config.screenshot.empty() && !m_screenshotDone;
    const bool timed = m_config.screenshotAt >= 0;
    // The margin allows for a clock summed from small steps: ten steps of 0.1 give
    // 0.9999999999999999, which still has to count as --at 1.
    const bool due = pending && timed && Time::RealTime() >= m_config.screenshotAt - 1e-6;
    // Offscreen with --at nobody sees the frames: only the one written is drawn.
    if (m_backend == RenderBackend::Offscreen && timed && !due) return;
    // Without --at any frame may be the last, so each one goes through the frame texture.
    DrawFrame(pending && (!timed || due));
    if (due)
    {
        // Set before the write, so a failed one is logged once and not tried again each frame.
        m_screenshotDone = true;
        WriteScreenshot(m_config.screenshot, false);
        if (m_config.quitAfterScreenshot) Engine::Current().RequestQuit();
    }
    m_renderer->Present();
    if (m_frames == 1 && m_backend == RenderBackend::Window)
    {
        LogDebug("Render: first frame presented");
        m_renderer->SetWindowIcon();
    }
    // Comes after the present, so building these textures does not hold up the frame just drawn.
    PrepareSome();
    // The renderer's vsync state decides, and the engine follows when the two differ.
    if (m_backend == RenderBackend::Window && Engine::Current().VSync() != m_renderer->VSync())
        Engine::Current().SetVSync(m_renderer->VSync());
}

namespace
{
// Textures a frame builds at most for hidden pages (a label or a glyph takes 0.2 to 1.5 ms).
constexpr int kPrepareBuildsPerFrame = 3;
// Frames between passes over a prepared page: fewer than an unused label texture lives.
constexpr std::uint64_t kPreparePassEvery = 240;
} // namespace

void RenderSystem::Prepare(GameObject* root)
{
    // The zeros let the first pass start at item 0 the next time PrepareSome runs with the page
    // hidden.
    if (root) m_prepared.push_back({Handle<GameObject>(root), 0, 0});
}

// One build budget is shared by the pages in the order they were added. A page that needs more
// than one frame keeps its place in next and goes on from there; pages behind it wait until some
// budget is left for them.
void RenderSystem::PrepareSome()
{
    // Destroyed roots are dropped first, so the loop can use Get() without a null test.
    std::erase_if(m_prepared, [](const Prepared& p) { return !p.root.Get(); });
    int builds = kPrepareBuildsPerFrame;
    for (Prepared& p : m_prepared)
    {
        GameObject* root = p.root.Get();
        if (root->ActiveInHierarchy() || m_frames < p.passAt)
        {
            // Shown, it is drawn for real; hidden again, it waits a pass before being looked at.
            if (root->ActiveInHierarchy()) p = {p.root, 0, m_frames + kPreparePassEvery};
            continue;
        }
        // Built again each frame: the items point at components that may go between frames.
        m_builder.BuildHidden(*root, m_preparedItems);
        p.next = m_renderer->Prepare(m_preparedItems, p.next, builds);
        // At the end of the list the page rests: finished at frame 1000, it is walked again from
        // item 0 at frame 1240. An empty list ends its pass at once.
        if (p.next >= m_preparedItems.size()) p = {p.root, 0, m_frames + kPreparePassEvery};
        if (builds <= 0) break;
    }
}

FrameCapture RenderSystem::CaptureFrame()
{
    FrameCapture capture;
    if (!m_renderer) return capture;
    DrawFrame(true);
    m_renderer->ReadFrame(&capture);
    return capture;
}

bool RenderSystem::SaveScreenshot(const std::string& path)
{
    return WriteScreenshot(path, true);
}

bool RenderSystem::WriteScreenshot(const std::string& path, bool freshFrame)
{
    if (!m_renderer) return false;
    FrameCapture capture;
    // Without freshFrame the frame texture is read as it stands, and a new frame is drawn only
    // when that fails.
    if (freshFrame || !m_renderer->ReadFrame(&capture))
    {
        DrawFrame(true);
        m_renderer->ReadFrame(&capture);
    }
    if (capture.Empty())
    {
        LogError(Str("Render: nothing to write to ", path));
        return false;
    }
    // The surface borrows the bytes of capture without copying them, so capture is declared first
    // and outlives it. The row pitch is width * 4, which is 4320 bytes for 1080 pixels.
    render::SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(
        capture.rgba.data(), capture.width, capture.height, 32, capture.width * 4, SDL_PIXELFORMAT_RGBA32));
    if (!surface || IMG_SavePNG(surface.get(), path.c_str()) != 0)
    {
        LogError(Str("Render: cannot write screenshot ", path, ": ", IMG_GetError()));
        return false;
    }
    LogDebug(Str("Render: screenshot written to ", path));
    return true;
}

void RenderSystem::OnAppQuit()
{
    if (m_renderer)
    {
        const RenderStats s = Stats();
        LogDebug(Str("Render: ", s.frames, " frames; textures built: labels ", s.text.created, ", pictures ",
                     s.sprites.created, ", glyph atlases ", s.glyphs.created, "; evicted: labels ",
                     s.text.evicted, ", pictures ", s.sprites.evicted, ", glyph atlases ", s.glyphs.evicted));
    }
    // Past this line a screenshot is still owed: the run was untimed, or it stopped before the
    // time came.
    if (!m_renderer || m_config.screenshot.empty() || m_screenshotDone) return;
    if (m_config.screenshotAt >= 0)
        LogWarning(Str("Render: the run ended before --at ", m_config.screenshotAt,
                       " s; the screenshot shows the last frame"));
    m_screenshotDone = true;
    // Untimed, the last frame is still in the frame texture; timed, it has to be drawn again.
    WriteScreenshot(m_config.screenshot, m_frames == 0 || m_config.screenshotAt >= 0);
}

void RenderSystem::OnShutdown()
{
    // The host may outlive this system. If its pointer were not cleared, its destructor would call
    // DetachHost on a destroyed object.
    if (m_host) m_host->m_render = nullptr;
    m_host = nullptr;
    m_renderer.reset();
}

void RenderSystem::DetachHost(SdlHost* host)
{
    // Called from the host's destructor; a pointer to some other host is left alone.
    if (m_host == host) m_host = nullptr;
}

} // namespace platform
