// SDL events into the input queue. The only input file that knows SDL.
#include "platform/input/InputSystem.h"

#include "platform/ui/Graphic.h"

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_touch.h>

namespace platform
{

namespace
{

Key MapKey(SDL_Keycode code)
{
    if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
    if (code >= SDLK_0 && code <= SDLK_9)
        return static_cast<Key>(static_cast<int>(Key::Num0) + (code - SDLK_0));
    if (code >= SDLK_KP_1 && code <= SDLK_KP_9)
        return static_cast<Key>(static_cast<int>(Key::Num1) + (code - SDLK_KP_1));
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
    default:
        return Key::Other;
    }
}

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

void InputSystem::HandleEvent(const SDL_Event& event)
{
    if (m_deviceIgnored) return;
    auto mousePoint = [this](int x, int y)
    {
        Vec2 p{static_cast<float>(x), static_cast<float>(y)};
        return m_eventsLogical ? FromLogicalPixels(p) : p;
    };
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
            float sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            QueueMouseWheel({sign * event.wheel.preciseX, sign * event.wheel.preciseY});
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        if (event.tfinger.touchId != SDL_MOUSE_TOUCHID)
        {
            TouchPhase phase = event.type == SDL_FINGERDOWN ? TouchPhase::Began
                               : event.type == SDL_FINGERUP ? TouchPhase::Ended
                                                            : TouchPhase::Moved;
            QueueFinger({event.tfinger.touchId, event.tfinger.fingerId}, phase,
                        fingerPoint(event.tfinger.x, event.tfinger.y));
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        QueueKey(MapKey(event.key.keysym.sym), event.type == SDL_KEYDOWN, event.key.repeat != 0);
        break;
    case SDL_TEXTINPUT:
        QueueText(event.text.text);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_LEAVE) QueueMouseLeave();
        break;
    default:
        break;
    }
}

} // namespace platform
