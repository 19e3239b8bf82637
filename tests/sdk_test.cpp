// The sandbox SDKs: ads, analytics, remote configuration, attribution, credentials.
#include "support/Harness.h"
#include "support/LogCapture.h"

#include "platform/log/Log.h"
#include "platform/sdk/SdkJson.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/time/Time.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace platform;
using namespace platform::sdk;

namespace
{

// Looks the current SDK system up on each call. It has to be called while a harness is alive, and
// a reference taken from it must not be carried over to the next harness, since many tests build
// one per case.
SdkSystem& Sdk()
{
    return *SdkSystem::Current();
}

// Returns an empty text when the file cannot be opened, so callers notice a missing file through
// their own checks on the content.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& text)
{
    // Creates the folders on the way, since a fresh temporary folder has none. The stream on the
    // next line is a temporary that closes at the end of its statement, so the file is complete
    // before a harness reads it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

test::HarnessConfig WithArgs(std::vector<std::string> args)
{
    test::HarnessConfig config;
    config.args = std::move(args);
    return config;
}

// Starts the mediation SDK with the sandbox key and waits for it.
void StartMediation(test::Harness& h)
{
    // The key is handed over before Initialize, which needs it. Initialisation completes some
    // frames later, so the helper runs the harness until the SDK reports ready; loads issued by
    // the tests come after that.
    Sdk().Mediation().SetSdkKey(Sdk().Settings().mediationSdkKey);
    Sdk().Mediation().Initialize();
    ASSERT_TRUE(h.RunUntil([] { return Sdk().Mediation().IsInitialized(); }, 5.0));
}

// Records a full-screen format's events in order, with whether the app was paused at each.
struct AdRecorder
{
    struct Entry
    {
        std::string what;
        // Sampled when the event arrives, not when the test looks at it. This is what lets a test
        // tell whether the app had already resumed when the ad reported its close.
        bool appPaused;
        AdInfo info;
        AdError error;
    };
    std::vector<Entry> entries;
    std::vector<SdkConnection> connections;

    // The handlers capture this, so a recorder must stay where it was built and not be copied or
    // moved. Rewards are an event of rewarded ads alone, hence the second, optional argument: a
    // test for rewarded ads passes the same object twice, and with null no reward is recorded.
    explicit AdRecorder(FullScreenAdEvents& e, RewardedAdEvents* rewarded = nullptr)
    {
        // Makes a handler for the events that share the same signature. The label is captured as a
        // pointer, which holds because the labels are string literals.
        auto add = [this](const char* what)
        { return [this, what](const std::string&, const AdInfo& info) { Push(what, info, {}); }; };
        connections.push_back(e.onAdLoaded.Connect(add("loaded")));
        connections.push_back(e.onAdLoadFailed.Connect([this](const std::string&, const AdError& err)
                                                       { Push("load failed", {}, err); }));
        connections.push_back(e.onAdDisplayed.Connect(add("displayed")));
        connections.push_back(
            e.onAdDisplayFailed.Connect([this](const std::string&, const AdError& err, const AdInfo& info)
                                        { Push("display failed", info, err); }));
        connections.push_back(e.onAdClicked.Connect(add("clicked")));
        connections.push_back(e.onAdHidden.Connect(add("hidden")));
        connections.push_back(e.onAdRevenuePaid.Connect(add("revenue")));
        if (rewarded)
            connections.push_back(rewarded->onAdReceivedReward.Connect(
                [this](const std::string&, const AdReward&, const AdInfo& info)
                { Push("reward", info, {}); }));
    }
    void Push(const char* what, const AdInfo& info, const AdError& error)
    {
        entries.push_back({what, Engine::Current().AppPaused(), info, error});
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (auto& e : entries)
            out.push_back(e.what);
        return out;
    }
    // Returns the first event of that name, or null. The pointer leads into entries and becomes
    // invalid when a later event makes the vector grow.
    const Entry* Find(const std::string& what) const
    {
        for (auto& e : entries)
            if (e.what == what) return &e;
        return nullptr;
    }
};

} // namespace

// --- JSON readers

TEST(SdkJson, RefusesNestingDeeperThan64)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool parses;
    };
    // The limit is tried on both sides, 64 levels and 65. The case with brackets in a string also
    // holds an escaped quote followed by one more bracket, so a depth counter that took that quote
    // for the string's end would be found out.
    const Case cases[] = {
        {"64 arrays", std::string(64, '[') + std::string(64, ']'), true},
        {"65 arrays", std::string(65, '[') + std::string(65, ']'), false},
        {"65 objects",
         []
         {
             // Builds 65 objects nested through the key a, with the number 1 at the innermost
             // place.
             std::string s;
             for (int i = 0; i < 65; ++i)
                 s += "{\"a\":";
             return s + "1" + std::string(65, '}');
         }(),
         false},
        {"brackets inside a string do not count", "{\"a\":\"" + std::string(200, '[') + "\\\"[\"}", true},
        {"syntax error", "{\"a\":", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        nlohmann::json out;
        std::string error;
        // Both kinds of refusal, too deep and malformed, come back as false with a text in error;
        // neither is thrown as an exception.
        EXPECT_EQ(ParseJson(c.text, &out, &error), c.parses) << error;
    }
}

// --- the mediation SDK

TEST(SandboxMediation, InterstitialLoadsAfterItsLatency)
{
    test::Harness h(WithArgs({"--ads", "fill=1,latency=1.5"}));
    StartMediation(h);
    const std::string unit = Sdk().Settings().interstitialAdUnitId;
    AdRecorder rec(Sdk().Mediation().interstitialEvents);

    Sdk().Mediation().LoadInterstitial(unit);
    EXPECT_TRUE(rec.entries.empty()) << "the answer never comes inside the call";
    // The latency is 1.5 s, so the checks at 1.4 s and 1.6 s enclose the moment of the answer.
    h.RunSeconds(1.4);
    EXPECT_TRUE(rec.entries.empty());
    EXPECT_FALSE(Sdk().Mediation().IsInterstitialReady(unit));
    h.RunSeconds(0.2);
    ASSERT_EQ(rec.Names(), std::vector<std::string>{"loaded"});
    EXPECT_EQ(rec.entries[0].info.adUnitId, unit);
    EXPECT_TRUE(Sdk().Mediation().IsInterstitialReady(unit));
}

