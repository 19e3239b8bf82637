// The ad service: interstitial and rewarded policy, the capping clock, load retries, the fake
// interstitial, revenue reporting, remove-ads and the consent start-up.
#include "support/Harness.h"
#include "support/LogCapture.h"

#include "ads/AdmobManager.h"
#include "ads/AdsConsentController.h"
#include "ads/AdsManager.h"
#include "boosters/GamePanel.h"
#include "platform/core/Singleton.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "scenes/ServicesTemplate.h"
#include "services/AppsFlyerManager.h"
#include "services/RemoteConfigControl.h"
#include "state/GameEnums.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"
#include "support/InputDriver.h"
#include "ui/PopupBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace platform;
using namespace platform::sdk;

namespace
{

// The result is dereferenced unchecked, so this works only while a harness has an app up. Ask for
// it again each time instead of keeping the reference across runs, as every AdsRun::Start builds a
// new app.
SdkSystem& Sdk()
{
    return *SdkSystem::Current();
}
// Counts what the running app has recorded so far. A test that has already shown an ad must
// compare differences or include that ad's events in the number.
size_t Events(const std::string& name)
{
    return Sdk().Sink().Count(RecordKind::Event, name);
}
size_t AfEvents(const std::string& name)
{
    return Sdk().Sink().Count(RecordKind::AttributionEvent, name);
}
const std::string& InterstitialUnit()
{
    return Sdk().Settings().interstitialAdUnitId;
}
const std::string& RewardedUnit()
{
    return Sdk().Settings().rewardedAdUnitId;
}

// Counts the calls of a continuation; shared, so a late call never writes into a finished test.
struct Counter
{
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    std::function<void()> Fn() const
    {
        // The lambda copies the shared pointer, not the number, so the continuation and the
        // Counter see the same count, and the count outlives either of them.
        return [calls = calls] { ++*calls; };
    }
    int operator*() const { return *calls; }
};

// By default both switches are on and both groups have a 30 s cap. The waits of 5, 10 and 31 s in
// the capping test depend on that 30.
nlohmann::json RemoteValues(bool interOn = true, bool paidOn = true, int capOrganic = 30, int capPaid = 30)
{
    return {{"inter_ad_on_off", interOn},
            {"inter_ad_on_off_user_paid", paidOn},
            {"inter_ad_capping_time_user_organic", capOrganic},
            {"inter_ad_capping_time_user_paid", capPaid},
            {"open_ad_on_off", true},
            {"mrec_ad_on_off", true},
            {"banner_ad_on_off", true}};
}

// What a test can vary about a run. The defaults give the plain case: an organic user, the rating
// condition met, every switch on and an ad for every request.
struct AdsSetup
{
    bool organic = true;
    bool attributionAnswers = true; // false: the conversion data never comes
    bool ratingCalled = true;
    nlohmann::json remote = RemoteValues();
    // Passed on as the --ads argument. An ad lasts 3 s and a load 0.5 s, so the 8 s waits in the
    // tests cover a whole ad and its replacement.
    std::string ads = "fill=1,latency=0.5,duration=3,skip_after=2,early_close=0,display_failure=0";
    bool mediationFills = true; // false: mediation loads fail (retrying) unless forced
    bool mrecLoads = false;     // with mediationFills false: the MREC loads all the same
    std::vector<std::string> args;
    std::string saveDir;
    std::function<void()> beforeServices; // sandbox set-up once the app exists
};

// The app with the services, started until the ad service is ready for the setup's case.
struct AdsRun
{
    std::unique_ptr<test::Harness> h;
    // Taken from the running services at the end of Start; use it only while h holds that same
    // app.
    AdsManager* ads = nullptr;
    int fetches = 0;
    // Its slot captures this, so an AdsRun must stay where it is after Start. As the last member,
    // it is destroyed before the harness.
    SdkConnection fetchConnection;

    // The order matters: the harness creates the SDK sandbox, the sandbox is then set up, and only
    // then do the services start and make their first requests. The ASSERTs return from this
    // function alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    void Start(const AdsSetup& s)
    {
        // The old app must go first: a plain assignment would build the new harness while the old
        // one was still alive, and Sdk() knows only one current system.
        h.reset();
        test::HarnessConfig config;
        config.saveDir = s.saveDir;
        config.args = {"--ads", s.ads, "--conversion", s.organic ? "organic" : "paid:googleadwords_int"};
        config.args.insert(config.args.end(), s.args.begin(), s.args.end());
        h = std::make_unique<test::Harness>(config);
        Settings().SetInt(AdsManager::kRateManagerIsCallShowRate, s.ratingCalled ? 1 : 0);
        Sdk().SandboxRemoteConfigSdk().SetServerValues(s.remote);
        // An answer due after a million seconds of run time never arrives within a test.
        if (!s.attributionAnswers) Sdk().Config().attribution.latency = 1e6;
        if (!s.mediationFills)
        {
            // With no fill every load fails. The forced MREC load is the one exception and has to
            // be set before the services ask for it.
            Sdk().SandboxMediationSdk().SetFill(0.0);
            if (s.mrecLoads) Sdk().SandboxMediationSdk().ForceNextLoad(AdFormat::Mrec, true);
        }
        // Runs after the settings above, so a test can override them, and before any service has
        // asked for anything.
        if (s.beforeServices) s.beforeServices();
        fetches = 0;
        // Connected before the services are registered, so that the first fetch is counted; the
        // wait below needs it.
        fetchConnection = RemoteConfigControl::OnFetchDone.Connect([this] { ++fetches; });
        scenes::RegisterServices(h->App());
        ads = AdsManager::Instance.Get();
        ASSERT_NE(ads, nullptr);
        // Waits for the state a test starts from, not for a fixed time: mediation up, remote
        // values fetched, and each optional part settled as the setup expects.
        ASSERT_TRUE(h->RunUntil(
            [&]
            {
                MediationSdk& m = Sdk().Mediation();
                bool ready = m.IsInitialized() && fetches > 0;
                // Skipped when no answer will come, since the wait could then only time out.
                if (s.attributionAnswers) ready = ready && AppsFlyerManager::IsCheckedUserOrganic();
                // Without fill, ready means the opposite: both first loads have failed and their
                // retries are under way, so a request surely finds no ad.
                if (s.mediationFills)
                    ready = ready && m.IsInterstitialReady(InterstitialUnit()) &&
                            m.IsRewardedAdReady(RewardedUnit());
                else
                    ready = ready && ads->_interstitialRetryAttempt > 0 && ads->_rewardedRetryAttempt > 0;
                if (s.mrecLoads) ready = ready && ads->_isMrecLoaded;
                return ready;
            },
            20.0))
            << "the ad service did not get ready";
    }

