// The game screen's helpers: the idle pause, the arrange tool, the chat bubble, and the developer
// build's tool panels.
#include "support/Harness.h"
#include "support/InputDriver.h"
#include "support/LogCapture.h"

#include "ads/AdsManager.h"
#include "core/CatController.h"
#include "core/EmojiControl.h"
#include "core/InputHelpers.h"
#include "core/ModeCoreControll.h"
#include "platform/core/Singleton.h"
#include "platform/input/Input.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Physics.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/IntInputField.h"
#include "platform/ui/RectTransform.h"
#include "state/Cheat.h"
#include "state/GameEnums.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform;

namespace
{

// One run of the game scene. Start() builds the harness and must come first, since Idle() and
// Paused() look up an object of the loaded scene and dereference it unchecked. The harness lives
// as long as the run, so each GameRun begins from a fresh one.
struct GameRun
{
    std::unique_ptr<test::Harness> h;
    void Start(bool developer = false, bool tutDone = true)
    {
        test::HarnessConfig config{.game = true};
        if (developer) config.args = {"--developer"};
        h = std::make_unique<test::Harness>(config);
        // Saved after the harness is up and before the scene loads, so the scene finds the flag
        // already in place.
        Saves().Save<bool>(UltillityString::TutDone, tutDone);
        ASSERT_TRUE(h->Engine().LoadSceneNow(kSceneGame));
        h->RunFrames(2);
        // The clock can stay held at scale 0 for a while after the load. Idle time is measured
        // from here, so the tests must not start counting before it runs.
        ASSERT_TRUE(h->RunUntil([] { return Time::Scale() > 0.0f; }, 40.0));
    }
    CheckUserInteration& Idle() { return *Singleton<CheckUserInteration>::Find(); }
    bool Paused() { return Idle().IsPauseShown(); }
};

} // namespace

TEST(CheckUserInteration, TwentyFiveIdleSecondsPauseTheGameAndTheTapGoesThroughTheInterstitialGate)
{
    GameRun run;
    // An ASSERT inside Start() returns from Start() alone. This wrapper is what ends the test when
    // the start fails.
    ASSERT_NO_FATAL_FAILURE(run.Start());
    CheckUserInteration& idle = run.Idle();
    GlobalConfig* config = GlobalConfig::Ins();
    ASSERT_EQ(config->popupOpening, PopupOpening::None);
    // 24.5 s and then one more second put the checks at 24.5 and 25.5 s, half a second either side
    // of the limit, which leaves room for the few frames Start() may have spent.
    run.h->RunSeconds(24.5);
    EXPECT_FALSE(run.Paused());
    run.h->RunSeconds(1.0);
    ASSERT_TRUE(run.Paused());
    EXPECT_TRUE(idle.isCheckInteraction);
    EXPECT_FALSE(Physics2D::AutoSimulation());
    EXPECT_EQ(config->popupOpening, PopupOpening::Pause);

    run.h->RunFrames(2);
    test::Tap(*run.h, {540, 900}); // anywhere on the panel
    // The tap may lead through an ad first, so the end of the pause is waited for. The result is
    // not used here because the next check reports a timeout.
    run.h->RunUntil([&] { return !run.Paused(); }, 10.0);
    EXPECT_FALSE(run.Paused());
    EXPECT_TRUE(Physics2D::AutoSimulation());
    EXPECT_EQ(config->popupOpening, PopupOpening::None);
    // Exactly zero at the moment the pause is first seen gone: closing has to reset the idle
    // count, or the old 25 s would bring the panel straight back.
    EXPECT_EQ(idle.timeSinceLastInput, 0.0f);
}

