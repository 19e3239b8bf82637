// Start-up (splash, loading panel, first screen) and the home screen with its tabs.
#include "ads/AdsManager.h"
#include "daily/DailyRewardPopUp.h"
#include "platform/core/Engine.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "shop/Shop.h"
#include "shop/ShopItems.h"
#include "state/DataManager.h"
#include "state/GameEnums.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"
#include "state/UserData.h"
#include "support/Harness.h"
#include "support/InputDriver.h"
#include "tutorial/TutController.h"
#include "ui/PanelHome.h"
#include "ui/PanelLoading.h"
#include "ui/UIHomeManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace platform;
using namespace platform::sdk;

namespace
{
// A total for the whole run up to now. Tests therefore compare it with an absolute number, or with
// a count taken just before the action.
size_t Events(const std::string& name)
{
    return SdkSystem::Current()->Sink().Count(RecordKind::Event, name);
}
int ActiveIndex(test::Harness& h)
{
    return h.Engine().ActiveScene().BuildIndex();
}
// Without a manager the answer is -1, so a check for 0 calls also proves that the manager exists.
int ShowAOACalls()
{
    AdsManager* ads = AdsManager::Instance.Get();
    return ads ? ads->m_showAOACalls : -1;
}

// A save dir prepared by one run and started by another, as a player's second launch is.
struct SecondLaunch
{
    // Held here so that the directory outlives both runs. A test must declare the SecondLaunch
    // before the harness it gets from Start(), so that the harness is destroyed first.
    test::TempDir dir;
    // The harness is local and gone on return, so the first run has let go of the save directory
    // before Start() opens it again.
    void Prepare(std::function<void()> writes)
    {
        test::Harness h(test::HarnessConfig{.saveDir = dir.Path()});
        writes();
    }
    std::unique_ptr<test::Harness> Start()
    {
        return std::make_unique<test::Harness>(
            test::HarnessConfig{.game = true, .normalStart = true, .saveDir = dir.Path()});
    }
};
} // namespace

// --- start-up

TEST(StartUp, AFreshSaveReachesTheFirstGameAfterTheBarWithOneLevelStart)
{
    test::Harness h(test::HarnessConfig{.game = true, .normalStart = true});
    ASSERT_EQ(ActiveIndex(h), kSceneSplash);
    PanelLoading* panel = PanelLoading::Ins();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->Owner()->ActiveSelf());
    // App-open ads are on by default: the bar takes 6 s, and the splash's own 2 s load must not
    // cut it short.
    h.RunSeconds(5.9);
    // 5.9 s is just short of the 6 s bar and well past the splash's 2 s load, so a load that does
    // not wait for the bar shows up here.
    EXPECT_EQ(ActiveIndex(h), kSceneSplash);
    EXPECT_GT(panel->_imgFillLoading->FillAmount(), 0.9f);
    EXPECT_EQ(Events("level_start"), 0u);
    // Together with the 5.9 s above this accepts a change of scene up to 7.9 s after the start.
    ASSERT_TRUE(h.RunUntil([&] { return ActiveIndex(h) == kSceneGame; }, 2.0));
    EXPECT_EQ(ShowAOACalls(), 1);
    EXPECT_EQ(Events("level_start"), 1u);
    h.RunFrames(2);
    EXPECT_FALSE(panel->Owner()->ActiveSelf());
    // Nothing was saved to say that the tutorial is done, so the controller has to be there.
    ASSERT_NE(TutController::Ins(), nullptr);
    EXPECT_TRUE(TutController::Ins()->tut1Hand->ActiveSelf()) << "the first game shows the drop hand";
    // Three more seconds would reveal a second load arriving late, which would log another
    // level_start.
    h.RunSeconds(3.0);
    EXPECT_EQ(ActiveIndex(h), kSceneGame);
    EXPECT_EQ(Events("level_start"), 1u);
}

