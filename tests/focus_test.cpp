// Playing without a mouse: game controllers, the focus ring and its moves, the Escape path of a
// popup, and the player's own keys.
#include "support/Harness.h"
#include "support/InputDriver.h"
#include "support/LogCapture.h"

#include "ads/AdsManager.h"
#include "boosters/GamePanel.h"
#include "boosters/ManagerLasser.h"
#include "boosters/OptionSp.h"
#include "core/CatController.h"
#include "core/EmojiControl.h"
#include "core/GameHooks.h"
#include "core/ModeCoreControll.h"
#include "core/UIGameManager.h"
#include "platform/core/Singleton.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusSystem.h"
#include "platform/ui/RectTransform.h"
#include "rating/RateManager.h"
#include "scenes/GameScene.h"
#include "shop/PopupGiveSkin.h"
#include "state/GlobalConfig.h"
#include "state/KeyBindings.h"
#include "state/UltillityString.h"
#include "tutorial/TutController.h"
#include "ui/PanelHome.h"
#include "ui/PanelPaused.h"
#include "ui/PopupBase.h"
#include "ui/PopupControls.h"
#include "ui/PopupRank.h"
#include "ui/PopupSetting.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace
{

constexpr int kPad = 7;

void PadPress(test::Harness& h, PadButton b, int holdFrames = 1)
{
    Input::InjectPadButton(kPad, b, true);
    h.RunFrames(holdFrames);
    Input::InjectPadButton(kPad, b, false);
    h.RunFrames(1);
}

std::string FocusedName()
{
    GameObject* o = FocusSystem::Current()->Focused();
    return o ? o->name : "(none)";
}

// The game scene in play with the tutorial done, as a returning player sees it.
std::unique_ptr<test::Harness> StartGame(const std::string& saveDir = {}, std::vector<std::string> args = {},
                                         const nlohmann::json& remote = {})
{
    auto h =
        std::make_unique<test::Harness>(test::HarnessConfig{.game = true, .saveDir = saveDir, .args = args});
    Saves().Save<bool>(UltillityString::TutDone, true);
    if (!remote.is_null()) sdk::SdkSystem::Current()->SandboxRemoteConfigSdk().SetServerValues(remote);
    EXPECT_TRUE(h->Engine().LoadSceneNow(kSceneGame));
    h->RunFrames(2);
    EXPECT_TRUE(h->RunUntil([] { return Time::Scale() > 0.0f; }, 40.0));
    CatController* cat = Singleton<CatController>::Find();
    EXPECT_TRUE(cat && h->RunUntil([cat] { return cat->CanDrop(); }, 10.0));
    return h;
}

GameObject* Setting()
{
    return Singleton<UIGameManager>::Find()->popupSetting.Get();
}

} // namespace

TEST(Pads, AllPadsMergeIntoOneAndAnUnplugReleasesWhatItHeld)
{
    test::Harness h;
    Input::InjectPadConnected(1, true);
    Input::InjectPadConnected(2, true);
    Input::InjectPadButton(1, PadButton::A, true);
    h.RunFrames(1);
    EXPECT_EQ(Input::PadCount(), 2);
    EXPECT_TRUE(Input::GetPadButtonDown(PadButton::A));
    EXPECT_TRUE(Input::AnyKeyDown());
    Input::InjectPadButton(2, PadButton::A, true);
    h.RunFrames(1);
    EXPECT_FALSE(Input::GetPadButtonDown(PadButton::A))
        << "a second pad's press of a held button is no new press";
    Input::InjectPadButton(1, PadButton::A, false);
    h.RunFrames(1);
    EXPECT_TRUE(Input::GetPadButton(PadButton::A));
    EXPECT_FALSE(Input::GetPadButtonUp(PadButton::A));

    // The dead zone is taken out and the rest rescaled; the stick pushed furthest wins.
    struct Case
    {
        float pad1, pad2, merged;
    };
    const float dz = InputSystem::kStickDeadZone;
    for (const Case& c : {Case{0.2f, 0.0f, 0.0f}, Case{1.0f, 0.0f, 1.0f}, Case{0.3f, -1.0f, -1.0f},
                          Case{dz + (1.0f - dz) * 0.5f, 0.0f, 0.5f}})
    {
        SCOPED_TRACE(c.pad1);
        Input::InjectPadAxis(1, PadAxis::LeftX, c.pad1);
        Input::InjectPadAxis(2, PadAxis::LeftX, c.pad2);
        h.RunFrames(1);
        EXPECT_NEAR(Input::GetPadAxis(PadAxis::LeftX), c.merged, 1e-4);
    }

    // Pad 2 goes with A held: A is released, the frame says a pad went, pad 1 stays.
    Input::InjectPadConnected(2, false);
    h.RunFrames(1);
    EXPECT_TRUE(Input::PadRemovedThisFrame());
    EXPECT_TRUE(Input::GetPadButtonUp(PadButton::A));
    EXPECT_FALSE(Input::GetPadButton(PadButton::A));
    EXPECT_EQ(Input::PadCount(), 1);
    EXPECT_NEAR(Input::GetPadAxis(PadAxis::LeftX), 0.5f, 1e-4) << "pad 1's stick, as it was left";
    h.RunFrames(1);
    EXPECT_FALSE(Input::PadRemovedThisFrame());
    // A press and release between two frames is still seen as a press.
    Input::InjectPadButton(1, PadButton::B, true);
    Input::InjectPadButton(1, PadButton::B, false);
    h.RunFrames(1);
    EXPECT_TRUE(Input::GetPadButtonDown(PadButton::B));
    h.RunFrames(1);
    EXPECT_TRUE(Input::GetPadButtonUp(PadButton::B));
}

// The real SDL path, on one of SDL's virtual pads: plugged in, pressed and unplugged.
TEST(Pads, SdlPadsArePluggedPressedAndUnplugged)
{
    test::Harness h;
    InputSystem* input = InputSystem::Current();
    auto pump = [&](int frames = 1)
    {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            input->HandleEvent(e);
        h.RunFrames(frames);
    };
    auto press = [&](int device, int button)
    {
        SDL_Joystick* joy = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
        ASSERT_NE(joy, nullptr) << SDL_GetError();
        SDL_JoystickSetVirtualButton(joy, button, 1);
        SDL_JoystickUpdate();
        pump();
    };

    input->OpenControllers();
    pump();
    const int before = Input::PadCount(); // a real pad on the machine counts too
    const int pad = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(pad, 0) << SDL_GetError();
    pump();
    EXPECT_EQ(Input::PadCount(), before + 1);
    press(pad, SDL_CONTROLLER_BUTTON_START);
    EXPECT_TRUE(Input::GetPadButtonDown(PadButton::Start));
    SDL_JoystickDetachVirtual(pad);
    pump(0);
    h.RunFrames(1);
    EXPECT_TRUE(Input::PadRemovedThisFrame());
    EXPECT_EQ(Input::PadCount(), before);
    EXPECT_FALSE(Input::GetPadButton(PadButton::Start));

    input->CloseControllers();
}

