// The daily gift popup through the home scene: opening on a new day, claim-all, the grants and
// their delay.
#include "daily/DailyRewardElementUI.h"
#include "daily/DailyRewardPopUp.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "state/DataManager.h"
#include "state/GameEnums.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"
#include "support/Harness.h"
#include "support/InputDriver.h"
#include "support/Layout.h"
#include "ui/PanelHome.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform;

namespace
{
// Drives the home scene's daily gift popup through a simulated game and checks what the player
// sees and what is saved. Start() seeds the saves and the calendar, loads the home scene and keeps
// pointers to the popup and the home panel; the tests then claim, let simulated time run and
// compare views, coins and stored day states. Views change at once on a claim, while coins and
// stored states follow 500 ms later, so many checks depend on how much time has run since the
// claim.
DailyData Day(int id, TypeGift first, int valueFirst, TypeGift second = TypeGift::None, int valueSecond = 0)
{
    DailyData d;
    d.idDay = id;
    d.typeGiftFirst = first;
    d.valueFirst = valueFirst;
    d.typeGiftSecond = second;
    d.valueSecond = valueSecond;
    return d;
}
// A day whose key was never written reads as Locked, so that result does not prove that a Locked
// value was saved.
StatsGiftDailyDay Stored(int day)
{
    return Saves().Load<StatsGiftDailyDay>(std::string(StringDailyReward::DayReward) + std::to_string(day),
                                           StatsGiftDailyDay::Locked);
}
int Coins()
{
    return DataManager::Ins()->user.coinUser();
}

class DailyTest : public ::testing::Test
{
protected:
    // A home screen over this calendar with the first `unlocked` days unlocked (the start's own
    // rollover unlocked day 0 already).
    void Start(std::vector<DailyData> days, int unlocked)
    {
        // The harness comes first because the saves, DataManager and GlobalConfig used below
        // belong to the running game.
        h = std::make_unique<test::Harness>(test::HarnessConfig{.game = true});
        Saves().Save<bool>(UltillityString::TutDone, true);
        // A known balance of 100 makes later totals readable: 170 means that 70 was granted.
        DataManager::Ins()->user.coinUser(100);
        GlobalConfig* config = GlobalConfig::Ins();
        for (int i = 0; i < unlocked; ++i)
            Saves().Save<StatsGiftDailyDay>(std::string(StringDailyReward::DayReward) + std::to_string(i),
                                            StatsGiftDailyDay::Unlock);
        config->dailyToday = std::move(days);
        // Runs after the day states are saved and the calendar is set, so that the loaded rewards
        // reflect both.
        config->LoadDataRewardDaily();
        // Must be set before the home scene loads: this flag makes the popup open, and opening
        // clears it.
        config->isDayNew(true);
        ASSERT_TRUE(h->Engine().LoadSceneNow(kSceneHome));
        h->RunFrames(2);
        // Waits until game time runs, since delays could not elapse at a time scale of zero. The
        // limit is 40 seconds.
        ASSERT_TRUE(h->RunUntil([] { return Time::Scale() > 0.0f; }, 40.0));
        popup = DailyRewardPopUp::Ins();
        home = Singleton<PanelHome>::Find();
        ASSERT_NE(popup, nullptr);
    }
    void ClaimAll() { ASSERT_TRUE(test::ClickButton(*h, "btnClaim")); }

    std::unique_ptr<test::Harness> h;
    // Neither pointer owns its object. Both are good only while the home scene that Start() loaded
    // is alive.
    DailyRewardPopUp* popup = nullptr;
    PanelHome* home = nullptr;
};
} // namespace

