// Input: touch phases, the primary pointer, keys, SDL events (one contact counted once), the
// multi-touch switch and the screen / canvas / world mapping.
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiBuild.h"
#include "support/Harness.h"
#include "support/InputDriver.h"

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_touch.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace platform;

namespace
{

// Compares each axis by itself, so a point may be off by the tolerance in both x and y.
void ExpectNear(Vec2 actual, Vec2 expected, float tol = 0.01f)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
}

// Hands the event straight to the input system without SDL's queue. The tests read its effect
// after the next frame.
void Feed(const SDL_Event& e)
{
    InputSystem::Current()->HandleEvent(e);
}

// SDL gives finger positions as fractions from 0 to 1 and not in pixels: (0.5, 0.5) in a 540 by
// 960 window is (270, 480). Device and finger id together name the contact, so the lift must
// repeat both.
SDL_Event Finger(Uint32 type, SDL_TouchID device, SDL_FingerID finger, float x, float y)
{
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// The which field tells a real mouse, 0 in these tests, from SDL_TOUCH_MOUSEID, the mouse events
// SDL makes from a touch.
SDL_Event MouseButton(Uint32 type, Uint32 which, int x, int y)
{
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// SDL reports a held key as further key-down events. Only the repeat field tells them from a new
// press.
SDL_Event KeyEvent(Uint32 type, SDL_Keycode code, bool repeat = false)
{
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = code;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

} // namespace

TEST(Input, TouchGoesThroughItsPhasesAndDrivesThePrimaryPointer)
{
    test::Harness h;
    Input::InjectTouch(7, TouchPhase::Began, {100, 200});
    h.RunFrames(1);
    ASSERT_EQ(Input::TouchCount(), 1);
    Touch t = Input::GetTouch(0);
    EXPECT_EQ(t.fingerId, 0); // ids are the device's own small numbers, not the caller's
    EXPECT_EQ(t.phase, TouchPhase::Began);
    EXPECT_TRUE(Input::GetMouseButtonDown(kMouseLeft));
    EXPECT_TRUE(Input::GetMouseButton(kMouseLeft));
    ExpectNear(Input::MousePosition(), {100, 200});
    EXPECT_TRUE(Input::AnyKeyDown());

    // No new event arrives, so the contact turns from Began to Stationary, and the questions about
    // a press having just happened go back to false.
    h.RunFrames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_FALSE(Input::GetMouseButtonDown(kMouseLeft));
    EXPECT_TRUE(Input::GetMouseButton(kMouseLeft));
    EXPECT_FALSE(Input::AnyKeyDown()); // holding is not pressing

    Input::InjectTouch(7, TouchPhase::Moved, {120, 190});
    Input::InjectTouch(7, TouchPhase::Moved, {130, 170}); // moves between frames add up
    h.RunFrames(1);
    t = Input::GetTouch(0);
    EXPECT_EQ(t.phase, TouchPhase::Moved);
    // Measured from the last frame's position: 130 - 100 = 30 and 170 - 200 = -30. Keeping just
    // the last move would give (10, -20).
    ExpectNear(t.deltaPosition, {30, -30});

    Input::InjectTouch(7, TouchPhase::Ended, {130, 170});
    h.RunFrames(1);
    // A lifted finger is still listed for the frame that reports its end, and is gone in the frame
    // after.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::GetMouseButtonUp(kMouseLeft));
    EXPECT_FALSE(Input::GetMouseButton(kMouseLeft));
    h.RunFrames(1);
    EXPECT_EQ(Input::TouchCount(), 0);
    EXPECT_FALSE(Input::GetMouseButtonUp(kMouseLeft));
}

TEST(Input, PressAndReleaseBetweenTwoFramesAreBothSeen)
{
    // One input source with its press and release injected back to back. The down and up questions
    // must each be true in one frame and false in the other.
    struct Case
    {
        const char* name;
        std::function<void()> pressAndRelease;
        std::function<bool()> down;
        std::function<bool()> up;
    };
    const std::vector<Case> cases = {
        {"touch",
         []
         {
             Input::InjectTouch(0, TouchPhase::Began, {10, 10});
             Input::InjectTouch(0, TouchPhase::Ended, {10, 10});
         },
         [] { return Input::TouchCount() == 1 && Input::GetTouch(0).phase == TouchPhase::Began; },
         [] { return Input::TouchCount() == 1 && Input::GetTouch(0).phase == TouchPhase::Ended; }},
        {"mouse",
         []
         {
             Input::InjectMouse(kMouseLeft, true, {10, 10});
             Input::InjectMouse(kMouseLeft, false, {10, 10});
         },
         [] { return Input::GetMouseButtonDown(kMouseLeft); },
         [] { return Input::GetMouseButtonUp(kMouseLeft); }},
        {"key",
         []
         {
             Input::InjectKey(Key::Space, true);
             Input::InjectKey(Key::Space, false);
         },
         [] { return Input::GetKeyDown(Key::Space) && Input::GetKey(Key::Space); },
         [] { return Input::GetKeyUp(Key::Space) && !Input::GetKey(Key::Space); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::Harness h;
        c.pressAndRelease();
        // Both events are waiting by now, yet this frame may show the press alone. The release is
        // held for the next one, or code that asks once a frame would miss a quick tap.
        h.RunFrames(1);
        EXPECT_TRUE(c.down());
        EXPECT_FALSE(c.up());
        h.RunFrames(1);
        EXPECT_FALSE(c.down());
        EXPECT_TRUE(c.up());
    }
}

TEST(Input, SdlTouchIsCountedOnce)
{
    test::Harness h;
    Input::SetViewport(540, 960, {0, 0, 540, 960});
    // Events are read as plain window pixels here, so the mouse position (270, 480) and the finger
    // at (0.5, 0.5) are the same point.
    InputSystem::Current()->SetEventsInLogicalCoordinates(false);
    Canvas* canvas = ui::CreateCanvas("Canvas", 0);
    // Centred on the canvas, which is the middle of the window, right under the finger and the
    // mouse below.
    Button* button = ui::CreateButton("Play", canvas, ui::Centered({0, 0}, {300, 120}), nullptr);
    int clicks = 0;
    button->onClick.AddListener([&clicks] { ++clicks; });

    // A finger on a touch screen: SDL sends the finger and a mouse event made from it.
    Feed(Finger(SDL_FINGERDOWN, 3, 11, 0.5f, 0.5f));
    Feed(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, 270, 480));
    h.RunFrames(1);
    EXPECT_EQ(Input::TouchCount(), 1);
    EXPECT_TRUE(Input::GetMouseButtonDown(kMouseLeft));
    // The press seen one line up comes from the touch. The mouse event made from it must leave the
    // real mouse untouched.
    EXPECT_FALSE(InputSystem::Current()->RealMouse().pressed[kMouseLeft]);
    ExpectNear(Input::GetTouch(0).position, {270, 480});
    Feed(Finger(SDL_FINGERUP, 3, 11, 0.5f, 0.5f));
    Feed(MouseButton(SDL_MOUSEBUTTONUP, SDL_TOUCH_MOUSEID, 270, 480));
    h.RunFrames(2);
    // Two clicks here would mean that the finger and its mouse copy were both taken.
    EXPECT_EQ(clicks, 1);

    // A real mouse, with touch events made from it (SDL_MOUSE_TOUCHID): the mouse counts.
    Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 0, 270, 480));
    // The opposite case: a finger that SDL makes from the mouse has to be dropped, so the touch
    // count stays 0.
    Feed(Finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 0.5f, 0.5f));
    h.RunFrames(1);
    EXPECT_EQ(Input::TouchCount(), 0);
    EXPECT_TRUE(Input::GetMouseButtonDown(kMouseLeft));
    Feed(MouseButton(SDL_MOUSEBUTTONUP, 0, 270, 480));
    Feed(Finger(SDL_FINGERUP, SDL_MOUSE_TOUCHID, 0, 0.5f, 0.5f));
    h.RunFrames(1);
    // Exactly one more than before, for one press of the real mouse.
    EXPECT_EQ(clicks, 2);
}

