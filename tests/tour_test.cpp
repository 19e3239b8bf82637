// The home screen's guided tours, through the home scene.
#include "challenge/ChangllengeLevel.h"
#include "daily/DailyRewardPopUp.h"
#include "platform/core/Singleton.h"
#include "platform/input/Input.h"
#include "platform/object/GameObject.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusSystem.h"
#include "platform/ui/ScrollRect.h"
#include "shop/Shop.h"
#include "shop/ShopItems.h"
#include "state/DataManager.h"
#include "state/GameEnums.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"
#include "support/Harness.h"
#include "support/InputDriver.h"
#include "support/Layout.h"
#include "tutorial/TutStore.h"
#include "ui/PanelHome.h"
#include "ui/UIHomeManager.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform;

namespace
{
// Loads the home scene with chosen save data and keeps the harness and the tour object for the
// test. TutStore::runHeadless is static, so it is set before each test and cleared afterwards.
class TourTest : public ::testing::Test
{
protected:
    void SetUp() override { TutStore::runHeadless = true; }
    void TearDown() override
    {
        // The harness goes first, so the scene is torn down while the flag still holds.
        h.reset();
        TutStore::runHeadless = false;
    }
    // Returns void because the ASSERT macros leave a function without a value. A test may call it
    // again after resetting h.
    void Start(bool shopTourDone)
    {
        h = std::make_unique<test::Harness>(test::HarnessConfig{.game = true});
        // The saves must be written before the scene loads, as they decide which tour the home
        // screen picks. The first game's tutorial is marked done in both cases.
        Saves().Save<bool>(UltillityString::TutDone, true);
        Saves().Save<bool>(UltillityString::TutStore, shopTourDone);
        // A known balance, so that the free background can later be shown to cost nothing.
        DataManager::Ins()->user.coinUser(40);
        ASSERT_TRUE(h->Engine().LoadSceneNow(kSceneHome));
        h->RunFrames(2);
        // Waits until game time runs, because the tests then advance the screen by frames and
        // seconds.
        ASSERT_TRUE(h->RunUntil([] { return Time::Scale() > 0.0f; }, 40.0));
        // Fetched on each start: after a reset of h, the pointer from the earlier home screen must
        // not be used.
        tours = TutStore::Ins();
        ASSERT_NE(tours, nullptr);
    }
    // An empty handle counts as hidden, and so does an object whose own flag is on under an
    // inactive parent.
    bool Shown(const Handle<GameObject>& o) { return o && o->ActiveInHierarchy(); }

    std::unique_ptr<test::Harness> h;
    TutStore* tours = nullptr;
};
} // namespace

