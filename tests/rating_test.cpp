// The rating prompt: showing and hiding, the stars and the feedback step, the store review and its
// fallback page, the stored facts, and a prompt the remote filter turns off.
#include "support/Harness.h"
#include "support/InputDriver.h"
#include "support/LogCapture.h"

#include "ads/AdsManager.h"
#include "core/GameHooks.h"
#include "core/ModeCoreControll.h"
#include "core/UIGameManager.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Physics.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "rating/PanelRating.h"
#include "rating/RateManager.h"
#include "services/RemoteConfigControl.h"
#include "state/GameEnums.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace platform;
using namespace platform::sdk;
using Zeph::Rate::RateManager;

namespace
{

// Dereferences the current system without a check, so a harness must already be running;
// RateRun::Start builds one before its first use of this.
SdkSystem& Sdk()
{
    return *SdkSystem::Current();
}

// One running game with its prompt looked up. `rate` is borrowed from the scene that `h` runs, so
// it is good only while `h` lives, and the callback given to Show captures `this`, so a RateRun
// must stay where it was built.
struct RateRun
{
    std::unique_ptr<test::Harness> h;
    RateManager* rate = nullptr;
    // Counts the continue callbacks, which come when a hide has finished, not when it begins.
    int hides = 0;

    // Uses ASSERT, which returns from this function only. Callers therefore wrap it in
    // ASSERT_NO_FATAL_FAILURE, or they would go on with a null `rate`.
    void Start(bool filter = true, std::string saveDir = {}, bool reviewWorks = false)
    {
        h = std::make_unique<test::Harness>(test::HarnessConfig{.game = true, .saveDir = saveDir});
        // Saved before the scene loads, as are the server values below, so the game finds them
        // when it starts.
        Saves().Save<bool>(UltillityString::TutDone, true);
        Sdk().SandboxRemoteConfigSdk().SetServerValues(
            {{"rating_filter_on_off", filter}, {"inter_ad_on_off", true}});
        // Request and launch succeed or fail together here; StarRun sets them apart to reach the
        // case where only the launch fails.
        Sdk().SandboxReview().Behaviour().requestSucceeds = reviewWorks;
        Sdk().SandboxReview().Behaviour().launchSucceeds = reviewWorks;
        Sdk().Links().programExists = [](const std::string&) { return true; }; // recorded, not run
        ASSERT_TRUE(h->Engine().LoadSceneNow(kSceneGame));
        h->RunFrames(2);
        // Starting the scene is not enough: the time scale has to rise above zero before the game
        // counts as running. If it never does within the limit, the assert stops the test here.
        ASSERT_TRUE(h->RunUntil([] { return Time::Scale() > 0.0f; }, 40.0));
        h->RunSeconds(2.0); // the remote values are in
        GameObject* object = ModeCoreControll::Ins()->uIManager->panelRating.Get();
        ASSERT_NE(object, nullptr);
        object->SetActive(true);
        rate = object->GetComponent<RateManager>();
        ASSERT_NE(rate, nullptr);
    }
    // As the dropper does: show, and continue the game when it hides.
    void Show()
    {
        RateHook::ShowPopup([this] { ++hides; });
    }
    // The index is zero-based: Lit(2) asks about the third star.
    bool Lit(int i) const { return rate->starsOn[static_cast<size_t>(i)]->ActiveSelf(); }
    // Each recorded entry is the argument list of one program start, so this count also reveals a
    // page opened twice.
    size_t PagesOpened() const { return Sdk().Links().Recorded().size(); }
};

} // namespace

