#include "ui/PopupAutoAnswer.h"

#include "platform/core/Engine.h"
#include "platform/core/Singleton.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "state/GameEnums.h"
#include "ui/PanelHome.h"
#include "ui/PopupBase.h"

#include <cstdio>

using namespace platform;

void PopupAutoAnswer::OnFrame()
{
    if (m_holdFrames >= 0)
    {
        if (++m_holdFrames >= 2)
        {
            Input::InjectTouch(0, TouchPhase::Ended, m_screen);
            m_holdFrames = -1;
        }
        return;
    }
    Scene& scene = Engine::Current().ActiveScene();
    if (&scene != m_scene)
    {
        m_scene = &scene;
        m_sceneSince = Time::RealTime();
        m_playTapped = false;
    }
    PopupBase* top = PopupBase::Topmost();
    if (!top)
    {
        if (scene.BuildIndex() != kSceneHome || m_playTapped ||
            Time::RealTime() - m_sceneSince < kAnswerDelay)
            return;
        PanelHome* home = Singleton<PanelHome>::Find();
        Button* play = home ? home->btnPlayModeCore.Get() : nullptr;
        if (!play || !play->Owner()->ActiveInHierarchy()) return;
        m_playTapped = true;
        LogDebug("Autoplay: home -> btnPlayModeCore");
        Tap(play->Owner()->Position().XY());
        return;
    }
    if (top == m_answered && top->OpenedAt() == m_answeredOpening) return;
    if (Time::RealTime() - top->OpenedAt() < kAnswerDelay || !top->AcceptsTaps()) return;
    m_answered = top;
    m_answeredOpening = top->OpenedAt();
    Button* answer = top->AutoplayAnswer();
    if (!answer || !answer->Owner()->ActiveInHierarchy()) return;
    char at[32];
    std::snprintf(at, sizeof at, "%.2f", Time::RealTime());
    LogDebug(Str("Autoplay: ", top->PopupName(), " -> ", answer->Owner()->name, " at ", at, " s"));
    ++m_answers;
    Tap(answer->Owner()->Position().XY());
}

void PopupAutoAnswer::Tap(Vec2 world)
{
    m_screen = Input::WorldToScreen(world);
    Input::InjectTouch(0, TouchPhase::Began, m_screen);
    m_holdFrames = 0;
}
