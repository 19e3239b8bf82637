#include "ui/PopupComplete.h"

#include "ads/AdsManager.h"
#include "audio/SoundController.h"
#include "boosters/GamePanel.h"
#include "core/CatController.h"
#include "platform/anim/Animator.h"
#include "platform/anim/ParticleEffect.h"
#include "platform/core/Singleton.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/store/Stores.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "services/AnalyticsManager.h"
#include "shop/DataSkinInfo.h"
#include "state/DataManager.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"
#include "ui/SceneFlow.h"

#include <algorithm>
#include <string>

using namespace platform;

namespace
{
constexpr float kClaimToClose = 2.0f; // game seconds from a claim to the close
constexpr float kCrownDelay = 1.0f;   // game seconds

std::string EmojisOwnedKey()
{
    return std::string(UltillityString::SkinOwner) + TypeEmojiName(TYPEEMOJI::Emojis);
}

Animator* ArrowAnimator(const Handle<RectTransform>& arrow)
{
    RectTransform* rect = arrow.Get();
    return rect ? rect->Owner()->GetComponent<Animator>() : nullptr;
}
} // namespace

void ItemResult::SetUpItem(SpriteRef sprite, int amount)
{
    if (Image* i = icon.Get()) i->SetSprite(std::move(sprite));
    if (Text* t = txtAmount.Get()) t->SetText("x" + std::to_string(amount));
}

PopupComplete::PopupComplete()
{
    animate = PopUpAnimate::NONE;
    destroyOnClose = false;
    conduct.slot = PopupOpening::Result;
    conduct.stopsPhysics = true;
    conduct.openSound = SoundType::ResultPopup;
}

void PopupComplete::OnCreated()
{
    PopupUI::OnCreated();
    if (!IsEnabled()) return; // a duplicate
    WireButton(btnSkip, [this] { OnClickedBtnSkip(); });
    WireButton(btnXCoin, [this] { OnClickBtnXCoin(); });
    const bool paidFromNowOn = Saves().Load<bool>(kResultFirstFree, false);
    if (GameObject* mark = iconAdsBtnXcoin.Get()) mark->SetActive(paidFromNowOn);
    if (Button* skip = btnSkip.Get()) skip->Owner()->SetActive(paidFromNowOn);
    Saves().Save<bool>(kResultFirstFree, true);
    if (Text* t = txtCoin.Get()) colorTxtCoin = t->GetColor();
}

void PopupComplete::OnEnabled()
{
    PopupUI::OnEnabled(); // the popup conduct; the window is never hidden, so no show runs
    CatController* cat = CatController::Ins();
    coinCurr = cat->coinEarned;
    isClaimed = false;
    m_coinsAdded = false;
    if (CanvasGroup* group = btnHideXCoin.Get()) group->SetInteractable(true);
    if (Animator* a = ArrowAnimator(arrow)) a->SetEnabled(true);
    Setup();
    SetupDataScoreRankPlayer();
    if (AnalyticsManager* analytics = AnalyticsManager::Instance.Get())
    {
        analytics->LogLevelFailNoParamEvent();
        analytics->LogLevelCompleteNoParamEvent();
    }
    if (Saves().Load<bool>(EmojisOwnedKey(), false)) Saves().Save<bool>(UltillityString::FirstNewSkin, true);
}

void PopupComplete::Setup()
{
    CatController* cat = CatController::Ins();
    DataSkinInfo* skins = GlobalConfig::Ins()->ManagerSkin.get();
    Skin* skin = skins ? skins->EquippedSkin() : nullptr;
    for (size_t i = 0; i < items.size(); ++i)
    {
        ItemResult* item = items[i].Get();
        if (!item) continue;
        SpriteRef sprite = skin && i < skin->emojiIn.size() ? skin->emojiIn[i].emojisSprite : nullptr;
        int amount = i < cat->amountEmoji.size() ? cat->amountEmoji[i] : 0;
        item->SetUpItem(sprite, amount);
    }
    GameObject* crown = highestIcon.Get();
    if (crown && crown->ActiveSelf()) return;
    // Slot 0 still holds the best score from before this game.
    if (DataManager::Ins()->user.RankScore(0) < cat->scoreControl)
    {
        if (ParticleEffect* fx = effectHigh.Get()) fx->Play();
        Invoke("ActiveHighScore", kCrownDelay, [this] { ActiveHighScore(); });
    }
}

void PopupComplete::ActiveHighScore()
{
    if (GameObject* crown = highestIcon.Get()) crown->SetActive(true);
    SoundController::Ins()->PlayOneShot(SoundType::Crown);
}

void PopupComplete::SetupDataScoreRankPlayer()
{
    DataManager::Ins()->user.InsertRankScore(CatController::Ins()->scoreControl);
}

void PopupComplete::AfterIntroPopup()
{
    PopupUI::AfterIntroPopup();
    AddScore();
    AddCoin();
}

void PopupComplete::AddScore()
{
    SoundController::Ins()->PlayOneShot(SoundType::Score);
    Text* t = txtScore.Get();
    if (!t) return;
    StartRoutine(GlobalConfig::Ins()->IEShowAnimRunTextCurrencyOneTimes(0, CatController::Ins()->scoreControl,
                                                                        t, t->Owner()));
}

