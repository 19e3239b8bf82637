/*
 * Runs the home screen: it wires the buttons, keeps the coin label up to date and switches between
 * the Home, Challenge and Shop pages. A page button first checks that its page is not already
 * open, then passes the switch to HomeInterstitial as a callback, so statsPanelHome keeps the old
 * page until that callback runs. Each switch sets the same shared state: the top UI, the challenge
 * page, the shop, the current page and the lit bottom tab. Coin changes arrive through two
 * UserData callbacks, set on creation and cleared on destruction.
 */
#include "ui/PanelHome.h"

#include "audio/SoundController.h"
#include "core/EmojiManager.h"
#include "daily/DailyRewardPopUp.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "services/AnalyticsManager.h"
#include "shop/Shop.h"
#include "state/DataManager.h"
#include "state/GameEnums.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"
#include "state/UserData.h"
#include "ui/UIHomeManager.h"

using namespace platform;

namespace
{
void Play(SoundType type)
{
    if (SoundController* sound = Singleton<SoundController>::Find()) sound->PlayOneShot(type);
}

// Can be null, so callers test the result before they use it.
UIHomeManager* Directory()
{
    return Singleton<UIHomeManager>::Find();
}

Shop* HomeShop()
{
    UIHomeManager* d = Directory();
    return d ? d->shop.Get() : nullptr;
}
} // namespace

PanelHome* PanelHome::Ins()
{
    return Singleton<PanelHome>::Ins();
}

void PanelHome::OnCreated()
{
    Singleton<PanelHome>::Register(this);
    GlobalConfig::Ins()->sceneGame = SceneGame::Home;
    if (Animator* a = animator1.Get()) a->SetBool("isOnSelect", true);
    isOnClicked = false;
    // The UserData callbacks are held outside this panel, so they capture a handle and test it on
    // each call rather than relying on a raw pointer.
    Handle<PanelHome> self(this);
    UserData::homeCoinLabel = [self](int, int)
    {
        if (PanelHome* h = self.Get()) h->UpdateCoin();
    };
    UserData::homeCoinLabelAnim = [self](int from, int to)
    {
        if (PanelHome* h = self.Get()) h->UpdateCoinAnim(from, to);
    };
}

void PanelHome::OnDestroyed()
{
    Singleton<PanelHome>::Unregister(this);
    UserData::homeCoinLabel = nullptr;
    UserData::homeCoinLabelAnim = nullptr;
}

void PanelHome::OnStarted()
{
    Time::SetScale(1.0f);
    if (Button* b = btnPlayModeCore.Get()) b->onClick.AddListener([this] { OnClickedBtnModeCore(); });
    if (Button* b = btnSetting.Get()) b->onClick.AddListener([this] { OnClickedBtnSetting(); });
    if (Button* b = btnShop.Get()) b->onClick.AddListener([this] { OnClickedBtnShop(); });
    if (Button* b = btnDailyReward.Get()) b->onClick.AddListener([this] { OnClickedBtnDailyReward(); });
    if (Button* b = btnChallenge.Get()) b->onClick.AddListener([this] { OnClickedBtnChallenge(); });
    if (Button* b = btnHome.Get()) b->onClick.AddListener([this] { OnClickedHome(); });
    ShowDailyGiftLogin();
    UpdateCoin();
    CheckNotiDaily();
    if (SoundController* sound = Singleton<SoundController>::Find())
        sound->PlayMusic(SoundType::BGHome, 0.3f);
    GlobalConfig* config = GlobalConfig::Ins();
    // The loading panel belongs to the config, not to this screen; it goes away once the coin
    // label and the daily dot are set.
    if (GameObject* loading = config->panelLoading.Get()) loading->SetActive(false);
    if (config->isCheatGame)
        if (RectTransform* bottom = tfBottomUI.Get()) bottom->SetAnchoredPosition(Vec2{0.0f, 10.0f});
    ResetAnimEmojiHome();
}

