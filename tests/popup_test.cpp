// The popup framework (show and hide styles, single instance, the "isOut" close, inert buttons,
// the slot, Escape), the small UI behaviours, and the settings and rank popups through the game
// scene.
#include "audio/SoundController.h"
#include "boosters/GamePanel.h"
#include "core/UIGameManager.h"
#include "platform/anim/Animator.h"
#include "platform/anim/ParticleEffect.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Singleton.h"
#include "platform/input/Input.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Physics.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiBuild.h"
#include "state/GameEnums.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"
#include "support/Harness.h"
#include "support/InputDriver.h"
#include "support/Layout.h"
#include "ui/ButtonEffect.h"
#include "ui/PopupBuild.h"
#include "ui/PopupRank.h"
#include "ui/PopupSetting.h"
#include "ui/PopupUI.h"
#include "ui/SmallUi.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace platform;
using platform::ui::Centered;
using platform::ui::Stretch;

namespace
{

class SlidePopup : public PopupUI<SlidePopup>
{
public:
    int shown = 0;
    void DidShowContent() override { ++shown; }
};

// An inactive popup root with a window child, on a canvas of the active scene.
template <class T> T* MakePopup(const std::string& name, PopUpAnimate animate)
{
    Canvas* canvas = ui::CreateCanvas("Canvas", 0);
    RectTransform* root = ui::CreateRect(name, canvas, Stretch());
    root->Owner()->SetActive(false);
    RectTransform* window = ui::CreateRect("window", root, Centered(Vec2{}, Vec2{600.0f, 400.0f}));
    T* popup = root->Owner()->AddComponent<T>();
    popup->window = window->Owner();
    popup->animate = animate;
    return popup;
}

TEST(PopupUI, SlideDownRunsOnRealTimeAndEndsAtRest)
{
    test::Harness h;
    h.RunFrames(1);
    SlidePopup* popup = MakePopup<SlidePopup>("Slide", PopUpAnimate::SLIDEDOWN);
    EXPECT_EQ(SlidePopup::Ins(), nullptr) << "not registered before its first creation";
    Time::SetScale(0.0f);
    popup->Owner()->SetActive(true);
    EXPECT_EQ(SlidePopup::Ins(), popup);
    RectTransform* window = popup->window->Rect();
    EXPECT_FLOAT_EQ(window->AnchoredPosition().y, 2500.0f);
    h.RunSeconds(0.15);
    EXPECT_GT(window->AnchoredPosition().y, 0.0f);
    EXPECT_LT(window->AnchoredPosition().y, 2500.0f);
    h.RunSeconds(0.2);
    EXPECT_FLOAT_EQ(window->AnchoredPosition().y, 0.0f);
    EXPECT_EQ(popup->shown, 1);

    // A second object of the type leaves the first registered and never opens.
    SlidePopup* second = MakePopup<SlidePopup>("Second", PopUpAnimate::SLIDEDOWN);
    second->Owner()->SetActive(true);
    h.RunFrames(1);
    EXPECT_EQ(SlidePopup::Ins(), popup);
    EXPECT_EQ(second->Owner()->GetComponent<SlidePopup>(), nullptr);

    popup->Close();
    h.RunSeconds(0.35);
    EXPECT_EQ(SlidePopup::Ins(), nullptr) << "destroyed on close by default";
    Time::SetScale(1.0f);
}

class PlainPopup : public PopupUI<PlainPopup>
{
};

TEST(PopupUI, CloseWithoutTweenFinishesInTheSameFrame)
{
    struct Case
    {
        const char* name;
        bool destroyOnClose;
    };
    for (const Case& c : {Case{"destroyed", true}, Case{"kept", false}})
    {
        SCOPED_TRACE(c.name);
        test::Harness h;
        h.RunFrames(1);
        PlainPopup* popup = MakePopup<PlainPopup>("Plain", PopUpAnimate::NONE);
        popup->destroyOnClose = c.destroyOnClose;
        int closed = 0;
        popup->OnClose = [&] { ++closed; };
        Handle<GameObject> object(popup->Owner());
        object->SetActive(true);
        h.RunFrames(1);
        popup->Close();
        EXPECT_EQ(closed, 1);
        if (GameObject* o = object.Get())
        {
            EXPECT_FALSE(o->ActiveSelf());
        }
        h.RunFrames(1);
        EXPECT_EQ(object.Get() == nullptr, c.destroyOnClose);
        EXPECT_EQ(PlainPopup::Ins() != nullptr, !c.destroyOnClose);
        if (!c.destroyOnClose)
        {
            popup->Close(); // inactive: nothing
            EXPECT_EQ(closed, 1);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Small behaviours

TEST(ButtonEffect, PressShrinksAndReleaseResumesThePulse)
{
    test::Harness h;
    Canvas* canvas = ui::CreateCanvas("Canvas", 0);
    Button* button = popupui::MainButton("btnOffer", canvas, Centered(Vec2{}, Vec2{400.0f, 120.0f}), "Take",
                                         popupui::ButtonLook::Primary, 50.0f, true);
    Button* still =
        popupui::MainButton("btnStill", canvas, Centered(Vec2{0.0f, -400.0f}, Vec2{400.0f, 120.0f}), "Off",
                            popupui::ButtonLook::Quiet);
    still->SetInteractable(false);
    GameObject* o = button->Owner();
    h.RunSeconds(0.6);
    EXPECT_NEAR(o->LocalScale().x, 1.1f, 0.02f) << "idle pulse at its top";
    EXPECT_FLOAT_EQ(o->LocalScale().z, 1.0f);

    const Vec2 at = test::CanvasCentre(*o);
    Input::InjectTouch(0, TouchPhase::Began, Input::CanvasToScreen(at));
    h.RunSeconds(0.2);
    EXPECT_NEAR(o->LocalScale().x, 0.95f, 1e-3f);
    Input::InjectTouch(0, TouchPhase::Ended, Input::CanvasToScreen(at));
    h.RunSeconds(0.12);
    EXPECT_NEAR(o->LocalScale().x, 1.0f, 0.01f);
    h.RunSeconds(0.3);
    EXPECT_GT(o->LocalScale().x, 1.01f) << "pulsing again";

    test::Tap(h, test::CanvasCentre(*still->Owner()), 10);
    EXPECT_FLOAT_EQ(still->Owner()->LocalScale().x, 1.0f) << "a locked button does not react";
}

TEST(SizeFitter, SquareCellsFillTheViewport)
{
    struct Case
    {
        Vec2 viewport;
        float side;
        Vec2 spacing;
    };
    const Case cases[] = {
        {{600.0f, 300.0f}, 90.0f, {10.0f, 0.0f}},    // a == b
        {{1200.0f, 300.0f}, 90.0f, {100.0f, 10.0f}}, // wide: rows decide
        {{600.0f, 900.0f}, 90.0f, {10.0f, 200.0f}},  // tall: columns decide
    };
    test::Harness h;
    for (const Case& c : cases)
    {
        Canvas* canvas = ui::CreateCanvas("Canvas", 0);
        RectTransform* viewport = ui::CreateRect("Viewport", canvas, Centered(Vec2{}, c.viewport));
        RectTransform* grid = ui::CreateRect("Grid", viewport, Centered(Vec2{}, Vec2{10.0f, 10.0f}));
        SizeFitter* fitter = grid->Owner()->AddComponent<SizeFitter>();
        fitter->_viewport = viewport;
        fitter->_rectTransform = grid;
        fitter->_gridLayout = grid->Owner()->AddComponent<GridLayoutGroup>();
        fitter->_space = Vec2{10.0f, 10.0f};
        h.RunFrames(1);
        EXPECT_FLOAT_EQ(fitter->_gridLayout->cellSize.x, c.side);
        EXPECT_FLOAT_EQ(fitter->_gridLayout->cellSize.y, c.side);
        EXPECT_FLOAT_EQ(fitter->_gridLayout->spacing.x, c.spacing.x);
        EXPECT_FLOAT_EQ(fitter->_gridLayout->spacing.y, c.spacing.y);
        EXPECT_FLOAT_EQ(grid->Size().x, c.viewport.x);
    }
}

TEST(AutoDeactive, StopsWithItsParticlesOrItsDelay)
{
    test::Harness h;
    auto make = [](float delay)
    {
        GameObject* o = GameObject::Create("Fx");
        ParticleEffect* fx = o->AddComponent<ParticleEffect>();
        fx->duration = 5.0f;
        fx->looping = true;
        AutoDeactive* auto_ = o->AddComponent<AutoDeactive>();
        auto_->DeactiveDelay = delay;
        return o;
    };
    GameObject* endless = make(0.0f);
    GameObject* timed = make(2.0f);
    h.RunSeconds(1.9);
    EXPECT_TRUE(timed->ActiveSelf());
    h.RunSeconds(0.2);
    EXPECT_FALSE(timed->ActiveSelf());
    EXPECT_TRUE(endless->ActiveSelf());
    endless->GetComponent<ParticleEffect>()->Stop(true);
    h.RunFrames(1);
    EXPECT_FALSE(endless->ActiveSelf());
}

TEST(UnscaleParticle, PlaysWhileTheGameIsPaused)
{
    test::Harness h;
    GameObject* o = GameObject::Create("Fx");
    ParticleEffect* fx = o->AddComponent<ParticleEffect>();
    fx->duration = 10.0f;
    o->AddComponent<UnscaleParticle>();
    UnTimescale* clock = o->AddComponent<UnTimescale>();
    h.RunFrames(1);
    Time::SetScale(0.0f);
    const float before = fx->Time();
    h.RunSeconds(1.0);
    EXPECT_NEAR(fx->Time() - before, 1.0f, 0.05f);
    EXPECT_NEAR(clock->objectTime, 1.0 + 1.0 / 60.0, 0.05);
    Time::SetScale(1.0f);
}

// ---------------------------------------------------------------------------------------------
// Game-scene popups

class GamePopups : public ::testing::Test
{
protected:
    void SetUp() override
    {
        h = std::make_unique<test::Harness>(test::HarnessConfig{.game = true});
        Saves().Save<bool>(UltillityString::TutDone, true);
        ASSERT_TRUE(h->Engine().LoadSceneNow(kSceneGame));
        h->RunFrames(2);
        ASSERT_TRUE(h->RunUntil([] { return Time::Scale() > 0.0f; }, 40.0));
        ui = Singleton<UIGameManager>::Find();
        ASSERT_NE(ui, nullptr);
    }
    void TearDown() override { Time::SetScale(1.0f); }

    GameObject* Open(const Handle<GameObject>& popup)
    {
        EXPECT_TRUE(popup);
        popup->SetActive(true);
        h->RunSeconds(0.5); // past the intro
        return popup.Get();
    }
    PopupOpening Slot() const { return GlobalConfig::Ins()->popupOpening; }

    std::unique_ptr<test::Harness> h;
    UIGameManager* ui = nullptr;
};

TEST_F(GamePopups, PopupsAreBuiltInactiveAndUncreated)
{
    for (auto* handle : {&ui->popupSetting, &ui->rank})
    {
        ASSERT_TRUE(*handle);
        EXPECT_FALSE((*handle)->ActiveSelf());
    }
    EXPECT_EQ(PopupSetting::Ins(), nullptr);
    EXPECT_EQ(PopupRank::Ins(), nullptr);
}

TEST_F(GamePopups, SettingsPausesTheGameAndResumeUndoesIt)
{
    GameObject* popup = Open(ui->popupSetting);
    EXPECT_EQ(Slot(), PopupOpening::Setting);
    EXPECT_EQ(Time::Scale(), 0.0f);
    EXPECT_TRUE(PopupBase::AnyOpen());
    ASSERT_TRUE(test::ClickButton(*h, "btnResume"));
    PopupSetting* setting = PopupSetting::Ins();
    ASSERT_NE(setting, nullptr);
    EXPECT_TRUE(setting->IsClosing());
    EXPECT_TRUE(setting->animator->GetBool("isOut"));
    // From the outro's start on, the buttons do nothing: Retry would reload the scene.
    setting->btnRetry->onClick.Invoke();
    h->RunSeconds(0.5);
    EXPECT_FALSE(popup->ActiveSelf());
    EXPECT_FALSE(setting->animator->GetBool("isOut"));
    EXPECT_EQ(Singleton<UIGameManager>::Find(), ui) << "no scene load";
    EXPECT_EQ(Slot(), PopupOpening::None);
    EXPECT_EQ(Time::Scale(), 1.0f);

    // Opened again: the intro plays from the start and the buttons work again.
    Open(ui->popupSetting);
    EXPECT_FALSE(setting->IsClosing());
    EXPECT_EQ(setting->animator->CurrentState(), "Idle");
    ASSERT_TRUE(test::ClickButton(*h, "btnClosed"));
    h->RunSeconds(0.5);
    EXPECT_FALSE(popup->ActiveSelf());
}

TEST_F(GamePopups, SettingsOverAnotherHolderLeavesItsSlot)
{
    GlobalConfig::Ins()->SetupStatusOpeningPopup(PopupOpening::Result);
    Open(ui->popupSetting);
    EXPECT_EQ(Slot(), PopupOpening::Result);
    ASSERT_TRUE(test::ClickButton(*h, "btnResume"));
    h->RunSeconds(0.5);
    EXPECT_EQ(Slot(), PopupOpening::Result);
    GlobalConfig::Ins()->CloseStatusOpeningPopup(PopupOpening::Result);
}

TEST_F(GamePopups, RetryAndHomeLeaveWithEverythingReleased)
{
    struct Case
    {
        const char* button;
        int scene; // where the player lands
    };
    for (const Case& c : {Case{"btnRetry", kSceneGame}, Case{"btnExitMode", kSceneHome}})
    {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(h->Engine().LoadSceneNow(kSceneGame));
        h->RunFrames(2);
        ui = Singleton<UIGameManager>::Find();
        Open(ui->popupSetting);
        ASSERT_EQ(Time::Scale(), 0.0f);
        ASSERT_TRUE(test::ClickButton(*h, c.button));
        ASSERT_TRUE(h->RunUntil([&] { return Singleton<UIGameManager>::Find() != ui; }, 5.0));
        h->RunFrames(3);
        EXPECT_EQ(h->Engine().ActiveScene().BuildIndex(), c.scene);
        EXPECT_EQ(Slot(), PopupOpening::None);
        EXPECT_EQ(Time::Scale(), 1.0f);
        EXPECT_TRUE(Physics2D::AutoSimulation());
        EXPECT_EQ(GlobalConfig::Ins()->modeCurr, ModePlay::Core);
    }
}

TEST_F(GamePopups, SoundOffIsHeardThenSilencedAfter300Ms)
{
    SoundController* sound = SoundController::Ins();
    sound->SetSoundOn(true);
    struct Case
    {
        const char* name;
        bool closeAtOnce; // the switch must go off even when the popup has closed meanwhile
    };
    for (const Case& c : {Case{"open", false}, Case{"closed", true}})
    {
        SCOPED_TRACE(c.name);
        Open(ui->popupSetting);
        PopupSetting* setting = PopupSetting::Ins();
        ASSERT_TRUE(setting->isSound);
        ASSERT_TRUE(test::ClickButton(*h, "btnSound"));
        EXPECT_TRUE(sound->soundSource->IsPlaying()) << "the click plays";
        EXPECT_EQ(setting->btnSound->Owner()->GetComponent<Image>()->GetSprite(), setting->UILockBtn);
        if (c.closeAtOnce) setting->btnClosed->onClick.Invoke();
        h->RunSeconds(0.25);
        EXPECT_TRUE(sound->IsSoundOn());
        h->RunSeconds(0.1);
        EXPECT_FALSE(sound->IsSoundOn());
        EXPECT_FALSE(sound->soundSource->IsEnabled());
        EXPECT_FALSE(Saves().Load<bool>(PlayerPrefParameter::SOUND, true));
        if (!c.closeAtOnce)
        {
            // Switching on: the output comes first, then the click.
            ASSERT_TRUE(test::ClickButton(*h, "btnSound"));
            EXPECT_TRUE(sound->IsSoundOn());
            EXPECT_TRUE(sound->soundSource->IsPlaying());
            setting->btnClosed->onClick.Invoke();
        }
        h->RunSeconds(0.5);
        sound->SetSoundOn(true);
    }
}

TEST_F(GamePopups, TogglesAreReadAgainAtEachOpening)
{
    Saves().Save<bool>(PlayerPrefParameter::MUSIC, false);
    Open(ui->popupSetting);
    PopupSetting* setting = PopupSetting::Ins();
    EXPECT_FALSE(setting->isMussic);
    EXPECT_TRUE(setting->isHaptic);
    EXPECT_EQ(setting->btnMussic->Owner()->GetComponent<Image>()->GetSprite(), setting->UILockBtn);
    ASSERT_TRUE(test::ClickButton(*h, "btnHaptic"));
    EXPECT_FALSE(Saves().Load<bool>(PlayerPrefParameter::VIBRATION, true));
    setting->btnClosed->onClick.Invoke();
    h->RunSeconds(0.5);
    Saves().Save<bool>(PlayerPrefParameter::MUSIC, true);
    Open(ui->popupSetting);
    EXPECT_TRUE(setting->isMussic);
    EXPECT_FALSE(setting->isHaptic);
}

TEST_F(GamePopups, EscapeOpensThePauseMenuAndThenDismissesIt)
{
    GameObject* setting = ui->popupSetting.Get();
    test::PressKey(*h, Key::Escape);
    EXPECT_TRUE(setting->ActiveSelf());
    h->RunSeconds(0.5);
    EXPECT_TRUE(setting->ActiveSelf()) << "the same press does not close it";
    test::PressKey(*h, Key::Escape);
    h->RunSeconds(0.5);
    EXPECT_FALSE(setting->ActiveSelf());
    EXPECT_EQ(Time::Scale(), 1.0f);

    test::PressKey(*h, Key::P);
    EXPECT_TRUE(setting->ActiveSelf());
    h->RunSeconds(0.5);
    test::PressKey(*h, Key::P); // P opens only; inside the menu it does nothing
    h->RunSeconds(0.5);
    EXPECT_TRUE(setting->ActiveSelf());
}

TEST_F(GamePopups, RankListsTheStoredBestScoresWithTimeStopped)
{
    const int scores[] = {900, 640, 300, 120, 0};
    for (int i = 0; i < 5; ++i)
        Saves().Save<int>(std::string(UltillityString::RankPlayer) + std::to_string(i), scores[i]);
    GameObject* rank = Open(ui->rank);
    EXPECT_EQ(Slot(), PopupOpening::Rank);
    EXPECT_EQ(Time::Scale(), 0.0f);
    for (ItemRankPlayer* row : rank->GetComponentsInChildren<ItemRankPlayer>())
        EXPECT_EQ(row->txtScore->GetText(), std::to_string(scores[row->rank]));
    ASSERT_TRUE(test::ClickButton(*h, "btnOkay"));
    h->RunSeconds(0.5);
    EXPECT_FALSE(rank->ActiveSelf());
    EXPECT_EQ(Slot(), PopupOpening::None);
    EXPECT_EQ(Time::Scale(), 1.0f);
}

// Words on a round-ended button stay on its straight part; a popup's line of text stays well clear
// of its card's edges.
TEST_F(GamePopups, LabelsFitTheirButtonsAndCardsWithRoomToSpare)
{
    render::Fonts fonts;
    if (!fonts.Ready() || !fonts.HasFace(render::Face::Bold)) GTEST_SKIP() << "no Quicksand font";
    auto label = [](GameObject* o) { return o->FindChild("Label")->GetComponent<Text>(); };
    Open(ui->popupSetting);
    for (const char* name : {"btnControls", "btnAccessibility", "btnRetry", "btnExitMode", "btnResume"})
    {
        GameObject* b = h->Find(name);
        ASSERT_NE(b, nullptr) << name;
        const Rect box = test::CanvasBox(*b);
        EXPECT_LE(test::DrawnTextWidth(fonts, *label(b)), box.width - box.height)
            << label(b)->GetText() << " on " << test::Describe(box);
    }
    ui->popupSetting->SetActive(false);
    h->RunSeconds(0.5);
    Open(ui->popupSuggest);
    GameObject* card = ui->popupSuggest->FindChild("window");
    ASSERT_NE(card, nullptr);
    const Rect cardBox = test::CanvasBox(*card);
    for (const char* panel : {"panelLaser", "panelShuffle"})
    {
        GameObject* p = card->FindChild(panel);
        ASSERT_NE(p, nullptr) << panel;
        p->SetActive(true);
        const Text* des = p->FindChild("txtDes")->GetComponent<Text>();
        EXPECT_LE(test::DrawnTextWidth(fonts, *des), cardBox.width - 2 * 80.0f) << des->GetText();
    }
}

TEST_F(GamePopups, TheBackdropTakesEveryTap)
{
    Open(ui->rank);
    // The settings button of the panel lies under the backdrop.
    GamePanel* panel = Singleton<GamePanel>::Find();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(test::ClickButton(*h, "btnSetting"));
    EXPECT_FALSE(ui->popupSetting->ActiveSelf());
}

} // namespace
