// Native ads: the banner overlay (plug-in calls, its events, the zone and the organic decision),
// the MREC banner zone and the banner of a screen.
#include "support/Harness.h"
#include "support/LogCapture.h"

#include "ads/AdmobManager.h"
#include "ads/AdsManager.h"
#include "ads/MrecBannerController.h"
#include "ads/NativeAdsUI.h"
#include "ads/NativeBannerController.h"
#include "platform/core/Engine.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "rating/RateManager.h"
#include "scenes/ServicesTemplate.h"
#include "services/AppsFlyerManager.h"
#include "services/RemoteConfigControl.h"
#include "shop/Shop.h"
#include "state/GameEnums.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"
#include "support/InputDriver.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform;
using namespace platform::sdk;

namespace
{

// Runs the ad code against sandboxed SDKs and checks what it asked of them: recorded plug-in
// calls, ad requests, live views, stored settings and log lines. NativeRun starts the services for
// the banner and MREC tests, while ShopNative loads the home scene and opens the shop. Sdk and
// Plugin go through the current SdkSystem, so a harness must exist before they are used. The tests
// then step frames or seconds, and several set the time scale to zero to tell timers on game time
// from those on real time.
SdkSystem& Sdk()
{
    return *SdkSystem::Current();
}
SandboxNativeOverlay& Plugin()
{
    return Sdk().SandboxNativeOverlayPlugin();
}

// The calls of one method, oldest first.
std::vector<std::vector<PluginArg>> CallsOf(const std::string& method)
{
    // The argument lists are copied, so a result stays valid after ClearCalls; its back() is the
    // latest call.
    std::vector<std::vector<PluginArg>> out;
    for (const auto& c : Plugin().Calls())
        if (c.method == method) out.push_back(c.args);
    return out;
}

// Switches the banner, the native banner and the MREC on. `size` is a share of the screen height,
// so 0.1 of 2400 pixels gives a zone of 240, and `refresh` is in seconds.
nlohmann::json Remote(double size = 0.1, int refresh = 30, int capping = 30)
{
    return {{"banner_ad_on_off", true},
            {"banner_native_on_off", true},
            {"banner_native_size", size},
            {"banner_native_refresh_time", refresh},
            {"banner_native_time_capping", capping},
            {"mrec_ad_on_off", true}};
}

// The services without the game scenes. Start must succeed before Controller or View is called, as
// both dereference objects that exist only once the services are registered. Its assertions leave
// only Start itself, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
struct NativeRun
{
    std::unique_ptr<test::Harness> h;

    void Start(const std::string& conversion, nlohmann::json remote = Remote(), float heightPx = 2400.0f,
               const std::string& ads = "fill=1,latency=0.3", std::string saveDir = {})
    {
        test::HarnessConfig config;
        // A test that passes its own directory can open the stores again after the harness is
        // gone.
        config.saveDir = saveDir;
        config.args = {"--ads", ads, "--conversion", conversion};
        h = std::make_unique<test::Harness>(config);
        // The screen height, the server values and the rating flag are set before the services are
        // registered, so that the first fetch and the first layout already work with them.
        Sdk().Config().device.heightPx = heightPx;
        Sdk().SandboxRemoteConfigSdk().SetServerValues(remote);
        // Marks the rating prompt as already shown; with 0 here the MREC zone would refuse to
        // open.
        Settings().SetInt(Zeph::Rate::RateManager::kIsCallShowRate, 1);
        scenes::RegisterServices(h->App());
        // Remote values fetched and the attribution answered.
        ASSERT_TRUE(h->RunUntil([] { return AppsFlyerManager::IsCheckedUserOrganic(); }, 10.0));
        h->RunSeconds(0.5);
    }
    NativeBannerController& Controller() { return *NativeBannerController::I.Get(); }
    NativeBannerAdView& View() { return *Controller().NativeAdsBannerView(); }
};

} // namespace