// Shows the stored balance at once. A count still running is stopped first, or its next step would
// write over this number.
void PanelHome::UpdateCoin()
{
    StopRoutine(m_coinCount);
    m_coinCount = 0;
    if (Text* t = txtCoin.Get()) t->SetText(std::to_string(DataManager::Ins()->user.coinUser()));
}

// Counts the label from valueStart to cur, for example from 100 to 150 after a gift of 50. The
// routine's id is kept so that the next coin update can stop it.
void PanelHome::UpdateCoinAnim(int valueStart, int cur)
{
    // A second gift while a count runs would leave two counts racing for the label.
    StopRoutine(m_coinCount);
    Text* t = txtCoin.Get();
    if (!t) return;
    m_coinCount =
        StartRoutine(GlobalConfig::Ins()->IEShowAnimRunTextCurrencyMulti(valueStart, cur, t, t->Owner()));
}

// Opens the daily reward at most once per new-day flag: the flag is cleared here even when no
// popup was found. It runs at start and on each return to Home.
void PanelHome::ShowDailyGiftLogin()
{
    GlobalConfig* config = GlobalConfig::Ins();
    if (!config->isDayNew()) return;
    if (UIHomeManager* d = Directory())
        if (DailyRewardPopUp* popup = d->dailyRewardPopUp.Get()) popup->Owner()->SetActive(true);
    config->isDayNew(false);
}

void PanelHome::CheckNotiDaily()
{
    if (!isUseDotNoti) return;
    if (GameObject* dot = notiObj.Get()) dot->SetActive(DailyRewardPopUp::HadPrizzDaily());
}

// Each icon makes its own random pick from the equipped skin, so the two can differ. An icon keeps
// its present sprite when the pick is empty.
void PanelHome::ResetAnimEmojiHome()
{
    EmojiManager* emojis = Singleton<EmojiManager>::Find();
    if (!emojis) return;
    int equipped = static_cast<int>(Saves().Load<TYPEEMOJI>(UltillityString::SkinEquiped, TYPEEMOJI::Emojis));
    for (Image* icon : {icon1.Get(), icon2.Get()})
        if (icon)
            if (SpriteRef sprite = emojis->GetSkinRandom(equipped)) icon->SetSprite(sprite);
}

void PanelHome::UPdatePanelHome()
{
    Image* bg = imageBG.Get();
    // With nothing saved, background 0 is used.
    SpriteRef sprite = GlobalConfig::Ins()->SpriteBG(Saves().Load<int>(UltillityString::BGEquiped, 0));
    if (bg && sprite) bg->SetSprite(sprite);
}

// All three tab images go off before one comes on, so at most one stays lit; null leaves them all
// dark.
void PanelHome::UpdateBottomUI(Image* btnCurr)
{
    for (Image* image : {imageBtnShop.Get(), imageBtnChallenge.Get(), imageBtnHome.Get()})
        if (image) image->Owner()->SetActive(false);
    if (btnCurr) btnCurr->Owner()->SetActive(true);
}

void PanelHome::OnClickedHome()
{
    if (statsPanelHome == StatsPanelHome::Home) return;
    Play(SoundType::SFXButton);
    Handle<PanelHome> self(this);
    HomeInterstitial(
        [self]
        {
            PanelHome* h = self.Get();
            if (!h) return;
            // Both are shown again whichever page was open: Challenge hides only the top UI, while
            // Shop hides the play button too.
            if (GameObject* top = h->topUI.Get()) top->SetActive(true);
            if (Button* play = h->btnPlayModeCore.Get()) play->Owner()->SetActive(true);
            Play(SoundType::SFXButton);
            if (UIHomeManager* d = Directory()) d->CloseChallenge();
            if (Shop* shop = HomeShop()) shop->ClosePopup({});
            h->ShowDailyGiftLogin();
            h->statsPanelHome = StatsPanelHome::Home;
            h->UpdateBottomUI(h->imageBtnHome.Get());
        },
        "Click_btn_Home");
}

