/*
 * Fills the loading bar on two occasions and shows an app-open ad after it if one could be shown
 * when the bar began. OnStarted launches LoadGameIE, which then asks for the first scene.
 * LoadingShowAoA launches LoadGameShowAoA, which stops game time, hides the other ads and switches
 * the panel off at the end. In both, the bar takes 6 seconds with an ad to show and 1 second
 * without. Meanwhile OnFrame hands out the warm-up pictures.
 */
#include "ui/PanelLoading.h"

#include "ads/AdsManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "platform/ui/RectTransform.h"
#include "services/AnalyticsManager.h"
#include "state/GameEnums.h"
#include "state/UltillityString.h"

using namespace platform;

namespace
{
AdsManager* Ads()
{
    return AdsManager::Instance.Get();
}
} // namespace

PanelLoading* PanelLoading::Ins()
{
    return Singleton<PanelLoading>::Find();
}

void PanelLoading::OnCreated()
{
    Singleton<PanelLoading>::Register(this);
}

void PanelLoading::OnDestroyed()
{
    Singleton<PanelLoading>::Unregister(this);
}

float PanelLoading::BarWidth() const
{
    const Image* fill = _imgFillLoading.Get();
    return fill ? fill->Owner()->Rect()->Size().x : 0.0f;
}

void PanelLoading::ResetBar()
{
    if (Image* fill = _imgFillLoading.Get()) fill->SetFillAmount(0.0f);
    if (RectTransform* icon = iconEmoji.Get())
    {
        // An earlier slide still running would pull the icon off its start. With a bar 600 wide
        // the icon returns to x -300 and later slides to 300.
        Tweens::Kill(icon);
        Vec2 p = icon->AnchoredPosition();
        icon->SetAnchoredPosition(Vec2{-BarWidth() * 0.5f, p.y});
    }
}

void PanelLoading::OnStarted()
{
    if (!runFirstStart) return;
    runFirstStart = false;
    m_firstStartRunning = true;
    StartRoutine(LoadGameIE());
}

void PanelLoading::OnFrame()
{
    // Not in the app's first frame: what cannot be seen waits until the window shows something.
    if (Time::FrameCount() < 2) return;
    // With 3 images and 7 glyphs, one frame takes glyphs 0 to 2, the next 3 to 5, and the third
    // takes 6 and empties the other two images. The index moves on only for a live image, so a
    // missing one costs no glyph.
    for (auto& h : warmImages)
    {
        Image* image = h.Get();
        if (!image) continue;
        if (m_warmNext >= warmGlyphs.size())
        {
            image->SetSprite(nullptr);
            continue;
        }
        const auto& [sprite, size] = warmGlyphs[m_warmNext++];
        image->SetSprite(sprite);
        if (size > 0.0f) image->Owner()->Rect()->SetSizeDelta(Vec2{size, size});
    }
}

Routine PanelLoading::LoadGameIE()
{
    Engine::Current().SetTargetFrameRate(60);
    Engine::Current().SetVSync(false);
    AdsManager* ads = Ads();
    const bool canShow = ads && ads->IsCanShowAOA();
    const float d = canShow ? 6.0f : 1.0f;
    ResetBar();
    if (Image* fill = _imgFillLoading.Get()) DoFillAmount(fill, 1.0f, d);
    if (RectTransform* icon = iconEmoji.Get()) DoAnchorPosX(icon, BarWidth() * 0.5f, d);
    co_await WaitSeconds(d);
    if (canShow)
        if (AdsManager* a = Ads()) a->ShowAOA(true);
    // The flag defaults to false, so a player with nothing saved goes straight into the game scene
    // instead of Home.
    if (Saves().Load<bool>(UltillityString::TutDone, false))
        Engine::Current().LoadSceneAsync("Home");
    else
    {
        if (AnalyticsManager* analytics = AnalyticsManager::Instance.Get())
            analytics->LogLevelStartNoParamEvent();
        Engine::Current().LoadSceneAsync(kSceneGame);
    }
    m_firstStartRunning = false;
}

void PanelLoading::LoadingShowAoA()
{
    // A panel that is already up ignores the call, so a second run cannot start over the first.
    if (Owner()->ActiveSelf()) return;
    ResetBar();
    Owner()->SetActive(true);
    StartRoutine(LoadGameShowAoA());
}

Routine PanelLoading::LoadGameShowAoA()
{
    AdsManager* ads = Ads();
    isShowingMrec = ads && ads->IsMrecShow;
    // Only a scale of exactly 1 is put back at the end; game time that was already stopped stays
    // stopped.
    isUnscaleTime = Time::Scale() == 1.0f;
    Time::SetScale(0.0f);
    if (ads)
    {
        if (isShowingMrec) ads->HideMRec();
        ads->HideBanner();
    }
    const bool canShow = ads && ads->IsCanShowAOA();
    const float d = canShow ? 6.0f : 1.0f;
    // Game time stands still here, so the tweens and the waits run on real time.
    if (Image* fill = _imgFillLoading.Get()) DoFillAmount(fill, 1.0f, d).SetUpdate(true);
    if (RectTransform* icon = iconEmoji.Get()) DoAnchorPosX(icon, BarWidth() * 0.5f, d).SetUpdate(true);
    co_await WaitRealSeconds(d);
    if (canShow)
        if (AdsManager* a = Ads()) a->ShowAOA(true);
    co_await WaitRealSeconds(0.5f);
    // OnDisabled brings back the banner hidden above.
    Owner()->SetActive(false);
    if (isShowingMrec)
        if (AdsManager* a = Ads()) a->ShowMRec();
    if (isUnscaleTime) Time::SetScale(1.0f);
}

void PanelLoading::OnDisabled()
{
    m_firstStartRunning = false;
    if (AdsManager* ads = Ads()) ads->ShowBanner();
}
