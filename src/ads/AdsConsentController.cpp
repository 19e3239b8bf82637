/*
 * Freezes the game, asks for ad consent and starts both ad SDKs when an answer or an error
 * arrives. OnStarted() sets time scale 0 and begins a timeout, and the consent callbacks end in
 * StartAds(), which lifts the freeze and latches m_adsStarted. The freeze flag and mark are
 * static, so LiftFreeze() needs no instance.
 */
#include "ads/AdsConsentController.h"

#include "ads/AdmobManager.h"
#include "ads/AdsManager.h"
#include "platform/log/Log.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/time/Time.h"

using namespace platform;

void AdsConsentController::OnStarted()
{
    sdk::SdkSystem* s = sdk::SdkSystem::Current();
    if (!s)
    {
        LogError("AdsConsentController: no secondary ad SDK; ads stay off");
        return;
    }
    if (freezeGame)
    {
        Time::SetScale(0.0f);
        s_frozen = true;
        // Taken after SetScale(), so the mark includes this class's own change; a later count
        // means someone else has set the scale and LiftFreeze() leaves it alone.
        s_freezeMark = Time::ScaleSets();
        StartRoutine(FreezeFallback());
    }
    // A consent given in an earlier run already allows ads: no need to wait for the form.
    if (s->SecondaryAds().CanRequestAds()) StartAds();
    GatherConsent();
}

void AdsConsentController::OnDestroyed()
{
    s_frozen = false;
}

void AdsConsentController::LiftFreeze()
{
    if (!s_frozen) return;
    // Cleared even when the scale is left alone, so a later call cannot undo another owner's stop.
    s_frozen = false;
    if (Time::ScaleSets() == s_freezeMark) Time::SetScale(1.0f);
}

void AdsConsentController::GatherConsent()
{
    Handle<AdsConsentController> self(this);
    // Whatever the outcome, gathering ends with the ads started: a failed form must not keep the
    // game without ads (or frozen).
    sdk::SdkSystem::Current()->SecondaryAds().RequestConsentInfoUpdate(
        {},
        [self](const std::optional<sdk::FormError>& updateError)
        {
            AdsConsentController* controller = self.Get();
            if (!controller) return;
            if (updateError)
            {
                LogWarning(Str("Consent: the consent information could not be updated (",
                               updateError->errorCode, ": ", updateError->message, ")"));
                controller->StartAds();
                return;
            }
            sdk::SdkSystem::Current()->SecondaryAds().LoadAndShowConsentFormIfRequired(
                [self](const std::optional<sdk::FormError>& formError)
                {
                    AdsConsentController* c = self.Get();
                    if (!c) return;
                    if (formError)
                        LogWarning(Str("Consent: the consent form failed (", formError->errorCode, ": ",
                                       formError->message, ")"));
                    c->StartAds();
                });
        });
}

void AdsConsentController::StartAds()
{
    // Both the early start in OnStarted() and the consent callbacks can arrive here; the first one
    // wins.
    if (m_adsStarted) return;
    m_adsStarted = true;
    LogDebug("Consent: starting the ad SDKs");
    LiftFreeze();
    if (AdsManager* ads = AdsManager::Instance.Get()) ads->Init();
    sdk::SdkSystem::Current()->SecondaryAds().Initialize(
        [](const sdk::InitializationStatus&)
        {
            if (AdmobManager* admob = AdmobManager::Instance.Get()) admob->Init();
        });
}

Routine AdsConsentController::FreezeFallback()
{
    // Real time is needed because a wait in game time would not advance at scale 0.
    co_await WaitRealSeconds(kFreezeFallback);
    if (!m_adsStarted)
    {
        LogWarning("Consent: no answer after 30 s; the game goes on, the ads wait for the answer");
        LiftFreeze();
    }
}