void PanelHome::OnClickedBtnChallenge()
{
    UIHomeManager* directory = Directory();
    // Tests the page itself as well as statsPanelHome, since either can show that Challenge is
    // already open.
    if (statsPanelHome == StatsPanelHome::Challenge || (directory && directory->IsChallengeActive())) return;
    Play(SoundType::SFXButton);
    // Puts the list back at its origin, so an earlier scroll position does not carry over.
    if (RectTransform* content = viewportChallenge.Get()) content->SetAnchoredPosition(Vec2{0.0f, 0.0f});
    Handle<PanelHome> self(this);
    HomeInterstitial(
        [self]
        {
            PanelHome* h = self.Get();
            if (!h) return;
            // Logged inside the callback, so it counts pages opened rather than taps.
            if (AnalyticsManager* analytics = AnalyticsManager::Instance.Get())
                analytics->LogEvent("Click_btn_Challenge");
            if (GameObject* top = h->topUI.Get()) top->SetActive(false);
            Play(SoundType::SFXPopup);
            if (UIHomeManager* d = Directory()) d->OpenChallenge();
            if (Shop* shop = HomeShop()) shop->ClosePopup({});
            h->statsPanelHome = StatsPanelHome::Challenge;
            h->UpdateBottomUI(h->imageBtnChallenge.Get());
        },
        "Click_Btn_Challenge");
}

void PanelHome::OnClickedBtnShop()
{
    if (statsPanelHome == StatsPanelHome::Shop) return;
    // Covers a shop that is active although statsPanelHome does not say Shop.
    if (Shop* shop = HomeShop(); shop && shop->Owner()->ActiveSelf()) return;
    Play(SoundType::SFXButton);
    Handle<PanelHome> self(this);
    HomeInterstitial(
        [self]
        {
            PanelHome* h = self.Get();
            if (!h) return;
            if (GameObject* top = h->topUI.Get()) top->SetActive(false);
            if (Button* play = h->btnPlayModeCore.Get()) play->Owner()->SetActive(false);
            if (UIHomeManager* d = Directory()) d->CloseChallenge();
            if (Shop* shop = HomeShop()) shop->Owner()->SetActive(true);
            h->statsPanelHome = StatsPanelHome::Shop;
            h->UpdateBottomUI(h->imageBtnShop.Get());
        },
        "Click_Btn_Shop");
}

// Opens the popup over the current page, whatever the new-day flag says. The page state stays as
// it is, so the callback needs no handle to this panel.
void PanelHome::OnClickedBtnDailyReward()
{
    Play(SoundType::SFXButton);
    HomeInterstitial(
        []
        {
            Play(SoundType::SFXPopup);
            if (UIHomeManager* d = Directory())
                if (DailyRewardPopUp* popup = d->dailyRewardPopUp.Get()) popup->Owner()->SetActive(true);
        },
        "Click_btn_Daily");
}

// The scene loads asynchronously and the button can still be tapped meanwhile. isOnClicked lets
// only the first tap through, and it is reset in OnCreated.
void PanelHome::OnClickedBtnModeCore()
{
    if (isOnClicked) return;
    isOnClicked = true;
    Play(SoundType::SFXButton);
    if (AnalyticsManager* analytics = AnalyticsManager::Instance.Get())
        analytics->LogLevelStartNoParamEvent();
    // Set before the load is requested, so the mode is in place when the game scene starts.
    GlobalConfig::Ins()->modeCurr = ModePlay::Core;
    Engine::Current().LoadSceneAsync(kSceneGame);
}

// Opens directly, without going through HomeInterstitial, and leaves the current page as it is.
void PanelHome::OnClickedBtnSetting()
{
    Play(SoundType::SFXButton);
    if (UIHomeManager* d = Directory())
        if (GameObject* popup = d->popupSetting.Get()) popup->SetActive(true);
}