TEST(RateManager, ThePanelRisesFromBelowInAFifthOfASecondAndTheBackdropHidesIt)
{
    RateRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start());
    RateManager& rate = *run.rate;
    // Raised first so that both changes can be seen: lowered by the show, raised again by the
    // hide.
    AdsManager::Instance->IsMrecShow = true;
    run.Show();
    EXPECT_FLOAT_EQ(rate.container->AnchoredPosition().y, -852.0f);
    EXPECT_TRUE(rate.canvas->IsEnabled());
    EXPECT_FALSE(Physics2D::AutoSimulation());
    EXPECT_FALSE(AdsManager::Instance->IsMrecShow) << "the MREC steps aside";
    EXPECT_TRUE(RateManager::IsCallShowRate());
    EXPECT_TRUE(RateHook::IsShowing());
    run.h->RunSeconds(0.1);
    // Half of the 0.2 s rise should cover half the way, -852 / 2 = -426. The tolerance of 40 units
    // leaves room for where the frames fall.
    EXPECT_NEAR(rate.container->AnchoredPosition().y, -426.0f, 40.0f);
    run.h->RunSeconds(0.12);
    // 0.1 + 0.12 = 0.22 s is past the end of the rise, so the panel must rest on zero exactly and
    // not merely come near it.
    EXPECT_FLOAT_EQ(rate.container->AnchoredPosition().y, 0.0f);
    EXPECT_FLOAT_EQ(rate.canvasGroup->Alpha(), 1.0f);

    rate.btnBackdrop->onClick.Invoke();
    EXPECT_TRUE(Physics2D::AutoSimulation()) << "physics comes back at once";
    EXPECT_TRUE(AdsManager::Instance->IsMrecShow);
    // The close is counted at the tap. One close does not rate yet; the test over two runs shows
    // that the second does.
    EXPECT_EQ(GlobalConfig::TimesCalledShowRateFirst(), 1);
    EXPECT_FALSE(RateManager::IsRated());
    // Taps on a hiding popup do nothing.
    rate.OnStarClick(4);
    rate.Submit();
    EXPECT_FALSE(RateManager::IsRated());
    // The game goes on only after the hide animation: still 0 right after the tap, and 1 once 0.3
    // s have passed.
    EXPECT_EQ(run.hides, 0);
    run.h->RunSeconds(0.3);
    EXPECT_FALSE(rate.canvas->IsEnabled());
    EXPECT_EQ(run.hides, 1);
    EXPECT_FALSE(RateHook::IsShowing());
    EXPECT_EQ(Sdk().Sink().Last(RecordKind::Event, "inters_call_show")->Text("placement"), "Rate_Close");
}

// Without a mouse: the keys reach the stars and Escape hides the prompt (not the pause menu under
// it); the close button on the card hides it for a pointer.
TEST(RateManager, KeysReachTheStarsAndEscapeOrTheCloseButtonHidesIt)
{
    RateRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start());
    test::Harness& h = *run.h;
    run.Show();
    h.RunSeconds(0.3);
    test::PressKey(h, Key::Right);
    GameObject* focused = FocusSystem::Current()->Focused();
    ASSERT_NE(focused, nullptr);
    // rfind with position 0 is a starts-with test. Which star gets the focus first is left open;
    // it only has to be one of them.
    EXPECT_EQ(focused->name.rfind("Star", 0), 0u) << focused->name;
    test::PressKey(h, Key::Enter);
    // Any lit star will do, since the focused one is not fixed above.
    EXPECT_TRUE(std::any_of(run.rate->starsOn.begin(), run.rate->starsOn.end(),
                            [](const Handle<GameObject>& on) { return on->ActiveSelf(); }))
        << "Enter chose a star";
    test::PressKey(h, Key::Escape);
    h.RunSeconds(0.3);
    EXPECT_EQ(run.hides, 1);
    EXPECT_FALSE(RateHook::IsShowing());
    // The same key can open the settings popup, so its staying closed shows that the prompt took
    // the key for itself.
    EXPECT_FALSE(ModeCoreControll::Ins()->uIManager->popupSetting->ActiveSelf()) << "Escape paused the game";

    // A second show in the same game: the total of 2 below means each hide called back once and
    // the first callback was not run again.
    run.Show();
    h.RunSeconds(0.3);
    EXPECT_TRUE(test::ClickButton(h, "btnClose"));
    h.RunSeconds(0.3);
    EXPECT_EQ(run.hides, 2);
    EXPECT_FALSE(RateHook::IsShowing());
}

TEST(RateManager, FewerThanFiveStarsOpenTheFeedbackOnceAndFiveLaunchTheReview)
{
    RateRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start(true, {}, true));
    RateManager& rate = *run.rate;
    run.Show();
    run.h->RunSeconds(0.3);
    // Kept for the last check of this step. If topPoint lay where the row already rests, the
    // comparison with topPoint would pass without any movement.
    const Vec2 rowAtRest = rate.starRow->AnchoredPosition();
    // Index 2 is the third star, so 0, 1 and 2 light up while 3 and 4 stay dark.
    rate.OnStarClick(2);
    EXPECT_TRUE(rate.showFB);
    EXPECT_FALSE(rate.titleObject->ActiveSelf());
    EXPECT_TRUE(rate.objSubmitGreen->ActiveSelf());
    EXPECT_FALSE(rate.objSubmitGray->ActiveSelf());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(run.Lit(i), i <= 2) << i;
    run.h->RunSeconds(0.25);
    EXPECT_EQ(rate.starRow->AnchoredPosition(), rate.topPoint->AnchoredPosition()) << "the stars rise";
    EXPECT_FLOAT_EQ(rate.feedbackObj->LocalScale().x, 1.0f) << "the content grows in";
    EXPECT_NE(rowAtRest, rate.starRow->AnchoredPosition());

    // Going from three stars to four is still below five: one more star lights, the open feedback
    // stays and nothing is rated.
    rate.OnStarClick(3);
    EXPECT_TRUE(run.Lit(3));
    EXPECT_FALSE(run.Lit(4));
    EXPECT_TRUE(rate.feedbackObj->ActiveSelf()) << "kept";
    EXPECT_FALSE(RateManager::IsRated());

    // Five stars rate and begin to hide within the call itself; only the review and the callback
    // need the time that follows.
    rate.OnStarClick(4);
    EXPECT_TRUE(RateManager::IsRated());
    EXPECT_TRUE(rate.IsHiding());
    run.h->RunSeconds(2.0);
    EXPECT_EQ(Sdk().SandboxReview().Launches(), 1);
    EXPECT_EQ(run.PagesOpened(), 0u) << "the review worked: no store page";
    EXPECT_EQ(run.hides, 1);
}

