#include "scenes/TutorialBuilder.h"

#include "platform/object/GameObject.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiBuild.h"
#include "tutorial/TutController.h"

using namespace platform;
using platform::ui::Centered;
using platform::ui::Stretch;

namespace scenes
{

namespace
{
// Nods its object towards what it points at while it is shown.
class TutNudge : public Component
{
public:
    Vec2 by{0.0f, 30.0f};

protected:
    void OnEnabled() override
    {
        RectTransform* rect = Owner()->Rect();
        if (!m_baseSet)
        {
            m_base = rect->AnchoredPosition();
            m_baseSet = true;
        }
        rect->SetAnchoredPosition(m_base);
        DoAnchorPos(rect, m_base + by, 0.45f)
            .SetEase(Ease::InOutSine)
            .SetLoops(-1, LoopType::Yoyo)
            .SetUpdate(true);
    }
    void OnDisabled() override { Tweens::Kill(Owner()->Rect()); }

private:
    Vec2 m_base{};
    bool m_baseSet = false;
};

GameObject* Hand(GameObject* parent, const char* name, Vec2 at, const char* glyph, Vec2 nudge)
{
    Image* hand = ui::CreateImage(name, parent, Centered(at, {150, 150}), Sprite::Emoji(glyph, 150));
    hand->SetRaycastTarget(false);
    hand->Owner()->AddComponent<TutNudge>()->by = nudge;
    hand->Owner()->SetActive(false);
    return hand->Owner();
}
} // namespace

void BuildTutorial(GameObject* root, float catY)
{
    Canvas* canvas = ui::CreateCanvas("Tutorial", 30, root);
    GameObject* o = canvas->Owner();

    Image* bubble = ui::CreateImage("conversationCat", o, Centered({322, catY + 30}, {420, 170}),
                                    Sprite::RoundedRect(Color::Hex(0xFFFDF8), 40, Color::Hex(0x8A4B6A), 5));
    bubble->SetRaycastTarget(false);
    // The bubble's tail, pointing at the cat.
    ui::CreateImage("Tail", bubble, Centered({-212, -30}, {44, 44}), Sprite::Emoji("◀️", 44))
        ->SetRaycastTarget(false);
    Text* text = ui::CreateText("txtConversationCat", bubble, Stretch(18), "", 40, Color::Hex(0x5A2E4A));
    text->SetWrap(true);
    text->SetStyle(FontStyle::Bold);
    text->SetRaycastTarget(false);
    bubble->Owner()->SetActive(false);

    TutController* tut = o->AddComponent<TutController>();
    tut->conversationCat = bubble->Owner();
    tut->txtConversationCat = text;
    tut->tut1Hand = Hand(o, "tut1Hand", {60, 60}, "👇", {0, -60});
    tut->tut2Hand = Hand(o, "tut2Hand", {110, catY - 150}, "👆", {0, 36});
}

} // namespace scenes
