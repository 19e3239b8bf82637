// The secondary network: app-open ads and the return to the game, full-screen backfill, the banner
// view loader and its collapsible cycle, and the sandbox's prefixed --ads keys.
#include "support/Harness.h"
#include "support/LogCapture.h"

#include "ads/AdmobAOAManager.h"
#include "ads/AdmobBannerLoader.h"
#include "ads/AdmobManager.h"
#include "ads/AdsManager.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/time/WallClock.h"
#include "rating/RateManager.h"
#include "scenes/ServicesTemplate.h"
#include "services/RemoteConfigControl.h"
#include "state/GameEnums.h"
#include "ui/PanelLoading.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

using namespace platform;
using namespace platform::sdk;
using namespace std::chrono_literals;

namespace
{

// Drives the secondary ad network against a sandbox and a wall clock moved by hand. AdsRun starts
// either the whole game or the services alone, waits until the network is initialised and the
// first loads are answered, and gives access to the ad managers. The tests then ask for ads, or
// pause and resume the game, and check the result through callbacks, log lines and the sandbox's
// request counts. The last test needs no game and checks how the option text is read.
SdkSystem& Sdk()
{
    return *SdkSystem::Current();
}

// The game's wall clock, fixed and moved by hand.
struct FakeWallClock
{
    // From 10:00, the five-hour step used below still ends on the same day.
    FakeWallClock() { WallClock::SetFixed(std::chrono::sys_days{std::chrono::year{2026} / 3 / 2} + 10h); }
    // The clock is static, so it has to be given back or later tests would run with time standing
    // still.
    ~FakeWallClock() { WallClock::Set(nullptr); }
    void Advance(std::chrono::seconds s) { WallClock::Advance(s); }
};

// The accessors at the end dereference static instances, so they may be used only after Start has
// waited for the managers.
struct AdsRun
{
    std::unique_ptr<test::Harness> h;
    // Constructed together with AdsRun, so the clock is already fixed when Start builds the
    // harness.
    FakeWallClock wall;

    // game: the whole game in its game scene (with the loading panel), else the services alone.
    void Start(nlohmann::json remote,
               const std::string& ads = "fill=1,latency=0.5,duration=3,skip_after=2,"
                                        "early_close=0,display_failure=0",
               bool game = false)
    {
        test::HarnessConfig config;
        config.args = {"--ads", ads};
        if (game)
        {
            config.game = true;
            config.startScene = kSceneGame;
        }
        h = std::make_unique<test::Harness>(config);
        Settings().SetInt(Zeph::Rate::RateManager::kIsCallShowRate, 1);
        Sdk().SandboxRemoteConfigSdk().SetServerValues(remote);
        // Done after the server values are set, so that the services' first fetch already finds
        // them. The whole game is started through its scene instead.
        if (!game) scenes::RegisterServices(h->App());
        // Instance is still null in the first frames, so it is tested before it is used.
        ASSERT_TRUE(h->RunUntil(
            [] { return AdmobManager::Instance && AdmobManager::Instance->_isInitialized; }, 10.0));
        h->RunSeconds(2.0); // remote values fetched, first loads answered
        ASSERT_TRUE(h->RunUntil([] { return Time::Scale() > 0.0f; }, 40.0));
    }
    // The loading panel's app-open overlay is up.
    static bool Overlay()
    {
        // When only the services run there may be no panel, which counts as no overlay.
        PanelLoading* panel = PanelLoading::Ins();
        return panel && panel->Owner()->ActiveSelf();
    }
    AdsManager& Ads() { return *AdsManager::Instance.Get(); }
    AdmobAOAManager& Aoa() { return *AdmobAOAManager::I.Get(); }
    AdmobManager& Admob() { return *AdmobManager::Instance.Get(); }
};

// pauseToShow is the absence in seconds from which a return may bring an ad. The cap between two
// app-open ads is fixed at 30 s.
nlohmann::json Remote(bool openAd = true, int pauseToShow = 30)
{
    return {{"open_ad_on_off", openAd},   {"time_pause_to_show_AOA", pauseToShow},
            {"open_ad_capping_time", 30}, {"banner_ad_on_off", true},
            {"inter_ad_on_off", true},    {"time_refresh_banner", 20}};
}

} // namespace

