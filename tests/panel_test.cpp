// The in-game panel through the real game scene: best-score badge, level icons, booster covers,
// the Challenge level text, the game music by skin set, and screen buttons with later popups absent.
#include "audio/SoundController.h"
#include "boosters/GamePanel.h"
#include "core/CatController.h"
#include "core/ModeCoreControll.h"
#include "platform/anim/ParticleEffect.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/render/Fonts.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/ui/RectTransform.h"
#include "state/GameEnums.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"
#include "support/Harness.h"
#include "support/InputDriver.h"
#include "support/Layout.h"
#include "ui/PopupBase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace platform;

namespace
{
// Loads the real game scene in a test harness and checks what the panel shows as scores, levels,
// boosters, modes and skins change. Start builds the harness, marks the tutorial as done, lets the
// test store its own state, and only then loads the scene and looks up the panel and the cat
// controller. Tests call panel methods or press buttons, run the harness for some game time and
// read the widgets. A test that calls Start more than once must reset h first. TearDown puts the
// play mode back to Core while the harness still exists, as h is destroyed later with the fixture.
class PanelTest : public ::testing::Test
{
protected:
    // Loads the game scene after `before` has set up stored state and the run's config.
    void Start(std::function<void()> before = {})
    {
        // With an old harness still in h, the new one would be built before the assignment
        // destroyed the old one, which is why looping tests reset h themselves.
        h = std::make_unique<test::Harness>(test::HarnessConfig{.game = true});
        Saves().Save<bool>(UltillityString::TutDone, true);
        // Has to come before the scene load, so that what the scene reads while loading is already
        // stored. An empty std::function throws when called, hence the check.
        if (before) before();
        ASSERT_TRUE(h->Engine().LoadSceneNow(kSceneGame));
        h->RunFrames(2);
        panel = Singleton<GamePanel>::Find();
        cat = Singleton<CatController>::Find();
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(cat, nullptr);
    }
    void TearDown() override { GlobalConfig::Ins()->modeCurr = ModePlay::Core; }

    std::unique_ptr<test::Harness> h;
    GamePanel* panel = nullptr;
    CatController* cat = nullptr;
};
} // namespace

TEST_F(PanelTest, BestScoreBadgeShowsOnceHalfASecondAfterTheBestIsBeaten)
{
    // The stored best is 500, so the update to 480 stays under it and the one to 520 passes it.
    Start([] { Saves().Save<int>(std::string(UltillityString::RankPlayer) + "0", 500); });
    panel->UpdateScore(0, 480);
    // A whole second is longer than the badge's delay, so a hidden badge here means it was not
    // triggered, rather than not shown yet.
    h->RunSeconds(1.0);
    EXPECT_FALSE(panel->imageTop->ActiveSelf());
    panel->UpdateScore(480, 520);
    EXPECT_TRUE(panel->effectTopScore->IsPlaying());
    // The two waits bracket the half second: still hidden at 0.4 s, visible by 0.6 s.
    h->RunSeconds(0.4);
    EXPECT_FALSE(panel->imageTop->ActiveSelf());
    h->RunSeconds(0.2);
    EXPECT_TRUE(panel->imageTop->ActiveSelf());
    h->RunSeconds(1.0);
    // Stopped by hand, so that IsPlaying below can be true only if the next update starts the
    // effect again.
    panel->effectTopScore->Stop(true);
    panel->UpdateScore(520, 600);
    EXPECT_FALSE(panel->effectTopScore->IsPlaying()); // not replayed
    h->RunSeconds(1.0);
    EXPECT_EQ(panel->txtScore->GetText(), "600");
}

TEST_F(PanelTest, NoRankingYetTheFirstScoreShowsTheBadge)
{
    Start();
    // No best has been stored, so even 3 points beat it.
    panel->UpdateScore(0, 3);
    h->RunSeconds(0.6);
    EXPECT_TRUE(panel->imageTop->ActiveSelf());
}

