// The boosters through the game scene: the laser (targets, beams, a piece that merges before
// its beam lands), the shuffle, the booster offer, the two line detectors and their suggestion,
// and the new-piece popup.
#include "boosters/CheckShuffle.h"
#include "boosters/GamePanel.h"
#include "boosters/ManagerLasser.h"
#include "boosters/OptionSp.h"
#include "core/CatController.h"
#include "core/EmojiControl.h"
#include "core/ModeCoreControll.h"
#include "core/UIGameManager.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "state/DataManager.h"
#include "state/GameEnums.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"
#include "support/Harness.h"
#include "support/InputDriver.h"
#include "tutorial/TutController.h"
#include "ui/PopupNewEmoji.h"
#include "ui/PopupSuggest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace platform;

namespace
{

// The flag and its value go in as two separate arguments. The short latencies and the one-second
// duration keep an ad well inside the 10 s that the tests below allow when they wait for one to
// end.
const std::vector<std::string> kQuickAds = {
    "--ads", "fill=1,latency=0.1,init_latency=0.1,duration=1,skip_after=0.5,early_close=0,display_failure=0"};

// Gives a test the running game scene and shortcuts into it. The harness owns everything; the raw
// pointers belong to the scene loaded by the latest SetUp and are stale once SetUp runs again, so
// a test that loops over cases must fetch anything else it kept from the scene again.
class Boosters : public ::testing::Test
{
protected:
    // gtest calls this before the test body, and tests with several cases call it again to begin a
    // case with a fresh game. The order is fixed: harness, saved flags, scene, then the lookups,
    // since the singletons exist only after the scene has loaded.
    void SetUp() override
    {
        // Without the reset, make_unique would construct the second harness before the assignment
        // destroyed the first.
        h.reset(); // one app at a time
        h = std::make_unique<test::Harness>(test::HarnessConfig{.game = true, .args = kQuickAds});
        // Saved between creating the harness and loading the scene, so the scene already finds the
        // tutorial marked as done when it starts.
        Saves().Save<bool>(UltillityString::TutDone, true);
        ASSERT_TRUE(h->Engine().LoadSceneNow(kSceneGame));
        h->RunFrames(2);
        game = Singleton<ModeCoreControll>::Find();
        cat = Singleton<CatController>::Find();
        panel = Singleton<GamePanel>::Find();
        ASSERT_TRUE(game && cat && panel);
        ui = game->uIManager.Get();
        h->RunSeconds(2.0); // the ad SDK starts and loads
    }
    // The time scale is static and outlives the harness. The new-piece popup sets it to 0, so a
    // test that fails while the popup is open would otherwise hand a stopped clock to the next
    // test.
    void TearDown() override { Time::SetScale(1.0f); }

    // Pieces of alternating levels 1 and 2 in rows on the jar floor (no two equal neighbours).
    std::vector<EmojiControl*> Board(int n)
    {
        std::vector<EmojiControl*> out;
        // Adding i / 8 shifts the pattern by one in each new row, so levels alternate upwards as
        // well as sideways. Index 0 gives 0 % 2 = 0, level 2; index 8, right above it at x -3.6
        // and y -6.2, gives (8 + 1) % 2 = 1, level 1.
        for (int i = 0; i < n; ++i)
            out.push_back(cat->SpawnEmojiSaved(
                (i + i / 8) % 2 ? 1 : 2, Vec3{-3.6f + (i % 8) * 1.0f, -7.3f + (i / 8) * 1.1f, 0.0f}, true));
        // Gives the pieces time to land, so that a test starts from a board close to rest.
        h->RunSeconds(1.0);
        return out;
    }
    // Tells which popup holds the shared opening slot, so tests can check that a popup takes it,
    // leaves it to another holder or gives it back.
    PopupOpening Slot() const { return GlobalConfig::Ins()->popupOpening; }

