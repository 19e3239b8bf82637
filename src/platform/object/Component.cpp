/*
 * Forwards a component's enabling, timed calls and routines to the current Engine, which keeps the
 * pending calls and running routines. The component passes itself along as their owner, so they
 * can later be found or cancelled by it. Starting anything needs an owner that is active in the
 * hierarchy; cancelling and querying do not.
 */
#include "platform/object/Component.h"

#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"

namespace platform
{

void Component::SetEnabled(bool enabled)
{
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    // On an inactive object only the flag changes, and the engine is not told.
    if (!m_owner || !m_owner->ActiveInHierarchy()) return;
    if (enabled)
        Engine::Current().ActivateComponent(this);
    else
        Engine::Current().DeactivateComponent(this);
}

bool Component::IsActiveAndEnabled() const
{
    return m_enabled && m_owner && m_owner->ActiveInHierarchy();
}

void Component::Invoke(const std::string& name, float delay, std::function<void()> fn)
{
    if (!m_owner || !m_owner->ActiveInHierarchy())
    {
        LogWarning(Str("Invoke '", name, "' on an inactive object '", m_owner ? m_owner->name : "?",
                       "' is ignored"));
        return;
    }
    Engine::Current().AddInvoke(this, name, delay, 0.0f, std::move(fn));
}

void Component::InvokeRepeating(const std::string& name, float delay, float interval,
                                std::function<void()> fn)
{
    if (!m_owner || !m_owner->ActiveInHierarchy())
    {
        LogWarning(Str("InvokeRepeating '", name, "' on an inactive object is ignored"));
        return;
    }
    // Invoke passes an interval of 0 for a call that runs once, so a zero or negative interval is
    // raised to 0.0001 s here to keep the call repeating.
    Engine::Current().AddInvoke(this, name, delay, interval > 0.0f ? interval : 1e-4f, std::move(fn));
}

void Component::CancelInvoke(const std::string& name)
{
    // The name is passed by pointer so that nullptr can stand for all names, as the overload below
    // uses it.
    Engine::Current().CancelInvokes(this, &name);
}
void Component::CancelInvoke()
{
    Engine::Current().CancelInvokes(this, nullptr);
}
bool Component::IsInvoking(const std::string& name) const
{
    return Engine::Current().HasInvoke(this, &name);
}
bool Component::IsInvoking() const
{
    return Engine::Current().HasInvoke(this, nullptr);
}

RoutineId Component::StartRoutine(Routine routine)
{
    if (!m_owner || !m_owner->ActiveInHierarchy())
    {
        LogWarning(
            Str("StartRoutine on an inactive object '", m_owner ? m_owner->name : "?", "' is ignored"));
        // 0 is the id returned when no routine was started.
        return 0;
    }
    return Engine::Current().StartRoutine(this, std::move(routine));
}

void Component::StopRoutine(RoutineId id)
{
    // Only the id is passed on, not this component.
    Engine::Current().StopRoutine(id);
}
void Component::StopAllRoutines()
{
    Engine::Current().StopRoutines(this);
}

} // namespace platform