// Start leaves the review failing by default, so the request gives nothing to launch and the store
// page is the fallback.
TEST(RateManager, WithoutAStoreFiveStarsOpenTheStorePageExactlyOnce)
{
    RateRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start());
    run.Show();
    run.h->RunSeconds(0.3);
    run.rate->OnStarClick(4);
    // Long enough for a second opening to show up too, which the exact count of 1 would catch.
    run.h->RunSeconds(3.0);
    ASSERT_EQ(run.PagesOpened(), 1u);
    const std::vector<std::string>& argv = Sdk().Links().Recorded()[0];
    ASSERT_EQ(argv.size(), 2u) << "the address goes as one argument";
    EXPECT_EQ(argv[0], "xdg-open");
    EXPECT_EQ(argv[1], StoreLinks::DetailsPage() + Sdk().Settings().applicationId);
    EXPECT_EQ(Sdk().SandboxReview().Launches(), 0) << "no launch without review information";
    // A market link is turned into the web page of the same id: "com.x" is carried over behind the
    // details address.
    EXPECT_EQ(StoreLinks::ForDesktop("market://details?id=com.x"), StoreLinks::DetailsPage() + "com.x");
}

TEST(RateManager, TheSecondCloseOverTwoRunsRatesAndTheFirstCallIsOnDiskAtOnce)
{
    // Declared outside the loop so that the saved facts outlive each game. Every turn builds and
    // destroys a RateRun on it, which stands for quitting and starting again.
    test::TempDir dir;
    for (int runIndex = 0; runIndex < 2; ++runIndex)
    {
        SCOPED_TRACE(runIndex);
        RateRun run;
        ASSERT_NO_FATAL_FAILURE(run.Start(true, dir.Path()));
        run.Show();
        if (runIndex == 0)
        {
            // A second handle on the file sees the key before any clean exit.
            SettingsStore onDisk(dir.Path() + "/settings.db");
            EXPECT_EQ(onDisk.GetInt(RateManager::kIsCallShowRate, 0), 1);
        }
        run.h->RunSeconds(0.3);
        run.rate->HidePopup();
        run.h->RunSeconds(0.3);
        // The count of closes carries over in the directory: the first run ends with one close and
        // is not rated, the second reaches two and is.
        EXPECT_EQ(RateManager::IsRated(), runIndex == 1);
    }
}

TEST(RateManager, WithTheFilterOffNothingShowsAndTheGameGoesOnAtOnce)
{
    RateRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start(false));
    AdsManager::Instance->IsMrecShow = true;
    // Starting the game may already have sent such events, so the test compares with this count
    // instead of expecting zero.
    const size_t gates = Sdk().Sink().Count(RecordKind::Event, "inters_call_show");
    run.Show();
    EXPECT_FALSE(run.rate->canvas->IsEnabled());
    EXPECT_TRUE(RateManager::IsCallShowRate()) << "the call still counts";
    // The callback need not come inside the show call; a few frames are allowed for it, far fewer
    // than a hide animation would take.
    run.h->RunFrames(3);
    EXPECT_TRUE(Physics2D::AutoSimulation());
    EXPECT_TRUE(AdsManager::Instance->IsMrecShow);
    EXPECT_EQ(run.hides, 1);
    EXPECT_FALSE(RateHook::IsShowing());
    EXPECT_EQ(GlobalConfig::TimesCalledShowRateFirst(), 0) << "no close was counted";
    EXPECT_EQ(Sdk().Sink().Count(RecordKind::Event, "inters_call_show"), gates) << "no Rate_Close";
}

