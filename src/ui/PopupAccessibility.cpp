/*
 * Connects the popup's buttons to the accessibility settings and draws them from those same
 * settings. OnCreated does the wiring; a press on a setting plays the click, writes the new value
 * through Accessibility and calls Refresh, which reads everything back. No copy of a setting is
 * kept here, so the buttons show what Accessibility reports.
 */
#include "ui/PopupAccessibility.h"

#include "audio/SoundController.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "ui/Accessibility.h"
#include "ui/PopupBuild.h"

using namespace platform;

namespace
{
constexpr Color kSizeInkOn = Color::White();
constexpr Color kSizeInkOff = popupui::look::kInk;

void Click()
{
    SoundController* sound = SoundController::Ins();
    sound->PlayOneShot(SoundType::SFXButton);
    sound->PlayHaptic(0);
}
} // namespace

PopupAccessibility::PopupAccessibility()
{
    animate = PopUpAnimate::NONE;
    // The popup is kept after closing, so the wiring from OnCreated serves later openings and
    // OnEnabled has to redraw.
    destroyOnClose = false;
    // Opened over the settings popup, which holds the popup slot and the game's time.
    conduct.openSound = SoundType::SFXPopup;
}

void PopupAccessibility::OnCreated()
{
    PopupUI::OnCreated();
    if (!IsEnabled()) return; // a duplicate
    // The press asks the getter at that moment and stores the opposite, so no on or off state has
    // to be remembered here.
    auto toggle = [this](const Handle<Button>& button, bool (*get)(), void (*set)(bool))
    {
        WireButton(button,
                   [this, get, set]
                   {
                       Click();
                       set(!get());
                       Refresh();
                   });
    };
    toggle(btnLevelNumbers, &Accessibility::LevelNumbers, &Accessibility::SetLevelNumbers);
    toggle(btnColourBlind, &Accessibility::ColourBlindPalette, &Accessibility::SetColourBlindPalette);
    toggle(btnReducedMotion, &Accessibility::ReducedMotion, &Accessibility::SetReducedMotion);
    toggle(btnPauseOnFocusLoss, &Accessibility::PauseOnFocusLoss, &Accessibility::SetPauseOnFocusLoss);
    // Button i stands for kTextSizes[i], here and in Refresh, so both lists must keep the same
    // order: the second button sets 125.
    for (size_t i = 0; i < btnTextSize.size(); ++i)
        WireButton(btnTextSize[i],
                   [this, i]
                   {
                       Click();
                       Accessibility::SetTextSize(Accessibility::kTextSizes[i]);
                       Refresh();
                   });
    WireButton(btnClosed,
               [this]
               {
                   Click();
                   BeforeOuttro();
               });
    // A dismiss button set beforehand is kept; otherwise the close button serves as one.
    if (!btnDismiss) btnDismiss = btnClosed;
}

void PopupAccessibility::OnEnabled()
{
    PopupUI::OnEnabled();
    Refresh();
}

void PopupAccessibility::Refresh()
{
    auto show = [this](const Handle<Button>& button, bool on)
    {
        if (Button* b = button.Get()) popupui::ShowSwitch(b, on, UIBtn, UILockBtn);
    };
    show(btnLevelNumbers, Accessibility::LevelNumbers());
    show(btnColourBlind, Accessibility::ColourBlindPalette());
    show(btnReducedMotion, Accessibility::ReducedMotion());
    show(btnPauseOnFocusLoss, Accessibility::PauseOnFocusLoss());
    const int size = Accessibility::TextSize();
    for (size_t i = 0; i < btnTextSize.size(); ++i)
    {
        Button* b = btnTextSize[i].Get();
        if (!b) continue;
        // At size 125 the second button alone gets sizeOn and white ink; a size not in the list
        // leaves all three drawn as not chosen.
        const bool chosen = Accessibility::kTextSizes[i] == size;
        if (Image* image = b->Owner()->GetComponent<Image>()) image->SetSprite(chosen ? sizeOn : sizeOff);
        if (GameObject* label = b->Owner()->FindChild("Label"))
            if (Text* t = label->GetComponent<Text>()) t->SetColor(chosen ? kSizeInkOn : kSizeInkOff);
    }
}
