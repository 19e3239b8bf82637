/*
 * Fills the day views from the calendar in GlobalConfig and turns claims into stored gifts.
 * OnEnabled copies dailyToday, picks the button or the note and hands each view its entry and
 * callback. A claim runs from OnClickedBtnClaim to the views, whose delayed callback comes back
 * through OnElementClaim and SetReward to GrantDay; that checks the stored state, pays out by
 * SetClaim and updates the config. SetReward then copies the calendar again and redraws the day.
 */
#include "daily/DailyRewardPopUp.h"

#include "audio/SoundController.h"
#include "core/EmojiTypes.h"
#include "daily/DailyRewardElementUI.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/store/Stores.h"
#include "platform/ui/Button.h"
#include "state/DataManager.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"

using namespace platform;

DailyRewardPopUp::DailyRewardPopUp()
{
    conduct.openSound = std::nullopt; // the home screen plays it
}

DailyRewardPopUp* DailyRewardPopUp::Ins()
{
    return Singleton<DailyRewardPopUp>::Find();
}

bool DailyRewardPopUp::HadPrizzDaily()
{
    GlobalConfig* config = Singleton<GlobalConfig>::Find();
    if (!config) return false;
    for (const DailyData& day : config->dailyToday)
        if (CheckPrizzDay(day)) return true;
    return false;
}

bool DailyRewardPopUp::CheckPrizzDay(const DailyData& entry)
{
    return entry.statsGiftDailyDay == StatsGiftDailyDay::Unlock;
}

void DailyRewardPopUp::OnCreated()
{
    Singleton<DailyRewardPopUp>::Register(this);
    PopupBase::OnCreated();
    dailyData = GlobalConfig::Ins()->dailyToday;
    WireButton(closeBtn, [this] { Close(); });
    WireButton(btnClaim, [this] { OnClickedBtnClaim(); });
}

void DailyRewardPopUp::OnDestroyed()
{
    Singleton<DailyRewardPopUp>::Unregister(this);
    PopupBase::OnDestroyed();
}

void DailyRewardPopUp::OnEnabled()
{
    PopupBase::OnEnabled();
    // Copied afresh at each opening, and before ShowClaimOrNote, which builds the note from
    // dailyData.
    dailyData = GlobalConfig::Ins()->dailyToday;
    ShowClaimOrNote(HadPrizzDaily());
    if (Canvas* c = coinOj.Get()) c->SetOverrideSorting(true);
    Handle<DailyRewardPopUp> self(this);
    // Stops at the shorter list, so spare views keep their old content and spare days have no
    // view.
    for (size_t i = 0; i < rewardDailyRewardElementUIs.size() && i < dailyData.size(); ++i)
        if (DailyRewardElementUI* view = rewardDailyRewardElementUIs[i].Get())
        {
            view->id = static_cast<int>(i);
            view->EvtClaimClick = [self](int day)
            {
                if (DailyRewardPopUp* p = self.Get())
                    p->OnElementClaim(day);
                else
                    GrantDay(day); // the popup is gone: the grant is still made
            };
            view->SetUp(dailyData[i]);
        }
}

void DailyRewardPopUp::OnDisabled()
{
    PopupBase::OnDisabled();
    if (Canvas* c = coinOj.Get()) c->SetOverrideSorting(false);
}

void DailyRewardPopUp::Close()
{
    SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
    BeforeOuttro();
}

void DailyRewardPopUp::AfterOuttroPopup()
{
    PopupBase::AfterOuttroPopup();
}

void DailyRewardPopUp::OnClickedBtnClaim()
{
    // Each open day's view starts its own delayed grant, so two open days make two separate
    // batches.
    for (size_t i = 0; i < dailyData.size() && i < rewardDailyRewardElementUIs.size(); ++i)
        if (CheckPrizzDay(dailyData[i]))
            if (DailyRewardElementUI* view = rewardDailyRewardElementUIs[i].Get()) view->OnClaimClicked();
    // The grants are still pending here and dailyData still says Unlock, so false is passed
    // outright instead of asking HadPrizzDaily. The note is not upset by this, since NextGiftText
    // looks only for Locked.
    ShowClaimOrNote(false);
}