TEST(SandboxMediation, LoadFailures)
{
    struct Case
    {
        const char* name;
        const char* ads;
        bool offlineAfterStart;
        std::optional<bool> forced;
        std::optional<AdErrorCode> error; // none: it loads
    };
    const Case cases[] = {
        {"fill 0", "fill=0", false, std::nullopt, AdErrorCode::NoFill},
        {"no network", "fill=1", true, std::nullopt, AdErrorCode::NoNetwork},
        {"forced to fail despite fill 1", "fill=1", false, false, AdErrorCode::NoFill},
        {"forced to fill despite fill 0", "fill=0", false, true, std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::Harness h(WithArgs({"--ads", c.ads}));
        StartMediation(h);
        // The network goes away only after the start, because an SDK started offline would not
        // initialise and the load would not be tested at all.
        if (c.offlineAfterStart) Sdk().SetOffline(true);
        // A forced outcome overrides the fill rate of the format's next load, in both directions,
        // which makes a single result certain whatever the rate says.
        if (c.forced) Sdk().SandboxMediationSdk().ForceNextLoad(AdFormat::Rewarded, *c.forced);
        AdRecorder rec(Sdk().Mediation().rewardedEvents);
        Sdk().Mediation().LoadRewardedAd(Sdk().Settings().rewardedAdUnitId);
        h.RunSeconds(2.0);
        // Exactly one event in 2 s: a failed load is reported once and the SDK does not try again
        // on its own.
        ASSERT_EQ(rec.entries.size(), 1u);
        if (c.error)
        {
            EXPECT_EQ(rec.entries[0].what, "load failed");
            EXPECT_EQ(rec.entries[0].error.code, *c.error);
        }
        else
            EXPECT_EQ(rec.entries[0].what, "loaded");
    }
}

TEST(SandboxMediation, OfflineStartNeverInitialisesUntilTriedAgainOnline)
{
    test::Harness h(WithArgs({"--offline"}));
    int initialised = 0;
    auto c = Sdk().Mediation().onSdkInitialized.Connect([&](const SdkConfiguration&) { ++initialised; });
    Sdk().Mediation().SetSdkKey(Sdk().Settings().mediationSdkKey);
    Sdk().Mediation().Initialize();
    h.RunSeconds(5.0);
    EXPECT_EQ(initialised, 0);
    EXPECT_FALSE(Sdk().Mediation().IsInitialized());

    // Being online again is followed by a second Initialize, with the key from before still in
    // place. The counter shows that the failed attempt sent no event and that the success is
    // announced once.
    Sdk().SetOffline(false);
    Sdk().Mediation().Initialize();
    h.RunSeconds(2.0);
    EXPECT_EQ(initialised, 1);
    EXPECT_TRUE(Sdk().Mediation().IsInitialized());
}

TEST(SandboxMediation, MalformedKeyKeepsTheSdkDown)
{
    test::Harness h;
    // A key of the wrong form is accepted by the call without an error. What it leads to shows in
    // IsInitialized, which stays false.
    Sdk().Mediation().SetSdkKey("not-a-key");
    Sdk().Mediation().Initialize();
    h.RunSeconds(3.0);
    EXPECT_FALSE(Sdk().Mediation().IsInitialized());
}

// Show: displayed while the app goes to the background, closed after its duration on real time even
// at time scale 0, the app back before the hidden event, revenue with network, unit, format, placement.
TEST(SandboxMediation, InterstitialShowPausesTheAppAndReportsRevenue)
{
    test::Harness h(WithArgs({"--ads", "fill=1,latency=0.5,duration=6,early_close=0,display_failure=0"}));
    StartMediation(h);
    const std::string unit = Sdk().Settings().interstitialAdUnitId;
    AdRecorder rec(Sdk().Mediation().interstitialEvents);
    Sdk().Mediation().LoadInterstitial(unit);
    ASSERT_TRUE(h.RunUntil([&] { return Sdk().Mediation().IsInterstitialReady(unit); }, 2.0));

    // Game time stands still from here on, so the 6 s of the ad can pass only on real time.
    Time::SetScale(0.0f);
    Sdk().Mediation().ShowInterstitial(unit, "Click_btn_Home");
    EXPECT_FALSE(Sdk().Mediation().IsInterstitialReady(unit)) << "a shown ad is used up";
    // The show takes effect on a following frame. Readiness is different: it is gone as soon as
    // ShowInterstitial returns, as checked just above.
    h.RunFrames(1);
    EXPECT_TRUE(h.Engine().AppPaused());
    EXPECT_TRUE(Sdk().FullScreenAdShowing());
    EXPECT_TRUE(IsFullScreenAdShowing());
    ASSERT_NE(rec.Find("displayed"), nullptr);

    h.RunSeconds(5.5);
    EXPECT_TRUE(h.Engine().AppPaused()) << "still on screen before its duration";
    EXPECT_EQ(rec.Find("hidden"), nullptr);
    // 5.5 s and this second make 6.5 s, past the duration of 6 s; the earlier check at 5.5 s lies
    // before it.
    h.RunSeconds(1.0);
    EXPECT_FALSE(h.Engine().AppPaused());
    EXPECT_FALSE(Sdk().FullScreenAdShowing());
    EXPECT_EQ(rec.Names(), (std::vector<std::string>{"loaded", "displayed", "revenue", "hidden"}));
    EXPECT_FALSE(rec.Find("hidden")->appPaused) << "the game hears of the close after its resume";

    // The reference leads into the recorder's entries. It holds because no frame runs after this
    // point, so no further event is added.
    const AdInfo& paid = rec.Find("revenue")->info;
    EXPECT_EQ(paid.adUnitId, unit);
    EXPECT_EQ(paid.format, AdFormat::Interstitial);
    EXPECT_STREQ(AdFormatLabel(paid.format), "INTER");
    EXPECT_EQ(paid.placement, "Click_btn_Home");
    EXPECT_FALSE(paid.networkName.empty());
    EXPECT_DOUBLE_EQ(paid.revenue, Sdk().Config().mediation.interstitial.revenue);
    EXPECT_GT(paid.revenue, 0.0);
    Time::SetScale(1.0f);
}

TEST(SandboxMediation, RewardedEndings)
{
    struct Case
    {
        const char* name;
        const char* ads;
        bool closeEarlyAt3s;
        bool rewarded;
        double hiddenAfter; // seconds from show, roughly
    };
    // The duration is not given and shows as the 15 s of the first case. The script closes at 3 s
    // although the skip point is at 5 s, so it is not bound by it. With early_close at 1 the
    // simulated viewer closes as soon as the skip point allows.
    const Case cases[] = {
        {"watched to the end", "early_close=0", false, true, 15.0},
        {"closed early by a script", "early_close=0", true, false, 3.0},
        {"the viewer closes at the skip point", "early_close=1", false, false, 5.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::Harness h(
            WithArgs({"--ads", std::string("fill=1,latency=0.5,display_failure=0,skip_after=5,") + c.ads}));
        StartMediation(h);
        const std::string unit = Sdk().Settings().rewardedAdUnitId;
        // The same object is passed twice, once for the events shared by full-screen ads and once
        // for the reward.
        AdRecorder rec(Sdk().Mediation().rewardedEvents, &Sdk().Mediation().rewardedEvents);
        Sdk().Mediation().LoadRewardedAd(unit);
        ASSERT_TRUE(h.RunUntil([&] { return Sdk().Mediation().IsRewardedAdReady(unit); }, 2.0));
        const double shownAt = Time::RealTime();
        Sdk().Mediation().ShowRewardedAd(unit, "revive");
        if (c.closeEarlyAt3s)
        {
            h.RunSeconds(3.0);
            Sdk().Presenter().CloseEarly();
            EXPECT_TRUE(Sdk().FullScreenAdShowing()) << "a scripted close takes effect at the next update";
        }
        ASSERT_TRUE(h.RunUntil([&] { return rec.Find("hidden") != nullptr; }, 20.0));
        // Covers the frame on which the show or the close takes effect, on top of the planned
        // time.
        EXPECT_NEAR(Time::RealTime() - shownAt, c.hiddenAfter, 0.1);
        EXPECT_FALSE(h.Engine().AppPaused());
        // Revenue is reported in each ending, since it belongs to the display. The reward comes
        // only when the ad ran to its end, and then before the hidden event, so a game can still
        // decide on the reward when the ad closes.
        if (c.rewarded)
            EXPECT_EQ(rec.Names(),
                      (std::vector<std::string>{"loaded", "displayed", "revenue", "reward", "hidden"}));
        else
            EXPECT_EQ(rec.Names(), (std::vector<std::string>{"loaded", "displayed", "revenue", "hidden"}));
    }
}

TEST(SandboxMediation, DisplayFailures)
{
    struct Case
    {
        const char* name;
        AdErrorCode code;
    };
    const Case cases[] = {
        {"scripted display failure", AdErrorCode::AdDisplayFailed},
        {"not ready", AdErrorCode::FullscreenAdNotReady},
        {"another ad on screen", AdErrorCode::FullscreenAdAlreadyShowing},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::Harness h(WithArgs({"--ads", "fill=1,latency=0.5,early_close=0,display_failure=0"}));
        StartMediation(h);
        auto& m = Sdk().Mediation();
        const std::string inter = Sdk().Settings().interstitialAdUnitId;
        const std::string rewarded = Sdk().Settings().rewardedAdUnitId;
        m.LoadInterstitial(inter);
        m.LoadRewardedAd(rewarded);
        // Both ads have loaded after this second, twice the latency. The recorder is attached
        // afterwards, so the list below starts with the show and contains no loaded event.
        h.RunSeconds(1.0);
        AdRecorder rec(m.interstitialEvents);
        // Has to be set before the show, because it applies to the next display.
        if (c.code == AdErrorCode::AdDisplayFailed) Sdk().SandboxMediationSdk().FailNextDisplay();
        // The unit named here never had an ad loaded, while the interstitial that is ready belongs
        // to another unit. Readiness is thus judged for the unit that was asked for.
        if (c.code == AdErrorCode::FullscreenAdNotReady)
            m.ShowInterstitial("0000000000000000", "");
        else
        {
            if (c.code == AdErrorCode::FullscreenAdAlreadyShowing)
            {
                m.ShowRewardedAd(rewarded, "");
                // The rewarded ad needs these frames to get on screen. Asked for earlier, the
                // interstitial would not meet an ad that is already showing.
                h.RunFrames(2);
                ASSERT_TRUE(Sdk().FullScreenAdShowing());
            }
            m.ShowInterstitial(inter, "");
        }
        h.RunFrames(3);
        ASSERT_EQ(rec.Names(), std::vector<std::string>{"display failed"});
        EXPECT_EQ(rec.entries[0].error.code, c.code);
        // Left out for the third case, where the rewarded ad is still on screen and rightly keeps
        // the app paused.
        if (c.code != AdErrorCode::FullscreenAdAlreadyShowing)
        {
            EXPECT_FALSE(h.Engine().AppPaused()) << "an ad that never displayed never covered the game";
        }
    }
}

// MREC placement in pixels from presets and from density-independent points (1080 x 2000 px at
// 480 dpi, the point (30, 354.17) is the pixel (90, 1062.5)); an impression pays once per creative.
TEST(SandboxMediation, MrecPositionsAndImpressions)
{
    test::Harness h(WithArgs({"--ads", "fill=1,latency=0.5"}));
    Sdk().Config().device.heightPx = 2000.0f;
    StartMediation(h);
    auto& m = Sdk().Mediation();
    const std::string unit = Sdk().Settings().remoteUnitIds.at("MREC_AD_UNIT_ID");
    int loaded = 0;
    std::vector<AdInfo> paid;
    auto c1 = m.mrecEvents.onAdLoaded.Connect([&](const std::string&, const AdInfo&) { ++loaded; });
    auto c2 =
        m.mrecEvents.onAdRevenuePaid.Connect([&](const std::string&, const AdInfo& i) { paid.push_back(i); });

    EXPECT_FLOAT_EQ(m.ScreenDensity(), 3.0f);
    EXPECT_FLOAT_EQ(m.ScreenDpi(), 480.0f);
    m.CreateMRec(unit, AdViewPosition::Centered);
    m.SetMRecPlacement(unit, "popup");
    h.RunSeconds(0.6);
    EXPECT_EQ(loaded, 1);
    AdViewStatus s = Sdk().SandboxMediationSdk().ViewStatus(AdFormat::Mrec, unit);
    // At 480 dpi a point is 480 / 160 = 3 pixels, so the 300 x 250 view measures 900 x 750.
    // Centred on 1080 x 2000 it starts at (1080 - 900) / 2 = 90 and (2000 - 750) / 2 = 625.
    EXPECT_EQ(s.rectPx, (Rect{90.0f, 625.0f, 900.0f, 750.0f}));
    EXPECT_TRUE(paid.empty()) << "nothing is paid while hidden";

    const float k = m.ScreenDpi() / 160.0f;
    // The place is worked out in pixels, 0.85 of the free height: (2000 - 750) * 0.85 = 1062.5.
    // The SDK expects points, hence the division by the density in the next call, which gives
    // 354.17.
    const Vec2 px{(m.SafeAreaPixels().x - 300 * k) * 0.5f, (m.SafeAreaPixels().y - 250 * k) * 0.85f};
    m.UpdateMRecPosition(unit, Vec2{px.x / m.ScreenDensity(), px.y / m.ScreenDensity()});
    m.ShowMRec(unit);
    h.RunFrames(2);
    s = Sdk().SandboxMediationSdk().ViewStatus(AdFormat::Mrec, unit);
    // Compared with a tolerance, because the way from pixels to points and back rounds.
    EXPECT_NEAR(s.rectPx.x, 90.0f, 1e-3f);
    EXPECT_NEAR(s.rectPx.y, 1062.5f, 1e-3f);
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0].format, AdFormat::Mrec);
    EXPECT_EQ(paid[0].placement, "popup");
    EXPECT_DOUBLE_EQ(paid[0].revenue, Sdk().Config().mediation.mrec.revenue);

    m.HideMRec(unit);
    m.ShowMRec(unit);
    h.RunFrames(2);
    EXPECT_EQ(paid.size(), 1u) << "showing the same creative again is no new impression";

    // One second past the refresh interval a new creative has loaded while the view was visible,
    // and that one counts as an impression of its own.
    h.RunSeconds(Sdk().Config().mediation.viewRefresh + 1.0);
    EXPECT_EQ(loaded, 2) << "a visible view refreshes";
    EXPECT_EQ(paid.size(), 2u);
}

