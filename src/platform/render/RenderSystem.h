// Draws every loaded scene's canvases each frame: into a window, onto an offscreen surface, or nowhere.
#pragma once

#include "platform/core/EngineSystem.h"
#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "platform/render/DrawList.h"
#include "platform/render/Viewport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform
{

class App;
class SdlHost;
struct Options;

namespace render
{
class SdlRenderer;
}

enum class RenderBackend
{
    None,      // draws nothing (headless runs without a screenshot)
    Window,    // an SDL window: accelerated renderer, software when there is no other
    Offscreen, // SDL's software renderer onto a 1080 x 1920 surface; needs no display
};

struct RenderConfig
{
    RenderBackend backend = RenderBackend::None;
    bool softwareOnly = false;  // window: never try the accelerated renderers
    bool openGl = false;        // window: ask for SDL's OpenGL driver by name
    int windowHeight = 0;       // window points; 0 fits the usable display bounds
    std::string screenshot;     // PNG written at screenshotAt, or of the last frame when that is < 0
    double screenshotAt = -1.0; // seconds of real time since the start (the manual clock headless)
    bool quitAfterScreenshot = false;
    Color clearColor = Color::Hex(0x1E2030);
    std::string installDir; // PNG sprites load from installDir/assets, the window icon from installDir/dist
    std::string cacheDir;   // rasterised emoji pictures are kept under cacheDir/pictures (empty: not kept)

    // none -> None; --headless -> Offscreen; otherwise Window. Ends the run after the screenshot
    // when --at is given without --frames or --seconds.
    static RenderConfig FromOptions(const Options& options, const std::string& installDir);
};

// RGBA bytes, rows top to bottom, of a 1080 x 1920 frame.
struct FrameCapture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    bool Empty() const { return rgba.empty(); }
    // The pixel at canvas pixel (x, y) as a colour in 0..1; clear outside the frame.
    Color At(int x, int y) const;
};

struct TextureCacheStats
{
    std::uint64_t hits = 0;    // lookups that found a texture
    std::uint64_t created = 0; // textures built (a miss)
    std::uint64_t evicted = 0; // dropped after going unused or to stay within the budget
    size_t live = 0;
    size_t bytes = 0;  // pixel bytes of the live textures
    size_t budget = 0; // the bytes the cache keeps at most (beyond what one frame draws)
};

struct RenderStats
{
    std::uint64_t frames = 0;  // frames drawn
    size_t drawn = 0;          // items drawn in the last frame (after culling)
    size_t calls = 0;          // SDL draw calls of the last frame (a panel is several)
    size_t runs = 0;           // runs of calls of one texture they went to SDL in
    TextureCacheStats text;    // label textures
    TextureCacheStats sprites; // glyphs, shapes, gradients, PNG files
    TextureCacheStats glyphs;  // the glyph atlases number labels are drawn from
};

class RenderSystem : public EngineSystem
{
public:
    explicit RenderSystem(RenderConfig config);
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    // Adds the render system the app's options ask for and, for a window, installs its SdlHost
    // as the app's host. A window that cannot be opened is logged and ends the run.
    static RenderSystem& Install(App& app);

    // The backend in use (a window that failed to open leaves None).
    RenderBackend Backend() const { return m_backend; }
    bool Accelerated() const;
    // SDL's name of the renderer driver ("opengl", "software", ...), empty with None.
    std::string DriverName() const;
    SdlHost* Host() const { return m_host; }
    Viewport GetViewport() const;

    Color ClearColor() const { return m_config.clearColor; }
    void SetClearColor(Color c) { m_config.clearColor = c; }

    // Draws the current state into a 1080 x 1920 frame and reads it back; empty with None.
    FrameCapture CaptureFrame();
    // CaptureFrame written as PNG; false (logged) when nothing could be drawn or written.
    bool SaveScreenshot(const std::string& path);

    RenderStats Stats() const;
    // The paint order of the last frame drawn (tests and tools look at it).
    const std::vector<DrawItem>& LastDrawList() const { return m_items; }

    // Number labels come from glyph atlases (the default); off, every label is a texture of its own.
    void SetGlyphAtlas(bool on);
    // Offscreen, our own blend paints texture copies and blended fills (the default, the same
    // pixels as SDL's software renderer, faster); off, SDL paints them.
    void SetOwnBlend(bool on);

    // Draw calls go to SDL grouped by texture where paint order allows (the default); off, one
    // by one in paint order. Frames are the same either way.
    void SetBatching(bool on);

    // Textures were lost (the GPU device was reset): rebuild them on demand.
    void InvalidateTextures();

    // A hidden page that will open later (the shop under the home screen): after each frame a few
    // of the textures its subtree shows are built, so its first frame finds its labels and
    // pictures made, and they are looked at now and then so they do not go while it stays hidden.
    // It stops when root is destroyed.
    void Prepare(GameObject* root);

    void OnRender() override;
    void OnAppQuit() override;
    void OnShutdown() override;

private:
    friend class SdlHost;
    void DrawFrame(bool intoTarget);
    void PrepareSome();
    bool WriteScreenshot(const std::string& path, bool freshFrame);
    void DetachHost(SdlHost* host);

    RenderConfig m_config;
    RenderBackend m_backend = RenderBackend::None;
    std::unique_ptr<render::SdlRenderer> m_renderer;
    SdlHost* m_host = nullptr; // owned by the App; detaches itself when it goes first
    DrawListBuilder m_builder;
    std::vector<DrawItem> m_items;
    std::uint64_t m_frames = 0;
    bool m_screenshotDone = false;
    struct Prepared
    {
        Handle<GameObject> root;
        size_t next = 0;          // the item the pass under way goes on from
        std::uint64_t passAt = 0; // the frame the next pass starts at
    };
    std::vector<Prepared> m_prepared;
    std::vector<DrawItem> m_preparedItems;
};

} // namespace platform