TEST(Input, MultiTouchSwitch)
{
    test::Harness h;
    Input::InjectTouch(0, TouchPhase::Began, {100, 100});
    Input::InjectTouch(1, TouchPhase::Began, {500, 500});
    h.RunFrames(1);
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);

    // Switched off while both are down: the second is canceled, the first goes on.
    Input::SetMultiTouchEnabled(false);
    h.RunFrames(1);
    ASSERT_EQ(Input::TouchCount(), 2);
    // The finger that was down first keeps its contact, and switching multi-touch off does not
    // restart it.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Canceled);
    // As with an ended touch, the canceled one is listed for a single frame.
    h.RunFrames(1);
    EXPECT_EQ(Input::TouchCount(), 1);

    // A new finger while one is down is ignored for its whole life.
    Input::InjectTouch(2, TouchPhase::Began, {800, 800});
    h.RunFrames(1);
    EXPECT_EQ(Input::TouchCount(), 1);
    Input::InjectTouch(0, TouchPhase::Ended, {100, 100});
    // The first finger has left, but the ignored one does not move up into its place. Only a new
    // press can start a contact.
    Input::InjectTouch(2, TouchPhase::Moved, {810, 800});
    // One frame reports the end of finger 0 and the next removes it, leaving nothing although
    // finger 2 is still on the glass.
    h.RunFrames(2);
    EXPECT_EQ(Input::TouchCount(), 0);
    Input::InjectTouch(2, TouchPhase::Ended, {810, 800});
    h.RunFrames(1);
    // Finger 2 never had a press that counted, so its lift must not look like the release of a
    // button.
    EXPECT_FALSE(Input::GetMouseButtonUp(kMouseLeft));

    // Once all are up, the next finger is the primary pointer again.
    Input::InjectTouch(3, TouchPhase::Began, {300, 300});
    h.RunFrames(1);
    ASSERT_EQ(Input::TouchCount(), 1);
    // Multi-touch is still off here: the switch limits how many fingers count at once, not which
    // one.
    EXPECT_TRUE(Input::GetMouseButtonDown(kMouseLeft));
    ExpectNear(Input::MousePosition(), {300, 300});
}

