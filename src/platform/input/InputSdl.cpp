// SDL events into the input queue. The only input file that knows SDL.
#include "platform/input/InputSystem.h"

#include "platform/ui/Graphic.h"

#include "platform/log/Log.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_events.h>
#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_touch.h>

namespace platform
{

namespace
{

// The range shortcuts rely on Key listing A to Z, Num0 to Num9 and F1 to F12 without gaps, in the
// same order as SDL's keycodes. SDLK_c is SDLK_a + 2, so it becomes Key::A + 2, Key::C. Inserting
// an enumerator inside one of those runs would shift every key after it.
Key MapKey(SDL_Keycode code)
{
    if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
    if (code >= SDLK_0 && code <= SDLK_9)
        return static_cast<Key>(static_cast<int>(Key::Num0) + (code - SDLK_0));
    // Starts at 1 because SDL places keypad 0 after keypad 9; the switch below handles it.
    if (code >= SDLK_KP_1 && code <= SDLK_KP_9)
        return static_cast<Key>(static_cast<int>(Key::Num1) + (code - SDLK_KP_1));
    // SDL's codes for F13 and up are not adjacent to F12; those keys end up as Key::Other.
    if (code >= SDLK_F1 && code <= SDLK_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
    switch (code)
    {
    case SDLK_LEFT:
        return Key::Left;
    case SDLK_RIGHT:
        return Key::Right;
    case SDLK_UP:
        return Key::Up;
    case SDLK_DOWN:
        return Key::Down;
    case SDLK_KP_0:
        return Key::Num0;
    case SDLK_SPACE:
        return Key::Space;
    case SDLK_TAB:
        return Key::Tab;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        return Key::Escape; // a phone's back button is the desktop's escape
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
        return Key::Enter;
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_DELETE:
        return Key::Delete;
    case SDLK_HOME:
        return Key::Home;
    case SDLK_END:
        return Key::End;
    // Left and right modifiers share one Key, so the game can't tell the sides apart.
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return Key::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return Key::Ctrl;
    case SDLK_LALT:
    case SDLK_RALT:
        return Key::Alt;
    case SDLK_COMMA:
        return Key::Comma;
    case SDLK_PERIOD:
        return Key::Period;
    case SDLK_SLASH:
        return Key::Slash;
    default:
        return Key::Other;
    }
}

// Buttons the game has no name for, such as the guide button or stick clicks, become
// PadButton::Count, which the Input queries refuse.
PadButton MapPadButton(Uint8 button)
{
    switch (button)
    {
    case SDL_CONTROLLER_BUTTON_A:
        return PadButton::A;
    case SDL_CONTROLLER_BUTTON_B:
        return PadButton::B;
    case SDL_CONTROLLER_BUTTON_X:
        return PadButton::X;
    case SDL_CONTROLLER_BUTTON_Y:
        return PadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK:
        return PadButton::Back;
    case SDL_CONTROLLER_BUTTON_START:
        return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return PadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return PadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return PadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return PadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return PadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return PadButton::DpadRight;
    default:
        return PadButton::Count;
    }
}

// SDL numbers the buttons left 1, middle 2, right 3, while the game uses 0, 2 and 1, so a
// subtraction would swap right and middle. Extra buttons give -1 and the caller drops them.
int MapButton(Uint8 button)
{
    switch (button)
    {
    case SDL_BUTTON_LEFT:
        return kMouseLeft;
    case SDL_BUTTON_RIGHT:
        return kMouseRight;
    case SDL_BUTTON_MIDDLE:
        return kMouseMiddle;
    default:
        return -1;
    }
}

} // namespace

// Translates one SDL event into Queue calls, converting positions to window pixels on the way.
// Event types not listed are ignored.
void InputSystem::HandleEvent(const SDL_Event& event)
{
    if (m_deviceIgnored) return;
    // SDL may report the mouse in logical pixels; m_eventsLogical says so, and the point is then
    // converted back to window pixels, the unit Input promises.
    auto mousePoint = [this](int x, int y)
    {
        Vec2 p{static_cast<float>(x), static_cast<float>(y)};
        return m_eventsLogical ? FromLogicalPixels(p) : p;
    };
    // SDL gives finger positions as fractions of the window. At x = 0.5 an 800 pixel wide window
    // gives 400; in the logical case it is 0.5 * 1079 = 539.5, which is then converted like a
    // mouse point.
    auto fingerPoint = [this](float x, float y)
    {
        // SDL normalises logical finger positions by (logical size - 1).
        if (m_eventsLogical)
            return FromLogicalPixels(
                {x * (Canvas::kReferenceWidth - 1.0f), y * (Canvas::kReferenceHeight - 1.0f)});
        return Vec2{x * m_windowSize.x, y * m_windowSize.y};
    };

    switch (event.type)
    {
    case SDL_MOUSEMOTION:
        // SDL also makes mouse events out of touches, marked SDL_TOUCH_MOUSEID. They are skipped
        // here and below because the finger events already report the contact; otherwise one tap
        // would count as both a touch and a mouse click.
        if (event.motion.which != SDL_TOUCH_MOUSEID)
            QueueMouseMove(mousePoint(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.which != SDL_TOUCH_MOUSEID)
            if (int b = MapButton(event.button.button); b >= 0)
                QueueMouseButton(b, event.type == SDL_MOUSEBUTTONDOWN,
                                 mousePoint(event.button.x, event.button.y));
        break;
    case SDL_MOUSEWHEEL:
        if (event.wheel.which != SDL_TOUCH_MOUSEID)
        {
            // With flipped ("natural") scrolling SDL reports the opposite sign, so it is turned
            // back to keep y > 0 meaning away from the player. The precise values keep the
            // fractions of smooth wheels and touchpads.
            float sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            QueueMouseWheel({sign * event.wheel.preciseX, sign * event.wheel.preciseY});
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        // The reverse of the mouse filter: touches that SDL makes out of the mouse are skipped,
        // since a mouse is not a touch for Input.
        if (event.tfinger.touchId != SDL_MOUSE_TOUCHID)
        {
            TouchPhase phase = event.type == SDL_FINGERDOWN ? TouchPhase::Began
                               : event.type == SDL_FINGERUP ? TouchPhase::Ended
                                                            : TouchPhase::Moved;
            // Keyed by device and finger together, so equal finger ids on two touch devices don't
            // merge.
            QueueFinger({event.tfinger.touchId, event.tfinger.fingerId}, phase,
                        fingerPoint(event.tfinger.x, event.tfinger.y));
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // The repeat flag travels along so that a key held down can be told from a fresh press.
        QueueKey(MapKey(event.key.keysym.sym), event.type == SDL_KEYDOWN, event.key.repeat != 0);
        break;
    case SDL_TEXTINPUT:
        QueueText(event.text.text);
        break;
    case SDL_WINDOWEVENT:
        // No motion events come from outside the window, so leaving it has to be reported by
        // itself.
        if (event.window.event == SDL_WINDOWEVENT_LEAVE) QueueMouseLeave();
        break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
        HandleControllerEvent(event);
        break;
    default:
        break;
    }
}

// Keeps m_openPads, pairs of instance id and SDL handle, in step with the pads plugged in, and
// queues their buttons and left stick. A pad is queued as connected only after it has been opened
// and listed.
void InputSystem::HandleControllerEvent(const SDL_Event& event)
{
    // Controller events can still be waiting in SDL's queue after CloseControllers; they must not
    // open a pad again.
    if (!m_controllersOpen) return;
    switch (event.type)
    {
    case SDL_CONTROLLERDEVICEADDED:
    {
        // The event names a device index; everything after names the instance id.
        SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which);
        if (!pad)
        {
            LogWarning(std::string("INPUT: could not open game controller: ") + SDL_GetError());
            return;
        }
        int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        // The same pad can be announced twice. The second open returns the same handle with its
        // count at 2, and the close brings it back to 1, so the single close on removal is enough.
        for (auto& [openId, handle] : m_openPads)
            if (openId == id)
            {
                SDL_GameControllerClose(pad); // SDL counts opens: keep one
                return;
            }
        m_openPads.emplace_back(id, pad);
        // SDL may return null here, and building a std::string from null is undefined.
        const char* name = SDL_GameControllerName(pad);
        LogDebug(std::string("INPUT: game controller connected: ") + (name ? name : "unnamed"));
        QueuePad(id, true);
        break;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
    {
        // For a removal, which is already the instance id, not the device index it was in the
        // added event.
        int id = event.cdevice.which;
        // A pad that was never opened is not found, so no disconnect is queued for it.
        for (size_t i = 0; i < m_openPads.size(); ++i)
            if (m_openPads[i].first == id)
            {
                SDL_GameControllerClose(static_cast<SDL_GameController*>(m_openPads[i].second));
                // Erasing shifts the later entries down, so the loop must end after this match, as
                // the break does.
                m_openPads.erase(m_openPads.begin() + static_cast<long>(i));
                LogDebug("INPUT: game controller disconnected");
                QueuePad(id, false);
                break;
            }
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        QueuePadButton(event.cbutton.which, MapPadButton(event.cbutton.button),
                       event.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    case SDL_CONTROLLERAXISMOTION:
    {
        // SDL's range is -32768 to 32767, so each side has its own divisor: both ends reach
        // exactly -1 and 1, and -16384 becomes -0.5. The value is still raw, with no dead zone
        // removed.
        float v = event.caxis.value >= 0 ? event.caxis.value / 32767.0f : event.caxis.value / 32768.0f;
        // Only the left stick is used; the right stick and the triggers, which SDL reports as
        // axes, are ignored.
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) QueuePadAxis(event.caxis.which, PadAxis::LeftX, v);
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) QueuePadAxis(event.caxis.which, PadAxis::LeftY, v);
        break;
    }
    default:
        break;
    }
}

// Repeated calls do nothing once it has succeeded. After a failure m_controllersOpen stays false,
// so controller events are ignored and a later call tries again.
void InputSystem::OpenControllers()
{
    if (m_controllersOpen) return;
    // SDL reads SDL_GAMECONTROLLERCONFIG(_FILE) itself when its joystick support starts (this
    // starts it); pads already plugged in arrive as CONTROLLERDEVICEADDED events.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    {
        LogWarning(std::string("INPUT: no game controller support: ") + SDL_GetError());
        return;
    }
    // Set only on success, because CloseControllers uses it to decide whether there is an
    // SDL_InitSubSystem call to balance.
    m_controllersOpen = true;
}

// Undoes OpenControllers; calling it twice or without an open does nothing.
void InputSystem::CloseControllers()
{
    if (!m_controllersOpen) return;
    // Cleared before the early return below, so either way out leaves the system marked closed.
    m_controllersOpen = false;
    // At exit SDL may be gone already; its quit closed the pads.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0)
    {
        // The handles no longer point to anything after SDL's quit, so they are forgotten without
        // being closed.
        m_openPads.clear();
        return;
    }
    // The pads are closed while the subsystem is still running; SDL counts its starts, so the quit
    // below releases only the one made by OpenControllers.
    for (auto& [id, pad] : m_openPads)
        SDL_GameControllerClose(static_cast<SDL_GameController*>(pad));
    m_openPads.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

} // namespace platform