void PopupComplete::AddCoin()
{
    const int earned = CatController::Ins()->coinEarned;
    GlobalConfig* config = GlobalConfig::Ins();
    if (Text* t = txtCoin.Get())
        StartRoutine(config->IEShowAnimRunTextCurrencyOneTimes(colorTxtCoin, 0, earned, t, t->Owner()));
    if (Text* t = txtBtnCoin.Get())
        StartRoutine(config->IEShowAnimRunTextCurrencyOneTimes(t->GetColor(), 0, earned, t, t->Owner()));
    FitBtnCoin(static_cast<long long>(earned) * kMaxMultiplier);
}

void PopupComplete::FitBtnCoin(long long largest)
{
    Text* t = txtBtnCoin.Get();
    if (!t) return;
    const int digits = static_cast<int>(std::to_string(std::max(0LL, largest)).size());
    t->SetFontSize(digits <= kBtnCoinDigits ? kBtnCoinSize : kBtnCoinSize * kBtnCoinDigits / digits);
}

int PopupComplete::CalXCoin(float x)
{
    if (x < -272.0f) return 2;
    if (x < -170.0f) return 3;
    if (x < -62.0f) return 4;
    if (x < 57.0f) return kMaxMultiplier;
    if (x < 159.0f) return 4;
    if (x < 267.0f) return 3;
    if (x < 367.0f) return 2;
    return 1;
}

int PopupComplete::CalXCoin(const RectTransform* posx) const
{
    return posx ? CalXCoin(posx->AnchoredPosition().x) : 1;
}

void PopupComplete::OnFrame()
{
    PopupUI::OnFrame();
    UpdateCoinBonusFollowArrow();
}

void PopupComplete::UpdateCoinBonusFollowArrow()
{
    if (isClaimed) return;
    coinXcoin = CatController::Ins()->coinEarned * CalXCoin(arrow.Get());
    if (Text* t = txtBtnCoin.Get()) t->SetText(std::to_string(coinXcoin));
}

void PopupComplete::OnClickBtnXCoin()
{
    if (isClaimed) return;
    GameObject* mark = iconAdsBtnXcoin.Get();
    if (!mark || !mark->ActiveSelf())
    {
        isClaimed = true;
        OnXCoin();
        return;
    }
    AdsManager* ads = AdsManager::Instance.Get();
    if (!ads) return;
    Handle<PopupComplete> self(this);
    ads->ShowRewarded(
        [self]
        {
            PopupComplete* popup = self.Get();
            if (!popup || popup->isClaimed || !popup->AcceptsTaps()) return;
            popup->isClaimed = true;
            popup->OnXCoin();
        },
        "");
}

void PopupComplete::OnXCoin()
{
    SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
    if (Animator* a = ArrowAnimator(arrow)) a->SetEnabled(false);
    GetXCoin();
    if (CanvasGroup* group = btnHideXCoin.Get()) group->SetInteractable(false);
    Invoke("BeforeOuttro", kClaimToClose, [this] { BeforeOuttro(); });
}

void PopupComplete::GetXCoin()
{
    const int earned = CatController::Ins()->coinEarned;
    coinCurr = coinXcoin;
    GlobalConfig* config = GlobalConfig::Ins();
    if (Text* t = txtCoin.Get())
        StartRoutine(
            config->IEShowAnimRunTextCurrencyOneTimes(colorTxtCoin, earned, coinCurr, t, t->Owner()));
    if (Text* t = txtBtnCoin.Get())
        StartRoutine(
            config->IEShowAnimRunTextCurrencyOneTimes(t->GetColor(), earned, coinCurr, t, t->Owner()));
}

void PopupComplete::OnClickedBtnSkip()
{
    if (isClaimed) return; // the claim closes the popup by itself
    RequestInterstitial(
        [this]
        {
            SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
            BeforeOuttro();
        });
}

void PopupComplete::AddCoinsOnce()
{
    if (m_coinsAdded) return;
    m_coinsAdded = true;
    DataManager::Ins()->user.AddCoin(coinCurr);
    ++s_games;
    s_coins += coinCurr;
    LogDebug(Str("PopupComplete: ", coinCurr, " coins added"));
}

bool PopupComplete::FirstNewSkin() const
{
    return Saves().Load<bool>(UltillityString::FirstNewSkin, false);
}

void PopupComplete::BeforeOuttro()
{
    if (IsClosing()) return;
    AddCoinsOnce();
    if (FirstNewSkin())
    {
        BeginClosingWithoutOutro();
        SceneFlow::LoadHome();
        return;
    }
    PopupUI::BeforeOuttro();
}

void PopupComplete::AfterOuttroPopup()
{
    PopupUI::AfterOuttroPopup();
    if (!FirstNewSkin() && !Saves().Load<bool>(EmojisOwnedKey(), false))
    {
        if (GamePanel* panel = Singleton<GamePanel>::Find())
        {
            panel->SetActivePopupGiveSkin(true, [] { SceneFlow::LoadHome(); });
            return;
        }
    }
    SceneFlow::LoadHome();
}

void PopupComplete::OnAppQuit()
{
    if (Owner()->ActiveInHierarchy()) AddCoinsOnce();
}

Button* PopupComplete::AutoplayAnswer()
{
    GameObject* mark = iconAdsBtnXcoin.Get();
    const bool free = !mark || !mark->ActiveSelf();
    if (free) return btnXCoin.Get();
    Button* skip = btnSkip.Get();
    return skip && skip->Owner()->ActiveInHierarchy() ? skip : nullptr;
}
