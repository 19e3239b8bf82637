// The ad-policy simulator: bot games back to back in one headless app, against the real ad service,
// remote variables and sandbox networks, with a player model that takes or leaves rewarded offers,
// switches apps and ends sessions. The capping clock and back-off run on the app's clock, which
// here is the simulated one, so an hour of play takes seconds.
#pragma once

#include "platform/log/Log.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

struct PlayerModel
{
    double sessionMinutes = 20.0;  // play before the app is left for a while
    double awayMinutes = 45.0;     // how long it is left between sessions
    double switchesPerHour = 4.0;  // short trips to another app within a session
    double switchSeconds = 40.0;   // how long such a trip lasts
    double takeRewarded = 0.35;    // chance the player takes a rewarded offer (the revive)
    double rewardWaitSeconds = 20; // gives up on a rewarded offer that has not paid by then
};

struct AdPolicySpec
{
    std::uint64_t seed = 1;
    std::string bot = "greedy";
    double hours = 1.0;       // of play (app in front), simulated
    std::string remoteConfig; // as --remote-config; empty: the shipped defaults
    std::string ads;          // as --ads
    std::string conversion;   // as --conversion: organic (default) or paid:<media_source>
    PlayerModel model;
    platform::LogLevel logLevel = platform::LogLevel::Error;
};

// Figures per hour of play, the gaps between full-screen ads in seconds of play (from the close of
// one to the start of the next, time away left out), revenue in USD per hour.
struct AdPolicyReport
{
    double playHours = 0.0;
    int games = 0;
    int interstitialRequests = 0; // calls the game made, shown or not
    int interstitials = 0, rewarded = 0, appOpen = 0;
    double bannerSeconds = 0.0;
    double meanGap = 0.0, minGap = 0.0; // any two full-screen ads; 0 with fewer than two
    // From the close of an interstitial or rewarded ad (they restart the capping clock) to the start
    // of the next interstitial; 0 when there is no such pair.
    double minInterstitialGap = 0.0;
    double revenue = 0.0;

    nlohmann::ordered_json ToJson(const std::string& config) const;
};

bool RunAdPolicy(const AdPolicySpec& spec, AdPolicyReport* out, std::string* error);
