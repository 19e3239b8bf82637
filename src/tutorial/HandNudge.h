// Bobs a pointing hand by `by` and back, on real time so it moves while a tutorial holds the game.
#pragma once

#include "platform/object/Component.h"
#include "platform/object/GameObject.h"
#include "platform/tween/Tween.h"
#include "platform/ui/RectTransform.h"

class HandNudge : public platform::Component
{
public:
    platform::Vec2 by{0.0f, 30.0f};

protected:
    void OnEnabled() override
    {
        platform::RectTransform* rect = Owner()->Rect();
        if (!m_baseSet)
        {
            m_base = rect->AnchoredPosition();
            m_baseSet = true;
        }
        rect->SetAnchoredPosition(m_base);
        platform::DoAnchorPos(rect, m_base + by, 0.45f)
            .SetEase(platform::Ease::InOutSine)
            .SetLoops(-1, platform::LoopType::Yoyo)
            .SetUpdate(true);
    }
    void OnDisabled() override { platform::Tweens::Kill(Owner()->Rect()); }

private:
    platform::Vec2 m_base{};
    bool m_baseSet = false;
};