// --- app-open

TEST(AdmobAOAManager, AReturnStartsTheLoadingScreensFlowOnlyAfterALongEnoughAbsence)
{
    struct Case
    {
        const char* name;
        std::chrono::seconds away;
        bool removeAds = false;
        bool inAFullScreenFlow = false;
        bool flows;
    };
    // The rows at 10, 30 and 35 s fix the edge: an absence of exactly 30 s already counts as long
    // enough. The other two rows are away for 60 s, so only their own condition can hold the flow
    // back.
    const Case cases[] = {
        {"back after 10 s, threshold 30", 10s, false, false, false},
        {"back after 60 s with ads removed", 60s, true, false, false},
        {"back while an interstitial flow is under way", 60s, false, true, false},
        {"back after exactly 30 s", 30s, false, false, true},
        {"back after 35 s", 35s, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AdsRun run;
        ASSERT_NO_FATAL_FAILURE(run.Start(Remote(), "fill=1,latency=0.5,duration=3,skip_after=2", true));
        ASSERT_FALSE(AdsRun::Overlay());
        // An ad has to be held before leaving, or a missing overlay could simply mean that there
        // was nothing to show.
        ASSERT_NE(run.Aoa()._appOpenAd, nullptr);
        if (c.removeAds) run.Ads().RemoveAds();
        // Sets the flag directly, in place of running a real interstitial.
        if (c.inAFullScreenFlow) run.Ads()._isCanShowAOAWhenBackToGame = false;
        run.h->Pause();
        // Moved between Pause and Resume with no frame run, so the absence is measured on the wall
        // clock alone.
        run.wall.Advance(c.away);
        run.h->Resume();
        run.h->RunFrames(1);
        EXPECT_EQ(AdsRun::Overlay(), c.flows);
        if (!c.flows) continue;
        // The game stands still behind the overlay; the ad comes at the end of its 6 s bar.
        EXPECT_EQ(Time::Scale(), 0.0f);
        // The two waits come to 6.2 s and so enclose the end of the 6 s bar: no ad at 5.8 s, an ad
        // soon after.
        run.h->RunSeconds(5.8);
        EXPECT_FALSE(IsFullScreenAdShowing());
        run.h->RunSeconds(0.4);
        EXPECT_TRUE(IsFullScreenAdShowing());
        EXPECT_EQ(Time::Scale(), 0.0f);
    }
}

TEST(AdmobAOAManager, ShowsAHeldAdOnceThenReplacesItAndNeverShowsAnExpiredOne)
{
    AdsRun run;
    // With a threshold of 0 any return counts as long enough, so the missing overlay further down
    // shows that the ad's own pause is told apart from the player's.
    ASSERT_NO_FATAL_FAILURE(run.Start(Remote(true, 0), "fill=1,latency=0.5,duration=3,skip_after=2", true));
    ASSERT_NE(run.Aoa()._appOpenAd, nullptr);

    test::LogCapture log;
    run.Ads().ShowAOA(true);
    ASSERT_TRUE(run.h->RunUntil([] { return IsFullScreenAdShowing(); }, 2.0));
    EXPECT_EQ(log.Count(LogLevel::Debug, "Showing app open ad."), 1);
    const size_t impressions = Sdk().Sink().Count(RecordKind::Event, "ad_impression_admob");
    EXPECT_GE(impressions, 1u);
    EXPECT_EQ(Sdk().Sink().Last(RecordKind::Event, "ad_impression_admob")->Text("ad_format"), "AOA");
    // Taken while the ad is on screen, so the load that follows its closing is exactly one more.
    const size_t loads = Sdk().SandboxSecondaryAdSdk().RequestCount("app_open");
    ASSERT_TRUE(run.h->RunUntil([] { return !IsFullScreenAdShowing(); }, 10.0));
    run.h->RunFrames(2);
    // The ad's own trip to the background is no return of the player, even with a 0 s threshold.
    EXPECT_FALSE(AdsRun::Overlay());
    EXPECT_EQ(log.Count(LogLevel::Debug, "App open ad full screen content closed."), 1);
    EXPECT_EQ(Sdk().SandboxSecondaryAdSdk().RequestCount("app_open"), loads + 1) << "a closed ad is replaced";
    // The wall clock has not been moved since the start, so the times must be equal and no
    // tolerance is needed.
    EXPECT_EQ(run.Ads().TimeCloseAOA, WallClock::Now());

    // The cap applies to requests that are not the first of a flow.
    ASSERT_TRUE(run.h->RunUntil([&] { return run.Aoa()._appOpenAd != nullptr; }, 5.0));
    log.Clear();
    // Only 10 s of the 30 s cap have passed. The wait above made sure that an ad is held, so the
    // silence comes from the cap and not from an empty slot.
    run.wall.Advance(10s);
    run.Ads().ShowAOA(false);
    EXPECT_EQ(log.Count("app open ad"), 0) << "within open_ad_capping_time";

    // Held for five hours: too old to show, and no load is started.
    run.wall.Advance(5h);
    const size_t before = Sdk().SandboxSecondaryAdSdk().RequestCount("app_open");
    // Passing true gets this request past the cap, which leaves the ad's age as the reason for the
    // refusal.
    run.Ads().ShowAOA(true);
    EXPECT_EQ(log.Count(LogLevel::Error, "App open ad is not ready yet."), 1);
    run.h->RunFrames(3);
    EXPECT_FALSE(IsFullScreenAdShowing());
    EXPECT_EQ(Sdk().SandboxSecondaryAdSdk().RequestCount("app_open"), before);
}

TEST(AdmobAOAManager, WithTheSwitchOffOnlyTheSecondaryStartLoadsAndAFailedLoadIsNotRetried)
{
    {
        SCOPED_TRACE("open_ad_on_off false");
        test::HarnessConfig config;
        config.args = {"--ads", "fill=1,latency=0.2"};
        test::Harness h(config);
        // The cached value the start reads (the fetch comes later).
        Sdk().SandboxRemoteConfigSdk().SetServerValues(Remote(false));
        // Written before the services are registered, because the start reads this stored value
        // before any fetch has answered.
        Saves().Save<bool>("RemoteVariable_open_ad_on_off", false);
        scenes::RegisterServices(h.App());
        ASSERT_TRUE(h.RunUntil(
            [] { return AdmobManager::Instance && AdmobManager::Instance->_isInitialized; }, 10.0));
        h.RunSeconds(1.0);
        EXPECT_FALSE(AdsManager::Instance->IsCanShowAOA());
        EXPECT_EQ(Sdk().SandboxSecondaryAdSdk().RequestCount("app_open"), 1u)
            << "the secondary start still loads";
    }
    {
        SCOPED_TRACE("--ads secondary.fill=0");
        test::LogCapture log;
        AdsRun run;
        ASSERT_NO_FATAL_FAILURE(run.Start(Remote(), "secondary.fill=0,latency=0.2"));
        run.h->RunSeconds(5.0);
        EXPECT_GE(log.Count(LogLevel::Error, "App open ad failed to load an ad with error : "), 1);
        // Five more seconds bring no further request. The two are the loads of the start itself,
        // one more than with the switch off.
        EXPECT_EQ(Sdk().SandboxSecondaryAdSdk().RequestCount("app_open"), 2u) << "no retry";
        EXPECT_EQ(run.Aoa()._appOpenAd, nullptr);
        EXPECT_DOUBLE_EQ(Sdk().Config().mediation.fill, 0.9) << "the prefix limits the key to its network";
    }
}

// --- backfill

TEST(AdmobManager, BackfillInterstitialsCloseExactlyOnceAndRewardedAdsLoadOnDemand)
{
    // Spans both parts of the test, so it is cleared between them to let each count its own
    // messages.
    test::LogCapture log;
    {
        SCOPED_TRACE("before Init");
        test::HarnessConfig config;
        // Keeps the initialisation pending for the whole block.
        config.args = {"--ads", "secondary.init_latency=1000"};
        test::Harness h(config);
        scenes::RegisterServices(h.App());
        h.RunFrames(5);
        ASSERT_NE(AdmobManager::Instance.Get(), nullptr);
        ASSERT_FALSE(AdmobManager::Instance->_isInitialized);
        int closes = 0;
        AdmobManager::Instance->ShowInterstitial([&] { ++closes; });
        // With no ad to show, the callback has to run all the same, and at once, because whatever
        // waits for it would otherwise never go on.
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(log.Count(LogLevel::Error, "Interstitial ad is not ready yet."), 1);
        h.RunFrames(5);
        EXPECT_EQ(Sdk().SandboxSecondaryAdSdk().RequestCount("interstitial"), 0u)
            << "nothing loads before Init";
        log.Clear();
    }
    AdsRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start(Remote()));
    AdmobManager& admob = run.Admob();
    ASSERT_TRUE(admob.IsCanShowInterstitial());

    int closes = 0;
    admob.ShowInterstitial([&] { ++closes; });
    // While the ad is on screen the callback is held back until it closes.
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(log.Count(LogLevel::Debug, "Showing interstitial ad."), 1);
    ASSERT_TRUE(run.h->RunUntil([&] { return closes == 1; }, 10.0));
    // A few more frames, so that a second call of the callback would be seen.
    run.h->RunFrames(3);
    EXPECT_EQ(closes, 1);

    // The shown ad is used up: the second request starts a load and completes at once.
    const size_t loads = Sdk().SandboxSecondaryAdSdk().RequestCount("interstitial");
    admob.ShowInterstitial([&] { ++closes; });
    // Already 2 with no frame run: the caller does not wait for the load that this request starts.
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(log.Count(LogLevel::Error, "Interstitial ad is not ready yet."), 1);
    EXPECT_EQ(Sdk().SandboxSecondaryAdSdk().RequestCount("interstitial"), loads + 1);

    // The first rewarded request of a run finds none: a load, no reward.
    int rewards = 0;
    admob.ShowRewarded([&] { ++rewards; });
    EXPECT_EQ(log.Count(LogLevel::Error, "Rewarded ad is not ready yet."), 1);
    // The first rewarded load comes from this request and not from the start, which loads only the
    // other formats.
    EXPECT_EQ(Sdk().SandboxSecondaryAdSdk().RequestCount("rewarded"), 1u);
    ASSERT_TRUE(run.h->RunUntil([&] { return admob._rewardedAd != nullptr; }, 5.0));
    admob.ShowRewarded([&] { ++rewards; });
    ASSERT_TRUE(run.h->RunUntil([&] { return rewards == 1; }, 10.0));
    EXPECT_EQ(log.Count(LogLevel::Debug, "Rewarded ad granted a reward: "), 1);
}

