// A popup with one reachable instance (T::Ins()) and an optional tweened show and hide of its
// `window`. T is the concrete popup. See ui/PopupBase.h for how a popup is made; game popups
// move their card by the "isOut" clips only and so keep `animate` at NONE.
//
// Every tween runs on real time (it goes on while the game is paused); the AUTO_CLOSE timer
// waits scaled game time.
#pragma once

#include "platform/object/GameObject.h"
#include "platform/routine/Routine.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "ui/PopupBase.h"

#include <functional>

enum class PopUpAnimate
{
    NONE = 0,
    SLIDEDOWN = 1,
    SLIDERIGHT = 2,
    SLIDELEFT = 3,
    SCALEUP = 4,
    SCALEDOWN = 5,
    SCALEROTATE = 6, // grows from 0 while turning a half turn back to upright
    FADEIN = 7,
    AUTO_CLOSE = 8, // no tween; closes itself after autoCloseTime
    FADE_SLIDE = 9, // FADEIN and SLIDEDOWN together
};

template <class T> class PopupUI : public PopupBase
{
public:
    std::function<void()> OnClose; // run when the close finishes
    platform::RoutineId closeCoroutine = 0;
    PopUpAnimate animate = PopUpAnimate::SLIDEDOWN;
    float autoCloseTime = 5.0f; // game seconds
    platform::Handle<platform::Image> backGround;
    platform::Handle<platform::Image> fadeGround;
    platform::Handle<platform::GameObject> window;
    bool destroyOnClose = true;
    float animateTime = 0.3f; // real seconds
    float _moveY = 2500.0f;   // canvas units
    float _moveX = 1500.0f;

    // The registered instance, or null before the first creation and after its destruction.
    static T* Ins() { return instantiated ? _instance.Get() : nullptr; }

    // Starts the hide when the popup is active (NONE, AUTO_CLOSE and no window: at once).
    virtual void Close()
    {
        if (!Owner()->ActiveInHierarchy()) return;
        platform::GameObject* w = window.Get();
        if (!w)
        {
            OnAnimationCloseFinish();
            return;
        }
        KillWindowTweens(w);
        auto finish = [this] { OnAnimationCloseFinish(); };
        const float t = animateTime;
        switch (animate)
        {
        case PopUpAnimate::SLIDEDOWN:
            MoveWindow(w, m_rest + platform::Vec2{0.0f, _moveY}, t).OnComplete(finish);
            break;
        case PopUpAnimate::SLIDERIGHT:
            MoveWindow(w, m_rest + platform::Vec2{-_moveX, 0.0f}, t).OnComplete(finish);
            break;
        case PopUpAnimate::SLIDELEFT:
            MoveWindow(w, m_rest + platform::Vec2{_moveX, 0.0f}, t).OnComplete(finish);
            break;
        case PopUpAnimate::SCALEUP:
            platform::DoScale(w, 0.0f, t).SetUpdate(true).OnComplete(finish);
            break;
        case PopUpAnimate::SCALEDOWN:
            platform::DoScale(w, 10.0f, t).SetUpdate(true).OnComplete(finish);
            break;
        case PopUpAnimate::SCALEROTATE:
            platform::DoScale(w, 0.0f, t).SetUpdate(true).OnComplete(finish);
            platform::DoLocalRotate(w, 180.0f, t).SetUpdate(true);
            break;
        case PopUpAnimate::FADEIN:
            if (platform::Image* fade = fadeGround.Get())
                platform::DoFade(fade, 1.0f, t).SetUpdate(true).OnComplete(finish);
            else
                finish();
            break;
        case PopUpAnimate::FADE_SLIDE:
            MoveWindow(w, m_rest + platform::Vec2{0.0f, _moveY}, t).OnComplete(finish);
            if (platform::Image* fade = fadeGround.Get()) platform::DoFade(fade, 1.0f, t).SetUpdate(true);
            break;
        case PopUpAnimate::NONE:
        case PopUpAnimate::AUTO_CLOSE:
            finish();
            break;
        }
    }

    virtual void WillShowContent() {}
    virtual void DidShowContent() {}

    virtual void OnAnimationCloseFinish()
    {
        if (OnClose) OnClose();
        if (!destroyOnClose)
        {
            Owner()->SetActive(false);
            return;
        }
        if (_instance.Get() == static_cast<T*>(this))
        {
            _instance.Reset();
            instantiated = false;
        }
        platform::Destroy(Owner());
    }

protected:
    void OnCreated() override
    {
        if (platform::GameObject* w = window.Get())
        {
            if (platform::RectTransform* r = w->Rect()) m_rest = r->AnchoredPosition();
            w->SetActive(false);
        }
        if (!_instance.Get())
        {
            _instance = static_cast<T*>(this);
            instantiated = true;
        }
        else if (_instance.Get() != static_cast<T*>(this))
        {
            // A duplicate: the first one stays registered, and this one never opens.
            SetEnabled(false);
            platform::Destroy(this);
            return;
        }
        PopupBase::OnCreated();
    }

    void OnDestroyed() override
    {
        if (_instance.Get() == static_cast<T*>(this))
        {
            _instance.Reset();
            instantiated = false;
        }
        PopupBase::OnDestroyed();
    }

    // The base enable step: the conduct of PopupBase, then the window shown by `animate`.
    void OnEnabled() override
    {
        PopupBase::OnEnabled();
        if (platform::GameObject* w = window.Get()) w->SetActive(true);
        Show();
        if (animate == PopUpAnimate::AUTO_CLOSE) closeCoroutine = StartRoutine(AutoClose());
    }

    // Starts the show of `animate` on the window (the enable step calls it).
    void Show()
    {
        platform::GameObject* w = window.Get();
        if (!w) return;
        WillShowContent();
        KillWindowTweens(w);
        auto shown = [this] { DidShowContent(); };
        const float t = animateTime;
        switch (animate)
        {
        case PopUpAnimate::SLIDEDOWN:
            SetWindowPos(w, m_rest + platform::Vec2{0.0f, _moveY});
            MoveWindow(w, m_rest, t).OnComplete(shown);
            break;
        case PopUpAnimate::SLIDERIGHT:
            SetWindowPos(w, m_rest + platform::Vec2{-_moveX, 0.0f});
            MoveWindow(w, m_rest, t).OnComplete(shown);
            break;
        case PopUpAnimate::SLIDELEFT:
            SetWindowPos(w, m_rest + platform::Vec2{_moveX, 0.0f});
            MoveWindow(w, m_rest, t).OnComplete(shown);
            break;
        case PopUpAnimate::SCALEUP:
            w->SetLocalScale(platform::Vec3{0.0f, 0.0f, 0.0f});
            platform::DoScale(w, 1.0f, t).SetUpdate(true).OnComplete(shown);
            break;
        case PopUpAnimate::SCALEDOWN:
            w->SetLocalScale(platform::Vec3{10.0f, 10.0f, 1.0f});
            platform::DoScale(w, 1.0f, t).SetUpdate(true).OnComplete(shown);
            break;
        case PopUpAnimate::SCALEROTATE:
            w->SetLocalScale(platform::Vec3{0.0f, 0.0f, 0.0f});
            w->SetLocalEuler(platform::Vec3{0.0f, 0.0f, 180.0f});
            platform::DoScale(w, 1.0f, t).SetUpdate(true).OnComplete(shown);
            platform::DoLocalRotate(w, 0.0f, t).SetUpdate(true);
            break;
        case PopUpAnimate::FADEIN:
            if (platform::Image* fade = fadeGround.Get())
            {
                fade->SetColor(platform::Color{0.0f, 0.0f, 0.0f, 1.0f});
                platform::DoFade(fade, 0.0f, t).SetUpdate(true);
            }
            break;
        case PopUpAnimate::FADE_SLIDE:
            SetWindowPos(w, m_rest + platform::Vec2{0.0f, _moveY});
            MoveWindow(w, m_rest, t).OnComplete(shown);
            if (platform::Image* fade = fadeGround.Get())
            {
                fade->SetColor(platform::Color{0.0f, 0.0f, 0.0f, 1.0f});
                platform::DoFade(fade, 0.0f, t).SetUpdate(true);
            }
            break;
        case PopUpAnimate::NONE:
        case PopUpAnimate::AUTO_CLOSE:
            break;
        }
    }

private:
    platform::Routine AutoClose()
    {
        co_await platform::WaitSeconds(autoCloseTime);
        closeCoroutine = 0;
        Close();
    }

    // The window's local position: its anchored position for a UI window, else its transform's.
    static void SetWindowPos(platform::GameObject* w, platform::Vec2 p)
    {
        if (platform::RectTransform* r = w->Rect())
            r->SetAnchoredPosition(p);
        else
            w->SetLocalPosition(platform::Vec3{p.x, p.y, w->LocalPosition().z});
    }
    static platform::Tween MoveWindow(platform::GameObject* w, platform::Vec2 to, float t)
    {
        if (platform::RectTransform* r = w->Rect()) return platform::DoAnchorPos(r, to, t).SetUpdate(true);
        return platform::DoLocalMove(w, platform::Vec3{to.x, to.y, w->LocalPosition().z}, t).SetUpdate(true);
    }
    void KillWindowTweens(platform::GameObject* w)
    {
        platform::Tweens::Kill(w);
        if (platform::Image* fade = fadeGround.Get()) platform::Tweens::Kill(fade);
    }

    platform::Vec2 m_rest{}; // the window's designed position, where the show ends

    static inline platform::Handle<T> _instance;
    static inline bool instantiated = false;
};
