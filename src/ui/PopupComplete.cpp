/*
 * Shows the result of a game, lets the player multiply the coins earned, pays them out and leaves
 * for the home screen. Opening fills in the items and records the score, and once the intro ends
 * the numbers run up. Until a claim, each frame works out coinXcoin from the band the arrow is in;
 * the claim sets isClaimed, which freezes that amount and moves it to coinCurr. Claim and Skip
 * both end in BeforeOuttro, which pays coinCurr once. Home follows directly or after the skin gift
 * panel.
 */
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

// Tells whether the Emojis skin is owned; read at the opening and again after the outro.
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
    // Read before the save below turns it true: the first result ever has a free claim and no
    // Skip, and later ones show the ad mark and Skip. A duplicate has returned above, so it cannot
    // use up the free one.
    const bool paidFromNowOn = Saves().Load<bool>(kResultFirstFree, false);
    if (GameObject* mark = iconAdsBtnXcoin.Get()) mark->SetActive(paidFromNowOn);
    if (Button* skip = btnSkip.Get()) skip->Owner()->SetActive(paidFromNowOn);
    if (RectTransform* card = window.Get(); card && !paidFromNowOn)
    {
        // Shorter by Skip's band, centred still: the parts, hung from the top, come down with it.
        card->SetSizeDelta(card->SizeDelta() - Vec2{0.0f, kNoSkipShorter});
        // The card shrinks about its centre, so its top edge drops by half the height removed, and
        // the effect drops with it: 200 less height would mean 100 lower.
        if (ParticleEffect* fx = effectHigh.Get())
            fx->Owner()->SetLocalPosition(fx->Owner()->LocalPosition() -
                                          Vec3{0.0f, kNoSkipShorter * 0.5f, 0.0f});
    }
    Saves().Save<bool>(kResultFirstFree, true);
    // Kept now, before a run-up works on the text, so that each run-up starts from the same
    // colour.
    if (Text* t = txtCoin.Get()) colorTxtCoin = t->GetColor();
}

void PopupComplete::OnEnabled()
{
    PopupUI::OnEnabled(); // the popup conduct; the window is never hidden, so no show runs
    CatController* cat = CatController::Ins();
    // The plain amount, which is what Skip or quitting pays; a claim replaces it.
    coinCurr = cat->coinEarned;
    isClaimed = false;
    m_coinsAdded = false;
    if (CanvasGroup* group = btnHideXCoin.Get()) group->SetInteractable(true);
    if (Animator* a = ArrowAnimator(arrow)) a->SetEnabled(true);
    // Must run before the score is recorded below: it compares this game with the old best, which
    // the insertion may replace.
    Setup();
    SetupDataScoreRankPlayer();
    if (AnalyticsManager* analytics = AnalyticsManager::Instance.Get())
    {
        analytics->LogLevelFailNoParamEvent();
        analytics->LogLevelCompleteNoParamEvent();
    }
    // Owning the skin sets FirstNewSkin, which makes BeforeOuttro go home without the outro or the
    // gift.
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
        // An item beyond the skin's emojis gets no sprite, and one beyond the counted amounts
        // shows x0, instead of reading past the end.
        SpriteRef sprite = skin && i < skin->emojiIn.size() ? skin->emojiIn[i].emojisSprite : nullptr;
        int amount = i < cat->amountEmoji.size() ? cat->amountEmoji[i] : 0;
        item->SetUpItem(sprite, amount);
    }
    GameObject* crown = highestIcon.Get();
    // A crown already showing means the record was celebrated, so effect and sound are not
    // repeated.
    if (crown && crown->ActiveSelf()) return;
    // Slot 0 still holds the best score from before this game.
    if (DataManager::Ins()->user.RankScore(0) < cat->scoreControl)
    {
        // The comparison is strict, so equalling the old best, 500 against 500, does not count as
        // a record.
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

// The numbers wait for the intro, so they run up on a card that is fully in view.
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
    // Sized once for the largest amount the arrow can give, so the text does not change size as
    // the arrow moves. The cast comes before the multiplication to keep a large product from
    // overflowing int.
    FitBtnCoin(static_cast<long long>(earned) * kMaxMultiplier);
}

