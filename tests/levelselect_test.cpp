// The Challenge level list in a scene of its own: the marks by stored progress, the locked
// overlay taking the tap, the level-info popup's rows and prize, and Play starting the level.
#include "challenge/ChallengeMode.h"
#include "challenge/ChangllengeLevel.h"
#include "challenge/ChangllengeLevelBuild.h"
#include "challenge/DataChallange.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiBuild.h"
#include "state/GameEnums.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"
#include "support/Harness.h"
#include "support/InputDriver.h"
#include "support/Layout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace
{

// Puts the challenge level list alone in a scene and compares its widgets with the stored progress
// and the ladder's data. Each test begins with Start, which makes a fresh harness, writes the save
// values and loads a scene whose builder fills `parts`; Button and Info reach the widgets through
// that struct, so they work only after Start. A test then taps a button or calls its handler, lets
// frames run and reads the widgets, GlobalConfig or the running ChallengeMode.
constexpr int kListScene = 7;

class LevelList : public ::testing::Test
{
protected:
    // `progress` is the id of the last cleared level, counted from 0, and -1 stands for none: with
    // 2, levels 0 to 2 are cleared and 3 is open.
    void Start(int progress, bool developer = false)
    {
        // Destroys the previous harness first. The assignment below alone would build the new one
        // while the old one was still alive, which matters in tests that call Start in a loop.
        h.reset();
        std::vector<std::string> args;
        if (developer) args.push_back("--developer");
        h = std::make_unique<test::Harness>(test::HarnessConfig{.game = true, .args = args});
        // Saved before the scene is loaded, so that the list is built with this progress already
        // in place.
        Saves().Save<int>(UltillityString::LevelChallengeComplete, progress);
        Saves().Save<bool>(UltillityString::TutDone, true);
        h->Engine().RegisterScene(kListScene, "LevelList",
                                  [this](Scene&)
                                  {
                                      Canvas* canvas = ui::CreateCanvas("Canvas", 0);
                                      parts = challengeui::BuildChangllengeLevel(canvas->Owner(),
                                                                                 canvas->Owner());
                                      parts.panel->Owner()->SetActive(true);
                                  });
        // Runs the builder registered above, which fills `parts`; nothing may read that struct
        // earlier.
        ASSERT_TRUE(h->Engine().LoadSceneNow(kListScene));
        h->RunFrames(3);
        ASSERT_TRUE(h->RunUntil([] { return Time::Scale() > 0.0f; }, 40.0));
        // One button per ladder level, so a level id can be used directly as an index in Button.
        ASSERT_EQ(static_cast<int>(parts.panel->listLevel.size()), LadderSize());
    }

    ButtonLevel* Button(int id) const { return parts.panel->listLevel[static_cast<size_t>(id)].Get(); }
    InfoLevel* Info() const { return parts.infoLevel->GetComponent<InfoLevel>(); }

    std::unique_ptr<test::Harness> h;
    challengeui::LevelListParts parts;
};

TEST_F(LevelList, MarksFollowTheStoredProgress)
{
    enum Look
    {
        Cleared,
        Open,
        Locked
    };
    // Each case names a few telling ids, not the whole list: the edges of the cleared range, the
    // one open level and the last level.
    struct Case
    {
        const char* name;
        int progress;
        bool developer;
        std::vector<std::pair<int, Look>> looks; // level id, look
    };
    const int last = 49;
    const Case cases[] = {
        {"nothing cleared", -1, false, {{0, Open}, {1, Locked}, {last, Locked}}},
        {"progress 2", 2, false, {{0, Cleared}, {2, Cleared}, {3, Open}, {4, Locked}}},
        {"all cleared", last, false, {{0, Cleared}, {last, Cleared}}},
        {"developer build", -1, true, {{0, Open}, {1, Open}, {last, Open}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Start(c.progress, c.developer);
        for (auto [id, look] : c.looks)
        {
            SCOPED_TRACE(id);
            ButtonLevel* b = Button(id);
            EXPECT_EQ(b->done->ActiveSelf(), look == Cleared);
            EXPECT_EQ(b->locked->ActiveSelf(), look == Locked);
            // The pulse runs on an open level and must be still on both cleared and locked ones.
            EXPECT_EQ(b->pulse->GetBool("isOnSelect"), look == Open);
            // Ids count from 0 and labels from 1, so the button of id 49 reads "50".
            EXPECT_EQ(b->txtLevel->GetText(), std::to_string(id + 1));
        }
    }
}

TEST_F(LevelList, ALockedLevelTakesTheTapAndOpensNothing)
{
    Start(-1);
    test::Tap(*h, test::CanvasCentre(*Button(1)->btnSelf->Owner()));
    h->RunFrames(5);
    EXPECT_FALSE(parts.infoLevel->ActiveSelf());
    // The same kind of tap on the open level does open the popup, which shows that the first tap
    // failed because of the lock and not because taps miss the list.
    test::Tap(*h, test::CanvasCentre(*Button(0)->btnSelf->Owner()));
    h->RunFrames(5);
    EXPECT_TRUE(parts.infoLevel->ActiveSelf());
}

TEST_F(LevelList, InfoShowsARowPerTargetAndThePrizeOfTheTappedLevel)
{
    Start(49);
    // `four` becomes the first level with three or more targets, `two` the first later level with
    // exactly two. With target counts 1, 2, 3, 2 they are ids 2 and 3; the 2 at id 1 is passed
    // over because `four` is not yet found.
    int four = -1, two = -1;
    for (int id = 0; id < LadderSize(); ++id)
    {
        const size_t n = LadderLevel(id).requireChallenges.size();
        if (n >= 3 && four < 0) four = id;
        if (n == 2 && four >= 0 && two < 0) two = id;
    }
    ASSERT_GE(four, 0);
    ASSERT_GE(two, 0);
    // The level with more targets comes first and the popup is not closed in between, so the
    // second pass also checks that rows left over from the first are switched off.
    for (int id : {four, two})
    {
        SCOPED_TRACE(id);
        Button(id)->OnClickdBtnSelf();
        h->RunFrames(2);
        int rows = 0;
        for (auto& row : Info()->elementsChallenges)
            if (row->Owner()->ActiveSelf()) ++rows;
        EXPECT_EQ(rows, static_cast<int>(LadderLevel(id).requireChallenges.size()));
        EXPECT_EQ(Info()->txtPrizz->GetText(), std::to_string(LadderLevel(id).coinBonus));
        EXPECT_EQ(Info()->txtLevel->GetText(), "Level " + std::to_string(id + 1));
        EXPECT_EQ(GlobalConfig::Ins()->lvlChallengeCurr, id);
    }
}

TEST_F(LevelList, TheInfoCardIsAsTallAsItsTargetRows)
{
    Start(49);
    for (size_t targets = 1; targets <= 4; ++targets)
    {
        int id = 0;
        // Finds the first level with exactly this many targets; a count that no level has is
        // skipped.
        while (id < LadderSize() && LadderLevel(id).requireChallenges.size() != targets)
            ++id;
        if (id == LadderSize()) continue;
        SCOPED_TRACE(std::to_string(targets) + " targets, level " + std::to_string(id + 1));
        Button(id)->OnClickdBtnSelf();
        h->RunSeconds(1.0); // past the intro's scaling
        GameObject* card = Info()->rows.card->Owner();
        const Rect box = test::CanvasBox(*card);
        // The order matters: Caption and Prize are read back below as entries 1 and 2, so new
        // names belong after them. This local list hides the fixture's `parts`.
        std::vector<std::pair<std::string, Rect>> parts;
        for (const char* name : {"txtTitle", "Caption", "Prize", "btnCancel", "btnPlay"})
            parts.emplace_back(name, test::CanvasBox(*card->FindChild(name)));
        std::vector<Rect> rows;
        for (auto& row : Info()->elementsChallenges)
            if (row->Owner()->ActiveSelf())
            {
                rows.push_back(test::CanvasBox(*row->Owner()));
                parts.emplace_back(row->Owner()->name, rows.back());
            }
        ASSERT_EQ(rows.size(), targets);
        // Each pair is compared once. With four target rows there are nine parts and so 36 pairs.
        for (size_t i = 0; i < parts.size(); ++i)
        {
            EXPECT_TRUE(test::Inside(parts[i].second, box, 20.0f)) << parts[i].first << " in the card";
            for (size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(test::Overlap(parts[i].second, parts[j].second))
                    << parts[i].first << ", " << parts[j].first;
        }
        // No empty band above or under the rows.
        const Rect caption = parts[1].second, prize = parts[2].second;
        // A box's y is its lower edge here and grows upwards: a first row at 100 with height 80
        // and a caption at 200 leave a gap of 20.
        EXPECT_LT(caption.y - (rows.front().y + rows.front().height), 60.0f);
        EXPECT_LT(rows.back().y - (prize.y + prize.height), 80.0f);
        // Closed again so that the next count opens the popup from its hidden state.
        Info()->Owner()->SetActive(false);
        h->RunFrames(2);
    }
}

TEST_F(LevelList, PlayStartsThatLevelInChallengeModeOnce)
{
    // Progress 5 makes level 4 an already cleared one, so this also covers playing a level again.
    Start(5);
    Button(4)->OnClickdBtnSelf();
    // The popup does not take taps as soon as it opens, so Play is pressed only once it says it
    // does.
    ASSERT_TRUE(h->RunUntil([&] { return Info()->AcceptsTaps(); }, 3.0));
    Info()->btnPlay->onClick.Invoke();
    // The second press comes before another frame has run, as a quick double tap would.
    Info()->btnPlay->onClick.Invoke();
    ASSERT_TRUE(h->RunUntil([] { return ChallengeMode::Find() != nullptr; }, 10.0));
    EXPECT_EQ(GlobalConfig::Ins()->modeCurr, ModePlay::Challenge);
    EXPECT_EQ(GlobalConfig::Ins()->lvlChallengeCurr, 4);
    // The target count must match the ladder's, so the second press has not added the targets
    // again.
    EXPECT_EQ(ChallengeMode::Find()->requireCurr.size(), LadderLevel(4).requireChallenges.size());
}

} // namespace
