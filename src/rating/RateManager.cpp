/*
 * Runs the star rating prompt from showing to hiding, and holds the store links, the component
 * that creates a prompt and a button that grows while pressed. ShowPopup stops the 2D physics and
 * hides the MREC, then slides the card up or, with the remote switch off, lets the game resume a
 * frame later. A star tap leads to the feedback step or to the store's review, and hiding gives
 * physics and the MREC back before CallBackHide runs. The review is requested on creation, so it
 * is usually ready when LaunchReview needs it. The flags live in the settings store and outlast
 * the prompt.
 */
#include "rating/RateManager.h"

#include "ads/AdsManager.h"
#include "platform/app/App.h"
#include "platform/core/Singleton.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Physics.h"
#include "platform/sdk/SdkJson.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/store/Stores.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "services/RemoteConfigControl.h"
#include "state/GlobalConfig.h"

#include <cmath>

using namespace platform;

// --- store links

namespace
{
constexpr const char* kMarketPrefix = "market://details?id=";
constexpr const char* kDefaultDetailsPage = "https://play.google.com/store/apps/details?id=";

// Without an App, with an unreadable file or with an unusable entry the built-in page is returned,
// so a caller can append the application id without checking for an empty address.
std::string ReadDetailsPage()
{
    App* app = App::Current();
    if (!app) return kDefaultDetailsPage;
    const std::string path = app->GetPaths().Data("rating.json");
    nlohmann::json root;
    std::string error;
    if (!sdk::ReadJsonFile(path, &root, &error))
    {
        LogError(Str("RATING: ", error, "; the built-in store page is used"));
        return kDefaultDetailsPage;
    }
    // A root that is not an object gives end() as well, so the single check below covers a wrong
    // root, a missing key, a wrong type and a wrong scheme.
    auto it = root.is_object() ? root.find("store_details_page") : root.end();
    if (it == root.end() || !it->is_string() || it->get<std::string>().rfind("https://", 0) != 0)
    {
        LogError(Str("RATING: ", path,
                     ": store_details_page: expected an https:// address; the built-in "
                     "store page is used"));
        return kDefaultDetailsPage;
    }
    return it->get<std::string>();
}
} // namespace

std::string StoreLinks::DetailsPage()
{
    // The file is read on the first call only. Whatever that call finds, the fallback included,
    // stays the page for the rest of the run.
    static const std::string page = ReadDetailsPage();
    return page;
}

std::string StoreLinks::ApplicationId()
{
    sdk::SdkSystem* s = sdk::SdkSystem::Current();
    return s ? s->Settings().applicationId : std::string();
}

std::string StoreLinks::ForDesktop(const std::string& url)
{
    if (url.rfind(kMarketPrefix, 0) == 0)
        return DetailsPage() + url.substr(std::string(kMarketPrefix).size());
    return url;
}

bool StoreLinks::Open(const std::string& url)
{
    sdk::SdkSystem* s = sdk::SdkSystem::Current();
    return s && s->Links().OpenUrl(ForDesktop(url));
}