// A count caught by a popup or a held game waits in game time; its label meanwhile rests white,
// at its own size, inside its pill, and the count ends on the score once time runs again.
TEST_F(PanelTest, AScoreCountCaughtByHeldGameTimeRestsInItsPillAndEndsOnTheScore)
{
    struct Case
    {
        const char* name;
        // Called with true to stop game time and later with false to let it go on. A case must
        // fully undo its own hold, or the count cannot reach the score at the end.
        std::function<void(test::Harness&, bool hold)> hold;
    };
    const Case cases[] = {
        {"settings popup",
         [](test::Harness& hh, bool hold)
         {
             if (hold)
                 ASSERT_TRUE(test::ClickButton(hh, "btnSetting"));
             else
             {
                 test::PressKey(hh, Key::Escape);
                 // Closing may take some frames, so this waits until no popup is open, for at most
                 // 5 s.
                 ASSERT_TRUE(hh.RunUntil([] { return !PopupBase::AnyOpen(); }, 5.0));
             }
         }},
        {"app paused", [](test::Harness& hh, bool hold) { hh.Engine().SetGameTimeHold("app paused", hold); }},
    };
    render::Fonts fonts;
    // Without a usable bold face the text width is taken as 0, and the pill check then covers only
    // the height and the centre of the text.
    const bool measure = fonts.Ready() && fonts.HasFace(render::Face::Bold);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        h.reset(); // one harness at a time
        Start();
        h->RunSeconds(3.0); // the services' start, which sets the time scale, is over
        Text* label = panel->txtScore.Get();
        panel->UpdateScore(0, 4800);
        h->RunSeconds(0.12); // two steps in: green and swollen
        // Proves that the hold below catches the count part-way, because a label at rest is white.
        ASSERT_EQ(label->GetColor(), Color::Green());
        c.hold(*h, true);
        h->RunSeconds(1.5);
        // The two cases stop time differently, so either a zero time scale or the engine's own
        // hold is accepted.
        ASSERT_TRUE(Time::Scale() == 0.0f || h->Engine().GameTimeHeld());
        EXPECT_NE(label->GetText(), "4800") << "the count waits in game time";
        EXPECT_EQ(label->GetColor(), Color::White());
        // The label rests at a scale of 0.5 and its parent block at 1, so these two lines show
        // that no swelling is left while time stands still.
        EXPECT_FLOAT_EQ(label->Owner()->LocalScale().x, 0.5f);
        EXPECT_FLOAT_EQ(panel->goScore->LocalScale().x, 1.0f);
        const Rect pill = test::CanvasBox(*panel->goScore->FindChild("Pill"));
        const Rect box = test::CanvasBox(*label->Owner());
        // For example, a rect 200 wide that is drawn 100 wide gives k = 0.5. The font size and the
        // measured text width are in the label's own units and need this factor before they can be
        // compared with the pill.
        const float k = box.width / label->Owner()->Rect()->Size().x; // the label's drawn scale
        const float w = measure ? k * static_cast<float>(fonts.MeasureText(
                                          render::Face::Bold, static_cast<int>(label->FontSize()),
                                          label->GetText(), static_cast<int>(label->OutlineWidth())))
                                : 0.0f;
        // Centres the text in the label's box, as the box may be larger than the glyphs: with a
        // box at x = 10, 100 wide, and 40 of text, the glyphs start at 10 + 30 = 40.
        const Rect glyphs{box.x + (box.width - w) / 2, box.y + (box.height - k * label->FontSize()) / 2, w,
                          k * label->FontSize()};
        EXPECT_TRUE(test::Inside(glyphs, pill)) << test::Describe(glyphs) << " in " << test::Describe(pill);
        c.hold(*h, false);
        h->RunSeconds(2.0);
        EXPECT_EQ(label->GetText(), "4800");
        EXPECT_EQ(label->GetColor(), Color::White());
        EXPECT_FLOAT_EQ(label->Owner()->LocalScale().x, 0.5f);
        EXPECT_FLOAT_EQ(panel->goScore->LocalScale().x, 1.0f);
    }
}

TEST_F(PanelTest, IconsLightAsLevelsAreReached)
{
    Start();
    // The first two levels are in play from the first drop.
    EXPECT_EQ(panel->listsEmoji[0]->GetColor(), Color::White());
    EXPECT_EQ(panel->listsEmoji[1]->GetColor(), Color::White());
    // An alpha below 1 marks a level that has not been reached.
    EXPECT_LT(panel->listsEmoji[2]->GetColor().a, 1.0f);
    Image* icon = panel->listsEmoji[4].Get();
    ASSERT_NE(icon, nullptr);
    EXPECT_LT(icon->GetColor().a, 1.0f);
    panel->UpdateObjectHadMerged(4);
    EXPECT_EQ(icon->GetColor(), Color::White());
    // The next icon must stay dim: reaching index 4 lights nothing above it.
    EXPECT_LT(panel->listsEmoji[5]->GetColor().a, 1.0f);
    // The icons show the equipped set's pieces.
    DataSkinInfo* skins = GlobalConfig::Ins()->ManagerSkin.get();
    EXPECT_EQ(icon->GetSprite(), skins->EquippedSkin()->emojiIn[4].emojisSprite);
}