TEST(NativeBannerAdView, TheZoneHoldsTheAdOnlyForPaidInstallsDecidedOnceAndSizedByTheScreen)
{
    struct Case
    {
        const char* name;
        std::string conversion;
        bool active;
        int checked; // stored "IsCheckedUserOrganic"
        int organic; // stored "IsUserOrganic"
    };
    // The source must match a listed name exactly, including case. A paid install from any other
    // source is stored as organic and gets no zone.
    const Case cases[] = {
        {"organic install", "organic", false, 1, 1},
        {"applovin_int", "paid:applovin_int", true, 1, 0},
        {"Facebook Ads", "paid:Facebook Ads", true, 1, 0},
        {"a source not on the list", "paid:some_other_int", false, 1, 1},
        {"case matters", "paid:AppLovin_int", false, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NativeRun run;
        ASSERT_NO_FATAL_FAILURE(run.Start(c.conversion));
        EXPECT_EQ(run.View()._isNativeBannerActive, c.active);
        // The fallback of 0 differs from the expected 1, so the check passes only if the decision
        // was really stored.
        EXPECT_EQ(Settings().GetInt(NativeBannerAdView::kIsCheckedUserOrganic, 0), c.checked);
        EXPECT_EQ(Settings().GetInt(NativeBannerAdView::kIsUserOrganic, 1), c.organic);
        auto zones = CallsOf("setZone");
        auto views = CallsOf("setZoneView");
        ASSERT_FALSE(zones.empty());
        ASSERT_EQ(zones.size(), views.size()) << "every setZone is followed by setZoneView";
        // The last call counts, as the zone may be set more than once during the start.
        EXPECT_EQ(std::get<int>(zones.back()[0]), 240) << "0.1 of a 2400-pixel screen";
        EXPECT_EQ(std::get<bool>(views.back()[0]), c.active);
        // The calls have not been cleared since the start, so the front is the first call of the
        // run: the layout is set up before any zone.
        EXPECT_EQ(Plugin().Calls().front().method, "setupLayout");
    }
}

TEST(NativeBannerAdView, BeforeAttributionTheInstallCountsAsOrganicAndDataWithoutStatusStoresNothing)
{
    NativeRun run;
    test::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(run.Start("organic", Remote(), 2400.0f, "fill=1,latency=0.3", dir.Path()));
    // Start has already decided this install. Both keys and the active flag are put back to the
    // undecided state so that the calls below can decide again.
    Settings().SetInt(NativeBannerAdView::kIsCheckedUserOrganic, 0);
    Settings().SetInt(NativeBannerAdView::kIsUserOrganic, 1);
    NativeBannerAdView& view = run.View();
    view._isNativeBannerActive = false;
    Plugin().ClearCalls();

    // A paid source alone is not enough: without af_status no decision is made, the plug-in gets
    // no call and a later, complete answer can still decide.
    view.SetConversionData(R"({"media_source":"applovin_int"})");
    EXPECT_EQ(Settings().GetInt(NativeBannerAdView::kIsCheckedUserOrganic, 0), 0) << "no af_status";
    EXPECT_TRUE(Plugin().Calls().empty());

    view.SetConversionData(R"({"af_status":"Non-organic","media_source":"applovin_int"})");
    EXPECT_TRUE(view._isNativeBannerActive);
    // Later data never changes the decision, and an active zone stays active.
    view.SetConversionData(R"({"af_status":"Organic"})");
    EXPECT_EQ(Settings().GetInt(NativeBannerAdView::kIsUserOrganic, 1), 0);
    EXPECT_TRUE(view._isNativeBannerActive);
    // Both keys reached the file together.
    run.h.reset();
    // The harness and its store are gone by now, so these values come from the file and not from
    // memory.
    SettingsStore reopened(dir.Path() + "/settings.db");
    EXPECT_EQ(reopened.GetInt(NativeBannerAdView::kIsCheckedUserOrganic, 0), 1);
    EXPECT_EQ(reopened.GetInt(NativeBannerAdView::kIsUserOrganic, 1), 0);
}

TEST(NativeBannerController, PluginEventsDriveTheOverlayAndBadJsonIsLoggedAndIgnored)
{
    NativeRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start("paid:applovin_int", Remote(0.1, 30, 30)));
    NativeBannerController& controller = run.Controller();
    test::LogCapture log;

    // A load while the game shows no banner is hidden again.
    controller.HideNativeBanner();
    // Drops what the start and the hide above recorded, so that the one hideNativeAd counted below
    // is the answer to AdLoaded.
    Plugin().ClearCalls();
    Plugin().SendRaw(R"({"eventName":"AdLoaded"})");
    run.h->RunFrames(2);
    EXPECT_EQ(CallsOf("hideNativeAd").size(), 1u);

    struct Bad
    {
        const char* name;
        std::string json;
    };
    // Only the first is broken text. The others are valid JSON that must be refused for its depth,
    // for the type of a value or for not being an object.
    const Bad bad[] = {
        {"truncated", R"({"eventName":"PaidEvent","valueMi)"},
        {"100 deep", std::string(100, '[') + std::string(100, ']')},
        {"valueMicros a string", R"({"eventName":"PaidEvent","valueMicros":"12"})"},
        {"not an object", R"(["PaidEvent"])"},
    };
    // Compared as a difference, because the run may have recorded paid events before this point.
    const size_t paidBefore = Sdk().Sink().Count(RecordKind::Event, "ad_impression_admob");
    for (const Bad& b : bad)
    {
        SCOPED_TRACE(b.name);
        // Cleared for each case, so the count of 1 belongs to this input alone.
        log.Clear();
        controller.OnAdEvent(b.json);
        EXPECT_EQ(log.Count(LogLevel::Error, "Failed to parse ad event JSON: "), 1);
    }
    EXPECT_EQ(Sdk().Sink().Count(RecordKind::Event, "ad_impression_admob"), paidBefore);

    // A click takes the ad out of the zone at once and puts it back 30 real seconds later, even
    // with the game frozen.
    controller.ShowNativeBanner();
    run.h->RunSeconds(1.0);
    ASSERT_TRUE(Plugin().Visible());
    // Frozen before the click, so a delay that ran on game time would never end and the last check
    // would fail.
    Time::SetScale(0.0f);
    ASSERT_TRUE(Plugin().Click());
    run.h->RunFrames(2);
    EXPECT_FALSE(Plugin().ZoneActive());
    // Just short of the 30 seconds; the next step of 1 second passes them, at about 30.5.
    run.h->RunSeconds(29.5);
    EXPECT_FALSE(Plugin().ZoneActive());
    run.h->RunSeconds(1.0);
    EXPECT_TRUE(Plugin().ZoneActive());
    // The scale is global, so it is put back to normal.
    Time::SetScale(1.0f);
}