// --- the secondary network

TEST(SandboxSecondaryAds, ConsentIsAskedOnceAndRemembered)
{
    // Declared before both harnesses and so removed after them. The consent can reach the second
    // run only through this folder.
    test::TempDir dir;
    test::HarnessConfig config;
    config.saveDir = dir.Path();
    {
        test::Harness h(config);
        auto& ads = Sdk().SecondaryAds();
        EXPECT_FALSE(ads.CanRequestAds());
        // Two layers of optional: the outer one tells whether the callback has come at all, the
        // inner one whether it carried an error. A plain optional could not tell a success from an
        // answer still pending.
        std::optional<std::optional<FormError>> updated, shown;
        ads.RequestConsentInfoUpdate({}, [&](const std::optional<FormError>& e) { updated = e; });
        ASSERT_TRUE(h.RunUntil([&] { return updated.has_value(); }, 2.0));
        EXPECT_FALSE(updated->has_value());
        EXPECT_EQ(ads.GetConsentStatus(), ConsentStatus::Required);
        // The form comes after the update, which is what turns the status into Required. Requests
        // are allowed once the form has been answered.
        ads.LoadAndShowConsentFormIfRequired([&](const std::optional<FormError>& e) { shown = e; });
        ASSERT_TRUE(h.RunUntil([&] { return shown.has_value(); }, 2.0));
        EXPECT_FALSE(shown->has_value());
        EXPECT_TRUE(ads.CanRequestAds());
    }
    // The first harness is gone by now. The new one makes no request before the check, so the
    // permission has to come from the saved state.
    test::Harness h(config);
    EXPECT_TRUE(Sdk().SecondaryAds().CanRequestAds()) << "a consent from an earlier run allows ads at once";
}