TEST(StartUp, AFinishedTutorialWithAppOpenAdsOffGoesHomeAfterOneSecondWithoutAnAd)
{
    SecondLaunch launch;
    launch.Prepare(
        []
        {
            Saves().Save<bool>(UltillityString::TutDone, true);
            // Written as a saved value, so app-open ads are already off when the second run
            // starts.
            Saves().Save<bool>("RemoteVariable_open_ad_on_off", false);
        });
    auto h = launch.Start();
    // The two waits bracket one second: still on the splash at 0.9 s, home by 1.4 s.
    h->RunSeconds(0.9);
    EXPECT_EQ(ActiveIndex(*h), kSceneSplash);
    ASSERT_TRUE(h->RunUntil([&] { return ActiveIndex(*h) == kSceneHome; }, 0.5));
    EXPECT_EQ(h->Engine().ActiveScene().Name(), "Home");
    EXPECT_EQ(ShowAOACalls(), 0);
    EXPECT_EQ(Events("level_start"), 0u);
    h->RunFrames(2);
    EXPECT_FALSE(PanelLoading::Ins()->Owner()->ActiveSelf());
    EXPECT_EQ(GlobalConfig::Ins()->sceneGame, SceneGame::Home);
}

TEST(StartUp, ASceneAskedForOnTheCommandLineSkipsTheSplashAndTheBar)
{
    test::Harness h(test::HarnessConfig{.game = true, .startScene = kSceneGame});
    // Longer than the 6 s bar, so a splash or ad that was merely delayed would have come by now.
    h.RunSeconds(7.0);
    EXPECT_EQ(ActiveIndex(h), kSceneGame);
    EXPECT_EQ(ShowAOACalls(), 0);
    EXPECT_FALSE(PanelLoading::Ins()->Owner()->ActiveSelf());
}

TEST(StartUp, ResumeOverlayRestoresWhatItFound)
{
    // The state the overlay finds when it opens, and which it has to hand back when it closes.
    struct Case
    {
        const char* what;
        float timeScale;
        bool mrec;
    };
    const Case cases[] = {
        {"a running game, no MREC", 1.0f, false},
        {"a popup had stopped the game", 0.0f, false},
        {"an MREC was showing", 1.0f, true},
    };
    for (const Case& c : cases)
    {
        test::Harness h(test::HarnessConfig{.game = true, .startScene = kSceneGame});
        h.RunSeconds(2.0); // the consent step holds the clock first
        ASSERT_TRUE(h.RunUntil([] { return Time::Scale() > 0.0f; }, 40.0));
        AdsManager* ads = AdsManager::Instance.Get();
        ASSERT_NE(ads, nullptr);
        // The flag is set directly, since restoring it is what matters here and no real ad is
        // needed. Both values must be in place before the overlay opens.
        ads->IsMrecShow = c.mrec;
        Time::SetScale(c.timeScale);
        PanelLoading* panel = PanelLoading::Ins();
        panel->LoadingShowAoA();
        RectTransform* icon = panel->iconEmoji.Get();
        const float start = icon->AnchoredPosition().x;
        // The icon's position is measured from the middle of the bar, so the start is minus half
        // the width: -400 for a bar 800 wide.
        EXPECT_FLOAT_EQ(start, -panel->BarWidth() * 0.5f) << c.what;
        h.RunFrames(1);
        EXPECT_EQ(Time::Scale(), 0.0f) << c.what;
        EXPECT_FALSE(ads->IsMrecShow) << c.what;
        h.RunSeconds(0.5);
        // Were this call to record the state anew, it would store scale 0 and no MREC, and the
        // first and third cases would end wrong. Were it to restart the bar, the icon would be
        // back at its start in the next check.
        panel->LoadingShowAoA(); // a second request while showing is ignored
        // The time scale is 0 here, so the icon moves only if the overlay runs on unscaled time.
        EXPECT_GT(icon->AnchoredPosition().x, start) << c.what;
        h.RunSeconds(7.0);
        EXPECT_FALSE(panel->Owner()->ActiveSelf()) << c.what;
        // Compared exactly, since the old value is to be put back and not worked out again.
        EXPECT_EQ(Time::Scale(), c.timeScale) << c.what;
        EXPECT_EQ(ads->IsMrecShow, c.mrec) << c.what;
        EXPECT_LE(ShowAOACalls(), 1) << c.what;

        // A later overlay starts with the icon back at the bar's start.
        panel->LoadingShowAoA();
        EXPECT_FLOAT_EQ(icon->AnchoredPosition().x, start) << c.what;
        Time::SetScale(1.0f);
    }
}

