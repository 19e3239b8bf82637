// The rating prompt: showing and hiding, the stars and the feedback step, the store review and its
// fallback page, the stored facts, and a prompt the remote filter turns off.
#include "support/Harness.h"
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
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "rating/RateManager.h"
#include "services/RemoteConfigControl.h"
#include "state/GameEnums.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform;
using namespace platform::sdk;
using Zeph::Rate::RateManager;

namespace
{

SdkSystem& Sdk()
{
    return *SdkSystem::Current();
}

struct RateRun
{
    std::unique_ptr<test::Harness> h;
    RateManager* rate = nullptr;
    int hides = 0;

    void Start(bool filter = true, std::string saveDir = {}, bool reviewWorks = false)
    {
        h = std::make_unique<test::Harness>(test::HarnessConfig{.game = true, .saveDir = saveDir});
        Saves().Save<bool>(UltillityString::TutDone, true);
        Sdk().SandboxRemoteConfigSdk().SetServerValues(
            {{"rating_filter_on_off", filter}, {"inter_ad_on_off", true}});
        Sdk().SandboxReview().Behaviour().requestSucceeds = reviewWorks;
        Sdk().SandboxReview().Behaviour().launchSucceeds = reviewWorks;
        Sdk().Links().programExists = [](const std::string&) { return true; }; // recorded, not run
        ASSERT_TRUE(h->Engine().LoadSceneNow(kSceneGame));
        h->RunFrames(2);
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
    bool Lit(int i) const { return rate->starsOn[static_cast<size_t>(i)]->ActiveSelf(); }
    size_t PagesOpened() const { return Sdk().Links().Recorded().size(); }
};

} // namespace

TEST(RateManager, ThePanelRisesFromBelowInAFifthOfASecondAndTheBackdropHidesIt)
{
    RateRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start());
    RateManager& rate = *run.rate;
    AdsManager::Instance->IsMrecShow = true;
    run.Show();
    EXPECT_FLOAT_EQ(rate.container->AnchoredPosition().y, -852.0f);
    EXPECT_TRUE(rate.canvas->IsEnabled());
    EXPECT_FALSE(Physics2D::AutoSimulation());
    EXPECT_FALSE(AdsManager::Instance->IsMrecShow) << "the MREC steps aside";
    EXPECT_TRUE(RateManager::IsCallShowRate());
    EXPECT_TRUE(RateHook::IsShowing());
    run.h->RunSeconds(0.1);
    EXPECT_NEAR(rate.container->AnchoredPosition().y, -426.0f, 40.0f);
    run.h->RunSeconds(0.12);
    EXPECT_FLOAT_EQ(rate.container->AnchoredPosition().y, 0.0f);
    EXPECT_FLOAT_EQ(rate.canvasGroup->Alpha(), 1.0f);

    rate.btnBackdrop->onClick.Invoke();
    EXPECT_TRUE(Physics2D::AutoSimulation()) << "physics comes back at once";
    EXPECT_TRUE(AdsManager::Instance->IsMrecShow);
    EXPECT_EQ(GlobalConfig::TimesCalledShowRateFirst(), 1);
    EXPECT_FALSE(RateManager::IsRated());
    // Taps on a hiding popup do nothing.
    rate.OnStarClick(4);
    rate.Submit();
    EXPECT_FALSE(RateManager::IsRated());
    EXPECT_EQ(run.hides, 0);
    run.h->RunSeconds(0.3);
    EXPECT_FALSE(rate.canvas->IsEnabled());
    EXPECT_EQ(run.hides, 1);
    EXPECT_FALSE(RateHook::IsShowing());
    EXPECT_EQ(Sdk().Sink().Last(RecordKind::Event, "inters_call_show")->Text("placement"), "Rate_Close");
}

TEST(RateManager, FewerThanFiveStarsOpenTheFeedbackOnceAndFiveLaunchTheReview)
{
    RateRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start(true, {}, true));
    RateManager& rate = *run.rate;
    run.Show();
    run.h->RunSeconds(0.3);
    const Vec2 rowAtRest = rate.starRow->AnchoredPosition();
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

    rate.OnStarClick(3);
    EXPECT_TRUE(run.Lit(3));
    EXPECT_FALSE(run.Lit(4));
    EXPECT_TRUE(rate.feedbackObj->ActiveSelf()) << "kept";
    EXPECT_FALSE(RateManager::IsRated());

    rate.OnStarClick(4);
    EXPECT_TRUE(RateManager::IsRated());
    EXPECT_TRUE(rate.IsHiding());
    run.h->RunSeconds(2.0);
    EXPECT_EQ(Sdk().SandboxReview().Launches(), 1);
    EXPECT_EQ(run.PagesOpened(), 0u) << "the review worked: no store page";
    EXPECT_EQ(run.hides, 1);
}

TEST(RateManager, WithoutAStoreFiveStarsOpenTheStorePageExactlyOnce)
{
    RateRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start());
    run.Show();
    run.h->RunSeconds(0.3);
    run.rate->OnStarClick(4);
    run.h->RunSeconds(3.0);
    ASSERT_EQ(run.PagesOpened(), 1u);
    const std::vector<std::string>& argv = Sdk().Links().Recorded()[0];
    ASSERT_EQ(argv.size(), 2u) << "the address goes as one argument";
    EXPECT_EQ(argv[0], "xdg-open");
    EXPECT_EQ(argv[1], StoreLinks::DetailsPage() + Sdk().Settings().applicationId);
    EXPECT_EQ(Sdk().SandboxReview().Launches(), 0) << "no launch without review information";
    EXPECT_EQ(StoreLinks::ForDesktop("market://details?id=com.x"), StoreLinks::DetailsPage() + "com.x");
}

TEST(RateManager, TheSecondCloseOverTwoRunsRatesAndTheFirstCallIsOnDiskAtOnce)
{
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
        EXPECT_EQ(RateManager::IsRated(), runIndex == 1);
    }
}

TEST(RateManager, WithTheFilterOffNothingShowsAndTheGameGoesOnAtOnce)
{
    RateRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start(false));
    AdsManager::Instance->IsMrecShow = true;
    const size_t gates = Sdk().Sink().Count(RecordKind::Event, "inters_call_show");
    run.Show();
    EXPECT_FALSE(run.rate->canvas->IsEnabled());
    EXPECT_TRUE(RateManager::IsCallShowRate()) << "the call still counts";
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
    const Case cases[] = {{l, 0, true},     {l + 1, 0, false}, {l + 6, 3, true},
                          {l - 3, 3, true}, {l + 4, 3, false}, {0, -1, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.level << " every " << c.interval);
        EXPECT_EQ(run.rate->ShowPopupWithLevelCondition(c.level, c.interval), c.shows);
    }
    RateManager::IsRated(true);
    EXPECT_FALSE(run.rate->ShowPopupWithLevelCondition(l, 0));
}