TEST(SandboxSecondaryAds, InterstitialAndRewardedAdObjects)
{
    test::Harness h(WithArgs({"--ads", "fill=1,latency=0.5,early_close=0,display_failure=0"}));
    auto& ads = Sdk().SecondaryAds();
    bool initialised = false;
    ads.SetRaiseAdEventsOnMainThread(true);
    // Counts as initialised only if the status lists at least one adapter.
    ads.Initialize([&](const InitializationStatus& s) { initialised = !s.adapters.empty(); });
    ASSERT_TRUE(h.RunUntil([&] { return initialised; }, 2.0));

    // Here a loaded ad is an object the caller holds, and its events and Show belong to it. The
    // mediation SDK in contrast works with unit ids. The shared pointer keeps the ad alive beyond
    // the load callback.
    std::shared_ptr<SecondaryRewardedAd> rewarded;
    ads.LoadRewarded(Sdk().Settings().secondaryRewardedAdUnitId, {},
                     [&](std::shared_ptr<SecondaryRewardedAd> ad, const std::optional<LoadAdError>& e)
                     {
                         ASSERT_FALSE(e.has_value());
                         rewarded = ad;
                     });
    ASSERT_TRUE(h.RunUntil([&] { return rewarded != nullptr; }, 2.0));
    ASSERT_TRUE(rewarded->CanShowAd());
    ASSERT_TRUE(rewarded->GetResponseInfo().loadedAdapter.has_value());

    std::vector<std::string> seen;
    auto c1 = rewarded->onAdFullScreenContentOpened.Connect([&] { seen.push_back("opened"); });
    auto c2 = rewarded->onAdPaid.Connect(
        [&](const AdValue& v)
        {
            // Paid values come in millionths of the currency unit: a revenue of 0.02 would arrive
            // as 20000. Rounding is needed because the product of two doubles may fall just short
            // of the whole number.
            EXPECT_EQ(v.valueMicros, std::llround(Sdk().Config().secondary.rewarded.revenue * 1e6));
            seen.push_back("paid");
        });
    auto c3 = rewarded->onAdFullScreenContentClosed.Connect(
        [&]
        {
            // Checked inside the handler, so it is the state at the very moment of the close and
            // not one a few frames later.
            EXPECT_FALSE(h.Engine().AppPaused());
            seen.push_back("closed");
        });
    rewarded->Show([&](const SecondaryReward&) { seen.push_back("reward"); });
    h.RunFrames(2);
    EXPECT_TRUE(h.Engine().AppPaused());
    ASSERT_TRUE(h.RunUntil([&] { return !seen.empty() && seen.back() == "closed"; }, 20.0));
    EXPECT_EQ(seen, (std::vector<std::string>{"opened", "paid", "reward", "closed"}));
    EXPECT_FALSE(rewarded->CanShowAd()) << "used up once shown";

    std::optional<SecondaryAdError> failed;
    auto c4 = rewarded->onAdFullScreenContentFailed.Connect([&](const SecondaryAdError& e) { failed = e; });
    // A second show of the same object brings the failure event and does not pause the app. The
    // reward callback may be null.
    rewarded->Show(nullptr);
    h.RunFrames(2);
    EXPECT_TRUE(failed.has_value());
    EXPECT_FALSE(h.Engine().AppPaused());

    // Set only now, because the rewarded ad above had to load. From here on loads find nothing,
    // and the callback gets a null ad together with an error.
    Sdk().SandboxSecondaryAdSdk().SetFill(0.0);
    std::optional<LoadAdError> noFill;
    ads.LoadInterstitial(Sdk().Settings().remoteUnitIds.at("INTER_IMAGE_AD_UNIT_ID"), {},
                         [&](std::shared_ptr<SecondaryInterstitialAd> ad, const std::optional<LoadAdError>& e)
                         {
                             EXPECT_EQ(ad, nullptr);
                             noFill = e;
                         });
    ASSERT_TRUE(h.RunUntil([&] { return noFill.has_value(); }, 2.0));
    EXPECT_EQ(noFill->code, 3);
}

// --- analytics

TEST(SandboxAnalytics, EventsGoToMemoryAndTheJsonLinesFileInOrder)
{
    test::Harness h;
    auto& a = Sdk().Analytics();
    a.LogEvent(
        "ad_impression",
        {{"ad_platform", "AppLovin"}, {"ad_source", "Unity Ads"}, {"value", 0.0125}, {"currency", "USD"}});
    // The three-string form logs an event with a single parameter: its name, the parameter's name
    // and its value, as the check on the second record shows.
    a.LogEvent("open_game_by_", "notice_", "Monday_20");
    a.SetUserProperty("days_played", "3");
    // The name begins with a digit and is refused. It is sent last, so the three records before it
    // show that the refusal costs none of them.
    a.LogEvent("9_bad_name");

    const auto& records = Sdk().Sink().Records();
    ASSERT_EQ(records.size(), 3u) << "the badly named event is dropped";
    EXPECT_EQ(records[0].kind, RecordKind::Event);
    ASSERT_EQ(records[0].params.size(), 4u);
    EXPECT_EQ(records[0].params[0].name, "ad_platform");
    EXPECT_EQ(records[0].params[3].name, "currency");
    EXPECT_DOUBLE_EQ(records[0].Number("value"), 0.0125);
    EXPECT_EQ(records[1].Text("notice_"), "Monday_20");
    EXPECT_EQ(records[2].kind, RecordKind::UserProperty);
    EXPECT_EQ(records[2].Text("value"), "3");

    // Read while the harness is still running, so the lines must have reached the file without
    // waiting for a shutdown.
    std::ifstream file(Sdk().Sink().File());
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["kind"], "event");
    EXPECT_EQ(lines[0]["name"], "ad_impression");
    // Parameters are stored as an array of pairs, which keeps the order they were passed in; a
    // JSON object would not promise that.
    EXPECT_EQ(lines[0]["params"],
              nlohmann::json::parse(R"([["ad_platform","AppLovin"],["ad_source","Unity Ads"],
                                                            ["value",0.0125],["currency","USD"]])"));
    EXPECT_EQ(lines[2]["kind"], "user_property");
    EXPECT_EQ(lines[2]["name"], "days_played");
}