TEST(Input, KeysAndTheirSdlNames)
{
    test::Harness h;
    struct Case
    {
        SDL_Keycode code;
        Key key;
    };
    // Several codes may lead to one key: both Enter keys, and the digits of the main row and the
    // keypad. SDLK_AC_BACK, Android's back button, acts as Escape, and a code with no key of its
    // own becomes Other.
    const std::vector<Case> cases = {
        {SDLK_a, Key::A},
        {SDLK_d, Key::D},
        {SDLK_LEFT, Key::Left},
        {SDLK_SPACE, Key::Space},
        {SDLK_KP_ENTER, Key::Enter},
        {SDLK_RETURN, Key::Enter},
        {SDLK_7, Key::Num7},
        {SDLK_KP_7, Key::Num7},
        {SDLK_KP_0, Key::Num0},
        {SDLK_F5, Key::F5},
        {SDLK_p, Key::P},
        {SDLK_AC_BACK, Key::Escape},
        {SDLK_CAPSLOCK, Key::Other},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(KeyName(c.key));
        Feed(KeyEvent(SDL_KEYDOWN, c.code));
        h.RunFrames(1);
        EXPECT_TRUE(Input::GetKeyDown(c.key));
        EXPECT_TRUE(Input::AnyKeyDown());
        // A repeat is not a new press, so GetKeyDown and AnyKeyDown stay false. GetKeyDownOrRepeat
        // is for callers that want the repeats too.
        Feed(KeyEvent(SDL_KEYDOWN, c.code, true)); // the keyboard repeating a held key
        h.RunFrames(1);
        EXPECT_FALSE(Input::GetKeyDown(c.key));
        EXPECT_TRUE(Input::GetKeyDownOrRepeat(c.key));
        EXPECT_TRUE(Input::GetKey(c.key));
        EXPECT_FALSE(Input::AnyKeyDown());
        // Released before the next row, because neighbouring rows can share a key and a second
        // Enter or 7 would otherwise find it already down.
        Feed(KeyEvent(SDL_KEYUP, c.code));
        h.RunFrames(1);
        EXPECT_TRUE(Input::GetKeyUp(c.key));
        EXPECT_FALSE(Input::GetKey(c.key));
    }

    Input::InjectMouse(kMouseRight, true, {5, 5});
    h.RunFrames(1);
    // Mouse buttons count for AnyKeyDown as well, and the right one does not pass for the left.
    EXPECT_TRUE(Input::AnyKeyDown());
    EXPECT_TRUE(Input::GetMouseButtonDown(kMouseRight));
    EXPECT_FALSE(Input::GetMouseButtonDown(kMouseLeft));
}

