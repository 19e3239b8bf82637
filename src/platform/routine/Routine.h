// Routines: C++20 coroutines that wait game seconds, real seconds, frames, a condition or the end
// of the frame. Started on a component (stopped with its object) or detached (async waits).
//
//   Routine Blink(Image* img) {
//       co_await WaitSeconds(0.5f);
//       img->SetActive(false);
//   }
//   component->StartRoutine(Blink(img));
//
// g++ 12 destroys a temporary with a destructor twice when it sits inside a co_await expression
// that suspends (a lambda capturing a Handle, a shared_ptr argument). Name such values first:
//   std::function<bool()> done = [clip] { return clip->IsLoaded(); };
//   co_await WaitUntil(done);
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace platform
{

using RoutineId = std::uint64_t; // 0 is "none"

enum class WaitKind : std::uint8_t
{
    None,       // runs at the next routine phase
    GameTime,   // until game time reaches `until`
    RealTime,   // until real time reaches `until`
    Frames,     // until the frame counter reaches `frame`
    Condition,  // until the predicate returns true
    EndOfFrame, // after rendering of the current frame
    Child,      // until a nested routine finishes
};

struct WaitState
{
    WaitKind kind = WaitKind::None;
    double until = 0.0;
    std::uint64_t frame = 0;
    std::uint64_t suspendFrame = 0;
    std::function<bool()> condition;
    bool conditionValue = true; // Condition is met when condition() == conditionValue
};

class Routine
{
public:
    struct promise_type
    {
        WaitState wait;
        std::coroutine_handle<promise_type> child;  // nested routine being awaited
        std::coroutine_handle<promise_type> parent; // routine awaiting this one
        bool done = false;

        Routine get_return_object()
        {
            return Routine{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept
        {
            done = true;
            return {};
        }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : m_handle(h) {}
    Routine(Routine&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
    Routine& operator=(Routine&& o) noexcept
    {
        if (this != &o)
        {
            Reset();
            m_handle = std::exchange(o.m_handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Valid() const { return static_cast<bool>(m_handle); }
    Handle Release() { return std::exchange(m_handle, {}); }

    // Awaiting a routine runs it nested: the caller resumes when it finishes.
    bool await_ready() const noexcept { return !m_handle || m_handle.promise().done; }
    bool await_suspend(Handle caller);
    void await_resume() const noexcept {}

private:
    void Reset()
    {
        if (m_handle) m_handle.destroy();
        m_handle = {};
    }
    Handle m_handle;
};

// Awaitables. Each records what it waits for in the suspended routine's promise.
struct WaitBase
{
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
};

struct WaitSeconds : WaitBase
{
    float seconds;
    explicit WaitSeconds(float s) : seconds(s) {}
    void await_suspend(Routine::Handle h) const;
};

struct WaitRealSeconds : WaitBase
{
    float seconds;
    explicit WaitRealSeconds(float s) : seconds(s) {}
    void await_suspend(Routine::Handle h) const;
};

// Real-time milliseconds; the async-wait form used by code not tied to an object.
inline WaitRealSeconds DelayMs(int milliseconds)
{
    return WaitRealSeconds(milliseconds / 1000.0f);
}

struct WaitFrames : WaitBase
{
    int frames;
    explicit WaitFrames(int n = 1) : frames(n) {}
    void await_suspend(Routine::Handle h) const;
};

inline WaitFrames NextFrame()
{
    return WaitFrames(1);
}

struct WaitUntil : WaitBase
{
    std::function<bool()> condition;
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    void await_suspend(Routine::Handle h);
};

struct WaitWhile : WaitBase
{
    std::function<bool()> condition;
    explicit WaitWhile(std::function<bool()> c) : condition(std::move(c)) {}
    void await_suspend(Routine::Handle h);
};

struct WaitEndOfFrame : WaitBase
{
    void await_suspend(Routine::Handle h) const;
};

// Runs a routine that belongs to no object: it survives scene loads and stops only by itself
// or through StopDetached. Its waits resume on the main thread.
RoutineId RunDetached(Routine routine);
void StopDetached(RoutineId id);

} // namespace platform
