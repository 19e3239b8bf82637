// The ad break of the game screen and the no-internet panel: both freeze the game behind their
// own overlay and give it back.
#include "support/Harness.h"
#include "support/LogCapture.h"

#include "ads/AdsManager.h"
#include "ads/PopupAdsBreak.h"
#include "connectivity/PanelNoInternet.h"
#include "core/InputHelpers.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Physics.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/ui/Graphic.h"
#include "rating/RateManager.h"
#include "state/GameEnums.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform;
using namespace platform::sdk;

namespace
{

// Runs the game scene with a sandboxed ad service and checks two overlays that stop game time: the
// countdown before an ad break and the panel shown while offline. Each case builds a BreakRun,
// whose Start stores the rating flags and server values, loads the scene and waits until game time
// runs. The test then moves time on and reads the overlay, the time scale and the recorded events.
SdkSystem& Sdk()
{
    return *SdkSystem::Current();
}

// Owns one run of the game. Start uses ASSERT, which leaves only Start itself, so callers wrap it
// in ASSERT_NO_FATAL_FAILURE to stop as well.
struct BreakRun
{
    std::unique_ptr<test::Harness> h;
    PopupAdsBreak* adsBreak = nullptr;

    void Start(nlohmann::json remote, bool ratingShown = true, std::vector<std::string> args = {},
               std::string saveDir = {})
    {
        // Put in front, so the caller's own arguments come after these. Ads always fill and always
        // display here, which leaves the break's own rules as the thing under test.
        args.insert(args.begin(),
                    {"--ads", "fill=1,latency=0.2,duration=2,skip_after=1,early_close=0,display_failure=0"});
        h = std::make_unique<test::Harness>(
            test::HarnessConfig{.game = true, .saveDir = saveDir, .args = args});
        Saves().Save<bool>(UltillityString::TutDone, true);
        // The rating flags and the server values are set before the scene loads, so they are in
        // place from its first frame.
        Settings().SetInt(Zeph::Rate::RateManager::kIsCallShowRate, ratingShown ? 1 : 0);
        Settings().SetInt(Zeph::Rate::RateManager::kIsRated, 1);
        GlobalConfig::TimesCalledShowRateFirst(ratingShown ? 1 : 0);
        Sdk().SandboxRemoteConfigSdk().SetServerValues(remote);
        ASSERT_TRUE(h->Engine().LoadSceneNow(kSceneGame));
        h->RunFrames(2);
        ASSERT_TRUE(h->RunUntil([] { return Time::Scale() > 0.0f; }, 40.0));
        adsBreak = h->Get<PopupAdsBreak>();
        ASSERT_NE(adsBreak, nullptr);
        // Nobody touches the game here: the idle pause would stop it first.
        h->Get<CheckUserInteration>()->maxIdleTime = 1e6f;
    }
    bool Up() const { return adsBreak->content->ActiveSelf(); }
    // Counts requests, not ads shown, and only those placed by the break, so interstitials from
    // elsewhere in the game do not disturb the number.
    size_t BreakRequests() const
    {
        size_t n = 0;
        for (const auto& r : Sdk().Sink().Records())
            if (r.kind == RecordKind::Event && r.name == "inters_call_show" &&
                r.Text("placement") == "adsbreak")
                ++n;
        return n;
    }
};

// Interstitials in general stay on, so only the break's own switch and cap can hold it back. A cap
// of 0 lets the first attempt through.
nlohmann::json Remote(bool on, int cap)
{
    return {{"adsbreak_ad_on_off", on}, {"adsbreak_ad_capping_time", cap}, {"inter_ad_on_off", true}};
}

} // namespace

