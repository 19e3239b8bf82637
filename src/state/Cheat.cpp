/*
 * Wires the buttons of two developer panels to handlers that show, hide and tint scene objects.
 * The buttons get their listeners only when the config has both isCheatGame and isShow set. Most
 * switches keep no flag of their own but read the present alpha or active state and flip it. The
 * chosen next piece and its on/off switch are static, so they outlast the component. Handles are
 * resolved at each use, and a missing object is skipped.
 */
#include "state/Cheat.h"

#include "core/EmojiTypes.h"
#include "core/InputHelpers.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/IntInputField.h"
#include "state/GlobalConfig.h"

#include <charconv>

using namespace platform;

namespace
{
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kGreen{0, 1, 0, 1};

bool PanelsShown()
{
    GlobalConfig* config = GlobalConfig::Ins();
    return config && config->isCheatGame && config->isShow;
}

// Prefers the button's target graphic and falls back to an Image on the same object; with neither,
// nothing is coloured.
void Tint(Button* button, Color color)
{
    if (!button) return;
    if (Graphic* g = button->targetGraphic.Get())
        g->SetColor(color);
    else if (Image* image = button->Owner()->GetComponent<Image>())
        image->SetColor(color);
}

bool Toggle01(CanvasGroup* group)
{
    if (!group) return false;
    // Anything but exactly 1 counts as hidden, so a half-faded 0.5 goes to 1 first. Only alpha
    // changes; the object stays active.
    group->SetAlpha(group->Alpha() == 1.0f ? 0.0f : 1.0f);
    return true;
}
} // namespace

// --- Cheat

std::optional<std::int32_t> Cheat::ParseLevel(const std::string& text)
{
    if (text.empty()) return std::nullopt;
    // from_chars would accept a leading minus, so "-5" has to be turned away here.
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Catches overflow: "2147483648" is all digits but does not fit 32 bits. Leading zeros are
    // fine, "007" gives 7.
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

void Cheat::OnCreated()
{
    if (!PanelsShown()) return;
    if (CanvasGroup* group = popupCanvas.Get()) group->SetAlpha(1.0f);
    if (GameObject* panel = popupCheat.Get()) panel->SetActive(true);
    // This button's handler switches uiGo along with the panel; the next one's changes the panel's
    // alpha alone.
    if (Button* b = btnOnOffShow.Get()) b->onClick.AddListener(this, &Cheat::OnClickBtnOnOffShowUI);
    if (Button* b = btnHideShowCheat.Get()) b->onClick.AddListener(this, &Cheat::OnClickBtnOnOffShow);
    if (Button* b = btnSortEmoji.Get())
    {
        b->onClick.AddListener(this, &Cheat::OnClickedBtnSortEmoji);
        Tint(b, kRed);
    }
    if (Button* b = btnGetObjectNext.Get()) b->onClick.AddListener(this, &Cheat::OnClicekBtnSelectObjectNext);
    if (Button* b = btnOnOffObjectNext.Get())
        b->onClick.AddListener(this, &Cheat::OnClickBtnOnOffSelectObjectNext);
}

void Cheat::OnStarted()
{
    if (IntInputField* field = inputField.Get())
    {
        // The listener holds a Handle instead of a bare this, so a call after the component is
        // destroyed does nothing.
        Handle<Cheat> self(this);
        field->onValueChanged.AddListener(
            [self](const std::string& value)
            {
                if (Cheat* cheat = self.Get()) cheat->ValidateInput(value);
            });
    }
}

void Cheat::ValidateInput(const std::string& value)
{
    std::string digits;
    for (char c : value)
        if (c >= '0' && c <= '9') digits += c;
    // Rewrites the field only if something was removed, as "1a2" becoming "12", and without
    // notifying, so the edit does not call this listener again.
    if (digits != value)
        if (IntInputField* field = inputField.Get()) field->SetTextWithoutNotify(digits);
}

void Cheat::OnClickedBtnSortEmoji()
{
    ObjectMovement* tool = objectMovement.Get();
    if (!tool) return;
    GameObject* o = tool->Owner();
    o->SetActive(!o->ActiveSelf());
    // Read after the switch, so the colour shows the new state: green while the tool is active.
    Tint(btnSortEmoji.Get(), o->ActiveSelf() ? kGreen : kRed);
}

void Cheat::OnClickBtnOnOffShow()
{
    Toggle01(popupCanvas.Get());
}

void Cheat::OnClickBtnOnOffShowUI()
{
    CanvasGroup* group = popupCanvas.Get();
    if (!group) return;
    // uiGo is given this same value instead of being flipped itself, so the two agree after each
    // click even if the panel alone was toggled before.
    const bool show = group->Alpha() != 1.0f;
    group->SetAlpha(show ? 1.0f : 0.0f);
    if (GameObject* ui = uiGo.Get()) ui->SetActive(show);
}

void Cheat::OnClicekBtnSelectObjectNext()
{
    IntInputField* field = inputField.Get();
    // A missing field is read as empty text, which ParseLevel refuses, so it ends in the rejection
    // below.
    const std::optional<std::int32_t> value = ParseLevel(field ? field->GetText() : std::string());
    // The index is zero-based, from 0 to kLevelCount - 1; kLevelCount itself is refused.
    if (value && *value >= 0 && *value < kLevelCount)
    {
        ObjectSelectedNext = *value;
        if (Text* t = txtObjectSelected.Get()) t->SetText(Str("Object Selected: ", *value));
        return;
    }
    // ObjectSelectedNext is left alone here, so the last valid choice stays in force.
    LogWarning("Giá trị không phải số nguyên hợp lệ!");
    if (field) field->SetTextWithoutNotify("");
    if (Text* t = txtObjectSelected.Get()) t->SetText("không hợp lệ!");
}

void Cheat::OnClickBtnOnOffSelectObjectNext()
{
    // Only the switch flips; the piece picked earlier is kept for the next time it is on.
    IsOnCheatSelectObject = !IsOnCheatSelectObject;
    Tint(btnOnOffObjectNext.Get(), IsOnCheatSelectObject ? kGreen : kRed);
    if (GameObject* chooser = objGetObjectNext.Get()) chooser->SetActive(IsOnCheatSelectObject);
}

// --- HomeCheat

void HomeCheat::OnCreated()
{
    if (!PanelsShown()) return;
    if (Button* b = btnHideCheat.Get())
    {
        b->Owner()->SetActive(true);
        b->onClick.AddListener(this, &HomeCheat::OnClickedBtnHideCheat);
    }
    if (Button* b = btnOnOffUIHome.Get()) b->onClick.AddListener(this, &HomeCheat::OnClickBtnOnOffUIHome);
    if (Button* b = btnOnOffBtnPlay.Get())
        b->onClick.AddListener(this, &HomeCheat::OnClickedBtnHideShowBtnPlay);
}

void HomeCheat::OnClickedBtnHideShowBtnPlay()
{
    // Compares with 0, unlike Toggle01: a half-faded button is hidden first, not shown.
    if (CanvasGroup* group = btnPlayCanvas.Get()) group->SetAlpha(group->Alpha() == 0.0f ? 1.0f : 0.0f);
}

void HomeCheat::OnClickBtnOnOffUIHome()
{
    // One flag drives the whole list, so groups that had different alphas are brought level by the
    // first click.
    isShow = !isShow;
    for (const Handle<CanvasGroup>& g : canvasGroups)
        if (CanvasGroup* group = g.Get()) group->SetAlpha(isShow ? 1.0f : 0.0f);
}

void HomeCheat::OnClickedBtnHideCheat()
{
    Toggle01(canvasBtnHideCheat.Get());
}