// --- home

namespace
{
// Loads the home scene for a test. Start() applies its defaults, then runs the caller's hook, then
// loads the scene, so a hook can override a default and the screen still finds the result when it
// is built.
class HomeTest : public ::testing::Test
{
protected:
    void Start(std::function<void()> before = {})
    {
        h = std::make_unique<test::Harness>(test::HarnessConfig{.game = true});
        Saves().Save<bool>(UltillityString::TutDone, true);
        GlobalConfig::Ins()->isDayNew(false); // no daily popup over the screen unless asked for
        if (before) before();
        ASSERT_TRUE(h->Engine().LoadSceneNow(kSceneHome));
        h->RunFrames(2);
        // A plain pointer into the loaded scene, not to be used once the test has left home.
        home = Singleton<PanelHome>::Find();
        ASSERT_NE(home, nullptr);
    }
    // Looks at the whole chain of parents, so a button under a hidden panel is not visible. Lit()
    // below looks at the image's own switch alone. Both answer false for an empty handle.
    bool Visible(const Handle<Button>& b) { return b && b->Owner()->ActiveInHierarchy(); }
    bool Lit(const Handle<Image>& i) { return i && i->Owner()->ActiveSelf(); }

    std::unique_ptr<test::Harness> h;
    PanelHome* home = nullptr;
};
} // namespace

TEST_F(HomeTest, TabsSwitchWithTheirPlacementsAndTheOpenTabRefuses)
{
    Start([] { Settings().SetInt(AdsManager::kRateManagerIsCallShowRate, 1); });
    EXPECT_EQ(home->statsPanelHome, StatsPanelHome::Home);
    EXPECT_TRUE(Lit(home->imageBtnHome));

    // Compared with a count from just before the tap, so an ad asked for during the start would
    // not matter.
    const size_t before = Events("inters_call_show");
    ASSERT_TRUE(test::ClickButton(*h, "btnHome"));
    h->RunFrames(2);
    EXPECT_EQ(Events("inters_call_show"), before); // the open tab asks for no ad

    // Taps a tab and waits until it is the open one. The switch asks for an interstitial first,
    // hence a long limit instead of a fixed number of frames. An ASSERT in here leaves the lambda,
    // not the test.
    auto go = [&](const char* button, StatsPanelHome tab)
    {
        ASSERT_TRUE(test::ClickButton(*h, button));
        ASSERT_TRUE(h->RunUntil([&] { return home->statsPanelHome == tab; }, 40.0)) << button;
        h->RunFrames(2);
    };
    go("btnShop", StatsPanelHome::Shop);
    EXPECT_FALSE(Visible(home->btnPlayModeCore));
    EXPECT_TRUE(Lit(home->imageBtnShop));
    EXPECT_FALSE(Lit(home->imageBtnHome));
    go("btnChallenge", StatsPanelHome::Challenge);
    EXPECT_FALSE(Visible(home->btnPlayModeCore)); // still hidden after the shop
    EXPECT_TRUE(UIHomeManager::Ins()->IsChallengeActive());
    EXPECT_TRUE(Lit(home->imageBtnChallenge));
    EXPECT_EQ(Events("Click_btn_Challenge"), 1u);
    go("btnHome", StatsPanelHome::Home);
    EXPECT_TRUE(Visible(home->btnPlayModeCore));
    // The challenge list may still be active for up to a second after the tab itself has changed.
    EXPECT_TRUE(h->RunUntil([] { return !UIHomeManager::Ins()->IsChallengeActive(); }, 1.0))
        << "the list closes";

    std::vector<std::string> placements;
    for (const auto& r : SdkSystem::Current()->Sink().Records())
        if (r.kind == RecordKind::Event && r.name == "inters_call_show")
            placements.push_back(r.Text("placement"));
    // The whole run is compared in order, so this also proves that the first tap on the open home
    // tab added no placement.
    EXPECT_EQ(placements,
              (std::vector<std::string>{"Click_Btn_Shop", "Click_Btn_Challenge", "Click_btn_Home"}));
}