TEST(NativeBannerAdView, ReloadsEveryRefreshOnGameTimeWhileShownAndAFailedLoadWaitsForTheNext)
{
    // The refresh period is 20 seconds, and native requests get no fill, so each load in this test
    // fails.
    NativeRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start("paid:applovin_int", Remote(0.1, 20, 30), 2400.0f,
                                      "fill=1,latency=0.3,secondary.native.fill=0"));
    NativeBannerController& controller = run.Controller();
    Plugin().ClearCalls();
    controller.ShowNativeBanner();
    run.h->RunFrames(1);
    EXPECT_EQ(CallsOf("loadNativeAd").size(), 1u) << "the first request of a run comes at once";
    run.h->RunSeconds(10.0);
    // The request has long been answered without an ad, and yet no new one follows before the
    // period is over.
    EXPECT_FALSE(Plugin().Loaded());
    Time::SetScale(0.0f);
    run.h->RunSeconds(30.0);
    EXPECT_EQ(CallsOf("loadNativeAd").size(), 1u) << "game time stands still";
    Time::SetScale(1.0f);
    // 10 seconds before the freeze and 10.5 after it make 20.5 of game time, just past the period;
    // the frozen 30 do not count.
    run.h->RunSeconds(10.5);
    EXPECT_EQ(CallsOf("loadNativeAd").size(), 2u);
    // Hidden and shown again before the period is over: the loop waits out the rest of it.
    controller.HideNativeBanner();
    run.h->RunSeconds(5.0);
    controller.ShowNativeBanner();
    // About 0.5 seconds of the new period had passed at the hide. With 5 hidden and 10 shown that
    // makes 15.5, still short of 20; the 5.5 below bring it to 21 and the third request.
    run.h->RunSeconds(10.0);
    EXPECT_EQ(CallsOf("loadNativeAd").size(), 2u);
    run.h->RunSeconds(5.5);
    EXPECT_EQ(CallsOf("loadNativeAd").size(), 3u);
    EXPECT_EQ(std::get<std::string>(CallsOf("loadNativeAd").back()[0]), run.View()._adUnitID);
}

