/*
 * Turns a tap on a key cell into a wait for one key press and hands that key to KeyBindings, which
 * binds, swaps or refuses it. m_listening and m_listeningSlot name the waiting cell, with
 * ControlAction::Count for none; BeginListening and CancelListening change them together with the
 * focus system's key capture. Refresh redraws the cells from KeyBindings, so it has to follow a
 * change to the bindings or to the wait. BuildControls creates the popup and fills the handles
 * that OnCreated wires.
 */
#include "ui/PopupControls.h"

#include "audio/SoundController.h"
#include "platform/input/Input.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusSystem.h"
#include "platform/ui/UiBuild.h"
#include "ui/ButtonEffect.h"
#include "ui/PopupBuild.h"

#include <string>

using namespace platform;
using namespace popupui;
using ui::Anchored;
using ui::Centered;

namespace
{
constexpr Color kCellIdle = Color::Hex(0xFFFFFF);
constexpr Color kCellWaiting = Color::Hex(0xFFE08A);
constexpr Color kStatusInk = look::kSoftInk;
constexpr Color kStatusWarn = Color::Hex(0xC2410C);

std::string KeyLabel(Key key)
{
    // An empty slot shows a dash, so its cell still reads as a place for a key.
    if (key == Key::None) return "—";
    return KeyName(key);
}

// Null when the button, its "Label" child or that child's Text is missing, so callers have to
// check the result.
Text* LabelOf(Button* b)
{
    GameObject* label = b ? b->Owner()->FindChild("Label") : nullptr;
    return label ? label->GetComponent<Text>() : nullptr;
}
} // namespace

PopupControls::PopupControls()
{
    animate = PopUpAnimate::NONE;
    // The object is kept between openings: OnCreated's wiring stays, and OnEnabled has to clear
    // what the last visit left.
    destroyOnClose = false;
    conduct.openSound = SoundType::SFXPopup; // the settings popup under it holds the slot and the pause
}

void PopupControls::OnCreated()
{
    PopupUI::OnCreated();
    if (!IsEnabled()) return; // a duplicate
    SoundController* sound = SoundController::Ins();
    // The lambdas copy a and s, so each cell keeps its own action and slot after the loops have
    // moved on.
    for (int a = 0; a < kControlActionCount; ++a)
        for (int s = 0; s < kKeysPerAction; ++s)
            WireButton(cells[a][s],
                       [this, sound, a, s]
                       {
                           sound->PlayOneShot(SoundType::SFXButton);
                           BeginListening(static_cast<ControlAction>(a), s);
                       });
    WireButton(btnReset,
               [this, sound]
               {
                   sound->PlayOneShot(SoundType::SFXButton);
                   OnClickedBtnReset();
               });
    auto close = [this, sound]
    {
        sound->PlayOneShot(SoundType::SFXButton);
        // Ends the wait before the closing starts, so the key capture is not held while the popup
        // goes away.
        CancelListening();
        BeforeOuttro();
    };
    WireButton(btnDone, close);
    WireButton(btnClosed, close);
    if (!btnDismiss) btnDismiss = btnClosed;
}

void PopupControls::OnEnabled()
{
    PopupUI::OnEnabled();
    // Cleared before Refresh, which would otherwise draw a cell as waiting.
    m_listening = ControlAction::Count;
    Refresh();
    SetStatus("Choose a key to change it", kStatusInk);
}

void PopupControls::OnDisabled()
{
    // Covers the ways of going inactive that do not pass through the close buttons; without it the
    // focus system would keep its keys captured.
    CancelListening();
    PopupUI::OnDisabled();
}

void PopupControls::SetStatus(const std::string& text, Color color)
{
    if (Text* t = txtStatus.Get())
    {
        t->SetText(text);
        t->SetColor(color);
    }
}

