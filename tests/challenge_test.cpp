// Challenge mode through the real game scene: the board save and its restore, the authored
// ladder and its checks, the targets and the win, and the jar switch.
#include "ads/AdsManager.h"
#include "boosters/GamePanel.h"
#include "challenge/ChallengeMode.h"
#include "challenge/DataChallange.h"
#include "challenge/TargetChallenge.h"
#include "core/CatController.h"
#include "core/EmojiControl.h"
#include "core/GameHooks.h"
#include "core/ModeCoreControll.h"
#include "core/SystemSave.h"
#include "core/UIGameManager.h"
#include "platform/app/Paths.h"
#include "platform/core/Engine.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Physics.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/store/SaveStore.h"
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
#include "support/LogCapture.h"
#include "ui/PopupBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace
{

// A started Challenge game scene at a level (1 = the first), tutorial done.
class ChallengeGame : public ::testing::Test
{
protected:
    // Starts a fresh game at a one-based level. beforeLoad runs when the save store is open but
    // the scene has not read it yet. Passing the same saveDir to two calls makes the second game
    // continue from what the first one stored. The fixture's pointers are replaced at the end.
    void Start(int level = 1, const std::string& saveDir = {}, std::function<void()> beforeLoad = {})
    {
        // The old game has to be gone before the new one is built, all the more when both use the
        // same save directory.
        h.reset();
        h = std::make_unique<test::Harness>(test::HarnessConfig{
            .game = true, .saveDir = saveDir, .args = {"--challenge", std::to_string(level)}});
        Saves().Save<bool>(UltillityString::TutDone, true);
        if (beforeLoad) beforeLoad();
        ASSERT_TRUE(h->Engine().LoadSceneNow(kSceneGame));
        h->RunFrames(2);
        // The scene may begin with time stopped, so the test waits until the clock runs; otherwise
        // pieces would neither fall nor merge.
        ASSERT_TRUE(h->RunUntil([] { return Time::Scale() > 0.0f; }, 40.0));
        cat = Singleton<CatController>::Find();
        game = Singleton<ModeCoreControll>::Find();
        mode = ChallengeMode::Find();
        ASSERT_NE(cat, nullptr);
        ASSERT_NE(game, nullptr);
        ASSERT_NE(mode, nullptr);
    }

    // Drops a piece at a world position. A null result is reported but still returned.
    EmojiControl* Piece(int level, Vec2 world)
    {
        EmojiControl* piece = cat->SpawnEmojiSaved(level, Vec3{world.x, world.y, 0.0f}, true);
        EXPECT_NE(piece, nullptr);
        return piece;
    }

    // The pieces in the jar, in the order of the game's list, which tests of save order and uses
    // of front() and back() rely on. Empty handles, hidden pieces and the one the cat holds are
    // left out. The result is a copy, so the list may change while a caller walks it.
    std::vector<EmojiControl*> Active() const
    {
        std::vector<EmojiControl*> out;
        for (auto& handle : game->listEmojiActive)
            if (EmojiControl* piece = handle.Get();
                piece && piece->Owner()->ActiveInHierarchy() && !piece->isOnCat)
                out.push_back(piece);
        return out;
    }

    // Two equal pieces side by side on the floor: they merge within a second.
    void MergePair(int level, float x = 0.0f)
    {
        // The first piece is spawned roughly in place, because its size is known only once it
        // exists.
        EmojiControl* a = Piece(level, Vec2{x - 0.3f, -7.0f});
        // Half the width in canvas units, turned into world units. The centres then go 0.9 r to
        // each side, 1.8 r apart where touching circles would be 2 r apart, so the two overlap
        // from the start and meet without having to roll.
        float r = a->sizeEmoji.x * 0.5f / kCanvasUnitsPerWorldUnit;
        a->Owner()->SetPosition(Vec3{x - r * 0.9f, -7.0f, 0.0f});
        Piece(level, Vec2{x + r * 0.9f, -7.0f});
    }

    // Merges keep this: two pieces of level L become one of L + 1.
    long long Mass() const
    {
        // A piece of level L weighs 2^L, so a merge leaves the sum as it was: two of level 3 give
        // 8 + 8 = 16, the weight of one of level 4. A lost piece lowers the sum, which a plain
        // count could not tell from a merge.
        long long m = 0;
        for (EmojiControl* p : Active())
            m += 1ll << p->Level();
        return m;
    }

    // Owns the running game. The three pointers below lead into its scene and go stale when that
    // scene is reloaded, so a test that reloads must look them up again.
    std::unique_ptr<test::Harness> h;
    CatController* cat = nullptr;
    ModeCoreControll* game = nullptr;
    ChallengeMode* mode = nullptr;
};

// The fallback of -99 keeps a missing key apart from an empty board (0) and from the marker -1
// that some tests store.
int StoredCount()
{
    return Saves().Load<int>(SaveString::AmountEmojiSaved, -99);
}

// ---------------------------------------------------------------------------------------------
// Board save

TEST_F(ChallengeGame, SaveWritesListOrderAndRestoreMakesTheLastFirstAnnouncingWithoutPopup)
{
    // Declared outside both games, so the directory outlives the first and the second can read it.
    test::TempDir dir;
    Start(1, dir.Path());
    // Empties the jar and then the list, so the three pieces below get the ids 0, 1 and 2.
    for (EmojiControl* p : Active())
        p->Owner()->SetActive(false);
    game->listEmojiActive.clear();
    Piece(3, Vec2{-3.0f, -6.0f});
    Piece(0, Vec2{0.0f, -6.0f});
    Piece(5, Vec2{3.0f, -6.0f});
    game->SaveChallenge();
    // Ids follow the order of the list, not level or position: 3, 0, 5 as spawned.
    EXPECT_EQ(StoredCount(), 3);
    EXPECT_EQ(Saves().Load<int>("ElementType0", -1), 3);
    EXPECT_EQ(Saves().Load<int>("ElementType1", -1), 0);
    EXPECT_EQ(Saves().Load<int>("ElementType2", -1), 5);
    EXPECT_NEAR(Saves().Load<Vec3>("ElementPos2", Vec3{}).x, 3.0f, 1e-4f);

    // The second game reads the same store. It restores from the last id down to the first, so 3,
    // 0, 5 comes back as 5, 0, 3.
    Start(1, dir.Path());
    std::vector<int> restored;
    for (EmojiControl* p : Active())
        restored.push_back(p->Level());
    EXPECT_EQ(restored, (std::vector<int>{5, 0, 3}));
    // The restored SIX lights its icon but opens no new-level popup.
    GamePanel* panel = Singleton<GamePanel>::Find();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->listsEmoji[5]->GetColor(), Color::White());
    if (UIGameManager* ui = game->uIManager.Get(); ui && ui->popupNewEmoji)
    {
        EXPECT_FALSE(ui->popupNewEmoji->ActiveSelf());
    }
}