TEST(NativeBannerController, APaidEventOfTheOverlayGoesToAnalyticsAsNativeWithoutResponseInformation)
{
    NativeRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start("paid:applovin_int"));
    test::LogCapture log;
    run.Controller().OnAdEvent(
        R"({"eventName":"PaidEvent","valueMicros":1200,"currencyCode":"USD","precisionType":1})");
    // The event is well formed but has no response information. That gives an error of its own,
    // while the check below makes sure it is not taken for a parse failure.
    EXPECT_EQ(log.Count(LogLevel::Error, "NATIVE paid event without response information"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "Failed to parse"), 0);
}

// --- the collapsible cycle

TEST(AdmobManager, ALoadedCollapsibleBannerReplacesTheOverlayForSixSecondsAndAFailedOneGivesItBack)
{
    // Both passes make the same request and differ only in whether the secondary SDK fills it.
    for (bool fills : {true, false})
    {
        SCOPED_TRACE(fills ? "the banner fills" : "--ads secondary.fill=0");
        NativeRun run;
        ASSERT_NO_FATAL_FAILURE(
            run.Start("paid:applovin_int", Remote(), 1920.0f,
                      fills ? "fill=1,latency=0.3" : "fill=1,latency=0.3,secondary.fill=0"));
        AdmobManager& admob = *AdmobManager::Instance.Get();
        ASSERT_TRUE(admob._isInitialized);
        // Drops the calls of the start, so the hide and show counts below belong to this one
        // cycle.
        Plugin().ClearCalls();
        admob.ShowBanner();
        run.h->RunSeconds(1.0); // loaded 0.3 s after the request
        if (!fills)
        {
            EXPECT_FALSE(admob._isCollapsibleShow);
            EXPECT_EQ(CallsOf("showNativeAd").size(), 1u) << "the overlay comes back";
            continue;
        }
        ASSERT_TRUE(admob._isCollapsibleShow);
        EXPECT_EQ(CallsOf("hideNativeAd").size(), 1u);
        auto views = Sdk().SandboxSecondaryAdSdk().LiveBannerViews();
        ASSERT_EQ(views.size(), 1u);
        EXPECT_TRUE(views[0]->IsVisible());
        EXPECT_FALSE(views[0]->IsCollapsed()) << "drawn tall until the viewer collapses it";
        const Rect rect = views[0]->RectPx();
        // This box is in screen pixels with y growing downwards, so its lower edge is y plus
        // height and must equal the screen's 1920.
        EXPECT_FLOAT_EQ(rect.x, 0.0f) << "full width";
        EXPECT_FLOAT_EQ(rect.y + rect.height, 1920.0f) << "at the bottom";
        // The banner came about 0.3 seconds after the request, so it has been up for 0.7 seconds
        // by now. 5 more make 5.7, within the six; another 0.5 make 6.2 and end the cycle.
        run.h->RunSeconds(5.0);
        EXPECT_TRUE(admob._isCollapsibleShow);
        run.h->RunSeconds(0.5);
        EXPECT_FALSE(admob._isCollapsibleShow);
        EXPECT_TRUE(Sdk().SandboxSecondaryAdSdk().LiveBannerViews().empty()) << "its view is destroyed";
        EXPECT_EQ(CallsOf("showNativeAd").size(), 1u);
        admob.HideBanner();
    }
}

// --- the MREC zone