TEST_F(DailyTest, ANewDayOpensThePopupAndClaimAllGrantsEveryOpenDayAfterItsDelay)
{
    Start({Day(0, TypeGift::Coin, 50, TypeGift::Coin, 20), Day(1, TypeGift::BGTheme, 3),
           Day(2, TypeGift::EmojiSkin, 2), Day(3, TypeGift::Coin, 10), Day(4, TypeGift::Coin, 10),
           Day(5, TypeGift::Coin, 10), Day(6, TypeGift::Coin, 10)},
          2);
    EXPECT_TRUE(popup->Owner()->ActiveSelf());
    EXPECT_FALSE(GlobalConfig::Ins()->isDayNew());
    EXPECT_TRUE(home->notiObj->ActiveSelf());
    EXPECT_TRUE(popup->btnClaim->Owner()->ActiveSelf());
    auto& views = popup->rewardDailyRewardElementUIs;
    // Labels count from one while ids count from zero, so id 6 reads "DAY 7".
    EXPECT_EQ(views[6]->txtDay->GetText(), "DAY 7");
    EXPECT_TRUE(views[2]->locked->ActiveSelf());
    EXPECT_FALSE(views[0]->locked->ActiveSelf());
    EXPECT_EQ(views[0]->txtRewardFirst->GetColor(), Color::White());

    h->RunSeconds(0.5);
    ClaimAll();
    EXPECT_FALSE(popup->btnClaim->Owner()->ActiveSelf());
    EXPECT_TRUE(views[0]->claimed->ActiveSelf());
    EXPECT_EQ(views[0]->txtRewardFirst->GetColor(), views[0]->originColorTextPrizz);
    // Day 3 is still locked here, which makes its text colour the reference for a day that never
    // turned white.
    EXPECT_EQ(views[0]->txtRewardFirst->GetColor(), views[3]->txtRewardFirst->GetColor())
        << "back to the ink of a day never opened, not the open day's white";
    EXPECT_EQ(Coins(), 100) << "granted only after 500 ms";
    // The view already shows the day as claimed, but the save changes only together with the
    // grant.
    EXPECT_EQ(Stored(0), StatsGiftDailyDay::Unlock);
    h->RunSeconds(0.6);
    // 100 + 50 + 20: both gifts of day 0 are coins, and day 1 adds none.
    EXPECT_EQ(Coins(), 170);
    EXPECT_EQ(Stored(0), StatsGiftDailyDay::Claimed);
    EXPECT_EQ(Stored(1), StatsGiftDailyDay::Claimed);
    EXPECT_EQ(Stored(2), StatsGiftDailyDay::Locked);
    EXPECT_TRUE(Saves().Load<bool>(std::string(UltillityString::BGOwner) + "3", false));
    // Claiming background 3 makes it owned but does not equip it; the equipped id stays 0.
    EXPECT_EQ(Saves().Load<int>(UltillityString::BGEquiped, 0), 0);
    EXPECT_FALSE(home->notiObj->ActiveSelf());
    h->RunSeconds(1.5);
    EXPECT_EQ(home->txtCoin->GetText(), "170") << "the label ends on the balance";
}

// Runs two interruptions of a pending grant, each from a fresh start. A grant lost on the way
// would leave 100 coins and one paid twice would give 200, so 150 rules out both.
TEST_F(DailyTest, EachDayIsGrantedOnceWhateverHappensWithinTheDelay)
{
    enum class Then
    {
        ReopenAndClaimAgain,
        LoadTheGameScene,
    };
    for (Then then : {Then::ReopenAndClaimAgain, Then::LoadTheGameScene})
    {
        // Destroys the previous game before Start() builds the next. Without it, make_unique would
        // construct the new harness while the old one was still alive.
        h.reset();
        Start({Day(0, TypeGift::Coin, 50)}, 1);
        h->RunSeconds(0.5);
        ClaimAll();
        h->RunFrames(6); // 100 ms
        if (then == Then::ReopenAndClaimAgain)
        {
            popup->Close();
            // The 0.35 limit keeps the reopening inside the delay: 0.1 s already run, at most 0.35
            // s to close and two frames of about 0.03 s make 0.48 s, under the 0.5 s.
            ASSERT_TRUE(h->RunUntil([&] { return !popup->Owner()->ActiveSelf(); }, 0.35));
            EXPECT_EQ(Coins(), 100) << "reopened within the delay";
            popup->Owner()->SetActive(true);
            h->RunFrames(2);
            popup->OnClickedBtnClaim(); // the stored state is still Unlock: the view claims again
        }
        else
        {
            ASSERT_TRUE(h->Engine().LoadSceneNow(kSceneGame));
        }
        // Long enough for the 500 ms of the first claim and of a second one to pass.
        h->RunSeconds(1.0);
        EXPECT_EQ(Coins(), 150);
        EXPECT_EQ(Stored(0), StatsGiftDailyDay::Claimed);
        // A static call, so it also works in the branch where the game scene has replaced the home
        // scene and popup must no longer be used.
        EXPECT_FALSE(DailyRewardPopUp::HadPrizzDaily());
    }
}

