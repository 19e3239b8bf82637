/*
 * Offers a booster, laser or shuffle, behind an ad button or a free one. Enabling runs callEvent,
 * which is meant to call one of the ShowPanel methods; those read the booster's flag in the user
 * data to choose the button, and disabling sets that flag. The ad buttons go through Rewarded and
 * the free ones act at once, but both fire the booster on GamePanel and then start the closing
 * with BeforeOuttro. g_instance holds the popup that Find returns.
 */
#include "ui/PopupSuggest.h"

#include "ads/AdsManager.h"
#include "audio/SoundController.h"
#include "boosters/GamePanel.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Button.h"
#include "state/DataManager.h"

using namespace platform;

namespace
{
Handle<PopupSuggest> g_instance;

void FireLaser()
{
    if (GamePanel* panel = Singleton<GamePanel>::Find()) panel->UseSpEmojiLaser();
}
void FireShuffle()
{
    if (GamePanel* panel = Singleton<GamePanel>::Find()) panel->UseSpEmojiShuffle();
}
void Show(const Handle<Button>& b, bool on)
{
    if (Button* button = b.Get()) button->Owner()->SetActive(on);
}
bool Shown(const Handle<Button>& b)
{
    Button* button = b.Get();
    return button && button->Owner()->ActiveSelf();
}
} // namespace

PopupSuggest::PopupSuggest()
{
    conduct.slot = PopupOpening::Suggest;
    conduct.stopsPhysics = true;
    conduct.pausesGameSfx = true;
    conduct.openSound = SoundType::SFXPopup;
    conduct.carriesMrec = true;
}

PopupSuggest* PopupSuggest::Find()
{
    return g_instance.Get();
}

void PopupSuggest::OnCreated()
{
    PopupBase::OnCreated();
    g_instance = this;
    WireButton(btnLaser, [this] { OnClickedBtnLaser(); });
    WireButton(btnShuffle, [this] { OnClickedBtnShuffle(); });
    WireButton(btnNothanks, [this] { OnClicekdBtnNoThanks(); });
    WireButton(btnLaserNoAds, [this] { OnClickedBtnLaserNoAds(); });
    WireButton(btnShuffleNoAds, [this] { OnClickedBtnShuffleNoAds(); });
    if (!btnDismiss) btnDismiss = btnNothanks;
}

void PopupSuggest::OnDestroyed()
{
    // Another popup may have registered since, and its entry must survive the end of this one.
    if (g_instance.Get() == this) g_instance.Reset();
    PopupBase::OnDestroyed();
}

void PopupSuggest::OnEnabled()
{
    PopupBase::OnEnabled();
    if (callEvent) callEvent();
}

void PopupSuggest::OnDisabled()
{
    PopupBase::OnDisabled();
    UserData& user = DataManager::Ins()->user;
    // ShuffleShown reads the panel's own switch, so the answer still holds while the popup itself
    // is being switched off. Anything but shuffle counts as laser.
    if (ShuffleShown())
        user.FirstSuggestShuffle(true);
    else
        user.FirstSuggestLaser(true);
}

bool PopupSuggest::ShuffleShown() const
{
    GameObject* panel = panelShuffle.Get();
    return panel && panel->ActiveSelf();
}

void PopupSuggest::ShowPanelShuffle()
{
    if (GameObject* p = panelShuffle.Get()) p->SetActive(true);
    if (GameObject* p = panelLaser.Get()) p->SetActive(false);
    Show(btnShuffle, DataManager::Ins()->user.FirstSuggestShuffle());
    // Flag false: the ad button is hidden and the free one shown. Flag true: the reverse.
    Show(btnShuffleNoAds, !Shown(btnShuffle));
}

void PopupSuggest::ShowPanelLaser()
{
    if (GameObject* p = panelLaser.Get()) p->SetActive(true);
    if (GameObject* p = panelShuffle.Get()) p->SetActive(false);
    Show(btnLaser, DataManager::Ins()->user.FirstSuggestLaser());
    Show(btnLaserNoAds, !Shown(btnLaser));
}

void PopupSuggest::Rewarded(void (*fire)())
{
    AdsManager* ads = AdsManager::Instance.Get();
    if (!ads) return;
    // The ad can outlast the popup, so the callback holds a handle and looks the popup up again
    // instead of keeping this.
    Handle<PopupSuggest> self(this);
    ads->ShowRewarded(
        [self, fire]
        {
            PopupSuggest* popup = self.Get();
            // A reward that comes once the popup takes no more taps is dropped, so a closing popup
            // does not fire the booster again.
            if (!popup || !popup->AcceptsTaps()) return;
            SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
            fire();
            popup->BeforeOuttro();
        },
        "");
}

void PopupSuggest::OnClickedBtnShuffle()
{
    Rewarded(&FireShuffle);
}

void PopupSuggest::OnClickedBtnLaser()
{
    Rewarded(&FireLaser);
}

void PopupSuggest::OnClickedBtnShuffleNoAds()
{
    SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
    FireShuffle();
    BeforeOuttro();
}

void PopupSuggest::OnClickedBtnLaserNoAds()
{
    SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
    FireLaser();
    BeforeOuttro();
}

void PopupSuggest::OnClicekdBtnNoThanks()
{
    RequestInterstitial(
        [this]
        {
            SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
            BeforeOuttro();
        });
}

Button* PopupSuggest::AutoplayAnswer()
{
    // Takes the free offer when its button is shown, otherwise No thanks, so autoplay does not
    // start a rewarded ad here.
    const Handle<Button>& free = ShuffleShown() ? btnShuffleNoAds : btnLaserNoAds;
    if (Shown(free)) return free.Get();
    return btnNothanks.Get();
}