TEST_F(TourTest, TheShopTourAfterTheDailyGiftEndsWithAFreeBackground)
{
    Start(false);
    // The tour is already chosen while the daily gift is open; only its display waits for the
    // popup to close.
    EXPECT_EQ(tours->TourOfThisScreen(), TutStore::Tour::Shop);
    // The daily gift opened first (the start's rollover); the tour waits for it.
    DailyRewardPopUp* daily = UIHomeManager::Ins()->dailyRewardPopUp.Get();
    ASSERT_TRUE(daily->Owner()->ActiveSelf());
    EXPECT_FALSE(Shown(tours->tut));
    daily->Close();
    ASSERT_TRUE(h->RunUntil([&] { return Shown(tours->tut); }, 2.0));
    EXPECT_TRUE(Shown(tours->fakeLightBtnStore));
    // A false result means the tap did not reach the button, which is how these tests prove that
    // the tour's cover blocks it.
    EXPECT_FALSE(test::ClickButton(*h, "btnPlayModeCore")) << "only the lifted shop button takes taps";
    EXPECT_FALSE(test::ClickButton(*h, "btnChallenge"));

    ASSERT_TRUE(test::ClickButton(*h, "btnShop"));
    ASSERT_TRUE(h->RunUntil([&] { return tours->Step() == 2; }, 40.0));
    EXPECT_TRUE(Shown(tours->tut2));
    EXPECT_FALSE(Shown(tours->tut1));
    EXPECT_FALSE(test::ClickButton(*h, "btnBack"));
    // Its bubble and hand sit under the tab, over neither it nor a card of the first row.
    h->RunSeconds(0.5);
    {
        const Rect tab = test::CanvasBox(*tours->btnBgShop->Owner());
        const Rect note = test::CanvasBox(*tours->tut2);
        const Rect hand = test::CanvasBox(*tours->tut2->FindChild("Hand"));
        // The note's upper edge is note.y + note.height, so this is the gap below the tab: a tab
        // at 500 over a note at 300 with height 150 gives 50.
        EXPECT_LT(tab.y - (note.y + note.height), 80.0f)
            << "note " << test::Describe(note) << ", tab " << test::Describe(tab);
        for (const Rect& r : {note, hand})
        {
            EXPECT_FALSE(test::Overlap(r, tab)) << test::Describe(r) << ", tab " << test::Describe(tab);
            for (const auto& item : Shop::Ins()->skinShopList)
                EXPECT_FALSE(test::Overlap(r, test::CanvasBox(*item->Owner())))
                    << test::Describe(r) << " over " << item->txtName->GetText();
        }
        EXPECT_FALSE(test::Overlap(note, hand));
    }
    ASSERT_TRUE(test::ClickButton(*h, "btnBG"));
    ASSERT_TRUE(h->RunUntil([&] { return tours->Step() == 3; }, 40.0));
    EXPECT_TRUE(Shown(tours->tut3));
    // The list is locked during this step so the free background cannot be scrolled away from its
    // bubble; finishing the tour must unlock it again.
    EXPECT_FALSE(tours->scrollRectBG->IsEnabled());
    // Its bubble sits next to the free background, over none of the backgrounds.
    h->RunSeconds(0.5);
    const Rect note = test::CanvasBox(*tours->tut3);
    const Rect free = test::CanvasBox(*tours->btnItemBgShop->Owner());
    // The bubble may sit above or below the card, so the smaller of the two gaps counts. With a
    // card from 100 to 300 and a note from 340 to 460 the gaps are 40 and 360, and 40 passes.
    EXPECT_LT(std::min(std::abs(note.y - (free.y + free.height)), std::abs(free.y - (note.y + note.height))),
              60.0f)
        << "note " << test::Describe(note) << ", background 1 " << test::Describe(free);
    for (const auto& item : Shop::Ins()->itemBgShops)
        EXPECT_FALSE(test::Overlap(note, test::CanvasBox(*item->Owner()))) << item->Owner()->name;

    ASSERT_TRUE(test::ClickButton(*h, "btnFree"));
    // Ownership is saved under a key made of the prefix and the background's number, here 1, the
    // same number that is stored as equipped and that indexes itemBgShops.
    EXPECT_TRUE(Saves().Load<bool>(std::string(UltillityString::BGOwner) + "1", false));
    EXPECT_EQ(Saves().Load<int>(UltillityString::BGEquiped, 0), 1);
    EXPECT_EQ(DataManager::Ins()->user.coinUser(), 40) << "free";
    EXPECT_TRUE(Saves().Load<bool>(UltillityString::TutStore, false));
    EXPECT_FALSE(Shown(tours->tut));
    EXPECT_TRUE(tours->scrollRectBG->IsEnabled());
    EXPECT_TRUE(Shop::Ins()->itemBgShops[1]->btnEquiped->ActiveSelf());
    // The challenge tour is still not done, but a home screen that has just shown the shop tour
    // offers no second one.
    EXPECT_EQ(tours->TourOfThisScreen(), TutStore::Tour::None);
}

