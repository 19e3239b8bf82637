// The first game's tutorial and the guide line, through the game scene.
#include "core/CatController.h"
#include "core/EmojiControl.h"
#include "core/InputHelpers.h"
#include "core/ModeCoreControll.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LineRenderer2D.h"
#include "platform/ui/RectTransform.h"
#include "scenes/GameScene.h"
#include "state/GameEnums.h"
#include "state/UltillityString.h"
#include "support/Harness.h"
#include "support/InputDriver.h"
#include "tutorial/TutController.h"
#include "tutorial/TutLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace platform;

namespace
{
// Loads the game scene with the tutorial either pending or done. The tutorial and cat pointers
// belong to the current scene and are fetched again by each Start.
class TutorialTest : public ::testing::Test
{
protected:
    void Start(bool tutDone)
    {
        h = std::make_unique<test::Harness>(test::HarnessConfig{.game = true});
        // Saved before the scene loads, because the scene decides on the lessons from it.
        Saves().Save<bool>(UltillityString::TutDone, tutDone);
        ASSERT_TRUE(h->Engine().LoadSceneNow(kSceneGame));
        h->RunFrames(2);
        ASSERT_TRUE(h->RunUntil([] { return Time::Scale() > 0.0f; }, 40.0));
        h->RunSeconds(0.5);
        tut = TutController::Ins();
        cat = Singleton<CatController>::Find();
        ASSERT_NE(tut, nullptr);
        ASSERT_NE(cat, nullptr);
    }
    void TapCat() { test::Tap(*h, test::CanvasCentre(*h->Find("Cat"))); }
    // The point is right of the middle, so a cat that followed the tap would fail the tutorial's
    // checks for x 0.
    void TapJar() { test::Tap(*h, Vec2{150.0f, -100.0f}); }
    // Looks at the object's own flag only; an inactive parent does not make it count as hidden
    // here.
    bool Shown(const Handle<GameObject>& o) { return o && o->ActiveSelf(); }
    std::string Bubble() { return tut->txtConversationCat->GetText(); }

    std::unique_ptr<test::Harness> h;
    TutController* tut = nullptr;
    CatController* cat = nullptr;
};
} // namespace

// Walks through the lessons in their fixed order: drop first, then swap, then a normal game. At
// each stage the wrong tap is tried before the right one and must change nothing.
TEST_F(TutorialTest, TheFirstGameTeachesDropThenSwap)
{
    Start(false);
    GameObject* pause = Singleton<ModeCoreControll>::Find()->pause.Get();
    EXPECT_TRUE(Shown(tut->tut1Hand));
    EXPECT_FALSE(Shown(tut->tut2Hand));
    // The pause button stays away during the lessons and returns after the swap.
    EXPECT_FALSE(pause && pause->ActiveSelf());

    TapCat(); // before the first drop a tap on the cat is ignored
    h->RunSeconds(0.5);
    EXPECT_EQ(tut->statusTut, TutController::StatusTut::None);
    EXPECT_EQ(cat->DropCount(), 0);

    TapJar();
    h->RunSeconds(0.5);
    EXPECT_EQ(cat->DropCount(), 1);
    EXPECT_FALSE(Shown(tut->tut1Hand));
    EXPECT_TRUE(Shown(tut->tut2Hand));
    EXPECT_TRUE(Shown(tut->conversationCat));
    EXPECT_EQ(Bubble(), "Tap on me change the next Object");
    EXPECT_EQ(tut->statusTut, TutController::StatusTut::Tut1Done);
    // The first drop fell from the middle, although the tap was to the right of it.
    EXPECT_NEAR(cat->Owner()->Position().x, 0.0f, 1e-4f);

    TapJar(); // while the tap hand shows only the cat takes a tap
    h->RunSeconds(0.5);
    EXPECT_EQ(cat->DropCount(), 1);
    EXPECT_NEAR(cat->Owner()->Position().x, 0.0f, 1e-4f);
    // A player who leaves after the drop alone has not finished; only the swap writes the save.
    EXPECT_FALSE(Saves().Load<bool>(UltillityString::TutDone, false));

    TapCat();
    h->RunSeconds(0.5);
    EXPECT_FALSE(Shown(tut->tut2Hand));
    EXPECT_EQ(Bubble(), "Now reach the highest score possible");
    EXPECT_EQ(tut->statusTut, TutController::StatusTut::Tut2Done);
    EXPECT_TRUE(Saves().Load<bool>(UltillityString::TutDone, false));
    EXPECT_TRUE(pause && pause->ActiveSelf());
    // Long enough for the closing bubble to go away by itself, which also returns the status to
    // None.
    h->RunSeconds(5.0);
    EXPECT_FALSE(Shown(tut->conversationCat));
    EXPECT_EQ(tut->statusTut, TutController::StatusTut::None);

    TapJar(); // a normal game from here
    h->RunSeconds(0.5);
    EXPECT_EQ(cat->DropCount(), 2);
}

