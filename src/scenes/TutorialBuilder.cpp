#include "scenes/TutorialBuilder.h"

#include "boosters/GamePanel.h"
#include "boosters/OptionSp.h"
#include "core/CatController.h"
#include "core/InputHelpers.h"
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
// The cat's speech bubble rides on the cat and takes the side away from the nearer screen edge
// (CheckOnVisual): its two places, anchored x 0 and 950 in the holder, lie kBubbleReach either side
// of the cat, so the holder is scaled by kBubbleReach / 475 and the art drawn at its inverse.
// Its text is a sibling of the bubble and never mirrors.
GameObject* BuildCatBubble(GameObject* tutorialLayer, float catY, Text** text)
{
    // The side flips when the room beside the cat drops under limit + 203: the bubble reaches
    // limit + 203 from the cat at most, so it stays on screen on either side.
    constexpr float kBubbleReach = 300.0f; // canvas units from the cat to the bubble's centre
    constexpr float kScale = kBubbleReach / (CheckOnVisual::kMirroredX * 0.5f);
    constexpr Vec2 kSize{2.0f * CheckOnVisual::kBubbleHalf / kScale, 140.0f / kScale}; // holder units
    const Color fill = Color::Hex(0xFFFDF8);
    const Color edge = Color::Hex(0x8A4B6A);

    CatController* cat = tutorialLayer->Parent()
                             ? tutorialLayer->Parent()->GetComponentInChildren<CatController>(true)
                             : nullptr;
    RectTransform* holder = nullptr;
    if (cat)
        holder = ui::CreateRect("conversationCat", cat->Owner(),
                                Centered({0, 72}, {CheckOnVisual::kMirroredX, kSize.y}));
    else // no cat to ride on: beside where it starts
        holder = ui::CreateRect("conversationCat", tutorialLayer,
                                Centered({0, catY + 72}, {CheckOnVisual::kMirroredX, kSize.y}));
    GameObject* o = holder->Owner();
    o->SetLocalScale({kScale, kScale, 1.0f});
    // Over the pieces and the in-game panel, like the rest of the tutorial; above the cat it brushes
    // the top of the next piece's slot and the foot of the level row without hiding either.
    Canvas* lift = o->AddComponent<Canvas>();
    lift->SetSortingOrder(30);
    lift->SetOverrideSorting(true);

    // The bubble's normal side is left of the cat, its tail on its right end pointing at the cat;
    // the mirror puts it right of the cat with the tail on its left.
    RectTransform* bubble =
        ui::CreateRect("Bubble", o, Anchored({0, 0.5f}, {CheckOnVisual::kMirroredX, 0}, kSize, {0.5f, 0.5f}));
    Image* tail = ui::CreateImage("Tail", bubble, Anchored({1, 0.5f}, {-6, -30}, {80, 80}, {0.5f, 0.5f}),
                                  Sprite::RoundedRect(fill, 10, edge, 5 / kScale));
    tail->Owner()->SetLocalEuler({0.0f, 0.0f, 45.0f});
    tail->SetRaycastTarget(false);
    ui::CreateImage("Body", bubble, Stretch(), Sprite::RoundedRect(fill, 40 / kScale, edge, 5 / kScale))
        ->SetRaycastTarget(false);
    Text* t = ui::CreateText("txtConversationCat", o,
                             Anchored({0, 0.5f}, {CheckOnVisual::kMirroredX, 0}, kSize, {0.5f, 0.5f}), "",
                             32 / kScale, Color::Hex(0x5A2E4A));
    t->Owner()->Rect()->SetSizeDelta(kSize - Vec2{40.0f / kScale, 16.0f / kScale});
    t->SetWrap(true);
    t->SetStyle(FontStyle::Bold);
    t->SetRaycastTarget(false);
    // It first shows with the cat at the centre, where it keeps its side: right, clear of the next piece.
    bubble->Owner()->SetLocalScale({-1.0f, 1.0f, 1.0f});

    CheckOnVisual* visual = o->AddComponent<CheckOnVisual>();
    visual->bubleChat = bubble;
    visual->txtDes = t->Owner()->Rect();
    if (GameObject* canvasRoot = tutorialLayer->Parent()) visual->canvas = canvasRoot->Rect();
    o->SetActive(false);
    *text = t;
    return o;
}
} // namespace

void BuildTutorial(GameObject* root, float catY)
{
    Canvas* canvas = ui::CreateCanvas("Tutorial", 30, root);
    GameObject* o = canvas->Owner();
    Text* text = nullptr;
    GameObject* bubble = BuildCatBubble(o, catY, &text);

    TutController* tut = o->AddComponent<TutController>();
    tut->conversationCat = bubble;
    tut->txtConversationCat = text;
    tut->tut1Hand = Hand(o, "tut1Hand", {60, 60}, "👇", {0, -60});
    tut->tut2Hand = Hand(o, "tut2Hand", {110, catY - 150}, "👆", {0, 36});
    BuildNewEmojiTour(o, *tut, root->GetComponentInChildren<GamePanel>(true));
}

} // namespace scenes