void PopupComplete::FitBtnCoin(long long largest)
{
    Text* t = txtBtnCoin.Get();
    if (!t) return;
    // A negative amount is measured as 0, so the minus sign is not counted. Past kBtnCoinDigits
    // the size shrinks in proportion: twice as many digits get half the size.
    const int digits = static_cast<int>(std::to_string(std::max(0LL, largest)).size());
    t->SetFontSize(digits <= kBtnCoinDigits ? kBtnCoinSize : kBtnCoinSize * kBtnCoinDigits / digits);
}

// Goes from the last band down and stops at the first lower edge that x has reached. The loop ends
// at 1, so the unsigned index does not wrap, and band 0 takes what is left.
int PopupComplete::CalXCoin(float x)
{
    // Each band holds its lower edge; the end bands hold everything beyond the ends.
    for (size_t i = kBandMultipliers.size() - 1; i > 0; --i)
        if (x >= kBandEdges[i]) return kBandMultipliers[i];
    return kBandMultipliers[0];
}

// Gives the band edges used for drawing, where no narrow band may be thinner than kBandMinWidth;
// CalXCoin still pays by kBandEdges. With bands of 10, 45 and 45 and a minimum of 20, the first
// pass widens the 10 to 20, and the second shares the other 80 as 40 and 40. The 9 in the return
// type is the band count plus one and must change with it.
std::array<float, 9> PopupComplete::DrawnBandEdges()
{
    constexpr size_t n = kBandMultipliers.size();
    std::array<float, n> width{};
    std::array<bool, n> widened{};
    for (size_t i = 0; i < n; ++i)
        width[i] = kBandEdges[i + 1] - kBandEdges[i];
    const float length = kBandEdges[n] - kBandEdges[0];
    // Widen the narrow bands to the minimum and narrow the rest in proportion; narrowing can take
    // another band under the minimum, so until none is.
    for (bool again = true; again;)
    {
        // Another pass follows only if this one widened a further band, so the loop ends after at
        // most n + 1 passes.
        again = false;
        float fixed = 0.0f, free = 0.0f;
        for (size_t i = 0; i < n; ++i)
            if (widened[i])
                fixed += kBandMinWidth;
            else
                free += kBandEdges[i + 1] - kBandEdges[i];
        // Scales from the real widths, not from those of the last pass, so narrowing does not
        // build up. The test avoids dividing by zero once all bands are widened.
        const float scale = free > 0.0f ? (length - fixed) / free : 0.0f;
        for (size_t i = 0; i < n; ++i)
        {
            if (widened[i]) continue;
            width[i] = (kBandEdges[i + 1] - kBandEdges[i]) * scale;
            if (width[i] < kBandMinWidth)
            {
                widened[i] = again = true;
                width[i] = kBandMinWidth;
            }
        }
    }
    std::array<float, n + 1> edges{};
    edges[0] = kBandEdges[0];
    for (size_t i = 0; i < n; ++i)
        edges[i + 1] = edges[i] + width[i];
    // Set directly, so rounding in the sums cannot move the far end.
    edges[n] = kBandEdges[n];
    return edges;
}

// Finds the band by the same lower-edge rule as CalXCoin, then goes the same fraction across the
// drawn band, so the arrow is seen over the band that pays. A real band from 10 to 20 drawn from
// 20 to 40 puts x = 15 at 30. Positions beyond the ends are held at the ends.
float PopupComplete::DrawnArrowX(float x)
{
    static const std::array<float, 9> drawn = DrawnBandEdges();
    const size_t n = kBandMultipliers.size();
    size_t i = 0;
    while (i + 1 < n && x >= kBandEdges[i + 1])
        ++i;
    const float t = (x - kBandEdges[i]) / (kBandEdges[i + 1] - kBandEdges[i]);
    return drawn[i] + std::clamp(t, 0.0f, 1.0f) * (drawn[i + 1] - drawn[i]);
}

int PopupComplete::CalXCoin(const RectTransform* posx) const
{
    // Without an arrow the multiplier is 1, so the claim pays the plain amount.
    return posx ? CalXCoin(posx->AnchoredPosition().x) : 1;
}