void DailyRewardPopUp::ShowClaimOrNote(bool claimable)
{
    if (Button* b = btnClaim.Get()) b->Owner()->SetActive(claimable);
    if (Text* t = txtNextGift.Get())
    {
        t->Owner()->SetActive(!claimable);
        if (!claimable) t->SetText(NextGiftText(dailyData));
    }
}

std::string DailyRewardPopUp::NextGiftText(const std::vector<DailyData>& days)
{
    // Every new login day unlocks the next entry, so the first locked one comes next.
    for (const DailyData& day : days)
        if (day.statsGiftDailyDay == StatsGiftDailyDay::Locked)
            return "Come back tomorrow for DAY " + std::to_string(day.idDay + 1);
    // Reached when no entry is Locked, which includes an empty list and days still waiting at
    // Unlock.
    return "All gifts claimed!";
}

void DailyRewardPopUp::OnElementClaim(int i)
{
    SetReward(i);
}

bool DailyRewardPopUp::GrantDay(int day)
{
    GlobalConfig* config = Singleton<GlobalConfig>::Find();
    // A day outside the calendar is refused before anything is stored.
    if (!config || day < 0 || day >= static_cast<int>(config->dailyToday.size())) return false;
    const DailyData entry = config->dailyToday[static_cast<size_t>(day)];
    const std::string key = std::string(StringDailyReward::DayReward) + std::to_string(entry.idDay);
    bool granted = false;
    Saves().Batch(
        [&]
        {
            // A second claim of the same day (the popup closed and opened again within the
            // grant's delay) finds Claimed and grants nothing.
            if (Saves().Load<StatsGiftDailyDay>(key, StatsGiftDailyDay::Locked) != StatsGiftDailyDay::Unlock)
                return;
            Saves().Save<StatsGiftDailyDay>(key, StatsGiftDailyDay::Claimed);
            if (entry.typeGiftFirst != TypeGift::None) SetClaim(entry.typeGiftFirst, entry.valueFirst);
            if (entry.typeGiftSecond != TypeGift::None) SetClaim(entry.typeGiftSecond, entry.valueSecond);
            granted = true;
        });
    // Done after the batch and even if nothing was granted; SetReward reads dailyToday straight
    // after this call.
    config->UpdateDataRewardDaily(day);
    return granted;
}

void DailyRewardPopUp::SetReward(int day)
{
    GrantDay(day);
    GlobalConfig* config = GlobalConfig::Ins();
    // Must follow GrantDay, or the day would be redrawn with its old state.
    dailyData = config->dailyToday;
    if (day >= 0 && day < static_cast<int>(dailyData.size()) &&
        day < static_cast<int>(rewardDailyRewardElementUIs.size()))
        if (DailyRewardElementUI* view = rewardDailyRewardElementUIs[static_cast<size_t>(day)].Get())
            view->SetUp(dailyData[static_cast<size_t>(day)]);
}

// Pays one gift. What amount means depends on type: 50 is fifty coins for Coin, but background
// index 50 for BGTheme.
void DailyRewardPopUp::SetClaim(TypeGift type, int amount)
{
    switch (type)
    {
    case TypeGift::Coin:
        DataManager::Ins()->user.AddCoinAnimPanelHome(amount);
        break;
    case TypeGift::BGTheme:
        // Ownership is one flag per background: index 3 sets the key made of BGOwner and 3.
        Saves().Save<bool>(std::string(UltillityString::BGOwner) + std::to_string(amount), true);
        break;
    case TypeGift::EmojiSkin:
        // A number outside the skin sets stores nothing; the others are cast to TYPEEMOJI, whose
        // name ends the key.
        if (amount >= 0 && amount < kSkinSetCount)
            Saves().Save<bool>(std::string(UltillityString::SkinOwner) +
                                   TypeEmojiName(static_cast<TYPEEMOJI>(amount)),
                               true);
        break;
    case TypeGift::None:
        break;
    }
}