    // Shows an interstitial past the cap and runs until it has closed.
    void CloseAnInterstitial()
    {
        Counter done;
        // Ignores the cap, so it works at any moment of a run. It sends the usual events too,
        // which callers must allow for when they count.
        ads->ShowInterstitial(done.Fn(), "", true);
        ASSERT_TRUE(h->RunUntil([&] { return *done == 1; }, 10.0));
    }
    void CloseARewardedAd()
    {
        // The rewarded continuation runs only for a granted reward, so the close is recognised by
        // the capping clock changing instead.
        const double before = ads->_timeCloseAds;
        ads->ShowRewarded([] {}, "");
        ASSERT_TRUE(h->RunUntil([&] { return ads->_timeCloseAds != before; }, 10.0));
    }
    bool RunUntilInterstitialReady()
    {
        // The replacement for a closed ad needs its load time. Waiting for it ensures that a
        // refusal afterwards comes from policy and not from a missing ad.
        return h->RunUntil([] { return Sdk().Mediation().IsInterstitialReady(InterstitialUnit()); }, 10.0);
    }
};

// Keeps the order of the parameters, so comparing the result checks their order as well as their
// names.
std::vector<std::string> ParamNames(const AnalyticsRecord& r)
{
    std::vector<std::string> out;
    for (const auto& p : r.params)
        out.push_back(p.name);
    return out;
}

} // namespace

// --- the interstitial flow

TEST(AdsManager, TheFirstInterstitialOfARunShowsAndItsContinuationWaitsForTheClose)
{
    AdsRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start({}));
    AdsManager* ads = run.ads;
    // The start value lies far in the past, so the cap never holds back the first ad: 3 s into a
    // run the last close seems to be 1002 s ago, against a cap of 30.
    EXPECT_EQ(ads->_timeCloseAds, -999.0);
    EXPECT_EQ(Saves().Load<int>(AdsManager::kCountOpenGame, 0), 1);

    Counter done;
    ads->ShowInterstitial(done.Fn(), "Click_btn_Home", false);
    EXPECT_EQ(*done, 0) << "the caller goes on only when the ad has closed";
    // One granted request sends these three steps, each to analytics under its own name and to
    // attribution with the prefix af_.
    for (const char* name : {"inters_call_show", "inters_passed_capping_time", "inters_available"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(Events(name), 1u);
        EXPECT_EQ(AfEvents(std::string("af_") + name), 1u);
        EXPECT_EQ(Sdk().Sink().Last(RecordKind::Event, name)->Text("placement"), "Click_btn_Home");
    }
    // Cleared as soon as the ad is asked for, not when it appears, and set again after the close.
    EXPECT_FALSE(ads->_isCanShowAOAWhenBackToGame);
    // The ad comes up in the frames after the request, and the displayed event is sent only then.
    run.h->RunFrames(2);
    EXPECT_TRUE(IsFullScreenAdShowing());
    EXPECT_EQ(Events("inters_displayed"), 1u);
    EXPECT_EQ(Sdk().Sink().Last(RecordKind::Event, "inters_displayed")->Text("placement"), "Click_btn_Home");

    // Every paid impression goes to analytics and to attribution.
    const AnalyticsRecord* impression = Sdk().Sink().Last(RecordKind::Event, "ad_impression");
    ASSERT_NE(impression, nullptr);
    EXPECT_EQ(ParamNames(*impression),
              (std::vector<std::string>{"ad_platform", "ad_source", "ad_unit_name", "ad_format", "placement",
                                        "value", "currency"}));
    EXPECT_EQ(impression->Text("ad_platform"), "AppLovin");
    EXPECT_EQ(impression->Text("ad_unit_name"), InterstitialUnit());
    EXPECT_EQ(impression->Text("ad_format"), "INTER");
    EXPECT_EQ(impression->Text("placement"), "Click_btn_Home");
    EXPECT_DOUBLE_EQ(impression->Number("value"), Sdk().Config().mediation.interstitial.revenue);
    EXPECT_EQ(impression->Text("currency"), "USD");
    const AnalyticsRecord* revenue = Sdk().Sink().Last(RecordKind::AdRevenue);
    ASSERT_NE(revenue, nullptr);
    // Both records name the same network, under different parameter names.
    EXPECT_EQ(revenue->Text("monetization_network"), impression->Text("ad_source"));
    EXPECT_EQ(revenue->Text("mediation_network"), "ApplovinMax");
    EXPECT_EQ(revenue->Text("ad_platform"), "AppLovin");
    EXPECT_EQ(revenue->Text("value"), "0.012");

    ASSERT_TRUE(run.h->RunUntil([&] { return *done == 1; }, 10.0));
    // The clock is stamped in real time at the close. The small margin allows for the frame in
    // which the wait notices it.
    EXPECT_NEAR(ads->_timeCloseAds, Time::RealTime(), 0.02);
    EXPECT_TRUE(ads->_isCanShowAOAWhenBackToGame);
    EXPECT_TRUE(run.RunUntilInterstitialReady()) << "a closed ad is replaced";
    // Runs on for a while to show that nothing calls the continuation a second time.
    run.h->RunSeconds(3.0);
    EXPECT_EQ(*done, 1);

    // The game panel's docs button asks the same service (capped here: it continues at once).
    Counter docs;
    // The panel reaches the service through this static hook, which is filled in when the services
    // start. The first ad closed only a few seconds ago, well inside the 30 s cap.
    ASSERT_TRUE(GamePanel::showInterstitial);
    GamePanel::showInterstitial(docs.Fn(), "Click_btn_doc", false);
    EXPECT_EQ(*docs, 1);
    EXPECT_EQ(Sdk().Sink().Last(RecordKind::Event, "inters_call_show")->Text("placement"), "Click_btn_doc");
}