namespace Zeph::Rate
{

namespace
{
// Flags are kept as the integers 1 and 0. The flush follows at once so that a flag is not lost if
// the game ends abruptly; a failed flush is logged and the caller carries on.
void Write(const char* key, bool value)
{
    Settings().SetInt(key, value ? 1 : 0);
    if (!Settings().Flush()) LogError(Str("RateManager: ", key, " could not be saved"));
}
AdsManager* Ads()
{
    return AdsManager::Instance.Get();
}
void RunCallBackHide()
{
    // The callback is moved out and the static cleared before the call, so it runs once, and a new
    // callback that it sets for a later prompt is not wiped afterwards.
    std::function<void()> fn = std::move(RateManager::CallBackHide);
    RateManager::CallBackHide = nullptr;
    if (fn) fn();
}
} // namespace

bool RateManager::IsCallShowRate()
{
    // Read every frame by the ad break: a key made once, not a string per call.
    static const std::string key = kIsCallShowRate;
    return Settings().GetInt(key, 0) != 0;
}
void RateManager::IsCallShowRate(bool value)
{
    Write(kIsCallShowRate, value);
}
bool RateManager::IsRated()
{
    return Settings().GetInt(kIsRated, 0) != 0;
}
void RateManager::IsRated(bool value)
{
    Write(kIsRated, value);
}

void RateManager::OnCreated()
{
    // Found every frame by the autoplay's answerer: registered, not searched for.
    platform::Singleton<RateManager>::Register(this);
    // Per run: nothing of an earlier game's prompt may linger.
    IsShowing = false;
    CallBackHide = nullptr;
    // Taken before ShowFeedback can move the row to topPoint; ShowPopup puts the row back here for
    // each filtered showing.
    if (RectTransform* row = starRow.Get()) m_starRowRest = row->AnchoredPosition();
    m_preparation = StartRoutine(InitReview(false));
}

void RateManager::OnStarted() {}

void RateManager::OnDestroyed()
{
    platform::Singleton<RateManager>::Unregister(this);
    // The prompt goes with its scene: the next game must not find it showing.
    IsShowing = false;
    CallBackHide = nullptr;
    sequence1.Kill();
    sequence2.Kill();
}

void RateManager::ShowPopup()
{
    Physics2D::SetAutoSimulation(false);
    AdsManager* ads = Ads();
    // Remembered so that hiding brings the MREC back only if this prompt took it down.
    isShowingMrec = ads && ads->IsMrecShow;
    if (isShowingMrec) ads->HideMRec();
    m_hiding = false;
    m_risen = false;
    if (RemoteConfigControl::GetBool(EnumRemoteVarible::rating_filter_on_off))
    {
        if (GameObject* o = objSubmitGray.Get()) o->SetActive(true);
        if (GameObject* o = objSubmitGreen.Get()) o->SetActive(false);
        for (const auto& star : starsOn)
            if (GameObject* o = star.Get()) o->SetActive(false);
        showFB = false;
        // A second showing starts from the first step.
        sequence2.Kill();
        if (GameObject* title = titleObject.Get()) title->SetActive(true);
        if (GameObject* fb = feedbackObj.Get()) fb->SetActive(false);
        if (RectTransform* row = starRow.Get()) row->SetAnchoredPosition(m_starRowRest);
        if (Canvas* c = canvas.Get()) c->SetEnabled(true);
        // The card starts panelHeight below its place (y -852 by default) and rises to y 0,
        // keeping its own x.
        if (RectTransform* box = container.Get())
            box->SetAnchoredPosition({box->AnchoredPosition().x, -panelHeight});
        sequence1.Kill();
        // Real time: the prompt may come up over a popup that holds the game's time at 0.
        sequence1 = Tweens::NewSequence();
        sequence1.SetUpdate(true);
        // The tween keeps a handle and looks the group up on every step, so a group destroyed in
        // mid-fade is skipped instead of being reached through a stale pointer.
        Handle<CanvasGroup> group = canvasGroup;
        sequence1.Append(Tweens::Value(0.0f, 1.0f, effectTime,
                                       [group](float a)
                                       {
                                           if (CanvasGroup* g = group.Get()) g->SetAlpha(a);
                                       }));
        if (RectTransform* box = container.Get())
            sequence1.Join(DoAnchorPosY(box, 0.0f, effectTime).SetEase(Ease::Linear));
        Handle<RateManager> self(this);
        // The backdrop gets its listener only after the rise, so the tap that brought the prompt
        // up, or an early one, cannot close it through the backdrop. A hide begun meanwhile leaves
        // it unwired.
        sequence1.OnComplete(
            [self]
            {
                RateManager* r = self.Get();
                if (!r || r->m_hiding) return;
                r->m_risen = true;
                if (Button* backdrop = r->btnBackdrop.Get())
                    backdrop->onClick.AddListener(r, &RateManager::HidePopup);
            });
    }
    else
    {
        // Nothing is shown, and nothing would ever hide it: the game goes on at once (a frame
        // later, once the caller has added its continuation).
        StartRoutine(
            [](Handle<RateManager> self) -> Routine
            {
                // The handle is a parameter because parameters are copied into the coroutine's
                // frame. A capture would belong to the temporary lambda, which is gone by the time
                // this wait ends.
                co_await WaitFrames(1);
                if (RateManager* r = self.Get()) r->ResumeAfterShow();
            }(Handle<RateManager>(this)));
    }
    // Set on both paths, so the prompt counts as called even when the remote switch kept it from
    // appearing.
    IsCallShowRate(true);
}

// The way out when no card was shown: it undoes what ShowPopup did to the MREC and physics, then
// runs the callback, without the interstitial or the count of closings that go with a real hide.
void RateManager::ResumeAfterShow()
{
    if (isShowingMrec)
        if (AdsManager* ads = Ads()) ads->ShowMRec();
    isShowingMrec = false;
    Physics2D::SetAutoSimulation(true);
    IsShowing = false;
    RunCallBackHide();
}

void RateManager::HidePopup()
{
    // A star, the backdrop and the close button can all lead here. The guard keeps a second call
    // from counting the closing twice or restarting the slide.
    if (m_hiding) return;
    m_hiding = true;
    // Removing the listeners also keeps them from piling up, since each completed rise adds one.
    if (Button* backdrop = btnBackdrop.Get()) backdrop->onClick.RemoveAllListeners();
    sequence1.Kill();
    sequence1 = Tweens::NewSequence();
    sequence1.SetUpdate(true);
    if (RectTransform* box = container.Get())
        sequence1.Append(DoAnchorPosY(box, -panelHeight, effectTime).SetEase(Ease::Linear));
    Handle<CanvasGroup> group = canvasGroup;
    sequence1.Join(Tweens::Value(1.0f, 0.0f, effectTime,
                                 [group](float a)
                                 {
                                     if (CanvasGroup* g = group.Get()) g->SetAlpha(a);
                                 }));
    Handle<RateManager> self(this);
    sequence1.OnComplete(
        [self]
        {
            if (RateManager* r = self.Get()) r->EndHide();
        });

    GlobalConfig::TimesCalledShowRateFirst(GlobalConfig::TimesCalledShowRateFirst() + 1);
    // From a stored count of 0, the first closing makes it 1 and changes nothing more; the second
    // makes it 2 and marks the game rated, after which ShowPopupWithLevelCondition refuses to show
    // the prompt.
    if (GlobalConfig::TimesCalledShowRateFirst() > 1) IsRated(true);
    if (isShowingMrec)
        if (AdsManager* ads = Ads()) ads->ShowMRec();
    // Physics resumes as the slide out begins, while CallBackHide waits for EndHide at its end.
    Physics2D::SetAutoSimulation(true);
}

void RateManager::EndHide()
{
    if (Canvas* c = canvas.Get()) c->SetEnabled(false);
    // The interstitial gets an empty continuation, so the hide callback below does not depend on
    // it.
    if (AdsManager* ads = Ads()) ads->ShowInterstitial([] {}, "Rate_Close", false);
    RunCallBackHide();
    IsShowing = false;
}

// The value counts from 0: a tap on the third star passes 2, lights stars 0 to 2 and opens the
// feedback step, while 4 is the fifth star and goes to the review. Taps during the slide out are
// ignored.
void RateManager::OnStarClick(int value)
{
    if (m_hiding) return;
    if (GameObject* o = objSubmitGreen.Get()) o->SetActive(true);
    if (GameObject* o = objSubmitGray.Get()) o->SetActive(false);
    for (size_t i = 0; i < starsOn.size(); ++i)
        if (GameObject* o = starsOn[i].Get()) o->SetActive(static_cast<int>(i) <= value);
    if (value < 4)
        ShowFeedback();
    else
    {
        RateAndReview();
        IsRated(true);
    }
}

// Runs once per showing: showFB stays set until ShowPopup clears it, so changing between low stars
// does not replay the move.
void RateManager::ShowFeedback()
{
    if (showFB) return;
    showFB = true;
    GameObject* fb = feedbackObj.Get();
    if (fb)
    {
        fb->SetActive(true);
        fb->SetLocalScale({0, 0, 0});
    }
    if (GameObject* title = titleObject.Get()) title->SetActive(false);
    sequence2.Kill();
    sequence2 = Tweens::NewSequence();
    sequence2.SetUpdate(true);
    RectTransform* row = starRow.Get();
    RectTransform* top = topPoint.Get();
    // Without the row or its target point the stars stay where they are and only the feedback step
    // grows from scale 0 to 1.
    if (row && top)
        sequence2.Append(DoAnchorPos(row, top->AnchoredPosition(), effectTime).SetEase(Ease::Linear));
    if (fb) sequence2.Join(DoScale(fb, 1.0f, effectTime).SetEase(Ease::Linear));
}

void RateManager::Submit()
{
    if (m_hiding) return;
    IsRated(true);
}

// The review runs as a routine of its own, so the card slides away while the store is still being
// asked.
void RateManager::RateAndReview()
{
    StartRoutine(LaunchReview());
    HidePopup();
}

// An interval of 0 means only level l, -1 means any level, and other values mean steps counted
// from l. With l at 5 and an interval of 3, level 8 passes (3 % 3 is 0) and level 9 does not (4 %
// 3 is 1).
bool RateManager::ShowPopupWithLevelCondition(int curLevel, int intervalLevelShow)
{
    if (IsRated()) return false;
    const std::int64_t l = RemoteConfigControl::GetLong(EnumRemoteVarible::level_show_rate);
    bool show = false;
    if (intervalLevelShow == 0)
        show = curLevel == l;
    else if (intervalLevelShow == -1)
        show = true;
    else
        show = (curLevel - l) % intervalLevelShow == 0;
    if (!show) return false;
    ShowPopup();
    return true;
}

void RateManager::DirectlyOpen()
{
    StoreLinks::Open(StoreLinks::DetailsPage() + StoreLinks::ApplicationId());
}

// Requests the review information and polls the task until it completes. With force, a failure
// opens the store page, as a player is waiting; the early request from OnCreated passes false and
// fails with a log line only.
Routine RateManager::InitReview(bool force)
{
    sdk::SdkSystem* s = sdk::SdkSystem::Current();
    if (!s) co_return;
    m_preparing = true;
    m_preparationFailed = false;
    sdk::SdkTask<sdk::PlayReviewInfo> task = s->Review().RequestReviewFlow();
    std::function<bool()> done = [task] { return task.IsCompleted(); };
    co_await WaitUntil(done);
    m_preparing = false;
    if (task.IsCompletedSuccessfully())
    {
        _playReviewInfo = task.Result();
        co_return;
    }
    LogDebug("RateManager: the review could not be prepared: " + task.Error());
    m_preparationFailed = true;
    if (force) DirectlyOpen();
}

Routine RateManager::LaunchReview()
{
    sdk::SdkSystem* s = sdk::SdkSystem::Current();
    if (!s) co_return;
    if (!_playReviewInfo)
    {
        // The early request may still be waiting. It is stopped first so that two routines do not
        // both write the review information and the preparation flags.
        if (m_preparation) StopRoutine(m_preparation);
        m_preparation = 0;
        co_await InitReview(true);
        // The store page is already open: launching without review information would open it again.
        if (!_playReviewInfo) co_return;
    }
    sdk::SdkTask<> launch = s->Review().LaunchReviewFlow(_playReviewInfo);
    std::function<bool()> done = [launch] { return launch.IsCompleted(); };
    co_await WaitUntil(done);
    // The information is dropped after one launch, so a later review asks the store for a fresh
    // one.
    _playReviewInfo.reset();
    if (!launch.IsCompletedSuccessfully()) DirectlyOpen();
}

// --- ZephRate

RateManager* ZephRate::CallRatePopup()
{
    GameObject* prefab = ratePrefab.Get();
    if (!prefab) return nullptr;
    GameObject* copy = Instantiate(*prefab, canvasTrans.Get());
    // Null comes back when the template is missing, cannot be copied or has no RateManager on its
    // top object, so callers must check before using the result.
    RateManager* rate = copy ? copy->GetComponent<RateManager>() : nullptr;
    if (rate) rate->ShowPopup();
    return rate;
}

// --- ButtonScale

void ButtonScale::OnCreated()
{
    // With no target set, the button scales its own object. The start scale is applied here so
    // that the first press grows from x.
    if (!_tfTarget) _tfTarget = Owner();
    if (GameObject* t = _tfTarget.Get()) t->SetLocalScale({_scaleValue.x, _scaleValue.x, _scaleValue.x});
}

void ButtonScale::OnDestroyed()
{
    _tween.Kill();
}

void ButtonScale::ScaleTo(float to)
{
    _tween.Kill();
    GameObject* t = _tfTarget.Get();
    if (!t) return;
    // A speed of 0 or less would give an endless or wrong duration, so 1 stands in for it.
    const float speed = _scaleSpeed > 0.0f ? _scaleSpeed : 1.0f;
    // Time follows the distance left: 1.0 to 1.1 at speed 1 takes 0.1 s, and a release halfway, at
    // 1.05, returns in 0.05 s.
    const float duration = std::abs((to - t->LocalScale().x) / speed);
    _tween = DoScale(t, to, duration).SetUpdate(true);
}

void ButtonScale::ScaleUp()
{
    ScaleTo(_scaleValue.y);
}
void ButtonScale::ScaleDown()
{
    ScaleTo(_scaleValue.x);
}
void ButtonScale::OnPointerDown(PointerEventData&)
{
    _isDown = true;
    ScaleUp();
}
void ButtonScale::OnPointerUp(PointerEventData&)
{
    _isDown = false;
    ScaleDown();
}
void ButtonScale::OnPointerExit(PointerEventData&)
{
    // The press stays marked while the pointer is outside, so sliding back onto the button grows
    // it again; only a release clears the mark.
    if (_isDown) ScaleDown();
}
void ButtonScale::OnPointerEnter(PointerEventData&)
{
    if (_isDown) ScaleUp();
}

} // namespace Zeph::Rate