TEST_F(DailyTest, WithNothingToClaimANoteOnTheNextGiftTakesTheClaimButtonsPlace)
{
    // Day 0 with two gifts, day 1 with one, day 2 locked.
    Start({Day(0, TypeGift::Coin, 50, TypeGift::BGTheme, 3), Day(1, TypeGift::Coin, 60),
           Day(2, TypeGift::Coin, 70)},
          2);
    Text* note = popup->txtNextGift.Get();
    ASSERT_NE(note, nullptr);
    GameObject* claim = popup->btnClaim->Owner();
    EXPECT_TRUE(claim->ActiveSelf());
    EXPECT_FALSE(note->Owner()->ActiveSelf());
    h->RunSeconds(0.5);
    ClaimAll();
    h->RunSeconds(0.6);
    EXPECT_FALSE(claim->ActiveSelf());
    EXPECT_TRUE(note->Owner()->ActiveSelf());
    // Days 0 and 1 are claimed, so the next gift is id 2, shown as day 3.
    EXPECT_EQ(note->GetText(), "Come back tomorrow for DAY 3");
    const Rect days = test::CanvasBox(*h->Find("Days"));
    EXPECT_FALSE(test::Overlap(test::CanvasBox(*note->Owner()), days)) << "the note and the calendar";
    // The button is inactive by now; its box is still measured to compare the two positions.
    EXPECT_TRUE(test::Overlap(test::CanvasBox(*note->Owner()), test::CanvasBox(*claim)))
        << "in the button's place";
    // A claimed day's mark is where its pictures were, clear of its amounts.
    for (int day : {0, 1})
    {
        SCOPED_TRACE("day " + std::to_string(day));
        DailyRewardElementUI* view = popup->rewardDailyRewardElementUIs[static_cast<size_t>(day)].Get();
        ASSERT_TRUE(view->claimed->ActiveSelf());
        const Rect mark = test::CanvasBox(*view->claimed);
        EXPECT_FALSE(test::Overlap(mark, test::CanvasBox(*view->txtRewardFirst->Owner())));
        // Day 1 has a single gift, so its second reward is hidden and has no amount to keep clear
        // of.
        if (view->rewardSecond->ActiveSelf())
            EXPECT_FALSE(test::Overlap(mark, test::CanvasBox(*view->txtRewardSecond->Owner())));
        EXPECT_TRUE(test::Overlap(mark, test::CanvasBox(*view->iconRewardFirst->Owner())));
        EXPECT_FALSE(view->iconRewardFirst->Owner()->ActiveSelf()) << "the mark takes the pictures' place";
        EXPECT_FALSE(view->iconRewardSecond->Owner()->ActiveSelf());
    }

    // Reopened with every day claimed and none locked left.
    popup->Close();
    ASSERT_TRUE(h->RunUntil([&] { return !popup->Owner()->ActiveSelf(); }, 1.0));
    Saves().Save<StatsGiftDailyDay>(std::string(StringDailyReward::DayReward) + "2",
                                    StatsGiftDailyDay::Claimed);
    // Saving the state alone is not enough: the configuration is reloaded before the popup is
    // shown again, so that it sees day 2 as claimed.
    GlobalConfig::Ins()->LoadDataRewardDaily();
    popup->Owner()->SetActive(true);
    h->RunFrames(2);
    EXPECT_FALSE(claim->ActiveSelf());
    EXPECT_TRUE(note->Owner()->ActiveSelf());
    EXPECT_EQ(note->GetText(), "All gifts claimed!");
}