TEST(MrecBannerController, TheZoneWaitsForTheRatingPromptAndClosesByItselfOnRealTime)
{
    NativeRun run;
    nlohmann::json remote = Remote();
    // The zone closes itself after 10 seconds and is shown again every 30, both counted from
    // ShowBanner.
    remote["mrec_banner_on_off"] = true;
    remote["time_refresh_mrec_banner"] = 30;
    remote["time_auto_close_mrec_banner"] = 10;
    ASSERT_NO_FATAL_FAILURE(run.Start("paid:applovin_int", remote, 1920.0f, "fill=1,latency=0.3"));
    MrecBannerController& zone = *MrecBannerController::I.Get();
    AdsManager& ads = *AdsManager::Instance.Get();
    // The MREC has to be loaded first, so that a zone staying closed below can only be due to the
    // rating flag.
    ASSERT_TRUE(run.h->RunUntil([&] { return ads._isMrecLoaded; }, 5.0));
    GameObject* zoneObject = zone._mrecBannerZone.Get();
    // Sized at start: the MREC's 250 points at 3 pixels each in canvas units, plus the margin.
    EXPECT_FLOAT_EQ(zone._nativeBannerRect->SizeDelta().y, 750.0f + 125.0f);

    Settings().SetInt(Zeph::Rate::RateManager::kIsCallShowRate, 0);
    zone.ShowBanner(true);
    run.h->RunFrames(3);
    EXPECT_FALSE(zoneObject->ActiveSelf()) << "the rating prompt was never shown";

    Settings().SetInt(Zeph::Rate::RateManager::kIsCallShowRate, 1);
    zone.ShowBanner(true);
    run.h->RunFrames(2);
    EXPECT_TRUE(zoneObject->ActiveSelf());
    EXPECT_TRUE(Sdk().SandboxMediationSdk().ViewStatus(AdFormat::Mrec, zone.MrecAdUnitIdCollap).visible);
    // With game time stopped, both the closing and the return must come from real time.
    Time::SetScale(0.0f);
    run.h->RunSeconds(10.2);
    EXPECT_FALSE(zoneObject->ActiveSelf()) << "auto-closed after 10 real seconds";
    // 10.2 and 20 seconds make 30.2 since the zone was shown, just past the refresh period.
    run.h->RunSeconds(20.0);
    EXPECT_TRUE(zoneObject->ActiveSelf()) << "in the home screen it comes back every 30 s";
    Time::SetScale(1.0f);
    zone.HideAllBanner();
    EXPECT_FALSE(zoneObject->ActiveSelf());
    // Longer than a whole 30-second period, so a refresh timer still running would have brought
    // the zone back.
    run.h->RunSeconds(40.0);
    EXPECT_FALSE(zoneObject->ActiveSelf());
}

// --- the shop's in-canvas native ad

namespace
{
// The real home scene with its shop, opened the way a player does it. Open must succeed before
// `panel` is used; it stays null until then.
struct ShopNative
{
    std::unique_ptr<test::Harness> h;
    NativeAdsUI* panel = nullptr;

    // The home scene with the remote values fetched, then the shop opened.
    void Open(nlohmann::json remote = {}, bool adsRemoved = false,
              const std::string& ads = "fill=1,latency=0.3")
    {
        h = std::make_unique<test::Harness>(test::HarnessConfig{.game = true, .args = {"--ads", ads}});
        // The server values, the save flags and the day flag are set before the home scene loads,
        // so that its start-up finds them.
        Sdk().SandboxRemoteConfigSdk().SetServerValues(remote);
        Saves().Save<bool>(UltillityString::TutDone, true);
        Saves().Save<bool>(AdsManager::kIsRemoveAds, adsRemoved);
        GlobalConfig::Ins()->isDayNew(false);
        int fetches = 0;
        // The listener writes to a local counter by reference. The connection is declared after
        // the counter, so it is destroyed first when Open returns.
        SdkConnection counting = RemoteConfigControl::OnFetchDone.Connect([&fetches] { ++fetches; });
        ASSERT_TRUE(h->Engine().LoadSceneNow(kSceneHome));
        // Waits for both the fetch and running game time, since the shop's request takes its ad
        // unit id from the remote values.
        ASSERT_TRUE(h->RunUntil([&] { return fetches > 0 && Time::Scale() > 0.0f; }, 40.0));
        ASSERT_FALSE(RemoteConfigControl::GetString(EnumRemoteVarible::NATIVE_AD_UNIT_ID).empty());
        ASSERT_NO_FATAL_FAILURE(OpenShop());
        panel = h->Get<NativeAdsUI>();
        ASSERT_NE(panel, nullptr);
    }
    void OpenShop()
    {
        ASSERT_TRUE(test::ClickButton(*h, "btnShop"));
        ASSERT_TRUE(h->RunUntil([] { return Shop::Ins() && Shop::Ins()->Owner()->ActiveSelf(); }, 40.0));
    }
    // Waits until the shop object is really inactive, so that a following OpenShop is a new
    // opening and not a tap on a shop still closing.
    void CloseShop()
    {
        ASSERT_TRUE(test::ClickButton(*h, "btnHome"));
        ASSERT_TRUE(h->RunUntil([] { return !Shop::Ins()->Owner()->ActiveSelf(); }, 40.0));
    }
    // Counts native requests since the harness was made, so it keeps growing over several openings
    // of the shop.
    size_t Requests() const { return Sdk().SandboxSecondaryAdSdk().RequestCount("native"); }
    // False for an empty handle, and also for an object that is itself active under a hidden
    // parent.
    bool Shown(const Handle<GameObject>& o) const { return o && o->ActiveInHierarchy(); }
};
} // namespace

