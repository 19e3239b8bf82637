// The end of a Core game through the game scene: the limit-reached popup (play on, give up, the
// intro lock, the revive) and the result popup (multiplier bar, first-time free claim, crown,
// coins added exactly once), and the autoplay answers.
#include "core/BarCheckGame.h"
#include "core/CatController.h"
#include "core/EmojiControl.h"
#include "core/ModeCoreControll.h"
#include "core/UIGameManager.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics.h"
#include "platform/render/Fonts.h"
#include "platform/scene/Scene.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "state/DataManager.h"
#include "state/GameEnums.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"
#include "support/Harness.h"
#include "support/InputDriver.h"
#include "support/Layout.h"
#include "ui/PopupAutoAnswer.h"
#include "ui/PopupComplete.h"
#include "ui/PopupWarning.h"

#include "rating/RateManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace
{

// Ads that always fill, load fast and reward after a second.
const std::vector<std::string> kQuickAds = {
    "--ads", "fill=1,latency=0.1,init_latency=0.1,duration=1,skip_after=0.5,early_close=0,display_failure=0"};

// Fixture for the end of a game. A test calls Start to get a harness with the game scene loaded,
// then either Overflow, which plays the game into the limit-reached popup, or OpenResult, which
// opens the result popup directly with chosen figures. The ASSERT macros need a function that
// returns void, so Start, Fetch and Overflow return nothing and pass their results on through the
// members.
class GameEnd : public ::testing::Test
{
protected:
    void Start(std::vector<std::string> args = kQuickAds, const std::string& saveDir = {})
    {
        // Without this reset the assignment below would build the new harness while the old one is
        // still alive, because the right-hand side is evaluated first. It matters when a test
        // calls Start more than once, as the crown test does for each case.
        h.reset();
        h = std::make_unique<test::Harness>(
            test::HarnessConfig{.game = true, .saveDir = saveDir, .args = args});
        // Stored before the scene loads, so whatever reads the flag while the scene starts up
        // already finds it set.
        Saves().Save<bool>(UltillityString::TutDone, true);
        ASSERT_TRUE(h->Engine().LoadSceneNow(kSceneGame));
        h->RunFrames(2);
        Fetch();
        h->RunSeconds(3.0); // the ad SDK starts and loads
    }
    // Looks the scene's objects up again. It has to run after every scene load in a test, since
    // the old pointers belong to the replaced scene. ui is taken from game and stays null when
    // there is no game, so the one check at the end covers both.
    void Fetch()
    {
        game = Singleton<ModeCoreControll>::Find();
        cat = Singleton<CatController>::Find();
        ui = game ? game->uIManager.Get() : nullptr;
        ASSERT_NE(ui, nullptr);
    }
    // The time scale and the play mode are shared state that outlives a single test body, so both
    // go back to their defaults here. The mode is touched only while a harness exists: a test may
    // already have reset h, as the quitting test does.
    void TearDown() override
    {
        Time::SetScale(1.0f);
        if (h) GlobalConfig::Ins()->modeCurr = ModePlay::Core;
    }

    // n pieces of level 0 resting in the jar, one of them held across the overflow line.
    void Overflow(int pieces = 1)
    {
        BarCheckGame* bar = game->barCheckGame.Get();
        const float lineY = bar->posCheck->Position().y;
        // The shelf is 0.2 high and centred 0.4 under the line, so its top lies 0.3 under it. The
        // piece released 0.4 above the line comes to rest there instead of dropping to the bottom
        // of the jar, and so keeps the countdown running.
        GameObject* shelf = GameObject::Create("TestShelf");
        shelf->SetPosition(Vec3{0.0f, lineY - 0.4f, 0.0f});
        shelf->AddComponent<BoxCollider2D>()->SetSize(Vec2{2.0f, 0.2f});
        // Starts at 1 because the piece on the shelf is one of the count; with the default of 1
        // the loop adds nothing. For 7 it places six pieces from x = -2.6 to x = 1.9, with 1 and 2
        // alternating so that no two neighbours are alike.
        for (int i = 1; i < pieces; ++i)
            cat->SpawnEmojiSaved(i % 2 ? 1 : 2, Vec3{-3.5f + i * 0.9f, -7.0f, 0.0f}, true);
        cat->SpawnEmojiSaved(0, Vec3{0.0f, lineY + 0.4f, 0.0f}, true);
        // The limit follows the bar's own timeCheck, with 3 s on top for the piece to settle and
        // the popup to open, so a changed countdown length needs no change here.
        ASSERT_TRUE(h->RunUntil([&] { return ui->popupWarning->ActiveSelf(); }, bar->timeCheck + 3.0));
    }
    PopupOpening Slot() const { return GlobalConfig::Ins()->popupOpening; }
    int Coins() const { return DataManager::Ins()->user.coinUser(); }

    // Opens the result popup of a game that earned `earned` coins and scored `score`.
    PopupComplete* OpenResult(int earned, int score = 100)
    {
        // Both figures are written before the popup is activated, so they are in place when it
        // opens. The game itself is not played to its end, which lets a test pick exact amounts.
        cat->coinEarned = earned;
        cat->scoreControl = score;
        ui->popupComplete->SetActive(true);
        h->RunSeconds(0.6);
        return PopupComplete::Ins();
    }

    std::unique_ptr<test::Harness> h;
    // Not owned. These point into the scene that h is running and go stale when another scene is
    // loaded or h is reset.
    ModeCoreControll* game = nullptr;
    CatController* cat = nullptr;
    UIGameManager* ui = nullptr;
};

TEST(PopupCompleteBar, MultiplierBandsHoldTheirLowerBound)
{
    struct Case
    {
        float x;
        int multiplier;
    };
    // Each boundary is tried from both sides and belongs to the band on its right: -272.01 pays 2
    // and -272 pays 3. The values climb to 5 in the middle, from -62 to just under 57, then fall
    // to 1 from 367 on. Positions far out, -420 and 420, still get the value of the outermost
    // band.
    const Case cases[] = {
        {-420.0f, 2}, {-400.0f, 2}, {-272.01f, 2}, {-272.0f, 3}, {-170.01f, 3}, {-170.0f, 4},
        {-62.01f, 4}, {-62.0f, 5},  {56.99f, 5},   {57.0f, 4},   {158.99f, 4},  {159.0f, 3},
        {266.99f, 3}, {267.0f, 2},  {366.99f, 2},  {367.0f, 1},  {420.0f, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PopupComplete::CalXCoin(c.x), c.multiplier) << "x " << c.x;
}

TEST_F(GameEnd, GivingUpLeadsToTheResultPopupAfterTheIntro)
{
    // The overflow ends the game, takes the popup slot and stops the physics. Giving up hands the
    // slot from LimitReached to Result, and the physics must stay off across that change although
    // the first popup has closed.
    Start();
    Overflow();
    EXPECT_TRUE(game->isGameOver);
    EXPECT_EQ(Slot(), PopupOpening::LimitReached);
    EXPECT_FALSE(Physics2D::AutoSimulation());
    PopupWarning* warning = PopupWarning::Ins();
    ASSERT_NE(warning, nullptr);
    warning->btnGiveup->onClick.Invoke(); // during the intro: nothing
    h->RunFrames(2);
    EXPECT_FALSE(warning->IsClosing());
    h->RunSeconds(0.5);
    // The same button works half a second later, this time through a simulated click, which shows
    // that the early press was ignored and not merely queued.
    ASSERT_TRUE(test::ClickButton(*h, "btnGiveup"));
    ASSERT_TRUE(h->RunUntil([&] { return ui->popupComplete->ActiveSelf(); }, 10.0));
    EXPECT_FALSE(ui->popupWarning->ActiveSelf());
    EXPECT_EQ(Slot(), PopupOpening::Result);
    EXPECT_FALSE(Physics2D::AutoSimulation()) << "the result popup holds the physics too";
}

TEST_F(GameEnd, ThePauseMenuHoldsTheOverflowCountdown)
{
    Start();
    // The shelf is set up by hand here because Overflow returns only once the popup is open, when
    // there is no countdown left to hold.
    BarCheckGame* bar = game->barCheckGame.Get();
    const float lineY = bar->posCheck->Position().y;
    GameObject* shelf = GameObject::Create("TestShelf");
    shelf->SetPosition(Vec3{0.0f, lineY - 0.4f, 0.0f});
    shelf->AddComponent<BoxCollider2D>()->SetSize(Vec2{2.0f, 0.2f});
    cat->SpawnEmojiSaved(0, Vec3{0.0f, lineY + 0.4f, 0.0f}, true);
    // Stopping with at most 0.2 s left makes the next check sharp: the 2 s spent in the menu are
    // at least ten times what remains, so a countdown that kept running would have ended the game.
    ASSERT_TRUE(h->RunUntil([&] { return bar->timeCAl <= 0.2f; }, bar->timeCheck + 3.0));
    ui->popupSetting->SetActive(true);
    const float left = bar->timeCAl;
    h->RunSeconds(2.0);
    EXPECT_FLOAT_EQ(bar->timeCAl, left) << "held while the menu is open";
    EXPECT_FALSE(game->isGameOver);
    ASSERT_TRUE(test::ClickButton(*h, "btnResume"));
    ASSERT_TRUE(h->RunUntil([&] { return game->isGameOver; }, 1.0)) << "it goes on from where it stood";
}

TEST_F(GameEnd, PlayingOnRemovesHalfAndASecondOverflowReopens)
{
    Start();
    Overflow(7);
    // The count takes in the piece on the shelf as well as the six below. The check also shows
    // that none of them vanished or joined before the offer is taken.
    const int before = game->AmountItemActive();
    ASSERT_EQ(before, 7);
    h->RunSeconds(0.5);
    ASSERT_TRUE(test::ClickButton(*h, "btnPlayon"));
    ASSERT_TRUE(h->RunUntil([&] { return !ui->popupWarning->ActiveSelf(); }, 10.0)) << "the rewarded ad ends";
    EXPECT_TRUE(PopupWarning::Ins()->isPlayon);
    EXPECT_FALSE(ui->popupComplete->ActiveSelf());
    EXPECT_TRUE(Physics2D::AutoSimulation());
    EXPECT_EQ(Slot(), PopupOpening::None);
    // The popup is gone and the physics runs before isGameOver is required to clear, so the pieces
    // are counted only after this wait. Of 7 pieces, 7 / 2 = 3 are removed and 4 stay.
    ASSERT_TRUE(h->RunUntil([&] { return !game->isGameOver; }, 3.0)) << "play resumes";
    EXPECT_EQ(game->AmountItemActive(), before - 3) << "half of seven, rounded down";

    // Whatever stays over the line overflows again: the same offer, no limit.
    Overflow();
    EXPECT_TRUE(PopupWarning::Ins()->btnPlayon->Owner()->ActiveInHierarchy());
}

TEST_F(GameEnd, FirstResultIsAFreeClaimWithoutSkipAndTheNextAsksAnAd)
{
    Start();
    PopupComplete* result = OpenResult(50);
    ASSERT_NE(result, nullptr);
    // The first result of a fresh save shows no ad mark and no Skip, so the multiplied claim is
    // the one way on.
    EXPECT_FALSE(result->iconAdsBtnXcoin->ActiveSelf());
    EXPECT_FALSE(result->btnSkip->Owner()->ActiveSelf());
    const int start = Coins();
    // Claim twice in a row: the coins come once, multiplied by the band under the arrow.
    const int multiplier = result->CalXCoin(result->arrow.Get());
    ASSERT_TRUE(test::ClickButton(*h, "btnXCoin"));
    // The repeat goes to onClick directly and so reaches the handler without depending on a second
    // hit on screen. The multiplier was read before the first click, because the arrow moves on
    // with the frames the click takes.
    result->btnXCoin->onClick.Invoke();
    result->btnSkip->onClick.Invoke(); // Skip is inert after a claim
    EXPECT_TRUE(result->isClaimed);
    // The product is fixed at the claim, for example 150 when the arrow stands in a band of 3,
    // while the stored balance does not move until the popup closes.
    EXPECT_EQ(result->coinCurr, 50 * multiplier);
    EXPECT_EQ(Coins(), start) << "added when it closes";
    ASSERT_TRUE(h->RunUntil([&] { return result->IsClosing(); }, 3.0));
    EXPECT_EQ(Coins(), start + 50 * multiplier);
    // A further second would reveal a late second payment from the repeated click or the pressed
    // Skip.
    h->RunSeconds(1.0);
    EXPECT_EQ(Coins(), start + 50 * multiplier);

    // The next scene's popup is created anew: now an ad buys the multiplier, and Skip is there.
    ASSERT_TRUE(h->Engine().LoadSceneNow(kSceneGame));
    h->RunFrames(2);
    Fetch();
    result = OpenResult(40);
    EXPECT_TRUE(result->iconAdsBtnXcoin->ActiveSelf());
    EXPECT_TRUE(result->btnSkip->Owner()->ActiveSelf());
    const int beforeSkip = Coins();
    ASSERT_TRUE(test::ClickButton(*h, "btnSkip"));
    result->btnSkip->onClick.Invoke();
    ASSERT_TRUE(h->RunUntil([&] { return result->IsClosing(); }, 10.0));
    // The opposite order of the first half: a claim after Skip must add nothing, so the balance
    // rises by the plain 40.
    result->btnXCoin->onClick.Invoke();
    h->RunSeconds(1.0);
    EXPECT_EQ(Coins(), beforeSkip + 40) << "skip keeps the coins as earned, once";
}

TEST_F(GameEnd, TheResultCardEndsUnderItsLastButtonWithOrWithoutSkip)
{
    Start();
    for (const bool second : {false, true})
    {
        SCOPED_TRACE(second ? "the next result, with Skip" : "the first result, no Skip");
        // No button is pressed in the first round. Opening the first result and deactivating it is
        // enough for the next scene's popup to offer Skip, so one save gives both layouts.
        if (second)
        {
            ASSERT_TRUE(h->Engine().LoadSceneNow(kSceneGame));
            h->RunFrames(2);
            Fetch();
        }
        PopupComplete* result = OpenResult(50);
        ASSERT_NE(result, nullptr);
        h->RunSeconds(2.5); // past the intro's scaling and the counts' pulses
        GameObject* card = result->window->Owner();
        const Rect box = test::CanvasBox(*card);
        // Parts are listed from top to bottom and kept only when they exist and are active, so the
        // last entry is the lowest visible button. The checks below rely on that order.
        std::vector<std::pair<std::string, Rect>> parts;
        for (const char* name :
             {"txtTitle", "txtScore", "CoinPill", "Items", "BarXCoin", "btnHideXCoin", "btnSkip"})
            if (GameObject* o = card->FindChild(name); o && o->ActiveSelf())
                parts.emplace_back(name, test::CanvasBox(*o));
        ASSERT_EQ(parts.back().first, second ? "btnSkip" : "btnHideXCoin");
        for (size_t i = 0; i < parts.size(); ++i)
        {
            EXPECT_TRUE(test::Inside(parts[i].second, box, 20.0f)) << parts[i].first << " in the card";
            // Starting at i + 1 compares each pair once and never a part with itself; six parts
            // give 15 pairs.
            for (size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(test::Overlap(parts[i].second, parts[j].second))
                    << parts[i].first << ", " << parts[j].first;
        }
        // Compares the lower edges of the last part and the card. A card that kept its full height
        // after Skip is hidden would leave a larger gap here.
        EXPECT_LT(parts.back().second.y - box.y, 100.0f) << "no empty band under " << parts.back().first;
        ui->popupComplete->SetActive(false);
        h->RunFrames(2);
    }
}

TEST_F(GameEnd, TheArrowIsDrawnOverTheBandItPaysAndEveryBandHoldsItsLabel)
{
    Start();
    PopupComplete* result = OpenResult(50);
    ASSERT_NE(result, nullptr);
    h->RunSeconds(0.5); // past the intro's scaling
    GameObject* bar = result->arrow->Owner()->Parent();
    struct Band
    {
        Rect box;
        const Text* label;
    };
    std::vector<Band> bands;
    // rfind with position 0 matches only at the start of the name, so this is a prefix test. It
    // passes over the arrow, which is a child of the same bar.
    for (size_t i = 0; i < bar->ChildCount(); ++i)
        if (GameObject* child = bar->Child(i); child->name.rfind("Band", 0) == 0)
            bands.push_back({test::CanvasBox(*child), child->FindChild("Label")->GetComponent<Text>()});
    ASSERT_EQ(bands.size(), PopupComplete::kBandMultipliers.size());
    render::Fonts fonts;
    // Label widths can be measured only with the font at hand. Without it that one check is left
    // out and the positions are still tested.
    const bool measure = fonts.Ready() && fonts.HasFace(render::Face::Bold);
    for (const Band& b : bands)
    {
        // A drawn band may be up to 4 units narrower than the minimum; the extra 0.01 absorbs
        // float rounding. The label, outline included, must then leave 16 units of its band free.
        EXPECT_GE(b.box.width + 4.01f, PopupComplete::kBandMinWidth) << b.label->GetText();
        if (measure)
            EXPECT_LE(fonts.MeasureText(render::Face::Bold, static_cast<int>(b.label->FontSize()),
                                        b.label->GetText(), static_cast<int>(b.label->OutlineWidth())) +
                          16,
                      b.box.width)
                << b.label->GetText() << " fits its band";
    }
    // Two sweeps, end to end and back: the pointer is over the band of the multiplier paid.
    const GameObject* pointer = result->arrow->Owner()->FindChild("Pointer");
    ASSERT_NE(pointer, nullptr);
    for (int frame = 0; frame < 200; ++frame)
    {
        h->RunFrames(1);
        const float x = result->arrow->AnchoredPosition().x;
        const std::string paid = "x" + std::to_string(PopupComplete::CalXCoin(x));
        const Rect p = test::CanvasBox(*pointer);
        const float at = p.x + p.width * 0.5f;
        // Multipliers 2, 3 and 4 occur on both sides of the 5, so a match is any band with the
        // right label that also lies under the pointer. The 2.5 units on each side tolerate a
        // pointer standing right at a band's edge.
        const bool over = std::any_of(bands.begin(), bands.end(),
                                      [&](const Band& b) {
                                          return b.label->GetText() == paid && at >= b.box.x - 2.5f &&
                                                 at <= b.box.x + b.box.width + 2.5f;
                                      });
        ASSERT_TRUE(over) << "arrow x " << x << " pays " << paid << ", drawn at " << at;
    }
}

TEST_F(GameEnd, ARewardedClaimMultipliesAfterTheAd)
{
    Start();
    // Marks the free claim as used up, so the first popup of this game already asks for an ad.
    Saves().Save<bool>(PopupComplete::kResultFirstFree, true);
    PopupComplete* result = OpenResult(30);
    const int start = Coins();
    ASSERT_TRUE(test::ClickButton(*h, "btnXCoin"));
    EXPECT_FALSE(result->isClaimed) << "only once the reward is earned";
    ASSERT_TRUE(h->RunUntil([&] { return result->isClaimed; }, 10.0));
    const int claimed = result->coinCurr;
    // The arrow's band at the moment of the claim is not known to the test, so it checks what
    // holds for each multiplier from 1 to 5: a multiple of 30, and at least 30. The balance must
    // then grow by exactly that amount.
    EXPECT_EQ(claimed % 30, 0);
    EXPECT_GE(claimed, 30);
    ASSERT_TRUE(h->RunUntil([&] { return result->IsClosing(); }, 5.0));
    EXPECT_EQ(Coins(), start + claimed);
}

TEST_F(GameEnd, TheCrownComesOneSecondLaterOnlyForANewBest)
{
    struct Case
    {
        const char* name;
        int score;
        bool crown;
    };
    for (const Case& c : {Case{"equal", 500, false}, Case{"above", 501, true}})
    {
        SCOPED_TRACE(c.name);
        Start();
        // The best score so far is 500 under rank key 0. Reaching 500 again earns no crown, 501
        // does.
        Saves().Save<int>(std::string(UltillityString::RankPlayer) + "0", 500);
        cat->coinEarned = 5;
        cat->scoreControl = c.score;
        // Activated here and not through OpenResult, which would already spend 0.6 s. The checks
        // at 0.9 s and 1.1 s then lie on either side of the one-second delay.
        ui->popupComplete->SetActive(true);
        PopupComplete* result = PopupComplete::Ins();
        h->RunSeconds(0.9);
        EXPECT_FALSE(result->highestIcon->ActiveSelf());
        h->RunSeconds(0.2);
        EXPECT_EQ(result->highestIcon->ActiveSelf(), c.crown);
        EXPECT_EQ(DataManager::Ins()->user.RankScore(0), c.score) << "the score entered the ranking";
        h->RunSeconds(0.6);
        EXPECT_EQ(result->txtScore->GetText(), std::to_string(c.score)) << "the score counted up";
    }
}

// The claim button reads ad mark, "Claim", amount, coin, none over the next, for every amount
// the multiplier can make of a game's coins (a long game's five digits times five included).
TEST_F(GameEnd, TheClaimButtonKeepsItsWordsTheAmountAndTheCoinApart)
{
    render::Fonts fonts;
    if (!fonts.Ready() || !fonts.HasFace(render::Face::Bold)) GTEST_SKIP() << "no Quicksand font";
    Start();
    // Left and right edges, in the button's units, of a label's text as drawn in its rect, at the
    // scale it has now (the counts pulse it).
    auto textSpan = [&](const Text& t)
    {
        // Example: a rect 200 wide with pivot 0.5 at x = 30 and scale 1.1 runs from -80 to 140.
        // Text that measures 99 after scaling covers 41 to 140 when aligned right and -19.5 to
        // 79.5 otherwise. Scaling spreads from the pivot, so the rect's edges must be scaled along
        // with the text.
        const RectTransform* r = t.Owner()->Rect();
        const float scale = t.Owner()->LocalScale().x;
        const float w =
            scale * static_cast<float>(fonts.MeasureText(render::Face::Bold, static_cast<int>(t.FontSize()),
                                                         t.GetText(), static_cast<int>(t.OutlineWidth())));
        const float width = r->Size().x, pivot = r->AnchoredPosition().x;
        const float left = pivot - r->Pivot().x * width * scale, right = left + width * scale;
        if (t.Alignment() == TextAlign::Right) return std::pair{right - w, right};
        const float mid = (left + right) / 2.0f;
        return std::pair{mid - w / 2.0f, mid + w / 2.0f};
    };
    auto rectSpan = [](const GameObject& o)
    {
        // Example for the left-anchored case: in a parent 400 wide, a mark 30 wide at anchored x =
        // 40 has its centre at -200 + 40 + 15 = -145 and covers -160 to -130. Both kinds of rect
        // thus end up in units measured from the button's centre, like textSpan.
        const RectTransform* r = o.Rect();
        const float parentHalf = o.Parent()->Rect()->Size().x / 2.0f;
        // Centred rects sit at their anchored x; the ad mark is anchored to the left edge.
        const float x = r->AnchorMin().x == 0.0f ? -parentHalf + r->AnchoredPosition().x + r->Size().x / 2.0f
                                                 : r->AnchoredPosition().x;
        return std::pair{x - r->Size().x / 2.0f, x + r->Size().x / 2.0f};
    };
    // From one digit to eight: 2500000 at times five shows 12500000, the widest amount tried.
    for (const int earned : {3, 13400, 99999, 199999, 2500000})
    {
        SCOPED_TRACE("earned " + std::to_string(earned));
        PopupComplete* popup = OpenResult(earned);
        ASSERT_NE(popup, nullptr);
        Button* button = popup->btnXCoin.Get();
        const Text* claim = button->Owner()->FindChild("txtClaim")->GetComponent<Text>();
        const Text* amount = popup->txtBtnCoin.Get();
        const GameObject* coin = button->Owner()->FindChild("Coin");
        const GameObject* mark = popup->iconAdsBtnXcoin.Get();
        const float half = button->Owner()->Rect()->Size().x / 2.0f;
        // The arrow sweeps the bar: every multiplier, the amount counting up to the last one.
        for (int frame = 0; frame < 120; ++frame)
        {
            // The check runs on each frame because the amount and its pulse change while the arrow
            // moves. rectSpan reads rects and not visibility, so the ad mark's place is checked
            // even on the first, free result, where it is hidden.
            h->RunFrames(1);
            const auto [claimL, claimR] = textSpan(*claim);
            const auto [amountL, amountR] = textSpan(*amount);
            const auto [coinL, coinR] = rectSpan(*coin);
            const auto [markL, markR] = rectSpan(*mark);
            ASSERT_LT(markR, claimL) << "the ad mark and \"Claim\"";
            ASSERT_LT(claimR + 12.0f, amountL) << "\"Claim\" and " << amount->GetText();
            ASSERT_LT(amountR + 12.0f, coinL) << amount->GetText() << " and the coin";
            ASSERT_LE(coinR, half) << "the coin and the button's end";
        }
        ui->popupComplete->SetActive(false);
        h->RunFrames(2);
    }
}

TEST_F(GameEnd, QuittingWithTheResultOpenAddsTheCoinsOnce)
{
    test::TempDir dir;
    Start(kQuickAds, dir.Path());
    const int start = Coins();
    OpenResult(70);
    // Quit comes while the popup is open and nothing has been claimed. The first harness is then
    // destroyed before the second opens the same folder, so the balance read below comes from what
    // was saved: the plain 70, with no multiplier.
    h->Quit();
    h.reset();
    test::Harness again(test::HarnessConfig{.game = true, .saveDir = dir.Path()});
    EXPECT_EQ(DataManager::Ins()->user.coinUser(), start + 70);
}

TEST_F(GameEnd, AutoplayGivesUpAndClaimsOrSkipsASecondAfterEachPopup)
{
    std::vector<std::string> args = kQuickAds;
    args.push_back("--autoplay");
    Start(args);
    // The rating prompt (and the interstitials it unlocks) would stand between the bot and the
    // popups timed here.
    Settings().SetInt(Zeph::Rate::RateManager::kIsRated, 1);
    ASSERT_NE(Singleton<PopupAutoAnswer>::Find(), nullptr);
    ASSERT_TRUE(h->RunUntil([&] { return ui->popupWarning->ActiveSelf(); }, 900.0))
        << "the bot fills the jar";
    // Measured on real time, so the delay is judged independently of the game's time scale.
    const double opened = Time::RealTime();
    ASSERT_TRUE(h->RunUntil([&] { return PopupWarning::Ins()->IsClosing(); }, 5.0));
    EXPECT_NEAR(Time::RealTime() - opened, 1.0, 0.1);
    EXPECT_FALSE(PopupWarning::Ins()->isPlayon) << "a paid offer is declined";
    ASSERT_TRUE(h->RunUntil([&] { return ui->popupComplete->ActiveSelf(); }, 10.0));
    PopupComplete* result = PopupComplete::Ins();
    ASSERT_TRUE(h->RunUntil([&] { return result->isClaimed; }, 3.0)) << "the first claim is free";
    // GamesClosed is a static counter that may already hold games from earlier, so the test waits
    // for one more than the value read here and not for a fixed number.
    const int games = PopupComplete::GamesClosed();
    ASSERT_TRUE(h->RunUntil([&] { return PopupComplete::GamesClosed() == games + 1; }, 5.0));
    // The bot goes home and taps Play: the next game follows.
    ASSERT_TRUE(h->RunUntil([&] { return h->Engine().ActiveScene().BuildIndex() == kSceneHome; }, 5.0));
    EXPECT_TRUE(h->RunUntil([&] { return h->Engine().ActiveScene().BuildIndex() == kSceneGame; }, 10.0));
}

} // namespace
