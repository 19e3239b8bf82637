/*
 * Runs the rating popup and the store review that a top rating leads to. Choosing a star lights
 * the row in a routine and then enables the rate button; pressing it goes through RunRate() to
 * Rate(), which shows the second step for lower ratings or asks InAppReview for a review and
 * closes the panel. Saved flags outlive the panel, and the rated flag keeps
 * ShowIfSatisfiedCondition() from offering it again. InAppReview waits on the SDK's tasks in its
 * own routine and opens the store page if one fails.
 */
#include "rating/PanelRating.h"

#include "audio/SoundController.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/store/Stores.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "rating/RateManager.h"
#include "services/RemoteConfigControl.h"
#include "state/GlobalConfig.h"

#include <functional>

using namespace platform;

namespace
{
void ButtonSound()
{
    SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
}
// An unset or destroyed object is skipped, so a panel may lack either step.
void SetShown(const Handle<GameObject>& o, bool on)
{
    if (GameObject* g = o.Get()) g->SetActive(on);
}
} // namespace

// --- PanelRating

PanelRating::PanelRating()
{
    conduct.slot = PopupOpening::Rating;
    conduct.stopsPhysics = true;
    conduct.openSound = SoundType::SFXPopup;
}

bool PanelRating::IsCalledShowRate()
{
    return Saves().Load<bool>(kIsCalledShowRate, false);
}
void PanelRating::IsCalledShowRate(bool value)
{
    Saves().Save<bool>(kIsCalledShowRate, value);
}
bool PanelRating::IsCalledShowRateFirst()
{
    return Saves().Load<bool>(kIsCalledShowRateFirst, false);
}
void PanelRating::IsCalledShowRateFirst(bool value)
{
    Saves().Save<bool>(kIsCalledShowRateFirst, value);
}
// True also after the player declined for good, so read it as "do not ask again" rather than as
// proof of a rating.
bool PanelRating::IsRated() const
{
    return Saves().Load<bool>(kIsRated, false);
}
void PanelRating::IsRated(bool value)
{
    Saves().Save<bool>(kIsRated, value);
}

void PanelRating::OnCreated()
{
    PopupBase::OnCreated();
    for (size_t i = 0; i < _btnArray.size(); ++i)
    {
        // A copy made for this pass of the loop, so each button keeps its own zero-based index.
        const int star = static_cast<int>(i);
        WireButton(_btnArray[i], [this, star] { OnChooseStar(star); });
    }
    WireButton(_btnRate,
               [this]
               {
                   ButtonSound();
                   // Saved for every star count, including those that lead to the second step;
                   // from then on OnChooseStar() ignores further choices.
                   RunRate(_rateCount);
                   IsRated(true);
               });
    WireButton(_btnLater,
               [this]
               {
                   // Leaves the rated flag alone, so the panel can be offered again later.
                   ButtonSound();
                   Hide();
               });
    for (const Handle<Button>* done : {&_btnNever, &_btnNoThanks, &_btnGiveFeedback})
        WireButton(*done,
                   [this]
                   {
                       ButtonSound();
                       IsRated(true);
                       Hide();
                   });
    WireButton(_btnClose,
               [this]
               {
                   ButtonSound();
                   Hide();
               });
    // A dismiss button that is already set is kept; otherwise the close button takes that role.
    if (!btnDismiss) btnDismiss = _btnClose;
}

void PanelRating::OnEnabled()
{
    PopupBase::OnEnabled();
    // Reopens the guard in RunRate() for the new showing.
    m_reviewing = false;
}

void PanelRating::OnDisabled()
{
    PopupBase::OnDisabled();
    // Saved when the panel goes away, not when it opens.
    IsCalledShowRateFirst(true);
}

void PanelRating::AfterOuttroPopup()
{
    PopupBase::AfterOuttroPopup();
    // Called through a copy, so the callback can replace or clear callLater while it runs.
    std::function<void()> then = callLater;
    if (then) then();
}

// Returns whether the panel is due; with isShowImmediate false, showing it is left to the caller.
bool PanelRating::ShowIfSatisfiedCondition(int level, bool isShowImmediate)
{
    // Both tests must pass. With a configured level of 6, level 6 qualifies while 3 and 9 do not;
    // a configured 7 matches no level, because 7 % 3 is 1.
    if (level % 3 != 0 || level != RemoteConfigControl::GetLong(EnumRemoteVarible::level_show_rate))
        return false;
    // Saved before the rated check, so it records that the moment was reached even when no panel
    // follows.
    IsCalledShowRate(true);
    if (IsRated()) return false;
    if (isShowImmediate) Show();
    return true;
}

bool PanelRating::ShowIfSatisfiedCondition(bool isShowImmediate)
{
    IsCalledShowRate(true);
    const bool rated = IsRated();
    if (!rated && isShowImmediate) Show();
    return !rated;
}

void PanelRating::Show()
{
    // Activating first lets OnEnabled() run before OnShow() resets the stars and steps.
    Owner()->SetActive(true);
    OnShow();
}