    std::unique_ptr<test::Harness> h;
    ModeCoreControll* game = nullptr;
    CatController* cat = nullptr;
    GamePanel* panel = nullptr;
    UIGameManager* ui = nullptr;
};

// The two cases sit on either side of the four-target limit: with 3 pieces all are taken, with 10
// only four. The waits add up to one timeline per case, measured from the first UseSpEmojiLaser
// call.
TEST_F(Boosters, LaserHitsUpToFourDistinctPiecesAndRefusesASecondUse)
{
    struct Case
    {
        int pieces;
        int removed;
    };
    ManagerLasser* laser = ManagerLasser::Ins();
    ASSERT_NE(laser, nullptr);
    ASSERT_GE(laser->lasers.size(), 4u);
    for (const Case& c : {Case{3, 3}, Case{10, 4}})
    {
        SCOPED_TRACE(c.pieces);
        // Clears what the scene or the preceding case left in play, because the counts below are
        // compared with c.pieces alone. A handle may be empty, hence the check.
        for (auto& handle : game->listEmojiActive)
            if (EmojiControl* p = handle.Get()) p->DeActive();
        game->isGameComplete = true; // no merges: the count is the laser's alone
        std::vector<EmojiControl*> board = Board(c.pieces);
        ASSERT_EQ(game->AmountItemActive(), c.pieces);
        panel->UseSpEmojiLaser();
        EXPECT_TRUE(cat->usingSpItem);
        // The targets are chosen within the call itself, before any time passes, which is why the
        // list can be checked here.
        ASSERT_EQ(laser->listTarget.size(), static_cast<size_t>(c.removed));
        // A set drops duplicates, so its size matches the number of targets only if no piece was
        // marked twice.
        std::set<EmojiControl*> targets;
        for (auto& t : laser->listTarget)
            targets.insert(t.Get());
        EXPECT_EQ(targets.size(), static_cast<size_t>(c.removed)) << "distinct";
        h->RunSeconds(0.5);
        panel->UseSpEmojiLaser(); // again within 3 s: nothing
        EXPECT_EQ(laser->listTarget.size(), static_cast<size_t>(c.removed));
        // Now at 0.5 + 0.6 = 1.1 s: after the beams start at 1.0 s and before they hit at 1.3 s,
        // the window in which they can be counted in flight.
        h->RunSeconds(0.6); // past 1.0 s: the beams fly
        int flying = 0;
        for (auto& beam : laser->lasers)
            flying += beam->Owner()->ActiveSelf() ? 1 : 0;
        EXPECT_EQ(flying, std::min(c.removed, 4)) << "the spare beams stay hidden";
        // Now at 1.1 + 1.6 = 2.7 s, past the removal but still before the booster ends.
        h->RunSeconds(1.6); // hits at 1.3 s, gone at 2.3 s
        EXPECT_EQ(game->AmountItemActive(), c.pieces - c.removed);
        for (EmojiControl* t : targets)
            EXPECT_FALSE(t->Owner()->ActiveSelf());
        // Now at 3.2 s, so usingSpItem must have been released.
        h->RunSeconds(0.5); // 3.0 s: over
        EXPECT_FALSE(cat->usingSpItem);
    }
}

TEST_F(Boosters, AMarkedPieceThatMergesBeforeItsBeamLandsIsLeftAlone)
{
    std::vector<EmojiControl*> board = Board(6);
    panel->UseSpEmojiLaser();
    ManagerLasser* laser = ManagerLasser::Ins();
    ASSERT_EQ(laser->listTarget.size(), 4u);
    // Any target would do; the front one is certain to exist because the list was just checked to
    // hold four.
    EmojiControl* marked = laser->listTarget.front().Get();
    // The marked piece leaves play as a merge would, and the pool hands the object out again as
    // the dropper's next piece before the beams fly.
    marked->DeActive();
    // The piece has to be out of play and in the pool before GetNewEmoji runs. Asking for the
    // piece's own level makes the pooled object fit the request.
    ModeCoreControll::AddUnique(game->listEmojisPool, marked);
    cat->GetNewEmoji(marked->Level());
    EmojiControl* next = cat->emojiNext.Get();
    // Counted after the swap, so the marked piece's own departure is not part of the difference.
    // Of the four targets, 4 - 1 = 3 remain for the beams to remove.
    const int before = game->AmountItemActive();
    // Runs past 2.3 s, when the struck pieces are gone.
    h->RunSeconds(2.6);
    EXPECT_EQ(game->AmountItemActive(), before - 3) << "only the three other targets go";
    ASSERT_NE(cat->emojiNext.Get(), nullptr);
    EXPECT_EQ(cat->emojiNext.Get(), next);
    EXPECT_TRUE(next->Owner()->ActiveSelf()) << "the dropper keeps its piece";
}

TEST_F(Boosters, ShufflePushesEveryPieceAfterHalfASecondAndRunsThreeAndAHalf)
{
    std::vector<EmojiControl*> board = Board(5);
    panel->UseSpEmojiShuffle();
    EXPECT_TRUE(cat->usingSpItem);
    panel->UseSpEmojiShuffle(); // refused while it runs
    h->RunSeconds(0.45);
    // The largest speed is taken, so a value under the limit means that no piece on the board has
    // been pushed yet.
    float speed = 0.0f;
    for (EmojiControl* p : board)
        speed = std::max(speed, p->rb->Velocity().Length());
    EXPECT_LT(speed, 0.5f) << "not pushed yet";
    h->RunSeconds(0.1);
    speed = 0.0f;
    for (EmojiControl* p : board)
        speed = std::max(speed, p->rb->Velocity().Length());
    EXPECT_GT(speed, 0.5f);
    h->RunSeconds(2.8);
    EXPECT_TRUE(cat->usingSpItem);
    h->RunSeconds(0.2);
    EXPECT_FALSE(cat->usingSpItem);
}

// Follows the offer from tap to booster: opening stops physics, a confirm during the intro is
// ignored, the ad's reward sets isUseItem, and the laser starts once the dialog has closed and
// physics runs again.
TEST_F(Boosters, TheOfferRunsTheBoosterOnlyAfterItClosedWithARewardAndPhysicsOn)
{
    Board(6);
    panel->UpdateUISp();
    // The slot is occupied beforehand, so the test can see that the offer neither takes it over on
    // opening nor clears it on closing.
    GlobalConfig::Ins()->SetupStatusOpeningPopup(PopupOpening::Rank); // another holder
    ASSERT_TRUE(test::ClickButton(*h, "btnSpRemoveEmojiRandom"));
    OptionSp* offer = panel->optionSp->GetComponent<OptionSp>();
    ASSERT_NE(offer, nullptr);
    EXPECT_TRUE(offer->Owner()->ActiveSelf());
    EXPECT_FALSE(Physics2D::AutoSimulation());
    EXPECT_EQ(Slot(), PopupOpening::Rank) << "the other holder keeps the slot";
    // Invoking the event directly bypasses the input path, so the offer itself has to refuse the
    // confirm.
    offer->btnConfirm->onClick.Invoke(); // during the intro: nothing
    h->RunSeconds(0.5);
    EXPECT_FALSE(cat->usingSpItem);
    ASSERT_TRUE(test::ClickButton(*h, "btnConfirm"));
    ASSERT_TRUE(h->RunUntil([&] { return offer->isUseItem; }, 10.0)) << "the reward";
    EXPECT_FALSE(cat->usingSpItem) << "not before the dialog has closed";
    ASSERT_TRUE(h->RunUntil([&] { return !offer->Owner()->ActiveSelf(); }, 2.0));
    EXPECT_TRUE(cat->usingSpItem);
    EXPECT_TRUE(Physics2D::AutoSimulation());
    EXPECT_EQ(Slot(), PopupOpening::Rank);
    // The test took the slot by hand, so it also gives it back.
    GlobalConfig::Ins()->CloseStatusOpeningPopup(PopupOpening::Rank);
}

// A shelf across the shuffle line holds a settled piece on it.
class Lines : public Boosters
{
protected:
    // Puts the shelf relative to the line named, so the same set-up serves the shuffle line and
    // the danger line. The shelf is 0.2 high and centred 0.4 below the line, so its top lies 0.3
    // below; the piece starts 0.4 above the line and comes to rest on it.
    void HoldLine(const char* lineName)
    {
        GameObject* line = h->Find(lineName);
        ASSERT_NE(line, nullptr);
        const float y = line->Position().y;
        GameObject* shelf = GameObject::Create("TestShelf");
        shelf->SetPosition(Vec3{0.0f, y - 0.4f, 0.0f});
        shelf->AddComponent<BoxCollider2D>()->SetSize(Vec2{2.0f, 0.2f});
        cat->SpawnEmojiSaved(0, Vec3{0.0f, y + 0.4f, 0.0f}, true);
    }
};

TEST_F(Lines, TheShuffleIsSuggestedOnlyWithSixPiecesOrMore)
{
    struct Case
    {
        int pieces; // in play as the game counts them: the dropper's and the one on the line too
        bool suggested;
    };
    for (const Case& c : {Case{5, false}, Case{6, true}})
    {
        SCOPED_TRACE(c.pieces);
        // A new game for each case, since the detector switches itself off after its one
        // suggestion.
        SetUp();
        // Subtracts the piece HoldLine will add and those already in play. With one already there,
        // a total of 6 leaves 6 - 1 - 1 = 4 for the board.
        Board(c.pieces - 1 - game->AmountItemActive());
        HoldLine("LineShuffle");
        CheckShuffle* check = h->Find("LineShuffle")->GetComponent<CheckShuffle>();
        // Looks half a second before and half a second after timeCheck, reading the field so that
        // the test follows a changed delay.
        h->RunSeconds(check->timeCheck - 0.5);
        EXPECT_FALSE(ui->popupSuggest->ActiveSelf());
        h->RunSeconds(1.0);
        EXPECT_EQ(ui->popupSuggest->ActiveSelf(), c.suggested);
        if (!c.suggested) continue;
        PopupSuggest* suggest = PopupSuggest::Find();
        EXPECT_TRUE(suggest->panelShuffle->ActiveSelf());
        EXPECT_FALSE(check->Owner()->ActiveSelf()) << "once per game";
    }
}

TEST_F(Lines, TheRedBarAndTheOneFreeLaserSuggestion)
{
    // Marks the free laser offer as not yet used, whatever the stored user data says, before the
    // detector can fire.
    DataManager::Ins()->user.FirstSuggestLaser(false);
    HoldLine("LineDanger");
    GameObject* bar = h->Find("barRed");
    ASSERT_NE(bar, nullptr);
    // The bar is looked at after 0.8 s and again after 1.4 s, on either side of the 1 s limit.
    h->RunSeconds(0.8);
    EXPECT_FALSE(bar->ActiveSelf());
    h->RunSeconds(0.6);
    EXPECT_TRUE(bar->ActiveSelf()) << "after 1 s on the line";
    ASSERT_TRUE(h->RunUntil([&] { return ui->popupSuggest->ActiveSelf(); }, 3.0));
    PopupSuggest* suggest = PopupSuggest::Find();
    EXPECT_TRUE(suggest->panelLaser->ActiveSelf());
    EXPECT_TRUE(suggest->btnLaserNoAds->Owner()->ActiveSelf()) << "the first one is free";
    EXPECT_FALSE(suggest->btnLaser->Owner()->ActiveSelf());
    EXPECT_EQ(Slot(), PopupOpening::Suggest);
    h->RunSeconds(0.5);
    ASSERT_TRUE(test::ClickButton(*h, "btnNothanks"));
    ASSERT_TRUE(h->RunUntil([&] { return !ui->popupSuggest->ActiveSelf(); }, 10.0));
    EXPECT_TRUE(DataManager::Ins()->user.FirstSuggestLaser()) << "declining uses up the free offer";
    EXPECT_FALSE(cat->usingSpItem);

    // Never again in this game; the next one offers it for an ad.
    h->RunSeconds(3.0);
    EXPECT_FALSE(ui->popupSuggest->ActiveSelf());
    // The popup will not open by itself any more in this game, so it is prepared and shown by
    // hand. With the free offer used up, ShowPanelLaser must now choose the ad button.
    suggest->ShowSuggest([suggest] { suggest->ShowPanelLaser(); });
    ui->popupSuggest->SetActive(true);
    EXPECT_TRUE(suggest->btnLaser->Owner()->ActiveSelf());
    EXPECT_FALSE(suggest->btnLaserNoAds->Owner()->ActiveSelf());

    // The bar goes with the game's end.
    suggest->Owner()->SetActive(false);
    game->GameComplete();
    h->RunFrames(2);
    EXPECT_FALSE(bar->ActiveSelf());
}

// The saved count decides the case: at 0 the piece is free and the hand points at the button, at 1
// the ad icon and the continue button appear instead.
TEST_F(Boosters, TheFirstNewPieceInCoreIsAFreeTakeOfTheNextPiece)
{
    struct Case
    {
        const char* name;
        ModePlay mode;
        int freeTaken;
        bool free;
    };
    for (const Case& c :
         {Case{"first in Core", ModePlay::Core, 0, true}, Case{"later", ModePlay::Core, 1, false}})
    {
        SCOPED_TRACE(c.name);
        SetUp();
        // Has to follow SetUp, which replaces the harness, and come before AdInAppeared, which
        // opens the popup.
        Saves().Save<int>(UltillityString::TimesFreeGetEmojiNew, c.freeTaken);
        cat->AdInAppeared(cat->SpawnEmojiSaved(5, Vec3{0.0f, -7.0f, 0.0f}, true), false);
        PopupNewEmoji* popup = ui->popupNewEmoji->GetComponent<PopupNewEmoji>();
        ASSERT_TRUE(ui->popupNewEmoji->ActiveSelf());
        EXPECT_EQ(Time::Scale(), 0.0f);
        EXPECT_EQ(popup->goIconAds->ActiveSelf(), !c.free);
        EXPECT_EQ(popup->btnContinue->Owner()->ActiveSelf(), !c.free);
        EXPECT_EQ(popup->imageHandTut->ActiveSelf(), c.free);
        popup->btnGetEmoji->onClick.Invoke(); // before the intro ends: ignored
        EXPECT_FALSE(popup->IsClosing());
        // The time scale is 0 here, yet the intro finishes, so the popup does not depend on scaled
        // time.
        h->RunSeconds(0.5);
        if (!c.free)
        {
            ASSERT_TRUE(test::ClickButton(*h, "btnContinue"));
            ASSERT_TRUE(h->RunUntil([&] { return !ui->popupNewEmoji->ActiveSelf(); }, 10.0));
            EXPECT_EQ(Time::Scale(), 1.0f);
            continue;
        }
        ASSERT_TRUE(test::ClickButton(*h, "btnGetEmoji"));
        h->RunSeconds(0.5);
        EXPECT_FALSE(ui->popupNewEmoji->ActiveSelf());
        ASSERT_NE(cat->emojiNext.Get(), nullptr);
        EXPECT_EQ(cat->emojiNext->Level(), 5) << "the next piece is a SIX";
        // Taking the free piece raises the count from 0 to 1, which is the state the second case
        // starts from.
        EXPECT_EQ(Saves().Load<int>(UltillityString::TimesFreeGetEmojiNew, 0), 1);
        EXPECT_EQ(Time::Scale(), 1.0f);
        EXPECT_EQ(Slot(), PopupOpening::None);
    }
}

TEST_F(Boosters, TheFirstNewPiecePopupLeadsATourOfTheShuffleOnce)
{
    struct Case
    {
        const char* name;
        bool tourDone;
    };
    // Lets the tour run under the harness. The flag is static, so the Reset object puts it back on
    // every way out, including the early return of a failed ASSERT.
    TutController::runHeadless = true;
    struct Reset
    {
        ~Reset() { TutController::runHeadless = false; }
    } reset;
    // An empty handle counts as not shown, and so does an object whose parent is hidden.
    auto shown = [](const Handle<GameObject>& o) { return o && o->ActiveInHierarchy(); };
    for (const Case& c : {Case{"first", false}, Case{"already toured", true}})
    {
        SCOPED_TRACE(c.name);
        SetUp();
        TutController* tut = TutController::Ins();
        ASSERT_NE(tut, nullptr);
        Saves().Save<bool>(UltillityString::TutNewEmoji, c.tourDone);
        // With the free piece already used, the popup offers the continue button that newPiece
        // taps.
        Saves().Save<int>(UltillityString::TimesFreeGetEmojiNew, 1);
        // Brings a new piece of the given level into play and declines its popup. The tour step
        // must still be 0 while the popup shows and is looked at by the caller after it has
        // closed.
        auto newPiece = [&](int level)
        {
            cat->isCheckRated = true; // the rating question stays out of it
            cat->AdInAppeared(cat->SpawnEmojiSaved(level, Vec3{0.0f, -7.0f, 0.0f}, true), false);
            ASSERT_TRUE(ui->popupNewEmoji->ActiveSelf());
            EXPECT_EQ(tut->TourStep(), 0) << "not while the popup shows";
            h->RunSeconds(0.5);
            ASSERT_TRUE(test::ClickButton(*h, "btnContinue"));
            ASSERT_TRUE(h->RunUntil([&] { return !ui->popupNewEmoji->ActiveSelf(); }, 10.0));
        };
        newPiece(5);
        if (c.tourDone)
        {
            EXPECT_EQ(tut->TourStep(), 0);
            EXPECT_FALSE(shown(tut->panelTutNewEmoji));
            EXPECT_EQ(Time::Scale(), 1.0f);
            EXPECT_TRUE(Physics2D::AutoSimulation());
            continue;
        }
        // The shuffle button, lifted over the dim; the game held.
        ASSERT_EQ(tut->TourStep(), 1);
        EXPECT_TRUE(shown(tut->panelTutNewEmoji));
        EXPECT_TRUE(shown(tut->handTutBtnShuffle));
        EXPECT_TRUE(tut->isPlayingTut);
        // Waits a full second to show that the game stays held until the button is tapped, not
        // just for a moment.
        h->RunSeconds(1.0);
        EXPECT_EQ(Time::Scale(), 0.0f);
        EXPECT_FALSE(Physics2D::AutoSimulation());
        EXPECT_FALSE(test::ClickButton(*h, "btnSpRemoveEmojiRandom")) << "only the lifted control takes taps";
        EXPECT_FALSE(test::ClickButton(*h, "btnSetting"));
        ASSERT_TRUE(test::ClickButton(*h, "btnSpEmojiMix"));

        // Then the offer dialog, its confirm button pointed at once the intro ends.
        EXPECT_EQ(tut->TourStep(), 2);
        EXPECT_FALSE(shown(tut->panelTutNewEmoji));
        EXPECT_FALSE(tut->isPlayingTut);
        ASSERT_TRUE(panel->optionSp->ActiveSelf());
        h->RunSeconds(0.6);
        EXPECT_TRUE(shown(tut->panelBgOption));
        EXPECT_TRUE(shown(tut->imageInBgOption));
        EXPECT_EQ(Time::Scale(), 0.0f);
        // The tour is not recorded as done while the offer is still open; the flag appears once
        // the dialog has closed.
        EXPECT_FALSE(Saves().Load<bool>(UltillityString::TutNewEmoji, false));
        ASSERT_TRUE(test::ClickButton(*h, "btnCancel"));
        ASSERT_TRUE(h->RunUntil([&] { return !panel->optionSp->ActiveSelf(); }, 10.0));
        h->RunFrames(2);
        EXPECT_TRUE(Saves().Load<bool>(UltillityString::TutNewEmoji, false));
        EXPECT_EQ(tut->TourStep(), 0);
        EXPECT_EQ(Time::Scale(), 1.0f) << "the game released";
        EXPECT_TRUE(Physics2D::AutoSimulation());
        EXPECT_FALSE(shown(tut->panelBgOption));

        // A later new piece: no tour again.
        newPiece(6);
        EXPECT_EQ(tut->TourStep(), 0);
        EXPECT_EQ(Time::Scale(), 1.0f);
    }
}

} // namespace