TEST(PopupAdsBreak, CountsDownThreeTwoOneOnRealTimeWithTheGameFrozenThenAsksForTheBreaksInterstitial)
{
    BreakRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start(Remote(true, 0)));
    PopupAdsBreak& b = *run.adsBreak;
    ASSERT_TRUE(run.h->RunUntil([&] { return run.Up(); }, 40.0));
    EXPECT_EQ(b.txtTimeCount->GetText(), "3");
    EXPECT_EQ(Time::Scale(), 0.0f);
    // The waits add up: "3 2" is there by 0.72 s, "3 2 1" by 1.42 s, and by 1.54 s the overlay is
    // gone and the ad has been asked for.
    run.h->RunSeconds(0.72);
    EXPECT_EQ(b.txtTimeCount->GetText(), "3 2");
    run.h->RunSeconds(0.7);
    EXPECT_EQ(b.txtTimeCount->GetText(), "3 2 1");
    // The request must wait for the end of the count.
    EXPECT_EQ(run.BreakRequests(), 0u);
    run.h->RunSeconds(0.12);
    EXPECT_FALSE(run.Up());
    EXPECT_EQ(run.BreakRequests(), 1u);
    ASSERT_TRUE(run.h->RunUntil([&] { return b._timeCloseAds > 0.0; }, 10.0)) << "the break's clock restarts";
    EXPECT_EQ(Time::Scale(), 1.0f);
}

TEST(PopupAdsBreak, TheSwitchTheCapTheRatingPromptAndAStoppedGameHoldTheBreak)
{
    {
        SCOPED_TRACE("switch off: attempts every 30 s, nothing comes");
        BreakRun run;
        ASSERT_NO_FATAL_FAILURE(run.Start(Remote(false, 0)));
        // Long enough for the attempts at 30, 60 and 90 s. Without the reset the play clock would
        // stand above 90, not below 30.
        run.h->RunSeconds(95.0);
        EXPECT_FALSE(run.Up());
        EXPECT_LT(run.adsBreak->timeUpdate, 30.0f) << "each attempt resets the play clock";
        EXPECT_EQ(run.BreakRequests(), 0u);
    }
    {
        SCOPED_TRACE("cap 120: the attempts at 30, 60 and 90 s of play wait for 120 s of real time");
        BreakRun run;
        ASSERT_NO_FATAL_FAILURE(run.Start(Remote(true, 120)));
        const double start = Time::RealTime();
        ASSERT_TRUE(run.h->RunUntil([&] { return run.Up(); }, 200.0));
        EXPECT_GE(Time::RealTime(), 120.0);
        // The attempt at 120 s of play is the first one past the cap; the 5 s above that allow for
        // small delays.
        EXPECT_LT(Time::RealTime() - start, 125.0);
    }
    {
        SCOPED_TRACE("the rating prompt never shown: no counting at all");
        BreakRun run;
        ASSERT_NO_FATAL_FAILURE(run.Start(Remote(true, 0), false));
        // Runs past the 30 s at which a counting clock would have made its first attempt.
        run.h->RunSeconds(40.0);
        EXPECT_EQ(run.adsBreak->timeUpdate, 0.0f);
    }
    {
        SCOPED_TRACE("physics off (paused, game over): the clock stands");
        BreakRun run;
        ASSERT_NO_FATAL_FAILURE(run.Start(Remote(true, 0)));
        run.h->RunSeconds(10.0);
        const float before = run.adsBreak->timeUpdate;
        // Game time is left running and only the physics switch is turned off, so it must be that
        // switch that stops the clock.
        Physics2D::SetAutoSimulation(false);
        run.h->RunSeconds(40.0);
        EXPECT_EQ(run.adsBreak->timeUpdate, before);
        EXPECT_FALSE(run.Up());
        // The switch is static, so it has to be on again for the tests that follow as well.
        Physics2D::SetAutoSimulation(true);
        run.h->RunSeconds(1.0);
        EXPECT_GT(run.adsBreak->timeUpdate, before);
    }
}

// --- the no-internet panel

