#include "tutorial/TutStore.h"

#include "audio/SoundController.h"
#include "daily/DailyRewardPopUp.h"
#include "platform/app/App.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/store/Stores.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "shop/Shop.h"
#include "shop/ShopItems.h"
#include "state/UltillityString.h"
#include "ui/PanelHome.h"
#include "ui/UIHomeManager.h"

using namespace platform;

namespace
{
void Show(const Handle<GameObject>& o, bool on)
{
    if (GameObject* g = o.Get()) g->SetActive(on);
}
void Lift(const Handle<Canvas>& c, bool on)
{
    if (Canvas* canvas = c.Get()) canvas->SetOverrideSorting(on);
}
void Freeze(const Handle<ScrollRect>& s, bool frozen)
{
    if (ScrollRect* scroll = s.Get()) scroll->SetEnabled(!frozen);
}
// Only the lifted control takes taps: keys and pads start on it, so Enter follows the tour.
void FocusOn(const Handle<Canvas>& lifted)
{
    if (Canvas* c = lifted.Get())
        FocusSystem::StartGuidedStep(c->Owner()->GetComponentInChildren<Button>(true));
}
bool Stored(const char* key)
{
    return Saves().Load<bool>(key, false);
}

// Puts the note just above the target (centred across the screen), or just below it when the
// screen's top leaves no room: near what the hand points at, over neither it nor its row.
void PlaceNextTo(GameObject* note, const RectTransform* target)
{
    RectTransform* rect = note ? note->Rect() : nullptr;
    const RectTransform* screen = note && note->Parent() ? note->Parent()->Rect() : nullptr;
    if (!rect || !target || !screen) return;
    constexpr float kGap = 28.0f / kCanvasUnitsPerWorldUnit;
    const auto t = target->WorldCorners(); // bottom-left, top-left, top-right, bottom-right
    const float half = rect->Size().y * 0.5f / kCanvasUnitsPerWorldUnit;
    const float screenTop = screen->WorldCorners()[1].y;
    float y = t[1].y + kGap + half;
    if (y + half > screenTop) y = t[0].y - kGap - half;
    const Vec3 at = note->Position();
    note->SetPosition(Vec3{at.x, y, at.z});
}
// Centres the note in the band between the bottom of one rect and the top of the one below it.
void PlaceBetween(GameObject* note, const RectTransform* above, const RectTransform* below)
{
    if (!note || !above || !below) return;
    const float y = (above->WorldCorners()[0].y + below->WorldCorners()[1].y) * 0.5f;
    const Vec3 at = note->Position();
    note->SetPosition(Vec3{at.x, y, at.z});
}
} // namespace

TutStore* TutStore::Ins()
{
    return Singleton<TutStore>::Find();
}

void TutStore::OnCreated()
{
    Singleton<TutStore>::Register(this);
    if (Button* free = btnFree.Get()) free->onClick.AddListener([this] { OnClickedBtnFreeBG(); });
}

void TutStore::OnDestroyed()
{
    Singleton<TutStore>::Unregister(this);
    isTutChallenge = false;
}

void TutStore::OnStarted()
{
    // The shop tour comes on the first home screen after the first game; the Challenge tour on
    // a later one.
    if (!Stored(UltillityString::TutDone)) return;
    // Tours are for a player at a window: headless runs (bots, their recordings and replays,
    // screenshots) leave them out; a window run's replay has them as the run had.
    if (App* app = App::Current(); app && !app->WindowPlay() && !runHeadless) return;
    if (!Stored(UltillityString::TutStore))
        m_tour = Tour::Shop;
    else if (!Stored(UltillityString::TutChallenge))
        m_tour = Tour::Challenge;
}

void TutStore::OnFrame()
{
    if (m_tour == Tour::None) return;
    UIHomeManager* home = Singleton<UIHomeManager>::Find();
    if (!home) return;
    if (m_step == 0)
    {
        // After the daily gift, on the Home tab.
        DailyRewardPopUp* daily = home->dailyRewardPopUp.Get();
        PanelHome* panel = home->home.Get();
        if ((daily && daily->Owner()->ActiveSelf()) || !panel ||
            panel->statsPanelHome != StatsPanelHome::Home)
            return;
        m_step = 1;
        if (m_tour == Tour::Shop)
            ActiveTut1();
        else
            ActiveTutChallenge();
        return;
    }
    if (m_tour == Tour::Shop)
    {
        Shop* s = shop.Get();
        if (m_step == 1 && s && s->IsIntroDone())
        {
            DeActiceTut1();
            ActiveTut2();
            m_step = 2;
        }
        else if (m_step == 2 && s && s->typeCurr == TypeShop::ShopBG)
        {
            ActiveTut3();
            m_step = 3;
        }
        else if (m_step == 2)
        {
            // Its bubble under the tab, above the first row, as the page lays out and slides in.
            if (Canvas* tab = btnBgShop.Get(); tab && s && !s->skinShopList.empty() && s->skinShopList[0])
                PlaceBetween(tut2.Get(), tab->Owner()->Rect(), s->skinShopList[0]->Owner()->Rect());
        }
        else if (m_step == 3)
        {
            // Its bubble next to the free background, as the page lays out and slides in.
            if (Canvas* item = btnItemBgShop.Get()) PlaceNextTo(tut3.Get(), item->Owner()->Rect());
        }
    }
    else if (m_step == 2)
    {
        if (Canvas* level = canvasBtnLevel.Get()) PlaceNextTo(noteLevel.Get(), level->Owner()->Rect());
    }
    else if (m_step == 1 && home->IsChallengeActive())
    {
        DoneTutChallenge0();
        ActiveTutChallenge1();
        m_step = 2;
        // The list has no level buttons to point at: the tour ends with the tab.
        if (!canvasBtnLevel) DoneTutChallenge1();
    }
}