void PanelRating::OnShow()
{
    // A lighting routine still running would turn stars gold again after the reset below.
    if (m_choose) StopRoutine(m_choose);
    m_choose = 0;
    for (size_t i = 0; i < _btnArray.size(); ++i)
        SetStar(static_cast<int>(i), false);
    // Stays disabled until ChooseStar() has lit a choice, so _rateCount holds a real selection
    // when it is pressed.
    if (Button* rate = _btnRate.Get()) rate->SetInteractable(false);
    SetShown(_step1, true);
    SetShown(_step2, false);
}

// Does nothing for an index out of range, a missing button or a target graphic that is not an
// Image; m_gold then keeps its old state.
void PanelRating::SetStar(int star, bool gold)
{
    Button* button = star >= 0 && star < static_cast<int>(_btnArray.size())
                         ? _btnArray[static_cast<size_t>(star)].Get()
                         : nullptr;
    Image* image = button ? dynamic_cast<Image*>(button->targetGraphic.Get()) : nullptr;
    if (!image) return;
    // Sized on first use, because the button array is filled in after construction.
    if (m_gold.size() < _btnArray.size()) m_gold.resize(_btnArray.size(), false);
    m_gold[static_cast<size_t>(star)] = gold;
    image->SetSprite(gold ? _goldStar : _silverStar);
    image->SetColor(gold ? goldColor : silverColor);
}

bool PanelRating::IsGold(int star) const
{
    return star >= 0 && star < static_cast<int>(m_gold.size()) && m_gold[static_cast<size_t>(star)];
}

void PanelRating::OnChooseStar(int star)
{
    if (IsRated()) return;
    _rateCount = star;
    // A second choice restarts the lighting from the first star.
    if (m_choose) StopRoutine(m_choose);
    m_choose = StartRoutine(ChooseStar());
}

Routine PanelRating::ChooseStar()
{
    // Clears the whole row first, so going from five stars down to two darkens the other three.
    for (size_t i = 0; i < _btnArray.size(); ++i)
        SetStar(static_cast<int>(i), false);
    for (int i = 0; i <= _rateCount && i < static_cast<int>(_btnArray.size()); ++i)
    {
        // The first star lights without a wait. For index 2, stars 0, 1 and 2 light about 0, 0.1
        // and 0.2 s after the start.
        if (i > 0) co_await WaitSeconds(0.1f);
        SetStar(i, true);
    }
    m_choose = 0;
    if (Button* rate = _btnRate.Get()) rate->SetInteractable(true);
    // Index 4 is the fifth star; with this option on, choosing it starts the review without a
    // press of the rate button.
    if (_isForceRateWhenSelect5Star && _rateCount == 4)
    {
        RunRate(4);
        IsRated(true);
    }
}

// Starts the rating directly, without reading or saving the rated flag.
void PanelRating::RateForUs(int rateCount)
{
    _rateCount = rateCount;
    RunRate(rateCount);
}

void PanelRating::RunRate(int rateCount)
{
    // One review per showing: the panel closes by itself a moment later.
    if (m_reviewing) return;
    StartRoutine(Rate(rateCount));
}

Routine PanelRating::Rate(int rateCount)
{
    // The count is a zero-based index, so 0 to 3 mean one to four stars. These leave the panel
    // open on the second step and never set m_reviewing.
    if (rateCount <= 3)
    {
        SetShown(_step1, false);
        SetShown(_step2, true);
        co_return;
    }
    m_reviewing = true;
    if (InAppReview* review = InAppReview::Instance.Get())
        review->StartRequestReview();
    else
        LogWarning("PanelRating: no InAppReview in the scene; no review asked for");
    // A fixed delay that does not follow the review's outcome: 4 * 0.1 + 0.5 = 0.9 s for the fifth
    // star.
    co_await WaitSeconds(static_cast<float>(rateCount) * 0.1f + 0.5f);
    Hide();
}

// --- InAppReview

void InAppReview::OnCreated()
{
    // Rate() finds the component through this; one created later takes its place.
    Instance = this;
}

void InAppReview::StartRequestReview()
{
    StartRoutine(RequestReview());
}

Routine InAppReview::RequestReview()
{
    sdk::SdkSystem* s = sdk::SdkSystem::Current();
    // Without an SDK nothing is requested, counted or opened.
    if (!s) co_return;
    ++m_requests;
    const std::string market = "market://details?id=" + StoreLinks::ApplicationId();
    sdk::SdkTask<sdk::PlayReviewInfo> request = s->Review().RequestReviewFlow();
    std::function<bool()> prepared = [request] { return request.IsCompleted(); };
    // Resumes when the request has ended either way, so success has to be checked separately.
    co_await WaitUntil(prepared);
    if (!request.IsCompletedSuccessfully())
    {
        LogDebug("InAppReview: the review could not be prepared: " + request.Error());
        StoreLinks::Open(market);
        co_return;
    }
    std::optional<sdk::PlayReviewInfo> info = request.Result();
    // Launching needs the info from the first step, so the two tasks must run one after the other.
    sdk::SdkTask<> launch = s->Review().LaunchReviewFlow(info);
    std::function<bool()> launched = [launch] { return launch.IsCompleted(); };
    co_await WaitUntil(launched);
    // Held until the launch has ended, then dropped; a later request fetches its own.
    info.reset();
    // A successful launch does not tell whether the player wrote a review, so nothing more is
    // recorded here.
    if (!launch.IsCompletedSuccessfully()) StoreLinks::Open(market);
}