TEST(CheckUserInteration, NeverPausesWithAPopupOpenAFingerHeldOrDuringTheTutorial)
{
    // The defaults describe a run that would pause. Each row changes one of them, so a failure
    // names the condition that stopped holding.
    struct Case
    {
        const char* name;
        bool tutDone = true;
        bool popup = false;
        bool finger = false;
    };
    const Case cases[] = {
        {.name = "the settings popup is open", .popup = true},
        {.name = "a finger held still", .finger = true},
        {.name = "the first game's tutorial", .tutDone = false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameRun run;
        ASSERT_NO_FATAL_FAILURE(run.Start(false, c.tutDone));
        // The flag alone is set and no popup is really opened, so it is popupOpening itself that
        // has to hold the pause back.
        if (c.popup) GlobalConfig::Ins()->popupOpening = PopupOpening::Setting;
        if (c.finger) Input::InjectTouch(0, TouchPhase::Began, {540, 300});
        // Four rounds of 15 s make 60 s, more than twice the 25 s limit, with a look at 15, 30, 45
        // and 60 s.
        for (int i = 0; i < 4; ++i)
        {
            // Same spot as the press: a finger that does not move must still count as a player
            // being there.
            if (c.finger) Input::InjectTouch(0, TouchPhase::Stationary, {540, 300});
            run.h->RunSeconds(15.0);
            EXPECT_FALSE(run.Paused());
        }
        if (c.finger) Input::InjectTouch(0, TouchPhase::Ended, {540, 300});
        if (c.popup) GlobalConfig::Ins()->popupOpening = PopupOpening::None;
    }
}

TEST(CheckUserInteration, GoingToTheBackgroundAndBackLiftsTheIdlePause)
{
    GameRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start());
    run.h->RunSeconds(26.0);
    ASSERT_TRUE(run.Paused());
    // These are the application's pause and resume, not the idle panel. No tap follows, so coming
    // back is by itself what has to lift the idle pause.
    run.h->Pause();
    run.h->Resume();
    run.h->RunFrames(1);
    EXPECT_FALSE(run.Paused());
    EXPECT_TRUE(Physics2D::AutoSimulation());
    EXPECT_EQ(GlobalConfig::Ins()->popupOpening, PopupOpening::None);
}

TEST(ObjectMovement, WhileOnPhysicsStandsStillAndAPressedPieceFollowsThePointerWithoutADrop)
{
    GameRun run;
    // The arrange tool is looked up in a developer run.
    ASSERT_NO_FATAL_FAILURE(run.Start(true));
    ObjectMovement* tool = run.h->Get<ObjectMovement>();
    ASSERT_NE(tool, nullptr);
    CatController* cat = Singleton<CatController>::Find();
    ModeCoreControll* game = Singleton<ModeCoreControll>::Find();
    EmojiControl* piece = cat->SpawnEmojiSaved(3, Vec3{0.0f, -3.0f, 0.0f}, true);
    ASSERT_NE(piece, nullptr);
    run.h->RunFrames(2);
    // Counted after the spawn, so the comparison below sees just what the press itself adds.
    const size_t before = game->listEmojiActive.size();

    // Switching the object on is what starts the tool. No frame runs before the checks, so physics
    // and the flag must change within the call.
    tool->Owner()->SetActive(true);
    EXPECT_FALSE(Physics2D::AutoSimulation());
    EXPECT_TRUE(GlobalConfig::Ins()->isSortEmoji);
    // The piece's position is read again instead of reusing (0, -3), because it may have moved in
    // the two frames with physics on. Injected mouse positions are in screen pixels, hence the
    // conversion.
    const Vec2 from = Input::WorldToScreen(Vec2{piece->Owner()->Position().x, piece->Owner()->Position().y});
    const Vec2 to = Input::WorldToScreen(Vec2{2.0f, -1.0f});
    Input::InjectMouse(0, true, from);
    // The press gets a frame of its own, so the piece is picked at its old place before the
    // pointer is at the new one.
    run.h->RunFrames(1);
    Input::InjectMouseMove(to);
    run.h->RunFrames(1);
    Input::InjectMouse(0, false, to);
    run.h->RunFrames(3);
    EXPECT_NEAR(piece->Owner()->Position().x, 2.0f, 0.05f);
    EXPECT_NEAR(piece->Owner()->Position().y, -1.0f, 0.05f);
    EXPECT_EQ(game->listEmojiActive.size(), before) << "the press picked a piece and dropped none";

    tool->Owner()->SetActive(false);
    EXPECT_TRUE(Physics2D::AutoSimulation());
    EXPECT_FALSE(GlobalConfig::Ins()->isSortEmoji);
}

