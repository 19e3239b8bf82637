// Drawable UI components: the shared data the UI layer edits and the renderers draw.
#pragma once

#include "platform/math/Math.h"
#include "platform/object/Component.h"
#include "platform/ui/Sprite.h"

#include <string>

namespace platform
{

class GameObject;

// Anything drawn on a canvas: a colour and whether it takes pointer hits.
class Graphic : public Component
{
public:
    Color GetColor() const { return m_color; }
    void SetColor(Color c) { m_color = c; }
    float Alpha() const { return m_color.a; }
    void SetAlpha(float a) { m_color.a = a; }
    bool RaycastTarget() const { return m_raycastTarget; }
    void SetRaycastTarget(bool on) { m_raycastTarget = on; }
    // A multiplier on top of the colour, owned by a button's state tint; designers and tweens
    // set the colour, never this.
    Color Tint() const { return m_tint; }
    void SetTint(Color c) { m_tint = c; }
    // What a renderer draws: colour times tint (canvas groups' alpha comes on top).
    Color DrawColor() const
    {
        return {m_color.r * m_tint.r, m_color.g * m_tint.g, m_color.b * m_tint.b, m_color.a * m_tint.a};
    }

protected:
    Color m_color = Color::White();
    Color m_tint = Color::White();
    bool m_raycastTarget = true;
};

enum class FillMethod
{
    Horizontal, // fills from fillOrigin: 0 left, 1 right
    Vertical,   // 0 bottom, 1 top
    Radial360,  // clockwise from the top when fillClockwise
};

// A sprite stretched over the rect (or fitted when preserveAspect), tinted by the colour.
class Image : public Graphic
{
public:
    SpriteRef GetSprite() const { return m_sprite; }
    void SetSprite(SpriteRef sprite) { m_sprite = std::move(sprite); }
    // Fill amount 0..1 with the fill method; 1 draws the whole sprite.
    float FillAmount() const { return m_fillAmount; }
    void SetFillAmount(float f) { m_fillAmount = math::Clamp01(f); }
    bool Filled() const { return m_filled; }
    void SetFilled(bool on) { m_filled = on; }
    FillMethod GetFillMethod() const { return m_fillMethod; }
    void SetFillMethod(FillMethod m) { m_fillMethod = m; }
    int FillOrigin() const { return m_fillOrigin; }
    void SetFillOrigin(int o) { m_fillOrigin = o; }
    bool FillClockwise() const { return m_fillClockwise; }
    void SetFillClockwise(bool c) { m_fillClockwise = c; }
    bool PreserveAspect() const { return m_preserveAspect; }
    void SetPreserveAspect(bool on) { m_preserveAspect = on; }
    // Sizes the rect to the sprite's native size.
    void SetNativeSize();

private:
    SpriteRef m_sprite;
    float m_fillAmount = 1.0f;
    bool m_filled = false;
    FillMethod m_fillMethod = FillMethod::Horizontal;
    int m_fillOrigin = 0;
    bool m_fillClockwise = true;
    bool m_preserveAspect = false;
};

enum class TextAlign
{
    TopLeft,
    Top,
    TopRight,
    Left,
    Center,
    Right,
    BottomLeft,
    Bottom,
    BottomRight,
};

enum class FontStyle
{
    Regular,
    Bold,
};

// A text label. A small rich subset is understood: <b>..</b> and <color=#RRGGBB[AA]>..</color>.
class Text : public Graphic
{
public:
    Text() { m_raycastTarget = false; }

    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }
    float FontSize() const { return m_fontSize; }
    void SetFontSize(float size) { m_fontSize = size; }
    TextAlign Alignment() const { return m_align; }
    void SetAlignment(TextAlign a) { m_align = a; }
    bool Wrap() const { return m_wrap; }
    void SetWrap(bool on) { m_wrap = on; }
    bool Rich() const { return m_rich; }
    void SetRich(bool on) { m_rich = on; }
    FontStyle Style() const { return m_style; }
    void SetStyle(FontStyle s) { m_style = s; }
    // Font family name known to the renderer ("Quicksand" default, "Emoji" for glyph-only text).
    const std::string& Font() const { return m_font; }
    void SetFont(const std::string& font) { m_font = font; }
    Color OutlineColor() const { return m_outline; }
    void SetOutline(Color c, float width)
    {
        m_outline = c;
        m_outlineWidth = width;
    }
    float OutlineWidth() const { return m_outlineWidth; }

    // The player's text size for every label, 1 to 2 (1.25 is 125 %). A label draws that much
    // larger as far as its rect holds it (wider than the rect, or taller, it steps back towards its
    // own size, never below); a label without a size grows by the whole factor.
    static float SizeScale();
    static void SetSizeScale(float scale);

private:
    std::string m_text;
    float m_fontSize = 48.0f; // canvas units
    TextAlign m_align = TextAlign::Center;
    bool m_wrap = true;
    bool m_rich = false;
    FontStyle m_style = FontStyle::Regular;
    std::string m_font = "Quicksand";
    Color m_outline = Color::Clear();
    float m_outlineWidth = 0.0f;
};

// Root of a UI tree: its rect is the 1080 x 1920 reference canvas, and its scale maps canvas
// units to world units (0.01). Canvases draw in sorting order; a nested canvas with
// overrideSorting draws at its own order.
class Canvas : public Component
{
public:
    static constexpr float kReferenceWidth = 1080.0f;
    static constexpr float kReferenceHeight = 1920.0f;

    int SortingOrder() const { return m_sortingOrder; }
    void SetSortingOrder(int order) { m_sortingOrder = order; }
    bool OverrideSorting() const { return m_overrideSorting; }
    void SetOverrideSorting(bool on) { m_overrideSorting = on; }
    bool IsRoot() const;
    // Makes the owner the reference screen: a 1080 x 1920 rect, scale 0.01, at the world origin.
    // ui::CreateCanvas calls it at once so a builder can lay children out before any callback;
    // a root canvas added otherwise gets it when created, unless it already has it.
    void SetUpRootRect();

protected:
    void OnCreated() override;

private:
    int m_sortingOrder = 0;
    bool m_overrideSorting = false;
    bool m_rootRectSet = false;
};

// Fades and gates a subtree: alpha multiplies every graphic below; interactable and
// blocksRaycasts gate pointer hits.
class CanvasGroup : public Component
{
public:
    float Alpha() const { return m_alpha; }
    void SetAlpha(float a) { m_alpha = math::Clamp01(a); }
    bool Interactable() const { return m_interactable; }
    void SetInteractable(bool on) { m_interactable = on; }
    bool BlocksRaycasts() const { return m_blocksRaycasts; }
    void SetBlocksRaycasts(bool on) { m_blocksRaycasts = on; }

private:
    float m_alpha = 1.0f;
    bool m_interactable = true;
    bool m_blocksRaycasts = true;
};

// False when an enabled canvas group on the object or a parent is not interactable.
bool GroupsAllowInteraction(const GameObject& object);
// False when an enabled canvas group on the object or a parent does not block raycasts.
bool GroupsBlockRaycasts(const GameObject& object);
// Product of the alphas of the enabled canvas groups on the object and its parents.
float GroupAlpha(const GameObject& object);

} // namespace platform