TEST(BoardSave, DamagedStoreRestoresOnlyTheValidEntriesAndNamesTheKey)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        // Fills the store with one kind of damage.
        std::function<void(SaveStore&)> write;
        int restored;
        std::string warned; // a warning line contains this
        // Shows what the restore does to the count: an impossible count is reset to 0, while a bad
        // entry leaves the count as it was.
        int countAfter;     // the stored count after the restore
    };
    // Writes a valid entry of level 2 inside the jar. The damaged cases overwrite part of one, so
    // just a single field is wrong, and every survivor must still be of level 2.
    auto good = [](SaveStore& s, int id)
    {
        s.Save<int>("ElementType" + std::to_string(id), 2);
        s.Save<Vec3>("ElementPos" + std::to_string(id), Vec3{0.5f * id, -6.0f, 0});
    };
    const std::vector<Case> cases = {
        {"count -5", [](SaveStore& s) { s.Save<int>("AmountEmojiSaved", -5); }, 0,
         "\"AmountEmojiSaved\" is -5", 0},
        {"count 2^31-1",
         [&](SaveStore& s)
         {
             // The entry itself is valid, but nothing is restored: a count this large rejects the
             // whole board instead of being used as a loop limit.
             good(s, 0);
             s.Save<int>("AmountEmojiSaved", std::numeric_limits<int>::max());
         },
         0, "\"AmountEmojiSaved\" is 2147483647", 0},
        {"id 1 of 3 missing",
         [&](SaveStore& s)
         {
             // Ids 0 and 2 are written and 1 is left out. Both come back, so a gap is skipped and
             // does not end the reading.
             good(s, 0);
             good(s, 2);
             s.Save<int>("AmountEmojiSaved", 3);
         },
         2, "\"ElementType1\" is missing", 3},
        {"level 12",
         [&](SaveStore& s)
         {
             good(s, 0);
             good(s, 1);
             // 12 is the first value past the top level, as levels run from 0 to 11; the next case
             // takes -1, the first one below the range.
             s.Save<int>("ElementType1", 12);
             s.Save<int>("AmountEmojiSaved", 2);
         },
         1, "\"ElementType1\" is 12", 2},
        {"level -1",
         [&](SaveStore& s)
         {
             good(s, 0);
             s.Save<int>("ElementType0", -1);
             s.Save<int>("AmountEmojiSaved", 1);
         },
         0, "\"ElementType0\" is -1", 1},
        {"level a string",
         [&](SaveStore& s)
         {
             good(s, 0);
             // A value of the wrong type gets the same treatment and warning as a missing one.
             s.Save("ElementType0", "SIX");
             s.Save<int>("AmountEmojiSaved", 1);
         },
         0, "\"ElementType0\" is missing or not an integer", 1},
        {"position NaN",
         [&](SaveStore& s)
         {
             good(s, 0);
             // NaN compares false with any bound, so a test for "below the minimum or above the
             // maximum" would not catch it; it needs a case apart from the infinities.
             s.Save<Vec3>("ElementPos0", Vec3{nan, 0, 0});
             s.Save<int>("AmountEmojiSaved", 1);
         },
         0, "\"ElementPos0\"", 1},
        {"position +Inf",
         [&](SaveStore& s)
         {
             good(s, 0);
             s.Save<Vec3>("ElementPos0", Vec3{0, inf, 0});
             s.Save<int>("AmountEmojiSaved", 1);
         },
         0, "\"ElementPos0\"", 1},
        {"position -Inf",
         [&](SaveStore& s)
         {
             good(s, 0);
             s.Save<Vec3>("ElementPos0", Vec3{-inf, 0, 0});
             s.Save<int>("AmountEmojiSaved", 1);
         },
         0, "\"ElementPos0\"", 1},
        {"position 1e30",
         [&](SaveStore& s)
         {
             good(s, 0);
             // Finite, unlike the values before it, so it has to be stopped by the jar's bounds.
             // The expected text runs on to the bracket because the warning also gives the
             // position.
             s.Save<Vec3>("ElementPos0", Vec3{1e30f, 0, 0});
             s.Save<int>("AmountEmojiSaved", 1);
         },
         0, "\"ElementPos0\" (", 1},
        {"position outside the jar",
         [&](SaveStore& s)
         {
             good(s, 0);
             good(s, 1);
             // Well below the lower bound of -8.5 that is passed to ReadBoard; the valid entry 0
             // is still restored.
             s.Save<Vec3>("ElementPos1", Vec3{0, -30, 0});
             s.Save<int>("AmountEmojiSaved", 2);
         },
         1, "outside the jar", 2},
        {"position not a vector",
         [&](SaveStore& s)
         {
             good(s, 0);
             s.Save<int>("ElementPos0", 7);
             s.Save<int>("AmountEmojiSaved", 1);
         },
         0, "\"ElementPos0\" is missing", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A store in memory for each case, so nothing carries over from the one before.
        SaveStore store(":memory:");
        c.write(store);
        // Capture starts after the damage is written, so the log holds what the reading reports.
        test::LogCapture log;
        auto board = SystemSave::ReadBoard(store, Vec2{-5, -8.5f}, Vec2{5, 10});
        EXPECT_EQ(static_cast<int>(board.size()), c.restored);
        EXPECT_TRUE(log.Has(LogLevel::Warning, {c.warned})) << log.Text();
        EXPECT_EQ(store.Load<int>("AmountEmojiSaved", -99), c.countAfter);
        for (const SavedEmoji& e : board)
            EXPECT_EQ(e.type, 2);
    }
}

