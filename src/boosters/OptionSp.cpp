/*
 * Runs a two-button offer dialog whose action is stored by Setup and held back until the dialog
 * has closed. OnEnabled clears both flags, and taps stay ignored until AfterIntroPopup sets
 * isCanClick. Confirming asks for a rewarded ad; its callback only sets isUseItem and starts the
 * closing. AfterOuttroPopup then reads that flag, so a cancelled offer closes without running the
 * action.
 */
#include "boosters/OptionSp.h"

#include "ads/AdsManager.h"
#include "audio/SoundController.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"

using namespace platform;

OptionSp::OptionSp()
{
    conduct.slot = PopupOpening::Option;
    conduct.openSound = SoundType::SFXPopup;
    conduct.stopsPhysics = true;
    conduct.pausesGameSfx = true;
    conduct.carriesMrec = true;
    conduct.lockDuringIntro = true;
}

void OptionSp::OnCreated()
{
    PopupBase::OnCreated();
    WireButton(btnCancel, [this] { OnClickedBtnCancel(); });
    WireButton(btnConfirm, [this] { OnClickedBtnConfirm(); });
    // A dismiss button assigned earlier is kept; Cancel stands in only when there is none.
    if (!btnDismiss) btnDismiss = btnCancel;
}

void OptionSp::OnEnabled()
{
    PopupBase::OnEnabled();
    isUseItem = false;
    isCanClick = false;
}

void OptionSp::Setup(std::function<void()> booster, const std::string& des, bool isLaser, bool showAds)
{
    call = std::move(booster);
    isShowAds = showAds;
    if (Text* t = txtDes.Get()) t->SetText(des);
    if (Text* t = txtTitle.Get()) t->SetText(isLaser ? "Laser" : "Shuffle");
    if (GameObject* o = iconAds.Get()) o->SetActive(isShowAds);
    if (GameObject* o = iconLaser.Get()) o->SetActive(isLaser);
    if (GameObject* o = iconShuffle.Get()) o->SetActive(!isLaser);
}

void OptionSp::AfterIntroPopup()
{
    if (callShowTut) callShowTut();
    isCanClick = true;
    PopupBase::AfterIntroPopup(); // the MREC
}

void OptionSp::OnClickedBtnConfirm()
{
    if (!isCanClick) return;
    AdsManager* ads = AdsManager::Instance.Get();
    if (!ads) return;
    // The ad's callback can arrive after the dialog is gone, so it holds a handle and checks it
    // instead of capturing this.
    Handle<OptionSp> self(this);
    ads->ShowRewarded(
        [self]
        {
            OptionSp* dialog = self.Get();
            if (!dialog || !dialog->AcceptsTaps()) return;
            SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
            dialog->isUseItem = true;
            dialog->BeforeOuttro();
        },
        "");
}

void OptionSp::OnClickedBtnCancel()
{
    if (!isCanClick) return;
    SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
    BeforeOuttro();
}

void OptionSp::AfterOuttroPopup()
{
    PopupBase::AfterOuttroPopup(); // deactivated: physics on again
    if (isUseItem && call)
    {
        // Running a copy lets the booster call Setup again without replacing the function that is
        // executing.
        auto booster = call;
        booster();
    }
}
