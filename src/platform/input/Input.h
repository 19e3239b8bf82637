// The game's view of the player's hands: touches, the primary pointer, keys, and the mapping
// between screen, canvas and world coordinates. Read anywhere on the main thread.
#pragma once

#include "platform/math/Math.h"

#include <string>

namespace platform
{

// Coordinates:
//   screen  window pixels (SDL window coordinates), origin top-left, y down. Headless: the
//           screen is the 1080 x 1920 canvas itself.
//   canvas  reference canvas units, origin at the canvas centre, y up: x in [-540, 540],
//           y in [-960, 960] when the letterbox shows the whole canvas.
//   world   world units (metres) = canvas / 100, same origin and axes.

enum class TouchPhase
{
    Began,      // first frame of the contact
    Moved,      // moved since the previous frame
    Stationary, // held still
    Ended,      // lifted this frame (last frame it is reported)
    Canceled,   // taken away by the system (app pause, multi-touch switched off)
};

struct Touch
{
    int fingerId = 0; // lowest free id when the finger came down; stable while it is held
    TouchPhase phase = TouchPhase::Began;
    Vec2 position;          // screen pixels
    Vec2 deltaPosition;     // screen pixels moved since the previous frame
    float deltaTime = 0.0f; // real seconds since the previous report of this touch
    int tapCount = 1;       // 2 for a quick second tap at the same place
};

enum class Key
{
    None,
    Left,
    Right,
    Up,
    Down,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Space,
    Tab,
    Escape,
    Enter,
    Backspace,
    Delete,
    Home,
    End,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Shift, // either shift key
    Ctrl,  // either control key
    Alt,   // either alt key
    Comma,
    Period,
    Slash,
    Other, // any key without a name of its own (still counts for AnyKeyDown)
    Count,
};

// Game controller buttons, named by their place on an Xbox-style pad (SDL's game controller
// mapping gives every known pad that layout).
enum class PadButton
{
    A, // bottom face button
    B, // right
    X, // left
    Y, // top
    Back,
    Start,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Count,
};

enum class PadAxis
{
    LeftX, // -1 left .. 1 right
    LeftY, // -1 up .. 1 down (SDL's sign)
    Count,
};

// Mouse buttons as the game numbers them.
constexpr int kMouseLeft = 0;
constexpr int kMouseRight = 1;
constexpr int kMouseMiddle = 2;

class Input
{
public:
    // --- touches (fingers; a mouse is not a touch). With multi-touch off only the first
    // finger of a gesture is reported; the others are ignored until they lift.
    static int TouchCount();
    static Touch GetTouch(int index);
    static bool MultiTouchEnabled();
    static void SetMultiTouchEnabled(bool on);

    // --- the primary pointer: the mouse, or the first touch while a finger is down (as a phone
    // simulates the mouse). Button 0 follows the first touch; buttons 1 and 2 are the mouse's.
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    static Vec2 MousePosition(); // screen pixels
    // Wheel movement this frame: y > 0 away from the player (scroll up), x > 0 to the right.
    static Vec2 MouseScrollDelta();
    // A finger is down, or the mouse has been seen and is inside the window.
    static bool MousePresent();

    // --- keys
    static bool AnyKeyDown(); // any key, mouse button or new touch this frame
    static bool GetKeyDown(Key key);
    static bool GetKey(Key key);
    static bool GetKeyUp(Key key);
    // Pressed this frame, or repeated by the keyboard while held (text editing).
    static bool GetKeyDownOrRepeat(Key key);
    // Text typed this frame (UTF-8), for text fields.
    static const std::string& TextInput();

    // --- game controllers, all pads merged into one (any pad's A is the A). Axes are -1..1 with
    // the dead zone already taken out.
    static bool GetPadButtonDown(PadButton button);
    static bool GetPadButton(PadButton button);
    static bool GetPadButtonUp(PadButton button);
    static float GetPadAxis(PadAxis axis);
    static int PadCount(); // pads connected now
    // A pad was unplugged this frame (the others may still be there).
    static bool PadRemovedThisFrame();

    // --- coordinates. The window code tells the letterbox: windowSize in window pixels and the
    // rectangle (window pixels) where the 1080 x 1920 canvas is shown.
    static void SetViewport(int windowWidth, int windowHeight, Rect viewport);
    static Rect Viewport();
    static Vec2 ScreenSize();
    static Vec2 ScreenToCanvas(Vec2 screen);
    static Vec2 CanvasToScreen(Vec2 canvas);
    static Vec2 ScreenToWorld(Vec2 screen);
    static Vec2 WorldToScreen(Vec2 world);

    // --- injection for the headless harness and tools; applied at the next frame's input step,
    // in order, as if the device had sent them. Positions are screen pixels.
    // id names the finger across calls (Began, then Moved/Stationary, then Ended or Canceled).
    static void InjectTouch(int id, TouchPhase phase, Vec2 screen);
    static void InjectMouse(int button, bool down, Vec2 screen);
    static void InjectMouseMove(Vec2 screen);
    static void InjectMouseWheel(Vec2 delta);
    static void InjectKey(Key key, bool down);
    static void InjectText(const std::string& utf8);
    // Pads by a caller-chosen id: connect it first, then its buttons and axes (raw, -1..1).
    static void InjectPadConnected(int id, bool connected);
    static void InjectPadButton(int id, PadButton button, bool down);
    static void InjectPadAxis(int id, PadAxis axis, float value);
};

const char* KeyName(Key key);
// The key of a KeyName, or Key::None.
Key KeyFromName(const std::string& name);
const char* PadButtonName(PadButton button);

} // namespace platform