TEST(SandboxAnalytics, DependencyCheckFailsNTimesThenSucceeds)
{
    test::Harness h;
    auto& a = Sdk().Analytics();
    // Scripts two failures, so the first two checks answer that an update is under way and the
    // third finds all in order.
    Sdk().SandboxAnalyticsSdk().SetDependencyFailures(2);
    std::vector<DependencyStatus> answers;
    for (int i = 0; i < 3; ++i)
    {
        // Asked before each check: there is no default instance until a check has ended with
        // Available. The wait at the end of the round lets each answer arrive before the next
        // check starts.
        EXPECT_EQ(a.DefaultInstance(), nullptr);
        a.CheckAndFixDependenciesAsync().ContinueWithOnMainThread([&](const SdkTask<DependencyStatus>& t)
                                                                  { answers.push_back(t.Result()); });
        ASSERT_TRUE(h.RunUntil([&] { return answers.size() == static_cast<size_t>(i + 1); }, 2.0));
    }
    EXPECT_EQ(answers, (std::vector<DependencyStatus>{DependencyStatus::UnavailableUpdating,
                                                      DependencyStatus::UnavailableUpdating,
                                                      DependencyStatus::Available}));
    ASSERT_NE(a.DefaultInstance(), nullptr);
    EXPECT_EQ(a.DefaultInstance()->Name(), "[DEFAULT]");
}

// --- remote configuration

TEST(SandboxRemoteConfig, FetchOutcomes)
{
    struct Case
    {
        const char* name;
        FetchOutcome outcome;
        TaskStatus task;
        LastFetchStatus status;
        FetchFailureReason reason;
    };
    // Three outcomes count as failures and carry a reason. The pending one differs: its task ends
    // as canceled and the status stays Pending, so no reason is compared for it.
    const Case cases[] = {
        {"success", FetchOutcome::Success, TaskStatus::RanToCompletion, LastFetchStatus::Success,
         FetchFailureReason::Unknown},
        {"throttled", FetchOutcome::Throttled, TaskStatus::Faulted, LastFetchStatus::Failure,
         FetchFailureReason::Throttled},
        {"error", FetchOutcome::Error, TaskStatus::Faulted, LastFetchStatus::Failure,
         FetchFailureReason::Error},
        {"invalid", FetchOutcome::Invalid, TaskStatus::Faulted, LastFetchStatus::Failure,
         FetchFailureReason::Invalid},
        {"pending", FetchOutcome::Pending, TaskStatus::Canceled, LastFetchStatus::Pending,
         FetchFailureReason::Unknown},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::Harness h;
        auto& rc = Sdk().RemoteConfig();
        // The 600 s are the length of the throttling, which the throttled case looks up again as
        // an end time. The other cases do not use the figure.
        Sdk().SandboxRemoteConfigSdk().ScriptNextFetch(c.outcome, 600.0);
        // 99 is the local default and 45 the value the sandbox server gives, so the number read at
        // the end tells where it came from.
        rc.SetDefaultsAsync({{"inter_ad_capping_time_user_organic", std::int64_t{99}}});
        std::optional<TaskStatus> ended;
        rc.FetchAsync(std::chrono::seconds(0))
            .ContinueWithOnMainThread([&](const SdkTask<>& t) { ended = t.Status(); });
        ASSERT_TRUE(h.RunUntil([&] { return ended.has_value(); }, 5.0));
        EXPECT_EQ(*ended, c.task);
        const ConfigInfo info = rc.Info();
        EXPECT_EQ(info.lastFetchStatus, c.status);
        if (c.status == LastFetchStatus::Failure)
        {
            EXPECT_EQ(info.lastFetchFailureReason, c.reason);
        }
        if (c.outcome == FetchOutcome::Throttled)
        {
            // The end of the throttling is a point in wall-clock time, so the current time is
            // taken off to compare lengths. The 5 s allow for the time the case itself takes.
            const double ahead =
                std::chrono::duration<double>(info.throttledEndTime - std::chrono::system_clock::now())
                    .count();
            EXPECT_NEAR(ahead, 600.0, 5.0);
        }
        // Called whatever the fetch brought. After a failed fetch there is nothing new to
        // activate, and the default must remain.
        rc.ActivateAsync();
        // Only a successful fetch brings the server's value; the others leave the default.
        ConfigValue v = rc.GetValue("inter_ad_capping_time_user_organic");
        EXPECT_EQ(v.LongValue(), c.outcome == FetchOutcome::Success ? 45 : 99);
        EXPECT_EQ(v.Source(),
                  c.outcome == FetchOutcome::Success ? ValueSource::RemoteValue : ValueSource::DefaultValue);
    }
}

TEST(SandboxRemoteConfig, ServesTheGivenFileTypedAndOfflineFails)
{
    test::TempDir dir;
    const std::string file = dir.Path() + "/remote.json";
    WriteFile(file, R"({"open_ad_on_off": false, "banner_native_size": 0.25, "level_show_rate": 7,
                        "flag_text": "yes", "name": "cat"})");
    {
        // Each harness lives in a block of its own, so one has shut down before the next starts
        // with other arguments.
        test::Harness h(WithArgs({"--remote-config", file}));
        auto& rc = Sdk().RemoteConfig();
        bool done = false;
        rc.FetchAsync(std::chrono::seconds(0))
            .ContinueWithOnMainThread([&](const SdkTask<>&) { done = true; });
        ASSERT_TRUE(h.RunUntil([&] { return done; }, 5.0));
        EXPECT_EQ(rc.GetValue("open_ad_on_off").Source(), ValueSource::StaticValue)
            << "nothing is active before Activate";
        // The values are in force as soon as the call returns, which is why they can be read at
        // once. The task's own result is looked at only after a frame has run.
        auto activated = rc.ActivateAsync();
        EXPECT_FALSE(rc.GetValue("open_ad_on_off").BooleanValue());
        EXPECT_EQ(rc.GetValue("open_ad_on_off").Source(), ValueSource::RemoteValue);
        EXPECT_DOUBLE_EQ(rc.GetValue("banner_native_size").DoubleValue(), 0.25);
        EXPECT_EQ(rc.GetValue("level_show_rate").LongValue(), 7);
        EXPECT_TRUE(rc.GetValue("flag_text").BooleanValue());
        EXPECT_EQ(rc.GetValue("name").StringValue(), "cat");
        // The file given here has no such key. The sandbox still answers with its own unit id, so
        // a file needs to name only the values it wants to change.
        EXPECT_EQ(rc.GetValue("MREC_AD_UNIT_ID").StringValue(),
                  Sdk().Settings().remoteUnitIds.at("MREC_AD_UNIT_ID"));
        h.RunFrames(1);
        EXPECT_TRUE(activated.Result());
    }
    {
        // Too deep for the reader: the fetch fails instead of crashing.
        WriteFile(file, "{\"a\":" + std::string(70, '[') + std::string(70, ']') + "}");
        test::Harness h(WithArgs({"--remote-config", file}));
        std::optional<bool> faulted;
        Sdk()
            .RemoteConfig()
            .FetchAsync(std::chrono::seconds(0))
            .ContinueWithOnMainThread([&](const SdkTask<>& t) { faulted = t.IsFaulted(); });
        ASSERT_TRUE(h.RunUntil([&] { return faulted.has_value(); }, 5.0));
        EXPECT_TRUE(*faulted);
        EXPECT_EQ(Sdk().RemoteConfig().Info().lastFetchFailureReason, FetchFailureReason::Error);
    }
    {
        test::Harness h(WithArgs({"--offline"}));
        std::optional<bool> faulted;
        // Start of the measurement for the offline case: the failure must not come at once but
        // take as long as an answer would. The check allows a millisecond for rounding.
        const double start = Time::RealTime();
        Sdk()
            .RemoteConfig()
            .FetchAsync(std::chrono::seconds(0))
            .ContinueWithOnMainThread([&](const SdkTask<>& t) { faulted = t.IsFaulted(); });
        ASSERT_TRUE(h.RunUntil([&] { return faulted.has_value(); }, 5.0));
        EXPECT_TRUE(*faulted);
        EXPECT_GE(Time::RealTime() - start, Sdk().Config().remoteConfig.latency - 1e-3)
            << "it fails after the latency";
        EXPECT_EQ(Sdk().RemoteConfig().Info().lastFetchFailureReason, FetchFailureReason::Error);
    }
}