TEST(NativeAdsUI, SaysLoadingUntilTheFrameAfterTheAdArrivesThenTracksTapsWhileTheShopAllowsThem)
{
    ShopNative run;
    ASSERT_NO_FATAL_FAILURE(run.Open());
    NativeAdsUI& panel = *run.panel;
    EXPECT_TRUE(run.Shown(panel._loading));
    EXPECT_FALSE(run.Shown(panel._content));
    // Opening the shop sends exactly one request, which is still unanswered here because of the
    // 0.3 seconds of latency.
    ASSERT_EQ(run.Requests(), 1u);
    EXPECT_EQ(Sdk().SandboxSecondaryAdSdk().Requests().back().adUnitId,
              RemoteConfigControl::GetString(EnumRemoteVarible::NATIVE_AD_UNIT_ID));

    // The load callback only raises the flag; the panel is filled by the next frame.
    ASSERT_TRUE(run.h->RunUntil([&] { return panel.nativeAdLoaded; }, 5.0));
    EXPECT_FALSE(run.Shown(panel._content));
    EXPECT_TRUE(panel._adHeadline->GetText().empty());
    run.h->RunFrames(1);
    // Filling the panel also lowers the flag, so one loaded ad is filled in once.
    EXPECT_FALSE(panel.nativeAdLoaded);
    ASSERT_TRUE(run.Shown(panel._content));
    EXPECT_FALSE(run.Shown(panel._loading));
    SecondaryNativeAd& ad = *panel.nativeAd;
    EXPECT_EQ(panel._adHeadline->GetText(), ad.GetHeadlineText());
    EXPECT_EQ(panel._adCallToAction->GetText(), ad.GetCallToActionText());
    EXPECT_EQ(panel._adAdvertiser->GetText(), ad.GetAdvertiserText());
    EXPECT_NE(panel._icon->GetSprite(), nullptr);
    EXPECT_NE(panel._adChoices->GetSprite(), nullptr);

    int clicks = 0;
    SdkConnection counting = ad.onAdClicked.Connect([&clicks] { ++clicks; });
    // Both points are taken while the ad is shown and reused below, so the later taps hit the same
    // spots.
    const Vec2 icon = test::CanvasCentre(*panel._icon->Owner());
    const Vec2 cta = test::CanvasCentre(*panel._adCallToAction->Owner());
    test::Tap(*run.h, icon);
    test::Tap(*run.h, cta);
    EXPECT_EQ(clicks, 2) << "the icon and the call to action are tracked";

    // Another panel over the shop: the icon and headline take no touches, their colliders are off.
    Shop::Ins()->HideInteracNative();
    EXPECT_FALSE(panel._icon->RaycastTarget());
    EXPECT_FALSE(panel._adHeadline->RaycastTarget());
    EXPECT_FALSE(panel._col->IsEnabled());
    EXPECT_FALSE(panel.adHeadLine->IsEnabled());
    // The same spot as before. The count stays at 2, so the blocked icon reports no click to the
    // ad.
    test::Tap(*run.h, icon);
    EXPECT_EQ(clicks, 2);
    Shop::Ins()->ShowInteracNative();
    EXPECT_TRUE(panel._col->IsEnabled() && panel.adHeadLine->IsEnabled());
    // The click is counted again on the same ad, so blocking the touches did not end its tracking.
    test::Tap(*run.h, icon);
    EXPECT_EQ(clicks, 3);
}

