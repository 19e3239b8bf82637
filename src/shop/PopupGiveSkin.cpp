/*
 * Offers one skin set as a gift: Setup picks the set and shows it, Claim grants and equips it
 * after a rewarded ad, and the close button declines it. Both ways end in RunCall, which closes
 * the popup and runs the callback given to Setup. m_called lets only the first ending count until
 * the next Setup.
 */
#include "shop/PopupGiveSkin.h"

#include "ads/AdsManager.h"
#include "audio/SoundController.h"
#include "platform/core/Singleton.h"
#include "platform/store/Stores.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"

#include <algorithm>

using namespace platform;

namespace
{
constexpr const char* kFirstNewSkin = "FirstNewSkin";
}

PopupGiveSkin::PopupGiveSkin()
{
    conduct.slot = PopupOpening::Docs;
    conduct.stopsPhysics = true;
    conduct.stopsTime = true;
    conduct.pausesGameSfx = true;
    conduct.openSound = SoundType::SFXPopup;
    conduct.carriesMrec = true;
}

void PopupGiveSkin::OnCreated()
{
    PopupBase::OnCreated();
    WireButton(btnClaim, [this] { OnClickedBtnClaim(); });
    WireButton(btnClose, [this] { OnClickedBtnClose(); });
    Saves().Save<bool>(kFirstNewSkin, true);
}

void PopupGiveSkin::Setup(std::function<void()> actionNext)
{
    call = std::move(actionNext);
    m_called = false;
    // Out-of-range gifts become the nearest set: -1 gives 0 and kSkinSetCount gives the last one.
    typeSkin = static_cast<TYPEEMOJI>(std::clamp(GlobalConfig::Ins()->skinGift, 0, kSkinSetCount - 1));
    const size_t i = static_cast<size_t>(typeSkin);
    if (Image* preview = skinPreview.Get(); preview && i < setPictures.size())
        preview->SetSprite(setPictures[i]);
    if (Text* name = txtName.Get(); name && i < setNames.size()) name->SetText(setNames[i]);
}

void PopupGiveSkin::RunCall()
{
    // Both buttons lead on through the same scene change: it must start once.
    if (m_called) return;
    // Set before the callback, so that a button reached from within it finds the ending already
    // taken.
    m_called = true;
    BeginClosingWithoutOutro();
    if (call) call();
}

void PopupGiveSkin::OnClickedBtnClose()
{
    SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
    RunCall();
}

void PopupGiveSkin::OnClickedBtnClaim()
{
    Handle<PopupGiveSkin> self(this);
    // The handle is looked up when the reward arrives, since the popup may be gone by then.
    auto granted = [self]
    {
        if (PopupGiveSkin* p = self.Get()) p->Claim();
    };
    // Without an ads manager nothing is granted and the popup stays open.
    if (AdsManager* ads = AdsManager::Instance.Get()) ads->ShowRewarded(granted, "");
}

void PopupGiveSkin::Claim()
{
    // A reward arriving after the close button has ended the popup grants nothing.
    if (m_called) return;
    SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
    const TYPEEMOJI set = typeSkin;
    // One transaction: a crash cannot leave the set equipped but not owned.
    Saves().Batch(
        [set]
        {
            Saves().Save<bool>(std::string(UltillityString::SkinOwner) + TypeEmojiName(set), true);
            Saves().Save<TYPEEMOJI>(UltillityString::SkinEquiped, set);
            Saves().Save<bool>(kFirstNewSkin, true);
            Saves().Save<bool>("isClaimedNewSkin", true);
        });
    RunCall();
}