void PopupComplete::OnFrame()
{
    PopupUI::OnFrame();
    UpdateCoinBonusFollowArrow();
}

void PopupComplete::UpdateCoinBonusFollowArrow()
{
    // After the claim the amount must stay as it was, and the run-up needs the text to itself.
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
        // Set before the payout starts, so another click during the wait for the close does
        // nothing.
        isClaimed = true;
        OnXCoin();
        return;
    }
    AdsManager* ads = AdsManager::Instance.Get();
    // Without an ad service the paid claim does nothing and stays open; Skip is still there.
    if (!ads) return;
    Handle<PopupComplete> self(this);
    ads->ShowRewarded(
        [self]
        {
            PopupComplete* popup = self.Get();
            // The reward arrives later, when the popup may be gone, closing or already claimed, so
            // all is checked again. The amount is not fixed at the tap: coinXcoin follows the
            // arrow with each frame until isClaimed is set here.
            if (!popup || popup->isClaimed || !popup->AcceptsTaps()) return;
            popup->isClaimed = true;
            popup->OnXCoin();
        },
        "");
}

// Callers set isClaimed first, which is what keeps coinXcoin still from here on.
void PopupComplete::OnXCoin()
{
    SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
    if (Animator* a = ArrowAnimator(arrow)) a->SetEnabled(false);
    GetXCoin();
    if (CanvasGroup* group = btnHideXCoin.Get()) group->SetInteractable(false);
    // The delay leaves time to see the total run up; the coins are paid when BeforeOuttro runs.
    Invoke("BeforeOuttro", kClaimToClose, [this] { BeforeOuttro(); });
}

void PopupComplete::GetXCoin()
{
    const int earned = CatController::Ins()->coinEarned;
    // Replaces the plain amount instead of adding to it: 40 coins at a multiplier of 3 run from 40
    // to 120, and 120 is paid in all.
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
    // The callback can hold a bare this, because RequestInterstitial runs it only while the popup
    // still exists. coinCurr is untouched, so Skip pays the plain amount.
    RequestInterstitial(
        [this]
        {
            SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
            BeforeOuttro();
        });
}

void PopupComplete::AddCoinsOnce()
{
    // Closing and quitting both come here, and quitting during the outro would otherwise pay
    // twice.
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
    // Paid before either way out, since both lead to a scene load.
    AddCoinsOnce();
    if (FirstNewSkin())
    {
        // This way skips the outro, so AfterOuttroPopup is not reached and home is loaded right
        // here.
        BeginClosingWithoutOutro();
        SceneFlow::LoadHome();
        return;
    }
    PopupUI::BeforeOuttro();
}

void PopupComplete::AfterOuttroPopup()
{
    // Deactivates the popup first, so what it claimed is released before the gift panel or the
    // home scene takes over.
    PopupUI::AfterOuttroPopup();
    if (!FirstNewSkin() && !Saves().Load<bool>(EmojisOwnedKey(), false))
    {
        if (GamePanel* panel = Singleton<GamePanel>::Find())
        {
            // The panel gets the trip home as its callback, hence the return; without a panel the
            // load below does it.
            panel->SetActivePopupGiveSkin(true, [] { SceneFlow::LoadHome(); });
            return;
        }
    }
    SceneFlow::LoadHome();
}

void PopupComplete::OnAppQuit()
{
    // Quitting with the result on screen still pays: the plain amount before a claim, the
    // multiplied one after it.
    if (Owner()->ActiveInHierarchy()) AddCoinsOnce();
}

// Uses the same test for a free claim as OnClickBtnXCoin, so autoplay does not start a rewarded
// ad. With a paid claim and Skip hidden it returns null, and the popup is left alone.
Button* PopupComplete::AutoplayAnswer()
{
    GameObject* mark = iconAdsBtnXcoin.Get();
    const bool free = !mark || !mark->ActiveSelf();
    if (free) return btnXCoin.Get();
    Button* skip = btnSkip.Get();
    return skip && skip->Owner()->ActiveInHierarchy() ? skip : nullptr;
}
