// Turns device events (SDL, or injected ones) into the per-frame state that Input reports.
// Platform code only: the game reads Input.
#pragma once

#include "platform/core/EngineSystem.h"
#include "platform/input/Input.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

union SDL_Event;

namespace platform
{

class InputSystem : public EngineSystem
{
public:
    InputSystem();
    ~InputSystem() override;
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // The system of the running engine, or null (engines built without the app's systems).
    static InputSystem* Current();

    // --- feeding, from the window code. Call for every polled SDL event; the events take effect
    // at the next frame's input step. Mouse events that SDL synthesises from touches
    // (SDL_TOUCH_MOUSEID) and touches synthesised from the mouse (SDL_MOUSE_TOUCHID) are dropped,
    // so one physical contact is never counted twice.
    void HandleEvent(const SDL_Event& event);
    // True (default) while SDL_RenderSetLogicalSize is in effect: SDL then reports mouse
    // positions in logical canvas pixels and fingers as 0..1 of the logical canvas, and they are
    // mapped back to window pixels through the viewport. False: window pixels / 0..1 of the window.
    void SetEventsInLogicalCoordinates(bool on) { m_eventsLogical = on; }

    // --- the letterbox (see Input::SetViewport)
    void SetViewport(int windowWidth, int windowHeight, Rect viewport);
    Rect Viewport() const { return m_viewport; }
    Vec2 WindowSize() const { return m_windowSize; }

    // --- raw device queue (Input::Inject* land here too); finger ids name one contact.
    using FingerKey = std::pair<std::int64_t, std::int64_t>; // device, finger
    void QueueFinger(FingerKey finger, TouchPhase phase, Vec2 screen);
    void QueueMouseMove(Vec2 screen);
    void QueueMouseButton(int button, bool down, Vec2 screen);
    void QueueMouseWheel(Vec2 delta);
    void QueueMouseLeave();
    void QueueKey(Key key, bool down, bool repeat = false);
    void QueueText(const std::string& utf8);
    // Game controllers by an id that names one pad while it is connected (SDL's instance id).
    void QueuePad(int id, bool connected);
    void QueuePadButton(int id, PadButton button, bool down);
    void QueuePadAxis(int id, PadAxis axis, float value); // raw -1..1
    // Ends every contact (Canceled) and releases every button and key at the next input step.
    void QueueCancelAll();

    // --- recording and replaying. A device event as queued: onQueued sees every one (a recorder),
    // and QueueEvent puts a recorded one back in the queue.
    enum class EventKind
    {
        FingerDown,
        FingerMove,
        FingerUp,
        FingerCancel,
        MouseMove,
        MouseButton,
        MouseWheel,
        MouseLeave,
        KeyDown,
        KeyUp,
        Text,
        CancelAll,
        PadAdded,   // button: the pad's id
        PadRemoved, // button: the pad's id
        PadButton,  // button: the pad's id, key: unused, repeat: down, position.x: the PadButton
        PadAxis,    // button: the pad's id, position.x: the PadAxis, position.y: the raw value
    };
    struct Event
    {
        EventKind kind = EventKind::CancelAll;
        FingerKey finger{};
        Vec2 position;
        int button = 0;
        Key key = Key::None;
        bool repeat = false;
        std::string text;
    };
    std::function<void(const Event&)> onQueued;
    void QueueEvent(Event e) { Push(std::move(e)); }
    // While set (a replay shown in a window), HandleEvent drops what the player does.
    void SetDeviceEventsIgnored(bool on) { m_deviceIgnored = on; }

    // --- this frame's state
    struct MouseState
    {
        bool present = false; // seen inside the window
        Vec2 position;        // screen pixels
        Vec2 delta;           // since the previous frame
        std::array<bool, 3> held{};
        std::array<bool, 3> pressed{};
        std::array<bool, 3> released{};
        Vec2 wheel;
    };
    // The mouse itself, never simulated from touches (the event system uses it).
    const MouseState& RealMouse() const { return m_mouse; }
    const std::vector<Touch>& Touches() const { return m_touches; }
    // The touch that drives the primary pointer, or null.
    const Touch* PrimaryTouch() const;