TEST(Focus, KeyboardOnlyThroughThePauseMenuAndBack)
{
    auto h = StartGame();
    FocusSystem* focus = FocusSystem::Current();
    ASSERT_NE(focus, nullptr);
    test::PressKey(*h, Key::Escape);
    h->RunSeconds(0.5);
    ASSERT_TRUE(Setting()->ActiveSelf());
    EXPECT_FALSE(focus->RingVisible()) << "no ring before the keyboard is used";

    // The first key shows where focus starts: the main action. Then arrows move spatially and
    // Tab / Shift-Tab go through the buttons in reading order.
    struct Step
    {
        Key key;
        bool shift;
        const char* focused;
    };
    const Step steps[] = {
        {Key::Down, false, "btnResume"},  {Key::Down, false, "btnRetry"},  {Key::Right, false, "btnExitMode"},
        {Key::Tab, false, "btnControls"}, {Key::Tab, true, "btnExitMode"}, {Key::Up, false, "btnResume"},
        {Key::Up, false, "btnHaptic"},    {Key::Up, false, "btnSound"},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(KeyName(s.key));
        if (s.shift) Input::InjectKey(Key::Shift, true);
        test::PressKey(*h, s.key);
        if (s.shift) Input::InjectKey(Key::Shift, false);
        h->RunFrames(1);
        EXPECT_EQ(FocusedName(), s.focused);
        EXPECT_TRUE(focus->RingVisible());
    }

    // The ring goes round the focused button and follows its press tween.
    GameObject* ring = h->Find("FocusRing/Outer");
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->ActiveInHierarchy());
    const float before = ring->Rect()->Size().x;
    const float buttonWidth = focus->Focused()->Rect()->Size().x;
    EXPECT_GT(before, buttonWidth);
    EXPECT_LT(before, buttonWidth + 80.0f);

    // Enter presses like a tap: the sound switch goes off and back on with two presses.
    PopupSetting* setting = PopupSetting::Ins();
    ASSERT_NE(setting, nullptr);
    Input::InjectKey(Key::Enter, true);
    h->RunSeconds(0.3);
    EXPECT_LT(ring->Rect()->Size().x, before) << "the button shrinks while held, and its ring with it";
    Input::InjectKey(Key::Enter, false);
    h->RunSeconds(0.5);
    EXPECT_FALSE(setting->isSound);
    test::PressKey(*h, Key::Space);
    h->RunFrames(2);
    EXPECT_TRUE(setting->isSound);

    // Back to Resume and press it: the game goes on.
    test::PressKey(*h, Key::Down);
    test::PressKey(*h, Key::Down);
    ASSERT_EQ(FocusedName(), "btnResume");
    test::PressKey(*h, Key::Enter);
    h->RunSeconds(0.5);
    EXPECT_FALSE(Setting()->ActiveSelf());
    EXPECT_EQ(Time::Scale(), 1.0f);
    EXPECT_EQ(GlobalConfig::Ins()->popupOpening, PopupOpening::None);
    EXPECT_FALSE(ring->ActiveInHierarchy()) << "in play the keys aim: no ring";

    // In play the arrows aim and Space drops.
    CatController* cat = Singleton<CatController>::Find();
    const float x = cat->Owner()->Position().x;
    Input::InjectKey(Key::Right, true);
    h->RunSeconds(0.3);
    Input::InjectKey(Key::Right, false);
    h->RunFrames(1);
    EXPECT_GT(cat->Owner()->Position().x, x + 0.5f);
    const int drops = cat->DropCount();
    test::PressKey(*h, Key::Space);
    h->RunFrames(2);
    EXPECT_EQ(cat->DropCount(), drops + 1);

    // Up reaches the game's own buttons; Escape leaves them without opening the pause menu.
    test::PressKey(*h, Key::Up);
    h->RunFrames(2);
    EXPECT_TRUE(focus->Engaged());
    ASSERT_NE(focus->Focused(), nullptr);
    EXPECT_TRUE(ring->ActiveInHierarchy());
    test::PressKey(*h, Key::Escape);
    h->RunFrames(2);
    EXPECT_FALSE(focus->Engaged());
    EXPECT_FALSE(Setting()->ActiveSelf());
}

TEST(Focus, GamepadOnlyThroughThePauseMenuAndBack)
{
    auto h = StartGame();
    FocusSystem* focus = FocusSystem::Current();
    Input::InjectPadConnected(kPad, true);
    h->RunFrames(1);

    // The stick aims, faster the further it is pushed; A drops; X swaps the two pieces.
    CatController* cat = Singleton<CatController>::Find();
    auto travel = [&](float push)
    {
        cat->AimAt(-2.0f);
        h->RunFrames(1);
        const float x = cat->Owner()->Position().x;
        Input::InjectPadAxis(kPad, PadAxis::LeftX, push);
        h->RunFrames(12);
        Input::InjectPadAxis(kPad, PadAxis::LeftX, 0.0f);
        h->RunFrames(1);
        return cat->Owner()->Position().x - x;
    };
    const float gentle = travel(0.5f), full = travel(1.0f);
    EXPECT_GT(gentle, 0.0f);
    EXPECT_GT(full, gentle * 2.0f);
    EXPECT_NEAR(travel(0.15f), 0.0f, 1e-4) << "inside the dead zone";
    const int drops = cat->DropCount();
    PadPress(*h, PadButton::A);
    h->RunFrames(1);
    EXPECT_EQ(cat->DropCount(), drops + 1);
    ASSERT_TRUE(h->RunUntil([cat] { return cat->CanDrop(); }, 5.0));
    EmojiControl* next = cat->emojiNext.Get();
    ASSERT_NE(next, nullptr);
    PadPress(*h, PadButton::X);
    h->RunSeconds(0.6);
    EXPECT_EQ(cat->emojiReady.Get(), next);

    // Start pauses; the d-pad shows and moves the focus; A presses; B is the close button.
    PadPress(*h, PadButton::Start);
    h->RunSeconds(0.5);
    ASSERT_TRUE(Setting()->ActiveSelf());
    PadPress(*h, PadButton::DpadDown);
    EXPECT_EQ(FocusedName(), "btnResume");
    PadPress(*h, PadButton::DpadDown);
    EXPECT_EQ(FocusedName(), "btnRetry");
    // Held, the stick repeats its move after a delay.
    Input::InjectPadAxis(kPad, PadAxis::LeftY, -1.0f);
    h->RunFrames(1);
    EXPECT_EQ(FocusedName(), "btnResume");
    h->RunSeconds(FocusSystem::kRepeatDelay + FocusSystem::kRepeatInterval * 0.5f);
    EXPECT_EQ(FocusedName(), "btnHaptic");
    Input::InjectPadAxis(kPad, PadAxis::LeftY, 0.0f);
    h->RunFrames(1);
    PadPress(*h, PadButton::B);
    h->RunSeconds(0.5);
    EXPECT_FALSE(Setting()->ActiveSelf());
    EXPECT_EQ(Time::Scale(), 1.0f);

    // Opened again it starts on its main action, and A presses it.
    PadPress(*h, PadButton::Start);
    h->RunSeconds(0.5);
    ASSERT_TRUE(Setting()->ActiveSelf());
    PadPress(*h, PadButton::A);
    h->RunSeconds(0.5);
    EXPECT_FALSE(Setting()->ActiveSelf()) << "A pressed " << FocusedName();

    // The pad's d-pad up reaches the game's buttons, B leaves them.
    PadPress(*h, PadButton::DpadUp);
    h->RunFrames(1);
    EXPECT_TRUE(focus->Engaged());
    PadPress(*h, PadButton::B);
    EXPECT_FALSE(focus->Engaged());
    EXPECT_FALSE(Setting()->ActiveSelf());

    // Unplugged in play: the pause menu.
    Input::InjectPadConnected(kPad, false);
    h->RunSeconds(0.5);
    EXPECT_TRUE(Setting()->ActiveSelf());
    EXPECT_EQ(Time::Scale(), 0.0f);
}

