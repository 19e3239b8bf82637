/*
 * Turns the pause inputs of a frame into at most one press of a button. With a popup open, only
 * Start on the settings popup does anything here, by clicking its dismiss button. With none open,
 * the request goes to GamePanel's settings button, and without a GamePanel nothing happens.
 */
#include "ui/PauseKey.h"

#include "boosters/GamePanel.h"
#include "core/ModeCoreControll.h"
#include "platform/core/Engine.h"
#include "platform/core/Singleton.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "state/KeyBindings.h"
#include "ui/PopupBase.h"
#include "ui/PopupSetting.h"

using namespace platform;

void PauseKey::OnFrame()
{
    const bool start = Input::GetPadButtonDown(PadButton::Start);
    const bool unplugged = Input::PadRemovedThisFrame();
    const bool key = KeyBindings::Ins()->Pressed(ControlAction::Pause);
    const bool escape = Input::GetKeyDown(Key::Escape) || Input::GetPadButtonDown(PadButton::B);
    if (!start && !unplugged && !key && !escape) return;
    // Behind the Paused panel (game time held) the key only continues.
    if (Engine::Current().GameTimeHeld()) return;

    if (PopupBase* top = PopupBase::Topmost())
    {
        // Start again on the pause menu: its dismiss button, as B would press it.
        if (start && dynamic_cast<PopupSetting*>(top) && top->TakesKeys())
            if (Button* dismiss = top->btnDismiss.Get(); dismiss && dismiss->IsInteractable())
                if (EventSystem* events = EventSystem::Current())
                    events->ClickWithoutPointer(dismiss->Owner());
        return;
    }
    // Past the first test at least one input is set, so TakeEscape is asked only when Escape or B
    // came alone.
    if (!start && !unplugged && !key && !PopupBase::TakeEscape()) return;
    ModeCoreControll* game = Singleton<ModeCoreControll>::Find();
    // Unplugging by itself pauses only a game that exists and is not complete; a press in the same
    // frame skips this test.
    if (unplugged && !start && !key && !escape)
    {
        if (!game || game->isGameComplete) return;
        LogDebug("INPUT: the game controller went away: pausing");
    }
    if (GamePanel* panel = Singleton<GamePanel>::Find()) panel->OnClickedBtnSetting();
}