// --- the sandbox's --ads keys

TEST(SandboxConfig, AdsKeysTakeANetworkAndAFormatPrefix)
{
    struct Case
    {
        const char* text;
        bool ok;
        std::function<bool(const SandboxConfig&)> check;
    };
    // A format's own fill is negative until it is set. A key with only a format goes to both
    // networks, and one with only a network leaves the other at its defaults, such as a fill of
    // 0.9. The refused rows check that a wrong key or a fill of 2 changes nothing.
    const Case cases[] = {
        {"secondary.app_open.fill=0", true,
         [](const SandboxConfig& c)
         { return c.secondary.appOpen.fill == 0.0 && c.mediation.appOpen.fill < 0.0; }},
        {"native.fill=0.5", true,
         [](const SandboxConfig& c)
         { return c.secondary.native.fill == 0.5 && c.mediation.native.fill == 0.5; }},
        {"mediation.view_refresh=5", true,
         [](const SandboxConfig& c)
         { return c.mediation.viewRefresh == 5.0 && c.secondary.viewRefresh == 30.0; }},
        {"secondary.fill=0", true,
         [](const SandboxConfig& c) { return c.secondary.fill == 0.0 && c.mediation.fill == 0.9; }},
        {"secondary.bogus.fill=1", false, [](const SandboxConfig& c) { return c.secondary.fill == 0.9; }},
        {"mrec.latency=1", false, [](const SandboxConfig& c) { return c.mediation.latency == 1.5; }},
        {"secondary.app_open.fill=2", false,
         [](const SandboxConfig& c) { return c.secondary.appOpen.fill < 0.0; }},
        {"a.b.c.fill=1", false, [](const SandboxConfig&) { return true; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // New for each row, so the checks can rely on the defaults.
        SandboxConfig config;
        EXPECT_EQ(config.ApplyAdsOption(c.text), c.ok);
        EXPECT_TRUE(c.check(config));
    }
}