// A mapping given to SDL (in the environment, or in a file it names) makes a joystick SDL does not
// know a game controller, and its buttons and axes reach the game as that mapping says. SDL
// reads both when its joystick support starts, so the test starts it after setting them.
TEST(Pads, AMappingGivenToSdlReachesTheGame)
{
    test::Harness h;
    InputSystem* input = InputSystem::Current();
    if (SDL_WasInit(SDL_INIT_JOYSTICK) != 0) GTEST_SKIP() << "SDL's joystick support already runs here";
    auto pump = [&]
    {
        SDL_JoystickUpdate();
        SDL_Event e;
        while (SDL_PollEvent(&e))
            input->HandleEvent(e);
        h.RunFrames(1);
    };
    // A plain joystick, two axes and eight buttons: nothing in SDL's database matches it.
    auto attach = [] { return SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 8, 0); };
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    int device = attach();
    ASSERT_GE(device, 0) << SDL_GetError();
    EXPECT_FALSE(SDL_IsGameController(device)) << "no mapping yet";
    SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(device);
    guid.data[2] = guid.data[3] = 0; // mappings leave out the name's checksum, as SDL's database does
    char guidText[33];
    SDL_JoystickGetGUIDString(guid, guidText, sizeof guidText);
    SDL_JoystickDetachVirtual(device);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    ASSERT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);

    // Face buttons reversed and the stick's axes swapped: only the mapping can make these.
    const std::string mapping =
        std::string(guidText) +
        ",CatJar Test Pad,a:b3,b:b2,x:b1,y:b0,start:b7,leftx:a1,lefty:a0,platform:Linux,";
    test::TempDir dir;
    const std::string file = dir.Path() + "/mappings.txt";
    std::ofstream(file) << "# mappings for the test\n" << mapping << "\n";
    struct Case
    {
        const char* variable;
        std::string value;
    };
    for (const Case& c :
         {Case{"SDL_GAMECONTROLLERCONFIG", mapping}, Case{"SDL_GAMECONTROLLERCONFIG_FILE", file}})
    {
        SCOPED_TRACE(c.variable);
        ::setenv(c.variable, c.value.c_str(), 1);
        test::LogCapture log;
        input->OpenControllers();
        pump();
        const int before = Input::PadCount();
        device = attach();
        ASSERT_GE(device, 0) << SDL_GetError();
        pump();
        EXPECT_EQ(Input::PadCount(), before + 1) << "not taken as a game controller";
        EXPECT_TRUE(log.Has(LogLevel::Debug, {"CatJar Test Pad"})) << log.Text();
        SDL_Joystick* joy = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
        ASSERT_NE(joy, nullptr) << SDL_GetError();
        SDL_JoystickSetVirtualButton(joy, 3, 1);
        pump();
        EXPECT_TRUE(Input::GetPadButtonDown(PadButton::A));
        EXPECT_FALSE(Input::GetPadButton(PadButton::Y));
        SDL_JoystickSetVirtualButton(joy, 3, 0);
        SDL_JoystickSetVirtualAxis(joy, 1, SDL_JOYSTICK_AXIS_MAX);
        pump();
        EXPECT_GT(Input::GetPadAxis(PadAxis::LeftX), 0.9f);
        EXPECT_NEAR(Input::GetPadAxis(PadAxis::LeftY), 0.0f, 0.01f);
        SDL_JoystickDetachVirtual(device);
        pump();
        input->CloseControllers();
        ::unsetenv(c.variable);
        EXPECT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);
    }
}