// Each case starts a fresh app, so the clock begins at its start value. Both kinds of full-screen
// ad must reset it, although only interstitials are held back by it.
TEST(AdsManager, TheCappingClockHoldsInterstitialsAfterEveryFullScreenAd)
{
    enum class Before
    {
        Nothing,
        Interstitial,
        Rewarded,
    };
    struct Case
    {
        const char* name;
        Before before;
        double wait; // s after that close
        bool ignoreCapping;
        bool passes;
    };
    const Case cases[] = {
        {"first request of the run, cap 30", Before::Nothing, 0, false, true},
        {"10 s after an interstitial closed", Before::Interstitial, 10, false, false},
        {"5 s after a rewarded ad closed", Before::Rewarded, 5, false, false},
        {"31 s after an interstitial closed", Before::Interstitial, 31, false, true},
        {"10 s after a close, ignoring the cap", Before::Interstitial, 10, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AdsRun run;
        ASSERT_NO_FATAL_FAILURE(run.Start({}));
        if (c.before == Before::Interstitial)
        {
            ASSERT_NO_FATAL_FAILURE(run.CloseAnInterstitial());
        }
        if (c.before == Before::Rewarded)
        {
            ASSERT_NO_FATAL_FAILURE(run.CloseARewardedAd());
        }
        run.h->RunSeconds(c.wait);
        // An ad must be loaded before the request; otherwise a missing ad could look like a
        // refusal by the cap.
        ASSERT_TRUE(run.RunUntilInterstitialReady());
        // Taken after the preparing ad, which may have sent the same two events itself.
        const size_t calls = Events("inters_call_show");
        const size_t passed = Events("inters_passed_capping_time");

        Counter done;
        run.ads->ShowInterstitial(done.Fn(), "Click_Btn_Shop", c.ignoreCapping);
        EXPECT_EQ(Events("inters_call_show"), calls + 1);
        // The request is counted even when the cap refuses it; the second event tells the two
        // outcomes apart.
        EXPECT_EQ(Events("inters_passed_capping_time"), passed + (c.passes ? 1 : 0));
        // A refused request runs the continuation inside the call, while a granted one leaves it
        // for the close.
        EXPECT_EQ(*done, c.passes ? 0 : 1);
        run.h->RunFrames(2);
        EXPECT_EQ(IsFullScreenAdShowing(), c.passes);
        // Granted or refused, the caller's flow must go on, and exactly once.
        ASSERT_TRUE(run.h->RunUntil([&] { return *done == 1; }, 10.0));
    }
}

// Each switch is turned off for both kinds of user, so a mix-up of the two would show. In the
// unanswered case the organic switch is off and the ad still shows, which proves that the paid
// switch decides.
TEST(AdsManager, OrganicAndPaidUsersFollowTheirOwnSwitch)
{
    struct Case
    {
        const char* name;
        bool organic;
        bool attributionAnswers;
        bool interOn;
        bool paidOn;
        bool ratingCalled;
        bool shows;
    };
    const Case cases[] = {
        {"organic user, organic switch off", true, true, false, true, true, false},
        {"organic user, paid switch off", true, true, true, false, true, true},
        {"paid user, paid switch off", false, true, true, false, true, false},
        {"paid user, organic switch off", false, true, false, true, true, true},
        {"attribution not answered: counts as paid", true, false, false, true, true, true},
        {"rating prompt never called", true, true, true, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AdsSetup setup;
        setup.organic = c.organic;
        setup.attributionAnswers = c.attributionAnswers;
        setup.ratingCalled = c.ratingCalled;
        setup.remote = RemoteValues(c.interOn, c.paidOn);
        AdsRun run;
        ASSERT_NO_FATAL_FAILURE(run.Start(setup));
        Counter done;
        run.ads->ShowInterstitial(done.Fn(), "Click_btn_Daily", false);
        // A request turned away here must still let the caller go on at once.
        EXPECT_EQ(*done, c.shows ? 0 : 1);
        // A request turned away by the switch or the rating condition sends nothing at all.
        EXPECT_EQ(Events("inters_call_show"), c.shows ? 1u : 0u);
        EXPECT_EQ(AfEvents("af_inters_call_show"), c.shows ? 1u : 0u);
        EXPECT_EQ(Events("inters_available"), c.shows ? 1u : 0u);
        ASSERT_TRUE(run.h->RunUntil([&] { return *done == 1; }, 10.0));
    }
}

// One wait separates the two caps: 30 s after a close is too soon for the organic cap of 60 s and
// late enough for the paid cap of 20 s.
TEST(AdsManager, TheCapIsTheOneOfTheUsersGroup)
{
    struct Case
    {
        const char* name;
        bool organic;
        bool passes; // 30 s after a close, organic cap 60, paid cap 20
    };
    const Case cases[] = {{"organic", true, false}, {"paid", false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AdsSetup setup;
        setup.organic = c.organic;
        setup.remote = RemoteValues(true, true, 60, 20);
        AdsRun run;
        ASSERT_NO_FATAL_FAILURE(run.Start(setup));
        ASSERT_NO_FATAL_FAILURE(run.CloseAnInterstitial());
        run.h->RunSeconds(30.0);
        Counter done;
        run.ads->ShowInterstitial(done.Fn(), "", false);
        // Includes the event of the ad shown beforehand, which passes because it ignores the cap.
        // So 2 means that the second request passed and 1 that it was held.
        EXPECT_EQ(Events("inters_passed_capping_time"), c.passes ? 2u : 1u);
        EXPECT_EQ(*done, c.passes ? 0 : 1);
    }
}

// The game waits in this continuation: a lost call would leave the player stuck and a doubled one
// would repeat the caller's step. So each way through the request has a row, and each row must end
// with a count of one.
TEST(AdsManager, TheContinuationRunsExactlyOnceOnEveryPath)
{
    struct Case
    {
        const char* name;
        bool fills = true;
        bool failDisplay = false;
        bool backfill = false;
        bool secondaryFills = false;
        bool fake = false;
        bool capped = false;
        bool switchOff = false;
        bool removeAds = false;
        bool waitsForTheAd = false; // the continuation comes after the ad, not at once
    };
    // The rows name only what differs from the defaults. Designated initialisers must follow the
    // order in which the fields are declared, so place new fields with that in mind.
    const Case cases[] = {
        {.name = "shown and closed", .waitsForTheAd = true},
        {.name = "display failed", .failDisplay = true, .waitsForTheAd = true},
        {.name = "not ready, no backfill", .fills = false},
        {.name = "not ready, the secondary network has no ad either", .fills = false, .backfill = true},
        {.name = "not ready, the secondary network shows its own",
         .fills = false,
         .backfill = true,
         .secondaryFills = true,
         .waitsForTheAd = true},
        {.name = "not ready, fake interstitial but no MREC loaded", .fills = false, .fake = true},
        {.name = "capped", .capped = true},
        {.name = "switch off", .switchOff = true},
        {.name = "ads removed", .removeAds = true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AdsSetup setup;
        setup.mediationFills = c.fills;
        setup.remote = RemoteValues(!c.switchOff);
        // The secondary network is left without ads unless the row wants one, and this is set
        // before its first load can succeed.
        if (!c.secondaryFills) setup.beforeServices = [] { Sdk().SandboxSecondaryAdSdk().SetFill(0.0); };
        AdsRun run;
        ASSERT_NO_FATAL_FAILURE(run.Start(setup));
        AdsManager* ads = run.ads;
        // Set on the running service after the start, so the row decides about both fallbacks
        // whatever the service began with.
        ads->_isUseAdmobIntersBackFill = c.backfill;
        ads->_isShowMRECWhenIntersFailed = c.fake;
        // Pretends that an ad closed one second ago, which is inside the 30 s cap, without having
        // to show one.
        if (c.capped) ads->_timeCloseAds = Time::RealTime() - 1.0;
        // Written straight to the store and not through RemoveAds(), so the running service has to
        // notice the stored value.
        if (c.removeAds) Saves().Save<bool>(AdsManager::kIsRemoveAds, true);
        if (c.failDisplay) Sdk().SandboxMediationSdk().FailNextDisplay();
        // Read after the capped row has moved the clock, so that later comparisons see only
        // changes made by the request.
        const double before = ads->_timeCloseAds;

        Counter done;
        ads->ShowInterstitial(done.Fn(), "Click_btn_Home", false);
        EXPECT_EQ(*done, c.waitsForTheAd ? 0 : 1);
        // Long enough for an ad to run and close and for a reload, so a late second call of the
        // continuation would be caught too.
        run.h->RunSeconds(8.0);
        EXPECT_EQ(*done, 1);
        EXPECT_TRUE(ads->_isCanShowAOAWhenBackToGame);
        // The stored continuation must be dropped once used; if it stayed, the close of a later ad
        // could run it again.
        EXPECT_EQ(ads->_callBackInters, nullptr);
        EXPECT_FALSE(ads->_panelIntersFake->ActiveSelf());
        // No path may leave the game frozen, whether an ad was shown or not.
        EXPECT_EQ(Time::Scale(), 1.0f);
        if (c.failDisplay)
        {
            EXPECT_EQ(Events("inters_displayed"), 0u);
            EXPECT_EQ(ads->_timeCloseAds, before) << "no ad closed";
            EXPECT_TRUE(Sdk().Mediation().IsInterstitialReady(InterstitialUnit())) << "reloaded";
        }
        if (c.backfill)
        {
            EXPECT_GT(ads->_timeCloseAds, before) << "the secondary network's close resets the clock";
        }
    }
}

TEST(AdsManager, TheFakeInterstitialFreezesTheGameAndOffersItsCloseAfterFiveRealSeconds)
{
    AdsSetup setup;
    setup.mediationFills = false;
    setup.mrecLoads = true;
    AdsRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start(setup));
    AdsManager* ads = run.ads;
    // With the secondary network out of the way, the request falls through to the fake
    // interstitial, which needs the MREC that was forced to load.
    ads->_isUseAdmobIntersBackFill = false;
    ads->_isShowMRECWhenIntersFailed = true;
    const std::string mrec = ads->MrecAdUnitId();

    Counter done;
    ads->ShowInterstitial(done.Fn(), "", false);
    EXPECT_EQ(*done, 1) << "the caller's flow has gone on before the panel shows";
    // No frame has run since the request, so the time read here is the very time the service
    // stamped. That allows the tiny tolerance below.
    const double shownAt = Time::RealTime();
    EXPECT_EQ(Time::Scale(), 0.0f);
    EXPECT_NEAR(ads->_timeCloseAds, shownAt, 1e-9);
    EXPECT_TRUE(ads->_panelIntersFake->ActiveInHierarchy());
    EXPECT_FALSE(ads->_btnCloseMrecFake->ActiveSelf());
    run.h->RunFrames(2);
    AdViewStatus view = Sdk().SandboxMediationSdk().ViewStatus(AdFormat::Mrec, mrec);
    EXPECT_TRUE(view.visible);
    // The panel shows the MREC view without setting this flag, so the flag cannot be used to tell
    // whether the view is on screen.
    EXPECT_FALSE(ads->IsMrecShow);

    // Stops just short of the five seconds: two frames and 4.8 s have passed, and the next 0.3 s
    // carries the time to about 5.1 s.
    run.h->RunSeconds(4.8);
    EXPECT_FALSE(ads->_btnCloseMrecFake->ActiveSelf());
    run.h->RunSeconds(0.3);
    EXPECT_TRUE(ads->_btnCloseMrecFake->ActiveSelf()) << "real time runs while the game is frozen";

    // Invokes the handler directly, so its effects are in place when the call returns and can be
    // checked without running a frame.
    ads->_btnCloseMrecFake->GetComponent<Button>()->onClick.Invoke();
    EXPECT_EQ(Time::Scale(), 1.0f);
    EXPECT_FALSE(ads->_panelIntersFake->ActiveSelf());
    // The clock was stamped when the panel opened and is stamped again here, so the cap runs from
    // the close.
    EXPECT_NEAR(ads->_timeCloseAds, Time::RealTime(), 1e-9);
    run.h->RunFrames(2);
    EXPECT_FALSE(Sdk().SandboxMediationSdk().ViewStatus(AdFormat::Mrec, mrec).visible);
    // The continuation already ran when the panel opened; closing the panel must not run it again.
    EXPECT_EQ(*done, 1);
}

// --- rewarded

TEST(AdsManager, TheRewardIsGrantedOnlyWhenTheAdWasWatched)
{
    // Only an ad watched to the end pays out. Removing ads does not take away rewarded ads, so
    // that row still shows one and grants its reward.
    struct Case
    {
        const char* name;
        bool fills = true;
        bool closesEarly = false;
        bool failDisplay = false;
        bool backfill = false;
        bool removeAds = false;
        int rewards = 0;
    };
    const Case cases[] = {
        {.name = "watched to the end", .rewards = 1},
        {.name = "watched with ads removed", .removeAds = true, .rewards = 1},
        {.name = "closed early", .closesEarly = true},
        {.name = "display failed", .failDisplay = true},
        {.name = "not ready, no backfill", .fills = false},
        // The secondary network loads its rewarded ad only on a request that finds none.
        {.name = "not ready, the secondary network's first request", .fills = false, .backfill = true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AdsSetup setup;
        setup.mediationFills = c.fills;
        if (c.closesEarly)
            setup.ads = "fill=1,latency=0.5,duration=3,skip_after=1,early_close=1,display_failure=0";
        AdsRun run;
        ASSERT_NO_FATAL_FAILURE(run.Start(setup));
        AdsManager* ads = run.ads;
        ads->_isUseAdmobRewardBackFill = c.backfill;
        if (c.removeAds) Saves().Save<bool>(AdsManager::kIsRemoveAds, true);
        if (c.failDisplay) Sdk().SandboxMediationSdk().FailNextDisplay();

        Counter reward;
        ads->ShowRewarded(reward.Fn(), "");
        // Nothing may be granted at the request, even with an ad ready.
        EXPECT_EQ(*reward, 0);
        EXPECT_EQ(Events("rewarded_call_show"), 1u);
        EXPECT_EQ(AfEvents("af_rewarded_call_show"), 1u);
        // The request is counted in every row, but this event is sent only when mediation has an
        // ad to show.
        EXPECT_EQ(Events("rewarded_available"), c.fills ? 1u : 0u);
        run.h->RunSeconds(8.0);
        EXPECT_EQ(*reward, c.rewards);
        // The completed event goes with the reward: an ad that is closed early or fails to display
        // sends none.
        EXPECT_EQ(Events("rewarded_ad_completed"), static_cast<size_t>(c.rewards));
        EXPECT_TRUE(ads->_isCanShowAOAWhenBackToGame);
    }
}

TEST(AdsManager, RemoveAdsAndTheDeveloperBuild)
{
    AdsRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start({}));
    AdsManager* ads = run.ads;
    EXPECT_FALSE(ads->IsRemoveAds());
    ads->RemoveAds();
    EXPECT_TRUE(ads->IsRemoveAds());
    EXPECT_TRUE(Saves().Load<bool>(AdsManager::kIsRemoveAds, false));

    // Removed ads hold back even a request that ignores the cap; the request is still counted.
    Counter done;
    ads->ShowInterstitial(done.Fn(), "adsbreak", true);
    EXPECT_EQ(*done, 1);
    EXPECT_EQ(Events("inters_call_show"), 1u);
    EXPECT_EQ(Events("inters_passed_capping_time"), 0u);
    EXPECT_TRUE(ads->_isCanShowAOAWhenBackToGame);
    // The flag checked above is back to true, yet the answer is no, because removed ads are a
    // condition of their own.
    EXPECT_FALSE(ads->IsCanShowAOA());
    run.h->RunFrames(2);
    EXPECT_FALSE(IsFullScreenAdShowing());
    // Clears the stored purchase, so that the checks below depend on the developer flag alone.
    ads->ResetRemoveAds();
    EXPECT_FALSE(ads->IsRemoveAds());

    // A developer build: ads count as removed whatever is stored, and rewards come without an ad.
    Singleton<GlobalConfig>::Ins()->isCheatGame = true;
    EXPECT_TRUE(ads->IsRemoveAds());
    Counter reward;
    ads->ShowRewarded(reward.Fn(), "");
    // Granted inside the call, without the request event, as no ad is involved.
    EXPECT_EQ(*reward, 1);
    EXPECT_EQ(Events("rewarded_call_show"), 0u);
    Counter again;
    ads->ShowInterstitial(again.Fn(), "", true);
    EXPECT_EQ(*again, 1);
    run.h->RunFrames(2);
    EXPECT_FALSE(IsFullScreenAdShowing());
    // Still zero over the whole test: neither the removed ads nor the developer build let a
    // request get as far as the cap.
    EXPECT_EQ(Events("inters_passed_capping_time"), 0u);
}

// --- loads

TEST(AdsManager, FailedLoadsBackOffTwoToSixtyFourSecondsAndALoadResetsTheSequence)
{
    // Each format keeps its own retry count, so each is run through the whole sequence in a fresh
    // app.
    for (AdFormat format : {AdFormat::Interstitial, AdFormat::Rewarded})
    {
        SCOPED_TRACE(AdFormatLabel(format));
        // Must equal the latency in the ads text below. A failure is reported this long after its
        // load starts, so the first gap is 2 + 0.25 = 2.25 s.
        constexpr double kLatency = 0.25;
        AdsSetup setup;
        setup.mediationFills = false;
        setup.ads = "fill=1,latency=0.25,duration=3,skip_after=2,early_close=0,display_failure=0";
        // This and the connection are declared before the run, so they outlive the app whose
        // events write into them.
        std::vector<double> failures;
        SdkConnection connection;
        // Connected before the services start, so that the very first failure counts too.
        setup.beforeServices = [&]
        {
            FullScreenAdEvents& events = format == AdFormat::Interstitial
                                             ? Sdk().Mediation().interstitialEvents
                                             : Sdk().Mediation().rewardedEvents;
            connection = events.onAdLoadFailed.Connect([&](const std::string&, const AdError&)
                                                       { failures.push_back(Time::RealTime()); });
        };
        AdsRun run;
        ASSERT_NO_FATAL_FAILURE(run.Start(setup));
        // Eight failures give seven gaps. They add up to 190 s of waiting and 1.75 s of latency,
        // which fits into the 300 s.
        ASSERT_TRUE(run.h->RunUntil([&] { return failures.size() == 8; }, 300.0));
        // The 64 appears twice to show that the doubling stops there.
        const double expected[] = {2, 4, 8, 16, 32, 64, 64};
        for (size_t i = 0; i < 7; ++i)
            EXPECT_NEAR(failures[i + 1] - failures[i], expected[i] + kLatency, 0.05) << "retry " << i + 1;

        // The next retry fills: the sequence starts over at 2 s.
        Sdk().SandboxMediationSdk().SetFill(1.0);
        // The pending retry may be a full 64 s away, plus its latency, so the limit has to be
        // above 64.25 s.
        ASSERT_TRUE(run.h->RunUntil(
            [&]
            {
                return format == AdFormat::Interstitial
                           ? Sdk().Mediation().IsInterstitialReady(InterstitialUnit())
                           : Sdk().Mediation().IsRewardedAdReady(RewardedUnit());
            },
            70.0));
        // Turned off again before the loaded ad is shown, so the load that follows its close is
        // the first to fail.
        Sdk().SandboxMediationSdk().SetFill(0.0);
        failures.clear();
        if (format == AdFormat::Interstitial)
            run.ads->ShowInterstitial([] {}, "", true);
        else
            run.ads->ShowRewarded([] {}, "");
        ASSERT_TRUE(run.h->RunUntil([&] { return failures.size() == 2; }, 30.0));
        // The gap is 2.25 s again; had the successful load not reset the count, it would be 64.25
        // s.
        EXPECT_NEAR(failures[1] - failures[0], 2.0 + kLatency, 0.05);
    }
}

// --- consent

TEST(AdsConsentController, StartsTheAdSdksOnceWhateverTheConsentOutcome)
{
    struct Case
    {
        const char* name;
        ConsentFormOutcome form = ConsentFormOutcome::Obtained;
        bool givenInAnEarlierRun = false;
        bool offline = false;
        double latency = 0.5;
        bool frozenAtFirst = true;
        bool startsAds = true;
    };
    const Case cases[] = {
        {.name = "the form is answered"},
        {.name = "the form is dismissed", .form = ConsentFormOutcome::Dismissed},
        {.name = "the form fails to load", .form = ConsentFormOutcome::Error},
        {.name = "no network", .offline = true},
        {.name = "consent given in an earlier run", .givenInAnEarlierRun = true, .frozenAtFirst = false},
        {.name = "no answer at all", .latency = 1000.0, .startsAds = false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Shared by both harnesses of a row, which is how the consent of an earlier run reaches
        // the later one.
        test::TempDir dir;
        test::HarnessConfig config;
        config.saveDir = dir.Path();
        if (c.offline) config.args = {"--offline"};
        // The earlier run ends with this block, before the second app is built and before the log
        // is watched, so its own start is not counted.
        if (c.givenInAnEarlierRun)
        {
            test::Harness earlier(config);
            scenes::RegisterServices(earlier.App());
            ASSERT_TRUE(earlier.RunUntil([] { return Sdk().SecondaryAds().CanRequestAds(); }, 5.0));
        }
        // Starts are counted by an exact log line, so rewording that message in the controller
        // means changing it here too.
        int starts = 0;
        const int listener = AddLogListener([&](LogLevel, std::string_view line)
                                            { starts += line == "Consent: starting the ad SDKs" ? 1 : 0; });
        {
            test::Harness h(config);
            // The outcome has to be in place before the services are registered, since the consent
            // request begins with them.
            Sdk().SandboxSecondaryAdSdk().Consent().form = c.form;
            Sdk().SandboxSecondaryAdSdk().Consent().latency = c.latency;
            scenes::RegisterServices(h.App());
            AdsConsentController* consent = h.Get<AdsConsentController>();
            ASSERT_NE(consent, nullptr);
            // Set before the first frame runs, so the freeze can be seen right after it.
            consent->freezeGame = true; // as with a screen to show the form on
            h.RunFrames(1);
            EXPECT_EQ(Time::Scale(), c.frozenAtFirst ? 0.0f : 1.0f);
            if (c.startsAds)
            {
                ASSERT_TRUE(h.RunUntil([&] { return consent->IsAdsStarted(); }, 5.0));
                EXPECT_EQ(Time::Scale(), 1.0f);
                // Gives the SDKs time to initialise and a repeated start time to show up in the
                // log count.
                h.RunSeconds(5.0);
                // The controller starts the ads without a network as well, but mediation then does
                // not come up, while the secondary network does.
                EXPECT_EQ(Sdk().Mediation().IsInitialized(), !c.offline);
                EXPECT_TRUE(Sdk().SecondaryAds().IsInitialized());
            }
            else
            {
                // Runs up to 29.9 s on the run's own clock, whatever has already passed; the next
                // 0.2 s crosses the 30 s mark. The fallback only lets the game go on and does not
                // start the ads.
                h.RunSeconds(29.9 - Time::RealTime());
                EXPECT_EQ(Time::Scale(), 0.0f);
                h.RunSeconds(0.2);
                EXPECT_EQ(Time::Scale(), 1.0f) << "the 30 s fallback";
                EXPECT_FALSE(consent->IsAdsStarted());
                EXPECT_FALSE(Sdk().Mediation().IsInitialized());
            }
        }
        // The listener writes to a local of this loop, so it has to go before the iteration ends.
        RemoveLogListener(listener);
        EXPECT_EQ(starts, c.startsAds ? 1 : 0);
    }
}

// The start-up freeze ends with the ads' start, and the ad SDK's start sets the scale too: neither
// may set going a game that a popup opened meanwhile has stopped (the settings popup, opened at
// once, before the consent's answer and the ad SDK's start).
TEST(AdsConsentController, TheAdsStartLeavesAGameStoppedByAPopupStopped)
{
    test::Harness h(test::HarnessConfig{.game = true});
    // Stored before the scene loads, so that the game starts with the tutorial already done.
    Saves().Save<bool>(UltillityString::TutDone, true);
    ASSERT_TRUE(h.Engine().LoadSceneNow(kSceneGame));
    h.RunFrames(2);
    // Checks the instance first, because the manager may not exist yet when this is asked.
    auto admobStarted = [] { return AdmobManager::Instance && AdmobManager::Instance->_isInitialized; };
    // Guards the point of the test: if the ads had already started, the popup could no longer be
    // open while they do.
    ASSERT_FALSE(admobStarted()) << "the popup must open before the ads start";
    ASSERT_TRUE(test::ClickButton(h, "btnSetting"));
    ASSERT_TRUE(h.RunUntil(admobStarted, 10.0));
    // Leaves time for a late change of the time scale, which the check below would then catch.
    h.RunSeconds(1.0);
    ASSERT_TRUE(PopupBase::AnyOpen());
    EXPECT_EQ(Time::Scale(), 0.0f) << "the settings popup still holds the game";
    test::PressKey(h, Key::Escape);
    ASSERT_TRUE(h.RunUntil([] { return !PopupBase::AnyOpen(); }, 5.0));
    EXPECT_EQ(Time::Scale(), 1.0f) << "and sets it going when it closes";
}

// --- credentials

TEST(AdsManager, CredentialsNeverReachTheLogTheAnalyticsFileOrTheSaveStore)
{
    // Opened before the app, so the lines logged during start-up are searched too.
    test::LogCapture capture;
    std::vector<std::string> secrets;
    std::vector<std::string> keys; // the SDK keys; unit ids are cached like other remote values
    std::string analyticsFile;
    std::string logFile;
    test::TempDir dir; // outlives the run, so its files can be read once the app has closed them
    {
        AdsSetup setup;
        setup.saveDir = dir.Path();
        // The most talkative setting used here, so debug lines are covered by the search as well.
        setup.args = {"--log-level", "debug"};
        AdsRun run;
        ASSERT_NO_FATAL_FAILURE(run.Start(setup));
        // Copied out, because the settings go with the app while the search happens after it has
        // closed.
        secrets = Sdk().Settings().Secrets();
        // An empty list would let the loops below pass without checking anything.
        ASSERT_GE(secrets.size(), 8u);
        keys = {Sdk().Settings().mediationSdkKey, Sdk().Settings().attributionDevKey};
        Counter done;
        run.ads->ShowInterstitial(done.Fn(), "Click_btn_Home", false);
        run.h->RunSeconds(5.0);
        run.ads->ShowRewarded([] {}, "");
        // Takes the MREC through loading, showing and hiding, so messages about its unit id have a
        // chance to appear.
        run.ads->LoadMREC();
        run.ads->ShowMRec();
        run.ads->HideMRec();
        run.h->RunSeconds(8.0);
        ASSERT_EQ(*done, 1);
        // One impression from the interstitial and one from the rewarded ad, so both have really
        // been reported.
        ASSERT_GE(Events("ad_impression"), 2u);
        // Holds the file's path here; after the app has closed, the same variable takes the file's
        // contents.
        analyticsFile = Sdk().Sink().File();
        logFile = run.h->App().GetPaths().stateDir + "/catjar.log";
    }
    auto read = [](const std::string& path)
    {
        std::ifstream in(path);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    };
    analyticsFile = read(analyticsFile);
    logFile = read(logFile);
    const std::string logged = capture.Text();
    // Proves that the files were found and hold ad activity. An unreadable file reads as empty
    // text, in which no secret would ever be found.
    ASSERT_NE(analyticsFile.find("ad_impression"), std::string::npos);
    ASSERT_NE(logFile.find("Load Full Ads"), std::string::npos);
    // SQLite may still hold recent rows in its write-ahead log, so both files are searched. A
    // missing one just adds nothing.
    const std::string saves = read(dir.Path() + "/save.db") + read(dir.Path() + "/save.db-wal");
    ASSERT_FALSE(saves.empty());
    for (const std::string& key : keys)
    {
        // Masked, so that a failing test does not print the key in its own output.
        SCOPED_TRACE(MaskSecret(key));
        ASSERT_FALSE(key.empty());
        EXPECT_EQ(saves.find(key), std::string::npos);
    }
    for (const std::string& secret : secrets)
    {
        SCOPED_TRACE(MaskSecret(secret));
        EXPECT_EQ(logged.find(secret), std::string::npos);
        EXPECT_EQ(logFile.find(secret), std::string::npos);
        EXPECT_EQ(analyticsFile.find(secret), std::string::npos);
    }
}

TEST(AdsManager, TheGameStandsStillBehindAFullScreenAd)
{
    for (bool rewarded : {false, true})
    {
        SCOPED_TRACE(rewarded ? "rewarded" : "interstitial");
        AdsSetup setup;
        // Longer than usual: the ad has to stay up through the whole 5 s measured below.
        setup.ads = "fill=1,latency=0.5,duration=6,skip_after=5,early_close=0,display_failure=0";
        AdsRun run;
        ASSERT_NO_FATAL_FAILURE(run.Start(setup));
        if (rewarded)
            run.ads->ShowRewarded([] {}, "");
        else
            run.ads->ShowInterstitial([] {}, "", true);
        run.h->RunFrames(1);
        ASSERT_TRUE(IsFullScreenAdShowing());
        const double game = Time::GameTime();
        const double real = Time::RealTime();
        run.h->RunSeconds(5.0);
        ASSERT_TRUE(IsFullScreenAdShowing());
        // Compared exactly, because game time must not advance even by one frame, while real time
        // moves on by the full 5 s.
        EXPECT_DOUBLE_EQ(Time::GameTime(), game) << "game time, physics and timed calls wait for the ad";
        EXPECT_NEAR(Time::RealTime() - real, 5.0, 0.05);
        ASSERT_TRUE(run.h->RunUntil([] { return !IsFullScreenAdShowing(); }, 5.0));
        run.h->RunSeconds(1.0);
        // A second after the close, at least half of it must have reached the game clock.
        EXPECT_GT(Time::GameTime(), game + 0.5) << "and goes on once it closes";
    }
}

TEST(AdsManager, RemoteUnitIdsAreCachedAndTheMrecIsMadeAgainUnderANewId)
{
    const std::string fetched = "00112233445566ff";
    const std::string later = "aabbccddeeff0011";
    test::TempDir dir;
    std::string builtIn;
    {
        AdsSetup setup;
        setup.saveDir = dir.Path();
        setup.remote["MREC_AD_UNIT_ID"] = fetched;
        // Read before any fetch can replace the built-in id. A missing entry makes at() throw
        // instead of giving an empty id.
        setup.beforeServices = [&] { builtIn = Sdk().Settings().remoteUnitIds.at("MREC_AD_UNIT_ID"); };
        AdsRun run;
        ASSERT_NO_FATAL_FAILURE(run.Start(setup));
        ASSERT_NE(builtIn, fetched);
        ASSERT_EQ(run.ads->MrecAdUnitId(), fetched);
        // Gives the view time to be made again, since the new id arrives after the services have
        // started with the old one.
        run.h->RunSeconds(1.0);
        auto& sandbox = Sdk().SandboxMediationSdk();
        EXPECT_TRUE(sandbox.ViewStatus(AdFormat::Mrec, fetched).exists) << "made again under the fetched id";
        EXPECT_FALSE(sandbox.ViewStatus(AdFormat::Mrec, builtIn).exists) << "the old view is gone";
        run.ads->ShowMRec();
        run.h->RunFrames(2);
        EXPECT_TRUE(sandbox.ViewStatus(AdFormat::Mrec, fetched).visible);

        // A later fetch with yet another id, while the MREC is on screen.
        nlohmann::json values = setup.remote;
        values["MREC_AD_UNIT_ID"] = later;
        Sdk().SandboxRemoteConfigSdk().SetServerValues(values);
        // Start has already counted at least one fetch, so the wait is for a higher count than now
        // and not for a fixed one.
        const int before = run.fetches;
        RemoteConfigControl::Instance->FetchDataAsync();
        ASSERT_TRUE(run.h->RunUntil([&] { return run.fetches > before; }, 10.0));
        run.h->RunFrames(2);
        EXPECT_FALSE(sandbox.ViewStatus(AdFormat::Mrec, fetched).exists);
        EXPECT_TRUE(sandbox.ViewStatus(AdFormat::Mrec, later).visible) << "still on screen, under the new id";
    }
    // The next run starts on the cached id, before its own fetch lands.
    AdsRun run;
    // Started by hand, because AdsRun::Start waits for a fetch to finish. Here no frame runs
    // before the check, so the id can only come from the store.
    test::HarnessConfig config;
    config.saveDir = dir.Path();
    run.h = std::make_unique<test::Harness>(config);
    scenes::RegisterServices(run.h->App());
    ASSERT_NE(AdsManager::Instance.Get(), nullptr);
    // The last fetched id counts, not the first, so the second fetch must have replaced the cached
    // value.
    EXPECT_EQ(AdsManager::Instance->MrecAdUnitId(), later);
}