TEST(NativeAdsUI, ATrueSwitchHidesThePanelYetStillAsksAndRemovedAdsAskNothing)
{
    struct Case
    {
        const char* name;
        bool switchOn; // native_ad_on_off
        bool adsRemoved;
        bool shown;
        size_t requests;
    };
    // Visibility and requests are separate: the switch hides the panel but leaves its one request,
    // while removed ads stop the request too.
    const Case cases[] = {
        {"switch off", false, false, true, 1},
        {"switch on: hidden, the opposite of the other switches", true, false, false, 1},
        {"ads removed", false, true, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShopNative run;
        ASSERT_NO_FATAL_FAILURE(run.Open({{"native_ad_on_off", c.switchOn}}, c.adsRemoved));
        // Longer than the 0.3 seconds of latency, so a request has been answered by the time of
        // the checks.
        run.h->RunSeconds(1.0);
        EXPECT_EQ(run.panel->Owner()->ActiveSelf(), c.shown);
        EXPECT_EQ(run.Requests(), c.requests);
    }
}

TEST(NativeAdsUI, ANoFillKeepsLoadingAndTheNextOpeningAsksAgain)
{
    ShopNative run;
    ASSERT_NO_FATAL_FAILURE(run.Open({}, false, "fill=1,latency=0.3,secondary.native.fill=0"));
    run.h->RunSeconds(1.0);
    EXPECT_EQ(run.Requests(), 1u);
    EXPECT_TRUE(run.Shown(run.panel->_loading));
    EXPECT_EQ(run.panel->nativeAd, nullptr);

    // Still open: nothing more is asked. Closed and opened again: asked again, and now it fills.
    run.h->RunSeconds(5.0);
    EXPECT_EQ(run.Requests(), 1u);
    // Changed while the shop is still open and the sandbox running, so the next request fills
    // without a new harness.
    Sdk().Config().secondary.native.fill = 1.0;
    ASSERT_NO_FATAL_FAILURE(run.CloseShop());
    ASSERT_NO_FATAL_FAILURE(run.OpenShop());
    // One request from each opening; the failed one was not repeated in between.
    EXPECT_EQ(run.Requests(), 2u);
    ASSERT_TRUE(run.h->RunUntil([&] { return run.Shown(run.panel->_content); }, 5.0));
    EXPECT_FALSE(run.Shown(run.panel->_loading));
}

TEST(NativeAdsUI, TheSettingsOverTheShopTakeItsTouchesAndGiveThemBackWhenClosed)
{
    ShopNative run;
    ASSERT_NO_FATAL_FAILURE(run.Open());
    NativeAdsUI& panel = *run.panel;
    // The ad must be on screen first, so that the checks below concern a filled panel that took
    // touches.
    ASSERT_TRUE(run.h->RunUntil([&] { return run.Shown(panel._content); }, 5.0));
    ASSERT_TRUE(test::ClickButton(*run.h, "btnSetting"));
    run.h->RunSeconds(0.5);
    EXPECT_FALSE(panel._icon->RaycastTarget());
    EXPECT_FALSE(panel._col->IsEnabled());
    ASSERT_TRUE(test::ClickButton(*run.h, "btnClosed"));
    // Waits until the popup counts as closed; only then may the shop's ad take touches again.
    ASSERT_TRUE(run.h->RunUntil([] { return GlobalConfig::Ins()->popupOpening == PopupOpening::None; }, 3.0));
    run.h->RunSeconds(0.5);
    EXPECT_TRUE(panel._icon->RaycastTarget());
    EXPECT_TRUE(panel._adHeadline->RaycastTarget());
    EXPECT_TRUE(panel._col->IsEnabled() && panel.adHeadLine->IsEnabled());
}