// The laser asks for no piece (it takes four at random): what it needs is its button and its
// offer, both reached without a pointer. Escape/B on the offer is its cancel; the main action
// brings the laser.
TEST(Focus, TheLaserIsUsedByKeyboardAloneAndByPadAlone)
{
    struct Driver
    {
        const char* name;
        bool pad;
    };
    for (const Driver d : {Driver{"keyboard", false}, Driver{"pad", true}})
    {
        SCOPED_TRACE(d.name);
        auto h = StartGame({}, {"--ads", "fill=1,latency=0.1,init_latency=0.1,duration=1,skip_after=0.5,"
                                         "early_close=0,display_failure=0"});
        if (d.pad) Input::InjectPadConnected(kPad, true);
        auto press = [&](Key key, PadButton button)
        {
            d.pad ? PadPress(*h, button) : test::PressKey(*h, key);
            h->RunFrames(1);
        };
        FocusSystem* focus = FocusSystem::Current();
        CatController* cat = Singleton<CatController>::Find();
        ModeCoreControll* game = Singleton<ModeCoreControll>::Find();
        for (int i = 0; i < 6; ++i) // alternating levels: nothing merges
            cat->SpawnEmojiSaved(i % 2 ? 1 : 2, Vec3{-3.6f + i * 1.2f, -7.3f, 0.0f}, true);
        h->RunSeconds(1.0);
        Singleton<GamePanel>::Find()->UpdateUISp();
        OptionSp* offer = Singleton<GamePanel>::Find()->optionSp->GetComponent<OptionSp>();
        ASSERT_NE(offer, nullptr);
        auto openOffer = [&]
        {
            if (!focus->Engaged()) press(Key::Up, PadButton::DpadUp);
            for (int i = 0; i < 6 && FocusedName() != "btnSpRemoveEmojiRandom"; ++i)
                press(Key::Tab, PadButton::RightShoulder);
            ASSERT_EQ(FocusedName(), "btnSpRemoveEmojiRandom");
            press(Key::Enter, PadButton::A);
            h->RunSeconds(0.6); // the intro
            ASSERT_TRUE(offer->Owner()->ActiveSelf());
            EXPECT_EQ(FocusedName(), "btnConfirm") << "focus starts on the main action";
        };

        openOffer();
        press(Key::Escape, PadButton::B);
        h->RunSeconds(0.6);
        EXPECT_FALSE(offer->Owner()->ActiveSelf());
        EXPECT_FALSE(cat->usingSpItem) << "cancelled";
        EXPECT_EQ(GlobalConfig::Ins()->popupOpening, PopupOpening::None);

        openOffer();
        press(Key::Enter, PadButton::A);
        ASSERT_TRUE(h->RunUntil([&] { return !offer->Owner()->ActiveSelf(); }, 10.0)) << "the reward";
        ASSERT_TRUE(cat->usingSpItem);
        ManagerLasser* laser = ManagerLasser::Ins();
        std::vector<Handle<EmojiControl>> targets = laser->listTarget;
        EXPECT_EQ(targets.size(), 4u);
        h->RunSeconds(ManagerLasser::kUseTime);
        EXPECT_FALSE(cat->usingSpItem);
        for (auto& t : targets)
            EXPECT_FALSE(t->Owner()->ActiveSelf()) << "a marked piece was not removed";
        EXPECT_EQ(game->AmountItemActive(), 2);

        // Back to aiming.
        if (focus->Engaged()) press(Key::Escape, PadButton::B);
        EXPECT_FALSE(focus->Engaged());
        const int drops = cat->DropCount();
        press(Key::Space, PadButton::A);
        EXPECT_EQ(cat->DropCount(), drops + 1);
    }
}

// The shuffle tour after the first new piece holds the game and its keys until its button is
// pressed: keys alone and a pad alone follow it to the end.
TEST(Focus, TheShuffleTourIsFollowedByKeyboardAloneAndByPadAlone)
{
    TutController::runHeadless = true;
    struct Reset
    {
        ~Reset() { TutController::runHeadless = false; }
    } reset;
    for (const bool pad : {false, true})
    {
        SCOPED_TRACE(pad ? "pad" : "keyboard");
        auto h = StartGame();
        if (pad) Input::InjectPadConnected(kPad, true);
        auto press = [&](Key key, PadButton button)
        {
            pad ? PadPress(*h, button) : test::PressKey(*h, key);
            h->RunFrames(1);
        };
        Saves().Save<bool>(UltillityString::TutNewEmoji, false);
        Saves().Save<int>(UltillityString::TimesFreeGetEmojiNew, 1);
        CatController* cat = Singleton<CatController>::Find();
        UIGameManager* ui = Singleton<UIGameManager>::Find();
        TutController* tut = TutController::Ins();
        ASSERT_TRUE(tut);
        cat->isCheckRated = true; // the rating question stays out of it
        cat->AdInAppeared(cat->SpawnEmojiSaved(5, Vec3{0.0f, -7.0f, 0.0f}, true), false);
        h->RunSeconds(0.5);
        ASSERT_TRUE(ui->popupNewEmoji->ActiveSelf());
        for (int i = 0; i < 4 && FocusedName() != "btnContinue"; ++i)
            press(Key::Tab, PadButton::RightShoulder);
        ASSERT_EQ(FocusedName(), "btnContinue");
        press(Key::Enter, PadButton::A);
        ASSERT_TRUE(h->RunUntil([&] { return !ui->popupNewEmoji->ActiveSelf(); }, 10.0));
        h->RunFrames(2);
        ASSERT_EQ(tut->TourStep(), 1);

        // The focus starts on the button the tour points at, and only it takes the focus; pressed,
        // on to the offer dialog.
        EXPECT_EQ(FocusedName(), "btnSpEmojiMix");
        press(Key::Tab, PadButton::RightShoulder);
        EXPECT_EQ(FocusedName(), "btnSpEmojiMix");
        press(Key::Down, PadButton::DpadLeft);
        EXPECT_EQ(FocusedName(), "btnSpEmojiMix");
        ASSERT_TRUE(h->RunUntil([] { return !FocusSystem::Current()->PressesHeld(); }, 2.0));
        press(Key::Enter, PadButton::A);
        EXPECT_EQ(tut->TourStep(), 2);
        GameObject* offer = Singleton<GamePanel>::Find()->optionSp.Get();
        ASSERT_TRUE(offer->ActiveSelf());
        h->RunSeconds(0.6);
        EXPECT_EQ(FocusedName(), "btnConfirm") << "the button the tour's second step points at";
        press(Key::Escape, PadButton::B);
        ASSERT_TRUE(h->RunUntil([&] { return !offer->ActiveSelf(); }, 10.0));
        h->RunFrames(2);
        EXPECT_EQ(tut->TourStep(), 0);
        EXPECT_EQ(Time::Scale(), 1.0f) << "the game released";

        ASSERT_TRUE(h->RunUntil([cat] { return cat->CanDrop(); }, 5.0));
        const int drops = cat->DropCount();
        press(Key::Space, PadButton::A);
        EXPECT_EQ(cat->DropCount(), drops + 1) << "the keys aim and drop again";
    }
}