// Without a mouse: the drop and the swap lessons through the keys, and through a pad.
TEST_F(TutorialTest, KeysAndPadsFinishTheFirstGamesLessons)
{
    // One row per input device. Each action takes the number of frames to hold the key or button,
    // so a short press and a long aim share one form.
    struct Device
    {
        const char* name;
        std::function<void(test::Harness&, int)> drop, aimLeft, swap;
    };
    auto key = [](Key k) { return [k](test::Harness& h, int frames) { test::PressKey(h, k, frames); }; };
    auto pad = [](PadButton b)
    {
        return [b](test::Harness& h, int frames)
        {
            // A pad button is held for the given frames and then released, with one more frame so
            // that the release is seen before the next press.
            Input::InjectPadButton(3, b, true);
            h.RunFrames(frames);
            Input::InjectPadButton(3, b, false);
            h.RunFrames(1);
        };
    };
    const Device devices[] = {
        {"keys", key(Key::Space), key(Key::Left), key(Key::Tab)},
        {"pad", pad(PadButton::A), pad(PadButton::DpadLeft), pad(PadButton::X)},
    };
    for (const Device& d : devices)
    {
        SCOPED_TRACE(d.name);
        Start(false);
        // The pad is connected after Start, because each pass builds a new harness.
        if (std::string(d.name) == "pad") Input::InjectPadConnected(3, true);
        d.drop(*h, 1);
        h->RunSeconds(0.5);
        ASSERT_EQ(cat->DropCount(), 1);
        ASSERT_TRUE(Shown(tut->tut2Hand));

        // The swap lesson takes nothing else: the cat stays in the middle and keeps its piece.
        d.aimLeft(*h, 30);
        d.drop(*h, 1);
        h->RunSeconds(0.5);
        EXPECT_EQ(cat->DropCount(), 1);
        EXPECT_NEAR(cat->Owner()->Position().x, 0.0f, 1e-4f);
        EXPECT_TRUE(Shown(tut->tut2Hand));

        // Remembered before the swap, because afterwards this same piece must be the one ready to
        // drop.
        EmojiControl* next = cat->emojiNext.Get();
        d.swap(*h, 1);
        h->RunSeconds(0.6);
        EXPECT_EQ(cat->emojiReady.Get(), next);
        EXPECT_FALSE(Shown(tut->tut2Hand));
        EXPECT_TRUE(Saves().Load<bool>(UltillityString::TutDone, false));

        h->RunSeconds(0.5);
        d.drop(*h, 1);
        h->RunSeconds(0.5);
        EXPECT_EQ(cat->DropCount(), 2) << "a normal game from here";
        // Each device gets a first game of its own, with no pieces or tutorial state from the
        // previous pass.
        h.reset();
    }
}

TEST_F(TutorialTest, APlayerWhoFinishedItSeesNoHand)
{
    Start(true);
    EXPECT_FALSE(Shown(tut->tut1Hand));
    EXPECT_FALSE(tut->IsHand2On());
}