// A writer killed at random moments leaves the last whole board, never a mix of two.
TEST(BoardSave, WriterKilledAtRandomLeavesOneWholeBoard)
{
    test::TempDir dir;
    const std::string path = dir.Path() + "/board.db";
    // A fixed seed gives the same sequence of delays in each run of the test.
    std::mt19937 rng(7);
    // All rounds use the same file and each writer starts again at k = 1. If a writer dies before
    // its first board is stored, the board of the round before is still there, and it must be
    // whole too.
    for (int round = 0; round < 8; ++round)
    {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child does nothing but write boards until it is killed; the endless loop keeps it
        // from running on into the parent's part of the test.
        if (child == 0)
        {
            SaveStore store(path);
            for (int k = 1;; ++k)
            {
                // Board k: k % 40 + 1 pieces, every entry says k.
                std::vector<SavedEmoji> board(static_cast<size_t>(k % 40 + 1),
                                              SavedEmoji{k % 12, Vec3{static_cast<float>(k), 0, 0}});
                SystemSave::WriteBoard(store, board);
            }
        }
        // Between 2 and just under 42 ms, so the kill falls at different points of the writing.
        usleep(2000 + static_cast<useconds_t>(rng() % 40000));
        // SIGKILL cannot be caught, so the child gets no chance to finish a write or close its
        // store.
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child has really ended before the parent opens the same file.
        waitpid(child, &status, 0);
        SaveStore store(path);
        const int n = store.Load<int>("AmountEmojiSaved", 0);
        // The bounds are huge because x carries k, which would soon lie outside a real jar and be
        // dropped.
        auto board = SystemSave::ReadBoard(store, Vec2{-1e9f, -1e9f}, Vec2{1e9f, 1e9f});
        ASSERT_EQ(static_cast<int>(board.size()), n) << "round " << round;
        // No board was completed yet, so there is no front piece to read k from.
        if (n == 0) continue;
        const int k = static_cast<int>(board.front().pos.x);
        EXPECT_EQ(n, k % 40 + 1) << "round " << round;
        for (const SavedEmoji& e : board)
        {
            EXPECT_EQ(static_cast<int>(e.pos.x), k);
            EXPECT_EQ(e.type, k % 12);
        }
    }
}