// Escape and B must do to a popup exactly what a tap on its close button does: the button's own
// press events, the popup slot, the interstitial asked on the way out and its analytics.
TEST(Focus, EscapeTakesThePathOfTheCloseButton)
{
    struct Run
    {
        int downs = 0, ups = 0, clicks = 0;
        std::vector<std::string> records;
        PopupOpening slot = PopupOpening::Rank;
        bool open = true;
    };
    auto dismiss = [](bool byKey)
    {
        Run r;
        // Interstitials on and always filled, so that closing the ranking shows one.
        auto h = StartGame(
            {},
            {"--ads", "fill=1,latency=0.2,duration=2,skip_after=1,early_close=0", "--conversion", "organic"},
            {{"inter_ad_on_off", true}, {"adsbreak_ad_on_off", false}});
        Settings().SetInt(AdsManager::kRateManagerIsCallShowRate, 1); // the rating prompt has had its turn
        h->RunSeconds(2.0);                                           // the ad loads
        GameObject* rank = Singleton<UIGameManager>::Find()->rank.Get();
        rank->SetActive(true);
        h->RunSeconds(0.5);
        Button* ok = PopupRank::Ins()->btnOkay.Get();
        ok->onPointerDown.AddListener([&r](const PointerEventData&) { ++r.downs; });
        ok->onPointerUp.AddListener([&r](const PointerEventData&) { ++r.ups; });
        ok->onClick.AddListener([&r] { ++r.clicks; });
        sdk::SdkSystem::Current()->Sink().Clear();
        if (byKey)
            test::PressKey(*h, Key::Escape);
        else
            EXPECT_TRUE(test::ClickButton(*h, "btnOkay"));
        h->RunSeconds(8.0);
        for (const auto& record : sdk::SdkSystem::Current()->Sink().Records())
            r.records.push_back(record.name);
        r.slot = GlobalConfig::Ins()->popupOpening;
        r.open = rank->ActiveSelf();
        return r;
    };
    const Run tap = dismiss(false), key = dismiss(true);
    EXPECT_EQ(tap.downs, 1);
    EXPECT_EQ(tap.clicks, 1);
    EXPECT_FALSE(tap.open);
    EXPECT_EQ(tap.slot, PopupOpening::None);
    EXPECT_NE(std::find(tap.records.begin(), tap.records.end(), "inters_displayed"), tap.records.end())
        << "the interstitial on the way out showed";
    EXPECT_EQ(key.downs, tap.downs);
    EXPECT_EQ(key.ups, tap.ups);
    EXPECT_EQ(key.clicks, tap.clicks);
    EXPECT_EQ(key.records, tap.records);
    EXPECT_EQ(key.slot, tap.slot);
    EXPECT_EQ(key.open, tap.open);
}

TEST(Focus, OnlyWhatATapWouldReachTakesFocus)
{
    auto h = StartGame();
    FocusSystem* focus = FocusSystem::Current();
    GameObject* setting = Setting();
    setting->SetActive(true);
    h->RunSeconds(0.5);
    // The popup's backdrop covers the game's buttons; a switched-off button is skipped too.
    PopupSetting::Ins()->btnRetry->SetInteractable(false);
    std::vector<std::string> names;
    for (GameObject* o : focus->Reachable())
        names.push_back(o->name);
    const std::vector<std::string> expected = {"btnClosed", "btnMussic",   "btnSound",    "btnHaptic",
                                               "btnResume", "btnExitMode", "btnControls", "btnAccessibility"};
    EXPECT_EQ(names, expected);
}

// ---------------------------------------------------------------------------------------------
// The player's keys

TEST(KeyBindings, RebindingSwapsRefusesOrMovesAsTheCasesSay)
{
    test::Harness h(test::HarnessConfig{.game = true});
    KeyBindings* keys = KeyBindings::Ins();
    using R = BindOutcome::Result;
    struct Case
    {
        const char* name;
        ControlAction action;
        int slot;
        Key key;
        R result;
        // After: the slot's key, and what another slot holds then.
        ControlAction other;
        int otherSlot;
        Key otherKey;
    };
    const Case cases[] = {
        // Pause has P only: taking P into an empty slot would leave Pause with no key.
        {"an action's only key into an empty slot", ControlAction::Drop, 1, Key::P, R::Refused,
         ControlAction::Pause, 0, Key::P},
        {"a free key", ControlAction::Drop, 1, Key::Enter, R::Bound, ControlAction::Drop, 0, Key::Space},
        {"the same key again", ControlAction::Drop, 1, Key::Enter, R::Unchanged, ControlAction::Drop, 0,
         Key::Space},
        {"another action's key swaps", ControlAction::Drop, 0, Key::Tab, R::Swapped, ControlAction::Swap, 0,
         Key::Space},
        {"the other slot of the same action", ControlAction::Drop, 0, Key::Enter, R::Swapped,
         ControlAction::Drop, 1, Key::Tab},
        {"Escape is Back", ControlAction::Pause, 1, Key::Escape, R::Refused, ControlAction::Pause, 1,
         Key::None},
        {"a key without a name", ControlAction::Pause, 1, Key::Other, R::Refused, ControlAction::Pause, 1,
         Key::None},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Key before = keys->KeyOf(c.action, c.slot);
        BindOutcome out = keys->Bind(c.action, c.slot, c.key);
        EXPECT_EQ(out.result, c.result) << out.message;
        EXPECT_FALSE(out.message.empty());
        EXPECT_EQ(keys->KeyOf(c.action, c.slot), c.result == R::Refused ? before : c.key);
        EXPECT_EQ(keys->KeyOf(c.other, c.otherSlot), c.otherKey);
    }

    keys->ResetToDefaults();
    for (int a = 0; a < kControlActionCount; ++a)
        for (int s = 0; s < kKeysPerAction; ++s)
            EXPECT_EQ(keys->KeyOf(static_cast<ControlAction>(a), s),
                      KeyBindings::DefaultKey(static_cast<ControlAction>(a), s));
    EXPECT_FALSE(Settings().HasKey("controls.drop"));
}

TEST(KeyBindings, DamagedStoredKeysFallBackToTheDefaultsNamingTheEntry)
{
    test::Harness h(test::HarnessConfig{.game = true});
    const char* bad[] = {"Banana Q", "Q", "Q Q", "A", "Escape None", "Q R T"};
    for (const char* value : bad)
    {
        SCOPED_TRACE(value);
        Settings().SetString("controls.drop", value);
        Settings().SetString("controls.pause", "K None");
        KeyBindings* keys = KeyBindings::Ins();
        keys->Reload();
        test::LogCapture log;
        EXPECT_EQ(keys->KeyOf(ControlAction::Drop, 0), Key::Space);
        EXPECT_EQ(keys->KeyOf(ControlAction::Pause, 0), Key::K) << "a good entry next to it is kept";
        EXPECT_EQ(log.Count(LogLevel::Warning, "controls.drop"), 1) << log.Text();
    }
}