TEST_F(TourTest, TheChallengeTourComesOnALaterHomeScreen)
{
    Start(true);
    // With the shop tour done and the day no longer new, the challenge tour is the one chosen.
    GlobalConfig::Ins()->isDayNew(false);
    EXPECT_EQ(tours->TourOfThisScreen(), TutStore::Tour::Challenge);
    // The daily gift may or may not have opened on this start. If it did, it must be closed, since
    // a tour waits for it.
    if (DailyRewardPopUp* daily = UIHomeManager::Ins()->dailyRewardPopUp.Get(); daily->Owner()->ActiveSelf())
        daily->Close();
    ASSERT_TRUE(h->RunUntil([&] { return Shown(tours->tutChallengePanel); }, 2.0));
    EXPECT_TRUE(TutStore::isTutChallenge);
    ASSERT_TRUE(Shown(tours->noteChallenge));
    EXPECT_FALSE(Shown(tours->noteLevel));
    EXPECT_FALSE(
        test::Overlap(test::CanvasBox(*tours->noteChallenge), test::CanvasBox(*h->Find("btnChallenge"))))
        << "the bubble and the lifted tab";
    EXPECT_FALSE(test::ClickButton(*h, "btnShop"));
    ASSERT_TRUE(test::ClickButton(*h, "btnChallenge"));
    ASSERT_TRUE(h->RunUntil([&] { return tours->Step() == 2; }, 40.0));
    // Then level 1, lifted over the dim; the list is frozen meanwhile.
    ASSERT_TRUE(tours->canvasBtnLevel);
    EXPECT_TRUE(Shown(tours->handBtnLevel));
    EXPECT_FALSE(tours->scrollRect->IsEnabled());
    // Reaching the level list is not enough: the tour is saved as done only once level 1 has been
    // tapped.
    EXPECT_FALSE(Saves().Load<bool>(UltillityString::TutChallenge, false));
    h->RunSeconds(0.5);
    // Its bubble is next to level 1 and covers no level the list shows.
    EXPECT_FALSE(Shown(tours->noteChallenge));
    ASSERT_TRUE(Shown(tours->noteLevel));
    const Rect note = test::CanvasBox(*tours->noteLevel);
    const Rect first = test::CanvasBox(*tours->canvasBtnLevel->Owner());
    const Rect view = test::CanvasBox(*tours->scrollRect->Owner());
    // As with the free background, the bubble may be on either side of the level, so the nearer
    // gap is measured.
    EXPECT_LT(
        std::min(std::abs(note.y - (first.y + first.height)), std::abs(first.y - (note.y + note.height))),
        60.0f)
        << "note " << test::Describe(note) << ", level 1 " << test::Describe(first);
    int inView = 0;
    for (const auto& button : UIHomeManager::Ins()->levelList->listLevel)
    {
        const Rect level = test::CanvasBox(*button->Owner());
        // Levels scrolled out of the view still have boxes that could lie under the bubble, but
        // the player does not see them.
        if (!test::Overlap(level, view)) continue;
        ++inView;
        EXPECT_FALSE(test::Overlap(note, level))
            << "level " << button->idLevel + 1 << " " << test::Describe(level) << ", note "
            << test::Describe(note);
    }
    // Makes sure the loop really compared several visible levels; with none in view it would pass
    // without checking anything.
    EXPECT_GT(inView, 4);
    // Looked up under level 1's own object and tapped by position, so the tap cannot go to a
    // like-named button elsewhere.
    GameObject* level = tours->canvasBtnLevel->Owner()->FindChild("btnSelf");
    ASSERT_NE(level, nullptr);
    test::Tap(*h, test::CanvasCentre(*level));
    h->RunFrames(2);
    EXPECT_TRUE(Saves().Load<bool>(UltillityString::TutChallenge, false));
    EXPECT_TRUE(tours->scrollRect->IsEnabled());
    // The static flag covers only the running tour, so it has to be cleared along with the panel.
    EXPECT_FALSE(TutStore::isTutChallenge);
    EXPECT_FALSE(Shown(tours->tutChallengePanel));
}

