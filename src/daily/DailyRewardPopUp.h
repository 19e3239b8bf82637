// The login calendar popup: one view per day, claim-all, the coin flight to the home counter and
// the grants.
#pragma once

#include "daily/DailyData.h"
#include "platform/core/Object.h"
#include "platform/tween/Ease.h"
#include "platform/ui/Graphic.h"
#include "ui/PopupBase.h"

#include <vector>

namespace platform
{
class Button;
class ParticleEffect;
class RectTransform;
} // namespace platform

class DailyRewardElementUI;

class DailyRewardPopUp : public PopupBase
{
public:
    std::vector<platform::Handle<DailyRewardElementUI>> rewardDailyRewardElementUIs;
    platform::Handle<platform::Canvas> coinOj; // lifted above the popup while it is open
    platform::Handle<platform::GameObject> coinOjTarget;
    platform::Handle<platform::GameObject> coinEff;
    platform::Handle<platform::ParticleEffect> effCoinExplos;
    platform::Handle<platform::Button> closeBtn;
    std::vector<DailyData> dailyData;
    platform::EaseFunction curve;
    platform::Handle<platform::Button> btnClaim;

    DailyRewardPopUp();

    static DailyRewardPopUp* Ins();
    // Some entry of the run's calendar is Unlock.
    static bool HadPrizzDaily();
    static bool CheckPrizzDay(const DailyData& entry);

    void Close();
    void OnClickedBtnClaim();
    void OnElementClaim(int i);
    void SetReward(int day);
    static void SetClaim(TypeGift type, int amount);
    // The grant of `day`, made with or without the popup: only a stored Unlock is granted, and
    // Claimed is stored with the gifts in one transaction. False when there was nothing to grant.
    static bool GrantDay(int day);

    void AfterOuttroPopup() override;

protected:
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;
};
