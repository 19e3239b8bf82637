// Gathers the player's ad consent through the secondary SDK and then starts the ad SDKs, once.
// While consent is asked the game is frozen, for 30 s of real time at most.
#pragma once

#include "platform/object/Component.h"
#include "platform/routine/Routine.h"

class AdsConsentController : public platform::Component
{
public:
    static constexpr float kFreezeFallback = 30.0f; // s of real time

    // Scene value: hold the game (time scale 0) behind the consent form. A run without a screen
    // has no form to show, so nothing to wait behind.
    bool freezeGame = true;

    // True once the ad SDKs have been started (at most once per run).
    bool IsAdsStarted() const { return m_adsStarted; }

    // Ends the freeze behind the consent form, if it is on and nothing has set the time scale
    // since it began: a popup that stopped the game meanwhile ends its own stop when it closes.
    static void LiftFreeze();

protected:
    void OnStarted() override;
    void OnDestroyed() override;

private:
    void GatherConsent();
    // The freeze lifted, then the mediation SDK, then the secondary SDK.
    void StartAds();
    platform::Routine FreezeFallback();

    bool m_adsStarted = false;
    static inline bool s_frozen = false;
    static inline std::uint64_t s_freezeMark = 0; // Time::ScaleSets() right after the freeze
};
