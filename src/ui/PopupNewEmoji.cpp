/*
 * Presents a new piece and offers it as the next one to drop. SetUp decides whether the offer is
 * free or costs a rewarded ad and stores the matching action in callGetEmoji, which the take
 * button runs. Both ways end in OnClicekdBtnGetEmoji, which hands the piece level to CatController
 * and closes the popup. isCanClick keeps taps without effect until the intro has ended.
 */
#include "ui/PopupNewEmoji.h"

#include "ads/AdsManager.h"
#include "audio/SoundController.h"
#include "core/CatController.h"
#include "platform/object/GameObject.h"
#include "platform/store/Stores.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "services/AnalyticsManager.h"
#include "shop/DataSkinInfo.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"
#include "tutorial/TutController.h"

#include <string>

using namespace platform;

PopupNewEmoji::PopupNewEmoji()
{
    conduct.slot = PopupOpening::NewEmoji;
    conduct.stopsPhysics = true;
    conduct.stopsTime = true;
    conduct.pausesGameSfx = true;
    conduct.openSound = SoundType::NewPopup;
    conduct.carriesMrec = true;
    conduct.lockDuringIntro = true;
}

void PopupNewEmoji::OnCreated()
{
    PopupBase::OnCreated();
    WireButton(btnContinue, [this] { OnClickedBtnContinue(); });
    // Looks up callGetEmoji at the tap and not here, because SetUp replaces it; before SetUp has
    // run, the tap does nothing.
    WireButton(btnGetEmoji,
               [this]
               {
                   if (callGetEmoji) callGetEmoji();
               });
    if (!btnDismiss) btnDismiss = btnContinue;
}

void PopupNewEmoji::OnEnabled()
{
    isCanClick = false;
    PopupBase::OnEnabled();
}

void PopupNewEmoji::SetUp(int type, int emojiIn)
{
    // Free only in Core with a stored count of 0. A count of 1 in Core, or another mode with any
    // count, makes it paid.
    const bool paid = Saves().Load<int>(UltillityString::TimesFreeGetEmojiNew, 0) > 0 ||
                      GlobalConfig::Ins()->modeCurr != ModePlay::Core;
    if (GameObject* o = goIconAds.Get()) o->SetActive(paid);
    // The free offer hides Continue and shows the hand, which leaves taking the piece as the way
    // on.
    if (Button* b = btnContinue.Get()) b->Owner()->SetActive(paid);
    if (GameObject* o = imageHandTut.Get()) o->SetActive(!paid);
    // The actions hold a handle and not this, so a call that comes after the popup is gone finds
    // null and returns.
    Handle<PopupNewEmoji> self(this);
    if (paid)
        callGetEmoji = [self]
        {
            PopupNewEmoji* popup = self.Get();
            AdsManager* ads = AdsManager::Instance.Get();
            if (!popup || !popup->isCanClick || !ads) return;
            ads->ShowRewarded(
                [self]
                {
                    // Looked up and checked again because the popup may have closed or stopped
                    // taking taps while the ad was showing.
                    PopupNewEmoji* p = self.Get();
                    if (p && p->AcceptsTaps()) p->OnClicekdBtnGetEmoji();
                },
                "");
        };
    else
        callGetEmoji = [self]
        {
            PopupNewEmoji* popup = self.Get();
            if (!popup || !popup->isCanClick) return;
            // Counted at the tap and before the piece is given, so the next SetUp finds the free
            // take used.
            Saves().Save<int>(UltillityString::TimesFreeGetEmojiNew,
                              Saves().Load<int>(UltillityString::TimesFreeGetEmojiNew, 0) + 1);
            popup->OnClicekdBtnGetEmoji();
        };

    // _type keeps the piece level (emojiIn), not the skin set index that the type parameter
    // carries; GetNewEmoji receives it later.
    _type = emojiIn;
    DataSkinInfo* skins = GlobalConfig::Ins()->ManagerSkin.get();
    if (skins && type >= 0 && type < static_cast<int>(skins->skinList.size()))
    {
        const Skin& skin = skins->skinList[static_cast<size_t>(type)];
        if (emojiIn >= 0 && emojiIn < static_cast<int>(skin.emojiIn.size()))
        {
            const ISkin& piece = skin.emojiIn[static_cast<size_t>(emojiIn)];
            if (Text* t = txtNameEmoji.Get()) t->SetText(piece.nameInEmoji);
            if (Image* i = previewIcon.Get()) i->SetSprite(piece.emojisSprite);
        }
    }
    if (AnalyticsManager* analytics = AnalyticsManager::Instance.Get())
        analytics->LogEvent("level_" + std::to_string(emojiIn + 1));
}

void PopupNewEmoji::OnClicekdBtnGetEmoji()
{
    SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
    CatController::Ins()->GetNewEmoji(_type);
    BeforeOuttro();
}

void PopupNewEmoji::OnClickedBtnContinue()
{
    if (!isCanClick) return;
    RequestInterstitial(
        [this]
        {
            SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
            BeforeOuttro();
        });
}

void PopupNewEmoji::AfterIntroPopup()
{
    isCanClick = true;
    PopupBase::AfterIntroPopup();
}

void PopupNewEmoji::AfterOuttroPopup()
{
    PopupBase::AfterOuttroPopup();
    if (TutController* tut = TutController::Ins()) tut->OnNewEmojiPopupClosed();
}

// Takes the piece when it is free, since Continue is hidden then, and otherwise declines, so
// autoplay does not ask for a rewarded ad.
Button* PopupNewEmoji::AutoplayAnswer()
{
    GameObject* mark = goIconAds.Get();
    if (!mark || !mark->ActiveSelf()) return btnGetEmoji.Get();
    return btnContinue.Get();
}