TEST(RateManager, TheLevelConditionHonoursItsInterval)
{
    RateRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start());
    const int l = static_cast<int>(RemoteConfigControl::GetLong(EnumRemoteVarible::level_show_rate));
    struct Case
    {
        int level;
        int interval;
        bool shows;
    };
    // The distance from l decides. Interval 0 accepts l alone. With interval 3, l + 6 and l - 3
    // fit because 6 and -3 are multiples of 3, so levels below l count as well, while l + 4 leaves
    // 1 and is refused. Interval -1 accepts level 0.
    const Case cases[] = {{l, 0, true},     {l + 1, 0, false}, {l + 6, 3, true},
                          {l - 3, 3, true}, {l + 4, 3, false}, {0, -1, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.level << " every " << c.interval);
        // One prompt serves all cases and is not hidden between them, so the result must not
        // depend on whether it is already showing.
        EXPECT_EQ(run.rate->ShowPopupWithLevelCondition(c.level, c.interval), c.shows);
    }
    // With an argument this stores the fact. The next line repeats the first case, which returned
    // true, and now expects false.
    RateManager::IsRated(true);
    EXPECT_FALSE(run.rate->ShowPopupWithLevelCondition(l, 0));
}

// --- the star panel

namespace
{
// Builds on RateRun for the game itself, then works with the star panel. `callLater` captures
// `this`, so a StarRun must not move either.
struct StarRun
{
    RateRun run;
    PanelRating* panel = nullptr;
    int laters = 0;

    void Start(bool requestWorks = false, bool launchWorks = false)
    {
        ASSERT_NO_FATAL_FAILURE(run.Start());
        // Switches the other prompt's object off, so the star panel is the one under test.
        run.rate->Owner()->SetActive(false);
        // Set after RateRun::Start, which writes both switches itself and would overwrite earlier
        // values.
        Sdk().SandboxReview().Behaviour().requestSucceeds = requestWorks;
        Sdk().SandboxReview().Behaviour().launchSucceeds = launchWorks;
        panel = run.h->Get<PanelRating>();
        ASSERT_NE(panel, nullptr);
        panel->callLater = [this] { ++laters; };
    }
    test::Harness& H() { return *run.h; }
    // Says how many stars are gold, not which ones.
    int Gold() const
    {
        int n = 0;
        for (int i = 0; i < 5; ++i)
            n += panel->IsGold(i) ? 1 : 0;
        return n;
    }
    bool Open() const { return panel->Owner()->ActiveSelf(); }
};
} // namespace

