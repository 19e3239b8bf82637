/*
 * Prepares the shop tour and the Challenge tour and stores their parts in one TutStore. Each tour
 * has a full-screen dim layer that carries its notes and some of its hands, while the real tabs,
 * shop item and level button get a canvas of their own that can raise them above the dim.
 * Everything starts hidden or unlifted, so the home scene looks unchanged until a tour step
 * switches parts on. The shop, the home panel and the level list have to be built first, because
 * the tours attach to their controls.
 */
#include "scenes/TourBuilder.h"

#include "platform/object/GameObject.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/UiBuild.h"
#include "shop/Shop.h"
#include "shop/ShopItems.h"
#include "tutorial/HandNudge.h"
#include "tutorial/TutStore.h"
#include "ui/PanelHome.h"
#include "ui/PopupBuild.h"
#include "ui/UIHomeManager.h"

#include "challenge/ChangllengeLevel.h"

using namespace platform;
using platform::ui::Anchored;
using platform::ui::Centered;
using platform::ui::Stretch;

namespace scenes
{

namespace
{
constexpr int kDimOrder = 80;
// Must stay above kDimOrder, or a lifted control would lie under the dim layer and get no taps.
constexpr int kLiftOrder = 90;

// The order is stored in advance, but with override off the control still draws in its normal
// place. Turning override on is what lifts it over the dim.
Canvas* LiftOf(GameObject* o)
{
    Canvas* canvas = o->AddComponent<Canvas>();
    canvas->SetSortingOrder(kLiftOrder);
    canvas->SetOverrideSorting(false);
    return canvas;
}

// The white sprite is tinted dark at 62% opacity. Notes and hands parented to this layer show only
// while it is active.
GameObject* Dim(GameObject* parent, const char* name)
{
    // Takes every tap: only the lifted control, drawn over it, can be pressed.
    Image* dim = ui::CreateImage(name, parent, Stretch(), Sprite::RoundedRect(Color::White(), 0.0f),
                                 Color{0.06f, 0.03f, 0.10f, 0.62f});
    dim->Owner()->SetActive(false);
    return dim->Owner();
}

// Hidden separately from its dim layer, so that showing the layer does not bring up the notes of
// every step at once.
GameObject* Note(GameObject* parent, const char* name, Vec2 at, const char* text, Vec2 size = {820, 150},
                 float fontSize = 50)
{
    Image* card =
        ui::CreateImage(name, parent, Centered(at, size),
                        Sprite::RoundedRect(popupui::look::kCard, 40, popupui::look::kCardBorder, 6));
    card->SetRaycastTarget(false);
    popupui::Label("Text", card, Stretch(16), text, fontSize, popupui::look::kInk, true);
    card->Owner()->SetActive(false);
    return card->Owner();
}

// The nudge should follow the glyph's direction: 👇 goes with {0, -30} and 👆 with {0, 30}.
GameObject* Hand(GameObject* parent, const char* name, Vec2 at, const char* glyph, Vec2 nudge)
{
    Image* hand = ui::CreateImage(name, parent, Centered(at, {140, 140}), Sprite::Emoji(glyph, 140));
    hand->SetRaycastTarget(false);
    hand->Owner()->AddComponent<HandNudge>()->by = nudge;
    hand->Owner()->SetActive(false);
    return hand->Owner();
}

// The negative inset makes the frame 8 units larger than the control on each side, and the clear
// fill leaves only the border visible. As a child of the control it is lifted together with it.
GameObject* Glow(GameObject* around)
{
    Image* glow = ui::CreateImage("Glow", around, Stretch(-8),
                                  Sprite::RoundedRect(Color::Clear(), 44, Color::Hex(0xFFD23F), 10));
    glow->SetRaycastTarget(false);
    glow->Owner()->SetActive(false);
    return glow->Owner();
}
} // namespace

// The shop, its btnBG and home's two tab buttons are used unchecked and must exist. The shop item,
// the background page and the level list may be absent; their fields in TutStore then stay unset.
void BuildTours(GameObject* root, Shop* shop, PanelHome* home, UIHomeManager& directory)
{
    Canvas* canvas = ui::CreateCanvas("Tours", kDimOrder, root);
    GameObject* o = canvas->Owner();
    TutStore* tours = o->AddComponent<TutStore>();
    tours->shop = shop;

    // --- shop tour
    GameObject* tut = Dim(o, "tut");
    tours->tut = tut;
    GameObject* shopTab = home->btnShop->Owner();
    tours->btnStore = LiftOf(shopTab);
    tours->fakeLightBtnStore = Glow(shopTab);
    tours->tut1 = Note(tut, "tut1", {0, -520}, "Your shop is open: have a look!");
    tours->handTut1 = Hand(tut, "handTut1", {-360, -650}, "👇", {0, -30});

    GameObject* bgTab = shop->btnBG->Owner();
    tours->btnBgShop = LiftOf(bgTab);
    // Left of the hand, which points up at the tab from under it: both in the band between the
    // tabs and the first row of cards (set each frame), over no card's title.
    GameObject* tut2 = Note(tut, "tut2", {-175, 380}, "Backgrounds change your jar's look", {670, 160}, 44);
    // Made active at once because no field refers to this hand: it shows and hides with its note.
    // The note reaches 670 / 2 = 335 from its centre and the hand starts at 425 - 70 = 355, so 20
    // units lie between them.
    Hand(tut2, "Hand", {425, 20}, "👆", {0, 30})->SetActive(true);
    tours->tut2 = tut2;

    tours->tut3 = Note(tut, "tut3", {0, -520}, "This one is yours, free!");
    // The free item is the second background, index 1, so the list needs at least two entries.
    if (shop->itemBgShops.size() > 1)
        if (ItemBgShop* item = shop->itemBgShops[1].Get())
        {
            tours->btnItemBgShop = LiftOf(item->Owner());
            // Being a child of the item, the button rises above the dim with the item's lift.
            Button* free =
                popupui::MainButton("btnFree", item->Owner(), Anchored({0.5f, 0}, {0, 26}, {330, 104}),
                                    "Free", popupui::ButtonLook::Primary, 54);
            free->Owner()->SetActive(false);
            tours->btnFree = free;
        }
    if (GameObject* page = shop->panelBg.Get()) tours->scrollRectBG = page->GetComponent<ScrollRect>();

    // --- Challenge tour
    GameObject* panel = Dim(o, "tutChallengePanel");
    tours->tutChallengePanel = panel;
    GameObject* challengeTab = home->btnChallenge->Owner();
    tours->canvasBtnChallenge = LiftOf(challengeTab);
    tours->imageLightBtnChallenge = Glow(challengeTab);
    tours->noteChallenge = Note(panel, "Note", {0, -520}, "New: Challenge levels!");
    // Placed beside level 1 when its step comes, clear of the list.
    tours->noteLevel = Note(panel, "NoteLevel", {0, 0}, "Tap a level to see its targets");
    tours->handBtnChallenge = Hand(panel, "handBtnChallenge", {360, -650}, "👇", {0, -30});
    // The second step points at level 1 of the list.
    ChangllengeLevel* list = directory.levelList.Get();
    // Without a list, a first entry or a live button, the level step gets no lift, hand or
    // listener.
    if (list && !list->listLevel.empty())
        if (ButtonLevel* first = list->listLevel.front().Get())
        {
            tours->canvasBtnLevel = LiftOf(first->Owner());
            // Parented to the level button and not to the dim layer, so it moves with the button
            // when the list scrolls and is lifted with it.
            Image* hand = ui::CreateImage("handBtnLevel", first->Owner(), Centered({60, -90}, {120, 120}),
                                          Sprite::Emoji("👆", 120));
            hand->SetRaycastTarget(false);
            hand->Owner()->AddComponent<HandNudge>()->by = {0, 30};
            hand->Owner()->SetActive(false);
            tours->handBtnLevel = hand->Owner();
            if (Button* b = first->btnSelf.Get())
            {
                // The listener sits on the button and may outlive the tours, so it holds a handle
                // that yields null once TutStore is gone. It runs on each click of level 1,
                // whether or not a tour is showing.
                Handle<TutStore> self(tours);
                b->onClick.AddListener(
                    [self]
                    {
                        if (TutStore* t = self.Get()) t->OnLevelChosen();
                    });
            }
            // Climbs from the button through content and viewport to the object expected to hold
            // the ScrollRect; another nesting of the list would leave scrollRect unset or wrong.
            if (GameObject* content = first->Owner()->Parent())
                if (GameObject* viewport = content->Parent())
                    if (GameObject* view = viewport->Parent())
                        tours->scrollRect = view->GetComponent<ScrollRect>();
        }
}

} // namespace scenes