TEST(ConfigValue, Conversions)
{
    struct Case
    {
        const char* text;
        // In these three fields, no value means that the text cannot be read as that type.
        std::optional<bool> boolean;
        std::optional<std::int64_t> whole;
        std::optional<double> number;
    };
    // 1 and 0 are the texts that read as all three types. Blanks around -42 are accepted. 1e3 is a
    // number but not a whole one, since an exponent is not read as an integer. 9223372036854775808
    // is one more than a 64-bit integer can hold, so it survives only as a double. nan is refused
    // although a C number parser would take it.
    const Case cases[] = {
        {"true", true, std::nullopt, std::nullopt},
        {"TRUE", true, std::nullopt, std::nullopt},
        {"1", true, 1, 1.0},
        {"0", false, 0, 0.0},
        {"off", false, std::nullopt, std::nullopt},
        {"", false, std::nullopt, std::nullopt},
        {"maybe", std::nullopt, std::nullopt, std::nullopt},
        {" -42 ", std::nullopt, -42, -42.0},
        {"2.5", std::nullopt, std::nullopt, 2.5},
        {"1e3", std::nullopt, std::nullopt, 1000.0},
        {"9223372036854775808", std::nullopt, std::nullopt, 9223372036854775808.0},
        {"nan", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The source is irrelevant to the conversions; some value has to be given.
        ConfigValue v(c.text, ValueSource::RemoteValue);
        EXPECT_EQ(v.TryBooleanValue(), c.boolean);
        EXPECT_EQ(v.TryLongValue(), c.whole);
        EXPECT_EQ(v.TryDoubleValue(), c.number);
    }
}

// --- attribution

TEST(SandboxAttribution, ConversionDataOrganicOrPaidAndAgainOnRequest)
{
    struct Case
    {
        const char* conversion;
        const char* status;
        const char* mediaSource; // null: absent
    };
    const Case cases[] = {
        {"organic", "Organic", nullptr},
        {"paid:googleadwords_int", "Non-organic", "googleadwords_int"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.conversion);
        test::Harness h(WithArgs({"--conversion", c.conversion}));
        auto& af = Sdk().Attribution();
        std::vector<std::string> texts;
        auto conn =
            af.onConversionDataSuccess.Connect([&](const std::string& json) { texts.push_back(json); });
        EXPECT_FALSE(af.GetAppsFlyerId().empty()) << "the device id is there before start";
        af.InitSdk(Sdk().Settings().attributionDevKey, Sdk().Settings().applicationId);
        af.StartSdk();
        // The data arrives some frames after the start. The handler has been connected before, so
        // the first delivery cannot be missed.
        ASSERT_TRUE(h.RunUntil([&] { return texts.size() == 1; }, 5.0));
        std::map<std::string, std::string> data;
        std::string error;
        ASSERT_TRUE(ParseAttributionJson(texts[0], &data, &error)) << error;
        EXPECT_EQ(data["af_status"], c.status);
        // For an organic install the key has to be missing altogether, not present with an empty
        // text, so the entries are counted and not read: operator[] would create one.
        EXPECT_EQ(data.count("media_source"), c.mediaSource ? 1u : 0u);
        if (c.mediaSource)
        {
            EXPECT_EQ(data["media_source"], c.mediaSource);
        }
        EXPECT_EQ(data["is_first_launch"], "true");

        // The repeated delivery is queued and comes with the next frame. Right after the call the
        // handler has still been called just once.
        Sdk().SandboxAttributionSdk().DeliverConversionData();
        EXPECT_EQ(texts.size(), 1u);
        h.RunFrames(1);
        EXPECT_EQ(texts.size(), 2u) << "a second delivery";
    }
}

TEST(SandboxAttribution, OfflineStartReportsAFailure)
{
    test::Harness h(WithArgs({"--offline"}));
    auto& af = Sdk().Attribution();
    int successes = 0;
    std::string failure;
    // Both events are connected, since the test also has to show that a failed start does not
    // report a success on the side.
    auto c1 = af.onConversionDataSuccess.Connect([&](const std::string&) { ++successes; });
    auto c2 = af.onConversionDataFail.Connect([&](const std::string& e) { failure = e; });
    af.InitSdk(Sdk().Settings().attributionDevKey, Sdk().Settings().applicationId);
    af.StartSdk();
    ASSERT_TRUE(h.RunUntil([&] { return !failure.empty(); }, 5.0));
    EXPECT_EQ(successes, 0);
}

TEST(SandboxAttribution, TheDeviceIdStaysWithTheInstallation)
{
    test::TempDir dir;
    test::HarnessConfig config;
    config.saveDir = dir.Path();
    std::string first;
    {
        test::Harness h(config);
        // Reading the id is all the first run does; the SDK is never started. The id must
        // nevertheless be stored by the time this harness ends.
        first = Sdk().Attribution().GetAppsFlyerId();
    }
    test::Harness h(config);
    EXPECT_EQ(Sdk().Attribution().GetAppsFlyerId(), first);
    // The record found in the folder also tells the second run that it is not the first launch.
    EXPECT_FALSE(Sdk().SandboxAttributionSdk().IsFirstLaunch());
}

TEST(SandboxAttribution, ParserSkipsNullsAndRefusesDeepText)
{
    std::map<std::string, std::string> data;
    std::string error;
    // The result maps names to texts: the number 3 becomes "3", and the inner object is kept as
    // its compact JSON text. A null leaves no entry, so callers can test for presence alone.
    ASSERT_TRUE(ParseAttributionJson(R"({"af_status":"Organic","media_source":null,"n":3,"o":{"a":true}})",
                                     &data, &error));
    EXPECT_EQ(data.count("media_source"), 0u);
    EXPECT_EQ(data["n"], "3");
    EXPECT_EQ(data["o"], R"({"a":true})");
    // Valid JSON, but an array has no names to map, so the parser refuses it.
    EXPECT_FALSE(ParseAttributionJson("[1,2]", &data, &error));
    EXPECT_FALSE(
        ParseAttributionJson("{\"a\":" + std::string(80, '[') + std::string(80, ']') + "}", &data, &error));
}

// --- credentials

TEST(SdkSettings, PlayerOverrideAndOptionsWin)
{
    test::TempDir dir;
    // Written before the harness is built, because the settings are read while it starts.
    WriteFile(dir.Path() + "/config/sandbox.json",
              R"({"credentials": {"interstitial_ad_unit_id": "0123456789abcdef"},
                  "mediation": {"latency": 0.25, "fill": 0.5}})");
    test::HarnessConfig config;
    config.saveDir = dir.Path();
    config.args = {"--ads", "fill=0.75"};
    test::Harness h(config);
    EXPECT_EQ(Sdk().Settings().interstitialAdUnitId, "0123456789abcdef");
    EXPECT_FALSE(Sdk().Settings().rewardedAdUnitId.empty())
        << "fields the player left out keep the sandbox value";
    // Two ranks at work: the latency of 0.25 comes from the player's file, while the fill of 0.5
    // in that file gives way to the 0.75 of the command line.
    EXPECT_DOUBLE_EQ(Sdk().Config().mediation.latency, 0.25);
    EXPECT_DOUBLE_EQ(Sdk().Config().mediation.fill, 0.75);
}