TEST_F(TutorialTest, TheGuideLineEndsOnThePieceBelowOrOnTheFloor)
{
    Start(true);
    TutLine* guide = h->Get<TutLine>();
    ASSERT_NE(guide, nullptr);
    LineRenderer2D* line = guide->lineRenderer.Get();
    // The layout gives the floor in canvas units, while the line's points are in world units,
    // hence the division.
    const float floorY = scenes::GameLayout::kJarFloorY / kCanvasUnitsPerWorldUnit;
    h->RunFrames(2);
    // Point 0 is the line's start at posStart and point 1 is its lower end.
    EXPECT_NEAR(line->GetPosition(0).y, guide->posStart->Position().y, 1e-4f);
    EXPECT_NEAR(line->GetPosition(1).y, floorY, 0.02f) << "an empty jar: the floor";
    EXPECT_NEAR(line->GetPosition(1).x, cat->Owner()->Position().x, 1e-4f);

    // A piece dropped straight down settles under the cat: the line now ends on its top.
    TapJar();
    h->RunSeconds(3.0);
    EmojiControl* piece = Singleton<ModeCoreControll>::Find()->listEmojiActive.front().Get();
    ASSERT_NE(piece, nullptr);
    // The piece may have rolled a little, so the cat is placed over where it lies now; otherwise
    // the line could miss it.
    cat->AimAt(piece->Owner()->Position().x);
    h->RunFrames(2);
    // Centre plus half the height in world units. With 100 canvas units per world unit, for
    // example, a piece 80 high at scale 1 has its top 0.4 above its centre.
    const float top = piece->Owner()->Position().y + piece->Owner()->Rect()->Size().y * 0.5f /
                                                         kCanvasUnitsPerWorldUnit *
                                                         piece->Owner()->LocalScale().y;
    // Rules out a line that still runs to the floor beside or through the piece.
    EXPECT_GT(line->GetPosition(1).y, floorY + 0.2f);
    EXPECT_NEAR(line->GetPosition(1).y, top, 0.1f);
}

TEST_F(TutorialTest, TheCatsBubbleRidesOnTheCatOnTheSideAwayFromTheNearerEdgeAndReadsForwards)
{
    Start(false);
    TapJar();
    h->RunSeconds(0.5);
    ASSERT_TRUE(Shown(tut->conversationCat));
    CheckOnVisual* visual = tut->conversationCat->GetComponent<CheckOnVisual>();
    ASSERT_NE(visual, nullptr);
    RectTransform* bubble = visual->bubleChat.Get();
    RectTransform* text = visual->txtDes.Get();
    ASSERT_TRUE(bubble && text);
    // Ends the swap lesson, which until now kept the cat in the middle, so that AimAt can move it.
    TapCat(); // the second bubble, while the player aims
    h->RunFrames(2);

    struct Step
    {
        float aim; // world x the cat is asked to reach; the jar's edges clamp it
        bool mirrored;
    };
    // The order matters, because near the middle the bubble keeps the side it had. At -0.2 it
    // stays on the left after the right edge, and at 0.2 it stays on the right after the left
    // edge.
    const Step steps[] = {
        {0.0f, true},   // shown at the centre: right of the cat, clear of the next piece
        {10.0f, false}, // near the right edge: to the left
        {-0.2f, false}, // between the limits: kept
        {-10.0f, true}, // near the left edge: to the right
        {0.2f, true},
    };
    // Half the visible width in world units; the middle is x 0, so the bubble must stay between
    // minus and plus this value.
    const float halfWidth = Canvas::kReferenceWidth * 0.5f / kCanvasUnitsPerWorldUnit;
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.aim);
        cat->AimAt(s.aim);
        h->RunFrames(2);
        EXPECT_EQ(bubble->Owner()->LocalScale().x < 0.0f, s.mirrored);
        // LossyScale includes the parents, so a text that merely inherited the bubble's negative x
        // scale would fail.
        EXPECT_GT(text->Owner()->LossyScale().x, 0.0f) << "the text never mirrors";
        // Mirroring swaps the left and right corners, so the edges are found by minimum and
        // maximum instead of by corner index.
        float left = 1e9f, right = -1e9f;
        for (const Vec3& c : bubble->WorldCorners())
        {
            left = std::min(left, c.x);
            right = std::max(right, c.x);
        }
        const float catX = cat->Owner()->Position().x;
        EXPECT_GE(left, -halfWidth);
        EXPECT_LE(right, halfWidth);
        if (s.mirrored)
            EXPECT_GT(left, catX) << "right of the cat";
        else
            EXPECT_LT(right, catX) << "left of the cat";
        // The text has to move to the other side together with the bubble, so its centre is
        // compared with the middle of the measured edges.
        EXPECT_NEAR(text->Owner()->Position().x, (left + right) * 0.5f, 0.05f)
            << "the text sits on the bubble";
    }
}
