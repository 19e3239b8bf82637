/*
 * Device events pile up in m_queue between frames, and OnInput turns them once per frame into a
 * fixed snapshot of touches, mouse, keys and merged pads. It first lets BeginFrame retire the last
 * frame's edges, then feeds events to Apply in order until one returns false. That event and those
 * behind it stay queued, so a fast press and release shows up over two frames. m_touches and
 * m_contacts share indexes and must grow and shrink together. Movement is worked out last, from
 * where each pointer stood when the frame began.
 */
#include "platform/input/InputSystem.h"

#include "platform/time/Time.h"
#include "platform/ui/Graphic.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace platform
{

namespace
{
InputSystem* g_input = nullptr;

// Measured from the lift of one tap to the landing of the next, both at the time Apply handles
// them.
constexpr double kDoubleTapSeconds = 0.3;
constexpr float kDoubleTapDistance = 60.0f; // screen pixels

bool IsOver(TouchPhase p)
{
    return p == TouchPhase::Ended || p == TouchPhase::Canceled;
}
} // namespace

InputSystem::InputSystem()
{
    assert(!g_input && "InputSystem: only one may exist at a time");
    g_input = this;
}

InputSystem::~InputSystem()
{
    CloseControllers();
    // With asserts compiled out a second instance could have taken the pointer, so an older one
    // must not clear it.
    if (g_input == this) g_input = nullptr;
}

InputSystem* InputSystem::Current()
{
    return g_input;
}

void InputSystem::SetViewport(int windowWidth, int windowHeight, Rect viewport)
{
    if (windowWidth <= 0 || windowHeight <= 0 || viewport.width <= 0.0f || viewport.height <= 0.0f)
        return; // a minimised window reports zero sizes: keep the last good mapping
    m_windowSize = {static_cast<float>(windowWidth), static_cast<float>(windowHeight)};
    m_viewport = viewport;
}

Vec2 InputSystem::FromLogicalPixels(Vec2 logical) const
{
    // With a viewport at x 100 and 800 wide, a point halfway across the reference width lands at
    // 100 + 400 = 500.
    return {m_viewport.x + logical.x * m_viewport.width / Canvas::kReferenceWidth,
            m_viewport.y + logical.y * m_viewport.height / Canvas::kReferenceHeight};
}

// --- queue

void InputSystem::QueueFinger(FingerKey finger, TouchPhase phase, Vec2 screen)
{
    Event e{EventKind::FingerMove};
    switch (phase)
    {
    case TouchPhase::Began:
        e.kind = EventKind::FingerDown;
        break;
    // Stationary can share the move path, because OnInput derives the reported phase from
    // positions.
    case TouchPhase::Moved:
    case TouchPhase::Stationary:
        e.kind = EventKind::FingerMove;
        break;
    case TouchPhase::Ended:
        e.kind = EventKind::FingerUp;
        break;
    case TouchPhase::Canceled:
        e.kind = EventKind::FingerCancel;
        break;
    }
    e.finger = finger;
    e.position = screen;
    Push(std::move(e));
}

void InputSystem::QueueMouseMove(Vec2 screen)
{
    Event e{EventKind::MouseMove};
    e.position = screen;
    Push(std::move(e));
}

void InputSystem::QueueMouseButton(int button, bool down, Vec2 screen)
{
    Event e{EventKind::MouseButton};
    e.button = button;
    e.repeat = down; // reused as the pressed flag
    e.position = screen;
    Push(std::move(e));
}

void InputSystem::QueueMouseWheel(Vec2 delta)
{
    Event e{EventKind::MouseWheel};
    // The wheel delta travels in position, and Apply sums the deltas of one frame.
    e.position = delta;
    Push(std::move(e));
}

void InputSystem::QueueMouseLeave()
{
    Push(Event{EventKind::MouseLeave});
}

void InputSystem::QueueKey(Key key, bool down, bool repeat)
{
    Event e{down ? EventKind::KeyDown : EventKind::KeyUp};
    e.key = key;
    e.repeat = repeat;
    Push(std::move(e));
}

void InputSystem::QueueText(const std::string& utf8)
{
    Event e{EventKind::Text};
    e.text = utf8;
    Push(std::move(e));
}

void InputSystem::QueuePad(int id, bool connected)
{
    Event e{connected ? EventKind::PadAdded : EventKind::PadRemoved};
    e.button = id;
    Push(std::move(e));
}

void InputSystem::QueuePadButton(int id, PadButton button, bool down)
{
    if (button == PadButton::Count) return;
    Event e{EventKind::PadButton};
    e.button = id;
    e.repeat = down;
    // The enumerator rides in a float that Apply casts back to an index; small whole numbers
    // survive this exactly.
    e.position.x = static_cast<float>(button);
    Push(std::move(e));
}

void InputSystem::QueuePadAxis(int id, PadAxis axis, float value)
{
    if (axis == PadAxis::Count) return;
    Event e{EventKind::PadAxis};
    e.button = id;
    // MergePads needs a magnitude of at most 1 to keep its rescaled axes within -1..1.
    e.position = {static_cast<float>(axis), math::Clamp(value, -1.0f, 1.0f)};
    Push(std::move(e));
}

InputSystem::PadDevice* InputSystem::FindPad(int id)
{
    // The pointer goes stale as soon as m_pads gains or loses an element.
    for (PadDevice& p : m_pads)
        if (p.id == id) return &p;
    return nullptr;
}

void InputSystem::MergePads()
{
    m_pad.connected = static_cast<int>(m_pads.size());
    // Edges come from comparing the merged state before and after the rebuild, so a button that
    // two pads hold is released only when the second lets go. The edge flags are only ever set
    // here; BeginFrame and ConsumePresses clear them.
    auto before = m_pad.held;
    m_pad.held = {};
    m_pad.axes = {};
    for (const PadDevice& p : m_pads)
    {
        for (size_t b = 0; b < p.held.size(); ++b)
            m_pad.held[b] = m_pad.held[b] || p.held[b];
        for (size_t a = 0; a < p.raw.size(); ++a)
        {
            float v = p.raw[a];
            float mag = std::fabs(v);
            // Rescaling makes the value start from 0 at the edge of the dead zone instead of
            // jumping: raw 0.62 gives (0.62 - 0.24) / 0.76 = 0.5.
            float live = mag <= kStickDeadZone ? 0.0f : (mag - kStickDeadZone) / (1.0f - kStickDeadZone);
            if (live > std::fabs(m_pad.axes[a])) m_pad.axes[a] = v < 0.0f ? -live : live;
        }
    }
    for (size_t b = 0; b < before.size(); ++b)
    {
        if (m_pad.held[b] && !before[b]) m_pad.pressed[b] = true;
        if (!m_pad.held[b] && before[b]) m_pad.released[b] = true;
    }
}

void InputSystem::QueueCancelAll()
{
    Push(Event{EventKind::CancelAll});
}

void InputSystem::SetMultiTouchEnabled(bool on)
{
    m_multiTouch = on;
    // Only a request: BeginFrame does the canceling, so the touches already reported this frame
    // don't change midway.
    if (!on) m_cancelSecondary = true;
}

void InputSystem::OnAppPause(bool paused)
{
    // Fingers and keys held when the app left may never report their release.
    if (paused) QueueCancelAll();
}

// --- the frame

const Touch* InputSystem::PrimaryTouch() const
{
    // The flag is needed because a default m_primary could equal a real finger's key. The result
    // points into m_touches, so don't keep it past the next OnInput.
    if (!m_hasPrimary) return nullptr;
    int i = FindContact(m_primary);
    return i >= 0 ? &m_touches[static_cast<size_t>(i)] : nullptr;
}

int InputSystem::FindContact(FingerKey key) const
{
    for (size_t i = 0; i < m_contacts.size(); ++i)
        if (m_contacts[i].key == key) return static_cast<int>(i);
    return -1;
}

int InputSystem::FreeFingerId() const
{
    // Takes the lowest id not in use: with 0 and 2 taken it gives 1. A touch that ended this frame
    // still occupies its id until BeginFrame erases it.
    for (int id = 0;; ++id)
    {
        bool used = false;
        for (const Touch& t : m_touches)
            used = used || t.fingerId == id;
        if (!used) return id;
    }
}

// Marks the touch but leaves it in place, so the game sees Canceled for one frame before
// BeginFrame erases it. Setting m_liftedThisFrame also holds back new fingers until then.
void InputSystem::CancelContact(size_t index)
{
    m_touches[index].phase = TouchPhase::Canceled;
    m_liftedThisFrame = true;
}

void InputSystem::BeginFrame()
{
    // Walks backwards so that an erase doesn't shift entries still to be visited.
    for (size_t i = m_touches.size(); i-- > 0;)
        if (IsOver(m_touches[i].phase))
        {
            // Must run before the erase, while the key is still there. No remaining finger is
            // promoted: a new primary is chosen only when a finger lands with no other active.
            if (m_hasPrimary && m_contacts[i].key == m_primary) m_hasPrimary = false;
            m_touches.erase(m_touches.begin() + static_cast<long>(i));
            m_contacts.erase(m_contacts.begin() + static_cast<long>(i));
        }
    for (size_t i = 0; i < m_touches.size(); ++i)
    {
        m_touches[i].phase = TouchPhase::Stationary;
        m_touches[i].deltaPosition = {};
        m_contacts[i].frameStart = m_touches[i].position;
        m_contacts[i].beganThisFrame = false;
    }
    // Reset before the cancellations below, which set it again.
    m_liftedThisFrame = false;
    if (m_cancelSecondary)
    {
        m_cancelSecondary = false;
        for (size_t i = 0; i < m_touches.size(); ++i)
            if (!m_hasPrimary || m_contacts[i].key != m_primary) CancelContact(i);
    }

    m_mouse.pressed = {};
    m_mouse.released = {};
    m_mouse.wheel = {};
    m_mouseFrameStart = m_mouse.position;

    // Shared with callers that take the presses mid-frame, so the release flags are cleared
    // separately after it.
    ConsumePresses();
    m_keyUp = {};
    m_pad.released = {};
    m_pad.removedThisFrame = false;
}

void InputSystem::ConsumePresses()
{
    // m_anyKeyDown is cleared even if a touch or mouse button set it, while the touch and mouse
    // press states themselves stay.
    m_keyDown = {};
    m_keyRepeat = {};
    m_anyKeyDown = false;
    m_text.clear();
    m_pad.pressed = {};
}

// True means the event is finished with, even if it was ignored. A path that returns false must
// not have changed any state, because the same event is applied again next frame.
bool InputSystem::Apply(const Event& e)
{
    switch (e.kind)
    {
    case EventKind::FingerDown:
    {
        int i = FindContact(e.finger);
        if (i >= 0)
        {
            Touch& t = m_touches[static_cast<size_t>(i)];
            // The same finger landed again after lifting this frame; its old touch must be
            // reported and erased first.
            if (IsOver(t.phase)) return false;
            // A second down without an up between them counts as a move.
            t.position = e.position;
            return true;
        }
        // A finger that comes down as another lifts starts next frame, so that the primary
        // pointer never reports a release and a press of different fingers in one frame.
        if (m_liftedThisFrame) return false;
        int active = 0;
        for (const Touch& t : m_touches)
            active += IsOver(t.phase) ? 0 : 1;
        if (!m_multiTouch && active > 0)
            return true; // ignored for its whole life: its later events find no contact
        Touch t;
        t.fingerId = FreeFingerId();
        t.phase = TouchPhase::Began;
        t.position = e.position;
        double now = Time::RealTime();
        // A landing 0.2 s after a single tap's lift and 40 pixels away gets tapCount 2; after 0.4
        // s it gets 1 again. The negative start value of m_lastTapTime means no tap yet.
        bool again = m_lastTapTime >= 0.0 && now - m_lastTapTime <= kDoubleTapSeconds &&
                     Vec2::Distance(e.position, m_lastTapPosition) <= kDoubleTapDistance;
        t.tapCount = again ? m_lastTapCount + 1 : 1;
        m_touches.push_back(t);
        m_contacts.push_back(Contact{e.finger, e.position, true});
        if (active == 0)
        {
            m_primary = e.finger;
            m_hasPrimary = true;
        }
        m_anyKeyDown = true;
        return true;
    }
    case EventKind::FingerMove:
    {
        int i = FindContact(e.finger);
        // Only the position is stored, so several moves in one frame merge into a single delta in
        // OnInput.
        if (i >= 0 && !IsOver(m_touches[static_cast<size_t>(i)].phase))
            m_touches[static_cast<size_t>(i)].position = e.position;
        return true;
    }
    case EventKind::FingerUp:
    case EventKind::FingerCancel:
    {
        int i = FindContact(e.finger);
        if (i < 0 || IsOver(m_touches[static_cast<size_t>(i)].phase)) return true;
        // A down and up queued together give Began in this frame and Ended in the next.
        if (m_contacts[static_cast<size_t>(i)].beganThisFrame) return false;
        Touch& t = m_touches[static_cast<size_t>(i)];
        t.position = e.position;
        if (e.kind == EventKind::FingerCancel)
        {
            // Returns before the tap is recorded, so a canceled touch can't count towards a double
            // tap.
            CancelContact(static_cast<size_t>(i));
            return true;
        }
        t.phase = TouchPhase::Ended;
        m_liftedThisFrame = true;
        m_lastTapTime = Time::RealTime();
        m_lastTapPosition = t.position;
        m_lastTapCount = t.tapCount;
        return true;
    }
    case EventKind::MouseMove:
        m_mouse.present = true;
        m_mouse.position = e.position;
        return true;
    case EventKind::MouseButton:
    {
        if (e.button < 0 || e.button > 2) return true;
        size_t b = static_cast<size_t>(e.button);
        bool down = e.repeat;
        // A button's opposite edge waits a frame, so pressed and released are not both set by
        // these events.
        if (down ? m_mouse.released[b] : m_mouse.pressed[b]) return false;
        m_mouse.present = true;
        m_mouse.position = e.position;
        // Checking held keeps a duplicate down or up from raising a second edge.
        if (down && !m_mouse.held[b])
        {
            m_mouse.held[b] = m_mouse.pressed[b] = true;
            m_anyKeyDown = true;
        }
        else if (!down && m_mouse.held[b])
        {
            m_mouse.held[b] = false;
            m_mouse.released[b] = true;
        }
        return true;
    }
    case EventKind::MouseWheel:
        m_mouse.wheel += e.position;
        return true;
    case EventKind::MouseLeave:
        m_mouse.present = false;
        return true;
    case EventKind::KeyDown:
    {
        size_t k = Index(e.key);
        // A repeat for a key not held, as after a CancelAll, falls through and counts as a new
        // press.
        if (e.repeat && m_keyHeld[k])
        {
            m_keyRepeat[k] = true;
            return true;
        }
        if (m_keyUp[k]) return false;
        if (m_keyHeld[k]) return true;
        // The first press sets the repeat flag too, so KeyRepeated alone covers both the press and
        // its repeats.
        m_keyHeld[k] = m_keyDown[k] = m_keyRepeat[k] = true;
        m_anyKeyDown = true;
        return true;
    }
    case EventKind::KeyUp:
    {
        size_t k = Index(e.key);
        if (m_keyDown[k]) return false;
        if (!m_keyHeld[k]) return true;
        m_keyHeld[k] = false;
        m_keyUp[k] = true;
        return true;
    }
    case EventKind::Text:
        m_text += e.text;
        return true;
    case EventKind::PadAdded:
        if (!FindPad(e.button)) m_pads.push_back(PadDevice{e.button});
        MergePads();
        return true;
    case EventKind::PadRemoved:
    {
        auto it =
            std::find_if(m_pads.begin(), m_pads.end(), [&](const PadDevice& p) { return p.id == e.button; });
        if (it == m_pads.end()) return true;
        m_pads.erase(it);
        m_pad.removedThisFrame = true;
        // Merging after the erase turns buttons that only this pad held into releases.
        MergePads();
        return true;
    }
    case EventKind::PadButton:
    {
        PadDevice* pad = FindPad(e.button);
        size_t b = static_cast<size_t>(e.position.x);
        if (!pad || b >= pad->held.size()) return true;
        const bool down = e.repeat;
        // A press and a release between two frames: the release waits, so the press is seen.
        if (down ? m_pad.released[b] : m_pad.pressed[b]) return false;
        pad->held[b] = down;
        MergePads();
        // A press that another pad was already holding makes no merged edge, and so doesn't count
        // as a new key.
        if (down && m_pad.pressed[b]) m_anyKeyDown = true;
        return true;
    }
    case EventKind::PadAxis:
    {
        PadDevice* pad = FindPad(e.button);
        size_t a = static_cast<size_t>(e.position.x);
        if (!pad || a >= pad->raw.size()) return true;
        pad->raw[a] = e.position.y;
        MergePads();
        return true;
    }
    case EventKind::CancelAll:
    {
        // Cancelling what began this frame would hide that it began: wait a frame.
        for (size_t i = 0; i < m_contacts.size(); ++i)
            if (m_contacts[i].beganThisFrame) return false;
        for (size_t b = 0; b < 3; ++b)
            if (m_mouse.pressed[b]) return false;
        for (size_t k = 0; k < m_keyDown.size(); ++k)
            if (m_keyDown[k]) return false;
        for (bool pressed : m_pad.pressed)
            if (pressed) return false;
        for (size_t i = 0; i < m_touches.size(); ++i)
            if (!IsOver(m_touches[i].phase)) CancelContact(i);
        for (size_t b = 0; b < 3; ++b)
            if (m_mouse.held[b])
            {
                m_mouse.held[b] = false;
                m_mouse.released[b] = true;
            }
        for (size_t k = 0; k < m_keyHeld.size(); ++k)
            if (m_keyHeld[k])
            {
                m_keyHeld[k] = false;
                m_keyUp[k] = true;
            }
        // Clears the devices and not m_pad, since MergePads rebuilds m_pad from them and finds the
        // releases by comparison.
        for (PadDevice& p : m_pads)
        {
            p.held = {};
            p.raw = {};
        }
        MergePads();
        return true;
    }
    }
    return true;
}

void InputSystem::OnInput()
{
    BeginFrame();
    size_t applied = 0;
    // Stops at the first event that must wait and never skips past it, which keeps the queue in
    // order.
    while (applied < m_queue.size() && Apply(m_queue[applied]))
        ++applied;
    // A vector and not a deque: a deque takes a new block every few events; this keeps its buffer.
    m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(applied));
    for (size_t i = 0; i < m_touches.size(); ++i)
    {
        Touch& t = m_touches[i];
        // A new touch keeps phase Began and a zero delta for its first frame.
        if (m_contacts[i].beganThisFrame) continue;
        t.deltaPosition = t.position - m_contacts[i].frameStart;
        t.deltaTime = Time::RealDelta();
        // Compares only the frame's two end points: a finger that moved away and came back is
        // Stationary. Ended and Canceled keep their phase but still get the last delta.
        if (!IsOver(t.phase))
            t.phase = t.deltaPosition == Vec2{} ? TouchPhase::Stationary : TouchPhase::Moved;
    }
    m_mouse.delta = m_mouse.position - m_mouseFrameStart;
}

} // namespace platform