void PopupControls::Refresh()
{
    KeyBindings* keys = KeyBindings::Ins();
    for (int a = 0; a < kControlActionCount; ++a)
        for (int s = 0; s < kKeysPerAction; ++s)
        {
            Button* b = cells[a][s].Get();
            if (!b) continue;
            // Both action and slot must match, so at most one cell is drawn as waiting. With no
            // wait, m_listening is Count, which no row index equals.
            const bool waiting = m_listening == static_cast<ControlAction>(a) && m_listeningSlot == s;
            if (Text* t = LabelOf(b))
                t->SetText(waiting ? "press a key" : KeyLabel(keys->KeyOf(static_cast<ControlAction>(a), s)));
            if (Image* image = b->Owner()->GetComponent<Image>())
                image->SetColor(waiting ? kCellWaiting : kCellIdle);
        }
}

// Tapping another cell during a wait simply moves the wait there: the two fields are overwritten
// and Refresh puts the earlier cell back to its key.
void PopupControls::BeginListening(ControlAction action, int slot)
{
    m_listening = action;
    m_listeningSlot = slot;
    // While captured, the keys are meant for the binding and not for moving the focus;
    // CancelListening gives them back.
    if (FocusSystem* focus = FocusSystem::Current()) focus->SetKeysCaptured(true);
    Refresh();
    SetStatus(std::string("Press the new key for ") + KeyBindings::ActionLabel(action) + " (Escape: keep it)",
              kStatusInk);
}

void PopupControls::CancelListening()
{
    // Does nothing without a wait, so callers need not check first and a capture that this popup
    // did not take is not released.
    if (!IsListening()) return;
    m_listening = ControlAction::Count;
    if (FocusSystem* focus = FocusSystem::Current()) focus->SetKeysCaptured(false);
    Refresh();
}

void PopupControls::OnClickedBtnReset()
{
    // A wait left running would bind the next key press over the defaults just restored.
    CancelListening();
    KeyBindings::Ins()->ResetToDefaults();
    Refresh();
    SetStatus("Default keys back", kStatusInk);
}

void PopupControls::OnFrame()
{
    if (!IsListening())
    {
        PopupUI::OnFrame(); // Escape and B close the popup
        return;
    }
    if (!Input::AnyKeyDown()) return;
    // Escape is taken before the key scan below, so it ends the wait and does not reach Bind from
    // here.
    if (PopupBase::TakeEscape())
    {
        CancelListening();
        SetStatus("Nothing changed", kStatusInk);
        return;
    }
    Key pressed = Key::None;
    // Stops at the first key found down; if two go down in the same frame, the one with the lower
    // Key value is bound.
    for (int k = 1; k < static_cast<int>(Key::Count) && pressed == Key::None; ++k)
        if (Input::GetKeyDown(static_cast<Key>(k))) pressed = static_cast<Key>(k);
    if (pressed == Key::None) return; // a click or a pad button: still waiting
    // Copied first because CancelListening resets m_listening to Count, which is no valid action
    // for Bind.
    const ControlAction action = m_listening;
    const int slot = m_listeningSlot;
    CancelListening();
    BindOutcome out = KeyBindings::Ins()->Bind(action, slot, pressed);
    // CancelListening has already redrawn the cells, but with the old keys. This second pass shows
    // the new key, and after a swap the other cell that changed.
    Refresh();
    const bool refused = out.result == BindOutcome::Result::Refused;
    // A swap succeeded but changed another binding too, so it gets the warning colour just as a
    // refusal does.
    SetStatus(out.message, refused || out.result == BindOutcome::Result::Swapped ? kStatusWarn : kStatusInk);
}

// ---------------------------------------------------------------------------------------------

