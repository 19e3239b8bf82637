#include "platform/routine/Routine.h"

#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/time/Time.h"

#include <exception>

namespace platform
{

namespace detail
{
// Set by the engine while it runs the end-of-frame pass: a routine that starts waiting for the
// end of the frame during that pass waits for the next frame's.
bool g_inEndOfFramePass = false;
} // namespace detail

namespace
{
void Suspend(Routine::Handle h, WaitState wait)
{
    wait.suspendFrame = Time::FrameCount();
    h.promise().wait = std::move(wait);
}
} // namespace

void Routine::promise_type::unhandled_exception()
{
    try
    {
        throw;
    }
    catch (const std::exception& e)
    {
        LogError(Str("Routine ended by an exception: ", e.what()));
    }
    catch (...)
    {
        LogError("Routine ended by an unknown exception");
    }
}

bool Routine::await_suspend(Handle caller)
{
    WaitState w;
    w.kind = WaitKind::Child;
    Suspend(caller, std::move(w));
    caller.promise().child = m_handle;
    m_handle.promise().parent = caller;
    // The nested routine starts now, as if called; the engine resumes the caller when it ends.
    m_handle.resume();
    if (m_handle.promise().done)
    {
        // It finished without waiting: the caller goes on at once.
        caller.promise().child = {};
        caller.promise().wait = WaitState{};
        return false;
    }
    return true;
}

void WaitSeconds::await_suspend(Routine::Handle h) const
{
    WaitState w;
    w.kind = WaitKind::GameTime;
    w.until = Time::GameTime() + seconds;
    Suspend(h, std::move(w));
}

void WaitRealSeconds::await_suspend(Routine::Handle h) const
{
    WaitState w;
    w.kind = WaitKind::RealTime;
    w.until = Time::RealTime() + seconds;
    Suspend(h, std::move(w));
}

void WaitFrames::await_suspend(Routine::Handle h) const
{
    WaitState w;
    w.kind = WaitKind::Frames;
    w.frame = Time::FrameCount() + static_cast<std::uint64_t>(frames < 1 ? 1 : frames);
    Suspend(h, std::move(w));
}

void WaitUntil::await_suspend(Routine::Handle h)
{
    WaitState w;
    w.kind = WaitKind::Condition;
    w.condition = std::move(condition);
    w.conditionValue = true;
    Suspend(h, std::move(w));
}

void WaitWhile::await_suspend(Routine::Handle h)
{
    WaitState w;
    w.kind = WaitKind::Condition;
    w.condition = std::move(condition);
    w.conditionValue = false;
    Suspend(h, std::move(w));
}

void WaitEndOfFrame::await_suspend(Routine::Handle h) const
{
    WaitState w;
    w.kind = WaitKind::EndOfFrame;
    // Waiting from inside the end-of-frame pass means the next frame's end.
    w.frame = Time::FrameCount() + (detail::g_inEndOfFramePass ? 1 : 0);
    Suspend(h, std::move(w));
}

RoutineId RunDetached(Routine routine)
{
    return Engine::Current().StartRoutine(nullptr, std::move(routine));
}

void StopDetached(RoutineId id)
{
    Engine::Current().StopRoutine(id);
}

} // namespace platform
