/*
 * Builds the common parts of a popup and leaves its behaviour to the caller. BeginPopup makes the
 * inactive root, the backdrop and the animated card, and Attach hands the animator and backdrop to
 * the PopupBase that drives them. The button and label helpers then fill the card, taking their
 * colours from ColoursOf or the shared palette. ShowSwitch differs from the rest: it redraws a
 * switch that already exists, and can be called at each change.
 */
#include "ui/PopupBuild.h"

#include <algorithm>

#include "platform/anim/Animator.h"
#include "platform/anim/PopupClips.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "ui/ButtonEffect.h"
#include "ui/PopupBase.h"

using namespace platform;
using platform::ui::Anchored;
using platform::ui::Centered;
using platform::ui::Stretch;

namespace popupui
{

namespace
{
struct ButtonColours
{
    Color fill;
    Color border;
    Color ink;
};

// The return after the switch covers a value outside the enum with plain white and black, so such
// a button still shows.
ButtonColours ColoursOf(ButtonLook l)
{
    switch (l)
    {
    case ButtonLook::Primary:
        return {Color::Hex(0x5CC46A), Color::Hex(0x2F8A3C), Color::White()};
    case ButtonLook::Secondary:
        return {Color::Hex(0xFFC24D), Color::Hex(0xC98A2E), Color::Hex(0x4A2B12)};
    case ButtonLook::Quiet:
        return {Color::Hex(0xEADBC8), Color::Hex(0xBFA588), look::kInk};
    case ButtonLook::Danger:
        return {Color::Hex(0xF0675A), Color::Hex(0xB23A2F), Color::White()};
    }
    return {Color::White(), Color::Black(), Color::Black()};
}
} // namespace

PopupFrame BeginPopup(const std::string& name, ui::Parent parent, int sortingOrder, Vec2 cardCentre,
                      Vec2 cardSize, const std::string& title)
{
    PopupFrame f;
    Canvas* canvas = ui::CreateCanvas(name, sortingOrder, parent);
    f.root = canvas->Owner();
    // Inactive before any component goes on: the creation steps wait for the first opening.
    f.root->SetActive(false);

    f.dim = ui::CreateImage("Dim", f.root, Stretch(), Sprite::RoundedRect(Color::White(), 0.0f), look::kDim);
    // Starts clear; PopupBase::OnEnabled fades it to the popup's dimAlpha.
    f.dim->SetAlpha(0.0f);

    Image* card = ui::CreateImage("window", f.root, Centered(cardCentre, cardSize),
                                  Sprite::RoundedRect(look::kCard, 48.0f, look::kCardBorder, 7.0f));
    f.card = card->Owner();
    // The group lets the clips fade the card together with all it contains.
    f.card->AddComponent<CanvasGroup>();
    f.animator = f.card->AddComponent<Animator>();
    SetupPopupAnimator(*f.animator);

    // An empty title creates no text and leaves f.title null, so callers check it before use.
    if (!title.empty())
    {
        // The title is 160 units narrower than the card: a card 900 wide gives it 740.
        f.title = Label("txtTitle", f.card,
                        Anchored(Vec2{0.5f, 1.0f}, Vec2{0.0f, -34.0f}, Vec2{cardSize.x - 160.0f, 110.0f}),
                        title, 80.0f, look::kTitle, true);
        f.title->SetOutline(Color{1, 1, 1, 0.9f}, 4.0f);
    }
    return f;
}

// Call it before the first opening: OnEnabled reads both handles, and without them the popup opens
// with no intro and no fade. Conduct and btnDismiss remain for the caller to set.
void Attach(const PopupFrame& frame, PopupBase& popup)
{
    popup.animator = frame.animator;
    popup.dim = frame.dim;
}

Button* MainButton(const std::string& name, ui::Parent parent, const ui::RectDef& def,
                   const std::string& label, ButtonLook l, float labelSize, bool floatButton)
{
    ButtonColours c = ColoursOf(l);
    // Created without a sprite, because the corner radius depends on a height known only after the
    // button is laid out.
    Button* button = ui::CreateButton(name, parent, def, nullptr, Color::White(), label, labelSize, c.ink);
    // Round ends at the size the button is laid out at (a stretched button knows it only now).
    const float radius = button->Owner()->Rect()->Size().y * 0.5f;
    // The radius is half the height, so a button 120 high gets 60 and its ends are half circles.
    // Resizing it later does not redraw the sprite.
    if (Image* image = button->Owner()->GetComponent<Image>())
        image->SetSprite(Sprite::RoundedRect(c.fill, radius, c.border, 6.0f));
    // The text is found by its child name, \"Label\"; without that child the button simply keeps
    // its plain style.
    if (GameObject* text = button->Owner()->FindChild("Label"))
        if (Text* t = text->GetComponent<Text>())
        {
            t->SetStyle(FontStyle::Bold);
            t->SetRich(true);
        }
    ButtonEffect* effect = button->Owner()->AddComponent<ButtonEffect>();
    effect->floatButton = floatButton;
    // Just the Primary look asks for the first focus, so a popup with one such button starts on
    // its main offer.
    button->focusFirst = l == ButtonLook::Primary;
    return button;
}

// The positive offset pushes the cross 18 units out past the card's corner. It comes without a
// handler: the caller wires it and, if Escape should press it, sets it as btnDismiss.
Button* CloseButton(const std::string& name, ui::Parent card)
{
    Button* button =
        ui::CreateButton(name, card, Anchored(Vec2{1.0f, 1.0f}, Vec2{18.0f, 18.0f}, Vec2{96.0f, 96.0f}),
                         Sprite::Circle(Color::Hex(0xF0675A), Color::Hex(0xB23A2F), 5.0f));
    Text* cross = ui::CreateText("Label", button->Owner(), Stretch(), "✕", 56.0f, Color::White());
    cross->SetStyle(FontStyle::Bold);
    button->Owner()->AddComponent<ButtonEffect>();
    return button;
}

GameObject* AdMark(const std::string& name, Button* button)
{
    // Reads the button's present size, so the button must have been laid out first.
    const Vec2 size = button->Owner()->Rect()->Size();
    // Leaves 24 units of the button's height free and stops at 64: a height of 120 gives 64, a
    // height of 76 gives 52. Width and text size follow from this, 86.4 and 28.8 for 64.
    const float h = std::min(size.y - 24.0f, 64.0f);
    Image* badge = ui::CreateImage(
        name, button->Owner(), Anchored(Vec2{0.0f, 0.5f}, Vec2{18.0f, 0.0f}, Vec2{h * 1.35f, h}),
        Sprite::RoundedRect(Color::Hex(0xFFFFFF), h * 0.3f, Color::Hex(0x2F8A3C), 3.0f));
    // The badge lies on the button, so it must let taps through to it.
    badge->SetRaycastTarget(false);
    Text* t = ui::CreateText("Label", badge->Owner(), Stretch(), "▶AD", h * 0.45f, Color::Hex(0x2F8A3C));
    t->SetStyle(FontStyle::Bold);
    return badge->Owner();
}

Text* Label(const std::string& name, ui::Parent parent, const ui::RectDef& def, const std::string& text,
            float size, Color color, bool bold)
{
    Text* t = ui::CreateText(name, parent, def, text, size, color);
    if (bold) t->SetStyle(FontStyle::Bold);
    return t;
}

// A button without an Image is left wholly unchanged, knob and word included.
void ShowSwitch(Button* b, bool on, const SpriteRef& onSprite, const SpriteRef& offSprite)
{
    Image* image = b->Owner()->GetComponent<Image>();
    if (!image) return;
    image->SetSprite(on ? onSprite : offSprite);
    // Must come before the knob is placed, since the knob's travel is measured from the image's
    // new width.
    if (image->GetSprite()) image->SetNativeSize();
    // The knob sits at the end that names the state.
    if (GameObject* knob = b->Owner()->FindChild("Knob"))
        if (RectTransform* rect = knob->Rect())
        {
            // Half the track less half the knob and a margin of 8: a track of 200 and a knob of 60
            // give 62, so the knob sits at 62 for on and -62 for off.
            const float half = image->Owner()->Rect()->Size().x * 0.5f - rect->Size().x * 0.5f - 8.0f;
            rect->SetAnchoredPosition(Vec2{on ? half : -half, 0.0f});
        }
    if (GameObject* label = b->Owner()->FindChild("State"))
        if (Text* t = label->GetComponent<Text>())
        {
            // The word shifts to the side away from the knob, so the two do not overlap as much.
            t->SetText(on ? "ON" : "OFF");
            if (RectTransform* rect = label->Rect())
                rect->SetAnchoredPosition(Vec2{on ? -28.0f : 28.0f, 0.0f});
        }
}

} // namespace popupui