// Everything the game does with the credentials, and none of them in the log or the analytics file.
TEST(SdkSettings, CredentialsNeverReachTheLogOrTheAnalyticsFile)
{
    // Begins before the harness exists, so that messages from its start-up are captured too, among
    // them those about the malformed credential in the override.
    test::LogCapture capture;
    // These three outlive the inner block. The texts are gathered while the harness and its folder
    // still exist and searched after both are gone.
    std::vector<std::string> secrets;
    std::string analyticsFile;
    std::string logFile;
    {
        // A malformed key from the player's override must not be echoed either.
        test::TempDir dir;
        WriteFile(dir.Path() + "/config/sandbox.json",
                  R"({"credentials": {"banner_ad_unit_id": "XYZ-not-hex-0000"}})");
        test::HarnessConfig config;
        config.saveDir = dir.Path();
        config.args = {"--ads", "fill=1,latency=0.2,duration=1,early_close=0,display_failure=0",
                       "--log-level", "debug"};
        test::Harness h(config);
        const SdkSettings& s = Sdk().Settings();
        secrets = s.Secrets();
        // Makes sure that there is something to search for; with an empty list the loop at the end
        // would pass without a single comparison.
        ASSERT_GE(secrets.size(), 8u);
        auto& m = Sdk().Mediation();
        m.SetUserId(Sdk().Attribution().GetAppsFlyerId());
        StartMediation(h);
        m.LoadInterstitial(s.interstitialAdUnitId);
        m.LoadInterstitial(s.interstitialAdUnitId); // "already loading" is logged
        m.LoadRewardedAd(s.rewardedAdUnitId);
        m.CreateBanner(s.bannerAdUnitId, AdViewPosition::BottomCenter);
        m.ShowBanner("ffffffffffffffff"); // a warning about a unit that was never created
        // Longer than the latency of 0.2 s, so both full-screen ads are ready for the shows that
        // follow.
        h.RunSeconds(0.5);
        m.ShowInterstitial(s.interstitialAdUnitId, "Click_btn_Home");
        m.ShowRewardedAd(s.rewardedAdUnitId, ""); // refused: another ad is showing
        // The interstitial lasts 1 s, so it has closed after this wait and the next show of the
        // same unit meets no ad.
        h.RunSeconds(2.0);
        m.ShowInterstitial(s.interstitialAdUnitId, ""); // used up: a warning
        // What the game reports about a paid impression carries the unit id.
        Sdk().Analytics().LogEvent("ad_impression",
                                   {{"ad_unit_name", s.interstitialAdUnitId}, {"value", 0.01}});
        Sdk().Attribution().InitSdk(s.attributionDevKey, s.applicationId);
        Sdk().Attribution().StartSdk();
        Sdk().Attribution().SendEvent("af_inters_displayed");
        Sdk().Attribution().LogAdRevenue({"AppLovin", MediationNetwork::ApplovinMax, "USD", 0.01},
                                         {{"ad_unit_name", s.interstitialAdUnitId}});
        Sdk().Attribution().Log("onConversionDataSuccess", "key " + s.attributionDevKey);
        h.RunSeconds(3.0);
        EXPECT_NE(Sdk().Sink().Last(RecordKind::Event, "ad_impression"), nullptr);
        // The masking applies on the way to the file. The record in memory still holds the id
        // exactly as it was passed.
        EXPECT_EQ(Sdk().Sink().Last(RecordKind::Event, "ad_impression")->Text("ad_unit_name"),
                  s.interstitialAdUnitId)
            << "memory keeps what the game passed";
        analyticsFile = ReadFile(Sdk().Sink().File());
        logFile = ReadFile(h.App().GetPaths().stateDir + "/catjar.log");
        // Added last, since the assignment further up would have overwritten it. The list from the
        // settings is not relied on to contain the malformed value.
        secrets.push_back("XYZ-not-hex-0000");
    }
    const std::string logged = capture.Text();
    ASSERT_FALSE(logged.empty());
    // These two lines prove that the events carrying credentials were written at all; without them
    // an empty file would pass the search below.
    ASSERT_NE(analyticsFile.find("ad_impression"), std::string::npos);
    ASSERT_NE(analyticsFile.find("ad_revenue"), std::string::npos);
    for (const std::string& secret : secrets)
    {
        // The trace would otherwise print the full value into the output of a failing run.
        SCOPED_TRACE(MaskSecret(secret));
        EXPECT_EQ(logged.find(secret), std::string::npos);
        EXPECT_EQ(logFile.find(secret), std::string::npos);
        EXPECT_EQ(analyticsFile.find(secret), std::string::npos);
    }
}

// --- in a window

TEST(SandboxOverlay, TheTestAdSaysWhatItIsCountsDownAndGrantsTheReward)
{
    // The overlay is drawn only with a renderer, so the software one is asked for. Skip after 1 s
    // and an end at 2 s leave three phases to look at: not closable, closable without reward, and
    // rewarded.
    test::Harness h(WithArgs({"--renderer", "software", "--ads",
                              "fill=1,latency=0.2,early_close=0,display_failure=0,duration=2,skip_after=1"}));
    StartMediation(h);
    const std::string unit = Sdk().Settings().rewardedAdUnitId;
    bool hidden = false;
    auto c = Sdk().Mediation().rewardedEvents.onAdHidden.Connect([&](const std::string&, const AdInfo&)
                                                                 { hidden = true; });
    Sdk().Mediation().LoadRewardedAd(unit);
    h.RunSeconds(0.3);
    Sdk().Mediation().ShowRewardedAd(unit, "");
    h.RunFrames(2);

    // Reads the texts anew on each call, because the countdown changes them from one check to the
    // next.
    auto texts = [] { return Sdk().Overlay().FullScreenTexts(); };
    auto has = [&](const std::string& t)
    {
        auto all = texts();
        return std::find(all.begin(), all.end(), t) != all.end();
    };
    ASSERT_FALSE(texts().empty());
    EXPECT_EQ(texts()[0], "Test rewarded ad");
    EXPECT_TRUE(has("Reward in 2"));
    EXPECT_TRUE(has("Close in 1"));
    GameObject* overlay = h.Find("SandboxAdOverlay");
    ASSERT_NE(overlay, nullptr);
    // The overlay is kept in the persistent scene, so a scene load during an ad does not take it
    // away.
    EXPECT_EQ(overlay->GetScene(), &h.Engine().PersistentScene());

    h.RunSeconds(1.2);
    // The bytes C3 97 are the multiplication sign in UTF-8. After 1.2 s the skip point has passed
    // but the ad has not ended, so closing is possible and the text warns that there is no reward.
    EXPECT_TRUE(has("\xC3\x97 Close (no reward)"));
    // Brings the total to 2.2 s, past the end of the ad. The reward is announced while the ad is
    // still on screen, and the hidden event follows later without a tap.
    h.RunSeconds(1.0);
    EXPECT_TRUE(has("Reward granted"));
    EXPECT_TRUE(has("\xC3\x97 Close"));
    EXPECT_FALSE(hidden) << "a finished ad stays a moment in a window";
    ASSERT_TRUE(h.RunUntil([&] { return hidden; }, 3.0));
    EXPECT_TRUE(texts().empty());
}

