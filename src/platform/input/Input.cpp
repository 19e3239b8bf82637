/*
 * Gives game code static access to the current InputSystem, which holds all the state; nothing is
 * kept here. Each read looks the system up and answers with a neutral value when there is none, so
 * code without an app still runs. Mouse queries blend the real mouse with the primary touch, and
 * the coordinate functions convert through the viewport. The Inject calls only queue events on the
 * system, so their effect shows in the reads after the next input step.
 */
#include "platform/input/Input.h"

#include "platform/input/InputSystem.h"
#include "platform/ui/Graphic.h"

#include <cassert>

namespace platform
{

namespace
{
// Paired with the caller's id to form the finger's key, so injected finger 1 and a real finger 1
// stay two separate contacts.
constexpr std::int64_t kInjectedDevice = -1000; // never an SDL touch device id

// Looked up on every call and not cached, so a replaced or removed system is noticed at once. May
// be null.
InputSystem* Sys()
{
    return InputSystem::Current();
}

// Unlike a read, an injection with no system is a caller's mistake, hence the assert. Where
// asserts are compiled out this returns null and the Inject functions drop the event.
InputSystem* SysForInjection()
{
    InputSystem* s = Sys();
    assert(s && "Input: injection needs the app's InputSystem");
    return s;
}

// Without a system the screen is taken to be the reference canvas itself, which makes the
// conversions below a plain shift and flip at scale 1.
Rect ViewportOrDefault()
{
    InputSystem* s = Sys();
    return s ? s->Viewport() : Rect{0.0f, 0.0f, Canvas::kReferenceWidth, Canvas::kReferenceHeight};
}

// Guards the per-button arrays, which are indexed by the button number.
bool Valid(int button)
{
    return button >= 0 && button <= 2;
}
} // namespace

int Input::TouchCount()
{
    InputSystem* s = Sys();
    return s ? static_cast<int>(s->Touches().size()) : 0;
}

Touch Input::GetTouch(int index)
{
    InputSystem* s = Sys();
    // The list can change from frame to frame, so check index against TouchCount() in the same
    // frame. Where asserts are compiled out, a bad index gives a default Touch.
    if (!s || index < 0 || index >= static_cast<int>(s->Touches().size()))
    {
        assert(false && "Input::GetTouch: index out of range");
        return {};
    }
    return s->Touches()[static_cast<size_t>(index)];
}

bool Input::MultiTouchEnabled()
{
    InputSystem* s = Sys();
    return s ? s->MultiTouchEnabled() : true;
}

void Input::SetMultiTouchEnabled(bool on)
{
    if (InputSystem* s = Sys()) s->SetMultiTouchEnabled(on);
}

// The real mouse is asked first; the primary touch can stand in for the left button only.
bool Input::GetMouseButtonDown(int button)
{
    InputSystem* s = Sys();
    if (!s || !Valid(button)) return false;
    if (s->RealMouse().pressed[static_cast<size_t>(button)]) return true;
    const Touch* t = button == kMouseLeft ? s->PrimaryTouch() : nullptr;
    return t && t->phase == TouchPhase::Began;
}

bool Input::GetMouseButton(int button)
{
    InputSystem* s = Sys();
    if (!s || !Valid(button)) return false;
    if (s->RealMouse().held[static_cast<size_t>(button)]) return true;
    const Touch* t = button == kMouseLeft ? s->PrimaryTouch() : nullptr;
    // Began counts as held too, so in the first frame of a touch both this and GetMouseButtonDown
    // are true.
    return t && t->phase != TouchPhase::Ended && t->phase != TouchPhase::Canceled;
}

bool Input::GetMouseButtonUp(int button)
{
    InputSystem* s = Sys();
    if (!s || !Valid(button)) return false;
    if (s->RealMouse().released[static_cast<size_t>(button)]) return true;
    const Touch* t = button == kMouseLeft ? s->PrimaryTouch() : nullptr;
    // A canceled touch also reports a release, so code that began a drag on the press gets to end
    // it.
    return t && (t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled);
}

Vec2 Input::MousePosition()
{
    InputSystem* s = Sys();
    if (!s) return {};
    // The touch wins over the mouse for as long as it is reported, including its last frame, so a
    // release is read at the finger's position.
    if (const Touch* t = s->PrimaryTouch()) return t->position;
    return s->RealMouse().position;
}

Vec2 Input::MouseScrollDelta()
{
    InputSystem* s = Sys();
    return s ? s->RealMouse().wheel : Vec2{};
}

bool Input::MousePresent()
{
    InputSystem* s = Sys();
    return s && (s->RealMouse().present || s->PrimaryTouch());
}

bool Input::AnyKeyDown()
{
    InputSystem* s = Sys();
    return s && s->AnyKeyPressed();
}

// Key::Count only marks the end of the enum, so this and the other key queries reject it before
// asking the system.
bool Input::GetKeyDown(Key key)
{
    InputSystem* s = Sys();
    return s && key != Key::Count && s->KeyPressed(key);
}

bool Input::GetKey(Key key)
{
    InputSystem* s = Sys();
    return s && key != Key::Count && s->KeyHeld(key);
}

bool Input::GetKeyUp(Key key)
{
    InputSystem* s = Sys();
    return s && key != Key::Count && s->KeyReleased(key);
}

bool Input::GetKeyDownOrRepeat(Key key)
{
    InputSystem* s = Sys();
    return s && key != Key::Count && s->KeyRepeated(key);
}

const std::string& Input::TextInput()
{
    // The function returns a reference, so the empty answer needs storage that outlives the call.
    static const std::string kEmpty;
    InputSystem* s = Sys();
    return s ? s->Text() : kEmpty;
}

// --- coordinates

void Input::SetViewport(int windowWidth, int windowHeight, Rect viewport)
{
    if (InputSystem* s = Sys()) s->SetViewport(windowWidth, windowHeight, viewport);
}

Rect Input::Viewport()
{
    return ViewportOrDefault();
}

Vec2 Input::ScreenSize()
{
    InputSystem* s = Sys();
    return s ? s->WindowSize() : Vec2{Canvas::kReferenceWidth, Canvas::kReferenceHeight};
}

// Removes the viewport's offset, scales to reference units, then moves the origin to the centre
// and flips y. With a viewport at (100, 0) of 540 x 960, screen (370, 480) gives lx 540, ly 960
// and so canvas (0, 0); screen (100, 0) gives (-540, 960). Points on the letterbox bars are not
// clamped and land outside the canvas range. Divides by the viewport's width and height, so both
// must be non-zero.
Vec2 Input::ScreenToCanvas(Vec2 screen)
{
    Rect vp = ViewportOrDefault();
    float lx = (screen.x - vp.x) * Canvas::kReferenceWidth / vp.width;
    float ly = (screen.y - vp.y) * Canvas::kReferenceHeight / vp.height;
    return {lx - Canvas::kReferenceWidth * 0.5f, Canvas::kReferenceHeight * 0.5f - ly};
}

// The exact inverse of ScreenToCanvas, with the steps undone in reverse order; change the two
// together.
Vec2 Input::CanvasToScreen(Vec2 canvas)
{
    Rect vp = ViewportOrDefault();
    float lx = canvas.x + Canvas::kReferenceWidth * 0.5f;
    float ly = Canvas::kReferenceHeight * 0.5f - canvas.y;
    return {vp.x + lx * vp.width / Canvas::kReferenceWidth, vp.y + ly * vp.height / Canvas::kReferenceHeight};
}

// World and canvas share origin and axes, so only the scale differs: canvas (270, -480) is world
// (2.7, -4.8).
Vec2 Input::ScreenToWorld(Vec2 screen)
{
    return ScreenToCanvas(screen) / kCanvasUnitsPerWorldUnit;
}

Vec2 Input::WorldToScreen(Vec2 world)
{
    return CanvasToScreen(world * kCanvasUnitsPerWorldUnit);
}

// --- injection

void Input::InjectTouch(int id, TouchPhase phase, Vec2 screen)
{
    // The same id must be used from Began to Ended or Canceled, since it is what ties the events
    // to one finger.
    if (InputSystem* s = SysForInjection()) s->QueueFinger({kInjectedDevice, id}, phase, screen);
}

void Input::InjectMouse(int button, bool down, Vec2 screen)
{
    if (InputSystem* s = SysForInjection()) s->QueueMouseButton(button, down, screen);
}

void Input::InjectMouseMove(Vec2 screen)
{
    if (InputSystem* s = SysForInjection()) s->QueueMouseMove(screen);
}

void Input::InjectMouseWheel(Vec2 delta)
{
    if (InputSystem* s = SysForInjection()) s->QueueMouseWheel(delta);
}

void Input::InjectKey(Key key, bool down)
{
    if (InputSystem* s = SysForInjection()) s->QueueKey(key, down);
}

void Input::InjectText(const std::string& utf8)
{
    if (InputSystem* s = SysForInjection()) s->QueueText(utf8);
}

void Input::InjectPadConnected(int id, bool connected)
{
    if (InputSystem* s = SysForInjection()) s->QueuePad(id, connected);
}

void Input::InjectPadButton(int id, PadButton button, bool down)
{
    if (InputSystem* s = SysForInjection()) s->QueuePadButton(id, button, down);
}

void Input::InjectPadAxis(int id, PadAxis axis, float value)
{
    if (InputSystem* s = SysForInjection()) s->QueuePadAxis(id, axis, value);
}

// --- game controllers

bool Input::GetPadButtonDown(PadButton button)
{
    InputSystem* s = Sys();
    // PadButton::Count is rejected first because the value is used directly as an array index.
    return s && button != PadButton::Count && s->Pad().pressed[static_cast<size_t>(button)];
}

bool Input::GetPadButton(PadButton button)
{
    InputSystem* s = Sys();
    return s && button != PadButton::Count && s->Pad().held[static_cast<size_t>(button)];
}

bool Input::GetPadButtonUp(PadButton button)
{
    InputSystem* s = Sys();
    return s && button != PadButton::Count && s->Pad().released[static_cast<size_t>(button)];
}

float Input::GetPadAxis(PadAxis axis)
{
    InputSystem* s = Sys();
    // 0 is also what a centred stick gives, so callers need no special case for a missing system.
    return s && axis != PadAxis::Count ? s->Pad().axes[static_cast<size_t>(axis)] : 0.0f;
}

int Input::PadCount()
{
    InputSystem* s = Sys();
    return s ? s->Pad().connected : 0;
}

bool Input::PadRemovedThisFrame()
{
    InputSystem* s = Sys();
    return s && s->Pad().removedThisFrame;
}

} // namespace platform