TEST_F(PanelTest, BoosterButtonsAreCoveredUntilAPieceIsInPlay)
{
    Start();
    EXPECT_TRUE(panel->btnMixHide->ActiveSelf());
    EXPECT_TRUE(panel->btnRemoveHide->ActiveSelf());
    test::Tap(*h, {0.0f, -300.0f}); // a drop over the jar
    h->RunSeconds(0.5);
    EXPECT_FALSE(panel->btnMixHide->ActiveSelf());
    EXPECT_FALSE(panel->btnRemoveHide->ActiveSelf());
    cat->usingSpItem = true; // a booster running covers them again
    // No frame runs between setting the flag and the check, so the panel is refreshed by hand.
    panel->UpdateUISp();
    EXPECT_TRUE(panel->btnMixHide->ActiveSelf());
}

TEST_F(PanelTest, ChallengeShowsTheLevelNotTheScore)
{
    Start(
        []
        {
            // Mode and level are set before the scene loads. The level is counted from 0, so 4 is
            // shown as "Level 5".
            GlobalConfig::Ins()->modeCurr = ModePlay::Challenge;
            GlobalConfig::Ins()->lvlChallengeCurr = 4;
        });
    EXPECT_EQ(panel->txtLevel->GetText(), "Level 5");
    EXPECT_TRUE(panel->gOLevel->ActiveSelf());
    EXPECT_FALSE(panel->goScore->ActiveSelf());
}

TEST_F(PanelTest, GameMusicFollowsTheSkinSet)
{
    struct Case
    {
        TYPEEMOJI set;
        SoundType music;
    };
    // Animals and Fruits have tracks of their own, while Christmas and Brainrot are both expected
    // to play BGEmoji.
    for (Case c :
         {Case{TYPEEMOJI::Animals, SoundType::BGAnimal}, Case{TYPEEMOJI::Fruits, SoundType::BGFruit},
          Case{TYPEEMOJI::Christmas, SoundType::BGEmoji}, Case{TYPEEMOJI::Brainrot, SoundType::BGEmoji}})
    {
        SCOPED_TRACE(TypeEmojiName(c.set));
        h.reset();
        Start([&] { Saves().Save<TYPEEMOJI>(UltillityString::SkinEquiped, c.set); });
        SoundController* sound = SoundController::Ins();
        EXPECT_EQ(sound->musicSource->Clip(), sound->musicData.soundCollection.at(c.music));
    }
}

TEST_F(PanelTest, ScreenButtonsOpenTheirPopupsOrGoOnWithoutThem)
{
    Start();
    for (const char* name : {"btnDoc", "btnRanking", "btnSpEmojiMix", "btnSpRemoveEmojiRandom"})
    {
        SCOPED_TRACE(name);
        GameObject* button = h->Find(name);
        ASSERT_NE(button, nullptr);
        // A cover is named after its button with "Hide" added. No piece is in play here, so the
        // booster buttons are covered, and the cover has to go before a click can reach them.
        // Buttons without a cover are clicked as they are.
        if (GameObject* cover = h->Find(std::string(name) + "Hide")) cover->SetActive(false);
        EXPECT_TRUE(test::ClickButton(*h, name));
        h->RunFrames(2);
        // An open popup covers the panel: Escape closes it (after any interstitial).
        if (PopupBase::AnyOpen())
        {
            h->RunSeconds(0.5);
            test::PressKey(*h, Key::Escape);
            EXPECT_TRUE(h->RunUntil([] { return !PopupBase::AnyOpen(); }, 10.0));
        }
    }
    // None of these presses may end the game, not even a booster used with no piece in play.
    EXPECT_FALSE(Singleton<ModeCoreControll>::Find()->isGameComplete);
}

TEST_F(PanelTest, ALockedBoosterKeepsItsLabelReadable)
{
    Start();
    for (const char* name : {"btnSpRemoveEmojiRandom", "btnSpEmojiMix"})
    {
        SCOPED_TRACE(name);
        GameObject* cover = h->Find(std::string(name) + "Hide");
        GameObject* button = h->Find(name);
        ASSERT_NE(cover, nullptr);
        ASSERT_NE(button, nullptr);
        GameObject* lock = cover->FindChild("Lock");
        GameObject* label = button->FindChild("Label");
        ASSERT_NE(lock, nullptr);
        ASSERT_NE(label, nullptr);
        // World corners: bottom-left, top-left, top-right, bottom-right.
        const float lockRight = lock->Rect()->WorldCorners()[2].x;
        const float labelLeft = label->Rect()->WorldCorners()[0].x;
        // Compares the lock's right edge with the label's left edge. Edges that just meet still
        // pass.
        EXPECT_LE(lockRight, labelLeft) << "the padlock sits over the icon, clear of the label";
    }
}