TEST(PanelRating, ShowsForAMultipleOfThreeThatIsTheRemoteLevelAndNeverOnceRated)
{
    const int l = 6; // the remote level_show_rate of the sandbox
    struct Case
    {
        const char* name;
        int level; // -1: the overload without a level
        bool rated;
        bool immediate;
        bool returns;
        bool shown;
        bool called; // "PanelRating_IsCallShowRate" stored
    };
    // Read the columns together: asked to wait, the call returns true and is stored but nothing
    // opens. A rated player gets false, yet the call is still stored. Level 9 is a multiple of
    // three but not 6, so it is refused and nothing is stored.
    const Case cases[] = {
        {"the remote level", l, false, true, true, true, true},
        {"asked to wait", l, false, false, true, false, true},
        {"rated", l, true, true, false, false, true},
        {"a multiple of three, not the level", l + 3, false, true, false, false, false},
        {"without a level", -1, false, true, true, true, true},
        {"without a level, rated", -1, true, true, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StarRun star;
        ASSERT_NO_FATAL_FAILURE(star.Start());
        // Guards the fixed 6 above: with another remote level the table's rows would no longer
        // mean what their names say.
        ASSERT_EQ(RemoteConfigControl::GetLong(EnumRemoteVarible::level_show_rate), l);
        // Every case has a game of its own, so the fact stored here does not leak into the next
        // one.
        star.panel->IsRated(c.rated);
        const bool returned = c.level < 0 ? star.panel->ShowIfSatisfiedCondition(c.immediate)
                                          : star.panel->ShowIfSatisfiedCondition(c.level, c.immediate);
        EXPECT_EQ(returned, c.returns);
        EXPECT_EQ(star.Open(), c.shown);
        EXPECT_EQ(PanelRating::IsCalledShowRate(), c.called);
        // The checks below describe an open panel and do not apply to the cases that stay closed.
        if (!c.shown) continue;
        EXPECT_EQ(GlobalConfig::Ins()->popupOpening, PopupOpening::Rating);
        EXPECT_FALSE(Physics2D::AutoSimulation());
        EXPECT_EQ(star.Gold(), 0);
        EXPECT_FALSE(star.panel->_btnRate->IsInteractable());
    }
}

TEST(PanelRating, StarsTurnGoldATenthApartAndFewerThanFourOpenTheFeedbackStep)
{
    StarRun star;
    ASSERT_NO_FATAL_FAILURE(star.Start());
    star.panel->Show();
    star.H().RunSeconds(0.5);
    // The first star lights with the click and the others follow one by one, so the count goes 1,
    // 2, 3 over two waits of 0.11 s, each just past a tenth. Rate can be pressed only once the
    // last chosen star is lit.
    ASSERT_TRUE(test::ClickButton(star.H(), "Star3"));
    EXPECT_EQ(star.Gold(), 1);
    EXPECT_FALSE(star.panel->_btnRate->IsInteractable());
    star.H().RunSeconds(0.11);
    EXPECT_EQ(star.Gold(), 2);
    star.H().RunSeconds(0.11);
    EXPECT_EQ(star.Gold(), 3);
    EXPECT_TRUE(star.panel->_btnRate->IsInteractable());

    ASSERT_TRUE(test::ClickButton(star.H(), "_btnRate"));
    EXPECT_FALSE(star.panel->_step1->ActiveSelf());
    EXPECT_TRUE(star.panel->_step2->ActiveSelf());
    EXPECT_TRUE(star.panel->IsRated());
    star.panel->OnChooseStar(4);
    // A full row needs 0.4 s, so after a whole second any reaction to the choice would be visible.
    star.H().RunSeconds(1.0);
    EXPECT_EQ(star.Gold(), 3) << "a rated panel's stars stop reacting";
    EXPECT_EQ(InAppReview::Instance->Requests(), 0);

    ASSERT_TRUE(test::ClickButton(star.H(), "_btnNoThanks"));
    ASSERT_TRUE(star.H().RunUntil([&] { return !star.Open(); }, 3.0));
    EXPECT_EQ(star.laters, 1);
    EXPECT_TRUE(Physics2D::AutoSimulation());
    EXPECT_EQ(GlobalConfig::Ins()->popupOpening, PopupOpening::None);
    EXPECT_TRUE(PanelRating::IsCalledShowRateFirst());
    EXPECT_EQ(star.run.PagesOpened(), 0u);
}

TEST(PanelRating, FiveStarsAskTheStoreOnceAndCloseAfterNineTenthsAFailureOpensTheStorePage)
{
    struct Case
    {
        const char* name;
        bool requestWorks;
        bool launchWorks;
        size_t pages;
    };
    // The store can fail at either step, and both failures must end in exactly one page; only a
    // review that really shows leaves the count at zero.
    const Case cases[] = {
        {"the review shows", true, true, 0},
        {"no review flow", false, false, 1},
        {"the launch fails", true, false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StarRun star;
        ASSERT_NO_FATAL_FAILURE(star.Start(c.requestWorks, c.launchWorks));
        star.panel->Show();
        star.H().RunSeconds(0.5);
        ASSERT_TRUE(test::ClickButton(star.H(), "Star5"));
        star.H().RunSeconds(0.45); // the fifth star lights at 0.4 s and the review is asked
        EXPECT_EQ(star.Gold(), 5);
        EXPECT_TRUE(star.panel->IsRated());
        ASSERT_EQ(InAppReview::Instance->Requests(), 1);
        // A tap on Rate while the panel waits to close asks nothing more.
        ASSERT_TRUE(test::ClickButton(star.H(), "_btnRate"));
        // The review was asked at 0.4 s and the run above went to 0.45 s, so this wait ends about
        // 0.75 s after the asking, short of 0.9 s. The next 0.3 s lead to about 1.05 s, when
        // closing must have begun.
        star.H().RunSeconds(0.7);
        EXPECT_TRUE(star.Open()) << "0.9 s after the review was asked";
        EXPECT_FALSE(star.panel->IsClosing());
        star.H().RunSeconds(0.3);
        EXPECT_TRUE(star.panel->IsClosing());
        // Closing takes time of its own, so IsClosing turns true before the panel is gone.
        ASSERT_TRUE(star.H().RunUntil([&] { return !star.Open(); }, 3.0));
        star.H().RunSeconds(1.0); // the store has answered both steps
        EXPECT_EQ(InAppReview::Instance->Requests(), 1);
        EXPECT_EQ(star.laters, 1);
        ASSERT_EQ(star.run.PagesOpened(), c.pages);
        if (c.pages)
        {
            EXPECT_EQ(Sdk().Links().Recorded()[0].back(),
                      StoreLinks::DetailsPage() + Sdk().Settings().applicationId)
                << "the market link, opened as the store's web page";
        }
    }
}