// A key rebound in the Controls popup, by keyboard alone, is the key after a restart.
TEST(KeyBindings, ARemappedKeySurvivesARestart)
{
    test::TempDir dir;
    {
        auto h = StartGame(dir.Path());
        test::PressKey(*h, Key::Escape);
        h->RunSeconds(0.5);
        test::PressKey(*h, Key::Down);
        for (int i = 0; i < 12 && FocusedName() != "btnControls"; ++i)
            test::PressKey(*h, Key::Tab);
        ASSERT_EQ(FocusedName(), "btnControls");
        test::PressKey(*h, Key::Enter);
        h->RunSeconds(0.5);
        PopupControls* controls = PopupControls::Ins();
        ASSERT_NE(controls, nullptr);
        ASSERT_TRUE(controls->Owner()->ActiveSelf());
        EXPECT_EQ(FocusedName(), "btnDone") << "its main action";
        for (int i = 0; i < 20 && FocusedName() != "btnKey_drop_0"; ++i)
            test::PressKey(*h, Key::Tab);
        ASSERT_EQ(FocusedName(), "btnKey_drop_0");

        // Escape while it waits keeps the key and the popup; Enter waits again; K binds.
        test::PressKey(*h, Key::Enter);
        EXPECT_TRUE(controls->IsListening());
        test::PressKey(*h, Key::Escape);
        h->RunFrames(2);
        EXPECT_FALSE(controls->IsListening());
        EXPECT_TRUE(controls->Owner()->ActiveSelf());
        EXPECT_EQ(KeyBindings::Ins()->KeyOf(ControlAction::Drop, 0), Key::Space);
        test::PressKey(*h, Key::Enter);
        ASSERT_TRUE(controls->IsListening());
        test::PressKey(*h, Key::Tab); // a key the menus use binds like any other while it waits
        h->RunFrames(1);
        EXPECT_EQ(KeyBindings::Ins()->KeyOf(ControlAction::Drop, 0), Key::Tab);
        EXPECT_EQ(KeyBindings::Ins()->KeyOf(ControlAction::Swap, 0), Key::Space) << "swapped";
        EXPECT_EQ(FocusedName(), "btnKey_drop_0") << "the key went to the binding, not the focus";
        test::PressKey(*h, Key::Enter);
        test::PressKey(*h, Key::K);
        h->RunFrames(1);
        EXPECT_EQ(KeyBindings::Ins()->KeyOf(ControlAction::Drop, 0), Key::K);

        test::PressKey(*h, Key::Escape);
        h->RunSeconds(0.5);
        EXPECT_FALSE(controls->Owner()->ActiveSelf());
        EXPECT_TRUE(Setting()->ActiveSelf()) << "Escape closes the top popup only";
        EXPECT_EQ(FocusedName(), "btnControls") << "back where it was";
        test::PressKey(*h, Key::Escape);
        h->RunSeconds(0.5);
        ASSERT_FALSE(Setting()->ActiveSelf());
    }
    auto h = StartGame(dir.Path());
    EXPECT_EQ(KeyBindings::Ins()->KeyOf(ControlAction::Drop, 0), Key::K);
    CatController* cat = Singleton<CatController>::Find();
    const int drops = cat->DropCount();
    test::PressKey(*h, Key::Space);
    h->RunFrames(2);
    EXPECT_EQ(cat->DropCount(), drops) << "Space swaps now";
    h->RunSeconds(0.5);
    ASSERT_TRUE(h->RunUntil([cat] { return cat->CanDrop(); }, 5.0));
    test::PressKey(*h, Key::K);
    h->RunFrames(2);
    EXPECT_EQ(cat->DropCount(), drops + 1);
}

// The home screen by keyboard: the gift popup it opens with, the tabs, and Back from a page.
TEST(Focus, HomeTabsAndBackFromAPage)
{
    test::Harness h(test::HarnessConfig{.game = true});
    Saves().Save<bool>(UltillityString::TutDone, true);
    ASSERT_TRUE(h.Engine().LoadSceneNow(kSceneHome));
    PanelHome* home = nullptr;
    ASSERT_TRUE(h.RunUntil([&] { return (home = Singleton<PanelHome>::Find()) != nullptr; }, 10.0));
    h.RunSeconds(2.0);
    if (PopupBase::AnyOpen()) // the day's gift, on a first start
    {
        test::PressKey(h, Key::Escape);
        h.RunSeconds(1.0);
    }
    ASSERT_FALSE(PopupBase::AnyOpen());
    struct Step
    {
        Key key;
        const char* focused;
    };
    for (const Step& s :
         {Step{Key::Down, "btnPlayModeCore"}, Step{Key::Down, "btnHome"}, Step{Key::Right, "btnChallenge"}})
    {
        SCOPED_TRACE(KeyName(s.key));
        test::PressKey(h, s.key);
        EXPECT_EQ(FocusedName(), s.focused);
    }
    test::PressKey(h, Key::Enter);
    h.RunSeconds(1.0);
    EXPECT_EQ(home->statsPanelHome, StatsPanelHome::Challenge);
    test::PressKey(h, Key::Escape);
    h.RunSeconds(1.0);
    EXPECT_EQ(home->statsPanelHome, StatsPanelHome::Home) << "Back is the Home tab";

    // The shop page goes back by its arrow.
    for (int i = 0; i < 3 && FocusedName() != "btnShop"; ++i)
        test::PressKey(h, Key::Left);
    ASSERT_EQ(FocusedName(), "btnShop");
    test::PressKey(h, Key::Enter);
    h.RunSeconds(1.0);
    ASSERT_EQ(home->statsPanelHome, StatsPanelHome::Shop);
    test::PressKey(h, Key::Escape);
    h.RunSeconds(1.0);
    EXPECT_EQ(home->statsPanelHome, StatsPanelHome::Home) << "Back is the shop's arrow";
    EXPECT_FALSE(PopupBase::AnyOpen());
}

// ---------------------------------------------------------------------------------------------
// Keys held or hammered as a popup comes up

namespace
{
// Presses and clicks of every button under a popup, by button name.
struct PressCount
{
    std::map<std::string, int> downs, clicks;
    int Downs() const
    {
        int n = 0;
        for (auto& [name, d] : downs)
            n += d;
        return n;
    }
    int Clicks() const
    {
        int n = 0;
        for (auto& [name, c] : clicks)
            n += c;
        return n;
    }
};

void CountPresses(GameObject* root, PressCount& count)
{
    for (Button* b : root->GetComponentsInChildren<Button>(true))
    {
        std::string name = b->Owner()->name;
        b->onPointerDown.AddListener([&count, name](const PointerEventData&) { ++count.downs[name]; });
        b->onClick.AddListener([&count, name] { ++count.clicks[name]; });
    }
}
} // namespace