namespace popupui
{

GameObject* BuildControls(GameObject* parent, int sortingOrder)
{
    const float rowH = 112.0f, rowGap = 16.0f;
    PopupFrame f = BeginPopup("popupControls", parent, sortingOrder, Vec2{0.0f, 20.0f}, Vec2{960.0f, 1500.0f},
                              "Controls");
    // The handles are filled in after the component is added, and OnCreated wires what they hold,
    // so OnCreated must not run before this function is done.
    PopupControls* popup = f.root->AddComponent<PopupControls>();
    Attach(f, *popup);
    popup->window = f.card;

    Label("KeysHeading", f.card, Centered(Vec2{0.0f, 540.0f}, Vec2{860.0f, 60.0f}), "Keyboard", 40.0f,
          look::kSoftInk, true);
    for (int a = 0; a < kControlActionCount; ++a)
    {
        // Rows are 128 units apart (112 high plus a gap of 16): the first is centred at 450, the
        // second at 322, the third at 194.
        const float y = 450.0f - a * (rowH + rowGap);
        const auto action = static_cast<ControlAction>(a);
        Image* row = ui::CreateImage(std::string("Row_") + KeyBindings::ActionId(action), f.card,
                                     Centered(Vec2{0.0f, y}, Vec2{860.0f, rowH}),
                                     Sprite::RoundedRect(look::kWell, 30.0f));
        // The row is only a backdrop; taps are meant for the cells on it.
        row->SetRaycastTarget(false);
        Label("Label", row, Anchored(Vec2{0.0f, 0.5f}, Vec2{30.0f, 0.0f}, Vec2{360.0f, rowH}),
              KeyBindings::ActionLabel(action), 44.0f, look::kInk, true)
            ->SetAlignment(TextAlign::Left);
        for (int s = 0; s < kKeysPerAction; ++s)
        {
            Button* cell = ui::CreateButton(
                std::string("btnKey_") + KeyBindings::ActionId(action) + "_" + std::to_string(s), row,
                Anchored(Vec2{1.0f, 0.5f}, Vec2{-20.0f - (1 - s) * 224.0f, 0.0f}, Vec2{208.0f, 88.0f}),
                Sprite::RoundedRect(Color::White(), 22.0f, look::kCardBorder, 4.0f), Color::White(), "—",
                38.0f, look::kInk);
            if (Text* t = LabelOf(cell)) t->SetStyle(FontStyle::Bold);
            cell->Owner()->AddComponent<ButtonEffect>();
            popup->cells[a][s] = cell;
        }
    }
    // One row gap below the bottom edge of the last row. With two rows, for example, the last is
    // centred at 322 and ends at 266, and this gives 450 - 256 + 56 = 250. The status line and the
    // gamepad help hang from it, so they move down as actions are added.
    const float belowRows = 450.0f - kControlActionCount * (rowH + rowGap) + rowH * 0.5f;
    Text* status = Label("txtStatus", f.card, Centered(Vec2{0.0f, belowRows - 30.0f}, Vec2{880.0f, 60.0f}),
                         "", 36.0f, kStatusInk, true);
    popup->txtStatus = status;

    Image* pad =
        ui::CreateImage("PadHelp", f.card, Centered(Vec2{0.0f, belowRows - 190.0f}, Vec2{860.0f, 230.0f}),
                        Sprite::RoundedRect(look::kWell, 30.0f));
    pad->SetRaycastTarget(false);
    ui::CreateImage("Icon", pad, Anchored(Vec2{0.0f, 0.5f}, Vec2{24.0f, 0.0f}, Vec2{110.0f, 110.0f}),
                    Sprite::Emoji("🎮", 110.0f))
        ->SetRaycastTarget(false);
    Label("Text", pad, Anchored(Vec2{0.0f, 0.5f}, Vec2{160.0f, 0.0f}, Vec2{680.0f, 210.0f}),
          "Stick or d-pad: aim (push further, aim faster)\nA: drop   X or Y: swap   Start: pause\n"
          "D-pad up: the game's buttons   B: back",
          33.0f, look::kInk)
        ->SetAlignment(TextAlign::Left);

    popup->btnReset = MainButton("btnReset", f.card, Centered(Vec2{-215.0f, -650.0f}, Vec2{400.0f, 116.0f}),
                                 "Default keys", ButtonLook::Quiet, 46.0f);
    popup->btnDone = MainButton("btnDone", f.card, Centered(Vec2{215.0f, -650.0f}, Vec2{400.0f, 116.0f}),
                                "Done", ButtonLook::Primary, 52.0f);
    popup->btnClosed = CloseButton("btnClosed", f.card);
    return f.root;
}

} // namespace popupui
