/*
 * One routine, started on creation, waits, leaves if the loading panel is in charge, and otherwise
 * follows the home scene's load frame by frame.
 */
#include "ui/FlashScene.h"

#include "platform/core/Engine.h"
#include "platform/ui/Slider.h"
#include "state/GameEnums.h"
#include "ui/PanelLoading.h"

#include <algorithm>
#include <memory>

using namespace platform;

void FlashScene::OnCreated()
{
    StartRoutine(LoadAsynchronously());
}

Routine FlashScene::LoadAsynchronously()
{
    co_await WaitSeconds(delay);
    PanelLoading* panel = PanelLoading::Ins();
    // Tested after the wait, so a first start begun during the delay counts too.
    if (panel && (panel->IsFirstStartRunning() || panel->runFirstStart)) co_return;
    std::shared_ptr<SceneLoad> load = Engine::Current().LoadSceneAsync(kSceneHome);
    while (load && !load->isDone)
    {
        if (Slider* s = slider.Get()) s->SetValue(std::clamp(load->progress / 6.0f / 0.9f, 0.0f, 1.0f));
        co_await NextFrame();
    }
}
