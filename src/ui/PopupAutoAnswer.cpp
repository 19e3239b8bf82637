#include "ui/PopupAutoAnswer.h"

#include "platform/core/Engine.h"
#include "platform/core/Singleton.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "state/GameEnums.h"
#include "ui/PanelHome.h"
#include "ui/PopupBase.h"

#include <cstdio>

using namespace platform;

namespace
{
// World centre of the button's rect, whatever its pivot.
Vec2 Centre(const Button& button)
{
    const GameObject* o = button.Owner();
    if (const RectTransform* rect = o->Rect())
    {
        auto c = rect->WorldCorners();
        return ((c[0] + c[2]) * 0.5f).XY();
    }
    return o->Position().XY();
}
} // namespace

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
    // A screen built on the popup base with nothing to answer (the home screen's shop tab) is no
    // popup to wait for.
    if (top && !top->AutoplayAnswer()) top = nullptr;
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
        Tap(Centre(*play));
        return;
    }
    // An answer that did not take (the tap was lost) is tried again a few seconds later.
    if (top == m_answered && top->OpenedAt() == m_answeredOpening &&
        Time::RealTime() - m_answeredAt < kRetryDelay)
        return;
    if (Time::RealTime() - top->OpenedAt() < kAnswerDelay || !top->AcceptsTaps()) return;
    m_answered = top;
    m_answeredOpening = top->OpenedAt();
    m_answeredAt = Time::RealTime();
    Button* answer = top->AutoplayAnswer();
    if (!answer || !answer->Owner()->ActiveInHierarchy()) return;
    char at[32];
    std::snprintf(at, sizeof at, "%.2f", Time::RealTime());
    LogDebug(Str("Autoplay: ", top->PopupName(), " -> ", answer->Owner()->name, " at ", at, " s"));
    ++m_answers;
    Tap(Centre(*answer));
}

void PopupAutoAnswer::Tap(Vec2 world)
{
    m_screen = Input::WorldToScreen(world);
    Input::InjectTouch(0, TouchPhase::Began, m_screen);
    m_holdFrames = 0;
}
