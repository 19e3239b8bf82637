// The SDL backend of the render system: a window or an offscreen surface, its caches, and the
// drawing of images, texts, lines and particles (internal to platform/render).
#pragma once

#include "platform/render/DrawQueue.h"
#include "platform/render/EmojiGlyphs.h"
#include "platform/render/Fonts.h"
#include "platform/render/GlyphAtlas.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/SdlOwners.h"
#include "platform/render/SoftBlend.h"
#include "platform/render/TextLayout.h"
#include "platform/render/TextureCache.h"
#include "platform/ui/Sprite.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform::render
{

struct TextLayoutDef;

struct WindowDef
{
    int height = 0; // window points; 0 fits the usable display bounds
    bool softwareOnly = false;
    bool openGl = false;
    std::string iconPath; // PNG; missing is fine
};

class SdlRenderer : private QueuePainter
{
public:
    // Null (and logged) when SDL cannot give a window or any renderer for it.
    static std::unique_ptr<SdlRenderer> OpenWindow(const WindowDef& def);
    // SDL's software renderer onto a 1080 x 1920 surface; needs no display.
    static std::unique_ptr<SdlRenderer> OpenOffscreen();
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    bool HasWindow() const { return m_window != nullptr; }
    // Restores a minimised window, shows a hidden one and raises it (a maximised one stays so).
    void RaiseWindow();
    bool Accelerated() const { return m_accelerated; }
    bool VSync() const { return m_vsync; }
    const std::string& DriverName() const { return m_driver; }
    Viewport GetViewport() const;
    void SetAssetDir(std::string dir) { m_assetDir = std::move(dir); }
    // Where rasterised emoji pictures are kept between runs (empty: nowhere).
    void SetPictureCacheDir(const std::string& dir) { m_emoji->SetCacheDir(dir); }
    const PictureCache& PictureDiskCache() const { return m_emoji->DiskCache(); }

    // Paints the items over the clear colour: into the 1080 x 1920 frame texture when intoTarget
    // (a window; the offscreen surface is always its own frame), else straight into the window
    // at its own resolution.
    void Draw(const std::vector<DrawItem>& items, Color clear, bool intoTarget);
    // Shows what Draw painted (a target frame is scaled into the letterbox). Window only.
    void Present();
    // Gives the window its icon, once; called after the first present.
    void SetWindowIcon();
    // The frame last painted into the frame texture or the surface.
    bool ReadFrame(FrameCapture* out);
    void InvalidateTextures();
    // Finds or builds, painting nothing, the textures of items from index from on, until builds
    // more were built; returns the index it stopped at. Call after Draw, in the same frame.
    size_t Prepare(const std::vector<DrawItem>& items, size_t from, int& builds);

    size_t LastDrawn() const { return m_drawn; }
    TextureCacheStats TextStats() const { return m_text.Stats(); }
    TextureCacheStats SpriteStats() const { return m_sprites.Stats(); }
    TextureCacheStats GlyphStats() const { return m_glyphs.Stats(); }
    // Number labels are drawn from glyph atlases (on by default); off, every label is one texture.
    void SetGlyphAtlas(bool on) { m_glyphAtlas = on; }
    // Offscreen, upright texture copies and blended fills are painted by our own blend (on by
    // default; the same pixels as SDL's, faster); off, SDL paints them. No effect in a window.
    void SetOwnBlend(bool on) { m_ownBlend = on && m_surface; }
    // Draw calls are grouped by texture where paint order allows (on by default); off, they go
    // to SDL one by one in paint order. The frame is the same either way.
    void SetBatching(bool on) { m_queue.SetReorder(on); }
    // The last frame's draw calls, and the runs of one texture they went to SDL in.
    size_t LastCalls() const { return m_calls; }
    size_t LastRuns() const { return m_runs; }

private:
    // A drawable's rectangle as SDL draws it: local (0, 0)..(w, h), y down, placed by its corners.
    struct Quad
    {
        Vec2 tl, tr, br, bl;
        float w = 0, h = 0;
        float angle = 0; // degrees clockwise on screen
        bool mirrored = false;
        bool axisAligned = false;
        Vec2 centre;
    };
    // A source rectangle of a texture and where it lands in the quad's local space.
    struct Piece
    {
        SDL_FRect src;
        Rect dst;
    };

    SdlRenderer() = default;
    bool InitCommon();
    static Quad MakeQuad(const std::array<Vec2, 4>& corners);
    // A label's quad, and where a block of w x h canvas pixels sits in it by the label's
    // alignment (it may overflow); a zero-size rect lays the label out around its position.
    struct LabelBox
    {
        Quad q;
        float x = 0, y = 0;
    };
    static LabelBox PlaceLabel(const DrawItem& item, float w, float h);

    void DrawImage(const DrawItem& item);
    void DrawText(const DrawItem& item);
    // Draws a number label from its font size's glyph atlas; false when the label is not one.
    bool DrawFromAtlas(const DrawItem& item, const TextLayoutDef& def, float unitsToTex);
    // The glyph atlas a label laid out by def is drawn from.
    static std::string AtlasKey(const TextLayoutDef& def);
    float TextGrowth(const Text& text, const DrawItem& item, TextLayoutDef def);
    void DrawLine(const DrawItem& item);
    void DrawParticles(const DrawItem& item);
    // Pieces are the slices of one shape (they meet on whole pixels) unless separate says they
    // are pictures of their own, such as the glyphs of a label.
    void DrawPieces(const CachedTexture& tex, const std::vector<Piece>& pieces, const Quad& q, Color color,
                    bool separate = false);
    void DrawPie(const CachedTexture& tex, Rect content, float amount, int origin, bool clockwise,
                 const Quad& q, Color color);
    // One colour over whole pixels; an opaque one is copied, not blended.
    void Fill(const SDL_Rect& rect, Color color);
    // Paint what SDL_RenderCopy(t, src, dst) would, with t's mod, by our own blend; false when
    // that is SDL's to do (in a window, a texture we cannot read).
    bool PaintCopy(SDL_Texture* texture, const SDL_Rect& src, const SDL_Rect& dst, SDL_Color mod) override;
    bool PaintCopyF(SDL_Texture* texture, const SDL_Rect& src, const SDL_FRect& dst, SDL_Color mod) override;
    bool PaintFill(const SDL_Rect& rect, SDL_Color color, SDL_BlendMode blend) override;
    soft::Target SurfaceTarget() const;
    // A top-to-bottom gradient over an upright quad as one fill per run of rows of one colour.
    void DrawGradientBands(const Quad& q, Color top, Color bottom, Color tint);
    // An opaque upright picture over the whole frame: nothing before it shows.
    static bool CoversFrame(const DrawItem& item);

    // The cached texture for key, built by build() (returning a CachedTexture) on a miss.
    template <class Build> CachedTexture* SpriteTexture(const std::string& key, Build&& build);
    CachedTexture Upload(const Bitmap& bitmap, int corner = 0);
    CachedTexture LoadFile(const std::string& assetPath);
    // The whole sprite as one picture for about px canvas pixels across (particles).
    CachedTexture* WholeSpriteTexture(const std::shared_ptr<const Sprite>& sprite, float px);
    const std::string& SpriteKey(const std::shared_ptr<const Sprite>& sprite);

    WindowPtr m_window;
    SurfacePtr m_surface;
    RendererPtr m_renderer;
    TexturePtr m_target;
    std::unique_ptr<Fonts> m_fonts;
    std::unique_ptr<EmojiGlyphs> m_emoji;
    // Labels change often (counters, floating scores); pictures are few and reused.
    TextureCache m_text{300, 4u << 20};
    TextureCache m_sprites{900, 12u << 20};
    // One per face, pixel size and outline: a label that scales goes through a few dozen sizes.
    TextureCache m_glyphs{900, 6u << 20};
    std::unordered_map<std::string, GlyphAtlas> m_atlases; // their layouts, by m_glyphs' keys
    bool m_glyphAtlas = true;
    std::uint64_t m_droppedAtTrim = 0;  // textures evicted when the heap was last trimmed
    std::uint64_t m_memoGeneration = 0; // m_sprites.Generation() when m_spriteMemo was last valid
    std::unordered_map<const Sprite*, std::pair<std::weak_ptr<const Sprite>, std::string>> m_spriteKeys;
    // Sprite textures by (sprite, texture class) without building their string keys: most items
    // show the same picture frame after frame. It holds the sprites so their addresses stay
    // theirs, and is emptied whenever the sprite cache drops entries.
    struct SpriteMemoKey
    {
        const Sprite* sprite;
        int kind, a, b, c, d;
        bool operator==(const SpriteMemoKey&) const = default;
    };
    struct SpriteMemoHash
    {
        size_t operator()(const SpriteMemoKey& k) const
        {
            size_t h = std::hash<const void*>{}(k.sprite);
            for (int v : {k.kind, k.a, k.b, k.c, k.d})
                h = h * 1000003u ^ static_cast<size_t>(static_cast<unsigned>(v));
            return h;
        }
    };
    std::unordered_map<SpriteMemoKey, std::pair<std::shared_ptr<const Sprite>, CachedTexture*>,
                       SpriteMemoHash>
        m_spriteMemo;
    template <class Lookup>
    CachedTexture* MemoSprite(const std::shared_ptr<const Sprite>& sprite, SpriteMemoKey key,
                              Lookup&& lookup);
    std::unordered_set<std::string> m_unknownFonts;      // warned about once
    std::unordered_map<std::string, float> m_textGrowth; // label -> the text size share its rect holds
    std::vector<Piece> m_pieces;
    bool m_ownBlend = false;
    soft::Scratch m_blendScratch;
    SDL_Rect m_clip{}; // the clip rect Draw last set, or the whole frame
    DrawQueue m_queue;
    size_t m_calls = 0, m_runs = 0;
    std::vector<SDL_Vertex> m_vertices;
    std::vector<int> m_indices;
    std::string m_assetDir;
    std::string m_driver;
    std::string m_iconPath; // the window's icon, still to be set
    std::uint64_t m_frame = 0;
    size_t m_drawn = 0;
    float m_outScale = 1.0f; // output pixels per canvas pixel of the frame being painted
    // Items under a picture that covers the frame: their cached textures are kept as used, nothing
    // is painted and nothing missing is built.
    bool m_covered = false;
    bool m_preparing = false; // in Prepare: a hidden page's textures, for how it will be drawn
    bool m_accelerated = false;
    bool m_vsync = false;
    bool m_videoInit = false;
    bool m_imageInit = false;
    bool m_paintedTarget = false;
    int m_presents = 0;
    int m_fastPresents = 0;
    std::uint64_t m_lastPresent = 0;
};

} // namespace platform::render