// A background equipped in the shop is the home screen's backdrop when the player goes back to it.
TEST_F(HomeTest, ABackgroundEquippedInTheShopIsTheBackdropBackHome)
{
    // The ownership key is the prefix followed by the background's index. The same 2 is then the
    // shop slot, the saved choice and the sprite expected at the end.
    Start([] { Saves().Save<bool>(std::string(UltillityString::BGOwner) + "2", true); });
    const std::vector<SpriteRef>& sprites = GlobalConfig::Ins()->spritesBG;
    ASSERT_GT(sprites.size(), 2u);
    ASSERT_TRUE(home->imageBG);
    // Nothing is equipped yet, so the backdrop is background 0.
    EXPECT_EQ(home->imageBG->GetSprite(), sprites[0]);
    ASSERT_TRUE(test::ClickButton(*h, "btnShop"));
    ASSERT_TRUE(h->RunUntil([&] { return home->statsPanelHome == StatsPanelHome::Shop; }, 40.0));
    Shop* shop = Singleton<Shop>::Find();
    ASSERT_NE(shop, nullptr);
    ItemBgShop* item = shop->itemBgShops[2].Get();
    ASSERT_NE(item, nullptr);
    item->OnClickedBtnEquip();
    // Equipping need not finish within the call, so the saved choice is waited for. The default of
    // 0 cannot be mistaken for it.
    ASSERT_TRUE(h->RunUntil([] { return Saves().Load<int>(UltillityString::BGEquiped, 0) == 2; }, 20.0));
    ASSERT_TRUE(test::ClickButton(*h, "btnHome"));
    ASSERT_TRUE(h->RunUntil([&] { return home->statsPanelHome == StatsPanelHome::Home; }, 40.0));
    EXPECT_EQ(home->imageBG->GetSprite(), sprites[2]);
}

TEST_F(HomeTest, PlayTappedTwiceLoadsTheGameOnce)
{
    Start();
    ASSERT_TRUE(test::ClickButton(*h, "btnPlayModeCore"));
    // The second press calls the handler directly, so it arrives even if the button no longer
    // takes taps. The handler itself has to refuse it.
    home->OnClickedBtnModeCore();
    ASSERT_TRUE(h->RunUntil([&] { return ActiveIndex(*h) == kSceneGame; }, 2.0));
    EXPECT_EQ(Events("level_start"), 1u);
    EXPECT_EQ(GlobalConfig::Ins()->modeCurr, ModePlay::Core);
}

TEST_F(HomeTest, ANewDayOpensTheDailyGiftOnceAndLightsTheDot)
{
    // Overrides the false that Start() has just set, before the scene loads.
    Start([] { GlobalConfig::Ins()->isDayNew(true); });
    // Opening the home screen uses the flag up, so coming back the same day does not open the gift
    // again.
    EXPECT_FALSE(GlobalConfig::Ins()->isDayNew());
    // The day rollover of this run unlocked day 0.
    EXPECT_TRUE(home->notiObj->ActiveSelf());
    EXPECT_TRUE(UIHomeManager::Ins()->dailyRewardPopUp->Owner()->ActiveSelf());
}

TEST_F(HomeTest, TheCoinLabelEndsOnTheBalanceAfterTwoGiftsInARow)
{
    Start([] { DataManager::Ins()->user.coinUser(100); });
    EXPECT_EQ(home->txtCoin->GetText(), "100");
    const Color ink = home->txtCoin->GetColor();
    DataManager::Ins()->user.AddCoinAnimPanelHome(50);
    // Stops three frames into the first count, so the second gift arrives while the label is still
    // changing.
    h->RunFrames(3);
    DataManager::Ins()->user.AddCoinAnimPanelHome(20);
    h->RunSeconds(2.0);
    // 100 + 50 + 20. A label showing 150 or 120 would have lost one of the two gifts.
    EXPECT_EQ(home->txtCoin->GetText(), "170");
    // The second gift interrupted the first count mid-colour: the label still ends on its own ink
    // (white, where counts end, vanishes on the cream pill).
    EXPECT_EQ(home->txtCoin->GetColor(), ink);

    h->Engine().LoadSceneNow(kSceneGame);
    // These handles are static and outlive the scene. They must read as empty once the label is
    // gone, so that a later gift does not write to it.
    EXPECT_FALSE(UserData::homeCoinLabel);
    EXPECT_FALSE(UserData::homeCoinLabelAnim);
}
