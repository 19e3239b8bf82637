#include "ui/PauseKey.h"

#include "boosters/GamePanel.h"
#include "platform/core/Singleton.h"
#include "platform/input/Input.h"
#include "ui/PopupBase.h"

using namespace platform;

void PauseKey::OnFrame()
{
    const bool p = Input::GetKeyDown(Key::P);
    if (!p && !Input::GetKeyDown(Key::Escape)) return;
    if (PopupBase::AnyOpen()) return;
    if (!p && !PopupBase::TakeEscape()) return;
    if (GamePanel* panel = Singleton<GamePanel>::Find()) panel->OnClickedBtnSetting();
}