// A player hammering Space to drop when a popup comes up presses none of its buttons: not a press
// during its intro, nor a key held through it, nor that key's repeats. The first fresh press after
// the intro presses the focused button, as Enter does.
TEST(Focus, KeysHammeredAsAPopupComesUpPressNothingUntilItsIntroHasEnded)
{
    using Open = std::function<GameObject*(test::Harness&)>;
    struct Case
    {
        const char* name;
        Open open;               // opens the popup, returns its root
        const char* pressedName; // the focused button a fresh Space presses
        const char* closeName;   // the button a fresh Escape presses; null: none
    };
    auto popupReady = [](GameObject* o)
    {
        if (auto* rate = o->GetComponent<Zeph::Rate::RateManager>()) return rate->IsRisen();
        PopupBase* p = o->GetComponent<PopupBase>();
        return p && p->IsIntroDone();
    };
    const Case cases[] = {
        {"new piece",
         [](test::Harness&)
         {
             Saves().Save<int>(UltillityString::TimesFreeGetEmojiNew, 1); // the take costs an ad
             CatController* cat = Singleton<CatController>::Find();
             cat->AdInAppeared(cat->SpawnEmojiSaved(5, Vec3{0.0f, -7.0f, 0.0f}, true), false);
             return Singleton<UIGameManager>::Find()->popupNewEmoji.Get();
         },
         "btnGetEmoji", "btnContinue"},
        {"booster offer",
         [](test::Harness&)
         {
             CatController* cat = Singleton<CatController>::Find();
             for (int i = 0; i < 6; ++i) // alternating levels: nothing merges
                 cat->SpawnEmojiSaved(i % 2 ? 1 : 2, Vec3{-3.6f + i * 1.2f, -7.3f, 0.0f}, true);
             GamePanel* panel = Singleton<GamePanel>::Find();
             panel->UpdateUISp();
             panel->OnClickedBtnSpRemoveEmoji();
             return panel->optionSp.Get();
         },
         "btnConfirm", "btnCancel"},
        {"result",
         [](test::Harness&)
         {
             UIGameManager* ui = Singleton<UIGameManager>::Find();
             UIGameManager::Show(ui->popupComplete, "complete");
             return ui->popupComplete.Get();
         },
         "btnXCoin", nullptr},
        {"skin gift",
         [](test::Harness&)
         {
             GamePanel::Ins()->SetActivePopupGiveSkin(true, [] {});
             return Engine::Current().FindObjectOfType<PopupGiveSkin>(true)->Owner();
         },
         "btnClaim", "btnClose"},
        {"rating prompt",
         [](test::Harness&)
         {
             GameObject* prompt = Singleton<UIGameManager>::Find()->panelRating.Get();
             prompt->SetActive(true);
             RateHook::ShowPopup([] {});
             return prompt;
         },
         "Star1", "btnClose"},
    };
    enum class Keys
    {
        SpaceHammered, // from before the opening to the end of the intro
        SpaceHeld,     // down before the opening, held through the intro, repeating after it
        EscapeHammered,
    };
    for (const Case& c : cases)
        for (const Keys keys : {Keys::SpaceHammered, Keys::SpaceHeld, Keys::EscapeHammered})
        {
            const Key key = keys == Keys::EscapeHammered ? Key::Escape : Key::Space;
            const char* how[] = {"Space hammered", "Space held", "Escape hammered"};
            SCOPED_TRACE(testing::Message() << c.name << ", " << how[static_cast<int>(keys)]);
            auto h = StartGame({}, {}, {{"rating_filter_on_off", true}});
            Singleton<CatController>::Find()->isCheckRated = true; // no rating prompt of its own
            h->RunSeconds(0.5);
            bool down = false;
            auto toggle = [&]
            {
                down = !down;
                Input::InjectKey(key, down);
                h->RunFrames(1);
            };
            // Escape before the opening would open the pause menu.
            if (key == Key::Space)
            {
                for (int i = 0; i < 7; ++i)
                    toggle();
                ASSERT_TRUE(down);
            }
            GameObject* root = c.open(*h);
            ASSERT_NE(root, nullptr);
            PressCount count;
            CountPresses(root, count);
            int frames = 0;
            for (; !popupReady(root) && frames < 300; ++frames)
                keys == Keys::SpaceHeld ? h->RunFrames(1) : toggle();
            ASSERT_TRUE(popupReady(root));
            ASSERT_GT(frames, 2) << "an intro to press keys in";
            if (keys == Keys::SpaceHeld)
                for (int i = 0; i < 8; ++i)
                {
                    InputSystem::Current()->QueueKey(Key::Space, true, /*repeat*/ true);
                    h->RunFrames(1);
                    EXPECT_TRUE(Input::GetKeyDownOrRepeat(Key::Space)) << "the repeat reached the game";
                }
            if (down) toggle();
            h->RunFrames(2);
            EXPECT_EQ(count.Downs(), 0) << frames << " frames of intro";
            EXPECT_EQ(count.Clicks(), 0);
            EXPECT_TRUE(root->ActiveSelf());
            EXPECT_FALSE(Setting()->ActiveSelf());

            // A fresh press once the intro is over.
            test::PressKey(*h, key);
            h->RunFrames(1);
            const char* pressed = key == Key::Space ? c.pressedName : c.closeName;
            EXPECT_EQ(count.Clicks(), pressed ? 1 : 0);
            if (pressed)
                EXPECT_EQ(count.clicks[pressed], 1) << "pressed: " << testing::PrintToString(count.clicks);
        }
}

// The shuffle tour's first step comes up as the new-piece popup closes: the key that closed it,
// hammered or held on (its repeats too), presses nothing on the step until the step has been up
// as long as a popup's intro; a fresh press then takes the tour on.
TEST(Focus, KeysHammeredAsATourStepAppearsPressNothingUntilItsIntroHasEnded)
{
    TutController::runHeadless = true;
    struct Reset
    {
        ~Reset() { TutController::runHeadless = false; }
    } reset;
    enum class Keys
    {
        SpaceHammered, // from the press that closes the popup to the end of the step's intro
        SpaceHeld,     // down as the popup goes, held through the step's intro, repeating after it
        PadAHammered,
    };
    for (const Keys keys : {Keys::SpaceHammered, Keys::SpaceHeld, Keys::PadAHammered})
    {
        const char* how[] = {"Space hammered", "Space held", "pad A hammered"};
        SCOPED_TRACE(how[static_cast<int>(keys)]);
        auto h = StartGame();
        const bool pad = keys == Keys::PadAHammered;
        if (pad) Input::InjectPadConnected(kPad, true);
        Saves().Save<bool>(UltillityString::TutNewEmoji, false);
        Saves().Save<int>(UltillityString::TimesFreeGetEmojiNew, 1);
        CatController* cat = Singleton<CatController>::Find();
        UIGameManager* ui = Singleton<UIGameManager>::Find();
        TutController* tut = TutController::Ins();
        ASSERT_TRUE(tut);
        cat->isCheckRated = true;
        cat->AdInAppeared(cat->SpawnEmojiSaved(5, Vec3{0.0f, -7.0f, 0.0f}, true), false);
        GameObject* popup = ui->popupNewEmoji.Get();
        ASSERT_TRUE(h->RunUntil([&] { return popup->GetComponent<PopupBase>()->IsIntroDone(); }, 5.0));
        for (int i = 0; i < 4 && FocusedName() != "btnContinue"; ++i)
        {
            test::PressKey(*h, Key::Tab);
            h->RunFrames(1);
        }
        ASSERT_EQ(FocusedName(), "btnContinue");
        PressCount count;
        CountPresses(Singleton<GamePanel>::Find()->Owner(), count);

        bool down = false;
        auto set = [&](bool on)
        {
            down = on;
            pad ? Input::InjectPadButton(kPad, PadButton::A, on) : Input::InjectKey(Key::Space, on);
            h->RunFrames(1);
        };
        // Keys go on for at least a few frames of the step, and until it takes keys.
        auto stepReady = [&](int stepFrames)
        { return stepFrames > 2 && !FocusSystem::Current()->PressesHeld(); };
        int frames = 0, stepFrames = 0;
        if (keys == Keys::SpaceHeld)
        {
            test::PressKey(*h, Key::Enter); // closes the popup
            set(true);
        }
        for (; !stepReady(stepFrames) && frames < 300; ++frames)
        {
            if (keys == Keys::SpaceHeld)
                h->RunFrames(1);
            else
                set(!down);
            stepFrames += tut->TourStep() != 0;
        }
        ASSERT_TRUE(stepReady(stepFrames)) << "the step came up";
        if (keys == Keys::SpaceHeld)
            for (int i = 0; i < 8; ++i)
            {
                InputSystem::Current()->QueueKey(Key::Space, true, /*repeat*/ true);
                h->RunFrames(1);
            }
        if (down) set(false);
        h->RunFrames(2);
        EXPECT_EQ(count.downs["btnSpEmojiMix"], 0) << stepFrames << " frames of the step's intro";
        EXPECT_EQ(count.Clicks(), 0);
        EXPECT_EQ(tut->TourStep(), 1);
        EXPECT_EQ(FocusedName(), "btnSpEmojiMix");

        set(true);
        set(false);
        h->RunFrames(1);
        EXPECT_EQ(count.clicks["btnSpEmojiMix"], 1);
        EXPECT_EQ(tut->TourStep(), 2) << "on to the offer dialog";
    }
}