// Each step's lifted control takes the focus as the step starts, so that a player on the keyboard
// follows a tour with one Enter per step (the background tab stays lifted on the last step, and
// Free, not the tab nor the card around it, is what Enter must press there).
TEST_F(TourTest, EnterAloneFollowsEachTourOnePressPerStep)
{
    // Returns a name even when nothing has the focus, so a failed comparison shows "(none)"
    // instead of dereferencing null.
    auto focused = []
    {
        GameObject* o = FocusSystem::Current()->Focused();
        return std::string(o ? o->name : "(none)");
    };
    // Performs one tour step from the keyboard: checks the focus, waits until presses are
    // accepted, then sends Enter. Without the wait the key could arrive too early. It reads h at
    // each call, so it also works with the second harness.
    auto enter = [&](const char* expected)
    {
        EXPECT_EQ(focused(), expected);
        // A step takes keys once it has been up as long as a popup's intro.
        EXPECT_TRUE(h->RunUntil([] { return !FocusSystem::Current()->PressesHeld(); }, 2.0));
        test::PressKey(*h, Key::Enter);
        h->RunFrames(1);
    };

    Start(false);
    DailyRewardPopUp* daily = UIHomeManager::Ins()->dailyRewardPopUp.Get();
    // Escape is sent only after the popup's intro, since the popup has to take the key for the
    // tour to appear.
    ASSERT_TRUE(h->RunUntil([&] { return daily->IsIntroDone(); }, 5.0));
    test::PressKey(*h, Key::Escape);
    ASSERT_TRUE(h->RunUntil([&] { return Shown(tours->tut); }, 5.0));
    h->RunFrames(2);
    enter("btnShop");
    ASSERT_TRUE(h->RunUntil([&] { return tours->Step() == 2; }, 10.0));
    h->RunFrames(2);
    // The shop's back arrow is under the tour's cover: Escape does not leave the tour's page.
    test::PressKey(*h, Key::Escape);
    h->RunSeconds(0.5);
    // The key must have had no effect on the page, even after half a second for a transition to
    // show.
    EXPECT_EQ(UIHomeManager::Ins()->home->statsPanelHome, StatsPanelHome::Shop);
    enter("btnBG");
    ASSERT_TRUE(h->RunUntil([&] { return tours->Step() == 3; }, 10.0));
    h->RunFrames(2);
    enter("btnFree");
    h->RunFrames(2);
    // The pressed Free button no longer holds the focus; it has moved to the card itself, so a
    // keyboard player is not left without a position.
    EXPECT_EQ(FocusSystem::Current()->Focused(), Shop::Ins()->itemBgShops[1]->btnSelf->Owner())
        << "the card received";
    EXPECT_TRUE(Saves().Load<bool>(std::string(UltillityString::BGOwner) + "1", false));
    EXPECT_EQ(Saves().Load<int>(UltillityString::BGEquiped, 0), 1);
    EXPECT_EQ(DataManager::Ins()->user.coinUser(), 40) << "free";
    EXPECT_EQ(tours->TourOfThisScreen(), TutStore::Tour::None);

    // The Challenge tour, on the next home screen.
    h.reset();
    Start(true);
    GlobalConfig::Ins()->isDayNew(false);
    if (DailyRewardPopUp* d = UIHomeManager::Ins()->dailyRewardPopUp.Get(); d->Owner()->ActiveSelf())
        d->Close();
    ASSERT_TRUE(h->RunUntil([&] { return Shown(tours->tutChallengePanel); }, 5.0));
    h->RunFrames(2);
    enter("btnChallenge");
    ASSERT_TRUE(h->RunUntil([&] { return tours->Step() == 2; }, 10.0));
    h->RunSeconds(0.5);
    // The button of level 1, which step 2 has focused without an arrow key.
    enter("btnSelf");
    EXPECT_TRUE(Saves().Load<bool>(UltillityString::TutChallenge, false));
    EXPECT_FALSE(TutStore::isTutChallenge);
}
