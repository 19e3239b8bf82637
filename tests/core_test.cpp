// The game core through the real game scene: spawn rates, merges and the pool, combos and their
// scores, finishes, the new-level step, the overflow line, the dropper's input rules, score
// texts and the revive removal.
#include "core/BarCheckGame.h"
#include "core/CatController.h"
#include "core/DesignData.h"
#include "core/EmojiControl.h"
#include "core/EmojiManager.h"
#include "core/ModeCoreControll.h"
#include "core/TextPooling.h"
#include "core/TextScore.h"
#include "core/UIGameManager.h"
#include "platform/core/Singleton.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiBuild.h"
#include "scenes/GameScene.h"
#include "state/GameEnums.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"
#include "support/Harness.h"
#include "support/InputDriver.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace
{

// The jar floor's height in world units. The layout gives it in canvas units, so it is divided by
// the canvas units per world unit. Piece positions in these tests are offsets from it: a disc
// centred at kFloorY + r rests exactly on the floor.
constexpr float kFloorY = scenes::GameLayout::kJarFloorY / kCanvasUnitsPerWorldUnit; // world

// The world radius of a level (0 is ONE) in the equipped skin set. The data holds the diameter in
// canvas units, so it is halved and then divided by the canvas units per world unit. The tests
// call it after Start().
float Radius(int level)
{
    return DesignData::Get()
               .skins[static_cast<size_t>(EquippedSkinSet())]
               .pieces[static_cast<size_t>(level)]
               .size *
           0.5f / kCanvasUnitsPerWorldUnit;
}

// A started game scene. With the tutorial done the dropper draws random levels.
class CoreGame : public ::testing::Test
{
protected:
    // Builds a fresh app, stores the tutorial flag, loads the game scene and waits until the game
    // clock runs. Table tests call it once per case, and each call replaces the harness, so any
    // pointer into the earlier scene is dead afterwards.
    void Start(bool tutDone = true)
    {
        // The old harness has to go first: make_unique builds the new one before the assignment
        // would destroy the old, and two apps would overlap.
        h.reset(); // one app at a time
        h = std::make_unique<test::Harness>(test::HarnessConfig{.game = true});
        // Stored before the scene loads, so that the scene already finds the flag when it sets up
        // its dropper.
        Saves().Save<bool>(UltillityString::TutDone, tutDone);
        ASSERT_TRUE(h->Engine().LoadSceneNow(kSceneGame));
        h->RunFrames(2);
        // The ad consent step holds the game clock at 0 until it has an answer.
        ASSERT_TRUE(h->RunUntil([] { return Time::Scale() > 0.0f; }, 40.0));
        // Looked up again on every Start(), because the singletons of the previous scene went with
        // its harness.
        cat = Singleton<CatController>::Find();
        game = Singleton<ModeCoreControll>::Find();
        ASSERT_NE(cat, nullptr);
        ASSERT_NE(game, nullptr);
        ASSERT_TRUE(game->isGamePrepare);
    }

    // A piece put into the jar at a world point, collider on, falling from there.
    EmojiControl* Piece(int level, Vec2 world)
    {
        // Goes through the path for saved pieces, so no drop is involved and the position is
        // exact. A null result is reported here but still returned to the caller.
        EmojiControl* piece = cat->SpawnEmojiSaved(level, Vec3{world.x, world.y, 0.0f}, true);
        EXPECT_NE(piece, nullptr);
        return piece;
    }

    // The pieces in play, in the order of the game's list. Handles without an object and pieces
    // that are not active in the hierarchy are skipped, so an entry left in the list does not
    // count as a piece on the board.
    std::vector<EmojiControl*> Active() const
    {
        std::vector<EmojiControl*> out;
        for (auto& handle : game->listEmojiActive)
            if (EmojiControl* piece = handle.Get(); piece && piece->Owner()->ActiveInHierarchy())
                out.push_back(piece);
        return out;
    }

    // Zero-based levels of the pieces in play, sorted so that a test can compare them with a fixed
    // list whatever order the merges left them in.
    std::vector<int> ActiveLevels() const
    {
        std::vector<int> out;
        for (EmojiControl* piece : Active())
            out.push_back(piece->Level());
        std::sort(out.begin(), out.end());
        return out;
    }

    // Texts currently on display. The pool's list also keeps the hidden ones, so the active flag
    // decides.
    std::vector<TextScore*> ShownTexts() const
    {
        std::vector<TextScore*> out;
        for (auto& handle : TextPooling::Ins()->listTxtPrefab)
            if (TextScore* text = handle.Get(); text && text->Owner()->ActiveSelf()) out.push_back(text);
        return out;
    }

    // Waits for a total merge count since the scene started, not for that many more merges. It
    // uses >= because one frame can bring several merges and step over the exact number. Returns
    // false if the time runs out first.
    bool RunUntilMerges(int merges, double seconds = 6.0)
    {
        return h->RunUntil([&] { return game->MergeCount() >= merges; }, seconds);
    }

    std::unique_ptr<test::Harness> h;
    CatController* cat = nullptr;
    ModeCoreControll* game = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Spawn rates

RateEmoji Row(float first, float second, float seventh = 0.0f)
{
    // Only rates one, two and seven are set here; the others keep the defaults of RateEmoji.
    RateEmoji r;
    r.emoji1Rate = first;
    r.emoji2Rate = second;
    r.emoji7Rate = seventh;
    return r;
}

TEST_F(CoreGame, HalfRatesDrawOnlyTheirLevelsAndFireAtTheFirstPickAfterALoad)
{
    Start();
    EmojiManager* manager = EmojiManager::Ins();
    // All six rows are the same, so the result does not depend on which row the manager picks.
    manager->rateSpawn->rate = std::vector<RateEmoji>(6, Row(0.5f, 0.5f));
    int firstOf[2] = {0, 0};
    for (int load = 0; load < 60; ++load)
    {
        // Reloads the accumulators from the row, which makes the next pick a first pick. The drawn
        // level goes from 0.5 to 0.5 + 0.5 = 1, fires and falls to 0, while the other stays at
        // 0.5.
        manager->SetupRateStart();
        int level = manager->RandomFollowRate();
        ASSERT_TRUE(level == 0 || level == 1) << level;
        ++firstOf[level];
        // It fired on its first pick (0.5 + 0.5), the other one is still at its row value.
        EXPECT_EQ(manager->rateSpawnCurr.At(level), 0.0f);
        EXPECT_EQ(manager->rateSpawnCurr.At(1 - level), 0.5f);
        EXPECT_TRUE(manager->isHadRate);
    }
    // Both levels must have come first at least once in the 60 loads, so the first pick is not
    // tied to one level.
    EXPECT_GT(firstOf[0], 0);
    EXPECT_GT(firstOf[1], 0);

    int seen[RateEmoji::kCount] = {};
    for (int i = 0; i < 400; ++i)
        ++seen[manager->RandomFollowRate()];
    // An even split of 400 picks gives about 200 each, and 150 leaves room for chance. The sum
    // below shows that no third level was ever drawn.
    EXPECT_GT(seen[0], 150);
    EXPECT_GT(seen[1], 150);
    EXPECT_EQ(seen[0] + seen[1], 400);
}

TEST_F(CoreGame, SpawnRowFollowsOnlyTheHighestLevelReached)
{
    Start();
    EmojiManager* manager = EmojiManager::Ins();
    // Row r is told apart by its seventh rate.
    std::vector<RateEmoji> rows;
    for (int r = 0; r < 6; ++r)
        rows.push_back(Row(0.5f, 0.25f, 0.1f * static_cast<float>(r + 1)));
    manager->rateSpawn->rate = rows;

    struct Case
    {
        const char* name;
        std::vector<int> reached;
        int row;
        int checkRateCur;
    };
    // Levels are zero-based, so THREE is 2. The row is the highest level reached minus one, held
    // between 0 and 5: level 1 gives row 0, level 5 gives row 4, level 6 gives row 5. A lower
    // level afterwards changes nothing, as in {3, 2}, which stays on row 2.
    const Case cases[] = {
        {"game start", {}, 0, 0},
        {"TWO keeps row 0", {1}, 0, 1},
        {"THREE", {2}, 1, 2},
        {"FOR then THREE", {3, 2}, 2, 3},
        {"FIVE then SIX", {4, 5}, 4, 5},
        {"SEVEN", {6}, 5, 6},
        {"SEVEN then anything", {6, 6, 2}, 5, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One manager serves every case, so the highest level of the case before is cleared before
        // the starting row is set up.
        manager->checkRateCur = 0;
        manager->SetupRateStart();
        for (int level : c.reached)
            manager->UpdateRate(level);
        EXPECT_FLOAT_EQ(manager->rateSpawnValue.emoji7Rate, rows[static_cast<size_t>(c.row)].emoji7Rate);
        EXPECT_EQ(manager->checkRateCur, c.checkRateCur);
    }

    // Reaching the top level again reloads its row: the accumulators restart from the row.
    manager->checkRateCur = 0;
    manager->SetupRateStart();
    manager->UpdateRate(2);
    // These picks move the accumulators away from the row values, otherwise the reload that
    // follows could not be seen. Level 2 belongs to row 1, hence rows[1] in the comparison.
    for (int i = 0; i < 7; ++i)
        manager->RandomFollowRate();
    manager->UpdateRate(2);
    for (int level = 0; level < RateEmoji::kCount; ++level)
        EXPECT_FLOAT_EQ(manager->rateSpawnCurr.At(level), rows[1].At(level)) << level;

    // After SEVEN nothing reloads: the accumulators carry on.
    manager->UpdateRate(6);
    for (int i = 0; i < 7; ++i)
        manager->RandomFollowRate();
    // A copy by value, so it keeps the state from before the three calls. They cover the same
    // level again, a lower one and the lowest.
    RateEmoji before = manager->rateSpawnCurr;
    for (int level : {6, 3, 0})
        manager->UpdateRate(level);
    for (int level = 0; level < RateEmoji::kCount; ++level)
        EXPECT_FLOAT_EQ(manager->rateSpawnCurr.At(level), before.At(level)) << level;
}

// ---------------------------------------------------------------------------------------------
// Merging and the pool

TEST_F(CoreGame, EqualPiecesMergeOnceAtTheContactPointAndThePoolIsReused)
{
    Start();
    // The lower centre is r above the floor and the upper one 3r, so the centres are 2r apart and
    // the discs just touch. The expected contact point is therefore close to kFloorY + 2r.
    const float r = Radius(0);
    EmojiControl* low = Piece(0, {0.0f, kFloorY + r});
    EmojiControl* high = Piece(0, {0.0f, kFloorY + 3.0f * r});
    const int createdBefore = game->CreatedCount();

    Vec2 lowPos, highPos;
    // The condition doubles as a recorder. It stores both centres on every check without a merge,
    // so after the merge they hold the last positions at which the two pieces were still in play.
    bool merged = h->RunUntil(
        [&]
        {
            if (game->MergeCount() > 0) return true;
            lowPos = low->Owner()->Position().XY();
            highPos = high->Owner()->Position().XY();
            return false;
        },
        5.0);
    ASSERT_TRUE(merged);
    EXPECT_EQ(game->MergeCount(), 1);
    ASSERT_EQ(ActiveLevels(), std::vector<int>{1});
    EmojiControl* two = Active().front();
    // The point where the two discs met, give or take one step of the falling piece.
    Vec2 contact = lowPos + (highPos - lowPos).Normalized() * r;
    EXPECT_NEAR(two->Owner()->Position().x, contact.x, 0.05f);
    EXPECT_NEAR(two->Owner()->Position().y, contact.y, 0.15f);
    EXPECT_FALSE(low->Owner()->ActiveSelf());
    EXPECT_FALSE(high->Owner()->ActiveSelf());
    EXPECT_TRUE(ModeCoreControll::Contains(game->listEmojisPool, low));
    EXPECT_TRUE(ModeCoreControll::Contains(game->listEmojisPool, high));
    EXPECT_EQ(game->CreatedCount(), createdBefore + 1); // no idle TWO existed
    // Three more seconds show that the pair, once pooled, does not count a second merge.
    h->RunSeconds(3.0);
    EXPECT_EQ(game->MergeCount(), 1);

    // A second TWO on the first makes a THREE and leaves two idle TWOs in the pool.
    Piece(1, {0.0f, kFloorY + 5.0f});
    // The count is a running total: one merge of ONEs, then this one.
    ASSERT_TRUE(RunUntilMerges(2));
    h->RunSeconds(1.0);
    ASSERT_EQ(ActiveLevels(), std::vector<int>{2});

    // Now a merge of two ONEs takes an idle TWO instead of copying the template.
    std::vector<EmojiControl*> idleTwos;
    // The pool also holds the two idle ONEs by now, so the level filter is what picks out the
    // TWOs.
    for (auto& handle : game->listEmojisPool)
        if (handle && handle->Level() == 1) idleTwos.push_back(handle.Get());
    ASSERT_EQ(idleTwos.size(), 2u);
    const int created = game->CreatedCount();
    // Placed at x = -3, to the side of the THREE that came from the middle. The centres start 3r
    // apart, which leaves a gap of r for the upper piece to fall through.
    Piece(0, {-3.0f, kFloorY + r});
    Piece(0, {-3.0f, kFloorY + 4.0f * r});
    ASSERT_TRUE(RunUntilMerges(3));
    // An unchanged creation count together with a pointer from idleTwos proves the reuse. Either
    // check alone would say less: the count does not tell which object came back.
    EXPECT_EQ(game->CreatedCount(), created);
    EmojiControl* made = nullptr;
    for (EmojiControl* piece : Active())
        if (piece->Level() == 1) made = piece;
    ASSERT_NE(made, nullptr);
    EXPECT_NE(std::find(idleTwos.begin(), idleTwos.end(), made), idleTwos.end());
    for (auto& handle : game->listEmojisPool)
        EXPECT_FALSE(handle->Owner()->ActiveSelf()) << "the pool holds only idle pieces";
}

TEST_F(CoreGame, ThreeEqualPiecesTouchingMakeExactlyOneMerge)
{
    Start();
    // All three pairs overlap from the start. The lower centres are 1.96r apart, and the upper one
    // is sqrt(0.98² + 1.6²) r, about 1.88r, from each of them; both are less than 2r. Only one
    // pair may merge, which leaves one THREE and one new piece of level 3.
    const float r = Radius(2);
    Piece(2, {-0.98f * r, kFloorY + r});
    Piece(2, {0.98f * r, kFloorY + r});
    Piece(2, {0.0f, kFloorY + 2.6f * r});
    h->RunSeconds(3.0);
    EXPECT_EQ(game->MergeCount(), 1);
    EXPECT_EQ(ActiveLevels(), (std::vector<int>{2, 3}));
}

TEST_F(CoreGame, TwoTopLevelPiecesFinishWithTheFinishScoreAndNoNewPiece)
{
    Start();
    // Level 11 is the top level, so there is nothing to merge into. The upper disc starts 0.2
    // above the lower one and falls onto it.
    const float r = Radius(11);
    Piece(11, {-2.0f, kFloorY + r});
    Piece(11, {-2.0f, kFloorY + 3.0f * r + 0.2f});
    ASSERT_TRUE(RunUntilMerges(1));
    // The first finish effect in the game's list is the one used. The scene has scored nothing
    // before, so the whole score must equal the score of this finish.
    const EmojiFinish& finish = *game->listEmojiFinishs.front();
    EXPECT_EQ(cat->scoreControl, finish.score);
    EXPECT_TRUE(Active().empty());
    EXPECT_TRUE(finish.Owner()->ActiveSelf());
    std::vector<TextScore*> texts = ShownTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->txtScore->GetText(), "+" + std::to_string(finish.score));
    // The effect hides itself within this time, and the finish stays a single counted merge.
    h->RunSeconds(3.5);
    EXPECT_FALSE(finish.Owner()->ActiveSelf());
    EXPECT_EQ(game->MergeCount(), 1);
}

TEST_F(CoreGame, APieceSpinsOnceAtItsFirstContactWithAnotherPieceNotWithTheFloor)
{
    Start();
    // Different levels, so the contact can cause a spin but not a merge.
    const float big = Radius(2), small = Radius(0);
    EmojiControl* below = Piece(2, {0.0f, kFloorY + big});
    h->RunSeconds(0.5);
    // Half a second is enough to land. The floor contact has made the piece usable but has not
    // used up its first appearance, and it has given no spin.
    EXPECT_TRUE(below->isPermitUseFeature);
    EXPECT_TRUE(below->isFirstAppear);
    EXPECT_NEAR(below->rb->AngularVelocity(), 0.0f, 1.0f);

    // Straight down onto it: the vector from the other piece points up (90°) for the one above,
    // down (-90°) for the one below; the impulse changes each spin by that many degrees/s.
    EmojiControl* above = Piece(0, {0.0f, kFloorY + 2.0f * big + small + 0.3f});
    // Stops as soon as the first contact is registered, so both spins are read before later
    // contacts can slow them much. The tolerance of 10 covers the rest.
    ASSERT_TRUE(h->RunUntil([&] { return !above->isFirstAppear; }, 2.0));
    EXPECT_FALSE(below->isFirstAppear);
    EXPECT_NEAR(above->rb->AngularVelocity(), 90.0f, 10.0f);
    EXPECT_NEAR(below->rb->AngularVelocity(), -90.0f, 10.0f);
    EXPECT_EQ(game->MergeCount(), 0);
}

// Two pairs of ONEs merge in the same step beside each other; the two new TWOs meet while
// both combo windows are open.
TEST_F(CoreGame, AMergeWithinTwoSecondsIsACombo)
{
    struct Case
    {
        const char* name;
        ModePlay mode;
        std::vector<std::string> texts; // sorted
        Color comboColour;              // of the combo text
    };
    // Checked against the data below, because the expected texts and totals are built from these
    // two values.
    const int two = 3, three = 6; // scoreEmoji of TWO and THREE in the data
    const Case cases[] = {
        {"Core", ModePlay::Core, {"+3", "+3", "+" + std::to_string(two * 2)}, Color::Hex(0xFFE14D)},
        {"Challenge", ModePlay::Challenge, {"Good!"}, Color::Hex(0xFFFFFF)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Start();
        const auto& pieces = DesignData::Get().skins[static_cast<size_t>(EquippedSkinSet())].pieces;
        ASSERT_EQ(pieces[1].scoreEmoji, two);
        ASSERT_EQ(pieces[2].scoreEmoji, three);
        // Set after Start() and before any piece exists, so every merge of the case is scored in
        // this mode.
        GlobalConfig::Ins()->modeCurr = c.mode;
        const float r = Radius(0);
        // Two identical columns, one world unit apart. In each, the upper disc has a gap of 0.05r
        // to close, so both pairs meet in the same step.
        for (float x : {-0.5f, 0.5f})
        {
            Piece(0, {x, kFloorY + r});
            Piece(0, {x, kFloorY + 3.05f * r});
        }
        ASSERT_TRUE(RunUntilMerges(3));
        h->RunFrames(1);
        EXPECT_EQ(ActiveLevels(), std::vector<int>{2});
        // The first two merges give 3 each. The combo merge gives (6 + 3) * 2 = 18, so the total
        // is 24 in both modes. The combo text of the Core mode shows only 3 * 2 = 6.
        EXPECT_EQ(cat->scoreControl, two + two + (three + two) * 2);
        EXPECT_EQ(Active().front()->comboMerge, 2);
        std::vector<std::string> shown;
        TextScore* combo = nullptr;
        for (TextScore* text : ShownTexts())
        {
            shown.push_back(text->txtScore->GetText());
            // The last expected text is the combo's: "+6" sorts after the two "+3", and the
            // Challenge list has just one entry.
            if (text->txtScore->GetText() == c.texts.back()) combo = text;
        }
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, c.texts);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->txtScore->GetColor(), c.comboColour);
        // Put back before the harness goes, so that the case's mode cannot carry over.
        GlobalConfig::Ins()->modeCurr = ModePlay::Core;
        h.reset();
    }
}

TEST_F(CoreGame, TheFirstSixOpensTheNewLevelStepARestoredSixDoesNot)
{
    struct Case
    {
        const char* name;
        int level;     // made
        bool restored; // placed by a board restore instead of a merge
        bool popup;
    };
    // Levels are zero-based: 4 is FIVE and 5 is SIX. Only a SIX made by a merge may open the
    // popup, but the icon must be lit in all three cases.
    const Case cases[] = {
        {"merged FIVE", 4, false, false},
        {"merged SIX", 5, false, true},
        {"restored SIX", 5, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Start();
        // A bare, hidden object takes the popup's place, so its active flag alone tells whether
        // the game opened the step. It is created after Start(), because it has to live in the
        // current scene.
        GameObject* popup = GameObject::Create("TestPopupNewEmoji");
        popup->SetActive(false);
        game->uIManager->popupNewEmoji = popup;
        // A restored piece is placed directly at its level and its check is called by hand.
        // Otherwise two pieces one level lower are stacked with a gap of 0.2r, and their merge
        // makes the level.
        if (c.restored)
            Piece(c.level, {0.0f, kFloorY + Radius(c.level)})->CheckNewEmojiMerge();
        else
        {
            const float r = Radius(c.level - 1);
            Piece(c.level - 1, {0.0f, kFloorY + r});
            Piece(c.level - 1, {0.0f, kFloorY + 3.2f * r});
            ASSERT_TRUE(RunUntilMerges(1));
        }
        h->RunFrames(1);
        EXPECT_EQ(popup->ActiveSelf(), c.popup);
        const auto& appeared = cat->typeAppear;
        EXPECT_NE(std::find(appeared.begin(), appeared.end(), static_cast<TYPEEINMOJI>(c.level)),
                  appeared.end())
            << "the level's icon is lit";
        h.reset();
    }
}

// ---------------------------------------------------------------------------------------------
// Overflow line

// A shelf just under the overflow line holds one piece across it once it has landed.
class Overflow : public CoreGame
{
protected:
    // Starts a scene, lands one piece across the line and returns with the overflow countdown
    // already running. It may be called several times in a test; bar and piece then point into the
    // newest scene.
    void SetUpBoard()
    {
        Start();
        bar = game->barCheckGame.Get();
        ASSERT_NE(bar, nullptr);
        const float lineY = bar->posCheck->Position().y;
        GameObject* shelf = GameObject::Create("TestShelf");
        // The shelf is 0.2 high and centred 0.4 under the line, so its top is 0.3 under it. The
        // piece starts 0.4 above the line, falls, and comes to rest with its upper part across it.
        shelf->SetPosition(Vec3{0.0f, lineY - 0.4f, 0.0f});
        shelf->AddComponent<BoxCollider2D>()->SetSize(Vec2{2.0f, 0.2f});
        piece = Piece(0, {0.0f, lineY + 0.4f});
        ASSERT_TRUE(h->RunUntil([&] { return piece->isPermitUseFeature; }, 2.0));
        h->RunFrames(2);
        // timeCAl counts down from timeCheck, so a smaller value shows that the line has noticed
        // the piece.
        ASSERT_LT(bar->timeCAl, bar->timeCheck);
        // A repeated call would otherwise leave two listeners, and each "GameOver" line would be
        // counted twice.
        RemoveLogListener(m_listener);
        gameOverLines = 0;
        m_listener = AddLogListener(
            [this](LogLevel, std::string_view line)
            {
                if (line == "GameOver") ++gameOverLines;
            });
    }
    // The listener holds a pointer to this fixture, so it must be gone before the fixture is
    // destroyed.
    void TearDown() override { RemoveLogListener(m_listener); }

    BarCheckGame* bar = nullptr;
    EmojiControl* piece = nullptr;
    int gameOverLines = 0;

private:
    int m_listener = -1;
};

TEST_F(Overflow, ASettledPieceOnTheLineEndsTheGameAfterTheCheckTime)
{
    SetUpBoard();
    // The countdown has already lost a frame or two at this point, which the tolerance of 0.1 s
    // allows for.
    const double start = Time::GameTime();
    ASSERT_TRUE(h->RunUntil([&] { return game->isGameOver; }, bar->timeCheck + 1.0));
    EXPECT_NEAR(Time::GameTime() - start, bar->timeCheck, 0.1);
    EXPECT_TRUE(game->isGameComplete);
    EXPECT_FALSE(game->isGameStart);
    EXPECT_FALSE(game->isGamePrepare);
    EXPECT_TRUE(game->uIManager->popupWarning->ActiveSelf());
    EXPECT_EQ(gameOverLines, 1);
    // The piece still lies on the line for more than another full check time, so a countdown that
    // went on would log a second "GameOver".
    h->RunSeconds(bar->timeCheck + 1.0);
    EXPECT_EQ(gameOverLines, 1) << "a complete game holds the line";

    // Reviving refills the countdown and clears both end flags, so play goes on with the full
    // check time.
    game->Revive();
    EXPECT_EQ(bar->timeCAl, bar->timeCheck);
    EXPECT_FALSE(game->isGameComplete);
    EXPECT_FALSE(game->isGameOver);
    EXPECT_TRUE(game->isGameStart);
}

TEST_F(Overflow, GivingUpInTheLimitPopupOpensTheResult)
{
    SetUpBoard();
    ASSERT_TRUE(h->RunUntil([&] { return game->isGameOver; }, bar->timeCheck + 1.0));
    h->RunSeconds(0.5); // past the intro
    ASSERT_TRUE(test::ClickButton(*h, "btnGiveup"));
    EXPECT_TRUE(h->RunUntil([&] { return game->uIManager->popupComplete->ActiveSelf(); }, 10.0));
    EXPECT_FALSE(game->uIManager->popupWarning->ActiveSelf());
}

TEST_F(Overflow, TheCountdownHoldsDuringPausesAndRestartsWhenTheLineFrees)
{
    struct Case
    {
        const char* name;
        void (*pause)(bool on);
    };
    // Three separate reasons to hold the countdown. The lambdas capture nothing and look up the
    // singletons when called, so they work on the scene of the current case.
    const Case cases[] = {
        {"popup open", [](bool on)
         { GlobalConfig::Ins()->popupOpening = on ? PopupOpening::Setting : PopupOpening::None; }},
        {"physics off", [](bool on) { Physics2D::SetAutoSimulation(!on); }},
        {"booster running", [](bool on) { CatController::Ins()->usingSpItem = on; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUpBoard();
        // Uses up part of the countdown first. With the full time left, holding it and restarting
        // it would look the same.
        h->RunSeconds(1.0);
        c.pause(true);
        h->RunFrames(1);
        const float left = bar->timeCAl;
        // Twice the check time: a countdown that ignored the pause would have ended the game well
        // within it.
        h->RunSeconds(bar->timeCheck * 2.0);
        EXPECT_EQ(bar->timeCAl, left);
        EXPECT_FALSE(game->isGameOver);
        c.pause(false);
        const double resumed = Time::GameTime();
        ASSERT_TRUE(h->RunUntil([&] { return game->isGameOver; }, bar->timeCheck));
        // It must resume from what was left. A restart would need the whole check time and miss
        // this by about a second.
        EXPECT_NEAR(Time::GameTime() - resumed, left, 0.05);
        h.reset();
    }

    // The opposite of a pause: once no piece is on the line, the countdown goes back to its full
    // value instead of keeping the rest.
    SetUpBoard();
    h->RunSeconds(1.0);
    piece->DeActive();
    h->RunFrames(1);
    EXPECT_EQ(bar->timeCAl, bar->timeCheck);
    h->RunSeconds(bar->timeCheck + 0.5);
    EXPECT_FALSE(game->isGameOver);
}

// ---------------------------------------------------------------------------------------------
// The dropper

constexpr Vec2 kJarMiddle{0.0f, -100.0f}; // canvas units, empty jar space

// Start() must run before the helpers are used, since they need the harness and the cat.
class Dropper : public CoreGame
{
protected:
    // A button of the test over the jar, to press on or slide over.
    Vec2 AddButton()
    {
        // The button covers x from -100 to 100 and y from -600 to -400 in canvas units, so the
        // press point at y = -100 is clear of it. The returned centre is in the same units.
        Canvas* canvas = ui::CreateCanvas("TestCanvas", 30);
        Button* button =
            ui::CreateButton("TestButton", canvas, ui::Centered(Vec2{0.0f, -500.0f}, Vec2{200.0f, 200.0f}),
                             Sprite::RoundedRect(Color::White(), 10.0f));
        button->onClick.AddListener([this] { ++clicks; });
        h->RunFrames(1);
        return Vec2{0.0f, -500.0f};
    }
    // Worked out on each call, because the cat moves with the aim and a stored point would go
    // stale.
    Vec2 CatCentre() const { return test::CanvasCentre(*cat->Owner()); }
    int clicks = 0;
};

TEST_F(Dropper, OnlyAPressAndReleaseOverTheJarDrops)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> path; // jar, button or cat, in order
        int drops;
    };
    // A drop needs the whole touch to stay over the jar. Crossing the button on the way cancels it
    // even if the release is over the jar again.
    const Case cases[] = {
        {"in the jar", {"jar", "jar"}, 1},
        {"begins on a button", {"button", "jar"}, 0},
        {"ends over a button", {"jar", "button"}, 0},
        {"passes over a button", {"jar", "button", "jar"}, 0},
        {"begins on the cat", {"cat", "jar"}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Start();
        Vec2 button = AddButton();
        auto at = [&](const char* where)
        {
            std::string w = where;
            return w == "jar" ? kJarMiddle : w == "button" ? button : CatCentre();
        };
        // Remembered before the touch, to tell the outcomes apart: after a drop the ready piece is
        // in the active list, after a swap the two have changed places, otherwise ready is
        // unchanged.
        EmojiControl* ready = cat->emojiReady.Get();
        EmojiControl* next = cat->emojiNext.Get();
        Input::InjectTouch(0, TouchPhase::Began, Input::CanvasToScreen(at(c.path[0])));
        // The frames between the phases let the game handle each one before the next is injected.
        h->RunFrames(2);
        for (size_t i = 1; i < c.path.size(); ++i)
        {
            Input::InjectTouch(0, TouchPhase::Moved, Input::CanvasToScreen(at(c.path[i])));
            h->RunFrames(2);
        }
        Input::InjectTouch(0, TouchPhase::Ended, Input::CanvasToScreen(at(c.path.back())));
        // Longer than the 0.2 s refill, so the dropper has settled when its pieces are compared.
        h->RunSeconds(0.5);
        EXPECT_EQ(cat->DropCount(), c.drops);
        if (c.drops == 0 && std::string(c.path[0]) == "cat")
        {
            // It swapped instead.
            EXPECT_EQ(cat->emojiReady.Get(), next);
            EXPECT_EQ(cat->emojiNext.Get(), ready);
        }
        else if (c.drops == 0)
            EXPECT_EQ(cat->emojiReady.Get(), ready);
        else
            EXPECT_TRUE(ModeCoreControll::Contains(game->listEmojiActive, ready));
        h.reset();
    }
}

TEST_F(Dropper, ATouchThatBeganOnTheCatNeverSwallowsTheNextDrop)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> first; // the touch before the drop that must land
        double waitAfter;               // s before it, 0.2 s being the dropper's refill
    };
    const Case cases[] = {
        {"a tap on the cat while the dropper refills", {"jar", "|", "cat"}, 0.5},
        {"a press on the cat that slides onto a button", {"cat", "button"}, 0.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Start();
        Vec2 button = AddButton();
        auto at = [&](const std::string& w) {
            return w == "jar" ? kJarMiddle : w == "button" ? button : CatCentre();
        };
        // One touch per run of names; "|" ends a touch and starts the next at once.
        auto touch = [&](const std::vector<const char*>& path)
        {
            size_t i = 0;
            while (i < path.size())
            {
                Input::InjectTouch(0, TouchPhase::Began, Input::CanvasToScreen(at(path[i])));
                h->RunFrames(1);
                size_t end = i + 1;
                // For {"jar", "|", "cat"} the first round stops at once with end = 1, releases
                // over the jar and goes on with i = 2. The second presses and releases on the cat,
                // and i = 4 ends the loop.
                for (; end < path.size() && std::string(path[end]) != "|"; ++end)
                {
                    Input::InjectTouch(0, TouchPhase::Moved, Input::CanvasToScreen(at(path[end])));
                    h->RunFrames(1);
                }
                Input::InjectTouch(0, TouchPhase::Ended, Input::CanvasToScreen(at(path[end - 1])));
                h->RunFrames(1);
                i = end + 1;
            }
        };
        touch(c.first);
        h->RunSeconds(c.waitAfter);
        // Taken after the first touches, because the first case already drops a piece in the jar.
        int before = cat->DropCount();
        touch({"jar"});
        h->RunSeconds(0.5);
        EXPECT_EQ(cat->DropCount(), before + 1) << "aim and release drops";
        h.reset();
    }
}

TEST_F(Dropper, TheCatAndBothWaitingPiecesStayOnTheCanvasAtEveryAim)
{
    // For every level the dropper deals in the next slot, at both ends of the aim.
    for (int level = 0; level < 7; ++level)
    {
        SCOPED_TRACE(level);
        Start();
        EmojiControl* next = cat->emojiNext.Get();
        ASSERT_NE(next, nullptr);
        // The piece that was dealt is hidden and one of the wanted level takes its slot. OnCat()
        // puts it in the waiting state, as the dropper's own pieces are.
        next->Owner()->SetActive(false);
        next = cat->SpawnEmoji(level, cat->emojiNextParent.Get());
        ASSERT_NE(next, nullptr);
        cat->emojiNext = next;
        next->OnCat();
        // Both aims lie far outside the canvas, so the cat ends up at its limit on either side.
        for (float x : {-10.0f, 10.0f})
        {
            cat->AimAt(x);
            h->RunFrames(1);
            next->Owner()->SetPosition(cat->emojiNextParent->Position());
            for (GameObject* o : {cat->Owner(), next->Owner(), cat->emojiReady->Owner()})
            {
                // The next piece is measured by its own radius, since its level varies. The cat
                // and the ready piece are taken as 0.7 either side of their centre.
                const float left = o->Position().x - (o == next->Owner() ? Radius(level) : 0.7f);
                const float right = o->Position().x + (o == next->Owner() ? Radius(level) : 0.7f);
                EXPECT_GE(left, -5.4f) << o->name << " at aim " << x;
                EXPECT_LE(right, 5.4f) << o->name << " at aim " << x;
            }
        }
        h.reset();
    }
}

TEST_F(Dropper, TheCatStaysWithinItsLimits)
{
    Start();
    const float right = cat->rangeRight->Position().x;
    const float left = cat->rangeLeft->Position().x;
    // The drag leaves the finger down, so the same touch can go on to the other side and be
    // released later.
    test::Drag(*h, kJarMiddle, Vec2{540.0f, kJarMiddle.y}, 10, false);
    h->RunFrames(3);
    EXPECT_FLOAT_EQ(cat->Owner()->Position().x, right);
    Input::InjectTouch(0, TouchPhase::Moved, Input::CanvasToScreen(Vec2{-540.0f, kJarMiddle.y}));
    h->RunFrames(3);
    EXPECT_FLOAT_EQ(cat->Owner()->Position().x, left);
    Input::InjectTouch(0, TouchPhase::Ended, Input::CanvasToScreen(Vec2{-540.0f, kJarMiddle.y}));
    h->RunFrames(2);
    // The release far outside the cat's range still counts as a drop, made from the limit.
    EXPECT_EQ(cat->DropCount(), 1);

    // The arrow keys move it at a steady speed, up to the same limit.
    h->RunSeconds(0.5);
    const float x0 = cat->Owner()->Position().x;
    test::PressKey(*h, Key::Right, 30);
    // 30 frames are half a second at 60 frames per second, so the cat covers half its speed. The
    // tolerance is the distance of two frames.
    EXPECT_NEAR(cat->Owner()->Position().x - x0, cat->keyAimSpeed * 0.5f, cat->keyAimSpeed / 30.0f);
    test::PressKey(*h, Key::D, 120);
    EXPECT_FLOAT_EQ(cat->Owner()->Position().x, right);
}

TEST_F(Dropper, KeysDropAndSwapUnderTheSameRules)
{
    Start();
    test::PressKey(*h, Key::Space);
    EXPECT_EQ(cat->DropCount(), 1);
    test::PressKey(*h, Key::Space); // inside the refill delay: nothing to drop
    EXPECT_EQ(cat->DropCount(), 1);
    // Just over the 0.2 s refill, so a ready piece is back before the swap is tried.
    h->RunSeconds(0.3);
    EmojiControl* ready = cat->emojiReady.Get();
    EmojiControl* next = cat->emojiNext.Get();
    test::PressKey(*h, Key::Tab);
    test::PressKey(*h, Key::Space); // during the swap
    EXPECT_EQ(cat->DropCount(), 1);
    h->RunSeconds(0.4);
    EXPECT_EQ(cat->emojiReady.Get(), next);
    EXPECT_EQ(cat->emojiNext.Get(), ready);
    test::PressKey(*h, Key::Space);
    // The Space pressed during the swap was dropped, not kept for later; otherwise the count would
    // be 3 here.
    EXPECT_EQ(cat->DropCount(), 2);
}

TEST_F(Dropper, TheFirstGameDealsOneThenTwoThenOnesUntilTheCatIsTapped)
{
    Start(false);
    ASSERT_TRUE(game->pause);
    EXPECT_FALSE(game->pause->ActiveSelf()) << "the first game hides the pause button";
    // The first game deals fixed levels: ONE ready and TWO next, then ONE again once the first
    // piece has fallen.
    EXPECT_EQ(cat->emojiReady->Level(), 0);
    EXPECT_EQ(cat->emojiNext->Level(), 1);
    test::Tap(*h, CatCentre()); // before the first drop a tap on the cat does nothing
    h->RunSeconds(0.4);
    EXPECT_EQ(cat->emojiReady->Level(), 0);
    test::Tap(*h, kJarMiddle);
    h->RunSeconds(0.4);
    EXPECT_EQ(cat->DropCount(), 1);
    EXPECT_EQ(cat->emojiReady->Level(), 1);
    EXPECT_EQ(cat->emojiNext->Level(), 0);
    // Now the swap works, and with it the tutorial ends: the flag is stored and the pause button
    // comes back. The load's default is false, so a missing flag would fail the check.
    test::Tap(*h, CatCentre());
    h->RunSeconds(0.4);
    EXPECT_EQ(cat->emojiReady->Level(), 0);
    EXPECT_EQ(cat->emojiNext->Level(), 1);
    EXPECT_TRUE(Saves().Load<bool>(UltillityString::TutDone, false));
    EXPECT_TRUE(game->pause->ActiveSelf());
}

// ---------------------------------------------------------------------------------------------
// Score texts

TEST_F(CoreGame, ScoreTextsShowComboWordsAndColours)
{
    Start();
    TextScore* probe = TextPooling::Ins()->SpawnText(Vec3{});
    ASSERT_NE(probe, nullptr);
    // Word and colours are copied now, because the probe returns to the pool and may be reused by
    // the cases.
    const std::vector<Color> colours = probe->colors;
    const std::string templateWord = probe->txtScore->GetText();
    const Color templateColour = probe->txtScore->GetColor();
    // The table uses score colours up to index 6.
    ASSERT_GE(colours.size(), 7u);
    // Lets the probe run out before the first case.
    h->RunSeconds(2.0);

    struct Case
    {
        int combo;
        const char* word; // nullptr: left as it was
        int wordColour;   // -1: left as it was
        int scoreColour;
    };
    // The word colour is combo - 2, at most 5, and the score colour is combo - 1, at most 6. Combo
    // 3 gives 1 and 2; combo 8 gives the same as 7. A combo of 1 colours the score but shows no
    // word, and 0 changes neither.
    const Case cases[] = {
        {0, nullptr, -1, -1},  {1, nullptr, -1, 0},       {2, "Good!", 0, 1},
        {3, "Nice!", 1, 2},    {4, "Great!", 2, 3},       {5, "Awesome!", 3, 4},
        {6, "Amazing!", 4, 5}, {7, "Spectacular!", 5, 6}, {8, "Spectacular!", 5, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.combo);
        std::vector<TextScore*> texts;
        for (int i = 0; i < 2; ++i)
            texts.push_back(TextPooling::Ins()->SpawnText(Vec3{static_cast<float>(i), 0.0f, 0.0f}));
        ASSERT_NE(texts[0], texts[1]) << "a shown text is never handed out again";
        // A text fresh from the pool still holds the template's word and colour.
        for (TextScore* t : texts)
        {
            t->txtScore->SetText(templateWord);
            t->txtScore->SetColor(templateColour);
        }
        texts[0]->SetUp(c.combo);
        texts[1]->SetUpScore(42, c.combo);
        EXPECT_EQ(texts[0]->txtScore->GetText(), c.word ? c.word : templateWord);
        EXPECT_EQ(texts[0]->txtScore->GetColor(), c.wordColour >= 0 ? colours[c.wordColour] : templateColour);
        EXPECT_EQ(texts[1]->txtScore->GetText(), "+42");
        EXPECT_EQ(texts[1]->txtScore->GetColor(),
                  c.scoreColour >= 0 ? colours[c.scoreColour] : templateColour);
        // By now the texts have grown to their full size. For combo 3 that is 1.3 for the word and
        // 1.6 for the score.
        h->RunSeconds(0.5);
        EXPECT_NEAR(texts[0]->Owner()->LocalScale().x, 1.0f + 0.1f * c.combo, 1e-4f);
        EXPECT_NEAR(texts[1]->Owner()->LocalScale().x, 1.0f + 0.2f * c.combo, 1e-4f);
        // 1.55 s in all since the texts were set up, by which time both have hidden themselves and
        // can be handed out again.
        h->RunSeconds(1.05);
        EXPECT_FALSE(texts[0]->Owner()->ActiveSelf());
        EXPECT_FALSE(texts[1]->Owner()->ActiveSelf());
    }
}

// ---------------------------------------------------------------------------------------------
// Revive

TEST_F(CoreGame, ReviveRemovesHalfThePiecesRoundedDownAndPlaysOn)
{
    struct Case
    {
        int pieces;
        int left;
    };
    // Integer halves: of 7 pieces 3 are removed and 4 stay, and of a single piece none is removed.
    for (const Case& c : {Case{7, 4}, Case{1, 1}})
    {
        SCOPED_TRACE(c.pieces);
        Start();
        // Different levels never merge.
        for (int i = 0; i < c.pieces; ++i)
            Piece(i, {-3.3f + 1.1f * static_cast<float>(i), kFloorY + 1.0f + 0.6f * static_cast<float>(i)});
        h->RunSeconds(2.0);
        ASSERT_EQ(static_cast<int>(Active().size()), c.pieces);
        // Puts the game into its over state first, which is what the revive has to undo.
        game->ShowPopupLimitBoxReached();
        game->ReviveHalfRemoveEmoji();
        // The removal takes time: at 1.45 s the game must still be over, and at 1.55 s it must be
        // running again with a full overflow countdown.
        h->RunSeconds(1.45);
        EXPECT_TRUE(game->isGameOver);
        h->RunSeconds(0.1);
        EXPECT_FALSE(game->isGameOver);
        EXPECT_FALSE(game->isGameComplete);
        EXPECT_TRUE(game->isGameStart);
        EXPECT_EQ(game->barCheckGame->timeCAl, game->barCheckGame->timeCheck);
        EXPECT_EQ(static_cast<int>(Active().size()), c.left);
        EXPECT_EQ(static_cast<int>(game->listRemove.size()), c.pieces - c.left);
        h.reset();
    }
}

} // namespace

TEST(StoredEnums, AnEquippedSkinSetOutOfRangeFallsBackForRealAndIsRepaired)
{
    // The values just outside the valid range on both sides, and two far from it.
    for (int stored : {-1, kSkinSetCount, 999, std::numeric_limits<int>::min()})
    {
        SCOPED_TRACE(stored);
        // Created before the harness, so that a warning written during start-up is caught too.
        test::LogCapture log;
        test::Harness h({.game = true, .args = {"--autoplay"}});
        Saves().Save<bool>("IsFirstOpenGame", false);
        Saves().Save<bool>(UltillityString::TutDone, true);
        // All saves are written before the scene loads, so the scene meets the bad value while it
        // sets itself up.
        Saves().Save<int>(UltillityString::SkinEquiped, stored);
        ASSERT_TRUE(h.Engine().LoadSceneNow(kSceneGame));
        CatController* cat = Singleton<CatController>::Find();
        ASSERT_NE(cat, nullptr);
        // Three drops show that the game really plays with the fallback set, not just that it
        // loads.
        ASSERT_TRUE(h.RunUntil([&] { return cat->DropCount() >= 3; }, 60.0)) << "autoplay makes drops";
        // The default of -100 differs from the expected 0, so a missing entry cannot pass for a
        // repaired one.
        EXPECT_EQ(Saves().Load<int>(UltillityString::SkinEquiped, -100), 0) << "the repaired value is stored";
        EXPECT_TRUE(log.Has(LogLevel::Warning, {"SkinEquiped", std::to_string(stored)}));
    }
}