TEST(PanelNoInternet, ComesUpTheFrameTheNetworkGoesAndFreezesTheGameUntilItIsBack)
{
    struct Case
    {
        const char* name;
        // The server's offline_play_on_off value; the panel comes up only when it is true.
        bool gate;
        bool mrec;
        float scaleBefore; // a popup had frozen the game before
    };
    const Case cases[] = {
        {"switch off, offline", false, false, 1.0f},
        {"lost in play, an MREC up", true, true, 1.0f},
        {"back under a frozen popup", true, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BreakRun run;
        nlohmann::json remote = Remote(false, 0);
        remote["offline_play_on_off"] = c.gate;
        ASSERT_NO_FATAL_FAILURE(run.Start(remote));
        run.h->RunSeconds(2.0);
        PanelNoInternet* panel = run.h->Get<PanelNoInternet>();
        ASSERT_NE(panel, nullptr);
        // The flag is set directly, so no real MREC has to be loaded for the case.
        AdsManager::Instance->IsMrecShow = c.mrec;
        Time::SetScale(c.scaleBefore);
        Sdk().SetOffline(true);
        // A single frame has to be enough, both here and when the network comes back.
        run.h->RunFrames(1);
        EXPECT_EQ(panel->_isShow, c.gate);
        EXPECT_EQ(panel->_content->ActiveSelf(), c.gate);
        if (!c.gate)
        {
            EXPECT_EQ(Time::Scale(), c.scaleBefore) << "the game runs";
            Sdk().SetOffline(false);
            continue;
        }
        EXPECT_EQ(Time::Scale(), 0.0f);
        EXPECT_FALSE(AdsManager::Instance->IsMrecShow);
        run.h->RunSeconds(3.0);
        EXPECT_TRUE(panel->_isShow) << "stays while offline";
        Sdk().SetOffline(false);
        run.h->RunFrames(1);
        EXPECT_FALSE(panel->_isShow);
        // Game time runs at 1 after the panel, also in the case where it stood at 0 before.
        EXPECT_EQ(Time::Scale(), 1.0f);
        EXPECT_EQ(AdsManager::Instance->IsMrecShow, c.mrec) << "the MREC comes back";
        // _isShow falls as soon as the network is back, while _content stays active until the
        // closing animation has ended.
        run.h->RunSeconds(1.0);
        EXPECT_FALSE(panel->_content->ActiveSelf()) << "the outro's end takes it down";
    }
}

TEST(PanelNoInternet, TheButtonStartsWhicheverWifiSettingsExistAndWithNoneThePanelStays)
{
    BreakRun run;
    nlohmann::json remote = Remote(false, 0);
    remote["offline_play_on_off"] = true;
    ASSERT_NO_FATAL_FAILURE(run.Start(remote));
    run.h->RunSeconds(2.0);
    PanelNoInternet* panel = run.h->Get<PanelNoInternet>();
    Sdk().SetOffline(true);
    run.h->RunFrames(1);
    ASSERT_TRUE(panel->_isShow);
    struct Case
    {
        const char* name;
        std::vector<std::string> installed;
        std::vector<std::string> started; // empty: nothing
    };
    const Case cases[] = {
        {"GNOME", {"gnome-control-center", "nm-connection-editor"}, {"gnome-control-center", "wifi"}},
        {"NetworkManager's editor only", {"nm-connection-editor"}, {"nm-connection-editor"}},
        {"neither", {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LinkOpener& links = Sdk().Links();
        // The recorder belongs to the SDK and is shared by the cases, so it is emptied before each
        // one.
        links.ClearRecorded();
        // Answers from the case's own list, so the result does not depend on what is installed on
        // the machine. The list is copied into the function, which stays set after the case ends.
        links.programExists = [installed = c.installed](const std::string& name)
        { return std::find(installed.begin(), installed.end(), name) != installed.end(); };
        test::LogCapture log;
        panel->OnBtnOkClicked();
        if (c.started.empty())
        {
            EXPECT_TRUE(links.Recorded().empty());
            EXPECT_EQ(log.Count(LogLevel::Error, "no Wi-Fi settings"), 1);
        }
        else
        {
            ASSERT_EQ(links.Recorded().size(), 1u);
            // One entry is a whole command, the program followed by its arguments.
            EXPECT_EQ(links.Recorded()[0], c.started);
        }
        // The button never closes the panel, whether or not a program was started.
        EXPECT_TRUE(panel->_isShow);
    }
    Sdk().SetOffline(false);
}