void TutStore::OnLevelChosen()
{
    if (m_tour == Tour::Challenge && m_step == 2) DoneTutChallenge1();
}

void TutStore::ActiveTut1()
{
    Show(handTut1, true);
    Show(tut1, true);
    Show(tut, true);
    Lift(btnStore, true);
    Show(fakeLightBtnStore, true);
    FocusOn(btnStore);
}

void TutStore::DeActiceTut1()
{
    Show(tut1, false);
    Show(handTut1, false);
    Lift(btnStore, false);
    Show(fakeLightBtnStore, false);
}

void TutStore::ActiveTut2()
{
    Lift(btnBgShop, true);
    Show(tut2, true);
    FocusOn(btnBgShop);
}

void TutStore::ActiveTut3()
{
    Show(tut2, false);
    Show(tut3, true);
    Freeze(scrollRectBG, true);
    if (Button* free = btnFree.Get()) free->Owner()->SetActive(true);
    Lift(btnItemBgShop, true);
    // Not the background tab, which stays lifted, nor the card, which only selects.
    FocusSystem::StartGuidedStep(btnFree.Get());
}

void TutStore::OnClickedBtnFreeBG()
{
    if (SoundController* sound = Singleton<SoundController>::Find()) sound->PlayOneShot(SoundType::SFXButton);
    Saves().Batch(
        []
        {
            Saves().Save<bool>(std::string(UltillityString::BGOwner) + "1", true);
            Saves().Save<int>(UltillityString::BGEquiped, 1);
        });
    // Keys stay with the background just received (its card), not the list's first.
    if (Canvas* lifted = btnItemBgShop.Get())
        if (ItemBgShop* item = lifted->Owner()->GetComponent<ItemBgShop>())
            FocusSystem::StartGuidedStep(item->btnSelf.Get());
    DoneTut();
    if (Shop* s = shop.Get())
    {
        s->ShowInteracNative();
        s->UpdateShopBGEmoji(true);
    }
}

void TutStore::DoneTut()
{
    Lift(btnBgShop, false);
    Freeze(scrollRectBG, false);
    Show(tut, false);
    Show(tut3, false);
    if (Button* free = btnFree.Get()) free->Owner()->SetActive(false);
    Lift(btnItemBgShop, false);
    Saves().Save<bool>(UltillityString::TutStore, true);
    m_tour = Tour::None;
}

void TutStore::ActiveTutChallenge()
{
    Show(tutChallengePanel, true);
    Show(noteChallenge, true);
    Lift(canvasBtnChallenge, true);
    Show(imageLightBtnChallenge, true);
    Show(handBtnChallenge, true);
    isTutChallenge = true;
    FocusOn(canvasBtnChallenge);
}

void TutStore::DoneTutChallenge0()
{
    Show(tutChallengePanel, false);
    Show(noteChallenge, false);
    Show(imageLightBtnChallenge, false);
    Show(handBtnChallenge, false);
    Lift(canvasBtnChallenge, false);
}

void TutStore::ActiveTutChallenge1()
{
    Show(tutChallengePanel, true);
    Show(handBtnLevel, true);
    Lift(canvasBtnLevel, true);
    Freeze(scrollRect, true);
    if (canvasBtnLevel) Show(noteLevel, true); // placed every frame, as the list lays out and comes in
    FocusOn(canvasBtnLevel);
}

void TutStore::DoneTutChallenge1()
{
    Show(tutChallengePanel, false);
    Show(noteLevel, false);
    Show(handBtnLevel, false);
    Lift(canvasBtnLevel, false);
    isTutChallenge = false;
    Saves().Save<bool>(UltillityString::TutChallenge, true);
    Freeze(scrollRect, false);
    m_tour = Tour::None;
}
