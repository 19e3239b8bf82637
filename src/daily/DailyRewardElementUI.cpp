/*
 * Shows one calendar day and runs its claim. SetUp draws the card from the day's state;
 * OnClaimClicked gives the card its claimed look at once, sends five coin copies to the popup's
 * target and starts the grant, which follows 500 ms later. The grant goes through EvtClaimClick
 * while this view exists and otherwise straight to DailyRewardPopUp::GrantDay, so the look runs
 * ahead of the stored state.
 */
#include "daily/DailyRewardElementUI.h"

#include "audio/SoundController.h"
#include "daily/DailyRewardPopUp.h"
#include "platform/anim/ParticleEffect.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/routine/Routine.h"
#include "platform/time/Random.h"
#include "platform/tween/Tween.h"
#include "ui/PanelHome.h"

#include <cmath>

using namespace platform;

namespace
{
// The delayed grant belongs to no object: it is made even when the popup or the scene is gone.
Routine GrantLater(int day, Handle<DailyRewardElementUI> view)
{
    // As long as the coin flight, 0.5 s, so the grant falls about when the coins land.
    co_await DelayMs(500);
    DailyRewardElementUI* v = view.Get();
    // Both the view and its callback must still be there; the callback path also redraws the day.
    if (v && v->EvtClaimClick)
        v->EvtClaimClick(day);
    else
        DailyRewardPopUp::GrantDay(day);
    if (PanelHome* home = Singleton<PanelHome>::Find()) home->CheckNotiDaily();
}
} // namespace

void DailyRewardElementUI::OnCreated()
{
    TakeOriginColour();
}

void DailyRewardElementUI::TakeOriginColour()
{
    if (m_originTaken) return;
    if (Text* t = txtRewardFirst.Get())
    {
        originColorTextPrizz = t->GetColor();
        m_originTaken = true;
    }
}

void DailyRewardElementUI::SetUp(const DailyData& entry)
{
    TakeOriginColour();
    id = entry.idDay;
    if (GameObject* l = locked.Get()) l->SetActive(false);
    // idDay counts from 0: entry 0 is shown as DAY 1.
    if (Text* t = txtDay.Get()) t->SetText("DAY " + std::to_string(id + 1));
    // The second amount is written only if its block is itself switched on.
    if (GameObject* second = rewardSecond.Get(); second && second->ActiveSelf())
        if (Text* t = txtRewardSecond.Get()) t->SetText(std::to_string(entry.valueSecond));
    if (Text* t = txtRewardFirst.Get()) t->SetText(std::to_string(entry.valueFirst));
    ShowGiftPictures(entry.statsGiftDailyDay != StatsGiftDailyDay::Claimed);
    const bool open = entry.statsGiftDailyDay == StatsGiftDailyDay::Unlock;
    for (auto& h : statusUI)
        if (Image* card = h.Get()) card->SetSprite(open ? cardOpen : cardClosed);
    switch (entry.statsGiftDailyDay)
    {
    case StatsGiftDailyDay::Locked:
        if (GameObject* l = locked.Get()) l->SetActive(true);
        break;
    case StatsGiftDailyDay::Unlock:
        if (Text* t = txtRewardFirst.Get()) t->SetColor(Color::White());
        break;
    case StatsGiftDailyDay::Claimed:
        if (GameObject* l = locked.Get()) l->SetActive(true);
        if (GameObject* c = claimed.Get()) c->SetActive(true);
        break;
    }
}

void DailyRewardElementUI::OnClaimClicked()
{
    if (SoundController* sound = Singleton<SoundController>::Find()) sound->PlayOneShot(SoundType::CoinClaim);
    if (GameObject* l = locked.Get()) l->SetActive(true);
    if (GameObject* c = claimed.Get()) c->SetActive(true);

    DailyRewardPopUp* owner = popup.Get();
    Image* icon = iconRewardFirst.Get();
    GameObject* parent = owner ? owner->coinEff.Get() : nullptr;
    GameObject* target = owner ? owner->coinOjTarget.Get() : nullptr;
    // Without an icon, a parent or a target the flight is left out, yet the grant is still started
    // below.
    if (icon && parent && target)
    {
        const Vec3 from = Owner()->Position();
        const Vec3 to = target->Position();
        // Copied out of the popup because the landing callbacks may run after it is gone.
        Handle<ParticleEffect> burst = owner->effCoinExplos;
        EaseFunction curve = owner->curve;
        for (int i = 0; i < 5; ++i)
        {
            Vec2 dir = Random::InsideUnitCircle();
            const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y);
            // Scaled to length 1 so the coins start on a circle, not inside it: (0.3, 0.4) becomes
            // (0.6, 0.8). A length near zero cannot be scaled, so that coin starts at the centre.
            dir = length > 1e-5f ? Vec2{dir.x / length, dir.y / length} : Vec2{};
            // 100 canvas units around the day, whatever the canvas scale.
            const float reach = 100.0f / kCanvasUnitsPerWorldUnit;
            GameObject* coin = Instantiate(*icon->Owner(), parent);
            coin->SetPosition(Vec3{from.x + dir.x * reach, from.y + dir.y * reach, from.z});
            coin->SetLocalEuler({});
            Handle<GameObject> handle(coin);
            Tween flight = DoMove(coin, to, 0.5f).SetUpdate(true);
            if (curve) flight.SetEase(curve);
            flight.OnComplete(
                [handle, burst]
                {
                    // Runs for each coin that lands, so one claim can start the burst five times.
                    if (ParticleEffect* fx = burst.Get()) fx->Play();
                    if (GameObject* c = handle.Get()) Destroy(c);
                });
        }
    }
    // The copies are on their way: the claimed mark takes the pictures' place, on a claimed card
    // (the open card's orange under the dimming read as a fourth look).
    ShowGiftPictures(false);
    for (auto& h : statusUI)
        if (Image* card = h.Get()) card->SetSprite(cardClosed);
    // Undoes the white that SetUp gave the open day.
    if (Text* t = txtRewardFirst.Get()) t->SetColor(originColorTextPrizz);
    // A second click starts a second routine, but GrantDay then finds the day already Claimed and
    // gives nothing more.
    RunDetached(GrantLater(id, Handle<DailyRewardElementUI>(this)));
}

void DailyRewardElementUI::ShowGiftPictures(bool on)
{
    if (Image* i = iconRewardFirst.Get()) i->Owner()->SetActive(on);
    if (Image* i = iconRewardSecond.Get()) i->Owner()->SetActive(on);
}
