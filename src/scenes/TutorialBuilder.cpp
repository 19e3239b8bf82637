#include "scenes/TutorialBuilder.h"

#include "boosters/GamePanel.h"
#include "boosters/OptionSp.h"
#include "platform/object/GameObject.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiBuild.h"
#include "tutorial/HandNudge.h"
#include "tutorial/TutController.h"
#include "ui/PopupBuild.h"

using namespace platform;
using platform::ui::Anchored;
using platform::ui::Centered;
using platform::ui::Stretch;

namespace scenes
{

namespace
{
// Nods its object towards what it points at while it is shown.
GameObject* Hand(GameObject* parent, const char* name, Vec2 at, const char* glyph, Vec2 nudge)
{
    Image* hand = ui::CreateImage(name, parent, Centered(at, {150, 150}), Sprite::Emoji(glyph, 150));
    hand->SetRaycastTarget(false);
    hand->Owner()->AddComponent<HandNudge>()->by = nudge;
    hand->Owner()->SetActive(false);
    return hand->Owner();
}
// Over the tutorial layer, under the popups: the shuffle button shows and takes taps through the
// dim while it is lifted.
constexpr int kLiftOrder = 40;

void BuildNewEmojiTour(GameObject* layer, TutController& tut, GamePanel* panel)
{
    Button* shuffle = panel ? panel->btnSpEmojiMix.Get() : nullptr;
    if (!shuffle) return;
    // Takes every tap: only the lifted shuffle button, drawn over it, can be pressed.
    Image* dim =
        ui::CreateImage("panelTutNewEmoji", layer, Stretch(), Sprite::RoundedRect(Color::White(), 0.0f),
                        Color{0.06f, 0.03f, 0.10f, 0.62f});
    Image* note =
        ui::CreateImage("Note", dim, Anchored({0.5f, 0}, {0, 420}, {860, 190}),
                        Sprite::RoundedRect(popupui::look::kCard, 40, popupui::look::kCardBorder, 6));
    note->SetRaycastTarget(false);
    popupui::Label("Text", note, Stretch(18), "Stuck? Shuffle shakes every piece in the jar!", 50,
                   popupui::look::kInk, true);
    dim->Owner()->SetActive(false);
    tut.panelTutNewEmoji = dim->Owner();

    GameObject* button = shuffle->Owner();
    Canvas* lift = button->AddComponent<Canvas>();
    lift->SetSortingOrder(kLiftOrder);
    lift->SetOverrideSorting(false);
    tut.btnShuffle = lift;
    tut.handTutBtnShuffle = Hand(button, "handTutBtnShuffle", {60, 130}, "👇", {0, -30});
    Handle<TutController> self(&tut);
    shuffle->onClick.AddListener(
        [self]
        {
            if (TutController* t = self.Get()) t->OnShuffleTapped();
        });

    // Second step, in the offer dialog: the confirm button glows and a hand points at it.
    GameObject* dialog = panel->optionSp.Get();
    OptionSp* offer = dialog ? dialog->GetComponent<OptionSp>() : nullptr;
    Button* confirm = offer ? offer->btnConfirm.Get() : nullptr;
    if (!confirm) return;
    Image* glow = ui::CreateImage("panelBgOption", confirm->Owner(), Stretch(-10),
                                  Sprite::RoundedRect(Color::Clear(), 60, Color::Hex(0xFFD23F), 10));
    glow->SetRaycastTarget(false);
    glow->Owner()->SetActive(false);
    tut.panelBgOption = glow->Owner();
    tut.imageInBgOption = Hand(confirm->Owner(), "imageInBgOption", {305, -40}, "👈", {-30, 0});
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
    BuildNewEmojiTour(o, *tut, root->GetComponentInChildren<GamePanel>(true));
}

} // namespace scenes
