// The login calendar popup: one view per day, claim-all, the coin flight to the home counter and
// the grants.
#pragma once

#include "daily/DailyData.h"
#include "platform/core/Object.h"
#include "platform/tween/Ease.h"
#include "platform/ui/Graphic.h"
#include "ui/PopupBase.h"

#include <string>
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
    // In the claim button's place when there is nothing to claim: when the next gift comes.
    platform::Handle<platform::Text> txtNextGift;

    DailyRewardPopUp();

    static DailyRewardPopUp* Ins();
    // Some entry of the run's calendar is Unlock.
    static bool HadPrizzDaily();
    static bool CheckPrizzDay(const DailyData& entry);
    // What the popup says with nothing left to claim: the next locked day, or that none is left.
    static std::string NextGiftText(const std::vector<DailyData>& days);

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

private:
    // Claim-all while some day is open, else the note on the next gift, in the same place.
    void ShowClaimOrNote(bool claimable);
};