    bool KeyHeld(Key key) const { return m_keyHeld[Index(key)]; }
    bool KeyPressed(Key key) const { return m_keyDown[Index(key)]; }
    bool KeyReleased(Key key) const { return m_keyUp[Index(key)]; }
    bool KeyRepeated(Key key) const { return m_keyRepeat[Index(key)]; }
    bool AnyKeyPressed() const { return m_anyKeyDown; }
    // What went down this frame (keys with their repeats and text, pad buttons) has been taken:
    // the rest of the frame sees nothing go down; what is held stays held.
    void ConsumePresses();

    // All connected pads merged: a button is held while any pad holds it; each axis is the one
    // pushed furthest, with the dead zone taken out and the rest rescaled to 0..1.
    struct PadState
    {
        int connected = 0;
        bool removedThisFrame = false;
        std::array<bool, static_cast<size_t>(PadButton::Count)> held{};
        std::array<bool, static_cast<size_t>(PadButton::Count)> pressed{};
        std::array<bool, static_cast<size_t>(PadButton::Count)> released{};
        std::array<float, static_cast<size_t>(PadAxis::Count)> axes{};
    };
    const PadState& Pad() const { return m_pad; }
    static constexpr float kStickDeadZone = 0.24f; // of the raw range

    // --- SDL game controllers: starts SDL's controller support (its built-in mapping database,
    // plus SDL_GAMECONTROLLERCONFIG and SDL_GAMECONTROLLERCONFIG_FILE from the environment, which
    // SDL reads when its joystick support starts) and opens pads as they are plugged in.
    // The window code calls it; headless runs never touch a device.
    void OpenControllers();
    void CloseControllers();
    const std::string& Text() const { return m_text; }

    bool MultiTouchEnabled() const { return m_multiTouch; }
    // Off: the touches beyond the primary one are canceled at the next input step.
    void SetMultiTouchEnabled(bool on);

    void OnInput() override;
    void OnAppPause(bool paused) override;
    void OnShutdown() override { CloseControllers(); }

private:
    struct Contact
    {
        FingerKey key;
        Vec2 frameStart; // position at the start of this frame
        bool beganThisFrame = false;
    };

    static size_t Index(Key key) { return static_cast<size_t>(key); }
    void BeginFrame();
    // Applies one event, or returns false when it must wait for the next frame because it would
    // undo a change this frame already reports (a press and release between two frames).
    bool Apply(const Event& e);
    int FindContact(FingerKey key) const;
    int FreeFingerId() const;
    void CancelContact(size_t index);
    void Push(Event e)
    {
        if (onQueued) onQueued(e);
        m_queue.push_back(std::move(e));
    }
    Vec2 FromLogicalPixels(Vec2 logical) const;
    struct PadDevice
    {
        int id = 0;
        std::array<bool, static_cast<size_t>(PadButton::Count)> held{};
        std::array<float, static_cast<size_t>(PadAxis::Count)> raw{};
    };
    PadDevice* FindPad(int id);
    void MergePads();
    void HandleControllerEvent(const SDL_Event& event);

    std::vector<Event> m_queue;      // oldest first; events an input step holds back stay at the front
    std::vector<Touch> m_touches;    // reported this frame, in the order they began
    std::vector<Contact> m_contacts; // parallel to m_touches
    FingerKey m_primary{};
    bool m_hasPrimary = false;
    bool m_liftedThisFrame = false;
    bool m_cancelSecondary = false;
    bool m_multiTouch = true;
    Vec2 m_lastTapPosition;
    double m_lastTapTime = -1.0;
    int m_lastTapCount = 0;

    MouseState m_mouse;
    Vec2 m_mouseFrameStart;

    std::array<bool, static_cast<size_t>(Key::Count)> m_keyHeld{};
    std::array<bool, static_cast<size_t>(Key::Count)> m_keyDown{};
    std::array<bool, static_cast<size_t>(Key::Count)> m_keyUp{};
    std::array<bool, static_cast<size_t>(Key::Count)> m_keyRepeat{};
    bool m_anyKeyDown = false;
    std::string m_text;

    std::vector<PadDevice> m_pads;
    PadState m_pad;
    std::vector<std::pair<int, void*>> m_openPads; // SDL instance id, SDL_GameController*
    bool m_controllersOpen = false;

    Vec2 m_windowSize{1080.0f, 1920.0f};
    Rect m_viewport{0.0f, 0.0f, 1080.0f, 1920.0f};
    bool m_eventsLogical = true;
    bool m_deviceIgnored = false;
};

} // namespace platform