// The key or button that continues the game from the Paused panel does only that: Space does not
// drop as well, Escape and Start do not open the pause menu over the game just continued.
TEST(Focus, TheKeyThatContinuesFromThePausedPanelDoesNothingElse)
{
    struct Case
    {
        const char* name;
        std::function<void(test::Harness&)> press;
    };
    const Case cases[] = {
        {"Space", [](test::Harness& h) { test::PressKey(h, Key::Space); }},
        {"Escape", [](test::Harness& h) { test::PressKey(h, Key::Escape); }},
        {"pad A", [](test::Harness& h) { PadPress(h, PadButton::A); }},
        {"pad Start", [](test::Harness& h) { PadPress(h, PadButton::Start); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto h = StartGame();
        Input::InjectPadConnected(kPad, true);
        PanelPaused* paused = InstallFocusPause();
        CatController* cat = Singleton<CatController>::Find();
        h->Pause();
        h->RunFrames(1);
        h->Resume();
        h->RunFrames(2);
        ASSERT_TRUE(paused->IsShowing());
        const int drops = cat->DropCount();
        c.press(*h);
        h->RunSeconds(0.5);
        EXPECT_FALSE(paused->IsShowing());
        EXPECT_EQ(cat->DropCount(), drops);
        EXPECT_FALSE(Setting()->ActiveSelf());
        EXPECT_EQ(Time::Scale(), 1.0f);

        test::PressKey(*h, Key::Space);
        h->RunFrames(1);
        EXPECT_EQ(cat->DropCount(), drops + 1) << "the next press plays";
    }
}

// A full-screen ad covers the game: keys and pads reach nothing under it (Escape cancelled the
// offer whose reward the ad was earning, and the reward was lost). Escape, B or a click on its close
// label close it once it may close, without the reward.
TEST(Focus, AFullScreenAdTakesTheKeysAndEscapeOrItsLabelClosesIt)
{
    enum class Close
    {
        None, // keys pressed before it may close; it runs to its end
        Escape,
        PadB,
        Label,
    };
    for (const Close how : {Close::None, Close::Escape, Close::PadB, Close::Label})
    {
        const char* names[] = {"run to its end", "Escape", "pad B", "the close label"};
        SCOPED_TRACE(names[static_cast<int>(how)]);
        auto h = StartGame({}, {"--renderer", "software", "--ads",
                                "fill=1,latency=0.1,init_latency=0.1,duration=3,skip_after=1.5,"
                                "early_close=0,display_failure=0"});
        Input::InjectPadConnected(kPad, true);
        CatController* cat = Singleton<CatController>::Find();
        for (int i = 0; i < 6; ++i) // alternating levels: nothing merges
            cat->SpawnEmojiSaved(i % 2 ? 1 : 2, Vec3{-3.6f + i * 1.2f, -7.3f, 0.0f}, true);
        h->RunSeconds(2.0); // the rewarded ad loads
        GamePanel* panel = Singleton<GamePanel>::Find();
        panel->UpdateUISp();
        panel->OnClickedBtnSpRemoveEmoji();
        OptionSp* offer = panel->optionSp->GetComponent<OptionSp>();
        ASSERT_TRUE(h->RunUntil([&] { return offer->IsIntroDone(); }, 3.0));
        test::PressKey(*h, Key::Enter); // Use it
        ASSERT_TRUE(h->RunUntil([] { return sdk::IsFullScreenAdShowing(); }, 3.0));

        for (Key key : {Key::Escape, Key::Enter, Key::Space, Key::Tab})
            test::PressKey(*h, key);
        for (PadButton button : {PadButton::B, PadButton::A, PadButton::Start})
            PadPress(*h, button);
        EXPECT_TRUE(sdk::IsFullScreenAdShowing()) << "not closable yet";
        EXPECT_TRUE(offer->AcceptsTaps()) << "the offer under the ad untouched";
        EXPECT_FALSE(Setting()->ActiveSelf());

        h->RunSeconds(1.5); // closable now
        if (how == Close::Escape) test::PressKey(*h, Key::Escape);
        if (how == Close::PadB) PadPress(*h, PadButton::B);
        if (how == Close::Label)
            test::Tap(*h, test::CanvasCentre(*h->Find("SandboxAdOverlay/FullScreenAd/Close")));
        h->RunFrames(2);
        EXPECT_EQ(sdk::IsFullScreenAdShowing(), how == Close::None);
        ASSERT_TRUE(h->RunUntil([] { return !sdk::IsFullScreenAdShowing(); }, 5.0));
        h->RunSeconds(1.0);
        if (how == Close::None)
        {
            EXPECT_TRUE(cat->usingSpItem) << "the reward of the ad watched";
            EXPECT_FALSE(offer->Owner()->ActiveSelf());
        }
        else
        {
            EXPECT_FALSE(cat->usingSpItem) << "closed early: no reward";
            EXPECT_TRUE(offer->AcceptsTaps()) << "back on the offer";
        }
    }
}
