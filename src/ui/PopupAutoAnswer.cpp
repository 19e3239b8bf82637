#include "ui/PopupAutoAnswer.h"

#include "platform/core/Engine.h"
#include "platform/core/Singleton.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "rating/RateManager.h"
#include "state/GameEnums.h"
#include "ui/PanelHome.h"
#include "ui/PopupBase.h"

#include <cstdio>
#include <optional>

using namespace platform;

namespace
{
// A point of the screen where a tap reaches `target` first, or none.
std::optional<Vec2> FreeSpotOn(const GameObject& target)
{
    for (float y : {9.0f, 8.0f, 6.5f, -6.5f, -9.0f})
    {
        auto hits = EventSystem::RaycastAll(Input::WorldToScreen(Vec2{0.0f, y}));
        if (!hits.empty() && hits.front().object == &target) return Vec2{0.0f, y};
    }
    return std::nullopt;
}
} // namespace

Vec2 PopupAutoAnswer::ButtonCentre(const Button& button)
{
    const GameObject* o = button.Owner();
    if (const RectTransform* rect = o->Rect())
    {
        auto c = rect->WorldCorners();
        return ((c[0] + c[2]) * 0.5f).XY();
    }
    return o->Position().XY();
}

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
    // The rating prompt sits over everything: it is declined with a tap on its backdrop, above
    // its panel.
    // Registered when the prompt is first shown: no scene search every frame.
    auto* rate = Singleton<Zeph::Rate::RateManager>::Registered();
    Button* backdrop = rate ? rate->btnBackdrop.Get() : nullptr;
    if (backdrop && backdrop->Owner()->ActiveInHierarchy() && !rate->IsHiding())
    {
        if (m_rateSince < 0.0) m_rateSince = Time::RealTime();
        if (Time::RealTime() - m_rateSince < kAnswerDelay || Time::RealTime() - m_rateTapped < kRetryDelay)
            return;
        m_rateTapped = Time::RealTime();
        if (std::optional<Vec2> spot = FreeSpotOn(*backdrop->Owner()))
        {
            LogDebug("Autoplay: rating -> backdrop");
            Tap(*spot);
            return;
        }
    }
    m_rateSince = -1.0;
    PopupBase* top = PopupBase::Topmost();
    // A screen built on the popup base with nothing to answer (the home screen's shop tab) is no
    // popup to wait for.
    if (top && !top->AutoplayAnswer()) top = nullptr;
    if (top && answeredElsewhere && answeredElsewhere(*top)) return;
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
        Tap(ButtonCentre(*play));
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
    Tap(ButtonCentre(*answer));
}

void PopupAutoAnswer::Tap(Vec2 world)
{
    m_screen = Input::WorldToScreen(world);
    Input::InjectTouch(0, TouchPhase::Began, m_screen);
    m_holdFrames = 0;
}