TEST(Input, ScreenCanvasAndWorldRoundTrip)
{
    struct Case
    {
        const char* name;
        int windowW, windowH;
        Rect viewport;
    };
    // The 1080 by 1920 canvas is scaled to fit and centred. In the square window the scale is 1000
    // / 1920, so the width is 1080 * 1000 / 1920 = 562.5 and each bar is (1000 - 562.5) / 2 =
    // 218.75. The tall one leaves (2400 - 1920) / 2 = 240 above and below.
    const std::vector<Case> cases = {
        {"headless", 1080, 1920, {0, 0, 1080, 1920}},
        {"square window, bars left and right", 1000, 1000, {218.75f, 0, 562.5f, 1000}},
        {"tall window, bars above and below", 1080, 2400, {0, 240, 1080, 1920}},
        {"small window", 270, 480, {0, 0, 270, 480}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::Harness h;
        Input::SetViewport(c.windowW, c.windowH, c.viewport);
        ExpectNear(Input::ScreenSize(), {static_cast<float>(c.windowW), static_cast<float>(c.windowH)});
        ExpectNear(Input::ScreenToCanvas(c.viewport.Center()), {0, 0});
        // The canvas has its origin in the middle with y going up, while screen y goes down, so
        // the viewport's smallest corner is at plus 960.
        ExpectNear(Input::ScreenToCanvas(c.viewport.Min()), {-540, 960}); // top-left
        ExpectNear(Input::ScreenToCanvas(c.viewport.Max()), {540, -960}); // bottom-right
        // One world unit is 100 canvas units, so -540 becomes -5.4. The tolerance shrinks by the
        // same factor.
        ExpectNear(Input::ScreenToWorld(c.viewport.Min()), {-5.4f, 9.6f}, 1e-4f);
        // In the windows with bars, (0, 0) lies inside a bar. The round trip holds there too, so
        // positions outside the viewport must not be clamped to it.
        for (Vec2 p : {Vec2{0, 0}, Vec2{12.5f, 700}, Vec2{static_cast<float>(c.windowW), 3}})
        {
            ExpectNear(Input::CanvasToScreen(Input::ScreenToCanvas(p)), p, 0.01f);
            ExpectNear(Input::WorldToScreen(Input::ScreenToWorld(p)), p, 0.01f);
        }

        // SDL in logical units (renderer logical size): positions come back in window pixels.
        Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 0, 540, 960));
        // The finger's range covers the viewport and not the whole window: (0, 1) is the canvas's
        // lower left corner, even with bars.
        Feed(Finger(SDL_FINGERDOWN, 1, 1, 0.0f, 1.0f));
        h.RunFrames(1);
        // A finger and a real mouse button are both down now, and the finger decides the pointer's
        // position.
        ExpectNear(Input::MousePosition(), Input::GetTouch(0).position); // the touch is the primary pointer
        // The logical point (540, 960) is the canvas's middle. In the square window that is 218.75
        // + 540 * 562.5 / 1080 = 500 across and 500 down.
        ExpectNear(InputSystem::Current()->RealMouse().position, c.viewport.Center());
        ExpectNear(Input::ScreenToCanvas(Input::GetTouch(0).position), {-540, -959}, 1.0f); // bottom-left
    }
}

TEST(Input, GoingToTheBackgroundCancelsContacts)
{
    test::Harness h;
    Input::InjectTouch(0, TouchPhase::Began, {100, 100});
    Input::InjectKey(Key::A, true);
    h.RunFrames(1);
    h.Pause();
    h.RunFrames(1);
    ASSERT_EQ(Input::TouchCount(), 1);
    // The player did not lift the finger, so the contact ends as Canceled and not Ended. The
    // primary button and the key still report a release, so nothing stays held.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_TRUE(Input::GetMouseButtonUp(kMouseLeft));
    EXPECT_TRUE(Input::GetKeyUp(Key::A));
    h.Resume();
    // The lift the device reports late finds nothing to end.
    Input::InjectTouch(0, TouchPhase::Ended, {100, 100});
    // Two frames give a wrongly accepted lift time to appear as a contact.
    h.RunFrames(2);
    EXPECT_EQ(Input::TouchCount(), 0);
    EXPECT_FALSE(Input::GetKey(Key::A));
}

TEST(Input, QuickSecondTapCountsTwo)
{
    test::Harness h;
    test::Tap(h, {0, 0});
    // Injected touches are in screen pixels, so the canvas point is converted first.
    Input::InjectTouch(0, TouchPhase::Began, Input::CanvasToScreen({5, 5}));
    h.RunFrames(1);
    // The count is already known when the finger goes down, without waiting for the lift.
    EXPECT_EQ(Input::GetTouch(0).tapCount, 2);
    Input::InjectTouch(0, TouchPhase::Ended, Input::CanvasToScreen({5, 5}));
    h.RunSeconds(1);
    Input::InjectTouch(0, TouchPhase::Began, Input::CanvasToScreen({5, 5}));
    h.RunFrames(1);
    // Same spot as the tap before, so it is the second that passed which starts the count again at
    // 1, not the distance.
    EXPECT_EQ(Input::GetTouch(0).tapCount, 1);
}