// --- state files the sandbox reads back

TEST(SandboxStateFiles, AWronglyTypedRecordIsReplacedNotFatal)
{
    struct Case
    {
        const char* file;
        const char* text;
        const char* line; // part of the expected warning
    };
    // For both files the cases cover a wrong type, a null, and a document that is not an object at
    // all. The attribution record is also tried with a good id beside a bad time, the consent with
    // a text that is none of the known values.
    const Case kCases[] = {
        {"sandbox_attribution.json", R"({"device_id": 5, "install_time": "2026-01-01"})",
         "field 'device_id'"},
        {"sandbox_attribution.json", R"({"device_id": null})", "field 'device_id'"},
        {"sandbox_attribution.json", R"({"device_id": "", "install_time": "x"})", "field 'device_id'"},
        {"sandbox_attribution.json", R"({"device_id": "1-2", "install_time": 7})", "field 'install_time'"},
        {"sandbox_attribution.json", R"([1, 2])", "not an install record"},
        {"sandbox_attribution.json", "", "sandbox_attribution.json"},
        {"sandbox_consent.json", R"({"status": 1})", "field 'status'"},
        {"sandbox_consent.json", R"({"status": null})", "field 'status'"},
        {"sandbox_consent.json", R"("obtained")", "field 'status'"},
        {"sandbox_consent.json", R"({"status": "maybe"})", "unknown value 'maybe'"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(std::string(c.file) + " " + c.text);
        test::TempDir dir;
        WriteFile(dir.Path() + "/state/" + c.file, c.text);
        test::HarnessConfig config;
        config.saveDir = dir.Path();
        // Has to exist before the harness, since the warning is logged while the harness starts
        // and reads the file.
        test::LogCapture log;
        test::Harness h(config);
        EXPECT_TRUE(log.Has(LogLevel::Warning, {c.file, c.line})) << log.Text();
        // A bad install record counts as no record: the run is a first launch and a new one is
        // written straight away, with no temporary file left beside it. A bad consent counts as
        // not given.
        if (std::string(c.file) == "sandbox_attribution.json")
        {
            EXPECT_TRUE(Sdk().SandboxAttributionSdk().IsFirstLaunch());
            nlohmann::json record = nlohmann::json::parse(ReadFile(dir.Path() + "/state/" + c.file));
            EXPECT_TRUE(record["device_id"].is_string()) << "a new install record replaces the bad one";
            EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/state/" + c.file + ".tmp"));
        }
        else
            EXPECT_FALSE(Sdk().SecondaryAds().CanRequestAds()) << "consent is asked again";
    }
}

TEST(SdkSettings, APlayerOverrideIsReadOnTopOfTheShippedFileAndNamedInItsWarnings)
{
    struct Case
    {
        const char* text;
        const char* warning; // part of the line that names the override's path
    };
    const Case kCases[] = {
        {"[]", "must be a JSON object"},
        {"null", "must be a JSON object"},
        {"5", "must be a JSON object"},
        {R"({"mediation": {"fill": "lots"}})", "mediation.fill"},
        {R"({"credentials": {"rewarded_ad_unit_id": 7}})", "credentials.rewarded_ad_unit_id"},
    };
    // The reference values come from a harness without an override, in a block of its own so that
    // it has shut down before the cases start theirs.
    double shippedLatency = 0.0;
    std::string shippedUnit;
    {
        test::Harness h;
        shippedLatency = Sdk().Config().mediation.latency;
        shippedUnit = Sdk().Settings().interstitialAdUnitId;
    }
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.text);
        test::TempDir dir;
        // Kept in a variable because the warning must contain this very path, together with the
        // field or the complaint.
        const std::string path = dir.Path() + "/config/sandbox.json";
        WriteFile(path, c.text);
        test::HarnessConfig config;
        config.saveDir = dir.Path();
        test::LogCapture log;
        test::Harness h(config);
        EXPECT_TRUE(log.Has(LogLevel::Warning, {path, c.warning})) << log.Text();
        EXPECT_FALSE(log.Has(LogLevel::Warning, {"data/sandbox.json", c.warning}))
            << "the shipped file is not blamed";
        // None of the overrides sets the latency or the interstitial unit. Both must keep their
        // shipped values even when the file around them is rejected or one field has the wrong
        // type.
        EXPECT_DOUBLE_EQ(Sdk().Config().mediation.latency, shippedLatency) << "the shipped behaviour stays";
        EXPECT_EQ(Sdk().Settings().interstitialAdUnitId, shippedUnit);
    }
}

TEST(LinkOpener, StartsTheProgramOffTheFrameWithEachArgumentAsOneWordAndReapsIt)
{
    test::TempDir dir;
    const std::string out = dir.Path() + "/said";
    // In the call below the words after the script become its $0, $1 and $2: sh, the sentence and
    // the output path. The script writes $1 to the file, so the file shows exactly what arrived as
    // that one argument.
    LinkOpener links;
    std::string error;
    // A word with spaces and a quote stays one argument: no shell reads it.
    ASSERT_TRUE(
        links.Spawn({"sh", "-c", "printf '%s' \"$1\" > \"$2\"", "sh", "it's one word; ls", out}, &error))
        << error;
    // Spawn hands the start over and returns, so the process may not exist yet. This waits for
    // pending starts, or the loop below could find nothing running and end too early.
    links.FlushStarts();
    // Reap does not block, so it is repeated every 5 ms until nothing runs, for 500 rounds or
    // about 2.5 s at the most.
    for (int i = 0; i < 500 && links.Running() > 0; ++i)
    {
        links.Reap();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(links.Running(), 0u) << "reaped";
    std::ifstream in(out);
    // The extra parentheses around the first argument are needed: without them the line would
    // declare a function instead of a string.
    std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(said, "it's one word; ls");

    // A program that cannot be found is reported by Spawn itself, as false with a text, and not
    // only later when the start is carried out.
    EXPECT_FALSE(links.Spawn({"catjar-no-such-program"}, &error));
    EXPECT_NE(error.find("not found"), std::string::npos) << error;
}