TEST(CheckOnVisual, TheBubbleTakesTheMirroredSideLeftOfMinus37AndNeverMirrorsItsText)
{
    test::Harness h;
    GameObject* canvasObject = GameObject::Create("Canvas");
    RectTransform* canvas = canvasObject->AddComponent<RectTransform>();
    canvas->SetSizeDelta({1080, 1920});
    RectTransform* cat = GameObject::Create("Cat", canvasObject)->AddComponent<RectTransform>();
    GameObject* bubble = GameObject::Create("Bubble", canvasObject);
    RectTransform* bubbleRect = bubble->AddComponent<RectTransform>();
    RectTransform* textRect = GameObject::Create("Text", bubble)->AddComponent<RectTransform>();
    CheckOnVisual* visual = canvasObject->AddComponent<CheckOnVisual>();
    // The references are filled by hand because no scene is loaded here to set them.
    visual->bubleChat = bubbleRect;
    visual->txtDes = textRect;
    visual->canvas = canvas;
    visual->catRect = cat;

    struct Step
    {
        float catX;
        float bubbleX;
        float scaleX; // the bubble's; the text reads forwards whatever it is
    };
    // The side depends on where the cat came from, so the order of the steps matters. From -38 the
    // bubble is mirrored and stays so at 0 and 36. At 38 it turns back, and then stays unmirrored
    // at -36, until -400 mirrors it again.
    const Step steps[] = {
        {-38.0f, 950.0f, -1.0f}, {0.0f, 950.0f, -1.0f}, // between the limits: left as it was
        {36.0f, 950.0f, -1.0f},  {38.0f, 0.0f, 1.0f},   {-36.0f, 0.0f, 1.0f}, {-400.0f, 950.0f, -1.0f},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.catX);
        cat->SetAnchoredPosition({s.catX, 0});
        h.RunFrames(1);
        EXPECT_FLOAT_EQ(bubbleRect->AnchoredPosition().x, s.bubbleX);
        EXPECT_FLOAT_EQ(textRect->AnchoredPosition().x, s.bubbleX);
        EXPECT_FLOAT_EQ(bubble->LocalScale().x, s.scaleX);
        // The text is a child of the bubble, so their scales multiply: under -1 it needs -1 of its
        // own to come out as 1.
        EXPECT_FLOAT_EQ(bubble->LocalScale().x * textRect->Owner()->LocalScale().x, 1.0f);
    }
}

// --- developer panels

TEST(Cheat, OnlyDigitsReachTheFieldAndABadChoiceKeepsTheSelection)
{
    GameRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start(true));
    Cheat* cheat = run.h->Get<Cheat>();
    ASSERT_NE(cheat, nullptr);
    EXPECT_TRUE(cheat->popupCheat->ActiveSelf());
    IntInputField& field = *cheat->inputField.Get();

    cheat->ValidateInput("5x");
    EXPECT_EQ(field.GetText(), "5");
    cheat->OnClicekBtnSelectObjectNext();
    EXPECT_EQ(Cheat::ObjectSelectedNext, 5);
    EXPECT_EQ(cheat->txtObjectSelected->GetText(), "Object Selected: 5");

    test::LogCapture log;
    // Three ways to be refused: 12 is a number but one past the last level, 11; the empty text has
    // no number; 99999999999 does not fit a 32-bit int, whose largest value is 2147483647.
    for (const char* bad : {"12", "", "99999999999"})
    {
        SCOPED_TRACE(bad);
        // Cleared for each text, as each must log exactly one warning of its own.
        log.Clear();
        // Put in without the change notification, so the text reaches the button's handler
        // unfiltered.
        field.SetTextWithoutNotify(bad);
        cheat->OnClicekBtnSelectObjectNext();
        EXPECT_EQ(Cheat::ObjectSelectedNext, 5);
        EXPECT_EQ(cheat->txtObjectSelected->GetText(), "không hợp lệ!");
        EXPECT_EQ(field.GetText(), "");
        EXPECT_EQ(log.Count(LogLevel::Warning, "Giá trị không phải số nguyên hợp lệ!"), 1);
    }

    // The chooser follows the switch, and the dropper takes the chosen level.
    cheat->OnClickBtnOnOffSelectObjectNext();
    EXPECT_TRUE(Cheat::IsOnCheatSelectObject);
    EXPECT_TRUE(cheat->objGetObjectNext->ActiveSelf());
    cheat->OnClickBtnOnOffSelectObjectNext();
    EXPECT_FALSE(cheat->objGetObjectNext->ActiveSelf());
    // The selection is static and outlives this harness, so it is put back for the tests that run
    // after it in the same process.
    Cheat::ObjectSelectedNext = 0;
}

TEST(Cheat, WithIsShowOffThePanelsStayAsTheSceneLeftThem)
{
    test::HarnessConfig config{.game = true, .args = {"--developer"}};
    test::Harness h(config);
    Saves().Save<bool>(UltillityString::TutDone, true);
    // Must be off before the scene loads. GameRun::Start() leaves no gap between building the
    // harness and loading, which is why the steps are written out here.
    GlobalConfig::Ins()->isShow = false;
    ASSERT_TRUE(h.Engine().LoadSceneNow(kSceneGame));
    h.RunFrames(2);
    Cheat* cheat = h.Get<Cheat>();
    ASSERT_NE(cheat, nullptr);
    EXPECT_FALSE(cheat->popupCheat->ActiveSelf());
    // The hidden panel is not enough: with isShow off the set-up must also leave the button
    // without a listener.
    EXPECT_EQ(cheat->btnSortEmoji->onClick.ListenerCount(), 0u);
}