// Two events that save the board, each tried once when saving is wanted and once when it must not
// happen. The expected count is 2 for the two pieces, or the 0 written at the start if nothing was
// stored.
TEST_F(ChallengeGame, PauseAndQuitStoreTheBoardExceptDuringASwitchOrAfterGameOver)
{
    struct Case
    {
        const char* name;
        bool quit;
        bool inSwitch;
        bool gameOver;
        int stored; // pieces stored afterwards
    };
    const Case cases[] = {
        {"pause in play", false, false, false, 2},
        {"pause in a switch", false, true, false, 0},
        {"quit in play", true, false, false, 2},
        {"quit after game over", true, false, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Start();
        // A known value to start from, so that 0 afterwards means the event stored no pieces.
        Saves().Save<int>(SaveString::AmountEmojiSaved, 0);
        // Different levels placed well apart, so they cannot merge and change the count.
        Piece(6, Vec2{-2.5f, -6.5f});
        Piece(8, Vec2{2.5f, -6.0f});
        h->RunFrames(3);
        // The flag alone stands for a switch here; no real one is started.
        mode->isNextingChallenge = c.inSwitch;
        if (c.gameOver) game->ShowPopupLimitBoxReached();
        if (c.quit)
        {
            h->Quit();
            // The app has shut down, so the file is opened again directly. This also shows that
            // the board reached the disk and not just the running store.
            SaveStore store(h->SaveDir() + "/save.db");
            EXPECT_EQ(store.Load<int>(SaveString::AmountEmojiSaved, -99), c.stored);
            continue;
        }
        h->Pause();
        EXPECT_EQ(StoredCount(), c.stored);
        mode->isNextingChallenge = false;
    }
}

// ---------------------------------------------------------------------------------------------
// The ladder

TEST(Ladder, CommittedLadderLoadsWithFiftyLevelsOfRisingPrizes)
{
    std::string error;
    auto ladder = DataChallange::Load(Paths::Resolve().Data("challenge.json"), &error);
    ASSERT_TRUE(ladder) << error;
    ASSERT_EQ(ladder->levels.size(), 50u);
    EXPECT_FALSE(ladder->backgrounds.empty());
    // Starts at 1 to compare each level with the one before. Equal prizes pass; a drop does not.
    for (size_t i = 1; i < ladder->levels.size(); ++i)
        EXPECT_GE(ladder->levels[i].coinBonus, ladder->levels[i - 1].coinBonus) << "level " << i;
}

TEST(Ladder, EachBadFieldIsNamedWithFileAndLevel)
{
    const std::string target = R"({"typeEmoji": "FIVE", "amount": 2})";
    // Builds a level from raw JSON text, not from typed values, so a case can put a string where a
    // number belongs or leave a list empty.
    auto level = [&](const std::string& id, const std::string& coins, const std::string& targets)
    {
        return R"({"idLvl": )" + id + R"(, "coinBonus": )" + coins + R"(, "requireChallenges": )" + targets +
               "}";
    };
    const std::string bg = R"([{"name": "Sky", "colors": ["#DFF3FF", "#A9D8F5"]}])";
    auto file = [&](const std::string& levels, const std::string& backgrounds)
    { return R"({"levels": )" + levels + R"(, "backgrounds": )" + backgrounds + "}"; };
    // A valid level 0, used where the fault lies elsewhere in the file, so the error can come from
    // nothing else.
    const std::string ok = level("0", "10", "[" + target + "]");
    struct Case
    {
        const char* name;
        std::string text;
        // Parts that the message must contain, usually the path to the entry and the name of the
        // field, so whoever edits the ladder can find the mistake.
        std::vector<std::string> named; // all in the error
    };
    const std::vector<Case> cases = {
        {"no levels", file("[]", bg), {"levels"}},
        {"idLvl not its index",
         file("[" + ok + "," + level("5", "10", "[" + target + "]") + "]", bg),
         {"levels[1]", "idLvl"}},
        {"coins below 0",
         file("[" + level("0", "-1", "[" + target + "]") + "]", bg),
         {"levels[0]", "coinBonus"}},
        {"no targets", file("[" + level("0", "10", "[]") + "]", bg), {"levels[0]", "requireChallenges"}},
        {"five targets",
         file("[" +
                  level("0", "10",
                        "[" + target + "," + target + "," + target + "," + target + "," + target + "]") +
                  "]",
              bg),
         {"levels[0]", "requireChallenges"}},
        {"target ONE",
         file("[" + level("0", "10", R"([{"typeEmoji": "ONE", "amount": 1}])") + "]", bg),
         {"levels[0].requireChallenges[0]", "typeEmoji"}},
        {"unknown level",
         file("[" + level("0", "10", R"([{"typeEmoji": "SIXX", "amount": 1}])") + "]", bg),
         {"levels[0].requireChallenges[0]", "typeEmoji", "SIXX"}},
        {"amount 0",
         file("[" + level("0", "10", R"([{"typeEmoji": "SIX", "amount": 0}])") + "]", bg),
         {"levels[0].requireChallenges[0]", "amount"}},
        {"amount a string",
         file("[" + level("0", "10", R"([{"typeEmoji": "SIX", "amount": "2"}])") + "]", bg),
         {"levels[0].requireChallenges[0]", "amount"}},
        {"no background", file("[" + ok + "]", "[]"), {"backgrounds"}},
        {"bad colour",
         file("[" + ok + "]", R"([{"name": "x", "colors": ["red", "#000000"]}])"),
         {"backgrounds[0]", "colors"}},
    };
    test::TempDir dir;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path() + "/challenge.json";
        // The temporary stream is destroyed at the end of this statement, so the text is flushed
        // and the file closed before Load opens it. Opening it also discards the text of the case
        // before.
        std::ofstream(path) << c.text;
        std::string error;
        EXPECT_FALSE(DataChallange::Load(path, &error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        for (const std::string& part : c.named)
            EXPECT_NE(error.find(part), std::string::npos) << error;
    }
}

// ---------------------------------------------------------------------------------------------
// Targets and the win

TEST_F(ChallengeGame, AMergeAdvancesTheFirstOpenMatchingTargetAndItsTileOnlyWhenTheCopyArrives)
{
    Start();
    // Each entry is a level and the amount still wanted. Two entries ask for level 3, so the test
    // can see which of them a merge counts towards.
    mode->requireCurr = {{3, 1}, {3, 2}, {5, 1}};
    // The panel has to be given three tiles to match the replaced targets before it is updated.
    if (TargetChallenge* panel = mode->targetChallenge.Get()) panel->Setup(3);
    mode->UpdateTargetChallenge();
    TargetElementUI* second = mode->targetChallenge->Tile(1);
    ASSERT_NE(second, nullptr);

    MergePair(1); // makes a THREE: no target
    ASSERT_TRUE(h->RunUntil([&] { return game->MergeCount() >= 1; }, 5.0));
    EXPECT_EQ(mode->requireCurr[0].amount, 1);

    // Two of level 2 make one of level 3. The first entry falls from 1 to 0 and the second stays
    // at 2, so one merge counts once.
    MergePair(2, -2.0f); // a FOR: the first entry
    ASSERT_TRUE(h->RunUntil([&] { return mode->requireCurr[0].amount == 0; }, 5.0));
    EXPECT_EQ(mode->requireCurr[1].amount, 2);
    EXPECT_FALSE(game->isGameComplete);
    // A copy of the merged piece flies to the tile, and emojiOpenLock refers to that copy.
    ASSERT_NE(mode->emojiOpenLock.Get(), nullptr);
    EXPECT_TRUE(mode->emojiOpenLock->isFakeEmojiLock);
    TargetElementUI* first = mode->targetChallenge->Tile(0);
    // The amount has already dropped in requireCurr; the tile still shows the old number and is
    // marked done when the copy lands.
    EXPECT_EQ(first->txtAmount->GetText(), "1"); // not yet: the copy is flying
    ASSERT_TRUE(h->RunUntil([&] { return first->gOdone->ActiveSelf(); }, 3.0));

    // The first entry is at 0 and no longer open, so this merge goes to the second, which falls
    // from 2 to 1.
    MergePair(2, 2.0f); // the next FOR: the second entry
    ASSERT_TRUE(h->RunUntil([&] { return mode->requireCurr[1].amount == 1; }, 5.0));
    (void)second;
}

TEST_F(ChallengeGame, TheLastTargetWinsAtOnceWithTheMergedPieceAsLock)
{
    Start();
    // A single target that one merge of two level 3 pieces fulfils, so the win follows from that
    // merge alone.
    mode->requireCurr = {{4, 1}};
    mode->targetChallenge->Setup(1);
    const size_t before = game->listEmojiActive.size();
    MergePair(3);
    ASSERT_TRUE(h->RunUntil([&] { return game->isGameComplete; }, 5.0));
    EmojiControl* lock = mode->emojiOpenLock.Get();
    ASSERT_NE(lock, nullptr);
    EXPECT_FALSE(lock->isFakeEmojiLock); // the merged piece itself, no copy
    EXPECT_EQ(lock->Level(), 4);
    // Here the tile is done straight away, unlike an ordinary target, whose tile waits for a
    // flying copy.
    EXPECT_TRUE(mode->targetChallenge->Tile(0)->gOdone->ActiveSelf());
    (void)before;
}

// ---------------------------------------------------------------------------------------------
// The jar switch

TEST_F(ChallengeGame, ThreeSwitchesAlternateTheJarsAndScrollOneJarStepEach)
{
    Start();
    // Positions are compared with the values at the start, since yBinh grows by one step with each
    // switch.
    const float y0 = mode->yBinh;
    const float yCat = mode->yCat;
    const ChallengeMode::TypeBinh expected[] = {ChallengeMode::TypeBinh::Binh, ChallengeMode::TypeBinh::Binh1,
                                                ChallengeMode::TypeBinh::Binh};
    for (int s = 0; s < 3; ++s)
    {
        SCOPED_TRACE(s);
        // A marker that no save writes, so the checks below can tell whether the board was stored
        // again.
        Saves().Save<int>(SaveString::AmountEmojiSaved, -1);
        MergePair(1, 0.0f);
        // The merge count runs on through the switches, so turn s waits for a total of s + 1.
        ASSERT_TRUE(h->RunUntil([&] { return game->MergeCount() >= s + 1; }, 5.0));
        // The switch is started directly, without a win, so the piece that acts as the lock has to
        // be supplied by hand.
        mode->emojiOpenLock = Active().back();
        mode->NextChallenge();
        EXPECT_TRUE(mode->isNextingChallenge);
        EXPECT_EQ(mode->typeBinh, expected[s]);
        ASSERT_TRUE(h->RunUntil([&] { return !mode->isNextingChallenge; }, 15.0));
        EXPECT_FLOAT_EQ(mode->yBinh, y0 + ChallengeMode::kJarStep * static_cast<float>(s + 1));
        // The jar just left is binh after the first and third switch and binh1 after the second.
        // It is moved one step below the current one, ready for the next switch: with yBinh at
        // 2110 it stands at -2110 - 2110 = -4220.
        RectTransform* left = (s % 2 == 0 ? mode->binh : mode->binh1).Get();
        EXPECT_FLOAT_EQ(left->AnchoredPosition().y, -ChallengeMode::kJarStep - mode->yBinh);
        EXPECT_FLOAT_EQ(cat->rect()->AnchoredPosition().y, yCat - mode->yBinh);
        // The marker is still there at the moment the switch ends; the save follows within the
        // next 0.6 s.
        EXPECT_EQ(StoredCount(), -1); // not yet
        h->RunSeconds(0.6);
        EXPECT_GE(StoredCount(), 1);
    }
    // Three steps of 2110 each. Checking the sum as a number also catches a change to the step
    // itself, which the checks in the loop would follow.
    EXPECT_FLOAT_EQ(mode->yBinh - y0, 6330.0f);
}

TEST_F(ChallengeGame, EveryPieceFallsIntoTheNewJar)
{
    struct Case
    {
        const char* name;
        int level;
        int count;
    };
    const Case cases[] = {{"a full jar of ONEs", 0, 90}, {"big pieces", 9, 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Start();
        // Equal pieces must not merge here: they stand apart in rows, and merging is off.
        Physics2D::IgnoreLayerCollision(8, 8, false);
        float r = c.level == 0 ? 0.45f : 2.0f;
        // How many fit side by side in a width of 8.6 with a gap of 0.05. For ONEs 8.6 / 0.95
        // gives 9, so 90 pieces fill ten rows; for big pieces 8.6 / 4.05 gives 2, so five take
        // three rows.
        int perRow = static_cast<int>(8.6f / (2.0f * r + 0.05f));
        for (int i = 0; i < c.count; ++i)
            Piece(c.level, Vec2{-4.3f + r + (2 * r + 0.05f) * (i % perRow),
                                -7.5f + r + (2 * r + 0.1f) * (i / perRow)});
        game->isGameComplete = true; // no merges during the set-up
        // Big pieces that meet in the fall may merge: no new-piece popup must wait for a tap.
        for (int level = 0; level < 12; ++level)
            cat->typeAppear.push_back(static_cast<TYPEEINMOJI>(level));
        h->RunSeconds(1.0);
        game->isGameComplete = false;
        // Taken after merging is allowed again but before another frame runs, so it describes
        // exactly the board that the switch starts with.
        const long long mass = Mass();
        mode->emojiOpenLock = Active().front();
        mode->NextChallenge();
        ASSERT_TRUE(h->RunUntil([&] { return !mode->isNextingChallenge; }, 15.0));
        // Time for the pieces to come to rest after the switch, before their positions are judged.
        h->RunSeconds(2.0);
        // The new jar stands where the first one stood: every piece is inside it again.
        int inside = 0;
        for (EmojiControl* p : Active())
        {
            Vec3 w = p->Owner()->Position();
            // Slightly inside or at the jar's edges in world units; a piece that slipped through a
            // wall or the floor fails one of the limits.
            if (std::fabs(w.x) < 4.6f && w.y > -8.1f && w.y < 9.6f) ++inside;
        }
        // Compared with the pieces there are now, because merges in the fall lower their number. A
        // piece that vanished would go unnoticed here, so the mass is checked as well.
        EXPECT_EQ(static_cast<size_t>(inside), Active().size());
        EXPECT_EQ(Mass(), mass); // merges may have joined some, none was lost
    }
}

} // namespace

namespace
{

// ---------------------------------------------------------------------------------------------
// The result popups

class ChallengeResults : public ChallengeGame
{
protected:
    UIGameManager* Ui() const { return game->uIManager.Get(); }

    // Wins the level in play with one merge.
    void Win()
    {
        // Replaces the level's own targets with one that a single merge meets, whatever level was
        // started.
        mode->requireCurr = {{4, 1}};
        mode->targetChallenge->Setup(1);
        MergePair(3);
        ASSERT_TRUE(h->RunUntil([&] { return game->isGameComplete; }, 5.0));
    }

    // Clicks a button of a popup once the popup takes taps.
    void Click(const Handle<GameObject>& popup, const char* button)
    {
        // Waits until the popup is visible and past the stage where it ignores taps, then calls
        // the button's event directly. The button is looked up inside the popup, because names
        // such as btnRetry occur in more than one.
        ASSERT_TRUE(popup);
        ASSERT_TRUE(h->RunUntil(
            [&]
            {
                PopupBase* base = popup->GetComponent<PopupBase>();
                return popup->ActiveInHierarchy() && base && base->AcceptsTaps();
            },
            5.0))
            << button;
        popup->FindChild(button)->GetComponent<Button>()->onClick.Invoke();
    }

    // True once a game controller other than the old one exists. During the load there may be
    // none, which counts as not yet. The old pointer is compared but not followed, as its object
    // may be gone.
    bool SceneReloaded(ModeCoreControll* old)
    {
        return h->RunUntil(
            [&] { return Singleton<ModeCoreControll>::Find() && Singleton<ModeCoreControll>::Find() != old; },
            10.0);
    }
};

TEST_F(ChallengeResults, CompletePaysOnOpeningKeepsTheHigherProgressAndStoresTheBoardAsAtTheWin)
{
    // Start counts from 1 while ids count from 0, hence id 4. The stored progress of 7 lies above
    // it, so winning must leave it alone.
    Start(5); // level id 4
    Saves().Save<int>(UltillityString::LevelChallengeComplete, 7);
    // Read before the win, so the difference is the prize of this level alone.
    const int coins = DataManager::Ins()->user.coinUser();
    Win();
    ASSERT_TRUE(h->RunUntil([&] { return Ui()->levelChallengeComplete->ActiveSelf(); }, 3.0));
    // The prize is paid as the popup opens, before any button is pressed.
    EXPECT_EQ(DataManager::Ins()->user.coinUser(), coins + LadderLevel(4).coinBonus);
    EXPECT_EQ(Saves().Load<int>(UltillityString::LevelChallengeComplete, -1), 7);
    // What Next Level carries and what Home leaves behind: the board as it stands at the win.
    h->RunFrames(2);
    EXPECT_EQ(StoredCount(), static_cast<int>(Active().size()));
    // The merged piece of level 4 is the first entry in the stored board, so the save was made
    // after the merge.
    EXPECT_EQ(Saves().Load<int>("ElementType0", -1), 4);

    Click(Ui()->levelChallengeComplete, "btnNextLevel");
    ASSERT_TRUE(h->RunUntil([&] { return mode->isNextingChallenge; }, 5.0));
    // The id moves from 4 to 5, and the label shows it counted from 1.
    EXPECT_EQ(GlobalConfig::Ins()->lvlChallengeCurr, 5);
    EXPECT_EQ(Singleton<GamePanel>::Find()->txtLevel->GetText(), "Level 6");
}

TEST_F(ChallengeResults, NextOnTheLastLevelReplaysItInTheOtherJar)
{
    std::string error;
    // The ladder's length is read from its file, so the test still starts at the last level when
    // levels are added. As Start counts from 1, the size is itself the last level.
    Start(static_cast<int>(
        DataChallange::Load(Paths::Resolve().Data("challenge.json"), &error)->levels.size()));
    Saves().Save<int>(UltillityString::LevelChallengeComplete, 3);
    Win();
    ASSERT_TRUE(h->RunUntil([&] { return Ui()->levelChallengeComplete->ActiveSelf(); }, 3.0));
    // Here the stored 3 is below the level won, so progress rises to the last id.
    EXPECT_EQ(Saves().Load<int>(UltillityString::LevelChallengeComplete, -1), LadderSize() - 1);
    Click(Ui()->levelChallengeComplete, "btnNextLevel");
    ASSERT_TRUE(h->RunUntil([&] { return mode->isNextingChallenge; }, 5.0));
    EXPECT_EQ(GlobalConfig::Ins()->lvlChallengeCurr, LadderSize() - 1);
    EXPECT_EQ(mode->typeBinh, ChallengeMode::TypeBinh::Binh);
    // Win had cut the targets down to one. Their number must match the ladder again, which shows
    // that the level was set up anew.
    EXPECT_EQ(mode->requireCurr.size(), LadderLevel(LadderSize() - 1).requireChallenges.size());
}

TEST_F(ChallengeResults, AWinDuringASwitchOpensItsPopupWhenTheSwitchEnds)
{
    Start();
    Win();
    Click(Ui()->levelChallengeComplete, "btnNextLevel");
    ASSERT_TRUE(h->RunUntil([&] { return mode->isNextingChallenge; }, 5.0));
    // Reports a second win while the jars are still moving. The popup has to be held back and then
    // open without another call.
    game->ShowPopupChallengeWinLose(true);
    h->RunFrames(2);
    EXPECT_FALSE(Ui()->levelChallengeComplete->ActiveSelf());
    ASSERT_TRUE(h->RunUntil([&] { return !mode->isNextingChallenge; }, 15.0));
    h->RunFrames(2);
    EXPECT_TRUE(Ui()->levelChallengeComplete->ActiveSelf());
}

TEST_F(ChallengeResults, GivingUpDeletesTheBoardBeforeTheFailPopupAndRetryReplaysTheLevelEmpty)
{
    Start(3);
    Piece(5, Vec2{-2.0f, -6.5f});
    Piece(7, Vec2{2.0f, -6.0f});
    game->SaveChallenge();
    ASSERT_EQ(StoredCount(), 2);
    game->ShowPopupLimitBoxReached();
    // The confirm popup is opened directly after the limit popup, so the test need not find its
    // way there by taps.
    UIGameManager::Show(Ui()->popupConfirmChallange, "popupConfirmChallange");
    Click(Ui()->popupConfirmChallange, "btnGiveup");
    // The board is deleted first and the fail popup opens later; the next line catches the time
    // between the two.
    ASSERT_TRUE(h->RunUntil([&] { return StoredCount() == 0; }, 5.0));
    EXPECT_FALSE(Ui()->levelChallengeFail->ActiveSelf());
    ASSERT_TRUE(h->RunUntil([&] { return Ui()->levelChallengeFail->ActiveSelf(); }, 5.0));

    Click(Ui()->levelChallengeFail, "btnRetry");
    ModeCoreControll* old = game;
    ASSERT_TRUE(SceneReloaded(old));
    h->RunFrames(3);
    // Active() reads through this pointer, which still leads into the scene that was replaced.
    game = Singleton<ModeCoreControll>::Find();
    EXPECT_EQ(GlobalConfig::Ins()->lvlChallengeCurr, 2);
    EXPECT_EQ(GlobalConfig::Ins()->modeCurr, ModePlay::Challenge);
    // Both the jar and the store must be empty, or the retry would start with the pieces of the
    // lost game.
    EXPECT_TRUE(Active().empty());
    EXPECT_EQ(StoredCount(), 0);
}

TEST_F(ChallengeResults, PlayOnWithoutARewardKeepsTheOfferOpen)
{
    Start();
    game->ShowPopupLimitBoxReached();
    UIGameManager::Show(Ui()->popupConfirmChallange, "popupConfirmChallange");
    EXPECT_EQ(GlobalConfig::Ins()->popupOpening, PopupOpening::LimitReached);
    if (AdsManager* ads = AdsManager::Instance.Get())
        ads->IsRemoveAds(); // the sandbox serves no reward unasked
    // Lets the popup finish opening, so the press is not refused merely because it came too early.
    h->RunSeconds(1.0);
    Ui()->popupConfirmChallange->FindChild("btnPlayon")->GetComponent<Button>()->onClick.Invoke();
    h->RunSeconds(0.5);
    EXPECT_TRUE(Ui()->popupConfirmChallange->ActiveSelf());
}

TEST_F(ChallengeResults, SettingsRetryDeletesTheStoredBoard)
{
    Start();
    Piece(5, Vec2{0.0f, -6.5f});
    game->SaveChallenge();
    // Makes sure that there is a stored board, so the 0 further down can come only from the retry.
    ASSERT_EQ(StoredCount(), 1);
    UIGameManager::Show(Ui()->popupSetting, "popupSetting");
    Click(Ui()->popupSetting, "btnRetry");
    ASSERT_TRUE(h->RunUntil([&] { return StoredCount() == 0; }, 5.0));
}

} // namespace

namespace
{

// Looks up the current SDK system at each call, since it changes with the harness. It needs a
// running app, because the pointer is followed without a check.
sdk::SdkSystem& h_sdk()
{
    return *sdk::SdkSystem::Current();
}

// A scene load or a quit in the middle of any stage of the switch: nothing left behind touches
// the freed scene (the sanitizer build checks it), and the next scene plays.
TEST_F(ChallengeGame, LeavingInTheMiddleOfASwitchTouchesNothingFreed)
{
    struct Case
    {
        const char* name;
        // Chosen so that each case interrupts a different stage: the lift, the wait, the shake or
        // the scroll. If the stages change in length, these times have to move with them.
        double after; // real seconds into the switch
        bool quit;
    };
    const Case cases[] = {
        {"load in the lift", 0.3, false},  {"load in the 1 s wait", 1.0, false},
        {"load in the shake", 1.8, false}, {"load in the scroll", 3.0, false},
        {"quit in the wait", 1.0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Start();
        Piece(4, Vec2{-2.0f, -6.5f});
        Piece(6, Vec2{2.0f, -6.0f});
        h->RunFrames(10);
        mode->emojiOpenLock = Active().back();
        mode->NextChallenge();
        h->RunSeconds(c.after);
        if (c.quit)
        {
            // After quitting there is no scene left to ask; the case passes if the shutdown goes
            // through.
            h->Quit();
            continue;
        }
        h->Engine().LoadSceneAsync(kSceneGame);
        h->RunSeconds(3.0);
        // Looked up again, since mode still points into the scene that was left.
        ASSERT_NE(ChallengeMode::Find(), nullptr);
        EXPECT_FALSE(ChallengeMode::Find()->isNextingChallenge);
        // This setting is static and outlives a scene, so a switch cut short must not leave
        // physics stopped for the next one.
        EXPECT_TRUE(Physics2D::AutoSimulation());
    }
}

TEST_F(ChallengeGame, EnablingLogsTheLevelEvent)
{
    Start(7);
    // Looks through the recorded events for the name, which carries the level counted from 1. It
    // is polled because the event need not be there as soon as Start returns.
    auto logged = []
    {
        for (const auto& r : h_sdk().Sink().Records())
            if (r.name == "Level_7_Challenge") return true;
        return false;
    };
    EXPECT_TRUE(h->RunUntil(logged, 5.0));
}

} // namespace

namespace
{

TEST_F(ChallengeResults, QuittingWhileTheGiveUpOfferShowsDeletesTheBoard)
{
    Start();
    Piece(5, Vec2{0.0f, -6.5f});
    game->SaveChallenge();
    // The board is in the store before the quit, so the final 0 means it was deleted; a key that
    // is missing altogether would read as -99.
    ASSERT_EQ(StoredCount(), 1);
    game->ShowPopupLimitBoxReached();
    UIGameManager::Show(Ui()->popupConfirmChallange, "popupConfirmChallange");
    h->RunFrames(3);
    h->Quit();
    // Read from the file after the app has closed, which is what the next launch would find.
    SaveStore store(h->SaveDir() + "/save.db");
    EXPECT_EQ(store.Load<int>(SaveString::AmountEmojiSaved, -99), 0);
}

} // namespace
