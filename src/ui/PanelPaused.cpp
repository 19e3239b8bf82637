/*
 * Holds the game behind a panel until the player's next press. InstallFocusPause puts the panel
 * and its FocusPause in the persistent scene. On focus loss FocusPause sets a hold on game time
 * and hands Show a continuation that lifts it; PanelPaused::OnFrame waits for a press, hides the
 * panel and runs that continuation. Getting the focus back resumes nothing by itself.
 */
#include "ui/PanelPaused.h"

#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/object/GameObject.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiBuild.h"
#include "ui/PopupBuild.h"

using namespace platform;

PanelPaused* PanelPaused::Build(Scene& scene)
{
    Canvas* canvas = ui::CreateCanvasIn(scene, "PanelPaused", kSortingOrder);
    canvas->SetOverrideSorting(true);
    auto* paused = canvas->Owner()->AddComponent<PanelPaused>();

    Color dim = popupui::look::kDim;
    dim.a = 0.72f;
    Image* panel = ui::CreateImage("Panel", canvas, ui::Stretch(), nullptr, dim);
    panel->SetRaycastTarget(true); // nothing behind it takes the tap that continues
    Image* card =
        ui::CreateImage("Card", panel, ui::Centered({0, 40}, {760, 420}),
                        Sprite::RoundedRect(popupui::look::kCard, 48.0f, popupui::look::kCardBorder, 6.0f));
    card->SetRaycastTarget(false);
    Text* title = ui::CreateText("Title", card, ui::Anchored({0.5f, 1.0f}, {0, -70}, {700, 150}), "Paused",
                                 110.0f, popupui::look::kTitle);
    title->SetStyle(FontStyle::Bold);
    ui::CreateText("Hint", card, ui::Anchored({0.5f, 0.0f}, {0, 80}, {700, 90}), "Tap to continue", 56.0f,
                   popupui::look::kInk);
    // Only the child is switched off: this component sits on the canvas object, which stays active
    // so that OnFrame can run.
    panel->Owner()->SetActive(false);
    paused->m_panel = panel->Owner();
    return paused;
}

void PanelPaused::Show(std::function<void()> onContinue)
{
    m_onContinue = std::move(onContinue);
    m_armed = false;
    if (GameObject* panel = m_panel.Get()) panel->SetActive(true);
}

void PanelPaused::Hide()
{
    m_onContinue = nullptr;
    if (GameObject* panel = m_panel.Get()) panel->SetActive(false);
}

bool PanelPaused::IsShowing() const
{
    GameObject* panel = m_panel.Get();
    return panel && panel->ActiveSelf();
}

void PanelPaused::OnFrame()
{
    // Frames spent in the background do not arm the panel: the first one in front does that, and
    // presses count from the next.
    if (!IsShowing() || Engine::Current().AppPaused()) return;
    if (!m_armed)
    {
        m_armed = true;
        return;
    }
    if (!Input::AnyKeyDown()) return;
    // The key that continues does only that (the panel is over the game's components in the frame
    // order): not a drop or the pause menu as well.
    if (InputSystem* input = InputSystem::Current()) input->ConsumePresses();
    // Taken out first because Hide clears it, and run last so that a continuation may show the
    // panel again.
    auto onContinue = std::move(m_onContinue);
    Hide();
    if (onContinue) onContinue();
}

void FocusPause::OnAppPause(bool paused)
{
    PanelPaused* p = panel.Get();
    if (!paused || !p || sdk::IsFullScreenAdShowing()) return;
    Engine::Current().SetGameTimeHold(kHold, true);
    // The continuation captures nothing, so it does not depend on this component still existing.
    p->Show([] { Engine::Current().SetGameTimeHold(kHold, false); });
}

void FocusPause::OnDestroyed()
{
    // Lifts a hold that may still be set; at shutdown the engine itself can already be gone.
    if (Engine::HasCurrent()) Engine::Current().SetGameTimeHold(kHold, false);
}

PanelPaused* InstallFocusPause()
{
    Scene& persistent = Engine::Current().PersistentScene();
    // The name must match the canvas name in Build, or a second call would build another panel.
    if (GameObject* built = persistent.Find("PanelPaused")) return built->GetComponent<PanelPaused>();
    PanelPaused* paused = PanelPaused::Build(persistent);
    paused->Owner()->AddComponent<FocusPause>()->panel = paused;
    return paused;
}
